// CDlgPack: the pack page (DlgPack.h).
#include "src/packandgo/DlgPack.h"

#include <initializer_list>

#include "base/VXFileSystem.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "ui/AfxDlgs.h"
#include "ui/MessageBox.h"

namespace {

bool DlgPackChecked(const CButton& box) { return box.GetCheck() == BST_CHECKED; }
void DlgPackCheck(CButton& box, DWORD flags, DWORD flag) { box.SetCheck((flags & flag) ? BST_CHECKED : BST_UNCHECKED); }

// The flags the page owns; the run settings' other bits stay as they are.
constexpr DWORD kDlgPackFlags =
    pag::eRunPurgeOldPackages | pag::eRunDiagnoseDatabases | pag::eRunCompactDatabases | pag::eRunIncludeCacheFolders;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPack, CPAGDlgBase)
ON_BN_CLICKED(CDlgPack::kBrowseFolder, OnBrowseFolder)
ON_BN_CLICKED(CDlgPack::kAddDatabase, OnAddDatabase)
ON_BN_CLICKED(CDlgPack::kRemoveDatabase, OnRemoveDatabase)
ON_BN_CLICKED(CDlgPack::kCaches, OnCaches)
ON_UPDATE_COMMAND_UI(CDlgPack::kPurgeMode, OnUpdatePurgeMode)
ON_UPDATE_COMMAND_UI(CDlgPack::kRemoveDatabase, OnUpdateRemove)
ON_UPDATE_COMMAND_UI(CDlgPack::kDiagnose, OnUpdateDatabaseOptions)
ON_UPDATE_COMMAND_UI(CDlgPack::kCompact, OnUpdateDatabaseOptions)
ON_UPDATE_COMMAND_UI(CDlgPack::kCaches, OnUpdateDatabaseOptions)
END_MESSAGE_MAP()

CDlgPack::CDlgPack(CRKPaG* engine) : CPAGDlgBase(IDD, u"VXRMDLG_APP_PACK"), m_pEngine(engine) {}

void CDlgPack::DoDataExchange(CDataExchange* pDX) {
  CPAGDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, kPackageFolder, m_editFolder);
  DDX_Control(pDX, kPurge, m_checkPurge);
  DDX_Control(pDX, kPurgeMode, m_comboPurge);
  DDX_Control(pDX, kDatabases, m_listDatabases);
  DDX_Control(pDX, kDiagnose, m_checkDiagnose);
  DDX_Control(pDX, kCompact, m_checkCompact);
  DDX_Control(pDX, kCaches, m_checkCaches);
}

BOOL CDlgPack::OnInitDialog() {
  CPAGDlgBase::OnInitDialog();
  m_listDatabases.Initialize();
  FillCombo(this, kPurgeMode, u"IDC_COMBO_PURGE");
  ShowHeader();
  m_editFolder.SetCueBanner(PageText(u"cue.targetfolder"), TRUE);
  ShowRunSettings();
  SetAnchors();
  return TRUE;
}

void CDlgPack::ShowRunSettings() {
  if (m_pEngine == nullptr) return;
  const CRKPaG::SRunSettings& settings = m_pEngine->GetRunSettings();
  m_editFolder.SetWindowText(ShownPath(settings.m_strPackageFolder));
  DlgPackCheck(m_checkPurge, settings.m_dwFlags, pag::eRunPurgeOldPackages);
  DlgPackCheck(m_checkDiagnose, settings.m_dwFlags, pag::eRunDiagnoseDatabases);
  DlgPackCheck(m_checkCaches, settings.m_dwFlags, pag::eRunIncludeCacheFolders);
  DlgPackCheck(m_checkCompact, settings.m_dwFlags, pag::eRunCompactDatabases);
  // A mode no item carries leaves the combo without a selection.
  m_comboPurge.SetCurSel(-1);
  SelectByItemData(&m_comboPurge, static_cast<DWORD>(settings.m_nPurgeMode));
  for (const pag::SScanItem& item : settings.m_ScanItems)
    if (item.m_nKind == pag::etFileDatabase && VXFileSystem::FileExistsStatic(item.m_strPath))
      m_listDatabases.AddString(ShownPath(item.m_strPath));
  if (m_listDatabases.GetCount() > 0) m_listDatabases.SetCurSel(0);
}

void CDlgPack::SetAnchors() {
  SetResize(kHeaderControl, 0, 0, 1, 0);
  SetResize(kPackageFolder, 0, 0, 1, 0);
  SetResize(kDatabases, 0, 0, 1, 1);
  for (int id : std::initializer_list<int>{kBrowseFolder, kPurgeMode, kAddDatabase, kRemoveDatabase})
    SetResize(id, 1, 0, 1, 0);
  for (int id : std::initializer_list<int>{kDiagnose, kCompact, kCaches}) SetResize(id, 0, 1, 1, 1);
}

std::vector<CString> CDlgPack::Databases() const {
  std::vector<CString> paths;
  for (int i = 0; i < m_listDatabases.GetCount(); ++i) {
    CString path;
    m_listDatabases.GetText(i, path);
    paths.push_back(TypedPath(path));
  }
  return paths;
}

void CDlgPack::ApplyToEngine() {
  if (m_pEngine == nullptr || !GetSafeHwnd()) return;
  CRKPaG::SRunSettings& settings = m_pEngine->GetRunSettings();
  CString folder;
  m_editFolder.GetWindowText(folder);
  settings.m_strPackageFolder = TypedPath(folder);
  DWORD flags = settings.m_dwFlags & ~kDlgPackFlags;
  if (DlgPackChecked(m_checkPurge)) flags |= pag::eRunPurgeOldPackages;
  if (DlgPackChecked(m_checkDiagnose)) flags |= pag::eRunDiagnoseDatabases;
  if (DlgPackChecked(m_checkCompact)) flags |= pag::eRunCompactDatabases;
  if (DlgPackChecked(m_checkCaches)) flags |= pag::eRunIncludeCacheFolders;
  settings.m_dwFlags = flags;
  const int selected = m_comboPurge.GetCurSel();
  settings.m_nPurgeMode = selected < 0 ? -1 : static_cast<int>(m_comboPurge.GetItemData(selected));
  settings.RemoveItems(pag::etFileDatabase);
  for (const CString& path : Databases()) settings.m_ScanItems.push_back(pag::SScanItem{pag::etFileDatabase, 0, path});
}

bool CDlgPack::CanStart() {
  CString folder;
  if (m_editFolder.GetSafeHwnd()) m_editFolder.GetWindowText(folder);
  return !folder.IsEmpty();
}

void CDlgPack::AddDatabase(const CString& path) {
  const CString shown = ShownPath(path);
  for (int i = 0; i < m_listDatabases.GetCount(); ++i) {
    CString listed;
    m_listDatabases.GetText(i, listed);
    if (listed.CompareNoCase(shown) == 0) return;
  }
  m_listDatabases.SetCurSel(m_listDatabases.AddString(shown));
}

void CDlgPack::OnBrowseFolder() {
  CString start, chosen;
  m_editFolder.GetWindowText(start);
  if (VXFileSystem::ShowFolderBrowser(GetSafeHwnd(), TypedPath(start), BaseText(u"dlg.targetfolder.prompt"), chosen))
    m_editFolder.SetWindowText(ShownPath(chosen));
}

void CDlgPack::OnAddDatabase() {
  CFileDialog dialog(TRUE, BaseText(u"dbext"), nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, BaseText(u"dbmask"),
                     this);
  if (dialog.DoModal() == IDOK) AddDatabase(dialog.GetPathName());
}

void CDlgPack::OnRemoveDatabase() {
  const int selected = m_listDatabases.GetCurSel();
  if (selected < 0) return;
  m_listDatabases.DeleteString(static_cast<UINT>(selected));
  const int left = m_listDatabases.GetCount();
  if (left > 0) m_listDatabases.SetCurSel(selected < left ? selected : left - 1);
}

void CDlgPack::OnCaches() {
  if (!DlgPackChecked(m_checkCaches)) return;
  AfxMessageBox(CPAGResManager::Instance()->GetString(u"VXR_PACK_CACHE_INFO"), MB_ICONEXCLAMATION | MB_OK);
}

void CDlgPack::OnUpdatePurgeMode(CCmdUI* pCmdUI) { pCmdUI->Enable(DlgPackChecked(m_checkPurge)); }

void CDlgPack::OnUpdateRemove(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_listDatabases.GetCount() > 0 && m_listDatabases.GetCurSel() >= 0);
}

void CDlgPack::OnUpdateDatabaseOptions(CCmdUI* pCmdUI) { pCmdUI->Enable(m_listDatabases.GetCount() > 0); }
