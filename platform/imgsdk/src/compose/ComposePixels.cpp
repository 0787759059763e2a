/*
 * Writes single colours and mask values at whatever depth a picture has. Callers run MakeWritable
 * before PutPixel, and make sure of a mask, if need be through EnsureMask, before PutMask, which
 * does not test for one. Coordinates are not checked either.
 */
#include "compose/ComposePixels.h"

namespace plat::img::compose {

bool MakeWritable(store::Picture& picture, CString& error) {
  if (picture.BitsPerPixel() != 8 || picture.IsGrey()) return true;
  std::optional<store::Picture> converted = picture.Converted(24, error);
  if (!converted) return false;
  picture = std::move(*converted);
  return true;
}

void PutPixel(store::Picture& picture, int x, int y, store::Rgb16 p) {
  switch (picture.BitsPerPixel()) {
    case 8:
      // The high byte undoes the widening of FullRange: 200 becomes 51400, and 51400 >> 8 is 200
      // again.
      picture.Row(y)[x] = store::Luminance8(BYTE(p.r >> 8), BYTE(p.g >> 8), BYTE(p.b >> 8));
      break;
    case 16:
      picture.SampleRow(y)[x] = store::Luminance16(p.r, p.g, p.b);
      break;
    case 24:
    case 32: {
      // The fourth byte of a 32-bit pixel is its mask and stays untouched.
      BYTE* q = picture.Row(y) + size_t(x) * size_t(picture.BitsPerPixel() / 8);
      q[0] = BYTE(p.b >> 8);
      q[1] = BYTE(p.g >> 8);
      q[2] = BYTE(p.r >> 8);
      break;
    }
    case 48: {
      WORD* q = picture.SampleRow(y) + size_t(x) * 3;
      q[0] = p.r;
      q[1] = p.g;
      q[2] = p.b;
      break;
    }
  }
}

void EnsureMask(store::Picture& picture) {
  if (picture.HasMask()) return;
  picture.SetMaskApart(std::vector<BYTE>(size_t(picture.Width()) * size_t(picture.Height()), 255));
}

void PutMask(store::Picture& picture, int x, int y, BYTE value) {
  if (picture.BitsPerPixel() == 32)
    picture.Row(y)[size_t(x) * 4 + 3] = value;
  else
    picture.MaskApart()[size_t(y) * size_t(picture.Width()) + size_t(x)] = value;
}

}  // namespace plat::img::compose
