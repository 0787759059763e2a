#include "save/StoreImage.h"

#include <vips/vips.h>

#include <array>
#include <cstring>
#include <optional>

#include "posix/RaceHandOff.h"

namespace plat::img::save {

namespace {

struct StoreImageSource {
  const store::Picture* picture;
  const StoreImageRequest* request;
  bool grey;
  bool alpha;
  // The transparent colour handed in the mask; index -1 matches by colour.
  std::optional<store::Picture::TransparentColour> key;
  // The colour table as RGB triples, every index covered (beyond the stored entries: black).
  std::array<BYTE, 256 * 3> table{};
  std::atomic<int> rowsDone{0};
};

// The key of the request: the picture's transparent colour, its index kept
// only while the picture's table still holds the colour there.
std::optional<store::Picture::TransparentColour> StoreImageKey(const store::Picture& p, const StoreImageRequest& r) {
  if (!r.withTransparentColour || !p.transparentColour) return std::nullopt;
  store::Picture::TransparentColour key = *p.transparentColour;
  key.colour = COLORREF(DWORD(key.colour) & 0x00FFFFFFu);
  if (p.BitsPerPixel() != 8 || key.index < 0 || key.index > 255 || p.TableColour(key.index) != key.colour)
    key.index = -1;
  return key;
}

// The colour bands of one row of 8-bit pixels, written `bands` apart.
void StoreImageColours8(const StoreImageSource& s, const BYTE* in, int width, int bands, BYTE* q) {
  const int bits = s.picture->BitsPerPixel();
  if (bits == 8 && s.grey) {
    if (bands == 1) {
      std::memcpy(q, in, size_t(width));
      return;
    }
    for (int i = 0; i < width; ++i) q[size_t(i) * 2] = in[i];
  } else if (bits == 8) {
    const BYTE* table = s.table.data();
    for (int i = 0; i < width; ++i, q += bands) {
      const BYTE* c = table + size_t(in[i]) * 3;
      q[0] = c[0];
      q[1] = c[1];
      q[2] = c[2];
    }
  } else if (bits == 24 && bands == 3) {
    // The common case: a plain swap of red and blue, which the compiler vectorises.
    for (int i = 0; i < width; ++i) {
      q[size_t(i) * 3] = in[size_t(i) * 3 + 2];
      q[size_t(i) * 3 + 1] = in[size_t(i) * 3 + 1];
      q[size_t(i) * 3 + 2] = in[size_t(i) * 3];
    }
  } else if (bits == 32 && bands == 4) {
    // The fourth bytes are the mask.
    for (int i = 0; i < width; ++i) {
      q[size_t(i) * 4] = in[size_t(i) * 4 + 2];
      q[size_t(i) * 4 + 1] = in[size_t(i) * 4 + 1];
      q[size_t(i) * 4 + 2] = in[size_t(i) * 4];
      q[size_t(i) * 4 + 3] = in[size_t(i) * 4 + 3];
    }
  } else {
    const size_t step = size_t(bits / 8);
    for (int i = 0; i < width; ++i, in += step, q += bands) {
      q[0] = in[2];
      q[1] = in[1];
      q[2] = in[0];
    }
  }
}

// One row of the region: `width` pixels of store row y from x = left, with
// the mask last when asked for, then the key's pixels made transparent.
template <typename T>
void StoreImageFillRow(const StoreImageSource& s, int y, int left, int width, T* out) {
  const store::Picture& p = *s.picture;
  const int colour = s.grey ? 1 : 3;
  const int bands = colour + (s.alpha ? 1 : 0);
  // The mask apart (not at 32 bits, where the fourth bytes come with the colours).
  const BYTE* mask = s.alpha && p.HasMask() && p.BitsPerPixel() != 32 ? p.MaskApartRow(y) + left : nullptr;
  if constexpr (sizeof(T) == 1) {
    const size_t step = p.BitsPerPixel() == 8 ? 1 : size_t(p.BitsPerPixel() / 8);
    StoreImageColours8(s, p.Row(y) + size_t(left) * step, width, bands, out);
    if (s.alpha && p.BitsPerPixel() != 32) {
      if (mask)
        for (int i = 0; i < width; ++i) out[size_t(i) * size_t(bands) + size_t(colour)] = mask[i];
      else
        for (int i = 0; i < width; ++i) out[size_t(i) * size_t(bands) + size_t(colour)] = 255;
    }
  } else {
    const WORD* in = p.SampleRow(y) + size_t(left) * size_t(colour);
    if (!s.alpha) {
      std::memcpy(out, in, size_t(width) * size_t(colour) * sizeof(WORD));
    } else {
      for (int i = 0; i < width; ++i) {
        T* q = out + size_t(i) * size_t(bands);
        for (int c = 0; c < colour; ++c) q[c] = in[size_t(i) * size_t(colour) + size_t(c)];
        q[colour] = WORD((mask ? mask[i] : 255) * 257);
      }
    }
  }
  if (!s.key) return;
  // The key's pixels: by index, or by colour (16-bit samples by their high bytes).
  const int shift = sizeof(T) == 2 ? 8 : 0;
  const BYTE* indices = s.key->index >= 0 ? p.Row(y) + left : nullptr;
  const COLORREF key = s.key->colour;
  for (int i = 0; i < width; ++i) {
    T* q = out + size_t(i) * size_t(bands);
    const bool match = indices ? indices[i] == s.key->index
                               : s.grey ? RGB(BYTE(q[0] >> shift), BYTE(q[0] >> shift), BYTE(q[0] >> shift)) == key
                                        : RGB(BYTE(q[0] >> shift), BYTE(q[1] >> shift), BYTE(q[2] >> shift)) == key;
    if (match) q[colour] = 0;
  }
}

int StoreImageGenerate(VipsRegion* out, void*, void* a, void*, gboolean*) {
  // The source as NewStoreImage made it, then the request the saver's caller
  // waits on (both handed over under libvips' own locks).
  const plat::RaceHandOffScope madeHere(a);
  auto& s = *static_cast<StoreImageSource*>(a);
  const plat::RaceHandOffScope handOff(s.request);
  const VipsRect& r = out->valid;
  for (int y = r.top; y < r.top + r.height; ++y) {
    void* row = VIPS_REGION_ADDR(out, r.left, y);
    if (s.picture->HasSixteenBitSamples())
      StoreImageFillRow(s, y, r.left, r.width, static_cast<WORD*>(row));
    else
      StoreImageFillRow(s, y, r.left, r.width, static_cast<BYTE*>(row));
  }
  const int done = s.rowsDone.fetch_add(r.height) + r.height;
  if (s.request->progress && !s.request->progress(done)) {
    vips_error("save", "%s", "the save was aborted");
    return -1;
  }
  return 0;
}

void StoreImageFree(VipsImage*, void* a, void*) { delete static_cast<StoreImageSource*>(a); }

}  // namespace

VipsImage* NewStoreImage(const store::Picture& picture, const StoreImageRequest& request) {
  if (picture.Width() <= 0 || picture.Height() <= 0) return nullptr;
  const std::optional<store::Picture::TransparentColour> key = StoreImageKey(picture, request);
  auto* source = new StoreImageSource{&picture, &request, picture.IsGrey(),
                                      (request.withAlpha && picture.HasMask()) || key.has_value(), key};
  for (size_t i = 0; i < 256 && i < picture.ColourTable().size(); ++i) {
    const RGBQUAD& c = picture.ColourTable()[i];
    source->table[i * 3] = c.rgbRed;
    source->table[i * 3 + 1] = c.rgbGreen;
    source->table[i * 3 + 2] = c.rgbBlue;
  }
  VipsImage* image = vips_image_new();
  g_signal_connect(image, "close", G_CALLBACK(StoreImageFree), source);
  const bool sixteen = picture.HasSixteenBitSamples();
  const int bands = (source->grey ? 1 : 3) + (source->alpha ? 1 : 0);
  const VipsInterpretation interpretation = source->grey ? (sixteen ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                                                         : (sixteen ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  // The store keeps pixels per inch; libvips pixels per millimetre.
  const double xres = picture.resolutionX ? picture.resolutionX / 25.4 : 72 / 25.4;
  const double yres = picture.resolutionY ? picture.resolutionY / 25.4 : 72 / 25.4;
  vips_image_init_fields(image, picture.Width(), picture.Height(), bands,
                         sixteen ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR, VIPS_CODING_NONE, interpretation, xres,
                         yres);
  if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) ||
      vips_image_generate(image, nullptr, StoreImageGenerate, nullptr, source, nullptr)) {
    g_object_unref(image);
    return nullptr;
  }
  plat::RaceHandOffRelease(source);
  return image;
}

}  // namespace plat::img::save
