#pragma once
// The sorted orders of file lists a read-only service hands out again. A
// sort of a whole catalogue's names under the locale's collation takes far
// longer than building a page of it, and while nothing can change the
// catalogue the same list sorted the same way gives the same order.
//
// An entry is keyed by everything the order depends on: the definition's
// keys and flags (not its name), the direction, the container whose stored
// order a custom definition applies, and the whole input list, compared
// element by element (two lists must never share an order because they look
// alike). The input list is held by reference: every session of a
// read-only service lists the one shared list of all files, so a look-up
// that holds that same list compares no element and copies nothing. At most
// a fixed number of entries are kept; adding one more drops the least
// recently used.
//
// Threads: every member may be called from any thread. One lock guards the
// list of entries and is never held while a caller sorts, nor while Find
// compares a key with the entries' (a whole catalogue's list each). Through
// Obtain a key is sorted once at a time: a thread that misses a key another
// thread is sorting waits for that order instead of sorting the same list
// again (at a start, every worker would otherwise sort the whole catalogue
// at once). Through Find and Add two threads that miss the same key both
// sort, and the order added first stays. Orders are handed out
// as shared read-only vectors that stay valid after Clear.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/VXCriticalSection.h"
#include "engine/query/RKSortDefinition.h"
#include "webservices/RKWSExport.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSSortCache {
 public:
  static constexpr size_t kDefaultCapacity = 16;

  using SortedIds = std::shared_ptr<const std::vector<UINT>>;

  struct SKey {
    std::vector<CRKSortDefinition::SSortKey> terms;
    UINT flags = 0;
    bool descending = false;
    UINT containerId = 0;
    int containerStore = 0;
    SortedIds ids;  // the list as it was before sorting; never null
    // The whole lists last, and only when they are not the same list.
    bool operator==(const SKey& other) const {
      return terms == other.terms && flags == other.flags && descending == other.descending &&
             containerId == other.containerId && containerStore == other.containerStore &&
             (ids == other.ids || (ids && other.ids && *ids == *other.ids));
    }
  };

  explicit CRKWSSortCache(size_t capacity = kDefaultCapacity);
  CRKWSSortCache(const CRKWSSortCache&) = delete;
  CRKWSSortCache& operator=(const CRKWSSortCache&) = delete;

  // The order kept for the key, now the most recently used; null when none is.
  SortedIds Find(const SKey& key);
  // Keeps the order for the key as the most recently used and answers what
  // is kept: an order another thread added for the key first stays. A key
  // whose list owns nothing is kept with a copy of the list.
  SortedIds Add(SKey key, std::vector<UINT> sorted);
  // The order kept for the key; else the one a thread sorting the same key
  // now makes, waited for; else sort's order of the key's list, kept. sort
  // answers false when it failed: then nothing is kept, and null is
  // answered to this caller and to those that waited for it.
  using Sort = std::function<bool(std::vector<UINT>& ids)>;
  SortedIds Obtain(const SKey& key, const Sort& sort);
  void Clear();
  size_t Count() const;

 private:
  struct SEntry {
    SKey key;
    SortedIds sorted;
  };
  using Entry = std::shared_ptr<const SEntry>;
  // A key being sorted through Obtain, with its order once made.
  struct SFlight {
    const SKey* key = nullptr;  // the sorting caller's, alive until done
    bool done = false;
    SortedIds sorted;
  };
  // Under the lock: the entry for the key moved to the front, or the end.
  std::list<Entry>::iterator Touch(const SKey& key);

  mutable VXCriticalSection m_cs;
  std::list<Entry> m_entries;  // the most recently used first; an entry never changes
  // Taken before m_cs, never after it.
  std::mutex m_flightLock;
  std::list<std::shared_ptr<SFlight>> m_flights;  // under m_flightLock
  std::condition_variable m_landed;               // a flight is done
  const size_t m_capacity;
};
