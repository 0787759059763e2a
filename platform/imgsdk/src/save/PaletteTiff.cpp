// A palette picture as a palette TIFF: libvips writes the colour indices as
// a one-band TIFF in the compression asked for (its TIFF saver has no colour
// tables), and the file's first directory is then written anew at its end
// with the photometric interpretation "palette" and the colour map.
#include "save/PaletteTiff.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>

#include "codec/VipsEngine.h"
#include "win32/ScopeExit.h"

namespace plat::img::save {

namespace {

uint32_t PaletteTiffRead(const std::vector<BYTE>& b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

void PaletteTiffPut(std::vector<BYTE>& b, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// The one-band TIFF's first directory replaced by one with the colour map;
// false for bytes of another shape than libvips writes (little-endian, one
// directory whose photometric interpretation is a value of its own).
bool PaletteTiffAddColourMap(std::vector<BYTE>& tiff, const std::vector<RGBQUAD>& table) {
  if (tiff.size() < 8 || tiff[0] != 'I' || tiff[1] != 'I' || PaletteTiffRead(tiff, 2, 2) != 42) return false;
  const size_t ifd = PaletteTiffRead(tiff, 4, 4);
  if (ifd + 2 > tiff.size()) return false;
  const uint32_t count = PaletteTiffRead(tiff, ifd, 2);
  if (ifd + 2 + size_t(count) * 12 + 4 > tiff.size()) return false;
  const uint32_t next = PaletteTiffRead(tiff, ifd + 2 + size_t(count) * 12, 4);
  // The colour map: all reds, then greens, then blues, 16 bits each.
  if (tiff.size() % 2) tiff.push_back(0);
  const uint32_t mapAt = uint32_t(tiff.size());
  for (int channel = 0; channel < 3; ++channel)
    for (size_t i = 0; i < 256; ++i) {
      const RGBQUAD q = i < table.size() ? table[i] : RGBQUAD{};
      const BYTE v = channel == 0 ? q.rgbRed : channel == 1 ? q.rgbGreen : q.rgbBlue;
      PaletteTiffPut(tiff, uint32_t(v) * 257u, 2);
    }
  std::vector<BYTE> entries;
  bool photometric = false, placed = false;
  const auto colourMap = [&] {
    PaletteTiffPut(entries, 320, 2);
    PaletteTiffPut(entries, 3, 2);
    PaletteTiffPut(entries, 768, 4);
    PaletteTiffPut(entries, mapAt, 4);
    placed = true;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = ifd + 2 + size_t(i) * 12;
    const uint32_t tag = PaletteTiffRead(tiff, entry, 2);
    if (tag == 320) return false;
    if (tag > 320 && !placed) colourMap();
    if (tag == 262) {
      photometric = true;
      PaletteTiffPut(entries, 262, 2);
      PaletteTiffPut(entries, 3, 2);
      PaletteTiffPut(entries, 1, 4);
      PaletteTiffPut(entries, 3, 4);
      continue;
    }
    entries.insert(entries.end(), tiff.begin() + std::ptrdiff_t(entry), tiff.begin() + std::ptrdiff_t(entry + 12));
  }
  if (!placed) colourMap();
  if (!photometric) return false;
  const uint32_t newIfd = uint32_t(tiff.size());
  PaletteTiffPut(tiff, count + 1, 2);
  tiff.insert(tiff.end(), entries.begin(), entries.end());
  PaletteTiffPut(tiff, next, 4);
  for (int i = 0; i < 4; ++i) tiff[4 + size_t(i)] = BYTE(newIfd >> (8 * i));
  return true;
}

}  // namespace

bool TakesPaletteTiff(const store::Picture& picture) {
  return picture.BitsPerPixel() == 8 && !picture.IsGrey() && !picture.HasMask();
}

bool EncodePaletteTiff(const store::Picture& picture, VipsForeignTiffCompression compression,
                       const std::vector<BYTE>& icc, std::vector<BYTE>& out, CString& error) {
  const int width = picture.Width(), height = picture.Height();
  std::vector<BYTE> indices(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) std::memcpy(indices.data() + size_t(y) * size_t(width), picture.Row(y), size_t(width));
  VipsImage* image =
      vips_image_new_from_memory_copy(indices.data(), indices.size(), width, height, 1, VIPS_FORMAT_UCHAR);
  if (!image) {
    error = codec::TakeVipsError(u"the picture cannot be handed to the encoder");
    return false;
  }
  auto unref = MakeScopeExit([&] { g_object_unref(image); });
  image->Xres = picture.resolutionX ? picture.resolutionX / 25.4 : 72 / 25.4;
  image->Yres = picture.resolutionY ? picture.resolutionY / 25.4 : 72 / 25.4;
  if (!icc.empty()) vips_image_set_blob_copy(image, VIPS_META_ICC_NAME, icc.data(), icc.size());
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_tiffsave_buffer(image, &buffer, &length, "compression", compression, nullptr) != 0) {
    error = codec::TakeVipsError(u"the encoder failed");
    vips_error_clear();
    return false;
  }
  out.assign(static_cast<const BYTE*>(buffer), static_cast<const BYTE*>(buffer) + length);
  g_free(buffer);
  if (!PaletteTiffAddColourMap(out, picture.ColourTable())) {
    error = u"the encoder's TIFF cannot take a colour map";
    return false;
  }
  return true;
}

}  // namespace plat::img::save
