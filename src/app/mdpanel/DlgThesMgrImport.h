#pragma once
// CDlgThesMgrImport: which entries of a thesaurus XML file come into the
// manager's copy, and whether they replace it or join it. The file is read
// into a thesaurus of the dialog's own as it opens; a file that cannot be
// read is reported (its path in the message) and ends the dialog with
// IDCANCEL. Every entry with a name gets a checked line (its name in the
// metadata store's language, else its first); an entry without any name
// gets none and stays. OK needs one checked line; it deletes the entries
// whose lines are unchecked from the dialog's thesaurus, which the caller
// then imports with the mode (0 replace, 1 merge).
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1.
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKEngine5;

class CDlgThesMgrImport : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 144;
  static constexpr int kIDEntries = 1123, kIDReplace = 1124, kIDMerge = 1125, kIDCaption = 1121;
  enum EMode : int { eModeReplace = 0, eModeMerge = 1 };

  // The engine is not owned and outlives the dialog.
  CDlgThesMgrImport(CRKEngine5* pEngine, const CString& strFilePath, CWnd* pParent);
  ~CDlgThesMgrImport() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // After IDOK: the file's thesaurus without the unchecked entries.
  int GetMode() const { return m_nMode; }
  VXThesaurus& GetImported() { return m_imported; }

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool AnyChecked() const;

  CString m_strFilePath;
  CRKEngine5* m_pEngine;
  CCheckListBox m_wndEntries;
  int m_nMode = eModeReplace;
  VXThesaurus m_imported;
  // The entry id of each line.
  std::vector<CString> m_lineEntries;
};
