// Making a file's preview: a quick load through the file's plug-in, a full
// load when that image is too small, reduced to the configured size, laid
// on a checkerboard when it has transparency, and saved as a JPEG file.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/caches/RKCacheManagerDelegates.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "plugincore/VXPIFileFormat.h"
#include "plugincore/VXPlugInManager.h"

namespace {

// Carries one picture from its original file to a saved JPEG preview in a single pass on the
// calling thread. Each stage leaves its outcome in a flag instead of returning, so a failure at
// any of them skips the rest and still reaches the closing event. The target path comes from
// GetFileName, the same function the lookups use. Calls share the checkerboard, which is drawn
// once and read under m_checkerboardLock. A successful permanent preview is also reported to
// NoteCacheImage, which keeps an active folder listing correct.
constexpr const char16_t* kCacheCreateSource = u"RKCacheManager";
constexpr DWORD kCacheCreateSuccess = 10001;
constexpr DWORD kCacheCreateNoAlpha = 0x1000;
constexpr int kCacheCreateCheckerSide = 2000;
constexpr int kCacheCreateSquare = 10;
constexpr COLORREF kCacheCreateWhite = COLORREF(0xFFFFFF);
constexpr COLORREF kCacheCreateGrey = COLORREF(0xCCCCCC);

}  // namespace

// Returns true only when the preview was saved. An exception inside the first block is logged and
// turned into false, so failures there reach the caller as a result and not as a throw.
bool CRKCacheManager::CreateCacheImage(UINT fileId, bool temporary, VXPIP* source, bool, DWORD userValue) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::CreateCacheImage", __LINE__, kCacheCreateSource);
  if (!IsOpen()) return false;
  bool result = false;
  try {
    m_engine->EQAdd(kEventGroup, eEventBusy, 0, 0, nullptr, nullptr, 0);
    // The number after eEventCreated is 0 at the start and 1 at the end; both events carry the
    // same file id and userValue, so a listener can pair them. The end event is queued for
    // failures too.
    m_engine->EQAdd(kEventGroup, eEventCreated, 0, fileId, u"", u"", userValue);
    const LONG minWidth = static_cast<LONG>(CacheManagerOption(m_engine, 800, 400));
    const LONG minHeight = static_cast<LONG>(CacheManagerOption(m_engine, 810, 400));
    const LONG sizeX = static_cast<LONG>(CacheManagerOption(m_engine, 650, 100));
    const LONG sizeY = static_cast<LONG>(CacheManagerOption(m_engine, 660, 100));
    // Decides how sizeX and sizeY are read: as percentages of the picture, or as a box in pixels.
    // With none of these options present the fallbacks mean 100 percent, which leaves the picture
    // at its size.
    const bool percent = CacheManagerOption(m_engine, 630, 1) == 1;

    // Every creation that announced its start announces its end, so that a
    // caller's "creating" state never stays up (the early returns included).
    CRKURI location;
    ULONGLONG fileSize = 0;
    CString path;
    bool usable = m_engine->Catalog().GetFileURI(fileId, location) == kCacheCreateSuccess;
    if (usable) {
      path = CString(location.WindowsPath().c_str());
      usable = VXFileSystem::GetFileSize(path, fileSize);
    }
    // The limit is shared with the scan folder options. Zero means no limit, and a file of exactly
    // the limit is still accepted.
    const ULONGLONG sizeLimit = m_engine->GetScanFolderOptions().maxChecksumSize;
    if (usable && sizeLimit != 0 && fileSize > sizeLimit) {
      if (log)
        log->AddFormat(u"Skipping cache creation for file '%s' due to size restrictions.", 2, __LINE__,
                       kCacheCreateSource, path);
      usable = false;
    }

    if (usable) {
      VXPlugInManager* plugIns = m_engine->PlugInManager();
      // Transparency is considered unless the format found for the extension carries the flag; an
      // unknown extension leaves it allowed.
      bool alphaAllowed = true;
      VXPIConfigFormatList::const_iterator format;
      if (plugIns && plugIns->GetFormatForExtension(VXFileSystem::GetExtFromFileName(path), format))
        alphaAllowed = !(format->Flags & kCacheCreateNoAlpha);

      VXPIP image(log);
      bool loaded = false;
      // A picture the caller already has replaces both plug-in loads. It is copied, and the
      // conversion and resizing below work on the copy. The file's location and size limit have
      // still been checked, and a failed copy is not followed by a plug-in load.
      if (source) {
        loaded = image.Copy(*source);
      } else if (VXPIFileFormat* plugIn = plugIns ? plugIns->GetPlugInForFile(path) : nullptr) {
        const ULONGLONG began = m_engine->GetTickCount64();
        VXPIFileFormat::SLoadInfo info;
        info.Page = 0;
        // Percentages say nothing about pixels before the picture's dimensions are known, so no
        // box is given in that mode.
        info.BoxWidth = percent ? 0 : sizeX;
        info.BoxHeight = percent ? 0 : sizeY;
        info.LowRes = CacheManagerOption(m_engine, 640, 1) != 0;
        info.HintWidth = minWidth;
        info.HintHeight = minHeight;
        info.Switch1 = CacheManagerOption(m_engine, 500, 1) != 0 ? 1 : 0;
        info.Switch2 = CacheManagerOption(m_engine, 510, 0) != 0 ? 1 : 0;
        info.Switch3 = CacheManagerOption(m_engine, 520, 0) != 0 ? 1 : 0;
        if (plugIn->LoadFile(path, &image, &info, true) && image.HasImage()) {
          LONG wantedX = sizeX;
          LONG wantedY = sizeY;
          // Turns percentages into the pixels this picture needs: 10 percent of 6000 x 4000 asks
          // for 600 x 400. When the full dimensions can't be read, the loaded size itself becomes
          // the demand, so the test below passes.
          if (percent) {
            ULONG fullX = 0;
            ULONG fullY = 0;
            if (image.GetImageDimensions(path.GetString(), fullX, fullY)) {
              wantedX = static_cast<LONG>(fullX * static_cast<ULONG>(sizeX) / 100u);
              wantedY = static_cast<LONG>(fullY * static_cast<ULONG>(sizeY) / 100u);
            } else {
              wantedX = image.Width();
              wantedY = image.Height();
            }
          }
          // With this option on, the fixed minimum sizes decide whether the quick image will do,
          // not the configured preview size. One side is enough, and one pixel may be missing:
          // with a minimum of 400 x 400 an image of 399 x 300 passes.
          if (CacheManagerOption(m_engine, 680, 1) != 0) {
            loaded = image.Width() >= minWidth - 1 || image.Height() >= minHeight - 1;
            if (!loaded && log) log->AddInformal(u"    Too small (AS)", 10, __LINE__, kCacheCreateSource);
          } else {
            // One side suffices because a picture fitted into a box usually fills it in one
            // direction only: 400 x 300 is all that a 400 x 400 box can get from a 4:3 picture.
            loaded = image.Width() >= wantedX - 1 || image.Height() >= wantedY - 1;
            if (!loaded && log) log->AddInformal(u"    Too small", 10, __LINE__, kCacheCreateSource);
          }
        } else if (log) {
          LONG code = 0;
          const CString text = plugIn->LastErrorText(code);
          CString line;
          line.Format(u"    Load(1) failed for %s (%d/'%s') with %d x %d", path.GetString(), code, text.GetString(),
                      image.Width(), image.Height());
          log->AddWarning(line.GetString(), 0, __LINE__, kCacheCreateSource);
        }
        // Reached when the quick load failed and also when it gave too small an image. The box and
        // the low resolution request are dropped, and the first image is unloaded before the same
        // object is filled again.
        if (!loaded) {
          info.LowRes = false;
          info.BoxWidth = 0;
          info.BoxHeight = 0;
          image.Unload();
          loaded = plugIn->LoadFile(path, &image, &info, false) && image.HasImage();
          // The logged time runs from before the quick load, so it covers both attempts.
          if (loaded) {
            if (log)
              log->AddFormat(u"    Load(2) of %s with %d x %d in %ldms", 10, __LINE__, kCacheCreateSource, path,
                             image.Width(), image.Height(), static_cast<LONG>(m_engine->GetTickCount64() - began));
          } else if (log) {
            LONG code = 0;
            const CString text = plugIn->LastErrorText(code);
            CString line;
            line.Format(u"    Load(2) failed for %s (%d/'%s') with %d x %d", path.GetString(), code, text.GetString(),
                        image.Width(), image.Height());
            log->AddWarning(line.GetString(), 0, __LINE__, kCacheCreateSource);
          }
        }
      }

      if (loaded) {
        image.IncreaseBPP(24);
        // A zero in either size turns the reduction off. In both modes the image shrinks only if
        // it exceeds the target in both directions, so it is never enlarged, and 100 percent
        // changes nothing.
        if (sizeX != 0 && sizeY != 0) {
          if (percent) {
            const int targetX = image.Width() * sizeX / 100;
            const int targetY = image.Height() * sizeY / 100;
            if (image.Width() > targetX && image.Height() > targetY)
              image.Resize(targetX, targetY, VXPIP::eResampleFinest, true);
          } else if (image.Width() > sizeX && image.Height() > sizeY) {
            // Fitted into the box, so that the preview keeps the picture's proportions.
            const double scale = std::min(double(sizeX) / image.Width(), double(sizeY) / image.Height());
            // For 4000 x 3000 and a 400 x 400 box the scale is the smaller of 0.1 and 0.133,
            // giving 400 x 300. The lower bound of 1 matters for extreme strips: 100000 x 101 in a
            // 100 x 100 box would otherwise round to a height of 0.
            image.Resize(std::max(1, int(image.Width() * scale + 0.5)), std::max(1, int(image.Height() * scale + 0.5)),
                         VXPIP::eResampleFinest, true);
          }
        }
        const CString preview = GetFileName(fileId, temporary);
        if (CheckCreateFolder(GetFileFolder(fileId, temporary))) {
          const int quality = static_cast<int>(CacheManagerOption(m_engine, 670, 75));
          VXBlob alpha;
          // The mask is fetched only to learn whether there is one; the blending below takes the
          // image itself.
          if (alphaAllowed && image.GetAlphaMask(alpha)) {
            VXPIP flat(log);
            const int width = image.Width();
            const int height = image.Height();
            flat.Create(width, height, 24, COLORREF(0));
            {
              // The copy reads the checkerboard's pixels, which a creation of a
              // larger preview may replace: it happens under the same lock.
              VXCriticalSectionLock lock(&m_checkerboardLock, true);
              // The board is kept between calls and redrawn only when it doesn't cover this image.
              // A redraw makes it at least 2000 pixels on each side, so ordinary previews reuse
              // it.
              if (!m_checkerboard->HasImage() || m_checkerboard->Width() < width ||
                  m_checkerboard->Height() < height) {
                const int boardX = std::max(width, kCacheCreateCheckerSide);
                const int boardY = std::max(height, kCacheCreateCheckerSide);
                m_checkerboard->Create(boardX, boardY, 24, kCacheCreateWhite);
                VXPIPDC dc(m_checkerboard.get(), nullptr, true);
                dc.FillSolidRect(0, 0, boardX, boardY, kCacheCreateWhite);
                // Only the grey squares are drawn, on the white already filled in. Even rows start
                // at x = 10 and odd rows at x = 0, each stepping by 20, which makes the colours
                // alternate in both directions.
                for (int row = 0; kCacheCreateSquare * row < boardY; ++row)
                  for (int x = row % 2 == 0 ? kCacheCreateSquare : 0; x < boardX; x += 2 * kCacheCreateSquare)
                    dc.FillSolidRect(x, kCacheCreateSquare * row, kCacheCreateSquare, kCacheCreateSquare,
                                     kCacheCreateGrey);
                dc.Flush(false);
              }
              flat.Copy(*m_checkerboard, CRect(0, 0, width, height));
            }
            flat.Merge(image, CRect(0, 0, width, height), 255, 0);
            VXBlob profile;
            // The flattened picture is a new image, so the colour profile has to be carried over
            // from the original.
            if (image.GetICCProfile(profile)) flat.SetICCProfile(profile);
            flat.RemoveMetaData();
            result = flat.Save(preview, VXPIP::eFormatJPG, false, quality, 0.1, true);
          } else {
            image.RemoveMetaData();
            result = image.Save(preview, VXPIP::eFormatJPG, false, quality, 0.1, true);
          }
        }
      }
    }
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kCacheCreateSource);
    result = false;
  }
  // A block of its own, so that the end event is also queued after an exception in the work above.
  try {
    if (result) CountCreation();
    // Temporary previews lie outside the numbered folders that the listing describes, so they are
    // not noted there.
    if (result && !temporary) NoteCacheImage(fileId, true);
    m_statsDirty = true;
    m_engine->EQAdd(kEventGroup, eEventCreated, 1, fileId, u"", u"", userValue);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kCacheCreateSource);
  }
  return result;
}
