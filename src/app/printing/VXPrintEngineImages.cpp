// VXPrintEngine: the image cache, loading and processing images, and the
// loader threads that load them for the screen (the layout is in
// VXPrintEngine.cpp, the render loop in VXPrintEngineRender.cpp).
#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXDelegate.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/printing/VXPrintEngineLoader.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "win32/AfxMt.h"
#include "win32/Memory.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

// Turns image requests into loaded, processed pictures, at once for the caller or later on
// background threads that share one queue and one keyed cache. An asynchronous LoadImage queues
// the request and wakes the loaders; a loader takes one, resolves it to a file, loads and
// processes it, stores it if asked and reports it through OnImageLoaded. Both ways run
// ResolveImageFile and LoadImageFile, so the processing order is the same. Cache, queue, loader
// list and reporting each have their own lock.
constexpr int kEngineImagesTrackLevel = 50;
constexpr size_t kEngineImagesKeptUnderPressure = 5;
constexpr DWORD kEngineImagesPressurePause = 500;
constexpr float kEngineImagesLargestPreCrop = 20000.0f;

// A length of the template unit in pixels at the resolution.
float EngineImagesPixels(float value, int unit, int dpi) {
  // Any other unit passes unchanged, as pixels. 10 cm at 300 dpi gives 10 * 300 / 2.54, about
  // 1181.1, with the fraction kept.
  switch (unit) {
    case ePrintUnitCentimetre: return value * dpi / 2.54f;
    case ePrintUnitInch: return value * dpi;
    case ePrintUnitMillimetre: return value * dpi / 25.4f;
    default: return value;
  }
}

bool EngineImagesAutoRotates(UINT fitMode) { return fitMode == 2 || (fitMode >= 30 && fitMode <= 38); }

}  // namespace

DWORD VXPrintEngineLoader::Invoke() {
  try {
    // The kill event comes first because a wait with both events signalled answers the lower
    // index, so a loader told to stop takes no further request.
    const HANDLE waits[2] = {KillEvent(), m_work};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
      // Reset before the queue is looked at: a Wake that arrives while a request is served then
      // stays set for the next round. Reset later, it could be lost and its request left lying.
      m_work.ResetEvent();
      if (m_engine->IsMemoryLow()) {
        // Low memory leaves the request in the queue. The pause waits on the kill event so that
        // stopping is not held up, and setting the work event makes the loader try again without a
        // new Wake.
        if (WaitForSingleObject(KillEvent(), kEngineImagesPressurePause) == WAIT_OBJECT_0) break;
        m_work.SetEvent();
        continue;
      }
      VXPrintEngine::SImageRequest request;
      if (!m_engine->AsynchTake(request)) continue;
      m_engine->ServeRequest(request);
      if (m_engine->GetQueuedRequestCount() != 0) m_work.SetEvent();
    }
  } catch (...) {
    if (CTZLLogfile* log = m_engine->GetLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

// ---- the image cache

bool VXPrintEngine::ImageCacheGet(const CString& key, std::shared_ptr<VXPIP>& out) {
  VXCriticalSectionLock hold(&m_cacheLock);
  const auto found = m_imageCache.find(key);
  if (found == m_imageCache.end()) return false;
  // True can come with a null picture: ServeRequest stores null for a failed load, which tells a
  // failed key from one not yet loaded. On a miss, out stays as it was.
  out = found->second;
  return true;
}

// Under memory pressure the cache gives up its first entries (never the one
// being stored), down to five, at most five a call.
void VXPrintEngine::ImageCacheSet(const CString& key, const std::shared_ptr<VXPIP>& image) {
  VXCriticalSectionLock hold(&m_cacheLock);
  // With 8 entries and memory low, three go and five stay before the new one is stored; with 20,
  // five go and 15 stay.
  if (m_imageCache.size() > kEngineImagesKeptUnderPressure && IsMemoryLow()) {
    size_t removed = 0;
    for (auto at = m_imageCache.begin();
         at != m_imageCache.end() && m_imageCache.size() > kEngineImagesKeptUnderPressure &&
         removed < kEngineImagesKeptUnderPressure;) {
      if (at->first == key) {
        ++at;
        continue;
      }
      at = m_imageCache.erase(at);
      ++removed;
    }
  }
  m_imageCache[key] = image;
}

void VXPrintEngine::ImageCacheRemove(const CString& text) {
  VXCriticalSectionLock hold(&m_cacheLock);
  std::erase_if(m_imageCache, [&](const auto& entry) { return entry.first.Find(text) >= 0; });
}

void VXPrintEngine::ImageCacheClear() {
  VXCriticalSectionLock hold(&m_cacheLock);
  m_imageCache.clear();
  // Waiting requests go too, or they would fill the cache again; a load already under way can
  // still store its picture. The queue's lock is taken inside the cache's, so the two must not be
  // nested the other way round.
  AsynchClear();
}

// ---- the request queue and the loaders

bool VXPrintEngine::AsynchAdd(const SImageRequest& request) {
  CTZLogfileMethodTracker track(m_log, kEngineImagesTrackLevel, u"VXPrintEngine::AsynchAdd", __LINE__, RK_SOURCE_FILE);
  try {
    {
      VXCriticalSectionLock hold(&m_queueLock);
      // A key already waiting is not queued twice; the call still answers true, and the report
      // carries the first request's Cookie. A request a loader has taken is no longer seen here,
      // so its key can be queued again.
      const bool queued = std::any_of(m_requests.begin(), m_requests.end(),
                                      [&](const SImageRequest& r) { return r.Key == request.Key; });
      if (!queued) m_requests.push_back(request);
    }
    // Called before the lock below is taken, since StartLoaders locks the same std::mutex and one
    // thread cannot lock it twice.
    StartLoaders();
    std::lock_guard<std::mutex> hold(m_loadersLock);
    for (const auto& loader : m_loaders) loader->Wake();
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool VXPrintEngine::AsynchClear() {
  try {
    VXCriticalSectionLock hold(&m_queueLock);
    m_requests.clear();
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

size_t VXPrintEngine::GetQueuedRequestCount() {
  VXCriticalSectionLock hold(&m_queueLock);
  return m_requests.size();
}

bool VXPrintEngine::AsynchTake(SImageRequest& request) {
  VXCriticalSectionLock hold(&m_queueLock);
  if (m_requests.empty()) return false;
  // Last in, first out: with A, B and C queued, C is served first, so the latest wish does not
  // wait behind older ones.
  request = std::move(m_requests.back());
  m_requests.pop_back();
  return true;
}

UINT VXPrintEngine::LoaderCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // One processor is left free, but the count never falls below two: 8 processors give 7, while 1
  // or 2 give 2.
  return std::max<UINT>(2, info.dwNumberOfProcessors > 1 ? info.dwNumberOfProcessors - 1 : 1);
}

// The loaders start with the first request: an engine that only prints
// never needs them.
void VXPrintEngine::StartLoaders() {
  std::lock_guard<std::mutex> hold(m_loadersLock);
  if (m_loadersStopped || !m_loaders.empty()) return;
  for (UINT i = 0; i < LoaderCount(); ++i) {
    auto loader = std::make_unique<VXPrintEngineLoader>(this);
    if (loader->BeginInvoke(0, false)) m_loaders.push_back(std::move(loader));
  }
}

// The loaders are waited for without the lock held: a report under way may
// itself queue a request.
void VXPrintEngine::StopLoaders() {
  {
    // From here no load is reported, and the report under way has ended.
    std::lock_guard<std::mutex> reports(m_reportLock);
    // A handler of OnImageLoaded must not call StopLoaders: its thread already holds m_reportLock,
    // and would also be waiting for itself.
    m_loadersStopped = true;
  }
  std::vector<std::unique_ptr<VXPrintEngineLoader>> loaders;
  {
    std::lock_guard<std::mutex> hold(m_loadersLock);
    loaders.swap(m_loaders);
  }
  // All are told to stop before the first is waited for, so they wind up side by side. The objects
  // are destroyed only after the waits, when this list goes out of scope.
  for (const auto& loader : loaders) loader->Kill();
  for (const auto& loader : loaders) {
    loader->KillAndWait(INFINITE);
    loader->WaitForThreadEnd(INFINITE);
  }
}

void VXPrintEngine::ServeRequest(const SImageRequest& request) {
  auto image = std::make_shared<VXPIP>(m_log);
  const CString file = ResolveImageFile(request);
  const bool loaded = !file.IsEmpty() && LoadImageFile(file, request, *image);
  // Stored before the report, so that a handler of OnImageLoaded can already find the picture by
  // its key. A failed load is reported as well.
  if (request.Flags & SImageRequest::eFlagCache) ImageCacheSet(request.Key, loaded ? image : nullptr);
  std::lock_guard<std::mutex> reports(m_reportLock);
  if (!m_loadersStopped) OnImageLoaded(request.FileId, file, request.Cookie);
}

bool VXPrintEngine::IsMemoryLow() const {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // Low means more than 90 percent of the machine's memory in use, or a working set of this
  // process above 3 GiB. If both queries fail, memory counts as not low.
  if (GlobalMemoryStatusEx(&status) && status.dwMemoryLoad > 90) return true;
  PROCESS_MEMORY_COUNTERS counters{};
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) &&
         counters.WorkingSetSize > SIZE_T(0xC0000000);
}

// ---- loading

bool VXPrintEngine::LoadImage(const SImageRequest& request, VXPIP& image, bool asynchronous, UINT cookie) {
  CTZLogfileMethodTracker track(m_log, kEngineImagesTrackLevel, u"VXPrintEngine::LoadImage", __LINE__, RK_SOURCE_FILE);
  try {
    if (asynchronous) {
      // An asynchronous call answers only whether the request was queued and leaves image
      // untouched. The queued copy carries the cookie passed here, not the request's own.
      SImageRequest queued = request;
      queued.Cookie = cookie;
      queued.Image.reset();
      return AsynchAdd(queued);
    }
    const CString file = ResolveImageFile(request);
    return !file.IsEmpty() && LoadImageFile(file, request, image);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

CString VXPrintEngine::ResolveImageFile(const SImageRequest& request) {
  if (request.FileId == 0)
    return !request.Path.IsEmpty() && VXFileSystem::FileExistsStatic(request.Path) ? request.Path : CString();
  CRKEngine5* catalogue = Catalogue();
  if (!catalogue) return CString();
  UINT id = request.FileId;
  if (!(request.Flags & SImageRequest::eFlagFileAsGiven)) {
    // The print version is preferred, then the thumbnail version, then the file itself. This comes
    // before the eFlagOriginal test, so that flag gives the original of the related file unless
    // eFlagFileAsGiven is set too.
    UINT related = catalogue->RelationManager().GetVerbFile(id, eVerbPrint);
    if (!related) related = catalogue->RelationManager().GetVerbFile(id, eVerbThumbnail);
    if (related) id = related;
  }
  auto original = [&] {
    CRKURI location;
    return catalogue->GetFileURI(id, location) == 10001 ? CString(location.WindowsPath().c_str()) : CString();
  };
  if (request.Flags & SImageRequest::eFlagOriginal) return original();
  CRKCacheManager* cache = catalogue->CacheManager();
  if (!cache) return original();
  CString path;
  // A missing or older cache image is made first. If that fails the answer is empty, which callers
  // take as failure; only a file that needs no cache image falls back to its original here.
  switch (cache->CheckCacheImage(id, 0, false)) {
    case CRKCacheManager::eCacheImageCurrent: break;
    case CRKCacheManager::eCacheImageNotNeeded: return original();
    case CRKCacheManager::eCacheImageMissing:
    case CRKCacheManager::eCacheImageOlder:
      if (!cache->CreateCacheImage(id, false, nullptr, false, 0)) return CString();
      break;
    default: return CString();
  }
  return cache->GetCacheImageFileName(id, path, 0, false) ? path : CString();
}

bool VXPrintEngine::LoadImageFile(const CString& file, const SImageRequest& request, VXPIP& image) {
  CTZLogfileMethodTracker track(m_log, kEngineImagesTrackLevel, u"VXPrintEngine::LoadImage", __LINE__, RK_SOURCE_FILE);
  try {
    if (!image.Load(file, 0, request.LoadFlags)) {
      if (m_log)
        m_log->AddFormat(u"Failed to load file %s: %lu '%s'", 1, __LINE__, RK_SOURCE_FILE, ShownPath(file),
                         static_cast<DWORD>(image.GetLastError()), image.GetLastErrorMessage());
      return false;
    }
    const SPrintImageEffects& effects = request.Effects;
    if (image.BPP() < 24) image.IncreaseBPP(24);
    // Mirror and flip come before the rotation and so follow the picture's own axes; after a
    // quarter turn they would act on the other axis.
    if (effects.Mask & 0x10) image.Mirror();
    if (effects.Mask & 0x20) image.Flip();
    if (request.Scale != 1.0f) image.Resize(request.Scale * 100.0, VXPIP::eResampleSmooth, true);
    if (effects.Mask & SPrintImageEffects::eRotate) {
      if ((request.Flags & SImageRequest::eFlagPreview) && std::max(image.Width(), image.Height()) > 2000) {
        // A preview turns a reduced picture: turning is dear.
        const float side = std::max(EngineImagesPixels(request.BoxWidth, m_template ? m_template->Props.Unit : 0,
                                                       request.ResolutionX),
                                    EngineImagesPixels(request.BoxHeight, m_template ? m_template->Props.Unit : 0,
                                                       request.ResolutionY));
        // A 6000 x 4000 picture with a longer box side of 1500 pixels gives 0.25, so 1500 x 1000
        // is turned. A picture is never enlarged here.
        const double fit = side / std::max(image.Width(), image.Height());
        if (fit > 0.0 && fit < 1.0)
          image.Resize(std::max(1, static_cast<int>(image.Width() * fit)),
                       std::max(1, static_cast<int>(image.Height() * fit)), VXPIP::eResampleSmooth, true);
      }
      image.Rotate(effects.RotateAngle, true);
    }
    if (request.Flags & SImageRequest::eFlagPreCrop) PreCropImage(image, request);
    if ((request.Flags & SImageRequest::eFlagOutputProfile) && m_outputProfile.Size() != 0)
      image.ApplyICCProfile(m_outputProfile, VXPIP::eProfileIntentPerceptual, true, false);
    if ((effects.Mask & SPrintImageEffects::eHsvAdjust) && (effects.Hue || effects.Saturation || effects.Value))
      image.AdjustHSV(effects.Hue, effects.Saturation, effects.Value);
    // Blur and sharpening come after the pre-crop, so where one was made their radius counts in
    // pixels of the resized picture, not of the file.
    if ((effects.Mask & SPrintImageEffects::eBlur) && effects.BlurStrength >= 0.01) image.GaussianBlur(effects.BlurStrength);
    if (effects.Mask & SPrintImageEffects::eSharpen)
      image.UnsharpMask(effects.SharpenRadius, effects.SharpenPercent, effects.SharpenThreshold, effects.SharpenLabMode);
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool VXPrintEngine::PreCropImage(VXPIP& image, const SImageRequest& request) {
  const UINT fit = request.FitMode;
  if (EngineImagesAutoRotates(fit)) {
    const bool boxWide = request.BoxWidth > request.BoxHeight, boxTall = request.BoxHeight > request.BoxWidth;
    // A 400 x 600 picture for a box of 300 x 200 is turned to 600 x 400. A square box or a square
    // picture is left alone.
    if ((boxWide && image.Height() > image.Width()) || (boxTall && image.Width() > image.Height())) image.Rotate(-90.0, false);
  }
  const int unit = m_template ? m_template->Props.Unit : ePrintUnitPixel;
  const float cw = EngineImagesPixels(request.BoxWidth, unit, request.ResolutionX);
  const float ch = EngineImagesPixels(request.BoxHeight, unit, request.ResolutionY);
  const float w = static_cast<float>(std::max(1, image.Width())), h = static_cast<float>(std::max(1, image.Height()));
  float boxW = cw, boxH = ch;
  if (request.Flags & SImageRequest::eFlagDontGrow) {
    boxW = std::min(cw, w);
    boxH = std::min(ch, h);
  }
  float tw = 0.0f, th = 0.0f;
  // Modes 1 and 2 show the whole picture inside the box: 600 x 600 in 300 x 200 first gives 300 x
  // 300, which is too high, and so becomes 200 x 200.
  if (fit == 1 || fit == 2) {
    tw = boxW;
    th = h * tw / w;
    if (th >= boxH) {
      th = boxH;
      tw = w * th / h;
    }
  } else {
    // The other modes cover the box and let the rest hang over: 600 x 400 in 300 x 300 first gives
    // 300 x 200, which is too low, and so becomes 450 x 300.
    tw = boxW;
    th = tw / w * h;
    if (th < boxH) {
      th = boxH;
      tw = th / h * w;
    }
  }
  // Long strips reach this limit: 100 x 4000 covering a box of 1000 x 1000 would need 1000 x
  // 40000. The test stands before the resize, so that memory is never asked for.
  if (tw > kEngineImagesLargestPreCrop || th > kEngineImagesLargestPreCrop) return false;
  const float dx = cw - tw, dy = ch - th;
  float x = 0.0f, y = 0.0f;
  // Modes 30 to 38 place the picture as 20 to 28 do. A mode without a case keeps both offsets at
  // 0, the top left corner.
  switch (fit >= 30 ? fit - 10 : fit) {
    case 20: x = dx / 2; y = dy / 2; break;
    case 22: x = dx / 2; break;
    case 23: x = dx; break;
    case 24: y = dy; break;
    case 25: x = dx / 2; y = dy; break;
    case 26: x = dx; y = dy; break;
    case 27: y = dy / 2; break;
    case 28: x = dx; y = dy / 2; break;
    default: break;
  }
  const int left0 = static_cast<int>(x), top0 = static_cast<int>(y);
  const VXPIP::EResampleType resample =
      (request.Flags & SImageRequest::eFlagPreview) ? VXPIP::eResampleNearest : VXPIP::eResampleFinest;
  const int newW = static_cast<int>(tw + 0.5f), newH = static_cast<int>(th + 0.5f);
  if ((newW != image.Width() || newH != image.Height()) && !image.Resize(newW, newH, resample, true)) return false;
  if (image.Width() <= static_cast<int>(cw) && image.Height() <= static_cast<int>(ch)) return true;
  // An overhang makes the offset negative, and its size is where the cut begins: 450 wide in 300
  // with mode 20 gives x = -75, so columns 75 to 374 stay. A positive offset, from a picture
  // smaller than the box, cuts nothing on that side.
  const int left = std::max(-left0, 0), top = std::max(-top0, 0);
  const int cutW = std::max(0, std::min(static_cast<int>(cw), image.Width() - left));
  const int cutH = std::max(0, std::min(static_cast<int>(ch), image.Height() - top));
  VXPIP cut(m_log);
  if (!cut.Copy(image, CRect(left, top, left + cutW, top + cutH))) return false;
  // The picture is replaced only once the cut has worked; if the copy fails, the caller keeps it
  // resized but uncut.
  image.Swap(cut);
  return true;
}
