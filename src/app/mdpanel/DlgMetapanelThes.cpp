// The thesaurus dialogs of the keywords window (see DlgMetapanelThes.h).
#include "src/app/mdpanel/DlgMetapanelThes.h"

#include "base/VXLangString.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

CString ThesDialogText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString();
}

}  // namespace

CDlgMetapanelThesText::CDlgMetapanelThesText(const char16_t* pszCaptionID, const char16_t* pszPromptID,
                                             const CString& strText, const CString& strLanguage, CWnd* pOwner)
    : CDlgRKTextinput(ThesDialogText(pszCaptionID), ThesDialogText(pszPromptID), strText, 1, 255, pOwner),
      m_strLanguage(strLanguage) {}

CDlgMetapanelThesAdd::CDlgMetapanelThesAdd(CRKEngine5* /*pEngine*/, const CString& strLanguage, CWnd* pOwner)
    : CDlgMetapanelThesText(u"VXR_MDCONTAINER_THES_ADD_CAPTION", u"VXR_MDCONTAINER_THES_ADD_PROMPT", CString(),
                            strLanguage, pOwner) {}

CDlgMetapanelThesRename::CDlgMetapanelThesRename(CRKEngine5* /*pEngine*/, const VXLangString& name, CWnd* pOwner)
    : CDlgMetapanelThesText(u"VXR_MDCONTAINER_THES_RENAME_CAPTION", u"VXR_MDCONTAINER_THES_RENAME_PROMPT",
                            name.Value(), name.LangID(), pOwner) {}

CDlgMetapanelThesSynAdd::CDlgMetapanelThesSynAdd(CRKEngine5* /*pEngine*/, const CString& strLanguage, CWnd* pOwner)
    : CDlgMetapanelThesText(u"VXR_MDCONTAINER_THES_SYNADD_CAPTION", u"VXR_MDCONTAINER_THES_SYNADD_PROMPT", CString(),
                            strLanguage, pOwner) {}
