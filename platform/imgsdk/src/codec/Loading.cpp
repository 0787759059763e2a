// Loads of files, thumbnails and memory into a session's picture, the frames
// of animated GIFs, and the metadata bytes a picture keeps.
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "codec/DirectJpeg.h"
#include "codec/FileHeader.h"
#include "codec/LoadHelpers.h"
#include "codec/LoaderChoice.h"
#include "codec/PictureWriter.h"
#include "codec/Previews.h"
#include "codec/TurnedLoad.h"
#include "codec/RawLoad.h"
#include "codec/VipsEngine.h"
#include "colour/ColourProfile.h"
#include "imgsdk/ImagingCodec.h"
#include "session/SessionState.h"

namespace plat::img {

using session::State;

namespace {

// The animated GIF a session loaded last, for LoadNextGIFFrame. Kept beside
// the session table; an entry whose session has gone is never used.
struct LoadingGifCursor {
  std::weak_ptr<State> state;
  codec::LoadSource source;
  std::vector<BYTE> bytes;  // a memory load's own copy
  int next = 0;
  int pages = 0;
  std::vector<int> delays;  // milliseconds per frame
};

struct LoadingGifCursors {
  std::mutex lock;
  std::map<Session, LoadingGifCursor> bySession;
};

LoadingGifCursors& TheGifCursors() {
  static LoadingGifCursors cursors;
  return cursors;
}

void LoadingForgetGif(Session session) {
  LoadingGifCursors& cursors = TheGifCursors();
  std::lock_guard<std::mutex> guard(cursors.lock);
  cursors.bySession.erase(session);
  // Entries of sessions destroyed since go with it.
  for (auto it = cursors.bySession.begin(); it != cursors.bySession.end();)
    it = it->second.state.expired() ? cursors.bySession.erase(it) : std::next(it);
}

// Clears the load's abort request when the load starts and when it ends.
class LoadingAbortScope {
 public:
  explicit LoadingAbortScope(State& state) : m_state(state) { m_state.abortLoad = false; }
  ~LoadingAbortScope() { m_state.abortLoad = false; }
  LoadingAbortScope(const LoadingAbortScope&) = delete;
  LoadingAbortScope& operator=(const LoadingAbortScope&) = delete;

 private:
  State& m_state;
};

std::vector<BYTE> LoadingBlob(VipsImage* image, const char* name) {
  const void* data = nullptr;
  size_t size = 0;
  if (!vips_image_get_typeof(image, name) || vips_image_get_blob(image, name, &data, &size) || !data) return {};
  const auto* bytes = static_cast<const BYTE*>(data);
  return {bytes, bytes + size};
}

// The picture's pixels per inch from libvips' pixels per millimetre.
void LoadingSetResolution(double xres, double yres, store::Picture& picture) {
  // libvips' default of one pixel per millimetre stands for a file that gives none.
  picture.resolutionX = xres > 1.0 ? WORD(std::lround(std::min(xres * 25.4, 65535.0))) : 0;
  picture.resolutionY = yres > 1.0 ? WORD(std::lround(std::min(yres * 25.4, 65535.0))) : 0;
}

// The record values and metadata of the file the header image describes.
void LoadingFillRecord(VipsImage* header, codec::FileKind kind, const codec::LoadSource& source, int page,
                       store::Picture& picture) {
  picture.format = codec::FormatCodeOf(kind, source, page, header);
  picture.originalWidth = ULONG(vips_image_get_width(header));
  picture.originalHeight = ULONG(vips_image_get_height(header));
  LoadingSetResolution(vips_image_get_xres(header), vips_image_get_yres(header), picture);
  picture.icc = LoadingBlob(header, VIPS_META_ICC_NAME);
  picture.exif = LoadingBlob(header, VIPS_META_EXIF_NAME);
  picture.iptc = LoadingBlob(header, VIPS_META_IPTC_NAME);
  picture.xmp = LoadingBlob(header, VIPS_META_XMP_NAME);
  // Exiv2 reads what these loaders leave out; the savers write it back the same way.
  const bool exiv2Reads = kind == codec::FileKind::TIFF || kind == codec::FileKind::PNG ||
                          kind == codec::FileKind::WebP || kind == codec::FileKind::JPEG2000 ||
                          kind == codec::FileKind::PSD;
  if (exiv2Reads && page == 0) codec::ReadMissingMetadata(source, picture.exif, picture.iptc, picture.xmp);
  picture.optionalColorSpace = colour::ExifReportsOptionalColorSpace(picture.exif);
  if (kind == codec::FileKind::TIFF) {
    const auto read = [&]() -> std::optional<codec::TiffFields> {
      if (source.IsMemory()) return codec::ReadTiffFields(codec::MemorySource(source.data, source.bytes), page);
      return codec::ReadTiffFields(codec::FileSource(source.posixPath), page);
    };
    const std::optional<codec::TiffFields> fields = read();
    picture.associatedAlpha = fields && fields->extraSamples == 1;
  }
}

// Whether the source holds bytes enough to fill width x height pixels of its kind.
bool LoadingBytesCanFill(codec::FileKind kind, const codec::LoadSource& source, int width, int height) {
  const uint64_t bytes = source.IsMemory() ? source.bytes : codec::FileSource(source.posixPath).Size();
  return bytes >= codec::LeastBytesFor(kind, uint64_t(width), uint64_t(height));
}

// Kinds whose decoders shrink while they decode, so a thumbnail never holds
// the full size.
bool LoadingShrinksOnLoad(codec::FileKind kind) {
  return kind == codec::FileKind::JPEG || kind == codec::FileKind::WebP;
}

// The picture of a thumbnail box through vips_thumbnail (shrink-on-load), or
// the file's embedded preview when it covers the box. The box is in upright
// terms; the thumbnail comes unturned, in the file's orientation. A picture
// beyond the session's pixel limit is made only from a preview or by a
// decoder that shrinks while it decodes.
codec::ImageRef LoadingThumbnail(const State& state, codec::FileKind kind, const codec::LoadSource& source,
                                 VipsImage* header, int page, int orientation, int boxWidth, int boxHeight,
                                 CString& error) {
  const bool transposed = orientation >= 5;
  const int width = transposed ? boxHeight : boxWidth, height = transposed ? boxWidth : boxHeight;
  const int originalWidth = vips_image_get_width(header), originalHeight = vips_image_get_height(header);
  CString beyondLimit;
  const bool withinLimit =
      codec::WithinPixelLimit(state.settings, uint64_t(originalWidth), uint64_t(originalHeight), beyondLimit);
  VipsImage* out = nullptr;
  if (kind == codec::FileKind::Generic) {
    if (!withinLimit) {
      error = beyondLimit;
      return nullptr;
    }
    if (vips_thumbnail_image(header, &out, width, "height", height, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                             nullptr)) {
      error = codec::TakeVipsError(u"the thumbnail cannot be made");
      return nullptr;
    }
    return codec::ImageRef(out);
  }
  if (!source.IsMemory() && page == 0) {
    const double scale = std::min({double(width) / originalWidth, double(height) / originalHeight, 1.0});
    std::vector<BYTE> preview;
    const int needWidth = int(std::floor(originalWidth * scale)), needHeight = int(std::floor(originalHeight * scale));
    if (codec::FindCoveringPreview(source.posixPath, needWidth, needHeight, originalWidth, originalHeight, preview)) {
      const codec::LoadSource jpeg{std::string(), preview.data(), preview.size(), ".JPG"};
      if (codec::VipsPicksLoaderOf(codec::FileKind::JPEG, jpeg) &&
          !vips_thumbnail_buffer(preview.data(), preview.size(), &out, width, "height", height, "size",
                                 VIPS_SIZE_DOWN, "no_rotate", TRUE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr)) {
        // The pixels are decoded within this call, while the preview's bytes live.
        VipsImage* copy = vips_image_copy_memory(out);
        g_object_unref(out);
        if (copy) return codec::ImageRef(copy);
      }
      vips_error_clear();
    }
  }
  if (!withinLimit && !LoadingShrinksOnLoad(kind)) {
    error = beyondLimit;
    return nullptr;
  }
  // CMYK turns into RGB before it shrinks, as in a full-size load: shrunk
  // while decoding, its averages of ink would convert to other colours
  // (measured: 6.5 levels apart on a detailed picture). The pixels stream
  // through the conversion, so the full size is never held.
  if (vips_image_get_interpretation(header) == VIPS_INTERPRETATION_CMYK) {
    if (!withinLimit) {
      error = beyondLimit;
      return nullptr;
    }
    g_object_ref(header);
    codec::ImageRef rgb(header);
    if (!codec::NormaliseForStore(rgb, state.settings.precision16, error)) return nullptr;
    if (vips_thumbnail_image(rgb.get(), &out, width, "height", height, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                             nullptr)) {
      error = codec::TakeVipsError(u"the thumbnail cannot be made");
      return nullptr;
    }
    return codec::ImageRef(out);
  }
  // A page of bytes in memory has no shrink-on-load: it shrinks while it streams.
  if (source.IsMemory() && page > 0) {
    if (vips_thumbnail_image(header, &out, width, "height", height, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                             nullptr)) {
      error = codec::TakeVipsError(u"the thumbnail cannot be made");
      return nullptr;
    }
    return codec::ImageRef(out);
  }
  // vips_thumbnail picks its loader itself: it must be the one the header named.
  if (!codec::VipsPicksLoaderOf(kind, source)) {
    error = u"the file's format is not supported";
    return nullptr;
  }
  int failed = 0;
  if (source.IsMemory()) {
    failed = vips_thumbnail_buffer(const_cast<BYTE*>(source.data), source.bytes, &out, width, "height", height, "size",
                                   VIPS_SIZE_DOWN, "no_rotate", TRUE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  } else {
    // Loader options follow the name in brackets; a name that ends in "]" itself gets an empty set.
    std::string file = source.posixPath;
    if (page > 0)
      file += "[page=" + std::to_string(page) + "]";
    else if (!file.empty() && file.back() == ']')
      file += "[]";
    failed = vips_thumbnail(file.c_str(), &out, width, "height", height, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE,
                            "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  }
  if (failed) {
    error = codec::TakeVipsError(u"the thumbnail cannot be made");
    return nullptr;
  }
  return codec::ImageRef(out);
}

// A whole thumbnail-sized JPEG in memory through the direct decoder, with
// what the libvips path gives it: one report of 100 percent (an abort
// answered there fails the load), the format, size and resolution, and no
// metadata (the decoder takes no file that has any). Empty when the decoder
// declines the file or fails on it, or the size is beyond the session's
// limit: the libvips path then decides, with its texts.
std::optional<int> LoadingDirectJpeg(State& state, const codec::LoadSource& source) {
  if (!codec::DirectJpegEnabled()) return std::nullopt;
  const std::optional<codec::DirectJpegHeader> header = codec::ReadDirectJpegHeader(source.data, source.bytes);
  CString beyondLimit;
  if (!header || static_cast<long long>(header->width) * header->height > codec::kInlinePixels ||
      !codec::WithinPixelLimit(state.settings, uint64_t(header->width), uint64_t(header->height), beyondLimit))
    return std::nullopt;
  store::Picture picture;
  if (!codec::DecodeDirectJpeg(source.data, source.bytes, *header, picture)) return std::nullopt;
  if (!session::ReportProgress(state, Phase::Load, 100)) return session::Fail(state, u"the load was aborted");
  picture.format = header->progressive ? kFormatJPEGProgressive : kFormatJPEG;
  picture.originalWidth = ULONG(header->width);
  picture.originalHeight = ULONG(header->height);
  LoadingSetResolution(header->xres, header->yres, picture);
  picture.optionalColorSpace = colour::ExifReportsOptionalColorSpace(picture.exif);
  state.picture = std::move(picture);
  return 1;
}

// A load into the session: box 0 x 0 is the full size.
// forcedTurn (EXIF orientation values 2 to 8) turns the pixels so in place
// of the file's orientation and leaves the kept EXIF as the file has it.
int LoadingRun(Session session, State& state, const codec::LoadSource& source, int page, int boxWidth, int boxHeight,
               int forcedTurn = 0) {
  state.picture.reset();
  LoadingForgetGif(session);
  LoadingAbortScope abortScope(state);
  if (!codec::EnsureVips()) return session::Fail(state, u"the codec engine cannot start");
  CString error;
  const codec::FileKind kind = codec::KindOf(source, error);
  if (kind == codec::FileKind::Unknown) return session::Fail(state, error);
  const bool boxed = boxWidth > 0 || boxHeight > 0;
  // Only boxed loads (thumbnails, previews) go to a helper: their pictures
  // are small to pass back, while a full-size picture through the pipe cost
  // three times its decode.
  if (boxed && codec::LoadHelperTakes(state, kind, source))
    if (const std::optional<int> helped = codec::LoadInHelper(state, source, page, boxWidth, boxHeight, forcedTurn))
      return *helped;
  store::Picture picture;
  if (kind == codec::FileKind::Raw) {
    if (page != 0) return session::Fail(state, u"the file has no such page");
    if (!codec::LoadRawPicture(state, source, boxWidth, boxHeight, picture, error)) return session::Fail(state, error);
    picture.format = kFormatCameraRAW;
    if (state.settings.autoRotate) codec::SetExifOrientation(picture.exif, 1);
    state.picture = std::move(picture);
    return 1;
  }
  if (kind == codec::FileKind::JPEG) {
    const bool ended = source.IsMemory() ? codec::HasJpegEnd(codec::MemorySource(source.data, source.bytes))
                                         : codec::HasJpegEnd(codec::FileSource(source.posixPath));
    if (!ended) return session::Fail(state, u"the JPEG file is truncated");
    if (source.IsMemory() && !boxed && page == 0)
      if (const std::optional<int> direct = LoadingDirectJpeg(state, source)) return *direct;
  }
  codec::ImageRef header = codec::OpenWithLoader(kind, source, page, error);
  if (!header) return session::Fail(state, error);
  const int width = vips_image_get_width(header.get()), height = vips_image_get_height(header.get());
  // The declared size against the store's limits, before any pixel is decoded.
  if (width > store::kMaxSide || height > store::kMaxSide || !store::CheckedBytes(width, height, boxed ? 1 : 3))
    return session::Fail(state, u"the file declares a picture too large to load");
  if (!boxed && !codec::WithinPixelLimit(state.settings, uint64_t(width), uint64_t(height), error))
    return session::Fail(state, error);
  // A picture its data cannot fill would be decoded into memory of its
  // declared size, and filled by the decoder, for seconds and gigabytes;
  // one beyond the limit is left to the thumbnail's own test of it.
  CString beyondLimit;
  if (codec::WithinPixelLimit(state.settings, uint64_t(width), uint64_t(height), beyondLimit) &&
      !LoadingBytesCanFill(kind, source, width, height))
    return session::Fail(state, u"the file's data cannot fill the picture it declares");
  const int orientation = forcedTurn          ? forcedTurn
                          : state.settings.autoRotate ? vips_image_get_orientation(header.get())
                                                      : 1;
  if (boxed) {
    const codec::ImageRef thumbnail =
        LoadingThumbnail(state, kind, source, header.get(), page, orientation, boxWidth > 0 ? boxWidth : 32767,
                         boxHeight > 0 ? boxHeight : 32767, error);
    if (!thumbnail ||
        !codec::WritePicture(thumbnail.get(), orientation, state.settings.precision16, state, picture, error))
      return session::Fail(state, error);
  } else if (!codec::WritePicture(header.get(), orientation, state.settings.precision16, state, picture, error)) {
    return session::Fail(state, error);
  }
  LoadingFillRecord(header.get(), kind, source, page, picture);
  // The pixels are upright now; the kept EXIF must not turn them again.
  if (orientation != 1 && !forcedTurn) codec::SetExifOrientation(picture.exif, 1);
  state.picture = std::move(picture);
  if (kind == codec::FileKind::GIF) {
    LoadingGifCursor cursor;
    cursor.state = session::FindSession(session);
    cursor.source = source;
    if (source.IsMemory()) {
      cursor.bytes.assign(source.data, source.data + source.bytes);
      cursor.source.data = cursor.bytes.data();
    }
    cursor.next = page + 1;
    cursor.pages = vips_image_get_n_pages(header.get());
    int* delays = nullptr;
    int count = 0;
    if (vips_image_get_typeof(header.get(), "delay") && !vips_image_get_array_int(header.get(), "delay", &delays, &count))
      cursor.delays.assign(delays, delays + count);
    LoadingGifCursors& cursors = TheGifCursors();
    std::lock_guard<std::mutex> guard(cursors.lock);
    cursors.bySession[session] = std::move(cursor);
  }
  return 1;
}

int LoadingFromPath(Session session, const CString& path, int page, int boxWidth, int boxHeight, int forcedTurn = 0) {
  return session::WithSession(session, [&](State& state) {
    codec::LoadSource source;
    CString error;
    if (!codec::SourceOfPath(path, source, error)) {
      state.picture.reset();
      return session::Fail(state, error);
    }
    return LoadingRun(session, state, source, page, boxWidth, boxHeight, forcedTurn);
  });
}

codec::LoadSource LoadingMemorySource(const BYTE* data, size_t bytes, const char* hint) {
  codec::LoadSource source;
  source.data = data;
  source.bytes = bytes;
  if (hint && *hint) {
    source.upperExtension = ".";
    for (const char* c = hint; *c; ++c) source.upperExtension += char(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
  }
  return source;
}

std::vector<BYTE>* LoadingMetadataOf(store::Picture& picture, Metadata kind) {
  switch (kind) {
    case Metadata::ICC: return &picture.icc;
    case Metadata::EXIF: return &picture.exif;
    case Metadata::IPTC: return &picture.iptc;
    case Metadata::XMP: return &picture.xmp;
  }
  return nullptr;
}

}  // namespace

namespace codec {

int LoadTurnedFile(Session session, const CString& path, int orientation) {
  return LoadingFromPath(session, path, 0, 0, 0, orientation);
}

int RunPathLoadHere(State& state, const LoadSource& source, int page, int boxWidth, int boxHeight, int forcedTurn) {
  // A helper's session is its own: no animated GIF reaches it.
  return LoadingRun(0, state, source, page, boxWidth, boxHeight, forcedTurn);
}

}  // namespace codec

int LoadFile(Session session, const CString& path, int page, ULONG /*flags*/) {
  return LoadingFromPath(session, path, page, 0, 0);
}

int LoadThumbnail(Session session, const CString& path, int width, int height, int /*resample*/) {
  // 0 stands for no limit in that direction.
  return LoadingFromPath(session, path, 0, width > 0 ? width : 32767, height > 0 ? height : 32767);
}

int LoadMemory(Session session, const BYTE* data, size_t bytes, int page, const char* hint, int width, int height,
               int /*resample*/) {
  return session::WithSession(session, [&](State& state) {
    if (!data || bytes == 0) {
      state.picture.reset();
      return session::Fail(state, u"there are no bytes to load");
    }
    const bool boxed = width > 0 || height > 0;
    return LoadingRun(session, state, LoadingMemorySource(data, bytes, hint), page,
                      boxed ? (width > 0 ? width : 32767) : 0, boxed ? (height > 0 ? height : 32767) : 0);
  });
}

int LoadNextGIFFrame(Session session, int& left, int& top, int& right, int& bottom, ULONG& delay) {
  return session::WithSession(session, [&](State& state) {
    LoadingGifCursor cursor;
    {
      LoadingGifCursors& cursors = TheGifCursors();
      std::lock_guard<std::mutex> guard(cursors.lock);
      const auto it = cursors.bySession.find(session);
      if (it == cursors.bySession.end() || it->second.state.lock().get() != &state)
        return session::Fail(state, u"no animated GIF is loaded");
      if (it->second.next >= it->second.pages) return session::Fail(state, u"the GIF has no further frame");
      cursor = it->second;
      ++it->second.next;
    }
    if (!cursor.bytes.empty()) cursor.source.data = cursor.bytes.data();
    LoadingAbortScope abortScope(state);
    if (!codec::EnsureVips()) return session::Fail(state, u"the codec engine cannot start");
    CString error;
    // libvips composes each frame onto the whole screen of the GIF.
    const codec::ImageRef frame = codec::OpenWithLoader(codec::FileKind::GIF, cursor.source, cursor.next, error);
    store::Picture picture;
    if (!frame || !codec::WritePicture(frame.get(), 1, false, state, picture, error)) return session::Fail(state, error);
    const int index = cursor.next;
    LoadingFillRecord(frame.get(), codec::FileKind::GIF, cursor.source, index, picture);
    left = 0;
    top = 0;
    right = picture.Width();
    bottom = picture.Height();
    delay = index < int(cursor.delays.size()) ? ULONG(std::max(cursor.delays[size_t(index)], 0)) : 0;
    state.picture = std::move(picture);
    return 1;
  });
}

int GetMetadata(Session session, Metadata kind, std::vector<BYTE>& bytes) {
  return session::WithPicture(session, [&](State& state, store::Picture& picture) {
    const std::vector<BYTE>* kept = LoadingMetadataOf(picture, kind);
    if (!kept || kept->empty()) {
      bytes.clear();
      return session::Fail(state, u"the picture has no such metadata");
    }
    bytes = *kept;
    return 1;
  });
}

int SetMetadata(Session session, Metadata kind, const BYTE* bytes, size_t size) {
  return session::WithPicture(session, [&](State& state, store::Picture& picture) {
    std::vector<BYTE>* kept = LoadingMetadataOf(picture, kind);
    if (!kept) return session::Fail(state, u"the metadata kind is unknown");
    if (size && !bytes) return session::Fail(state, u"there are no metadata bytes");
    kept->assign(bytes, bytes + size);
    if (kind == Metadata::EXIF) picture.optionalColorSpace = colour::ExifReportsOptionalColorSpace(picture.exif);
    return 1;
  });
}

}  // namespace plat::img
