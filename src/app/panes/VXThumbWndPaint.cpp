// VXThumbWnd (VXThumbWnd.h): the painting. The strip is drawn into an
// off-screen image of its own size, kept between paints, faded in place at
// the ends that cut a cell and copied into the window once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/VXThumbWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

using ThumbPaintPM = CRKPaintManager;

// Status icons and rating icons by their place in the strips.
enum : int {
  // The two strips are numbered apart, so values repeat: place 9 is the first dot in the status
  // strip and the stack top in the rating strip. BlendIcon multiplies a place by the strip's icon
  // width to find the icon, so a value must be paired with the strip it belongs to.
  kThumbPaintNotChangeable = 0,
  kThumbPaintFlagOn = 6,
  kThumbPaintFlagOff = 7,
  kThumbPaintDotFirst = 9,
  kThumbPaintBookmark = 13,
  kThumbPaintPinFirst = 14,
  kThumbPaintRatingBox = 0,
  kThumbPaintRejected = 8,
  kThumbPaintStackTop = 9,
  kThumbPaintStackElement = 10,
  kThumbPaintMaster = 14,
  kThumbPaintVersion = 15,
  kThumbPaintMasterVersion = 16,
};
constexpr int kThumbPaintBarHeight = 8;
// Colour bar segments are never this narrow or narrower.
constexpr int kThumbPaintNarrowestSegment = 5;

CString ThumbPaintColorText(COLORREF color) { return ThumbPaintPM::HTMLColor(color); }

// Text put into markup is escaped so that it stays text.
CString ThumbPaintEscaped(const CString& text) {
  CString escaped = text;
  // The ampersand has to go first. Replaced last, it would also hit the ampersands the other
  // replacements put in, and a "<" would end up as "&amp;lt;" and show as "&lt;".
  escaped.Replace(u"&", u"&amp;");
  escaped.Replace(u"<", u"&lt;");
  escaped.Replace(u">", u"&gt;");
  escaped.Replace(u"\"", u"&quot;");
  return escaped;
}

void ThumbPaintLine(CDC* pDC, int x, int y, int cx, int cy, COLORREF color) { pDC->FillSolidRect(x, y, cx, cy, color); }

// A top-down 32-bit DIB of cx x cy.
BITMAPINFO ThumbPaintTopDownInfo(int cx, int cy) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = cx;
  // The negative height puts the top row first in memory. With 32 bits a pixel no row needs
  // padding, so pixel (x, y) lies at index y * cx + x, which the code writing straight into the
  // bits relies on.
  info.bmiHeader.biHeight = -cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

// If the section can't be made, bits is null and old stays unset. Canvas() tests bits, so such a
// canvas is not handed out for drawing.
VXThumbWnd::SCanvas::SCanvas(CDC* pReference, int cx, int cy) : width(cx), height(cy) {
  const BITMAPINFO info = ThumbPaintTopDownInfo(cx, cy);
  dc.Attach(::CreateCompatibleDC(pReference ? pReference->m_hDC : nullptr));
  bitmap = ::CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) old = ::SelectObject(dc.m_hDC, bitmap);
}

VXThumbWnd::SCanvas::~SCanvas() {
  // A bitmap still selected into a DC can't be deleted, so the DC's earlier bitmap goes back in
  // first.
  if (old) ::SelectObject(dc.m_hDC, old);
  if (bitmap) ::DeleteObject(bitmap);
}

namespace {

// Each of n bytes moved towards its target by its opacity (of 255), as
// target + (value - target) * opacity / 255 rounds towards the target: the
// product's quotient by 255 is (m + 1 + (m >> 8)) >> 8 for every m a byte
// times an opacity makes. An opacity of 255 leaves the byte as it is.
void ThumbPaintFadeBytes(BYTE* bytes, const BYTE* opacity, const BYTE* target, size_t n) {
  // Worked through: value 200, target 50, opacity 128 gives m = 150 * 128 = 19200, q = (19200 + 1
  // + 75) >> 8 = 75 and the result 125. With value and target swapped the same q is taken from
  // 200, again 125. The largest sum, 65025 + 1 + 254 = 65280, still fits 16 bits, which lets the
  // vector loop use 16-bit lanes.
  size_t k = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time in two halves of 16-bit lanes.
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  for (; k + 16 <= n; k += 16) {
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + k));
    const __m128i by = _mm_loadu_si128(reinterpret_cast<const __m128i*>(opacity + k));
    // Larger minus smaller gives the distance as an unsigned byte, so no sign has to be carried
    // through the multiplication. The direction is brought back at the end by the comparison with
    // the larger value.
    const __m128i high = _mm_max_epu8(value, to), apart = _mm_sub_epi8(high, _mm_min_epu8(value, to));
    __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(apart, zero), _mm_unpacklo_epi8(by, zero));
    __m128i up = _mm_mullo_epi16(_mm_unpackhi_epi8(apart, zero), _mm_unpackhi_epi8(by, zero));
    low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(low, one), _mm_srli_epi16(low, 8)), 8);
    up = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(up, one), _mm_srli_epi16(up, 8)), 8);
    // Each lane is at most 255 by now, so the packing joins the two halves without clipping
    // anything.
    const __m128i q = _mm_packus_epi16(low, up);
    // Equal bytes count as above too. Their distance and so q is 0, and either branch gives the
    // target.
    const __m128i above = _mm_cmpeq_epi8(high, value);
    const __m128i faded =
        _mm_or_si128(_mm_and_si128(above, _mm_add_epi8(to, q)), _mm_andnot_si128(above, _mm_sub_epi8(to, q)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), faded);
  }
#endif
  // Takes the bytes left after the last full sixteen, or all of them where SSE2 is not built in.
  // Both loops have to give identical bytes, or the fade would depend on where a pixel falls in a
  // block.
  for (; k < n; ++k) {
    const uint16_t to = target[k], value = bytes[k];
    const uint16_t high = value > to ? value : to, low = value > to ? to : value;
    const auto m = static_cast<uint16_t>((high - low) * opacity[k]);
    const auto q = static_cast<uint16_t>((m + 1 + (m >> 8)) >> 8);
    bytes[k] = static_cast<BYTE>(value >= to ? to + q : to - q);
  }
}

}  // namespace

void VXThumbWnd::SCanvas::Fade(const std::vector<BYTE>& ramp, bool bVertical, COLORREF back) {
  // A top-down 32-bit section is drawn in place: its bits are the pixels.
  if (!bits) return;
  auto* bytes = static_cast<BYTE*>(bits);
  const size_t stride = static_cast<size_t>(width) * 4;
  // A faded pixel's channels go towards the background's (blue, green,
  // red); its alpha byte, at opacity 0 towards 255, becomes 255.
  const BYTE backBytes[4] = {GetBValue(back), GetGValue(back), GetRValue(back), 0xFF};
  const auto pixelOpacity = [](BYTE alpha, BYTE* to) {
    to[0] = to[1] = to[2] = alpha;
    to[3] = 0;
  };
  // Entry i of the ramp is the opacity of row or column i. The shorter of the two lengths counts:
  // a ramp shorter than the image leaves the rest of it as drawn, and a longer one is not read
  // past the image's end.
  const int length = std::min(bVertical ? height : width, static_cast<int>(ramp.size()));
  std::vector<BYTE> opacity, target;
  if (bVertical) {
    // Row by row, each at its one opacity.
    opacity.resize(stride);
    target.resize(stride);
    // The target is the same for every row, so it is filled once. The opacity is filled again for
    // each faded row, as it changes from row to row.
    for (size_t k = 0; k < stride; ++k) target[k] = backBytes[k % 4];
    for (int i = 0; i < length; ++i) {
      const BYTE alpha = ramp[static_cast<size_t>(i)];
      if (alpha >= 255) continue;
      for (size_t k = 0; k < stride; k += 4) pixelOpacity(alpha, &opacity[k]);
      ThumbPaintFadeBytes(bytes + static_cast<size_t>(i) * stride, opacity.data(), target.data(), stride);
    }
    return;
  }
  // The spans of whole 16-byte blocks of a row that hold a faded column
  // (one at each end that cuts a cell; the columns of whole opacity among
  // them come out as they were), with the opacity of each of their bytes,
  // then every row through them: a block at a time, no byte left over to
  // do one by one but in a row's last part block.
  struct Span {
    size_t from, to;  // bytes of a row
    size_t at;        // where the span's bytes start in opacity and target
  };
  std::vector<Span> spans;
  constexpr size_t kBlock = 16, kBlockPixels = kBlock / 4;
  // Tells whether a block of four columns holds one below full opacity. Columns past the ramp's
  // length count as unfaded, so the last part block is not read beyond the ramp.
  const auto faded = [&](size_t block) {
    for (size_t c = block * kBlockPixels; c < (block + 1) * kBlockPixels && c < static_cast<size_t>(length); ++c)
      if (ramp[c] < 255) return true;
    return false;
  };
  // Rounded up so that a part block at the row's end is looked at too. A width of 10 pixels has a
  // stride of 40 bytes and makes 3 blocks, the last one covering bytes 32 to 40.
  const size_t blocks = (stride + kBlock - 1) / kBlock;
  for (size_t block = 0; block < blocks;) {
    if (!faded(block)) {
      ++block;
      continue;
    }
    size_t end = block + 1;
    while (end < blocks && faded(end)) ++end;
    // Neighbouring faded blocks join into one span, cut at the row's end. Its start in opacity is
    // read before its own bytes are appended; target grows by the same amounts, so one offset
    // serves both.
    const Span span{block * kBlock, std::min(end * kBlock, stride), opacity.size()};
    for (size_t c = span.from / 4; c < span.to / 4; ++c) {
      // A column of whole opacity keeps its alpha byte too.
      BYTE pixel[4] = {255, 255, 255, 255};
      if (c < static_cast<size_t>(length) && ramp[c] < 255) pixelOpacity(ramp[c], pixel);
      opacity.insert(opacity.end(), pixel, pixel + 4);
      target.insert(target.end(), backBytes, backBytes + 4);
    }
    spans.push_back(span);
    block = end;
  }
  // Opacity and target depend on the column alone, so what was prepared above is used unchanged
  // for each row.
  for (int y = 0; y < height; ++y) {
    BYTE* row = bytes + static_cast<size_t>(y) * stride;
    for (const Span& span : spans)
      ThumbPaintFadeBytes(row + span.from, opacity.data() + span.at, target.data() + span.at, span.to - span.from);
  }
}

VXThumbWnd::SCanvas* VXThumbWnd::Canvas(std::unique_ptr<SCanvas>& canvas, CDC* pReference, int cx, int cy) {
  // A change of size replaces the canvas and loses its pixels. That is sound for the strip because
  // StripLook carries the same width and height: PaintChangedCells then sees a different strip and
  // has it drawn whole. A canvas whose bitmap failed stays stored and gives null again for the
  // same size.
  if (!canvas || canvas->width != cx || canvas->height != cy) canvas = std::make_unique<SCanvas>(pReference, cx, cy);
  return canvas->bits ? canvas.get() : nullptr;
}

VXThumbWnd::SDrawn::~SDrawn() {
  // The picture's bitmap has to leave the DC before the members are destroyed, since a selected
  // bitmap can't be deleted.
  if (old) memory.SelectObject(old);
}

// Prepares a picture for repeated drawing: a bitmap selected into a memory DC for Draw and, if
// asked for, a copy of its pixels for BlendInto. It returns false when any step for Draw fails.
// Failing to read the pixels is not an error: pixels stays empty, BlendInto refuses, and the
// caller can go on to Draw.
bool VXThumbWnd::SDrawn::Make(const VXPIP& picture, CDC* pDC, bool bKeepPixels) {
  width = picture.Width();
  height = picture.Height();
  if (!picture.GetBitmap(bitmap, pDC, 0) || !memory.CreateCompatibleDC(pDC)) return false;
  if (bKeepPixels && width > 0 && height > 0) {
    BITMAPINFO info = ThumbPaintTopDownInfo(width, height);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The pixels are read before the bitmap is selected below, because GetDIBits requires a bitmap
    // that is not selected into a DC. Fewer rows than asked for count as a failure, so a partly
    // filled copy is not kept.
    if (::GetDIBits(memory.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0, static_cast<UINT>(height),
                    pixels.data(), &info, DIB_RGB_COLORS) != height)
      pixels.clear();
  }
  old = memory.SelectObject(&bitmap);
  return old != nullptr;
}

namespace {

// The part of a draw left of or above the image's origin cut off.
void ThumbPaintCutAtOrigin(int& x, int& y, int& cx, int& cy, int& xSrc, int& ySrc) {
  // For example x = -3, cx = 10, xSrc = 5 becomes x = 0, cx = 7, xSrc = 8: the source's right end
  // stays at 15. A draw wholly outside ends with a size of zero or less, so callers have to test
  // the size again afterwards.
  if (x < 0) {
    xSrc -= x;
    cx += x;
    x = 0;
  }
  if (y < 0) {
    ySrc -= y;
    cy += y;
    y = 0;
  }
}

// Each byte of a pixel times a factor of 255, rounded (x * f + 128, plus
// its quotient by 256, over 256): two bytes side by side in each half.
inline uint32_t ThumbPaintScale(uint32_t pixel, uint32_t factor) {
  // A byte of 200 with factor 128 gives 25600 + 128 = 25728, then (25728 + 100) >> 8 = 100. The
  // most a half can reach is 65025 + 128 + 254 = 65407, below 65536, so nothing carries from one
  // byte into its neighbour.
  uint32_t rb = (pixel & 0xFF00FFu) * factor + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t ag = ((pixel >> 8) & 0xFF00FFu) * factor + 0x800080u;
  // These two bytes were moved down by 8 before the product, so the quotient already lies at their
  // own place in the pixel and is masked there without a shift.
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// Byte by byte a + b, at most 255.
inline uint32_t ThumbPaintAddSaturated(uint32_t a, uint32_t b) {
  const auto half = [](uint32_t x, uint32_t y) {
    // Each sum has nine bits in a sixteen-bit half. Where the ninth is set, 0x100 - 1 = 0xFF is
    // merged in and the byte becomes 255; where it is not, 0x100 is merged in and masked off
    // again. So 200 + 100 = 300 gives 255, and 100 + 100 stays 200.
    uint32_t sum = x + y;
    sum |= 0x1000100u - ((sum >> 8) & 0x10001u);
    return sum & 0xFF00FFu;
  };
  return half(a & 0xFF00FFu, b & 0xFF00FFu) | (half((a >> 8) & 0xFF00FFu, (b >> 8) & 0xFF00FFu) << 8);
}

}  // namespace

bool VXThumbWnd::SDrawn::BlendInto(uint32_t* image, int cxImage, int cyImage, int x, int y, int cx, int cy, int xSrc,
                                   int ySrc, BYTE alpha) {
  // False means nothing was touched and the caller has to draw another way: there are no kept
  // pixels, the size is empty or the source part reaches outside the picture. True also covers a
  // draw with nothing to show, clear or wholly outside the image, so the caller does not try
  // again.
  if (pixels.empty() || cx <= 0 || cy <= 0 || xSrc < 0 || ySrc < 0 || cx > width - xSrc || cy > height - ySrc)
    return false;
  if (alpha == 0) return true;
  ThumbPaintCutAtOrigin(x, y, cx, cy, xSrc, ySrc);
  // The cut at the origin dealt with the left and top; this clips the right and bottom. Without
  // both, the rows below would write past the image's rows or its end.
  const int columns = std::min(cx, cxImage - x), rows = std::min(cy, cyImage - y);
  if (columns <= 0 || rows <= 0) return true;
  // The drawing layer composites a pre-multiplied source over the image:
  // each byte of the source scaled by the constant opacity first, then
  // source + destination x (255 - source alpha) / 255, at most 255.
  const std::vector<uint32_t>* source = &pixels;
  if (alpha != 255) {
    // The whole strip is scaled once for each opacity in use and kept, so later icons of the same
    // opacity go straight to the blend. Empty can only mean not made yet, since pixels was found
    // to be filled above.
    std::vector<uint32_t>& at = scaled[alpha];
    if (at.empty()) {
      at.resize(pixels.size());
      for (size_t k = 0; k < pixels.size(); ++k) at[k] = ThumbPaintScale(pixels[k], alpha);
    }
    source = &at;
  }
  for (int j = 0; j < rows; ++j) {
    const uint32_t* from = source->data() + static_cast<size_t>(ySrc + j) * width + xSrc;
    uint32_t* to = image + static_cast<size_t>(y + j) * cxImage + x;
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, every byte in a 16-bit lane: the same sums for
    // every source (a clear one adds nothing, an opaque one leaves nothing
    // of the destination); (t * 257) >> 16 is (t + (t >> 8)) >> 8.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xFF);
    const __m128i by257 = _mm_set1_epi16(0x101);
    const auto under = [&](__m128i source16, __m128i destination16) {
      // Copies each pixel's alpha lane over its three colour lanes, for the two pixels in this
      // half, so that all four bytes are multiplied by the same 255 - alpha.
      const __m128i alpha16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source16, 0xFF), 0xFF);
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(destination16, _mm_sub_epi16(full, alpha16)), half);
      return _mm_mulhi_epu16(t, by257);
    };
    for (; i + 4 <= columns; i += 4) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
      const __m128i kept = _mm_packus_epi16(under(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                            under(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
      // The saturating add matches ThumbPaintAddSaturated, so a pixel comes out the same whether
      // it falls into a group of four or into the remainder below.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_adds_epu8(s, kept));
    }
#endif
    // The two shortcuts agree with the full sum: an opaque source leaves nothing of the
    // destination, and a source of 0 adds nothing. A pixel with alpha 0 but some colour still goes
    // through the sum and brightens what is there.
    for (; i < columns; ++i) {
      const uint32_t s = from[i], sa = s >> 24;
      if (sa == 255)
        to[i] = s;
      else if (s != 0)
        to[i] = ThumbPaintAddSaturated(s, ThumbPaintScale(to[i], 255 - sa));
    }
  }
  return true;
}

// The way through the drawing layer, for any DC. Per-pixel drawing needs pre-multiplied colours,
// as AlphaBlend defines it.
void VXThumbWnd::SDrawn::Draw(CDC* pDC, int x, int y, int cx, int cy, int xSrc, int ySrc, BYTE alpha,
                              bool bPerPixel) const {
  if (!bitmap.m_hObject || cx <= 0 || cy <= 0) return;
  ThumbPaintCutAtOrigin(x, y, cx, cy, xSrc, ySrc);
  if (cx <= 0 || cy <= 0 || !old) return;
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, BYTE(bPerPixel ? AC_SRC_ALPHA : 0)};
  // If the blend is refused, the pixels are copied as they are, with neither the constant opacity
  // nor their own alpha applied.
  if (!::AlphaBlend(pDC->GetSafeHdc(), x, y, cx, cy, memory.GetSafeHdc(), xSrc, ySrc, cx, cy, blend))
    ::BitBlt(pDC->GetSafeHdc(), x, y, cx, cy, memory.GetSafeHdc(), xSrc, ySrc, SRCCOPY);
}

VXThumbWnd::SDrawn* VXThumbWnd::DrawnStrip(const VXPIP* pStrip, CDC* pDC) {
  if (!pStrip) return nullptr;
  // Strips are prepared once and found again by address. A strip changed in place under the same
  // address would go on showing its earlier icons for as long as its entry stays in the map.
  auto& drawn = m_drawnStrips[pStrip];
  if (!drawn) {
    drawn = std::make_unique<SDrawn>();
    // The failed entry stays with a width of 0, so the preparation is not repeated at each icon;
    // null is returned and BlendIcon draws from the strip itself.
    if (!drawn->Make(*pStrip, pDC, true)) drawn->width = drawn->height = 0;
  }
  return drawn->width > 0 ? drawn.get() : nullptr;
}

// The window's own surface is shown only once the paint is over, so the
// strip's image goes straight into it: a client-sized image between them
// would only be one more copy of every pixel at every frame.
void VXThumbWnd::OnPaint() {
  // Made even when the client area is empty: its constructor validates the window, without which
  // Windows would go on sending paint messages.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (!client.IsRectEmpty()) Paint(&dc);
}

// Nothing is erased because Paint covers the whole client area itself: the margins by fills, the
// strip by one copy. Erasing first would only add a flash of background.
BOOL VXThumbWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void VXThumbWnd::PaintEmpty(CDC* pDC, const CRect& rcClient) {
  const CString text = m_properties.Text(ePropEmptyText);
  if (text.IsEmpty() || !m_pMarkupContext) return;
  CString page;
  page.Format(u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
              u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'><TextBlock Foreground='%s' "
              u"TextWrapping='Wrap' TextTrimming='CharacterEllipsis' HorizontalAlignment='Center' "
              u"VerticalAlignment='Center' TextAlignment='Center'>%s</TextBlock></Page>",
              ThumbPaintColorText(m_properties.Color(ePropText)).GetString(), ThumbPaintEscaped(text).GetString());
  // Text that can't be parsed gives no element, and the background already filled by Paint is all
  // that shows.
  CXTPMarkupUIElement* element = XTPMarkupParseText(m_pMarkupContext, page);
  if (!element) return;
  CRect space = rcClient;
  XTPMarkupRenderElement(element, pDC->m_hDC, &space);
  XTPMarkupReleaseElement(element);
}

// Collects the cells in view, takes a look of each and of the strip, and lets PaintChangedCells
// reuse the last paint's pixels where the looks agree; otherwise everything is drawn. Two images
// are needed: the strip canvas keeps the plain cells for the next paint, and the shown canvas
// takes the indicator and the fade, which must not get into the pixels being reused.
void VXThumbWnd::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  const COLORREF back = m_properties.Color(ePropBackground);
  const CRect local(0, 0, m_rcStrip.Width(), m_rcStrip.Height());
  SCanvas* canvas = m_items.empty() || m_rcStrip.IsRectEmpty() || m_nCell <= 0
                        ? nullptr
                        : Canvas(m_pStripCanvas, pDC, local.Width(), local.Height());
  SCanvas* shown = canvas ? Canvas(m_pShownCanvas, pDC, local.Width(), local.Height()) : nullptr;
  if (!canvas || !shown) {
    // The strip canvas does not match the window after this, so the next paint that has cells must
    // not build on it.
    m_drawnCells.valid = false;
    pDC->FillSolidRect(&client, back);
    if (m_items.empty()) PaintEmpty(pDC, client);
    return;
  }
  // The strip's image covers its rectangle: only the margins around it are filled.
  CRect strip;
  // Without an overlap the strip becomes an empty rectangle at the client's top left corner. The
  // fill below it then covers the whole client area and the other three have no size.
  if (!strip.IntersectRect(&m_rcStrip, &client)) strip.SetRect(client.left, client.top, client.left, client.top);
  // The top and bottom fills take the full width and the side fills just the strip's height, so
  // the four do not overlap and no pixel shown by the strip is painted over first.
  pDC->FillSolidRect(client.left, client.top, client.Width(), strip.top - client.top, back);
  pDC->FillSolidRect(client.left, strip.bottom, client.Width(), client.bottom - strip.bottom, back);
  pDC->FillSolidRect(client.left, strip.top, strip.left - client.left, strip.Height(), back);
  pDC->FillSolidRect(strip.right, strip.top, client.right - strip.right, strip.Height(), back);
  CDC* s = &canvas->dc;
  const CPoint origin = m_rcStrip.TopLeft();
  const int length = StripLength();
  // The cells in view first: their fills cover them, the background only
  // what lies around them.
  std::vector<std::pair<size_t, CRect>> cells;
  for (size_t i = FirstVisibleIndex(); i < m_items.size(); ++i) {
    const SItem& item = *m_items[i];
    // Stopping here relies on the items being in ascending order of position.
    if (item.m_nPosition > m_nScrollPos + length) break;
    if (item.m_nPosition + m_nCell < m_nScrollPos) continue;
    CRect cell = GetCellRect(item);
    // From here on cells are in the strip image's coordinates, with its top left corner at (0, 0);
    // adding origin leads back to client coordinates.
    cell.OffsetRect(-origin.x, -origin.y);
    // The lift goes into the rectangle that CellLook compares, so moving the mouse from one cell
    // to another has both drawn again.
    if (m_properties.Bool(ePropLiftHot) && !m_bDragging && static_cast<int>(i) == m_nHot) cell.OffsetRect(0, -2);
    cells.emplace_back(i, cell);
  }
  // Set before StripLook and the cells' painting, which both read the icon strips and sizes from
  // here.
  m_paintIcons = {StatusIcons(), RatingIcons(), StatusIconWidth(), StatusIconHeight(), RatingIconWidth()};
  // Each cell's look once its pictures and state are ready: the cells kept
  // from the last paint are those whose look is the same.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const bool protectedShown = app && app->AreProtectedFilesShown();
  std::vector<SCellLook> looks;
  looks.reserve(cells.size());
  for (const auto& [i, cell] : cells) {
    SItem& item = *m_items[i];
    // Comes before CellLook, since loading a picture or rereading the item's details changes what
    // the look compares. Taken earlier, the look would describe an item different from the one
    // painted.
    PrepareCell(item);
    looks.push_back(CellLook(item, i, cell, item.m_bProtected && !protectedShown));
  }
  SStripLook stripLook = StripLook(local.Width(), local.Height(), protectedShown);
  // False comes back before any pixel has been moved, so drawing everything here starts from a
  // clean decision and not from a half-changed image.
  if (!PaintChangedCells(*canvas, local, cells, looks, stripLook, back, origin)) {
    FillAroundCells(s, local, cells, back);
    for (const auto& [i, cell] : cells) PaintCell(s, *m_items[i], static_cast<int>(i), cell, origin);
  }
  m_drawnCells.valid = true;
  m_drawnCells.scrollPos = m_nScrollPos;
  m_drawnCells.strip = std::move(stripLook);
  m_drawnCells.cells.clear();
  // The looks are moved out, so they can't be used after this. PaintChangedCells uses the stored
  // item pointer as a key to find the cell again and does not read through it.
  for (size_t n = 0; n < cells.size(); ++n) m_drawnCells.cells.emplace_back(m_items[cells[n].first].get(), std::move(looks[n]));
  bool fadeStart = false, fadeEnd = false;
  if (!cells.empty()) {
    const CRect& first = cells.front().second;
    fadeStart = m_bVertical ? first.top < 0 : first.left < 0;
  }
  for (const auto& [i, cell] : cells)
    fadeEnd = fadeEnd || (m_bVertical ? cell.bottom > local.bottom : cell.right > local.right - kMargin);
  DropOldPictures();
  const std::vector<BYTE>* ramp = fadeStart && fadeEnd ? &m_fadeBoth : fadeEnd ? &m_fadeEnd : fadeStart ? &m_fadeStart : nullptr;
  if (!ramp && !IndicatorShown()) {
    // With neither fade nor indicator the cells' image is already what should be seen, which saves
    // the copy into the second canvas.
    pDC->BitBlt(origin.x, origin.y, local.Width(), local.Height(), s, 0, 0, SRCCOPY);
    return;
  }
  // The indicator and the fade go on a copy: the cells' picture is kept as drawn.
  std::memcpy(shown->bits, canvas->bits, static_cast<size_t>(local.Width()) * static_cast<size_t>(local.Height()) * 4);
  // The indicator goes first so that the fade covers it too when it stands at a faded end.
  DrawIndicator(&shown->dc);
  if (ramp) shown->Fade(*ramp, m_bVertical, back);
  pDC->BitBlt(origin.x, origin.y, local.Width(), local.Height(), &shown->dc, 0, 0, SRCCOPY);
}

VXThumbWnd::SCellLook VXThumbWnd::CellLook(const SItem& item, size_t nIndex, const CRect& rcCell, bool bLocked) const {
  // Adding the scroll position gives a place that scrolling does not change. A cell at 40 with the
  // strip scrolled to 100 is kept as 140; scrolled to 130 it lies at 10, again 140, and its pixels
  // can be moved instead of drawn.
  CRect along = rcCell;
  along.OffsetRect(m_bVertical ? 0 : m_nScrollPos, m_bVertical ? m_nScrollPos : 0);
  // The image's address alone would not do, as a new picture may be allocated where an old one
  // was; the serial given at each load tells them apart. Whatever else PaintCell comes to read
  // from the item belongs in this look, or a change of it will not cause a redraw.
  return SCellLook{.cell = along, .first = nIndex == 0, .image = item.m_pImage.get(),
                   .picture = item.m_nPictureSerial, .flags = item.m_dwFlags, .notChangeable = item.m_nNotChangeable,
                   .flag = item.m_nFlag, .dot = item.m_nDot, .bookmark = item.m_nBookmark, .number = item.m_nNumber,
                   .pins = item.m_dwPins, .relation = item.m_dwRelationStatus, .stack = item.m_dwStackStatus,
                   .rating = item.m_dRating, .label = item.m_clrLabel, .relationColor = item.m_clrRelation,
                   .stackColor = item.m_clrStack, .locked = bLocked, .text = item.m_strText, .text2 = item.m_strText2,
                   .labelText = item.m_strLabel, .colors = item.m_colors};
}

VXThumbWnd::SStripLook VXThumbWnd::StripLook(int cx, int cy, bool bProtectedShown) const {
  // The values are compared place by place, so their order only has to be the same from paint to
  // paint. A property that affects all cells has to be added here to take effect on pixels already
  // drawn.
  std::vector<int> properties;
  for (int id : {ePropBackground, ePropCell, ePropText, ePropFrame, ePropMarkedCell, ePropMarkedText, ePropMarkedFrame,
                 ePropCurrentCell, ePropCurrentText, ePropCurrentFrame})
    properties.push_back(static_cast<int>(m_properties.Color(id)));
  properties.push_back(m_properties.Int(ePropCaptionHeight));
  for (int id : {ePropReflection, ePropLiftHot, ePropStatusRow, ePropCaption, ePropNumberOverlay, ePropLabelTint,
                 ePropColorBar, ePropFirstCellFrame, ePropPathEllipsis, ePropFocusFrames})
    properties.push_back(m_properties.Bool(id) ? 1 : 0);
  return SStripLook{.properties = std::move(properties), .focused = ::GetFocus() == m_hWnd,
                    .protectedShown = bProtectedShown, .vertical = m_bVertical, .width = cx,
                    .height = cy, .cell = m_nCell, .picture = m_nPicture, .status = m_paintIcons.status,
                    .ratings = m_paintIcons.ratings, .statusWidth = m_paintIcons.statusWidth,
                    .statusHeight = m_paintIcons.statusHeight, .ratingWidth = m_paintIcons.ratingWidth,
                    .font = ThumbPaintPM::Instance().GetFont(ThumbPaintPM::FontNormal)};
}

bool VXThumbWnd::PaintChangedCells(SCanvas& canvas, const CRect& local, const std::vector<std::pair<size_t, CRect>>& cells,
                                   const std::vector<SCellLook>& looks, const SStripLook& strip, COLORREF back,
                                   CPoint origin) {
  const int length = m_bVertical ? local.Height() : local.Width();
  const int delta = m_nScrollPos - m_drawnCells.scrollPos;
  // Beyond a scroll of the strip's full length no kept pixel would still be in view. The test also
  // keeps the moved distance below the width or height, so the unsigned subtractions below can't
  // wrap.
  if (!m_drawnCells.valid || !(m_drawnCells.strip == strip) || std::abs(delta) >= length) return false;
  // The kept pixels move back by the scroll (on by a scroll back).
  auto* bytes = static_cast<BYTE*>(canvas.bits);
  const size_t stride = static_cast<size_t>(canvas.width) * 4;
  const size_t moved = static_cast<size_t>(std::abs(delta));
  if (delta != 0 && m_bVertical) {
    // Scrolled on by 20 in a height of 300, rows 20 to 299 move to 0 to 279. Source and
    // destination overlap, which is why memmove is used.
    const size_t rows = static_cast<size_t>(canvas.height) - moved;
    if (delta > 0)
      std::memmove(bytes, bytes + moved * stride, rows * stride);
    else
      std::memmove(bytes + moved * stride, bytes, rows * stride);
  } else if (delta != 0) {
    // Sideways, each row is moved by itself, since a move of the whole block would carry pixels
    // from one row into the next.
    const size_t kept = stride - moved * 4;
    for (int y = 0; y < canvas.height; ++y) {
      BYTE* row = bytes + static_cast<size_t>(y) * stride;
      if (delta > 0)
        std::memmove(row, row + moved * 4, kept);
      else
        std::memmove(row + moved * 4, row, kept);
    }
  }
  // The ranges along the strip (from the scroll position) drawn again: the
  // part newly in view, the cells whose look changed, where cells drawn
  // before are no longer.
  const auto along = [&](const CRect& rect) {
    return m_bVertical ? std::pair{static_cast<int>(rect.top), static_cast<int>(rect.bottom)}
                       : std::pair{static_cast<int>(rect.left), static_cast<int>(rect.right)};
  };
  std::vector<std::pair<int, int>> ranges;
  // With a length of 800, scrolling on by 30 uncovers 770 to 800, and scrolling back by 30
  // uncovers 0 to 30.
  if (delta > 0) ranges.emplace_back(length - delta, length);
  if (delta < 0) ranges.emplace_back(0, -delta);
  std::unordered_map<const SItem*, size_t> drawn;
  drawn.reserve(m_drawnCells.cells.size());
  for (size_t k = 0; k < m_drawnCells.cells.size(); ++k) drawn.emplace(m_drawnCells.cells[k].first, k);
  std::vector<bool> redraw(cells.size(), false), kept(m_drawnCells.cells.size(), false);
  for (size_t n = 0; n < cells.size(); ++n) {
    // A cell is kept if the same item was drawn last time with an equal look. Otherwise its new
    // place is marked here and its old one in the loop below, as the two may differ.
    const auto found = drawn.find(m_items[cells[n].first].get());
    if (found != drawn.end() && m_drawnCells.cells[found->second].second == looks[n]) {
      kept[found->second] = true;
      continue;
    }
    redraw[n] = true;
    ranges.push_back(along(cells[n].second));
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    if (kept[k]) continue;
    CRect was = m_drawnCells.cells[k].second.cell;
    // The stored place does not depend on scrolling; taking off the current scroll position gives
    // where the old pixels lie after the move above. Places out of view are dropped by the
    // clipping further down.
    was.OffsetRect(m_bVertical ? 0 : -m_nScrollPos, m_bVertical ? -m_nScrollPos : 0);
    ranges.push_back(along(was));
  }
  // A cell reaching into a range (or a pixel short of it: the focus frame
  // draws a row below the cell) is drawn again whole.
  for (bool grown = true; grown;) {
    grown = false;
    for (size_t n = 0; n < cells.size(); ++n) {
      // A cell drawn again adds its own range, which may touch the next cell, so the passes repeat
      // until one adds nothing. Each further pass needs a newly marked cell, so this ends. For the
      // extra pixel: a cell from 0 to 100 is also taken when a range starts at 100.
      if (redraw[n]) continue;
      const auto [from, to] = along(cells[n].second);
      for (const auto& [rangeFrom, rangeTo] : ranges)
        if (from < rangeTo && rangeFrom < to + 1) {
          redraw[n] = grown = true;
          // The inner loop is left right after this, since adding to ranges may move the storage
          // that loop is walking through.
          ranges.emplace_back(from, to);
          break;
        }
    }
  }
  for (auto& range : ranges) range = {std::max(range.first, 0), std::min(range.second, length)};
  std::erase_if(ranges, [](const std::pair<int, int>& range) { return range.first >= range.second; });
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<int, int>> merged;
  // With the ranges sorted, each one can only touch the last merged one. Touching ranges join as
  // well: 0 to 30 and 30 to 80 become 0 to 80, so a cell spanning both is painted once.
  for (const auto& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, range.second);
    else
      merged.push_back(range);
  }
  CDC* s = &canvas.dc;
  for (const auto& [from, to] : merged) {
    const CRect band = m_bVertical ? CRect(local.left, from, local.right, to) : CRect(from, local.top, to, local.bottom);
    std::vector<std::pair<size_t, CRect>> inBand;
    for (size_t n = 0; n < cells.size(); ++n) {
      const auto [cellFrom, cellTo] = along(cells[n].second);
      if (cellFrom < to && from < cellTo) inBand.push_back(cells[n]);
    }
    // Cells were marked until none reached into a range in part, so a band holds its cells whole,
    // apart from what the image's edge cuts. Painting them unclipped therefore does not spoil kept
    // neighbours.
    FillAroundCells(s, band, inBand, back);
    for (const auto& [i, cell] : inBand) PaintCell(s, *m_items[i], static_cast<int>(i), cell, origin);
  }
  // The kept cells' pictures lie where the scroll moved them.
  for (size_t n = 0; n < cells.size(); ++n)
    if (!redraw[n]) {
      SItem& item = *m_items[cells[n].first];
      // PaintCell sets this for the cells it draws. The kept ones need it here, because scrolling
      // moved their pictures in the window too.
      item.m_rcImage = PictureInCell(item, cells[n].second) + origin;
    }
  return true;
}

bool VXThumbWnd::IndicatorShown() const {
  // A scroll range above zero is required also because DrawIndicator divides by it.
  return m_nScrollMax > 0 && !m_properties.Bool(ePropScrollBar) && m_properties.Bool(ePropIndicatorShown);
}

void VXThumbWnd::FillAroundCells(CDC* pDC, const CRect& rcStrip, const std::vector<std::pair<size_t, CRect>>& cells,
                                 COLORREF back) {
  // Along the strip: the gaps between the cells and beyond the first and
  // the last; across it: what each cell leaves free beside itself.
  int along = m_bVertical ? rcStrip.top : rcStrip.left;
  const int end = m_bVertical ? rcStrip.bottom : rcStrip.right;
  const auto fill = [&](int from, int to, int crossFrom, int crossTo) {
    // Empty stretches are dropped here, so the calls below need no tests of their own for cells
    // that touch or fill the strip's whole breadth.
    if (from >= to || crossFrom >= crossTo) return;
    if (m_bVertical)
      pDC->FillSolidRect(crossFrom, from, crossTo - crossFrom, to - from, back);
    else
      pDC->FillSolidRect(from, crossFrom, to - from, crossTo - crossFrom, back);
  };
  const int crossStart = m_bVertical ? rcStrip.left : rcStrip.top, crossEnd = m_bVertical ? rcStrip.right : rcStrip.bottom;
  for (const auto& [index, cell] : cells) {
    const int from = std::max(m_bVertical ? cell.top : cell.left, along);
    const int to = std::min(m_bVertical ? cell.bottom : cell.right, end);
    fill(along, from, crossStart, crossEnd);
    fill(from, to, crossStart, std::min(m_bVertical ? cell.left : cell.top, crossEnd));
    fill(from, to, std::max(m_bVertical ? cell.right : cell.bottom, crossStart), crossEnd);
    // The larger value is kept so that the sweep can't step back and fill over a cell it has
    // already passed.
    along = std::max(along, to);
  }
  fill(along, end, crossStart, crossEnd);
}

VXThumbWnd::SLook VXThumbWnd::LookOf(const SItem& item) const {
  SLook look{m_properties.Color(ePropCell), m_properties.Color(ePropText)};
  // Current wins over marked when both flags are set. The label's tint is then mixed into
  // whichever colour was chosen, and the drop highlight lightens the result last.
  if (item.m_dwFlags & eFlagCurrent)
    look = {m_properties.Color(ePropCurrentCell), m_properties.Color(ePropCurrentText)};
  else if (item.m_dwFlags & eFlagMarked)
    look = {m_properties.Color(ePropMarkedCell), m_properties.Color(ePropMarkedText)};
  if (m_properties.Bool(ePropLabelTint) && (item.m_dwFlags & eFlagLabelTint) && !item.m_strLabel.IsEmpty())
    look.cell = ThumbPaintPM::BlendColors(look.cell, item.m_clrLabel, 0.5);
  if (item.m_dwFlags & eFlagDropHighlight) look.cell = ThumbPaintPM::LightenColor(look.cell, 32);
  return look;
}

// Paint calls this before taking the look and PaintCell calls it again before drawing; with a
// picture present the second call loads nothing and keeps the serial, so the look taken in between
// stays true.
void VXThumbWnd::PrepareCell(SItem& item) {
  if (!item.m_pImage) {
    LoadItemImage(item);
    m_withPictures.push_back(&item);
    item.m_nPictureSerial = ++m_nPictureSerials;
  }
  if (item.m_dwFlags & eFlagReread) RefreshItemInfo(item);
}

CRect VXThumbWnd::PictureInCell(const SItem& item, const CRect& rcCell) const {
  CRect picture;
  GetImageRect(item, picture, false);
  // The item's own cell rectangle is in client coordinates and not lifted. Its distance from
  // rcCell thus holds both the step into the strip image and the lift: with the origin at (5, 10)
  // and a lift of 2 the picture moves by (-5, -12).
  const CRect unlifted = GetCellRect(item);
  picture.OffsetRect(rcCell.left - unlifted.left, rcCell.top - unlifted.top);
  return picture;
}

// Draws from back to front, each part over the ones before: fill, focus frame, picture, number,
// rejected mark, reflection, frame, then the rows below the picture. Changing the order changes
// what covers what.
void VXThumbWnd::PaintCell(CDC* pDC, SItem& item, int nIndex, const CRect& rcCell, CPoint origin) {
  PrepareCell(item);
  const SLook look = LookOf(item);
  const COLORREF back = m_properties.Color(ePropBackground);
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const bool locked = item.m_bProtected && !(app && app->AreProtectedFilesShown());
  CRect cell = rcCell;
  ThumbPaintPM::Instance().GradientFill(pDC, &cell, look.cell, ThumbPaintPM::BlendColors(back, look.cell, 0.8), FALSE);
  const bool focused = ::GetFocus() == m_hWnd;
  if (m_properties.Bool(ePropFocusFrames) && focused) {
    CBrush frame(ThumbPaintPM::LightenColor(back, 16));
    // The extra row below the cell is why PaintChangedCells also redraws a cell that ends exactly
    // where a range begins.
    CRect taller(rcCell.left, rcCell.top, rcCell.right, rcCell.bottom + 1);
    pDC->FrameRect(&taller, &frame);
  }
  // The picture rectangle in strip coordinates; the item keeps it in client coordinates.
  const CRect picture = PictureInCell(item, rcCell);
  item.m_rcImage = picture + origin;
  DrawPicture(pDC, item, picture, locked, rcCell);
  if (m_properties.Bool(ePropNumberOverlay) && item.m_pOverlay && item.m_pOverlay->HasImage())
    item.m_pOverlay->AlphaBlend(pDC, rcCell.left, rcCell.top, 192, true);
  if (item.m_dRating < 0) {
    if (VXPIP* ratings = m_paintIcons.ratings) {
      const int w = m_paintIcons.ratingWidth;
      BlendIcon(pDC, ratings, w, kThumbPaintRejected,
                CPoint(picture.CenterPoint().x - w / 2, picture.CenterPoint().y - ratings->Height() / 2), false, 128);
    }
  }
  DrawItemOverlay(pDC, item, rcCell);
  if (m_properties.Bool(ePropReflection) && !locked && item.m_pReflection && item.m_pReflection->HasImage())
    DrawReflection(pDC, item, CPoint(picture.left - 1, picture.bottom + 1));
  DrawFrame(pDC, item, rcCell, picture, look.cell);
  // The running top of the next row below the picture. A row that is switched off does not advance
  // it, so the rows after it move up.
  int y = picture.bottom + kMargin;
  if (m_properties.Bool(ePropCaption)) {
    const int height = m_properties.Int(ePropCaptionHeight);
    const UINT format = DT_SINGLELINE | DT_CENTER | DT_NOPREFIX |
                        (m_properties.Bool(ePropPathEllipsis) ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS);
    ThumbPaintPM::Instance().DrawTextW(pDC, ThumbPaintPM::FontNormal,
                                       CRect(rcCell.left + kMargin, y, rcCell.right - kMargin, y + height),
                                       ShownPath(item.m_strText), look.text, format);
    y += height + kMargin;
  }
  if (m_properties.Bool(ePropStatusRow)) {
    DrawStatusRow(pDC, item, CPoint(rcCell.left + kMargin, y), look.cell);
    y += m_paintIcons.statusHeight + kMargin;
  }
  // The test for no colours is needed: DrawColorBar divides the bar's width by their number.
  if (m_properties.Bool(ePropColorBar) && !item.m_colors.empty())
    DrawColorBar(pDC, item, CRect(rcCell.left + kMargin, y, rcCell.right - kMargin, y + kThumbPaintBarHeight));
  if (m_properties.Bool(ePropFirstCellFrame) && nIndex == 0) {
    const COLORREF dash = ThumbPaintPM::BlendColors(m_properties.Color(ePropFrame), back, 0.5);
    // Dashes of two pixels every four. The last one is cut at the cell's edge: in a cell 101 wide
    // the dash at offset 100 is one pixel long.
    for (int x = rcCell.left; x < rcCell.right; x += 4) {
      ThumbPaintLine(pDC, x, rcCell.top, std::min(2, static_cast<int>(rcCell.right) - x), 1, dash);
      ThumbPaintLine(pDC, x, rcCell.bottom - 1, std::min(2, static_cast<int>(rcCell.right) - x), 1, dash);
    }
    for (int yy = rcCell.top; yy < rcCell.bottom; yy += 4) {
      ThumbPaintLine(pDC, rcCell.left, yy, 1, std::min(2, static_cast<int>(rcCell.bottom) - yy), dash);
      ThumbPaintLine(pDC, rcCell.right - 1, yy, 1, std::min(2, static_cast<int>(rcCell.bottom) - yy), dash);
    }
  }
}

void VXThumbWnd::DrawPicture(CDC* pDC, SItem& item, const CRect& rcPicture, bool bProtected, const CRect& rcCell) {
  // A locked item shows just the lock, and returning here keeps its picture from being drawn at
  // all.
  if (bProtected) {
    const bool small = rcCell.Width() < 50 || rcCell.Height() < 50;
    VXPIP* lock = nullptr;
    CRKResManager* resources = CRKResManager::Instance();
    if (resources && resources->GetBitmap(CString(small ? u"VXR_BM_PROTECTED_16x16" : u"VXR_BM_PROTECTED_32x32"), lock) &&
        lock && lock->HasImage()) {
      const int side = lock->Height();
      lock->AlphaBlendSlice(pDC, 0, side, rcPicture.CenterPoint().x - side / 2, rcPicture.CenterPoint().y - side / 2,
                            255, true);
    }
    return;
  }
  if (!item.m_pImage || !item.m_pImage->HasImage()) return;
  if (item.m_dRating < 0) {
    // The darkening works on a copy, so the item's own picture stays as loaded and returns to
    // normal once the rating is no longer negative.
    VXPIP dark(*item.m_pImage);
    dark.AdjustHSV(0, 0, -50);
    dark.AlphaBlend(pDC, rcPicture.left, rcPicture.top, 255, true);
    return;
  }
  // An opaque picture goes straight from the picture's rows into the strip's
  // pixels: a bitmap of it would be made for every newly shown item.
  SCanvas* canvas = m_pStripCanvas.get();
  // The direct copy writes into the canvas's memory, so it is allowed only when pDC is that
  // canvas's DC. If the copy is refused, the blended way below takes over, and once an item has
  // its prepared bitmap the copy is not tried again.
  if (!item.m_pDrawn && canvas && pDC == &canvas->dc &&
      item.m_pImage->CopyOpaqueInto(static_cast<DWORD*>(canvas->bits), canvas->width, canvas->height, rcPicture.left,
                                    rcPicture.top, item.m_bOpaque))
    return;
  // Blank items share one prepared bitmap: the first to need it makes it and stores it in m_blank,
  // and the others take it from there.
  if (!item.m_pDrawn && item.m_bBlank && m_blank.drawn) item.m_pDrawn = m_blank.drawn;
  if (!item.m_pDrawn) {
    item.m_pDrawn = std::make_shared<SDrawn>();
    // A width of 0 marks a failed preparation. It is remembered, so later paints go straight to
    // the picture's own blend without trying again.
    if (!item.m_pDrawn->Make(*item.m_pImage, pDC)) item.m_pDrawn->width = 0;
    if (item.m_bBlank) m_blank.drawn = item.m_pDrawn;
  }
  if (item.m_pDrawn->width > 0)
    item.m_pDrawn->Draw(pDC, rcPicture.left, rcPicture.top, item.m_pDrawn->width, item.m_pDrawn->height, 0, 0, 255, true);
  else
    item.m_pImage->AlphaBlend(pDC, rcPicture.left, rcPicture.top, 255, true);
}

// Made ready for the DC once, as the picture is: VXPIP::AlphaBlend makes a
// bitmap of it at every paint, for every cell the strip shows.
void VXThumbWnd::DrawReflection(CDC* pDC, SItem& item, CPoint at) {
  const VXPIP& reflection = *item.m_pReflection;
  // Pictures of other depths are not prepared but drawn through VXPIP at each paint.
  const bool blended = reflection.BPP() >= 24 || reflection.BPP() == 8;
  if (blended && !item.m_pReflectionDrawn && item.m_bBlank && m_blank.reflectionDrawn)
    item.m_pReflectionDrawn = m_blank.reflectionDrawn;
  if (blended && !item.m_pReflectionDrawn) {
    item.m_pReflectionDrawn = std::make_shared<SDrawn>();
    if (!item.m_pReflectionDrawn->Make(reflection, pDC)) item.m_pReflectionDrawn->width = 0;
    if (item.m_bBlank) m_blank.reflectionDrawn = item.m_pReflectionDrawn;
  }
  const SDrawn* drawn = blended ? item.m_pReflectionDrawn.get() : nullptr;
  if (drawn && drawn->width > 0)
    drawn->Draw(pDC, at.x, at.y, drawn->width, drawn->height, 0, 0, 255, true);
  else
    reflection.AlphaBlend(pDC, at.x, at.y, 255, true);
}

void VXThumbWnd::DrawFrame(CDC* pDC, const SItem& item, const CRect& rcCell, const CRect& rcPicture, COLORREF clrCell) {
  const bool focused = ::GetFocus() == m_hWnd;
  const double share = focused ? 1.0 : 0.75;
  CRect frame;
  COLORREF color{};
  // The drop highlight comes before current and marked and frames the whole cell; those two frame
  // the picture, and any other item gets a thin frame just outside it.
  if (item.m_dwFlags & eFlagDropHighlight) {
    frame = rcCell;
    color = m_properties.Color(ePropCurrentFrame);
  } else if (item.m_dwFlags & (eFlagCurrent | eFlagMarked)) {
    frame = rcPicture;
    frame.InflateRect(2, 2);
    color = m_properties.Color((item.m_dwFlags & eFlagCurrent) ? ePropCurrentFrame : ePropMarkedFrame);
  } else {
    CRect plain = rcPicture;
    plain.InflateRect(1, 1);
    CBrush brush(m_properties.Color(ePropFrame));
    pDC->FrameRect(&plain, &brush);
    return;
  }
  CPen pen(PS_SOLID, 3, ThumbPaintPM::BlendColors(color, clrCell, share));
  CPen* oldPen = pDC->SelectObject(&pen);
  // RoundRect fills its inside with the selected brush; the empty one keeps the picture already
  // drawn there.
  CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
  pDC->RoundRect(&frame, CPoint(3, 3));
  if (oldBrush) pDC->SelectObject(static_cast<HGDIOBJ>(oldBrush->m_hObject));
  // The pen must be out of the DC before it is destroyed at the end of the function.
  pDC->SelectObject(oldPen);
  // A dark edge just inside the frame's top and left. For a current or marked item the frame was
  // grown by 2, so these two pixels inward are the picture's own first row and column.
  ThumbPaintLine(pDC, frame.left + 2, frame.top + 2, frame.Width() - 4, 1, RGB(0, 0, 0));
  ThumbPaintLine(pDC, frame.left + 2, frame.top + 2, 1, frame.Height() - 4, RGB(0, 0, 0));
}

void VXThumbWnd::BlendIcon(CDC* pDC, VXPIP* pStrip, int nItemWidth, int nIndex, CPoint at, bool bDimmed, BYTE alpha) {
  if (!pStrip || nItemWidth <= 0) return;
  if (!bDimmed) {
    // Into the strip's own image straight from the icons' pixels: the
    // drawing layer's blend sets up a surface and a context for each icon.
    SCanvas* canvas = m_pStripCanvas.get();
    SDrawn* drawn = DrawnStrip(pStrip, pDC);
    // BlendInto writes to the canvas's pixels and not through pDC, so both must mean the same
    // image. If it refuses, the memory DC is tried, and without a prepared strip the strip's own
    // slice drawing.
    if (drawn && canvas && pDC == &canvas->dc &&
        drawn->BlendInto(static_cast<uint32_t*>(canvas->bits), canvas->width, canvas->height, at.x, at.y, nItemWidth,
                         drawn->height, nIndex * nItemWidth, 0, alpha))
      return;
    if (drawn)
      drawn->Draw(pDC, at.x, at.y, nItemWidth, drawn->height, nIndex * nItemWidth, 0, alpha, true);
    else
      pStrip->AlphaBlendSlice(pDC, nIndex, nItemWidth, at.x, at.y, alpha, true);
    return;
  }
  VXPIP grey;
  // The icon is taken out as a picture of its own before its colour is removed, which leaves the
  // shared strip untouched.
  if (!pStrip->GetSlice(nIndex, nItemWidth, grey)) return;
  grey.AdjustHSV(0, -100, 0);
  grey.AlphaBlend(pDC, at.x, at.y, alpha, true);
}

// Every place of the row is kept, shown or not, so that the icons of
// neighbouring cells line up.
void VXThumbWnd::DrawStatusRow(CDC* pDC, SItem& item, CPoint at, COLORREF clrCell) {
  (void)clrCell;
  VXPIP* status = m_paintIcons.status;
  VXPIP* ratings = m_paintIcons.ratings;
  const int w = m_paintIcons.statusWidth, rw = m_paintIcons.ratingWidth;
  // With x0 = 4 and w = 16 the places start at 4, 20, 36 and 52, the pins at 68 and the rating box
  // at 102, which ends at 118. The relation box follows at 120.
  const int x0 = at.x, y = at.y;
  if (item.m_nNotChangeable) BlendIcon(pDC, status, w, kThumbPaintNotChangeable, CPoint(x0, y), false);
  if (item.m_nFlag == 11 || item.m_nFlag == 12)
    BlendIcon(pDC, status, w, item.m_nFlag == 11 ? kThumbPaintFlagOn : kThumbPaintFlagOff, CPoint(x0 + w, y), false);
  if (item.m_nBookmark) BlendIcon(pDC, status, w, kThumbPaintBookmark, CPoint(x0 + 2 * w, y), false);
  // Values 31 to 33 stand for places 9 to 11 of the strip; others draw nothing.
  if (item.m_nDot >= 31 && item.m_nDot <= 33)
    BlendIcon(pDC, status, w, kThumbPaintDotFirst + item.m_nDot - 31, CPoint(x0 + 3 * w, y), false);
  // Pins overlap by half an icon, and a missing one leaves no gap. All three, for w = 16, start at
  // 68, 76 and 84 and end at 100, still short of the rating box.
  int pinX = x0 + 4 * w;
  for (int pin = 0; pin < 3; ++pin)
    if (item.m_dwPins & (1u << pin)) {
      BlendIcon(pDC, status, w, kThumbPaintPinFirst + pin, CPoint(pinX, y), false);
      pinX += w / 2;
    }
  const int height = status ? status->Height() : w;
  const CRect ratingBox(x0 + 6 * w + 2, y, x0 + 7 * w + 2, y + height);
  if ((item.m_dwFlags & eFlagLabelTint) && item.m_dRating != 0 && !item.m_strLabel.IsEmpty()) {
    CBrush frame(item.m_clrLabel);
    pDC->FrameRect(&ratingBox, &frame);
  }
  if (item.m_dRating > 0) {
    BlendIcon(pDC, ratings, rw, kThumbPaintRatingBox, ratingBox.TopLeft(), false, 96);
    // Whole ratings (all the catalogue stores) from a table; others as printed.
    static const char16_t* const kWhole[] = {u"0", u"1", u"2", u"3", u"4", u"5"};
    CString text;
    const double whole = std::floor(item.m_dRating);
    // The bound of 5 also keeps the index inside the table, and the rating is above 0 here. So 3
    // is taken from the table, while 3.4 is formatted, rounded to "3".
    if (whole == item.m_dRating && whole <= 5)
      text = kWhole[static_cast<int>(whole)];
    else
      text.Format(u"%0.0f", item.m_dRating);
    DrawRating(pDC, ratingBox, text);
  } else if (item.m_dRating < 0) {
    BlendIcon(pDC, ratings, rw, kThumbPaintRejected, ratingBox.TopLeft(), false, 96);
  }
  const CRect relationBox(ratingBox.right + 2, y, ratingBox.right + 2 + rw, y + height);
  if ((item.m_dwFlags & eFlagRelationColor) && item.m_dwRelationStatus) {
    CBrush frame(item.m_clrRelation);
    pDC->FrameRect(&relationBox, &frame);
  }
  // With both bits set one combined icon is shown, not two on top of each other.
  if (item.m_dwRelationStatus & 0x1)
    BlendIcon(pDC, ratings, rw, (item.m_dwRelationStatus & 0x2) ? kThumbPaintMasterVersion : kThumbPaintMaster,
              relationBox.TopLeft(), false);
  else if (item.m_dwRelationStatus & 0x2)
    BlendIcon(pDC, ratings, rw, kThumbPaintVersion, relationBox.TopLeft(), false);
  const CRect stackBox(relationBox.right + 2, y, relationBox.right + 2 + rw, y + height);
  if (item.m_dwStackStatus & 0x8) {
    CBrush frame(item.m_clrStack);
    pDC->FrameRect(&stackBox, &frame);
  }
  // The top icon wins over the element icon when both bits are set; the frame above depends on its
  // own bit alone.
  if (item.m_dwStackStatus & 0x2)
    BlendIcon(pDC, ratings, rw, kThumbPaintStackTop, stackBox.TopLeft(), false);
  else if (item.m_dwStackStatus & 0x1)
    BlendIcon(pDC, ratings, rw, kThumbPaintStackElement, stackBox.TopLeft(), false);
}

// White on a black shadow a pixel down and right. The drawing layer's text
// changes only the pixels under it, each by its own value: the same text
// in the same font over the same pixels gives the same pixels again.
void VXThumbWnd::DrawRating(CDC* pDC, const CRect& rcBox, const CString& text) {
  ThumbPaintPM& paint = ThumbPaintPM::Instance();
  SCanvas* canvas = m_pStripCanvas.get();
  // One pixel wider and taller than the box, to take in the shadow drawn one pixel down and right.
  const CRect area(rcBox.left, rcBox.top, rcBox.right + 1, rcBox.bottom + 1);
  LOGFONTW font{};
  const CFont* selected = paint.GetFont(ThumbPaintPM::FontNormal);
  // Reuse needs the area to lie wholly inside the canvas, as the rows are read and written
  // directly, and a font whose description can be compared. Otherwise the text is simply drawn
  // each time.
  const bool kept = canvas && pDC == &canvas->dc && area.left >= 0 && area.top >= 0 && area.right <= canvas->width &&
                    area.bottom <= canvas->height && area.Width() > 0 && area.Height() > 0 && selected &&
                    selected->GetLogFont(&font) != 0;
  const auto row = [&](int y) {
    return static_cast<uint32_t*>(canvas->bits) + static_cast<size_t>(area.top + y) * canvas->width + area.left;
  };
  const size_t columns = static_cast<size_t>(area.Width());
  if (kept) {
    // Saved before any text is drawn, as both the key to look up and, on a miss, the stored
    // "before" pixels.
    m_ratingUnder.resize(columns * static_cast<size_t>(area.Height()));
    for (int y = 0; y < area.Height(); ++y)
      std::memcpy(m_ratingUnder.data() + y * columns, row(y), columns * sizeof(uint32_t));
    for (auto image = m_ratingImages.begin(); image != m_ratingImages.end(); ++image) {
      if (image->size != area.Size() || image->text != text || image->before != m_ratingUnder ||
          std::memcmp(&image->font, &font, sizeof(font)) != 0)
        continue;
      for (int y = 0; y < area.Height(); ++y)
        std::memcpy(row(y), image->after.data() + y * columns, columns * sizeof(uint32_t));
      // Moves the image just used to the end: A, B, C with A used becomes B, C, A. The front is
      // thus the one unused for longest, which is the one dropped when the list is full.
      std::rotate(image, image + 1, m_ratingImages.end());
      return;
    }
  }
  const UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
  paint.DrawTextW(pDC, ThumbPaintPM::FontNormal, rcBox + CPoint(1, 1), text, RGB(0, 0, 0), format);
  paint.DrawTextW(pDC, ThumbPaintPM::FontNormal, rcBox, text, RGB(255, 255, 255), format);
  if (!kept) return;
  // Six ratings over a few cell colours, current and marked among them.
  constexpr size_t kRatingImagesKept = 24;
  if (m_ratingImages.size() >= kRatingImagesKept) m_ratingImages.erase(m_ratingImages.begin());
  SRatingImage& image = m_ratingImages.emplace_back();
  image.text = text;
  image.font = font;
  image.size = area.Size();
  image.before = m_ratingUnder;
  image.after.resize(m_ratingUnder.size());
  // Read back after both texts are drawn, so the stored pixels hold the shadow and the white text
  // over this background.
  for (int y = 0; y < area.Height(); ++y)
    std::memcpy(image.after.data() + y * columns, row(y), columns * sizeof(uint32_t));
}

// Fewer, wider segments rather than slivers: a segment is always wider than
// five pixels, and the last one reaches the bar's end.
void VXThumbWnd::DrawColorBar(CDC* pDC, const SItem& item, const CRect& rcBar) {
  const int width = rcBar.Width();
  if (width <= 0) return;
  int count = static_cast<int>(item.m_colors.size());
  // The count must be at least one, which PaintCell sees to. A bar 40 wide with 10 colours gives
  // 4, then 4, 5, 5 and with six colours 6, so the first six are shown and the last runs from 30
  // to 40. The count stops at one however narrow the bar is.
  int segment = width / count;
  while (segment <= kThumbPaintNarrowestSegment && count > 1) segment = width / --count;
  for (int i = 0; i < count; ++i) {
    const CRKEngineColors::SColorData& colors = item.m_colors[static_cast<size_t>(i)];
    CRect part(rcBar.left + i * segment, rcBar.top, i == count - 1 ? rcBar.right : rcBar.left + (i + 1) * segment,
               rcBar.bottom);
    // An entry without a valid colour keeps its place, with the cell's fill showing through.
    if (!colors.backcolorvalid && !colors.textcolorvalid) continue;
    const COLORREF fill = colors.backcolorvalid ? colors.backcolor : colors.textcolor;
    pDC->FillSolidRect(&part, fill);
    pDC->Draw3dRect(&part, ThumbPaintPM::LightenColor(fill, 64), ThumbPaintPM::DarkenColor(fill, 64));
  }
  const COLORREF back = m_properties.Color(ePropBackground);
  pDC->Draw3dRect(&rcBar, ThumbPaintPM::LightenColor(back, 32), ThumbPaintPM::DarkenColor(back, 32));
}

void VXThumbWnd::DrawIndicator(CDC* pDC) {
  if (!IndicatorShown()) return;
  const int boxLength = m_bDragging ? 16 : 12;
  // The box's free way, not the full length, is shared out: with a length of 400, a box of 12 and
  // a scroll of 50 out of 200 it stands at 388 * 50 / 200 = 97. At the far end it stands at 388
  // and ends exactly at 400.
  const int at = static_cast<int>(std::lround(static_cast<double>(StripLength() - boxLength) * m_nScrollPos / m_nScrollMax));
  const CRect box = m_bVertical ? CRect(2, at, 2 + 6, at + boxLength)
                                : CRect(at, m_rcStrip.Height() - 2 - 6, at + boxLength, m_rcStrip.Height() - 2);
  const COLORREF back = m_properties.Color(ePropBackground);
  // While dragging, the box is longer and takes the indicator's full colour; at rest it is mixed
  // with the background at a share of 0.7.
  pDC->FillSolidRect(&box, ThumbPaintPM::BlendColors(m_properties.Color(ePropIndicator), back, m_bDragging ? 1.0 : 0.7));
  pDC->Draw3dRect(&box, ThumbPaintPM::LightenColor(back, m_bDragging ? 50 : 32),
                  ThumbPaintPM::DarkenColor(back, m_bDragging ? 16 : 32));
}

void VXThumbWnd::DrawItemOverlay(CDC*, SItem&, const CRect&) {}
