// The lossless rotation dialog (see DlgLosslessRotate.h).
#include "src/app/dialogs/DlgLosslessRotate.h"

#include "imaging/VXPIP.h"
#include "src/app/resmanager/RKResManager.h"
#include "sq/VXSettingsStore.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

struct SLosslessRotateTurn {
  int operation;
  const char16_t* text;
};

constexpr SLosslessRotateTurn kLosslessRotateTurns[] = {
    {VXPIP::eRotate90, u"VXR_LOLEROT_MODE_90CW"},
    {VXPIP::eRotate270, u"VXR_LOLEROT_MODE_90CCW"},
    {VXPIP::eRotate180, u"VXR_LOLEROT_MODE_180"},
};

bool LosslessRotateKnown(int operation) {
  for (const SLosslessRotateTurn& turn : kLosslessRotateTurns)
    if (turn.operation == operation) return true;
  return false;
}

}  // namespace

CDlgLosslessRotate::CDlgLosslessRotate(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_LOSSLESSROTATE", pParent) {
  LoadChoices();
}

void CDlgLosslessRotate::LoadChoices() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
  int operation = VXPIP::eRotate90;
  store->Get(kKeyMode, operation, VXPIP::eRotate90, machine, user);
  m_nOperation = LosslessRotateKnown(operation) ? operation : VXPIP::eRotate90;
  store->Get(kKeyUseExif, m_bUseExif, false, machine, user);
  store->Get(kKeyReset, m_bResetExif, false, machine, user);
}

void CDlgLosslessRotate::StoreChoices() const {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
  store->Set(kKeyMode, m_nOperation, machine, user);
  store->Set(kKeyUseExif, m_bUseExif, machine, user);
  store->Set(kKeyReset, m_bResetExif, machine, user);
}

BOOL CDlgLosslessRotate::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CRKResManager* resources = CRKResManager::Instance();
  for (const SLosslessRotateTurn& turn : kLosslessRotateTurns) {
    const CString text = resources ? resources->GetString(turn.text) : CString(turn.text);
    const LRESULT index = SendDlgItemMessageW(kIDMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    SendDlgItemMessageW(kIDMode, CB_SETITEMDATA, static_cast<WPARAM>(index), turn.operation);
    if (turn.operation == m_nOperation) SendDlgItemMessageW(kIDMode, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  CheckDlgButton(kIDUseExif, m_bUseExif ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDReset, m_bResetExif ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CDlgLosslessRotate::OnOK() {
  const LRESULT index = SendDlgItemMessageW(kIDMode, CB_GETCURSEL, 0, 0);
  if (index >= 0) m_nOperation = static_cast<int>(SendDlgItemMessageW(kIDMode, CB_GETITEMDATA, index, 0));
  m_bUseExif = IsDlgButtonChecked(kIDUseExif) == BST_CHECKED;
  m_bResetExif = IsDlgButtonChecked(kIDReset) == BST_CHECKED;
  StoreChoices();
  CRKDialogBase::OnOK();
}
