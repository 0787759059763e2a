// The effect sets of the image export (see DlgImpExpBatchEffectPresets.h).
#include "src/app/importexport/DlgImpExpBatchEffectPresets.h"

#include <algorithm>
#include <memory>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "ui/AfxDlgs.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kEffectPresetsSource = u"DlgImpExpBatchEffectPresets";
constexpr UINT kEffectPresetsStreamSize = 65536;

void EffectPresetsLogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kEffectPresetsSource);
}

void EffectPresetsLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kEffectPresetsSource);
}

bool EffectPresetsHasName(const VXPIPEffectQueueList& presets, const CString& name) {
  return std::any_of(presets.begin(), presets.end(), [&](const auto& preset) { return preset->Name() == name; });
}

// The folder part of a path, with its backslash.
CString EffectPresetsFolderOf(const CString& path) {
  const int slash = path.ReverseFind(u'\\');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImpExpBatchEffectPresets, CRKDialogBase)
ON_BN_CLICKED(CDlgImpExpBatchEffectPresets::kIDLoad, OnLoad)
ON_LBN_DBLCLK(CDlgImpExpBatchEffectPresets::kIDList, OnLoad)
ON_LBN_SELCHANGE(CDlgImpExpBatchEffectPresets::kIDList, OnSelectionChanged)
ON_BN_CLICKED(CDlgImpExpBatchEffectPresets::kIDSave, OnSave)
ON_BN_CLICKED(CDlgImpExpBatchEffectPresets::kIDDelete, OnDelete)
ON_BN_CLICKED(CDlgImpExpBatchEffectPresets::kIDExport, OnExport)
ON_BN_CLICKED(CDlgImpExpBatchEffectPresets::kIDImport, OnImport)
END_MESSAGE_MAP()

CDlgImpExpBatchEffectPresets::CDlgImpExpBatchEffectPresets(VXPIPEffectQueuePtr currentEffects, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_BATCH_PPEFFECTS_PRESETS", pParent),
      m_currentEffects(std::move(currentEffects)),
      m_resultEffects(std::make_shared<VXPIPEffectQueue>()) {
  if (!m_currentEffects) m_currentEffects = std::make_shared<VXPIPEffectQueue>();
}

CDlgImpExpBatchEffectPresets::~CDlgImpExpBatchEffectPresets() = default;

CString CDlgImpExpBatchEffectPresets::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

BOOL CDlgImpExpBatchEffectPresets::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  ReadPresets();
  Relist(false);
  // The current effects' own set, when they came from one, is the one to start from.
  if (EffectPresetsHasName(m_presets, m_currentEffects->Name())) SelectName(m_currentEffects->Name());
  UpdateButtons();
  return TRUE;
}

void CDlgImpExpBatchEffectPresets::ReadPresets() {
  m_presets.clear();
  try {
    CRKMemFile stream(false, kEffectPresetsStreamSize, kEffectPresetsStreamSize);
    if (!VXSettingsStore::Instance()->GetFileU(kPresetsKey, &stream)) return;
    if (stream.GetFileSize() > 0 && !VXPIPEffectQueue::Load(&stream, m_presets))
      EffectPresetsLog(u"The stored effect sets could not be read whole.", __LINE__);
  } catch (...) {
    EffectPresetsLogCurrentException(__LINE__);
  }
}

void CDlgImpExpBatchEffectPresets::OnOK() {
  try {
    VXPIPEffectQueue::Sort(m_presets);
    CRKMemFile stream(false, kEffectPresetsStreamSize, kEffectPresetsStreamSize);
    if (VXPIPEffectQueue::Store(&stream, m_presets)) {
      stream.Rewind();
      VXSettingsStore::Instance()->SetFileU(kPresetsKey, &stream);
    } else {
      EffectPresetsLog(u"The effect sets could not be stored.", __LINE__);
    }
  } catch (...) {
    EffectPresetsLogCurrentException(__LINE__);
  }
  CRKDialogBase::OnOK();
}

// ---- the list

VXPIPEffectQueuePtr CDlgImpExpBatchEffectPresets::Selected() const {
  const HWND list = ::GetDlgItem(m_hWnd, kIDList);
  const LRESULT index = list ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (index < 0 || static_cast<size_t>(index) >= m_presets.size()) return nullptr;
  return m_presets[static_cast<size_t>(index)];
}

void CDlgImpExpBatchEffectPresets::Relist(bool keepSelection) {
  const VXPIPEffectQueuePtr before = keepSelection ? Selected() : nullptr;
  const CString selected = before ? before->Name() : CString();
  const HWND list = ::GetDlgItem(m_hWnd, kIDList);
  if (!list) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const auto& preset : m_presets)
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset->Name().GetString()));
  if (!m_presets.empty()) ::SendMessageW(list, LB_SETCURSEL, 0, 0);
  if (keepSelection && !selected.IsEmpty()) SelectName(selected);
  UpdateButtons();
}

void CDlgImpExpBatchEffectPresets::SelectName(const CString& name) {
  const auto found =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const auto& preset) { return preset->Name() == name; });
  if (found == m_presets.end()) return;
  ::SendMessageW(::GetDlgItem(m_hWnd, kIDList), LB_SETCURSEL, static_cast<WPARAM>(found - m_presets.begin()), 0);
  UpdateButtons();
}

void CDlgImpExpBatchEffectPresets::UpdateButtons() {
  const bool selected = Selected() != nullptr;
  for (const int id : {kIDDelete, kIDExport})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(selected);
}

void CDlgImpExpBatchEffectPresets::OnSelectionChanged() { UpdateButtons(); }

// ---- the buttons

void CDlgImpExpBatchEffectPresets::OnLoad() {
  const VXPIPEffectQueuePtr preset = Selected();
  if (!preset) return;
  *m_resultEffects = *preset;
  m_bLoaded = true;
  OnOK();
}

void CDlgImpExpBatchEffectPresets::OnSave() {
  const VXPIPEffectQueuePtr selected = Selected();
  CDlgRKTextinput prompt(DialogText(u"ticap"), DialogText(u"tiprompt"), selected ? selected->Name() : CString(), 1, 0,
                         this);
  if (prompt.DoModal() != IDOK) return;
  SaveCurrentAs(prompt.GetText());
}

void CDlgImpExpBatchEffectPresets::SaveCurrentAs(const CString& name) {
  const auto found =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const auto& preset) { return preset->Name() == name; });
  if (found != m_presets.end()) {
    (**found) = *m_currentEffects;
    (*found)->Name() = name;
    SelectName(name);
    return;
  }
  auto preset = std::make_shared<VXPIPEffectQueue>();
  *preset = *m_currentEffects;
  preset->Name() = name;
  VXGUID::GenerateGUID(preset->GUID(), false, false);
  m_presets.push_back(preset);
  VXPIPEffectQueue::Sort(m_presets);
  Relist(true);
  SelectName(name);
}

void CDlgImpExpBatchEffectPresets::OnDelete() {
  const VXPIPEffectQueuePtr selected = Selected();
  if (!selected) return;
  const CString name = selected->Name();
  const auto found =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const auto& preset) { return preset->Name() == name; });
  if (found != m_presets.end()) m_presets.erase(found);
  Relist(false);
}

CString CDlgImpExpBatchEffectPresets::ChooseFile(bool open, const CString& suggestedName) {
  const CString extension = DialogText(u"defext");
  const CString filter = DialogText(u"mask");
  const CString title = DialogText(open ? u"im.dlgtitle" : u"ex.dlgtitle");
  CFileDialog dialog(open ? TRUE : FALSE, extension.GetString(),
                     suggestedName.IsEmpty() ? nullptr : suggestedName.GetString(),
                     OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT),
                     filter.IsEmpty() ? nullptr : filter.GetString(), this);
  dialog.m_ofn.lpstrTitle = title.GetString();
  const CString folder = VXSettingsStore::Instance()->GetStringUM(kFolderKey, u"");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return CString();
  const CString path = dialog.GetPathName();
  VXSettingsStore::Instance()->SetStringUM(kFolderKey, EffectPresetsFolderOf(path).GetString());
  return path;
}

void CDlgImpExpBatchEffectPresets::OnExport() {
  const VXPIPEffectQueuePtr selected = Selected();
  if (!selected) return;
  const CString path = ChooseFile(false, selected->Name() + u"." + DialogText(u"defext"));
  if (!path.IsEmpty()) ExportPreset(*selected, path);
}

bool CDlgImpExpBatchEffectPresets::ExportPreset(const VXPIPEffectQueue& preset, const CString& path) {
  bool written = false;
  try {
    CRKMemFile stream(false, kEffectPresetsStreamSize, kEffectPresetsStreamSize);
    // Written aside, so that an export that fails leaves the file it was to replace.
    written = preset.Store(&stream) &&
              plat::WriteFileAside(path.view(), stream.GetBuffer(), static_cast<size_t>(stream.GetFileSize())) ==
                  ERROR_SUCCESS;
  } catch (...) {
    EffectPresetsLogCurrentException(__LINE__);
    written = false;
  }
  if (!written) EffectPresetsLog(u"The effect set could not be written to " + path, __LINE__);
  return written;
}

void CDlgImpExpBatchEffectPresets::OnImport() {
  const CString path = ChooseFile(true, CString());
  if (!path.IsEmpty()) ImportPreset(path);
}

bool CDlgImpExpBatchEffectPresets::ImportPreset(const CString& path) {
  try {
    auto preset = std::make_shared<VXPIPEffectQueue>();
    preset->Init();
    CRKFile file;
    // Read only: a set on read-only media imports, and nothing can write into the file.
    if (!file.Open(path.str(), true, FILE_ATTRIBUTE_NORMAL)) return false;
    const bool read = preset->Load(&file, false);
    file.Close();
    if (!read) {
      EffectPresetsLog(u"The effect set could not be read from " + path, __LINE__);
      return false;
    }
    preset->Name() = UniqueName(m_presets, preset->Name());
    m_presets.push_back(preset);
    VXPIPEffectQueue::Sort(m_presets);
    Relist(false);
    SelectName(preset->Name());
    return true;
  } catch (...) {
    EffectPresetsLogCurrentException(__LINE__);
  }
  return false;
}

CString CDlgImpExpBatchEffectPresets::UniqueName(const VXPIPEffectQueueList& presets, const CString& name) {
  if (!EffectPresetsHasName(presets, name)) return name;
  CString candidate;
  for (int number = 1; number < kLastNameNumber; ++number) {
    candidate.Format(u"%s%d", name.GetString(), number);
    if (!EffectPresetsHasName(presets, candidate)) return candidate;
  }
  candidate.Format(u"%s%d", name.GetString(), kLastNameNumber);
  return candidate;
}
