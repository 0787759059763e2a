// CRKPaneImportExport: the import/export pane around the module window
// (see RKPaneImportExport.h).
#include "src/app/importexport/RKPaneImportExport.h"

#include "base/TZLLogfile.h"
#include "base/VXPropertyContainer.h"
#include "gui/VXGUIWndHelper.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/importexport/RKIEUIModuleWnd.h"
#include "ui/WinUser.h"

namespace {

// Hosts the module window as the pane's child and passes size, focus, application events and
// commands on to it. The constructor makes the window object over the application's manager, or
// over null when the application is not a COrvidaApp, and loads its options; the window handle
// follows in OnCreate. OnDestroy stores options and scroll position and destroys that handle,
// while the object lives on until the pane is deleted. The handlers therefore test the child's
// m_hWnd before they use its window.
CRKIEManager* PaneImportExportManager() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetIEManager() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPaneImportExport, CRKPaneBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CRKPaneImportExport::CRKPaneImportExport()
    : m_pModuleWnd(std::make_unique<CRKIEUIModuleWnd>(PaneImportExportManager())) {
  // The module window has no handle yet; its options are filled in now so that they are in place
  // when OnCreate makes the window.
  LoadOptions();
}

CRKPaneImportExport::~CRKPaneImportExport() {
  // OnDestroy uses m_pModuleWnd, so the window has to go here, while this class's members and
  // handlers still exist; in the base destructor it would be too late.
  if (m_hWnd) DestroyWindow();
}

void CRKPaneImportExport::LoadOptions() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  VXPropertyContainer* options = m_pModuleWnd->VXPGetPropertyContainer(0);
  if (store && options) store->GetU(CRKIEUIModuleWnd::kConfigKey, *options, m_pModuleWnd->VXPGetSchemaContainer());
}

void CRKPaneImportExport::StoreOptions() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  const VXPropertyContainer* options = m_pModuleWnd->VXPGetPropertyContainer(0);
  if (store && options) store->SetU(CRKIEUIModuleWnd::kConfigKey, *options);
}

int CRKPaneImportExport::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  // Made with an empty rectangle; RecalcLayout right after gives it the client area.
  m_pModuleWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kModuleWndID);
  RecalcLayout();
  return 0;
}

// The options and the scroll position are stored before the window goes.
void CRKPaneImportExport::OnDestroy() {
  StoreOptions();
  GetHotKeyManager().Enable(false);
  // Must come before the child is destroyed: StoreLayout does nothing once the handle is gone.
  StoreLayout();
  if (m_pModuleWnd->m_hWnd) m_pModuleWnd->DestroyWindow();
  CRKPaneBase::OnDestroy();
}

void CRKPaneImportExport::StoreLayout() {
  if (m_pModuleWnd->m_hWnd) m_pModuleWnd->StoreScrollPosition();
}

void CRKPaneImportExport::RecalcLayout() {
  // Minimised or empty, the pane leaves the child at its last size instead of shrinking it to
  // nothing.
  if (!m_hWnd || IsIconic() || !m_pModuleWnd->m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  m_pModuleWnd->MoveWindow(&client, TRUE);
}

void CRKPaneImportExport::OnSize(UINT nType, int cx, int cy) {
  CRKPaneBase::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate(TRUE);
}

void CRKPaneImportExport::OnSetFocus(CWnd* pOldWnd) {
  CRKPaneBase::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneID);
  if (m_pModuleWnd->m_hWnd) m_pModuleWnd->SetFocus();
}

int CRKPaneImportExport::OnAppEvent(const SAppEvent& event) {
  CRKPaneBase::OnAppEvent(event);
  // The child handles the event first, so the layout and redraw below run on its new state.
  if (m_pModuleWnd->m_hWnd) m_pModuleWnd->OnAppEvent(event);
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
    case eAppEventDatabaseOpened:
    case eAppEventDatabaseClosed:
      RecalcLayout();
      if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      break;
    default: break;
  }
  return 0;
}

BOOL CRKPaneImportExport::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The child gets the first chance at a command while the focus is in it or below it. A command
  // it does not take, or one that comes while the focus is elsewhere, goes the pane's normal way.
  if (m_pModuleWnd->m_hWnd && VXGUIWndHelper::HasFocusRecurse(m_pModuleWnd.get()) &&
      m_pModuleWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CRKPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
