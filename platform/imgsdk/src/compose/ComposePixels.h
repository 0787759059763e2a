#pragma once
// Writing pixels into the store at the picture's own depth, for the
// compositing calls that mix pictures of different depths.
#include "store/PixelStore.h"

namespace plat::img::compose {

// A picture of 8-bit palette indices becomes 24-bit (a written colour need
// not be in its table); other depths stay. False with the reason.
bool MakeWritable(store::Picture& picture, CString& error);

// One pixel at full range, written at the picture's depth (grey depths take
// the luminance). The picture must not be a palette picture.
void PutPixel(store::Picture& picture, int x, int y, store::Rgb16 pixel);

// A picture without mask gets an opaque one (32-bit pictures always have one).
void EnsureMask(store::Picture& picture);
// The mask value at (x, y); the picture must have a mask.
void PutMask(store::Picture& picture, int x, int y, BYTE value);

// The colour at full range.
inline store::Rgb16 FullRange(COLORREF color) {
  return {WORD(GetRValue(color) * 257), WORD(GetGValue(color) * 257), WORD(GetBValue(color) * 257)};
}

}  // namespace plat::img::compose
