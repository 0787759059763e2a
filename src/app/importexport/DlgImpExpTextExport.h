#pragma once
// CDlgImpExpTextExport: the options of a text export. The user picks one of
// the module's presets or edits the settings directly: the target file,
// the format (delimited text in UTF-8 or UTF-16, XML, JSON), the two
// delimiters with the header-line option (delimited text only), the
// sub-items option, the fields template (one field per line; the variables
// button inserts a variable from the variable browser) and the sort
// definition of the records.
//
// Presets as in the e-mail option dialog: the combo lists the module's
// presets (the unnamed default under the dialog text "default_preset");
// leaving a named preset whose settings the controls changed asks whether
// to save it first (also before Cancel, the preset manager and OK). OK stores
// what the dialog shows as the module's default preset, which the export
// then runs with, unless the template gives no field: then the dialog says
// so and stays open. The chosen entry's text is kept per user and machine
// under "iemanager.modules.textexport.lastpreset". On first use (only the
// default preset, no file name) the target is "orvida.txt" in the user's
// documents folder.
//
// Paths are shown and typed in their POSIX form and stored in the Windows form.
//
// GUI thread only. Error rule: nothing throws; what cannot be read shows as empty.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKIETextExport.h"
#include "src/app/markup/MarkupStatic.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CCmdUI;

class CDlgImpExpTextExport : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1277;
  static constexpr int kIDPreset = 1077, kIDPresetManager = 1078, kIDFile = 1003, kIDFormat = 1079,
                       kIDFieldDelimiter = 1080, kIDRecordDelimiter = 1081, kIDFirstLine = 1082, kIDRecurse = 1074,
                       kIDFields = 1084, kIDVariables = 1085, kIDFieldsHelp = 1087, kIDSort = 1083;
  static constexpr const char16_t* kLastPresetKey = u"iemanager.modules.textexport.lastpreset";
  // The first-use file in the documents folder.
  static constexpr const char16_t* kFirstUseName = u"orvida.txt";

  using SPreset = CRKImportExport::SPreset;
  using SMyPreset = CRKIETextExport::SMyPreset;

  CDlgImpExpTextExport(CRKIEManager& manager, const std::vector<UINT>& fileIds, const CRKImportExport::SScope& scope,
                       CWnd* pParent);
  ~CDlgImpExpTextExport() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  const SMyPreset* GetCurrentPreset() const { return m_pCurrent; }
  // The path with the extension the format asks for: ".xml" for XML,
  // ".json" for JSON; a delimited text format turns ".xml" and ".json" (any
  // case) into ".txt". Other names, and an empty one, stay.
  static CString NameForFormat(const CString& path, int format);

 protected:
  void OnPresetChanged();
  void OnPresetManager();
  void OnFormatChanged();
  void OnVariables();
  void OnTextChanged();
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpControls();
  void FillSortDefinitions();
  void FillPresets(const CString& wanted);
  void ShowPreset(const SMyPreset& preset);
  void ReadControls(SMyPreset& preset);
  void SavePrompt();
  int SelectedFormat();
  // The delimiter controls and the first-line box only for delimited text.
  void EnableForFormat();
  CString DialogText(const char16_t* key) const;
  CString ItemText(int id);

  CRKIEManager& m_manager;
  std::vector<UINT> m_fileIds;
  CRKImportExport::SScope m_scope;
  CRKIEManager::PresetList m_presets;
  SMyPreset* m_pCurrent = nullptr;
  CComboBox m_wndPreset, m_wndFormat, m_wndSort;
  CXTPBrowseEdit m_wndFile;
  CMarkupStatic m_wndFieldsHelp;
};
