// The bounded cache of sorted file lists (RKWSSortCache.h): keys that differ
// in any part (a sort key's field, the flags, the direction, the container,
// one id of the list, its length) never find each other's order; beyond the
// bound the least recently used order goes, a found one counting as used; an
// order added first for a key stays; orders handed out outlive Clear; and
// threads that find, add and push each other's entries out at once each get
// the order of their own key; through Obtain a key is sorted once while
// other threads that miss it wait for that order, and a failed sort keeps
// nothing. The service's use of it is tested with the file list
// (OrvidaWebServicesJSONFilesTests.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/query/RKSortDefinition.h"
#include "webservices/caches/RKWSSortCache.h"

namespace {

using SortKey = CRKWSSortCache::SKey;

CRKWSSortCache::SortedIds SortCacheIds(std::vector<UINT> ids) {
  return std::make_shared<const std::vector<UINT>>(std::move(ids));
}

// Every key a list object of its own, so that equal lists are compared by their ids.
SortKey SortCacheBaseKey() {
  SortKey key;
  key.terms = {CRKSortDefinition::SSortKey{}};
  key.ids = SortCacheIds({7, 3, 5, 1});
  return key;
}

// A key of its own for each number, lists of two ids.
SortKey SortCacheNumberedKey(UINT number) {
  SortKey key = SortCacheBaseKey();
  key.ids = SortCacheIds({number, number + 1});
  return key;
}

// The key's list replaced by an edited copy.
void SortCacheEditIds(SortKey& key, void (*edit)(std::vector<UINT>&)) {
  std::vector<UINT> ids = *key.ids;
  edit(ids);
  key.ids = SortCacheIds(std::move(ids));
}

std::vector<UINT> SortCacheOrder(const CRKWSSortCache::SortedIds& sorted) {
  return sorted ? *sorted : std::vector<UINT>{};
}

// A sort that holds until released, so another caller comes while it is in flight.
struct SortCacheHeldSort {
  std::mutex lock;
  std::condition_variable changed;
  bool sorting = false, released = false;
  std::atomic<int>* sorts = nullptr;

  bool Sort(std::vector<UINT>& ids) {
    ++*sorts;
    std::unique_lock<std::mutex> hold(lock);
    sorting = true;
    changed.notify_all();
    changed.wait(hold, [&] { return released; });
    std::sort(ids.begin(), ids.end());
    return true;
  }
  void WaitSorting() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return sorting; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock);
      released = true;
    }
    changed.notify_all();
  }
};

TEST(WebSortCache, KeysThatDifferInAnyPartNeverFindEachOthersOrder) {
  struct Case {
    const char* what;
    void (*change)(SortKey&);
  };
  const Case cases[] = {
      {"another sort key", [](SortKey& k) { k.terms[0].Key = 60; }},
      {"another key order", [](SortKey& k) { k.terms[0].Order = CRKSortDefinition::eDescending; }},
      {"another compare mode", [](SortKey& k) { k.terms[0].CompareMode = static_cast<VXStringHelper::ECompareMode>(1); }},
      {"another tag id", [](SortKey& k) { k.terms[0].Id = 12; }},
      {"another value kind", [](SortKey& k) { k.terms[0].ValueKind = 10; }},
      {"one more key", [](SortKey& k) { k.terms.push_back(CRKSortDefinition::SSortKey{}); }},
      {"no keys", [](SortKey& k) { k.terms.clear(); }},
      {"the custom-order flag", [](SortKey& k) { k.flags = CRKSortDefinition::eFlagCustomOrder; }},
      {"descending", [](SortKey& k) { k.descending = true; }},
      {"another container", [](SortKey& k) { k.containerId = 4; }},
      {"another store", [](SortKey& k) { k.containerStore = 2; }},
      {"the last id changed", [](SortKey& k) { SortCacheEditIds(k, [](std::vector<UINT>& ids) { ids.back() = 2; }); }},
      {"the same ids in another order",
       [](SortKey& k) { SortCacheEditIds(k, [](std::vector<UINT>& ids) { std::swap(ids[0], ids[1]); }); }},
      {"one id fewer", [](SortKey& k) { SortCacheEditIds(k, [](std::vector<UINT>& ids) { ids.pop_back(); }); }},
      {"one id more", [](SortKey& k) { SortCacheEditIds(k, [](std::vector<UINT>& ids) { ids.push_back(9); }); }},
  };
  CRKWSSortCache cache(std::size(cases) + 1);
  const std::vector<UINT> baseOrder = {1, 3, 5, 7};
  cache.Add(SortCacheBaseKey(), baseOrder);
  UINT marker = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SortKey key = SortCacheBaseKey();
    c.change(key);
    EXPECT_EQ(cache.Find(key), nullptr);
    const std::vector<UINT> own = {marker++};
    cache.Add(key, own);
    EXPECT_EQ(SortCacheOrder(cache.Find(key)), own);
    EXPECT_EQ(SortCacheOrder(cache.Find(SortCacheBaseKey())), baseOrder);
  }
  EXPECT_EQ(cache.Count(), std::size(cases) + 1);
}

TEST(WebSortCache, AKeyHoldingTheSameListOrAnEqualOneFindsTheOrder) {
  CRKWSSortCache cache;
  const SortKey added = SortCacheBaseKey();
  cache.Add(added, {1, 3, 5, 7});
  SortKey same = SortCacheBaseKey();
  same.ids = added.ids;
  EXPECT_EQ(SortCacheOrder(cache.Find(same)), (std::vector<UINT>{1, 3, 5, 7}));
  EXPECT_EQ(SortCacheOrder(cache.Find(SortCacheBaseKey())), (std::vector<UINT>{1, 3, 5, 7}));
  same.descending = true;
  EXPECT_EQ(cache.Find(same), nullptr);
}

TEST(WebSortCache, BeyondTheBoundTheLeastRecentlyUsedOrderGoes) {
  CRKWSSortCache cache;
  const UINT bound = static_cast<UINT>(CRKWSSortCache::kDefaultCapacity);
  for (UINT n = 0; n < bound; ++n) cache.Add(SortCacheNumberedKey(n), {n});
  EXPECT_EQ(cache.Count(), bound);
  // Finding the oldest makes it the most recently used: the second oldest goes first.
  ASSERT_NE(cache.Find(SortCacheNumberedKey(0)), nullptr);
  cache.Add(SortCacheNumberedKey(bound), {bound});
  EXPECT_EQ(cache.Count(), bound);
  EXPECT_EQ(cache.Find(SortCacheNumberedKey(1)), nullptr);
  EXPECT_EQ(SortCacheOrder(cache.Find(SortCacheNumberedKey(0))), std::vector<UINT>{0});
  EXPECT_EQ(SortCacheOrder(cache.Find(SortCacheNumberedKey(bound))), std::vector<UINT>{bound});
  cache.Add(SortCacheNumberedKey(bound + 1), {bound + 1});
  EXPECT_EQ(cache.Find(SortCacheNumberedKey(2)), nullptr);
  EXPECT_EQ(cache.Count(), bound);

  CRKWSSortCache none(0);
  EXPECT_EQ(SortCacheOrder(none.Add(SortCacheBaseKey(), {1, 3, 5, 7})), (std::vector<UINT>{1, 3, 5, 7}));
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(none.Find(SortCacheBaseKey()), nullptr);
}

TEST(WebSortCache, TheOrderAddedFirstStaysAndHandedOutOrdersOutliveClear) {
  CRKWSSortCache cache;
  const CRKWSSortCache::SortedIds first = cache.Add(SortCacheBaseKey(), {1, 3, 5, 7});
  const CRKWSSortCache::SortedIds second = cache.Add(SortCacheBaseKey(), {9});
  EXPECT_EQ(second, first);
  EXPECT_EQ(cache.Count(), 1u);
  const CRKWSSortCache::SortedIds held = cache.Find(SortCacheBaseKey());
  EXPECT_EQ(held, first);
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Find(SortCacheBaseKey()), nullptr);
  EXPECT_EQ(SortCacheOrder(held), (std::vector<UINT>{1, 3, 5, 7}));
}

TEST(WebSortCacheThreads, ThreadsThatFindAddAndPushOutAtOnceEachGetTheirOwnKeysOrder) {
  // Fewer places than keys, so entries are pushed out while others are read.
  constexpr int kThreads = 8, kKeys = 6, kRounds = 300;
  CRKWSSortCache cache(4);
  std::latch start(kThreads);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        const UINT number = static_cast<UINT>((t + round) % kKeys);
        const std::vector<UINT> expected = {number + 1, number};
        CRKWSSortCache::SortedIds sorted = cache.Find(SortCacheNumberedKey(number));
        if (!sorted) sorted = cache.Add(SortCacheNumberedKey(number), expected);
        if (SortCacheOrder(sorted) != expected && failures[t].empty())
          failures[t] = "key " + std::to_string(number) + " in round " + std::to_string(round);
        if (round % 50 == 0 && t == 0) cache.Clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  EXPECT_LE(cache.Count(), 4u);
}

TEST(WebSortCacheThreads, AMissWaitsForTheSortOfTheSameKeyInFlightAndAFailedSortKeepsNothing) {
  CRKWSSortCache cache;
  std::atomic<int> sorts{0};
  SortCacheHeldSort held;
  held.sorts = &sorts;
  CRKWSSortCache::SortedIds first, second;
  std::thread sorting(
      [&] { first = cache.Obtain(SortCacheBaseKey(), [&](std::vector<UINT>& ids) { return held.Sort(ids); }); });
  held.WaitSorting();
  // Started while the first sort is held: it waits for that order (or, come
  // late, finds it kept), and never sorts the list again.
  std::thread missing([&] {
    second = cache.Obtain(SortCacheBaseKey(), [&](std::vector<UINT>& ids) {
      ++sorts;
      std::sort(ids.begin(), ids.end());
      return true;
    });
  });
  held.Release();
  sorting.join();
  missing.join();
  EXPECT_EQ(sorts.load(), 1);
  EXPECT_EQ(SortCacheOrder(first), (std::vector<UINT>{1, 3, 5, 7}));
  EXPECT_EQ(second, first);

  CRKWSSortCache failing;
  const auto fail = [&](std::vector<UINT>&) {
    ++sorts;
    return false;
  };
  EXPECT_EQ(failing.Obtain(SortCacheBaseKey(), fail), nullptr);
  EXPECT_EQ(failing.Count(), 0u);
  // The next caller sorts again.
  EXPECT_EQ(failing.Obtain(SortCacheBaseKey(), fail), nullptr);
  EXPECT_EQ(sorts.load(), 3);
}

}  // namespace
