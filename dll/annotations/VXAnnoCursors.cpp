/*
 * Draws the cursor pictures in code and registers them as cursor resources while the library's
 * static objects are initialised. CursorsPicture chooses the strokes for an id, CursorsCanvas
 * collects them as black pixels and packs them into mask bytes, and the constructor of one static
 * object registers the result for each id. Load looks the pictures up again by id, so registration
 * and lookup have to use the same ModuleHandle.
 */
#include "annotations/VXAnnoCursors.h"

#include <cmath>
#include <vector>

#include "ui/Mouse.h"
#include "win32/Resource.h"

// The linker places this symbol at the ELF header of the module being linked. Hidden visibility
// binds it to this library's own header, not to that of another module.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

constexpr int kCursorsSize = UIP_CURSOR_SIZE;
constexpr double kCursorsPi = 3.14159265358979323846;

// A picture is drawn as a set of black pixels; a one-pixel white rim around
// it keeps it readable on dark and light images alike, the rest is clear.
class CursorsCanvas {
 public:
  // Pixels off the canvas are dropped, so strokes may run past its edge.
  void Pixel(int x, int y) {
    if (x >= 0 && y >= 0 && x < kCursorsSize && y < kCursorsSize) m_black[y * kCursorsSize + x] = true;
  }
  // Blackens each pixel whose centre lies within about 0.55 pixels of the segment (squared
  // distance 0.3). An upright line at x = 14 therefore stays one pixel wide, as x = 13 is a full
  // pixel away.
  void Line(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = 0; y < kCursorsSize; ++y)
      for (int x = 0; x < kCursorsSize; ++x) {
        // A segment of no length is treated as its start point, which avoids dividing by zero.
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
        if (ex * ex + ey * ey <= 0.3) Pixel(x, y);
      }
  }
  // An arrow head at the tip, pointing along the direction (ux, uy).
  void Head(double tx, double ty, double ux, double uy, double size) {
    // The two barbs run back from the tip at 45 degrees to either side. For direction (1, 0) and
    // size 4 they end about 2.83 left of the tip, one as far above it and one as far below. The
    // direction must have length 1 for the size to hold.
    const double c = std::cos(kCursorsPi / 4), s = std::sin(kCursorsPi / 4);
    Line(tx, ty, tx - size * (ux * c - uy * s), ty - size * (ux * s + uy * c));
    Line(tx, ty, tx - size * (ux * c + uy * s), ty - size * (-ux * s + uy * c));
  }
  // A double arrow through a small square centred on (cx, cy).
  void DoubleArrow(double cx, double cy, double ux, double uy) {
    const double r = 11;
    Line(cx - r * ux, cy - r * uy, cx + r * ux, cy + r * uy);
    Head(cx + r * ux, cy + r * uy, ux, uy, 4);
    Head(cx - r * ux, cy - r * uy, -ux, -uy, 4);
    for (int k = -2; k <= 2; ++k) {
      Pixel(static_cast<int>(cx) + k, static_cast<int>(cy) - 2);
      Pixel(static_cast<int>(cx) + k, static_cast<int>(cy) + 2);
      Pixel(static_cast<int>(cx) - 2, static_cast<int>(cy) + k);
      Pixel(static_cast<int>(cx) + 2, static_cast<int>(cy) + k);
    }
  }
  // Builds four bytes of hot spot (x, then y, low byte first), the AND mask and the XOR mask. At
  // 32 x 32 that is 4 + 128 + 128 = 260 bytes.
  std::vector<BYTE> Resource(int hotX, int hotY) const {
    const int rowBytes = kCursorsSize / 8;
    std::vector<BYTE> out(4 + 2 * rowBytes * kCursorsSize, 0);
    out[0] = static_cast<BYTE>(hotX);
    out[2] = static_cast<BYTE>(hotY);
    BYTE* andMask = out.data() + 4;
    BYTE* xorMask = andMask + rowBytes * kCursorsSize;
    for (int y = 0; y < kCursorsSize; ++y)
      for (int x = 0; x < kCursorsSize; ++x) {
        // The leftmost pixel is the highest bit: x = 10 falls in byte 1 of its row, bit 0x20.
        const int byte = y * rowBytes + x / 8, bit = 0x80 >> (x % 8);
        if (Black(x, y)) continue;  // AND 0, XOR 0
        bool rim = false;
        for (int dy = -1; dy <= 1 && !rim; ++dy)
          for (int dx = -1; dx <= 1 && !rim; ++dx) rim = Black(x + dx, y + dy);
        // AND 0 with XOR 1 shows white; AND 1 with XOR 0 leaves the screen as it is.
        if (rim)
          xorMask[byte] |= bit;
        else
          andMask[byte] |= bit;
      }
    return out;
  }

 private:
  bool Black(int x, int y) const {
    return x >= 0 && y >= 0 && x < kCursorsSize && y < kCursorsSize && m_black[y * kCursorsSize + x];
  }
  std::vector<bool> m_black = std::vector<bool>(kCursorsSize * kCursorsSize, false);
};

std::vector<BYTE> CursorsPicture(UINT id) {
  CursorsCanvas c;
  // Gives the diagonal directions length 1, so those arrows are as long as the straight ones.
  const double d = std::sqrt(0.5);
  switch (id) {
    case VXAnnoCursors::kRotate: {
      // Three quarters of a circle round the hot spot, the arrow at its end.
      const double r = 9;
      double px = 16 + r, py = 16;
      for (int a = 10; a <= 300; a += 10) {
        const double x = 16 + r * std::cos(a * kCursorsPi / 180), y = 16 + r * std::sin(a * kCursorsPi / 180);
        c.Line(px, py, x, y);
        px = x;
        py = y;
      }
      // (-sin a, cos a) is the tangent where the arc ends, so the head continues the direction of
      // drawing. As y grows downward, rising angles run clockwise on screen.
      const double a = 300 * kCursorsPi / 180;
      c.Head(px, py, -std::sin(a), std::cos(a), 5);
      return c.Resource(16, 16);
    }
    case VXAnnoCursors::kPoint:
      c.Line(14, 5, 14, 25);
      c.Line(4, 15, 24, 15);
      return c.Resource(14, 15);
    case VXAnnoCursors::kMove:
      // A hand pointing up and left: the finger tip is the hot spot.
      c.Line(0, 0, 3, 10);
      c.Line(0, 0, 6, 5);
      for (int f = 0; f < 4; ++f) c.Line(4 + 3 * f, 6 + f, 6 + 3 * f, 16);
      c.Line(4, 10, 4, 20);
      c.Line(4, 20, 10, 26);
      c.Line(10, 26, 18, 26);
      c.Line(18, 26, 18, 16);
      c.Line(4, 10, 15, 9);
      return c.Resource(0, 0);
    case VXAnnoCursors::kSizeWE:
      c.DoubleArrow(15, 15, 1, 0);
      return c.Resource(15, 15);
    case VXAnnoCursors::kSizeNS:
      c.DoubleArrow(15, 15, 0, 1);
      return c.Resource(15, 15);
    case VXAnnoCursors::kSizeNESW:
      // A negative y points up, so this arrow runs from lower left to upper right.
      c.DoubleArrow(15, 15, d, -d);
      return c.Resource(15, 15);
    case VXAnnoCursors::kSizeNWSE:
      c.DoubleArrow(15, 15, d, d);
      return c.Resource(15, 15);
    default:
      // The ids the library does not show: a plain pointer.
      c.Line(1, 1, 1, 20);
      c.Line(1, 1, 14, 14);
      c.Line(1, 20, 6, 15);
      c.Line(6, 15, 14, 14);
      return c.Resource(1, 1);
  }
}

struct CursorsAtLoad {
  CursorsAtLoad() {
    for (UINT id = VXAnnoCursors::kFirst; id <= VXAnnoCursors::kLast; ++id)
      plat::RegisterResource(VXAnnoCursors::ModuleHandle(), id, RT_CURSOR, CursorsPicture(id));
  }
};
// Initialising this object does the registration; without it Load would have nothing from here to
// find.
const CursorsAtLoad kCursorsRegistered;

}  // namespace

namespace VXAnnoCursors {

HMODULE ModuleHandle() { return reinterpret_cast<HMODULE>(const_cast<char*>(__ehdr_start)); }

HICON__* Load(UINT id) { return LoadCursorW(ModuleHandle(), MAKEINTRESOURCEW(id)); }

}  // namespace VXAnnoCursors
