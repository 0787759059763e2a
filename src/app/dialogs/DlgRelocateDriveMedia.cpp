// The relocation dialog of a drive or a medium (see DlgRelocateDriveMedia.h).
#include "src/app/dialogs/DlgRelocateDriveMedia.h"

#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

CString RelocateDialogFolderText(UINT id) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  CRKFolder5 folder;
  if (engine && engine->GetFolder(id, &folder) == rk::kEngineSuccess) return ShownPath(folder.URI().WindowsPath());
  CString text;
  text.Format(u"%u", id);
  return text;
}

}  // namespace

CDlgRelocateDriveMedia::CDlgRelocateDriveMedia(const std::vector<UINT>& folderIds, const CString& strDrive,
                                               DWORD dwSerial, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RELOCATE_DRIVEMEDIA", pParent),
      m_folderIds(folderIds),
      m_strDrive(strDrive),
      m_dwSerial(dwSerial) {}

BOOL CDlgRelocateDriveMedia::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  ShowSource();
  FillFolders();
  return TRUE;
}

// The drive, and for a medium its serial as the tree shows it.
void CDlgRelocateDriveMedia::ShowSource() {
  CString text = ShownMountPoint(m_strDrive);
  if (m_dwSerial != 0) text += u" [" + VXFileSystem::FormatVolumeSerialNumber(m_dwSerial) + u"]";
  SetDlgItemTextW(kIDSource, text);
}

void CDlgRelocateDriveMedia::FillFolders() {
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  if (!list) return;
  for (UINT id : m_folderIds) {
    const CString text = RelocateDialogFolderText(id);
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  }
  ::SendMessageW(list, LB_SETSEL, TRUE, -1);
}

void CDlgRelocateDriveMedia::OnOK() {
  // Typed as the person knows it, a POSIX path as often as a Windows one;
  // one no drive covers stays as typed, and the relocation says why it
  // cannot use it.
  CString target;
  GetDlgItemTextW(kIDTarget, target);
  target.Trim();
  if (const std::optional<CString> windows = TypedPath(target)) target = *windows;
  std::vector<UINT> chosen;
  HWND list = ::GetDlgItem(m_hWnd, kIDFolders);
  for (size_t i = 0; list && i < m_folderIds.size(); ++i)
    if (::SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) chosen.push_back(m_folderIds[i]);
  if (target.IsEmpty() || chosen.empty()) {
    ::MessageBeep(MB_ICONWARNING);
    return;
  }
  m_strTarget = target;
  m_chosen = std::move(chosen);
  CRKDialogBase::OnOK();
}
