// CPPPrefsBase: the apply notification with its closing flag, and the
// page's context at its end.
#include "src/app/preferences/PPPrefsBase.h"

#include "ui/AfxPropSheet.h"
#include "ui/AfxWin.h"

namespace {

// The closing flag of the sheet's apply notification now being handled;
// false for a call from anywhere else.
bool PrefsBaseClosing() {
  const MSG* message = CWnd::GetCurrentMessage();
  if (!message || message->message != WM_NOTIFY || !message->lParam) return false;
  const auto* notify = reinterpret_cast<const PSHNOTIFY*>(message->lParam);
  return notify->hdr.code == PSN_APPLY && notify->lParam != 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPPPrefsBase, CRKPropertyPageBase)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPPPrefsBase::CPPPrefsBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                           CWnd* pParent)
    : CRKPropertyPageBase(nTemplateID, pResManager, strResManagerID, pParent) {}

CPPPrefsBase::~CPPPrefsBase() = default;

BOOL CPPPrefsBase::Apply(bool) { return TRUE; }

BOOL CPPPrefsBase::OnInitDialog() {
  CRKPropertyPageBase::OnInitDialog();
  SetWindowText(GetPageCaption());
  return TRUE;
}

BOOL CPPPrefsBase::OnApply() { return Apply(PrefsBaseClosing()); }

void CPPPrefsBase::OnDestroy() {
  // The page takes back only its own context; the base's destroy then
  // finds nothing left and lets the resource page end.
  RestoreAppContext();
  CRKPropertyPageBase::OnDestroy();
}
