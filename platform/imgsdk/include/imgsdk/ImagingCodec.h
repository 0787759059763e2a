#pragma once
// Loading and saving pictures of the imaging SDK (see ImagingSdk.h for
// sessions, the pixel store and the error rule): files, thumbnails, memory,
// animated GIF frames, every save format, the metadata bytes a picture
// carries, and the file queries that answer without loading a picture.
//
// Paths are Windows paths (mapped to POSIX paths by plat::ToPosixPath).
// A file reaches only the loader its own header names (the SDK reads the
// first bytes itself); no loader is chosen by content sniffing, except that
// the generic format (kFormatGeneric) lets the codec engine pick among its
// trusted loaders. Sizes a file declares are checked before the store is
// allocated: a damaged or hostile file fails the load with a text.
//
// Loads replace the session's picture and apply the session's settings
// (auto-rotation turns the pixels upright and sets the EXIF orientation to
// 1; CMYK becomes RGB); a failed load leaves the session without picture.
// A load keeps the file's ICC, EXIF, IPTC and XMP bytes with the picture.
//
// Saves write a temporary file in the target's folder and replace the
// target only when it is complete (keeping its permission bits), so a failed
// save leaves an existing file as it was; they write the picture's metadata
// bytes unchanged where the format holds them (the ICC profile while the
// session's embedICCOnSave is on). Progress of loads and saves goes to the
// session's Phase::Load and Phase::Save callbacks; AbortLoad stops either.
#include <string>
#include <utility>
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img {

// Resampling of scaled loads and of resizes; the values are the image
// object's EResampleType. 4 is the smooth kind and 5 the finest, the kinds
// callers pass for ordinary and for thumbnail-quality scaling; any other
// value resamples as 0.
enum Resample : int {
  kResampleNearest = 0,
  kResampleBilinear = 1,
  kResampleBicubic = 2,
  kResampleLanczos = 3,
  kResampleSmooth = 4,  // bicubic
  kResampleFinest = 5,  // Lanczos (three lobes)
};

// ---- loading
// page counts from 0. flags: unused, kept for callers.
IMAGING_API int LoadFile(Session session, const CString& path, int page, ULONG flags);
// The picture scaled to fit width x height (keeping its aspect; never enlarged),
// from an embedded preview where one covers the box; the original size stays in
// the picture's information.
IMAGING_API int LoadThumbnail(Session session, const CString& path, int width, int height, int resample);
// From bytes in memory; hint: a format name such as "JPG" or "PNG" (may be
// null; the header decides); width and height 0: full size, else fit into the box.
IMAGING_API int LoadMemory(Session session, const BYTE* data, size_t bytes, int page, const char* hint, int width,
                           int height, int resample);
// The next frame of the animated GIF the session loaded last: the frame's
// area and delay in milliseconds; 0 after the last frame.
IMAGING_API int LoadNextGIFFrame(Session session, int& left, int& top, int& right, int& bottom, ULONG& delay);

// ---- saving
// code: a format code of ImagingSdk.h the SDK can write (a camera RAW or the
// generic format fail with a text). flag true: an existing file is kept and
// the save fails with a text; false (what the system passes): it is replaced.
IMAGING_API int SaveFile(Session session, const CString& path, int code, bool flag);
IMAGING_API int SaveMemory(Session session, int code, std::vector<BYTE>& out);
// The picture as one more page at the end of the TIFF file at the path, in
// the TIFF code's compression; the file is written aside and replaced whole,
// so a failure leaves it as it was. Fails with a text for a code that is no
// TIFF, a file that is none (or a BigTIFF), and one of the other byte order.
IMAGING_API int AppendTiffPage(Session session, const CString& path, int code);
// Lowers the depth for saving: 24 (or 16 for grey 16-bit) drops precision and
// alpha; 8 and below quantise to a palette of the given number of colours.
IMAGING_API int ReduceDepth(Session session, int bitsPerPixel, int colors);
// The next save (or file rotation, ImagingRotate.h) fails after writing part
// of its output (tests of the failure path).
IMAGING_API void FailNextSaveForTesting();

// Thumbnail-sized JPEGs (up to 256 x 256 pixels, without metadata when
// loaded from memory) are decoded and encoded by the JPEG library directly,
// with the codec engine's pixels, values and bytes. While one of these
// lives, every picture takes the codec engine (tests compare the two).
class IMAGING_API DirectJpegOffForTesting {
 public:
  DirectJpegOffForTesting();
  ~DirectJpegOffForTesting();
  DirectJpegOffForTesting(const DirectJpegOffForTesting&) = delete;
  DirectJpegOffForTesting& operator=(const DirectJpegOffForTesting&) = delete;
};
// How many loads and saves the direct paths have done in this process.
struct DirectJpegUses {
  ULONG decodes = 0, encodes = 0;
};
IMAGING_API DirectJpegUses DirectJpegUsesForTesting();

// ---- metadata bytes of the picture
enum class Metadata { ICC, EXIF, IPTC, XMP };
IMAGING_API int GetMetadata(Session session, Metadata kind, std::vector<BYTE>& bytes);  // 0 when none
IMAGING_API int SetMetadata(Session session, Metadata kind, const BYTE* bytes, size_t size);  // size 0 removes
// The description of the embedded ICC profile (read by LittleCMS); 0 without one.
IMAGING_API int GetICCProfileDescription(Session session, CString& description);

// ---- file queries (no session's picture is touched)
struct FileInfo {
  int format = kFormatNone;
  ULONG width = 0, height = 0;
  int bitsPerPixel = 0;
  ULONG pages = 0;
  CString texts[5];  // format name, compression, colour space, the file's description, the codec's loader
};
IMAGING_API int GetFileInfo(const CString& path, int page, FileInfo& info);
IMAGING_API bool IsSupportedFile(const CString& path, bool flag);
// Upper-cased extensions with their dot; the list ends with an empty element.
IMAGING_API std::vector<CString> GetSupportedExtensions();
// An extension (ANSI text, no dot) decoded by the generic format.
IMAGING_API int AddGenericFileType(const std::string& extension);
IMAGING_API void GetVersion(short& major, short& minor);
// The loaders a file can reach, in a fixed order: a name that says the
// format and the loader ("JPEG (jpegload)") and the upper-cased extensions
// with their dot the header check knows for it, joined by commas (empty for
// none; the generic loader's are those added by AddGenericFileType).
struct LoaderInfo {
  CString name;
  CString extensions;
};
IMAGING_API std::vector<LoaderInfo> GetLoaders();
// The name (as GetLoaders gives it) of the loader the header check picks
// for the file; 0 with the reason when no loader takes it.
IMAGING_API int GetFileLoader(const CString& path, CString& loader, CString& error);
// The width and height of every embedded preview of the file (the EXIF
// thumbnail among them), smallest first; 0 with the reason when it has none
// or its metadata cannot be read.
IMAGING_API int GetEmbeddedPreviewSizes(const CString& path, std::vector<std::pair<ULONG, ULONG>>& sizes,
                                        CString& error);
// Auxiliary codec libraries loaded (bits 1 RAW, 2 HEIF, 4 JPEG 2000, 8 the
// generic loader), and their unloading (caches no running call uses).
IMAGING_API ULONG GetLoadedLibraries();
IMAGING_API void UnloadLibraries(ULONG mask);

}  // namespace plat::img
