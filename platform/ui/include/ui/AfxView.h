#pragma once
// MFC's views as the program uses them: windows without documents that a
// frame or a pane shows. CView paints through OnDraw and hears its frame's
// activation; CScrollView scrolls a total size larger than its window.
//
// A view is a CWnd (ui/AfxWin.h): it owns its window, and its messages go
// through its message maps. OnInitialUpdate is called by whoever makes the
// view, once its window exists (the frame or pane, or the caller).
//
// Scrolling: the view keeps its window's own scroll bars (ui/WinUser.h:
// states, nothing drawn, no room taken) and moves its children with the
// position (ScrollWindow), so controls scroll with it. The drawing layer
// has no mapping modes: sizes are pixels (MM_TEXT), and OnDraw draws in the
// window's client coordinates, offset by GetScrollPosition itself.
//
// CFormView is a view made from a dialog template (ui/Dialogs.h) as a child
// of its parent: its controls are the template's, it scrolls the
// template's size when its window is smaller, and the keys and the mouse of
// its controls go through the dialog's navigation.
#include "ui/AfxWin.h"
#include "ui/Dialogs.h"
#include "ui/Export.h"
#include "win32/WinString.h"

#ifndef MM_TEXT
#define MM_TEXT 1
#endif

class UIP_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  // Once the window exists: here the whole view is to be painted again.
  virtual void OnInitialUpdate();
  // The frame tells the views that leave and the one that becomes active;
  // the active view takes the focus.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

 protected:
  // Draws the view into its paint DC (WM_PAINT).
  virtual void OnDraw(CDC* pDC) = 0;
  void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class UIP_API CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  // A page or line of (0, 0): a tenth of the total size, a tenth of a page.
  static const SIZE sizeDefault;
  // The total size to scroll (in pixels, MM_TEXT only: another mode is
  // taken as MM_TEXT), the page and the line steps.
  void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                      const SIZE& sizeLine = sizeDefault);
  // The client area's top left within the total size.
  CPoint GetScrollPosition() const;
  // Scrolls to the point, kept within what can be scrolled.
  void ScrollToPosition(POINT pt);
  CSize GetTotalSize() const { return m_totalLog; }

 protected:
  // The scroll bars after the window's or the total size changed: a
  // direction the client area covers scrolls back to 0.
  void UpdateBars();
  // nScrollCode: the horizontal code in the low byte, the vertical in the
  // high byte (0xFF: that direction does not scroll).
  virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
  virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
  void OnSize(UINT nType, int cx, int cy);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()

  int m_nMapMode = MM_TEXT;
  CSize m_totalLog{0, 0};
  CSize m_pageDev{0, 0};
  CSize m_lineDev{0, 0};

 private:
  // The furthest the position goes in each direction.
  CSize ScrollLimit() const;
  void ScrollToDevicePosition(CPoint target);
};

class UIP_API CFormView : public CScrollView {
  DECLARE_DYNAMIC(CFormView)

 public:
  explicit CFormView(UINT nIDTemplate);
  explicit CFormView(LPCWSTR lpszTemplateName);

  // Makes the view from its template (an RT_DIALOG resource) as a child of
  // the parent: WS_CHILD put in and WS_POPUP, the caption and the frame
  // taken out of the template's style. OnInitDialog runs while it is made;
  // then the view takes the id and the rectangle and scrolls the template's
  // size, and shows when dwStyle has WS_VISIBLE. The class and window names
  // are the template's. FALSE when the template cannot be found or made.
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, void* pContext = nullptr) override;
  // The frames above it first (their accelerators), then the keys and the
  // mouse of the view and its controls through IsDialogMessageW.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Exchanges the data into the controls (UpdateData(FALSE)), then the
  // view's own first update.
  void OnInitialUpdate() override;

  // The template's name (an integer resource for an id).
  LPCWSTR m_lpszTemplateName = nullptr;

 protected:
  // WM_INITDIALOG, while the view is made; here TRUE.
  virtual BOOL OnInitDialog();
  // A form view draws nothing: its controls do.
  void OnDraw(CDC* pDC) override;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strTemplateName;
};
