// The entry chooser of the thesaurus XML import (see DlgThesMgrImport.h).
#include "src/app/mdpanel/DlgThesMgrImport.h"

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"

// Loads a thesaurus XML file into a thesaurus of its own and lets the user tick the entries to
// take over. OnInitDialog adds one ticked line per named entry, and each line's item data leads
// through m_lineEntries to the entry's id. OnOK notes the mode and deletes the unticked entries,
// so m_imported ends up holding what is to be imported.
BEGIN_MESSAGE_MAP(CDlgThesMgrImport, CRKDialogBase)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgThesMgrImport::CDlgThesMgrImport(CRKEngine5* pEngine, const CString& strFilePath, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_MBTHESMGR_IMPORT", pParent),
      m_strFilePath(strFilePath),
      m_pEngine(pEngine),
      m_imported(pEngine, false) {
  // Lets OnUpdateOK follow the ticks while the dialog is open.
  m_bUpdateDialogControls = true;
}

CDlgThesMgrImport::~CDlgThesMgrImport() {
  if (m_wndEntries.GetSafeHwnd()) m_wndEntries.DestroyWindow();
}

BOOL CDlgThesMgrImport::OnInitDialog() {
  CWaitCursor wait;
  CRKDialogBase::OnInitDialog();
  m_nMode = eModeReplace;
  // Checks one button and clears the rest of the id range, so the buttons agree with m_nMode from
  // the start.
  CheckRadioButton(kIDReplace, kIDMerge, kIDReplace);
  CString error;
  if (!m_imported.ImportXML(m_strFilePath, error)) {
    if (CRKResManager* resources = CRKResManager::Instance()) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", m_strFilePath, true);
      resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_IMPORT_ERROR", this, CRKResManager::kButtonOK, &params);
    }
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_wndEntries.SubclassDlgItem(kIDEntries, this);
  const CString language = m_pEngine ? m_pEngine->Metabase().LangID() : CString();
  for (const VXThesaurus::STEntry& entry : m_imported.Entries()) {
    // An entry without a name is nothing a person could choose; it stays.
    if (entry.Names.empty() || !m_wndEntries.GetSafeHwnd()) continue;
    CString text = VXLangString::FindByLang(entry.Names, language, true, u"");
    // An entry without a usable name in the wanted language is listed under its first name.
    if (text.IsEmpty()) text = entry.Names.front().Value();
    const int line = m_wndEntries.AddString(text);
    // An entry whose line could not be added stays in the import, since OnOK drops only what has a
    // line.
    if (line < 0) continue;
    // Stored before the push, so the size is the index the id is about to get. With A, an unnamed
    // B and C the lines carry 0 and 1, and m_lineEntries holds A and C. The link holds even where
    // line numbers and entry order differ.
    m_wndEntries.SetItemData(line, static_cast<DWORD_PTR>(m_lineEntries.size()));
    m_wndEntries.SetCheck(line, BST_CHECKED);
    m_lineEntries.push_back(entry.ID);
  }
  // Sets the OK button at once instead of at the first idle time.
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

bool CDlgThesMgrImport::AnyChecked() const {
  if (!m_wndEntries.GetSafeHwnd()) return false;
  for (int line = 0; line < m_wndEntries.GetCount(); ++line)
    if (m_wndEntries.GetCheck(line) == BST_CHECKED) return true;
  return false;
}

void CDlgThesMgrImport::OnUpdateOK(CCmdUI* pCmdUI) { pCmdUI->Enable(AnyChecked()); }

void CDlgThesMgrImport::OnOK() {
  // Enter reaches OK whatever the button's state.
  if (!AnyChecked()) return;
  // Anything but a checked merge button counts as replace.
  m_nMode = IsDlgButtonChecked(kIDMerge) == BST_CHECKED ? eModeMerge : eModeReplace;
  std::vector<CString> dropped;
  for (int line = 0; line < m_wndEntries.GetCount(); ++line) {
    const auto index = static_cast<size_t>(m_wndEntries.GetItemData(line));
    // A failed GetItemData gives -1, which becomes a huge index and fails the size test.
    if (m_wndEntries.GetCheck(line) != BST_CHECKED && index < m_lineEntries.size())
      dropped.push_back(m_lineEntries[index]);
  }
  // The ids are copies, so deleting entries cannot disturb the list being walked.
  for (const CString& entryID : dropped) m_imported.DeleteEntry(entryID);
  CRKDialogBase::OnOK();
}
