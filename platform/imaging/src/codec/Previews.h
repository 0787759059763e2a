#pragma once
// Embedded previews of a file (Exiv2's preview manager), for thumbnails.
#include <string>
#include <vector>

#include "win32/WinTypes.h"

namespace plat::img::codec {

// The smallest JPEG preview of the file that covers width x height (the
// thumbnail's size in the file's own orientation) with the original's
// aspect; false when there is none.
bool FindCoveringPreview(const std::string& posixPath, int width, int height, int originalWidth,
                         int originalHeight, std::vector<BYTE>& jpeg);

// The file's EXIF as "Exif\0\0" and the TIFF structure (for files whose
// loader gives none, such as camera RAW); empty when it has none.
std::vector<BYTE> ReadExifBlock(const std::string& posixPath);

}  // namespace plat::img::codec
