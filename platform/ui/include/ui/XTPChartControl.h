#pragma once
// The toolkit's chart control: a window that shows its chart content
// (ui/XTPChartContent.h), drawn through the drawing layer at the window's
// client size whenever it paints; a change of the content (OnChartChanged)
// or RedrawControl repaints it.
//
// Tips: while EnableToolTips is on, a pointer resting on a bar or slice
// shows its point's tool-tip text through the control's tool-tip context;
// OnToolHitTest answers the point's index plus one as the hit code.
//
// The content lives as long as the control. All of it runs on the
// window's thread. Error rule: nothing fails once the window exists;
// before, painting and tips answer nothing.
#include "ui/AfxWin.h"
#include "ui/XTPChartContent.h"
#include "ui/XTPToolTip.h"

// The side of a window that shows a chart content.
class UIP_API CXTPChartContainer {
 public:
  virtual ~CXTPChartContainer() = default;
  virtual void OnChartChanged() = 0;
};

class UIP_API CXTPChartControl : public CWnd, public CXTPChartContainer {
 public:
  CXTPChartControl();
  ~CXTPChartControl() override;

  CXTPChartContent* GetContent() { return &m_content; }
  void RedrawControl();
  void OnChartChanged() override { RedrawControl(); }

  void EnableToolTips(BOOL bEnable = TRUE) { m_bToolTips = bEnable; }
  BOOL IsToolTipsEnabled() const { return m_bToolTips; }
  CXTPToolTipContext* GetToolTipContext() { return &m_toolTips; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Draws into the client area (the content keeps the layout for hits).
  void Paint(CDC* pDC);

  CXTPChartContent m_content;
  BOOL m_bToolTips = FALSE;
  CXTPToolTipContext m_toolTips;
};
