// The history purge dialog (see DlgHistoryPurge.h).
#include "src/app/dialogs/DlgHistoryPurge.h"

#include "ui/WinUser.h"

namespace {

// Asks which history events to purge and leaves the answer in public members. These also preset
// the controls in OnInitDialog, so a caller can change them before the dialog runs; OnOK
// overwrites them.
struct SDlgHistoryPurgeRange {
  int id;
  int range;
};

// Ties each radio button to its m_nRange value; 0 and 1 are codes, the others days.
constexpr SDlgHistoryPurgeRange kDlgHistoryPurgeRanges[] = {
    {CDlgHistoryPurge::kIDEverything, 0}, {CDlgHistoryPurge::kIDBeforeDate, 1}, {CDlgHistoryPurge::kID30, 30},
    {CDlgHistoryPurge::kID90, 90},        {CDlgHistoryPurge::kID365, 365},
};

}  // namespace

CDlgHistoryPurge::CDlgHistoryPurge(bool bSeveralFiles, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_FILEHISTORY_PURGE", pParent), m_bSeveralFiles(bSeveralFiles) {}

CDlgHistoryPurge::~CDlgHistoryPurge() {
  if (m_wndDate.GetSafeHwnd()) m_wndDate.DestroyWindow();
}

BOOL CDlgHistoryPurge::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_wndDate.SubclassDlgItem(kIDDate, this);
  m_wndDate.SetTime(m_date.GetStatus() == COleDateTime::valid ? m_date : COleDateTime::GetCurrentTime());
  // An m_nRange outside the table checks no button, and OnOK keeps that value if none is chosen.
  for (const SDlgHistoryPurgeRange& row : kDlgHistoryPurgeRanges)
    CheckDlgButton(row.id, row.range == m_nRange ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDKeepUser, m_bKeepUserEntries ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* all = GetDlgItem(kIDAllFiles)) all->ShowWindow(m_bSeveralFiles ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CDlgHistoryPurge::OnOK() {
  for (const SDlgHistoryPurgeRange& row : kDlgHistoryPurgeRanges)
    if (IsDlgButtonChecked(row.id) == BST_CHECKED) m_nRange = row.range;
  // Read whatever the range; a failed read does not stop OK, so check the date's status before
  // using it.
  if (!m_wndDate.GetTime(m_date)) m_date.SetStatus(COleDateTime::invalid);
  m_bKeepUserEntries = IsDlgButtonChecked(kIDKeepUser) == BST_CHECKED;
  m_bAllFiles = m_bSeveralFiles && IsDlgButtonChecked(kIDAllFiles) == BST_CHECKED;
  CRKDialogBase::OnOK();
}
