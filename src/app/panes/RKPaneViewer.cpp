// CRKPaneViewer: hosting the viewer in its docking pane (see
// RKPaneViewer.h).
#include "src/app/panes/RKPaneViewer.h"

#include "gui/VXGUIWndHelper.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CRKPaneViewer, CRKPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRKPaneViewer::CRKPaneViewer() = default;

CRKPaneViewer::~CRKPaneViewer() = default;

bool CRKPaneViewer::HostsWindow() const { return m_pViewer && m_pViewer->m_hWnd; }

void CRKPaneViewer::SetViewerWnd(CRKViewerWnd* pViewer) {
  m_pViewer = pViewer;
  LayoutViewer();
  if (m_hWnd) Invalidate();
  if (HostsWindow()) m_pViewer->Invalidate();
}

void CRKPaneViewer::ReleaseViewerWnd() {
  m_pViewer = nullptr;
  if (!m_hWnd) return;
  LayoutViewer();
  Invalidate();
}

int CRKPaneViewer::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  LayoutViewer();
  return 0;
}

void CRKPaneViewer::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  LayoutViewer();
}

// The viewer covers the pane.
BOOL CRKPaneViewer::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPaneViewer::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextID);
  if (HostsWindow()) m_pViewer->SetFocus();
}

BOOL CRKPaneViewer::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (HostsWindow() && VXGUIWndHelper::HasFocusRecurse(m_pViewer) &&
      m_pViewer->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

int CRKPaneViewer::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  if (!m_pViewer) return 0;
  if (m_pViewer->m_hWnd) m_pViewer->OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      LayoutViewer();
      if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      break;
    default: break;
  }
  return 0;
}

void CRKPaneViewer::StoreWorkspaceData() {
  if (HostsWindow()) m_pViewer->StoreSettings();
}

void CRKPaneViewer::LayoutViewer() {
  if (!m_hWnd || IsIconic() || !HostsWindow()) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  m_pViewer->MoveWindow(&client);
}
