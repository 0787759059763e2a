// Category file sets asked by four threads through the category cache
// while a fifth assigns files and moves categories: every answer belongs
// to the state the writer last announced or to a later one, never to an
// earlier one.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/catalog/GroupFilesTestSupport.h"

namespace {

// The part of the tree the writer changes: Summer (file 5) below 2020 or
// below Plain, and file 11 in 2019 or in no category.
struct ThreadsGroupState {
  bool summerBelow2020 = true;
  bool file11In2019 = false;

  std::vector<UINT> EventsFiles() const {
    std::vector<UINT> files{1, 2, 3, 4};
    if (summerBelow2020) files.push_back(5);
    if (file11In2019) files.push_back(11);
    return files;
  }
  std::vector<UINT> Uncategorized() const {
    return file11In2019 ? std::vector<UINT>{12} : std::vector<UINT>{11, 12};
  }
  std::vector<UINT> File11Groups() const { return file11In2019 ? std::vector<UINT>{5} : std::vector<UINT>{}; }
};

TEST(CatalogGroupFilesThreads, ReadersNeverSeeAStateOlderThanTheLastAnnounced) {
  groupfilestest::GroupTree tree;
  CRKCatalog& catalog = tree.Catalog();
  constexpr int kChanges = 30;
  std::vector<ThreadsGroupState> states(kChanges + 1);
  for (int i = 1; i <= kChanges; ++i) {
    states[i] = states[i - 1];
    if (i % 2)
      states[i].summerBelow2020 = !states[i].summerBelow2020;
    else
      states[i].file11In2019 = !states[i].file11In2019;
  }
  std::atomic<int> announced{0};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::vector<std::string> stale;
  std::atomic<int> answers{0};

  // Whether the answer is that of a state from first to last (bounded by the last change).
  auto fits = [&](int first, int last, auto expected, const std::vector<UINT>& answer) {
    for (int k = first; k <= std::min(last, kChanges); ++k)
      if ((states[k].*expected)() == answer) return true;
    return false;
  };
  auto reader = [&] {
    while (!done.load()) {
      const int before = announced.load();
      CRKGroup5 events;
      std::vector<UINT> eventsFiles;
      CBitVector uncategorized;
      std::vector<UINT> file11Groups;
      const bool read = catalog.LookupGroup(4, events) == 10001u &&
                        events.Calculate(catalog, eventsFiles) == 10001u &&
                        catalog.GetUncategorizedFiles(uncategorized) == 10001u &&
                        catalog.GetFileGroups(11, file11Groups, true, false) == 10001u;
      const int after = announced.load();
      std::string failure;
      if (!read)
        failure = "a computation failed";
      else if (!fits(before, after + 1, &ThreadsGroupState::EventsFiles, eventsFiles))
        failure = "Events";
      else if (!fits(before, after + 1, &ThreadsGroupState::Uncategorized, groupfilestest::Ids(uncategorized)))
        failure = "uncategorized";
      else if (!fits(before, after + 1, &ThreadsGroupState::File11Groups, file11Groups))
        failure = "categories of file 11";
      ++answers;
      if (!failure.empty()) {
        std::lock_guard<std::mutex> lock(mutex);
        stale.push_back(failure + " after state " + std::to_string(before));
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) readers.emplace_back(reader);
  for (int i = 1; i <= kChanges; ++i) {
    // Let the readers ask about every state.
    for (const int seen = answers.load(); answers.load() < seen + 8;) std::this_thread::yield();
    const DWORD changed = i % 2 ? catalog.MoveGroup(7, states[i].summerBelow2020 ? 6 : 8)
                                : catalog.SetFileGroups(11, states[i].file11In2019 ? std::vector<UINT>{5}
                                                                                     : std::vector<UINT>{},
                                                        false);
    EXPECT_EQ(changed, 10001u) << i;
    announced = i;
  }
  for (const int seen = answers.load(); answers.load() < seen + 8;) std::this_thread::yield();
  done = true;
  for (std::thread& thread : readers) thread.join();
  EXPECT_TRUE(stale.empty()) << stale.size() << " stale answers, the first: " << stale.front();
  EXPECT_GT(catalog.GroupCacheForTesting()->OidHits(), 0u);
}

}  // namespace
