#pragma once
// LittleCMS profiles as owned handles, their descriptions, and the DCF
// optional colour space a picture's EXIF reports.
#include <lcms2.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img::colour {

struct ProfileCloser {
  void operator()(void* profile) const noexcept { cmsCloseProfile(profile); }
};
using ProfileRef = std::unique_ptr<std::remove_pointer_t<cmsHPROFILE>, ProfileCloser>;

// Null for empty bytes or bytes LittleCMS does not open as a profile.
ProfileRef OpenProfile(const BYTE* bytes, size_t size);
// The profile's description in UTF-16; empty when it has none.
CString Description(cmsHPROFILE profile);
// The EXIF block (with or without its "Exif\0\0" lead) says the picture is
// in the DCF optional (Adobe RGB) space: ColorSpace 2, or ColorSpace
// "uncalibrated" (0xFFFF) with the interoperability index "R03".
bool ExifReportsOptionalColorSpace(const std::vector<BYTE>& exif);

}  // namespace plat::img::colour
