// The selected font's metrics through Pango, and the DC's text colours.
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>

#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gdiplus/GdipText.h"
#include "objects/GdiObjects.h"
#include "text/TextLayout.h"
#include "win32/WinError.h"

using plat::gdi::ObjectTable;

namespace {

// Pango counts PANGO_SCALE (1024) units to a pixel; halves round away from zero, so 1536 units, or
// 1.5 pixels, give 2.
LONG TextMetricsRound(int pangoUnits) { return static_cast<LONG>(std::lround(double(pangoUnits) / PANGO_SCALE)); }

// The logical width of the text in Pango units.
int TextMetricsWidth(PangoLayout* layout, const char* text) {
  pango_layout_set_text(layout, text, -1);
  PangoRectangle logical{};
  // The logical rectangle is the advance, side bearings included, and not just the inked part of
  // the glyph.
  pango_layout_get_extents(layout, nullptr, &logical);
  return logical.width;
}

// The DC, taking the table's lock; null with ERROR_INVALID_HANDLE.
std::shared_ptr<plat::gdi::DeviceContext> TextMetricsDc(HDC hdc) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  // The lock ends here, but the shared pointer keeps the DC alive; callers take the lock again
  // before reading its fields.
  return dc;
}

}  // namespace

PangoFontDescription* plat::gdi::TextFontDescription(const LOGFONTW& lf, int dpi) {
  Gdiplus::FontFamily family(lf.lfFaceName);
  std::string installed = family.InstalledName();
  if (installed.empty()) installed = Gdiplus::FontFamily(u"DejaVu Sans").InstalledName();
  const INT style = (lf.lfWeight >= 600 ? Gdiplus::FontStyleBold : 0) | (lf.lfItalic ? Gdiplus::FontStyleItalic : 0);
  // Heights are device pixels at 96 DPI; another resolution scales them.
  double size = lf.lfHeight == 0 ? 16.0 : std::abs(double(lf.lfHeight));
  if (lf.lfHeight > 0) {
    // A cell height: the em that gives it.
    PangoLayout* layout = Gdiplus::GdipNewLayout();
    PangoFontDescription* desc = Gdiplus::GdipFontDescription(installed, style, size);
    PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout), desc, nullptr);
    const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    g_object_unref(layout);
    // Treats the cell as growing in proportion to the em. With lfHeight 20, if an em of 20
    // measures a cell of 25 pixels, the em becomes 20 * 20 / 25 = 16, whose cell is 20. A font
    // reporting no cell keeps the height as its em, which also avoids dividing by zero.
    if (cell > 0) size = size * size * PANGO_SCALE / cell;
  }
  // An lfHeight of -16 gives an em of 16 at 96 DPI and 32 at 192.
  return Gdiplus::GdipFontDescription(installed, style, size * dpi / 96.0);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LOGFONTW lf{};
  int dpi = 96;
  {
    auto& table = ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    auto dc = table.DcLocked(hdc);
    if (!dc || !dc->font) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Copied out under the lock so that the slower Pango work below runs without it and no longer
    // depends on the DC or its font.
    lf = dc->font->logFont;
    dpi = dc->dpi;
  }
  PangoLayout* layout = Gdiplus::GdipNewLayout();
  PangoFontDescription* desc = plat::gdi::TextFontDescription(lf, dpi);
  // Must come before the widths are measured, since they use the layout's own font.
  pango_layout_set_font_description(layout, desc);
  PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout), desc, nullptr);
  const int ascent = pango_font_metrics_get_ascent(metrics);
  const int descent = pango_font_metrics_get_descent(metrics);
  pango_font_metrics_unref(metrics);
  const double size = double(pango_font_description_get_size(desc)) / PANGO_SCALE;
  pango_font_description_free(desc);
  const int x = TextMetricsWidth(layout, "x");
  const int narrow = TextMetricsWidth(layout, "i");
  const int wide = TextMetricsWidth(layout, "W");
  g_object_unref(layout);

  // Fields not assigned below, such as the external leading and overhang, stay 0.
  TEXTMETRICW tm{};
  tm.tmAscent = TextMetricsRound(ascent);
  tm.tmDescent = TextMetricsRound(descent);
  // Summed from the rounded parts so that the three fields always agree: 14.4 and 3.4 give 14 + 3
  // = 17, where rounding 17.8 would give 18.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // What the cell has beyond the em, held at 0 for fonts whose cell is smaller than their em.
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(std::lround(size)));
  // The width of "x" stands for the average and that of "W" for the maximum, so a few glyphs may
  // be wider than tmMaxCharWidth.
  tm.tmAveCharWidth = TextMetricsRound(x);
  tm.tmMaxCharWidth = TextMetricsRound(wide);
  // Weight 0 means "don't care" and is reported as normal, 400.
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : 400;
  tm.tmDigitizedAspectX = dpi;
  tm.tmDigitizedAspectY = dpi;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 1 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // Despite its name, TMPF_FIXED_PITCH is set for variable pitch fonts, hence the test that "i"
  // and "W" differ. The family comes from the high four bits of the request.
  tm.tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0xF0) | (narrow != wide ? TMPF_FIXED_PITCH : 0));
  tm.tmCharSet = lf.lfCharSet;
  *lptm = tm;
  return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) return CLR_INVALID;
  // Read and replaced under one lock, so the returned colour is the one this call displaced.
  const COLORREF before = dc->textColor;
  dc->textColor = color;
  return before;
}

COLORREF GetTextColor(HDC hdc) {
  auto dc = TextMetricsDc(hdc);
  if (!dc) return CLR_INVALID;
  // The lookup has already released the lock; it is taken again so the read can't overlap a
  // SetTextColor.
  std::lock_guard guard(ObjectTable::Get().Lock());
  return dc->textColor;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto& table = ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF before = dc->bkColor;
  // Only stored here; nothing is repainted.
  dc->bkColor = color;
  return before;
}

COLORREF GetBkColor(HDC hdc) {
  auto dc = TextMetricsDc(hdc);
  if (!dc) return CLR_INVALID;
  std::lock_guard guard(ObjectTable::Get().Lock());
  return dc->bkColor;
}
