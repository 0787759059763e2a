// CViewPaneGroupTreeBuilder: the builder window's place, focus and
// repainting (see ViewPaneGroupTreeBuilder.h).
#include "src/app/dbview/ViewPaneGroupTreeBuilder.h"

#include "src/app/application/OrvidaApp.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/grouppanel/GroupBuilderWnd.h"
#include "ui/WinUser.h"

// Hosts a builder window that fills the pane, and hands it size, focus, application events and
// repaints. OnCreate makes the builder, and the other handlers check that it exists, because the
// pane also works without one.
BEGIN_MESSAGE_MAP(CViewPaneGroupTreeBuilder, CViewPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CViewPaneGroupTreeBuilder::CViewPaneGroupTreeBuilder(CViewWndClientBase* pClient) : CViewPaneBase(pClient) {}

CViewPaneGroupTreeBuilder::~CViewPaneGroupTreeBuilder() {
  // Destroyed here so that this class still handles the closing messages; the builder's object
  // goes after its window.
  if (m_hWnd) DestroyWindow();
  m_pBuilder.reset();
}

int CViewPaneGroupTreeBuilder::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // Runs again when the pane's window is made anew after a close; the assignment then deletes the
  // previous builder.
  m_pBuilder = MakeBuilder();
  // A builder that cannot be created is dropped, and the pane still opens, empty.
  if (m_pBuilder &&
      !m_pBuilder->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kBuilderId))
    m_pBuilder.reset();
  if (auto* builder = dynamic_cast<CGroupBuilderWnd*>(m_pBuilder.get())) builder->UpdateColors();
  if (m_pBuilder) m_pBuilder->Invalidate();
  return 0;
}

std::unique_ptr<CWnd> CViewPaneGroupTreeBuilder::MakeBuilder() { return std::make_unique<CGroupBuilderWnd>(); }

int CViewPaneGroupTreeBuilder::OnAppEvent(const SAppEvent& event) {
  const int result = CViewPaneBase::OnAppEvent(event);
  // Only a builder with a live window gets the event; the result is the base class's.
  if (auto* builder = dynamic_cast<CGroupBuilderWnd*>(m_pBuilder.get()); builder && builder->GetSafeHwnd())
    builder->OnAppEvent(event);
  return result;
}

void CViewPaneGroupTreeBuilder::OnSettingsChanged() {
  if (m_pBuilder && m_pBuilder->m_hWnd) m_pBuilder->Invalidate();
  if (m_hWnd) Invalidate();
}

void CViewPaneGroupTreeBuilder::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  if (m_pBuilder && m_pBuilder->m_hWnd) m_pBuilder->MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneGroupTreeBuilder::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneId);
  // Without a builder window the focus stays on the pane.
  if (m_pBuilder && m_pBuilder->m_hWnd) m_pBuilder->SetFocus();
}

// The builder covers the pane.
BOOL CViewPaneGroupTreeBuilder::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}
