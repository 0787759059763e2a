// CDBTreeWnd: the window, its tool bar, the tree's operations and the
// layout stream (see DBTreeWnd.h); the history is in DBTreeWndHistory.cpp.
#include "src/app/dbview/DBTreeWnd.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kDBTreeWndSource = u"DBTreeWnd";

// Call it only from a catch block, as the log takes the exception from the one being handled.
void DBTreeWndLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kDBTreeWndSource);
}

}  // namespace

// Messages without an entry here go on to the base's map. The item range spans 50 ids, 45438 to
// 45487, so the 30 entries that kHistoryMaximum allows fit inside it.
BEGIN_MESSAGE_MAP(CDBTreeWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(XTPWM_INITCOMMANDSPOPUP, OnInitHistoryPopup)
ON_COMMAND(CDBTreeWnd::eCmdHistoryBack, OnHistoryBack)
ON_UPDATE_COMMAND_UI(CDBTreeWnd::eCmdHistoryBack, OnUpdateHistoryBack)
ON_COMMAND(CDBTreeWnd::eCmdHistoryForward, OnHistoryForward)
ON_UPDATE_COMMAND_UI(CDBTreeWnd::eCmdHistoryForward, OnUpdateHistoryForward)
ON_COMMAND(CDBTreeWnd::eCmdHistoryClear, OnHistoryClear)
ON_UPDATE_COMMAND_UI(CDBTreeWnd::eCmdHistoryClear, OnUpdateHistoryClear)
ON_COMMAND_RANGE(CDBTreeWnd::eCmdHistoryItemFirst, CDBTreeWnd::eCmdHistoryItemLast, OnHistoryItem)
ON_UPDATE_COMMAND_UI_RANGE(CDBTreeWnd::eCmdHistoryItemFirst, CDBTreeWnd::eCmdHistoryItemLast, OnUpdateHistoryItem)
END_MESSAGE_MAP()

CDBTreeWnd::CDBTreeWnd() : m_pHistory(std::make_unique<CRKViewHistory>()) {
  // m_pTree stays null here until AttachTree lends a tree, which is why the methods below test it
  // before use.
  m_pHistory->SetMaximum(kHistoryMaximum);
}

CDBTreeWnd::CDBTreeWnd(const CString& strSettingsName)
    : m_tree(std::make_unique<CDBTreeWndTreeCtrl>(strSettingsName)), m_pHistory(std::make_unique<CRKViewHistory>()) {
  m_pHistory->SetMaximum(kHistoryMaximum);
  // m_tree owns the control, m_pTree is the pointer the methods work through. AttachTree changes
  // only the latter, so a lent tree is never deleted here.
  m_pTree = m_tree.get();
}

CDBTreeWnd::~CDBTreeWnd() {
  // Both windows must go while this body runs. Here OnDestroy still reaches this class and
  // m_pHistory still exists for StoreHistory; in a base destructor neither would hold.
  if (m_tree && m_tree->GetSafeHwnd()) m_tree->DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

int CDBTreeWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // The tree starts with an empty rectangle and gets its place from OnSize. Returning -1 makes the
  // creation of the whole window fail.
  if (m_tree && !m_tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kTreeId)) return -1;
  // Needs the command bars made above; without them it returns and the window simply has no tool
  // bar.
  CreateToolBar();
  LoadHistory();
  return 0;
}

void CDBTreeWnd::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  bar->SetBarID(kToolBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
  CXTPControls* controls = bar->GetControls();
  CXTPControl* back = controls->FindControl(eCmdHistoryBack);
  // Nothing is replaced when the menu has no back button or when it is a split button already.
  if (!back || back->GetType() == xtpControlSplitButtonPopup) return;
  // The bar made a plain button from the menu: the same place, caption and
  // help, now with the history's drop-down.
  const int at = controls->IndexOf(back);
  // Everything worth keeping is read before Remove, after which the old control must not be
  // touched.
  const CString caption = back->GetCaption(), tip = back->GetTooltip(), help = back->GetDescription();
  const BOOL group = back->GetBeginGroup();
  controls->Remove(back);
  // Inserted at the old index, so the buttons after it keep their order.
  CXTPControl* split = controls->Add(xtpControlSplitButtonPopup, eCmdHistoryBack, nullptr, at);
  split->SetCaption(caption);
  split->SetTooltip(tip);
  split->SetDescriptionText(help);
  split->SetBeginGroup(group);
}

void CDBTreeWnd::OnDestroy() {
  // Stored before the base takes its part of the window down.
  StoreHistory();
  CRKCommandBarsSiteBase::OnDestroy();
}

void CDBTreeWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  // A minimized or empty window has no room to share out; the tree keeps its last size until a
  // real one arrives.
  if (nType == SIZE_MINIMIZED || cx <= 0 || cy <= 0) return;
  CRect rest;
  GetClientRect(&rest);
  // The first call moves nothing and only works out the rectangle that bars with ids 0xE800 to
  // 0xE8FF leave free; the second places the bars. The tree, with id 100, is outside that range
  // and is moved by hand below.
  RepositionBars(kToolBarId, kToolBarId + 0xFF, 0, reposQuery, &rest);
  RepositionBars(kToolBarId, kToolBarId + 0xFF, 0);
  // A lent tree may sit in another window, whose coordinates would not match, so only a child of
  // this window is moved.
  if (m_pTree && m_pTree->GetSafeHwnd() && m_pTree->GetParent() == this) m_pTree->MoveWindow(&rest);
}

void CDBTreeWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (m_pTree && m_pTree->GetSafeHwnd()) m_pTree->SetFocus();
}

// The tool bar's commands are the tree's (Part of its commands) and the
// history's: the tree is asked first.
BOOL CDBTreeWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Update requests take this route as well as commands, so whatever the tree handles never
  // reaches the history's entries in the map above.
  if (m_pTree && m_pTree->GetSafeHwnd() && m_pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the tree's operations

void CDBTreeWnd::SetActive(bool bActive) {
  // Kept here too, so that IsActive answers without a tree.
  m_bActive = bActive;
  if (m_pTree) m_pTree->SetActive(bActive);
}

void CDBTreeWnd::Load(bool bKeepViewState) {
  if (m_pTree) m_pTree->Load(bKeepViewState);
}

void CDBTreeWnd::Refresh() {
  if (m_pTree) m_pTree->Refresh();
}

CDBFolderTree::NodePtr CDBTreeWnd::GetFocusedNode() const {
  return m_pTree ? m_pTree->GetFocusedNode() : CDBFolderTree::NodePtr();
}

bool CDBTreeWnd::GoToFolder(UINT nFolderId) {
  if (!m_pTree || !m_pTree->GetSafeHwnd()) return false;
  // Must come before the selection changes: it records the place the user is leaving, which the
  // next two lines replace.
  AddFocusedNodeToHistory();
  m_pTree->SelectAll(FALSE);
  return m_pTree->SelectFolder(nFolderId);
}

void CDBTreeWnd::SetFilter(const STreeFilter* pFilter) {
  if (!m_pTree) return;
  // A reference to the tree's own filter: the fields are changed in place, and the Load at the end
  // makes the tree use them.
  STreeFilter& filter = m_pTree->Filter();
  if (pFilter) {
    filter.m_strText = pFilter->m_strText;
    filter.m_nMode = pFilter->m_nMode;
    filter.m_dwFlags = pFilter->m_dwFlags;
  } else {
    filter.m_strText.Empty();
    filter.m_nMode = STreeFilter::eContains;
    filter.m_dwFlags = 0;
  }
  // Null leaves the filter inactive and gives Load(true), which keeps the view state; a text such
  // as "abc" gives Load(false).
  m_pTree->Load(!filter.IsActive());
}

void CDBTreeWnd::NotifySelectionChanged() {
  // Done before the window test, so the history also grows while there is no window, and the
  // receiver of the message finds it up to date.
  AddFocusedNodeToHistory();
  if (!m_hWnd) return;
  // A child window has no owner and GetWindow gives null for it, so the parent is the usual
  // receiver; an owned top-level window reports to its owner.
  HWND target = ::GetWindow(m_hWnd, GW_OWNER);
  if (!target || !::IsWindow(target)) target = ::GetParent(m_hWnd);
  if (!target || !::IsWindow(target)) return;
  ::SendMessageW(target, OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg), kMsgSelectionChanged, 0);
}

// ---- the layout stream

void CDBTreeWnd::StoreLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CDBTreeWnd::StoreLayout", __LINE__, RK_SOURCE_FILE);
  try {
    file << kLayoutVersion;
    // Without a tree an empty state is still written, so LoadLayout finds the same sequence of
    // version and block.
    CTreeItemStateMap states;
    if (m_pTree) m_pTree->SaveViewState(states);
    RKStoreTreeState(file, states);
  } catch (...) {
    DBTreeWndLogCurrent(__LINE__);
  }
}

// The block is read whole into its own map before anything is applied:
// a stream cut in the middle leaves the tree as it was loaded.
void CDBTreeWnd::LoadLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CDBTreeWnd::LoadLayout", __LINE__, RK_SOURCE_FILE);
  try {
    WORD version = 0;
    // The word has to be read even though its value is not used, since that moves the stream on to
    // the block.
    file >> version;
    CTreeItemStateMap states;
    if (!RKLoadTreeState(file, states)) return;
    // The block has been read by now even when there is no tree, so data that follows it in the
    // stream is met at the right place.
    if (m_pTree) m_pTree->RestoreViewState(states);
  } catch (...) {
    DBTreeWndLogCurrent(__LINE__);
  }
}
