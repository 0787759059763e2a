// Built outside the unity batches: the debug mode must reach this unit only.
#define _GLIBCXX_DEBUG 1

#include "dll/engine/tests/support/RecordDebugSort.h"

#include <algorithm>

namespace recordtest {

void SortWithDebugChecks(const void** items, size_t n, bool (*less)(const void*, const void*)) {
  std::sort(items, items + n, less);
}

void StableSortWithDebugChecks(const void** items, size_t n, bool (*less)(const void*, const void*)) {
  std::stable_sort(items, items + n, less);
}

}  // namespace recordtest
