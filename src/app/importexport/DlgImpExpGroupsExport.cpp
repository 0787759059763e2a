// The category export's option dialog (see DlgImpExpGroupsExport.h).
#include "src/app/importexport/DlgImpExpGroupsExport.h"

#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/AfxCtrls.h"
#include "ui/CommDlg.h"

// Moves the options between the caller's preset, which m_preset refers to, and the controls.
// ShowPreset carries them from the preset to the controls, when the dialog opens and again after a
// reset; OnOK carries them back, once TargetName has made a path of the typed text and the checks
// on an existing file have passed. In between, a change of the file text only has the state of OK
// worked out again.
BEGIN_MESSAGE_MAP(CDlgImpExpGroupsExport, CRKDialogBase)
ON_BN_CLICKED(CDlgImpExpGroupsExport::kIDReset, OnReset)
ON_EN_CHANGE(CDlgImpExpGroupsExport::kIDFile, OnFileChanged)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgImpExpGroupsExport::CDlgImpExpGroupsExport(SMyPreset& preset, const CRKImportExport::SScope& scope,
                                               CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_GROUPS_EXPORT", pParent), m_preset(preset), m_scope(scope) {
  m_bUpdateDialogControls = true;
}

CDlgImpExpGroupsExport::~CDlgImpExpGroupsExport() = default;

CString CDlgImpExpGroupsExport::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

// Also serves the import dialog, so both read a typed name alike. The extension is appended as it
// stands and has to bring its own dot: with ".abc", a path ending in "cats" becomes "cats.abc",
// while "cats.txt" stays as it is.
CString CDlgImpExpGroupsExport::TargetName(const CString& typed, const CString& defaultExtension) {
  const std::optional<CString> path = TypedPath(typed);
  if (!path) return CString();
  CString name = *path;
  if (name.Find(u'.') < 0) name += defaultExtension;
  return name;
}

BOOL CDlgImpExpGroupsExport::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_wndFile.SubclassDlgItem(kIDFile, this)) {
    m_wndFile.CreateBrowseButton(BES_XTP_SAVEFILE);
    m_wndFile.SetPosixPaths(true);
    VXRMDialogData::SControlItem cue;
    if (GetResData().GetControlData(u"#l_filename", cue)) m_wndFile.SetCueBanner(cue.strText.GetString());
    m_wndFile.SetDlgFilter(DialogText(u"mask").GetString());
    // The file dialog takes the extension without its dot.
    CString extension = DialogText(u"defext");
    extension.TrimLeft(u'.');
    m_wndFile.SetDlgDefExt(extension.GetString());
    m_wndFile.SetDlgStyle(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  }
  // The controls are filled first, because OnUpdateOK reads the file edit to decide about OK.
  ShowPreset();
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgImpExpGroupsExport::ShowPreset() {
  CString folder = m_preset.File.IsEmpty() ? CString() : VXFileSystem::GetPathFromFileName(m_preset.File);
  // The presets folder steps in both for an empty file name and for one that yields no folder.
  if (folder.IsEmpty())
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetPresetsFolder();
  if (m_wndFile.GetSafeHwnd()) m_wndFile.SetDlgInitialDir(folder.GetString());
  CheckDlgButton(kIDFileLinks, (m_preset.Options & SMyPreset::ExportFiles) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDRecurse, (m_preset.Options & SMyPreset::ExportSubCategories) ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDFile, m_preset.File.IsEmpty() ? CString() : ShownPath(m_preset.File));
}

void CDlgImpExpGroupsExport::OnReset() {
  m_preset.Reset();
  ShowPreset();
  UpdateDialogControls(this, FALSE);
}

void CDlgImpExpGroupsExport::OnFileChanged() { UpdateDialogControls(this, FALSE); }

// Tests only that there is some text. Text that names no path still enables OK and is turned down
// in OnOK.
void CDlgImpExpGroupsExport::OnUpdateOK(CCmdUI* pCmdUI) {
  CString typed;
  GetDlgItemTextW(kIDFile, typed);
  pCmdUI->Enable(!typed.IsEmpty());
}

// The preset is written only after the last check, so each early return leaves it untouched and
// the dialog open.
void CDlgImpExpGroupsExport::OnOK() {
  CString typed;
  GetDlgItemTextW(kIDFile, typed);
  const CString name = TargetName(typed, DialogText(u"defext"));
  if (name.IsEmpty()) return;
  CRKResManager* resources = CRKResManager::Instance();
  // The browse dialog's own overwrite prompt does not cover a name typed into the edit, so the
  // question is asked here.
  if (VXFileSystem::FileExistsStatic(name)) {
    if (resources) {
      CRKTaskDialogParams params;
      // Escaped here and inserted raw: the name shows as it is typed.
      params.SetParam(u"{0}", VXXML::EscapeString(ShownPath(name)), true);
      if (resources->ShowTaskDialog(u"VXR_MSG_FILE_REPLACE", this, CRKResManager::kButtonYes | CRKResManager::kButtonNo,
                                    &params) != IDYES)
        return;
    }
    // Refused even without a resource manager; only the message is missing then.
    if (VXFileSystem::IsReadOnly(name)) {
      if (resources) {
        CRKTaskDialogParams params;
        params.SetParam(u"{0}", ShownPath(name));
        resources->ShowTaskDialog(u"VXR_MSG_FILE_READONLY_OVERWRITE", this, CRKResManager::kButtonOK, &params);
      }
      return;
    }
  }
  m_preset.File = name;
  const DWORD own = SMyPreset::ExportFiles | SMyPreset::ExportSubCategories;
  // Clears just the two bits shown as boxes and keeps the rest. If ExportFiles was set and its box
  // is now cleared, the bit is dropped here and not added again.
  DWORD options = m_preset.Options & ~own;
  if (IsDlgButtonChecked(kIDFileLinks) == BST_CHECKED) options |= SMyPreset::ExportFiles;
  if (IsDlgButtonChecked(kIDRecurse) == BST_CHECKED) options |= SMyPreset::ExportSubCategories;
  m_preset.Options = options;
  CRKDialogBase::OnOK();
}
