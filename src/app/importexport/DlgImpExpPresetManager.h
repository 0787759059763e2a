#pragma once
// CDlgImpExpPresetManager: the one dialog in which the user manages the
// named presets of one import/export module: New (a reset copy of the
// settings the calling dialog edits), Update (those settings put in the
// selected preset's place under its name), Duplicate, Rename, Delete, and,
// where the caller gives the texts of their file dialogs, Export to a file
// and Import from one. All changes are made on a working copy of the
// module's presets (CRKIEManager::GetPresets, the unnamed default among
// them but never listed) and stored with CRKIEManager::SetPresets only on
// OK; Cancel leaves the stored presets byte for byte as they were.
//
// Names follow the preset-name rule (SPreset::IsValidName) and compare
// case-sensitively; the name prompt refuses a name any preset of the working
// list carries, the renamed one's own included.
//
// A preset file is exactly the preset's stored form (its Store), with no
// header of its own. Export writes it aside in the target's folder and lets
// it take the target's place only once it is whole, so a failed export over
// an existing file leaves that file as it was. Import reads the file with
// the current preset's loader and keeps only a preset of the current
// preset's module whose name follows the rule; any other file is refused
// with a message and the list stays as it was. The folder of the last file
// is kept per user and machine under "dlg.impexp.presetmgr.lastimpexppath";
// without one the file dialogs open in the program's presets folder.
//
// The current preset is the caller's: it is read, never changed.
//
// GUI thread only. Error rule: reading and writing preset files logs what
// failed under the dialog's source name and changes nothing; nothing throws.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKIEManager.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CCmdUI;

class CDlgImpExpPresetManager : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1278;
  static constexpr int kIDList = 1029, kIDNew = 1019, kIDUpdate = 1066, kIDDuplicate = 1068, kIDRename = 1023,
                       kIDDelete = 1022, kIDExport = 1062, kIDImport = 1061;
  static constexpr const char16_t* kFolderKey = u"dlg.impexp.presetmgr.lastimpexppath";

  using SPreset = CRKImportExport::SPreset;

  // The texts of the file dialogs, in this order.
  struct SFileDialogTexts {
    CString strDefaultExtension;
    CString strImportTitle;
    CString strImportFilter;
    CString strExportTitle;
    CString strExportFilter;
  };

  // current may be null (the module window's case): New, Update, Export and
  // Import are then unavailable.
  CDlgImpExpPresetManager(CRKIEManager& manager, const CString& moduleId, const SPreset* current, CWnd* pParent);
  ~CDlgImpExpPresetManager() override;

  // Before DoModal: offers Export and Import with these texts.
  void SetFileDialogTexts(const SFileDialogTexts& texts);

  BOOL OnInitDialog() override;
  void OnOK() override;

  const CRKIEManager::PresetList& GetWorkingList() const { return m_presets; }
  // The name a preset's file is offered under: the name without control
  // characters and without " * . / : < > ? \ |.
  static CString SuggestedFileName(const CString& presetName);
  // The preset written to the path (see above); false when it could not be
  // written whole, the file that was there kept.
  bool ExportPreset(const SPreset& preset, const CString& path);
  // The preset of the file appended and selected; false, the list
  // unchanged, when the file cannot be read or is refused.
  bool ImportPreset(const CString& path);

 protected:
  void OnNew();
  void OnUpdatePreset();
  void OnDuplicate();
  void OnRename();
  void OnDelete();
  void OnBnClickedBtnExport();
  void OnBnClickedBtnImport();
  void OnUpdateNeedsCurrent(CCmdUI* pCmdUI);
  void OnUpdateNeedsNamedCurrent(CCmdUI* pCmdUI);
  void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  class CDlgTI;
  // The named presets into the list box (see the .cpp); the last entry
  // named `name` is selected when given.
  void Relist(const CString* name);
  SPreset* Selected();
  // The prompt's text after OK; false when it was cancelled.
  bool AskName(const CString& initial, CString& name);
  // Enabling and the focus after a command.
  void AfterCommand();
  // A file dialog in the folder of the last preset file; the chosen file's
  // folder is kept. Empty when cancelled.
  CString ChooseFile(bool open, const CString& suggestedName);
  CString DialogText(const char16_t* key) const;

  CRKIEManager& m_manager;
  const CString m_strModule;
  const SPreset* const m_pCurrent;
  CRKIEManager::PresetList m_presets;
  SFileDialogTexts m_fileTexts;
  bool m_bFileDialogs = false;
  CListBox m_wndList;
};
