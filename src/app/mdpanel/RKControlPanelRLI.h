#pragma once
// CRKControlPanelRLI: the rating, label and state icons section of the
// metadata panel: a rating row (id 1000), a label row (1001) and the
// state icons row (1002). Ratings of 6 or more show as 5; a rating or a
// label that differs between the chosen files shows as none. Only a row
// the user changed is written: the rating and label into the display
// values, the icons through their own tasks.
//
// User-interface thread only. Error rule: StoreValues answers the icons'
// result; a missing row leaves the section unloaded.
#include "src/app/mdpanel/RKControlPanel.h"

class CRKControlRating;
class CRKControlLabel;
class CRKControlIcons;

class CRKControlPanelRLI : public CRKControlPanel {
 public:
  using CRKControlPanel::CRKControlPanel;

  CRKControlRating* GetRating() const;
  CRKControlLabel* GetLabel() const;
  CRKControlIcons* GetIcons() const;

  void OnAppEvent(const SAppEvent& event) override;
  bool CanFocus() override { return false; }
  void LoadValues(bool bKeepEditStates) override;
  bool StoreValues() override;
  bool ToTemplate(VXMDTemplate& tpl) override;
  bool FromTemplate(const VXMDTemplate& tpl) override;
  bool IsSearchable() override { return false; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnLButtonDown(UINT nFlags, CPoint point);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The row made, placed at y at the panel's width and added; its height.
  int AddRow(CRKMBControl* pControl, const char16_t* pszLabelID, int y);
};
