#pragma once
// std::sort of records (and locations) under the standard library's debug mode, which checks
// the comparator as it sorts (a failed check ends the test program with its
// reason). The debug unit sees only pointers, so no container or record
// crosses between units built with and without that mode.
#include <cstddef>
#include <vector>

namespace recordtest {

// Sorts items[0..n) by less in a unit built in debug mode.
void SortWithDebugChecks(const void** items, size_t n, bool (*less)(const void*, const void*));
// The same with std::stable_sort.
void StableSortWithDebugChecks(const void** items, size_t n, bool (*less)(const void*, const void*));

// Whether records sorted that way come out in order.
template <typename Record>
bool SortsUnderDebugChecks(const std::vector<Record>& records) {
  std::vector<const void*> items;
  for (const Record& r : records) items.push_back(&r);
  auto less = [](const void* a, const void* b) {
    return *static_cast<const Record*>(a) < *static_cast<const Record*>(b);
  };
  SortWithDebugChecks(items.data(), items.size(), less);
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (less(items[i + 1], items[i])) return false;
  return true;
}

}  // namespace recordtest
