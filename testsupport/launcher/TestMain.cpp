// The main of every test program (cmake/Orvida.cmake's orvida_test): the
// test framework's own, after the start of the fresh-process server
// (testsupport/FreshProcessServer.h), which must come before the framework
// reads its flags and before anything starts a thread. A fresh process the
// server makes goes on from here with its own arguments.
//
// A CTest entry of a sharded binary runs a run of whole suites in the
// binary's order (ContiguousShard below), not every n-th test as the
// framework's own sharding would: a suite's shared fixture (SetUpTestSuite,
// a fixture made once per process) is then made once per entry instead of
// once per test, and a shard's tests meet the same neighbours as in a run of
// the whole binary.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/FreshProcessServer.h"
#include "testsupport/KeptExifTool.h"

namespace {

// A test's kept ExifTool ends with the test: the next test starts without
// it among its children.
class TestMainKeptToolEnd : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override { testsupport::StopKeptExifTool(); }
};

// The shard's count and index from the framework's variables; false when
// they are missing or do not make sense (the framework then says so itself).
bool TestMainShardVariables(size_t& total, size_t& index) {
  const char* totalText = ::getenv("GTEST_TOTAL_SHARDS");
  const char* indexText = ::getenv("GTEST_SHARD_INDEX");
  if (!totalText || !indexText) return false;
  char* end = nullptr;
  const long t = std::strtol(totalText, &end, 10);
  if (*end != '\0') return false;
  const long i = std::strtol(indexText, &end, 10);
  if (*end != '\0' || t < 1 || i < 0 || i >= t) return false;
  total = static_cast<size_t>(t);
  index = static_cast<size_t>(i);
  return true;
}

// The filter of this shard's tests: the binary's enabled tests in order, cut
// into as many runs of nearly equal counts, each cut moved to the nearest
// start of a suite within half a shard. Empty when nothing falls to it.
std::string ContiguousShard(size_t total, size_t index) {
  std::vector<std::string> names;
  std::vector<size_t> suiteStarts;
  ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    const std::string suiteName = suite.name();
    if (suiteName.rfind("DISABLED_", 0) == 0) continue;
    suiteStarts.push_back(names.size());
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const std::string name = suite.GetTestInfo(t)->name();
      if (name.rfind("DISABLED_", 0) != 0) names.push_back(suiteName + "." + name);
    }
  }
  const size_t count = names.size();
  const size_t reach = count / (2 * total);
  auto cut = [&](size_t k) {
    if (k == 0) return size_t{0};
    if (k >= total) return count;
    const size_t ideal = k * count / total;
    size_t best = ideal, distance = reach + 1;
    for (const size_t start : suiteStarts) {
      const size_t d = start > ideal ? start - ideal : ideal - start;
      if (d < distance) best = start, distance = d;
    }
    return best;
  };
  // Each cut no earlier than the one before it.
  size_t first = 0, last = 0;
  for (size_t k = 0; k <= index + 1; ++k) {
    const size_t at = std::max(cut(k), last);
    if (k == index) first = at;
    last = at;
  }
  std::string filter;
  for (size_t i = first; i < last; ++i) filter += (filter.empty() ? "" : ":") + names[i];
  return filter;
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::StartFreshProcessServer(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  size_t total = 0, index = 0;
  // Only an entry that runs the whole binary is cut so; a filter of one's
  // own keeps the framework's sharding. No thread runs yet: the variables
  // may go.
  if (GTEST_FLAG_GET(filter) == "*" && !GTEST_FLAG_GET(also_run_disabled_tests) &&
      TestMainShardVariables(total, index)) {
    const std::string filter = ContiguousShard(total, index);
    // A filter that names no test runs none.
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestMainKeptToolEnd);
  return RUN_ALL_TESTS();
}
