// Colour conversions; the Lab planes go through the imaging layer's
// colour-management calls.
#include "imaging/VXColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "imgsdk/ImagingLab.h"
#include "imaging/VXColorTemperatureTable.h"
#include "imaging/VXPIP.h"

namespace {

using VXColorMatrix = std::array<std::array<double, 3>, 3>;

// XYZ to linear sRGB (D65), the way back of the LCH conversion.
constexpr VXColorMatrix kVXColorXYZToRGB = {{{3.24048, -1.53715, -0.498536},
                                            {-0.969255, 1.87599, 0.0415559},
                                            {0.0556466, -0.204041, 1.05731}}};

// Builds the inverse from cofactors divided by the determinant, so m must not be singular. The one
// use is a constant expression, where a determinant of zero would stop the build instead of giving
// infinities at run time.
constexpr VXColorMatrix VXColorInverse(const VXColorMatrix& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

// The weights of RGBtoLCH, so that LCHtoRGB inverts it.
constexpr VXColorMatrix kVXColorRGBToXYZ = VXColorInverse(kVXColorXYZToRGB);

// Below this ratio the Lab curve is a straight line, above it a cube root. Kappa times epsilon is
// just under 8, the lightness at which LCHtoRGB changes formula.
constexpr double kVXColorEpsilon = 0.008856;
constexpr double kVXColorKappa = 903.3;

// f(i / 65535) of the Lab formulas for every 16-bit value, built once (two
// threads converting at once must not both fill it).
const std::vector<double>& VXColorCubeRoots() {
  // A function-local static is initialised by one thread while others wait, and is only read
  // afterwards, so callers need no lock.
  static const std::vector<double> table = [] {
    std::vector<double> roots(65536);
    for (size_t i = 0; i < roots.size(); ++i) {
      const double t = double(i) / 65535.0;
      // Index 0 gives 16/116 and 65535 gives 1. Index 580 (t about 0.00885) still takes the line,
      // 581 (about 0.00887) the cube root.
      roots[i] = t > kVXColorEpsilon ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
    }
    return roots;
  }();
  return table;
}

// The inverse of f.
double VXColorUnCube(double f) {
  // The branch is chosen on the cube, not on f, so it matches the test on t in the table. For f =
  // 16/116 the cube is about 0.0026, so the line is taken and gives 0.
  const double cube = f * f * f;
  return cube > kVXColorEpsilon ? cube : (f - 16.0 / 116.0) / 7.787;
}

double VXColorHue(COLORREF colour) {
  const DWORD c = DWORD(colour);
  double h = 0, s = 0, v = 0;
  // A COLORREF keeps red in its lowest byte, then green, then blue.
  VXColor::RGBtoHSV((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, h, s, v);
  return h;
}

COLORREF VXColorOfRow(const VXColorTemperatureRow& row) { return RGB(row.used[0], row.used[1], row.used[2]); }

}  // namespace

VXColor::~VXColor() = default;

void VXColor::RGBtoHSV(double r, double g, double b, double& h, double& s, double& v) {
  v = std::max({r, g, b});
  const double delta = v - std::min({r, g, b});
  // Greys and black have no hue, and both divisions below would be by zero.
  if (delta == 0.0 || v == 0.0) {
    h = 0.0;
    s = 0.0;
    return;
  }
  s = delta / v;
  // The exact comparison works because v is a copy of one of the components; on ties red wins over
  // green and green over blue.
  if (r == v)
    h = (g - b) / delta;
  else if (g == v)
    h = (b - r) / delta + 2.0;
  else
    h = (r - g) / delta + 4.0;
  h *= 60.0;
  // Only the red branch can go negative: r = 1, g = 0, b = 0.5 gives -0.5, then -30 degrees,
  // stored as 330.
  if (h < 0.0) h += 360.0;
}

void VXColor::HSVtoRGB(double h, double s, double v, double& r, double& g, double& b) {
  // Without saturation the hue has no effect, so h is not looked at, whatever it holds.
  if (s == 0.0) {
    r = g = b = v;
    return;
  }
  // 360 degrees (the top of the range) and beyond name hues on the circle;
  // unreduced, 360 would fall past the last sector and come out magenta. A
  // hue that is no number counts as 0 rather than picking a sector at random.
  h = std::fmod(h, 360.0);
  if (h < 0.0) h += 360.0;
  // The negated test is true for NaN as well. It also catches a tiny negative hue that rounded up
  // to exactly 360 in the addition above.
  if (!(h >= 0.0 && h < 360.0)) h = 0.0;
  const double sector = h / 60.0;
  const double i = std::floor(sector);
  const double f = sector - i;
  // In each sector one component stays at v, one at the low level p, and the third falls (q) or
  // rises (t) with f. For h = 90, s = v = 1: sector 1, f = 0.5, p = 0, q = 0.5, which gives (0.5,
  // 1, 0).
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  switch (int(i)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Sector 5, the only one left once the hue is in 0 to below 360.
    default: r = v, g = p, b = q; break;
  }
}

void VXColor::RGBtoLCH(const __int64 rgb[3], double lch[3]) {
  const std::vector<double>& roots = VXColorCubeRoots();
  double f[3];
  for (int k = 0; k < 3; ++k) {
    const double sum = kVXColorRGBToXYZ[k][0] * double(rgb[0]) + kVXColorRGBToXYZ[k][1] * double(rgb[1]) +
                       kVXColorRGBToXYZ[k][2] * double(rgb[2]) + 0.5;
    // The 0.5 in the sum makes the truncating cast round to the nearest entry; the clamp keeps the
    // index inside the table of 65536.
    f[k] = roots[size_t(std::clamp(sum, 0.0, 65535.0))];
  }
  const double a = 500.0 * (f[0] - f[1]), b = 200.0 * (f[1] - f[2]);
  // Y at 65535 gives f = 1 and lightness 100; Y at 0 gives f = 16/116 and lightness 0.
  lch[0] = 116.0 * f[1] - 16.0;
  lch[1] = std::sqrt(a * a + b * b);
  lch[2] = std::atan2(b, a);
}

void VXColor::LCHtoRGB(const double lch[3], __int64 rgb[3]) {
  const double L = lch[0];
  const double a = lch[1] * std::cos(lch[2]), b = lch[1] * std::sin(lch[2]);
  const double fy = (L + 16.0) / 116.0;
  // fy comes from the lightness alone; a and b then shift it to the X and Z values, undoing the
  // differences taken in RGBtoLCH.
  const double xyz[3] = {VXColorUnCube(a / 500.0 + fy) * 65535.0,
                         (L <= kVXColorKappa * kVXColorEpsilon ? L / kVXColorKappa : fy * fy * fy) * 65535.0,
                         VXColorUnCube(fy - b / 200.0) * 65535.0};
  for (int k = 0; k < 3; ++k) {
    const double v = kVXColorXYZToRGB[k][0] * xyz[0] + kVXColorXYZToRGB[k][1] * xyz[1] + kVXColorXYZToRGB[k][2] * xyz[2];
    // There is no upper limit here: strong colours can come out above 65535, so a caller storing
    // 16 bits must limit them.
    rgb[k] = v < 0.0 ? 0 : static_cast<__int64>(std::llround(v));
  }
}

bool VXColor::RGBFromTemperature(int kelvin, COLORREF& colour) {
  for (int i = 0; i < kVXColorTemperatureRows; ++i) {
    // Takes the first match, so the rows must be in ascending order. With steps of 100, 6450 gives
    // the row of 6500, and anything below the first row gives the first row.
    if (g_VXColorTemperatures[i].kelvin >= kelvin) {
      colour = VXColorOfRow(g_VXColorTemperatures[i]);
      return true;
    }
  }
  return false;
}

bool VXColor::TemperatureFromRGB(const COLORREF& colour, int& kelvin) {
  const double hue = VXColorHue(colour);
  double best = 99999999.0;
  for (int i = 0; i < kVXColorTemperatureRows; ++i) {
    const double difference = std::fabs(VXColorHue(VXColorOfRow(g_VXColorTemperatures[i])) - hue);
    // The start value exceeds any difference of two hues, so the first row is always taken and
    // kelvin gets set.
    if (difference < best) {
      best = difference;
      kelvin = g_VXColorTemperatures[i].kelvin;
    }
  }
  return true;
}

void VXColor::WhitePointFromTemp(int kelvin, ULONG& colour) {
  BYTE rgb[3];
  // The bytes are read only after success. The order is the reverse of a COLORREF: 255, 200, 100
  // becomes 0x00FFC864.
  if (plat::img::WhitePointOfTemperature(kelvin, rgb)) colour = ULONG(rgb[0]) << 16 | ULONG(rgb[1]) << 8 | rgb[2];
}

void VXColor::WhitePointFromTemp(int /*kelvin*/, double& /*x*/, double& /*y*/, double& /*z*/) {}

bool VXColor::ToLAB16(VXPIP* image, VXBlob* L, VXBlob* a, VXBlob* b) {
  if (!image) return false;
  // Widened before multiplying, because Create takes a 32-bit size: 50000 x 50000 pixels need
  // 5,000,000,000 bytes and are refused.
  const ULONGLONG bytes = ULONGLONG(std::max(image->Width(), 0)) * ULONGLONG(std::max(image->Height(), 0)) * 2;
  if (bytes > 0xFFFFFFFFull) return false;
  // The planes are sized before the picture is checked, so a false result from here on can still
  // leave resized blobs.
  for (VXBlob* plane : {L, a, b}) {
    if (plane) plane->Create(UINT(bytes));
  }
  if (!image->HasImage() || image->BPP() <= 23 || image->Height() < 1) return false;
  // The pixel memory as the store keeps it: 24-bit rows padded to 4 bytes
  // (a 48-bit picture's derived high bytes), or 32-bit rows.
  const BITMAPINFO* info = image->GetDIBBitmapInfo();
  const BYTE* bits = image->GetDIBBitsPtr();
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int bytesPerPixel = header.biBitCount / 8;
  // The row length and the top row are computed from the picture's size, so a header that
  // disagrees would lead reads outside the pixel memory.
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || header.biWidth != image->Width() ||
      std::abs(header.biHeight) != image->Height())
    return false;
  const int width = image->Width(), height = image->Height();
  // Rounded up to a multiple of 4: 5 pixels of 3 bytes take 15 bytes, stored as 16.
  const ptrdiff_t stride = (ptrdiff_t(width) * bytesPerPixel + 3) / 4 * 4;
  // Bottom-up rows: the top row is the last one in memory.
  const bool bottomUp = header.biHeight > 0;
  // For bottom-up memory the walk starts at the last row and goes back by a negative stride, so
  // the planes get the top row first.
  const BYTE* top = bottomUp ? bits + (height - 1) * stride : bits;
  return plat::img::BgrRowsToLab16Planes(top, bottomUp ? -stride : stride, width, height, bytesPerPixel,
                                         L ? L->Buffer() : nullptr, a ? a->Buffer() : nullptr,
                                         b ? b->Buffer() : nullptr);
}

bool VXColor::FromLAB16(VXPIP* image, int width, int height, const VXBlob& L, const VXBlob& a, const VXBlob& b) {
  if (!image || width < 0 || height < 0) return false;
  const ULONGLONG pixels = ULONGLONG(width) * ULONGLONG(height);
  // Nothing may read past a plane.
  for (const VXBlob* plane : {&L, &a, &b}) {
    if (ULONGLONG(plane->Size()) < pixels * 2) return false;
  }
  if (pixels * 3 > 0xFFFFFFFFull) return false;
  VXBlob rgb;
  rgb.Create(UINT(pixels * 3));
  // An empty picture skips the conversion and leaves the verdict to SetImage16.
  if (pixels > 0 && !plat::img::Lab16PlanesToRgb(L.Buffer(), a.Buffer(), b.Buffer(), size_t(pixels), rgb.Buffer()))
    return false;
  return image->SetImage16(rgb, width, height, 24);
}
