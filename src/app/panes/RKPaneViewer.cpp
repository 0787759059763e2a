// CRKPaneViewer: hosting the viewer in its docking pane.
#include "src/app/panes/RKPaneViewer.h"

#include "src/app/viewer/RKViewerWnd.h"

BEGIN_MESSAGE_MAP(CRKPaneViewer, CRKPaneBase)
ON_WM_SIZE()
END_MESSAGE_MAP()

CRKPaneViewer::CRKPaneViewer() = default;

CRKPaneViewer::~CRKPaneViewer() = default;

void CRKPaneViewer::SetViewerWnd(CRKViewerWnd* pViewer) {
  m_pViewer = pViewer;
  LayoutViewer();
  if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->Invalidate();
}

void CRKPaneViewer::ReleaseViewerWnd() {
  m_pViewer = nullptr;
  if (m_hWnd) Invalidate();
}

int CRKPaneViewer::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  if (m_pViewer && m_pViewer->m_hWnd) m_pViewer->OnAppEvent(event);
  return 0;
}

void CRKPaneViewer::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  LayoutViewer();
}

void CRKPaneViewer::LayoutViewer() {
  if (!m_hWnd || !m_pViewer || !m_pViewer->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  m_pViewer->MoveWindow(&client);
}
