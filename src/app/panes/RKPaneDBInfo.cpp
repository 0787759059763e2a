// CRKPaneDBInfo: the database information pane's window, its settings, its
// grid of facts and their refresh (see RKPaneDBInfo.h); the activity list
// it feeds is in RKPaneDBInfoActivity.cpp.
#include "src/app/panes/RKPaneDBInfo.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/RKPaneDBInfoActivityWnd.h"
#include "src/app/panes/RKPaneDBInfoDelegate.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPPropertyGrid.h"
#include "ui/XTPToolTip.h"

namespace {

// LoadSettings and StoreWorkspaceData build their settings key from this one string, so changing
// it means stored divider and help-height values are no longer found.
constexpr const char16_t* kPaneDBInfoLayoutKey = u"views.database.panes.layout.dbinfo";
constexpr const char16_t* kPaneDBInfoCaptionID = u"VXR_INFOACTIVITY_INFOCAPTION";
constexpr DWORD kPaneDBInfoAnimationTime = 500;
// Engine events: the update queue's group and the cache manager's.
constexpr UINT kPaneDBInfoQueueGroup = 500;
constexpr UINT kPaneDBInfoCacheGroup = 520;

// The one time stamp of the cache statistics for all panes of the class
// (GUI thread only); no read yet while the flag is false.
ULONGLONG g_paneDBInfoLastCacheRead = 0;
bool g_paneDBInfoCacheRead = false;

// Null when there is no application object or when it is of another class, so each caller tests
// the result before use.
COrvidaApp* PaneDBInfoApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// One row per fact. CProps reads the table to create the properties and ShowInfoValues reads it to
// create the grid items, so both use the same ids and order. A new fact needs an EInfo id, a row
// here and a setter call in SetInfoValues.
struct SPaneDBInfoEntry {
  const char16_t* key;
  int id;
  VXPropertySchema::EType type;
  DWORD options;
};

// The facts in the order the grid lists them.
constexpr SPaneDBInfoEntry kPaneDBInfoEntries[] = {
    {u"objectproperties.spc.context", CRKPaneDBInfo::eInfoContext, VXPropertySchema::TypeString, 0x10004},
    {u"objectproperties.db.dbidletime", CRKPaneDBInfo::eInfoDBIdle, VXPropertySchema::TypeString, 4},
    {u"objectproperties.db.appidletime", CRKPaneDBInfo::eInfoAppIdle, VXPropertySchema::TypeString, 4},
    {u"objectproperties.db.updqueue.entries", CRKPaneDBInfo::eInfoQueueEntries, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.name", CRKPaneDBInfo::eInfoName, VXPropertySchema::TypeString, 0x10005},
    {u"objectproperties.db.size", CRKPaneDBInfo::eInfoSize, VXPropertySchema::TypeInteger, 0x804},
    {u"objectproperties.db.folders", CRKPaneDBInfo::eInfoFolders, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.files", CRKPaneDBInfo::eInfoFiles, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.categories", CRKPaneDBInfo::eInfoCategories, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.managedfilesize", CRKPaneDBInfo::eInfoManagedSize, VXPropertySchema::TypeInteger, 0x804},
    {u"objectproperties.db.thumbcachesize", CRKPaneDBInfo::eInfoThumbCache, VXPropertySchema::TypeString, 4},
    {u"objectproperties.db.blockcounter", CRKPaneDBInfo::eInfoBlockCounter, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.cache.rootfolder", CRKPaneDBInfo::eInfoCacheRoot, VXPropertySchema::TypeString, 0x10005},
    {u"objectproperties.db.cache.files.perm", CRKPaneDBInfo::eInfoCacheFilesPerm, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.cache.size.perm", CRKPaneDBInfo::eInfoCacheSizePerm, VXPropertySchema::TypeInteger, 0x804},
    {u"objectproperties.db.cache.files.temp", CRKPaneDBInfo::eInfoCacheFilesTemp, VXPropertySchema::TypeInteger, 4},
    {u"objectproperties.db.cache.size.temp", CRKPaneDBInfo::eInfoCacheSizeTemp, VXPropertySchema::TypeInteger, 0x804},
};

// An id without a property is passed over silently, so a fact missing from the set costs only its
// own value and not the rest of the refresh.
void PaneDBInfoSetInt(VXPropertyHandler& handler, int id, __int64 value) {
  if (VXProperty* property = handler.VXPGetProperty(id)) property->SetInt(value);
}

void PaneDBInfoSetText(VXPropertyHandler& handler, int id, const CString& text) {
  if (VXProperty* property = handler.VXPGetProperty(id)) property->SetString(text);
}

}  // namespace

// ---- the information set

CRKPaneDBInfo::CProps::CProps() {
  // The resource manager supplies the templates when it exists. Otherwise the set is still
  // complete, with placeholder texts, so code that looks a property up by id works in both cases.
  CRKResManager* resources = CRKResManager::Instance();
  for (const SPaneDBInfoEntry& entry : kPaneDBInfoEntries) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, entry.options, 0);
    } else {
      CString missing;
      // The key stays readable in the placeholder: the name fact becomes "#MISSING
      // (objectproperties.db.name)", which ShowInfoValues then uses for the grid item.
      missing.Format(u"#MISSING (%s)", entry.key);
      AddTemplate(entry.type, entry.id, 0, missing, 0, entry.options, missing, missing);
    }
  }
}

// ---- the window

BEGIN_MESSAGE_MAP(CRKPaneDBInfo, CRKPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
ON_MESSAGE(CRKPaneDBInfo::kMsgRefresh, OnRefreshMessage)
END_MESSAGE_MAP()

CRKPaneDBInfo::CRKPaneDBInfo()
    : m_pGrid(std::make_unique<CXTPPropertyGrid>()),
      m_pToolTips(std::make_unique<CXTPToolTipContext>()),
      m_pActivities(std::make_unique<CRKActivityWnd>()) {
  m_settings.AddInternalTemplate(VXPropertySchema::TypeReal, eSetDivider, 0, 0);
  m_settings.AddInternalTemplate(VXPropertySchema::TypeInteger, eSetHelpHeight, 0, 0);
  // The defaults go in before LoadSettings, so values found in the store replace them. In the
  // opposite order each start would overwrite the stored layout with 0.5 and 40.
  m_settings.VXPGetProperty(eSetDivider)->SetReal(0.5);
  m_settings.VXPGetProperty(eSetHelpHeight)->SetInt(40);
  LoadSettings();
}

CRKPaneDBInfo::~CRKPaneDBInfo() {
  // The window must go while this class is still whole. OnDestroy stops the worker and uses the
  // grid, and in a base destructor neither this class's message map nor its members would be
  // available any more.
  if (m_hWnd) DestroyWindow();
}

void CRKPaneDBInfo::LoadSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  VXPropertyContainer* container = m_settings.VXPGetPropertyContainer(0);
  // Without a store or a container the constructor's defaults stay in force.
  if (!store || !container) return;
  // The -1 and the key must match the ones StoreWorkspaceData uses, or what it wrote is not read
  // back.
  const CString key = CRKWorkspaceManager::MakeSettingsKey(-1, kPaneDBInfoLayoutKey);
  store->GetU(key, *container, m_settings.VXPGetSchemaContainer());
}

void CRKPaneDBInfo::StoreWorkspaceData() {
  // The grid is asked only while its window exists. For a pane that was never created, the values
  // from LoadSettings are written back unchanged.
  if (m_pGrid->GetSafeHwnd()) {
    m_settings.VXPGetProperty(eSetHelpHeight)->SetInt(m_pGrid->GetHelpHeight());
    m_settings.VXPGetProperty(eSetDivider)->SetReal(m_pGrid->GetViewDivider());
  }
  VXSettingsStore* store = VXSettingsStore::Instance();
  const VXPropertyContainer* container = m_settings.VXPGetPropertyContainer(0);
  if (store && container) store->SetU(CRKWorkspaceManager::MakeSettingsKey(-1, kPaneDBInfoLayoutKey), *container);
}

int CRKPaneDBInfo::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Returning -1 from WM_CREATE makes the window creation fail. Nothing of this class has been
  // started at this point, so there is nothing to undo.
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  m_pActivities->Create(this, kActivityID);
  // The grid window must exist before the help height, the divider and the colours are set, and
  // before RefreshInfo, which shows nothing without it.
  if (!m_pGrid->Create(CRect(0, 0, 0, 0), this, kGridID)) return -1;
  m_pGrid->ModifyStyle(WS_BORDER, 0);
  const __int64 help = m_settings.VXPGetProperty(eSetHelpHeight)->GetInt();
  // Heights under the minimum are raised to it: a stored 19 gives 20, while 20 and 40 are used as
  // they are. The test is made on the 64-bit value, before it is narrowed to int.
  m_pGrid->SetHelpHeight(help > kMinHelpHeight - 1 ? static_cast<int>(help) : kMinHelpHeight);
  m_pGrid->SetViewDivider(m_settings.VXPGetProperty(eSetDivider)->GetReal());
  UpdateColors();
  ::SetTimer(m_hWnd, kVisibilityTimer, kVisibilityInterval, nullptr);
  // The worker gets the raw window handle because it talks to the pane by posting messages. It is
  // created here and not in the constructor since there is no handle earlier; OnDestroy ends it.
  m_pWorker = std::make_unique<CRKPaneDBInfoDelegate>(this, m_hWnd, Engine());
  m_pWorker->BeginInvoke(-1, false);
  // Both children exist now, so this first layout takes effect. Zero means no animation.
  LayoutChildren(0);
  if (COrvidaApp* app = PaneDBInfoApp(); app && app->GetAppSettings())
    app->GetAppSettings()->InitToolTipContext(m_pToolTips.get(), false);
  // The grid is filled at once instead of staying empty until the worker's first post.
  RefreshInfo(true);
  return 0;
}

// The worker goes first: it may post to the window until it has ended.
void CRKPaneDBInfo::OnDestroy() {
  ::KillTimer(m_hWnd, kVisibilityTimer);
  // The flag is cleared before the waits, so the worker sees a hidden pane while it is being
  // ended.
  m_bVisible.store(false, std::memory_order_release);
  if (m_pWorker) {
    m_pWorker->KillAndWait(10000);
    m_pWorker->WaitForThreadEnd(10000);
    // The object is released only after both waits, and while the window handle it was given is
    // still valid.
    m_pWorker.reset();
  }
  // The items are removed while the grid's window still exists; the base handler runs last.
  if (m_pGrid->GetSafeHwnd()) m_pGrid->ResetContent();
  CRKPaneBase::OnDestroy();
}

void CRKPaneDBInfo::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  LayoutChildren(0);
}

void CRKPaneDBInfo::OnPaint() {
  // CPaintDC is needed whatever is drawn: it validates the update region, and without that Windows
  // would keep sending WM_PAINT.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
}

void CRKPaneDBInfo::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  // The context set here is the one SetInfoValues later reads for the context row. The focus
  // itself is passed on to the grid, so the keyboard works there.
  if (COrvidaApp* app = PaneDBInfoApp()) app->AppContext().SetContext(kPaneID);
  if (m_pGrid->GetSafeHwnd()) m_pGrid->SetFocus();
}

void CRKPaneDBInfo::OnShowWindow(BOOL bShow, UINT nStatus) {
  CRKPaneBase::OnShowWindow(bShow, nStatus);
  UpdateVisibleFlag();
}

void CRKPaneDBInfo::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kVisibilityTimer) UpdateVisibleFlag();
  else CRKPaneBase::OnTimer(nIDEvent);
}

// Puts the activity list at the top with the height it asks for and gives the grid the rest. A
// list of 90 in a client area of 300 leaves the grid 210; a list that asks for 400 is cut to 300
// and the grid gets no height.
void CRKPaneDBInfo::LayoutChildren(DWORD dwAnimation) {
  // Sizing can arrive before both children exist, and then there is nothing to arrange. OnCreate
  // calls again once they do.
  if (!m_hWnd || !m_pActivities->GetSafeHwnd() || !m_pGrid->GetSafeHwnd()) return;
  // The height is computed anew first, because GetTotalHeight is read just below and entries may
  // have come or gone.
  m_pActivities->RecalcHeight();
  CRect client;
  GetClientRect(&client);
  const int height = std::min<int>(m_pActivities->GetTotalHeight(), client.Height());
  m_pActivities->MoveWindow(CRect(client.left, client.top, client.right, client.top + height));
  m_pGrid->MoveWindow(CRect(client.left, client.top + height, client.right, client.bottom));
  // The animation runs after both windows have their final places. RefreshActivity passes the
  // slide direction; OnSize passes 0, so dragging the pane's edge is not animated.
  if (dwAnimation) CRKPaintManager::Instance().AnimateWindow(m_pGrid->GetSafeHwnd(), kPaneDBInfoAnimationTime, dwAnimation);
}

void CRKPaneDBInfo::UpdateColors() {
  // A settings change can reach a pane without a window; OnCreate applies the colours later.
  if (!m_pGrid->GetSafeHwnd()) return;
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(255, 255, 255));
  m_pGrid->SetCustomColors(back, text, CRKPaintManager::LightenColor(back, 32), back, text, text);
  m_pGrid->Refresh();
}

void CRKPaneDBInfo::OnSettingsChanged() {
  UpdateColors();
  if (m_hWnd) Invalidate();
  if (m_pActivities->GetSafeHwnd()) m_pActivities->Invalidate();
}

BOOL CRKPaneDBInfo::PreTranslateMessage(MSG* pMsg) {
  // The tooltip context only looks at the message. Its result is not used, so the message goes on
  // to the base class in any case.
  m_pToolTips->FilterToolTipMessage(this, pMsg);
  return CRKPaneBase::PreTranslateMessage(pMsg);
}

BOOL CRKPaneDBInfo::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Commands are offered to the grid first, then to the activity list, then to the base class. The
  // first that returns TRUE ends the routing, so the order decides who wins when two handle the
  // same id.
  if (m_pGrid->GetSafeHwnd() && m_pGrid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (m_pActivities->GetSafeHwnd() && m_pActivities->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

INT_PTR CRKPaneDBInfo::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  (void)point;
  (void)pTI;
  // MFC takes -1 as no tool at this point, so the pane's own surface yields no tooltip.
  return -1;
}

// ---- visibility

void CRKPaneDBInfo::UpdateVisibleFlag() {
  // The release store pairs with the acquire load in IsVisibleForWorker. Without a window the
  // docking objects are not asked and the answer is false.
  m_bVisible.store(m_hWnd && IsPaneVisible(), std::memory_order_release);
}

void CRKPaneDBInfo::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  // Only an activation changes the application context, but every action, even a null one, leads
  // to a fresh look at the visibility.
  if (pAction && pAction->action == xtpPaneActionActivated)
    if (COrvidaApp* app = PaneDBInfoApp()) app->AppContext().SetContext(kPaneID);
  UpdateVisibleFlag();
}

void CRKPaneDBInfo::OnPaneShow() { UpdateVisibleFlag(); }

void CRKPaneDBInfo::SetState(int nState) {
  // The base class takes over the new state first, so the flag is computed from the state after
  // the change.
  CRKPaneBase::SetState(nState);
  UpdateVisibleFlag();
}

// A post may meet a pane hidden since the worker looked: the docking
// objects are asked again here, on their own thread.
LRESULT CRKPaneDBInfo::OnRefreshMessage(WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  // A pure repaint needs no statistics and no visibility check.
  if (wParam == 1) {
    Invalidate();
    return 0;
  }
  UpdateVisibleFlag();
  if (!IsVisibleForWorker()) return 0;
  // The grid comes first and shows the queue length of the last activity read. RefreshActivity
  // then reads the queue and corrects that row, so the figure is current when the message is done.
  RefreshInfo(false);
  RefreshActivity();
  return 0;
}

// ---- events

int CRKPaneDBInfo::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  // Only engine events carry what is read below, and the event pointer may be null.
  if (event.m_nType != eAppEventEngine || !event.m_pEvent) return 0;
  const UINT group = event.m_pEvent->Major(), code = event.m_pEvent->Minor();
  if (group == kPaneDBInfoQueueGroup && (code == 1 || code == 2)) Guarded([this] { RefreshActivity(); }, __LINE__);
  // This just leaves a mark. The recount itself waits for the next cache read that the interval in
  // ReadStatistics lets through, so a burst of such events costs one count.
  if (group == kPaneDBInfoCacheGroup && (code == 2 || code == 3)) m_bRecountCache = true;
  return 0;
}

// Runs one step and keeps its exceptions from leaving the caller. The line is passed in so that
// the log names the caller's place and not this function.
void CRKPaneDBInfo::Guarded(const std::function<void()>& step, int line) {
  try {
    step();
  } catch (...) {
    COrvidaApp* app = PaneDBInfoApp();
    // AddCurrentException works on the exception being handled, so it has to be called inside the
    // catch block. Without an application or a log the exception is dropped without a trace.
    if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

// ---- the grid

ULONGLONG CRKPaneDBInfo::Now() const { return m_nNowForTesting ? m_nNowForTesting : ::GetTickCount64(); }

CRKEngine5* CRKPaneDBInfo::Engine() const {
  COrvidaApp* app = PaneDBInfoApp();
  return app ? app->GetEngine() : nullptr;
}

void CRKPaneDBInfo::ForgetCacheReadForTesting() {
  // With the flag down, the next ReadStatistics asks the cache manager whatever the clock says.
  g_paneDBInfoCacheRead = false;
  g_paneDBInfoLastCacheRead = 0;
}

void CRKPaneDBInfo::ReadStatistics() {
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) {
    // With no open database both sets go back to empty, so the grid does not go on showing figures
    // of a database that was closed.
    m_stats = CRKEngine5::SStats();
    m_cacheStats.Clear();
    return;
  }
  ++m_nInfoReads;
  engine->GetStats(m_stats);
  const ULONGLONG now = Now();
  // After a read at 20000, a call at 30000 is still turned away and one at 30001 reads again. The
  // flag is needed beside the stamp: with a clock at 5000 and a stamp of 0, the first read would
  // otherwise be refused. On this early return m_cacheStats keeps its values and a pending recount
  // stays pending.
  if (g_paneDBInfoCacheRead && now - g_paneDBInfoLastCacheRead <= kCacheReadInterval) return;
  if (CRKCacheManager* cache = engine->CacheManager(); cache && cache->IsOpen()) cache->GetStats(m_cacheStats, m_bRecountCache);
  // Mark, stamp and flag change only after GetStats has returned. If it throws, they stay as they
  // were and the next refresh tries again.
  m_bRecountCache = false;
  g_paneDBInfoLastCacheRead = now;
  g_paneDBInfoCacheRead = true;
}

// Copies the statistics into the property set and touches no window; ShowInfoValues turns the
// properties into grid text afterwards.
void CRKPaneDBInfo::SetInfoValues() {
  CRKEngine5* engine = Engine();
  const bool open = engine && engine->IsOpen();
  VXNLSLocale locale;
  // The engine may be null here, so the file name is asked for only when a database is open.
  PaneDBInfoSetText(m_props, eInfoName, open ? ShownPath(engine->DB().GetFileName()) : CString());
  PaneDBInfoSetInt(m_props, eInfoSize, static_cast<__int64>(m_stats.DBFileSize));
  PaneDBInfoSetInt(m_props, eInfoFolders, m_stats.Folders);
  PaneDBInfoSetInt(m_props, eInfoFiles, m_stats.Files);
  PaneDBInfoSetInt(m_props, eInfoCategories, m_stats.Groups);
  PaneDBInfoSetInt(m_props, eInfoManagedSize, static_cast<__int64>(m_stats.TotalFileSize));
  CString thumbs;
  // Size, number of thumbnails in parentheses and the reserved figure in brackets share one text
  // fact. GetString hands Format plain character pointers, which is what %s needs.
  thumbs.Format(u"%s (%s) [%s]", locale.FileSize(m_stats.ThumbCacheSize).GetString(),
                locale.Number(static_cast<unsigned int>(m_stats.ThumbCount)).GetString(),
                locale.Number(static_cast<unsigned int>(m_stats.Reserved)).GetString());
  PaneDBInfoSetText(m_props, eInfoThumbCache, thumbs);
  PaneDBInfoSetInt(m_props, eInfoBlockCounter, CRKSQLite::m_BlockCounter.load());
  PaneDBInfoSetText(m_props, eInfoDBIdle, locale.Duration(m_stats.DBIdleTime));
  PaneDBInfoSetText(m_props, eInfoAppIdle, locale.Duration(m_stats.UIIdleTime));
  // A starting value only: RefreshInfo puts the count from m_queueStats over it right after this
  // method.
  PaneDBInfoSetInt(m_props, eInfoQueueEntries, 0);
  CRKCacheManager* cache = open ? engine->CacheManager() : nullptr;
  PaneDBInfoSetText(m_props, eInfoCacheRoot, cache ? ShownPath(cache->RootFolder()) : CString());
  PaneDBInfoSetInt(m_props, eInfoCacheFilesPerm, m_cacheStats.CacheFiles);
  PaneDBInfoSetInt(m_props, eInfoCacheSizePerm, static_cast<__int64>(m_cacheStats.CacheBytes));
  PaneDBInfoSetInt(m_props, eInfoCacheFilesTemp, m_cacheStats.TempFiles);
  PaneDBInfoSetInt(m_props, eInfoCacheSizeTemp, static_cast<__int64>(m_cacheStats.TempBytes));
  CString context;
  COrvidaApp* app = PaneDBInfoApp();
  if (CRKResManager* resources = CRKResManager::Instance(); resources && app)
    context = resources->GetContextStringID(static_cast<ULONG>(app->AppContext().GetContext()));
  // Makes the id easier to read: A_B_C is shown as A B C.
  context.Replace(u"_", u" ");
  PaneDBInfoSetText(m_props, eInfoContext, context);
}

CString CRKPaneDBInfo::InfoText(int nID) const {
  const VXProperty* property = m_props.VXPGetProperty(nID);
  // A missing property and one without a value both show as an empty cell.
  if (!property || property->IsNull()) return CString();
  const VXPropertySchema& schema = *property->Template();
  if (schema.Properties().Type != VXPropertySchema::TypeInteger) return property->GetString();
  VXNLSLocale locale;
  // The template's option, not the fact's id, decides the form: 1536 is shown as a file size if
  // the option is set and as a plain number if not.
  if (schema.Properties().Options & VXPropertySchema::OptionFileSize) return locale.FileSize(property->GetInt());
  return locale.Number(property->GetInt());
}

void CRKPaneDBInfo::ShowInfoValues(bool bBuild) {
  if (!m_pGrid->GetSafeHwnd()) return;
  const CRKResManager* resources = CRKResManager::Instance();
  const bool translator = resources && resources->GetTranslatorMode();
  // An empty grid is built even when only an update was asked for. Otherwise the existing items
  // just get new values, which spares rebuilding them at each refresh.
  if (bBuild || m_pGrid->GetCategories()->GetCount() == 0) {
    // Cleared first, or a second build would add the category and its items again.
    m_pGrid->ResetContent();
    CXTPPropertyGridItem* category =
        m_pGrid->AddCategory(resources ? resources->GetString(kPaneDBInfoCaptionID) : CString(kPaneDBInfoCaptionID));
    for (const SPaneDBInfoEntry& entry : kPaneDBInfoEntries) {
      const VXProperty* property = m_props.VXPGetProperty(entry.id);
      if (!property) continue;
      // The property id doubles as the item id; the update branch and RefreshActivity find the row
      // through it.
      auto* item = category->AddChildItem(new CXTPPropertyGridItem(static_cast<UINT>(entry.id), InfoText(entry.id)));
      item->SetCaption(property->Template()->Properties().Name);
      item->SetDescription(property->Template()->Properties().Description);
      item->SetReadOnly(TRUE);
    }
    category->Expand();
  } else {
    for (const SPaneDBInfoEntry& entry : kPaneDBInfoEntries)
      if (CXTPPropertyGridItem* item = m_pGrid->FindItem(static_cast<UINT>(entry.id))) item->SetValue(InfoText(entry.id));
  }
  // Outside translator mode the context row is hidden, not left out. It is set at each refresh, so
  // a change of mode shows at the next one.
  if (CXTPPropertyGridItem* context = m_pGrid->FindItem(static_cast<UINT>(eInfoContext)))
    context->SetVisible(translator ? TRUE : FALSE);
  m_pGrid->Refresh();
}

void CRKPaneDBInfo::RefreshInfo(bool bBuild) {
  Guarded(
      [&] {
        // The order matters: read, copy into the properties, then display. If reading throws, the
        // later steps are skipped and the grid keeps what it showed.
        ReadStatistics();
        SetInfoValues();
        // Has to follow SetInfoValues, which sets this fact to 0.
        PaneDBInfoSetInt(m_props, eInfoQueueEntries, m_queueStats.entries);
        ShowInfoValues(bBuild);
        if (m_hWnd) Invalidate();
      },
      __LINE__);
}
