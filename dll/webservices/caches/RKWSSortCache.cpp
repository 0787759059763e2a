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
  // A list that owns nothing (a caller's vector lent for a request) must not
  // outlive it in a kept key.
  if (key.ids.use_count() == 0) key.ids = std::make_shared<const std::vector<UINT>>(*key.ids);
  VXCriticalSectionLock lock(&m_cs);
  const auto it = Touch(key);
  if (it != m_entries.end()) return (*it)->sorted;
  if (m_capacity == 0) return order;
  m_entries.push_front(std::make_shared<const SEntry>(SEntry{std::move(key), order}));
  while (m_entries.size() > m_capacity) m_entries.pop_back();
  return order;
}

CRKWSSortCache::SortedIds CRKWSSortCache::Obtain(const SKey& key, const Sort& sort) {
  if (SortedIds found = Find(key)) return found;
  std::shared_ptr<SFlight> flight;
  {
    std::unique_lock<std::mutex> lock(m_flightLock);
    // Compared under the lock, but only by callers that missed.
    for (const std::shared_ptr<SFlight>& other : m_flights)
      if (*other->key == key) flight = other;
    if (flight) {
      m_landed.wait(lock, [&] { return flight->done; });
      return flight->sorted;
    }
    // A flight that landed since the look-up above has kept its order.
    if (SortedIds found = Find(key)) return found;
    flight = std::make_shared<SFlight>();
    flight->key = &key;
    m_flights.push_back(flight);
  }
  // Landed however the sort ends, so that no waiter waits for ever; the
  // landing holds its own copy of the order (the one returned is moved out).
  struct Landing {
    CRKWSSortCache& cache;
    const std::shared_ptr<SFlight>& flight;
    SortedIds sorted;
    ~Landing() {
      {
        std::lock_guard<std::mutex> lock(cache.m_flightLock);
        flight->sorted = sorted;
        flight->done = true;
        flight->key = nullptr;
        cache.m_flights.remove(flight);
      }
      cache.m_landed.notify_all();
    }
  } landing{*this, flight, nullptr};
  std::vector<UINT> ids = *key.ids;
  if (sort(ids)) landing.sorted = Add(key, std::move(ids));
  return landing.sorted;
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
