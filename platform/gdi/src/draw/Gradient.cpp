// GradientFill of rectangles: our own loop, one colour per pixel row or
// column interpolated between the two vertices' colours, so the first and
// last rows or columns carry the two colours exactly; rows of one colour
// are filled together.
#include <algorithm>
#include <vector>

#include "draw/Paint.h"
#include "gdi/WinGdi.h"
#include "objects/GdiObjects.h"
#include "win32/Module.h"
#include "win32/WinError.h"

namespace {

// The colour at step i of n (0 .. n - 1) from a to b, channel by channel
// (the high byte of each 16-bit channel).
COLORREF GradientAt(const TRIVERTEX& a, const TRIVERTEX& b, LONG i, LONG n) {
  auto channel = [&](COLOR16 ca, COLOR16 cb) {
    const int from = ca >> 8, to = cb >> 8;
    return static_cast<BYTE>(n <= 1 ? from : from + (to - from) * i / (n - 1));
  };
  return RGB(channel(a.Red, b.Red), channel(a.Green, b.Green), channel(a.Blue, b.Blue));
}

BOOL GradientRect(HDC hdc, const TRIVERTEX& a, const TRIVERTEX& b, bool horizontal) {
  const TRIVERTEX& first = (horizontal ? a.x <= b.x : a.y <= b.y) ? a : b;
  const TRIVERTEX& last = &first == &a ? b : a;
  const LONG left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const LONG top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const LONG steps = horizontal ? right - left : bottom - top;
  // Neighbouring rows of one colour (a shallow gradient has few colours) are
  // one band; the bands go to the DC together.
  std::vector<RECT> bands;
  std::vector<COLORREF> colors;
  for (LONG i = 0; i < steps;) {
    const COLORREF color = GradientAt(first, last, i, steps);
    LONG end = i + 1;
    while (end < steps && GradientAt(first, last, end, steps) == color) ++end;
    bands.push_back(horizontal ? RECT{left + i, top, left + end, bottom} : RECT{left, top + i, right, top + end});
    colors.push_back(color);
    i = end;
  }
  return plat::gdi::PaintSolidRects(hdc, bands.data(), colors.data(), bands.size(), true);
}

}  // namespace

BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, void* pMesh, ULONG nMesh, ULONG ulMode) {
  if (!pVertex || !pMesh || (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
  // The steps are the device's pixels: the vertices are mapped first.
  plat::gdi::DcMapping map;
  if (!plat::gdi::ReadDcMapping(hdc, map)) return FALSE;
  for (ULONG m = 0; m < nMesh; ++m) {
    if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    TRIVERTEX a = pVertex[rects[m].UpperLeft], b = pVertex[rects[m].LowerRight];
    a.x = map.X(a.x);
    a.y = map.Y(a.y);
    b.x = map.X(b.x);
    b.y = map.Y(b.y);
    if (!GradientRect(hdc, a, b, ulMode == GRADIENT_FILL_RECT_H)) return FALSE;
  }
  return TRUE;
}

namespace {
// Callers look GradientFill up in the imaging library of Windows at run time.
const bool kGradientRegistered =
    (plat::RegisterSystemFunction(u"msimg32.dll", "GradientFill", reinterpret_cast<FARPROC>(&GradientFill)), true);
}  // namespace
