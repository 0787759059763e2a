// The lossless rotation dialog (see DlgLosslessRotate.h).
#include "src/app/dialogs/DlgLosslessRotate.h"

#include "sq/VXSettingsStore.h"
#include "src/app/markup/MarkupHelper.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// Carries three rotation choices from the settings store into the dialog's controls and back.
// OnInitDialog reads them under the current machine and user, fills the mode list and selects by
// item data; OnOK reads the controls, writes the same keys and then sets the public members. Both
// work without a store: opening then shows the defaults, and OK still sets the members.
CDlgLosslessRotate::CDlgLosslessRotate(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_METADATA_LOSSLESS_ROTATE", pParent) {}

BOOL CDlgLosslessRotate::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  bool useExif = true, reset = true;
  int mode = kDefaultMode;
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
    store->Get(kKeyUseExif, useExif, true, machine, user);
    store->Get(kKeyMode, mode, kDefaultMode, machine, user);
    store->Get(kKeyReset, reset, true, machine, user);
  }
  CheckDlgButton(kIDUseExif, useExif ? BST_CHECKED : BST_UNCHECKED);
  BuildInfo();
  FillCombo(this, kIDMode, kModeList);
  // The first entry, unless one holds the stored mode.
  const auto count = static_cast<int>(SendDlgItemMessageW(kIDMode, CB_GETCOUNT, 0, 0));
  int chosen = 0;
  // Modes are matched by item data, not by position: with entries holding 2, 3 and 4, a stored
  // mode of 4 selects index 2.
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(SendDlgItemMessageW(kIDMode, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == mode) {
      chosen = i;
      break;
    }
  if (count > 0) SendDlgItemMessageW(kIDMode, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
  CheckDlgButton(kIDReset, reset ? BST_CHECKED : BST_UNCHECKED);
  // Keeps the mode as read, even when the list lacks it and shows its first entry instead; OnOK
  // falls back on it only when the list has no selection.
  m_nShownMode = mode;
  return TRUE;
}

// The static's own (translated) text as a page beside the picture, at its size.
void CDlgLosslessRotate::BuildInfo() {
  if (!m_info.SubclassDlgItem(kIDInfo, this)) return;
  CString text;
  m_info.GetWindowText(text);
  CRect client;
  m_info.GetClientRect(&client);
  m_info.SetMarkup(CMarkupHelper::BuildPageMarkup(text, kInfoImage, client.Size()));
}

void CDlgLosslessRotate::OnOK() {
  const bool useExif = IsDlgButtonChecked(kIDUseExif) == BST_CHECKED;
  const bool reset = IsDlgButtonChecked(kIDReset) == BST_CHECKED;
  // A list the resource file left empty keeps the stored mode.
  int mode = m_nShownMode;
  const LRESULT index = SendDlgItemMessageW(kIDMode, CB_GETCURSEL, 0, 0);
  // An empty list answers CB_ERR, which is negative, so its item data is not asked for and the
  // mode stays as it was.
  if (index >= 0) mode = static_cast<int>(SendDlgItemMessageW(kIDMode, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    const CString machine = VXSettingsStore::GetMachineName(), user = store->GetUserName();
    store->Set(kKeyUseExif, useExif, machine, user);
    store->Set(kKeyMode, mode, machine, user);
    store->Set(kKeyReset, reset, machine, user);
  }
  m_bUseExif = useExif;
  m_nMode = mode;
  m_bResetExif = reset;
  CRKDialogBase::OnOK();
}
