// The value cache: complete value sets of recently read files, by file id,
// and the generations that keep a set read before a change out of it. Each
// removal forgets the same files' kept page values (VXMetabasePageValues.cpp).
#include <map>
#include <memory>
#include <vector>

#include "engine/metabase/VXMetabase.h"
#include "win32/Sync.h"

// Serves value sets from memory and decides whether a set just read may be stored. A reader notes
// a generation with ValueCacheBeginRead, reads the rows, asks ValueCacheMayFill with that number,
// and hands it back through ValueCacheEndRead. The question has to come before the end, because
// the last reader out wipes the removal records it relies on. Cache, readers and records share
// m_valueCacheLock; ValueCacheMayFill and ValueCacheNoteRemoval do not take it themselves, so
// their callers must hold it.
bool VXMetabase::ValueCacheTest(UINT fileId) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  return m_valueCache.count(fileId) != 0;
}

void VXMetabase::ValueCacheSet(UINT fileId, const CTagValues& values) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  // Refilling a file that is already held keeps its hit count; only removal drops it.
  SValueCacheEntry& entry = m_valueCache[fileId];
  // A new set, not the old one changed: readers may still hold that one.
  entry.values = std::make_shared<const CTagValues>(values);
  entry.lastAccess = GetTickCount64();
  entry.memorySize = values.GetMemorySize();
}

bool VXMetabase::ValueCacheGet(UINT fileId, CTagValues& values) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  const auto found = m_valueCache.find(fileId);
  if (found == m_valueCache.end()) return false;
  values = *found->second.values;
  found->second.lastAccess = GetTickCount64();
  ++found->second.hits;
  return true;
}

bool VXMetabase::ValueCacheGetValue(UINT fileId, UINT tagOid, std::vector<STagValue>& values) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  const auto found = m_valueCache.find(fileId);
  if (found == m_valueCache.end()) return false;
  ++found->second.hits;
  // A cached set is complete, so a tag missing from it is an answer: true with an empty list.
  // False means only that the file is not cached.
  if (!found->second.values->GetValue(tagOid, values)) values.clear();
  return true;
}

void VXMetabase::ValueCacheGetValues(const std::vector<UINT>& fileIds, UINT tagOid,
                                     std::map<UINT, std::vector<STagValue>>& values) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  if (m_valueCache.empty()) return;
  for (UINT fileId : fileIds) {
    const auto found = m_valueCache.find(fileId);
    if (found == m_valueCache.end()) continue;
    ++found->second.hits;
    // Files that are not cached get no key. With 7 and 9 cached and 9 lacking the tag, asking for
    // 7, 8, 9 fills 7, leaves 9 empty and does not add 8.
    std::vector<STagValue>& held = values[fileId];
    if (!found->second.values->GetValue(tagOid, held)) held.clear();
  }
}

void VXMetabase::ValueCacheRemove(UINT fileId) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  // Noted even when the file is not cached, since a reader may be about to store its old rows.
  ValueCacheNoteRemoval(fileId);
  PageValuesForget(fileId);
  if (fileId == 0)
    m_valueCache.clear();
  else
    m_valueCache.erase(fileId);
}

void VXMetabase::ValueCacheRemove(const std::vector<UINT>& fileIds) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  for (UINT fileId : fileIds) {
    // Id 0 in a list is no file: it clears nothing.
    if (fileId == 0) continue;
    ValueCacheNoteRemoval(fileId);
    PageValuesForget(fileId);
    m_valueCache.erase(fileId);
  }
}

void VXMetabase::ValueCacheRemove(const CBitVector& fileIds) {
  std::vector<UINT> ids;
  fileIds.Convert(ids);
  // Goes through the list overload, so a set bit 0 does not clear the cache.
  ValueCacheRemove(ids);
}

VXMetabase::SValueCacheStats VXMetabase::ValueCacheStats() const {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  SValueCacheStats stats;
  stats.entries = static_cast<ULONG>(m_valueCache.size());
  for (const auto& [fileId, entry] : m_valueCache) {
    stats.hits += entry.hits;
    stats.bytes += entry.memorySize;
  }
  return stats;
}

UINT VXMetabase::ValueCacheHitsForTesting(UINT fileId) const {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  const auto found = m_valueCache.find(fileId);
  return found == m_valueCache.end() ? 0 : found->second.hits;
}

// ---- generations

ULONGLONG VXMetabase::ValueCacheBeginRead() {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  m_valueCacheReaders.insert(m_valueCacheGeneration);
  return m_valueCacheGeneration;
}

void VXMetabase::ValueCacheEndRead(ULONGLONG noted) {
  CSingleLock lock(&m_valueCacheLock, TRUE);
  const auto found = m_valueCacheReaders.find(noted);
  if (found != m_valueCacheReaders.end()) m_valueCacheReaders.erase(found);
  // With no reader out, no noted generation can predate a recorded removal.
  if (m_valueCacheReaders.empty()) {
    m_valueCacheRemovedAt.clear();
    m_valueCacheClearedAt = 0;
  }
}

// If a reader noted 4 and file 7 was then removed at 5, file 7 is refused to it (5 > 4); a reader
// that begins afterwards notes 5 and may fill.
bool VXMetabase::ValueCacheMayFill(UINT fileId, ULONGLONG noted) const {
  if (m_valueCacheClearedAt > noted) return false;
  const auto found = m_valueCacheRemovedAt.find(fileId);
  return found == m_valueCacheRemovedAt.end() || found->second <= noted;
}

void VXMetabase::ValueCacheNoteRemoval(UINT fileId) {
  // Raised even with no reader out; the record can be skipped then, because later readers note the
  // raised number.
  ++m_valueCacheGeneration;
  if (m_valueCacheReaders.empty()) return;
  if (fileId == 0)
    m_valueCacheClearedAt = m_valueCacheGeneration;
  else
    m_valueCacheRemovedAt[fileId] = m_valueCacheGeneration;
}

void VXMetabase::ValueCacheRunFillHook(UINT fileId) {
  if (m_valueCacheFillHook) m_valueCacheFillHook(fileId);
}
