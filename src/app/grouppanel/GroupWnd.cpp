// CGroupWnd: the panel's window, its pages and tabs, the application
// events it hears, its timers and its command routing. The marks, the
// commit and the recent files are in GroupWndMarks.cpp.
#include "src/app/grouppanel/GroupWnd.h"

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/grouppanel/GroupWndBase.h"
#include "src/app/grouppanel/GroupWndConfig.h"
#include "src/app/grouppanel/GroupWndGroups.h"
#include "src/app/grouppanel/GroupWndRecent.h"
#include "src/app/grouppanel/GroupWndScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/CommonCtrls.h"
#include "ui/WinUser.h"

namespace {

// Lightening of the selected background and text.
constexpr LONG kGroupWndLightenBack = 32, kGroupWndLightenText = 64;
// Engine events of categories: added, changed, error state, removed, moved.
constexpr UINT kGroupWndFirstGroupEvent = 500, kGroupWndLastGroupEvent = 504, kGroupWndErrorStateEvent = 502;

// Null when the running application object is not a COrvidaApp, so callers test the result before
// using it.
COrvidaApp* GroupWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Without a resource manager the text is empty, so a tab is still added, just with no caption or
// tool tip.
CString GroupWndText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The format must hold exactly one %ld, which is why the int is passed on as a LONG. Panel 1000
// with "grouppanel.recent.%ld" gives "grouppanel.recent.1000", so the two panels keep separate
// keys.
CString GroupWndKey(const char16_t* format, int panelId) {
  CString key;
  key.Format(format, static_cast<LONG>(panelId));
  return key;
}

}  // namespace

// ---- the property set

CGroupWnd::CProperties::CProperties() {
  const struct {
    int id;
    int value;
  } defaults[] = {{ePropRecentGroups, 20}, {ePropRecentFiles, 20}, {ePropThumbSize, 60}};
  // Each property needs its template before it can be fetched. The value is set first because the
  // template's default is then taken from the property's own data: id 110 ends with both value and
  // default 20.
  for (const auto& entry : defaults) {
    AddInternalTemplate(VXPropertySchema::TypeInteger, entry.id, 0, 0);
    if (VXProperty* property = VXPGetProperty(entry.id)) {
      property->SetInt(entry.value);
      property->Template()->SetDefault(property->Data());
    }
  }
}

// An id that is not in the set reads as 0, not as an error, so a caller cannot tell it from a
// stored 0.
int CGroupWnd::CProperties::GetInt(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property ? static_cast<int>(property->GetInt()) : 0;
}

// ---- the tab control

BEGIN_MESSAGE_MAP(CGroupWnd::CGWTab, CXTPTabControl)
ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

CGroupWndBase* CGroupWnd::CGWTab::PageAt(int nIndex) const {
  // FromHandlePermanent finds only windows that already have a lasting CWnd object and never makes
  // a temporary one. A tab without a page, or with a window of another class, therefore gives
  // null.
  const CXTPTabManagerItem* item = GetItem(nIndex);
  return item ? dynamic_cast<CGroupWndBase*>(CWnd::FromHandlePermanent(item->GetHandle())) : nullptr;
}

void CGroupWnd::CGWTab::OnSelChanging(tagNMHDR*, LRESULT* pResult) {
  // While TCN_SELCHANGING is handled, GetCurSel still names the tab being left; OnSelChange reads
  // the same call after the switch and gets the tab taken. Swapping the two would mark the wrong
  // page active. The result 0 lets the change go on.
  if (CGroupWndBase* page = PageAt(GetCurSel())) page->SetActive(false);
  if (pResult) *pResult = 0;
}

void CGroupWnd::CGWTab::OnSelChange(tagNMHDR*, LRESULT* pResult) {
  if (CGroupWndBase* page = PageAt(GetCurSel())) page->SetActive(true);
  if (pResult) *pResult = 0;
}

// ---- the panel

BEGIN_MESSAGE_MAP(CGroupWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(CGroupWnd::s_nContainerMessage, OnContainerMessage)
END_MESSAGE_MAP()

const UINT CGroupWnd::s_nContainerMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCRKViewerWndContainerMsg);

CGroupWnd::CGroupWnd(int nPanelId, int nSecondary) : m_nPanelId(nPanelId), m_nSecondary(nSecondary) {}

// The window goes while the members it commits and stores still exist.
CGroupWnd::~CGroupWnd() {
  // DestroyWindow sends WM_DESTROY while the object is still a CGroupWnd, so OnDestroy runs and
  // commits. Left to the base destructor, this class's message map and members would already be
  // gone.
  if (m_hWnd) DestroyWindow();
}

// Window handles carry only 32 significant bits, even in a 64-bit process, so the cast loses
// nothing. The value is 0 while there is no window. OnEngineEvent compares it with an event's
// source to know the panel's own changes.
DWORD CGroupWnd::EventSource() const { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_hWnd)); }

COLORREF CGroupWnd::ReadColor(EColor color) {
  switch (color) {
    case kColorBack: return CAppSettings::ColorOf(kColorBack, RGB(50, 50, 50));
    case kColorText: return CAppSettings::ColorOf(kColorText, RGB(192, 192, 192));
    case kColorHighlight: return CAppSettings::ColorOf(kColorHighlight, RGB(255, 128, 0));
    case kColorDimmed: return CAppSettings::ColorOf(kColorDimmed, RGB(128, 128, 128));
  }
  // Reached only for a value outside the four colours above, which gives black.
  return RGB(0, 0, 0);
}

int CGroupWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Recent files and colours are loaded before the pages are made, so a page can already read both
  // from the panel while it is being created.
  ReadRecentFiles();
  LoadColors();
  // Returning -1 makes the window's creation fail. A page that cannot be created does not:
  // RebuildPages simply leaves it out.
  if (!IsSecondary() && !CreateTab()) return -1;
  RebuildPages();
  return 0;
}

// The two selected colours are derived from the colours just read, so they follow a settings
// change without settings of their own. OnAppEvent calls this before it passes the event to the
// pages, which then find the new values.
void CGroupWnd::LoadColors() {
  BackColor = ReadColor(kColorBack);
  BackColorSelected = CRKPaintManager::LightenColor(BackColor, kGroupWndLightenBack);
  TextColor = ReadColor(kColorText);
  TextColorSelected = CRKPaintManager::LightenColor(TextColor, kGroupWndLightenText);
  TextColorDimmed = ReadColor(kColorDimmed);
}

bool CGroupWnd::CreateTab() {
  CRect client;
  GetClientRect(&client);
  if (!m_tab.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP, client, this, kTabId))
    return false;
  // With this style, keyboard navigation in a dialog goes on into the tab control's child pages
  // instead of stopping at the control.
  m_tab.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_tab.SetLayoutStyle(xtpTabLayoutMultiRow);
  m_tab.SetAppearance(10);
  m_tab.EnableMarkup(TRUE);
  m_tab.EnableToolTips();
  return true;
}

// ---- the pages

std::unique_ptr<CGroupWndBase> CGroupWnd::MakeScopePage(const CString& strKey) {
  return std::make_unique<CGroupWndScope>(strKey, IsSecondary());
}
std::unique_ptr<CGroupWndBase> CGroupWnd::MakeRecentPage(const CString& strKey) {
  return std::make_unique<CGroupWndRecent>(strKey);
}
std::unique_ptr<CGroupWndBase> CGroupWnd::MakeGroupsPage(const CString& strKey, UINT nRootId) {
  auto page = std::make_unique<CGroupWndGroups>(strKey);
  // The root is set before CreatePage makes the window, so the page knows it from its first
  // message on. Root 0 stands for the whole tree.
  page->SetRoot(nRootId);
  return page;
}

// The owner is set before CreateEx, so it is known while the page handles its own creation. On
// false the page has no usable window, and callers drop the object instead of adding a tab for it.
bool CGroupWnd::CreatePage(CGroupWndBase& page, CWnd* pParent, UINT nId) {
  page.SetOwner(this);
  CRect client;
  pParent->GetClientRect(&client);
  return page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, client, pParent, nId) != FALSE;
}

// DestroyPages stores the selected tab and SelectStoredTab reads it back at the end, so a rebuild
// keeps the user's place. On the first call the tab control is still empty, so nothing is stored
// and the choice of the last session survives.
void CGroupWnd::RebuildPages() {
  DestroyPages();
  CWnd* parent = IsSecondary() ? static_cast<CWnd*>(this) : &m_tab;
  const CString scopeKey =
      GroupWndKey(IsSecondary() ? u"grouppanel.scope.standalone.%ld" : u"grouppanel.scope.%ld", m_nPanelId);
  m_pScopePage = MakeScopePage(scopeKey);
  if (m_pScopePage && !CreatePage(*m_pScopePage, parent, kScopeId)) m_pScopePage.reset();
  if (IsSecondary()) {
    // With no tab control nothing else would activate this page, and OnCmdMsg routes commands to
    // active pages only.
    if (m_pScopePage) m_pScopePage->SetActive(true);
    return;
  }
  m_pRecentPage = MakeRecentPage(GroupWndKey(u"grouppanel.recent.%ld", m_nPanelId));
  if (m_pRecentPage && !CreatePage(*m_pRecentPage, &m_tab, kRecentId)) m_pRecentPage.reset();
  const COrvidaApp* app = GroupWndApp();
  // The category pages add their tabs inside this call, while Scope and Recent are added below.
  // That puts the category tabs first, although the scope and recent windows are created earlier.
  // Without an engine each category page starts at root 0.
  BuildGroupsPages(app ? app->GetEngine() : nullptr);
  if (m_pScopePage)
    AppendTab(GroupWndText(u"VXR_GROUPPANEL_TABCAP_SCOPE"), m_pScopePage.get(),
              GroupWndText(u"VXR_GROUPPANEL_TABCAP_SCOPE_TIP"));
  if (m_pRecentPage) {
    CString caption = GroupWndText(u"VXR_GROUPPANEL_TABCAP_RECENT");
    // The resource text carries {0} where the highlight colour goes, as an HTML colour for the
    // tab's markup. The colour is read here, so a later settings change reaches the caption only
    // when the pages are rebuilt.
    caption.Replace(u"{0}", CRKPaintManager::HTMLColor(ReadColor(kColorHighlight)));
    AppendTab(caption, m_pRecentPage.get(), GroupWndText(u"VXR_GROUPPANEL_TABCAP_RECENT_TIP"));
  }
  SelectStoredTab();
}

void CGroupWnd::BuildGroupsPages(CRKEngine5* pEngine) {
  CGroupWndConfig config;
  config.Load();
  for (int i = 0; i < CGroupWndConfig::kEntries; ++i) {
    const CGroupWndConfig::SEntry& entry = config.Entry(i);
    if (!entry.bEnabled) continue;
    // A path that names no category shows the whole tree.
    const UINT root = pEngine && !entry.strPath.IsEmpty() ? pEngine->GetGroup(entry.strPath) : 0;
    CString key;
    // The key, like the window id below, uses the entry's place in the configuration and not the
    // tab's position. With entry 0 disabled, entry 1 of panel 0 still uses "grouppanel.groups.0.1"
    // and child id 301, so a page finds its own settings again.
    key.Format(u"grouppanel.groups.%ld.%ld", static_cast<LONG>(m_nPanelId), static_cast<LONG>(i));
    std::unique_ptr<CGroupWndBase> page = MakeGroupsPage(key, root);
    if (!page || !CreatePage(*page, &m_tab, kFirstGroupsId + static_cast<UINT>(i))) continue;
    // Entry 0 takes the standard caption even if the configuration gives it one; a later entry
    // takes it only when its own is empty.
    const CString caption =
        i == 0 || entry.strCaption.IsEmpty() ? GroupWndText(u"VXR_GROUPPANEL_TABCAP_GROUPS") : entry.strCaption;
    AppendTab(caption, page.get(), CString());
    // The page moves into the list only after AppendTab has used its pointer, since page is null
    // after the move.
    m_groupPages.push_back({caption, std::move(page)});
  }
}

// The page must already be a window, because the tab item is tied to its handle.
void CGroupWnd::AppendTab(const CString& strCaption, CGroupWndBase* pPage, const CString& strTip) {
  CXTPTabManagerItem* item = m_tab.InsertItem(m_tab.GetItemCount(), strCaption, pPage->m_hWnd);
  if (item && !strTip.IsEmpty()) item->SetTooltip(strTip);
}

void CGroupWnd::SelectStoredTab() {
  const int count = m_tab.GetItemCount();
  if (count == 0) return;
  const CString key = CRKWorkspaceManager::MakeSettingsKey(m_nPanelId, kKeyTabSuffix);
  int index = VXSettingsStore::Instance()->GetInt32UM(key, 0);
  // The stored position may come from a time with more tabs. With 3 tabs a stored 5 becomes 2, and
  // a stored -1 becomes 0; count is at least 1 here, so the result is a valid index.
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  m_tab.SetCurSel(index);
  // Choosing by code tells no page, so the panel tells the one it chose.
  for (int i = 0; i < count; ++i)
    if (CGroupWndBase* page = m_tab.PageAt(i)) page->SetActive(i == index);
}

void CGroupWnd::StoreSelectedTab() {
  // An empty tab control stores nothing, so a panel that is not built yet or already taken down
  // cannot overwrite the saved position.
  if (IsSecondary() || !m_tab.GetSafeHwnd() || m_tab.GetItemCount() == 0) return;
  const CString key = CRKWorkspaceManager::MakeSettingsKey(m_nPanelId, kKeyTabSuffix);
  VXSettingsStore::Instance()->SetInt32UM(key, m_tab.GetCurSel());
}

void CGroupWnd::DestroyPages() {
  // The selection has to be stored before the items go, as it cannot be read afterwards. The items
  // are deleted before the page windows, so the tab control does not refer to handles of destroyed
  // windows.
  StoreSelectedTab();
  if (m_tab.GetSafeHwnd()) m_tab.DeleteAllItems();
  const auto destroy = [](std::unique_ptr<CGroupWndBase>& page) {
    if (page && page->GetSafeHwnd()) page->DestroyWindow();
    page.reset();
  };
  destroy(m_pScopePage);
  destroy(m_pRecentPage);
  for (SPageEntry& entry : m_groupPages) destroy(entry.pPage);
  m_groupPages.clear();
}

// The list is built anew on each call and its pointers are not owned. RebuildPages and
// DestroyPages make an earlier list invalid, so it must not be kept across them.
std::vector<CGroupWndBase*> CGroupWnd::Pages() const {
  std::vector<CGroupWndBase*> pages;
  for (const SPageEntry& entry : m_groupPages)
    if (entry.pPage) pages.push_back(entry.pPage.get());
  if (m_pScopePage) pages.push_back(m_pScopePage.get());
  if (m_pRecentPage) pages.push_back(m_pRecentPage.get());
  return pages;
}

// ---- events

void CGroupWnd::OnAppEvent(const SAppEvent& event) {
  try {
    switch (event.m_nType) {
      case eAppEventSettingsChanged: LoadColors(); break;
      case eAppEventEngine: OnEngineEvent(event); break;
      case kApplicationEventConfig: RebuildPages(); break;
      case eAppEventDatabaseClosing: OnDatabaseClosing(); break;
      case eAppEventDatabaseOpened:
        ReadRecentFiles();
        for (CGroupWndBase* page : Pages()) page->OnRecentFilesChanged();
        break;
      default: break;
    }
    // Pages are fetched after the switch, so after a configuration change the new pages get the
    // event and not the destroyed ones. An exception from one page is logged and ends the round
    // for those after it.
    for (CGroupWndBase* page : Pages()) page->OnAppEvent(event);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kLogSource);
  }
}

void CGroupWnd::OnEngineEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (!engineEvent || engineEvent->Major() != CRKEngine5::kEventGroup) return;
  // Codes 500, 501, 503 and 504 pass, while 502 changes only an error state and is dropped.
  // SetTimer on a running id starts it again, so events at 0, 100 and 300 ms lead to one refresh
  // at about 800 ms.
  const UINT code = engineEvent->Minor();
  if (code < kGroupWndFirstGroupEvent || code > kGroupWndLastGroupEvent || code == kGroupWndErrorStateEvent) return;
  // The panel's own commit changed these categories; its pages know already.
  if (code == CRKEngine5::eEventGroupChanged && engineEvent->SourceID() == EventSource()) return;
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerRefreshKeep, kRefreshKeepDelay, nullptr);
}

// The marks belong to the closing database's files: they are committed
// (or dropped on a read-only one) while its engine is still open.
void CGroupWnd::OnDatabaseClosing() {
  CommitAssignments();
  // The list is written before it is cleared below; the other order would store an empty list for
  // this database. The pages are told last, so they find the list already empty.
  if (!IsSecondary()) WriteRecentFiles();
  m_files.clear();
  m_nFocusedFile = 0;
  m_recentFiles.clear();
  for (CGroupWndBase* page : Pages()) page->OnRecentFilesChanged();
}

LRESULT CGroupWnd::OnContainerMessage(WPARAM wParam, LPARAM lParam) {
  // lParam is a pointer to the sender's record, used only during this call. Other wParam values
  // and a null record are ignored, and the answer is 0 in each case.
  if (wParam == 1 && lParam) OnAppEvent(*reinterpret_cast<const SAppEvent*>(lParam));
  return 0;
}

void CGroupWnd::SelectCategory(UINT) {
  // The category tree pages select the category themselves once they exist.
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerFirstTab, kFirstTabDelay, nullptr);
}

// Each step may give null: no application, another kind of main window, an active view that is not
// the database view, or no client in it. The call then does nothing.
void CGroupWnd::GotoCategory(UINT nCategoryId) {
  const COrvidaApp* app = GroupWndApp();
  CMainFrame* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
  auto* view = frame ? dynamic_cast<CViewWndDatabase*>(frame->GetActiveView()) : nullptr;
  if (CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr) client->GotoCategory(nCategoryId, 0);
}

void CGroupWnd::StoreLayout() {
  StoreSelectedTab();
  for (CGroupWndBase* page : Pages()) page->StoreLayout();
}

// ---- timers

void CGroupWnd::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerCommit: OnCommitTimer(); break;
    case kTimerRefresh:
    case kTimerRefreshKeep: OnRefreshTimer(nIDEvent); break;
    case kTimerFirstTab:
      ::KillTimer(m_hWnd, kTimerFirstTab);
      if (!IsSecondary() && m_tab.GetItemCount() > 0) m_tab.SetCurSel(0);
      break;
    default: CWnd::OnTimer(nIDEvent); break;
  }
}

// Window timers repeat until killed, so the one that fired is killed first and each request gives
// one refresh. Both refresh timers come here, hence the id as a parameter.
void CGroupWnd::OnRefreshTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  // The category tree pages refresh their checks themselves once they exist.
  if (m_pScopePage) m_pScopePage->Refresh();
  if (m_pRecentPage) m_pRecentPage->Refresh();
}

// ---- window messages

void CGroupWnd::OnDestroy() {
  // A secondary panel commits too: its marks would otherwise be lost.
  CommitAssignments();
  // This and the commit run before CWnd::OnDestroy, while the window handle that EventSource gives
  // out is still valid. Killing a timer that is not set does no harm, so all four are killed
  // without a check.
  if (!IsSecondary()) WriteRecentFiles();
  for (UINT_PTR timer : {kTimerCommit, kTimerRefresh, kTimerFirstTab, kTimerRefreshKeep}) ::KillTimer(m_hWnd, timer);
  CWnd::OnDestroy();
}

void CGroupWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // WM_SIZE can arrive before the tab control or scope page exists, hence the test for null and
  // for a window.
  CWnd* filler = IsSecondary() ? static_cast<CWnd*>(m_pScopePage.get()) : &m_tab;
  if (filler && filler->GetSafeHwnd()) filler->MoveWindow(0, 0, cx, cy);
}

void CGroupWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // Focus goes on to the visible page, so keys work there at once. With no page to take it, the
  // panel keeps the focus.
  CWnd* target = IsSecondary() ? m_pScopePage.get() : m_tab.PageAt(m_tab.GetCurSel());
  if (target && target->GetSafeHwnd()) target->SetFocus();
}

// TRUE reports the background as erased. The child fills the whole client area, so painting it
// first would only cause flicker.
BOOL CGroupWnd::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CGroupWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The tab control is asked first, then the active pages, then the panel itself. The IsActive
  // test keeps a page behind another tab from taking a command meant for the one in front.
  if (m_tab.GetSafeHwnd() && m_tab.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  const auto routed = [&](CGroupWndBase* page) {
    return page && page->GetSafeHwnd() && page->IsActive() && page->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  };
  for (const SPageEntry& entry : m_groupPages)
    if (routed(entry.pPage.get())) return TRUE;
  if (routed(m_pScopePage.get()) || routed(m_pRecentPage.get())) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
