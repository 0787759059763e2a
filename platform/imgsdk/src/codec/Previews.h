#pragma once
// Embedded previews of a file (Exiv2's preview manager), for thumbnails, and
// the metadata Exiv2 reads where the loaders give none.
#include <string>
#include <utility>
#include <vector>

#include "codec/LoaderChoice.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img::codec {

// Exiv2 set up for use from any thread; every user of Exiv2 calls it first.
void EnsureExiv2();

// The smallest JPEG preview of the file that covers width x height (the
// thumbnail's size in the file's own orientation) with the original's
// aspect; false when there is none.
bool FindCoveringPreview(const std::string& posixPath, int width, int height, int originalWidth,
                         int originalHeight, std::vector<BYTE>& jpeg);

// The sizes of the file's embedded previews (any type), smallest first;
// false with the reason when Exiv2 cannot read the file.
bool ListPreviewSizes(const std::string& posixPath, std::vector<std::pair<ULONG, ULONG>>& sizes, CString& error);

// The file's EXIF as "Exif\0\0" and the TIFF structure (for files whose
// loader gives none, such as camera RAW); empty when it has none.
std::vector<BYTE> ReadExifBlock(const std::string& posixPath);

// Fills the EXIF ("Exif\0\0" first), IPTC (bare records) and XMP that are
// still empty from what Exiv2 reads in the source: the loaders leave out
// some that files hold (a TIFF's EXIF, a PNG's IPTC, text chunks).
void ReadMissingMetadata(const LoadSource& source, std::vector<BYTE>& exif, std::vector<BYTE>& iptc,
                         std::vector<BYTE>& xmp);

}  // namespace plat::img::codec
