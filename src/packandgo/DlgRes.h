#pragma once
// CDlgRes, the restore page of the main dialog's second tab: which package
// to restore, to the locations it recorded or into a target folder, and
// whether newer files are kept. A restore into a target folder cannot start
// without one: it would restore somewhere the user did not choose.
//
// The GUI thread only. Error rule: nothing throws.
#include "src/packandgo/PAGPackagePage.h"

class CDlgRes : public CPAGPackagePage {
 public:
  enum { IDD = 129 };
  enum EControl : UINT {
    kRestoreRecorded = 1009,
    kRestoreToTarget = 1010,
    kTargetFolder = 1013,
    kBrowseTarget = 1002,
    kKeepNewer = 1023,
  };
  explicit CDlgRes(CRKPaG* engine);

  void ApplyToEngine() override;
  bool CanStart() override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  CString& EnginePackage() override;
  void SetUpOwnControls() override;
  void OnBrowseTarget();
  void OnUpdateTarget(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool RestoresToTarget() const { return m_radioTarget.GetCheck() == BST_CHECKED; }
  CEdit m_editTarget;
  CButton m_radioRecorded;
  CButton m_radioTarget;
  CButton m_checkKeepNewer;
};

// CDlgVer, the verify page of the third tab: which package to verify.
class CDlgVer : public CPAGPackagePage {
 public:
  enum { IDD = 131 };
  explicit CDlgVer(CRKPaG* engine);
  void ApplyToEngine() override;

 protected:
  CString& EnginePackage() override;
};
