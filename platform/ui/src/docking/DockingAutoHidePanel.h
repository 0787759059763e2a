#pragma once
// The strip along one side of a manager's area that holds the tabs of its
// auto-hidden panes: it draws them and slides a pane out when its tab is
// pressed. The manager owns one per side and places it at each layout.
#include "ui/XTPDockingPane.h"

class CXTPDockingPaneAutoHidePanel : public CWnd {
 public:
  CXTPDockingPaneAutoHidePanel(CXTPDockingPaneManager* pManager, int nSide) : m_pManager(pManager), m_nSide(nSide) {}

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CXTPDockingPaneManager* m_pManager;
  int m_nSide;
};
