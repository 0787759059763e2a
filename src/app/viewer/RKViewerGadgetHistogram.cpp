// CRKViewerGadgetHistogram: the histogram gadget (RKViewerGadgetHistogram.h).
#include "src/app/viewer/RKViewerGadgetHistogram.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi/WindowPaint.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "src/app/viewer/RKDXWnd.h"

namespace {

constexpr COLORREF kHistogramLight{0xC0C0C0}, kHistogramDark{0x808080}, kHistogramBlack{0x000000};
constexpr int kHistogramBins = 256;

// Returns 0 when the font has no metrics; both callers raise the result to at least 16.
int HistogramTextHeight() {
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  return metrics ? int(metrics->tmHeight) : 0;
}

// A pen and a brush selected for the object's life.
class HistogramTools {
 public:
  // Without withBrush the stock null brush is selected, so shapes get an outline only. Stock
  // objects are not ours to delete, hence m_ownBrush.
  HistogramTools(CDC& dc, COLORREF pen, COLORREF brush, bool withBrush)
      : m_dc(dc.GetSafeHdc()), m_pen(CreatePen(PS_SOLID, 1, pen)),
        m_brush(withBrush ? CreateSolidBrush(brush) : HBRUSH(GetStockObject(NULL_BRUSH))), m_ownBrush(withBrush) {
    m_oldPen = ::SelectObject(m_dc, m_pen);
    m_oldBrush = ::SelectObject(m_dc, m_brush);
  }
  // The old objects go back into the device context first, because GDI does not delete a pen or
  // brush properly while it is selected.
  ~HistogramTools() {
    ::SelectObject(m_dc, m_oldPen);
    ::SelectObject(m_dc, m_oldBrush);
    DeleteObject(m_pen);
    if (m_ownBrush) DeleteObject(m_brush);
  }
  // A copy would delete the same pen and brush a second time.
  HistogramTools(const HistogramTools&) = delete;
  HistogramTools& operator=(const HistogramTools&) = delete;

 private:
  HDC m_dc;
  HPEN m_pen;
  HBRUSH m_brush;
  bool m_ownBrush;
  HGDIOBJ m_oldPen, m_oldBrush;
};

void HistogramFrame(CDC& dc, const CRect& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc.GetSafeHdc(), &rect, brush);
  DeleteObject(brush);
}

}  // namespace

CRKViewerGadgetHistogram::CRKViewerGadgetHistogram(CWnd* owner) : CRKViewerGadget(owner, eHistogram) {
  m_takesOutside = true;
  ComputePlotRect();
}

void CRKViewerGadgetHistogram::GetSize(CSize& size) {
  size = m_hasShadow ? CSize(kShadowMarginX, kMinWidth + kShadowMarginY) : CSize(0, kMinWidth);
}

void CRKViewerGadgetHistogram::GetRect(CRect& rect) {
  rect = m_rect;
  // The shadow lies to the right and below, so only those two edges grow and the top-left corner
  // stays that of m_rect.
  if (m_hasShadow) rect.InflateRect(0, 0, kShadowMarginX, kShadowMarginY);
}

void CRKViewerGadgetHistogram::SetPos(int x, int y) {
  m_rect.MoveToXY(x, y);
  ComputePlotRect();
  // The marker is drawn relative to the place.
  m_pictureStale = true;
}

void CRKViewerGadgetHistogram::SetSize(int cx, int cy) {
  const int width = std::max(cx, kMinWidth);
  // The cap of half the width is applied last and so wins over both the wanted height and
  // kMinHeight: a width of 300 allows at most 150.
  const int height = std::min(std::max(cy, kMinHeight), width / 2);
  m_rect.right = m_rect.left + width;
  m_rect.bottom = m_rect.top + height;
  ComputePlotRect();
  RenewShadow(m_rect);
  m_pictureStale = true;
}

// The plot is relative to the gadget's corner. The band above it holds the swatch and the colour
// text of DrawMarker: with a text height of 20 the swatch spans 4 to 24 and the plot begins at 24.
// Run it again whenever the rectangle changes.
void CRKViewerGadgetHistogram::ComputePlotRect() {
  const int top = std::max(16, HistogramTextHeight()) + 4;
  m_plot = CRect(4, top, m_rect.Width() - 4, m_rect.Height() - 4);
}

// Copies the four channels of the shown file's cached histogram and finds the highest count among
// them, which scales all curves alike. If the file is not loaded in the cache or has no histogram,
// m_hasData stays false and only the frame is drawn.
void CRKViewerGadgetHistogram::Update() {
  m_hasData = false;
  m_maximum = 0;
  CRKDXWnd* owner = ImageOwner();
  CRKDXCacheManager* cache = owner ? owner->GetCache() : nullptr;
  CRKDXCacheManager::ItemPtr item;
  if (cache && owner->GetCurrentId() &&
      cache->Lookup(owner->GetCurrentId(), owner, item, false) == CRKDXCacheManager::eLookupLoaded && item) {
    if (const CRKDXCacheManager::SHistogram* histogram = item->histogram.get()) {
      m_channels = {histogram->luminance, histogram->red, histogram->green, histogram->blue};
      m_hasData = true;
      // Hides the marker until the pointer next moves, since its colour was read from the earlier
      // image.
      m_cursorX = -1;
      for (const VXBlob& channel : m_channels) {
        // One short channel rejects the whole histogram: the flag is not set again in this loop.
        // DrawCurves relies on this, as it reads 256 counts from each channel without checking the
        // size.
        if (channel.Size() < kHistogramBins * sizeof(UINT)) {
          m_hasData = false;
          continue;
        }
        const auto* counts = reinterpret_cast<const UINT*>(channel.Buffer());
        m_maximum = std::max<double>(m_maximum, *std::max_element(counts, counts + kHistogramBins));
      }
      if (!m_hasData) m_maximum = 0;
    }
    // The item is unlocked on each path that found it loaded, with or without a histogram; the
    // channels were copied before this.
    item->Unlock();
  }
  Repaint();
}

void CRKViewerGadgetHistogram::OnMouseEnter(int, int) { Repaint(); }
void CRKViewerGadgetHistogram::OnMouseLeave() { Repaint(); }

void CRKViewerGadgetHistogram::OnMouseMove(int x, int y) {
  const HWND owner = m_owner ? m_owner->GetSafeHwnd() : nullptr;
  if (!owner) return;
  // Stays black if no pixels are delivered or the point lies outside them, which puts the marker
  // at the left end of the scale.
  COLORREF color{0};
  // The pixel the window shows under the pointer.
  plat::gdi::ShowWindowPixels(owner, [&](const BYTE* bits, int width, int height, int stride) {
    if (!bits || x < 0 || y < 0 || x >= width || y >= height) return;
    // Four bytes per pixel in the order blue, green, red, so red is p[2].
    const BYTE* p = bits + size_t(y) * size_t(stride) + size_t(x) * 4;
    color = RGB(p[2], p[1], p[0]);
  });
  m_cursorColor = color;
  // The weights add up to 1, so the result stays within 0 to 255 like the histogram's bins.
  const double luminance = 0.3 * GetRValue(color) + 0.59 * GetGValue(color) + 0.11 * GetBValue(color);
  // Stored in owner coordinates and on the same scale as the curves, with 5 pixels of margin at
  // each side. For the colour 200, 100, 50 the luminance is 124.5; in a plot 266 wide the marker
  // lands 124 + 5 = 129 pixels from the plot's left edge.
  m_cursorX = m_rect.left + m_plot.left + int(luminance * (m_plot.Width() - 10) / 256) + 5;
  Repaint();
}

// Call it only while m_hasData is set, because that flag vouches for the channel sizes.
void CRKViewerGadgetHistogram::DrawCurves(CDC& dc) const {
  const double step = double(m_plot.Width() - 10) / kHistogramBins;
  // Raising the maximum to 1 avoids a division by zero for an all-empty histogram. In a plot 110
  // high with a maximum of 50 the scale is 2, so the highest count rises 100 pixels above the base
  // line.
  const double scale = double(m_plot.Height() - 10) / std::max(1.0, m_maximum);
  static constexpr COLORREF kColours[] = {kLuminance, kRed, kGreen, kBlue};
  for (size_t c = 0; c < m_channels.size(); ++c) {
    const auto* counts = reinterpret_cast<const UINT*>(m_channels[c].Buffer());
    std::vector<POINT> points(kHistogramBins);
    for (int k = 0; k < kHistogramBins; ++k) {
      // Window y grows downwards, so counts are subtracted from the base line; the limit keeps
      // peaks below the plot's top edge.
      const double y = std::max<double>(m_plot.top + 4, m_plot.bottom - 5 - counts[k] * scale);
      points[size_t(k)] = {LONG(std::trunc(m_plot.left + 5 + k * step + 0.5)), LONG(std::trunc(y + 0.5))};
    }
    if (c == eLuminance) {
      // Two corners on the base line close the luminance curve into a filled area. The colour
      // channels stay open lines, which leave what lies under them visible.
      points.push_back({points.back().x, m_plot.bottom - 5});
      points.push_back({m_plot.left + 5, m_plot.bottom - 5});
      HistogramTools tools(dc, kColours[c], kColours[c], true);
      dc.Polygon(points.data(), int(points.size()));
    } else {
      HistogramTools tools(dc, kColours[c], kColours[c], false);
      dc.Polyline(points.data(), int(points.size()));
    }
  }
}

// Draws the swatch, the RGB text and the vertical line for the colour last read by OnMouseMove.
// All of it uses picture coordinates, so the gadget's left edge is subtracted from m_cursorX.
void CRKViewerGadgetHistogram::DrawMarker(CDC& dc) const {
  const int side = std::max(16, HistogramTextHeight());
  const CRect swatch(4, 4, 4 + side, 4 + side);
  dc.FillSolidRect(&swatch, m_cursorColor);
  HistogramFrame(dc, swatch, kHistogramBlack);
  CString text;
  text.Format(u"R:%d G:%d B:%d", int(GetRValue(m_cursorColor)), int(GetGValue(m_cursorColor)),
              int(GetBValue(m_cursorColor)));
  const CRect textRect(swatch.right + 4, 4, m_rect.Width() - 4, 4 + side);
  dc.FillSolidRect(&textRect, kBackground);
  ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, textRect, text.GetString(), kText,
                                        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  const int x = m_cursorX - m_rect.left;
  HistogramTools tools(dc, kRed, kRed, false);
  const POINT line[] = {{x, m_plot.top}, {x, m_plot.bottom - 4}};
  dc.Polyline(line, 2);
}

// Draws frame, curves, border and marker in that order, later parts over earlier ones. False when
// the bitmap cannot be created; Draw then skips the frame.
bool CRKViewerGadgetHistogram::DrawPicture(CDC* dc) {
  if (!m_picture) m_picture = std::make_unique<VXPIP>();
  VXPIP& picture = *m_picture;
  if (!picture.Create(m_rect.Width(), m_rect.Height(), 24, kBackground)) return false;
  {
    VXPIPDC memory(&picture, dc, true);
    CRect frame = m_plot;
    frame.DeflateRect(3, 4);
    HistogramFrame(memory, frame, kFrame);
    if (m_hasData) DrawCurves(memory);
    const CRect whole(0, 0, m_rect.Width(), m_rect.Height());
    memory.Draw3dRect(whole.left + 1, whole.top + 1, whole.Width() - 2, whole.Height() - 2, kHistogramLight,
                      kHistogramDark);
    HistogramFrame(memory, whole, kHistogramBlack);
    if (m_cursorX >= 0) DrawMarker(memory);
    memory.Flush(false);
  }
  // Set after the flush, as GDI drawing does not maintain alpha. Away from the pointer the picture
  // has about three quarters of the opacity: 255 / 4 * 3 is 189 in whole numbers. Premultiplying
  // must follow, since it uses this alpha.
  picture.FillAlphaMask(IsHovered() ? m_opacity : BYTE(m_opacity / 4 * 3));
  picture.SetPreMultiplyAlpha(true);
  // Remembered because the opacity is part of the picture's alpha; Draw compares it and draws the
  // picture anew after a change.
  m_pictureOpacity = m_opacity;
  PictureDrawn();
  return true;
}

void CRKViewerGadgetHistogram::Draw(CDC* dc) {
  if (!dc || !m_visible || m_rect.IsRectEmpty()) return;
  // The kept picture serves again only if it has an image, is not marked stale and was made for
  // the current opacity.
  const bool kept = m_picture && m_picture->HasImage() && !m_pictureStale && m_pictureOpacity == m_opacity;
  if (!kept && !DrawPicture(dc)) return;
  BlendWithShadow(dc, m_rect.TopLeft(), m_opacity);
}
