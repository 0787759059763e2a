// CRKPaintManager: the colour arithmetic (the fonts and drawing are in
// RKPaintManager.cpp).
#include <algorithm>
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
  auto blend = [x](int ca, int cb) { return static_cast<BYTE>(std::min(255, int(cb * (1 - x) + ca * x))); };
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
