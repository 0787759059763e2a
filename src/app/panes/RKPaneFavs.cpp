// The favourites pane (see RKPaneFavs.h).
#include "src/app/panes/RKPaneFavs.h"

#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/panes/RKFavContainerWnd.h"

BEGIN_MESSAGE_MAP(CRKPaneFavs, CRKPaneBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CRKPaneFavs::CRKPaneFavs() : m_pContainer(std::make_unique<CRKFavContainerWnd>()) {}

// The container goes while the pane still exists as its parent.
CRKPaneFavs::~CRKPaneFavs() {
  if (m_hWnd) DestroyWindow();
  m_pContainer.reset();
}

int CRKPaneFavs::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  if (!m_pContainer->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kContainerID)) return -1;
  FitContainer();
  return 0;
}

void CRKPaneFavs::FitContainer() {
  if (!m_hWnd || !m_pContainer->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if ((GetStyle() & WS_MINIMIZE) != 0 || client.IsRectEmpty()) return;
  m_pContainer->MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
}

void CRKPaneFavs::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  if (nType == SIZE_MINIMIZED) return;
  FitContainer();
  Invalidate(FALSE);
}

// The container covers the whole client area.
BOOL CRKPaneFavs::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CRKPaneFavs::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (m_pContainer->m_hWnd) m_pContainer->SetFocus();
}

int CRKPaneFavs::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  if (!m_pContainer->m_hWnd) return 0;
  m_pContainer->OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      FitContainer();
      Invalidate(TRUE);
      UpdateWindow();
      break;
    default: break;
  }
  return 0;
}

void CRKPaneFavs::StoreWorkspaceData() {
  if (m_pContainer->m_hWnd) m_pContainer->StoreSelection();
}
