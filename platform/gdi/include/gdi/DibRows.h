#pragma once
// Rows of 24-bit pictures widened to 32-bit pixels (0xAARRGGBB, the bytes
// blue, green, red, alpha in memory), for callers that keep their own rows.
#include <cstdint>

#include "gdi/GdiExport.h"
#include "win32/Gdi.h"

namespace plat::gdi {

// count pixels of a 24-bit row (blue, green, red) with alpha 255, through
// the widest byte shuffles the processor has. Reads no byte past the row's
// count * 3.
GDIP_API void DecodeOpaqueDib24Row(const BYTE* row, int count, uint32_t* out);

}  // namespace plat::gdi
