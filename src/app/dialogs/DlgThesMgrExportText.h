#pragma once
// CDlgThesMgrExportText: which thesaurus entry is written to a text file,
// and in which language. It only collects the choices; the thesaurus
// manager writes the file with them after IDOK. The list shows every entry
// in the thesaurus' order under its name in the metadata store's language
// (its first name when it has none there), each line's item data the
// entry's index; the languages are those the thesaurus' elements use, or
// the resource manager's codes when they use none. OK needs an entry.
//
// The entry and language list helpers below are shared by the text import
// dialog and the user-file import dialog.
//
// GUI thread only. Error rule: a missing engine or thesaurus lists nothing
// (so OK stays off) and offers the resource manager's codes; nothing
// throws; a template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKEngine5;

// One line per thesaurus entry; the first selected.
void ThesMgrFillEntryList(CListBox& list, CRKEngine5* pEngine);
// The name of the entry the selected line stands for; empty when none does.
CString ThesMgrChosenEntry(const CListBox& list, CRKEngine5* pEngine);
// The thesaurus' languages (else the resource manager's codes); the first
// selected, then the metadata store's language when the box holds it.
void ThesMgrFillLanguages(CComboBox& combo, CRKEngine5* pEngine);
// The selected item's text; empty without one.
CString ThesMgrChosenText(const CComboBox& combo);

class CDlgThesMgrExportText : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 417;
  static constexpr int kIDEntries = 1123, kIDLanguage = 1020;

  // The engine is not owned and outlives the dialog.
  CDlgThesMgrExportText(CRKEngine5* pEngine, CWnd* pParent);
  ~CDlgThesMgrExportText() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // After IDOK.
  CString m_strEntry;
  CString m_strLanguage;

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* m_pEngine;
  CListBox m_wndEntries;
  CComboBox m_wndLanguage;
};
