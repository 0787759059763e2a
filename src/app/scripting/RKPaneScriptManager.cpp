// CRKPaneScriptManager: the scripts pane around the scripts panel (see
// RKPaneScriptManager.h).
#include "src/app/scripting/RKPaneScriptManager.h"

#include "gui/VXGUIWndHelper.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/scripting/RKScriptManagerWnd.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CRKPaneScriptManager, CRKPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRKPaneScriptManager::CRKPaneScriptManager() : m_pPanel(std::make_unique<CRKScriptManagerWnd>()) {}

CRKPaneScriptManager::~CRKPaneScriptManager() {
  if (m_hWnd) DestroyWindow();
}

int CRKPaneScriptManager::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  m_pPanel->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kPanelID);
  Layout();
  return 0;
}

// The panel stores its state before it goes with the pane.
void CRKPaneScriptManager::OnDestroy() {
  StoreLayout();
  if (m_pPanel->m_hWnd) m_pPanel->DestroyWindow();
  CRKPaneBase::OnDestroy();
}

void CRKPaneScriptManager::StoreLayout() {
  if (m_pPanel->m_hWnd) m_pPanel->StoreState();
}

void CRKPaneScriptManager::Layout() {
  if (!m_hWnd || IsIconic() || !m_pPanel->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  m_pPanel->MoveWindow(&client, TRUE);
}

void CRKPaneScriptManager::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  Layout();
  Invalidate(FALSE);
}

BOOL CRKPaneScriptManager::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPaneScriptManager::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (m_pPanel->m_hWnd) m_pPanel->SetFocus();
}

int CRKPaneScriptManager::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      Layout();
      if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      break;
    default: break;
  }
  if (m_pPanel->m_hWnd) m_pPanel->OnAppEvent(event);
  return 0;
}

BOOL CRKPaneScriptManager::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pPanel->m_hWnd && VXGUIWndHelper::HasFocusRecurse(m_pPanel.get()) &&
      m_pPanel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
