// DrawTextW through Pango: the text is laid out in the selected font, drawn
// as a coverage mask, and the mask blended into the DC's pixels in the text
// colour, with alpha 0 as every GDI drawing writes it; the background mode;
// the installed font families.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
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
};

bool DrawTextResolve(HDC hdc, DrawTextState& state) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc || !dc->font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  state.target = table.TargetLocked(*dc);
  state.font = dc->font->logFont;
  state.dpi = dc->dpi;
  state.textColor = dc->textColor;
  state.bkColor = dc->bkColor;
  state.bkMode = dc->bkMode;
  return true;
}

struct DrawTextLayoutFree {
  void operator()(PangoLayout* layout) const noexcept { g_object_unref(layout); }
};
using DrawTextLayout = std::unique_ptr<PangoLayout, DrawTextLayoutFree>;

// The layout of the text for the rectangle's width and the format's flags.
DrawTextLayout DrawTextMake(const DrawTextState& state, const std::string& text, int width, UINT format) {
  DrawTextLayout layout(Gdiplus::GdipNewLayout());
  PangoFontDescription* desc = plat::gdi::TextFontDescription(state.font, state.dpi);
  pango_layout_set_font_description(layout.get(), desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  if (format & DT_SINGLELINE) pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  const bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  const bool ellipsis = format & DT_END_ELLIPSIS;
  // Without wrapping or ellipsis the lines keep their natural width: Pango
  // aligns them to the widest, DrawTextOffsetX places the block.
  if (width > 0 && (wraps || ellipsis)) {
    pango_layout_set_width(layout.get(), width * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (!wraps) pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
  }
  pango_layout_set_alignment(layout.get(), (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                           : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
  return layout;
}

// The layouts DrawTextW made last on this thread (Pango's layouts stay on
// the thread of their context), the newest first. Windows repainted at each
// size of a resize draw the same captions again and again, and laying a
// text out (shaping it) is most of the cost of drawing it. A layout is found
// again by all that makes it: the font, the resolution, the text, the flags
// that shape it and the width when it wraps or ellipsises.
class DrawTextRecentLayouts {
 public:
  struct Laid {
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};
    PangoRectangle ink{};
  };

  static DrawTextRecentLayouts& OfThread() {
    thread_local DrawTextRecentLayouts recent;
    return recent;
  }

  Laid Find(const DrawTextState& state, std::string text, int width, UINT format) {
    const int usedWidth = width > 0 && (format & (DT_WORDBREAK | DT_END_ELLIPSIS)) ? width : -1;
    const UINT shaping = format & (DT_SINGLELINE | DT_WORDBREAK | DT_END_ELLIPSIS | DT_CENTER | DT_RIGHT);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->width != usedWidth || it->format != shaping || it->dpi != state.dpi || it->text != text ||
          std::memcmp(&it->font, &state.font, sizeof(LOGFONTW)) != 0)
        continue;
      if (it != m_entries.begin()) std::rotate(m_entries.begin(), it, it + 1);
      return Laid{m_entries.front().layout.get(), m_entries.front().logical, m_entries.front().ink};
    }
    Entry entry;
    entry.layout = DrawTextMake(state, text, width, format);
    pango_layout_get_pixel_extents(entry.layout.get(), &entry.ink, &entry.logical);
    entry.font = state.font;
    entry.dpi = state.dpi;
    entry.text = std::move(text);
    entry.width = usedWidth;
    entry.format = shaping;
    m_entries.push_front(std::move(entry));
    if (m_entries.size() > kKept) m_entries.pop_back();
    return Laid{m_entries.front().layout.get(), m_entries.front().logical, m_entries.front().ink};
  }

 private:
  static constexpr size_t kKept = 64;
  struct Entry {
    LOGFONTW font{};
    int dpi = 0;
    std::string text;
    int width = -1;
    UINT format = 0;
    DrawTextLayout layout;
    PangoRectangle logical{};
    PangoRectangle ink{};
  };
  std::deque<Entry> m_entries;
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

// Blends the colour into the bitmap where the mask covers it (mask pixel
// 0,0 at x, y), clipped to the bitmap and to the clip rectangle.
void DrawTextBlend(Bitmap& bitmap, cairo_surface_t* mask, int x, int y, const RECT& clip, COLORREF color) {
  cairo_surface_flush(mask);
  const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const unsigned char* bits = cairo_image_surface_get_data(mask);
  const uint32_t pixel = plat::gdi::PixelOfColor(color);
  std::lock_guard pixels(bitmap.pixels);
  bitmap.BeginPixels();
  bool wrote = false;
  const int y0 = std::max<int>({0, y, clip.top}), y1 = std::min<int>({bitmap.height, y + mh, clip.bottom});
  const int x0 = std::max<int>({0, x, clip.left}), x1 = std::min<int>({bitmap.width, x + mw, clip.right});
  for (int py = y0; py < y1; ++py) {
    auto* row = reinterpret_cast<uint32_t*>(bitmap.Row(py));
    const unsigned char* m = bits + static_cast<size_t>(py - y) * stride;
    for (int px = x0; px < x1; ++px) {
      const unsigned a = m[px - x];
      if (a == 0) continue;
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const unsigned d = (row[px] >> shift) & 0xFF, s = (pixel >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
      }
      row[px] = out;
      wrote = true;
    }
  }
  bitmap.EndPixels(wrote);
}

// Without DT_NOPREFIX an ampersand marks the next character as the
// mnemonic (shown underlined on Windows, plain here) and "&&" is one "&".
std::u16string DrawTextWithoutPrefixes(std::u16string_view text, UINT format) {
  if (format & DT_NOPREFIX) return std::u16string(text);
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size()) {
      out += text[++i];
    }
  }
  return out;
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
  if (!lprc || !lpchText || !DrawTextResolve(hdc, state)) {
    if (!lprc || !lpchText) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view view =
      cchText < 0 ? std::u16string_view(lpchText) : std::u16string_view(lpchText, static_cast<size_t>(cchText));
  const int width = lprc->right - lprc->left, height = lprc->bottom - lprc->top;
  const DrawTextRecentLayouts::Laid laid = DrawTextRecentLayouts::OfThread().Find(
      state, plat::ToUtf8(DrawTextWithoutPrefixes(view, format)), width, format);
  PangoLayout* layout = laid.layout;
  const PangoRectangle logical = laid.logical;
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + logical.width;
    lprc->bottom = lprc->top + logical.height;
    return logical.height;
  }
  const int x = lprc->left + DrawTextOffsetX(layout, width, logical.width, format);
  const int y = lprc->top + DrawTextOffsetY(height, logical.height, format);
  const int maskWidth = std::max(width, logical.x + logical.width) + std::max(0, x - lprc->left);
  const int maskHeight = std::max(height, logical.height);
  const RECT clip = (format & DT_NOCLIP) ? RECT{x, y, x + maskWidth, y + maskHeight} : *lprc;
  if (state.bkMode == OPAQUE) {
    const RECT box{x + logical.x, y, x + logical.x + logical.width, y + logical.height};
    RECT filled{};
    if (IntersectRect(&filled, &box, &clip)) plat::gdi::PaintSolidRect(hdc, filled, state.bkColor);
  }
  // Only the glyphs' ink (a pixel more each side for the antialiasing)
  // inside the text's box is rendered and blended: most of a row's
  // rectangle is empty.
  RECT inked{laid.ink.x - 1, laid.ink.y - 1, laid.ink.x + laid.ink.width + 1, laid.ink.y + laid.ink.height + 1};
  const RECT box{0, 0, maskWidth, maskHeight};
  if (laid.ink.width > 0 && IntersectRect(&inked, &inked, &box) && state.target) {
    cairo_surface_t* mask =
        cairo_image_surface_create(CAIRO_FORMAT_A8, inked.right - inked.left, inked.bottom - inked.top);
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, -inked.left, -inked.top);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    DrawTextBlend(*state.target, mask, x + inked.left, y + inked.top, clip, state.textColor);
    cairo_surface_destroy(mask);
  }
  return logical.height;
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
  if (!DrawTextResolve(hdc, state)) return FALSE;
  const std::u16string_view view(lpString, static_cast<size_t>(c));
  DrawTextLayout layout = DrawTextMake(state, plat::ToUtf8(view), 0, DT_SINGLELINE | DT_NOPREFIX);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  psizl->cx = logical.width;
  psizl->cy = logical.height;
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
