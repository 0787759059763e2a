#include "save/SaveEngine.h"

#include "codec/VipsEngine.h"

namespace plat::img::save {

bool EnsureSaveEngine() {
  // Every saver the SDK uses is a trusted one; ImageMagick's stay blocked.
  static const bool started = codec::EnsureVips();
  return started;
}

}  // namespace plat::img::save
