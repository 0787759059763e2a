#pragma once
// CDlgThesMgrImportText: into which thesaurus entry a keyword text file is
// read, in which language and how: replacing the entry's elements or
// merging with them, lines in square brackets and lines in upper case as
// group elements. Entry and language lists as the export dialog's
// (DlgThesMgrExportText.h); the entry list is the program's list box. The
// thesaurus manager imports with Flags() after IDOK.
//
// GUI thread only. Error rule: as the export dialog's.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/controls/RKListBox.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKEngine5;

class CDlgThesMgrImportText : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 416;
  static constexpr int kIDEntries = 1123, kIDLanguage = 1020, kIDReplace = 1124, kIDMerge = 1125;
  static constexpr int kIDBrackets = 1057, kIDAllUpper = 1058;
  // The bits of the import's flag word.
  static constexpr UINT kFlagMerge = 1, kFlagBrackets = 2, kFlagAllUpper = 4;

  // The engine is not owned and outlives the dialog.
  CDlgThesMgrImportText(CRKEngine5* pEngine, CWnd* pParent);
  ~CDlgThesMgrImportText() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // The flag word of the choices below.
  UINT Flags() const;

  // After IDOK.
  CString m_strEntry;
  CString m_strLanguage;
  int m_nMode = 0;
  int m_nBrackets = 1;
  int m_nAllUpper = 1;

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* m_pEngine;
  CRKListBox m_wndEntries;
  CComboBox m_wndLanguage;
};
