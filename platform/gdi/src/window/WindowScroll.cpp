// ScrollWindowEx: the window's surface pixels moved in place and the strip
// they uncover handed back (and invalidated when asked).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdi/WindowPaint.h"
#include "objects/GdiObjects.h"
#include "win32/Geometry.h"

namespace {

// Copies the pixels of source (surface coordinates) to dest, which has the
// same size; rows are taken in the order that never reads a row already
// written, and memmove keeps overlapping rows whole.
void WindowScrollMovePixels(plat::gdi::Bitmap& surface, const RECT& source, const RECT& dest) {
  const int rows = dest.bottom - dest.top;
  const size_t bytes = static_cast<size_t>(dest.right - dest.left) * 4;
  const bool downwards = dest.top > source.top;
  for (int i = 0; i < rows; ++i) {
    const int row = downwards ? rows - 1 - i : i;
    std::memmove(surface.Row(dest.top + row) + dest.left * 4, surface.Row(source.top + row) + source.left * 4, bytes);
  }
}

// The part of area that dest does not cover: up to two rectangles (a band
// above or below, and one beside what remains).
std::vector<RECT> WindowScrollUncovered(const RECT& area, const RECT& dest) {
  if (IsRectEmpty(&dest)) return {area};
  std::vector<RECT> strips;
  RECT rest = area;
  if (dest.top > rest.top) strips.push_back(RECT{rest.left, rest.top, rest.right, dest.top}), rest.top = dest.top;
  if (dest.bottom < rest.bottom)
    strips.push_back(RECT{rest.left, dest.bottom, rest.right, rest.bottom}), rest.bottom = dest.bottom;
  if (dest.left > rest.left) strips.push_back(RECT{rest.left, rest.top, dest.left, rest.bottom});
  if (dest.right < rest.right) strips.push_back(RECT{dest.right, rest.top, rest.right, rest.bottom});
  std::erase_if(strips, [](const RECT& r) { return IsRectEmpty(&r) != FALSE; });
  return strips;
}

}  // namespace

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags) {
  RECT client{};
  if (!IsWindow(hWnd) || !GetClientRect(hWnd, &client)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT area = client, clip = client;
  if (prcScroll) IntersectRect(&area, prcScroll, &client);
  if (prcClip) IntersectRect(&clip, prcClip, &client);
  // What lands inside the clip (within the scroll rectangle or beside it,
  // as ScrollDC writes), and where it came from.
  RECT dest = area;
  OffsetRect(&dest, dx, dy);
  IntersectRect(&dest, &dest, &clip);
  RECT source = dest;
  OffsetRect(&source, -dx, -dy);
  if (std::shared_ptr<plat::gdi::Bitmap> surface = plat::gdi::WindowSurface(hWnd);
      surface && !IsRectEmpty(&dest) && surface->width >= client.right && surface->height >= client.bottom) {
    std::lock_guard pixels(surface->pixels);
    surface->BeginPixels();
    WindowScrollMovePixels(*surface, source, dest);
    surface->EndPixels(true);
  }
  RECT visible{};
  IntersectRect(&visible, &area, &clip);
  RECT covered{};
  IntersectRect(&covered, &dest, &visible);
  const std::vector<RECT> strips = WindowScrollUncovered(visible, covered);
  if (flags & SW_SCROLLCHILDREN) plat::ui::MoveChildWindows(hWnd, dx, dy);
  RECT bounds{};
  for (const RECT& strip : strips) UnionRect(&bounds, &bounds, &strip);
  if (prcUpdate) *prcUpdate = bounds;
  if (hrgnUpdate) {
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(hrgnUpdate, none, nullptr, RGN_COPY);
    DeleteObject(none);
    for (const RECT& strip : strips) {
      HRGN part = CreateRectRgnIndirect(&strip);
      CombineRgn(hrgnUpdate, hrgnUpdate, part, RGN_OR);
      DeleteObject(part);
    }
  }
  if (!IsRectEmpty(&dest)) plat::ui::ShowSurfaceChange(hWnd, dest);
  if (flags & SW_INVALIDATE)
    for (const RECT& strip : strips) InvalidateRect(hWnd, &strip, (flags & SW_ERASE) ? TRUE : FALSE);
  if (strips.empty()) return NULLREGION;
  return strips.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
