/*
 * Converts three-band pixels between 8-bit sRGB and libvips' 16-bit LABS through one shared
 * template. The two entry points supply the byte count, band format and interpretations. The
 * template builds a lazy pipeline that runs when the result is written to memory, and it touches
 * the output vector only once the size is confirmed.
 */
#include "imgsdk/VipsLabAnchor.h"

#include <vips/vips.h>

#include <cstring>

namespace plat::img {

namespace {

// Converts a memory image of the given form into the interpretation and
// copies the result out.
template <typename Out>
bool VipsLabAnchorConvert(const void* pixels, size_t bytes, int width, int height, VipsBandFormat format,
                          VipsInterpretation from, VipsInterpretation to, std::vector<Out>& out) {
  if (VIPS_INIT("orvida-bench")) return false;
  VipsImage* in = vips_image_new_from_memory(pixels, bytes, width, height, 3, format);
  if (!in) return false;
  VipsImage* tagged = nullptr;
  VipsImage* converted = nullptr;
  // The copy states what the raw bands mean, because vips_colourspace chooses its conversion from
  // that tag.
  bool ok = vips_copy(in, &tagged, "interpretation", from, nullptr) == 0 &&
            vips_colourspace(tagged, &converted, to, nullptr) == 0;
  if (ok) {
    size_t size = 0;
    void* memory = vips_image_write_to_memory(converted, &size);
    // Guards the copy against another band count or sample size: 2 x 2 pixels to LABS must give 2
    // * 2 * 3 * 2 = 24 bytes.
    ok = memory != nullptr && size == size_t(width) * size_t(height) * 3 * sizeof(Out);
    if (ok) {
      out.resize(size / sizeof(Out));
      std::memcpy(out.data(), memory, size);
    }
    g_free(memory);
  }
  if (converted) g_object_unref(converted);
  if (tagged) g_object_unref(tagged);
  g_object_unref(in);
  return ok;
}

}  // namespace

bool AnchorSrgbToLab16(const uint8_t* rgb, int width, int height, std::vector<int16_t>& lab) {
  return VipsLabAnchorConvert(rgb, size_t(width) * size_t(height) * 3, width, height, VIPS_FORMAT_UCHAR,
                              VIPS_INTERPRETATION_sRGB, VIPS_INTERPRETATION_LABS, lab);
}

bool AnchorLab16ToSrgb(const int16_t* lab, int width, int height, std::vector<uint8_t>& rgb) {
  // Six bytes per pixel: three bands of two bytes each.
  return VipsLabAnchorConvert(lab, size_t(width) * size_t(height) * 6, width, height, VIPS_FORMAT_SHORT,
                              VIPS_INTERPRETATION_LABS, VIPS_INTERPRETATION_sRGB, rgb);
}

}  // namespace plat::img
