// libvips' icc_transform from memory to memory, for the colour benchmark.
#include "imgsdk/IccTransformAnchor.h"

#include <vips/vips.h>

namespace plat::img {

bool AnchorIccTransform(const unsigned char* rgb, int width, int height, const char* inputProfile,
                        const char* outputProfile, std::vector<unsigned char>& out) {
  // The function-local static runs VIPS_INIT once, on the first call, and remembers the outcome,
  // so after a failed start later calls return false at once.
  static const bool started = VIPS_INIT("orvida-icc-anchor") == 0;
  if (!started) return false;
  VipsImage* in = vips_image_new_from_memory(rgb, size_t(width) * size_t(height) * 3, width, height, 3,
                                             VIPS_FORMAT_UCHAR);
  if (!in) return false;
  VipsImage* converted = nullptr;
  // The pixels come from plain memory, so the source profile is named here. Depth 8 gives one byte
  // per band.
  const int failed = vips_icc_transform(in, &converted, outputProfile, "input_profile", inputProfile, "intent",
                                        VIPS_INTENT_PERCEPTUAL, "embedded", FALSE, "depth", 8, nullptr);
  // The pending conversion holds its own reference to the input. libvips does not copy rgb, so
  // that buffer must stay valid until the write below.
  g_object_unref(in);
  if (failed) return false;
  size_t bytes = 0;
  void* memory = vips_image_write_to_memory(converted, &bytes);
  g_object_unref(converted);
  if (!memory) return false;
  const auto* data = static_cast<const unsigned char*>(memory);
  out.assign(data, data + bytes);
  g_free(memory);
  return true;
}

}  // namespace plat::img
