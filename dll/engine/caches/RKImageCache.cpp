/*
 * Keeps copies of images in a map under text keys and tracks their counted bytes in m_size, with
 * m_lock guarding both. An addition that takes the size to the maximum runs a size purge, and a
 * background thread calls the same PurgeCache after each of its waits; both remove entries through
 * DropEntry, which keeps m_size in step with the map. The constructor starts that thread last and
 * the destructor ends it before emptying the map. Adding, fetching, removing and purging log an
 * exception instead of passing it on.
 */
#include "engine/caches/RKImageCache.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "imaging/VXPIP.h"
#include "win32/Sync.h"

namespace {

// The waits the next purge thread takes, as a test set them; 0 stands for the default.
std::atomic<DWORD> g_imageCacheFirstWait{0};
std::atomic<DWORD> g_imageCacheNextWait{0};

// A size purge stops once the size is below this share of the maximum.
constexpr ULONGLONG kImageCachePurgePercent = 80;

// Meant for catch handlers, where the exception is still current; without a log it is swallowed.
void ImageCacheLogException(CTZLLogfile* log, int line) {
  if (log) log->AddCurrentException(line, RK_SOURCE_FILE);
}

}  // namespace

// ---- purge thread

CRKImageCacheDelegate::CRKImageCacheDelegate(CRKImageCache* cache)
    : VXDelegate(u"CRKImageCacheDelegate"), m_cache(cache) {
  // Read once here, so a test's later change does not reach a thread object that already exists.
  const DWORD first = g_imageCacheFirstWait.load();
  const DWORD next = g_imageCacheNextWait.load();
  m_firstWait = first ? first : CRKImageCache::kFirstPurgeWait;
  m_nextWait = next ? next : CRKImageCache::kPurgeWait;
}

CRKImageCacheDelegate::~CRKImageCacheDelegate() = default;

DWORD CRKImageCacheDelegate::Invoke() {
  try {
    DWORD wait = m_firstWait;
    // The wait is both the pause between purges and the check for the end. Any result but a
    // timeout, a failed wait included, leaves the loop.
    while (::WaitForSingleObject(KillEvent(), wait) == WAIT_TIMEOUT) {
      m_cache->PurgeCache(true);
      // Counted after the purge, so whoever sees the number rise knows that purge is over.
      ++m_cache->m_timerPurges;
      wait = m_nextWait;
    }
  } catch (...) {
    ImageCacheLogException(m_cache->m_log, __LINE__);
  }
  return 0;
}

// ---- cache

CRKImageCache::CRKImageCache(CTZLLogfile* log, const CString& folder, ULONGLONG maxSize)
    : m_log(log), m_folder(folder), m_maxSize(maxSize) {
  if (!m_folder.IsEmpty()) VXFileSystem::AppendBackslash(m_folder);
  m_purgeThread = new CRKImageCacheDelegate(this);
  // The thread calls back into this object, so every member must have its value before this call.
  m_purgeThread->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
}

CRKImageCache::~CRKImageCache() {
  if (m_purgeThread) {
    // m_lock must not be held here: a purge in progress may be waiting for it, and this wait has
    // no limit.
    m_purgeThread->KillAndWait(INFINITE);
    m_purgeThread->WaitForThreadEnd(INFINITE);
    delete m_purgeThread;
    m_purgeThread = nullptr;
  }
  ClearCache();
}

void CRKImageCache::SetPurgeWaitsForTesting(DWORD firstWait, DWORD nextWait) {
  g_imageCacheFirstWait.store(firstWait);
  g_imageCacheNextWait.store(nextWait);
}

ULONGLONG CRKImageCache::Now() const {
  const ULONGLONG tick = m_tickForTesting.load(std::memory_order_relaxed);
  return tick != 0 ? tick : ::GetTickCount64();
}

ULONGLONG CRKImageCache::AccountedSize(const SEntry& entry) {
  if (!entry.image) return kEmptyEntrySize;
  // Widened before multiplying, so the product is not cut to 32 bits. An image of 100 x 50 counts
  // 100 * 50 * 4 + 1024 = 21024. Removal works the sum out again, so a stored image must keep its
  // dimensions.
  return static_cast<ULONGLONG>(entry.image->Width()) * static_cast<ULONGLONG>(entry.image->Height()) * 4 +
         kImageOverhead;
}

void CRKImageCache::DropEntry(std::map<CString, SEntry*>::iterator entry) {
  // Taken before erase invalidates the iterator; the size below is then read while the image still
  // exists.
  SEntry* dropped = entry->second;
  m_entries.erase(entry);
  const ULONGLONG size = AccountedSize(*dropped);
  m_size = m_size > size ? m_size - size : 0;
  delete dropped->image;
  delete dropped;
}

bool CRKImageCache::AddImage(const CString& key, const VXPIP* image) {
  VXCriticalSectionLock lock(&m_lock);
  CTZLogfileMethodTracker tracker(m_log, 10, u"CRKImageCache::AddImage", __LINE__, RK_SOURCE_FILE);
  try {
    // Takes m_lock again on the same thread, as PurgeCache does, so the lock must be re-entrant.
    // The key has to be free before emplace, which would leave an existing entry in place.
    RemoveImage(key);
    auto entry = std::make_unique<SEntry>();
    // A null image still makes an entry: it counts 24 bytes, and GetImage treats it as a miss.
    if (image) entry->image = new VXPIP(*image);
    entry->lastUse = Now();
    const ULONGLONG size = AccountedSize(*entry);
    // Counted before the purge, so the purge makes room for it. With a maximum of 1000000 and
    // images of 400 x 300 (481024 each), the third brings 1443072; the purge drops both older
    // ones, as 962048 is not yet below 800000.
    m_size += size;
    // The new entry is not in the map yet, so only older entries are purged.
    if (m_size >= m_maxSize) PurgeCache(false);
    m_entries.emplace(key, entry.get());
    entry.release();
    return true;
  } catch (...) {
    ImageCacheLogException(m_log, __LINE__);
    return false;
  }
}

bool CRKImageCache::GetImage(const CString& key, VXPIP* out) {
  VXCriticalSectionLock lock(&m_lock);
  CTZLogfileMethodTracker tracker(m_log, 10, u"CRKImageCache::GetImage", __LINE__, RK_SOURCE_FILE);
  try {
    ++m_stats.requests;
    auto found = m_entries.find(key);
    if (found == m_entries.end() || !found->second->image) return false;
    ++m_stats.memoryHits;
    // A null out only asks whether the image is there; it still counts as a hit and a use.
    if (out) out->Copy(*found->second->image);
    found->second->lastUse = Now();
    return true;
  } catch (...) {
    ImageCacheLogException(m_log, __LINE__);
    return false;
  }
}

bool CRKImageCache::RemoveImage(const CString& key) {
  VXCriticalSectionLock lock(&m_lock);
  try {
    auto found = m_entries.find(key);
    if (found == m_entries.end()) return false;
    DropEntry(found);
    return true;
  } catch (...) {
    ImageCacheLogException(m_log, __LINE__);
    return false;
  }
}

void CRKImageCache::ClearCache() {
  VXCriticalSectionLock lock(&m_lock);
  CTZLogfileMethodTracker tracker(m_log, 10, u"CRKImageCache::ClearCache", __LINE__, RK_SOURCE_FILE);
  try {
    for (auto& [key, entry] : m_entries) {
      delete entry->image;
      entry->image = nullptr;
    }
  } catch (...) {
    ImageCacheLogException(m_log, __LINE__);
  }
  for (auto& [key, entry] : m_entries) delete entry;
  m_entries.clear();
  m_size = 0;
  m_stats = SStats();
}

void CRKImageCache::GetStats(SStats& out) {
  VXCriticalSectionLock lock(&m_lock);
  // These four fields are filled in at the call, while requests and memoryHits run on until
  // ClearCache resets them.
  m_stats.entries = static_cast<DWORD>(m_entries.size());
  m_stats.onDisk = static_cast<DWORD>(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) {
    return !entry.second->fileName.IsEmpty();
  }));
  m_stats.size = m_size;
  m_stats.maxSize = m_maxSize;
  out = m_stats;
}

ULONGLONG CRKImageCache::GetCacheSize() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_size;
}

ULONGLONG CRKImageCache::GetMaxCacheSize() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_maxSize;
}

void CRKImageCache::SetMaxCacheSize(ULONGLONG maxSize) {
  VXCriticalSectionLock lock(&m_lock);
  m_maxSize = maxSize;
}

DWORD CRKImageCache::GetCount() const {
  VXCriticalSectionLock lock(&m_lock);
  return static_cast<DWORD>(m_entries.size());
}

void CRKImageCache::PurgeCache(bool timer) {
  VXCriticalSectionLock lock(&m_lock);
  try {
    if (m_entries.size() < 2) return;
    std::vector<std::pair<ULONGLONG, CString>> byUse;
    byUse.reserve(m_entries.size());
    // The keys are copied, because DropEntry destroys the ones in the map during the loop below.
    for (const auto& [key, entry] : m_entries) byUse.emplace_back(entry->lastUse, key);
    // The most recent first; keys break ties so that the order is the same on every run.
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Hundreds and remainder are scaled apart so that a huge maximum cannot overflow: 1050 gives
    // 10 * 80 + 50 * 80 / 100 = 840.
    const ULONGLONG limit = m_maxSize / 100 * kImageCachePurgePercent + m_maxSize % 100 * kImageCachePurgePercent / 100;
    for (const auto& [lastUse, key] : byUse) {
      if (!timer && m_size < limit) break;
      auto found = m_entries.find(key);
      // Entries without an image are passed over, so they outlast both kinds of purge.
      if (found == m_entries.end() || !found->second->image) continue;
      DropEntry(found);
    }
  } catch (...) {
    ImageCacheLogException(m_log, __LINE__);
  }
}
