#pragma once
// CRKControlLabelWnd: the child window of the colour label row that shows
// its swatches and takes the mouse over them (see CRKControlValueWnd in
// RKControlRatingWnd.h); the row keeps the label, the grid and the click
// rules.
//
// User-interface thread only.
#include "src/app/mdpanel/RKControlRatingWnd.h"

class CRKControlLabel;

class CRKControlLabelWnd : public CRKControlValueWnd {
 public:
  explicit CRKControlLabelWnd(CRKControlLabel* pOwner);

 protected:
  void DrawValue(CDC* pDC, CPoint shift) override;
};
