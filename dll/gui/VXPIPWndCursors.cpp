// The image window's tool cursors, registered under the library's module as
// it loads: 3000 the pan hand, 3006 the zoom lens, 3007 the lens with Alt
// (zooming out). Each is drawn here as black pixels with a white rim.
#include <cmath>
#include <vector>

#include "gui/GuiModule.h"
#include "ui/Mouse.h"
#include "win32/Resource.h"

namespace {

constexpr int kPIPCursorsSize = UIP_CURSOR_SIZE;

class PIPCursorsCanvas {
 public:
  void Pixel(int x, int y) {
    if (x >= 0 && y >= 0 && x < kPIPCursorsSize && y < kPIPCursorsSize) m_black[y * kPIPCursorsSize + x] = true;
  }
  void Box(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Pixel(x, y);
  }
  // A ring of the radius about the centre, one pixel thick.
  void Ring(double cx, double cy, double r) {
    for (int y = 0; y < kPIPCursorsSize; ++y)
      for (int x = 0; x < kPIPCursorsSize; ++x)
        if (std::abs(std::hypot(x - cx, y - cy) - r) < 0.6) Pixel(x, y);
  }
  // The layout LoadCursorW reads: hot spot, AND mask, XOR mask.
  std::vector<BYTE> Resource(int hotX, int hotY) const {
    constexpr int kRow = kPIPCursorsSize / 8;
    std::vector<BYTE> bytes(4 + 2 * kRow * kPIPCursorsSize, 0);
    bytes[0] = static_cast<BYTE>(hotX);
    bytes[2] = static_cast<BYTE>(hotY);
    BYTE* andMask = bytes.data() + 4;
    BYTE* xorMask = andMask + kRow * kPIPCursorsSize;
    for (int y = 0; y < kPIPCursorsSize; ++y)
      for (int x = 0; x < kPIPCursorsSize; ++x) {
        const int byte = y * kRow + x / 8;
        const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
        if (m_black[y * kPIPCursorsSize + x]) continue;  // AND 0, XOR 0: black
        if (NextToBlack(x, y))
          xorMask[byte] |= bit;  // AND 0, XOR 1: white rim
        else
          andMask[byte] |= bit;  // AND 1, XOR 0: clear
      }
    return bytes;
  }

 private:
  bool NextToBlack(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kPIPCursorsSize && ny < kPIPCursorsSize && m_black[ny * kPIPCursorsSize + nx])
          return true;
      }
    return false;
  }
  std::vector<bool> m_black = std::vector<bool>(kPIPCursorsSize * kPIPCursorsSize, false);
};

std::vector<BYTE> PIPCursorsHand() {
  PIPCursorsCanvas c;
  for (int finger = 0; finger < 4; ++finger) c.Box(9 + finger * 4, 6 - (finger % 3 == 0 ? 0 : 2), 10 + finger * 4, 16);
  c.Box(8, 14, 24, 24);
  c.Box(4, 13, 7, 15);
  return c.Resource(15, 15);
}

std::vector<BYTE> PIPCursorsLens(bool zoomOut) {
  PIPCursorsCanvas c;
  c.Ring(11, 11, 8);
  c.Ring(11, 11, 7);
  for (int i = 0; i < 8; ++i) c.Box(17 + i, 17 + i, 18 + i, 18 + i);
  c.Box(7, 11, 15, 11);
  if (!zoomOut) c.Box(11, 7, 11, 15);
  return c.Resource(11, 11);
}

struct PIPCursorsAtLoad {
  PIPCursorsAtLoad() {
    plat::RegisterResource(RKGuiModule(), 3000, RT_CURSOR, PIPCursorsHand());
    plat::RegisterResource(RKGuiModule(), 3006, RT_CURSOR, PIPCursorsLens(false));
    plat::RegisterResource(RKGuiModule(), 3007, RT_CURSOR, PIPCursorsLens(true));
  }
};
const PIPCursorsAtLoad kPIPCursorsRegistered;

}  // namespace
