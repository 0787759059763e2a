// The thesaurus dialogs of the keywords window and the thesaurus manager
// (see DlgMetapanelThes.h).
#include "src/app/mdpanel/DlgMetapanelThes.h"

#include "base/VXLangString.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/XTPPropertyGrid.h"

namespace {

// Asks for thesaurus names in one language through a common text dialog, and edits an element's
// names in all supported languages through a grid. The add, synonym and rename dialogs differ in
// their texts, length limits and checks; their base adds the language list and validates the text
// part by part. Texts are looked up while the constructors run and are empty without a resource
// manager. The grid dialog finds its element by id when it opens and again on OK, where it
// replaces the names directly in the thesaurus.
CString ThesDialogText(const char16_t* pszID) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(pszID) : CString();
}

// The prompt names the separator where it says "{0}".
CString ThesDialogPrompt(const char16_t* pszID, CRKEngine5* pEngine) {
  CString prompt = ThesDialogText(pszID);
  prompt.Replace(u"{0}", pEngine ? pEngine->Metabase().SepChar().GetString() : u";");
  return prompt;
}

}  // namespace

// The base is built before m_pEngine is set, so the prompt has to be made from the argument and
// not from the member.
CDlgMetapanelThesText::CDlgMetapanelThesText(UINT nTemplateID, const char16_t* pszResManagerID, CRKEngine5* pEngine,
                                             const char16_t* pszCaptionID, const char16_t* pszPromptID,
                                             const CString& strText, const CString& strLanguage, int nMaxLength,
                                             CWnd* pOwner)
    : CDlgRKTextinput(nTemplateID, pszResManagerID, ThesDialogText(pszCaptionID),
                      ThesDialogPrompt(pszPromptID, pEngine), strText, 1, nMaxLength, pOwner),
      m_pEngine(pEngine),
      m_strLanguage(strLanguage) {}

CDlgMetapanelThesText::~CDlgMetapanelThesText() {
  if (m_wndLanguage.GetSafeHwnd()) m_wndLanguage.DestroyWindow();
}

BOOL CDlgMetapanelThesText::OnInitDialog() {
  const BOOL result = CDlgRKTextinput::OnInitDialog();
  // Without a language list in the template the constructor's language stays in force.
  if (!m_wndLanguage.SubclassDlgItem(kIDLanguage, this)) return result;
  CRKResManager* resources = CRKResManager::Instance();
  // The first language is preselected when the given one is not in the list, and OK then stores
  // that one. The comparison is case-sensitive, unlike the one in the grid dialog.
  int selected = 0;
  if (resources)
    for (const SLangDef& language : resources->SupportedLanguages()) {
      const int index = m_wndLanguage.AddString(language.strCode);
      if (language.strCode == m_strLanguage) selected = index;
    }
  if (m_wndLanguage.GetCount() > 0) m_wndLanguage.SetCurSel(selected);
  return result;
}

void CDlgMetapanelThesText::DoDataExchange(CDataExchange* pDX) {
  CDlgRKTextinput::DoDataExchange(pDX);
  // The list is read only when the dialog saves. With nothing selected m_strLanguage keeps its
  // earlier value.
  if (!pDX->m_bSaveAndValidate || !m_wndLanguage.GetSafeHwnd() || m_wndLanguage.GetCurSel() < 0) return;
  m_wndLanguage.GetLBText(m_wndLanguage.GetCurSel(), m_strLanguage);
}

// The fallback is the same as in ThesDialogPrompt, so the prompt names the separator that the text
// is really split at.
CString CDlgMetapanelThesText::Separators() const {
  return m_pEngine ? m_pEngine->Metabase().SepChar() : CString(u";");
}

// Without an engine or thesaurus there is nothing to check against, and every text passes.
// Otherwise the first invalid part ends the check: of "oak;;ash" split at ";" only oak and ash are
// tested, since empty parts are passed over.
bool CDlgMetapanelThesText::ValidateParts(const CString& strText) {
  VXThesaurus* thesaurus = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
  if (!thesaurus) return true;
  std::vector<CString> parts;
  VXStringHelper::Split(strText, Separators(), parts, true);
  for (const CString& part : parts) {
    if (part.IsEmpty() || thesaurus->IsValidName(part)) continue;
    if (CWnd* edit = GetDlgItem(GetInputID())) edit->SetFocus();
    return false;
  }
  return true;
}

// The add dialog takes names of any length; synonyms keep the edit's limit.
CDlgMetapanelThesAdd::CDlgMetapanelThesAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner)
    : CDlgMetapanelThesText(kTemplateID, u"VXRMDLG_MDCONTAINER_THESADD", pEngine, u"VXR_MDCONTAINER_THES_ADD_CAPTION",
                            u"VXR_MDCONTAINER_THES_ADD_PROMPT", CString(), strLanguage, 0, pOwner) {}

// The limit of 255 is given for the text as a whole, so several synonyms typed together share it.
CDlgMetapanelThesSynAdd::CDlgMetapanelThesSynAdd(CRKEngine5* pEngine, const CString& strLanguage, CWnd* pOwner)
    : CDlgMetapanelThesText(kTemplateID, u"VXRMDLG_MDCONTAINER_THESSYNADD", pEngine,
                            u"VXR_MDCONTAINER_THES_SYNADD_CAPTION", u"VXR_MDCONTAINER_THES_SYNADD_PROMPT", CString(),
                            strLanguage, 255, pOwner) {}

// The current name is both the opening text and the one to compare with, so the dialog opens with
// a text that IsTextAccepted refuses until the user changes it.
CDlgMetapanelThesRename::CDlgMetapanelThesRename(CRKEngine5* pEngine, const VXLangString& name, CWnd* pOwner)
    : CDlgMetapanelThesText(kTemplateID, u"VXRMDLG_MDCONTAINER_THESRENAME", pEngine,
                            u"VXR_MDCONTAINER_THES_RENAME_CAPTION", u"VXR_MDCONTAINER_THES_RENAME_PROMPT",
                            name.Value(), name.LangID(), 255, pOwner),
      m_strCurrent(name.Value()) {}

// The comparison is case-sensitive, so changing "oak" to "Oak" counts as a new name.
bool CDlgMetapanelThesRename::IsTextAccepted(const CString& strText) const {
  return CDlgMetapanelThesText::IsTextAccepted(strText) && strText != m_strCurrent;
}

// ---- the names in every language

CDlgMetapanelThesEditLangAlt::CDlgMetapanelThesEditLangAlt(VXThesaurus* pThesaurus, const CString& strElemID,
                                                           CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR_EDITLANGALT", pParent),
      m_pThesaurus(pThesaurus),
      m_strElemID(strElemID) {}

// The header only declares CXTPPropertyGrid, so the unique_ptr needs this destructor here, where
// the full type is known. The window goes before the object that wraps it.
CDlgMetapanelThesEditLangAlt::~CDlgMetapanelThesEditLangAlt() {
  if (m_grid && m_grid->GetSafeHwnd()) m_grid->DestroyWindow();
}

BOOL CDlgMetapanelThesEditLangAlt::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  VXThesaurus::SElement* element = nullptr;
  // The element belongs to the thesaurus. Its pointer is used only within this call, and OnOK
  // looks it up again by id.
  if (!m_pThesaurus || !m_pThesaurus->GetElem(m_strElemID, element)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // These coordinates serve only when the template has no placeholder.
  CRect place(8, 24, 240, 160);
  if (CWnd* placeholder = GetDlgItem(kIDPlaceholder)) {
    placeholder->GetWindowRect(&place);
    // GetWindowRect gives screen coordinates, while the grid is created in the dialog's client
    // coordinates.
    ScreenToClient(&place);
    placeholder->ShowWindow(SW_HIDE);
  }
  m_grid = std::make_unique<CXTPPropertyGrid>();
  if (!m_grid->Create(place, this, kIDGrid)) return TRUE;
  m_grid->ShowHelp(FALSE);
  m_grid->SetViewDivider(0.25);
  CXTPPropertyGridItem* category = m_grid->AddCategory(u"", new VXPropertyXTPGridHelper::CNoIdentCat);
  CRKResManager* resources = CRKResManager::Instance();
  if (resources)
    for (const SLangDef& language : resources->SupportedLanguages()) {
      CString value;
      // Language codes are compared without case, so a name stored under "EN" fills the row "en".
      // A language without a name still gets a row, left empty, where one can be typed.
      for (const VXThesaurus::SValue& name : element->Names)
        if (name.LangID().CompareNoCase(language.strCode) == 0) {
          value = name.Value();
          break;
        }
      category->AddChildItem(new CXTPPropertyGridItem(language.strCode, value));
    }
  category->Expand();
  return TRUE;
}

// The rows in their order make the names anew: a cleared row drops its
// language's name, and each name keeps the description it had.
void CDlgMetapanelThesEditLangAlt::OnOK() {
  VXThesaurus::SElement* element = nullptr;
  if (m_grid && m_pThesaurus && m_pThesaurus->GetElem(m_strElemID, element)) {
    // Rows en "oak", de empty and fr "chêne" make two names, en and fr, in that order.
    std::vector<VXThesaurus::SValue> names;
    CXTPPropertyGridItems* categories = m_grid->GetCategories();
    CXTPPropertyGridItems* rows = categories->GetCount() ? categories->GetAt(0)->GetChilds() : nullptr;
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
      const CXTPPropertyGridItem* row = rows->GetAt(i);
      if (row->GetValue().IsEmpty()) continue;
      CString description;
      // The description is not shown in the grid, so it has to be fetched from the old name in the
      // same language; a language that had none starts with an empty description.
      for (const VXThesaurus::SValue& name : element->Names)
        if (name.LangID().CompareNoCase(row->GetCaption()) == 0) description = name.Desc;
      names.emplace_back(row->GetCaption(), row->GetValue(), description);
    }
    // Comes after the loop because the loop still reads descriptions from the old names.
    element->Names = std::move(names);
  }
  CRKDialogBase::OnOK();
}
