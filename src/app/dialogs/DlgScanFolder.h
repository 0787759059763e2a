#pragma once
// CDlgScanFolder: collects the folders to add to the catalogue or to scan
// again, and whether the scan takes subfolders and forces an update of every
// file. It scans nothing itself; the frame's scan command reads the result.
// The list shows and takes POSIX paths; GetFolders answers the program's
// Windows form. Two entries never name the same folder: a trailing "/" is
// dropped (the root keeps its own) and paths compare exactly, since two
// names that differ in letter case are two folders here.
//
// GUI thread only. Error rule: a typed path that is no existing folder
// beeps and changes nothing; nothing throws.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/markup/MarkupStatic.h"

class CDlgScanFolder : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 136;
  static constexpr int kIDHeader = 1002, kIDFolders = 1029, kIDBrowse = 1023, kIDDelete = 1024, kIDAddCaption = 1241,
                       kIDPath = 1004, kIDAdd = 1026, kIDForceUpdate = 1019, kIDRecurse = 1074,
                       kIDScanOptions = 1025;
  static constexpr int kHeaderImage = 105;
  static constexpr const char16_t* kKeyLastFolder = u"scanfolder.dialog.lf";

  explicit CDlgScanFolder(CWnd* pParent);
  ~CDlgScanFolder() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // After IDOK: the folders in the list's order (Windows form) and the boxes.
  const std::vector<CString>& GetFolders() const { return m_folders; }
  int m_nForceUpdate = 0;
  int m_nRecursive = 0;

  // The frame's scan flag word for the boxes: 1 with force update, plus 2
  // with subfolders, else plus 4.
  int ScanFlags() const;

  // Adds a POSIX or Windows path to the list when it names an existing
  // folder and stores it as the last one; false (after a beep) otherwise.
  bool AddFolder(const CString& typed);

  // The dialog while its window is up (one at a time), else null.
  static CDlgScanFolder* OpenForTesting() { return s_pOpen; }

 protected:
  void OnBrowse();
  void OnAdd();
  void OnDelete();
  void OnScanOptions() {}
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnUpdateDelete(CCmdUI* pCmdUI);
  void OnUpdateAdd(CCmdUI* pCmdUI);
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void BuildHeader();
  // Lists the shown path once and selects its entry.
  void ListFolder(const CString& shown);

  std::vector<CString> m_folders;
  CMarkupStatic m_header;
  bool m_bHeaderReady = false;
  static CDlgScanFolder* s_pOpen;
};
