#include "codec/VipsEngine.h"

#include "win32/TextConv.h"

namespace plat::img::codec {

bool EnsureVips() {
  static const bool started = [] {
    if (VIPS_INIT("orvida")) return false;
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoadJp2k", FALSE);
    vips_operation_block_set("VipsForeignLoadMagick", FALSE);
    // A file changed on disk must be read again, so loads are never answered
    // from libvips' operation cache.
    vips_cache_set_max(0);
    return true;
  }();
  return started;
}

CString TakeVipsError(const char16_t* fallback) {
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return CString(fallback);
  return CString(plat::FromUtf8(text).c_str());
}

}  // namespace plat::img::codec
