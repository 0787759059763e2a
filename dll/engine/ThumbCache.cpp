/*
 * Holds prepared thumbnails in a map under a text key and keeps a running total of their accounted
 * bytes. Each access to the map or the total takes m_lock, and an entry leaves through EraseLocked
 * or Clear so that the total follows the map.
 */
#include "engine/ThumbCache.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/RKException.h"
#include "engine/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "win32/Sync.h"

// Defined here, where VXPIP is a complete type; the header just declares it, and the unique_ptr to
// it needs the full type to delete the image.
CThumbCache::SThumbCacheEntry::SThumbCacheEntry() = default;
CThumbCache::SThumbCacheEntry::~SThumbCacheEntry() = default;

CThumbCache::CThumbCache(CRKEngine5* engine) : m_engine(engine) {}

CThumbCache::~CThumbCache() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->LogFile() : nullptr, 10, u"CThumbCache::~CThumbCache",
                                  __LINE__, RK_SOURCE_FILE);
  Clear();
}

CString CThumbCache::Key(UINT fileId, const CSize& size, DWORD flags) {
  CString key;
  // Flags other than bit 0 do not reach the key: file 12 at 200 x 150 with flags 3 or 1 gives
  // "12/200/150/1" both times.
  key.Format(u"%lu/%d/%d/%lu", static_cast<ULONG>(fileId), static_cast<int>(size.cx), static_cast<int>(size.cy),
             static_cast<ULONG>(flags & 1));
  return key;
}

void CThumbCache::SetMaxCacheSize(DWORD bytes) {
  VXCriticalSectionLock lock(&m_lock);
  // Changes the limit alone; the entries and the accounted size stay as they are.
  m_maxSize = bytes;
}

DWORD CThumbCache::GetMaxCacheSize() {
  VXCriticalSectionLock lock(&m_lock);
  return m_maxSize;
}

DWORD CThumbCache::GetCacheSize() {
  VXCriticalSectionLock lock(&m_lock);
  return m_size;
}

UINT CThumbCache::GetCacheEntries() {
  VXCriticalSectionLock lock(&m_lock);
  return static_cast<UINT>(m_entries.size());
}

void CThumbCache::Clear() {
  VXCriticalSectionLock lock(&m_lock);
  m_entries.clear();
  m_size = 0;
}

// The caller holds m_lock, and the iterator is invalid afterwards. The subtraction is capped at
// m_size because an unsigned total would wrap below 0.
void CThumbCache::EraseLocked(std::map<CString, std::unique_ptr<SThumbCacheEntry>>::iterator it) {
  m_size -= std::min(m_size, it->second->bytes);
  m_entries.erase(it);
}

void CThumbCache::Remove(UINT fileId, const CSize* size, DWORD flags) {
  VXCriticalSectionLock lock(&m_lock);
  if (size) {
    auto it = m_entries.find(Key(fileId, *size, flags));
    if (it != m_entries.end()) EraseLocked(it);
    return;
  }
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    // Taken before the erase, which invalidates it but no other iterator of the map.
    auto next = std::next(it);
    if (it->second->fileId == fileId) EraseLocked(it);
    it = next;
  }
}

bool CThumbCache::IsCached(UINT fileId, const CSize& size, DWORD flags) const {
  VXCriticalSectionLock lock(&m_lock, 0);
  if (!lock.TryEnter(1000)) return false;
  return m_entries.count(Key(fileId, size, flags)) != 0;
}

std::vector<CSize> CThumbCache::CachedSizes(UINT fileId) {
  VXCriticalSectionLock lock(&m_lock);
  // One size can be stored twice for a file, with flags bit 0 set and clear, hence the search
  // before adding.
  std::vector<CSize> sizes;
  for (const auto& [key, entry] : m_entries)
    if (entry->fileId == fileId && std::find(sizes.begin(), sizes.end(), entry->size) == sizes.end())
      sizes.push_back(entry->size);
  return sizes;
}

void CThumbCache::InsertForTesting(UINT fileId, const CSize& size, DWORD flags, DWORD bytes) {
  VXCriticalSectionLock lock(&m_lock);
  const CString key = Key(fileId, size, flags);
  auto old = m_entries.find(key);
  // The old entry goes first, since emplace would keep it and its bytes would count twice:
  // replacing 500 bytes by 300 takes 500 off the total, then adds 300.
  if (old != m_entries.end()) EraseLocked(old);
  auto entry = std::make_unique<SThumbCacheEntry>();
  entry->fileId = fileId;
  entry->size = size;
  entry->bytes = bytes;
  entry->lastUse = ::GetTickCount64();
  m_size += bytes;
  m_entries.emplace(key, std::move(entry));
}
