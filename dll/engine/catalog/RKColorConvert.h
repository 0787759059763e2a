#pragma once
// Colour conversions the engine exports: the intensity and opponent-colour
// triple of the shape signatures, and RGB to HSV and back.
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

// A packed colour: red in the low byte, green in the second, blue in the third.
struct SRKColor {
  DWORD Value = 0;
};

// One cell of a shape signature: intensity, two opponent colour values and
// the share (percent) of bright pixels. Four bytes, stored as they lie.
struct ShapeColorInfo {
  BYTE I = 0;
  BYTE C1 = 0;
  BYTE C2 = 0;
  BYTE P = 0;
};
static_assert(sizeof(ShapeColorInfo) == 4);

// i = (r + g + b) / 3, c1 = (r - b + 255) / 2, c2 = (r + b - 2g + 510) / 4,
// in integer arithmetic, so each lies in 0..255.
RKENGINE_API void RGB2C3(const SRKColor& color, BYTE& i, BYTE& c1, BYTE& c2);
// The same with r, g, b taken from the cell's first three bytes.
RKENGINE_API void RGB2C3(const ShapeColorInfo& cell, BYTE& i, BYTE& c1, BYTE& c2);

// r, g, b in 0..255; h in degrees [0, 360), s and v in 0..1. A grey has h and s 0.
RKENGINE_API void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v);
// h in degrees (any value: it is taken modulo 360), s and v in 0..1; r, g, b
// come out in 0..1, not scaled back to 255.
RKENGINE_API void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b);
