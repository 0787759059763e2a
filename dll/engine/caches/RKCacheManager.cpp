/*
 * Runs the preview cache from opening to closing: it prepares the folders, starts and stops the
 * worker threads, counts the files and deletes previews when the cache grows too large. Open
 * starts the statistics thread before it purges and the loaders last; Close stops the loaders
 * first and the statistics thread last. The counts live in m_stats under m_statsLock, and
 * m_statsDirty tells that they are out of date. Purging compares those counts with the limit from
 * the options and removes previews in the order of the file history.
 */
#include "engine/caches/RKCacheManager.h"

#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManagerDelegates.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

constexpr const char16_t* kCacheManagerSource = u"RKCacheManager";
constexpr int kCacheManagerOptPurge = 820;
constexpr int kCacheManagerOptLimitGiB = 830;
constexpr int kCacheManagerPurgeRecount = 50;
constexpr int kCacheManagerStatsPriority = -15;
constexpr int kCacheManagerLoaderPriority = -1;

struct SCacheManagerPreset {
  double radius;
  BYTE amount;
  BYTE threshold;
};
constexpr SCacheManagerPreset kCacheManagerPresets[] = {{0.0, 0, 0},     {1.0, 50, 4},  {1.0, 100, 4},
                                                        {1.25, 100, 4},  {1.25, 150, 3}, {1.5, 100, 3},
                                                        {1.5, 150, 3},   {2.0, 100, 3}, {2.0, 150, 3}};

// Registered when the library is loaded, so that windows can tell it from the start.
const UINT kCacheManagerMessage = RegisterWindowMessageW(u"CRKCacheManagerMsg");

}  // namespace

// The fallback serves both a null engine and an option that has no property, so callers need no
// check of their own.
__int64 CacheManagerOption(CRKEngine5* engine, int id, __int64 fallback) {
  const VXProperty* property = engine ? engine->VXPGetProperty(id) : nullptr;
  return property ? property->GetInt() : fallback;
}

CRKCacheManager::SAsynchInfo::SAsynchInfo() : Done(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CRKCacheManager::SAsynchInfo::~SAsynchInfo() {
  // Done is null when the event could not be created.
  if (Done) ::CloseHandle(Done);
}

CRKCacheManager::CRKCacheManager() : m_checkerboard(std::make_unique<VXPIP>()) {}

// An exception must not leave a destructor, as that would end the program. Close keeps m_engine
// set, so this second Close still logs through the engine, which therefore has to outlive the
// manager.
CRKCacheManager::~CRKCacheManager() {
  try {
    Close();
  } catch (...) {
  }
}

UINT CRKCacheManager::REG_MSG() { return kCacheManagerMessage; }

void CRKCacheManager::GetSharpenPreset(UINT index, SSharpenParams& params) {
  // The limit of 8 is the last index of the nine-row table and must change with it. Index 12, for
  // example, gives radius 2.0, amount 150 and threshold 3.
  const SCacheManagerPreset& preset = kCacheManagerPresets[index > 8 ? 8 : index];
  params = SSharpenParams();
  params.Flags = 1;
  params.Radius = preset.radius;
  params.Amount = preset.amount;
  params.Threshold = preset.threshold;
}

CString CRKCacheManager::SafeFolderName(const CString& name) {
  // The name ends up in a path whose files RemoveTempFiles deletes, so it
  // must not climb out of the temporary folder or name another one.
  CString safe;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    // Each refused character becomes one underscore, so "office\ann" turns into "office_ann".
    const bool refused = c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
                         c == u'"' || c == u'<' || c == u'>' || c == u'|';
    safe += refused ? u'_' : c;
  }
  // Dots pass the loop unchanged, so the two names that mean a folder itself and its parent are
  // caught here.
  if (safe.IsEmpty() || safe == u"." || safe == u"..") safe = u"user";
  return safe;
}

void CRKCacheManager::Open(CRKEngine5* engine, const CString& folder) {
  CTZLogfileMethodTracker tracker(engine ? engine->LogFile() : nullptr, 0, u"CRKCacheManager::Open", __LINE__,
                                  kCacheManagerSource);
  // The earlier session must end while m_engine and m_tempFolder still belong to it, because Close
  // logs, cleans and purges through them.
  Close();
  m_engine = engine;
  m_created = 0;
  m_rootFolder = folder;
  VXFileSystem::AppendBackslash(m_rootFolder);
  // Root "D:\cache" and user "ann" give "D:\cache\temp\ann\". RemoveTempFiles appends file names
  // directly, so the closing backslash is needed.
  m_tempFolder.Format(u"%stemp\\%s\\", m_rootFolder.GetString(),
                      SafeFolderName(engine ? engine->UserInfo().name : CString()).GetString());
  m_sharpen = SSharpenParams();
  m_sharpen.Flags = 3;
  m_sharpen.Radius = 1.0;
  m_sharpen.Amount = 100;
  m_sharpen.Threshold = 4;
  m_statsDirty = true;
  // Without an engine the paths and the sharpening are set, but no folder is made and no thread
  // starts.
  if (!engine) return;
  StartupCheck();
  // This has to come before PurgeCache, which returns at once while there is no statistics thread.
  if (!m_statsThread) {
    m_statsThread = std::make_unique<CRKCacheManagerStatsDelegate>(this);
    m_statsThread->BeginInvoke(kCacheManagerStatsPriority, false);
  }
  RemoveTempFiles();
  PurgeCache();
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  // One loader per processor, from 1 up to kMaxLoaders: 2 processors give 2 loaders, 16 give 4.
  m_loaderCount = system.dwNumberOfProcessors < 1 ? 1 : std::min<UINT>(system.dwNumberOfProcessors, kMaxLoaders);
  VXCriticalSectionLock lock(&m_dispatchLock, true);
  for (UINT i = 0; i < m_loaderCount; ++i) {
    if (m_loaders[i]) continue;
    m_loaders[i] = std::make_unique<CRKCacheManagerLoaderDelegate>(this);
    m_loaders[i]->BeginInvoke(kCacheManagerLoaderPriority, false);
  }
}

// Ends the loaders one by one. A loader is deleted only after its thread has ended and m_reserved
// has dropped to zero, since a caller may still be reading from the object until then.
void CRKCacheManager::StopLoaders() {
  for (std::unique_ptr<CRKCacheManagerLoaderDelegate>& loader : m_loaders) {
    if (!loader) continue;
    try {
      loader->MsgKillAndWait(INFINITE, nullptr);
      loader->WaitForThreadEnd(INFINITE);
      // A synchronous caller may still be taking its image out.
      while (loader->m_reserved) ::Sleep(1);
      loader.reset();
    } catch (...) {
      // When stopping throws, the thread may still be using the object, so it is left allocated
      // and only the slot is emptied.
      loader.release();
    }
  }
  m_loaderCount = 0;
}

void CRKCacheManager::Close() {
  if (!m_engine) return;
  VXCriticalSectionLock lock(&m_dispatchLock, true);
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::Close", __LINE__, kCacheManagerSource);
  // The loaders go first, so that none is at work on previews while files are deleted. The purge
  // comes before the statistics thread is reset, because it does nothing without that thread.
  StopLoaders();
  RemoveTempFiles();
  PurgeCache();
  if (m_statsThread) {
    m_statsThread->KillAndWait(INFINITE);
    m_statsThread->WaitForThreadEnd(INFINITE);
    m_statsThread.reset();
  }
}

bool CRKCacheManager::CheckCreateFolder(const CString& folder) {
  if (VXFileSystem::DirectoryExistsStatic(folder) || VXFileSystem::CreateDirectoryW(folder)) return true;
  if (m_engine) {
    CString text;
    text.Format(u"Failed to create cache folder at %s", folder.GetString());
    m_engine->LogFile()->AddError(text.GetString(), __LINE__, kCacheManagerSource);
  }
  return false;
}

bool CRKCacheManager::StartupCheck() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::StartupCheck", __LINE__,
                                  kCacheManagerSource);
  // The root is checked first because the temporary folder lies below it; if the root fails, the
  // other is not tried.
  if (!CheckCreateFolder(m_rootFolder) || !CheckCreateFolder(m_tempFolder)) return false;
  m_engine->LogFile()->AddFormat(u"Cache folder: %s", 0, __LINE__, kCacheManagerSource, m_rootFolder);
  return true;
}

void CRKCacheManager::RemoveTempFiles() {
  // With an empty folder name the pattern below would be "*.*" alone and match the files of the
  // current directory.
  if (!m_engine || m_tempFolder.IsEmpty()) return;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::RemoveTempFiles", __LINE__,
                                  kCacheManagerSource);
  m_engine->LogFile()->AddFormat(u"Cleaning temporary cache folder %s", 10, __LINE__, kCacheManagerSource,
                                 m_tempFolder);
  m_statsDirty = true;
  WIN32_FIND_DATAW found{};
  const CString pattern = m_tempFolder + u"*.*";
  HANDLE search = ::FindFirstFileW(pattern.GetString(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  auto closeSearch = plat::MakeScopeExit([search] { ::FindClose(search); });
  do {
    // Only files directly in the folder are deleted; sub-folders stay, and the "." and ".."
    // entries are passed over here too.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    VXFileSystem::DeleteFileW(m_tempFolder + found.cFileName, false);
  } while (::FindNextFileW(search, &found));
}

// ---- statistics

void CRKCacheManager::UpdateStats() const {
  if (!m_engine) return;
  const ULONGLONG began = m_engine->GetTickCount64();
  // Cleared before the count, not after it: a preview added or removed meanwhile sets the flag
  // again and leads to another count.
  m_statsDirty = false;
  m_engine->EQAdd(kEventGroup, eEventBusy, 0, 0, nullptr, nullptr, 0);
  SStats counted;
  counted.Clear();
  const std::vector<CString> patterns{u"*.*"};
  {
    VXFSFolder folder;
    // The temporary folder lies below the root, so this recursive count includes its files as
    // well; the two totals must not be added. A folder that fails to load counts as zero.
    if (folder.Load(m_engine->FileSystem(), m_rootFolder, VXFSFolder::LoadRecursive, patterns, false, -1, nullptr,
                    nullptr)) {
      UINT count = 0;
      folder.GetFileCount(count, true);
      folder.GetTotalSize(counted.CacheBytes, true);
      counted.CacheFiles = count;
    }
  }
  {
    VXFSFolder folder;
    if (folder.Load(m_engine->FileSystem(), m_tempFolder, VXFSFolder::LoadRecursive, patterns, false, -1, nullptr,
                    nullptr)) {
      UINT count = 0;
      folder.GetFileCount(count, true);
      folder.GetTotalSize(counted.TempBytes, true);
      counted.TempFiles = count;
    }
  }
  {
    VXCriticalSectionLock lock(&m_statsLock, true);
    m_stats = counted;
  }
  m_engine->LogFile()->AddFormat(u"CRKCacheManager::UpdateStats in %ldms", 10, __LINE__, kCacheManagerSource,
                                 static_cast<LONG>(m_engine->GetTickCount64() - began));
}

// Without refresh the caller gets the last count, however old. A recount runs with m_statsLock
// held, so others wait for it rather than count again, and UpdateStats enters the same lock a
// second time on this thread. If it throws, the numbers held so far are returned.
void CRKCacheManager::GetStats(SStats& stats, bool refresh) const {
  VXCriticalSectionLock lock(&m_statsLock, true);
  try {
    if (refresh && m_statsDirty) UpdateStats();
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddCurrentException(__LINE__, kCacheManagerSource);
  }
  stats = m_stats;
}

void CRKCacheManager::PurgeCache() {
  if (!m_engine || !m_statsThread) return;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKCacheManager::PurgeCache", __LINE__,
                                  kCacheManagerSource);
  // One purge at a time: a second caller waits, then measures the cache for itself and may find
  // nothing left to do.
  VXCriticalSectionLock lock(&m_purgeLock, true);
  try {
    if (CacheManagerOption(m_engine, kCacheManagerOptPurge, 0) == 0) return;
    // Purging aims at nine tenths of the limit. The fallback of 10 GiB gives 9663676416 bytes.
    const ULONGLONG threshold = static_cast<ULONGLONG>(
        static_cast<double>(CacheManagerOption(m_engine, kCacheManagerOptLimitGiB, 10)) * 1073741824.0 * 0.9);
    SStats stats;
    stats.Clear();
    GetStats(stats, true);
    if (stats.CacheBytes <= threshold) return;
    std::vector<unsigned int> ids;
    CRKSQLite::CStatement select(&m_engine->DB());
    // The lowest ts comes first, so the previews of the files earliest in the history are the
    // first to go.
    if (select.Prepare(u"SELECT DISTINCT oid FROM filehist ORDER BY ts ASC") != 0) return;
    if (select.ExecuteAndFetch(ids) != 101) return;
    LONG purged = 0;
    for (const unsigned int id : ids) {
      const CString path = GetFileName(id, false);
      // Files without a preview are passed over and do not count towards the next recount.
      if (path.IsEmpty() || !VXFileSystem::FileExistsStatic(path)) continue;
      RemoveCacheImage(id);
      ++purged;
      // Counting walks the whole folder, so it is done once per 50 removals. If the 60th removal
      // brings the size below the threshold, the loop still goes on to the 100th.
      if (purged % kCacheManagerPurgeRecount == 0) {
        GetStats(stats, true);
        if (stats.CacheBytes < threshold) break;
      }
    }
    m_engine->LogFile()->AddFormat(u"CRKCacheManager::PurgeCache: %ld files purged. %lu MB used by the cache.", 2,
                                   __LINE__, kCacheManagerSource, purged,
                                   static_cast<ULONG>(stats.CacheBytes / 1048576));
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, kCacheManagerSource);
  }
}

void CRKCacheManager::CountCreation() {
  // The atomic increment hands each caller its own number, so just one thread meets each multiple
  // of 100 and runs the purge, on its own time.
  const LONG count = ++m_created;
  if (count % 100 == 0 && CacheManagerOption(m_engine, kCacheManagerOptPurge, 0) != 0) PurgeCache();
}

// ---- the statistics thread

CRKCacheManagerStatsDelegate::CRKCacheManagerStatsDelegate(CRKCacheManager* manager)
    : VXDelegate(u"CRKCacheManagerStatsDelegate"), m_manager(manager) {}

// Looks at the dirty flag one second after the start and then once a minute, so many changes in a
// row cost one count. Waiting on the kill event lets the thread end without sitting out the
// minute.
DWORD CRKCacheManagerStatsDelegate::Invoke() {
  DWORD timeout = 1000;
  for (;;) {
    if (::WaitForSingleObject(KillEvent(), timeout) != WAIT_TIMEOUT) break;
    timeout = 60000;
    try {
      CRKCacheManager::SStats counted;
      // The local copy is discarded; the call is made for the recount it stores in m_stats.
      if (m_manager->m_statsDirty) m_manager->GetStats(counted, true);
    } catch (...) {
    }
  }
  return 0;
}
