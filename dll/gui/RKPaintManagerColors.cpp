// CRKPaintManager: the colour arithmetic (the fonts and drawing are in
// RKPaintManager.cpp).
#include <cstdlib>

#include "gui/RKPaintManager.h"
#include "win32/Gdi.h"
#include "win32/MulDiv.h"

namespace {

int PaintColorsBrightness(COLORREF c) { return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000; }

template <typename Channel>
COLORREF PaintColorsEachChannel(COLORREF c, Channel channel) {
  return RGB(static_cast<BYTE>(channel(GetRValue(c))), static_cast<BYTE>(channel(GetGValue(c))),
             static_cast<BYTE>(channel(GetBValue(c))));
}

}  // namespace

COLORREF CRKPaintManager::BlendColors(COLORREF a, COLORREF b, double x) {
  // A factor outside 0..1 takes a channel past either end; it is held there
  // (NaN as 0) before it is cut to an integer, which would else wrap.
  auto blend = [x](int ca, int cb) {
    const double v = cb * (1 - x) + ca * x;
    return static_cast<BYTE>(v >= 255 ? 255 : v > 0 ? static_cast<int>(v) : 0);
  };
  return RGB(blend(GetRValue(a), GetRValue(b)), blend(GetGValue(a), GetGValue(b)), blend(GetBValue(a), GetBValue(b)));
}

int CRKPaintManager::BrightnessDifference(COLORREF a, COLORREF b) {
  return PaintColorsBrightness(b) - PaintColorsBrightness(a);
}

int CRKPaintManager::ColorDifference(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

COLORREF CRKPaintManager::DarkenColor(COLORREF color, LONG amount) {
  return PaintColorsEachChannel(color, [amount](int c) { return MulDiv(c, 255 - amount, 255); });
}

COLORREF CRKPaintManager::LightenColor(COLORREF color, LONG amount) {
  return PaintColorsEachChannel(color, [amount](int c) { return c + MulDiv(255 - c, amount, 255); });
}

COLORREF CRKPaintManager::InvertColor(COLORREF color) {
  return PaintColorsEachChannel(color, [](int c) { return 255 - c; });
}

CString CRKPaintManager::HTMLColor(COLORREF color) {
  CString text;
  text.Format(u"#%02x%02x%02x", int(GetRValue(color)), int(GetGValue(color)), int(GetBValue(color)));
  return text;
}
