// CRKFavContainerWnd: the window, its tabs, the stored list and selection,
// the loading of the sets and the reactions to events (see
// RKFavContainerWnd.h); RKFavContainerWndCommands.cpp holds the set commands.
#include "src/app/panes/RKFavContainerWnd.h"

#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kFavContSource = u"RKFavContainerWnd";
constexpr UINT kFavContStreamGrowth = 4096;
constexpr DWORD kFavContSuccess = 10001;
constexpr UINT kFavContEventGroup = 10000;
constexpr UINT kFavContSetAdded = 750, kFavContSetUpdated = 751, kFavContSetDeleted = 752;
constexpr int kFavContEventPresetsImpExp = 49, kFavContEventPresetsRenamer = 53;
constexpr const char16_t* kFavContCaptionSystem = u"<TextBlock><Bold>%s</Bold></TextBlock>";
constexpr const char16_t* kFavContCaption = u"<TextBlock>%s</TextBlock>";
constexpr COLORREF kFavContBackground = RGB(50, 50, 50);

COrvidaApp* FavContApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* FavContEngine() {
  const COrvidaApp* app = FavContApp();
  return app ? app->GetEngine() : nullptr;
}

CString FavContString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void RepaintNow(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd) return;
  pWnd->Invalidate(TRUE);
  pWnd->UpdateWindow();
}

void FavContLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kFavContSource); }

// Markup special characters in a set's name stay text.
CString FavContEscaped(const CString& name) {
  CString text = name;
  text.Replace(u"&", u"&amp;");
  text.Replace(u"<", u"&lt;");
  text.Replace(u">", u"&gt;");
  return text;
}

}  // namespace

// ---- the tab control

CRKFavWnd* CRKFavContainerWnd::CFavTab::WndAt(int nIndex) const {
  const CXTPTabManagerItem* item = GetItem(nIndex);
  return item ? reinterpret_cast<CRKFavWnd*>(item->GetData()) : nullptr;
}

void CRKFavContainerWnd::CFavTab::OnSwitchItem() {
  std::vector<UINT> sets;
  for (int i = 0; i < GetItemCount(); ++i)
    if (const CRKFavWnd* wnd = WndAt(i)) sets.push_back(wnd->GetSet()->Oid());
  m_owner.m_sets = std::move(sets);
  m_owner.StoreWorkspaceFavSets();
}

// ---- the container

BEGIN_MESSAGE_MAP(CRKFavContainerWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(CRKFavContainerWnd::s_nContainerMessage, OnContainerMessage)
ON_COMMAND(eCmdSetAdd, OnFavSetAdd)
ON_COMMAND(eCmdSetEmpty, OnFavSetEmpty)
ON_COMMAND(eCmdSetDelete, OnFavSetDelete)
ON_COMMAND(eCmdSetRename, OnFavSetRename)
ON_COMMAND(eCmdSetChoose, OnFavSetChoose)
ON_UPDATE_COMMAND_UI(eCmdSetAdd, OnUpdateDatabase)
ON_UPDATE_COMMAND_UI(eCmdSetEmpty, OnUpdateDatabase)
ON_UPDATE_COMMAND_UI(eCmdSetChoose, OnUpdateDatabase)
ON_UPDATE_COMMAND_UI(eCmdSetDelete, OnUpdateSet)
ON_UPDATE_COMMAND_UI(eCmdSetRename, OnUpdateSet)
END_MESSAGE_MAP()

const UINT CRKFavContainerWnd::s_nContainerMessage =
    OrvidaRegisteredMessage(EOrvidaMessage::eCRKViewerWndContainerMsg);

CRKFavContainerWnd::CRKFavContainerWnd(int nWorkspaceIndex) : m_nWorkspaceIndex(nWorkspaceIndex) {
  AddInternalTemplate(VXPropertySchema::TypeInteger, kPropMaxTextWidth, 0, 0);
  if (VXProperty* width = VXPGetProperty(kPropMaxTextWidth)) width->SetInt(kDefaultMaxTextWidth);
}

// The tabs' windows go while the container still answers them as host.
CRKFavContainerWnd::~CRKFavContainerWnd() {
  if (m_hWnd) DestroyWindow();
  DestroyTabs();
}

void CRKFavContainerWnd::LogCurrentException(int nLine) const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(nLine, kFavContSource);
}

// ---- the stored list and selection

CRKFavContainerWnd::EListRead CRKFavContainerWnd::ReadWorkspaceFavSets(std::vector<UINT>& sets, int nWorkspaceIndex) {
  sets.clear();
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const CString key = CRKWorkspaceManager::MakeSettingsKey(nWorkspaceIndex, kKeySets);
  CRKMemFile file(false, kFavContStreamGrowth, kFavContStreamGrowth);
  if (!store || !store->Has(key, nullptr, store->GetUserName())) return eListMissing;
  try {
    if (!store->GetFileU(key, &file)) return eListUnreadable;
    file.Rewind();
    unsigned short version = 0;
    file >> version;
    // A list of another version is not ours to read, nor to overwrite.
    if (version != kListVersion) return eListUnreadable;
    file >> sets;
    return eListRead;
  } catch (...) {
    sets.clear();
    return eListUnreadable;
  }
}

bool CRKFavContainerWnd::GetWorkspaceFavSets(std::vector<UINT>& sets, int nWorkspaceIndex) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavContainerWnd::GetWorkspaceFavSets", __LINE__,
                                  kFavContSource);
  try {
    if (ReadWorkspaceFavSets(sets, nWorkspaceIndex) != eListRead) return false;
    CRKEngine5* engine = FavContEngine();
    std::vector<UINT> existing;
    if (!engine || engine->GetFavoriteSets(existing) != kFavContSuccess) existing.clear();
    std::sort(existing.begin(), existing.end());
    std::vector<UINT> kept;
    for (const UINT id : sets)
      if (std::binary_search(existing.begin(), existing.end(), id)) kept.push_back(id);
    sets = std::move(kept);
    return !sets.empty();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kFavContSource);
    sets.clear();
    return false;
  }
}

bool CRKFavContainerWnd::StoreWorkspaceFavSets() {
  try {
    CRKMemFile file(false, kFavContStreamGrowth, kFavContStreamGrowth);
    file << kListVersion << m_sets;
    file.Rewind();
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    if (store && store->SetFileU(CRKWorkspaceManager::MakeSettingsKey(m_nWorkspaceIndex, kKeySets), &file)) return true;
    FavContLog(u"The workspace's favourite sets were not stored.", __LINE__);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

void CRKFavContainerWnd::StoreSelection() {
  const CRKFavWnd* wnd = GetSelectedWnd();
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  if (!store) return;
  store->SetInt64U(CRKWorkspaceManager::MakeSettingsKey(m_nWorkspaceIndex, kKeySelection),
                   wnd ? static_cast<__int64>(wnd->GetSet()->Oid()) : 0);
  store->Set(CRKWorkspaceManager::MakeSettingsKey(m_nWorkspaceIndex, kKeyScrollPos),
             static_cast<unsigned int>(wnd ? wnd->GetFirstVisibleRow() : 0), nullptr, store->GetUserName());
}

// ---- the window

int CRKFavContainerWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  CreateToolBar();
  if (!CreateTab()) return -1;
  UINT selected = 0, scroll = 0;
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) {
    selected = static_cast<UINT>(
        store->GetInt64U(CRKWorkspaceManager::MakeSettingsKey(m_nWorkspaceIndex, kKeySelection), 0));
    store->Get(CRKWorkspaceManager::MakeSettingsKey(m_nWorkspaceIndex, kKeyScrollPos), scroll, 0u, nullptr,
               store->GetUserName());
  }
  LoadFavs(selected, static_cast<int>(scroll));
  RecalcLayout();
  return 0;
}

void CRKFavContainerWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarID);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
}

bool CRKFavContainerWnd::CreateTab() {
  if (!m_tab.Create(kTabStyle, CRect(0, 0, 0, 0), this, kTabID)) return false;
  m_tab.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_tab.SetLayoutStyle(xtpTabLayoutAutoSize);
  m_tab.SetAppearance(10);
  m_tab.GetPaintManager()->SetPosition(xtpTabPositionTop);
  m_tab.GetPaintManager()->DisableLunaColors(TRUE);
  m_tab.EnableToolTips();
  // The tabs' tips look like every other tip of the program.
  if (COrvidaApp* app = FavContApp(); app && app->GetAppSettings())
    app->GetAppSettings()->InitToolTipContext(m_tab.GetToolTipContext(), false);
  m_tab.EnableMarkup(TRUE);
  m_tab.SetAllowReorder(FALSE);
  return true;
}

void CRKFavContainerWnd::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerReload);
  DestroyTabs();
  CRKCommandBarsSiteBase::OnDestroy();
}

void CRKFavContainerWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect rest;
  GetClientRect(&rest);
  if ((GetStyle() & WS_MINIMIZE) != 0 || rest.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, kTabID, reposDefault);
  RepositionBars(0, 0xFFFF, kTabID, reposQuery, &rest);
  if (m_tab.m_hWnd) m_tab.MoveWindow(&rest, TRUE);
  Invalidate(FALSE);
}

void CRKFavContainerWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CRKFavContainerWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kFavContBackground));
}

// The tabs and the bar cover the client area; OnPaint fills the rest.
BOOL CRKFavContainerWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CRKFavContainerWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = FavContApp()) app->AppContext().SetContext(kAppContext);
  if (m_tab.m_hWnd) m_tab.SetFocus();
  if (CRKFavWnd* wnd = GetSelectedWnd()) wnd->SetFocus();
}

void CRKFavContainerWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerReload) {
    CRKCommandBarsSiteBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kTimerReload);
  LoadFavs(m_nPendingSetID, 0);
  RecalcLayout();
}

LRESULT CRKFavContainerWnd::OnContainerMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == 1 && lParam) OnAppEvent(*reinterpret_cast<const SAppEvent*>(lParam));
  return 0;
}

BOOL CRKFavContainerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CRKFavWnd* wnd = GetSelectedWnd())
    if (wnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the host

int CRKFavContainerWnd::GetMaxTextWidth() const {
  const VXProperty* width = VXPGetProperty(kPropMaxTextWidth);
  return width ? static_cast<int>(width->GetInt()) : kDefaultMaxTextWidth;
}

// The window handle tells this container's own change events apart.
DWORD CRKFavContainerWnd::GetSenderId() const { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_hWnd)); }

bool CRKFavContainerWnd::GetSelectedFileIds(std::vector<UINT>& fileIds) {
  fileIds.clear();
  const auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  const VXFileWnd* fileWnd = frame ? frame->GetActiveFileWnd() : nullptr;
  if (!fileWnd) return false;
  fileWnd->GetSelectedFileIds(fileIds, false);
  return true;
}

void CRKFavContainerWnd::StartReloadTimer() {
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerReload, kReloadDelay, nullptr);
}

void CRKFavContainerWnd::SetViewerMode() { m_bViewerMode = true; }

CRKFavWnd* CRKFavContainerWnd::GetSelectedWnd() const {
  return m_tab.m_hWnd ? m_tab.WndAt(m_tab.GetCurSel()) : nullptr;
}

UINT CRKFavContainerWnd::GetSelectedSetID() const {
  const CRKFavWnd* wnd = GetSelectedWnd();
  return wnd ? wnd->GetSet()->Oid() : 0;
}

bool CRKFavContainerWnd::IsDatabaseWritable() const {
  const CRKEngine5* engine = FavContEngine();
  return engine && engine->IsOpen() && !engine->IsReadOnly();
}

// ---- loading

void CRKFavContainerWnd::SaveViewStates(std::vector<CRKFavWnd::SViewState>& states) const {
  states.clear();
  if (!m_tab.m_hWnd) return;
  for (int i = 0; i < m_tab.GetItemCount(); ++i)
    if (const CRKFavWnd* wnd = m_tab.WndAt(i)) {
      states.emplace_back();
      wnd->SaveViewState(states.back());
    }
}

void CRKFavContainerWnd::RestoreViewStates(const std::vector<CRKFavWnd::SViewState>& states) {
  for (int i = 0; i < m_tab.GetItemCount(); ++i)
    if (CRKFavWnd* wnd = m_tab.WndAt(i))
      for (const CRKFavWnd::SViewState& state : states)
        if (state.nSetID == wnd->GetSet()->Oid()) wnd->RestoreViewState(state);
}

void CRKFavContainerWnd::DestroyTabs() {
  if (m_tab.m_hWnd) m_tab.DeleteAllItems();
  for (std::unique_ptr<CRKFavWnd>& wnd : m_wnds) {
    try {
      if (wnd->GetSafeHwnd()) wnd->DestroyWindow();
      wnd.reset();
    } catch (...) {
      LogCurrentException(__LINE__);
    }
  }
  m_wnds.clear();
}

void CRKFavContainerWnd::ReadListToShow() {
  std::vector<UINT> all;
  CRKEngine5* engine = FavContEngine();
  if (!engine || engine->GetFavoriteSets(all) != kFavContSuccess) all.clear();
  const EListRead read = ReadWorkspaceFavSets(m_sets, m_nWorkspaceIndex);
  if (read == eListUnreadable)
    FavContLog(u"The workspace's list of favourite sets cannot be read; every set is shown, the list is kept.",
               __LINE__);
  std::vector<UINT> existing;
  for (const UINT id : m_sets)
    if (std::find(all.begin(), all.end(), id) != all.end()) existing.push_back(id);
  const bool dropped = existing.size() != m_sets.size();
  m_sets = std::move(existing);
  if (m_sets.empty()) {
    m_sets = all;
    if (read != eListUnreadable) StoreWorkspaceFavSets();
  } else if (dropped) {
    StoreWorkspaceFavSets();
  }
}

bool CRKFavContainerWnd::AddTab(UINT nSetID, int nPosition, UINT nSelectSetID, int nScrollPos, int& nSelectTab) {
  CRKEngine5* engine = FavContEngine();
  auto set = std::make_unique<CRKFavoriteSet>();
  if (!engine || engine->GetFavoriteSet(nSetID, set.get()) != kFavContSuccess) return false;
  const bool system = set->IsSystem(), folders = set->IsFolderLRU(), groups = set->IsGroupLRU();
  CString caption;
  caption.Format(system ? kFavContCaptionSystem : kFavContCaption, FavContEscaped(set->Name()).GetString());
  auto wnd = std::make_unique<CRKFavWnd>(set.release(), this);
  if (!wnd->Create(&m_tab, CRect(0, 0, 200, 200), kFirstWndID + static_cast<UINT>(nPosition))) return false;
  CXTPTabManagerItem* item = m_tab.InsertItem(m_tab.GetItemCount(), caption, wnd->m_hWnd);
  if (!item) {
    wnd->DestroyWindow();
    return false;
  }
  item->SetData(reinterpret_cast<DWORD_PTR>(wnd.get()));
  if (folders) item->SetTooltip(FavContString(u"VXR_FAVS_TTIP_FOLDERFAV"));
  if (groups) item->SetTooltip(FavContString(u"VXR_FAVS_TTIP_GROUPFAV"));
  if (nSetID == nSelectSetID) {
    nSelectTab = item->GetIndex();
    wnd->SetScrollPosition(nScrollPos);
  }
  m_wnds.push_back(std::move(wnd));
  return true;
}

void CRKFavContainerWnd::LoadFavs(UINT nSelectSetID, int nScrollPos) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavContainerWnd::LoadFavs", __LINE__,
                                  kFavContSource);
  ++m_nLoads;
  m_bReloadPending = false;
  std::vector<CRKFavWnd::SViewState> states;
  SaveViewStates(states);
  DestroyTabs();
  if (!m_tab.m_hWnd) return;
  ReadListToShow();
  int selectTab = -1;
  for (size_t i = 0; i < m_sets.size(); ++i) AddTab(m_sets[i], static_cast<int>(i), nSelectSetID, nScrollPos, selectTab);
  if (m_tab.GetItemCount() > 0) m_tab.SetCurSel(selectTab >= 0 ? selectTab : 0);
  RestoreViewStates(states);
}

void CRKFavContainerWnd::LoadFavSet(UINT nSetID) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKFavContainerWnd::LoadFavSet", __LINE__,
                                  kFavContSource);
  if (m_bReloadPending || !m_tab.m_hWnd) return;
  for (int i = 0; i < m_tab.GetItemCount(); ++i) {
    CRKFavWnd* wnd = m_tab.WndAt(i);
    if (!wnd || wnd->GetSet()->Oid() != nSetID) continue;
    ++m_nSetLoads;
    std::vector<CRKFavWnd::SViewState> states;
    SaveViewStates(states);
    try {
      CRKEngine5* engine = FavContEngine();
      if (engine && engine->GetFavoriteSet(nSetID, wnd->GetSet()) == kFavContSuccess) wnd->Reload();
    } catch (...) {
      LogCurrentException(__LINE__);
    }
    RestoreViewStates(states);
    return;
  }
}

// ---- events

void CRKFavContainerWnd::ReloadOrMarkPending() {
  if (m_bBusy) {
    m_bReloadPending = true;
    m_nPendingSetID = GetSelectedSetID();
    return;
  }
  LoadFavs(GetSelectedSetID(), 0);
  RecalcLayout();
}

void CRKFavContainerWnd::OnEngineEvent(const SAppEvent& event) {
  const VXEvent* engineEvent = event.m_pEvent;
  if (!engineEvent || engineEvent->Major() != kFavContEventGroup) return;
  switch (engineEvent->Minor()) {
    case kFavContSetAdded:
    case kFavContSetDeleted:
      if (engineEvent->Data2() != GetSenderId()) ReloadOrMarkPending();
      break;
    case kFavContSetUpdated:
      if (m_bBusy) {
        m_bReloadPending = true;
        m_nPendingSetID = GetSelectedSetID();
      } else {
        LoadFavSet(engineEvent->Data1());
      }
      break;
    default: break;
  }
}

void CRKFavContainerWnd::OnAppEvent(const SAppEvent& event) {
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
      RecalcLayout();
      RepaintNow(this);
      RepaintNow(GetSelectedWnd());
      break;
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      RecalcLayout();
      if (m_hWnd) Invalidate(TRUE);
      break;
    case eAppEventEngine: OnEngineEvent(event); break;
    case rktask::kAppEventTaskUndone:
      if (event.m_strText == rktask::kIdFavorites) ReloadOrMarkPending();
      break;
    case kFavContEventPresetsImpExp:
    case kFavContEventPresetsRenamer:
      LoadFavs(GetSelectedSetID(), 0);
      RecalcLayout();
      break;
    default: break;
  }
}
