#pragma once
// The picture's own EXIF, IPTC and XMP written into what an encoder produced,
// for the formats whose libvips savers rewrite or drop them. Exiv2 rebuilds
// each structure, so the values stay as they were, not the byte layout.
#include <string>
#include <vector>

#include "store/PixelStore.h"
#include "win32/WinString.h"

namespace plat::img::save {

// Whether Exiv2 writes the format code's metadata after the encoder (TIFF,
// PNG, JPEG 2000, PSD); JPEG gets its segments spliced in as they are.
bool TakesSavedMetadata(int code);

// Into the encoded file (rewritten in place, keeping its inode and mode) or
// the encoded bytes; false with the reason, the output then unusable.
bool WriteSavedMetadata(const store::Picture& picture, const std::string& posixPath, CString& error);
bool WriteSavedMetadata(const store::Picture& picture, std::vector<BYTE>& encoded, CString& error);

}  // namespace plat::img::save
