#include "engine/catalog/RKColorConvert.h"

#include <algorithm>
#include <cmath>

namespace {

void ColorConvertC3(int r, int g, int b, BYTE& i, BYTE& c1, BYTE& c2) {
  i = static_cast<BYTE>((r + g + b) / 3);
  c1 = static_cast<BYTE>((r - b + 255) / 2);
  c2 = static_cast<BYTE>((r + b - 2 * g + 510) / 4);
}

}  // namespace

void RGB2C3(const SRKColor& color, BYTE& i, BYTE& c1, BYTE& c2) {
  ColorConvertC3(static_cast<int>(color.Value & 0xFF), static_cast<int>((color.Value >> 8) & 0xFF),
                 static_cast<int>((color.Value >> 16) & 0xFF), i, c1, c2);
}

void RGB2C3(const ShapeColorInfo& cell, BYTE& i, BYTE& c1, BYTE& c2) {
  ColorConvertC3(cell.I, cell.C1, cell.C2, i, c1, c2);
}

void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v) {
  r /= 255.0;
  g /= 255.0;
  b /= 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  v = max;
  if (delta == 0.0 || max == 0.0) {
    h = s = 0.0;
    return;
  }
  s = delta / max;
  if (r == max)
    h = (g - b) / delta;
  else if (g == max)
    h = (b - r) / delta + 2.0;
  else
    h = (r - g) / delta + 4.0;
  h *= 60.0;
  if (h < 0.0) h += 360.0;
}

void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b) {
  if (s == 0.0) {
    r = g = b = v;
    return;
  }
  // A hue of 360 (or beyond, or below 0) is the hue it names on the circle;
  // unreduced, 360 would fall into no sector and come out magenta. A hue
  // that is no number counts as 0 rather than picking a sector at random.
  h = std::fmod(h, 360.0);
  if (h < 0.0) h += 360.0;
  if (!(h >= 0.0 && h < 360.0)) h = 0.0;
  const double hs = h / 60.0;
  const double sector = std::floor(hs);
  const double f = hs - sector;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - s * (1.0 - f));
  switch (static_cast<int>(sector)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
}
