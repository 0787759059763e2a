#pragma once
// Colour conversions: HSV, Lab planes of a picture through the
// colour-management library, LCH, and colour temperatures. The object has
// no state; all conversions but the Lab planes are static.
#include "base/VXBlob.h"
#include "imaging/VXPIFExport.h"
#include "win32/Afx.h"
#include "win32/Gdi.h"
#include "win32/WinTypes.h"

class VXPIP;

class VXPIF_API VXColor : public CObject {
 public:
  VXColor() = default;
  ~VXColor() override;

  // ---- HSV: components 0..1, hue in degrees 0..360 (0 for greys; 360 and
  // hues outside the range are taken on the circle)
  static void RGBtoHSV(double r, double g, double b, double& h, double& s, double& v);
  static void HSVtoRGB(double h, double s, double v, double& r, double& g, double& b);

  // ---- LCH: 16-bit components (0..65535); lightness, chroma and hue in
  // radians. XYZ are taken from the components without a white point of
  // their own, so only the round trip is meaningful.
  static void RGBtoLCH(const __int64 rgb[3], double lch[3]);
  // Results rounded to the nearest integer; negative ones become 0.
  static void LCHtoRGB(const double lch[3], __int64 rgb[3]);

  // ---- colour temperature (1000 K to 40000 K in steps of 100 K)
  // The colour of the first table temperature at or above kelvin; false
  // (colour untouched) above 40000 K.
  static bool RGBFromTemperature(int kelvin, COLORREF& colour);
  // The table temperature whose colour's hue is nearest the colour's hue,
  // the lowest one on ties; always true.
  static bool TemperatureFromRGB(const COLORREF& colour, int& kelvin);
  // The daylight white point of the temperature as 8-bit sRGB, packed red
  // highest (0x00RRGGBB); colour untouched outside 4000 to 25000 K.
  static void WhitePointFromTemp(int kelvin, ULONG& colour);
  // Leaves the three outputs untouched: kept for callers of the old form.
  static void WhitePointFromTemp(int kelvin, double& x, double& y, double& z);

  // ---- Lab planes: 16-bit samples (L 0..65535 for 0..100, a and b 32768
  // for 0), width x height each, top row first, from the built-in sRGB
  // profile through a version-2 Lab profile with the D50 white point,
  // absolute colorimetric.
  // Each given blob is made width x height x 2 bytes; null ones are skipped.
  // Pictures of 24 bits and more give their 8-bit colours (a 48-bit one its
  // high bytes, a 32-bit one without its mask); smaller depths give false.
  bool ToLAB16(VXPIP* image, VXBlob* L, VXBlob* a, VXBlob* b);
  // The planes become the image's 24-bit picture of width x height. False
  // (the image untouched) for a null image, a negative size or a plane that
  // holds fewer than width x height samples; else the load's result.
  bool FromLAB16(VXPIP* image, int width, int height, const VXBlob& L, const VXBlob& a, const VXBlob& b);
};
