// SaveFile and SaveMemory: the saver of each format code (written aside, see
// WriteAside.h), and the progress and abort of a save.
#include <algorithm>
#include <mutex>
#include <string>

#include "codec/DirectJpeg.h"
#include "codec/VipsEngine.h"
#include "posix/RaceHandOff.h"
#include "imgsdk/ImagingCodec.h"
#include "save/OwnWriters.h"
#include "save/PaletteTiff.h"
#include "save/SaveEngine.h"
#include "save/SaveOutput.h"
#include "save/SavedMetadata.h"
#include "save/StoreImage.h"
#include "save/WriteAside.h"
#include "session/SessionState.h"
#include "win32/ScopeExit.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

// Clears the save's abort flag when made and when it ends.
class SaversAbortScope {
 public:
  explicit SaversAbortScope(State& state) : m_state(state) { m_state.abortLoad = false; }
  ~SaversAbortScope() { m_state.abortLoad = false; }
  SaversAbortScope(const SaversAbortScope&) = delete;
  SaversAbortScope& operator=(const SaversAbortScope&) = delete;

 private:
  State& m_state;
};

bool SaversCanWrite(int code) {
  switch (code) {
    case kFormatBMP:
    case kFormatJPEG:
    case kFormatJPEGProgressive:
    case kFormatPNG:
    case kFormatPNGInterlaced:
    case kFormatTGARLE:
    case kFormatTGA:
    case kFormatTIFF:
    case kFormatTIFFLZW:
    case kFormatTIFFPackBits:
    case kFormatPSD:
    case kFormatTIFFDeflate:
    case kFormatJPEG2000:
    case kFormatGIF:
    case kFormatGIFInterlaced:
      return true;
    default:
      return false;
  }
}

// Percentages of the rows produced, reported in order from whichever thread
// produced them; an abort of the session's load or save stops the save.
class SaversProgress {
 public:
  SaversProgress(State& state, int height) : m_state(state), m_height(height > 0 ? height : 1) {}
  bool operator()(int rowsDone) {
    std::lock_guard lock(m_mutex);
    if (m_state.abortLoad) return false;
    // Encoders that read the picture twice (quantisers) stay below 100.
    const short percent = short(std::min<long long>(99, (long long)rowsDone * 100 / m_height));
    if (percent / 10 <= m_last / 10) return true;
    m_last = percent;
    return session::ReportProgress(m_state, Phase::Save, percent);
  }

 private:
  State& m_state;
  int m_height;
  std::mutex m_mutex;
  short m_last = 0;
};

void SaversSetBlob(VipsImage* image, const char* name, const std::vector<BYTE>& bytes) {
  if (!bytes.empty()) vips_image_set_blob_copy(image, name, bytes.data(), bytes.size());
}

// The metadata segments a JPEG of the picture carries (the encoders' own
// metadata writing rebuilds EXIF; the bytes go in unchanged instead). Both
// encoders leave their JFIF segment out, and with it the resolution: a
// picture that has one gets a JFIF segment of its own, right after SOI.
std::vector<BYTE> SaversJpegSegments(const SessionSettings& settings, const Picture& picture) {
  std::vector<BYTE> segments;
  if (picture.resolutionX > 0 && picture.resolutionY > 0) {
    const WORD x = picture.resolutionX, y = picture.resolutionY;
    // Version 1.01, unit 1 (pixels per inch), the densities, no thumbnail.
    segments = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 1, BYTE(x >> 8), BYTE(x), BYTE(y >> 8), BYTE(y), 0, 0};
  }
  const std::vector<BYTE> rest = save::JpegMetadataSegments(
      picture.exif, picture.xmp, settings.embedICCOnSave ? picture.icc : std::vector<BYTE>(), picture.iptc);
  segments.insert(segments.end(), rest.begin(), rest.end());
  return segments;
}

// libvips' two modes: luma factors of 1 x 1 keep full chroma (4:4:4),
// anything else is 4:2:0.
bool SaversFullChroma(const SessionSettings& settings) { return settings.chroma[0] == 1 && settings.chroma[1] == 1; }

int SaversJpegQuality(const SessionSettings& settings) { return std::clamp<int>(settings.jpegQuality, 1, 100); }

// A thumbnail-sized JPEG through the direct encoder, with the libvips
// saver's bytes, rows reported at once and its texts; false with
// `declined` set when the encoder does not take the picture.
bool SaversEncodeDirectJpeg(State& state, const Picture& picture, int code, save::SaveOutput& out,
                            SaversProgress& progress, bool& declined, CString& error) {
  std::vector<BYTE> bytes;
  declined = !codec::DirectJpegEnabled() ||
             !codec::EncodeDirectJpeg(picture, SaversJpegQuality(state.settings), SaversFullChroma(state.settings),
                                      code == kFormatJPEGProgressive, bytes);
  if (declined) return false;
  if (!progress(picture.Height())) {
    error = u"the save was aborted";
    return false;
  }
  out.SpliceJpegSegments(SaversJpegSegments(state.settings, picture));
  if (!out.Write(bytes.data(), bytes.size()) || !out.Flush()) {
    error = u"the file could not be written";
    return false;
  }
  return true;
}

// Runs the format's libvips saver on the picture into the output.
bool SaversEncodeWithEngine(State& state, const Picture& picture, int code, save::SaveOutput& out,
                            SaversProgress& progress, CString& error) {
  const bool jpeg = code == kFormatJPEG || code == kFormatJPEGProgressive;
  save::StoreImageRequest request;
  request.withAlpha = !jpeg;
  request.withTransparentColour =
      code == kFormatGIF || code == kFormatGIFInterlaced || code == kFormatPNG || code == kFormatPNGInterlaced;
  request.progress = [&](int rows) { return progress(rows); };
  VipsImage* image = save::NewStoreImage(picture, request);
  if (!image) {
    error = codec::TakeVipsError(u"the picture cannot be handed to the encoder");
    return false;
  }
  auto unref = MakeScopeExit([&] { g_object_unref(image); });
  const SessionSettings& settings = state.settings;
  // libvips embeds the profile; JPEG gets ours below. The encoders rewrite or
  // drop EXIF, IPTC and XMP, which are written after them (SavedMetadata).
  if (!jpeg && settings.embedICCOnSave) SaversSetBlob(image, VIPS_META_ICC_NAME, picture.icc);
  VipsTarget* target = out.Target();
  const bool sixteen = picture.HasSixteenBitSamples();
  const int quality = SaversJpegQuality(settings);
  int result = -1;
  // The saver's workers fill the picture's rows through the request.
  plat::RaceHandOffRelease(&request);
  switch (code) {
    case kFormatJPEG:
    case kFormatJPEGProgressive: {
      out.SpliceJpegSegments(SaversJpegSegments(settings, picture));
      result = vips_jpegsave_target(image, target, "Q", quality, "interlace", code == kFormatJPEGProgressive,
                                    "subsample_mode",
                                    SaversFullChroma(settings) ? VIPS_FOREIGN_SUBSAMPLE_OFF : VIPS_FOREIGN_SUBSAMPLE_ON,
                                    "strip", TRUE, nullptr);
      break;
    }
    case kFormatPNG:
    case kFormatPNGInterlaced: {
      // A palette picture stays a palette PNG: its colours are at most 256,
      // which the quantiser keeps exactly at full quality without dither.
      const bool palette = picture.BitsPerPixel() == 8 && !picture.IsGrey();
      result = vips_pngsave_target(image, target, "interlace", code == kFormatPNGInterlaced, "bitdepth",
                                   sixteen ? 16 : 8, "palette", palette, "Q", 100, "dither", 0.0, nullptr);
      break;
    }
    case kFormatTIFF:
    case kFormatTIFFLZW:
    case kFormatTIFFPackBits:
    case kFormatTIFFDeflate: {
      const VipsForeignTiffCompression compression =
          code == kFormatTIFFLZW        ? VIPS_FOREIGN_TIFF_COMPRESSION_LZW
          : code == kFormatTIFFPackBits ? VIPS_FOREIGN_TIFF_COMPRESSION_PACKBITS
          : code == kFormatTIFFDeflate  ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE
                                        : VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
      // A palette picture keeps its colour table: 8 bits a pixel in the file too.
      if (save::TakesPaletteTiff(picture)) {
        std::vector<BYTE> bytes;
        if (!save::EncodePaletteTiff(picture, compression, settings.embedICCOnSave ? picture.icc : std::vector<BYTE>(),
                                     bytes, error))
          return false;
        if (!progress(picture.Height())) {
          error = u"the save was aborted";
          return false;
        }
        result = out.Write(bytes.data(), bytes.size()) ? 0 : -1;
        break;
      }
      result = vips_tiffsave_target(image, target, "compression", compression, nullptr);
      break;
    }
    case kFormatGIF:
    case kFormatGIFInterlaced:
      result = vips_gifsave_target(image, target, "interlace", code == kFormatGIFInterlaced, "dither", 0.0, nullptr);
      break;
    case kFormatJPEG2000:
      result = vips_jp2ksave_target(image, target, "Q", quality, nullptr);
      break;
  }
  plat::RaceHandOffAcquire(&request);
  if (result == 0 && vips_target_end(target) != 0) result = -1;
  if (result != 0 || out.Failed() || !out.Flush()) {
    if (state.abortLoad)
      error = u"the save was aborted";
    else if (out.Failed())
      error = u"the file could not be written";
    else
      error = codec::TakeVipsError(u"the encoder failed");
    vips_error_clear();
    return false;
  }
  return true;
}

bool SaversEncode(State& state, const Picture& picture, int code, save::SaveOutput& out, CString& error) {
  if (picture.Width() <= 0 || picture.Height() <= 0) {
    error = u"an empty picture cannot be saved";
    return false;
  }
  if (!save::EnsureSaveEngine()) {
    error = u"the codec engine could not start";
    return false;
  }
  if (save::TakeInjectedSaveFailure()) out.FailPartWay();
  SaversProgress progress(state, picture.Height());
  bool ok = false;
  if (code == kFormatTGA || code == kFormatTGARLE || code == kFormatBMP || code == kFormatPSD) {
    auto rows = [&](int done) { return progress(done); };
    // PSD is ours too: ImageMagick's saver writes every picture at its own
    // quantum depth of 16 bits, which 8-bit readers do not open.
    const std::vector<BYTE> none;
    if (code == kFormatBMP)
      ok = save::WriteBmp(picture, out, rows, error);
    else if (code == kFormatPSD)
      ok = save::WritePsd(picture, state.settings.embedICCOnSave ? picture.icc : none, out, rows, error);
    else
      ok = save::WriteTga(picture, code == kFormatTGARLE, out, rows, error);
    if (!ok && out.Failed()) error = u"the file could not be written";
    if (!ok && state.abortLoad) error = u"the save was aborted";
  } else {
    bool declined = true;
    if (code == kFormatJPEG || code == kFormatJPEGProgressive)
      ok = SaversEncodeDirectJpeg(state, picture, code, out, progress, declined, error);
    if (declined) ok = SaversEncodeWithEngine(state, picture, code, out, progress, error);
  }
  return ok;
}

}  // namespace

int SaveFile(Session session, const CString& path, int code, bool flag) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    SaversAbortScope abort(state);
    if (!SaversCanWrite(code)) return session::Fail(state, u"the format cannot be written");
    CString error;
    const bool written = save::WriteAside(path, flag, [&](int fd, const std::string& tempPosix, CString& failure) {
      {
        save::SaveOutput out(fd);
        if (!SaversEncode(state, picture, code, out, failure)) return false;
      }
      // Written in place through a path of its own; the write-aside's fsync covers it.
      if (save::TakesSavedMetadata(code) && !save::WriteSavedMetadata(picture, tempPosix, failure)) return false;
      session::ReportProgress(state, Phase::Save, 100);
      return true;
    }, error);
    return written ? 1 : session::Fail(state, error);
  });
}

int SaveMemory(Session session, int code, std::vector<BYTE>& bytes) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    SaversAbortScope abort(state);
    bytes.clear();
    if (!SaversCanWrite(code)) return session::Fail(state, u"the format cannot be written");
    CString error;
    std::vector<BYTE> encoded;
    {
      save::SaveOutput out(encoded);
      if (!SaversEncode(state, picture, code, out, error)) return session::Fail(state, error);
    }
    if (save::TakesSavedMetadata(code) && !save::WriteSavedMetadata(picture, encoded, error))
      return session::Fail(state, error);
    session::ReportProgress(state, Phase::Save, 100);
    bytes = std::move(encoded);
    return 1;
  });
}

}  // namespace plat::img
