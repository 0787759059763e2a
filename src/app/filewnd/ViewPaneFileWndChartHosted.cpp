// CViewPaneFileWndChartHosted: the chart panel in the chart side pane's slot.
#include "src/app/filewnd/ViewPaneFileWndChartHosted.h"

#include "src/app/panes/RKChartWnd.h"

// Wraps the chart panel as the single child of a hosted pane window. Creation makes the panel,
// after which size, focus and commands go on to it, and the pane's calls about files, layout and
// container are forwarded. The panel object exists from the constructor on, its window only from
// OnCreate, hence the handle checks.
BEGIN_MESSAGE_MAP(CViewPaneFileWndChartHosted, CViewPaneFileWndHosted)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneFileWndChartHosted::CViewPaneFileWndChartHosted() : m_pChart(std::make_unique<CRKChartWnd>()) {}

// The panel goes first, while its parent window still exists; destroying the parent first would
// take the panel's window down before its object.
CViewPaneFileWndChartHosted::~CViewPaneFileWndChartHosted() {
  m_pChart.reset();
  if (m_hWnd) DestroyWindow();
}

std::unique_ptr<CViewPaneFileWndHosted> CViewPaneFileWndChartHosted::Make() {
  return std::make_unique<CViewPaneFileWndChartHosted>();
}

int CViewPaneFileWndChartHosted::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  // A panel that cannot be created answers -1, which makes the creation of this window fail too.
  return m_pChart->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, this, kPanelID) ? 0 : -1;
}

void CViewPaneFileWndChartHosted::OnSize(UINT nType, int cx, int cy) {
  CViewPaneFileWndHosted::OnSize(nType, cx, cy);
  // An empty size, as when minimised, leaves the panel at its last one.
  if (m_pChart->GetSafeHwnd() && cx > 0 && cy > 0) m_pChart->MoveWindow(0, 0, cx, cy);
}

void CViewPaneFileWndChartHosted::OnSetFocus(CWnd*) {
  if (m_pChart->GetSafeHwnd()) m_pChart->SetFocus();
}

BOOL CViewPaneFileWndChartHosted::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The panel gets each command first; the base class sees only what the panel did not handle.
  if (m_pChart->GetSafeHwnd() && m_pChart->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CViewPaneFileWndHosted::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneFileWndChartHosted::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  m_pChart->SetFiles(fileIds, nFocusFileId);
}

std::vector<UINT> CViewPaneFileWndChartHosted::GetFileIds() const { return m_pChart->GetFileIds(); }

UINT CViewPaneFileWndChartHosted::GetFocusFileId() const { return m_pChart->GetFocusFileId(); }

void CViewPaneFileWndChartHosted::StoreLayout() {
  if (m_pChart->GetSafeHwnd()) m_pChart->StoreLastSelection();
}

void CViewPaneFileWndChartHosted::KillAndWait() { m_pChart->KillAndWait(); }

void CViewPaneFileWndChartHosted::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  m_pChart->SetFileWndContainer(pContainer);
}
