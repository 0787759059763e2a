#pragma once
// The image window's gadgets: small panels the window paints over its image
// (they are not windows). The window owns them, places them, draws them at
// the end of every paint and hands them its mouse messages through
// RelayEvent; everything but hover tracking runs on the window's thread.
//
// Each gadget has a thread of its own that wakes every 50 ms and keeps
// m_bHover (and the navigator's drag) up to date. The thread reads only the
// cursor, the window's handle and the rectangle the window's thread last
// published, and only invalidates; hover and drag flags are atomics. A
// gadget's destruction waits until its thread has ended (it wakes every
// 50 ms, so this is prompt): nothing the thread reads is freed under it.
// Each final class stops the thread in its own destructor, before its
// members (and its overrides of OnTick) are gone.
//
// The navigator, histogram and text overlay live in VXPIPWndGadget.cpp and
// VXPIPWndGadgetHistogram.cpp. Error rule: nothing throws out of a gadget;
// a gadget without a window or a picture draws nothing.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/VXBlob.h"
#include "gdi/AfxGdi.h"
#include "gui/RKGuiExport.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPIPWnd;
class VXPIPWndGadget;

// What a gadget sends its window with "VXGadgetMsg" (wParam the gadget id,
// lParam this record, sent). Code 1: scroll so that x, y of the scaled image
// is the view's origin.
struct SGadgetMsgParams {
  VXPIPWndGadget* sender = nullptr;
  UINT id = 0;
  int code = 0;
  int x = 0;
  int y = 0;
  CString text;
  int value = 0;
};

class RKGUI_API VXPIPWndGadget {
 public:
  static constexpr DWORD kTickMs = 50;
  static constexpr int kScrollCode = 1;

  VXPIPWndGadget(VXPIPWnd* pWnd, UINT id);
  virtual ~VXPIPWndGadget();
  VXPIPWndGadget(const VXPIPWndGadget&) = delete;
  VXPIPWndGadget& operator=(const VXPIPWndGadget&) = delete;

  virtual CRect GetRect() const { return CRect(); }
  virtual void SetPosition(int, int) {}
  virtual void SetSize(int, int) {}
  virtual void Show(bool bShow) { m_bVisible = bShow; }
  virtual bool IsVisible() const { return m_bVisible; }
  virtual void Refresh() {}
  virtual HCURSOR GetCursor() const { return nullptr; }
  virtual bool OnIdleUpdate(WPARAM, LPARAM) { return false; }
  // Called on the gadget's thread when hover changes.
  virtual void OnMouseEnter(int, int) {}
  virtual void OnMouseLeave() {}
  virtual void OnMouseMove(int, int) {}
  virtual void OnMouseWheel(WPARAM, LPARAM) {}
  virtual void OnLButtonDown(UINT, int, int) {}
  virtual void OnLButtonUp(UINT, int, int) {}
  virtual void OnLButtonDblClk(UINT, int, int) {}
  virtual void OnRButtonDown(UINT, int, int) {}
  virtual void OnRButtonUp(UINT, int, int) {}
  virtual void OnRButtonDblClk(UINT, int, int) {}
  virtual void OnMButtonDown(UINT, int, int) {}
  virtual void OnMButtonUp(UINT, int, int) {}
  virtual void OnMButtonDblClk(UINT, int, int) {}
  virtual void OnXButtonDown(UINT, int, int) {}
  virtual void OnXButtonUp(UINT, int, int) {}
  virtual void OnXButtonDblClk(UINT, int, int) {}
  virtual void OnCancelMode() {}
  // Asks the thread to end and waits up to the time for it; true when it
  // had ended in time (or never ran).
  virtual bool StopThread(DWORD milliseconds);
  // Hover tracking, on the gadget's thread.
  virtual void OnTick();
  virtual void Draw(CDC* pDC) = 0;

  // The window's mouse message: true when the gadget took it (a click on a
  // visible gadget; a move never). A hidden gadget takes nothing.
  bool RelayEvent(const MSG* pMsg);
  UINT ID() const { return m_nID; }
  bool IsHover() const { return m_bHover.load(); }
  // The gadget's thread is running.
  bool ThreadRunning() const;

 protected:
  // Ends the thread and waits for it without a limit; every final class
  // calls it first in its destructor.
  void EndThread();
  // Copies GetRect for the thread; called after every move or resize.
  void PublishRect();
  CRect PublishedRect() const;
  // A panel's rectangle with the room right and below it for its shadow.
  static CRect WithShadowRoom(const CRect& rect);
  // Invalidates the rectangle in the window; any thread.
  void InvalidateInWnd(const CRect& rect) const;
  // The window exists (any thread).
  bool WndAlive() const;
  // The screen cursor in the window's client coordinates (any thread).
  bool CursorInClient(CPoint& point) const;

  VXPIPWnd* m_pWnd;
  HWND m_hWndOwner = nullptr;
  UINT m_nID;
  MSG m_LastMsg{};
  bool m_bVisible = false;
  std::atomic<bool> m_bHover{false};
  bool m_bReceiveOutside = false;

 private:
  void ThreadLoop();

  mutable std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_bStop = false;
  bool m_bFinished = true;
  CRect m_PublishedRect;
  std::thread m_Thread;
};

class RKGUI_API VXPIPWndGadgetNavigator : public VXPIPWndGadget {
 public:
  static constexpr COLORREF kFrameLight = COLORREF(0xDCDCDC);
  static constexpr COLORREF kFrameDark = COLORREF(0x808080);
  static constexpr COLORREF kHoverFrame = COLORREF(0x000080);
  static constexpr int kIdleAlpha = 96;

  VXPIPWndGadgetNavigator(VXPIPWnd* pWnd, UINT id);
  ~VXPIPWndGadgetNavigator() override;

  CRect GetRect() const override;
  void SetPosition(int x, int y) override;
  void SetSize(int cx, int cy) override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseMove(int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnTick() override;
  void Draw(CDC* pDC) override;

  bool IsDragging() const { return m_bDragging.load(); }
  // The view frame in thumbnail coordinates (for the thumbnail bw x bh).
  CRect ViewFrame(int bw, int bh) const;

  COLORREF m_ViewColor = COLORREF(0x0000FF);

 private:
  // Sends code 1 so that the clicked spot (client point) comes to the
  // middle of the view.
  void ScrollTo(int x, int y);

  CRect m_Rect;
  std::atomic<bool> m_bDragging{false};
};

class RKGUI_API VXPIPWndGadgetHistogram : public VXPIPWndGadget {
 public:
  static constexpr COLORREF kInnerFrame = COLORREF(0x000080);
  static constexpr COLORREF kBackground = COLORREF(0x202020);
  static constexpr COLORREF kText = COLORREF(0xDCDCDC);
  static constexpr COLORREF kChannelColors[4] = {COLORREF(0xC0C0C0), COLORREF(0x0000FF), COLORREF(0x00FF00), COLORREF(0xFF0000)};
  static constexpr int kMinWidth = 264;
  static constexpr int kMinHeight = 50;
  // m_nFlags: draw the luminance curve, draw the three colour curves.
  static constexpr int kLuminance = 1;
  static constexpr int kColors = 2;

  VXPIPWndGadgetHistogram(VXPIPWnd* pWnd, UINT id);
  ~VXPIPWndGadgetHistogram() override;

  CRect GetRect() const override;
  void SetPosition(int x, int y) override;
  void SetSize(int cx, int cy) override;
  void Refresh() override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseMove(int x, int y) override;
  void Draw(CDC* pDC) override;

  const CRect& Rect() const { return m_Rect; }
  const CRect& InnerRect() const { return m_InnerRect; }
  int MarkerX() const { return m_nMarkerX; }
  COLORREF PixelColor() const { return m_PixelColor; }
  double Max() const { return m_dMax; }
  // The count of bin k of the channel (0 luminance, 1 red, 2 green, 3 blue).
  UINT Count(int channel, int k) const;

  int m_nFlags = kLuminance | kColors;
  double m_dMax = 0.0;

 private:
  // The height of the pixel-information row.
  static int InfoRowHeight();
  void PlaceInner();
  void DrawCurves(CDC* dc, const CRect& inner);
  void DrawPixelInfo(CDC* dc, int width);

  CRect m_Rect{0, 0, kMinWidth, 100};
  CRect m_InnerRect;
  // Luminance, red, green, blue: 256 counts each.
  VXBlob m_Counts[4];
  int m_nMarkerX = -1;
  COLORREF m_PixelColor = COLORREF(0);
};

class RKGUI_API VXPIPWndGadgetTextOverlay : public VXPIPWndGadget {
 public:
  static constexpr int kEmptyHeight = 36;
  static constexpr int kTextHeight = 24;
  static const char16_t kPlaceholder[];

  VXPIPWndGadgetTextOverlay(VXPIPWnd* pWnd, UINT id);
  ~VXPIPWndGadgetTextOverlay() override;

  CRect GetRect() const override { return m_Rect; }
  void SetPosition(int x, int y) override;
  void SetSize(int cx, int cy) override;
  void Refresh() override;
  void Draw(CDC* pDC) override;
  void SetText(const CString& text, bool bRedraw);
  const CString& Text() const { return m_Text; }

  CRect m_Margins;
  COLORREF m_TextColor = COLORREF(0xFFFFFF);
  COLORREF m_BackColor = COLORREF(0);
  BYTE m_nBackAlpha = 0;
  BYTE m_nAlpha = 255;

 private:
  CString m_Text;
  CRect m_Rect;
};
