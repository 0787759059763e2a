#pragma once
// The thesaurus dialogs of the keywords window: CDlgMetapanelThesAdd asks
// for the names of new elements, CDlgMetapanelThesRename for an element's
// new name, CDlgMetapanelThesSynAdd for synonyms. Each shows its caption
// and one line of text and keeps the language the text is in; several
// names or synonyms are typed separated by the keyword separator.
//
// GUI thread only; modal. Error rule: the text dialog's (DoModal gives -1
// when the template cannot be made).
#include "base/VXLangString.h"
#include "src/app/dialogs/DlgRKTextinput.h"

class CRKEngine5;

class CDlgMetapanelThesText : public CDlgRKTextinput {
 public:
  const CString& GetLanguage() const { return m_strLanguage; }

 protected:
  CDlgMetapanelThesText(const char16_t* pszCaptionID, const char16_t* pszPromptID, const CString& strText,
                        const CString& strLanguage, CWnd* pOwner);

 private:
  CString m_strLanguage;
};

class CDlgMetapanelThesAdd : public CDlgMetapanelThesText {
 public:
  CDlgMetapanelThesAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner);
};

class CDlgMetapanelThesRename : public CDlgMetapanelThesText {
 public:
  CDlgMetapanelThesRename(CRKEngine5* pEngine, const VXLangString& name, CWnd* pOwner);
};

class CDlgMetapanelThesSynAdd : public CDlgMetapanelThesText {
 public:
  CDlgMetapanelThesSynAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner);
};
