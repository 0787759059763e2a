#pragma once
// CRKCheckListBoxBase: the program's owner-drawn check list (the filter
// forms, the category panel's scope page and several dialogs derive from
// it). Its check box takes the size of the shared GUI library's dialog
// metrics until Init settles it from the toolkit's check and, when the
// visual theme is ready, the themed check box; its items are drawn in the
// paint manager's list font (kind 0), each as high as the taller of that
// font's line and the check box.
//
// The list must be owner-drawn with fixed heights and strings
// (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS). User-interface thread only;
// nothing here fails towards its caller.
#include "ui/ToolkitControls.h"

class CRKCheckListBoxBase : public CXTPCheckListBox {
 public:
  CRKCheckListBoxBase();
  ~CRKCheckListBoxBase() override;

  void Init() override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  int CalcMinimumItemHeight() override;
};
