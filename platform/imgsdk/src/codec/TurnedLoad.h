#pragma once
// A full load of a file's first page turned by a fixed orientation instead
// of the file's own, for the rotation of files in place.
#include "imgsdk/ImagingSdk.h"
#include "win32/WinString.h"

namespace plat::img::codec {

// orientation: an EXIF orientation value (6 turns 90 degrees clockwise, 3 by
// 180, 8 by 270); the picture keeps the file's metadata bytes unchanged.
int LoadTurnedFile(Session session, const CString& path, int orientation);

}  // namespace plat::img::codec
