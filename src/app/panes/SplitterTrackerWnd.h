#pragma once
// CSplitterTrackerWnd: a thin grip bar below a window (the tracked window)
// whose drag sets that window's height: the grip's parent hears
// "CSplitterTrackerWnd_Msg" (WPARAM 0, LPARAM a SSplitterMsg valid during
// the call) with the tracked window's new client rectangle and resizes it.
// The grip lights up while the mouse is over it and shows the resize
// cursor of its shape. CTRSplitter is the tracker of the drag: the bottom
// handle only, vertical changes only.
//
// On the user-interface thread only. Error rule: without a tracked window
// a click does nothing; a cancelled drag changes nothing.
#include "ui/AfxWin.h"
#include "ui/RectTracker.h"

class CTRSplitter : public CRectTracker {
 public:
  CTRSplitter(LPCRECT lpSrcRect, UINT nStyle);
  UINT GetHandleMask() const override;
  void AdjustRect(int nHandle, LPRECT lpRect) override;

 private:
  CRect m_rcStart;
};

class CSplitterTrackerWnd : public CWnd {
 public:
  // The tracked window never gets lower than this.
  static constexpr int kMinTrackedHeight = 32;

  struct SSplitterMsg {
    CSplitterTrackerWnd* pGrip;
    CRect rcClient;  // the tracked window's new client rectangle
  };
  static UINT GetRegisteredMessage();

  CSplitterTrackerWnd();
  ~CSplitterTrackerWnd() override;

  void SetTrackedWnd(CWnd* pWnd) { m_pTracked = pWnd; }
  CWnd* GetTrackedWnd() const { return m_pTracked; }
  bool IsHot() const { return m_bHot; }
  COLORREF GetBaseColor() const { return m_clrBase; }
  COLORREF GetHotColor() const { return m_clrHot; }

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Drag(CPoint point);

  CWnd* m_pTracked = nullptr;
  COLORREF m_clrBase;
  COLORREF m_clrHot;
  bool m_bHot = false;
};
