#pragma once
// CPAGPackagePage, what the restore and verify pages share: the package
// field (1003) with its browse button (1004) and the use-last check box
// (1024), which proposes the package the last pack wrote. The pages write
// their fields into the engine's run settings only when the main dialog
// asks (ApplyToEngine); the check box's state is kept in the settings
// database under the page's key when the page goes.
//
// The GUI thread only. Error rule: nothing throws; without an open settings
// database nothing is read or stored and use-last has no package.
#include "src/packandgo/PAGDlgBase.h"
#include "ui/AfxCtrls.h"

class CRKPaG;

class CPAGPackagePage : public CPAGDlgBase {
 public:
  enum EControl : UINT { kPackage = 1003, kBrowsePackage = 1004, kUseLast = 1024 };

  // The engine is borrowed; it outlives the page.
  CPAGPackagePage(UINT nTemplateID, const CString& strResManagerID, CRKPaG* engine, const char16_t* useLastKey);

  // Use-last checked and a last package that exists: it goes into the field.
  void OnPageActivated() override;
  bool CanStart() override { return !PackageText().IsEmpty(); }
  CString PackageText() const;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // The run settings' package of this page's operation.
  virtual CString& EnginePackage() = 0;
  // The cue banners and anchors of the page's own further controls.
  virtual void SetUpOwnControls() {}

  void OnBrowsePackage();
  void OnUseLast();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CRKPaG* m_pEngine;
  CEdit m_editPackage;
  CButton m_checkUseLast;

 private:
  const char16_t* m_useLastKey;
};
