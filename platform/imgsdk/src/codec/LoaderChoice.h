#pragma once
// From the SDK's header check to a libvips loader called by name, and the
// format code a loaded file reports.
#include <string>
#include <vector>

#include "codec/FileHeader.h"
#include "codec/VipsEngine.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinString.h"

namespace plat::img::codec {

// The file or bytes a load reads.
struct LoadSource {
  std::string posixPath;        // empty for memory
  const BYTE* data = nullptr;   // memory loads
  size_t bytes = 0;
  std::string upperExtension;   // ".JPG"; from the hint for memory loads
  bool IsMemory() const { return posixPath.empty(); }
};

// Maps a Windows path (false with the reason when it has no POSIX form or is
// not a readable file) and reads its extension.
bool SourceOfPath(const CString& path, LoadSource& source, CString& error);
// Reads the header of the source and names its kind; Unknown fails with a text.
FileKind KindOf(const LoadSource& source, CString& error);

// The loader's name for a kind, in its file or buffer form; null for RAW and unknown.
const char* LoaderName(FileKind kind, bool memory);
// Whether the kind's loader takes a page.
bool HasPages(FileKind kind);
// Runs a loader by name on the source (header only; pixels stream when read):
// page, sequential access (random access, decoded whole on first read, for
// callers that read the pixels more than once or out of order), truncated
// files fail. The generic kind runs libvips' own choice, refused when that
// loader is an untrusted one.
ImageRef OpenWithLoader(FileKind kind, const LoadSource& source, int page, CString& error, bool sequential = true);
// Whether libvips, asked to pick a loader for the source (as vips_thumbnail
// does), picks the one the header check named.
bool VipsPicksLoaderOf(FileKind kind, const LoadSource& source);

// Whether a full-size decode of width x height stays within the session's
// pixel limit; false with a text naming both when it does not.
bool WithinPixelLimit(const SessionSettings& settings, uint64_t width, uint64_t height, CString& error);

// The format code of a loaded file (see ImagingSdk.h).
int FormatCodeOf(FileKind kind, const LoadSource& source, int page, VipsImage* image);

// Extensions added for the generic loader ("." and upper case).
void AddGenericExtension(const std::string& upperExtensionWithDot);
bool IsGenericExtension(const std::string& upperExtension);
std::vector<std::string> GenericExtensions();

// Bits of GetLoadedLibraries: set when a load uses that codec.
void NoteLibraryUsed(FileKind kind);

}  // namespace plat::img::codec
