// CRKViewerGadget: the hover thread and its hand-over to the owner's
// thread, message routing, the drop shadow and blending. The gadget kinds
// are in RKViewerGadget<Kind>.cpp.
#include "src/app/viewer/RKViewerGadget.h"

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "gdi/WindowPaint.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKDXWnd.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kGadgetSource = u"RKViewerGadget";
constexpr COLORREF kGadgetBlack{0x000000}, kGadgetWhite{0xFFFFFF};
// The shadow picture's border beyond the shape, and the blur's radius.
constexpr int kGadgetShadowBorder = 32;
constexpr double kGadgetShadowBlur = 8;

}  // namespace

UINT CRKViewerGadget::HoverMessage() {
  // The system gives the same number for the same string, and the static keeps it, so one
  // registration serves every gadget.
  static const UINT message = ::RegisterWindowMessageW(u"CRKViewerGadgetMsg");
  return message;
}

// The thread starts in the body, when all members of this class exist but the derived gadget does
// not yet. It therefore must call no virtual method, and tests the published rectangle instead of
// GetRect.
CRKViewerGadget::CRKViewerGadget(CWnd* owner, int id) : m_owner(owner), m_id(id) {
  HoverMessage();
  const HWND window = owner ? owner->GetSafeHwnd() : nullptr;
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  // Both events are manual-reset: a stop stays raised once set, and IsThreadStopped can test the
  // end again and again without using it up.
  m_ended.SetEvent();
  m_stop.ResetEvent();
  // The thread gets what it reads by value: the owner's handle and the log.
  m_thread = std::thread([this, window, log] {
    plat::SetThreadName(u"RKViewerGadget");
    // An exception that left the thread's function would end the whole process.
    try {
      HoverLoop(window);
    } catch (...) {
      if (log) log->AddCurrentException(__LINE__, kGadgetSource);
    }
    m_ended.SetEvent();
  });
}

// A std::thread destroyed while joinable ends the process, so the join is made sure of here; after
// an earlier StopThread there is nothing left to join.
CRKViewerGadget::~CRKViewerGadget() { CRKViewerGadget::StopThread(); }

void CRKViewerGadget::HoverLoop(HWND owner) {
  m_ended.ResetEvent();
  while (owner && ::IsWindow(owner)) {
    // The wait is both the polling interval and the stop signal, so a stop does not have to sit
    // out the 50 ms.
    if (::WaitForSingleObject(m_stop, kHoverPollMs) == WAIT_OBJECT_0) return;
    CheckHover(owner);
  }
}

void CRKViewerGadget::CheckHover(HWND owner) {
  const unsigned round = ++m_rounds;
  POINT point{};
  // A round that can't read the pointer keeps the last known state and posts nothing.
  if (!::GetCursorPos(&point) || !::ScreenToClient(owner, &point)) return;
  bool inside;
  {
    std::lock_guard<std::mutex> guard(m_rectLock);
    inside = m_hoverRect.PtInRect(CPoint(point.x, point.y)) != FALSE;
  }
  // Only a change is posted: a pointer resting inside for two seconds takes about 40 rounds but
  // sends one message.
  if (inside == m_threadHovered) return;
  m_threadHovered = inside;
  m_noticeRound = round;
  ::PostMessageW(owner, HoverMessage(), WPARAM(m_id), LPARAM(inside ? 1 : 0));
}

void CRKViewerGadget::StopThread() {
  m_stop.SetEvent();
  // The thread waits on nothing but the stop event: it ends at once.
  if (m_thread.joinable()) m_thread.join();
  m_shadowImage.reset();
}

bool CRKViewerGadget::IsThreadStopped() const { return ::WaitForSingleObject(m_ended, 0) == WAIT_OBJECT_0; }

void CRKViewerGadget::PublishHoverRect() {
  CRect rect;
  // The virtual call is made before the lock is taken, so no gadget's own code runs under it and
  // the hover thread waits only for the copy.
  GetRect(rect);
  std::lock_guard<std::mutex> guard(m_rectLock);
  m_hoverRect = rect;
}

void CRKViewerGadget::OnHoverChanged(bool hovered) {
  if (hovered == m_hovered) return;
  // The flag changes before the handler runs, so a handler or a paint that asks IsHovered gets the
  // new state.
  m_hovered = hovered;
  if (!hovered) {
    OnMouseLeave();
    return;
  }
  // The pointer is read afresh, as it may have moved since the notice was posted.
  POINT point{};
  ::GetCursorPos(&point);
  if (m_owner && m_owner->GetSafeHwnd()) ::ScreenToClient(m_owner->GetSafeHwnd(), &point);
  OnMouseEnter(point.x, point.y);
}

// ---- messages

bool CRKViewerGadget::OnMessage(MSG* msg) {
  if (!msg || !m_visible) return false;
  POINT point = msg->pt;
  if (m_owner && m_owner->GetSafeHwnd()) ::ScreenToClient(m_owner->GetSafeHwnd(), &point);
  CRect rect;
  GetRect(rect);
  const bool inside = rect.PtInRect(CPoint(point.x, point.y)) != FALSE;
  // A gadget that takes outside messages has its handlers called for points beyond its rectangle,
  // yet the answer below stays "inside", so the window still gets those messages.
  const bool take = inside || m_takesOutside;
  const UINT message = msg->message;
  if (message == WM_CANCELMODE) {
    OnCancelMode();
    return false;
  }
  if (message == WM_MOUSEMOVE) {
    if (take) OnMouseMove(point.x, point.y);
    return false;
  }
  // Two ranges are needed because WM_MOUSEWHEEL lies between the middle and the X button messages.
  if ((message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
      (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK)) {
    if (take) DispatchButton(message, UINT(msg->wParam), point.x, point.y);
    return inside;
  }
  if (message == WM_MOUSEWHEEL) {
    if (take) OnMouseWheel(msg->wParam, msg->lParam);
    return inside;
  }
  return false;
}

void CRKViewerGadget::DispatchButton(UINT message, UINT flags, int x, int y) {
  switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(flags, x, y); break;
    case WM_LBUTTONUP: OnLButtonUp(flags, x, y); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, x, y); break;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, x, y); break;
    case WM_RBUTTONUP: OnRButtonUp(flags, x, y); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, x, y); break;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, x, y); break;
    case WM_MBUTTONUP: OnMButtonUp(flags, x, y); break;
    case WM_MBUTTONDBLCLK: OnMButtonDblClk(flags, x, y); break;
    case WM_XBUTTONDOWN: OnXButtonDown(flags, x, y); break;
    case WM_XBUTTONUP: OnXButtonUp(flags, x, y); break;
    case WM_XBUTTONDBLCLK: OnXButtonDblClk(flags, x, y); break;
    default: break;
  }
}

// ---- painting

void CRKViewerGadget::Repaint() {
  // Set before the window test, so a gadget without a window yet still draws anew later.
  m_pictureStale = true;
  const HWND owner = m_owner ? m_owner->GetSafeHwnd() : nullptr;
  if (!owner) return;
  CRect rect;
  GetRect(rect);
  // Only invalidated: nothing waits for the paint any more, and the gadgets
  // a file change updates together come in one frame.
  ::InvalidateRect(owner, &rect, TRUE);
}

CRKDXWnd* CRKViewerGadget::ImageOwner() const { return dynamic_cast<CRKDXWnd*>(m_owner); }

UINT CRKViewerGadget::OwnerFileId() const {
  const CRKDXWnd* owner = ImageOwner();
  return owner ? owner->GetCurrentId() : 0;
}

CSize CRKViewerGadget::OwnerClientSize() const {
  CRect client;
  if (m_owner && m_owner->GetSafeHwnd()) m_owner->GetClientRect(&client);
  return CSize(client.Width(), client.Height());
}

void CRKViewerGadget::CreateShadow(int left, int top, int right, int bottom, int dx, int dy, VXPIP& image) {
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  VXPIP shape;
  // For a 200 x 100 shape at offset 6, 14 the picture is 232 x 132: the shape covers x 6 to 206
  // and y 14 to 114, which leaves 26 columns at the right and 18 rows below for the blur.
  if (!shape.Create(w + kGadgetShadowBorder, h + kGadgetShadowBorder, 24, kGadgetWhite)) return;
  {
    CClientDC reference(m_owner && m_owner->GetSafeHwnd() ? m_owner : nullptr);
    VXPIPDC dc(&shape, &reference, true);
    dc.FillSolidRect(dx, dy, w, h, kGadgetBlack);
    dc.Flush(false);
  }
  shape.GaussianBlur(kGadgetShadowBlur);
  shape.GrayScale();
  // Dark where the shape is: the grey values inverted are the shadow's alpha.
  VXBlob mask;
  if (!shape.GetImage16(mask) || !shape.InvertAlphaMask(mask)) return;
  if (!image.Create(w + kGadgetShadowBorder, h + kGadgetShadowBorder, 24, kGadgetBlack)) return;
  image.Fill(kGadgetBlack);
  image.SetAlphaMask(mask);
  // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha.
  image.SetPreMultiplyAlpha(true);
}

void CRKViewerGadget::RenewShadow(const CRect& rect) {
  if (!m_hasShadow) return;
  m_shadowBitmap.stale = true;
  auto shadow = std::make_unique<VXPIP>();
  CreateShadow(rect.left, rect.top, rect.right, rect.bottom, kShadowDx, kShadowDy, *shadow);
  // When no shadow could be made the pointer is null, and BlendWithShadow then draws the picture
  // alone.
  m_shadowImage = shadow->HasImage() ? std::move(shadow) : nullptr;
}

void CRKViewerGadget::PictureDrawn() {
  m_pictureStale = false;
  m_pictureBitmap.stale = true;
}

void CRKViewerGadget::BlendKept(CDC* dc, const VXPIP& picture, SKeptBitmap& kept, CPoint at, BYTE alpha) {
  if (kept.stale) {
    kept.bitmap.DeleteObject();
    // If the bitmap can't be made it stays stale: this frame uses the picture's own blending
    // below, and the next one tries again.
    kept.stale = !picture.GetBitmap(kept.bitmap, dc, 0);
  }
  CDC memory;
  CBitmap* old = !kept.stale && memory.CreateCompatibleDC(dc) ? memory.SelectObject(&kept.bitmap) : nullptr;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  if (old && ::AlphaBlend(dc->GetSafeHdc(), at.x, at.y, picture.Width(), picture.Height(), memory.GetSafeHdc(), 0, 0,
                          picture.Width(), picture.Height(), blend)) {
    // The bitmap has to leave the memory DC, since GDI will not delete a bitmap that is still
    // selected when it is next renewed.
    memory.SelectObject(old);
    return;
  }
  if (old) memory.SelectObject(old);
  picture.AlphaBlend(dc, at.x, at.y, alpha, true);
}

void CRKViewerGadget::BlendWithShadow(CDC* dc, CPoint at, BYTE alpha) {
  if (!dc || !m_picture || !m_picture->HasImage()) return;
  // The shadow goes first so that the picture covers it; its alpha is fixed and does not follow
  // the gadget's opacity.
  if (m_hasShadow && m_shadowImage) BlendKept(dc, *m_shadowImage, m_shadowBitmap, at, kShadowAlpha);
  BlendKept(dc, *m_picture, m_pictureBitmap, at, alpha);
}
