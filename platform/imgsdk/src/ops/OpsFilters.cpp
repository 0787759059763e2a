// Filters: blur, unsharp mask, sharpen and soften, median, noise reduction
// and 3 x 3 convolution, on the colour bands inside the operation rectangle.
#include <algorithm>
#include <cmath>
#include <optional>

#include "imgsdk/ImagingOps.h"
#include "ops/OpsEngine.h"
#include "ops/OpsInPlace.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

using FilterColour = std::function<bool(VipsImage* colour, codec::ImageRef& out)>;

// The kernel reaches out to where the curve falls to 1 % of its peak (about
// three standard deviations); libvips' shorter default cuts the curve at a
// fifth and gives a blur of a smaller radius than asked for. Its integer
// kernels for 8-bit samples brighten flat areas by about 2 %: the kernel is
// taken in floating point.
constexpr double kFilterGaussReach = 0.01;

// `radius` is passed as the standard deviation, so a radius of 2 gives a kernel ending about 6
// pixels from its centre. The result is in floating point; the fractions are kept until the engine
// casts back to the stored format.
bool FilterGauss(VipsImage* in, double radius, codec::ImageRef& out) {
  VipsImage* made = nullptr;
  return ops::Took(vips_gaussblur(in, &made, radius, "min_ampl", kFilterGaussReach, "precision",
                                  VIPS_PRECISION_FLOAT, nullptr), made, out);
}

// `prepare` checks the arguments and chooses the work. An answer other than 1 is returned as it
// is; 1 with `colour` left empty means success without a pass; 1 with `colour` set starts the
// engine. `colour` runs after `prepare` has returned, so it must not refer to that callback's
// locals.
int FilterApply(Session session, const std::function<int(State&, Picture&, FilterColour&)>& prepare) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    FilterColour colour;
    const int ready = prepare(state, picture, colour);
    if (ready != 1 || !colour) return ready;
    return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
      return ops::OnColourInArea(state, picture, in, out, colour);
    });
  });
}

// in + (detail where its size reaches the threshold) x amount, in floating point.
bool FilterUnsharp(VipsImage* colour, double radius, double amount, double threshold, codec::ImageRef& out) {
  VipsImage* made = nullptr;
  codec::ImageRef blur, detail, kept;
  // The detail is signed: a sample of 100 over a blur of 90 gives +10, and with an amount of 0.5
  // the result is 105.
  if (!FilterGauss(colour, radius, blur) ||
      !ops::Took(vips_subtract(colour, blur.get(), &made, nullptr), made, detail))
    return false;
  // A threshold of 0 lets every detail through, so the comparison is skipped. Otherwise each band
  // is judged alone: with a threshold of 4, a detail of -3 becomes 0 and one of -4 is kept whole.
  if (threshold > 0) {
    codec::ImageRef size, reaches, zero;
    if (!ops::Took(vips_abs(detail.get(), &made, nullptr), made, size) ||
        !ops::Took(vips_moreeq_const1(size.get(), &made, threshold, nullptr), made, reaches) ||
        !ops::Took(vips_black(&made, vips_image_get_width(colour), vips_image_get_height(colour), "bands",
                              vips_image_get_bands(colour), nullptr),
                   made, zero) ||
        !ops::Took(vips_ifthenelse(reaches.get(), detail.get(), zero.get(), &made, nullptr), made, detail))
      return false;
  }
  // The sum may leave the sample range, for example 250 + 20 = 270; the engine's cast clips it to
  // 255 for 8-bit pictures.
  return ops::Took(vips_linear1(detail.get(), &made, amount, 0.0, nullptr), made, kept) &&
         ops::Took(vips_add(colour, kept.get(), &made, nullptr), made, out);
}

// in x (1 - share) + blurred x share.
bool FilterMix(VipsImage* colour, VipsImage* blurred, double share, codec::ImageRef& out) {
  // With a share of 0.25, samples of 100 and 60 give 75 + 15 = 90; a share of 1 gives the blurred
  // image alone.
  VipsImage* made = nullptr;
  codec::ImageRef a, b;
  return ops::Took(vips_linear1(colour, &made, 1.0 - share, 0.0, nullptr), made, a) &&
         ops::Took(vips_linear1(blurred, &made, share, 0.0, nullptr), made, b) &&
         ops::Took(vips_add(a.get(), b.get(), &made, nullptr), made, out);
}

// Strengths above 100 act as 100, so a share never exceeds 1.
double FilterShare(int strength) { return std::clamp(strength, 0, 100) / 100.0; }

}  // namespace

int GaussianBlur(Session session, double radius) {
  return FilterApply(session, [&](State& state, Picture&, FilterColour& colour) {
    // Tested first, since a NaN is not <= 0 and would pass the next test into libvips.
    if (!std::isfinite(radius)) return session::Fail(state, u"the radius is not a number");
    if (radius <= 0) return 1;
    colour = [&](VipsImage* in, codec::ImageRef& out) { return FilterGauss(in, radius, out); };
    return 1;
  });
}

int UnsharpMask(Session session, double radius, int amount, int threshold) {
  return FilterApply(session, [&](State& state, Picture& picture, FilterColour& colour) {
    if (!std::isfinite(radius)) return session::Fail(state, u"the radius is not a number");
    if (radius <= 0 || amount <= 0) return 1;
    // The threshold is given on the 8-bit scale. 65535 / 255 = 257 carries it to 16-bit samples,
    // so 10 becomes 2570; negative values count as 0.
    const double limit = std::max(threshold, 0) * (picture.HasSixteenBitSamples() ? 257.0 : 1.0);
    // `limit` is a local of this callback and is copied; `radius` and `amount` belong to
    // UnsharpMask, which is still running when the filter is built.
    colour = [&, limit](VipsImage* in, codec::ImageRef& out) {
      return FilterUnsharp(in, radius, amount / 100.0, limit, out);
    };
    return 1;
  });
}

int Sharpen(Session session, int strength) {
  return FilterApply(session, [&](State& state, Picture& picture, FilterColour& colour) {
    if (strength <= 0) return 1;
    // An empty optional means the in-place form does not take this picture, and the engine does
    // the work. Any value is the final answer: `colour` is still empty then, so FilterApply runs
    // no second pass over the sharpened picture.
    if (const std::optional<int> direct = ops::SharpenInPlace(state, picture, FilterShare(strength))) return *direct;
    // The radius of 1 has to agree with the standard deviation of the in-place kernel, or the two
    // routes would give different pictures.
    colour = [&](VipsImage* in, codec::ImageRef& out) { return FilterUnsharp(in, 1.0, FilterShare(strength), 0, out); };
    return 1;
  });
}

int Soften(Session session, int strength) {
  return FilterApply(session, [&](State&, Picture&, FilterColour& colour) {
    if (strength <= 0) return 1;
    colour = [&](VipsImage* in, codec::ImageRef& out) {
      // `blur` may go out of scope on return, because the libvips operations built on it hold
      // their own references.
      codec::ImageRef blur;
      return FilterGauss(in, 1.0, blur) &&
             FilterMix(in, blur.get(), FilterShare(strength), out);
    };
    return 1;
  });
}

int Median(Session session, int size) {
  return FilterApply(session, [&](State& state, Picture&, FilterColour& colour) {
    if (size < 2) return 1;
    if (size > 255) return session::Fail(state, u"the median window is too large");
    // The window needs a centre pixel, so even sizes grow by one: 4 becomes 5 while 3 stays 3. As
    // 255 is odd, no side exceeds the limit above.
    const int side = size | 1;
    colour = [side](VipsImage* in, codec::ImageRef& out) {
      VipsImage* made = nullptr;
      return ops::Took(vips_median(in, &made, side, nullptr), made, out);
    };
    return 1;
  });
}

int NoiseReduction(Session session, int strength) {
  return FilterApply(session, [&](State&, Picture&, FilterColour& colour) {
    if (strength <= 0) return 1;
    colour = [&](VipsImage* in, codec::ImageRef& out) {
      VipsImage* made = nullptr;
      codec::ImageRef median;
      // The strength does not widen the 3 x 3 window, only the share of the median in the result;
      // at 100 the median replaces the picture's samples.
      return ops::Took(vips_median(in, &made, 3, nullptr), made, median) &&
             FilterMix(in, median.get(), FilterShare(strength), out);
    };
    return 1;
  });
}

int Convolve3x3(Session session, const int kernel[9], int divisor, int offset, int /*flags*/) {
  return FilterApply(session, [&](State& state, Picture&, FilterColour& colour) {
    if (!kernel) return session::Fail(state, u"there is no kernel");
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += kernel[i];
    // A divisor other than 0 wins. With 0 the kernel's sum is used, so nine ones divide by 9 and
    // keep the brightness; a sum of 0, as with 8 in the middle of eight -1, falls back to 1 to
    // avoid a division by zero.
    const double scale = divisor != 0 ? divisor : sum != 0 ? sum : 1;
    colour = [&, scale](VipsImage* in, codec::ImageRef& out) {
      double weights[9];
      for (int i = 0; i < 9; ++i) weights[i] = kernel[i];
      codec::ImageRef matrix(vips_image_new_matrix_from_array(3, 3, weights, 9));
      if (!matrix) return false;
      // vips_conv reads both values from the matrix: each weighted sum is divided by the scale,
      // then the offset is added.
      vips_image_set_double(matrix.get(), "scale", scale);
      vips_image_set_double(matrix.get(), "offset", offset);
      VipsImage* made = nullptr;
      return ops::Took(vips_conv(in, &made, matrix.get(), "precision", VIPS_PRECISION_FLOAT, nullptr), made, out);
    };
    return 1;
  });
}

}  // namespace plat::img
