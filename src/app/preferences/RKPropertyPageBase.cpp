// CRKPropertyPageBase: the look, the help context and the sheet's change
// notice of every property page.
#include "src/app/preferences/RKPropertyPageBase.h"

#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxPropSheet.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"

namespace {

COrvidaApp* PropertyPageBaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The fallback serves both cases: no settings at all, and settings without a property of that id.
COLORREF PropertyPageBaseColor(const CAppSettings* settings, int id, COLORREF fallback) {
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPropertyPageBase, VXRMPropertyPage)
  ON_WM_DESTROY()
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CRKPropertyPageBase::CRKPropertyPageBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                                         CWnd* pParent)
    : VXRMPropertyPage(nTemplateID, pResManager, strResManagerID, pParent) {}

CRKPropertyPageBase::~CRKPropertyPageBase() = default;

void CRKPropertyPageBase::DoDataExchange(CDataExchange* pDX) { VXRMPropertyPage::DoDataExchange(pDX); }

BOOL CRKPropertyPageBase::OnInitDialog() {
  VXRMPropertyPage::OnInitDialog();
  // A null font when the paint manager has none: the page keeps the
  // template's font for its controls.
  CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal);
  // The TRUE in lParam asks for an immediate redraw with the new font.
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), TRUE);
  SetWindowText(GetPageCaption());
  ApplyToolTipColors();
  return TRUE;
}

void CRKPropertyPageBase::ApplyToolTipColors() {
  COrvidaApp* app = PropertyPageBaseApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  SetToolTipColor(PropertyPageBaseColor(settings, kToolTipBackSetting, kToolTipBackDefault),
                  PropertyPageBaseColor(settings, kToolTipTextSetting, kToolTipTextDefault));
}

int CRKPropertyPageBase::GetHelpContext() const { return static_cast<int>(GetResData().HelpID()); }

BOOL CRKPropertyPageBase::OnSetActive() {
  // The sheet activates the shown page again after Apply without letting
  // it go first: the page's context is current already.
  COrvidaApp* app = PropertyPageBaseApp();
  // The flag is set only together with a real push. Without the application object it stays false,
  // and RestoreAppContext then has nothing to pop.
  if (app && !m_bContextPushed) {
    app->AppContext().PushContext(GetHelpContext());
    m_bContextPushed = true;
  }
  return VXRMPropertyPage::OnSetActive();
}

// The base is asked first because a page can refuse to be left, for instance when its data does
// not validate. It then stays active and must keep its context.
BOOL CRKPropertyPageBase::OnKillActive() {
  const BOOL leaves = VXRMPropertyPage::OnKillActive();
  if (leaves) RestoreAppContext();
  return leaves;
}

// The flag is cleared before the pop, which limits each push to one pop. After OnSetActive pushes
// and OnKillActive pops, the call from OnDestroy finds the flag false and returns.
void CRKPropertyPageBase::RestoreAppContext() {
  if (!m_bContextPushed) return;
  m_bContextPushed = false;
  if (COrvidaApp* app = PropertyPageBaseApp()) app->AppContext().PopContext();
}

// Catches the page that is destroyed while still active, with no OnKillActive before it.
void CRKPropertyPageBase::OnDestroy() {
  RestoreAppContext();
  VXRMPropertyPage::OnDestroy();
}

// Sent to the page itself, so the button and F1 go through the same help handling.
void CRKPropertyPageBase::OnHelp() { SendMessage(WM_COMMANDHELP, 0, 0); }

// PSM_CHANGED names the changed page by its window handle, so both the page and the sheet need a
// window. A call made before the page is created is dropped.
void CRKPropertyPageBase::SetSheetModified() {
  if (!GetSafeHwnd()) return;
  if (CPropertySheet* sheet = GetParentSheet(); sheet && sheet->GetSafeHwnd())
    sheet->SendMessage(PSM_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
