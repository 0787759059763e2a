#pragma once
// The benchmarks' anchor for loading files: libvips called directly in the
// benchmark's own process on the same file, so that a figure holds the
// load alone (no program start-up on either side). Only the benchmarks
// link it (platform_imaging_anchor); nothing in the system uses it.
#include <cstddef>
#include <vector>

namespace plat::img::anchor {

// The whole picture of the file (a POSIX path) decoded into memory, as a
// load leaves it; its size in bytes, 0 when libvips fails.
size_t AnchorDecodeFile(const char* path);
// What vipsthumbnail -s size does for the file: a thumbnail that fits a
// size x size box (shrink-on-load), saved as JPEG into jpeg. False when
// libvips fails.
bool AnchorThumbnailJpeg(const char* path, int size, std::vector<unsigned char>& jpeg);
// The same thumbnail saved at the quality into the target file, without
// the source's metadata. False when libvips fails.
bool AnchorThumbnailJpegFile(const char* path, int size, int quality, const char* target);
// The whole picture of an opaque file decoded into 32-bit pixels with an
// alpha of 255 (the pre-multiplied form of an opaque picture is the
// picture itself), as a display bitmap holds it; its size in bytes, 0 when
// libvips fails.
size_t AnchorDecodeOpaqueArgb(const char* path);
// The file's picture fitted into a box (shrink-on-load, never enlarged) and
// decoded into 8-bit RGB pixels (width x height x 3 bytes, top-down rows);
// false when libvips fails.
bool AnchorThumbnailRgb(const char* path, int boxWidth, int boxHeight, std::vector<unsigned char>& rgb, int& width,
                        int& height);

}  // namespace plat::img::anchor
