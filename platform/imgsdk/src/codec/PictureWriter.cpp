#include "codec/PictureWriter.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "codec/DirectJpeg.h"
#include "posix/RaceHandOff.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace plat::img::codec {

namespace {

// Where a source pixel lands once the orientation is undone.
struct WriterTurn {
  int orientation = 1;
  int width = 0, height = 0;  // of the source
  void Map(int x, int y, int& dx, int& dy) const {
    switch (orientation) {
      case 2: dx = width - 1 - x; dy = y; break;
      case 3: dx = width - 1 - x; dy = height - 1 - y; break;
      case 4: dx = x; dy = height - 1 - y; break;
      case 5: dx = y; dy = x; break;
      case 6: dx = height - 1 - y; dy = x; break;
      case 7: dx = height - 1 - y; dy = width - 1 - x; break;
      case 8: dx = y; dy = width - 1 - x; break;
      default: dx = x; dy = y; break;
    }
  }
};

struct WriterContext {
  session::State* state = nullptr;
  store::Picture* picture = nullptr;
  std::vector<BYTE>* mask = nullptr;  // the mask apart, or null
  WriterTurn turn;
  Phase phase = Phase::Load;
  int bands = 0;
  bool sixteen = false;
  std::atomic<int> lastPercent{-1};
  std::atomic<bool> aborted{false};
};

void WriterOnEval(VipsImage* image, VipsProgress* progress, void* user) {
  auto* context = static_cast<WriterContext*>(user);
  const plat::RaceHandOffScope handOff(context);
  const int percent = progress->percent;
  if (context->lastPercent.exchange(percent) == percent) return;
  if (!session::ReportProgress(*context->state, context->phase, short(percent))) {
    context->aborted = true;
    vips_image_set_kill(image, TRUE);
  }
}

// Where a run of source pixels lands: the first one's place and the steps
// between neighbours, in the picture's rows (bottom-up), its samples and its
// mask apart (both top-down).
struct WriterRun {
  ptrdiff_t rowStep = 0, sampleStep = 0, maskStep = 0;
  BYTE* row = nullptr;
  WORD* samples = nullptr;
  BYTE* mask = nullptr;
};

WriterRun WriterRunOf(WriterContext& c, int left, int y, int width) {
  store::Picture& picture = *c.picture;
  int dx = 0, dy = 0, nx = 0, ny = 0;
  c.turn.Map(left, y, dx, dy);
  c.turn.Map(width > 1 ? left + 1 : left, y, nx, ny);
  const ptrdiff_t stepX = nx - dx, stepY = ny - dy;
  const int channels = c.bands <= 2 ? 1 : 3;
  WriterRun run;
  if (c.sixteen) {
    run.samples = picture.SampleRow(dy) + ptrdiff_t(dx) * channels;
    run.sampleStep = stepX * channels + stepY * ptrdiff_t(picture.Width()) * channels;
  } else {
    const ptrdiff_t pixel = picture.BitsPerPixel() / 8;
    run.row = picture.Row(dy) + ptrdiff_t(dx) * pixel;
    run.rowStep = stepX * pixel - stepY * ptrdiff_t(picture.Stride());
  }
  if (!c.mask->empty()) {
    run.mask = c.mask->data() + ptrdiff_t(dy) * picture.Width() + dx;
    run.maskStep = stepX + stepY * ptrdiff_t(picture.Width());
  }
  return run;
}

// One row of the area into the picture, turned as the context says.
void WriterWriteRow(WriterContext& c, const VipsPel* row, int left, int y, int width) {
  const bool grey = c.bands <= 2;
  const bool alpha = c.bands == 2 || c.bands == 4;
  const WriterRun run = WriterRunOf(c, left, y, width);
  BYTE* mask = alpha ? run.mask : nullptr;
  if (c.sixteen) {
    const auto* in = reinterpret_cast<const WORD*>(row);
    WORD* out = run.samples;
    const int channels = grey ? 1 : 3;
    for (int x = 0; x < width; ++x, in += c.bands, out += run.sampleStep) {
      for (int k = 0; k < channels; ++k) out[k] = in[k];
      if (mask) {
        *mask = BYTE(in[channels] >> 8);
        mask += run.maskStep;
      }
    }
    return;
  }
  BYTE* out = run.row;
  if (grey) {
    for (int x = 0; x < width; ++x, row += c.bands, out += run.rowStep) {
      *out = row[0];
      if (mask) {
        *mask = row[1];
        mask += run.maskStep;
      }
    }
    return;
  }
  if (c.picture->BitsPerPixel() == 32) {
    for (int x = 0; x < width; ++x, row += 4, out += run.rowStep) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
      out[3] = row[3];
    }
    return;
  }
  if (c.bands == 3 && run.rowStep == 3) {
    // The common case, kept to a plain swap of red and blue that the compiler vectorises.
    for (int x = 0; x < width; ++x) {
      out[size_t(x) * 3] = row[size_t(x) * 3 + 2];
      out[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 1];
      out[size_t(x) * 3 + 2] = row[size_t(x) * 3];
    }
    return;
  }
  for (int x = 0; x < width; ++x, row += c.bands, out += run.rowStep) {
    out[0] = row[2];
    out[1] = row[1];
    out[2] = row[0];
    if (mask) {
      *mask = row[3];
      mask += run.maskStep;
    }
  }
}

int WriterWriteArea(VipsRegion* region, VipsRect* area, void* user) {
  auto& c = *static_cast<WriterContext*>(user);
  const plat::RaceHandOffScope handOff(&c);
  for (int y = area->top; y < area->top + area->height; ++y)
    WriterWriteRow(c, VIPS_REGION_ADDR(region, area->left, y), area->left, y, area->width);
  return 0;
}

}  // namespace

bool NormaliseForStore(ImageRef& image, bool keep16, CString& error) {
  VipsImage* out = nullptr;
  const auto step = [&](int result) {
    if (result) {
      error = TakeVipsError(u"the picture's colours cannot be converted");
      return false;
    }
    image.reset(out);
    out = nullptr;
    return true;
  };
  const VipsInterpretation space = vips_image_get_interpretation(image.get());
  if (space == VIPS_INTERPRETATION_CMYK) {
    // The SDK's CMYK profile path is a Windows path; one without a POSIX form
    // is no profile.
    const CString path = GetCMYKProfilePath();
    const std::optional<std::string> posix =
        path.IsEmpty() ? std::nullopt : plat::ToPosixPath(std::u16string_view(path.GetString()));
    const std::string profile = posix ? *posix : std::string("cmyk");
    // The embedded profile first; then the SDK's CMYK profile, else libvips' own.
    if (!step(vips_icc_transform(image.get(), &out, "srgb", "embedded", TRUE, "input_profile", profile.c_str(),
                                 "depth", 8, nullptr)))
      return false;
  } else if (space == VIPS_INTERPRETATION_LAB || space == VIPS_INTERPRETATION_LABQ ||
             space == VIPS_INTERPRETATION_LABS || space == VIPS_INTERPRETATION_LCH ||
             space == VIPS_INTERPRETATION_XYZ || space == VIPS_INTERPRETATION_YXY ||
             space == VIPS_INTERPRETATION_scRGB || space == VIPS_INTERPRETATION_HSV) {
    if (!step(vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr))) return false;
  }
  const int bands = vips_image_get_bands(image.get());
  if (bands > 4 || bands == 0) {
    const int keep = vips_image_hasalpha(image.get()) ? 4 : 3;
    if (!step(vips_extract_band(image.get(), &out, 0, "n", keep, nullptr))) return false;
  }
  const VipsBandFormat format = vips_image_get_format(image.get());
  if (format == VIPS_FORMAT_USHORT && !keep16) {
    if (!step(vips_rshift_const1(image.get(), &out, 8, nullptr))) return false;
  }
  const VipsBandFormat now = vips_image_get_format(image.get());
  if (now != VIPS_FORMAT_UCHAR && !(now == VIPS_FORMAT_USHORT && keep16)) {
    if (!step(vips_cast_uchar(image.get(), &out, nullptr))) return false;
  }
  return true;
}

namespace {

// Pictures up to kInlinePixels are computed in the calling thread: a
// worker pool started for a thumbnail-sized image costs more in thread
// wake-ups than its pixels take.

// A whole picture ends its progress at 100 percent once: on a busy machine
// the engine's last eval signal can report less (measured: 90); an abort
// answered at 100 still stops the load.
void WriterFinishProgress(int result, WriterContext& context) {
  if (result == 0 && !context.aborted && context.lastPercent.exchange(100) != 100 &&
      !session::ReportProgress(*context.state, context.phase, 100))
    context.aborted = true;
}

// The whole image as one region, computed here; the same pixels the sink
// would hand over tile by tile. Reports 100 percent once, as the sink does
// for an image of one tile, and honours an abort answered there.
int WriterInline(VipsImage* image, WriterContext& context) {
  VipsRegion* region = vips_region_new(image);
  if (!region) return -1;
  VipsRect all = {0, 0, vips_image_get_width(image), vips_image_get_height(image)};
  int result = vips_region_prepare(region, &all);
  if (result == 0) result = WriterWriteArea(region, &all, &context);
  g_object_unref(region);
  WriterFinishProgress(result, context);
  return result;
}

}  // namespace

bool WritePicture(VipsImage* source, int orientation, bool keep16, session::State& state, store::Picture& picture,
                  CString& error, const WriteOptions& options) {
  g_object_ref(source);
  ImageRef image(source);
  if (!NormaliseForStore(image, keep16, error)) return false;
  WriterContext context;
  context.state = &state;
  context.phase = options.phase;
  context.bands = vips_image_get_bands(image.get());
  context.sixteen = vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT;
  context.turn = {orientation < 1 || orientation > 8 ? 1 : orientation, vips_image_get_width(image.get()),
                  vips_image_get_height(image.get())};
  const bool transposed = context.turn.orientation >= 5;
  const int width = transposed ? context.turn.height : context.turn.width;
  const int height = transposed ? context.turn.width : context.turn.height;
  const bool grey = context.bands <= 2, alpha = context.bands == 2 || context.bands == 4;
  const int bits = grey ? (context.sixteen ? 16 : 8) : context.sixteen ? 48 : alpha && !options.maskApart ? 32 : 24;
  // The sink visits every source pixel once and the turn maps them onto every
  // picture pixel once, so only the rows' padding needs clearing; a failed
  // or aborted decode drops `out`.
  store::Picture out;
  if (!out.Allocate(width, height, bits, error, store::Picture::Clear::PaddingOnly)) return false;
  std::vector<BYTE> mask;
  if (alpha && bits != 32) mask.resize(size_t(width) * size_t(height));
  context.picture = &out;
  context.mask = &mask;

  int result = 0;
  if (static_cast<long long>(context.turn.width) * context.turn.height <= kInlinePixels) {
    result = WriterInline(image.get(), context);
  } else {
    vips_image_set_progress(image.get(), TRUE);
    const gulong handler = g_signal_connect(image.get(), "eval", G_CALLBACK(WriterOnEval), &context);
    plat::RaceHandOffRelease(&context);
    result = vips_sink_disc(image.get(), WriterWriteArea, &context);
    plat::RaceHandOffAcquire(&context);
    g_signal_handler_disconnect(image.get(), handler);
    WriterFinishProgress(result, context);
  }
  if (result || context.aborted) {
    const bool load = options.phase == Phase::Load;
    error = context.aborted ? CString(load ? u"the load was aborted" : u"the operation was aborted")
                            : TakeVipsError(load ? u"the file cannot be decoded" : u"the operation failed");
    vips_error_clear();
    return false;
  }
  if (alpha && bits != 32) out.SetMaskApart(std::move(mask));
  picture = std::move(out);
  return true;
}

}  // namespace plat::img::codec
