#pragma once
// Lab planes and temperature white points through the colour-management
// library: the built-in sRGB profile, a version-2 Lab profile with the D50
// white point, absolute colorimetric transforms. Lab samples are 16-bit in
// the library's encoding (L 0..65535 for 0..100, a and b 32768 for 0).
//
// Planes are byte buffers of 2 bytes a sample in the machine's order, so a
// caller may hand any byte store (no alignment asked). The transforms are
// made and released inside each call; nothing is kept between calls.
#include <cstddef>

#include "imgsdk/ImagingExport.h"
#include "win32/WinTypes.h"

namespace plat::img {

// Rows of 8-bit sRGB pixels (blue, green, red, then bytesPerPixel - 3 bytes
// not read; bytesPerPixel 3 or 4), the first row at firstRow and each next one
// rowStride bytes on (negative for bottom-up storage), to Lab planes of
// width x height samples, row by row. A null plane is not written. False for
// an argument out of range or when the library cannot make the transform.
IMAGING_API bool BgrRowsToLab16Planes(const BYTE* firstRow, ptrdiff_t rowStride, int width, int height,
                                      int bytesPerPixel, BYTE* L, BYTE* a, BYTE* b);

// pixels Lab samples from each plane to pixels x 3 bytes of 8-bit sRGB
// (red, green, blue). False when a plane is missing or the library fails.
IMAGING_API bool Lab16PlanesToRgb(const BYTE* L, const BYTE* a, const BYTE* b, size_t pixels, BYTE* rgb);

// The white point of a colour temperature as 8-bit sRGB (red, green, blue):
// the library's daylight locus, defined from 4000 K to 25000 K (false
// outside it, rgb untouched), Y = 1, from the XYZ identity profile to sRGB.
IMAGING_API bool WhitePointOfTemperature(int kelvin, BYTE rgb[3]);

}  // namespace plat::img
