// The preset manager dialog (see DlgImpExpPresetManager.h).
#include "src/app/importexport/DlgImpExpPresetManager.h"

#include <algorithm>
#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDlgs.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kPresetManagerSource = u"DlgImpExpPresetManager";
constexpr UINT kPresetManagerStreamSize = 65536;

// The line is a parameter because __LINE__ has to be expanded at the place that failed, not in
// here.
void PresetManagerLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kPresetManagerSource);
}

void PresetManagerLogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kPresetManagerSource);
}

// The comparison is exact, and each entry is dereferenced, so the list must never hold a null
// pointer.
bool PresetManagerHasName(const CRKIEManager::PresetList& presets, const CString& name) {
  return std::any_of(presets.begin(), presets.end(), [&](const auto* preset) { return preset->strName == name; });
}

// The folder of a chosen file, in folder form; nothing for no file.
CString PresetManagerFolderOf(const CString& path) {
  return path.IsEmpty() ? CString() : VXFileSystem::GetPathFromFileName(path);
}

}  // namespace

// The name prompt of New, Duplicate and Rename: a name of the rule that no
// preset of the working list carries.
class CDlgImpExpPresetManager::CDlgTI : public CDlgRKTextinput {
 public:
  // The prompt keeps a reference to the manager dialog and so checks against the live working
  // list. It must not outlive its owner; AskName creates it on the stack for one DoModal.
  CDlgTI(CDlgImpExpPresetManager& owner, const CString& initial)
      : CDlgRKTextinput(owner.DialogText(u"caption"), owner.DialogText(u"prompt"), initial, 1, 0, &owner),
        m_owner(owner) {}
  bool ValidateText(const CString& strText) override {
    // Holds the key of the refusal text, and null means accepted. The name rule is tested first,
    // so a name that breaks it gets that message even if it is also taken.
    const char16_t* refusal = nullptr;
    if (!SPreset::IsValidName(strText))
      refusal = u"val_invalidname";
    else if (PresetManagerHasName(m_owner.m_presets, strText))
      refusal = u"val_duplicatename";
    if (!refusal) {
      // Clears the message an earlier refused name may have left.
      SetInfoText(CString());
      return true;
    }
    ::MessageBeep(MB_ICONWARNING);
    SetInfoText(m_owner.DialogText(refusal));
    return false;
  }

 private:
  CDlgImpExpPresetManager& m_owner;
};

BEGIN_MESSAGE_MAP(CDlgImpExpPresetManager, CRKDialogBase)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDNew, OnNew)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDUpdate, OnUpdatePreset)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDDuplicate, OnDuplicate)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDRename, OnRename)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDDelete, OnDelete)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDExport, OnBnClickedBtnExport)
ON_BN_CLICKED(CDlgImpExpPresetManager::kIDImport, OnBnClickedBtnImport)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDNew, OnUpdateNeedsCurrent)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDUpdate, OnUpdateNeedsNamedCurrent)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDDuplicate, OnUpdateNeedsSelection)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDRename, OnUpdateNeedsSelection)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDDelete, OnUpdateNeedsSelection)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDExport, OnUpdateNeedsCurrent)
ON_UPDATE_COMMAND_UI(CDlgImpExpPresetManager::kIDImport, OnUpdateNeedsCurrent)
END_MESSAGE_MAP()

CDlgImpExpPresetManager::CDlgImpExpPresetManager(CRKIEManager& manager, const CString& moduleId,
                                                 const SPreset* current, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_PRESETS", pParent),
      m_manager(manager),
      m_strModule(moduleId),
      m_pCurrent(current) {
  m_bUpdateDialogControls = true;
}

// The working list owns its presets, clones and imports included, and they are freed here after OK
// and Cancel alike. m_pCurrent belongs to the caller and is left alone.
CDlgImpExpPresetManager::~CDlgImpExpPresetManager() { CRKIEManager::DeletePresets(m_presets); }

void CDlgImpExpPresetManager::SetFileDialogTexts(const SFileDialogTexts& texts) {
  m_fileTexts = texts;
  m_bFileDialogs = true;
}

CString CDlgImpExpPresetManager::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

BOOL CDlgImpExpPresetManager::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_wndList.SubclassDlgItem(kIDList, this);
  // Hidden rather than disabled, because the update handlers of these two buttons look only at
  // m_pCurrent and would enable them again.
  for (const int id : {kIDExport, kIDImport})
    if (CWnd* button = GetDlgItem(id)) button->ShowWindow(m_bFileDialogs ? SW_SHOW : SW_HIDE);
  m_manager.GetPresets(m_strModule, m_presets);
  // An unnamed current preset gives an empty name. Relist lists no unnamed preset, so nothing
  // matches and the first entry is selected.
  const CString currentName = m_pCurrent ? m_pCurrent->strName : CString();
  Relist(m_pCurrent ? &currentName : nullptr);
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgImpExpPresetManager::OnOK() {
  // The whole working list goes back, the unlisted default included. A failure is logged and the
  // dialog closes all the same.
  if (!m_manager.SetPresets(m_strModule, m_presets))
    PresetManagerLog(u"The presets of " + m_strModule + u" could not be stored.", __LINE__);
  CRKDialogBase::OnOK();
}

// ---- the list

void CDlgImpExpPresetManager::Relist(const CString* name) {
  // Read before ResetContent clears the selection. With nothing selected GetCurSel gives -1, which
  // becomes 0, the first entry.
  int index = std::max(m_wndList.GetCurSel(), 0);
  m_wndList.ResetContent();
  for (SPreset* preset : m_presets) {
    if (preset->strName.IsEmpty()) continue;
    const int entry = m_wndList.AddString(preset->strName.GetString());
    // The entry borrows the pointer from m_presets. Code that deletes a preset has to call Relist
    // before Selected is used again, or the box would hand out a freed one. The index comes from
    // AddString, since a sorted box may not append.
    m_wndList.SetItemDataPtr(entry, preset);
    if (name && preset->strName == *name) index = entry;
  }
  const int count = m_wndList.GetCount();
  // An empty list gets no selection; Selected then returns null and the commands that need one are
  // disabled.
  if (count > 0) m_wndList.SetCurSel(std::min(index, count - 1));
}

CDlgImpExpPresetManager::SPreset* CDlgImpExpPresetManager::Selected() {
  // The window test lets this be called before the list box exists. GetCurSel returns a negative
  // value when nothing is selected.
  const int index = m_wndList.GetSafeHwnd() ? m_wndList.GetCurSel() : -1;
  return index < 0 ? nullptr : static_cast<SPreset*>(m_wndList.GetItemDataPtr(index));
}

bool CDlgImpExpPresetManager::AskName(const CString& initial, CString& name) {
  CDlgTI prompt(*this, initial);
  // On cancel the caller's name stays untouched.
  if (prompt.DoModal() != IDOK) return false;
  name = prompt.GetText();
  return true;
}

void CDlgImpExpPresetManager::AfterCommand() {
  // Relist selects from code, which sends no LBN_SELCHANGE, so the buttons are refreshed here. The
  // commands come through here on their early returns too, so the focus goes back to the list even
  // after a cancelled prompt.
  UpdateDialogControls(this, FALSE);
  m_wndList.SetFocus();
}

void CDlgImpExpPresetManager::OnUpdateNeedsCurrent(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pCurrent != nullptr); }

void CDlgImpExpPresetManager::OnUpdateNeedsNamedCurrent(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pCurrent != nullptr && !m_pCurrent->strName.IsEmpty());
}

void CDlgImpExpPresetManager::OnUpdateNeedsSelection(CCmdUI* pCmdUI) { pCmdUI->Enable(Selected() != nullptr); }

// ---- the commands

void CDlgImpExpPresetManager::OnNew() {
  CString name;
  // The current preset is tested first, so no prompt appears without one.
  if (!m_pCurrent || !AskName(DialogText(u"initnew"), name)) return AfterCommand();
  // Cloning the current preset yields an object of the right module without naming its type. The
  // new name is set after Reset, so it holds whatever Reset does to the old one.
  SPreset* preset = m_pCurrent->Clone();
  preset->Reset();
  preset->strName = name;
  m_presets.push_back(preset);
  Relist(&name);
  AfterCommand();
}

void CDlgImpExpPresetManager::OnUpdatePreset() {
  SPreset* selected = Selected();
  // The slot is looked up so that the replacement keeps the old preset's position in the list.
  const auto place = std::find(m_presets.begin(), m_presets.end(), selected);
  if (!m_pCurrent || !selected || place == m_presets.end()) return AfterCommand();
  // The current settings under the selected preset's name and extra text;
  // module id and base word stay the current preset's.
  SPreset* preset = m_pCurrent->Clone();
  preset->strName = selected->strName;
  preset->strAuxText = selected->strAuxText;
  *place = preset;
  // Freed only after its name and extra text were copied and its slot refilled. The list box still
  // holds the old pointer until Relist runs, so nothing may call Selected in between.
  delete selected;
  const CString name = preset->strName;
  Relist(&name);
  AfterCommand();
}

void CDlgImpExpPresetManager::OnDuplicate() {
  const SPreset* selected = Selected();
  CString name;
  // The prompt opens with the original's own name, which is taken, so the user has to change it
  // before OK is accepted.
  if (!selected || !AskName(selected->strName, name)) return AfterCommand();
  // The copy is made from the selected preset, so this works without a current one.
  SPreset* preset = selected->Clone();
  preset->strName = name;
  m_presets.push_back(preset);
  Relist(&name);
  AfterCommand();
}

void CDlgImpExpPresetManager::OnRename() {
  SPreset* selected = Selected();
  CString name;
  if (!selected || !AskName(selected->strName, name)) return AfterCommand();
  // The preset is renamed in place and keeps its position and address. The list box has its own
  // copy of the text, which is why Relist has to follow.
  selected->strName = name;
  Relist(&name);
  AfterCommand();
}

void CDlgImpExpPresetManager::OnDelete() {
  const SPreset* selected = Selected();
  if (!selected) return AfterCommand();
  const CString name = selected->strName;
  const auto found =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const SPreset* preset) { return preset->strName == name; });
  if (found != m_presets.end()) {
    // Erasing removes only the pointer, so the preset is freed first.
    delete *found;
    m_presets.erase(found);
  }
  // Without a name the selection stays at the same index, limited to the last entry. Deleting the
  // last of three leaves index 2 and count 2, so entry 1 is selected.
  Relist(nullptr);
  AfterCommand();
}

// ---- preset files

CString CDlgImpExpPresetManager::SuggestedFileName(const CString& presetName) {
  static constexpr std::u16string_view kRefused = u"\"*./:<>?\\|";
  CString name;
  // "A/B: v1.2" becomes "AB v12". Dropping the dot also keeps the file dialog from taking "2" for
  // the extension. A name made only of refused characters gives an empty string, and ChooseFile
  // then suggests nothing.
  for (const char16_t c : presetName.view())
    if (c >= 32 && kRefused.find(c) == std::u16string_view::npos) name += c;
  return name;
}

CString CDlgImpExpPresetManager::ChooseFile(bool open, const CString& suggestedName) {
  const CString& filter = open ? m_fileTexts.strImportFilter : m_fileTexts.strExportFilter;
  const CString& title = open ? m_fileTexts.strImportTitle : m_fileTexts.strExportTitle;
  CFileDialog dialog(open ? TRUE : FALSE, m_fileTexts.strDefaultExtension.GetString(),
                     suggestedName.IsEmpty() ? nullptr : suggestedName.GetString(),
                     open ? 0 : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.IsEmpty() ? nullptr : filter.GetString(),
                     this);
  // The dialog structure keeps bare pointers: the title points into m_fileTexts and the initial
  // folder into the local string below. Both have to live until DoModal returns.
  dialog.m_ofn.lpstrTitle = title.GetString();
  VXSettingsStore* store = VXSettingsStore::Instance();
  CString folder = store->GetStringUM(kFolderKey, u"");
  if (folder.IsEmpty()) {
    // With an application object of another class the cast gives null, the folder stays empty and
    // the choice is left to the system.
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetPresetsFolder();
  }
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return CString();
  const CString path = dialog.GetPathName();
  // Kept as soon as a file is chosen, before it is read or written, so the folder is remembered
  // even if that step fails. A cancelled dialog leaves the old one.
  store->SetStringUM(kFolderKey, PresetManagerFolderOf(path).GetString());
  return path;
}

void CDlgImpExpPresetManager::OnBnClickedBtnExport() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDlgImpExpPresetManager::OnBnClickedBtnExport",
                                  __LINE__, kPresetManagerSource);
  const SPreset* selected = Selected();
  // The button is enabled by the current preset alone, so a missing selection is caught here.
  if (m_bFileDialogs && m_pCurrent && selected) {
    const CString path = ChooseFile(false, SuggestedFileName(selected->strName));
    if (!path.IsEmpty()) ExportPreset(*selected, path);
  }
  AfterCommand();
}

bool CDlgImpExpPresetManager::ExportPreset(const SPreset& preset, const CString& path) {
  try {
    CRKMemFile stream(false, kPresetManagerStreamSize, kPresetManagerStreamSize);
    // The preset goes to memory first, so one that cannot be stored never gets as far as the
    // target file.
    if (!preset.Store(&stream)) {
      PresetManagerLog(u"The preset " + preset.strName + u" could not be written.", __LINE__);
      return false;
    }
    // Written aside, so that an export that fails leaves the file it was to replace.
    const DWORD error =
        plat::WriteFileAside(path.view(), stream.GetBuffer(), static_cast<size_t>(stream.GetFileSize()));
    if (error == ERROR_SUCCESS) return true;
    CString text;
    text.Format(u"The preset could not be written to %s (%lu).", ShownPath(path).GetString(), error);
    PresetManagerLog(text, __LINE__);
  } catch (...) {
    PresetManagerLogCurrentException(__LINE__);
  }
  return false;
}

void CDlgImpExpPresetManager::OnBnClickedBtnImport() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDlgImpExpPresetManager::OnBnClickedBtnImport",
                                  __LINE__, kPresetManagerSource);
  if (m_bFileDialogs && m_pCurrent) {
    const CString path = ChooseFile(true, CString());
    if (!path.IsEmpty()) ImportPreset(path);
  }
  AfterCommand();
}

bool CDlgImpExpPresetManager::ImportPreset(const CString& path) {
  if (!m_pCurrent) return false;
  // The clone supplies the module's loader and is overwritten by Load, so the caller's preset
  // stays unchanged. The unique_ptr frees it on each early return.
  std::unique_ptr<SPreset> preset(m_pCurrent->Clone());
  try {
    CRKFile file;
    if (!file.Open(path.str(), true, FILE_ATTRIBUTE_NORMAL)) {
      PresetManagerLog(u"The preset file " + ShownPath(path) + u" could not be opened.", __LINE__);
      return false;
    }
    const bool read = preset->Load(&file);
    // Closed before the result is looked at, so the file is not held open while a failure is
    // handled.
    file.Close();
    if (!read) {
      PresetManagerLog(u"The preset could not be read from " + ShownPath(path), __LINE__);
      return false;
    }
  } catch (...) {
    PresetManagerLogCurrentException(__LINE__);
    return false;
  }
  // The current module's loader reads any file: only a preset of its own
  // module, under a name of the rule, is one.
  if (preset->strModule != m_pCurrent->strModule || !SPreset::IsValidName(preset->strName)) {
    PresetManagerLog(u"The file " + ShownPath(path) + u" holds no preset of " + m_pCurrent->strModule, __LINE__);
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", ShownPath(path));
    CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_IMPEXP_PRESET_IMPORT_REFUSED", this, CRKResManager::kButtonOK,
                                              &params);
    return false;
  }
  // Copied before release empties the pointer. From then on m_presets owns the preset.
  const CString name = preset->strName;
  m_presets.push_back(preset.release());
  // If another preset has the same name, Relist ends on the last match, which is the one just
  // appended.
  Relist(&name);
  return true;
}
