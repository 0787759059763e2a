// The face detection's options dialog (see DlgToolsFaceDetect.h).
#include "src/app/dialogs/DlgToolsFaceDetect.h"

#include "sq/VXSettingsStore.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

CDlgToolsFaceDetect::CDlgToolsFaceDetect(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_TOOLS_FACEDETECT", pParent) {
  LoadChoices();
}

void CDlgToolsFaceDetect::LoadChoices() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
  store->Get(kKeyIgnore, m_bIgnore, true, machine, user);
  store->Get(kKeyRemove, m_bRemove, false, machine, user);
  store->Get(kKeyTag, m_strTag, u"", machine, user);
  if (m_bRemove) m_bIgnore = false;
}

void CDlgToolsFaceDetect::StoreChoices() const {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
  store->Set(kKeyIgnore, m_bIgnore, machine, user);
  store->Set(kKeyRemove, m_bRemove, machine, user);
  store->Set(kKeyTag, m_strTag, machine, user);
}

BOOL CDlgToolsFaceDetect::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CheckDlgButton(kIDIgnore, m_bIgnore ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDRemove, m_bRemove ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDTag, m_strTag.GetString());
  UpdateIgnore();
  return TRUE;
}

void CDlgToolsFaceDetect::UpdateIgnore() {
  const bool remove = IsDlgButtonChecked(kIDRemove) == BST_CHECKED;
  if (remove) CheckDlgButton(kIDIgnore, BST_UNCHECKED);
  if (CWnd* ignore = GetDlgItem(kIDIgnore)) ignore->EnableWindow(remove ? FALSE : TRUE);
}

BOOL CDlgToolsFaceDetect::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIDRemove && HIWORD(wParam) == BN_CLICKED) UpdateIgnore();
  return CRKDialogBase::OnCommand(wParam, lParam);
}

void CDlgToolsFaceDetect::OnOK() {
  m_bRemove = IsDlgButtonChecked(kIDRemove) == BST_CHECKED;
  // Faces removed first leave no file with faces to skip.
  m_bIgnore = !m_bRemove && IsDlgButtonChecked(kIDIgnore) == BST_CHECKED;
  GetDlgItemTextW(kIDTag, m_strTag);
  m_strTag.Trim();
  StoreChoices();
  CRKDialogBase::OnOK();
}
