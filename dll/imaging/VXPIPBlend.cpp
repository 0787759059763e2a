// Blend: another picture mixed into this one pixel by pixel through one of
// the blend modes, straight on the store's rows.
#include <algorithm>
#include <cstdlib>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"

namespace img = plat::img;

namespace {

// The mode's result for one channel, A the other picture's value and B this one's.
int VXPIPBlendChannel(int mode, int a, int b) {
  switch (mode) {
    case 10: return std::min(a, b);
    case 20: return std::max(a, b);
    case 30: return int(a / 255.0 * b);
    case 40: return int(b / 255.0 * a);
    case 50: return (a + b) / 2;
    case 70:
    case 80: {
      const double c = (mode == 70 ? a : b) / 255.0, d = (mode == 70 ? b : a) / 255.0;
      return int(((1 - (1 - d) * (1 - c)) * c + (1 - c) * c * d) * 255);
    }
    case 90: return b < 128 ? 2 * a * b / 255 : 255 - 2 * (255 - a) * (255 - b) / 255;
    case 100: return a == 255 ? 255 : std::min(255, 256 * b / (255 - a));
    case 110: {
      if (a == 0) return 0;
      const int d = 256 * (b - 255) / a;
      return d < -255 ? 0 : 255 + d;
    }
    case 120:
    case 140: return std::min(255, a + b);
    case 130:
    case 150: return a + b >= 255 ? a + b - 255 : 0;
    case 160: return std::abs(a - b);
    case 170: return 255 - std::abs(255 - a - b);
    case 180: return 255 - (((255 - a) * (255 - b)) >> 8);
    case 190: return a + b - 2 * a * b / 255;
    case 200:
      if (a >= 128) return b + 2 * a > 511 ? 255 : b + 2 * a - 256;
      return b + 2 * a > 254 ? b + 2 * a - 255 : 0;
    case 210: {
      if (a >= 128) return std::min(255, 256 * b / (511 - 2 * a));
      if (a == 0) return 0;
      const int d = 256 * (b - 255) / (2 * a);
      return d < -255 ? 0 : 255 + d;
    }
    case 220: return a < 128 ? std::max(b, 2 * a) : std::min(b, 2 * a - 256);
    case 230: return a < 255 - b ? 0 : 255;
    case 240: return b == 255 ? 255 : std::min(255, a * a / (255 - b));
    case 250: return a == 255 ? 255 : std::min(255, b * b / (255 - a));
    default: return a;
  }
}

BYTE VXPIPBlendMix(int b, int r, double alpha) {
  return BYTE(std::min(255.0, b * (1.0 - alpha) + r * alpha));
}

// Brings a picture to 24 bits a pixel or more at 8 bits a channel: 16-bit
// samples lose their low bytes, palettes and grey become 24-bit.
bool VXPIPBlendTo24(VXPIP& pip) {
  if ((pip.BPP() == 16 || pip.BPP() == 48) && !pip.Remove16BitPrecision()) return false;
  return pip.BPP() >= 24 || pip.IncreaseBPP(24);
}

}  // namespace

bool VXPIP::Blend(VXPIP& other, EBlendMode mode, int opacity) {
  try {
    if (opacity < 1) return true;
    if (!NeedImage()) return false;
    if (!other.HasImage() || other.Width() != Width() || other.Height() != Height() || other.BPP() != BPP()) {
      SetLastError(eErrorArgument, u"the pictures differ in size or depth");
      return false;
    }
    const double alpha = std::clamp(opacity, 0, 100) / 100.0;
    if (!VXPIPBlendTo24(*this) || !VXPIPBlendTo24(other)) return false;
    const BITMAPINFO* info = other.GetDIBBitmapInfo();
    if (!info || info->bmiHeader.biBitCount < 24) return false;
    const int bits = info->bmiHeader.biBitCount;
    // 24-bit rows are padded to 4 bytes; a 32-bit pixel's fourth byte (the
    // mask) is left as it is.
    const size_t step = size_t(bits / 8), stride = (size_t(Width()) * step + 3) / 4 * 4;
    const BYTE* from = other.GetDIBBitsPtr();
    BYTE* to = GetDIBBitsPtr();
    if (!from || !to) return false;
    const int m = int(mode);
    for (int row = 0; row < Height(); ++row) {
      const BYTE* a = from + size_t(row) * stride;
      BYTE* b = to + size_t(row) * stride;
      for (int x = 0; x < Width(); ++x, a += step, b += step) {
        int result[3];
        if (m == 60) {
          // B's hue with A's saturation and value.
          double ha, sa, va, hb, sb, vb, red, green, blue;
          VXColor::RGBtoHSV(a[2] / 255.0, a[1] / 255.0, a[0] / 255.0, ha, sa, va);
          VXColor::RGBtoHSV(b[2] / 255.0, b[1] / 255.0, b[0] / 255.0, hb, sb, vb);
          VXColor::HSVtoRGB(hb, sa, va, red, green, blue);
          result[0] = int(blue * 255), result[1] = int(green * 255), result[2] = int(red * 255);
        } else {
          for (int k = 0; k < 3; ++k) result[k] = VXPIPBlendChannel(m, a[k], b[k]);
        }
        for (int k = 0; k < 3; ++k) b[k] = VXPIPBlendMix(b[k], result[k], alpha);
      }
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
