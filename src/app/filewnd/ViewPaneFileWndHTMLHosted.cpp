// CViewPaneFileWndHTMLHosted: the HTML template panel in an HTML side pane's
// slot, and the maker's entry for those panes.
#include "src/app/filewnd/ViewPaneFileWndHTMLHosted.h"

#include <algorithm>
#include <utility>

#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"
#include "src/app/panes/RKHTMLTemplateWnd.h"

// Wraps one HTML template panel in a window that a side pane can host, filling the client area
// with it and forwarding files, commands, events and the layout store. The panel object exists
// from the constructor on, but its window only from OnCreate, so steps that size, focus or store
// it test the handle first. Panes get this window through the maker that InstallMaker puts in
// place, which has to happen before they are made.
BEGIN_MESSAGE_MAP(CViewPaneFileWndHTMLHosted, CViewPaneFileWndHosted)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneFileWndHTMLHosted::CViewPaneFileWndHTMLHosted(int nInstance)
    : m_pPanel(std::make_unique<CRKHTMLTemplateWnd>(nInstance)) {}

// The panel goes first, while its parent window still exists. The window is destroyed here and not
// left to the base destructors, where this class's overrides no longer apply.
CViewPaneFileWndHTMLHosted::~CViewPaneFileWndHTMLHosted() {
  m_pPanel.reset();
  if (m_hWnd) DestroyWindow();
}

bool CViewPaneFileWndHTMLHosted::IsHTMLPane(UINT nPaneID) {
  const auto& ids = CViewPaneFileWndContainerHTML::kPaneIDs;
  return std::find(std::begin(ids), std::end(ids), nPaneID) != std::end(ids);
}

// SetMaker returns the old maker only after it has taken the new one, so the lambda captures a
// shared holder that the assignment fills afterwards.
void CViewPaneFileWndHTMLHosted::InstallMaker() {
  // The maker is read when a pane is made, so the one replaced is kept for
  // the other panes' ids.
  auto previous = std::make_shared<Maker>();
  *previous = SetMaker([previous](UINT nPaneID, int nInstance) -> std::unique_ptr<CViewPaneFileWndHosted> {
    if (IsHTMLPane(nPaneID)) return std::make_unique<CViewPaneFileWndHTMLHosted>(nInstance);
    // An empty maker is a legal setting that means no windows, and calling an empty std::function
    // would throw, hence the test.
    return *previous ? (*previous)(nPaneID, nInstance) : nullptr;
  });
}

int CViewPaneFileWndHTMLHosted::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // Answering -1 makes Windows give up the window, so it does not exist without its panel's
  // window.
  return m_pPanel->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, this, kPanelID) ? 0 : -1;
}

void CViewPaneFileWndHTMLHosted::OnSize(UINT nType, int cx, int cy) {
  CViewPaneFileWndHosted::OnSize(nType, cx, cy);
  // Size messages can arrive before the panel has a window. A width or height of 0 is skipped, so
  // the panel keeps its last size.
  if (m_pPanel->GetSafeHwnd() && cx > 0 && cy > 0) m_pPanel->MoveWindow(0, 0, cx, cy);
}

void CViewPaneFileWndHTMLHosted::OnSetFocus(CWnd*) {
  if (m_pPanel->GetSafeHwnd()) m_pPanel->SetFocus();
}

BOOL CViewPaneFileWndHTMLHosted::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CWnd* panel = m_pPanel.get();
  if (panel->GetSafeHwnd() && panel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewPaneFileWndHosted::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneFileWndHTMLHosted::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  m_pPanel->ShowFiles(fileIds, nFocusFileId, false);
}

std::vector<UINT> CViewPaneFileWndHTMLHosted::GetFileIds() const { return m_pPanel->GetFileIds(); }

UINT CViewPaneFileWndHTMLHosted::GetFocusFileId() const { return m_pPanel->GetFocusFileId(); }

void CViewPaneFileWndHTMLHosted::StoreLayout() {
  if (m_pPanel->GetSafeHwnd()) m_pPanel->StoreLastTemplate();
}

int CViewPaneFileWndHTMLHosted::OnAppEvent(const SAppEvent& event) {
  // The panel's handler takes the event to hand on to its page; the pane's
  // stays the caller's.
  SAppEvent copy = event;
  m_pPanel->OnAppEvent(copy);
  return 0;
}

void CViewPaneFileWndHTMLHosted::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  m_pPanel->SetFileWndContainer(pContainer);
}

void CViewPaneFileWndHTMLHosted::SetOwnerPane(CWnd* pPane) {
  // A pane of another type casts to null, and the panel then gets null as its host.
  m_pPanel->SetHostPane(dynamic_cast<CViewPaneFileWndContainerBase*>(pPane));
}
