// The scan folder dialog (see DlgScanFolder.h).
#include "src/app/dialogs/DlgScanFolder.h"

#include <optional>

#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPBrowseDialog.h"

namespace {

// The POSIX form a list entry keeps: no trailing "/" but the root's.
CString ScanFolderListForm(CString shown) {
  while (shown.GetLength() > 1 && shown[shown.GetLength() - 1] == u'/') shown.Delete(shown.GetLength() - 1);
  return shown;
}

CString ScanFolderItemText(HWND list, int index) {
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length <= 0) return CString();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return CString(text.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgScanFolder, CRKDialogBase)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgScanFolder::kIDBrowse, OnBrowse)
ON_BN_CLICKED(CDlgScanFolder::kIDAdd, OnAdd)
ON_BN_CLICKED(CDlgScanFolder::kIDDelete, OnDelete)
ON_BN_CLICKED(CDlgScanFolder::kIDScanOptions, OnScanOptions)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
ON_UPDATE_COMMAND_UI(CDlgScanFolder::kIDDelete, OnUpdateDelete)
ON_UPDATE_COMMAND_UI(CDlgScanFolder::kIDAdd, OnUpdateAdd)
END_MESSAGE_MAP()

CDlgScanFolder* CDlgScanFolder::s_pOpen = nullptr;

CDlgScanFolder::CDlgScanFolder(CWnd* pParent) : CRKDialogBase(kTemplateID, u"VXRMDLG_SCANFOLDER", pParent) {
  m_strPlacementKey = u"dlg.scanfolder";
  m_bStorePlacement = true;
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CRKEngine5* engine = app ? app->GetEngine() : nullptr)
    m_nRecursive = (engine->GetScanFolderOptions().flags & CRKEngine5::SScanFolderOptions::eSubFolders) ? 1 : 0;
}

CDlgScanFolder::~CDlgScanFolder() {
  if (s_pOpen == this) s_pOpen = nullptr;
}

BOOL CDlgScanFolder::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_header.SubclassDlgItem(kIDHeader, this);
  m_bHeaderReady = m_header.GetSafeHwnd() != nullptr;
  SetResize(kIDHeader, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  SetResize(kIDAddCaption, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDFolders, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {IDOK, IDCANCEL, kIDAdd}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {kIDForceUpdate, kIDRecurse, kIDPath}) SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDScanOptions, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  for (int id : {kIDBrowse, kIDDelete}) SetResize(id, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  LoadWindowPlacement();
  BuildHeader();
  if (HWND edit = ::GetDlgItem(m_hWnd, kIDPath)) EnableAutoComplete(edit);
  CheckDlgButton(kIDForceUpdate, m_nForceUpdate ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDRecurse, m_nRecursive ? BST_CHECKED : BST_UNCHECKED);
  UpdateDialogControls(this, FALSE);
  s_pOpen = this;
  return TRUE;
}

void CDlgScanFolder::OnDestroy() {
  if (s_pOpen == this) s_pOpen = nullptr;
  CRKDialogBase::OnDestroy();
}

void CDlgScanFolder::BuildHeader() {
  if (!m_bHeaderReady) return;
  CString text;
  m_header.GetWindowText(text);
  CRect client;
  m_header.GetClientRect(&client);
  m_header.SetMarkup(CMarkupHelper::BuildPageMarkup(text, kHeaderImage, client.Size()));
}

void CDlgScanFolder::OnSize(UINT nType, int cx, int cy) {
  CRKDialogBase::OnSize(nType, cx, cy);
  BuildHeader();
}

int CDlgScanFolder::ScanFlags() const { return (m_nForceUpdate ? 1 : 0) + (m_nRecursive ? 2 : 4); }

void CDlgScanFolder::ListFolder(const CString& shown) {
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  if (!list) return;
  const CString entry = ScanFolderListForm(shown);
  // Exactly: the list box's own search ignores letter case, and two such
  // names are two folders here.
  const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  int found = -1;
  for (int i = 0; i < count && found < 0; ++i)
    if (ScanFolderItemText(list, i) == entry) found = i;
  if (found < 0)
    found = static_cast<int>(::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.GetString())));
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

bool CDlgScanFolder::AddFolder(const CString& typed) {
  const std::optional<CString> windows = TypedPath(typed);
  if (!windows || !VXFileSystem::DirectoryExistsStatic(*windows)) {
    ::MessageBeep(0xFFFFFFFF);
    return false;
  }
  ListFolder(ShownPath(*windows));
  if (VXSettingsStore* store = VXSettingsStore::Instance()) store->SetStringUM(kKeyLastFolder, windows->GetString());
  return true;
}

void CDlgScanFolder::OnBrowse() {
  CXTPBrowseDialog browse(this);
  VXRMDialogData data;
  CString title;
  if (CRKResManager* resources = CRKResManager::Instance(); resources && resources->DialogLoad(u"VXRMDLG_SCANFOLDER", data))
    data.GetTextData(u"dlgtitle", title);
  browse.SetTitle(title.GetString());
  browse.SetOptions(BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
  VXSettingsStore* store = VXSettingsStore::Instance();
  CString start = store ? store->GetStringUM(kKeyLastFolder, u"") : CString();
  if (start.IsEmpty())
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) start = app->GetPicturesFolder();
  browse.SetSelPath(start.GetString());
  if (browse.DoModal() != IDOK) return;
  const CString chosen = browse.GetSelPath();
  if (chosen.IsEmpty()) return;
  ListFolder(ShownPath(chosen));
  if (store) store->SetStringUM(kKeyLastFolder, chosen.GetString());
}

void CDlgScanFolder::OnAdd() {
  CString typed;
  GetDlgItemTextW(kIDPath, typed);
  AddFolder(typed);
}

void CDlgScanFolder::OnDelete() {
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  const LRESULT selected = list ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (selected != LB_ERR) ::SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
}

void CDlgScanFolder::OnUpdateOK(CCmdUI* pCmdUI) {
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  pCmdUI->Enable(list && ::SendMessageW(list, LB_GETCOUNT, 0, 0) > 0);
}

void CDlgScanFolder::OnUpdateDelete(CCmdUI* pCmdUI) {
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  pCmdUI->Enable(list && ::SendMessageW(list, LB_GETCURSEL, 0, 0) != LB_ERR);
}

void CDlgScanFolder::OnUpdateAdd(CCmdUI* pCmdUI) {
  CString typed;
  GetDlgItemTextW(kIDPath, typed);
  pCmdUI->Enable(!typed.IsEmpty());
}

void CDlgScanFolder::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  m_folders.clear();
  if (HWND list = ::GetDlgItem(m_hWnd, kIDFolders)) {
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      const CString shown = ScanFolderItemText(list, i);
      const std::optional<CString> windows = TypedPath(shown);
      m_folders.push_back(windows ? *windows : shown);
    }
  }
  m_nForceUpdate = IsDlgButtonChecked(kIDForceUpdate) == BST_CHECKED ? 1 : 0;
  m_nRecursive = IsDlgButtonChecked(kIDRecurse) == BST_CHECKED ? 1 : 0;
}
