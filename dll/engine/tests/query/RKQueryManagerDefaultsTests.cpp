// The default stored queries of a database without "filter.defs": the
// thirteen queries in name order, stored, and what each selects on the
// catalogue of the state and place filters with two files dated lately.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQuery.h"
#include "sq/VXSettingsStore.h"
#include "win32/TextConv.h"

namespace {

using querystatestest::Where;
using DefaultIds = std::vector<UINT>;

TEST(RKQueryManagerDefaults, TheDefaultSetInNameOrderSelectsItsFiles) {
  querystatestest::StatesCatalogue db;
  CRKEngine5& engine = db.Engine();
  // The settings store must be attached before any query is asked for: the GetFile calls below
  // look for the stored set through it.
  ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
  // File 1 dated today, file 2 four days ago.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // The day offsets tell the two date queries apart. File 1 at 0 days counts for both "Today" and
  // "This Week", file 2 at 4 days only for "This Week", hence {1} and {1, 2} in the table below.
  for (const auto& [id, days] : {std::pair<UINT, int>{1, 0}, {2, 4}}) {
    CRKCatFile5 record;
    ASSERT_EQ(engine.Catalog().LookupFile(id, record), 10001u);
    record.Properties().DateTime = now - COleDateTimeSpan(days, 0, 0, 0);
    record.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    ASSERT_EQ(engine.Catalog().UpdateFile(record), 10001u);
  }
  // The label collections are made when a label is first asked for.
  engine.CollectionManager().CollectionForLabel(u"Beta");
  CRKMemFile stored(false, 4096, 4096);
  // No set is stored yet, so the names checked next must come from a set that GetQueries makes
  // itself.
  ASSERT_FALSE(engine.Settings()->GetFile(u"filter.defs", &stored));

  CRKQueryStack stack;
  ASSERT_TRUE(db.Manager()->GetQueries(stack));
  std::vector<std::string> names;
  for (const CRKQuery* q : stack) names.push_back(plat::ToUtf8(q->Name().GetString()));
  EXPECT_EQ(names, (std::vector<std::string>{"Bookmarked Files", "Dotted", "Hide Buddy Files", "Hide rejected files",
                                             "Offline Files", "Pending Write-back", "Pinned", "Rated 3 stars or better",
                                             "Rejected Files", "This Week", "Today", "Unlabeled Files",
                                             "Unrated Files"}));
  // The same lookup that failed before GetQueries now succeeds, so asking for the queries also
  // wrote them.
  EXPECT_TRUE(engine.Settings()->GetFile(u"filter.defs", &stored));
  // Read back: the stored set, in the same order.
  CRKQueryStack again;
  ASSERT_TRUE(db.Manager()->GetQueries(again));
  ASSERT_EQ(again.size(), stack.size());
  // The sizes are asserted first, which keeps the index within both stacks.
  for (size_t i = 0; i < stack.size(); ++i) EXPECT_EQ(again[i]->ID(), stack[i]->ID());

  // The lists follow from the file number. With id % 7, file 7 gives 0 and is unrated, file 10
  // gives 3 and is rated well enough, and file 13 gives 6, so it is in "Rejected Files" and absent
  // from "Hide rejected files". Lookup is by name, so the order of the entries does not matter.
  const std::map<std::string, DefaultIds> expected = {
      {"Bookmarked Files", Where([](UINT id) { return id % 6 == 0; })},
      {"Dotted", Where([](UINT id) { return id % 5 <= 1; })},
      {"Hide Buddy Files", Where([](UINT id) { return id != 26; })},
      {"Hide rejected files", Where([](UINT id) { return id % 7 != 6; })},
      {"Offline Files", Where([](UINT id) { return id <= 54; })},  // 55 is not on disk
      {"Pending Write-back", {7, 14}},
      {"Pinned", {2, 3, 4, 5}},
      {"Rated 3 stars or better", Where([](UINT id) { return id % 7 >= 3 && id % 7 <= 5; })},
      {"Rejected Files", Where([](UINT id) { return id % 7 == 6; })},
      {"Today", {1}},
      {"This Week", {1, 2}},
      {"Unlabeled Files", Where([](UINT id) { return id % 3 == 0; })},
      {"Unrated Files", Where([](UINT id) { return id % 7 == 0; })},
  };
  const CBitVector all = querystatestest::Bits(Where([](UINT) { return true; }));
  // The queries run here are the ones read back, so a filter setting lost in storing would show in
  // the matches.
  for (CRKQuery* q : again) {
    const std::string name = plat::ToUtf8(q->Name().GetString());
    size_t enabled = 0;
    // Each enabled filter adds one. A count of exactly 1 means the result below rests on a single
    // filter.
    for (const CRKQueryBase* f : q->Filters()) enabled += f->Enabled();
    EXPECT_EQ(enabled, 1u) << name;
    ASSERT_TRUE(q->Run(nullptr, &all)) << name;
    const DefaultIds got = querytest::MatchIds(q->Result());
    std::string text;
    for (UINT id : got) text += std::to_string(id) + " ";
    // A name without an entry makes at() throw, which fails the test instead of skipping that
    // query.
    EXPECT_EQ(got, expected.at(name)) << name << ": " << text;
  }
}

}  // namespace
