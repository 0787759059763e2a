#include "codec/VipsEngine.h"

#include "win32/TextConv.h"

namespace plat::img::codec {

namespace {

// libvips' start-up writes its guess of its home into the environment
// (setenv of VIPSHOME) when the variable is not there, and a setenv while
// another thread reads the environment (the time zone's TZ, glib) can crash
// that reader. This library is loaded before the program starts a thread, so
// the guess, and its one write, happen then; the start-up, whenever it comes,
// finds the variable set and leaves the environment alone.
[[maybe_unused]] const bool g_homeGuessedAtLoad = vips_guess_prefix("orvida", "VIPSHOME") != nullptr;

}  // namespace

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
