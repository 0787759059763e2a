#include "save/SaveEngine.h"

#include "codec/VipsEngine.h"

namespace plat::img::save {

bool EnsureSaveEngine() {
  static const bool started = [] {
    if (!codec::EnsureVips()) return false;
    // PSD is written through ImageMagick's saver only; its other savers stay blocked.
    vips_operation_block_set("VipsForeignSaveMagickBuffer", FALSE);
    return true;
  }();
  return started;
}

}  // namespace plat::img::save
