#pragma once
// CDlgFolderAddMulti: the dialog that takes several folder names at once,
// first slice. One name a line in its edit box; its check box says whether
// the new folders go into the given folder itself (the sub-folder choice)
// or beside it. The template is the program's (ORVIDA5.dlg), its texts the
// resource file's "VXRMDLG_FOLDER_ADDMULTI".
//
// GUI thread only. Error rule: blank lines are left out and every name is
// trimmed; nothing throws; a template that cannot be made ends DoModal
// with -1.
#include <vector>

#include "src/app/controls/RKDialogBase.h"

class CDlgFolderAddMulti : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 4621;
  static constexpr int kIDNames = 46211, kIDSubFolders = 46212;

  CDlgFolderAddMulti(UINT nParentFolder, CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  UINT GetParentFolder() const { return m_nParentFolder; }
  const std::vector<CString>& GetNames() const { return m_names; }
  bool GetSubFolders() const { return m_bSubFolders; }
  // What OK would take from the box's text and the choice.
  void SetAnswerForTesting(const CString& strText, bool bSubFolders);

 private:
  void TakeNames(const CString& strText);

  UINT m_nParentFolder;
  std::vector<CString> m_names;
  bool m_bSubFolders = true;
};
