// Preparing one thumbnail record for the cache: transforms, the fit into the
// requested size, the settings, and transparent thumbnails laid over the
// background squares.
#include <algorithm>
#include <memory>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKThumb.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "win32/Afx.h"

namespace {

constexpr const char16_t* kThumbPrepareSource = u"ThumbCache";
constexpr int kThumbPrepareSquare = 10;
constexpr int kThumbPrepareMinBoard = 1000;
constexpr COLORREF kThumbPrepareWhite = COLORREF(0xFFFFFF);
constexpr COLORREF kThumbPrepareGrey = COLORREF(0xCCCCCC);
constexpr DWORD kThumbPrepareOverhead = 288;

// Width x width x bits / 8 + 288: the budget's rough measure of an image.
DWORD ThumbPrepareBytes(const VXPIP& image) {
  const LONGLONG width = image.Width();
  // The height plays no part: at 24 bits an image 200 wide counts as 200 x 200 x 3 + 288 = 120288
  // bytes, however tall it is.
  const LONGLONG bytes = width * width * image.BPP() / 8 + kThumbPrepareOverhead;
  return static_cast<DWORD>(std::clamp<LONGLONG>(bytes, 0, 0xFFFFFFFFLL));
}

}  // namespace

void CThumbCache::ApplyThumbnailSettings(VXPIP* image, double factor) {
  if (!image) return;
  // Works on a snapshot of the settings, so the three steps see one consistent set.
  ApplySettings(*image, factor, SettingsSnapshot());
}

void CThumbCache::ApplySettings(VXPIP& image, double factor, const SSettings& settings) {
  // The strength grows with the factor: a sharpen setting of 50 at factor 0.5 gives 0.5 x 100 x 50
  // / 200 = 12.5. The profile conversion comes last, so sharpening and vibrance work on the
  // colours before it.
  if (settings.sharpen > 0) image.Sharpen(factor * 100.0 * settings.sharpen / 200.0);
  if (settings.vibrance > 0) image.AdjustHSV(0, static_cast<short>(settings.vibrance * 0.5), 0);
  if (settings.iccProfile)
    image.ApplyICCProfile(settings.monitorProfile, VXPIP::eProfileIntentPerceptual, true, false);
}

// The caller must hold m_lock for as long as it uses the returned board, since another call may
// recreate it. After a failed Create the board is returned all the same, so the caller tests
// HasImage.
VXPIP& CThumbCache::CheckerboardLocked(int width, int height) {
  VXPIP& board = *m_checkerboard;
  if (board.HasImage() && board.Width() >= width && board.Height() >= height) return board;
  // At least 1000 on each side, so that common thumbnail sizes share one board: a request for 1200
  // x 300 creates 1200 x 1000.
  const int boardWidth = std::max(width, kThumbPrepareMinBoard);
  const int boardHeight = std::max(height, kThumbPrepareMinBoard);
  if (!board.Create(boardWidth, boardHeight, 24, kThumbPrepareWhite)) return board;
  VXPIPDC dc(&board, nullptr, true);
  dc.FillSolidRect(0, 0, boardWidth, boardHeight, kThumbPrepareWhite);
  for (int row = 0, y = 0; y < boardHeight; ++row, y = row * kThumbPrepareSquare) {
    // Only the grey squares are drawn, 20 apart on the white ground. Even rows start at x = 10 and
    // odd rows at 0, which makes the pattern alternate.
    for (int x = (row % 2 == 0) ? kThumbPrepareSquare : 0; x < boardWidth; x += 2 * kThumbPrepareSquare)
      dc.FillSolidRect(x, y, kThumbPrepareSquare, kThumbPrepareSquare, kThumbPrepareGrey);
  }
  dc.Flush(false);
  return board;
}

// Composes in a separate image and swaps at the end, so the early failures leave the caller's
// image untouched.
bool CThumbCache::OverCheckerboard(VXPIP& image) {
  const int width = image.Width();
  const int height = image.Height();
  VXPIP composed(image.LogFile());
  if (!composed.Create(width, height, 32, COLORREF(0))) return false;
  {
    // Preloaders compose at the same time: the board is grown and read under the lock only.
    VXCriticalSectionLock lock(&m_lock);
    VXPIP& board = CheckerboardLocked(width, height);
    if (!board.HasImage()) return false;
    CPoint origin(0, 0);
    if (!composed.Copy(board, origin)) return false;
  }
  if (!composed.Merge(image, CRect(0, 0, width, height), 255, 0)) return false;
  if (ICCProfileEnabled()) {
    VXBlob profile;
    // The composed image starts without the thumbnail's profile, so it is carried over before the
    // swap.
    if (image.GetICCProfile(profile)) composed.SetICCProfile(profile);
  }
  return image.Swap(composed);
}

// Prepares the image in a fixed order: transforms first, so that the fit measures the cropped or
// rotated picture, then the fit, the settings, and the transparency. The id in the thumbnail forms
// the key; transformFileId may name another file. An exception inserts nothing, so the key can be
// tried again.
bool CThumbCache::Add(const CRKThumb& thumb, UINT transformFileId, const CSize& size, bool apply, DWORD flags) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  try {
    const SEntryKey key = EntryKey(thumb.Oid(), size, flags);
    auto entry = std::make_unique<SThumbCacheEntry>();
    entry->fileId = thumb.Oid();
    entry->size = size;
    auto image = std::make_unique<VXPIP>(log);
    if (!thumb.GetPIP(m_engine, *image)) {
      // Cached as a failure, so that later draws of the key answer at once.
      VXCriticalSectionLock lock(&m_lock);
      InsertLocked(key, std::move(entry));
      return false;
    }

    bool angledCrop = false;
    if (apply && m_engine) {
      CRKFileTransform5 transforms;
      // A file whose transforms cannot be read is still cached, just without them.
      if (m_engine->GetFileTransforms(transformFileId, &transforms) == 10001) {
        transforms.Apply(*image);
        CRKFileTransform5::TransformList::const_iterator crop;
        if (std::as_const(transforms).GetCrop(crop) && crop->m_fAngle != 0.0f) angledCrop = true;
      }
    }

    // Percent becomes the sharpening factor. An image of 400 x 300 in a box of 200 x 200 gives 200
    // x 100 / 400 = 50. One smaller on both sides gets 10 and is not enlarged; one that just
    // touches a side, such as 200 x 150, keeps 100.
    double percent = 100.0;
    if (size.cx > 0 && size.cy > 0) {
      const int width = image->Width();
      const int height = image->Height();
      if (width > size.cx || height > size.cy) {
        const double largest = std::max({width, height, 1});
        percent = std::min(100.0, std::max(size.cx, size.cy) * 100.0 / largest);
        image->Resize(size.cx, size.cy, VXPIP::eResampleFinest, true);
      } else if (width < size.cx && height < size.cy) {
        percent = 10.0;
      }
    }

    const SSettings settings = SettingsSnapshot();
    if (apply && settings.thumbnailSettings) ApplySettings(*image, percent / 100.0, settings);

    if (thumb.Format() == CRKThumb::eFormatPNG) {
      // The result is not needed: if composing fails, the image may still be transparent, and
      // IsOpaque below records that.
      OverCheckerboard(*image);
      entry->opaque = image->IsOpaque();
    } else if (!angledCrop) {
      // An angled crop leaves transparent corners; everything else is drawn opaque.
      entry->opaque = image->FillAlphaMask(255);
    } else {
      entry->opaque = image->IsOpaque();
    }

    // Measured before the move, which leaves the local pointer empty.
    entry->bytes = ThumbPrepareBytes(*image);
    entry->image = std::move(image);
    VXCriticalSectionLock lock(&m_lock);
    InsertLocked(key, std::move(entry));
    return true;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbPrepareSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, __LINE__, kThumbPrepareSource);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, kThumbPrepareSource);
  }
  return false;
}
