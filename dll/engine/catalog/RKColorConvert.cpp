/*
 * Reduces a colour to an intensity and two opponent values through one shared integer routine, and
 * hands HSV conversions to the image layer.
 */
#include "engine/catalog/RKColorConvert.h"

#include "imaging/VXColor.h"

namespace {

void ColorConvertC3(int r, int g, int b, BYTE& i, BYTE& c1, BYTE& c2) {
  i = static_cast<BYTE>((r + g + b) / 3);
  // The added 255 and 510 keep both differences from going negative before the division: pure blue
  // (0, 0, 255) gives c1 0 and c2 191.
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

// The catalogue's colours are 0..255; the image layer's conversion works on 0..1.
void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v) {
  VXColor::RGBtoHSV(r / 255.0, g / 255.0, b / 255.0, h, s, v);
}

void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b) { VXColor::HSVtoRGB(h, s, v, r, g, b); }
