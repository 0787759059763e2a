/*
 * Keeps a four-point crop frame in display-image pixels, paints it over the picture and lets the
 * mouse resize, move, swap or apply it. RelayEvent turns messages into a drag: BeginDrag copies
 * the committed points to a working set, Drag recomputes that set from the committed one, and
 * EndDrag copies it back. Painting and handles read whichever set is current, while GetPoints and
 * the inside test read the committed one. A change of points must be followed by UpdateHandles,
 * which places the handles and, outside a drag, drops the cached shade that BuildOverlay remakes
 * at the next paint.
 */
#include "gui/VXPIPWndCrop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/RKPaintManager.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpCrop.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/MulDiv.h"

namespace {

// COLORREF is laid out 0x00BBGGRR, so this is red.
constexpr COLORREF kCropOutline = COLORREF(0x0000FF);
constexpr COLORREF kCropGuides = COLORREF(0xC0C0C0);
constexpr COLORREF kCropHandleFace = COLORREF(0xDCDCDC);
constexpr COLORREF kCropHandleLight = COLORREF(0xFFFFFF);
constexpr COLORREF kCropHandleShadow = COLORREF(0x808080);

// A dotted line of one pixel, both ends included: every second pixel.
void CropDottedLine(CDC* pDC, CPoint a, CPoint b, COLORREF color) {
  const int dx = std::abs(static_cast<int>(b.x - a.x)), dy = std::abs(static_cast<int>(b.y - a.y));
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx - dy, x = a.x, y = a.y;
  // Bresenham's walk in whole pixels; err decides whether x, y or both step. The end test follows
  // the drawing, so a line with a == b still paints its one pixel.
  for (int i = 0;; ++i) {
    if (i % 2 == 0) pDC->FillSolidRect(x, y, 1, 1, color);
    if (x == b.x && y == b.y) return;
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// Every point scaled about the fixed point by (1 + ax, 1 + ay) from its
// committed place, truncated.
CPoint CropScaled(CPoint c, CPoint f, double ax, double ay) {
  // The fixed point maps to itself. With f.x = 100, c.x = 0 and ax = 0.5 the result is 100 - 150 =
  // -50.
  return CPoint(static_cast<int>(f.x + (c.x - f.x) * (1 + ax)), static_cast<int>(f.y + (c.y - f.y) * (1 + ay)));
}

}  // namespace

VXPIPWndCrop::VXPIPWndCrop(VXPIPWnd* pWnd, VXRPOpCrop* pCropOp)
    : m_pWnd(pWnd), m_pCropOp(pCropOp) {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  m_nHandleSize = std::max(10, metrics ? static_cast<int>(metrics->tmHeight) / 2 : 0);
  // An even size gives HandleRect an exact half. A font height of 26 gives 13, raised to 14.
  if (m_nHandleSize % 2) ++m_nHandleSize;
  m_Overlay.image = new VXPIP;
  DropOverlay();
  Reset();
}

// The overlay image is the one object owned here; the window and the crop operation are borrowed
// pointers.
VXPIPWndCrop::~VXPIPWndCrop() { delete m_Overlay.image; }

const CPoint* VXPIPWndCrop::GetPoints(int& count) const {
  count = 4;
  // Points into this object, clockwise from the top-left. Movement in a drag shows up here once
  // EndDrag has committed it.
  return m_Committed;
}

double VXPIPWndCrop::LockedRatio() const {
  if (!m_pCropOp || !m_pCropOp->m_nKeepAspect) return 0.0;
  // The max keeps a height of 0 from dividing by zero; 3 by 0 counts as 3 by 1.
  const double r = static_cast<double>(m_pCropOp->m_nAspectWidth) / std::max(m_pCropOp->m_nAspectHeight, 1);
  return r > 0.0 ? r : 0.0;
}

void VXPIPWndCrop::Reset() {
  const VXPIP* display = m_pWnd ? m_pWnd->PIP() : nullptr;
  // Without an image both sides are 0 and the four points fall together at the origin.
  const int W = display && display->HasImage() ? display->Width() : 0;
  const int H = display && display->HasImage() ? display->Height() : 0;
  int w = W, h = H;
  if (const double r = LockedRatio(); r > 0.0 && W > 0 && H > 0) {
    if (H > W) {
      // t is the height that the full width needs at this ratio, kept at 1 or more because MulDiv
      // divides by it. For a 600 x 800 image at ratio 1.5, t is 400, which fits, so the frame is
      // 600 x 400. At ratio 0.5, t is 1200, so the width shrinks to 800 * 600 / 1200 = 400 and the
      // height is 800.
      const int t = std::max(1, static_cast<int>(W / r));
      w = ::MulDiv(W, t, W) < H ? W : ::MulDiv(H, W, t);
      h = static_cast<int>(w / r);
    } else {
      const int t = std::max(1, static_cast<int>(H / r));
      h = ::MulDiv(W, H, t) < H ? ::MulDiv(W, H, t) : H;
      w = static_cast<int>(h / r);
    }
  }
  m_Committed[0] = CPoint(0, 0);
  m_Committed[1] = CPoint(w, 0);
  m_Committed[2] = CPoint(w, h);
  m_Committed[3] = CPoint(0, h);
  UpdateHandles();
}

void VXPIPWndCrop::UpdateHandles() {
  const CPoint* p = Current();
  for (int i = 0; i < 4; ++i) {
    const CPoint a = p[i], b = p[(i + 1) % 4];
    // Even slots hold corners and odd slots the middle of the edge that follows, which makes the
    // index equal to the EHit code.
    m_Handles[2 * i] = a;
    m_Handles[2 * i + 1] = CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  // The swap button keeps its client distance from the corner at every zoom.
  const double scale = m_pWnd ? m_pWnd->ViewScale() : 1.0;
  // Dividing by the scale turns client pixels into frame units: 64 at scale 0.5, 16 at scale 2.
  const int offset = static_cast<int>(std::lround(kSwapOffset / scale));
  m_Handles[8] = CPoint(p[2].x - offset, p[2].y - offset);
  // The cache test in BuildOverlay does not compare frame points, so moved points must drop the
  // shade here. During a drag it is kept, which spares a rebuild per mouse move; the outline
  // follows the mouse and the shade catches up on release.
  if (!m_bDragging) DropOverlay();
}

void VXPIPWndCrop::DropOverlay() {
  m_Overlay.scale = 0.0;
  m_Overlay.originX = -1;
  m_Overlay.originY = -1;
  // Unload empties the image but keeps the object, which BuildOverlay dereferences without a null
  // test.
  if (m_Overlay.image) m_Overlay.image->Unload();
}

void VXPIPWndCrop::SetQuadForTesting(const CPoint (&quad)[4]) {
  std::copy(std::begin(quad), std::end(quad), std::begin(m_Committed));
  UpdateHandles();
}

bool VXPIPWndCrop::OverlayCached() const { return m_Overlay.image && m_Overlay.image->HasImage(); }

CRect VXPIPWndCrop::HandleRect(int index) const {
  if (index < 0 || index > HitSwap || !m_pWnd) return CRect();
  const CPoint c = m_pWnd->ImageToClient(m_Handles[index]);
  if (index == HitSwap) return CRect(c.x - 11, c.y - 11, c.x + 12, c.y + 12);
  const int d = m_nHandleSize / 2;
  // An odd-sized square centred on the point: size 10 gives d = 5 and spans c - 4 to c + 4, nine
  // pixels, as the right and bottom edges are exclusive.
  return CRect(c.x - d + 1, c.y - d + 1, c.x + d, c.y + d);
}

int VXPIPWndCrop::HitTest(CPoint client) const {
  // Handles come before the inside test because they overlap the frame. Where rectangles overlap
  // the lowest index wins, so on a small frame a corner handle beats the swap button.
  for (int i = 0; i <= HitSwap; ++i)
    if (HandleRect(i).PtInRect(client)) return i;
  return IsInside(client) ? HitInside : HitNone;
}

bool VXPIPWndCrop::IsInside(CPoint client) const {
  if (!m_pWnd) return false;
  const CPoint f = m_pWnd->ClientToImage(client);
  const CPoint* p = m_Committed;
  for (int i = 0; i < 4; ++i) {
    const CPoint a = p[i], b = p[(i + 1) % 4];
    // Cross product of the edge and the point, relying on clockwise order with y pointing down.
    // For the edge (0,0) to (10,0), a point at y = 5 gives -50 and y = -1 gives +10, which is
    // outside. A point on an edge gives 0 and counts as inside.
    const double side = static_cast<double>(a.x - b.x) * (f.y - a.y) + static_cast<double>(b.y - a.y) * (f.x - a.x);
    if (side > 0) return false;
  }
  return true;
}

void VXPIPWndCrop::Invalidate() {
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

// ---- painting

bool VXPIPWndCrop::BuildOverlay() {
  const CRect R = m_pWnd->RenderRect();
  if (R.IsRectEmpty()) return false;
  VXPIP& image = *m_Overlay.image;
  const double scale = m_pWnd->ViewScale();
  const CPoint origin = m_pWnd->ViewOrigin();
  if (image.HasImage() && image.Width() == R.Width() && image.Height() == R.Height() &&
      m_Overlay.originX == origin.x && m_Overlay.originY == origin.y && m_Overlay.scale == scale)
    return true;
  m_Overlay.scale = scale;
  m_Overlay.originX = origin.x;
  m_Overlay.originY = origin.y;
  // The mask: white (opaque) outside the frame, black (clear) inside.
  VXPIP mask;
  if (!mask.Create(R.Width(), R.Height(), 24, COLORREF(0))) return false;
  POINT q[4];
  for (int i = 0; i < 4; ++i) {
    const CPoint c = m_pWnd->ImageToClient(Current()[i]);
    // The mask starts at the render rectangle's corner, so client points are shifted by it.
    q[i] = POINT{c.x - R.left, c.y - R.top};
  }
  HDC hdc = mask.GetPIPDC();
  if (!hdc) return false;
  {
    CDC dc;
    dc.Attach(hdc);
    CRgn outside, frame;
    outside.CreateRectRgn(0, 0, R.Width(), R.Height());
    frame.CreatePolygonRgn(q, 4, ALTERNATE);
    // The whole rectangle less the frame polygon, which also works for a turned frame.
    outside.CombineRgn(&outside, &frame, RGN_DIFF);
    CBrush white(COLORREF(0xFFFFFF));
    dc.FillRgn(&outside, &white);
    // The DC belongs to the mask. Without Detach the CDC destructor would delete it before
    // ReleasePIPDC gets it back.
    dc.Detach();
  }
  if (!mask.ReleasePIPDC(hdc)) return false;
  VXBlob alpha;
  // One channel is enough, since the mask holds nothing but black and white.
  if (!mask.GetImageChannels(&alpha, nullptr, nullptr, nullptr)) return false;
  // The shade's colour where the mask is opaque, black (pre-multiplied
  // clear) inside.
  const COLORREF shade = m_pWnd->Config().cropShadeColor;
  VXBlob red, green, blue;
  red.Create(alpha.Size());
  green.Create(alpha.Size());
  blue.Create(alpha.Size());
  for (UINT i = 0; i < alpha.Size(); ++i) {
    const bool out = alpha.Buffer()[i] != 0;
    red.Buffer()[i] = out ? GetRValue(shade) : 0;
    green.Buffer()[i] = out ? GetGValue(shade) : 0;
    blue.Buffer()[i] = out ? GetBValue(shade) : 0;
  }
  if (!image.Create(R.Width(), R.Height(), 24, COLORREF(0)) ||
      !image.SetImageChannels(&red, &green, &blue, &alpha, true)) {
    // A half-built image must not stay behind, or HasImage would let it pass as cached.
    image.Unload();
    return false;
  }
  // The channels already fit this flag: alpha is 255 with the plain shade colour, or 0 with black.
  image.SetPreMultiplyAlpha(true);
  return true;
}

void VXPIPWndCrop::Paint(CDC* pDC) {
  if (!m_pWnd || !pDC) return;
  const CRect R = m_pWnd->RenderRect();
  // The strength is applied at each paint, while the shade colour is fixed in the cached image.
  // The shade goes first so that the lines, label and handles lie on top of it.
  if (BuildOverlay()) m_Overlay.image->AlphaBlend(pDC, R.left, R.top, m_pWnd->Config().cropShadeAlpha, true);
  CPoint q[4];
  for (int i = 0; i < 4; ++i) q[i] = m_pWnd->ImageToClient(Current()[i]);
  PaintOutline(pDC, q);
  if (m_bShowThirds && m_pCropOp && m_pCropOp->m_dFrameAngle == 0.0) {
    // Thirds are taken along the axes, hence the test for angle 0. The second line is measured
    // from the far side, so the rounding remainder lands in the middle: from 100 to 401 the lines
    // fall at 200 and 301.
    const int a = (q[1].x - q[0].x) / 3, c = (q[2].y - q[0].y) / 3;
    CropDottedLine(pDC, CPoint(q[0].x + a, q[0].y), CPoint(q[0].x + a, q[2].y), kCropGuides);
    CropDottedLine(pDC, CPoint(q[1].x - a, q[0].y), CPoint(q[1].x - a, q[2].y), kCropGuides);
    CropDottedLine(pDC, CPoint(q[0].x, q[0].y + c), CPoint(q[1].x, q[0].y + c), kCropGuides);
    CropDottedLine(pDC, CPoint(q[0].x, q[2].y - c), CPoint(q[1].x, q[2].y - c), kCropGuides);
  }
  if (m_bDragging) {
    CropDottedLine(pDC, CPoint(q[0].x, R.top), CPoint(q[0].x, R.bottom), kCropGuides);
    CropDottedLine(pDC, CPoint(q[1].x, 0), CPoint(q[1].x, R.bottom), kCropGuides);
    CropDottedLine(pDC, CPoint(0, q[0].y), CPoint(R.right, q[0].y), kCropGuides);
    CropDottedLine(pDC, CPoint(0, q[2].y), CPoint(R.right, q[2].y), kCropGuides);
  }
  PaintSizeLabel(pDC);
  PaintHandles(pDC);
}

void VXPIPWndCrop::PaintOutline(CDC* pDC, const CPoint (&q)[4]) {
  for (int i = 0; i < 4; ++i) CropDottedLine(pDC, q[i], q[(i + 1) % 4], kCropOutline);
}

void VXPIPWndCrop::PaintSizeLabel(CDC* pDC) {
  const CPoint* p = Current();
  // Bounding box of the quad in frame units, so the figures shown do not depend on the zoom.
  CRect box(p[0], p[0]);
  for (int i = 1; i < 4; ++i) {
    box.left = std::min(box.left, p[i].x);
    box.top = std::min(box.top, p[i].y);
    box.right = std::max(box.right, p[i].x);
    box.bottom = std::max(box.bottom, p[i].y);
  }
  CString text;
  text.Format(u"L:%d, T:%d, R:%d B:%d  %d x %d", static_cast<int>(box.left), static_cast<int>(box.top),
              static_cast<int>(box.right), static_cast<int>(box.bottom), static_cast<int>(box.Width()),
              static_cast<int>(box.Height()));
  CRect label(m_pWnd->ImageToClient(box.TopLeft()), m_pWnd->ImageToClient(box.BottomRight()));
  label.DeflateRect(4, 4);
  CRKPaintManager& paint = CRKPaintManager::Instance();
  CRect shadow = label;
  shadow.OffsetRect(1, 1);
  // Black text one pixel down and right, then white over it, keeps the label readable on light and
  // dark pictures.
  paint.DrawTextW(pDC, CRKPaintManager::FontNormal, shadow, text, COLORREF(0), DT_SINGLELINE);
  paint.DrawTextW(pDC, CRKPaintManager::FontNormal, label, text, COLORREF(0xFFFFFF), DT_SINGLELINE);
}

void VXPIPWndCrop::PaintHandles(CDC* pDC) {
  const CRect swap = HandleRect(HitSwap);
  CBrush face(kCropHandleFace);
  pDC->FillSolidRect(&swap, kCropHandleFace);
  pDC->FrameRect(&swap, &face);
  pDC->Draw3dRect(&swap, kCropHandleLight, kCropHandleShadow);
  for (int i = HitTopLeft; i <= HitLeft; ++i) {
    CRect r = HandleRect(i);
    pDC->FrameRect(&r, &face);
    // The bevel is drawn one pixel outside the rectangle that HitTest uses, and the middle stays
    // unfilled so the picture shows through.
    r.InflateRect(1, 1);
    pDC->Draw3dRect(&r, kCropHandleLight, kCropHandleShadow);
  }
}

// ---- the mouse

bool VXPIPWndCrop::RelayEvent(const tagMSG* pMsg) {
  // Messages for other windows pass on untouched. The message carries a screen position, converted
  // below on a local copy.
  if (!pMsg || !m_pWnd || pMsg->hwnd != m_pWnd->GetSafeHwnd()) return false;
  CPoint point = pMsg->pt;
  ::ScreenToClient(pMsg->hwnd, &point);
  switch (pMsg->message) {
    case WM_SIZE:
      // Returns false so that the window still handles its own resize.
      DropOverlay();
      return false;
    case WM_MOUSEMOVE: {
      if (!m_bDragging) {
        CRect client;
        m_pWnd->GetClientRect(&client);
        if (client.PtInRect(point)) SetCursorForHit();
        return false;
      }
      // Coalesced: only the last move waiting is applied.
      MSG later;
      // A skipped move loses nothing, because Drag measures from the start of the drag rather than
      // from the last move; the waiting one stays queued and arrives next.
      if (!::PeekMessageW(&later, pMsg->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) Drag(point);
      return true;
    }
    case WM_LBUTTONDOWN:
      // Remembered for the whole drag: Drag picks the points to move by this code, not by where
      // the pointer is later.
      m_nHit = HitTest(point);
      if (m_nHit < 0) return false;
      if (m_nHit == HitSwap) {
        SwapOrientation();
        return true;
      }
      BeginDrag(point);
      return true;
    case WM_LBUTTONUP:
    // Leaving the window ends the drag like a release and commits the frame as it stands.
    case WM_MOUSELEAVE:
      if (!m_bDragging) return false;
      EndDrag();
      return true;
    case WM_LBUTTONDBLCLK:
      m_nHit = HitTest(point);
      if (m_nHit != HitInside) return false;
      m_pWnd->EndCrop(true);
      return true;
    default:
      return false;
  }
}

void VXPIPWndCrop::BeginDrag(CPoint client) {
  // Set before UpdateHandles, so that Current reads the working copy and the cached shade
  // survives.
  m_bDragging = true;
  std::copy(std::begin(m_Committed), std::end(m_Committed), std::begin(m_Working));
  UpdateHandles();
  m_DragStart = client;
  ::SetCapture(m_pWnd->GetSafeHwnd());
  Invalidate();
  // Requests the WM_MOUSELEAVE message that RelayEvent takes as the end of the drag.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_pWnd->GetSafeHwnd(), 0};
  ::TrackMouseEvent(&track);
}

void VXPIPWndCrop::EndDrag() {
  m_bDragging = false;
  ::ReleaseCapture();
  // Must precede UpdateHandles, which reads the committed points again now that the flag is clear.
  std::copy(std::begin(m_Working), std::end(m_Working), std::begin(m_Committed));
  UpdateHandles();
  DropOverlay();
  Invalidate();
}

void VXPIPWndCrop::SwapOrientation() {
  CPoint* p = m_Committed;
  // Copies are needed because the next lines overwrite p[1] and p[2]. The top-left corner stays:
  // (10,10) to (110,60) becomes (10,10) to (60,110).
  const CPoint p0 = p[0], p1 = p[1], p2 = p[2];
  p[1].x = p[2].x = p0.x + (p2.y - p1.y);
  p[2].y = p[3].y = p1.y + (p1.x - p0.x);
  UpdateHandles();
  Invalidate();
}

void VXPIPWndCrop::Drag(CPoint client) {
  // Each move starts again from the committed points, so truncation errors do not add up over a
  // long drag.
  const CPoint* c = m_Committed;
  CPoint* w = m_Working;
  // Client movements become frame units through the window's scale.
  const double scale = m_pWnd->ViewScale();
  const double dx = (client.x - m_DragStart.x) / scale, dy = (client.y - m_DragStart.y) / scale;
  // A frame of no width or height cannot be resized by a fraction of itself.
  const double width = c[1].x - c[0].x, height = c[2].y - c[1].y;
  // The movement as a fraction of the frame's side. At scale 0.5, 50 client pixels are 100 units;
  // on a width of 200 that is 0.5, and dragging the right edge makes the width 300.
  const double gx = width != 0 ? dx / width : 0.0, gy = height != 0 ? dy / height : 0.0;
  const bool locked = LockedRatio() > 0.0;
  auto all = [&](CPoint f, double ax, double ay) {
    for (int i = 0; i < 4; ++i) w[i] = CropScaled(c[i], f, ax, ay);
  };
  auto one = [&](int i, CPoint f, double ax, double ay) { w[i] = CropScaled(c[i], f, ax, ay); };
  switch (m_nHit) {
    case HitTopLeft:
      // The opposite corner stays fixed. The sign is reversed because moving left, a negative dx,
      // must enlarge the frame. With the lock on, one fraction drives both axes, which keeps the
      // ratio.
      locked ? all(c[2], -gx, -gx) : all(c[2], -gx, -gy);
      break;
    case HitTop:
      if (locked) {
        all(c[3], -gy, -gy);
      } else {
        // An unlocked edge moves its two corners alone, each scaled about the corner across from
        // it.
        one(0, c[3], 0, -gy);
        one(1, c[2], 0, -gy);
      }
      break;
    case HitTopRight:
      locked ? all(c[3], gx, gx) : all(c[3], gx, -gy);
      break;
    case HitRight:
      if (locked) {
        all(c[3], gx, gx);
      } else {
        one(1, c[0], gx, 0);
        one(2, c[3], gx, 0);
      }
      break;
    case HitBottomRight:
      locked ? all(c[0], gy, gy) : all(c[0], gx, gy);
      break;
    case HitBottom:
      if (locked) {
        all(c[0], gy, gy);
      } else {
        one(2, c[1], 0, gy);
        one(3, c[0], 0, gy);
      }
      break;
    case HitBottomLeft:
      locked ? all(c[1], gy, gy) : all(c[1], -gx, gy);
      break;
    case HitLeft:
      if (locked) {
        all(c[1], -gx, -gx);
      } else {
        one(0, c[1], -gx, 0);
        one(3, c[2], -gx, 0);
      }
      break;
    case HitInside: {
      int mx = static_cast<int>(std::lround(dx)), my = static_cast<int>(std::lround(dy));
      // Stops at the image's left edge: with the frame at 30 and mx = -50, mx becomes -30.
      if (c[0].x + mx < 0) mx = -c[0].x;
      if (c[0].y + my < 0) my = -c[0].y;
      // The far edge of the visible part, in frame units.
      const CRect R = m_pWnd->RenderRect();
      const CPoint far = m_pWnd->ClientToImage(R.BottomRight());
      if (c[1].x + mx > far.x) mx = far.x - c[1].x;
      if (c[2].y + my > far.y) my = far.y - c[2].y;
      // One offset for all four points keeps the size unchanged.
      for (int i = 0; i < 4; ++i) w[i] = CPoint(c[i].x + mx, c[i].y + my);
      break;
    }
    default:
      break;
  }
  UpdateHandles();
  Invalidate();
}

bool VXPIPWndCrop::SetCursorForHit() {
  if (!m_pWnd || !m_pWnd->GetSafeHwnd() || m_bDragging) return false;
  CPoint point;
  ::GetCursorPos(&point);
  ::ScreenToClient(m_pWnd->GetSafeHwnd(), &point);
  const int hit = HitTest(point);
  if (hit < 0) return false;
  // Indexed by the EHit code from 0 to 9, so the order must follow that enum; HitNone has already
  // returned above.
  static const LPCWSTR kCursors[] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENWSE,
                                     IDC_SIZENS,   IDC_SIZENESW, IDC_SIZEWE, IDC_ARROW,  IDC_SIZEALL};
  ::SetCursor(::LoadCursorW(nullptr, kCursors[hit]));
  return true;
}
