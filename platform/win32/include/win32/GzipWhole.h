#pragma once
// One gzip member of a whole buffer in one call, for replies and blobs that
// are in memory at once. Any reader of gzip streams unpacks it; the bytes
// need not match another compressor's.
#include <cstddef>
#include <string>

#include "win32/Export.h"

namespace plat::zip {

// The data packed at the level (1 fastest to 12 smallest; 0 is 6, the usual
// default; higher levels are held to 12) into packed, which is resized to
// the member. False when packing fails; packed is then left empty.
WIN32P_API bool GzipWhole(const void* data, size_t size, int level, std::string& packed);

}  // namespace plat::zip
