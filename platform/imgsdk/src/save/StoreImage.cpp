#include "save/StoreImage.h"

#include <vips/vips.h>

#include <cstring>
#include <optional>

namespace plat::img::save {

namespace {

struct StoreImageSource {
  const store::Picture* picture;
  const StoreImageRequest* request;
  bool grey;
  bool alpha;
  // The transparent colour handed in the mask; index -1 matches by colour.
  std::optional<store::Picture::TransparentColour> key;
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

// Whether the pixel is the key's: its index, or its colour (16-bit samples
// by their high bytes).
bool StoreImageIsKey(const StoreImageSource& s, int x, int y) {
  if (!s.key) return false;
  const store::Picture& p = *s.picture;
  if (s.key->index >= 0) return p.Row(y)[x] == s.key->index;
  const store::Rgb16 c = p.Pixel(x, y);
  return RGB(BYTE(c.r >> 8), BYTE(c.g >> 8), BYTE(c.b >> 8)) == s.key->colour;
}

template <typename T>
void StoreImageFillRow(const StoreImageSource& s, int y, int left, int width, T* out) {
  const store::Picture& p = *s.picture;
  const int bits = p.BitsPerPixel();
  const int colour = s.grey ? 1 : 3;
  const int bands = colour + (s.alpha ? 1 : 0);
  for (int i = 0; i < width; ++i) {
    const int x = left + i;
    T* q = out + size_t(i) * size_t(bands);
    if constexpr (sizeof(T) == 1) {
      if (bits == 8) {
        const BYTE index = p.Row(y)[x];
        if (s.grey) {
          q[0] = index;
        } else {
          const auto& table = p.ColourTable();
          const RGBQUAD c = index < table.size() ? table[index] : RGBQUAD{};
          q[0] = c.rgbRed;
          q[1] = c.rgbGreen;
          q[2] = c.rgbBlue;
        }
      } else {
        const size_t step = size_t(bits / 8);
        const BYTE* in = p.Row(y) + size_t(x) * step;
        q[0] = in[2];
        q[1] = in[1];
        q[2] = in[0];
      }
      if (s.alpha) q[colour] = StoreImageIsKey(s, x, y) ? 0 : p.MaskAt(x, y);
    } else {
      const WORD* in = p.SampleRow(y) + size_t(x) * size_t(colour);
      for (int c = 0; c < colour; ++c) q[c] = in[c];
      if (s.alpha) q[colour] = StoreImageIsKey(s, x, y) ? 0 : WORD(p.MaskAt(x, y) * 257);
    }
  }
}

int StoreImageGenerate(VipsRegion* out, void*, void* a, void*, gboolean*) {
  auto& s = *static_cast<StoreImageSource*>(a);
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
  return image;
}

}  // namespace plat::img::save
