#pragma once
// CPPPrefsBase: the base of every page of the preference sheet. The sheet's
// apply notification becomes one call, Apply(closing), that knows whether
// the sheet closes (OK) or stays (Apply); the page keeps its modified flag
// and tells the sheet's navigator whether it acts on the Apply button.
//
// Three members go by other names too: UsesApplyButton is UsesApply,
// ApplyContainers is CPPPrefsPropertyBase::Commit and RestoreContainers is
// CPPPrefsPropertyBase::Revert.
//
// A page that was never shown has no window and hears no Apply. The GUI
// thread only. Error rule: as CRKPropertyPageBase's; a page's Apply
// answering FALSE keeps the sheet open on it.
#include "src/app/preferences/RKPropertyPageBase.h"

class CPPPrefsBase : public CRKPropertyPageBase {
 public:
  CPPPrefsBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID, CWnd* pParent = nullptr);
  ~CPPPrefsBase() override;

  // Whether the page acts on the Apply button while the sheet stays open.
  virtual bool UsesApply() const { return false; }
  virtual bool IsModified() const { return m_bModified; }
  // Applies the page's settings: closing is true for OK, false for Apply.
  virtual BOOL Apply(bool bClosing);

  BOOL OnInitDialog() override;
  // Apply with the closing flag of the notification being handled.
  BOOL OnApply() override;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // Set when the user changed something on the page.
  bool m_bModified = false;
};
