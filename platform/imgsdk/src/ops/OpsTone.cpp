// Tone and colour: per-channel curves through a look-up table, and the HSV
// change and palette reduction, which mix the channels, on the store itself.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "imgsdk/ImagingOps.h"
#include "ops/OpsEngine.h"
#include "ops/OpsInPlace.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

// The same curve for every colour band.
ops::Curves ToneCurves(const Picture& picture, const std::function<double(int channel, double v)>& curve) {
  // Entry i of a curve is the result for sample value i, so a full value of 255 gives 256 entries.
  // The results are stored as the curve returns them, neither rounded nor limited: a shift of
  // -25.5 puts -25.5 in entry 0.
  const int bands = picture.IsGrey() ? 1 : 3;
  const size_t entries = size_t(ops::FullValue(picture)) + 1;
  ops::Curves curves(static_cast<size_t>(bands), std::vector<double>(entries));
  for (int b = 0; b < bands; ++b)
    for (size_t i = 0; i < entries; ++i) curves[size_t(b)][i] = curve(b, double(i));
  return curves;
}

// Runs the curves over the colour bands inside the operation rectangle.
int ToneApply(State& state, Picture& picture, const std::function<double(int channel, double v)>& curve) {
  const ops::Curves curves = ToneCurves(picture, curve);
  // The test is whether there is an answer, not whether it is 1: a 0 (failed or aborted) is
  // returned as it is, and only nullopt goes on to the engine below.
  if (const std::optional<int> direct = ops::ApplyCurvesInPlace(state, picture, curves)) return *direct;
  return ops::Replace(state, picture, [&](VipsImage* in, codec::ImageRef& out) {
    return ops::OnColourInArea(state, picture, in, out, [&](VipsImage* colour, codec::ImageRef& mapped) {
      return ops::ApplyCurves(picture, colour, curves, mapped);
    });
  });
}

// Amounts out of range are limited instead of refused, so 250 acts as 100.
int ToneClampPercent(int amount) { return std::clamp(amount, -100, 100); }

// Counters of each channel's values (the samples' own scale) inside the
// operation rectangle, and of the luminance.
struct ToneHistogram {
  std::array<std::vector<double>, 4> counts;  // red, green, blue, luminance
  double pixels = 0;
};

// With no area to work on, the counters and the pixel count stay 0. ToneClipRange then runs to
// both ends (low 255, high 0 for 256 entries), and ToneStretch takes that as no change.
ToneHistogram ToneCount(const State& state, const Picture& picture) {
  const bool sixteen = picture.HasSixteenBitSamples();
  const size_t entries = sixteen ? 65536 : 256;
  ToneHistogram h;
  for (auto& c : h.counts) c.assign(entries, 0.0);
  VipsRect area{};
  if (!ops::OperationArea(state, picture, area)) return h;
  h.pixels = double(area.width) * area.height;
  if (picture.BitsPerPixel() == 24) {
    // The common kind read straight from its rows (blue, green, red) and
    // counted in integers: the same counts without a pixel call each.
    std::array<std::array<uint64_t, 256>, 4> counted{};
    for (int y = area.top; y < area.top + area.height; ++y) {
      // Each row starts at the area's left edge, three bytes to a pixel.
      const BYTE* p = picture.Row(y) + size_t(area.left) * 3;
      for (int x = 0; x < area.width; ++x, p += 3) {
        ++counted[0][p[2]];
        ++counted[1][p[1]];
        ++counted[2][p[0]];
        ++counted[3][store::Luminance8(p[2], p[1], p[0])];
      }
    }
    for (size_t c = 0; c < 4; ++c)
      for (size_t i = 0; i < 256; ++i) h.counts[c][i] = double(counted[c][i]);
    return h;
  }
  for (int y = area.top; y < area.top + area.height; ++y)
    for (int x = area.left; x < area.left + area.width; ++x) {
      const store::Rgb16 p = picture.Pixel(x, y);
      WORD v[3] = {p.r, p.g, p.b};
      // Pixel answers on the 16-bit scale, while a picture with 8-bit samples has just 256
      // counters. As 255 x 257 = 65535, dividing by 257 brings the value back: 51400 becomes 200.
      if (!sixteen)
        for (WORD& c : v) c = WORD(c / 257);
      for (int c = 0; c < 3; ++c) h.counts[size_t(c)][v[c]] += 1;
      const WORD l = sixteen ? store::Luminance16(v[0], v[1], v[2])
                             : store::Luminance8(BYTE(v[0]), BYTE(v[1]), BYTE(v[2]));
      h.counts[3][l] += 1;
    }
  return h;
}

// The lowest and highest values once clip percent of the pixels at each end are let go.
void ToneClipRange(const std::vector<double>& counts, double pixels, double clip, double& low, double& high) {
  // Clip is a percentage for each end, held to 0..50. With 1000 pixels and clip 1, drop is 10;
  // counts that start 6, 4, 5 add up to 6, 10, 15, so low is 2, the first value where the sum
  // exceeds drop. Clip 0 stops at the outermost values that occur.
  const double drop = pixels * std::clamp(clip, 0.0, 50.0) / 100.0;
  double seen = 0;
  size_t lo = 0, hi = counts.size() - 1;
  for (; lo < counts.size() - 1; ++lo) {
    seen += counts[lo];
    if (seen > drop) break;
  }
  seen = 0;
  // The ends may cross: with 50 pixels at 10, 50 at 20 and clip 50, low becomes 20 and high 10.
  // Callers rely on ToneStretch to accept that.
  for (; hi > 0; --hi) {
    seen += counts[hi];
    if (seen > drop) break;
  }
  low = double(lo);
  high = double(hi);
}

// Maps low to 0 and high to full: for 50..200 and full 255, 125 gives 127.5. Values outside the
// range run past the ends, 20 giving -51. An empty or crossed range returns v unchanged, which
// also avoids a division by zero.
double ToneStretch(double v, double low, double high, double full) {
  if (high <= low) return v;
  return (v - low) / (high - low) * full;
}

// Takes r, g and b in 0..1 and gives h in degrees, s and v in 0..1. Black has saturation 0 and any
// grey has hue 0, so neither divides by zero.
void ToneRgbToHsv(double r, double g, double b, double& h, double& s, double& v) {
  const double top = std::max({r, g, b}), bottom = std::min({r, g, b}), range = top - bottom;
  v = top;
  s = top > 0 ? range / top : 0;
  if (range <= 0) {
    h = 0;
  } else if (top == r) {
    // Adding 6 before the remainder keeps the hue from going negative when blue exceeds green: (1,
    // 0, 0.5) gives 5.5, hence 330 degrees, and not -30.
    h = 60.0 * std::fmod((g - b) / range + 6.0, 6.0);
  } else if (top == g) {
    h = 60.0 * ((b - r) / range + 2.0);
  } else {
    h = 60.0 * ((r - g) / range + 4.0);
  }
}

void ToneHsvToRgb(double h, double s, double v, double& r, double& g, double& b) {
  // c is the spread between the highest and lowest channel, x the channel in between and m the
  // lowest, added to all three at the end. Hue 330 with s = v = 1 gives hp 5.5, x 0.5 and sector
  // 5, which is (1, 0, 0.5) again.
  const double c = v * s, hp = h / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1)), m = v - c;
  // The remainder folds a hue of exactly 360 back into sector 0; rounding can produce it when 360
  // is added to a tiny negative hue.
  const int sector = int(hp) % 6;
  double rgb[3] = {0, 0, 0};
  switch (sector) {
    case 0: rgb[0] = c; rgb[1] = x; break;
    case 1: rgb[0] = x; rgb[1] = c; break;
    case 2: rgb[1] = c; rgb[2] = x; break;
    case 3: rgb[1] = x; rgb[2] = c; break;
    case 4: rgb[0] = x; rgb[2] = c; break;
    default: rgb[0] = c; rgb[2] = x; break;
  }
  r = rgb[0] + m;
  g = rgb[1] + m;
  b = rgb[2] + m;
}

// One pixel's HSV change, values 0..1.
void ToneShiftHsv(double hue, double saturation, double value, double& r, double& g, double& b) {
  double h = 0, s = 0, v = 0;
  ToneRgbToHsv(r, g, b, h, s, v);
  // fmod keeps the sign of its first argument, so a turn below 0 needs the extra 360: 30 - 60 =
  // -30 becomes 330.
  h = std::fmod(h + hue, 360.0);
  if (h < 0) h += 360.0;
  // Limiting both to 0..1 keeps the channels in 0..1 too, which the callers need when they scale
  // them back to bytes or words.
  s = std::clamp(s * saturation, 0.0, 1.0);
  v = std::clamp(v * value, 0.0, 1.0);
  ToneHsvToRgb(h, s, v, r, g, b);
}

// The standard tables of ReduceToStandardPalette.
std::vector<RGBQUAD> TonePalette(int bits) {
  std::vector<RGBQUAD> table;
  // RGBQUAD's fields run blue, green, red, reserved, hence the reversed order.
  const auto add = [&](int r, int g, int b) { table.push_back(RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}); };
  if (bits == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bits == 4) {
    const int colours[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& c : colours) add(c[0], c[1], c[2]);
  } else {
    // Any depth but 1 and 4 gets this cube of 216 colours in steps of 51 (5 x 51 = 255).
    // ToneNearest computes indexes from this loop order, red slowest and blue fastest, so the two
    // must change together.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
  }
  return table;
}

BYTE ToneNearest(const std::vector<RGBQUAD>& table, double r, double g, double b) {
  // 216 entries mark the cube, where rounding each channel by itself finds the nearest colour
  // without a search: (130, 0, 255) gives steps 3, 0, 5 and index 3 x 36 + 0 + 5 = 113. The clamp
  // is needed because spread errors can push a wanted value outside 0..255.
  if (table.size() == 216) {
    const auto step = [](double v) { return std::clamp(int(std::lround(v / 51.0)), 0, 5); };
    return BYTE(step(r) * 36 + step(g) * 6 + step(b));
  }
  size_t best = 0;
  double bestDistance = 1e300;
  for (size_t i = 0; i < table.size(); ++i) {
    const double dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
    const double d = dr * dr + dg * dg + db * db;
    // The strict comparison gives a tie to the lower index.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return BYTE(best);
}

}  // namespace

int Brightness(Session session, int amount) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // The amount is a share of the full range: 10 adds 25.5 when the full value is 255.
    const double shift = ToneClampPercent(amount) / 100.0 * ops::FullValue(picture);
    return ToneApply(state, picture, [&](int, double v) { return v + shift; });
  });
}

int Contrast(Session session, int amount) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // The middle of the range stays put and other values move away from it or towards it. With
    // full 255 and amount 50, 200 becomes 72.5 x 1.5 + 127.5 = 236.25; -100 flattens everything to
    // the middle, 100 doubles the distance.
    const double factor = (100.0 + ToneClampPercent(amount)) / 100.0, middle = ops::FullValue(picture) / 2.0;
    return ToneApply(state, picture, [&](int, double v) { return (v - middle) * factor + middle; });
  });
}

int Gamma(Session session, double gamma) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(gamma > 0.0) || !std::isfinite(gamma)) return session::Fail(state, u"the gamma must be above 0");
    const double full = ops::FullValue(picture);
    // The exponent is the inverse, so a gamma above 1 brightens: with gamma 2 and full 255, 64
    // becomes about 127.8, while 0 and full stay where they are.
    return ToneApply(state, picture, [&](int, double v) { return full * std::pow(v / full, 1.0 / gamma); });
  });
}

int AdjustRGB(Session session, int red, int green, int blue) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const double full = ops::FullValue(picture);
    const int shifts[3] = {ToneClampPercent(red), ToneClampPercent(green), ToneClampPercent(blue)};
    // A grey picture takes the mean shift.
    const double grey = (shifts[0] + shifts[1] + shifts[2]) / 3.0;
    const bool isGrey = picture.IsGrey();
    return ToneApply(state, picture, [&](int channel, double v) {
      return v + (isGrey ? grey : shifts[channel]) / 100.0 * full;
    });
  });
}

// Values holds black, middle and white for each channel in turn. A grey picture has one curve and
// reads only the first three.
int Levels(Session session, const WORD values[9]) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!values) return session::Fail(state, u"there are no levels");
    const double full = ops::FullValue(picture);
    return ToneApply(state, picture, [&](int channel, double v) {
      const double black = std::min<double>(values[channel * 3], full);
      // White is kept at least 1 above black, so the division below never meets zero or a reversed
      // range.
      const double white = std::max(std::min<double>(values[channel * 3 + 2], full), black + 1);
      // The middle is a share of the black-to-white span, and the exponent sends that share to
      // half of full. With full 255, 128 is 0.5 and gives exponent 1, a straight line; 64 is 0.25
      // and gives 0.5, so t = 0.25 comes out as 0.5. The limits keep log(mid) finite and away from
      // 0.
      const double mid = std::clamp(values[channel * 3 + 1] / (full + 1), 0.001, 0.999);
      const double t = std::clamp((v - black) / (white - black), 0.0, 1.0);
      return full * std::pow(t, std::log(0.5) / std::log(mid));
    });
  });
}

int AutoContrast(Session session, double clip) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const ToneHistogram h = ToneCount(state, picture);
    double low = 0, high = 0;
    // One range, taken from the luminance, serves all channels, so they are stretched alike.
    // AutoLevel takes a range for each channel instead, which can shift the colour balance.
    ToneClipRange(h.counts[3], h.pixels, clip, low, high);
    const double full = ops::FullValue(picture);
    return ToneApply(state, picture, [&](int, double v) { return ToneStretch(v, low, high, full); });
  });
}

int AutoLevel(Session session, double clip) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const ToneHistogram h = ToneCount(state, picture);
    double low[3] = {}, high[3] = {};
    // A grey picture's one band counts as its red channel.
    for (int c = 0; c < 3; ++c) ToneClipRange(h.counts[size_t(c)], h.pixels, clip, low[c], high[c]);
    const double full = ops::FullValue(picture);
    return ToneApply(state, picture, [&](int c, double v) { return ToneStretch(v, low[c], high[c], full); });
  });
}

int Negative(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const double full = ops::FullValue(picture);
    return ToneApply(state, picture, [&](int, double v) { return full - v; });
  });
}

int SetColorPoint(Session session, int point, COLORREF color) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // The colour's parts are 0..255; scale takes them to the picture's samples, a factor of 257
    // when full is 65535.
    const double full = ops::FullValue(picture), scale = full / 255.0;
    double c[3] = {GetRValue(color) * scale, GetGValue(color) * scale, GetBValue(color) * scale};
    if (picture.IsGrey()) c[0] = store::Luminance8(GetRValue(color), GetGValue(color), GetBValue(color)) * scale;
    const double grey = store::Luminance8(GetRValue(color), GetGValue(color), GetBValue(color)) * scale;
    switch (point) {
      case kColorPointBlack:
        return ToneApply(state, picture, [&](int k, double v) {
          // The chosen colour goes to 0 while full stays full: with c 55 and full 255, 155 becomes
          // 127.5. A channel already at full would divide by zero, so there only full itself
          // survives.
          return c[k] >= full ? (v >= full ? full : 0.0) : (v - c[k]) / (full - c[k]) * full;
        });
      case kColorPointWhite:
        return ToneApply(state, picture, [&](int k, double v) { return v * full / std::max(c[k], 1.0); });
      case kColorPointGrey:
        // Each channel is scaled so that the chosen colour ends at its own luminance in all three,
        // which makes it neutral.
        return ToneApply(state, picture, [&](int k, double v) { return v * grey / std::max(c[k], 1.0); });
      default: return session::Fail(state, u"the colour point is unknown");
    }
  });
}

int AdjustHSV(Session session, int hue, int saturation, int value) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    session::OperationScope operation(state);
    VipsRect area{};
    if (!ops::OperationArea(state, picture, area)) return 1;
    // Changed on a copy, so that an abort leaves the picture as it was;
    // palette pictures change as 24-bit ones.
    std::optional<Picture> copy;
    CString error;
    if (picture.BitsPerPixel() == 8 && !picture.IsGrey())
      copy = picture.Converted(24, error);
    else
      copy = picture;
    if (!copy) return session::Fail(state, error);
    Picture& work = *copy;
    const double s = (100.0 + ToneClampPercent(saturation)) / 100.0, v = (100.0 + ToneClampPercent(value)) / 100.0;
    const double h = double(hue);
    const int bits = work.BitsPerPixel();
    // A darker or equal value alone keeps hue and saturation, so each channel
    // scales by the same factor: one table instead of a colour-space round trip
    // per pixel (the overlay over a whole window is the common caller).
    const bool valueOnly = hue % 360 == 0 && s == 1.0 && v <= 1.0;
    BYTE scaled[256];
    // The table is filled only for valueOnly and holds nothing usable otherwise, so its reader
    // below carries the same condition.
    for (int i = 0; valueOnly && i < 256; ++i) scaled[i] = BYTE(std::lround(i / 255.0 * v * 255.0));
    const auto progress = session::RowProgress(state, area.height);
    for (int y = area.top; y < area.top + area.height; ++y) {
      if (!progress(y - area.top)) return session::Fail(state, u"the operation was aborted");
      if (bits == 16 || bits == 8) {
        // Grey: no hue or saturation, the value scales.
        for (int x = area.left; x < area.left + area.width; ++x) {
          if (bits == 16) {
            WORD& p = work.SampleRow(y)[x];
            // The value factor reaches 2, so the product has to be limited before it is narrowed:
            // 40000 x 2 becomes 65535.
            p = WORD(std::clamp(std::lround(p * v), 0L, 65535L));
          } else {
            BYTE& p = work.Row(y)[x];
            p = BYTE(std::clamp(std::lround(p * v), 0L, 255L));
          }
        }
      } else if (bits == 48) {
        // 16-bit samples lie red, green, blue, the reverse of the byte rows below.
        WORD* row = work.SampleRow(y);
        for (int x = area.left; x < area.left + area.width; ++x) {
          WORD* p = row + size_t(x) * 3;
          double r = p[0] / 65535.0, g = p[1] / 65535.0, b = p[2] / 65535.0;
          ToneShiftHsv(h, s, v, r, g, b);
          p[0] = WORD(std::lround(r * 65535.0));
          p[1] = WORD(std::lround(g * 65535.0));
          p[2] = WORD(std::lround(b * 65535.0));
        }
      } else {
        // The step is 3 or 4 bytes; at 32 bits the fourth byte is left as it is.
        const size_t step = size_t(bits / 8);
        BYTE* row = work.Row(y);
        for (int x = area.left; valueOnly && x < area.left + area.width; ++x) {
          BYTE* p = row + size_t(x) * step;
          p[0] = scaled[p[0]], p[1] = scaled[p[1]], p[2] = scaled[p[2]];
        }
        for (int x = area.left; !valueOnly && x < area.left + area.width; ++x) {
          BYTE* p = row + size_t(x) * step;  // blue, green, red
          double r = p[2] / 255.0, g = p[1] / 255.0, b = p[0] / 255.0;
          ToneShiftHsv(h, s, v, r, g, b);
          p[2] = BYTE(std::lround(r * 255.0));
          p[1] = BYTE(std::lround(g * 255.0));
          p[0] = BYTE(std::lround(b * 255.0));
        }
      }
    }
    // This last report can still abort, so the copy replaces the picture only after it.
    if (!session::ReportProgress(state, Phase::Process, 100)) return session::Fail(state, u"the operation was aborted");
    picture = std::move(work);
    return 1;
  });
}

// Works on the whole picture, not on the operation rectangle, and builds the result apart, so a
// failure or an abort leaves the picture unchanged.
int ReduceToStandardPalette(Session session, int bits, bool dither) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    session::OperationScope operation(state);
    const std::vector<RGBQUAD> table = TonePalette(bits);
    const int width = picture.Width(), height = picture.Height();
    Picture out;
    CString error;
    if (!out.Allocate(width, height, 8, error)) return session::Fail(state, error);
    out.ColourTable() = table;
    // The error still to spread onto this row and the next, per channel.
    std::vector<double> here(size_t(width + 2) * 3, 0.0), next(size_t(width + 2) * 3, 0.0);
    const auto progress = session::RowProgress(state, height);
    for (int y = 0; y < height; ++y) {
      if (!progress(y)) return session::Fail(state, u"the operation was aborted");
      // What the previous row collected for this one becomes current, and the other buffer is
      // cleared to collect for the row below.
      std::swap(here, next);
      std::fill(next.begin(), next.end(), 0.0);
      for (int x = 0; x < width; ++x) {
        const store::Rgb16 p = picture.Pixel(x, y);
        double* e = here.data() + size_t(x + 1) * 3;
        const double want[3] = {p.r / 257.0 + e[0], p.g / 257.0 + e[1], p.b / 257.0 + e[2]};
        const BYTE index = ToneNearest(table, want[0], want[1], want[2]);
        out.Row(y)[x] = index;
        if (!dither) continue;
        const double got[3] = {double(table[index].rgbRed), double(table[index].rgbGreen), double(table[index].rgbBlue)};
        for (int c = 0; c < 3; ++c) {
          // Floyd-Steinberg weights: 7/16 to the right, then 3/16, 5/16 and 1/16 below, together
          // the whole error. In black and white, a grey of 100 turns black and hands 43.75 to its
          // right neighbour; another 100 there becomes 143.75 and turns white.
          const double err = want[c] - got[c];
          here[size_t(x + 2) * 3 + size_t(c)] += err * 7 / 16;
          next[size_t(x) * 3 + size_t(c)] += err * 3 / 16;
          next[size_t(x + 1) * 3 + size_t(c)] += err * 5 / 16;
          next[size_t(x + 2) * 3 + size_t(c)] += err * 1 / 16;
        }
      }
    }
    if (picture.HasMask()) out.SetMaskApart(picture.Mask());
    // Has to come before the move, while the old picture still holds its record.
    ops::CopyRecord(picture, out);
    if (!session::ReportProgress(state, Phase::Process, 100)) return session::Fail(state, u"the operation was aborted");
    picture = std::move(out);
    return 1;
  });
}

}  // namespace plat::img
