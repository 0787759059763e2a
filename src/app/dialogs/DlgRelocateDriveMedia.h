#pragma once
// CDlgRelocateDriveMedia: the modal dialog that asks where the top-level
// folders of a drive or a medium are now. It lists the folders it is given
// (all chosen at first) and takes the target path; after IDOK it gives the
// path as typed and the ids of the folders still chosen, in the order given.
// OK with an empty path or no folder chosen only beeps.
//
// This is the dialog's first slice: the folder list and the typed path.
// The folder browser and the volume preview come with the dialog's further
// work.
//
// GUI thread only. Error rule: a folder the catalogue does not know is
// listed by its id; nothing throws; a template that cannot be made ends
// DoModal with -1, as every dialog does.
#include <vector>

#include "src/app/controls/RKDialogBase.h"

class CDlgRelocateDriveMedia : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 226;
  static constexpr UINT kIDSource = 1201, kIDFolders = 1202, kIDTarget = 1203;

  // The serial is 0 for a drive.
  CDlgRelocateDriveMedia(const std::vector<UINT>& folderIds, const CString& strDrive, DWORD dwSerial, CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  const CString& GetTargetPath() const { return m_strTarget; }
  const std::vector<UINT>& GetFolderIds() const { return m_chosen; }

 private:
  void ShowSource();
  void FillFolders();

  std::vector<UINT> m_folderIds;
  CString m_strDrive;
  DWORD m_dwSerial;
  CString m_strTarget;
  std::vector<UINT> m_chosen;
};
