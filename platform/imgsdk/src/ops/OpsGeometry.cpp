// Resize, rotation, mirror and crop: the mask band goes through the same
// geometry as the colours.
#include <cmath>
#include <optional>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"
#include "ops/OpsEngine.h"
#include "ops/OpsInPlace.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

// Unknown codes count as nearest neighbour. That choice also decides whether Resize tries the
// in-place form and whether GeometryResize weights by the mask.
VipsKernel GeometryKernel(int resample) {
  switch (resample) {
    case kResampleBilinear: return VIPS_KERNEL_LINEAR;
    case kResampleBicubic:
    case kResampleSmooth: return VIPS_KERNEL_CUBIC;
    case kResampleLanczos:
    case kResampleFinest: return VIPS_KERNEL_LANCZOS3;
    default: return VIPS_KERNEL_NEAREST;
  }
}

// The colour bands only (the mask dropped).
bool GeometryColourOnly(const Picture& picture, VipsImage* in, codec::ImageRef& out) {
  const int colour = picture.IsGrey() ? 1 : 3;
  VipsImage* made = nullptr;
  return ops::Took(vips_extract_band(in, &made, 0, "n", colour, nullptr), made, out);
}

// Exactly width x height: libvips rounds the scaled size, which may miss by a pixel.
bool GeometryExactSize(codec::ImageRef& image, int width, int height) {
  VipsImage* made = nullptr;
  const int w = vips_image_get_width(image.get()), h = vips_image_get_height(image.get());
  if (w == width && h == height) return true;
  if (w >= width && h >= height)
    return ops::Took(vips_extract_area(image.get(), &made, 0, 0, width, height, nullptr), made, image);
  // At least one side is too short: its last column or row is repeated, and a side that is too
  // long is cut by the same call. For 100 x 50 out of 99 x 51, the embed gives 100 x 50 at once,
  // so the nested call returns at its first test.
  return ops::Took(vips_embed(image.get(), &made, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr), made,
                   image) &&
         GeometryExactSize(image, width, height);
}

bool GeometryResize(const Picture& picture, VipsImage* in, int width, int height, int resample, bool keepAlpha,
                    codec::ImageRef& out) {
  g_object_ref(in);
  codec::ImageRef image(in);
  VipsImage* made = nullptr;
  const bool mask = picture.HasMask();
  // A mask that is not kept goes before the scaling, so it neither costs time nor affects the
  // colours.
  if (mask && !keepAlpha && !GeometryColourOnly(picture, in, image)) return false;
  const VipsKernel kernel = GeometryKernel(resample);
  // Colours weighted by the mask, so that transparent pixels do not bleed into opaque ones.
  const bool weighted = mask && keepAlpha && kernel != VIPS_KERNEL_NEAREST;
  // With an 8-bit mask of 128, a colour of 200 goes into the scaling as about 100.4. Nearest
  // neighbour copies whole pixels and mixes none, so it needs no weighting.
  if (weighted &&
      !ops::Took(vips_premultiply(image.get(), &made, "max_alpha", ops::FullValue(picture), nullptr), made, image))
    return false;
  // Each side has its own factor, so the proportions may change: 300 x 200 to 100 x 100 scales by
  // 0.333 and 0.5.
  const double hscale = double(width) / picture.Width(), vscale = double(height) / picture.Height();
  if (!ops::Took(vips_resize(image.get(), &made, hscale, "vscale", vscale, "kernel", kernel, nullptr), made, image) ||
      !GeometryExactSize(image, width, height))
    return false;
  // The weighting is undone only after the scaling, with the same full value as before, or the
  // colours would come back too dark or too bright.
  if (weighted &&
      !ops::Took(vips_unpremultiply(image.get(), &made, "max_alpha", ops::FullValue(picture), nullptr), made, image))
    return false;
  out = std::move(image);
  return true;
}

bool GeometryRotate(const State& state, const Picture& picture, VipsImage* in, double degrees, codec::ImageRef& out) {
  VipsImage* made = nullptr;
  const double turn = std::fmod(degrees, 360.0);
  if (std::fmod(turn, 90.0) == 0.0) {
    // fmod keeps the sign, so the quarters are brought into 0 to 3: -450 degrees leaves -90, which
    // is -1 quarter and becomes 3, a turn by 270. Right angles only move pixels, without
    // interpolation.
    const int quarters = (int(turn / 90.0) % 4 + 4) % 4;
    const VipsAngle angle = quarters == 1 ? VIPS_ANGLE_D90 : quarters == 2 ? VIPS_ANGLE_D180 : quarters == 3 ? VIPS_ANGLE_D270 : VIPS_ANGLE_D0;
    return ops::Took(vips_rot(in, &made, angle, nullptr), made, out);
  }
  const COLORREF colour = state.settings.backgroundColor;
  const double scale = picture.HasSixteenBitSamples() ? 257.0 : 1.0;
  // In band order: red, green, blue, mask. A mask of 0 makes the corners that the turn uncovers
  // transparent.
  double background[4] = {GetRValue(colour) * scale, GetGValue(colour) * scale, GetBValue(colour) * scale, 0};
  const int colourBands = picture.IsGrey() ? 1 : 3;
  if (colourBands == 1) background[1] = 0;  // grey with mask: the mask's background
  if (picture.IsGrey()) background[0] = store::Luminance8(GetRValue(colour), GetGValue(colour), GetBValue(colour)) * scale;
  // The background needs one value per band, so only the first `bands` entries are passed: two for
  // grey with a mask (luminance, 0), three for colour without one.
  const int bands = vips_image_get_bands(in);
  VipsArrayDouble* array = vips_array_double_new(background, bands);
  const int result = vips_rotate(in, &made, turn, "background", array, nullptr);
  // Released before the result is looked at, so that a failed rotation does not leak the array.
  vips_area_unref(VIPS_AREA(array));
  return ops::Took(result, made, out);
}

// A new size the store can take (the deepest picture, 48 bits).
bool GeometrySizeFits(int width, int height) {
  // The sides are tested first, so the byte count is only worked out for positive sides within the
  // limit. Six bytes per pixel are assumed whatever the picture's own depth.
  return width >= 1 && height >= 1 && width <= store::kMaxSide && height <= store::kMaxSide &&
         store::CheckedBytes(width, height, 6).has_value();
}

}  // namespace

int Resize(Session session, int width, int height, int resample, bool keepAlpha) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!GeometrySizeFits(width, height)) return session::Fail(state, u"the new size is out of range");
    // The in-place form takes only some cases, among them pictures without a mask whose new sides
    // are powers of two; `keepAlpha` therefore has no bearing on it. An empty optional leads on to
    // the engine.
    if (GeometryKernel(resample) == VIPS_KERNEL_NEAREST)
      if (const std::optional<int> direct = ops::ResizeNearestInPlace(state, picture, width, height)) return *direct;
    return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
      return GeometryResize(picture, in, width, height, resample, keepAlpha, out);
    });
  });
}

Session ResizeIntoNewSession(Session session, int width, int height, int resample, bool keepAlpha) {
  // Stays 0 on every failing path, which is how the caller learns of it, since the result of
  // WithPicture is dropped. The error text is set on the source session.
  Session made = 0;
  session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!GeometrySizeFits(width, height)) return session::Fail(state, u"the new size is out of range");
    auto target = std::make_shared<State>();
    // The new session takes over the settings but not the operation rectangle.
    target->settings = state.settings;
    Picture result;
    if (!ops::RunInto(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
          return GeometryResize(picture, in, width, height, resample, keepAlpha, out);
        }, result))
      return 0;
    target->picture = std::move(result);
    // The session is added only once its picture is complete, so a failed resize leaves no
    // half-made session behind.
    made = session::AddSession(std::move(target));
    return made ? 1 : session::Fail(state, u"no further session can be made");
  });
  return made;
}

int Rotate(Session session, double degrees) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // fmod of an infinite angle is NaN, which equals no multiple of 90 and would reach vips_rotate
    // as the angle.
    if (!std::isfinite(degrees)) return session::Fail(state, u"the angle is not a number");
    // Full turns such as 720 or -360 succeed without a pass.
    if (std::fmod(degrees, 360.0) == 0.0) return 1;
    return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
      return GeometryRotate(state, picture, in, degrees, out);
    });
  });
}

// Left and right are exchanged over the whole picture; an operation rectangle does not limit it.
int Mirror(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
      VipsImage* made = nullptr;
      return ops::Took(vips_flip(in, &made, VIPS_DIRECTION_HORIZONTAL, nullptr), made, out);
    });
  });
}

int CropToOperationRect(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!state.rect.IsSet()) return 1;
    VipsRect area{};
    // Unlike the filters, for which such a rectangle is a success that changes nothing, a crop
    // would have no pixels left, so it fails.
    if (!ops::OperationArea(state, picture, area))
      return session::Fail(state, u"the operation rectangle lies outside the picture");
    // `area` is already clipped to the picture and not empty, so the extraction stays within the
    // image's bounds.
    return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
      VipsImage* made = nullptr;
      return ops::Took(vips_extract_area(in, &made, area.left, area.top, area.width, area.height, nullptr), made,
                       out);
    });
  });
}

}  // namespace plat::img
