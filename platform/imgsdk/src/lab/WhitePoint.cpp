// The white point of a colour temperature, as sRGB.
#include <lcms2.h>

#include "imgsdk/ImagingLab.h"
#include "lab/LabHandles.h"

namespace plat::img {

// Takes the chromaticity of the temperature to XYZ at luminance 1 and converts that to sRGB bytes;
// the absolute colorimetric intent keeps the tint, which a relative one would map to plain white.
// On false rgb is left unwritten.
bool WhitePointOfTemperature(int kelvin, BYTE rgb[3]) {
  cmsCIExyY white{};
  if (!rgb || !cmsWhitePointFromTemp(&white, double(kelvin))) return false;
  white.Y = 1.0;
  cmsCIEXYZ xyz{};
  cmsxyY2XYZ(&xyz, &white);
  lab::Profile identity(cmsCreateXYZProfile());
  lab::Profile srgb(cmsCreate_sRGBProfile());
  if (!identity || !srgb) return false;
  lab::Transform transform(
      cmsCreateTransform(identity.get(), TYPE_XYZ_DBL, srgb.get(), TYPE_RGB_8, INTENT_ABSOLUTE_COLORIMETRIC, 0));
  if (!transform) return false;
  const double in[3] = {xyz.X, xyz.Y, xyz.Z};
  cmsDoTransform(transform.get(), in, rgb, 1);
  return true;
}

}  // namespace plat::img
