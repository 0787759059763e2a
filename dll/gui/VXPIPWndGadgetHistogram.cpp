// The histogram and the text overlay gadgets; the base and the navigator
// live in VXPIPWndGadget.cpp.
#include <algorithm>
#include <cstring>

#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndGadget.h"
#include "imaging/VXPIP.h"
#include "ui/WinUser.h"

namespace {

constexpr int kHistogramBins = 256;
constexpr int kHistogramIdleAlpha = 200;

// The layer has no pen lines: a curve's segment from one point to the next
// is the column of pixels between their heights.
void HistogramSegment(CDC* pDC, POINT a, POINT b, COLORREF color) {
  // Both end rows are included, so a flat segment is still one pixel high, and the width is at
  // least 1 because neighbouring bins can share a column. From (10, 40) to (12, 35) fills x 10 and
  // 11, rows 35 to 40.
  const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const int width = std::max(1, static_cast<int>(b.x - a.x));
  pDC->FillSolidRect(a.x, top, width, bottom - top + 1, color);
}

void HistogramPolyline(CDC* pDC, const POINT* points, int count, COLORREF color) {
  for (int k = 0; k + 1 < count; ++k) HistogramSegment(pDC, points[k], points[k + 1], color);
}

// The text of a markup line by line: tags that end a line become line feeds,
// cells are parted by two spaces, other tags vanish, the five predefined
// entities are read.
CString TextOverlayLines(const CString& markup) {
  // Tags are compared trimmed, in lower case and cut at the first space, so "<BR />" becomes "br",
  // while "<br/>" has no space and needs its own entry. A row of two cells, A and B, comes out as
  // "A", two spaces, "B", two spaces and a line feed.
  static const char16_t* const kLineEnds[] = {u"br", u"br/", u"/tr", u"/h1", u"/h2", u"/h3", u"/h4", u"/p", u"/div"};
  static const struct {
    const char16_t* name;
    char16_t c;
  } kEntities[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
  CString out;
  const int n = markup.GetLength();
  for (int i = 0; i < n; ++i) {
    const char16_t c = markup[i];
    if (c == u'<') {
      const int end = markup.Find(u'>', i);
      // A "<" that is never closed ends the text; what follows it is dropped.
      if (end < 0) break;
      CString tag = markup.Mid(i + 1, end - i - 1);
      tag.Trim();
      tag.MakeLower();
      const int space = tag.Find(u' ');
      if (space >= 0) tag = tag.Left(space);
      for (const char16_t* lineEnd : kLineEnds)
        if (tag == lineEnd) out += u'\n';
      if (tag == u"/td" || tag == u"/th") out += u"  ";
      // Stops on the ">" itself; the loop's increment steps past it.
      i = end;
    } else if (c == u'&') {
      bool known = false;
      // The output is not scanned again, so "&amp;lt;" yields the literal "&lt;". An entity
      // outside the table is kept as written, since its "&" is copied and the rest follows as
      // plain characters.
      for (const auto& e : kEntities)
        if (markup.Mid(i, static_cast<int>(std::char_traits<char16_t>::length(e.name))) == e.name) {
          out += e.c;
          i += static_cast<int>(std::char_traits<char16_t>::length(e.name)) - 1;
          known = true;
          break;
        }
      if (!known) out += c;
    } else if (c != u'\n' && c != u'\r') {
      // Line breaks in the source of the markup are skipped; only the tags above start a new line.
      out += c;
    }
  }
  return out;
}

}  // namespace

// ---- the histogram

VXPIPWndGadgetHistogram::VXPIPWndGadgetHistogram(VXPIPWnd* pWnd, UINT id) : VXPIPWndGadget(pWnd, id) {
  // Moves must arrive from anywhere in the window, since the marker follows the image pixel under
  // the cursor and not a point on the panel.
  m_bReceiveOutside = true;
  // The thread is already running at this point, so the default rectangle is published here and
  // hover works before the first SetPosition or SetSize.
  PlaceInner();
}

VXPIPWndGadgetHistogram::~VXPIPWndGadgetHistogram() { EndThread(); }

CRect VXPIPWndGadgetHistogram::GetRect() const { return WithShadowRoom(m_Rect); }

int VXPIPWndGadgetHistogram::InfoRowHeight() {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  return std::max(16, metrics ? static_cast<int>(metrics->tmHeight) : 0);
}

// With the default panel of 264 x 100 and an information row of 16, the inner rectangle is (4, 20,
// 260, 96). Everything that changes m_Rect in this class ends here, which keeps the inner and the
// published rectangle in step with it.
void VXPIPWndGadgetHistogram::PlaceInner() {
  m_InnerRect = CRect(m_Rect.left + 4, m_Rect.top + InfoRowHeight() + 4, m_Rect.right - 4, m_Rect.bottom - 4);
  PublishRect();
}

void VXPIPWndGadgetHistogram::SetPosition(int x, int y) {
  m_Rect.OffsetRect(x - m_Rect.left, y - m_Rect.top);
  PlaceInner();
}

void VXPIPWndGadgetHistogram::SetSize(int cx, int cy) {
  const int w = std::max(kMinWidth, cx);
  // The height is capped at half the width: a request for 264 x 200 gives 264 x 132. As the width
  // is at least 264, the cap is never below 132 and cannot undercut kMinHeight.
  const int h = std::min(std::max(kMinHeight, cy), w / 2);
  m_Rect.right = m_Rect.left + w;
  m_Rect.bottom = m_Rect.top + h;
  PlaceInner();
}

// Returns 0 for a bin out of range and for a blob without a full set of counts, as before the
// first Refresh. The channel is not checked: it must be 0 to 3. The count is read by memcpy
// because the blob is plain bytes.
UINT VXPIPWndGadgetHistogram::Count(int channel, int k) const {
  const VXBlob& blob = m_Counts[channel];
  if (k < 0 || k >= kHistogramBins || blob.Size() < kHistogramBins * sizeof(UINT)) return 0;
  UINT count = 0;
  std::memcpy(&count, blob.Buffer() + k * sizeof(UINT), sizeof(UINT));
  return count;
}

void VXPIPWndGadgetHistogram::Refresh() {
  if (!m_pWnd || !m_pWnd->PIP() || !m_pWnd->PIP()->HasImage()) return;
  // Clearing the marker hides the pixel row until the next move over the image, as its colour may
  // no longer match the picture.
  m_nMarkerX = -1;
  m_PixelColor = COLORREF(0);
  VXBlob *red = nullptr, *green = nullptr, *blue = nullptr, *luminance = nullptr;
  // GetHistogram has to set all four pointers, since they are dereferenced right away. Note the
  // order: it hands out luminance last, but luminance is channel 0 here.
  m_pWnd->GetHistogram(red, green, blue, luminance);
  m_Counts[0] = *luminance;
  m_Counts[1] = *red;
  m_Counts[2] = *green;
  m_Counts[3] = *blue;
  m_dMax = 0.0;
  // One maximum serves all curves, so their heights can be compared. With colours off only
  // luminance counts towards it. A change of m_nFlags reaches the scale at the next Refresh.
  const int channels = (m_nFlags & kColors) ? 4 : 1;
  for (int c = 0; c < channels; ++c)
    for (int k = 0; k < kHistogramBins; ++k) m_dMax = std::max(m_dMax, static_cast<double>(Count(c, k)));
  InvalidateInWnd(GetRect());
}

// Runs on the gadget's thread, so it uses the published rectangle and not m_Rect; the repaint
// switches the panel between its idle and its full opacity.
void VXPIPWndGadgetHistogram::OnMouseEnter(int, int) { InvalidateInWnd(PublishedRect()); }

void VXPIPWndGadgetHistogram::OnMouseLeave() { InvalidateInWnd(PublishedRect()); }

void VXPIPWndGadgetHistogram::OnMouseMove(int x, int y) {
  // Reset first, so that leaving the image, or failing to read a pixel, makes the marker and the
  // information row vanish.
  m_nMarkerX = -1;
  const VXPIP* image = m_pWnd ? m_pWnd->PIP() : nullptr;
  if (!image || !image->HasImage()) return;
  const CRect& R = m_pWnd->RenderRect();
  if (R.PtInRect(CPoint(x, y))) {
    CPoint point;
    if (m_pWnd->GetFitToWindow()) {
      // Fitted view: one factor, taken from the widths, serves both axes. An image 2000 wide shown
      // 500 wide gives 0.25, so 100 pixels from the left is image column 400.
      const double d = static_cast<double>(R.Width()) / image->Width();
      point = CPoint(static_cast<int>((x - R.left) / d + 0.5), static_cast<int>((y - R.top) / d + 0.5));
    } else {
      const double s = m_pWnd->GetScale();
      const CPoint o = m_pWnd->RenderOrigin();
      // Scrolled view: the origin is added in image pixels. At scale 2 with origin 30, 50 pixels
      // from the left is column 25 + 30 = 55.
      point = CPoint(static_cast<int>((x - R.left) / s + o.x + 0.5), static_cast<int>((y - R.top) / s + o.y + 0.5));
    }
    COLORREF color = COLORREF(0);
    if (image->GetPixelColor(point, color)) {
      m_PixelColor = color;
      // The weights add up to 1, so L stays within 0 to 255 like the bins.
      const double L = 0.3 * GetRValue(color) + 0.59 * GetGValue(color) + 0.11 * GetBValue(color);
      // The marker is kept relative to the panel's corner, because the panel is drawn into a
      // buffer that starts at (0, 0).
      const CRect inner(m_InnerRect.left - m_Rect.left, m_InnerRect.top - m_Rect.top, m_InnerRect.right - m_Rect.left,
                        m_InnerRect.bottom - m_Rect.top);
      // Must be the same scale and 5 pixel margin as in DrawCurves, or the marker would miss its
      // bin. In a panel 264 wide the inner width is 256, so L = 128.5 gives 123 and the marker
      // stands at 4 + 123 + 5 = 132.
      const double xs = (inner.Width() - 10) / 256.0;
      m_nMarkerX = inner.left + static_cast<int>(L * xs) + 5;
    }
  }
  InvalidateInWnd(GetRect());
}

void VXPIPWndGadgetHistogram::DrawCurves(CDC* dc, const CRect& I) {
  const double xs = (I.Width() - 10) / 256.0;
  // The floor of 1.0 avoids a division by zero when all counts are 0. With an inner height of 76
  // and a maximum of 3300, a count of 1650 rises 33 pixels above the base line.
  const double ys = (I.Height() - 10) / std::max(1.0, m_dMax);
  // Two points more than bins: they close the luminance curve along the base line so that it can
  // be filled.
  POINT points[kHistogramBins + 2];
  // Luminance comes first because it is a filled area; the colour curves are then drawn over it.
  for (int c = 0; c < 4; ++c) {
    if (m_Counts[c].Size() < kHistogramBins * sizeof(UINT)) continue;
    if (c == 0 && !(m_nFlags & kLuminance)) continue;
    // Heights are clamped to just below the top of the inner rectangle, which matters when a count
    // exceeds m_dMax, for instance if colours were switched on since the last Refresh.
    for (int k = 0; k < kHistogramBins; ++k)
      points[k] = {static_cast<int>(I.left + 5 + k * xs + 0.5),
                   static_cast<int>(std::max<double>(I.top + 4, I.bottom - 5 - Count(c, k) * ys) + 0.5)};
    if (c == 0) {
      points[256] = {points[255].x, I.bottom - 5};
      points[257] = {I.left + 5, I.bottom - 5};
      CBrush brush(kChannelColors[c]);
      CBrush* old = dc->SelectObject(&brush);
      CPen pen(PS_SOLID, 1, kChannelColors[c]);
      CPen* oldPen = dc->SelectObject(&pen);
      dc->Polygon(points, kHistogramBins + 2);
      // The old pen and brush go back before the local ones are destroyed, as GDI does not delete
      // an object that is still selected into a DC.
      dc->SelectObject(oldPen);
      dc->SelectObject(old);
    } else {
      HistogramPolyline(dc, points, kHistogramBins, kChannelColors[c]);
    }
    if (!(m_nFlags & kColors)) break;
  }
}

void VXPIPWndGadgetHistogram::DrawPixelInfo(CDC* dc, int width) {
  // With a row of 16, n is 20: the colour swatch covers 4 to 20 both ways and the text starts at
  // 24.
  const int n = InfoRowHeight() + 4;
  dc->FillSolidRect(4, 4, n - 4, n - 4, m_PixelColor);
  CBrush black(COLORREF(0));
  dc->FrameRect(CRect(4, 4, n, n), &black);
  CRect text(4 + n, 4, width - 4, n);
  dc->FillSolidRect(&text, kBackground);
  CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
  CString info;
  info.Format(u"R:%d G:%d B:%d", GetRValue(m_PixelColor), GetGValue(m_PixelColor), GetBValue(m_PixelColor));
  dc->SetTextColor(kText);
  ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
  ::DrawTextW(dc->GetSafeHdc(), info, info.GetLength(), &text, DT_SINGLELINE | DT_VCENTER);
  if (oldFont) dc->SelectObject(oldFont->m_hObject);
  const CRect I(m_InnerRect.left - m_Rect.left, m_InnerRect.top - m_Rect.top, m_InnerRect.right - m_Rect.left,
                m_InnerRect.bottom - m_Rect.top);
  // Expects m_nMarkerX to be 0 or more, which Draw checks. The line reaches down to the curves'
  // base line.
  dc->FillSolidRect(m_nMarkerX, I.top, 1, I.bottom - 4 - I.top, COLORREF(0x0000FF));
}

void VXPIPWndGadgetHistogram::Draw(CDC* pDC) {
  if (!m_bVisible || !pDC || !m_pWnd || m_Rect.IsRectEmpty()) return;
  const int w = m_Rect.Width(), h = m_Rect.Height();
  VXGUIOffScreenDC buffer(pDC, CRect(0, 0, w, h));
  CDC* dc = buffer.DC();
  const CRect I(m_InnerRect.left - m_Rect.left, m_InnerRect.top - m_Rect.top, m_InnerRect.right - m_Rect.left,
                m_InnerRect.bottom - m_Rect.top);
  dc->FillSolidRect(0, 0, w, h, kBackground);
  CBrush inner(kInnerFrame), black(COLORREF(0));
  dc->FrameRect(CRect(I.left - 3, I.top - 4, I.right + 3, I.bottom + 4), &inner);
  if (m_pWnd->PIP() && m_pWnd->PIP()->HasImage()) DrawCurves(dc, I);
  dc->FrameRect(CRect(0, 0, w, h), &black);
  // Light lines at the top and left and dark ones at the bottom and right make the panel look
  // raised. The dark ones are drawn later and so own the two corners they share.
  dc->FillSolidRect(1, 1, w - 2, 1, COLORREF(0xC0C0C0));
  dc->FillSolidRect(1, 1, 1, h - 2, COLORREF(0xC0C0C0));
  dc->FillSolidRect(1, h - 2, w - 2, 1, COLORREF(0x808080));
  dc->FillSolidRect(w - 2, 1, 1, h - 2, COLORREF(0x808080));
  // Comes after the curves so that the marker line lies on top of them.
  if (m_nMarkerX >= 0) DrawPixelInfo(dc, w);
  // One opacity for the whole panel: the layer's blend of a memory DC has
  // no per-pixel alpha.
  if (m_bHover)
    buffer.BitBlt(pDC, m_Rect.left, m_Rect.top, w, h, 0, 0);
  else
    buffer.AlphaBlend(pDC, m_Rect.left, m_Rect.top, kHistogramIdleAlpha);
}

// ---- the text overlay

const char16_t VXPIPWndGadgetTextOverlay::kPlaceholder[] =
    u"<h3>No expression configured yet.</h3>Use the RAZ-Window configuration dialog to define the meta data to "
    u"display here.<br><br>";

VXPIPWndGadgetTextOverlay::VXPIPWndGadgetTextOverlay(VXPIPWnd* pWnd, UINT id) : VXPIPWndGadget(pWnd, id) {}

VXPIPWndGadgetTextOverlay::~VXPIPWndGadgetTextOverlay() { EndThread(); }

void VXPIPWndGadgetTextOverlay::SetPosition(int x, int y) {
  m_Rect.OffsetRect(x - m_Rect.left, y - m_Rect.top);
  PublishRect();
}

void VXPIPWndGadgetTextOverlay::SetSize(int cx, int cy) {
  m_Rect.right = m_Rect.left + cx;
  m_Rect.bottom = m_Rect.top + cy;
  PublishRect();
}

void VXPIPWndGadgetTextOverlay::SetText(const CString& text, bool bRedraw) {
  m_Text = text;
  // Without bRedraw, or without a window, the text is only stored and the rectangle keeps its
  // height.
  if (!bRedraw || !m_pWnd || !m_pWnd->GetSafeHwnd()) return;
  if (m_Rect.IsRectEmpty()) m_pWnd->GetClientRect(&m_Rect);
  // At least one line's height; a text of several lines gets room for each.
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  const int lineHeight = metrics ? static_cast<int>(metrics->tmHeight) : 16;
  const CString lines = TextOverlayLines(m_Text);
  int count = lines.IsEmpty() ? 0 : 1;
  // A line feed at the very end opens no further line: "a", feed, "b", feed counts as 2. Draw uses
  // DrawTextW without word breaks, so this is also the number of lines drawn.
  for (int i = 0; i < lines.GetLength(); ++i) count += lines[i] == u'\n' && i + 1 < lines.GetLength() ? 1 : 0;
  // With no margins and a line height of 16, two lines give 2 * 16 + 8 = 40, and an empty text
  // gets the minimum of 24.
  m_Rect.bottom = m_Rect.top + std::max(kTextHeight, count * lineHeight + 8 + m_Margins.top + m_Margins.bottom);
  PublishRect();
}

void VXPIPWndGadgetTextOverlay::Refresh() {
  // Invalidates the old area before SetText changes the height, so that the strip a shrinking
  // overlay gives up is repainted.
  InvalidateInWnd(GetRect());
  if (m_Rect.IsRectEmpty() && m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->GetClientRect(&m_Rect);
  SetText(m_Text, true);
}

void VXPIPWndGadgetTextOverlay::Draw(CDC* pDC) {
  if (!m_bVisible || !pDC) return;
  // An empty text shows the placeholder, which gets its own fixed height. This must precede the
  // test for an empty rectangle, which a height of 0 would fail.
  if (m_Text.IsEmpty()) m_Rect.bottom = m_Rect.top + kEmptyHeight;
  if (m_Rect.IsRectEmpty()) return;
  const int w = m_Rect.Width(), h = m_Rect.Height();
  VXGUIOffScreenDC buffer(pDC, CRect(0, 0, w, h));
  CDC* dc = buffer.DC();
  dc->FillSolidRect(0, 0, w, h, COLORREF(0));
  const int bw = w - m_Margins.left - m_Margins.right, bh = h - m_Margins.top - m_Margins.bottom;
  // Margins larger than the overlay make bw or bh negative, and the box is then left out.
  if (m_nBackAlpha != 0 && bw > 0 && bh > 0) {
    VXGUIOffScreenDC box(pDC, CRect(0, 0, bw, bh));
    box.DC()->FillSolidRect(0, 0, bw, bh, m_BackColor);
    // The box is blended into the black buffer, and the whole buffer is blended again at the end,
    // so the two opacities multiply: with both at 128, about a quarter of m_BackColor reaches the
    // window.
    box.AlphaBlend(dc, m_Margins.left, m_Margins.top, m_nBackAlpha);
  }
  // The owner's expression is a small markup text: drawn as its lines (a
  // table row, a heading, a paragraph or a break ends one) until the
  // drawing layer offers rich text.
  const CString lines = TextOverlayLines(m_Text.IsEmpty() ? CString(kPlaceholder) : m_Text);
  CRect text(m_Margins.left + 4, m_Margins.top + 2, w - m_Margins.right - 4, h - m_Margins.bottom);
  dc->SetTextColor(m_TextColor);
  ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
  ::DrawTextW(dc->GetSafeHdc(), lines, lines.GetLength(), &text, DT_LEFT | DT_TOP);
  // Unlike the other panels, the overlay ignores hover; m_nAlpha alone sets its opacity.
  buffer.AlphaBlend(pDC, m_Rect.left, m_Rect.top, m_nAlpha);
}
