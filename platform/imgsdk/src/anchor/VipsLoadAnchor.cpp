/*
 * Runs complete libvips decode and thumbnail jobs on a file path, with the operation cache off.
 * Each entry point calls AnchorLoadStarted before other libvips work, then builds a lazy pipeline
 * whose pixels are finished when it is written to memory or to JPEG. Later libvips failures clear
 * the error buffer and come back as 0 or false.
 */
#include "imgsdk/VipsLoadAnchor.h"

#include <glib.h>
#include <vips/vips.h>

#include <memory>

namespace plat::img::anchor {

namespace {

bool AnchorLoadStarted() {
  static const bool started = [] {
    if (VIPS_INIT("orvida-load-anchor")) return false;
    // As the imaging layer: every load reads its file again.
    vips_cache_set_max(0);
    return true;
  }();
  return started;
}

struct AnchorUnref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};

}  // namespace

size_t AnchorDecodeFile(const char* path) {
  if (!AnchorLoadStarted()) return 0;
  // Sequential access allows one top-to-bottom pass, which suffices because the image is read
  // once, by the write to memory.
  std::unique_ptr<VipsImage, AnchorUnref> image(
      vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!image) {
    vips_error_clear();
    return 0;
  }
  size_t size = 0;
  // This is where the pixels are decoded, so a damaged file can open above and still fail here.
  void* pixels = vips_image_write_to_memory(image.get(), &size);
  if (!pixels) {
    vips_error_clear();
    return 0;
  }
  // Only the byte count is kept: a 100 x 50 8-bit RGB file gives 15000.
  g_free(pixels);
  return size;
}

bool AnchorThumbnailJpeg(const char* path, int size, std::vector<unsigned char>& jpeg) {
  // Cleared before anything can fail, so a false return leaves no bytes from an earlier call.
  jpeg.clear();
  if (!AnchorLoadStarted()) return false;
  VipsImage* out = nullptr;
  // VIPS_SIZE_DOWN only shrinks: with size 100, a 1000 x 500 picture becomes 100 x 50, while an 80
  // x 40 one keeps its size.
  if (vips_thumbnail(path, &out, size, "height", size, "size", VIPS_SIZE_DOWN, nullptr)) {
    vips_error_clear();
    return false;
  }
  std::unique_ptr<VipsImage, AnchorUnref> thumbnail(out);
  void* bytes = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(thumbnail.get(), &bytes, &length, nullptr)) {
    vips_error_clear();
    return false;
  }
  // libvips allocated the JPEG buffer, so it is copied into the vector and then released with
  // g_free.
  const unsigned char* begin = static_cast<const unsigned char*>(bytes);
  jpeg.assign(begin, begin + length);
  g_free(bytes);
  return true;
}

bool AnchorThumbnailJpegFile(const char* path, int size, int quality, const char* target) {
  if (!AnchorLoadStarted()) return false;
  VipsImage* out = nullptr;
  if (vips_thumbnail(path, &out, size, "height", size, "size", VIPS_SIZE_DOWN, nullptr)) {
    vips_error_clear();
    return false;
  }
  std::unique_ptr<VipsImage, AnchorUnref> thumbnail(out);
  // The save pulls the pixels through the pipeline, so late decoding errors surface here as well
  // as write errors.
  if (vips_jpegsave(thumbnail.get(), target, "Q", quality, "strip", TRUE, nullptr)) {
    vips_error_clear();
    return false;
  }
  return true;
}

size_t AnchorDecodeOpaqueArgb(const char* path) {
  if (!AnchorLoadStarted()) return 0;
  std::unique_ptr<VipsImage, AnchorUnref> image(
      vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!image) {
    vips_error_clear();
    return 0;
  }
  // A grey file as colour, as a display bitmap holds every picture.
  if (vips_image_get_bands(image.get()) < 3) {
    VipsImage* colour = nullptr;
    if (vips_colourspace(image.get(), &colour, VIPS_INTERPRETATION_sRGB, nullptr)) {
      vips_error_clear();
      return 0;
    }
    // Dropping the loaded image here is fine because the conversion holds its own reference to it.
    image.reset(colour);
  }
  VipsImage* withAlpha = nullptr;
  // Adds a constant band after the existing ones: a 100 x 50 8-bit RGB file then counts 20000
  // bytes instead of 15000.
  if (vips_bandjoin_const1(image.get(), &withAlpha, 255.0, nullptr)) {
    vips_error_clear();
    return 0;
  }
  std::unique_ptr<VipsImage, AnchorUnref> argb(withAlpha);
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(argb.get(), &size);
  if (!pixels) {
    vips_error_clear();
    return 0;
  }
  g_free(pixels);
  return size;
}

bool AnchorThumbnailRgb(const char* path, int boxWidth, int boxHeight, std::vector<unsigned char>& rgb, int& width,
                        int& height) {
  rgb.clear();
  if (!AnchorLoadStarted()) return false;
  VipsImage* fitted = nullptr;
  if (vips_thumbnail(path, &fitted, boxWidth, "height", boxHeight, "size", VIPS_SIZE_DOWN, nullptr)) {
    vips_error_clear();
    return false;
  }
  std::unique_ptr<VipsImage, AnchorUnref> image(fitted);
  VipsImage* srgb = nullptr;
  if (vips_colourspace(image.get(), &srgb, VIPS_INTERPRETATION_sRGB, nullptr)) {
    vips_error_clear();
    return false;
  }
  std::unique_ptr<VipsImage, AnchorUnref> colour(srgb);
  VipsImage* three = nullptr;
  // Keeps bands 0 to 2, so an alpha band is dropped and the result has three bands per pixel.
  if (vips_extract_band(colour.get(), &three, 0, "n", 3, nullptr)) {
    vips_error_clear();
    return false;
  }
  std::unique_ptr<VipsImage, AnchorUnref> bands(three);
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(bands.get(), &size);
  if (!pixels) {
    vips_error_clear();
    return false;
  }
  // Reported from the result, since the picture keeps its proportions inside the box: 4000 x 3000
  // in a 200 x 200 box gives 200 x 150. On failure both stay unchanged.
  width = vips_image_get_width(bands.get());
  height = vips_image_get_height(bands.get());
  rgb.assign(static_cast<unsigned char*>(pixels), static_cast<unsigned char*>(pixels) + size);
  g_free(pixels);
  return true;
}

}  // namespace plat::img::anchor
