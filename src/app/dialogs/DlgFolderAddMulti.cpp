// The dialog of several new folder names (see DlgFolderAddMulti.h).
#include "src/app/dialogs/DlgFolderAddMulti.h"

#include "base/VXStringHelper.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

CDlgFolderAddMulti::CDlgFolderAddMulti(UINT nParentFolder, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_FOLDER_ADDMULTI", pParent), m_nParentFolder(nParentFolder) {}

BOOL CDlgFolderAddMulti::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CheckDlgButton(kIDSubFolders, m_bSubFolders ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CDlgFolderAddMulti::OnOK() {
  CString text;
  GetDlgItemTextW(kIDNames, text);
  TakeNames(text);
  m_bSubFolders = IsDlgButtonChecked(kIDSubFolders) == BST_CHECKED;
  CRKDialogBase::OnOK();
}

void CDlgFolderAddMulti::SetAnswerForTesting(const CString& strText, bool bSubFolders) {
  TakeNames(strText);
  m_bSubFolders = bSubFolders;
}

void CDlgFolderAddMulti::TakeNames(const CString& strText) {
  CString text = strText;
  text.Replace(u"\r", u"");
  std::vector<CString> lines;
  VXStringHelper::Split(text, u"\n", lines, true);
  m_names.clear();
  for (CString line : lines) {
    line.Trim();
    if (!line.IsEmpty()) m_names.push_back(line);
  }
}
