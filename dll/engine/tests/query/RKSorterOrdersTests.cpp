// Result sets, custom orders, a file the catalogue lacks, and the orders of
// folders, categories and favourites.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXStringHelper.h"
#include "dll/engine/tests/query/SorterTestSupport.h"
#include "engine/catalog/RKFavorite.h"

namespace {

using SorterOrdersNames = std::vector<std::string>;
using SorterOrdersEntry = CRKSorter::SResultEntry;

// Each test gets its own world with a fresh catalogue, so the sort arrays, categories and parent
// changes that one test stores cannot reach another.
class RKSorterOrders : public ::testing::Test {
 protected:
  static constexpr int kStore = CRKEngine5::eBlobSortArray1;
  // Sorts a copy and returns it, so one input can serve several calls. The last argument of
  // SortFiles asks for a reversed result, yet the tests below expect ascending names and the
  // stored sequence: a custom order ignores the reversal. The code is checked without stopping, so
  // the returned list is still compared.
  std::vector<UINT> Custom(std::vector<UINT> files, UINT owner, int store = kStore, DWORD expected = 10001) {
    CRKSorter sorter(&w.Engine());
    EXPECT_EQ(sorter.SortFiles(files, sortertest::Definition({{22}}, CRKSortDefinition::eFlagCustomOrder), owner, store, true),
              expected);
    return files;
  }
  sortertest::World w;
};

// Forward, the higher score comes first and equal scores fall back to the name. Comparing whole
// entries also proves that a score moves together with its file id.
TEST_F(RKSorterOrders, ResultSetsSortByScoreThenNameAndKeepTheScores) {
  CRKSortDefinition standard;
  CRKSortDefinition::CreateDefault(standard, u"Default", u"", true);
  // The two files with score 50 start with img10 ahead of img2. Keeping ties in input order, or
  // comparing the digits as plain characters, would leave them so and fail the first check.
  std::vector<SorterOrdersEntry> entries{{50.0, w.Id(u"img10.jpg")}, {90.0, w.Id(u"c.jpg")}, {50.0, w.Id(u"img2.jpg")}};
  CRKSorter sorter(&w.Engine());
  ASSERT_EQ(sorter.SortResultSet(entries, standard, 0, 0, false), 10001u);
  EXPECT_EQ(entries, (std::vector<SorterOrdersEntry>{{90.0, w.Id(u"c.jpg")}, {50.0, w.Id(u"img2.jpg")}, {50.0, w.Id(u"img10.jpg")}}));
  // Starts from the sorted list. Reversing turns the names inside a tie as well as the scores: 90
  // c, 50 img2, 50 img10 becomes 50 img10, 50 img2, 90 c.
  ASSERT_EQ(sorter.SortResultSet(entries, standard, 0, 0, true), 10001u);
  EXPECT_EQ(entries, (std::vector<SorterOrdersEntry>{{50.0, w.Id(u"img10.jpg")}, {50.0, w.Id(u"img2.jpg")}, {90.0, w.Id(u"c.jpg")}}));
}

TEST_F(RKSorterOrders, AFileTheCatalogueLacksStopsTheSortAndOneOrNoneStay) {
  // The unknown id stands between two real files, so the sort has something to compare before and
  // after it. On failure the list must come back exactly as it was given, not partly sorted.
  const std::vector<UINT> input{w.Id(u"c.jpg"), 9999, w.Id(u"a.jpg")};
  for (const CRKSortDefinition& definition : {sortertest::Definition({{20}}), sortertest::Definition({{50}}), sortertest::Definition({{700}})})
    EXPECT_EQ(w.Sorted(input, definition, false, 10020), input);
  EXPECT_EQ(w.Sorted({9999}, sortertest::Definition({{20}})), (std::vector<UINT>{9999}));
  EXPECT_EQ(w.Sorted({}, sortertest::Definition({{20}})), (std::vector<UINT>{}));
  // With a single entry there is nothing to compare: the custom sort returns 10001 and keeps the
  // id, although the catalogue has no such file.
  EXPECT_EQ(Custom({9999}, w.Db().Files()), (std::vector<UINT>{9999}));
  // A set holding it: its members by id, the code of the missing file.
  CBitVector set;
  // A bit set does not remember the sequence in which ids were added, so input order cannot be
  // handed back here as it is for a list.
  for (UINT id : input) set.Set(id);
  std::vector<UINT> byId = input, ordered;
  std::sort(byId.begin(), byId.end());
  EXPECT_EQ(CRKSorter(&w.Engine()).SortFileSet(set, sortertest::Definition({{20}}), 0, 0, false, ordered), 10020u);
  EXPECT_EQ(ordered, byId);
}

// The steps build on each other. The first check needs a folder with no stored array, so it must
// run before the first UpdateSortArray, and each later update replaces the array the next check
// reads.
TEST_F(RKSorterOrders, CustomOrders) {
  CRKEngine5& engine = w.Engine();
  const UINT folder = w.Db().Files();
  const std::vector<UINT> input = w.Ids({u"img2.jpg", u"c.jpg", u"a.jpg", u"b.jpg"});
  // None stored, or without an owner: by name (not reversed).
  EXPECT_EQ(w.Names(Custom(input, folder)), (SorterOrdersNames{"a.jpg", "b.jpg", "c.jpg", "img2.jpg"}));
  EXPECT_EQ(w.Names(Custom(input, 0)), (SorterOrdersNames{"a.jpg", "b.jpg", "c.jpg", "img2.jpg"}));
  // Stored empty: by name as well.
  ASSERT_EQ(engine.UpdateSortArray(CRKEngine5::eBlobSortArray1, folder, {}, 0), 10001u);
  EXPECT_EQ(w.Names(Custom(input, folder)), (SorterOrdersNames{"a.jpg", "b.jpg", "c.jpg", "img2.jpg"}));
  // Files the order lacks follow in their input order; ids not in the input are skipped.
  ASSERT_EQ(engine.UpdateSortArray(CRKEngine5::eBlobSortArray1, folder, w.Ids({u"b.jpg", u"y.gif", u"c.jpg"}), 0),
            10001u);
  // Stored is b, y.gif, c and the input is img2, c, a, b. The sort takes b, skips y.gif, takes c,
  // then appends img2 and a as they stood in the input; by name, a would have come before img2.
  EXPECT_EQ(w.Names(Custom(input, folder)), (SorterOrdersNames{"b.jpg", "c.jpg", "img2.jpg", "a.jpg"}));
  // The completed order is not stored.
  std::vector<UINT> stored;
  ASSERT_EQ(engine.GetSortArray(CRKEngine5::eBlobSortArray1, folder, stored), 10001u);
  EXPECT_EQ(stored, w.Ids({u"b.jpg", u"y.gif", u"c.jpg"}));
}

// What the custom sort hands back beside the entries.
class RKSorterCustomSorter : public CRKSorter {
 public:
  using CRKSorter::CRKSorter;
  using CRKSorter::SortCustom;
};

// The order is both input and output: it guides the sort and comes back completed, while the flag
// tells whether it differs from what was passed in. The flag is still true from the first call
// when the second expects false, so SortCustom has to write it in both cases.
TEST_F(RKSorterOrders, SortCustomCompletesTheOrder) {
  RKSorterCustomSorter sorter(&w.Engine());
  std::vector<SorterOrdersEntry> entries{{1.0, w.Id(u"c.jpg")}, {2.0, w.Id(u"a.jpg")}, {3.0, w.Id(u"b.jpg")}};
  std::vector<UINT> order;
  bool changed = false;
  ASSERT_EQ(sorter.SortCustom(entries, order, changed), 10001u);
  EXPECT_TRUE(changed);
  EXPECT_EQ(order, w.Ids({u"a.jpg", u"b.jpg", u"c.jpg"}));
  EXPECT_EQ(entries.front(), (SorterOrdersEntry{2.0, w.Id(u"a.jpg")}));

  // A complete order names each entry, so nothing is added and the entries simply take its
  // sequence.
  order = w.Ids({u"b.jpg", u"c.jpg", u"a.jpg"});
  ASSERT_EQ(sorter.SortCustom(entries, order, changed), 10001u);
  EXPECT_FALSE(changed);
  EXPECT_EQ(entries, (std::vector<SorterOrdersEntry>{{3.0, w.Id(u"b.jpg")}, {1.0, w.Id(u"c.jpg")}, {2.0, w.Id(u"a.jpg")}}));

  // The entries now stand as b, c, a, d. The order c, y.gif loses y.gif, which has no entry, keeps
  // c, and gains b, a, d in entry sequence.
  entries.push_back({4.0, w.Id(u"d.jpg")});
  order = w.Ids({u"c.jpg", u"y.gif"});
  ASSERT_EQ(sorter.SortCustom(entries, order, changed), 10001u);
  EXPECT_TRUE(changed);
  EXPECT_EQ(order, w.Ids({u"c.jpg", u"b.jpg", u"a.jpg", u"d.jpg"}));
}

TEST_F(RKSorterOrders, FoldersByLocation) {
  CRKSorter sorter(&w.Engine());
  const UINT files = w.Db().Files(), other = w.Db().Other();
  // Starts in the wrong order, and each result is the wrong order for the next call, so neither
  // check can pass without a move.
  std::vector<UINT> folders{other, files};
  ASSERT_EQ(sorter.SortFolders(folders, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate), 10001u);
  EXPECT_EQ(folders, (std::vector<UINT>{files, other}));
  ASSERT_EQ(sorter.SortFolders(folders, CRKSortDefinition::eDescending, VXStringHelper::eCompareCollate), 10001u);
  EXPECT_EQ(folders, (std::vector<UINT>{other, files}));
  // One unreadable folder fails the whole call, and the list keeps its input order.
  std::vector<UINT> unknown{files, 999, other};
  EXPECT_NE(sorter.SortFolders(unknown, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate), 10001u);
  EXPECT_EQ(unknown, (std::vector<UINT>{files, 999, other}));
}

// Paths are compared level by level, so children stay next to their parent. With a last argument
// of false the manual position decides before the name; with true the name alone decides.
TEST_F(RKSorterOrders, CategoriesByPathWithManualPositions) {
  // Top: "Zoo" at position 1, "Animals" at 2 (with "Dogs" 0 and "Cats" 5), "Birds" at -3 (counts as 0).
  const UINT zoo = w.Category(u"Zoo", 0, {}, 1);
  const UINT animals = w.Category(u"Animals", 0, {}, 2);
  const UINT cats = w.Category(u"Cats", animals, {}, 5);
  const UINT dogs = w.Category(u"Dogs", animals, {}, 0);
  const UINT birds = w.Category(u"Birds", 0, {}, -3);
  CRKSorter sorter(&w.Engine());
  std::vector<UINT> groups{cats, zoo, dogs, animals, birds};
  ASSERT_EQ(sorter.SortGroups(groups, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, false), 10001u);
  // Top level by position: Birds 0, Zoo 1, Animals 2. Dogs 0 and Cats 5 follow their parent
  // Animals.
  EXPECT_EQ(groups, (std::vector<UINT>{birds, zoo, animals, dogs, cats}));
  ASSERT_EQ(sorter.SortGroups(groups, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, true), 10001u);
  EXPECT_EQ(groups, (std::vector<UINT>{animals, cats, dogs, birds, zoo}));
  ASSERT_EQ(sorter.SortGroups(groups, CRKSortDefinition::eDescending, VXStringHelper::eCompareCollate, true), 10001u);
  // Descending is the exact mirror of the list above, so children now stand before their parent.
  EXPECT_EQ(groups, (std::vector<UINT>{zoo, birds, dogs, cats, animals}));

  // A category that cannot be read, and a parent cycle of a damaged database.
  const std::vector<UINT> input{zoo, 9999, cats};
  groups = input;
  EXPECT_NE(sorter.SortGroups(groups, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, false), 10001u);
  EXPECT_EQ(groups, input);
  CRKGroup5 top;
  ASSERT_EQ(w.Engine().GetGroup(animals, &top), 10001u);
  top.Parent() = cats;
  // The result is not checked, because the engine may refuse the change. Reading the group again
  // shows whether the cycle was stored, and the test is skipped if not.
  w.Engine().SetGroup(&top, 0, 0);
  ASSERT_EQ(w.Engine().GetGroup(animals, &top), 10001u);
  if (top.Parent() != cats) GTEST_SKIP() << "the catalogue refuses the cycle";
  // Animals now has Cats as parent and Cats has Animals, so walking up from Cats or Dogs never
  // reaches the top. The sort must end with its own code and leave the list alone.
  const std::vector<UINT> cycle{zoo, cats, dogs};
  groups = cycle;
  EXPECT_EQ(sorter.SortGroups(groups, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, false), 15014u);
  EXPECT_EQ(groups, cycle);
}

// The paths' keys are compared as bytes where the mode has a byte form:
// every mode orders as the mode's text comparison of the paths would.
TEST_F(RKSorterOrders, CategoriesOrderAsTheirPathsCompareInEveryMode) {
  std::vector<std::pair<CString, UINT>> named;
  // The names tell the modes apart: a10 and a9 differ in logical order, Ca, cb and Z depend on
  // case, and the umlaut separates collation from ordinal order. Each category has position 0,
  // matched by the shared prefix of the expected paths.
  for (const char16_t* name : {u"b", u"Ca", u"a10", u"a9", u"\u00e4x", u"Z", u"cb"})
    named.emplace_back(CString(u"000_") + name, w.Category(name, 0, {}, 0));
  for (const auto mode : {VXStringHelper::eCompareCollate, VXStringHelper::eCompareCollateNoCase,
                          VXStringHelper::eCompareNoCase, VXStringHelper::eCompareOrdinal,
                          VXStringHelper::eCompareLogical}) {
    SCOPED_TRACE(static_cast<int>(mode));
    for (const auto order : {CRKSortDefinition::eAscending, CRKSortDefinition::eDescending}) {
      std::vector<std::pair<CString, UINT>> expected = named;
      // Descending turns the sign of the comparison. Equal texts give false in both directions, as
      // std::sort requires.
      std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        const int c = VXStringHelper::Compare(a.first, b.first, mode, false);
        return order == CRKSortDefinition::eDescending ? c > 0 : c < 0;
      });
      std::vector<UINT> want, groups;
      for (const auto& [path, id] : expected) want.push_back(id);
      for (auto it = named.rbegin(); it != named.rend(); ++it) groups.push_back(it->second);
      ASSERT_EQ(CRKSorter(&w.Engine()).SortGroups(groups, order, mode, false), 10001u);
      EXPECT_EQ(groups, want);
    }
  }
}

// Ordinal order puts capitals before small letters, hence C, a, b; ignoring case gives a, b, C.
// Both functions are static and need no engine.
TEST_F(RKSorterOrders, FavouritesByName) {
  CRKFavoriteSet set;
  for (const char16_t* name : {u"b", u"C", u"a"}) {
    set.Favorites().emplace_back();
    set.Favorites().back().Data().Name = name;
  }
  const auto names = [&] {
    std::string out;
    for (const CRKFavorite& f : set.Favorites()) out += plat::ToUtf8(f.Data().Name.GetString());
    return out;
  };
  CRKSorter::SortFavoriteSet(set, VXStringHelper::eCompareOrdinal);
  EXPECT_EQ(names(), "Cab");
  CRKSorter::SortFavorites(set.Favorites(), VXStringHelper::eCompareNoCase);
  EXPECT_EQ(names(), "abC");
}

}  // namespace
