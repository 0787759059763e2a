// The thesaurus text export dialog and the entry and language lists the
// thesaurus' exchange dialogs share (see DlgThesMgrExportText.h).
#include "src/app/dialogs/DlgThesMgrExportText.h"

#include <vector>

#include "base/VXLangString.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"

namespace {

// Null when there is no engine or the engine has no thesaurus, so callers need only one test.
VXThesaurus* ThesMgrTextThesaurus(CRKEngine5* pEngine) { return pEngine ? pEngine->Thesaurus() : nullptr; }

CString ThesMgrTextStoreLanguage(CRKEngine5* pEngine) { return pEngine ? pEngine->Metabase().LangID() : CString(); }

}  // namespace

// Lines are only added, so the list box is expected to be empty when this is called.
void ThesMgrFillEntryList(CListBox& list, CRKEngine5* pEngine) {
  VXThesaurus* thesaurus = ThesMgrTextThesaurus(pEngine);
  if (!thesaurus || !list.GetSafeHwnd()) return;
  const CString language = ThesMgrTextStoreLanguage(pEngine);
  const std::vector<VXThesaurus::STEntry>& entries = thesaurus->Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<VXLangString>& names = entries[i].Names;
    CString text = VXLangString::FindByLang(names, language, true, u"");
    // An entry with no names at all still gets a line, with empty text, so it can be chosen.
    if (text.IsEmpty() && !names.empty()) text = names.front().Value();
    const int line = list.AddString(text);
    if (line >= 0) list.SetItemData(line, static_cast<DWORD_PTR>(i));
  }
  if (list.GetCount() > 0) list.SetCurSel(0);
}

// Returns the entry's ID, not the text shown. The item data is an index into Entries(), so the
// entries must keep their order between filling and this call; the range test only catches an
// index past the end.
CString ThesMgrChosenEntry(const CListBox& list, CRKEngine5* pEngine) {
  VXThesaurus* thesaurus = ThesMgrTextThesaurus(pEngine);
  if (!thesaurus || !list.GetSafeHwnd()) return CString();
  const int line = list.GetCurSel();
  if (line < 0) return CString();
  const auto index = static_cast<size_t>(list.GetItemData(line));
  return index < thesaurus->Entries().size() ? thesaurus->Entries()[index].ID : CString();
}

void ThesMgrFillLanguages(CComboBox& combo, CRKEngine5* pEngine) {
  if (!combo.GetSafeHwnd()) return;
  std::vector<CString> languages;
  // Without a thesaurus the vector stays empty, which leads to the same fallback as a thesaurus
  // that uses no language.
  if (VXThesaurus* thesaurus = ThesMgrTextThesaurus(pEngine)) thesaurus->GetUsedLanguages(languages);
  // A thesaurus without names still needs a language to name the keywords in.
  if (languages.empty())
    for (const VXRMSISOLanguage& known : CRKResManager::Instance()->ISOLanguages()) languages.push_back(known.strLID);
  for (const CString& language : languages) combo.AddString(language);
  if (combo.GetCount() <= 0) return;
  // This selection stands when the store's language is empty or not among the items.
  combo.SetCurSel(0);
  const CString current = ThesMgrTextStoreLanguage(pEngine);
  if (current.IsEmpty()) return;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    if (text == current) {
      combo.SetCurSel(i);
      break;
    }
  }
}

CString ThesMgrChosenText(const CComboBox& combo) {
  CString text;
  if (!combo.GetSafeHwnd()) return text;
  const int index = combo.GetCurSel();
  if (index >= 0) combo.GetLBText(index, text);
  return text;
}

BEGIN_MESSAGE_MAP(CDlgThesMgrExportText, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgThesMgrExportText::CDlgThesMgrExportText(CRKEngine5* pEngine, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR_EXPORTTEXT", pParent), m_pEngine(pEngine) {
  m_bUpdateDialogControls = true;
}

CDlgThesMgrExportText::~CDlgThesMgrExportText() {
  if (m_wndEntries.GetSafeHwnd()) m_wndEntries.DestroyWindow();
  if (m_wndLanguage.GetSafeHwnd()) m_wndLanguage.DestroyWindow();
}

BOOL CDlgThesMgrExportText::OnInitDialog() {
  CWaitCursor wait;
  CRKDialogBase::OnInitDialog();
  // Subclassing must come first: the fill helpers return at once for a control without a window
  // handle.
  if (m_wndEntries.SubclassDlgItem(kIDEntries, this)) ThesMgrFillEntryList(m_wndEntries, m_pEngine);
  if (m_wndLanguage.SubclassDlgItem(kIDLanguage, this)) ThesMgrFillLanguages(m_wndLanguage, m_pEngine);
  // Runs OnUpdateOK once now, so the button's first state matches the selection made above.
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgThesMgrExportText::OnUpdateOK(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_wndEntries.GetSafeHwnd() && m_wndEntries.GetCurSel() >= 0);
}

void CDlgThesMgrExportText::OnOK() {
  // Enter reaches OK whatever the button's state.
  if (!m_wndEntries.GetSafeHwnd() || m_wndEntries.GetCurSel() < 0) return;
  // The choices are copied to members here because the controls are gone once DoModal has
  // returned.
  m_strEntry = ThesMgrChosenEntry(m_wndEntries, m_pEngine);
  m_strLanguage = ThesMgrChosenText(m_wndLanguage);
  CRKDialogBase::OnOK();
}
