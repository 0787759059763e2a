// VXFileSystem's drive and folder caches, online tests, device notifications
// and the events it raises.
#include <atomic>
#include <exception>
#include <memory>
#include <functional>
#include <string>
#include <string_view>

#include "base/FolderForm.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/Volume.h"

namespace {

// Remembers what the disk said about drives and folders, answers online tests from that memory,
// and drops it when devices or folders change. A folder look-up goes through the drive cache for
// the volume's serial number, tests the disk on a miss and then starts watching the folder. Device
// notifications empty the caches, while folder events passing through RaiseEvent age the entries
// they touch before they are queued. Each cache has its own lock; where both are held, the folder
// lock is taken first, and the event queue's locks come last. The generation counter moves when
// folder entries are cleared, aged or erased, not when one is stored.
constexpr UINT kEventArrived = 1;
constexpr UINT kEventRemoved = 2;
constexpr UINT kEventCacheChanged = 10;
constexpr UINT kEventFolderModified = 20;
constexpr UINT kEventFolderRemoved = 21;
constexpr UINT kEventFolderAdded = 22;
constexpr UINT kEventFolderRenamed = 23;
constexpr UINT kEventFileModified = 30;
// Milliseconds, as it is added to GetTickCount64 values: a folder's answer serves for one minute.
constexpr ULONGLONG kFolderCheckAge = 60000;
constexpr DWORD kMonitorFilter = 23;

CString Upper(const CString& text) {
  CString out = text;
  out.MakeUpper();
  return out;
}

}  // namespace

// Keeps the texts as given beside their folded forms. Comparing and hashing use the folded forms,
// while the plain texts serve the disk tests and the search for subfolders. A key put together
// without this method would have empty folded forms and compare equal to other such keys.
VXFileSystem::SFSFolderKey VXFileSystem::SFSFolderKey::Of(const CString& serial, const CString& folder) {
  SFSFolderKey key;
  key.m_strSerial = serial;
  key.m_strFolder = folder;
  key.m_foldedSerial = plat::FoldForCompare(serial.view());
  key.m_foldedFolder = plat::FoldForCompare(folder.view());
  return key;
}

// The folded forms are equal exactly when CompareNoCase finds the texts equal.
bool VXFileSystem::SFSFolderKey::operator==(const SFSFolderKey& o) const {
  return m_foldedSerial == o.m_foldedSerial && m_foldedFolder == o.m_foldedFolder;
}

// Built from the same folded texts that operator== compares, so equal keys hash alike, as an
// unordered container requires. The drive text has no part in either.
size_t VXFileSystem::SFSFolderKeyHash::operator()(const SFSFolderKey& key) const {
  const size_t serial = std::hash<std::u16string>()(key.m_foldedSerial);
  return serial ^ (std::hash<std::u16string>()(key.m_foldedFolder) + 0x9e3779b97f4a7c15ULL + (serial << 6) + (serial >> 2));
}

void VXFileSystem::StartCachesAndMonitors() {
  {
    // Both caches are emptied before the monitor exists, because its notifications work on them
    // from the moment it runs.
    VXCriticalSectionLock folders(&m_FolderCacheLock);
    m_FolderCache.clear();
    m_nFolderCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  {
    VXCriticalSectionLock drives(&m_DriveCacheLock);
    m_DriveCache.clear();
  }
  // The mount table's monitor stands in for the hidden window: without it the
  // instance works, only without device notifications.
  try {
    m_pDeviceMonitor = new plat::DeviceChangeMonitor(
        [this](UINT nEventType, const DEV_BROADCAST_HDR* pData) { OnDeviceChange(nEventType, pData); });
    // A monitor that did not start is dropped, so a null pointer is the one sign that no
    // notifications come.
    if (!m_pDeviceMonitor->Running()) {
      delete m_pDeviceMonitor;
      m_pDeviceMonitor = nullptr;
    }
  } catch (const std::exception&) {
    m_pDeviceMonitor = nullptr;
  }
}

// Runs after the folder monitor has stopped: no worker reaches the caches.
void VXFileSystem::StopCachesAndMonitors() {
  // Deleted before any lock is taken: its callback takes both cache locks, so waiting here for its
  // thread while holding one of them could wait forever.
  delete m_pDeviceMonitor;  // its thread has ended when this returns
  m_pDeviceMonitor = nullptr;
  VXCriticalSectionLock folders(&m_FolderCacheLock);
  m_FolderCache.clear();
  m_nFolderCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
  VXCriticalSectionLock drives(&m_DriveCacheLock);
  m_DriveCache.clear();
}

// The folder itself with its subfolders, and its parent without them (so
// that the folder's own removal or renaming is seen): watching the parent
// with its subfolders would watch every sibling tree too, up to a whole home
// folder for a folder just below it.
std::vector<std::pair<CString, bool>> VXFileSystem::FolderWatches(const CString& strPath) {
  std::vector<std::pair<CString, bool>> watches;
  CString self = strPath;
  RemoveBackslash(self);
  // For C:\Data\Sub the last backslash is at index 7, which makes C:\Data the parent, watched
  // without its subfolders.
  const int last = self.ReverseFind(u'\\');
  if (last > 0) watches.emplace_back(self.Left(last), false);
  watches.emplace_back(strPath, strPath.GetLength() > 3);
  return watches;
}

// ---- Volumes and drives ----

CString VXFileSystem::DriveRootOf(const CString& strPath) {
  // Makes the key of the drive cache. Upper case lets c:\x and C:\y share the entry C:\, and
  // OnFileSystemWndMessage relies on the same form to erase a drive.
  CString drive;
  FileSplit(strPath, &drive, nullptr, nullptr, nullptr);
  AppendBackslash(drive);
  drive.MakeUpper();
  return drive;
}

// Digit by digit: every folder of a files page asks it, and the formatter's
// parse of the pattern cost more than the digits.
CString VXFileSystem::FormatVolumeSerialNumber(DWORD dwSerial) {
  // Two halves of at most four digits and a dash need nine characters. The halves are not padded:
  // 0x0001000F becomes 1-F, and 0 becomes 0-0. Serial texts compared with this result must have
  // the same unpadded form.
  char16_t text[10];
  size_t length = 0;
  // Collects the digits lowest first and writes them back in reverse. The test at the end of the
  // loop makes a value of 0 still yield one digit.
  const auto hex = [&](UINT value) {
    char16_t digits[4];
    int count = 0;
    do {
      digits[count++] = u"0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    while (count > 0) text[length++] = digits[--count];
  };
  hex(static_cast<UINT>(dwSerial >> 16));
  text[length++] = u'-';
  hex(static_cast<UINT>(dwSerial & 0xFFFF));
  return CString(std::u16string_view(text, length));
}

// Asks Windows afresh and leaves the cache alone. FullPath comes first so that a relative path
// gets a drive.
UINT VXFileSystem::GetDriveTypeStatic(const CString& strPath) {
  CString drive;
  FileSplit(FullPath(strPath), &drive, nullptr, nullptr, nullptr);
  AppendBackslash(drive);
  return ::GetDriveTypeW(drive.GetString());
}

// The result tells whether GetVolumeInformationW succeeded. Even on false, info may hold a serial
// number, since the fallback below runs in that case too.
bool VXFileSystem::GetVolumeInfoStatic(const CString& strPath, SVolumeInfo& info) {
  CString root;
  FileSplit(FullPath(strPath), &root, nullptr, nullptr, nullptr);
  AppendBackslash(root);
  info = SVolumeInfo();
  WCHAR name[300] = {};
  WCHAR fsName[300] = {};
  DWORD serial = 0, maxComponent = 0, flags = 0;
  const bool ok =
      ::GetVolumeInformationW(root.GetString(), name, 300, &serial, &maxComponent, &flags, fsName, 300) != FALSE;
  if (ok) {
    info.m_strVolumeName = name;
    info.m_dwSerialNumber = serial;
    info.m_dwMaxComponentLength = maxComponent;
    info.m_dwFileSystemFlags = flags;
    info.m_strFileSystemName = fsName;
  }
  // Zero means that the call failed or that the volume reported no serial number; a file in the
  // root may still reveal it.
  if (info.m_dwSerialNumber == 0) {
    DWORD fromFile = 0;
    if (GetVolumeSerialNumberStatic(root, fromFile)) info.m_dwSerialNumber = fromFile;
  }
  return ok;
}

// Opens the files in the root one after another until one tells its volume's serial number. A root
// holding nothing but folders gives false and leaves dwSerial as it was.
bool VXFileSystem::GetVolumeSerialNumberStatic(const CString& strRoot, DWORD& dwSerial) {
  CString root = strRoot;
  AppendBackslash(root);
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((root + u"*").GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on.
    // Folders are passed over because CreateFileW opens them only with a special flag.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Access 0 asks for no right to read the contents, which is enough for the file's information.
    HANDLE file = ::CreateFileW((root + data.cFileName).GetString(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(file, &info)) {
      dwSerial = info.dwVolumeSerialNumber;
      found = true;
    }
    ::CloseHandle(file);
  } while (!found && ::FindNextFileW(find, &data));
  ::FindClose(find);
  return found;
}

// True means that an entry exists, not that the drive can be used: a drive without a readable
// volume is stored too, with m_bValid false, and stays so until a notification or InvalidateCaches
// removes it. Callers must therefore test m_bValid. The lock is held during the disk query, so two
// threads do not query the same drive at once, but look-ups of other drives wait as well.
bool VXFileSystem::GetDriveCacheItem(const CString& strPath, SFSDriveInfo& info) {
  const CString key = DriveRootOf(strPath);
  VXCriticalSectionLock lock(&m_DriveCacheLock);
  auto it = m_DriveCache.find(key);
  if (it != m_DriveCache.end()) {
    info = it->second;
    return true;
  }
  SFSDriveInfo entry;
  try {
    entry.m_nLoaded = ::GetTickCount64();
    entry.m_strDrive = key;
    entry.m_nDriveType = GetDriveTypeStatic(key);
    entry.m_bValid = GetVolumeInfoStatic(key, entry.m_Volume);
  } catch (const std::exception&) {
    // Nothing has been stored at this point, so the next look-up tries again.
    return false;
  }
  m_DriveCache[key] = entry;
  RaiseSimpleEvent(kEventCacheChanged);  // the queue's lock comes after ours
  info = entry;
  return true;
}

// False covers both a failed look-up and a drive cached as invalid; info is untouched in either
// case.
bool VXFileSystem::GetVolumeInfo(const CString& strPath, SVolumeInfo& info) {
  SFSDriveInfo entry;
  if (!GetDriveCacheItem(strPath, entry) || !entry.m_bValid) return false;
  info = entry.m_Volume;
  return true;
}

// Unlike GetVolumeInfo, succeeds for a drive cached as invalid and then reports serial number 0.
bool VXFileSystem::GetVolumeSerialNumber(const CString& strPath, DWORD& dwSerial) {
  SFSDriveInfo entry;
  if (!GetDriveCacheItem(strPath, entry)) return false;
  dwSerial = entry.m_bValid ? entry.m_Volume.m_dwSerialNumber : 0;
  return true;
}

// The 0 returned when the look-up fails is the value of DRIVE_UNKNOWN.
UINT VXFileSystem::GetDriveTypeW(const CString& strPath) {
  SFSDriveInfo entry;
  return GetDriveCacheItem(strPath, entry) ? entry.m_nDriveType : 0;
}

// The volume's sizes; on a network drive the query gives up after the probe
// time rather than hanging on a server that has gone.
bool VXFileSystem::GetDiskSpace(const CString& strPath, ULONGLONG& nAvailable, ULONGLONG& nTotal) {
  struct Answer {
    bool ok = false;
    ULARGE_INTEGER available{}, total{}, free{};
  };
  // The query may still be running after the time-out has let this method return. It therefore
  // shares ownership of the answer and holds its own copy of the path, rather than pointing into
  // this stack frame.
  auto answer = std::make_shared<Answer>();
  auto query = [answer, path = rklib::detail::FolderForm(strPath)] {
    answer->ok = ::GetDiskFreeSpaceExW(path.GetString(), &answer->available, &answer->total, &answer->free) != FALSE;
  };
  if (GetDriveTypeW(strPath) == DRIVE_REMOTE) {
    // After a time-out the answer must not be read, since the query may be writing it at that
    // moment.
    if (!plat::RunWithTimeout(query, plat::VolumeProbeTimeout())) return false;
  } else {
    query();
  }
  if (!answer->ok) return false;
  // The bytes available to the calling user, which a quota can make fewer than the volume's free
  // bytes.
  nAvailable = answer->available.QuadPart;
  nTotal = answer->total.QuadPart;
  return true;
}

bool VXFileSystem::GetDiskBytes(const CString& strPath, ULONGLONG& nBytes) {
  ULONGLONG available = 0;
  return GetDiskSpace(strPath, available, nBytes);
}

bool VXFileSystem::GetDiskFreeBytes(const CString& strPath, ULONGLONG& nBytes) {
  // With a fixed figure set, neither the path nor the disk is looked at.
  if (m_bFixedFreeBytes) {
    nBytes = m_nFixedFreeBytes;
    return true;
  }
  ULONGLONG total = 0;
  return GetDiskSpace(strPath, nBytes, total);
}

bool VXFileSystem::GetDriveStrings(std::vector<CString>& drives) {
  drives.clear();
  WCHAR buffer[1024];
  const DWORD length = ::GetLogicalDriveStringsW(1024, buffer);
  if (length == 0) return false;
  if (length < 1024)
    for (const WCHAR* p = buffer; *p; p += std::char_traits<char16_t>::length(p) + 1) drives.emplace_back(p);
  return true;
}

// ---- Online tests ----

bool VXFileSystem::MediaOnline(const CString& strPath, const CString& strSerial) {
  // A cached drive answers without touching the disk; a miss goes through GetVolumeInfo, which
  // also fills the cache for the next call.
  const CString key = DriveRootOf(strPath);
  {
    VXCriticalSectionLock lock(&m_DriveCacheLock);
    auto it = m_DriveCache.find(key);
    if (it != m_DriveCache.end())
      return it->second.m_bValid && FormatVolumeSerialNumber(it->second.m_Volume.m_dwSerialNumber) == strSerial;
  }
  SVolumeInfo volume;
  return GetVolumeInfo(key, volume) && FormatVolumeSerialNumber(volume.m_dwSerialNumber) == strSerial;
}

bool VXFileSystem::MediaOnline(const CString& strPath, DWORD dwSerial) {
  return MediaOnline(strPath, dwSerial ? FormatVolumeSerialNumber(dwSerial) : CString());
}

// False means either that the folder is offline or that its drive could not be looked up.
bool VXFileSystem::DirectoryOnline(const CString& strPath, const CString& strSerial) {
  SFSFolderInfo info;
  return GetFolderCacheItem(strPath, strSerial, info) && info.m_bOnline;
}

// Serial number 0 becomes an empty text, which accepts whatever medium is in the drive.
bool VXFileSystem::DirectoryOnline(const CString& strPath, DWORD dwSerial) {
  return DirectoryOnline(strPath, dwSerial ? FormatVolumeSerialNumber(dwSerial) : CString());
}

// Also tells the tick count at which the cached answer expires: an entry checked at 100000 gives
// 160000. An invalidation can end it sooner. Without an entry validUntil stays 0.
bool VXFileSystem::DirectoryOnline(const CString& strPath, DWORD dwSerial, ULONGLONG& validUntil) {
  validUntil = 0;
  SFSFolderInfo info;
  if (!GetFolderCacheItem(strPath, dwSerial ? FormatVolumeSerialNumber(dwSerial) : CString(), info)) return false;
  validUntil = info.m_nCheckTime + kFolderCheckAge;
  return info.m_bOnline;
}

// ---- The folder cache ----

bool VXFileSystem::GetFolderCacheItem(const CString& strPath, const CString& strSerial, SFSFolderInfo& info) {
  SFSFolderKey key = SFSFolderKey::Of(strSerial, rklib::detail::FolderForm(strPath));
  {
    VXCriticalSectionLock lock(&m_FolderCacheLock);
    auto it = m_FolderCache.find(key);
    // An entry checked at tick 100000 is served up to 159999 and tested again from 160000 on.
    if (it != m_FolderCache.end() && it->second.m_nCheckTime + kFolderCheckAge > ::GetTickCount64()) {
      info = it->second;
      return true;
    }
  }
  // The disk is read and the watches started without the lock.
  SFSDriveInfo drive;
  // Without a valid drive no folder entry is stored and the result is false. A folder missing from
  // a valid drive is different: it is stored as offline, and the result is true.
  if (!GetDriveCacheItem(strPath, drive) || !drive.m_bValid) return false;
  const SVolumeInfo& volume = drive.m_Volume;
  bool online = false;
  if (drive.m_nDriveType == DRIVE_REMOTE) {
    // A network folder whose server has gone can hold a status query
    // forever: such a folder is offline once the probe time has passed.
    auto exists = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared and the path copied because the test may finish after this method has
    // returned; it is atomic because that happens on another thread.
    const bool answered = plat::RunWithTimeout(
        [exists, path = CString(strPath)] { *exists = DirectoryExistsStatic(path); }, plat::VolumeProbeTimeout());
    online = answered && exists->load();
  } else {
    online = DirectoryExists(strPath);
  }
  // The right folder on the wrong medium counts as offline.
  if (online && !strSerial.IsEmpty()) online = FormatVolumeSerialNumber(volume.m_dwSerialNumber) == strSerial;
  // Runs again at each fresh test that finds the folder online, so BeginMonitorFolder is handed
  // the same folders repeatedly.
  if (online)
    for (const auto& [folder, subtree] : FolderWatches(strPath)) BeginMonitorFolder(folder, subtree, kMonitorFilter);
  // The drive only for an entry stored: a look-up that finds one needs none.
  FileSplit(strPath, &key.m_strDrive, nullptr, nullptr, nullptr);
  VXCriticalSectionLock lock(&m_FolderCacheLock);
  SFSFolderInfo& entry = m_FolderCache[key];  // another thread may have stored it meanwhile
  // Taken after the disk test, so a slow answer does not use up part of its own minute.
  entry.m_nCheckTime = ::GetTickCount64();
  entry.m_bOnline = online;
  info = entry;
  return true;
}

void VXFileSystem::InvalidateCaches() {
  CTZLogfileMethodTracker tracker(m_pLog, 50, u"VXFileSystem::InvalidateCaches", __LINE__, u"" __FILE__);
  {
    // Both locks are held together, folders before drives, so the two caches empty in one step.
    VXCriticalSectionLock folders(&m_FolderCacheLock);
    VXCriticalSectionLock drives(&m_DriveCacheLock);
    m_FolderCache.clear();
    m_DriveCache.clear();
    m_nFolderCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  RaiseSimpleEvent(kEventCacheChanged);
}

void VXFileSystem::InvalidateFolderCache(const CString& strFolder, bool bRecursive) {
  bool changed = false;
  {
    VXCriticalSectionLock lock(&m_FolderCacheLock);
    SVolumeInfo volume;
    // Takes the drive lock while the folder lock is held, which fixes the order for all code that
    // needs both. Without a valid volume there is no serial number to form the key, and nothing is
    // changed.
    if (!GetVolumeInfo(strFolder, volume)) return;
    const SFSFolderKey key =
        SFSFolderKey::Of(FormatVolumeSerialNumber(volume.m_dwSerialNumber), rklib::detail::FolderForm(strFolder));
    // An entry checked with an empty serial text (any medium) names the same
    // folder on whatever medium is there now, so it goes stale with it.
    const SFSFolderKey anyMedium = SFSFolderKey::Of(CString(), key.m_strFolder);
    for (const SFSFolderKey* k : {&key, &anyMedium}) {
      auto it = m_FolderCache.find(*k);
      if (it != m_FolderCache.end()) {
        // Aged rather than erased: the entry stays in place, and the next look-up tests the folder
        // and overwrites it.
        it->second.m_nCheckTime = 0;
        changed = true;
      }
    }
    if (bRecursive) {
      // The cache keys folders without regard to case, so the folders below
      // are found the same way.
      const CString folder = Upper(key.m_strFolder);
      // Looks at each entry, as the hash map has no order that would keep subfolders together. The
      // folder's text may match anywhere in an entry's text; a hit on an unrelated folder costs no
      // more than a new test.
      for (auto at = m_FolderCache.begin(); at != m_FolderCache.end();) {
        const bool sameMedium =
            at->first.m_strSerial.IsEmpty() || at->first.m_strSerial.CompareNoCase(key.m_strSerial) == 0;
        if (!sameMedium || Upper(at->first.m_strFolder).Find(folder) < 0) {
          ++at;
          continue;
        }
        changed = true;
        // Folders still on the disk are aged, and those gone are erased. The iterator from erase
        // already points to the next entry, so that branch must not advance it again.
        if (DirectoryExistsStatic(at->first.m_strFolder)) {
          at->second.m_nCheckTime = 0;
          ++at;
        } else {
          at = m_FolderCache.erase(at);
        }
      }
    }
    if (changed) m_nFolderCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  // Raised after the folder lock is released, and not at all when no entry was touched.
  if (changed) RaiseSimpleEvent(kEventCacheChanged);
}

// ---- Device notifications ----

void VXFileSystem::OnDeviceChange(UINT nEventType, const void* pData) {
  // Other notifications leave the caches alone. DBT_DEVNODES_CHANGED brings no data, hence the
  // null test on the header below.
  if (nEventType != DBT_DEVICEARRIVAL && nEventType != DBT_DEVICEREMOVECOMPLETE && nEventType != DBT_DEVNODES_CHANGED)
    return;
  CString drive;
  const auto* header = static_cast<const DEV_BROADCAST_HDR*>(pData);
  if (header && header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
    const DWORD mask = static_cast<const DEV_BROADCAST_VOLUME*>(pData)->dbcv_unitmask;
    // Bit 0 stands for A, so a mask of 8, with bit 3 set, gives D:\, the form of the drive cache's
    // keys.
    for (int bit = 0; bit < 26; ++bit)
      if (mask & (1u << bit)) {
        drive = CString(static_cast<char16_t>(u'A' + bit)) + u":\\";
        break;
      }
  }
  try {
    // What is not an arrival goes on as kind 0. If no drive is known, its text is empty and the
    // whole drive cache is emptied. Exceptions end here and do not reach the monitor that called.
    OnFileSystemWndMessage(nEventType == DBT_DEVICEARRIVAL ? 1 : 0, drive, 0);
  } catch (...) {
  }
}

// Kind 1 is an arrival and kind 0 a removal or other change; further kinds are ignored. Trimming
// and upper case bring the drive to the form of the cache's keys.
void VXFileSystem::OnFileSystemWndMessage(UINT nKind, const CString& strDrive, DWORD) {
  if (nKind != 0 && nKind != 1) return;
  CString drive = strDrive;
  drive.Trim();
  drive.MakeUpper();
  {
    VXCriticalSectionLock lock(&m_DriveCacheLock);
    // A removal with a known drive costs that one entry; an arrival, or a change without a drive,
    // clears them all.
    if (nKind == 0 && !drive.IsEmpty())
      m_DriveCache.erase(drive);
    else
      m_DriveCache.clear();
  }
  {
    // Drives go first: the other way round, a look-up in between could refill the folder cache
    // from old drive data. The locks are taken one after the other, not nested, so this does not
    // break the order of folders before drives.
    VXCriticalSectionLock lock(&m_FolderCacheLock);
    m_FolderCache.clear();
    m_nFolderCacheGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  RaiseSimpleEvent(kEventCacheChanged);
  RaiseSimpleEvent(nKind == 1 ? kEventArrived : kEventRemoved);
}

// ---- Events ----

void VXFileSystem::RaiseSimpleEvent(UINT nCode) {
  // Held until the event is queued, so a thread that takes this lock exclusively waits until the
  // queue pointer is no longer in use here. Several threads can raise events at the same time.
  std::shared_lock<std::shared_mutex> use(m_eventQueueUse);
  VXEventQueue* queue = m_pEventQueue;
  if (!queue) return;
  VXEvent event(SEventID{m_nEventID, nCode}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0u);
  queue->RaiseEvent(&event);
}

// The caches are brought up to date before the event is queued, so a receiver that asks about the
// folder at once is not served the old entry. File events leave the folder cache alone.
void VXFileSystem::RaiseEvent(const VXEvent* pEvent) {
  if (!pEvent) return;
  const UINT code = pEvent->Minor();
  if (code == kEventFolderModified || code == kEventFolderRemoved || code == kEventFolderAdded) {
    InvalidateFolderCache(rklib::detail::FolderForm(pEvent->String1()), true);
  } else if (code == kEventFolderRenamed) {
    // A rename concerns two folders: the entries under both names are aged, without those of their
    // subfolders.
    InvalidateFolderCache(rklib::detail::FolderForm(pEvent->String1()), false);
    InvalidateFolderCache(rklib::detail::FolderForm(pEvent->String2()), false);
  }
  std::shared_lock<std::shared_mutex> use(m_eventQueueUse);
  VXEventQueue* queue = m_pEventQueue;
  if (!queue) return;
  VXEvent event(*pEvent);
  // Modifications alone are merged; additions, removals and renamings each count and are queued
  // one by one.
  if (code != kEventFolderModified && code != kEventFileModified) {
    queue->RaiseEvent(&event);
    return;
  }
  // A path modified again while its last change still waits is delivered once.
  VXCriticalSectionLock lock(&queue->CSEvents());
  // The lock covers both the search and the raise at the end, so two threads reporting the same
  // path here cannot both miss the other's event. A match is overwritten where it stands: the
  // newer data takes the older event's place in the queue.
  for (VXEvent& waiting : queue->Events()) {
    if (waiting.ID() == event.ID() && waiting.String1() == event.String1()) {
      waiting = event;
      return;
    }
  }
  queue->RaiseEvent(&event);
}

