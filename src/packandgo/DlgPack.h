#pragma once
// CDlgPack, the pack page of the main dialog's first tab: the folder the
// package goes to, whether and which old packages there are purged first,
// the databases to pack, and whether they are diagnosed, compacted and
// packed with their cache files. The page shows the engine's run settings
// and writes them back only when the main dialog asks (ApplyToEngine); a
// database whose file is gone when the page opens is left out of the list
// and so, at the next apply, out of the run settings.
//
// The GUI thread only. Error rule: nothing throws.
#include "src/packandgo/PAGDlgBase.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"

class CRKPaG;

class CDlgPack : public CPAGDlgBase {
 public:
  enum { IDD = 130 };
  enum EControl : UINT {
    kPackageFolder = 1013,
    kBrowseFolder = 1002,
    kPurge = 1004,
    kPurgeMode = 1005,
    kDatabases = 1007,
    kAddDatabase = 1018,
    kRemoveDatabase = 1019,
    kDiagnose = 1008,
    kCompact = 1009,
    kCaches = 1010,
  };
  // The engine is borrowed; it outlives the page.
  explicit CDlgPack(CRKPaG* engine);

  void ApplyToEngine() override;
  bool CanStart() override;

  // The databases listed, in list order.
  std::vector<CString> Databases() const;
  // Adds a database unless one of its path (in any letter case) is listed;
  // the new or the listed line is selected.
  void AddDatabase(const CString& path);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBrowseFolder();
  void OnAddDatabase();
  void OnRemoveDatabase();
  void OnCaches();
  void OnUpdatePurgeMode(CCmdUI* pCmdUI);
  void OnUpdateRemove(CCmdUI* pCmdUI);
  void OnUpdateDatabaseOptions(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowRunSettings();
  void SetAnchors();

  CRKPaG* m_pEngine;
  CEdit m_editFolder;
  CButton m_checkPurge;
  CComboBox m_comboPurge;
  CXTPListBox m_listDatabases;
  CButton m_checkDiagnose;
  CButton m_checkCompact;
  CButton m_checkCaches;
};
