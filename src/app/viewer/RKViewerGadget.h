#pragma once
// CRKViewerGadget: a small overlay that a viewer image window
// (RKViewerImageWnd.h) draws over its image: a histogram, an info text,
// the file name, a camera dashboard or a collections bar. A gadget is an
// object of the image window, not a window: the window creates it through
// its layout, hands it its messages, idle updates and application events,
// asks it to draw itself on each frame and deletes it.
//
// This is the face the image window sees; the gadget kinds live in
// RKViewerGadget<Kind>.h. The defaults answer as a gadget that takes
// nothing and draws nothing.
//
// Threads: each gadget runs a hover thread for its whole life that looks
// every 50 ms whether the pointer lies in the gadget's rectangle. That
// thread reads only the cursor, the owner's handle and a copy of the
// rectangle kept under a lock (PublishHoverRect); a change it sees is
// posted to the owner as the registered message HoverMessage (wParam the
// gadget's id, lParam 1 entered, 0 left), and the owner hands it back
// through OnHoverChanged. Enter, leave, every repaint and everything else
// run on the owner's user-interface thread. StopThread wakes the thread at
// once and joins it; nothing the thread uses goes before it has ended.
//
// Error rule: nothing here throws; a gadget that fails to read its data
// draws without it; an exception in the hover thread ends that thread
// (logged, source "RKViewerGadget"), the gadget still drawing and taking
// messages.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/AfxMt.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CDC;
class CRKDXWnd;
class VXPIP;
struct SAppEvent;

class CRKViewerGadget {
 public:
  enum EId : int { eHistogram = 101, eTextOverlay = 102, eCollections = 103, eDashboard = 104, eFileName = 105 };
  static constexpr DWORD kHoverPollMs = 50;
  // The drop shadow: offset of the shape, the margin it adds to the
  // rectangle, and its alpha.
  static constexpr int kShadowDx = 6, kShadowDy = 14, kShadowMarginX = 14, kShadowMarginY = 16;
  static constexpr BYTE kShadowAlpha = 192;

  // "CRKViewerGadgetMsg": the hover thread's notice to the owner.
  static UINT HoverMessage();

  // Starts the hover thread over the owner's window (none without one).
  CRKViewerGadget(CWnd* owner, int id);
  virtual ~CRKViewerGadget();
  CRKViewerGadget(const CRKViewerGadget&) = delete;
  CRKViewerGadget& operator=(const CRKViewerGadget&) = delete;

  // The preferred size; 0 in a coordinate leaves it to the layout.
  virtual void GetSize(CSize& size) { size = CSize(0, 0); }
  virtual void SetOpacity(BYTE opacity) { m_opacity = opacity; }
  // The owner's client rectangle the gadget covers.
  virtual void GetRect(CRect& rect) { rect.SetRectEmpty(); }
  virtual void SetPos(int x, int y) { (void)x, (void)y; }
  virtual void SetSize(int cx, int cy) { (void)cx, (void)cy; }
  virtual void SetVisible(bool visible) { m_visible = visible; }
  virtual bool IsVisible() const { return m_visible; }
  // Reads the data of the owner's current file again and repaints.
  virtual void Update() {}
  // True when the gadget took the message (the window stops it then); a
  // hidden gadget takes none, so clicks reach the image.
  virtual bool OnMessage(MSG* msg);
  virtual bool OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
    (void)wParam, (void)lParam;
    return false;
  }
  virtual void OnAppEvent(const SAppEvent& event) { (void)event; }
  virtual void OnMouseEnter(int x, int y) { (void)x, (void)y; }
  virtual void OnMouseLeave() {}
  virtual void OnMouseMove(int x, int y) { (void)x, (void)y; }
  virtual void OnMouseWheel(WPARAM wParam, LPARAM lParam) { (void)wParam, (void)lParam; }
  // The button handlers take the message's flags and the client point.
  virtual void OnLButtonDown(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnLButtonUp(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnLButtonDblClk(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnRButtonDown(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnRButtonUp(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnRButtonDblClk(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnMButtonDown(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnMButtonUp(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnMButtonDblClk(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnXButtonDown(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnXButtonUp(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnXButtonDblClk(UINT flags, int x, int y) { (void)flags, (void)x, (void)y; }
  virtual void OnCancelMode() {}
  // Ends the hover thread (joined) and drops the shadow; the window calls
  // it before deleting the gadget. Again: nothing more.
  virtual void StopThread();
  virtual bool IsThreadStopped() const;
  // image: a black picture of (r - l + 32) x (b - t + 32) whose alpha is a
  // blurred w x h rectangle at (dx, dy).
  virtual void CreateShadow(int left, int top, int right, int bottom, int dx, int dy, VXPIP& image);
  virtual void Draw(CDC* dc) = 0;

  // UI thread: the hover thread's notice. The flag follows, then enter
  // (with the pointer's client point) or leave.
  void OnHoverChanged(bool hovered);
  bool IsHovered() const { return m_hovered; }
  // UI thread: the hover thread tests GetRect from now on; the window calls
  // it after each placing.
  void PublishHoverRect();

  int GetID() const { return m_id; }
  BYTE GetOpacity() const { return m_opacity; }
  CWnd* GetOwner() const { return m_owner; }
  bool TakesOutsideMessages() const { return m_takesOutside; }
  bool HasShadow() const { return m_hasShadow; }
  // The hover thread's polling rounds so far, and the round in which it
  // posted its last notice (0: none).
  unsigned HoverRoundsForTesting() const { return m_rounds.load(); }
  unsigned NoticeRoundForTesting() const { return m_noticeRound.load(); }

 protected:
  // The owner invalidates the gadget's rectangle (erasing), painted with the
  // window's next frame; the picture a gadget keeps is drawn anew then.
  void Repaint();
  // The owner as the image window it is (null for another window).
  CRKDXWnd* ImageOwner() const;
  // The file the owner shows (0: none).
  UINT OwnerFileId() const;
  // The owner's client size (0 x 0 without a window).
  CSize OwnerClientSize() const;
  // The shadow (when there is one) at alpha 192, then the kept picture at
  // the alpha, both with their top-left corner at the point. Each is made a
  // bitmap of the DC once, after it changed, so a frame only blends.
  void BlendWithShadow(CDC* dc, CPoint at, BYTE alpha);
  // The kept picture was drawn anew (its bitmap follows at the next blend).
  void PictureDrawn();
  // The shadow made again for the rectangle, when the gadget has one.
  void RenewShadow(const CRect& rect);

  CWnd* m_owner;  // not owned
  int m_id;
  bool m_visible = false;
  BYTE m_opacity = 255;
  bool m_takesOutside = false;
  bool m_hasShadow = false;
  std::unique_ptr<VXPIP> m_shadowImage;
  // The gadget's drawn picture, kept between frames until Repaint (or a
  // new size) asks for it again: a frame only blends it.
  std::unique_ptr<VXPIP> m_picture;
  bool m_pictureStale = true;

 private:
  // The picture or the shadow as a bitmap of the DC, made again when stale.
  struct SKeptBitmap {
    CBitmap bitmap;
    bool stale = true;
  };
  static void BlendKept(CDC* dc, const VXPIP& picture, SKeptBitmap& kept, CPoint at, BYTE alpha);
  SKeptBitmap m_pictureBitmap, m_shadowBitmap;

 protected:

 private:
  void HoverLoop(HWND owner);
  // One polling round on the hover thread.
  void CheckHover(HWND owner);
  void DispatchButton(UINT message, UINT flags, int x, int y);

  bool m_hovered = false;  // UI thread
  CEvent m_stop{FALSE, TRUE};
  CEvent m_ended{TRUE, TRUE};
  std::thread m_thread;
  mutable std::mutex m_rectLock;
  CRect m_hoverRect;               // under m_rectLock
  bool m_threadHovered = false;    // hover thread
  std::atomic<unsigned> m_rounds{0}, m_noticeRound{0};
};
