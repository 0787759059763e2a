// The presets page and the pages that store nothing yet (see
// PPImpExpImageExportPages.h).
#include "src/app/importexport/PPImpExpImageExportPages.h"

#include "sq/VXSettingsStore.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// Keeps the list of named presets and the pointer to the one being edited, which the sheet hands
// to its other pages. FillList and OnSelChange both settle m_pCurrent first and then call the
// sheet's OnPresetChanged, so the pages reload from the new choice. List entries carry a row
// number counted over the named presets, not a pointer, and both methods must count in the same
// way. The plain pages at the end only pass their template on and load nothing.
BEGIN_MESSAGE_MAP(CPPImpExpImageExportPresets, CPPImpExpImageExportBase)
ON_LBN_SELCHANGE(CPPImpExpImageExportPresets::kIDList, OnSelChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPPImpExpImageExportPresets::CPPImpExpImageExportPresets(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1298, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPPRESETS", pSheet) {}

CPPImpExpImageExportPresets::~CPPImpExpImageExportPresets() { FreePresets(); }

// m_pCurrent points into m_presets, so it is cleared before the presets are deleted.
void CPPImpExpImageExportPresets::FreePresets() {
  m_pCurrent = nullptr;
  CRKIEManager::DeletePresets(m_presets);
}

BOOL CPPImpExpImageExportPresets::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  // A page whose presets are still loaded keeps its own choice; the stored name serves only when
  // no preset is current.
  CString name = m_strCurrentName;
  if (!m_pCurrent)
    if (VXSettingsStore* store = VXSettingsStore::Instance()) name = store->GetStringUM(kLastPresetKey, u"");
  FillList(name);
  return TRUE;
}

// strName must not refer to the name inside a loaded preset: FreePresets deletes those before the
// comparison below.
void CPPImpExpImageExportPresets::FillList(const CString& strName) {
  const HWND list = ::GetDlgItem(m_hWnd, kIDList);
  if (list) ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  FreePresets();
  CRKIEManager* manager = GetSheet() ? GetSheet()->GetManager() : nullptr;
  if (manager) manager->GetPresets(CRKIEImageExport::kModuleId, m_presets);
  // Rows count listed presets only. With A, an unnamed one, B and B, the rows are 0, 1 and 2; the
  // name B ends on row 2, and an unknown name stays on row 0.
  int select = 0, row = 0;
  std::vector<SMyPreset*> shown;
  for (CRKImportExport::SPreset* preset : m_presets) {
    auto* own = dynamic_cast<SMyPreset*>(preset);
    // The unnamed preset holds the last used settings; it is not listed.
    if (!own || own->strName.IsEmpty()) continue;
    if (list) {
      // The row goes into the item data, from which OnSelChange finds the preset again.
      const LRESULT index = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(own->strName.GetString()));
      ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(row));
    }
    if (own->strName == strName) select = row;
    shown.push_back(own);
    ++row;
  }
  m_pCurrent = shown.empty() ? nullptr : shown[static_cast<size_t>(select)];
  m_strCurrentName = m_pCurrent ? m_pCurrent->strName : CString();
  if (list && m_pCurrent) ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
  if (GetSheet()) GetSheet()->OnPresetChanged();
}

void CPPImpExpImageExportPresets::OnSelChange() {
  CPPImpExpImageExportPSheet* sheet = GetSheet();
  // The pages are collected while m_pCurrent is still the preset being left; after the lines below
  // they would be written into the new one.
  if (sheet && m_pCurrent) sheet->ApplyPages(m_pCurrent, true);
  const HWND list = ::GetDlgItem(m_hWnd, kIDList);
  const LRESULT index = list ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  // Cleared first, so that a list without a selection leaves no current preset and an empty name.
  m_pCurrent = nullptr;
  m_strCurrentName.Empty();
  if (index != LB_ERR) {
    const auto row = static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    size_t named = 0;
    for (CRKImportExport::SPreset* preset : m_presets) {
      auto* own = dynamic_cast<SMyPreset*>(preset);
      if (!own || own->strName.IsEmpty()) continue;
      // The skip above must match FillList's. For row 1 in unnamed, A, B, A is compared as 0 and B
      // as 1, so B is chosen.
      if (named++ == row) {
        m_pCurrent = own;
        m_strCurrentName = own->strName;
        break;
      }
    }
  }
  if (sheet) sheet->OnPresetChanged();
}

void CPPImpExpImageExportPresets::OnDestroy() {
  if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetStringUM(kLastPresetKey, m_strCurrentName);
  CPPImpExpImageExportBase::OnDestroy();
}

CPPImpExpImageExportPlainPage::CPPImpExpImageExportPlainPage(UINT nTemplateID, const CString& strResManagerID,
                                                             CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(nTemplateID, CRKResManager::Instance(), strResManagerID, pSheet) {}

BOOL CPPImpExpImageExportPlainPage::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  // The call is virtual and made after the base has set up the window, so a derived page's own
  // loading would find its controls.
  LoadFromPreset();
  return TRUE;
}
