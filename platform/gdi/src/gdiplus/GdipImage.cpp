// Images read from files through the imaging SDK (its header checks, size
// checks and trusted loaders), and image attributes.
#include <cstring>
#include <filesystem>
#include <mutex>

#include "gdiplus/GdipShared.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "objects/GdiObjects.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace Gdiplus {

namespace {

// The picture of the session as 8-bit RGBA samples, top row first.
bool ImageFileSamples(plat::img::Session session, int& width, int& height, std::vector<BYTE>& samples) {
  // Each conversion changes the session's bit depth, so the info is read again after it. An 8-bit
  // picture goes to 24 and then to 32 bits, a 48-bit one first loses its 16-bit precision, and a
  // 32-bit one passes through untouched.
  plat::img::PictureInfo info;
  if (!plat::img::GetPictureInfo(session, info) || info.width <= 0 || info.height <= 0) return false;
  if ((info.bitsPerPixel == 16 || info.bitsPerPixel == 48) && !plat::img::Remove16BitPrecision(session)) return false;
  if (!plat::img::GetPictureInfo(session, info)) return false;
  if (info.bitsPerPixel != 32 && info.bitsPerPixel != 24 && !plat::img::IncreaseDepth(session, 24)) return false;
  if (!plat::img::GetPictureInfo(session, info)) return false;
  if (info.bitsPerPixel != 32 && !plat::img::IncreaseDepth(session, 32)) return false;
  if (!plat::img::GetSamples(session, samples)) return false;
  width = info.width;
  height = info.height;
  // The constructor reads exactly width * height * 4 bytes, so any other size is refused here; 10
  // x 5 pixels need 200 bytes. Widening to size_t before multiplying keeps large pictures from
  // overflowing int.
  return samples.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

Image::Image(const WCHAR* filename, BOOL) {
  if (!filename || !*filename) {
    Fail(InvalidParameter);
    return;
  }
  const auto posix = plat::ToPosixPath(filename);
  std::error_code ec;
  // The error_code overload reports trouble by returning false instead of throwing, so a directory
  // or an unreadable path also ends as FileNotFound.
  if (!posix || !std::filesystem::is_regular_file(*posix, ec)) {
    Fail(FileNotFound);
    return;
  }
  const plat::img::Session session = plat::img::NewSession();
  if (!session) {
    Fail(OutOfMemory);
    return;
  }
  // From here on every return, early or not, destroys the session.
  auto closer = plat::MakeScopeExit([&] { plat::img::DestroySession(session); });
  // The pixels as the file stores them: no turning by the EXIF orientation.
  plat::img::SessionSettings settings;
  // The current settings are fetched first so that only the two fields below change.
  plat::img::GetSettings(session, settings);
  settings.autoRotate = false;
  settings.precision16 = false;
  plat::img::SetSettings(session, settings);
  int width = 0, height = 0;
  std::vector<BYTE> samples;
  if (!plat::img::LoadFile(session, CString(filename), 0, 0) || !ImageFileSamples(session, width, height, samples)) {
    Fail(UnknownImageFormat);
    return;
  }
  m_surface = plat::gdi::MakeDeviceBitmap(width, height);
  if (!m_surface) {
    Fail(OutOfMemory);
    return;
  }
  // The lock lasts until the constructor ends, so it covers the writes and EndPixels.
  std::lock_guard pixels(m_surface->pixels);
  const BYTE* in = samples.data();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(m_surface->Row(y));
    for (int x = 0; x < width; ++x, in += 4) {
      // Cairo keeps colours pre-multiplied by alpha.
      const uint32_t a = in[3];
      // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives 25727 / 255 = 100.
      // Alpha 255 leaves c unchanged and alpha 0 makes it 0.
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      // The samples come as R, G, B, A bytes and leave as one word with alpha on top: (255, 0, 0,
      // 128) becomes 0x80800000.
      row[x] = (a << 24) | (mul(in[0]) << 16) | (mul(in[1]) << 8) | mul(in[2]);
    }
  }
  m_surface->EndPixels(true);
}

Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
  // A file that can't be loaded still yields an object, with the error in its status; null means
  // only that the object couldn't be allocated. The caller owns the result.
  return new (std::nothrow) Image(filename, useEmbeddedColorManagement);
}

Status Image::GetBounds(RectF* srcRect, Unit* srcUnit) const {
  if (!srcRect || !srcUnit) return Fail(InvalidParameter);
  if (!m_surface) return Fail(InvalidParameter);
  *srcRect = RectF(0, 0, static_cast<REAL>(m_surface->width), static_cast<REAL>(m_surface->height));
  *srcUnit = UnitPixel;
  return Ok;
}

// ---- attributes ----

ImageAttributes* ImageAttributes::Clone() const {
  auto* copy = new ImageAttributes(*this);
  // The copy takes over the matrix but not an error recorded on the source.
  copy->m_lastStatus = Ok;
  return copy;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType type) {
  if (!colorMatrix || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount ||
      mode < ColorMatrixFlagsDefault || mode > ColorMatrixFlagsAltGray) {
    return Fail(InvalidParameter);
  }
  // Arguments that are valid but not supported get NotImplemented, which is why the range checks
  // come first.
  if (mode != ColorMatrixFlagsDefault || (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap)) {
    return Fail(NotImplemented);
  }
  // All elements are checked before anything is stored, so a refused matrix leaves the previous
  // one in force.
  for (const auto& row : colorMatrix->m) {
    for (REAL v : row) {
      if (!std::isfinite(v)) return Fail(InvalidParameter);
    }
  }
  m_matrix = *colorMatrix;
  m_hasMatrix = true;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type) {
  if (type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return Fail(InvalidParameter);
  // Default and Bitmap share the one stored matrix, so clearing either removes it; other valid
  // types succeed without effect.
  if (type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap) m_hasMatrix = false;
  return Ok;
}

Status ImageAttributes::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status ImageAttributes::Fail(Status status) const { return m_lastStatus = status; }

}  // namespace Gdiplus
