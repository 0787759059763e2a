#include "save/SaveEngine.h"

#include <vips/vips.h>

#include <mutex>

namespace plat::img::save {

bool EnsureSaveEngine() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    if (VIPS_INIT("orvida") != 0) return;
    vips_block_untrusted_set(TRUE);
    // PSD is written through ImageMagick's saver only; its loaders stay blocked.
    vips_operation_block_set("VipsForeignSaveMagickBuffer", FALSE);
    started = true;
  });
  return started;
}

}  // namespace plat::img::save
