// The category import's option dialog (see DlgImpExpGroupsImport.h).
#include "src/app/importexport/DlgImpExpGroupsImport.h"

#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpGroupsExport.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

// Works directly on the caller's preset: m_file and m_options are references into it, so the
// preset must outlive the dialog, and nothing is assigned to them before OnOK. A change of the
// file text or of the assignments box runs UpdateDialogControls, which asks OnUpdateOK and
// OnUpdateMatch for the new state of the buttons.
BEGIN_MESSAGE_MAP(CDlgImpExpGroupsImport, CRKDialogBase)
ON_EN_CHANGE(CDlgImpExpGroupsImport::kIDFile, OnChanged)
ON_BN_CLICKED(CDlgImpExpGroupsImport::kIDFileLinks, OnChanged)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
ON_UPDATE_COMMAND_UI(CDlgImpExpGroupsImport::kIDByName, OnUpdateMatch)
ON_UPDATE_COMMAND_UI(CDlgImpExpGroupsImport::kIDByChecksum, OnUpdateMatch)
END_MESSAGE_MAP()

CDlgImpExpGroupsImport::CDlgImpExpGroupsImport(CRKIEGroupsImport::SMyPreset& preset,
                                               const CRKImportExport::SScope& scope, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_GROUPS_IMPORT", pParent),
      m_file(preset.File),
      m_options(preset.Options),
      m_scope(scope) {
  m_bUpdateDialogControls = true;
}

CDlgImpExpGroupsImport::~CDlgImpExpGroupsImport() = default;

CString CDlgImpExpGroupsImport::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

BOOL CDlgImpExpGroupsImport::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_wndFile.SubclassDlgItem(kIDFile, this)) {
    m_wndFile.CreateBrowseButton(BES_XTP_CHOOSEFILE);
    m_wndFile.SetPosixPaths(true);
    VXRMDialogData::SControlItem cue;
    if (GetResData().GetControlData(u"#l_filename", cue)) m_wndFile.SetCueBanner(cue.strText.GetString());
    m_wndFile.SetDlgFilter(DialogText(u"mask").GetString());
    CString extension = DialogText(u"defext");
    // Only the browse dialog gets the extension without its dot; OnOK hands it to TargetName with
    // the dot.
    extension.TrimLeft(u'.');
    m_wndFile.SetDlgDefExt(extension.GetString());
    CString folder = m_file.IsEmpty() ? CString() : VXFileSystem::GetPathFromFileName(m_file);
    if (folder.IsEmpty())
      if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetPresetsFolder();
    m_wndFile.SetDlgInitialDir(folder.GetString());
  }
  CheckDlgButton(kIDFileLinks, (m_options & ImportFiles) ? BST_CHECKED : BST_UNCHECKED);
  // The range runs from the lower id, 1074 by checksum, to 1075 by name. One of the two ends up
  // checked, by name when the bit is not set.
  CheckRadioButton(kIDByChecksum, kIDByName, (m_options & MatchByChecksum) ? kIDByChecksum : kIDByName);
  SetDlgItemTextW(kIDFile, m_file.IsEmpty() ? CString() : ShownPath(m_file));
  // Comes last because the handlers read the box and the text set just above.
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgImpExpGroupsImport::OnChanged() { UpdateDialogControls(this, FALSE); }

void CDlgImpExpGroupsImport::OnUpdateOK(CCmdUI* pCmdUI) {
  CString typed;
  GetDlgItemTextW(kIDFile, typed);
  pCmdUI->Enable(!typed.IsEmpty());
}

// Serves both radio buttons, so they are enabled and disabled together.
void CDlgImpExpGroupsImport::OnUpdateMatch(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsDlgButtonChecked(kIDFileLinks) == BST_CHECKED);
}

void CDlgImpExpGroupsImport::OnOK() {
  CString typed;
  GetDlgItemTextW(kIDFile, typed);
  const CString name = CDlgImpExpGroupsExport::TargetName(typed, DialogText(u"defext"));
  // OK is enabled for any text, so text that names no path is caught here, before the preset is
  // touched.
  if (name.IsEmpty()) return;
  m_file = name;
  // Both bits are cleared first so that a choice taken back does not linger. With the box cleared
  // and checksum checked, the result is the other bits plus MatchByChecksum, without ImportFiles.
  DWORD options = m_options & ~static_cast<DWORD>(ImportFiles | MatchByChecksum);
  if (IsDlgButtonChecked(kIDFileLinks) == BST_CHECKED) options |= ImportFiles;
  // The checked way is kept also while the box is cleared.
  if (IsDlgButtonChecked(kIDByChecksum) == BST_CHECKED) options |= MatchByChecksum;
  m_options = options;
  CRKDialogBase::OnOK();
}
