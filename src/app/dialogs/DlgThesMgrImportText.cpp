// The thesaurus text import dialog (see DlgThesMgrImportText.h).
#include "src/app/dialogs/DlgThesMgrImportText.h"

#include "src/app/dialogs/DlgThesMgrExportText.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"

// Fills the entry and language lists as the dialog opens, keeps OK disabled while no entry is
// selected, and on OK copies the controls into the public members. Flags() packs those members
// into one bit word, so it reflects the user's choices only after OnOK has run.
BEGIN_MESSAGE_MAP(CDlgThesMgrImportText, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgThesMgrImportText::CDlgThesMgrImportText(CRKEngine5* pEngine, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR_IMPORTTEXT", pParent), m_pEngine(pEngine) {
  m_bUpdateDialogControls = true;
}

CDlgThesMgrImportText::~CDlgThesMgrImportText() {
  if (m_wndEntries.GetSafeHwnd()) m_wndEntries.DestroyWindow();
  if (m_wndLanguage.GetSafeHwnd()) m_wndLanguage.DestroyWindow();
}

BOOL CDlgThesMgrImportText::OnInitDialog() {
  CWaitCursor wait;
  CRKDialogBase::OnInitDialog();
  // Replace is preselected at every opening, whereas the two check boxes below take what their
  // members hold; a caller can preset those but not the mode.
  m_nMode = 0;
  CheckRadioButton(kIDReplace, kIDMerge, m_nMode == 1 ? kIDMerge : kIDReplace);
  CheckDlgButton(kIDBrackets, m_nBrackets ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDAllUpper, m_nAllUpper ? BST_CHECKED : BST_UNCHECKED);
  if (m_wndEntries.SubclassDlgItem(kIDEntries, this)) {
    m_wndEntries.Initialize();
    ThesMgrFillEntryList(m_wndEntries, m_pEngine);
  }
  if (m_wndLanguage.SubclassDlgItem(kIDLanguage, this)) ThesMgrFillLanguages(m_wndLanguage, m_pEngine);
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgThesMgrImportText::OnUpdateOK(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndEntries.GetSafeHwnd() && m_wndEntries.GetCurSel() >= 0);
}

void CDlgThesMgrImportText::OnOK() {
  // Enter reaches OK whatever the button's state.
  if (!m_wndEntries.GetSafeHwnd() || m_wndEntries.GetCurSel() < 0) return;
  m_strEntry = ThesMgrChosenEntry(m_wndEntries, m_pEngine);
  m_strLanguage = ThesMgrChosenText(m_wndLanguage);
  m_nMode = IsDlgButtonChecked(kIDMerge) == BST_CHECKED ? 1 : 0;
  m_nBrackets = IsDlgButtonChecked(kIDBrackets) == BST_CHECKED ? 1 : 0;
  m_nAllUpper = IsDlgButtonChecked(kIDAllUpper) == BST_CHECKED ? 1 : 0;
  CRKDialogBase::OnOK();
}

UINT CDlgThesMgrImportText::Flags() const {
  // Merging with brackets on and upper case off gives 1 | 2 | 0 = 3.
  return (m_nMode == 1 ? kFlagMerge : 0u) | (m_nBrackets ? kFlagBrackets : 0u) | (m_nAllUpper ? kFlagAllUpper : 0u);
}
