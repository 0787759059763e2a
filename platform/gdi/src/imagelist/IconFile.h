#pragma once
// Our own reader of the ICO format: the directory, BMP entries (1, 4, 8, 24
// and 32 bits, uncompressed, with their AND masks) and PNG entries (through
// Cairo). Every count, offset and size is checked against the bytes given
// before it is used: nothing is read outside them.
//
// An entry is chosen as Windows chooses it: the exact size (the deepest of
// those), else the smallest larger one, else the largest; it is stretched
// to the size asked for by dropping or repeating rows and columns, as
// StretchBlt's colour-on-colour mode does. An entry whose bytes lie outside
// the file or whose picture disagrees with its directory record gives no
// picture; another entry is not tried in its place.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "imagelist/ImageLists.h"

namespace plat::gdi {

// The picture for a cx x cy icon (0 x 0: the first entry at its own size);
// nullopt when the bytes are no icon file or the chosen entry is unreadable.
std::optional<MaskedPixels> ReadIconFile(const uint8_t* data, size_t size, int cx, int cy);

}  // namespace plat::gdi
