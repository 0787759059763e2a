#pragma once
// The tip a scrolling view shows while the user drags a scroll-bar thumb
// (which item or date the thumb has reached). The owner makes one for its
// horizontal (kind 0) or vertical (kind 1) bar, passes it every message the
// view receives (RelayMsg), moves it beside the thumb (SetAnchor) and sets
// its text. It shows on the first thumb-track message and hides when the
// thumb is released.
//
// The tip owns its window, a hidden child of the view; a copy makes a
// window of its own, so each object destroys only the one it made. The
// view must outlive the tip. User-interface thread only.
#include "gui/RKGuiExport.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class VXGUIScrollTipWnd;

class RKGUI_API VXGUIScrollTip {
 public:
  enum EKind { kindHorizontal = 0, kindVertical = 1 };

  VXGUIScrollTip(CWnd* pParent, int nKind);
  VXGUIScrollTip(const VXGUIScrollTip& other);
  VXGUIScrollTip& operator=(const VXGUIScrollTip& other);
  virtual ~VXGUIScrollTip();

  // Stores the text; with bResize the tip's width becomes the text's width
  // in the interface font plus 16 (the height stays).
  virtual void SetText(const CString& text, bool bResize);
  // Looks at WM_HSCROLL (kind 0) or WM_VSCROLL (kind 1): SB_THUMBTRACK
  // shows the tip and repaints it, SB_THUMBPOSITION hides it. Always true.
  virtual bool RelayMsg(const MSG* pMsg);
  // Draws the tip: the background, then the text 4 pixels inside.
  virtual void Render(CDC* pDC, const CRect& rect);

  void SetAnchor(CPoint anchor);
  void SetColors(COLORREF crText, COLORREF crBack);
  void SetSize(CSize size);
  CSize Size() const { return m_Size; }
  bool IsVisible() const { return m_bVisible; }
  // The tip's window (for the owner's geometry questions).
  CWnd* GetWnd() const;

 protected:
  VXGUIScrollTipWnd* m_pTipWnd = nullptr;
  CWnd* m_pParent = nullptr;
  int m_nKind = kindHorizontal;
  UINT m_nFormat = 0;
  CSize m_Size;
  CPoint m_Anchor;
  COLORREF m_TextColor = static_cast<COLORREF>(0);
  COLORREF m_BkColor = static_cast<COLORREF>(0);
  CString m_Text;
  bool m_bVisible = false;

 private:
  // The hidden child window at the anchor with the size, shown when the
  // tip is.
  void CreateTipWindow();
  void DestroyTipWindow();
  void PlaceWindow();
};

// The tip's window: it paints the tip through an off-screen DC.
class RKGUI_API VXGUIScrollTipWnd : public CWnd {
 public:
  explicit VXGUIScrollTipWnd(VXGUIScrollTip* pTip);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Creation, destruction, sizing and focus take the base handling; the
  // background is never erased (the paint covers it).
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  VXGUIScrollTip* m_pTip;
};
