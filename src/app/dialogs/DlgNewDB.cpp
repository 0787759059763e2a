// The new-database dialog: its set-up, its enable rules, the name it
// gives back and the question about an existing file (see DlgNewDB.h).
// The preview window lives in DlgNewDBPreview.cpp.
#include "src/app/dialogs/DlgNewDB.h"

#include <algorithm>

#include "base/VXFileSystem.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/CommDlg.h"
#include "ui/MessageBox.h"
#include "ui/Shlwapi.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/CmdTarget.h"

namespace {

CString NewDBResourceString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// A name typed without a folder ("a.rkd5", "sub/a"): neither a POSIX path
// from the root or the home folder nor a Windows one from a drive or share.
bool NewDBIsBareName(const CString& typed) {
  if (typed.IsEmpty()) return true;
  const char16_t first = typed[0];
  if (first == u'/' || first == u'~' || first == u'\\') return false;
  return !(typed.GetLength() >= 2 && typed[1] == u':');
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgNewDB, CRKDialogBase)
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgNewDB::kIDShowMe, OnShowMe)
ON_BN_CLICKED(IDHELP, OnHelpButton)
ON_EN_CHANGE(CDlgNewDB::kIDFile, OnTextChanged)
ON_EN_CHANGE(CDlgNewDB::kIDPassword, OnTextChanged)
ON_EN_CHANGE(CDlgNewDB::kIDPasswordAgain, OnTextChanged)
ON_UPDATE_COMMAND_UI(CDlgNewDB::kIDPasswordAgain, OnUpdatePasswordAgain)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgNewDB* CDlgNewDB::s_pOpen = nullptr;

const CDlgNewDB::SThumbSize* CDlgNewDB::FindThumbSize(int nSize) {
  const auto row = std::find_if(std::begin(kThumbSizes), std::end(kThumbSizes),
                                [&](const SThumbSize& r) { return r.size == nSize; });
  return row == std::end(kThumbSizes) ? nullptr : &*row;
}

// No parent and no placement key: the dialog opens where its template puts it.
CDlgNewDB::CDlgNewDB() : CRKDialogBase(kTemplateID, u"VXRMDLG_NEWDB", nullptr) { m_bUpdateDialogControls = true; }

CDlgNewDB::~CDlgNewDB() {
  if (s_pOpen == this) s_pOpen = nullptr;
  if (m_hShowMeIcon) ::DestroyIcon(m_hShowMeIcon);
}

BOOL CDlgNewDB::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  m_nThumbnailSize = settings.GetInt32UM(kKeyLastSize, kDefaultSize);
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  m_strLastFolder = settings.GetStringUM(kKeyLastFolder, app ? app->GetDocumentsFolder().GetString() : u"");
  // Without a documents folder the home folder: an empty folder in folder
  // form would be the root.
  if (m_strLastFolder.IsEmpty()) m_strLastFolder = TypedPath(u"~").value_or(CString());
  if (!m_strLastFolder.IsEmpty()) VXFileSystem::AppendBackslash(m_strLastFolder);
  SetUpFileEdit();
  SetUpMarkups();
  SetUpShowMe();
  FillSizes();
  UpdateDialogControls(this, FALSE);
  s_pOpen = this;
  return TRUE;
}

// The file chooser: the last folder and the default name, shown and typed
// in POSIX form; the file dialog saves, and OK itself asks about a file
// that exists.
void CDlgNewDB::SetUpFileEdit() {
  if (!m_wndFile.SubclassDlgItem(kIDFile, this)) return;
  ::SHAutoComplete(m_wndFile.m_hWnd, SHACF_FILESYSTEM);
  const CString name = NewDBResourceString(u"VXR_APP_DEF_DBNAME");
  m_wndFile.CreateBrowseButton(BES_XTP_SAVEFILE);
  m_wndFile.SetPosixPaths(true);
  m_wndFile.SetDlgInitialDir(m_strLastFolder);
  m_wndFile.SetDlgFileName(name);
  m_wndFile.SetDlgDefExt(NewDBResourceString(u"VXR_FILEDIALOG_DEFEXT_DB"));
  m_wndFile.SetDlgFilter(NewDBResourceString(u"VXR_FILEDIALOG_MASK_DB"));
  m_wndFile.SetDlgStyle(OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
  m_wndFile.SetWindowText(ShownPath(m_strLastFolder + name));
}

// Each explanation in its markup built from its own (translated) text; the
// two beside the controls draw on the dialog's face.
void CDlgNewDB::SetUpMarkups() {
  if (m_wndHeader.SubclassDlgItem(kIDHeader, this)) {
    CRect client;
    m_wndHeader.GetClientRect(&client);
    m_wndHeader.SetMarkup(CMarkupHelper::BuildPageMarkup(ControlText(kIDHeader), kHeaderImage, client.Size()));
  }
  const struct {
    CMarkupStatic& control;
    int id;
    LONG image;
  } explanations[] = {{m_wndThumbInfo, kIDThumbInfo, kThumbInfoImage},
                      {m_wndPasswordInfo, kIDPasswordInfo, kPasswordInfoImage}};
  for (const auto& e : explanations) {
    if (!e.control.SubclassDlgItem(e.id, this)) continue;
    e.control.SetMarkup(CMarkupHelper::BuildIconTextMarkup(ControlText(e.id), e.image));
    e.control.ModifyStyleEx(0, WS_EX_LAYERED);
  }
}

void CDlgNewDB::SetUpShowMe() {
  if (!m_btnShowMe.SubclassDlgItem(kIDShowMe, this)) return;
  m_btnShowMe.SetTheme(kShowMeTheme);
  VXPIP picture;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetStripImage(kShowMeImage, picture) || !picture.HasImage()) return;
  if (picture.CreateIcon(m_hShowMeIcon, 0, 0, 0, 0)) m_btnShowMe.SetIcon(m_hShowMeIcon);
}

void CDlgNewDB::FillSizes() {
  if (!m_wndSize.SubclassDlgItem(kIDSize, this)) return;
  int selected = 0;
  for (const SThumbSize& row : kThumbSizes) {
    CString text;
    text.Format(u"%d", row.size);
    const int item = m_wndSize.AddString(text);
    m_wndSize.SetItemData(item, static_cast<DWORD_PTR>(row.size));
    if (row.size == m_nThumbnailSize) selected = item;
  }
  m_wndSize.SetCurSel(selected);
}

CString CDlgNewDB::ControlText(int nID) const {
  CString text;
  GetDlgItemTextW(nID, text);
  return text;
}

int CDlgNewDB::SelectedSize() const {
  const int item = m_wndSize.m_hWnd ? m_wndSize.GetCurSel() : CB_ERR;
  return item == CB_ERR ? kThumbSizes[0].size : static_cast<int>(m_wndSize.GetItemData(item));
}

void CDlgNewDB::OnDestroy() {
  s_pOpen = nullptr;
  if (m_pPreview && m_pPreview->m_hWnd) m_pPreview->DestroyWindow();
  CRKDialogBase::OnDestroy();
}

void CDlgNewDB::OnHelpButton() { SendMessage(WM_COMMANDHELP, 0, 0); }

// Each change settles OK and the repeat at once: a stale OK must not take a
// password that was just mistyped.
void CDlgNewDB::OnTextChanged() { UpdateDialogControls(this, FALSE); }

bool CDlgNewDB::PasswordsAgree() const {
  const CString password = ControlText(kIDPassword);
  return password.IsEmpty() || password == ControlText(kIDPasswordAgain);
}

void CDlgNewDB::OnUpdatePasswordAgain(CCmdUI* pCmdUI) { pCmdUI->Enable(!ControlText(kIDPassword).IsEmpty()); }

void CDlgNewDB::OnUpdateOK(CCmdUI* pCmdUI) {
  CString name = ControlText(kIDFile);
  name.Trim();
  pCmdUI->Enable(!name.IsEmpty() && PasswordsAgree());
}

// A name without a folder lies in the folder the dialog opened in; the
// extension is replaced only where the name itself has one (a dot in a
// folder's name is no extension), and what is left before it must be a
// name: "/home/ann/Photos/" or ".rkd5" would make the hidden file ".rkd5".
std::optional<CString> CDlgNewDB::TypedFileName() const {
  CString typed = ControlText(kIDFile);
  typed.Trim();
  if (typed.IsEmpty()) return std::nullopt;
  if (NewDBIsBareName(typed)) typed = ShownPath(m_strLastFolder) + typed;
  std::optional<CString> path = TypedPath(typed);
  if (!path) return std::nullopt;
  const CString extension = CString(u".") + NewDBResourceString(u"VXR_FILEDIALOG_DEFEXT_DB");
  if (VXFileSystem::GetExtFromFileName(*path).IsEmpty())
    *path += extension;
  else
    VXFileSystem::AppendExtension(*path, extension);
  CString name;
  VXFileSystem::FileSplit(*path, nullptr, nullptr, &name, nullptr);
  name.Trim();
  if (name.IsEmpty()) return std::nullopt;
  return path;
}

// Only Yes lets the engine's create replace the file; No, Cancel or a
// closed question keeps the dialog open with what was entered.
bool CDlgNewDB::MayReplace(const CString& strFileName) {
  if (!VXFileSystem::FileExistsStatic(strFileName)) return true;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return false;
  CRKTaskDialogParams params;
  params.SetParam(u"{fn}", ShownPath(strFileName));
  return resources->ShowTaskDialog(u"VXR_MSG_ERR_CREATEDB_FILEEXISTS", this,
                                   CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params) == IDYES;
}

void CDlgNewDB::Refuse(int nID) {
  ::MessageBeep(MB_ICONWARNING);
  if (CWnd* control = GetDlgItem(nID)) GotoDlgCtrl(control);
}

// The enable rules again, for an OK that comes by the keyboard before the
// idle update ran.
void CDlgNewDB::OnOK() {
  const std::optional<CString> file = TypedFileName();
  if (!file) {
    Refuse(kIDFile);
    return;
  }
  if (!PasswordsAgree()) {
    Refuse(kIDPasswordAgain);
    return;
  }
  if (MayReplace(*file)) CRKDialogBase::OnOK();
}

// On OK (CDialog::OnOK's UpdateData): the answers, and the size and folder
// kept for the next time.
void CDlgNewDB::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  m_strFileName = TypedFileName().value_or(CString());
  m_strPassword = ControlText(kIDPassword);
  m_nThumbnailSize = SelectedSize();
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  settings.SetInt32UM(kKeyLastSize, m_nThumbnailSize);
  settings.SetStringUM(kKeyLastFolder, VXFileSystem::GetPathFromFileName(m_strFileName));
}

void CDlgNewDB::OnShowMe() {
  HideToolTip();
  const int size = SelectedSize();
  if (!m_pPreview) m_pPreview = std::make_unique<CDlgNewDBThumbPreviewWnd>();
  if (!m_pPreview->m_hWnd && !m_pPreview->Open(this, size)) return;
  if (const SThumbSize* row = FindThumbSize(size)) m_pPreview->SetThumbSize(row->size, row->kb);
}
