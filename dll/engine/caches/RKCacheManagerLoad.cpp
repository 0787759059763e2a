// Loading a file's preview: found in the cache folder or the temporary
// folder, created when the caller allows it, and loaded on one of the
// manager's loader threads, synchronously or with a message at the end.
#include <algorithm>
#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/caches/RKCacheManagerDelegates.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKRelationManager.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Picks the picture to show for a file and hands it to one of a few loader threads. GetCacheImage
// chooses the path and may create the preview on the calling thread; LoadCacheImage fills an idle
// loader's fields under m_dispatchLock and signals its request event; the loader's Invoke then
// runs Load and LoadInto. A synchronous caller waits for the done event and swaps the image out,
// while an asynchronous one is told through its record's event and a window message. The
// manual-reset events and the m_reserved flag decide who may touch a loader's fields, so their
// order matters throughout.
constexpr const char16_t* kCacheLoadSource = u"RKCacheManager";
constexpr DWORD kCacheLoadSuccess = 10001;
constexpr DWORD kCacheLoadDispatchRetryMs = 200;
constexpr DWORD kCacheLoadDispatchLimitMs = 10000;
constexpr int kCacheLoadRetries = 10;
constexpr DWORD kCacheLoadRetryMs = 200;
constexpr DWORD kCacheLoadDefaultLimit = 800;
constexpr LONG kCacheLoadMaxSide = 32767;

bool CacheLoadSignalled(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

}  // namespace

// Verb 0 means the file itself. For another verb the related file's id is used if the relation
// manager gives one, otherwise the file's own id stands.
UINT CRKCacheManager::FileOrStandIn(UINT fileId, UINT verb) const {
  if (verb == 0 || !m_engine) return fileId;
  const UINT standIn = m_engine->RelationManager().GetVerbFile(fileId, static_cast<EVerb>(verb));
  return standIn ? standIn : fileId;
}

// Sharpening grows with the reduction when bit 1 of Flags is set. From 4000 x 3000 down to 800 x
// 600 the factor is 7000 / 1400 = 5, so an amount of 20 becomes 100, and 60 would be 300 and is
// held at 255. The factor never drops below 0.1, and a size of zero counts as 1 to avoid dividing
// by zero.
BYTE CRKCacheManager::ScaledSharpenAmount(const SSharpenParams& sharpen, LONG fullWidth, LONG fullHeight, LONG width,
                                          LONG height) {
  if (!(sharpen.Flags & 1) || sharpen.Amount == 0) return sharpen.Amount;
  const double factor = std::max(0.1, static_cast<double>(fullWidth + fullHeight) /
                                          static_cast<double>(std::max<LONG>(width + height, 1)));
  const double amount = static_cast<double>(sharpen.Amount) * factor;
  return amount >= 255.0 ? BYTE(255) : static_cast<BYTE>(amount);
}

// The path is filled in even when the answer is false, so the caller learns where the preview
// would be.
bool CRKCacheManager::GetCacheImageFileName(UINT fileId, CString& path, UINT verb, bool temporary) const {
  try {
    path = GetFileName(FileOrStandIn(fileId, verb), temporary);
    return VXFileSystem::FileExistsStatic(path);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kCacheLoadSource);
    return false;
  }
}

bool CRKCacheManager::ImportCacheImage(const CString& imagePath, UINT fileId, UINT verb) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::ImportCacheImage", __LINE__, kCacheLoadSource);
  if (!IsOpen()) return false;
  try {
    const UINT file = FileOrStandIn(fileId, verb);
    if (!CheckCreateFolder(GetFileFolder(file, false))) return false;
    const bool copied = VXFileSystem::CopyFileW(imagePath, GetFileName(file, false), false, false);
    if (copied) {
      m_statsDirty = true;
      // Tells an open listing about the new file, which it would otherwise report as absent.
      NoteCacheImage(file, true);
    }
    return copied;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kCacheLoadSource);
    return false;
  }
}

bool CRKCacheManager::GetCacheImage(UINT fileId, VXPIP* image, DWORD flags, HMONITOR__* monitor, const CSize& size,
                                    SAsynchInfo* record, DWORD userValue, UINT verb, const SSharpenParams* sharpen) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::GetCacheImage", __LINE__, kCacheLoadSource);
  if (!IsOpen()) return false;
  try {
    m_engine->EQAdd(kEventGroup, eEventBusy, 0, 0, nullptr, nullptr, 0);
    const UINT source = FileOrStandIn(fileId, verb);
    // A JPEG file can serve as its own preview, unless the caller asks for the real one or the
    // file is offline. In those cases the search goes on to the stored previews.
    if (IsJPEG(source) && !(flags & eFlagUsePreviewOfJPEG) && m_engine->IsFileOnline(source)) {
      CRKURI location;
      if (m_engine->Catalog().GetFileURI(source, location) != kCacheLoadSuccess) return false;
      return LoadCacheImage(CString(location.WindowsPath().c_str()), fileId, source, image, flags, size, monitor,
                            record, sharpen);
    }
    const CString cached = GetFileName(source, false);
    if (VXFileSystem::FileExistsStatic(cached))
      return LoadCacheImage(cached, fileId, source, image, flags, size, monitor, record, sharpen);
    const CString temporary = GetFileName(source, true);
    if (VXFileSystem::FileExistsStatic(temporary))
      return LoadCacheImage(temporary, fileId, source, image, flags, size, monitor, record, sharpen);
    // A temporary preview takes precedence over a permanent one when both could be created.
    // Creation runs here, before any loader is involved, so even an asynchronous request blocks
    // for that long.
    if (flags & eFlagCreateTemporary)
      return CreateCacheImage(source, true, nullptr, false, userValue) &&
             LoadCacheImage(temporary, fileId, source, image, flags, size, monitor, record, sharpen);
    // The flag only prevents making a new permanent preview; one already in the cache folder was
    // loaded above.
    if (!(flags & eFlagNoCacheFolder) && m_engine->IsFileOnline(source))
      return CreateCacheImage(source, false, nullptr, false, userValue) &&
             LoadCacheImage(cached, fileId, source, image, flags, size, monitor, record, sharpen);
    return false;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kCacheLoadSource);
    return false;
  }
}

bool CRKCacheManager::LoadCacheImage(const CString& path, UINT fileId, UINT sourceId, VXPIP* image, DWORD flags,
                                     const CSize& size, HMONITOR__* monitor, SAsynchInfo* record,
                                     const SSharpenParams* sharpen) {
  CTZLLogfile* log = m_engine ? m_engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKCacheManager::LoadCacheImage", __LINE__, kCacheLoadSource);
  if (!image) return false;
  // Without a record there is nothing to report the end through, so such a request is treated as
  // synchronous.
  const bool asynch = (flags & eFlagAsynch) && record;
  CRKCacheManagerLoaderDelegate* loader = nullptr;
  {
    // Held from the search until the request is signalled, so that two callers can't choose the
    // same loader. Callers also queue here while one of them waits for a loader to become idle.
    VXCriticalSectionLock dispatch(&m_dispatchLock, true);
    if (m_loaderCount == 0) return false;
    if (record) {
      // The loader still working for this tag holds the record it fills, so
      // it is told to stop before that record's lock is taken.
      const DWORD tag = record->Tag;
      for (UINT i = 0; tag != 0 && i < m_loaderCount && !loader; ++i) {
        CRKCacheManagerLoaderDelegate* candidate = m_loaders[i].get();
        // Tag 0 marks a loader without a tagged request. A loader reserved by a synchronous caller
        // is left alone, because its image has yet to be fetched.
        if (!candidate || candidate->m_tag != tag || candidate->m_reserved) continue;
        ::SetEvent(candidate->m_cancel);
        ::WaitForSingleObject(candidate->m_done, INFINITE);
        candidate->m_tag = 0;
        loader = candidate;
      }
    }
    for (DWORD waited = 0; !loader;) {
      for (UINT i = 0; i < m_loaderCount && !loader; ++i)
        if (m_loaders[i] && m_loaders[i]->Idle()) loader = m_loaders[i].get();
      if (loader) break;
      // Checked before each sleep of 200 ms: the call gives up once waited has reached 10200,
      // after 51 sleeps or about ten seconds.
      if (waited > kCacheLoadDispatchLimitMs) return false;
      ::Sleep(kCacheLoadDispatchRetryMs);
      waited += kCacheLoadDispatchRetryMs;
    }
    // The asynchronous flag is removed for synchronous requests, because Load reads this field to
    // decide whether to use the record's image and post a message.
    loader->m_flags = asynch ? flags : (flags & ~DWORD(eFlagAsynch));
    loader->m_record = record;
    loader->m_fileId = fileId;
    loader->m_sourceId = sourceId;
    loader->m_tag = 0;
    loader->m_callerValue = 0;
    loader->m_path = path;
    loader->m_width = size.cx;
    loader->m_height = size.cy;
    loader->m_monitor = monitor;
    // Copied into the loader, so the caller's parameters need not outlive an asynchronous load.
    // Without any, the manager's own settings apply.
    loader->m_sharpen = sharpen ? *sharpen : m_sharpen;
    // A synchronous caller takes the image out after the load: until then
    // the loader is not handed to anyone else.
    loader->m_reserved = !asynch;
    if (record) {
      VXCriticalSectionLock recordLock(&record->Lock, true);
      record->ProfileApplied = 0;
      ::SetEvent(record->Done);
      if (asynch) {
        // Only asynchronous loads carry a tag, so only they can be cancelled by a later request
        // for the same record.
        loader->m_tag = record->Tag;
        loader->m_callerValue = record->CallerValue;
      }
    }
    ::ResetEvent(loader->m_cancel);
    ::ResetEvent(loader->m_done);
    loader->m_endSignal = record ? record->Done : nullptr;
    ::SetEvent(loader->m_request);
  }
  if (log) log->AddFormat(u"    CM Load Begin [%lu] from %s", 10, __LINE__, kCacheLoadSource, ULONG(fileId), path);
  if (asynch) return true;
  ::WaitForSingleObject(loader->m_done, INFINITE);
  // The outcome is read and the image taken while the loader is still reserved. Clearing
  // m_reserved must come last: from then on another request may overwrite all of it. After a
  // failed load the caller's image is left as it was.
  const bool result = loader->m_result;
  const bool aborted = loader->m_aborted;
  if (result) image->Swap(loader->m_image);
  loader->m_image.Unload();
  loader->m_reserved = false;
  if (log)
    log->AddFormat(u"    CM Load End(synch) with %ld. Aborted: %d", 10, __LINE__, kCacheLoadSource, LONG(result ? 1 : 0),
                   int(aborted ? 1 : 0));
  return result;
}

// ---- the loader thread

CRKCacheManagerLoaderDelegate::CRKCacheManagerLoaderDelegate(CRKCacheManager* manager)
    : VXDelegate(u"CRKCacheManagerLoaderDelegate"),
      m_request(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_done(::CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_cancel(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_image(manager->m_engine ? manager->m_engine->LogFile() : nullptr),
      m_manager(manager) {}

// The thread must have ended by now, since Invoke waits on these handles.
CRKCacheManagerLoaderDelegate::~CRKCacheManagerLoaderDelegate() {
  for (HANDLE event : {m_request, m_done, m_cancel})
    if (event) ::CloseHandle(event);
}

// Both conditions are needed: the done event is set before a synchronous caller has taken the
// image. A new loader starts with that event set and so counts as idle.
bool CRKCacheManagerLoaderDelegate::Idle() const { return !m_reserved && CacheLoadSignalled(m_done); }

// Runs during operations on the target image, with the loader as the user value. Once a cancel is
// signalled it returns false and records the abort, which Load turns into a failed result whatever
// the operation reports.
bool CRKCacheManagerLoaderDelegate::OpCallback(ULONG_PTR user, int, int) {
  auto* self = reinterpret_cast<CRKCacheManagerLoaderDelegate*>(user);
  if (!CacheLoadSignalled(self->m_cancel)) return true;
  self->m_aborted = true;
  return false;
}

DWORD CRKCacheManagerLoaderDelegate::Invoke() {
  // The kill event comes first because the wait reports the lowest signalled index, so ending the
  // thread wins over a waiting request.
  const HANDLE waits[2] = {KillEvent(), m_request};
  for (;;) {
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1 || IsKilled()) break;
    Load();
  }
  // Done on the loader's own thread, because the plug-in manager is given the current thread's id.
  if (VXPlugInManager* plugIns = m_manager->m_engine ? m_manager->m_engine->PlugInManager() : nullptr)
    plugIns->SignOffThread(::GetCurrentThreadId());
  return 0;
}

void CRKCacheManagerLoaderDelegate::Load() {
  // The request's fields may be refilled as soon as the done event is set,
  // so what the end needs is taken now.
  CRKCacheManager::SAsynchInfo* const record = m_record;
  const bool asynch = (m_flags & CRKCacheManager::eFlagAsynch) && record;
  const HANDLE endSignal = m_endSignal;
  ::ResetEvent(m_done);
  m_result = false;
  m_aborted = false;
  // An asynchronous load writes straight into the record's image if it has one; otherwise the
  // loader's own image is used, which is where a synchronous caller fetches it.
  VXPIP& target = asynch && record->Image ? *record->Image : m_image;
  // A pointer, so that the lock outlives the block that takes it and can be released before the
  // message is posted.
  std::unique_ptr<VXCriticalSectionLock> recordLock;
  if (asynch) {
    ::ResetEvent(record->Done);
    recordLock = std::make_unique<VXCriticalSectionLock>(&record->Lock, true);
    record->ProfileApplied = 0;
    record->Sharpened = 0;
    record->ProfileMs = 0;
    record->SharpenMs = 0;
  }
  target.SetOpCallback(&CRKCacheManagerLoaderDelegate::OpCallback, reinterpret_cast<ULONG_PTR>(this));
  // Clears whatever an earlier load left, also when this one goes into the record's image.
  m_image.Unload();
  try {
    m_result = LoadInto(target, record);
  } catch (...) {
    m_result = false;
    if (CRKEngine5* engine = m_manager->m_engine) engine->LogFile()->AddCurrentException(__LINE__, kCacheLoadSource);
  }
  // The record's image belongs to the caller and may be used after this load, when it must no
  // longer call back into the loader.
  target.SetOpCallback(nullptr, 0);
  if (m_aborted) m_result = false;
  // Kept in a local because the next request may reset m_result once the done event is set. For
  // the same reason the request event is reset first: in the other order a new request could be
  // signalled and then wiped out, and its caller would wait forever.
  const bool failed = !m_result;
  ::ResetEvent(m_request);
  ::SetEvent(m_done);
  ::ResetEvent(m_cancel);
  if (endSignal) ::SetEvent(endSignal);
  if (asynch) {
    // The record is read under its lock, which is released before posting so that the receiving
    // window can take it at once. The message carries 1 for failure and the record's address, so
    // the record must live until the message has been handled.
    const HWND window = record->Window;
    recordLock.reset();
    if (window) ::PostMessageW(window, CRKCacheManager::REG_MSG(), failed ? 1 : 0, reinterpret_cast<LPARAM>(record));
  }
}

bool CRKCacheManagerLoaderDelegate::LoadInto(VXPIP& target, CRKCacheManager::SAsynchInfo* record) {
  CRKEngine5* engine = m_manager->m_engine;
  if (!engine) return false;
  // The loader's own image was already unloaded by Load.
  if (&target != &m_image) target.Unload();
  CRKFileTransform5 transforms;
  const bool transformed =
      engine->GetFileTransforms(m_sourceId ? m_sourceId : m_fileId, &transforms) == kCacheLoadSuccess;
  const bool sized = m_width > 0 || m_height > 0;
  // The sides are passed on as short values below, which can hold at most 32767.
  LONG width = std::clamp<LONG>(m_width, 0, kCacheLoadMaxSide);
  LONG height = std::clamp<LONG>(m_height, 0, kCacheLoadMaxSide);
  if (sized && transformed) {
    // A crop changes the frame: the box applies to what is left of it.
    CRKFileTransform5::TransformList::const_iterator crop;
    // Loads at full size when a crop is active. Take a 4000 x 3000 picture cropped to 800 x 600
    // for a 400 x 400 box: loading it at 400 x 300 would leave only 80 x 60 after the crop,
    // whereas cropping first allows a fit to 400 x 300.
    if (transforms.GetCrop(crop) && crop->IsEnabled()) width = height = 0;
  }
  if (CacheLoadSignalled(m_cancel)) {
    m_aborted = true;
    return false;
  }
  bool loaded = false;
  // Makes up to 11 attempts with 10 pauses of 200 ms between them, so a file that can't be read
  // costs about two seconds in pauses.
  for (int retry = 0;; ++retry) {
    loaded = target.LoadThumbnail(m_path, static_cast<short>(width), static_cast<short>(height), VXPIP::eResampleFinest);
    if (loaded || m_aborted || retry >= kCacheLoadRetries) break;
    // Pauses on the cancel event instead of sleeping, so that a cancel ends the wait at once.
    if (::WaitForSingleObject(m_cancel, kCacheLoadRetryMs) == WAIT_OBJECT_0) {
      m_aborted = true;
      break;
    }
  }
  if (!loaded || m_aborted) return false;
  // Comes before the fitting below, because transforms can change the picture's dimensions.
  if (transformed) transforms.Apply(target);
  // A side of 0 is unrestricted and contributes a scale of 1, so the picture is never enlarged. A
  // width of 400 and a height of 0 turn 1600 x 1200 into 400 x 300.
  if (sized && (target.Width() > m_width || target.Height() > m_height)) {
    // Fitted into the box, so that the picture keeps its proportions.
    const double scale = std::min(m_width > 0 ? double(m_width) / target.Width() : 1.0,
                                  m_height > 0 ? double(m_height) / target.Height() : 1.0);
    target.Resize(std::max(1, int(target.Width() * scale + 0.5)), std::max(1, int(target.Height() * scale + 0.5)),
                  VXPIP::eResampleFinest, true);
  }
  const DWORD limit = record ? record->SizeLimit : kCacheLoadDefaultLimit;
  // Both sides must be within the limit. It governs only the "WithinLimit" flags; the plain flags
  // request the step at any size.
  const bool fits = DWORD(target.Width()) <= limit && DWORD(target.Height()) <= limit;
  if (!CacheLoadSignalled(m_cancel) &&
      ((m_flags & CRKCacheManager::eFlagProfile) || ((m_flags & CRKCacheManager::eFlagProfileWithinLimit) && fits))) {
    if (record) record->ProfileApplied = 1;
    const ULONGLONG began = engine->GetTickCount64();
    VXBlob profile;
    if (VXPIP::GetDisplayProfile(m_monitor, profile))
      target.ApplyICCProfile(profile, static_cast<VXPIP::EProfileIntentType>(0), true, !fits);
    if (record) record->ProfileMs = static_cast<DWORD>(engine->GetTickCount64() - began);
  }
  if (!CacheLoadSignalled(m_cancel) &&
      ((m_flags & CRKCacheManager::eFlagSharpen) || ((m_flags & CRKCacheManager::eFlagSharpenWithinLimit) && fits))) {
    if (record) record->Sharpened = 1;
    const ULONGLONG began = engine->GetTickCount64();
    const LONG fullWidth = static_cast<LONG>(target.ImageInfo().m_nOriginalWidth);
    const LONG fullHeight = static_cast<LONG>(target.ImageInfo().m_nOriginalHeight);
    // An original size of zero is unknown and counts as not reduced.
    const bool reduced = fullWidth != 0 && fullHeight != 0 && (fullWidth != target.Width() || fullHeight != target.Height());
    BYTE amount = 0;
    // A reduced picture gets the scaled amount. One at its original size gets the plain amount,
    // unless bit 2 of Flags is set, which leaves it at 0 and so unsharpened.
    if (reduced)
      amount = CRKCacheManager::ScaledSharpenAmount(m_sharpen, fullWidth, fullHeight, target.Width(), target.Height());
    else if (!(m_sharpen.Flags & 2))
      amount = m_sharpen.Amount;
    if (amount > 0) target.UnsharpMask(m_sharpen.Radius, amount, m_sharpen.Threshold, false);
    if (record) record->SharpenMs = static_cast<DWORD>(engine->GetTickCount64() - began);
  }
  // The callback can also record an abort during the transforms, resizing or sharpening, after the
  // image was loaded.
  return !m_aborted;
}
