// DrawTextW through Pango: the text is laid out in the selected font, drawn
// as a coverage mask, and the mask blended into the DC's pixels in the text
// colour, with alpha 0 as every GDI drawing writes it; the background mode;
// the installed font families.
#include <pango/pangocairo.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/Paint.h"
#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gdiplus/GdipText.h"
#include "objects/GdiObjects.h"
#include "text/TextLayout.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "win32/WinString.h"

using plat::gdi::Bitmap;
using plat::gdi::ObjectTable;

namespace {

struct DrawTextState {
  std::shared_ptr<Bitmap> target;
  LOGFONTW font{};
  int dpi = 96;
  COLORREF textColor = COLORREF(0);
  COLORREF bkColor = COLORREF(0xFFFFFF);
  int bkMode = OPAQUE;
  plat::gdi::DcMapping map;
};

// Measuring takes no target: a screen DC that only measured drew nothing.
bool DrawTextResolve(HDC hdc, DrawTextState& state, bool drawing) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || !dc->font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (drawing) state.target = table.TargetLocked(*dc);
  state.font = dc->font->logFont;
  state.dpi = dc->dpi;
  // Colour management makes the colours the output profile's.
  const auto managed = dc->ManagedColors();
  state.textColor = managed ? plat::gdi::TransformColor(*managed, dc->textColor) : dc->textColor;
  state.bkColor = managed ? plat::gdi::TransformColor(*managed, dc->bkColor) : dc->bkColor;
  state.bkMode = dc->bkMode;
  // Text is laid out in device pixels: the font's logical height scaled.
  state.map = dc->mapping;
  if (const LONG h = state.font.lfHeight; !state.map.Identity() && h != 0) {
    // The sign tells em from cell height; a font never shrinks to nothing.
    const LONG scaled = std::max<LONG>(1, std::abs(state.map.Height(std::abs(h))));
    state.font.lfHeight = h < 0 ? -scaled : scaled;
    state.font.lfWidth = std::abs(state.map.Width(state.font.lfWidth));
  }
  return true;
}

struct DrawTextLayoutFree {
  void operator()(PangoLayout* layout) const noexcept { g_object_unref(layout); }
};
using DrawTextLayout = std::unique_ptr<PangoLayout, DrawTextLayoutFree>;

// The Pango description of each font this thread drew in: finding the
// installed family is a font-map walk, too dear for every label.
const PangoFontDescription* DrawTextFontOf(const DrawTextState& state) {
  struct Known {
    LOGFONTW font{};
    int dpi = 0;
    PangoFontDescription* desc = nullptr;
  };
  struct Fonts {
    std::vector<Known> known;
    ~Fonts() {
      for (Known& k : known) pango_font_description_free(k.desc);
    }
  };
  thread_local Fonts fonts;
  for (const Known& k : fonts.known)
    if (k.dpi == state.dpi && std::memcmp(&k.font, &state.font, sizeof(LOGFONTW)) == 0) return k.desc;
  // A program selects a handful of fonts; a thread that makes many keeps the latest.
  constexpr size_t kFontsKept = 32;
  if (fonts.known.size() == kFontsKept) {
    pango_font_description_free(fonts.known.front().desc);
    fonts.known.erase(fonts.known.begin());
  }
  fonts.known.push_back(Known{state.font, state.dpi, plat::gdi::TextFontDescription(state.font, state.dpi)});
  return fonts.known.back().desc;
}

// A text as it is drawn: its mnemonic marks taken out, and the byte ranges
// (start, end) of the characters they mark, which are underlined.
struct DrawTextShown {
  std::string text;
  std::vector<int> marked;
};

// Lays the text out in `layout` (a new one, or one given back by the
// cache: every setting is made again) for the rectangle's width and the
// format's flags.
void DrawTextSetUp(PangoLayout* layout, const DrawTextState& state, const DrawTextShown& shown, int width,
                   UINT format) {
  pango_layout_set_font_description(layout, DrawTextFontOf(state));
  pango_layout_set_text(layout, shown.text.c_str(), -1);
  PangoAttrList* underlines = nullptr;
  for (size_t i = 0; i + 1 < shown.marked.size(); i += 2) {
    if (!underlines) underlines = pango_attr_list_new();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(shown.marked[i]);
    underline->end_index = static_cast<guint>(shown.marked[i + 1]);
    pango_attr_list_insert(underlines, underline);
  }
  pango_layout_set_attributes(layout, underlines);
  if (underlines) pango_attr_list_unref(underlines);
  pango_layout_set_single_paragraph_mode(layout, (format & DT_SINGLELINE) ? TRUE : FALSE);
  const bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  const bool ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS);
  // Without wrapping or ellipsis the lines keep their natural width: Pango
  // aligns them to the widest, DrawTextOffsetX places the block.
  if (width > 0 && (wraps || ellipsis)) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, wraps                         ? PANGO_ELLIPSIZE_NONE
                                       : (format & DT_END_ELLIPSIS) ? PANGO_ELLIPSIZE_END
                                                                    : PANGO_ELLIPSIZE_MIDDLE);
  } else {
    pango_layout_set_width(layout, -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  }
  pango_layout_set_alignment(layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT);
}

DrawTextLayout DrawTextMake(const DrawTextState& state, const DrawTextShown& shown, int width, UINT format) {
  DrawTextLayout layout(Gdiplus::GdipNewLayout());
  DrawTextSetUp(layout.get(), state, shown, width, format);
  return layout;
}

// The layouts DrawTextW made last on this thread (Pango's layouts stay on
// the thread of their context), the least recently used given back first.
// A window repainted draws the same labels again (a page of a hundred
// cells, at each size of a resize, at each hover), and laying a text out
// (shaping it) is most of the cost of drawing it. A layout is found again
// by all that makes it: the font, the resolution, the text, the flags that
// shape it and the width when it wraps or ellipsises; the colour and the
// place are not part of it, they are applied at each draw.
class DrawTextRecentLayouts {
 public:
  // The coverage of a layout's ink as last rendered, for the part of the
  // ink box a draw kept: it depends on nothing but the layout and that part,
  // so a label drawn again is blended without rendering its glyphs again.
  struct Mask {
    RECT inked{};
    std::vector<unsigned char> bits;  // inked's rows, one byte a pixel; empty when none is kept
  };
  // Valid until the thread's next Find.
  struct Laid {
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};
    PangoRectangle ink{};
    Mask* mask = nullptr;
  };

  static DrawTextRecentLayouts& OfThread() {
    thread_local DrawTextRecentLayouts recent;
    return recent;
  }

  Laid Find(const DrawTextState& state, DrawTextShown shown, int width, UINT format) {
    Key key;
    key.font = state.font;
    key.dpi = state.dpi;
    key.shown = std::move(shown);
    key.width = width > 0 && (format & (DT_WORDBREAK | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) ? width : -1;
    key.format = format & (DT_SINGLELINE | DT_WORDBREAK | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_CENTER | DT_RIGHT);
    if (const auto found = m_index.find(key); found != m_index.end()) {
      m_order.splice(m_order.begin(), m_order, found->second);
      found->second->laid.mask = &found->second->mask;
      return found->second->laid;
    }
    // A text met for the first time is laid out in the thread's one scratch
    // layout, whose memory the last such text left warm; a kept layout is
    // made only for a text drawn again. Laying a text out in the oldest kept
    // layout frees that layout's lines and builds the new ones in memory
    // long out of the caches: labels drawn once (a strip flicked through
    // thousands of files) took about twice as long to lay out that way.
    const size_t hash = KeyHash()(key);
    size_t* const set = m_seen.data() + (hash % kSeenSets) * kSeenWays;
    if (std::find(set, set + kSeenWays, hash) == set + kSeenWays) {
      std::move_backward(set, set + kSeenWays - 1, set + kSeenWays);
      set[0] = hash;
      if (m_scratch)
        DrawTextSetUp(m_scratch.get(), state, key.shown, width, format);
      else
        m_scratch = DrawTextMake(state, key.shown, width, format);
      Laid laid;
      laid.layout = m_scratch.get();
      pango_layout_get_pixel_extents(laid.layout, &laid.ink, &laid.logical);
      return laid;
    }
    if (m_order.size() >= kKept) {
      // The oldest layout is set up again rather than freed and made anew.
      m_index.erase(m_order.back().key);
      m_order.splice(m_order.begin(), m_order, std::prev(m_order.end()));
      DrawTextSetUp(m_order.front().layout.get(), state, key.shown, width, format);
      m_order.front().mask = Mask();
    } else {
      m_order.emplace_front();
      m_order.front().layout = DrawTextMake(state, key.shown, width, format);
    }
    Entry& entry = m_order.front();
    entry.laid.layout = entry.layout.get();
    entry.laid.mask = &entry.mask;
    pango_layout_get_pixel_extents(entry.layout.get(), &entry.laid.ink, &entry.laid.logical);
    entry.key = std::move(key);
    m_index.emplace(entry.key, m_order.begin());
    return entry.laid;
  }

 private:
  static constexpr size_t kKept = 512;
  // The hashes of the texts laid out once, in sets of four by their hash
  // (the newest first): a text is kept when it is met again while its hash
  // is still in its set. Four to a set, a page of labels repainted is not
  // kept from being kept by two of them that share a place.
  static constexpr size_t kSeenSets = 512, kSeenWays = 4;
  struct Key {
    LOGFONTW font{};
    int dpi = 0;
    DrawTextShown shown;
    int width = -1;
    UINT format = 0;
    bool operator==(const Key& o) const {
      return width == o.width && format == o.format && dpi == o.dpi && shown.text == o.shown.text &&
             shown.marked == o.shown.marked && std::memcmp(&font, &o.font, sizeof(LOGFONTW)) == 0;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      size_t h = std::hash<std::string>()(k.shown.text);
      const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
      mix(static_cast<size_t>(k.width));
      for (int at : k.shown.marked) mix(static_cast<size_t>(at));
      mix(k.format);
      mix(static_cast<size_t>(k.font.lfHeight));
      mix(static_cast<size_t>(k.font.lfWeight));
      return h;
    }
  };
  struct Entry {
    Key key;
    DrawTextLayout layout;
    Laid laid;
    Mask mask;
  };
  DrawTextLayout m_scratch;
  std::vector<size_t> m_seen = std::vector<size_t>(kSeenSets * kSeenWays, 0);
  std::list<Entry> m_order;  // the newest first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
};

// The largest coverage a layout keeps (a few lines of a wide label): the
// 512 layouts kept never hold more than a few megabytes of it.
constexpr size_t kDrawTextMaskKept = 8192;

// The coverage mask the labels of this thread are rendered into: one
// surface, grown to the largest label, whose used corner is cleared before
// each label; making and freeing a surface per label cost as much as
// rendering it. Glyphs falling outside the corner are never blended and
// are cleared by the next label that uses them.
class DrawTextMask {
 public:
  static DrawTextMask& OfThread() {
    thread_local DrawTextMask mask;
    return mask;
  }
  ~DrawTextMask() { Free(); }

  // A context on the mask with [0, width) x [0, height) cleared and no
  // transformation; null when Cairo cannot make the surface.
  cairo_t* Clear(int width, int height) {
    if (width > m_nWidth || height > m_nHeight) {
      const int grownWidth = std::max(width, m_nWidth), grownHeight = std::max(height, m_nHeight);
      Free();
      m_nWidth = grownWidth;
      m_nHeight = grownHeight;
      m_surface = cairo_image_surface_create(CAIRO_FORMAT_A8, m_nWidth, m_nHeight);
      m_cr = cairo_create(m_surface);
      if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) {
        Free();
        return nullptr;
      }
      // Glyphs are added onto the cleared mask: the same coverage as OVER
      // where glyphs do not overlap, and pixman composites solid glyphs onto
      // an alpha surface by ADD on a fast path, by OVER on its general one
      // at twice the cost of the whole draw.
      cairo_set_operator(m_cr, CAIRO_OPERATOR_ADD);
    }
    cairo_surface_flush(m_surface);
    unsigned char* bits = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < height; ++y) std::memset(bits + static_cast<size_t>(y) * stride, 0, static_cast<size_t>(width));
    cairo_surface_mark_dirty_rectangle(m_surface, 0, 0, width, height);
    cairo_identity_matrix(m_cr);
    return m_cr;
  }

 private:
  void Free() {
    if (m_cr) cairo_destroy(m_cr);
    if (m_surface) cairo_surface_destroy(m_surface);
    m_cr = nullptr;
    m_surface = nullptr;
    m_nWidth = m_nHeight = 0;
  }
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  int m_nWidth = 0, m_nHeight = 0;
};

// Where a line of natural width starts in the rectangle when Pango was not
// given the width (alignment without wrapping or ellipsis).
int DrawTextOffsetX(PangoLayout* layout, int width, int textWidth, UINT format) {
  if (pango_layout_get_width(layout) >= 0) return 0;
  if (format & DT_CENTER) return (width - textWidth) / 2;
  if (format & DT_RIGHT) return width - textWidth;
  return 0;
}

int DrawTextOffsetY(int height, int textHeight, UINT format) {
  if (!(format & DT_SINGLELINE)) return 0;
  if (format & DT_VCENTER) return (height - textHeight) / 2;
  if (format & DT_BOTTOM) return height - textHeight;
  return 0;
}

// Blends the colour into the bitmap where mw x mh of the coverage (rows
// `stride` bytes apart, pixel 0,0 at x, y) cover it, clipped to the bitmap
// and to the clip rectangle.
void DrawTextBlend(Bitmap& bitmap, const unsigned char* bits, int stride, int mw, int mh, int x, int y,
                   const RECT& clip, COLORREF color) {
  const uint32_t pixel = plat::gdi::PixelOfColor(color);
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  const int y0 = std::max<int>({0, y, clip.top}), y1 = std::min<int>({bitmap.height, y + mh, clip.bottom});
  const int x0 = std::max<int>({0, x, clip.left}), x1 = std::min<int>({bitmap.width, x + mw, clip.right});
#if defined(__SSE2__)
  // The colour's blue, green and red in 16-bit lanes, for two pixels.
  const __m128i source = _mm_set_epi16(0, static_cast<short>((pixel >> 16) & 0xFF), static_cast<short>((pixel >> 8) & 0xFF),
                                       static_cast<short>(pixel & 0xFF), 0, static_cast<short>((pixel >> 16) & 0xFF),
                                       static_cast<short>((pixel >> 8) & 0xFF), static_cast<short>(pixel & 0xFF));
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), round = _mm_set1_epi16(0x7F);
  const __m128i one = _mm_set1_epi16(1), colours = _mm_set1_epi32(0x00FFFFFF);
  // Two pixels of (s * a + d * (255 - a) + 127) / 255 a channel, as below.
  const auto blend = [&](__m128i destination16, __m128i cover16) {
    __m128i w = _mm_add_epi16(_mm_mullo_epi16(source, cover16), _mm_mullo_epi16(destination16, _mm_sub_epi16(full, cover16)));
    w = _mm_add_epi16(w, round);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(w, one), _mm_srli_epi16(w, 8)), 8);
  };
#endif
  for (int py = y0; py < y1; ++py) {
    auto* row = reinterpret_cast<uint32_t*>(bitmap.Row(py));
    const unsigned char* m = bits + static_cast<size_t>(py - y) * stride;
    int px = x0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane, by the same
    // sums: full cover gives the colour itself; no cover leaves the pixel.
    for (; px + 4 <= x1; px += 4) {
      uint32_t cover;
      std::memcpy(&cover, m + (px - x), sizeof(cover));
      if (cover == 0) continue;
      wrote = true;
      __m128i each = _mm_cvtsi32_si128(static_cast<int>(cover));
      each = _mm_unpacklo_epi8(each, each);
      each = _mm_unpacklo_epi16(each, each);  // every byte of a pixel its cover
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + px));
      const __m128i blended = _mm_and_si128(
          _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(each, zero)),
                           blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(each, zero))),
          colours);
      const __m128i bare = _mm_cmpeq_epi8(each, zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + px),
                       _mm_or_si128(_mm_and_si128(bare, d), _mm_andnot_si128(bare, blended)));
    }
#endif
    for (; px < x1; ++px) {
      const unsigned a = m[px - x];
      if (a == 0) continue;
      wrote = true;
      if (a == 255) {  // what the blend below gives for full cover
        row[px] = pixel & 0x00FFFFFFu;
        continue;
      }
      // Each channel (s * a + d * (255 - a) + 127) / 255, red and blue side
      // by side in one word: a lane stays below 65536, and
      // (w + 1 + (w >> 8)) >> 8 is w / 255 for every w it can hold.
      const uint32_t d = row[px], na = 255 - a;
      uint32_t rb = (pixel & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x7F007Fu;
      rb = ((rb + 0x10001u + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
      uint32_t g = ((pixel >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * na + 0x7Fu;
      g = (g + 1 + (g >> 8)) >> 8;
      row[px] = rb | (g << 8);
    }
  }
  bitmap.EndPixels(wrote);
}

// Without DT_NOPREFIX an ampersand marks the next character as the
// mnemonic, drawn underlined (DT_HIDEPREFIX: plain), and "&&" is one "&";
// an underscore is a character as any other.
DrawTextShown DrawTextWithoutPrefixes(std::u16string_view text, UINT format) {
  DrawTextShown shown;
  if (format & DT_NOPREFIX) {
    shown.text = plat::ToUtf8(text);
    return shown;
  }
  std::u16string out;
  std::vector<size_t> marks;  // UTF-16 positions in out
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&' && !(format & DT_HIDEPREFIX)) marks.push_back(out.size());
      out += text[i];
      // A character beyond the first plane is marked whole.
      if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) out += text[++i];
    }
  }
  shown.text = plat::ToUtf8(out);
  for (size_t at : marks) {
    const size_t units = at + 1 < out.size() && out[at] >= 0xD800 && out[at] < 0xDC00 ? 2 : 1;
    const int start = static_cast<int>(plat::ToUtf8(std::u16string_view(out).substr(0, at)).size());
    shown.marked.push_back(start);
    shown.marked.push_back(start + static_cast<int>(plat::ToUtf8(std::u16string_view(out).substr(at, units)).size()));
  }
  return shown;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  const int before = dc->bkMode;
  dc->bkMode = mode;
  return before;
}

int GetBkMode(HDC hdc) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  return dc ? dc->bkMode : 0;
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  DrawTextState state;
  if (!lprc || !lpchText || !DrawTextResolve(hdc, state, !(format & DT_CALCRECT))) {
    if (!lprc || !lpchText) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view view =
      cchText < 0 ? std::u16string_view(lpchText) : std::u16string_view(lpchText, static_cast<size_t>(cchText));
  const bool mapped = !state.map.Identity();
  const RECT given = mapped ? state.map.Box(*lprc) : *lprc;
  const RECT* const rc = &given;
  const int width = rc->right - rc->left, height = rc->bottom - rc->top;
  const DrawTextRecentLayouts::Laid laid = DrawTextRecentLayouts::OfThread().Find(
      state, DrawTextWithoutPrefixes(view, format), width, format);
  PangoLayout* layout = laid.layout;
  const PangoRectangle logical = laid.logical;
  // The extents answered are logical units.
  const int answered = mapped ? std::abs(state.map.LogicalHeight(logical.height)) : logical.height;
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + (mapped ? std::abs(state.map.LogicalWidth(logical.width)) : logical.width);
    lprc->bottom = lprc->top + answered;
    return answered;
  }
  const int x = rc->left + DrawTextOffsetX(layout, width, logical.width, format);
  const int y = rc->top + DrawTextOffsetY(height, logical.height, format);
  const int maskWidth = std::max(width, logical.x + logical.width) + std::max(0, x - rc->left);
  const int maskHeight = std::max(height, logical.height);
  const RECT clip = (format & DT_NOCLIP) ? RECT{x, y, x + maskWidth, y + maskHeight} : *rc;
  if (state.bkMode == OPAQUE) {
    const RECT box{x + logical.x, y, x + logical.x + logical.width, y + logical.height};
    RECT filled{};
    if (IntersectRect(&filled, &box, &clip)) plat::gdi::PaintSolidDeviceRect(hdc, filled, state.bkColor);
  }
  // Only the glyphs' ink (a pixel more each side for the antialiasing)
  // inside the text's box is rendered and blended: most of a row's
  // rectangle is empty.
  RECT inked{laid.ink.x - 1, laid.ink.y - 1, laid.ink.x + laid.ink.width + 1, laid.ink.y + laid.ink.height + 1};
  const RECT box{0, 0, maskWidth, maskHeight};
  if (laid.ink.width > 0 && IntersectRect(&inked, &inked, &box) && state.target) {
    const int mw = inked.right - inked.left, mh = inked.bottom - inked.top;
    DrawTextRecentLayouts::Mask* kept = laid.mask;
    if (kept && !kept->bits.empty() && EqualRect(&kept->inked, &inked)) {
      DrawTextBlend(*state.target, kept->bits.data(), mw, mw, mh, x + inked.left, y + inked.top, clip,
                    state.textColor);
    } else if (cairo_t* cr = DrawTextMask::OfThread().Clear(mw, mh)) {
      cairo_translate(cr, -inked.left, -inked.top);
      pango_cairo_show_layout(cr, layout);
      cairo_surface_t* surface = cairo_get_target(cr);
      cairo_surface_flush(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* bits = cairo_image_surface_get_data(surface);
      if (kept && static_cast<size_t>(mw) * static_cast<size_t>(mh) <= kDrawTextMaskKept) {
        kept->inked = inked;
        kept->bits.resize(static_cast<size_t>(mw) * static_cast<size_t>(mh));
        for (int row = 0; row < mh; ++row)
          std::memcpy(kept->bits.data() + static_cast<size_t>(row) * mw, bits + static_cast<size_t>(row) * stride,
                      static_cast<size_t>(mw));
      }
      DrawTextBlend(*state.target, bits, stride, mw, mh, x + inked.left, y + inked.top, clip, state.textColor);
    }
  }
  return answered;
}

int EnumFontFamiliesExW(HDC, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  if (!lpLogfont || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Gdiplus::InstalledFontCollection installed;
  const INT count = installed.GetFamilyCount();
  std::vector<Gdiplus::FontFamily> families(static_cast<size_t>(std::max(count, 0)));
  INT found = 0;
  installed.GetFamilies(count, families.data(), &found);
  const CString wanted(lpLogfont->lfFaceName);
  int answer = 1;
  for (INT i = 0; i < found && answer != 0; ++i) {
    WCHAR name[LF_FACESIZE] = {};
    families[static_cast<size_t>(i)].GetFamilyName(name);
    if (!wanted.IsEmpty() && wanted.CompareNoCase(name) != 0) continue;
    LOGFONTW lf{};
    std::char_traits<char16_t>::copy(lf.lfFaceName, name, LF_FACESIZE - 1);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = 400;
    TEXTMETRICW tm{};
    tm.tmCharSet = DEFAULT_CHARSET;
    answer = lpProc(&lf, &tm, 4 /* TRUETYPE_FONTTYPE */, lParam);
  }
  return answer;
}

// ---- text extents and the DC's layout
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  DrawTextState state;
  if (!lpString || !psizl || c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!DrawTextResolve(hdc, state, false)) return FALSE;
  const std::u16string_view view(lpString, static_cast<size_t>(c));
  DrawTextLayout layout = DrawTextMake(state, DrawTextShown{plat::ToUtf8(view), {}}, 0, DT_SINGLELINE | DT_NOPREFIX);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  const bool mapped = !state.map.Identity();
  psizl->cx = mapped ? std::abs(state.map.LogicalWidth(logical.width)) : logical.width;
  psizl->cy = mapped ? std::abs(state.map.LogicalHeight(logical.height)) : logical.height;
  return TRUE;
}

namespace {
// The DC's layout before, and the new one when given; GDI_ERROR_LAYOUT without a DC.
DWORD DrawTextSwapLayout(HDC hdc, const DWORD* layout) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR_LAYOUT;
  }
  const DWORD before = dc->layout;
  if (layout) dc->layout = *layout & LAYOUT_RTL;
  return before;
}
}  // namespace

DWORD GetLayout(HDC hdc) { return DrawTextSwapLayout(hdc, nullptr); }

DWORD SetLayout(HDC hdc, DWORD l) { return DrawTextSwapLayout(hdc, &l); }
