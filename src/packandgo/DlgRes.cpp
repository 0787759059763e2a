// CDlgRes and CDlgVer: the restore and verify pages (DlgRes.h); the package
// field they share is PAGPackagePage.cpp's.
#include "src/packandgo/DlgRes.h"

#include "base/VXFileSystem.h"
#include "src/packandgo/RKPaG.h"

namespace {

// The run settings' flag set or cleared.
void DlgResSetFlag(DWORD& flags, DWORD flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }

// The Windows path of the folder the person typed.
CString DlgResText(const CWnd& control) {
  CString text;
  control.GetWindowText(text);
  return CPAGDlgBase::TypedPath(text);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgRes, CPAGPackagePage)
ON_BN_CLICKED(CDlgRes::kBrowseTarget, OnBrowseTarget)
ON_UPDATE_COMMAND_UI(CDlgRes::kTargetFolder, OnUpdateTarget)
ON_UPDATE_COMMAND_UI(CDlgRes::kBrowseTarget, OnUpdateTarget)
END_MESSAGE_MAP()

CDlgRes::CDlgRes(CRKPaG* engine) : CPAGPackagePage(IDD, u"VXRMDLG_APP_RES", engine, u"res.uselast") {}

void CDlgRes::DoDataExchange(CDataExchange* pDX) {
  CPAGPackagePage::DoDataExchange(pDX);
  DDX_Control(pDX, kTargetFolder, m_editTarget);
  DDX_Control(pDX, kRestoreRecorded, m_radioRecorded);
  DDX_Control(pDX, kRestoreToTarget, m_radioTarget);
  DDX_Control(pDX, kKeepNewer, m_checkKeepNewer);
}

CString& CDlgRes::EnginePackage() { return m_pEngine->GetRunSettings().m_strRestorePackage; }

void CDlgRes::SetUpOwnControls() {
  m_editTarget.SetCueBanner(PageText(u"cue.folder"), TRUE);
  SetResize(kTargetFolder, 0, 0, 1, 0);
  SetResize(kKeepNewer, 0, 0, 1, 0);
  SetResize(kBrowseTarget, 1, 0, 1, 0);
}

BOOL CDlgRes::OnInitDialog() {
  CPAGPackagePage::OnInitDialog();
  if (m_pEngine == nullptr) return TRUE;
  const CRKPaG::SRunSettings& settings = m_pEngine->GetRunSettings();
  m_editTarget.SetWindowText(ShownPath(settings.m_strTargetFolder));
  const bool toTarget = (settings.m_dwFlags & pag::eRunRestoreToTargetFolder) != 0;
  m_radioTarget.SetCheck(toTarget ? BST_CHECKED : BST_UNCHECKED);
  m_radioRecorded.SetCheck(toTarget ? BST_UNCHECKED : BST_CHECKED);
  m_checkKeepNewer.SetCheck((settings.m_dwFlags & pag::eRunKeepNewerFiles) ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CDlgRes::ApplyToEngine() {
  if (m_pEngine == nullptr || !GetSafeHwnd()) return;
  CRKPaG::SRunSettings& settings = m_pEngine->GetRunSettings();
  settings.m_strRestorePackage = PackageText();
  settings.m_strTargetFolder = DlgResText(m_editTarget);
  DlgResSetFlag(settings.m_dwFlags, pag::eRunRestoreToTargetFolder, RestoresToTarget());
  DlgResSetFlag(settings.m_dwFlags, pag::eRunKeepNewerFiles, m_checkKeepNewer.GetCheck() == BST_CHECKED);
}

bool CDlgRes::CanStart() {
  return !PackageText().IsEmpty() && (!RestoresToTarget() || !DlgResText(m_editTarget).IsEmpty());
}

void CDlgRes::OnUpdateTarget(CCmdUI* pCmdUI) { pCmdUI->Enable(RestoresToTarget()); }

void CDlgRes::OnBrowseTarget() {
  CString chosen;
  if (VXFileSystem::ShowFolderBrowser(GetSafeHwnd(), DlgResText(m_editTarget), BaseText(u"dlg.restargetfolder.prompt"),
                                      chosen))
    m_editTarget.SetWindowText(ShownPath(chosen));
}

CDlgVer::CDlgVer(CRKPaG* engine) : CPAGPackagePage(IDD, u"VXRMDLG_APP_VERIFY", engine, u"ver.uselast") {}

CString& CDlgVer::EnginePackage() { return m_pEngine->GetRunSettings().m_strVerifyPackage; }

void CDlgVer::ApplyToEngine() {
  if (m_pEngine == nullptr || !GetSafeHwnd()) return;
  m_pEngine->GetRunSettings().m_strVerifyPackage = PackageText();
}
