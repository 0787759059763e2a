#pragma once
// The objects behind image-list and icon handles, and the pixel moves they
// share. Both live in the drawing layer's handle table.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "gdi/CommCtrl.h"

namespace plat::gdi {

// Pixels of a picture, top row first, with a mask byte a pixel (1: transparent).
struct MaskedPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> mask;
};

// An icon never changes once made.
struct Icon {
  bool isIcon = true;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  MaskedPixels picture;
};

class ImageList {
 public:
  std::mutex lock;  // over the images
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<MaskedPixels> images;
};

// The 32-bit pixels of a bitmap, top row first (no mask); nullopt
// (ERROR_INVALID_HANDLE) for a handle that is not a bitmap.
std::optional<MaskedPixels> ReadBitmapPixels(HBITMAP bitmap);
// Whether a mask bitmap's pixel marks transparency: white, whatever its alpha.
inline bool IsMaskTransparent(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }
// The pixels at another size, rows and columns dropped or repeated as
// StretchBlt's colour-on-colour mode does (the same pixels at their own size).
MaskedPixels StretchMaskedPixels(const MaskedPixels& in, int cx, int cy);
// A new top-down 32-bit DIB section holding the pixels, or NULL.
HBITMAP MakeSectionOf(int width, int height, const uint32_t* pixels);

}  // namespace plat::gdi
