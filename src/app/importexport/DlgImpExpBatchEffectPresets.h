#pragma once
// CDlgImpExpBatchEffectPresets: the named effect sets of the image export.
// The user saves the current effects (those the effects page edits) under a
// name, loads a set back into the page, deletes sets, and exports a set to a
// file or imports one from a file. The sets are the per-user binary value
// "dlg.impexp.batch.effects.presets" (VXPIPEffectQueue::Store's list form);
// the folder of the last preset file is kept per user and machine under
// "dlg.impexp.batch.effects.presets.impexp". A preset file holds one queue's
// own stored form and nothing else.
//
// Changes live in the dialog until OK: only OK stores the list, so Cancel
// leaves the stored value byte for byte as it was, whatever was saved,
// deleted or imported meanwhile. Load ends the dialog as OK does, with the
// chosen set copied into the result effects.
//
// Names compare case-sensitively. Saving under a name that exists replaces
// that set's effects (it keeps its name and takes the current GUID); an
// imported set whose name is taken gets the first free of the name with 1,
// 2, ... 998 appended, else the name with 999. Preset files are opened for
// reading only, so a file on read-only media imports and a damaged read
// never writes into it.
//
// GUI thread only. Error rule: reading or writing preset files and the
// stored list logs what failed under the dialog's source name; the list
// then stays as it was and no message is shown; nothing throws.
#include "imaging/VXPIPEffectQueue.h"
#include "src/app/controls/RKDialogBase.h"
#include "win32/WinString.h"

class CDlgImpExpBatchEffectPresets : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 424;
  static constexpr int kIDList = 1276, kIDLoad = 1320, kIDSave = 1046, kIDDelete = 1022, kIDExport = 1062,
                       kIDImport = 1061;
  static constexpr const char16_t* kPresetsKey = u"dlg.impexp.batch.effects.presets";
  static constexpr const char16_t* kFolderKey = u"dlg.impexp.batch.effects.presets.impexp";
  // The last number an imported name may take; it is used without a check.
  static constexpr int kLastNameNumber = 999;

  // The current effects are read, never changed.
  CDlgImpExpBatchEffectPresets(VXPIPEffectQueuePtr currentEffects, CWnd* pParent);
  ~CDlgImpExpBatchEffectPresets() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // After OK: whether a set was loaded, and the effects it gave.
  bool IsLoaded() const { return m_bLoaded; }
  VXPIPEffectQueuePtr GetResultEffects() const { return m_resultEffects; }
  const VXPIPEffectQueueList& GetPresets() const { return m_presets; }

  // ---- the steps behind the buttons, after their prompts
  // The current effects under the name (see above); the entry is selected.
  void SaveCurrentAs(const CString& name);
  // The set written alone into a file at the path, aside first; false when
  // it could not be written whole, a file that was there kept as it was.
  bool ExportPreset(const VXPIPEffectQueue& preset, const CString& path);
  // The set of the file appended under a free name; false, nothing changed,
  // when the file cannot be opened or read.
  bool ImportPreset(const CString& path);
  // The name itself when no set has it, else the first free numbered one.
  static CString UniqueName(const VXPIPEffectQueueList& presets, const CString& name);
  // ----

 protected:
  void OnLoad();
  void OnSave();
  void OnDelete();
  void OnExport();
  void OnImport();
  void OnSelectionChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void ReadPresets();
  // The names into the list: the first selected, or with keepSelection the
  // one that was selected (the first when it is gone).
  void Relist(bool keepSelection);
  void SelectName(const CString& name);
  // The selected set; null without a selection.
  VXPIPEffectQueuePtr Selected() const;
  void UpdateButtons();
  // A file dialog in the folder of the last preset file; the folder of the
  // chosen file is kept. Empty when cancelled.
  CString ChooseFile(bool open, const CString& suggestedName);
  CString DialogText(const char16_t* key) const;

  VXPIPEffectQueuePtr m_currentEffects;
  VXPIPEffectQueuePtr m_resultEffects;
  bool m_bLoaded = false;
  VXPIPEffectQueueList m_presets;
};
