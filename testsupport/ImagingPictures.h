#pragma once
// Picture files written through the imaging layer itself, for the tests
// that read files as the program does: one colour, of a size, in a format,
// with an EXIF thumbnail when asked.
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingMeta.h"
#include "imgsdk/ImagingSdk.h"

namespace testsupport {

// thumbWidth 0: no thumbnail. True when the file was written.
inline bool SavePicture(const CString& path, int code, int width, int height, int thumbWidth = 0,
                        int thumbHeight = 0) {
  using namespace plat::img;
  const COLORREF colour = COLORREF(0x3060C0);
  const Session picture = NewSession();
  bool ok = NewPicture(picture, width, height, colour) == 1;
  if (ok && thumbWidth) {
    const Session thumb = NewSession();
    std::vector<BYTE> jpeg;
    ok = NewPicture(thumb, thumbWidth, thumbHeight, colour) == 1 && SaveMemory(thumb, kFormatJPEG, jpeg) == 1;
    DestroySession(thumb);
    const Meta exif = NewMeta(MetaKind::EXIF);
    ok = ok && SetExifThumbnail(exif, jpeg.data(), jpeg.size()) == 1 && SetPictureMeta(picture, exif) == 1;
    DestroyMeta(exif);
  }
  ok = ok && SaveFile(picture, path, code, false) == 1;
  DestroySession(picture);
  return ok;
}

}  // namespace testsupport
