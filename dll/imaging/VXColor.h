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
