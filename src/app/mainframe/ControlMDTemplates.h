#pragma once
// CControlMDTemplates: the one control of the metadata-template sub-menu.
// Each time its pop-up lays out, it puts the manage item and one item per
// template of the open database (at most 30, in the list's order) after
// itself and hides itself, so templates added while the program runs are
// listed at once. A read-only database shows only the manage item,
// disabled. It reads the template list under the template manager's lock,
// on the user-interface thread.
#include "ui/XTPToolBar.h"

class CControlMDTemplates : public CXTPControlButton {
  DECLARE_DYNCREATE(CControlMDTemplates)

 public:
  static constexpr UINT kCmdManage = 45013;  // ID_DB_MDTEMPLATES_MANAGE
  static constexpr UINT kCmdFirstTemplate = 45014, kCmdLastTemplate = 45043;

  void OnCalcDynamicSize(DWORD dwMode) override;
  CXTPControl* Clone() const override;

 private:
  void RemoveGeneratedItems();
  void AddManageItem(bool bReadOnly);
  void AddTemplateItems();
};
