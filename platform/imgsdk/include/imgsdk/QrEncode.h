#pragma once
// QR-code symbols from bytes, through the QR encoder (libqrencode): 8-bit
// mode, case-sensitive, the smallest version that holds the text.
#include <optional>
#include <string>
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "win32/WinTypes.h"

namespace plat::img {

// The four error-correction levels of the QR standard, in its order.
enum QrLevel : int { kQrLevelL = 0, kQrLevelM = 1, kQrLevelQ = 2, kQrLevelH = 3 };

// A symbol of width x width modules, row by row; bit 0 of a module's byte
// is set for a dark module (the other bits are the encoder's own).
struct QrSymbol {
  int width = 0;
  std::vector<BYTE> modules;
};

// Encodes a NUL-terminated UTF-8 text (the encoder stops at the first NUL).
// None when the text does not fit version 40 at that level, for a level
// outside 0 to 3, or when the encoder runs out of memory.
IMAGING_API std::optional<QrSymbol> EncodeQr(const std::string& utf8, int level);

}  // namespace plat::img
