// Turning files in place: JPEG through libjpeg-turbo (lossless where the
// blocks allow it, re-encoded where not), other formats by load, turn and save.
#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/FileHeader.h"
#include "codec/LoaderChoice.h"
#include "codec/TurnedLoad.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingRotate.h"
#include "posix/Fd.h"
#include "save/WriteAside.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace plat::img {

namespace {

// Lets a unique_ptr own a TurboJPEG handle, so each early return below destroys it.
struct RotateTjFree {
  void operator()(void* handle) const {
    if (handle) tjDestroy(handle);
  }
};
using RotateTjHandle = std::unique_ptr<void, RotateTjFree>;

// Must be called while the handle lives and before its next operation, which may replace the text.
// A null handle, as after a failed init, gives the fallback.
CString RotateTjError(void* handle, const char16_t* fallback) {
  const char* text = handle ? tjGetErrorStr2(handle) : nullptr;
  if (!text || !*text) return CString(fallback);
  return CString(plat::FromUtf8(text).c_str());
}

bool RotateReadFile(const std::string& posix, std::vector<BYTE>& bytes, CString& error) {
  posix::UniqueFd fd(posix::RetryAfterSignal([&] { return ::open(posix.c_str(), O_RDONLY | O_CLOEXEC); }));
  struct stat info {};
  // Type and size are asked of the open descriptor, not of the path, so they belong to the very
  // file that is read.
  if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = u"the file cannot be read";
    return false;
  }
  bytes.resize(size_t(info.st_size));
  // A short read counts as a failure; otherwise the tail of the buffer would be zeros that a later
  // step writes back as file content.
  if (posix::ReadFull(fd.Get(), bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
    error = u"the file cannot be read";
    return false;
  }
  return true;
}

// The segments of a JPEG before its first frame or scan, as offsets of their
// markers and whole lengths (marker included); empty when the bytes are not
// a JPEG's.
struct RotateSegment {
  size_t at = 0, bytes = 0;
  BYTE marker = 0;
};
std::vector<RotateSegment> RotateHeadSegments(const std::vector<BYTE>& jpeg) {
  std::vector<RotateSegment> out;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return out;
  size_t at = 2;
  // Four bytes must remain: two for the marker and two for the length read below.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const BYTE marker = jpeg[at + 1];
    // 0xC0 to 0xCF are frame headers except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
    // (arithmetic conditioning), which have to be stepped over.
    if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
      break;  // a frame or a scan: the metadata lies before it
    // The big-endian length counts its own two bytes but not the marker: FF E1 00 10 gives length
    // 16, a segment of 18 bytes, and the next marker at + 18.
    const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    // A length that cannot be right ends the walk; the segments found so far are still returned.
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    out.push_back({at, 2 + length, marker});
    at += 2 + length;
  }
  return out;
}

// The original's APP1..APP13, APP15 and COM segments (APP0 and APP14 are
// the encoder's own) put after the re-encoded file's first segments.
std::vector<BYTE> RotateWithMarkersOf(const std::vector<BYTE>& original, const std::vector<BYTE>& encoded) {
  std::vector<BYTE> kept;
  for (const RotateSegment& s : RotateHeadSegments(original))
    if ((s.marker >= 0xE1 && s.marker <= 0xEF && s.marker != 0xEE) || s.marker == 0xFE)
      kept.insert(kept.end(), original.begin() + long(s.at), original.begin() + long(s.at + s.bytes));
  // Starts behind the two-byte start marker and moves past leading APP0 and APP14 segments, since
  // a JFIF APP0 has to come directly after the start marker. With an APP0 of 18 bytes the split
  // lies at 20.
  size_t split = 2;
  for (const RotateSegment& s : RotateHeadSegments(encoded)) {
    if (s.marker != 0xE0 && s.marker != 0xEE) break;
    split = s.at + s.bytes;
  }
  std::vector<BYTE> out(encoded.begin(), encoded.begin() + long(split));
  out.insert(out.end(), kept.begin(), kept.end());
  out.insert(out.end(), encoded.begin() + long(split), encoded.end());
  return out;
}

// Sets the orientation in the JPEG's EXIF segment in place (same length).
void RotateResetOrientation(std::vector<BYTE>& jpeg) {
  for (const RotateSegment& s : RotateHeadSegments(jpeg)) {
    // XMP uses the same marker, so the signature decides. It lies behind marker and length, 4
    // bytes in, and the minimum of 10 keeps the 6-byte comparison inside the segment.
    if (s.marker != 0xE1 || s.bytes < 10 || std::memcmp(jpeg.data() + s.at + 4, "Exif\0\0", 6) != 0) continue;
    std::vector<BYTE> exif(jpeg.begin() + long(s.at + 4), jpeg.begin() + long(s.at + s.bytes));
    // Orientation 1 means upright. The turn is already in the pixels, so an older value would make
    // a viewer turn them again. Only the first EXIF segment is considered.
    if (codec::SetExifOrientation(exif, 1)) std::memcpy(jpeg.data() + s.at + 4, exif.data(), exif.size());
    return;
  }
}

// Pixels of w x h with n bytes each, turned clockwise by the code.
std::vector<BYTE> RotateTurnPixels(const std::vector<BYTE>& in, int w, int h, int n, int code) {
  std::vector<BYTE> out(in.size());
  const int outW = code == kRotate180 ? w : h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Target position of pixel (x, y). In a picture of 3 x 2 the top left pixel goes to (1, 0),
      // the top right corner, for kRotate90, to (2, 1) for kRotate180 and to (0, 2), the bottom
      // left, otherwise.
      int dx = 0, dy = 0;
      if (code == kRotate90) dx = h - 1 - y, dy = x;
      else if (code == kRotate180) dx = w - 1 - x, dy = h - 1 - y;
      else dx = y, dy = w - 1 - x;
      std::memcpy(out.data() + (size_t(dy) * size_t(outW) + size_t(dx)) * size_t(n),
                  in.data() + (size_t(y) * size_t(w) + size_t(x)) * size_t(n), size_t(n));
    }
  return out;
}

// The JPEG decoded, turned and encoded again: same colour space, the
// subsampling turned with the picture, quality 95.
bool RotateReencode(const std::vector<BYTE>& jpeg, int code, bool progressive, std::vector<BYTE>& out,
                    CString& error) {
  RotateTjHandle decoder(tjInitDecompress());
  int width = 0, height = 0, subsampling = 0, space = 0;
  if (!decoder || tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                                      &space) != 0) {
    error = RotateTjError(decoder.get(), u"the JPEG file cannot be read");
    return false;
  }
  // YCCK is decoded to CMYK, four bytes per pixel, because the library does not convert either of
  // them to RGB.
  const int format = space == TJCS_GRAY ? TJPF_GRAY : (space == TJCS_CMYK || space == TJCS_YCCK) ? TJPF_CMYK : TJPF_RGB;
  const int n = tjPixelSize[format];
  std::vector<BYTE> pixels(size_t(width) * size_t(height) * size_t(n));
  // Stopping on warnings turns damaged data into an error, so that a partly decoded picture does
  // not get written over the file.
  if (tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, format,
                    TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING) != 0) {
    error = RotateTjError(decoder.get(), u"the JPEG file cannot be decoded");
    return false;
  }
  const std::vector<BYTE> turned = RotateTurnPixels(pixels, width, height, n, code);
  const bool across = code != kRotate180;
  // A quarter turn swaps the directions in which chroma is reduced: 4:2:2 halves it across, 4:4:0
  // halves it down. 4:1:1 becomes 4:2:0, which also keeps a quarter of the chroma samples.
  if (across && subsampling == TJSAMP_422) subsampling = TJSAMP_440;
  else if (across && subsampling == TJSAMP_440) subsampling = TJSAMP_422;
  else if (across && subsampling == TJSAMP_411) subsampling = TJSAMP_420;
  // Grey subsampling makes the encoder write a single component.
  if (format == TJPF_GRAY) subsampling = TJSAMP_GRAY;
  RotateTjHandle encoder(tjInitCompress());
  unsigned char* encoded = nullptr;
  unsigned long bytes = 0;
  // Captures the pointer by reference, so it frees the buffer that the encoder sets later, after
  // the copy into out.
  auto release = MakeScopeExit([&] { tjFree(encoded); });
  if (!encoder || tjCompress2(encoder.get(), turned.data(), across ? height : width, 0, across ? width : height, format,
                              &encoded, &bytes, subsampling, 95,
                              TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0)) != 0) {
    error = RotateTjError(encoder.get(), u"the turned JPEG cannot be encoded");
    return false;
  }
  out.assign(encoded, encoded + bytes);
  return true;
}

bool RotateJpeg(const std::vector<BYTE>& jpeg, int code, bool keepMarkers, bool progressive, std::vector<BYTE>& out,
                CString& error) {
  RotateTjHandle transformer(tjInitTransform());
  if (!transformer) {
    error = u"the JPEG transform cannot start";
    return false;
  }
  tjtransform transform{};
  transform.op = code == kRotate90 ? TJXOP_ROT90 : code == kRotate180 ? TJXOP_ROT180 : TJXOP_ROT270;
  // Markers are copied unless TJXOPT_COPYNONE is set. A perfect turn needs whole blocks at the
  // edge that moves to the left or top: at 4:2:0 blocks are 16 x 16, so a height of 1205 = 75 * 16
  // + 5 is refused for kRotate90.
  transform.options = TJXOPT_PERFECT | (keepMarkers ? 0 : TJXOPT_COPYNONE) | (progressive ? TJXOPT_PROGRESSIVE : 0);
  unsigned char* turned = nullptr;
  unsigned long bytes = 0;
  auto release = MakeScopeExit([&] { tjFree(turned); });
  if (tjTransform(transformer.get(), jpeg.data(), jpeg.size(), 1, &turned, &bytes, &transform,
                  TJFLAG_STOPONWARNING) == 0) {
    out.assign(turned, turned + bytes);
    return true;
  }
  // Perfect mode refuses partial edge blocks: when the same turn without it
  // goes through (it would trim them), the picture is turned through its
  // pixels instead; anything else is a file that cannot be turned.
  const CString perfectError = RotateTjError(transformer.get(), u"the JPEG file cannot be turned");
  tjtransform trimmed = transform;
  trimmed.options &= ~TJXOPT_PERFECT;
  // Frees what the first try may have left and clears the pointer, so that the library allocates
  // anew and the scope exit frees only the second buffer.
  tjFree(turned);
  turned = nullptr;
  if (tjTransform(transformer.get(), jpeg.data(), jpeg.size(), 1, &turned, &bytes, &trimmed,
                  TJFLAG_STOPONWARNING) != 0) {
    // The second try only tells the two cases apart, so the message of the first one is reported.
    error = perfectError;
    return false;
  }
  std::vector<BYTE> encoded;
  if (!RotateReencode(jpeg, code, progressive, encoded, error)) return false;
  // The re-encoded file comes from bare pixels and has none of the original's metadata, so wanted
  // segments are spliced back in.
  out = keepMarkers ? RotateWithMarkersOf(jpeg, encoded) : std::move(encoded);
  return true;
}

// The callback reports through its own failure text and a false result; passing that on to error
// is left to WriteAside.
bool RotateWriteBytes(const CString& path, const std::vector<BYTE>& bytes, CString& error) {
  return save::WriteAside(path, false, [&](int fd, const std::string&, CString& failure) {
    if (save::TakeInjectedSaveFailure()) {
      // Half of the file lands, as when a disc fills mid-file.
      posix::WriteAll(fd, bytes.data(), bytes.size() / 2);
      failure = u"the file could not be written";
      return false;
    }
    if (!posix::WriteAll(fd, bytes.data(), bytes.size())) {
      failure = u"the file could not be written";
      return false;
    }
    return true;
  }, error);
}

// Other formats: a turned load and a save in the file's own format.
bool RotateThroughStore(const CString& path, int code, bool keepMarkers, bool resetOrientation, CString& error) {
  FileInfo info;
  if (GetFileInfo(path, 0, info) != 1) {
    error = u"the file's format is not supported";
    return false;
  }
  // The session holds one picture, so saving it over the path would lose the other pages.
  if (info.pages > 1) {
    error = u"a file of several pages cannot be turned";
    return false;
  }
  const Session session = NewSession();
  if (!session) {
    error = u"no session for the turn";
    return false;
  }
  // Runs on every return below, after the error text has been fetched from the session.
  auto destroy = MakeScopeExit([&] { DestroySession(session); });
  // EXIF orientation values that ask for the same clockwise turn: 6 for 90 degrees, 3 for 180, 8
  // for 270.
  const int orientation = code == kRotate90 ? 6 : code == kRotate180 ? 3 : 8;
  if (codec::LoadTurnedFile(session, path, orientation) != 1) {
    error = GetLastErrorText(session);
    return false;
  }
  PictureInfo picture;
  GetPictureInfo(session, picture);
  // Dropping all metadata takes the EXIF orientation with it, so resetOrientation matters only
  // when markers are kept.
  if (!keepMarkers) {
    for (Metadata kind : {Metadata::ICC, Metadata::EXIF, Metadata::IPTC, Metadata::XMP})
      SetMetadata(session, kind, nullptr, 0);
  } else if (resetOrientation) {
    std::vector<BYTE> exif;
    if (GetMetadata(session, Metadata::EXIF, exif) == 1 && codec::SetExifOrientation(exif, 1))
      SetMetadata(session, Metadata::EXIF, exif.data(), exif.size());
  }
  if (SaveFile(session, path, picture.format, false) != 1) {
    error = GetLastErrorText(session);
    return false;
  }
  return true;
}

}  // namespace

// Returns 1 on success, or 0 with the reason in error. The turned JPEG is built wholly in memory,
// and the path is written only as the last step.
int RotateFile(const CString& path, int code, bool keepMarkers, bool progressive, bool resetOrientation,
               CString& error) {
  error.Empty();
  if (code != kRotate90 && code != kRotate180 && code != kRotate270) {
    error = u"the rotation is not known";
    return 0;
  }
  try {
    codec::LoadSource source;
    if (!codec::SourceOfPath(path, source, error)) return 0;
    std::vector<BYTE> bytes;
    if (!RotateReadFile(source.posixPath, bytes, error)) return 0;
    const std::string_view ext(source.upperExtension);
    // The route is chosen from the file's leading bytes together with its extension, not from the
    // extension alone.
    if (codec::RecogniseHeader(bytes.data(), bytes.size(), ext) != codec::FileKind::JPEG)
      return RotateThroughStore(path, code, keepMarkers, resetOrientation, error) ? 1 : 0;
    std::vector<BYTE> turned;
    if (!RotateJpeg(bytes, code, keepMarkers, progressive, turned, error)) return 0;
    // Works on the finished bytes, whichever way RotateJpeg made them. Without kept markers there
    // is no EXIF segment to find and nothing changes.
    if (resetOrientation) RotateResetOrientation(turned);
    return RotateWriteBytes(path, turned, error) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    error = u"there is not enough memory for the turn";
    return 0;
  }
}

}  // namespace plat::img
