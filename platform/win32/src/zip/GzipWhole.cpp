#include "win32/GzipWhole.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>

namespace plat::zip {

namespace {

constexpr int kGzipWholeDefaultLevel = 6;
constexpr int kGzipWholeHighestLevel = 12;

struct GzipWholeFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// A compressor holds its tables (hundreds of KiB at the higher levels):
// each thread keeps one per level it used rather than making one a call.
libdeflate_compressor* GzipWholeCompressor(int level) {
  thread_local std::array<std::unique_ptr<libdeflate_compressor, GzipWholeFree>, kGzipWholeHighestLevel + 1> kept;
  auto& slot = kept[static_cast<size_t>(level)];
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  return slot.get();
}

}  // namespace

bool GzipWhole(const void* data, size_t size, int level, std::string& packed) {
  packed.clear();
  const int used = level <= 0 ? kGzipWholeDefaultLevel : std::min(level, kGzipWholeHighestLevel);
  libdeflate_compressor* compressor = GzipWholeCompressor(used);
  if (!compressor) return false;
  packed.resize(libdeflate_gzip_compress_bound(compressor, size));
  const size_t produced = libdeflate_gzip_compress(compressor, data, size, packed.data(), packed.size());
  packed.resize(produced);
  return produced != 0;
}

}  // namespace plat::zip
