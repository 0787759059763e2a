// The bounded cache of sorted file lists; see RKWSSortCache.h.
#include "webservices/caches/RKWSSortCache.h"

#include <utility>
#include <vector>

CRKWSSortCache::CRKWSSortCache(size_t capacity) : m_capacity(capacity) {}

std::list<CRKWSSortCache::Entry>::iterator CRKWSSortCache::Touch(const SKey& key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (!((*it)->key == key)) continue;
    m_entries.splice(m_entries.begin(), m_entries, it);
    return m_entries.begin();
  }
  return m_entries.end();
}

CRKWSSortCache::SortedIds CRKWSSortCache::Find(const SKey& key) {
  // The entries are compared outside the lock: every request's look-up
  // would otherwise wait on another's comparison of whole lists.
  std::vector<Entry> entries;
  {
    VXCriticalSectionLock lock(&m_cs);
    entries.assign(m_entries.begin(), m_entries.end());
  }
  for (const Entry& entry : entries) {
    if (!(entry->key == key)) continue;
    VXCriticalSectionLock lock(&m_cs);
    // Dropped meanwhile, it is still the order of the key.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (*it == entry) {
        m_entries.splice(m_entries.begin(), m_entries, it);
        break;
      }
    return entry->sorted;
  }
  return nullptr;
}

CRKWSSortCache::SortedIds CRKWSSortCache::Add(SKey key, std::vector<UINT> sorted) {
  // Made before the lock is taken: the copy of a large list is no work for it.
  auto order = std::make_shared<const std::vector<UINT>>(std::move(sorted));
  VXCriticalSectionLock lock(&m_cs);
  const auto it = Touch(key);
  if (it != m_entries.end()) return (*it)->sorted;
  if (m_capacity == 0) return order;
  m_entries.push_front(std::make_shared<const SEntry>(SEntry{std::move(key), order}));
  while (m_entries.size() > m_capacity) m_entries.pop_back();
  return order;
}

void CRKWSSortCache::Clear() {
  std::list<Entry> dropped;
  {
    VXCriticalSectionLock lock(&m_cs);
    dropped.swap(m_entries);
  }
}

size_t CRKWSSortCache::Count() const {
  VXCriticalSectionLock lock(&m_cs);
  return m_entries.size();
}
