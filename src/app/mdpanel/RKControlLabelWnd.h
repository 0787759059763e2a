#pragma once
// CRKControlLabelWnd: the child window of the colour label row that shows
// its swatches and takes the mouse over them (see CRKControlValueWnd in
// RKControlRatingWnd.h); the row keeps the label, the grid and the click
// rules. A swatch's tool tip is its text (the label's name, or the unmapped
// and the clear item's texts), over the cell where it was last drawn.
//
// User-interface thread only.
#include <memory>

#include "src/app/mdpanel/RKControlRatingWnd.h"

class CRKControlLabel;
class CXTPToolTipContext;

class CRKControlLabelWnd : public CRKControlValueWnd {
 public:
  // The tips with the application's tool-tip settings.
  explicit CRKControlLabelWnd(CRKControlLabel* pOwner);
  ~CRKControlLabelWnd() override;

  // The swatch under the point of this window: its index, its cell in this
  // window and its text; -1 over no swatch.
  int GetToolTipAt(CPoint point, CRect& rect, CString& strText) const;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // The tip context sees the mouse's messages first.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DrawValue(CDC* pDC, CPoint shift) override;

 private:
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
};
