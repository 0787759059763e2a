#pragma once
// The pages of the image export sheet that edit no options here: the
// presets page, which lists the module's named presets and holds the one
// chosen as the sheet's current preset, and the pages whose options come
// with later work (output, text overlays, metadata, preview), which load
// and store nothing yet. The image overlays and effects pages have files
// of their own.
//
// The presets page loads the presets once from the manager and owns them;
// choosing another collects the pages into the one left (stored through
// the manager) and reloads the pages from the new one. It remembers the
// name shown last ("dlg.impexp.batch.lastpreset") and opens on it.
//
// GUI thread only. Error rule: nothing throws.
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "src/app/importexport/RKIEManager.h"

class CPPImpExpImageExportPresets : public CPPImpExpImageExportBase {
 public:
  enum : UINT { kIDList = 1276, kIDManage = 1277 };
  static constexpr const char16_t* kLastPresetKey = u"dlg.impexp.batch.lastpreset";

  explicit CPPImpExpImageExportPresets(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportPresets() override;

  BOOL OnInitDialog() override;
  void LoadFromPreset() override {}
  bool SaveToPreset(SMyPreset*) override { return true; }

  SMyPreset* GetCurrentPreset() const { return m_pCurrent; }
  const CString& GetCurrentName() const { return m_strCurrentName; }
  // The list anew from the manager, the preset of the name chosen (the
  // last of that name, else the first); the pages reload.
  void FillList(const CString& strName);

 protected:
  void OnSelChange();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FreePresets();

  CRKIEManager::PresetList m_presets;
  SMyPreset* m_pCurrent = nullptr;
  CString m_strCurrentName;
};

// A page of the sheet whose options come later: it loads and stores nothing.
class CPPImpExpImageExportPlainPage : public CPPImpExpImageExportBase {
 public:
  CPPImpExpImageExportPlainPage(UINT nTemplateID, const CString& strResManagerID, CPPImpExpImageExportPSheet* pSheet);
  BOOL OnInitDialog() override;
  void LoadFromPreset() override {}
  bool SaveToPreset(SMyPreset*) override { return true; }
};

class CPPImpExpImageExportOutput : public CPPImpExpImageExportPlainPage {
 public:
  explicit CPPImpExpImageExportOutput(CPPImpExpImageExportPSheet* pSheet)
      : CPPImpExpImageExportPlainPage(1299, u"VXRMDLG_IMPEXP_BATCH_PPOUTPUT", pSheet) {}
};

class CPPImpExpImageExportText : public CPPImpExpImageExportPlainPage {
 public:
  explicit CPPImpExpImageExportText(CPPImpExpImageExportPSheet* pSheet)
      : CPPImpExpImageExportPlainPage(1297, u"VXRMDLG_IMPEXP_BATCH_PPTEXT", pSheet) {}
};

class CPPImpExpImageExportMD : public CPPImpExpImageExportPlainPage {
 public:
  explicit CPPImpExpImageExportMD(CPPImpExpImageExportPSheet* pSheet)
      : CPPImpExpImageExportPlainPage(1300, u"VXRMDLG_IMPEXP_BATCH_PPMD", pSheet) {}
};

class CPPImpExpImageExportPreview : public CPPImpExpImageExportPlainPage {
 public:
  explicit CPPImpExpImageExportPreview(CPPImpExpImageExportPSheet* pSheet)
      : CPPImpExpImageExportPlainPage(1322, u"VXRMDLG_IMPEXP_BATCH_PPPREVIEW", pSheet) {}
};
