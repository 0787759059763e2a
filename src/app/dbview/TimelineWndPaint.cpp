// CTimelineWnd: painting through the off-screen bitmap, the nodes with
// their gradients, texts, expanders, icons and frames (see TimelineWnd.h
// for the other parts).
#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/settings/AppSettings.h"

namespace {

// Paints the timeline into an off-screen bitmap that is kept between paints, then puts the
// finished picture on the target. The window's Draw picks the root's children that are in view,
// and each node's Draw paints its open children before its own gradient, texts, expander, icon and
// frames. The nodes share m_rcDrawClient, which the window sets anew for a paint and by which they
// clip and stop, so they must be drawn from there. Extents and text offsets are only read here and
// have to be laid out beforehand.
constexpr int kTimelinePaintGradientLighten = 8, kTimelinePaintFrameShade = 30;
constexpr COLORREF kTimelinePaintFindMatch = RGB(0xFF, 0x80, 0x20);
constexpr UINT kTimelinePaintFadeMs = 150;
constexpr int kTimelinePaintFadeAlpha = 255;
constexpr UINT kTimelinePaintWrapFlags = DT_WORDBREAK | DT_NOPREFIX;

}  // namespace

void CTimelineWnd::Draw(CDC* pDC, bool bFadeIn) {
  if (!m_hWnd || !pDC) return;
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // One bitmap for every paint of this size: a step of the scroll bar
  // allocates and clears nothing of its own.
  if (!m_pPaintBuffer || m_pPaintBuffer->Rect() != client) {
    // The old bitmap is released first: assigning the new one alone would build it while the old
    // one still exists.
    m_pPaintBuffer.reset();
    m_pPaintBuffer = std::make_unique<VXGUIOffScreenDC>(pDC, client);
  }
  VXGUIOffScreenDC& offscreen = *m_pPaintBuffer;
  // Has to be set before a node is drawn, since FillGradient and DrawChildren measure against it.
  m_rcDrawClient = client;
  offscreen.DC()->FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40)));
  // While the window is dirty or has no root, the background is all that gets painted.
  if (!m_bDirty && m_pRoot) {
    const CPoint scroll = ScrollPos();
    const int first = m_bVertical ? scroll.y : scroll.x;
    const int last = first + (m_bVertical ? client.Height() : client.Width());
    for (size_t i = 0; i < m_pRoot->ChildCount(); ++i) {
      CTimelineWndNode* year = m_pRoot->ChildAt(i);
      // Both ends are exclusive. With first 500 and last 900, a year at 300 with extent 200 ends
      // at 500 and is skipped, one at 900 is skipped too, and one at 899 is drawn.
      if (year->m_nPosition + year->m_nExtent <= first || year->m_nPosition >= last) continue;
      if (m_bVertical)
        year->Draw(offscreen.DC(), -scroll.x, year->m_nPosition - scroll.y);
      else
        year->Draw(offscreen.DC(), year->m_nPosition - scroll.x, -scroll.y);
    }
  }
  if (bFadeIn)
    offscreen.FadeIn(pDC, 0, 0, kTimelinePaintFadeMs, kTimelinePaintFadeAlpha, true);
  else
    offscreen.BitBlt(pDC, 0, 0, client.Width(), client.Height(), 0, 0);
}

COLORREF CTimelineWndNode::BackColor() const {
  const CTimelineWnd& w = *Owner();
  // The order of the tests is the precedence: a find match beats every other state, and the hot
  // combinations come before the single states. A node that is hot, focused and selected gets
  // ePropBkColorFocusHl.
  if (Has(eFlagFindMatch)) return kTimelinePaintFindMatch;
  const bool hot = Has(eFlagHot), focused = Has(eFlagFocused), selected = Has(eFlagSelected);
  if (hot && focused) return w.GetColor(CTimelineWnd::ePropBkColorFocusHl);
  if (hot && selected) return w.GetColor(CTimelineWnd::ePropBkColorSelHl);
  if (hot) return w.GetColor(CTimelineWnd::ePropBkColorHl);
  if (focused) return w.GetColor(CTimelineWnd::ePropBkColorFocus);
  if (selected) return w.GetColor(CTimelineWnd::ePropBkColorSel);
  return w.GetColor(CTimelineWnd::ePropBkColor);
}

CRect CTimelineWndNode::TextRect(const CRect& rect) const {
  const CTimelineWnd::SMetrics& m = Owner()->Metrics();
  CRect text(rect.left + m.padLeft, rect.top + m.padTop, rect.right - m.padRight, rect.bottom - m.padBottom);
  // The expander's column is reserved on each level but the leaf level, even for a node without
  // children, so texts of one level line up. With padLeft 4, expanderWidth 9 and gap 3, the text
  // starts 19 pixels from the node's left edge.
  if (!IsLeafLevel()) text.left += m.expanderWidth + 2 * m.gap;
  if (m_nIcon >= 0)
    if (VXPIP* strip = CTimelineWnd::IconStrip()) text.left += strip->ItemWidth() + m.gap;
  return text;
}

void CTimelineWndNode::Draw(CDC* pDC, int x, int y) {
  CTimelineWnd* owner = Owner();
  if (!owner || !m_pLevel) return;
  const bool vertical = owner->IsVertical();
  const COLORREF back = BackColor();
  // The level gives the size across the time axis and the node's extent the size along it, so the
  // two swap places with the orientation.
  const CRect rect = vertical ? CRect(x, y, x + m_pLevel->m_nSize, y + m_nExtent)
                              : CRect(x, y, x + m_nExtent, y + m_pLevel->m_nSize);
  if (IsExpanded()) DrawChildren(pDC, rect);
  FillGradient(pDC, rect, CRKPaintManager::LightenColor(back, kTimelinePaintGradientLighten), back);
  DrawTexts(pDC, rect);
  const CTimelineWnd::SMetrics& m = owner->Metrics();
  int ex = rect.left + m.padLeft, ey = rect.top + m.padTop;
  // A node that begins before the client area keeps its expander at the visible edge. With y =
  // -500 and padTop 4, ey is -496 and becomes 4, so a long year can still be closed from its
  // middle.
  if (vertical && ey < 0) ey = m.padTop;
  if (!vertical && ex < 0) ex = m.padLeft;
  if (!IsLeafLevel() && ChildCount() > 0) DrawExpander(pDC, ex, ey, IsExpanded() ? 1 : 0);
  // Above the leaf level the icon stands one gap after the expander's column, whether or not an
  // expander was drawn. This must agree with the room TextRect leaves.
  if (m_nIcon >= 0) DrawIcon(pDC, IsLeafLevel() ? ex : ex + m.gap + m.expanderWidth, rect.top + m.padTop);
  pDC->Draw3dRect(&rect, CRKPaintManager::LightenColor(back, kTimelinePaintFrameShade),
                  CRKPaintManager::DarkenColor(back, kTimelinePaintFrameShade));
  if (Has(eFlagFocused)) {
    const COLORREF frame = owner->GetColor(CTimelineWnd::ePropTextColorHl);
    CRect inner = rect;
    // One pixel further in, so that the focus frame does not cover the node's own frame.
    inner.DeflateRect(1, 1);
    pDC->Draw3dRect(&inner, CRKPaintManager::LightenColor(frame, kTimelinePaintFrameShade),
                    CRKPaintManager::DarkenColor(frame, kTimelinePaintFrameShade));
  }
}

// Only the part inside the client area is filled, from the gradient's
// colour at its top to the one at its bottom: a year of days is thousands
// of pixels tall, and the pixels shown stay those of the whole gradient.
void CTimelineWndNode::FillGradient(CDC* pDC, const CRect& rect, COLORREF top, COLORREF bottom) {
  CRect shown;
  if (!shown.IntersectRect(&rect, &Owner()->m_rcDrawClient)) return;
  // A double, so that the divisions below keep their fractions. For a rect from -1000 to 3000 in a
  // client area from 0 to 800, the shown part runs from 0.25 to 0.45 of the gradient.
  const double height = std::max<LONG>(1, rect.Height());
  const COLORREF from = CRKPaintManager::BlendColors(bottom, top, (shown.top - rect.top) / height);
  const COLORREF to = CRKPaintManager::BlendColors(bottom, top, (shown.bottom - rect.top) / height);
  CRKPaintManager::Instance().GradientFill(pDC, &shown, from, to, FALSE);
}

// Children wholly before the client area are passed over and the walk
// stops past its end: a year of days is mostly out of view.
void CTimelineWndNode::DrawChildren(CDC* pDC, const CRect& rect) {
  CTimelineWnd* owner = Owner();
  const CRect& client = owner->m_rcDrawClient;
  const bool vertical = owner->IsVertical();
  int at = vertical ? rect.top : rect.left;
  const int end = vertical ? client.bottom : client.right;
  for (size_t i = 0; i < ChildCount() && at < end; ++i) {
    CTimelineWndNode* child = ChildAt(i);
    // The client area starts at 0, so a child ending at 0 or before is out of view. With rect.top
    // -100 and three extents of 60, the first ends at -40 and is skipped, and the others are drawn
    // at -40 and 20.
    if (at + child->m_nExtent > 0) {
      if (vertical)
        child->Draw(pDC, rect.right, at);
      else
        child->Draw(pDC, at, rect.bottom);
    }
    // Skipped children advance the position as well, or the later ones would be drawn too early.
    at += child->m_nExtent;
  }
}

void CTimelineWndNode::DrawTexts(CDC* pDC, const CRect& rect) {
  CTimelineWnd& w = *Owner();
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const bool selected = Has(eFlagSelected), vertical = w.IsVertical();
  const CRect text = TextRect(rect);
  paint.DrawTextW(pDC, CRKPaintManager::FontNormal, text, m_strName,
                  w.GetColor(selected ? CTimelineWnd::ePropTextColorSel : CTimelineWnd::ePropTextColor),
                  vertical ? 0 : DT_VCENTER);
  if (w.GetBool(CTimelineWnd::ePropShowCounts))
    paint.DrawTextW(pDC, CRKPaintManager::FontNormal, text, CTimelineWnd::CountText(GetCount()),
                    w.GetColor(selected ? CTimelineWnd::ePropTextColorSelHl : CTimelineWnd::ePropTextColorHl),
                    vertical ? DT_RIGHT : DT_RIGHT | DT_VCENTER);
  if (!m_strDesc.IsEmpty()) {
    // Only left and right come from TextRect; the vertical place is the laid out offset from the
    // node's top. With rect.top 100, offset 20 and height 30, the description fills 120 to 150.
    const CRect desc(text.left, rect.top + m_nDescOffset, text.right, rect.top + m_nDescOffset + m_nDescHeight);
    paint.DrawTextW(pDC, CRKPaintManager::FontNormal, desc, m_strDesc,
                    w.GetColor(selected ? CTimelineWnd::ePropTextColorSelHl2 : CTimelineWnd::ePropTextColorHl2),
                    kTimelinePaintWrapFlags);
  }
  if (w.GetBool(CTimelineWnd::ePropShowComments) && !m_strComment.IsEmpty()) {
    const CRect comment(text.left, rect.top + m_nCommentOffset, text.right,
                        rect.top + m_nCommentOffset + m_nCommentHeight);
    paint.DrawTextW(pDC, CRKPaintManager::FontNormal, comment, m_strComment,
                    w.GetColor(selected ? CTimelineWnd::ePropTextColorSelHl3 : CTimelineWnd::ePropTextColorHl3),
                    kTimelinePaintWrapFlags);
  }
}

void CTimelineWndNode::DrawExpander(CDC* pDC, int x, int y, int nKind) {
  const CTimelineWnd::SMetrics& m = Owner()->Metrics();
  const int w = m.expanderWidth, h = m.expanderHeight;
  // For x 10, y 20 and a size of 9 by 9 the tip of the right-pointing triangle is at (19, 24), as
  // the half is rounded down.
  const POINT right[] = {{x, y}, {x + w, y + h / 2}, {x, y + h}};
  const POINT down[] = {{x, y}, {x + w, y}, {x + w / 2, y + h}};
  const COLORREF colour = Owner()->ExpanderFill();
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = pDC->SelectObject(&pen);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  pDC->Polygon(nKind ? down : right, 3);
  // The old objects go back before pen and brush are destroyed, because GDI does not delete an
  // object that is still selected into a DC.
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
}

// An index past the strip shows its last icon.
void CTimelineWndNode::DrawIcon(CDC* pDC, int x, int y) {
  VXPIP* strip = CTimelineWnd::IconStrip();
  if (!strip || strip->ItemWidth() <= 0) return;
  const int count = strip->Width() / strip->ItemWidth();
  if (count <= 0) return;
  VXPIP icon;
  // Ten icons and an index of 12 give slice 9. A negative index is not caught here; Draw calls
  // this only from 0 up.
  if (!strip->GetSlice(std::min(m_nIcon, count - 1), strip->ItemWidth(), icon)) return;
  icon.AlphaBlend(pDC, x, y, 255, true);
}
