#pragma once
// The thesaurus dialogs of the keywords window and the thesaurus manager:
// CDlgMetapanelThesAdd asks for the names of new elements and
// CDlgMetapanelThesSynAdd for synonyms, each with the language they are in
// (the resource file's languages); CDlgMetapanelThesRename asks for an
// element's new name; CDlgMetapanelThesEditLangAlt edits an element's names
// in every language at once, one grid row per language.
//
// Several names or synonyms are typed separated by the metadata store's
// separator characters; the caller splits GetText at them. OK takes a text
// only when each of its non-empty parts is a valid thesaurus name; a
// refused part keeps the dialog open with the edit focused, showing
// nothing. The rename dialog enables OK only for a text that is not empty
// and differs from the current name, and leaves the checking to its caller.
//
// GUI thread only; modal. Error rule: the text dialog's (DoModal gives -1
// when the template cannot be made); the language alternatives end with
// IDCANCEL before they show when the element does not exist.
#include <memory>
#include <vector>

#include "base/VXLangString.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "ui/AfxCtrls.h"

class CRKEngine5;
class CXTPPropertyGrid;
class VXThesaurus;

class CDlgMetapanelThesText : public CDlgRKTextinput {
 public:
  static constexpr int kIDLanguage = 1020;

  ~CDlgMetapanelThesText() override;

  // The language chosen in the list (the constructor's until then, and
  // when the dialog has no list).
  const CString& GetLanguage() const { return m_strLanguage; }
  BOOL OnInitDialog() override;

 protected:
  // maximum 0: no upper limit.
  CDlgMetapanelThesText(UINT nTemplateID, const char16_t* pszResManagerID, CRKEngine5* pEngine,
                        const char16_t* pszCaptionID, const char16_t* pszPromptID, const CString& strText,
                        const CString& strLanguage, int nMaxLength, CWnd* pOwner);
  void DoDataExchange(CDataExchange* pDX) override;
  // The store's separator characters (";" without an engine).
  CString Separators() const;
  // Every non-empty part valid as a thesaurus name; the edit is focused at
  // the first that is not.
  bool ValidateParts(const CString& strText);

  CRKEngine5* m_pEngine;

 private:
  CString m_strLanguage;
  CComboBox m_wndLanguage;
};

class CDlgMetapanelThesAdd : public CDlgMetapanelThesText {
 public:
  static constexpr UINT kTemplateID = 221;
  CDlgMetapanelThesAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner);
  bool ValidateText(const CString& strText) override { return ValidateParts(strText); }
};

class CDlgMetapanelThesSynAdd : public CDlgMetapanelThesText {
 public:
  static constexpr UINT kTemplateID = 148;
  CDlgMetapanelThesSynAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner);
  bool ValidateText(const CString& strText) override { return ValidateParts(strText); }
};

class CDlgMetapanelThesRename : public CDlgMetapanelThesText {
 public:
  static constexpr UINT kTemplateID = 147;
  CDlgMetapanelThesRename(CRKEngine5* pEngine, const VXLangString& name, CWnd* pOwner);
  bool IsTextAccepted(const CString& strText) const override;

 private:
  const CString m_strCurrent;
};

class CDlgMetapanelThesEditLangAlt : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 149;
  static constexpr int kIDPrompt = 1121, kIDPlaceholder = 1004, kIDGrid = 1000;

  CDlgMetapanelThesEditLangAlt(VXThesaurus* pThesaurus, const CString& strElemID, CWnd* pParent);
  ~CDlgMetapanelThesEditLangAlt() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  CXTPPropertyGrid* GetGrid() const { return m_grid.get(); }

 private:
  VXThesaurus* m_pThesaurus;
  const CString m_strElemID;
  std::unique_ptr<CXTPPropertyGrid> m_grid;
};
