// The image cache's making of images: the look-up cache, the checks whether
// an image on disk is current, the load of the source picture and the save
// that replaces an image whole. Layout, sizes and counters are in
// RKWSImageCache.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPIFileFormat.h"
#include "plugincore/VXPlugInManager.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/MulDiv.h"
#include "win32/Sync.h"
#include "win32/TimeZone.h"

namespace {

// Makes the cache images and decides which of those on disk may stay. A call asks the look-up
// cache first; after a miss OpenCall gathers the proxy, its record and its location in one
// SCreateCall, and MakeSize then handles one size after another: it names the target, keeps a
// current image, or loads, scales and saves a new one. The source picture is loaded at most once
// per call and shared by its sizes through that struct. Locks cover only the access to a map or a
// counter, not the work on disk. Exceptions are logged and become a result of false.
constexpr DWORD kImageCreateEngineOk = 10001;
// Failed sources diagnosed per start unless the log is verbose.
constexpr UINT kMaxLoadDiagnoses = 20;
// Pauses between the sizes of an every-size call, so that a background fill
// leaves the disk and the processors to the request threads in between.
constexpr DWORD kImageCreateSizePause = 20;
constexpr int kImageCreateJpegQuality = 80;
constexpr double kImageCreateSharpening = 75.0;
// An image's access time is renewed when handed out at most this often
// (100 ns units: one day); the purge counts in days and months.
constexpr ULONGLONG kImageCreateAccessRenewal = 864000000000ULL;

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
ULONGLONG ImageCreateTicks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A file time (UTC, 100 ns since 1601) as an OLE date, to the tick: an image
// made within the second its source was recorded must not count as older.
DATE ImageCreateFileTimeToDate(const FILETIME& time) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // 109205 days lie between 1601-01-01 and 1899-12-30.
  return static_cast<double>(ticks) / 864000000000.0 - 109205.0;
}

// The file's last-write time (UTC); false when the system does not give it.
bool ImageCreateWrittenAt(const CString& path, DATE& written) {
  FILETIME creation{}, access{}, write{};
  // On failure the output keeps its value; the callers start with 0.
  if (!VXFileSystem::GetFileTime(path, creation, access, write)) return false;
  written = ImageCreateFileTimeToDate(write);
  return true;
}

// The line is a parameter so that the log names the caller's place and not this one.
void ImageCreateWarning(CTZLLogfile* log, const CString& text, int line) {
  if (log) log->AddWarning(text.GetString(), 0, line, RK_SOURCE_FILE);
}

// True also when there is nothing to apply or the transforms cannot be read; the picture then
// stays unturned, in line with SwapsSides, which reports no swap in that case. Only a failed Apply
// gives false.
bool ImageCreateApplyTransforms(CRKEngine5* engine, UINT file, VXPIP& image) {
  CRKFileTransform5 transforms;
  if (engine->GetFileTransforms(file, &transforms) != kImageCreateEngineOk || !transforms.HasEnabled()) return true;
  return transforms.Apply(image);
}

}  // namespace

// What one call of CreateImages works on.
struct CRKWSImageCache::SCreateCall {
  SCreateCall(UINT fileId, bool forced, LONG wanted, CString* target, CTZLLogfile* log)
      : file(fileId), force(forced), size(wanted), path(target), original(log) {}

  UINT file = 0;
  // Set by OpenCall. File names, thumbnail and source picture belong to the proxy, while the
  // look-up cache and the ignored set go by the requested file.
  UINT proxy = 0;
  bool force = false;
  LONG size = 0;  // -1: every configured size
  CString* path = nullptr;
  CRKCatFile5 record;
  CRKURI location;
  CString source;
  bool filtered = false;  // excluded extension or too big: thumbnail only
  VXPIP original;         // loaded once per call, for every size
  // Fetched by CacheTarget for size 0 and decoded by TakeWorkingImage, which therefore has to run
  // after it.
  CRKThumb thumb;
  UINT checked = 0;
  UINT created = 0;
  // Stays false when no size was kept or saved, for instance when the wanted size is not
  // configured.
  bool result = false;
};

// Only the Size member is passed on and the type is not read, so a thumbnail has to come with Size
// 0. A Size of -1 would ask for every size.
bool CRKWSImageCache::CreateImage(UINT file, const SImageSize& size, bool force, CString* path) {
  return CreateImages(file, force, size.Size, path, nullptr);
}

bool CRKWSImageCache::GetCachedImage(UINT file, const SImageSize& size, bool create, CString& path) {
  path.Empty();
  // The value 0 stands for the thumbnail. Full, box and short-edge requests, and a long edge of 0
  // or less, have no cache file and end with false.
  LONG edge = 0;
  if (size.Type == SImageSize::eLongEdge && size.Size > 0)
    edge = size.Size;
  else if (size.Type != SImageSize::eThumbnail)
    return false;
  // No nearby size stands in: with 0, 400 and 800 in the list a long edge of 500 gives false.
  if (std::find(m_sizes.begin(), m_sizes.end(), edge) == m_sizes.end()) return false;
  SImageSize wanted = size;
  // A thumbnail request may carry another Size; since CreateImage goes by Size alone, it has to
  // become 0 here.
  wanted.Size = edge;
  if (create) return CreateImage(file, wanted, false, &path);
  CTZLLogfile* log = Owner->LogFile();
  try {
    CString present;
    if (FindLookup(file, edge, present)) {
      NoteHandedOut(present);
      CountHit();
      path = present;
      return true;
    }
    // Only looked for: an image that is missing or no longer current is
    // left to the caller's choice of making it.
    SCreateCall call(file, false, edge, nullptr, log);
    CString target;
    int format = 0;
    // OpenCall comes first, as CacheTarget needs the proxy and the source path it fills in. For a
    // filtered file and a long edge it returns false, so an image still on disk is not handed out.
    if (!OpenCall(call) || !CacheTarget(call, edge, target, format)) return false;
    // KeepExisting also enters the image in the look-up cache, counts the hit and renews the
    // access time, so none of this is repeated here.
    if (!VXFileSystem::FileExistsStatic(target) || !KeepExisting(call, edge, target)) return false;
    path = target;
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

void CRKWSImageCache::NoteHandedOut(const CString& path) {
  FILETIME creation{}, access{}, write{}, now{};
  GetSystemTimeAsFileTime(&now);
  // An image accessed 20 hours ago is left alone, one accessed 25 hours ago is renewed. Adding the
  // day to the access time, rather than subtracting it from now, avoids an unsigned wrap when the
  // access time lies in the future.
  if (VXFileSystem::GetFileTime(path, creation, access, write) &&
      ImageCreateTicks(access) + kImageCreateAccessRenewal > ImageCreateTicks(now))
    return;
  // Asks for the right to change attributes only and shares everything, so that readers and the
  // rename of a new image over this one can go on meanwhile.
  HANDLE handle = ::CreateFileW(path.GetString(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  // The image can be handed out all the same; it merely keeps its old access time.
  if (handle == INVALID_HANDLE_VALUE) return;
  // The write time stays: it tells whether the image is current.
  ::SetFileTime(handle, nullptr, &now, nullptr);
  ::CloseHandle(handle);
}

bool CRKWSImageCache::CreateImages(UINT file, bool force, LONG size, CString* path, HANDLE stop) {
  CTZLLogfile* log = Owner->LogFile();
  try {
    // A forced request renews the image whether or not it is known as present.
    if (size != -1 && !force) {
      CString present;
      if (FindLookup(file, size, present)) {
        NoteHandedOut(present);
        if (path) *path = present;
        // Not done by CountHit, because a look-up answer also counts as a checked file. The lock
        // is taken after NoteHandedOut has finished its work on the disk.
        VXCriticalSectionLock lock(&m_statisticsLock);
        ++m_counters.hits;
        ++m_counters.filesChecked;
        return true;
      }
    }
    // A forced call tries an ignored file again.
    if (!force && IsIgnored(file)) return false;
    const ULONGLONG began = GetTickCount64();
    SCreateCall call(file, force, size, path, log);
    if (!OpenCall(call)) return false;
    bool first = true;
    for (const LONG value : m_sizes) {
      if (size != -1 && value != size) continue;
      // Reached in calls for every size: a filtered file still gets its thumbnail, which comes
      // from the catalogue and not from the source.
      if (value > 0 && call.filtered) continue;
      // The timeout of 0 only polls the event. A size already begun is finished first.
      if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return true;
      // Pauses only between sizes that are worked on: three sizes mean two pauses, and a call for
      // one size has none.
      if (!first) Sleep(kImageCreateSizePause);
      first = false;
      // MakeSize returns false when going on is pointless, as with an unreadable source. A call
      // for one size ends after its match.
      if (!MakeSize(call, value) || size != -1) break;
    }
    AddCall(call.checked, call.created, GetTickCount64() - began);
    return call.result;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// Fills in what does not depend on the size. False when the catalogue gives no record or location
// for the proxy, or when the filter rules out the one long edge wanted.
bool CRKWSImageCache::OpenCall(SCreateCall& call) {
  CRKEngine5* engine = Owner->Engine();
  call.proxy = ResolveProxy(call.file);
  if (engine->GetFile(call.proxy, &call.record) != kImageCreateEngineOk ||
      engine->GetFileURI(call.proxy, call.location) != kImageCreateEngineOk)
    return false;
  call.source = CString(call.location.WindowsPath().c_str());
  CString extension = VXFileSystem::GetExtFromFileName(call.source);
  extension.MakeUpper();
  const bool excluded = !m_excludedExtensions.empty() && m_excludedExtensions.count(extension) != 0;
  const LONG maxSize = Owner->Settings().CacheMaxSize;
  const ULONGLONG bytes = call.record.Properties().Size;
  // The shift gives whole megabytes, rounded down: with a limit of 100, a file of 100.9 MB passes
  // and one of 101 MB does not. A limit of 0 means none.
  const bool tooBig = maxSize != 0 && (bytes >> 20) > static_cast<ULONGLONG>(maxSize);
  call.filtered = excluded || tooBig;
  // Calls for the thumbnail or for every size go on; CreateImages leaves out the long edges for
  // them.
  if (call.size > 0 && call.filtered) {
    if (CTZLLogfile* log = Owner->LogFile())
      log->AddFormat(u"Skipping cache image generationn for [%lu] (proxy [%lu]) because of size or extension filter.",
                     10, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(call.file), static_cast<ULONG>(call.proxy));
    return false;
  }
  return true;
}

// The return value tells the loop whether to go on with the next size, while the result member of
// the call tells whether the image is there. The two can differ.
bool CRKWSImageCache::MakeSize(SCreateCall& call, LONG size) {
  CString path;
  int format = 0;
  // Only a missing thumbnail leads here, and the long edges can still be made without it.
  if (!CacheTarget(call, size, path, format)) return true;
  // Filled before the image exists, so the caller may use the path only when the call returns
  // true.
  if (call.path) *call.path = path;
  ++call.checked;
  // A forced call renews the image in place: deleting it first would leave
  // the readers of the moment without one.
  const bool existed = VXFileSystem::FileExistsStatic(path);
  if (existed && !call.force && KeepExisting(call, size, path)) return true;
  // Counted when the work begins, so an attempt that fails below is included.
  ++call.created;
  const CString folder = VXFileSystem::GetPathFromFileName(path);
  if (!EnsureFolder(folder)) {
    if (CTZLLogfile* log = Owner->LogFile())
      log->AddError((CString(u"Failed to create folder '") + folder + u"'").GetString(), __LINE__, RK_SOURCE_FILE);
    call.result = false;
    return false;
  }
  // Happens at the first long edge that needs making; a call whose images are all current never
  // loads the source.
  if (size > 0 && !call.original.HasImage()) {
    // Passes the size of the call, not the one at hand: with 400 and 1600 configured, a call for
    // every size loads for 1600 even while 400 is made, so that one load serves both.
    if (!LoadOriginalImage(call.proxy, call.location, call.size, call.original)) {
      // Spares later unforced calls another load of this source until the set is reset at Start.
      Ignore(call.file);
      call.result = false;
      return false;
    }
  }
  VXPIP work(Owner->LogFile());
  if (!TakeWorkingImage(call, size, work)) {
    call.result = false;
    // Such a failure concerns this size alone, so a call for every size goes on.
    return call.size == -1;
  }
  call.result = ScaleAndSave(call, size, work, path, format, existed);
  return true;
}

bool CRKWSImageCache::CacheTarget(SCreateCall& call, LONG size, CString& path, int& format) {
  SImageSize record;
  CString extension;
  if (size == 0) {
    // The thumbnail stays in the call, so that the format chosen here and the picture decoded
    // later come from the same fetch.
    if (Owner->Engine()->GetThumb(call.proxy, call.thumb) != kImageCreateEngineOk) return false;
    record.Type = SImageSize::eThumbnail;
    const bool png = call.thumb.Format() == CRKThumb::eFormatPNG;
    format = png ? eFormatPNG : eFormatJPEG;
    extension = png ? u".png" : u".jpg";
  } else {
    record.Type = SImageSize::eLongEdge;
    record.Size = size;
    // The source's extension decides, not its content: file 12345 from a .psd at 800 becomes
    // 12345_l800.png.
    GetCacheFormat(call.proxy, VXFileSystem::GetExtFromFileName(call.source), format, extension);
  }
  path = GetCacheFileName(call.proxy, record, extension);
  return true;
}

// True means the image stays, which includes an outdated one whose source is off-line. False sends
// MakeSize on to make a new one.
bool CRKWSImageCache::KeepExisting(SCreateCall& call, LONG size, const CString& path) {
  CTZLLogfile* log = Owner->LogFile();
  DATE written = 0;
  bool outdated = false;
  // Without a write time the image counts as current for now. It is entered with time 0, so the
  // next FindLookup sees a record with an ordinary date as newer and the image is examined again.
  if (!ImageCreateWrittenAt(path, written))
    ImageCreateWarning(log, u"Failed to get file times from OS.", __LINE__);
  else
    outdated = ChangedSince(call.record, written);
  if (outdated) {
    // An old image is given up only when a new one can be made from the source.
    if (Owner->Engine()->IsFileOnline(call.proxy)) return false;
    if (log)
      log->AddFormat(u"Original image [%lu] is off-line. Cannot update cache image.", 10, __LINE__, RK_SOURCE_FILE,
                     static_cast<ULONG>(call.proxy));
  } else {
    if (log)
      log->AddFormat(u"Cache image [%lu] is current.", 50, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(call.proxy));
    // A call for every size leaves the access time alone; renewing it would make images nobody
    // asked for look used to the purge.
    if (call.size != -1) {
      NoteDimensions(call, size, path);
      NoteHandedOut(path);
    }
    CountHit();
  }
  // An outdated image enters with its true write time. The next FindLookup therefore drops it and
  // comes back here, where it is renewed once the source is on-line.
  EnterLookup(call.file, size, {path, call.proxy, written});
  call.result = true;
  return true;
}

bool CRKWSImageCache::TakeWorkingImage(SCreateCall& call, LONG size, VXPIP& work) {
  // ScaleAndSave changes the picture in place. In a call for every size, scaling the loaded one to
  // 400 would leave only 400 pixels for the 800 image, hence the copy; Swap saves it when no other
  // size follows.
  if (size > 0) {
    // A call for one size needs the loaded picture no more.
    return call.size > 0 ? work.Swap(call.original) : work.Copy(call.original);
  }
  CRKEngine5* engine = Owner->Engine();
  // The stored thumbnail gets its transforms here, while a source picture has received them in
  // LoadOriginalImage.
  return call.thumb.GetPIP(engine, work) && ImageCreateApplyTransforms(engine, call.file, work);
}

bool CRKWSImageCache::ScaleAndSave(SCreateCall& call, LONG size, VXPIP& work, const CString& path, int format,
                                   bool existed) {
  CTZLLogfile* log = Owner->LogFile();
  const int width = work.Width(), height = work.Height();
  if (work.HasImage() && size > 0) {
    bool resized = false;
    // 4000 x 3000 at 800 becomes 800 x 600, and 3000 x 4000 becomes 600 x 800. A square picture
    // takes the second branch. One that is small enough already is neither scaled nor sharpened.
    if (width > height && width > size)
      resized = work.Resize(size, MulDiv(size, height, width), VXPIP::eResampleFinest, true);
    else if (width <= height && height > size)
      resized = work.Resize(MulDiv(size, width, height), size, VXPIP::eResampleSmooth, true);
    if (resized) work.Sharpen(kImageCreateSharpening);
  }
  work.EnableICCProfileSave(true);
  // The old image is not deleted first: the image layer writes the new one
  // beside it and renames it over the old one once complete, so that readers
  // meet one of the two whole and a failed save leaves the old one (or none).
  const bool saved =
      work.Save(path, static_cast<VXPIP::EFormat>(format), false, kImageCreateJpegQuality, 0.1, true);
  if (saved) {
    // The save gave the file a new write time, and ChangedSince needs that one; with the former
    // time the fresh image would look outdated at once.
    DATE written = 0;
    ImageCreateWrittenAt(path, written);
    EnterLookup(call.file, size, {path, call.proxy, written});
  } else if (log) {
    CString text;
    text.Format(u"Failed to save cache image [%lu] (%d x %d) to %s. Result: (%d) %s", static_cast<ULONG>(call.proxy),
                width, height, path.GetString(), static_cast<int>(work.GetLastError()),
                work.GetLastErrorMessage().GetString());
    log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    // The file was absent before and is there although this save failed, which points to another
    // thread or process making the same image.
    if (!existed && VXFileSystem::FileExistsStatic(path))
      ImageCreateWarning(log, CString(u"Collision while saving file ") + path, __LINE__);
  }
  if (call.size != -1) NoteDimensions(call, size, path);
  return saved;
}

bool CRKWSImageCache::LoadOriginalImage(UINT proxy, const CRKURI& location, LONG size, VXPIP& image) {
  CTZLLogfile* log = Owner->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKWSImageCache::LoadOriginalImage", __LINE__, RK_SOURCE_FILE);
  try {
    const CString path(location.WindowsPath().c_str());
    const ULONG id = static_cast<ULONG>(proxy);
    // A missing source is only logged. The loads below still run, and their failure leads on to
    // the diagnosis.
    if (!VXFileSystem::FileExistsStatic(path)) {
      CString text;
      text.Format(u"    File [%lu] %s: Off-line or inaccessible.", id, path.GetString());
      ImageCreateWarning(log, text, __LINE__);
    } else if (log) {
      log->AddFormat(u"    File [%lu] %s", 10, __LINE__, RK_SOURCE_FILE, id, path);
    }
    VXPlugInManager* plugIns = Owner->Engine()->PlugInManager();
    VXPIFileFormat* plugIn = plugIns ? plugIns->GetPlugInForFile(path) : nullptr;
    // Without a plug-in for the file there is nothing to decode with, so no load and no diagnosis
    // is tried.
    if (!plugIn) return false;

    // Serves the check after the first load: 800 for a call at 800, the largest configured size
    // for a call with -1.
    const LONG wanted = size > 0 ? size : m_largestSize;
    VXPIFileFormat::SLoadInfo info;
    info.BoxWidth = info.BoxHeight = size == -1 ? m_largestSize : size;
    info.LowRes = (Owner->Settings().CacheFlags & eFlagFavorEmbeddedPreview) != 0;
    LONG code = 0;
    if (plugIn->LoadFile(path, &image, &info, true) && image.HasImage()) {
      if (log)
        log->AddFormat(u"    Load(1) succeeded for [%lu] from %s with %ld x %ld", 50, __LINE__, RK_SOURCE_FILE, id, path,
                       static_cast<LONG>(image.Width()), static_cast<LONG>(image.Height()));
      // One side that is long enough will do, as the long edge counts, and one pixel is allowed
      // for rounding: for 800, a result of 799 x 533 passes and 640 x 480 does not. A source that
      // is itself smaller always takes the second load.
      if (image.Width() >= wanted - 1 || image.Height() >= wanted - 1)
        return ImageCreateApplyTransforms(Owner->Engine(), proxy, image);
      if (log)
        log->AddFormat(u"    Size to small: %ld x %ld", 10, __LINE__, RK_SOURCE_FILE, static_cast<LONG>(image.Width()),
                       static_cast<LONG>(image.Height()));
    } else {
      const CString error = plugIn->LastErrorText(code);
      CString text;
      text.Format(u"    Load(1) failed for [%lu] from %s: %d - %s", id, path.GetString(), code, error.GetString());
      ImageCreateWarning(log, text, __LINE__);
    }

    // The second load asks for the full picture. The first one had the structure by address, so
    // the hints are set back as well.
    info.BoxWidth = info.BoxHeight = 0;
    info.LowRes = false;
    info.HintWidth = info.HintHeight = 0;
    // Drops what the first load left, so that HasImage below speaks of the second load only.
    image.Unload();
    if (!plugIn->LoadFile(path, &image, &info, false) || !image.HasImage()) {
      const CString error = plugIn->LastErrorText(code);
      CString text;
      text.Format(u"    Load(2) failed for [%lu] from %s: %d - %s", id, path.GetString(), code, error.GetString());
      ImageCreateWarning(log, text, __LINE__);
      // Without verbose logging a start diagnoses only its first failures.
      bool diagnose = Owner->Settings().LogLevel >= 10;
      {
        VXCriticalSectionLock lock(&m_diagnosisLock);
        // The lock covers just the count and is released before DiagnoseFile opens the source.
        if (m_loadDiagnoses < kMaxLoadDiagnoses) {
          ++m_loadDiagnoses;
          diagnose = true;
        }
      }
      if (diagnose) DiagnoseFile(path);
      return false;
    }
    if (log)
      log->AddFormat(u"    Load(2) succeeded for [%lu] from %s with %ld x %ld", 50, __LINE__, RK_SOURCE_FILE, id, path,
                     static_cast<LONG>(image.Width()), static_cast<LONG>(image.Height()));
    // A failed transform gives false like a failed load, so MakeSize then ignores the file.
    return ImageCreateApplyTransforms(Owner->Engine(), proxy, image);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// Checks an entry before trusting it, in three steps: copy it under the lock, compare it with the
// disk and the catalogue without the lock, and drop it under the lock when it is stale.
bool CRKWSImageCache::FindLookup(UINT file, LONG size, CString& path) {
  SLookupEntry entry;
  {
    VXCriticalSectionLock lock(&m_lookupLock);
    const auto found = m_lookupCache.find({file, size});
    if (found == m_lookupCache.end()) return false;
    // A copy, since another thread may replace or erase the entry once the lock is released.
    entry = found->second;
  }
  // Asked outside the lock: no lock is held while the disk or the engine is read.
  CRKCatFile5 record;
  // The dates are those of the proxy the image was made from. When its record cannot be read, the
  // entry stays valid as long as its file exists.
  const bool recorded = Owner->Engine()->GetFile(entry.proxy, &record) == kImageCreateEngineOk;
  if (VXFileSystem::FileExistsStatic(entry.path) && !(recorded && ChangedSince(record, entry.written))) {
    path = entry.path;
    return true;
  }
  VXCriticalSectionLock lock(&m_lookupLock);
  const auto found = m_lookupCache.find({file, size});
  // Another thread may have entered a new image between the two locks. Comparing path and write
  // time keeps that newer entry from being erased.
  if (found != m_lookupCache.end() && found->second.path == entry.path && found->second.written == entry.written) {
    // Takes back what EnterLookup added, 40 * 2 + 18 = 98 for a path of 40 characters. A replaced
    // entry may have a path of another length, so the minimum keeps the unsigned figure from
    // wrapping below 0.
    m_lookupMemory -= std::min<UINT>(m_lookupMemory, static_cast<UINT>(entry.path.GetLength()) * 2 + 18);
    m_lookupCache.erase(found);
  }
  return false;
}

void CRKWSImageCache::EnterLookup(UINT file, LONG size, const SLookupEntry& entry) {
  VXCriticalSectionLock lock(&m_lookupLock);
  // Only a new key adds to the estimate. The formula has to stay the same as in FindLookup.
  if (m_lookupCache.insert_or_assign({file, size}, entry).second)
    m_lookupMemory += static_cast<UINT>(entry.path.GetLength()) * 2 + 18;
}

bool CRKWSImageCache::ChangedSince(const CRKCatFile5& record, DATE written) const {
  const CRKCatFile5::SBlock& block = record.Properties();
  const DATE modified = block.LastUpdated;
  const DATE cacheUpdated = block.LastCacheUpdate;
  // Either date is enough. Written at 45000.50, an image is outdated by a change at 45000.75 but
  // not by one at 45000.50, as equal times count as current.
  return written < modified || written < cacheUpdated;
}

void CRKWSImageCache::NoteDimensions(SCreateCall& call, LONG size, const CString& path) {
  SImageSize record;
  record.Type = size == 0 ? SImageSize::eThumbnail : SImageSize::eLongEdge;
  record.Size = size;
  LONG width = 0, height = 0;
  // Called for its effect on the size cache, so the result is not read. The path given is the one
  // CacheTarget built, which yields the key later requests work out.
  GetImageDimensions(call.proxy, path, record, width, height, false);
}

void CRKWSImageCache::CountHit() {
  VXCriticalSectionLock lock(&m_statisticsLock);
  // Raises the hits alone; for calls of CreateImages, MakeSize has counted the checked image
  // already.
  ++m_counters.hits;
}
