#pragma once
// CDlgImpExpImageExportPresetSel: the presets the user ticks to make
// favourites of, from every loaded import/export module that keeps presets.
// The module combo lists those modules by name in the manager's order; the
// check list shows the named presets of the chosen module. Leaving a module
// (choosing another, or OK) replaces its entry of the result by what is
// ticked then; ticks are not shown again when the user comes back to a
// module. After OK the caller walks the result: module id to ticked names.
//
// The placement is kept under "dlg.impexp.batch.presetsel". GUI thread only.
// Error rule: a preset list the manager cannot read lists nothing; nothing
// throws.
#include <map>
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CRKIEManager;

class CDlgImpExpImageExportPresetSel : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1306;
  static constexpr int kIDModule = 1017, kIDPresets = 1276;
  using Result = std::map<CString, std::vector<CString>>;

  // The manager is the application's unless one is given.
  explicit CDlgImpExpImageExportPresetSel(CWnd* pParent, CRKIEManager* pManager = nullptr);
  ~CDlgImpExpImageExportPresetSel() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Every module with presets, each with the names ticked when it was left last.
  const Result& GetResult() const { return m_result; }
  const CString& GetListedModule() const { return m_strListedModule; }
  CCheckListBox& GetPresetList() { return m_wndPresets; }

 protected:
  void OnModuleChosen();
  DECLARE_MESSAGE_MAP()

 private:
  void KeepTicks();
  void ListModule(const CString& moduleName);

  CRKIEManager* m_pManager;
  CComboBox m_wndModule;
  CCheckListBox m_wndPresets;
  CString m_strListedModule;
  Result m_result;
};
