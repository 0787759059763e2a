#pragma once
// TIFF files of palette pictures, with their colour map (PaletteTiff.cpp).
#include <vips/vips.h>

#include <vector>

#include "store/PixelStore.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img::save {

// An 8-bit picture with a colour table of its own (not grey) and no mask.
bool TakesPaletteTiff(const store::Picture& picture);
// The picture as a palette TIFF in the compression, the ICC profile given
// embedded; false with the reason.
bool EncodePaletteTiff(const store::Picture& picture, VipsForeignTiffCompression compression,
                       const std::vector<BYTE>& icc, std::vector<BYTE>& out, CString& error);

}  // namespace plat::img::save
