/*
 * Runs a picture operation as one libvips pipeline. RunInto wraps the stored picture as a
 * VipsImage, passes it to a Build callback, casts what comes back to the stored sample format and
 * has codec::WritePicture fill a separate picture; Replace moves that picture over the source only
 * after success. A Build that should touch only the colour bands inside the operation rectangle
 * goes through OnColourInArea, which puts the mask band and the surroundings back afterwards.
 * Because libvips computes pixels only when they are asked for, the source picture has to stay
 * unchanged until the write has ended.
 */
#include "ops/OpsEngine.h"

#include <algorithm>
#include <cmath>

#include "codec/PictureWriter.h"
#include "save/StoreImage.h"

namespace plat::img::ops {

namespace {

// The store's samples again: floats are rounded to the nearest value first,
// since libvips' cast truncates; out-of-range values are clipped by the cast.
bool OpsEngineCastTo(VipsImage* image, VipsBandFormat format, codec::ImageRef& out) {
  // ImageRef releases one reference when it goes, so a borrowed pointer needs its own first. It
  // also keeps the image alive when the caller passes the same ImageRef as source and as `out`.
  g_object_ref(image);
  codec::ImageRef now(image);
  if (vips_image_get_format(now.get()) == format) {
    out = std::move(now);
    return true;
  }
  // Only float images need the rounding: 254.6 becomes 255 here, where the cast alone would give
  // 254.
  if (vips_band_format_isfloat(vips_image_get_format(now.get()))) {
    VipsImage* rounded = nullptr;
    if (!Took(vips_round(now.get(), &rounded, VIPS_OPERATION_ROUND_RINT, nullptr), rounded, now)) return false;
  }
  VipsImage* cast = nullptr;
  return Took(vips_cast(now.get(), &cast, format, nullptr), cast, out);
}

}  // namespace

void CopyRecord(const store::Picture& from, store::Picture& to) { to.CopyRecord(from); }

bool RunInto(session::State& state, const store::Picture& picture, const Build& build, store::Picture& result) {
  if (picture.Width() <= 0 || picture.Height() <= 0) return session::Fail(state, u"the picture is empty");
  if (!codec::EnsureVips()) return session::Fail(state, u"the operation engine cannot start");
  session::OperationScope operation(state);
  // Declared ahead of `in` and `out`, so it is destroyed after both have released their images.
  save::StoreImageRequest request;
  codec::ImageRef in(save::NewStoreImage(picture, request));
  codec::ImageRef out;
  const VipsBandFormat format = picture.HasSixteenBitSamples() ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
  // The order matters: a Build that answers true but leaves `out` empty is caught before the cast
  // uses its pointer.
  if (!in || !build(in.get(), out) || !out || !OpsEngineCastTo(out.get(), format, out))
    return session::Fail(state, codec::TakeVipsError(u"the operation failed"));
  CString error;
  store::Picture made;
  codec::WriteOptions options;
  options.phase = Phase::Process;
  options.maskApart = picture.BitsPerPixel() != 32;
  // The pixels are computed while they are written, so an error inside the pipeline can first show
  // here. They go into `made`, which keeps `result` untouched by a pass that stops halfway.
  if (!codec::WritePicture(out.get(), 1, picture.HasSixteenBitSamples(), state, made, error, options))
    return session::Fail(state, error);
  CopyRecord(picture, made);
  // An abort heard at the last report still leaves the picture as it was.
  if (!session::ReportProgress(state, Phase::Process, 100)) return session::Fail(state, u"the operation was aborted");
  result = std::move(made);
  return true;
}

// The pipeline still reads `picture` while the new samples are written, hence the separate
// `result`. On failure the picture keeps its old pixels and record.
int Replace(session::State& state, store::Picture& picture, const Build& build) {
  store::Picture result;
  if (!RunInto(state, picture, build, result)) return 0;
  picture = std::move(result);
  return 1;
}

bool OperationArea(const session::State& state, const store::Picture& picture, VipsRect& area) {
  int left = 0, top = 0, right = picture.Width(), bottom = picture.Height();
  // The corners may come in either order. In a picture 100 wide, left 120 and right 80 give 80 to
  // 100, a width of 20; 120 to 150 clamps to 100 on both sides, so the width is 0 and the answer
  // is false.
  if (state.rect.IsSet()) {
    left = std::clamp(std::min(state.rect.left, state.rect.right), 0, picture.Width());
    right = std::clamp(std::max(state.rect.left, state.rect.right), 0, picture.Width());
    top = std::clamp(std::min(state.rect.top, state.rect.bottom), 0, picture.Height());
    bottom = std::clamp(std::max(state.rect.top, state.rect.bottom), 0, picture.Height());
  }
  area = {left, top, right - left, bottom - top};
  return area.width > 0 && area.height > 0;
}

bool OnColourInArea(const session::State& state, const store::Picture& picture, VipsImage* in, codec::ImageRef& out,
                    const std::function<bool(VipsImage* colour, codec::ImageRef& out)>& colour) {
  VipsRect area{};
  g_object_ref(in);
  codec::ImageRef whole(in);
  if (!OperationArea(state, picture, area)) {
    out = std::move(whole);  // an operation rectangle outside the picture changes nothing
    return true;
  }
  const bool everything = area.width == picture.Width() && area.height == picture.Height();
  codec::ImageRef part;
  VipsImage* made = nullptr;
  // `colour` sees only the piece cut out here, so a neighbourhood filter cannot draw on pixels
  // outside the rectangle, even at its border.
  if (everything) {
    g_object_ref(in);
    part.reset(in);
  } else if (!Took(vips_extract_area(in, &made, area.left, area.top, area.width, area.height, nullptr), made, part)) {
    return false;
  }
  const int colourBands = picture.IsGrey() ? 1 : 3;
  // Decided by the image's band count: one band more than the colours is taken as the mask.
  const bool mask = vips_image_get_bands(in) > colourBands;
  codec::ImageRef colours;
  if (mask) {
    if (!Took(vips_extract_band(part.get(), &made, 0, "n", colourBands, nullptr), made, colours)) return false;
  } else {
    colours = std::move(part);
    // Both `colours` and `part` now hold the same image, and each will release one reference.
    g_object_ref(colours.get());
    part.reset(colours.get());
  }
  codec::ImageRef changed;
  // The callback may answer in floating point. Casting back before the join and the insert keeps
  // libvips from widening the mask and the surroundings to a common format.
  if (!colour(colours.get(), changed) || !OpsEngineCastTo(changed.get(), vips_image_get_format(in), changed))
    return false;
  if (mask) {
    codec::ImageRef alpha;
    if (!Took(vips_extract_band(part.get(), &made, colourBands, nullptr), made, alpha) ||
        !Took(vips_bandjoin2(changed.get(), alpha.get(), &made, nullptr), made, changed))
      return false;
  }
  if (everything) {
    out = std::move(changed);
    return true;
  }
  // The insert does not enlarge the image: the result keeps the size of `in`, with the changed
  // piece at its old place.
  return Took(vips_insert(in, changed.get(), &made, area.left, area.top, nullptr), made, out);
}

bool ApplyCurves(const store::Picture& picture, VipsImage* colour, const Curves& curves, codec::ImageRef& out) {
  const bool sixteen = picture.HasSixteenBitSamples();
  // Each curve must hold at least this many entries, as the loops below index them without a
  // check.
  const size_t entries = sixteen ? 65536 : 256;
  const int bands = int(curves.size());
  const double top = FullValue(picture);
  VipsImage* made = nullptr;
  codec::ImageRef lut;
  if (sixteen) {
    // Entries are interleaved by band: with three bands, sample 10 of band 2 lies at 10 x 3 + 2 =
    // 32.
    std::vector<WORD> table(entries * size_t(bands));
    for (size_t i = 0; i < entries; ++i)
      for (int b = 0; b < bands; ++b) table[i * size_t(bands) + size_t(b)] = WORD(std::clamp(std::rint(curves[size_t(b)][i]), 0.0, top));
    // The size is given in bytes, hence the factor 2. The table is copied because it is gone at
    // the end of this block, while the look-up runs later.
    made = vips_image_new_from_memory_copy(table.data(), table.size() * 2, int(entries), 1, bands, VIPS_FORMAT_USHORT);
  } else {
    std::vector<BYTE> table(entries * size_t(bands));
    for (size_t i = 0; i < entries; ++i)
      for (int b = 0; b < bands; ++b) table[i * size_t(bands) + size_t(b)] = BYTE(std::clamp(std::rint(curves[size_t(b)][i]), 0.0, top));
    made = vips_image_new_from_memory_copy(table.data(), table.size(), int(entries), 1, bands, VIPS_FORMAT_UCHAR);
  }
  if (!made) return false;
  lut.reset(made);
  return Took(vips_maplut(colour, &made, lut.get(), nullptr), made, out);
}

}  // namespace plat::img::ops
