/*
 * Holds prepared thumbnails in a map ordered by numeric key, together with the display settings
 * they were prepared with. Changing a setting empties the map under the same lock, so old and new
 * results do not mix. Insertions go through InsertLocked, which evicts by last use when the byte
 * budget or entry limit is passed, and single removals go through EraseLocked, which keeps m_size
 * equal to the entries' bytes. Clear and Remove also raise m_generation, which tells a lookup
 * running meanwhile that what it read may be out of date. Methods ending in Locked expect the
 * caller to hold m_lock.
 */
#include "engine/caches/ThumbCache.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "win32/Sync.h"

// Defined here, where VXPIP is a complete type, as the unique_ptr to the image needs for its
// deletion.
CThumbCache::SThumbCacheEntry::SThumbCacheEntry() = default;
CThumbCache::SThumbCacheEntry::~SThumbCacheEntry() = default;

CThumbCache::CThumbCache(CRKEngine5* engine) : m_engine(engine), m_checkerboard(std::make_unique<VXPIP>()) {}

// The test hook, the recorded prefetch requests and the generation are not taken over; the copy
// starts with its own.
CThumbCache::CThumbCache(const CThumbCache& other) : m_checkerboard(std::make_unique<VXPIP>()) {
  VXCriticalSectionLock lock(&other.m_lock);
  m_engine = other.m_engine;
  for (const auto& [key, entry] : other.m_entries) {
    auto copy = std::make_unique<SThumbCacheEntry>();
    // A negative entry has no image and is copied as such, so the copy knows the same failures and
    // absences.
    if (entry->image) copy->image = std::make_unique<VXPIP>(*entry->image);
    copy->lastUse = entry->lastUse;
    copy->size = entry->size;
    copy->bytes = entry->bytes;
    copy->fileId = entry->fileId;
    copy->opaque = entry->opaque;
    copy->absent = entry->absent;
    copy->absentSource = entry->absentSource;
    copy->absentVerb = entry->absentVerb;
    copy->stamp = entry->stamp;  // the same image
    m_entries.emplace(key, std::move(copy));
  }
  m_thumbnailSettings = other.m_thumbnailSettings;
  m_iccProfile = other.m_iccProfile;
  m_sharpen = other.m_sharpen;
  m_vibrance = other.m_vibrance;
  m_maxSize = other.m_maxSize;
  m_size = other.m_size;
  m_monitor = other.m_monitor;
  m_monitorProfile = other.m_monitorProfile;
  if (other.m_checkerboard->HasImage()) *m_checkerboard = *other.m_checkerboard;
}

CThumbCache& CThumbCache::operator=(const CThumbCache& other) {
  if (this == &other) return *this;
  // A copy first, made under the source's lock only, so that two caches
  // assigned to each other on two threads cannot wait for each other.
  CThumbCache copy(other);
  VXCriticalSectionLock lock(&m_lock);
  m_engine = copy.m_engine;
  // The old entries move into copy. It was declared before the lock and so is destroyed after it,
  // which frees them without holding up other threads.
  m_entries.swap(copy.m_entries);
  // Raised rather than copied: a lookup begun on the old contents must find the number changed.
  ++m_generation;
  m_thumbnailSettings = copy.m_thumbnailSettings;
  m_iccProfile = copy.m_iccProfile;
  m_sharpen = copy.m_sharpen;
  m_vibrance = copy.m_vibrance;
  m_maxSize = copy.m_maxSize;
  m_size = copy.m_size;
  m_monitor = copy.m_monitor;
  m_monitorProfile = copy.m_monitorProfile;
  m_checkerboard.swap(copy.m_checkerboard);
  return *this;
}

CThumbCache::~CThumbCache() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->LogFile() : nullptr, 10, u"CThumbCache::~CThumbCache",
                                  __LINE__, RK_SOURCE_FILE);
  Clear();
}

CString CThumbCache::Key(UINT fileId, const CSize& size, DWORD flags) {
  CString key;
  // Only bit 0 of the flags counts, as in EntryKey: file 7 at 160 x 120 with flags 3 gives
  // "7/160/120/1", the same as with flags 1.
  key.Format(u"%lu/%d/%d/%lu", static_cast<ULONG>(fileId), static_cast<int>(size.cx), static_cast<int>(size.cy),
             static_cast<ULONG>(flags & 1));
  return key;
}

// The settings are written and read under the lock: preloaders prepare
// thumbnails with them while the GUI thread changes them.
void CThumbCache::SetMonitor(HMONITOR monitor) {
  VXCriticalSectionLock lock(&m_lock);
  // An unchanged value keeps the prepared entries; the other setters do the same.
  if (monitor == m_monitor) return;
  m_monitor = monitor;
  // Clear takes m_lock again on this thread, so the lock must be re-entrant. Holding it from the
  // change to the end keeps others from seeing the new monitor with old entries or the old
  // profile.
  Clear();
  m_monitorProfile.Clear();
  VXPIP::GetDisplayProfile(monitor, m_monitorProfile);
}

HMONITOR CThumbCache::GetMonitor() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_monitor;
}

void CThumbCache::EnableThumbnailSettings(bool on) {
  VXCriticalSectionLock lock(&m_lock);
  if (on == m_thumbnailSettings) return;
  m_thumbnailSettings = on;
  Clear();
}

bool CThumbCache::ThumbnailSettingsEnabled() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_thumbnailSettings;
}

void CThumbCache::EnableICCProfile(bool on) {
  VXCriticalSectionLock lock(&m_lock);
  if (on == m_iccProfile) return;
  m_iccProfile = on;
  Clear();
}

bool CThumbCache::ICCProfileEnabled() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_iccProfile;
}

void CThumbCache::SetSharpen(int level) {
  // Clamped before the comparison, so asking for 250 while 200 is in force does not empty the
  // cache.
  level = std::clamp(level, 0, 200);
  VXCriticalSectionLock lock(&m_lock);
  if (level == m_sharpen) return;
  m_sharpen = level;
  Clear();
}

int CThumbCache::GetSharpen() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_sharpen;
}

void CThumbCache::SetVibrance(int level) {
  level = std::clamp(level, 0, 100);
  VXCriticalSectionLock lock(&m_lock);
  if (level == m_vibrance) return;
  m_vibrance = level;
  Clear();
}

int CThumbCache::GetVibrance() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_vibrance;
}

// Copies all settings under one lock, so that a thumbnail can be prepared from a matching set
// without holding it. The profile is copied only when it is enabled.
CThumbCache::SSettings CThumbCache::SettingsSnapshot() const {
  VXCriticalSectionLock lock(&m_lock);
  SSettings settings;
  settings.thumbnailSettings = m_thumbnailSettings;
  settings.iccProfile = m_iccProfile;
  settings.sharpen = m_sharpen;
  settings.vibrance = m_vibrance;
  if (m_iccProfile) settings.monitorProfile = m_monitorProfile;
  return settings;
}

void CThumbCache::SetMaxCacheSize(DWORD bytes) {
  VXCriticalSectionLock lock(&m_lock);
  m_maxSize = bytes;
}

DWORD CThumbCache::GetMaxCacheSize() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_maxSize;
}

DWORD CThumbCache::GetCacheSize() const {
  VXCriticalSectionLock lock(&m_lock);
  return m_size;
}

UINT CThumbCache::GetCacheEntries() const {
  VXCriticalSectionLock lock(&m_lock);
  return static_cast<UINT>(m_entries.size());
}

void CThumbCache::Clear() {
  VXCriticalSectionLock lock(&m_lock);
  ++m_generation;
  m_entries.clear();
  m_size = 0;
}

void CThumbCache::EraseLocked(CEntryMap::iterator it) {
  // The bytes are read before the erase frees the entry, and min keeps the unsigned total from
  // wrapping below zero.
  m_size -= std::min(m_size, it->second->bytes);
  m_entries.erase(it);
}

void CThumbCache::Remove(UINT fileId, const CSize* size, DWORD flags) {
  VXCriticalSectionLock lock(&m_lock);
  // Raised even when nothing matches: a lookup may be about to record an absence that no longer
  // holds.
  ++m_generation;
  if (size) {
    auto it = m_entries.find(EntryKey(fileId, *size, flags));
    if (it != m_entries.end()) EraseLocked(it);
    return;
  }
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // Erasing from a map invalidates only the erased iterator, so the next one is fetched first.
    auto next = std::next(it);
    const SThumbCacheEntry& entry = *it->second;
    // An absence kept for file 7 with source 9 goes when either 7 or 9 is removed. The flags play
    // no part here, so both relation variants go.
    if (entry.fileId == fileId || (entry.absent && entry.absentSource == fileId)) EraseLocked(it);
    it = next;
  }
}

bool CThumbCache::IsCached(UINT fileId, const CSize& size, DWORD flags) const {
  VXCriticalSectionLock lock(&m_lock, 0);
  if (!lock.TryEnter(1000)) return false;
  // Presence of the key is enough, so true does not promise an image: absences and failed decodes
  // count too.
  return m_entries.count(EntryKey(fileId, size, flags)) != 0;
}

void CThumbCache::IsCached(const std::vector<UINT>& fileIds, CBitVector& out, const CSize& size,
                           DWORD flags) const {
  // Cleared before the lock is tried, so a busy cache leaves no bits of an earlier call. The bits
  // are numbered by file id, not by position in the list.
  out.Clear();
  VXCriticalSectionLock lock(&m_lock, 0);
  if (!lock.TryEnter(1000)) return;
  for (UINT fileId : fileIds)
    if (m_entries.count(EntryKey(fileId, size, flags)) != 0) out.Set(fileId);
}

// A size can be cached with and without the relation, hence the search for duplicates. Negative
// entries contribute their sizes too.
std::vector<CSize> CThumbCache::CachedSizes(UINT fileId) {
  VXCriticalSectionLock lock(&m_lock);
  std::vector<CSize> sizes;
  for (const auto& [key, entry] : m_entries)
    if (entry->fileId == fileId && std::find(sizes.begin(), sizes.end(), entry->size) == sizes.end())
      sizes.push_back(entry->size);
  return sizes;
}

void CThumbCache::InsertLocked(const SEntryKey& key, std::unique_ptr<SThumbCacheEntry> entry) {
  auto old = m_entries.find(key);
  // The replaced entry goes first, so that its bytes are not counted beside the new ones.
  if (old != m_entries.end()) EraseLocked(old);
  m_size += entry->bytes;
  // The new entry is counted in m_size but not yet in the map, so it cannot be evicted itself. The
  // map may reach 501 entries; the next new key then evicts 501 / 5 = 100 and leaves 402.
  if (m_size > m_maxSize || m_entries.size() > kMaxEntries) ShrinkLocked();
  entry->lastUse = ::GetTickCount64();
  // Counted across every cache, so that no two entries ever share one.
  static std::atomic<ULONGLONG> stamps{0};
  // Starts at 1, so 0 marks an entry that was not inserted. The counter is atomic because each
  // cache locks only itself.
  entry->stamp = ++stamps;
  m_entries.emplace(key, std::move(entry));
}

void CThumbCache::ShrinkLocked() {
  std::vector<std::pair<ULONGLONG, SEntryKey>> byUse;
  byUse.reserve(m_entries.size());
  for (const auto& [key, entry] : m_entries) byUse.emplace_back(entry->lastUse, key);
  std::sort(byUse.begin(), byUse.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // One pass removes a fifth by number, whatever the bytes: 12 entries lose 2, and fewer than 5
  // lose none. The size can thus stay above the budget until later insertions.
  const size_t evict = m_entries.size() / 5;
  // The lock is held and the keys are unique, so each find succeeds.
  for (size_t i = 0; i < evict; ++i) EraseLocked(m_entries.find(byUse[i].second));
}

void CThumbCache::InsertForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD bytes) {
  auto entry = std::make_unique<SThumbCacheEntry>();
  entry->fileId = fileId;
  entry->size = size;
  entry->bytes = bytes;
  VXCriticalSectionLock lock(&m_lock);
  InsertLocked(EntryKey(fileId, size, flags), std::move(entry));
}

void CThumbCache::TouchForTesting(UINT fileId, const CSize& size, DWORD flags, ULONGLONG tick) {
  VXCriticalSectionLock lock(&m_lock);
  auto it = m_entries.find(EntryKey(fileId, size, flags));
  // Sets the last use, not the stamp, which lets a test choose the order of eviction; an unknown
  // key is ignored.
  if (it != m_entries.end()) it->second->lastUse = tick;
}

DWORD CThumbCache::SumOfEntriesForTesting() const {
  VXCriticalSectionLock lock(&m_lock);
  DWORD sum = 0;
  for (const auto& [key, entry] : m_entries) sum += entry->bytes;
  return sum;
}

bool CThumbCache::EntryForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD* bytes, VXPIP* image) const {
  VXCriticalSectionLock lock(&m_lock);
  auto it = m_entries.find(EntryKey(fileId, size, flags));
  if (it == m_entries.end()) return false;
  if (bytes) *bytes = it->second->bytes;
  if (image) {
    // Emptied first, so that a negative entry does not leave the caller's earlier image in place.
    image->Unload();
    if (it->second->image) *image = *it->second->image;
  }
  return true;
}
