#pragma once
// CRKChartOverlayWnd: the chart panel's overlay while it calculates, the
// busy overlay (RKBusyOverlayWnd.h) with the chart's state: 0 hidden and
// the panel enabled; 1 shown over the disabled panel, its picture darkened
// by 75 with VXR_CHARTPANEL_UPDATING in light grey. A size change while
// shown covers the panel again.
//
// GUI thread only. Error rule: as the busy overlay's; nothing fails.
#include "src/app/panes/RKBusyOverlayWnd.h"

class CRKChartOverlayWnd : public CRKBusyOverlayWnd {
 public:
  enum EState : int { eHidden = 0, eUpdating = 1 };
  static constexpr BYTE kChartDarkening = 75;
  static constexpr const char16_t* kUpdatingID = u"VXR_CHARTPANEL_UPDATING";

  explicit CRKChartOverlayWnd(CWnd* pOwner);
  void Show(int nState);
  int GetState() const { return m_nState; }

 private:
  int m_nState = eHidden;
};
