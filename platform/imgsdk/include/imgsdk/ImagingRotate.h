#pragma once
// Turning an image file on disc in place (see ImagingSdk.h for the error rule).
//
// JPEG files turn losslessly through libjpeg-turbo's transform in perfect
// mode: the coefficients move, nothing is decoded. A JPEG whose size is not
// a whole number of blocks for the turn (perfect mode refuses it) is decoded,
// turned and encoded again at quality 95 with its own chroma subsampling and
// colour space, so no edge row or column is dropped. Other formats are
// loaded, turned and saved in their own format (a file of several pages or
// a format the SDK cannot write fails). A damaged or truncated file fails.
//
// The turned file is written beside the original and replaces it only when
// complete, keeping its permission bits: a failure leaves the original byte
// for byte as it was.
#include "imgsdk/ImagingExport.h"
#include "win32/WinString.h"

namespace plat::img {

// Clockwise turns; 0 (or any other value) is no rotation and fails.
enum RotateCode : int { kRotateNone = 0, kRotate90 = 1, kRotate180 = 2, kRotate270 = 3 };

// The three flags, in this order:
//   keepMarkers       true: the file's metadata travels with it, every APPn
//                     and COM marker of a JPEG (EXIF, XMP, ICC, IPTC,
//                     comments) byte for byte, the EXIF, IPTC, XMP and ICC
//                     of other formats; false: the turned file carries none.
//                     The system always passes true.
//   progressive       a JPEG is written progressive.
//   resetOrientation  the EXIF orientation of the turned file is set to 1
//                     (otherwise it stays as the file had it).
IMAGING_API int RotateFile(const CString& path, int code, bool keepMarkers, bool progressive, bool resetOrientation,
                           CString& error);

}  // namespace plat::img
