// CViewWndBase: the views' hot keys, background and application-event entry.
#include "src/app/dbview/ViewWndBase.h"

#include "base/TZLLogfile.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"

namespace {

// The source name the hooks' failures are logged under.
constexpr const char16_t* kViewWndBaseSource = u"ViewWndBase";

// The hooks are virtual, so a call through the member pointer runs the subclass's override. The
// line number is passed in from the call site, which lets the log tell which of the two hooks
// failed.
void ViewWndBaseGuarded(void (CViewWndBase::*hook)(), CViewWndBase* view, int line) {
  try {
    (view->*hook)();
  } catch (...) {
    // Without a log the exception is still swallowed, just unrecorded.
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kViewWndBaseSource);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewWndBase, CRKCommandBarsSiteBase)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CViewWndBase::CViewWndBase() : m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  m_pHotKeys->Enable(true);
}

// The hot keys go before the command bars the site base releases.
CViewWndBase::~CViewWndBase() { m_pHotKeys.reset(); }

void CViewWndBase::OnAppEvent(SAppEvent& event) {
  switch (event.m_nType) {
    case eAppEventSettingsChanged: ViewWndBaseGuarded(&CViewWndBase::OnSettingsChanged, this, __LINE__); break;
    case eAppEventStoreWorkspace: ViewWndBaseGuarded(&CViewWndBase::OnStoreWorkspaceData, this, __LINE__); break;
    default: break;
  }
}

BOOL CViewWndBase::PreTranslateMessage(MSG* pMsg) {
  // A translated key ends here: TRUE tells MFC that the message is used up, so neither the base
  // class nor the focused control sees it.
  if (m_pHotKeys->TranslateAcceleratorW(AfxGetMainWnd(), pMsg, true, true, nullptr)) return TRUE;
  return CRKCommandBarsSiteBase::PreTranslateMessage(pMsg);
}

void CViewWndBase::OnDestroy() {
  // Switched off before the base handles the destruction, so that no key is translated into a
  // command for a window on its way out.
  m_pHotKeys->Enable(false);
  CRKCommandBarsSiteBase::OnDestroy();
}

// Fills the whole client area itself; TRUE then keeps Windows from erasing it again.
BOOL CViewWndBase::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
  return TRUE;
}
