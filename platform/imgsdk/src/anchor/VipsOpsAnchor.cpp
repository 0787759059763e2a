/*
 * Applies copy, resize, blur and unsharp masking to 8-bit RGB pixels through libvips, giving 8-bit
 * results. Each operation wraps the caller's pixels without copying them, chains lazy images held
 * by an AnchorImages, and ends in AnchorOutput, which computes the pixels. The caller's buffer
 * must therefore stay valid until the operation returns.
 */
#include "imgsdk/VipsOpsAnchor.h"

#include <vips/vips.h>

#include <vector>

#include <glib.h>

namespace plat::img::anchor {

// vips_image_write_to_memory returns GLib memory, which must go back through g_free, not delete.
void AnchorFree::operator()(uint8_t* bytes) const { g_free(bytes); }

namespace {

// Owns one reference to each image given to Keep and drops them at scope exit, so early returns
// release them too. Null is accepted, which lets callers wrap AnchorInput before testing its
// result.
struct AnchorImages {
  std::vector<VipsImage*> held;
  ~AnchorImages() {
    for (VipsImage* image : held)
      if (image) g_object_unref(image);
  }
  VipsImage* Keep(VipsImage* image) {
    held.push_back(image);
    return image;
  }
};

VipsImage* AnchorInput(const uint8_t* rgb, int width, int height) {
  static const bool started = [] {
    if (VIPS_INIT("orvida-anchor")) return false;
    vips_cache_set_max(0);
    return true;
  }();
  if (!started) return nullptr;
  return vips_image_new_from_memory(rgb, size_t(width) * size_t(height) * 3, width, height, 3, VIPS_FORMAT_UCHAR);
}

bool AnchorOutput(VipsImage* image, AnchorBytes& out, size_t& outBytes) {
  AnchorImages images;
  VipsImage* rounded = nullptr;
  VipsImage* cast = nullptr;
  // A cast from float drops the fraction, so rounding comes first: 127.6 becomes 128, not 127. The
  // cast then clips to 0..255.
  if (vips_band_format_isfloat(vips_image_get_format(image))) {
    if (vips_round(image, &rounded, VIPS_OPERATION_ROUND_RINT, nullptr)) return false;
    image = images.Keep(rounded);
  }
  if (vips_cast(image, &cast, VIPS_FORMAT_UCHAR, nullptr)) return false;
  images.Keep(cast);
  // libvips' own buffer of the result, as the store's picture is ours: no copy after it.
  size_t size = 0;
  void* bytes = vips_image_write_to_memory(cast, &size);
  if (!bytes) return false;
  out.reset(static_cast<uint8_t*>(bytes));
  outBytes = size;
  return true;
}

// Turns libvips' zero-for-success into true. Float precision keeps fractions for the later steps,
// and min_ampl ends the mask where its weights fall below 1% of the peak.
bool AnchorGauss(VipsImage* in, double sigma, VipsImage** out) {
  return !vips_gaussblur(in, out, sigma, "min_ampl", 0.01, "precision", VIPS_PRECISION_FLOAT, nullptr);
}

}  // namespace

bool AnchorCopy(const uint8_t* rgb, int width, int height, AnchorResult& out) {
  AnchorImages images;
  VipsImage* in = images.Keep(AnchorInput(rgb, width, height));
  return in && AnchorOutput(in, out.bytes, out.size);
}

bool AnchorResize(const uint8_t* rgb, int width, int height, int newWidth, int newHeight, AnchorResult& out) {
  AnchorImages images;
  VipsImage* in = images.Keep(AnchorInput(rgb, width, height));
  VipsImage* resized = nullptr;
  // Each axis has its own scale, so proportions may change: 400 x 300 to 200 x 100 uses 0.5 and
  // about 0.333.
  if (!in || vips_resize(in, &resized, double(newWidth) / width, "vscale", double(newHeight) / height, "kernel",
                         VIPS_KERNEL_LANCZOS3, nullptr))
    return false;
  images.Keep(resized);
  return AnchorOutput(resized, out.bytes, out.size);
}

bool AnchorBlur(const uint8_t* rgb, int width, int height, double sigma, AnchorResult& out) {
  AnchorImages images;
  VipsImage* in = images.Keep(AnchorInput(rgb, width, height));
  VipsImage* blurred = nullptr;
  if (!in || !AnchorGauss(in, sigma, &blurred)) return false;
  images.Keep(blurred);
  return AnchorOutput(blurred, out.bytes, out.size);
}

bool AnchorUnsharp(const uint8_t* rgb, int width, int height, double sigma, double amount, AnchorResult& out) {
  AnchorImages images;
  VipsImage* in = images.Keep(AnchorInput(rgb, width, height));
  VipsImage *blurred = nullptr, *detail = nullptr, *scaled = nullptr, *sum = nullptr;
  if (!in || !AnchorGauss(in, sigma, &blurred)) return false;
  images.Keep(blurred);
  // Computes in + amount * (in - blurred) in float, so negative detail survives. With amount 0.5,
  // a value of 100 over a blur of 90 gives 105. Overshoot such as 300 is clipped to 255 in
  // AnchorOutput.
  if (vips_subtract(in, blurred, &detail, nullptr)) return false;
  images.Keep(detail);
  if (vips_linear1(detail, &scaled, amount, 0.0, nullptr)) return false;
  images.Keep(scaled);
  if (vips_add(in, scaled, &sum, nullptr)) return false;
  images.Keep(sum);
  return AnchorOutput(sum, out.bytes, out.size);
}

}  // namespace plat::img::anchor
