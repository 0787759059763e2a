// The preset chooser of the favourites (see DlgImpExpImageExportPresetSel.h).
#include "src/app/importexport/DlgImpExpImageExportPresetSel.h"

#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKImportExport.h"
#include "ui/WinCtrls.h"

namespace {

// Collects the ticked preset names per module in m_result, keyed by module id. Each change of
// module first runs KeepTicks, which files the ticks under m_strListedModule, and then ListModule,
// which refills the list and moves m_strListedModule on; the other way round the ticks would be
// gone before they were read. A manager passed in goes before the application's, and with neither
// the lists stay empty.
CRKIEManager* PresetSelManager(CRKIEManager* given) {
  if (given) return given;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetIEManager() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImpExpImageExportPresetSel, CRKDialogBase)
ON_CBN_SELENDOK(CDlgImpExpImageExportPresetSel::kIDModule, OnModuleChosen)
END_MESSAGE_MAP()

CDlgImpExpImageExportPresetSel::CDlgImpExpImageExportPresetSel(CWnd* pParent, CRKIEManager* pManager)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_BATCH_PRESETSEL", pParent), m_pManager(PresetSelManager(pManager)) {
  m_strPlacementKey = u"dlg.impexp.batch.presetsel";
  m_bStorePlacement = true;
}

// A control that was never subclassed has no window handle and is skipped.
CDlgImpExpImageExportPresetSel::~CDlgImpExpImageExportPresetSel() {
  if (m_wndPresets.GetSafeHwnd()) m_wndPresets.UnsubclassWindow();
  if (m_wndModule.GetSafeHwnd()) m_wndModule.UnsubclassWindow();
}

BOOL CDlgImpExpImageExportPresetSel::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_wndModule.SubclassDlgItem(kIDModule, this) || !m_wndPresets.SubclassDlgItem(kIDPresets, this)) return TRUE;
  m_wndPresets.SetCheckStyle(BS_AUTOCHECKBOX);
  if (m_pManager)
    for (const CRKImportExport* module : m_pManager->GetModules()) {
      if (!(module->Info().flags & CRKImportExport::eFlagManagedPresets)) continue;
      m_wndModule.AddString(module->Info().name.GetString());
      // Creates an empty entry. KeepTicks only fills entries it finds, so a module left out here
      // could never get a result.
      m_result[module->Info().id];
    }
  if (m_wndModule.GetCount() > 0) m_wndModule.SetCurSel(0);
  // Called by hand, as SetCurSel sends no notification. No module is listed yet, so KeepTicks does
  // nothing this first time.
  OnModuleChosen();
  LoadWindowPlacement();
  return TRUE;
}

void CDlgImpExpImageExportPresetSel::KeepTicks() {
  const auto entry = m_result.find(m_strListedModule);
  if (entry == m_result.end()) return;
  // Emptied first so that ticks replace and never add up: A and B ticked on one visit and only C
  // on the next leave just C.
  entry->second.clear();
  for (int i = 0; i < m_wndPresets.GetCount(); ++i) {
    if (m_wndPresets.GetCheck(i) != BST_CHECKED) continue;
    CString name;
    m_wndPresets.GetText(i, name);
    entry->second.push_back(name);
  }
}

void CDlgImpExpImageExportPresetSel::OnModuleChosen() {
  KeepTicks();
  CString name;
  if (m_wndModule.GetSafeHwnd()) m_wndModule.GetWindowText(name);
  const int selected = m_wndModule.GetSafeHwnd() ? m_wndModule.GetCurSel() : CB_ERR;
  // The selected list entry takes precedence; the combo's own text counts only while nothing is
  // selected.
  if (selected != CB_ERR) m_wndModule.GetLBText(selected, name);
  ListModule(name);
}

void CDlgImpExpImageExportPresetSel::ListModule(const CString& moduleName) {
  // Cleared before anything can return, so that KeepTicks never files ticks under a module no
  // longer shown.
  m_strListedModule.Empty();
  if (!m_wndPresets.GetSafeHwnd()) return;
  m_wndPresets.ResetContent();
  if (!m_pManager) return;
  for (const CRKImportExport* module : m_pManager->GetModules())
    if (module->Info().name == moduleName) {
      m_strListedModule = module->Info().id;
      break;
    }
  if (m_strListedModule.IsEmpty()) return;
  CRKIEManager::PresetList presets;
  m_pManager->GetPresets(m_strListedModule, presets);
  for (const CRKImportExport::SPreset* preset : presets)
    if (!preset->strName.IsEmpty()) m_wndPresets.AddString(preset->strName.GetString());
  // The list of presets belongs to this method and is freed once the names are in the check list.
  CRKIEManager::DeletePresets(presets);
  if (m_wndPresets.GetCount() > 0) m_wndPresets.SetCurSel(0);
}

void CDlgImpExpImageExportPresetSel::OnOK() {
  // The module still listed has not been left by a change of the combo, so its ticks would be lost
  // without this call.
  KeepTicks();
  CRKDialogBase::OnOK();
}
