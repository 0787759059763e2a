// The engine keeps the sort keys of file names for the sorts that follow: a
// file renamed through the engine sorts by its new name under every name
// key at once, and by its old name again when renamed back; a sort of the
// same files again makes no key and gives the same order, and a file added
// later costs its own key only; a sort of a few files reads the
// catalogue's kept names only while they are current; many small lists of
// new names (a grouped load) rank right while their ranking waits. A load
// ordered by one name key alone walks the kept order of the files or sorts
// their ranks, and orders exactly as the comparison of records does; a set
// of files whose names are known current orders as its list in id order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/query/SorterTestSupport.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKSorterNameKeys.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// Names of files 1 to files (two more places), scattered against the ids;
// one name in five shared by two files.
std::vector<std::u16string> NameKeysScatteredNames(UINT files) {
  std::vector<std::u16string> names(files + 2);
  for (UINT id = 1; id <= files; ++id) names[id] = plat::FromUtf8("n" + std::to_string((id % 1600) * 7919 % 10007));
  return names;
}

// Keys as the names' UTF-8 bytes.
bool NameKeysUtf8Key(std::u16string_view text, std::string& out) {
  out += plat::ToUtf8(std::u16string(text));
  return true;
}

TEST(RKSorterNameKeys, ARenamedFileSortsByItsNewNameUnderEveryNameKey) {
  sortertest::World w;
  CRKEngine5& engine = w.Engine();
  const std::vector<UINT> files = w.Ids({u"a.jpg", u"b.jpg", u"c.jpg", u"img2.jpg", u"img10.jpg", u"y.gif"});
  // A second key of the record's own (the size, which no file has) makes
  // the sort read the records instead of the catalogue's kept names.
  struct Case {
    int key;
    int mode;
    std::vector<std::string> before, renamed;  // the names the fixture knows: b.jpg became zz9.bmp
    int second = 0;
  } cases[] = {
      {22, 0, {"a.jpg", "b.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif"},
       {"a.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif", "b.jpg"}},
      {20, 0, {"a.jpg", "b.jpg", "c.jpg", "img10.jpg", "img2.jpg", "y.gif"},
       {"a.jpg", "c.jpg", "img10.jpg", "img2.jpg", "y.gif", "b.jpg"}},
      {25, 0, {"a.jpg", "b.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif"},
       {"a.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif", "b.jpg"}},
      {23, 0, {"y.gif", "a.jpg", "b.jpg", "c.jpg", "img2.jpg", "img10.jpg"},
       {"b.jpg", "y.gif", "a.jpg", "c.jpg", "img2.jpg", "img10.jpg"}},
      {22, 0, {"a.jpg", "b.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif"},
       {"a.jpg", "c.jpg", "img2.jpg", "img10.jpg", "y.gif", "b.jpg"}, 60},
  };
  const auto definition = [](const Case& c) {
    return c.second ? sortertest::Definition({{c.key, {}, 0, 0, c.mode}, {c.second}})
                    : sortertest::Definition({{c.key, {}, 0, 0, c.mode}});
  };
  // Every key sorted first, so each has its keys kept when the name changes.
  for (const Case& c : cases)
    EXPECT_EQ(w.Names(w.Sorted(files, definition(c))), c.before) << c.key << " " << c.second;
  ASSERT_EQ(engine.RenameFile(w.Id(u"b.jpg"), u"zz9.bmp", false), 10001u);
  for (const Case& c : cases)
    EXPECT_EQ(w.Names(w.Sorted(files, definition(c))), c.renamed) << c.key << " " << c.second;
  ASSERT_EQ(engine.RenameFile(w.Id(u"b.jpg"), u"b.jpg", false), 10001u);
  for (const Case& c : cases)
    EXPECT_EQ(w.Names(w.Sorted(files, definition(c))), c.before) << c.key << " " << c.second;
}

TEST(RKSorterNameKeys, ASortAgainReusesTheKeysAndAnAddedFileCostsItsOwn) {
  sortertest::World w;
  CRKEngine5& engine = w.Engine();
  std::vector<UINT> files = w.Ids({u"img10.jpg", u"c.jpg", u"img2.jpg", u"a.jpg", u"b2.jpg"});
  const CRKSortDefinition byName = sortertest::Definition({{22}});
  const std::vector<std::string> first = w.Names(w.Sorted(files, byName));
  EXPECT_EQ(first, (std::vector<std::string>{"a.jpg", "b2.jpg", "c.jpg", "img2.jpg", "img10.jpg"}));
  const size_t made = engine.SorterNameKeys().KeysMadeForTesting();
  EXPECT_EQ(w.Names(w.Sorted(files, byName)), first);
  EXPECT_EQ(engine.SorterNameKeys().KeysMadeForTesting(), made);

  CRKCatFile5 added(CString(u"img3.jpg"), 0, w.Db().Files());
  ASSERT_EQ(engine.AddFile(&added), 10001u);
  files.push_back(added.Oid());
  const std::vector<UINT> sorted = w.Sorted(files, byName);
  EXPECT_EQ(engine.SorterNameKeys().KeysMadeForTesting(), made + 1);
  ASSERT_EQ(sorted.size(), 6u);
  EXPECT_EQ(sorted[4], added.Oid());  // between img2 and img10
  // The comparison of records agrees.
  std::vector<UINT> compared = files;
  CRKSorter sorter(&engine);
  sorter.SetCompareRecordsForTesting(true);
  ASSERT_EQ(sorter.SortFiles(compared, byName, 0, 0, false), 10001u);
  EXPECT_EQ(compared, sorted);
}

// A sort of a few files reads the catalogue's kept names only while they
// hold for the records as they are; after a rename it reads the records
// until a larger sort has made the names again.
TEST(RKSorterNameKeys, AFewFilesSortByTheKeptNamesOnlyWhileTheyAreCurrent) {
  sortertest::World w;
  CRKEngine5& engine = w.Engine();
  for (int i = 0; i < 30; ++i) {
    CRKCatFile5 filler(CString((u"f" + plat::FromUtf8(std::to_string(i)) + u".jpg").c_str()), 0, w.Db().Files());
    ASSERT_EQ(engine.AddFile(&filler), 10001u);
  }
  std::vector<UINT> all;
  ASSERT_EQ(engine.Catalog().GetFiles(all), 10001u);
  const CRKSortDefinition byName = sortertest::Definition({{22}});
  const std::vector<UINT> pair = w.Ids({u"b.jpg", u"a.jpg"});
  const auto sortPair = [&] { return w.Names(w.Sorted(pair, byName)); };
  const std::vector<std::string> inOrder = {"a.jpg", "b.jpg"}, turned = {"b.jpg", "a.jpg"};

  w.Sorted(all, byName);
  EXPECT_NE(engine.Catalog().KeptFileColumns(), nullptr);
  EXPECT_EQ(sortPair(), inOrder);
  ASSERT_EQ(engine.RenameFile(w.Id(u"a.jpg"), u"zz.jpg", false), 10001u);
  EXPECT_EQ(engine.Catalog().KeptFileColumns(), nullptr);
  EXPECT_EQ(sortPair(), turned);
  w.Sorted(all, byName);
  EXPECT_NE(engine.Catalog().KeptFileColumns(), nullptr);
  EXPECT_EQ(sortPair(), turned);
  ASSERT_EQ(engine.RenameFile(w.Id(u"a.jpg"), u"a.jpg", false), 10001u);
  w.Sorted(all, byName);
  EXPECT_EQ(sortPair(), inOrder);
}

// A load of many small groups sorts each group's new names; the table ranks
// every kept name only now and then, and a list holding a name keyed since
// ranks among its own names. Every list orders as its names do, whichever
// way its ranks came, and each name is keyed once.
TEST(RKSorterNameKeys, ManySmallListsOfNewNamesOrderAsTheirNamesWhileTheRankingWaits) {
  CRKSorterNameKeys kept;
  const CRKSorterNameKeys::SKind kind{22, 0, "C"};
  constexpr UINT kFiles = 2000, kGroup = 20;
  // Names scattered against the ids, some shared by two files.
  const auto nameOfId = [](UINT id) { return plat::FromUtf8("n" + std::to_string((id % 1500) * 7919 % 10007)); };
  std::vector<std::u16string> names(kFiles + 11);
  for (UINT id = 1; id < names.size(); ++id) names[id] = nameOfId(id);
  const CRKSorterNameKeys::FMakeKey make = [](std::u16string_view text, std::string& out) {
    out += plat::ToUtf8(std::u16string(text));
    return true;
  };
  const auto rank = [&](const std::vector<UINT>& ids) {
    std::vector<uint32_t> ranks;
    const CRKSorterNameKeys::FName nameAt = [&](size_t i) { return std::u16string_view(names[ids[i]]); };
    EXPECT_TRUE(kept.Ranks(kind, ids, nameAt, make, nullptr, ranks));
    return ranks;
  };
  const auto ordersAsNames = [&](const std::vector<UINT>& ids, const std::vector<uint32_t>& ranks) {
    if (ranks.size() != ids.size()) return false;
    std::vector<std::string> keys;
    for (UINT id : ids) keys.push_back(plat::ToUtf8(names[id]));
    for (size_t a = 0; a < ids.size(); ++a)
      for (size_t b = 0; b < ids.size(); ++b)
        if ((keys[a] < keys[b]) != (ranks[a] < ranks[b]) || (keys[a] == keys[b]) != (ranks[a] == ranks[b])) return false;
    return true;
  };
  for (UINT first = 1; first <= kFiles; first += kGroup) {
    std::vector<UINT> group;
    for (UINT id = first; id < first + kGroup; ++id) group.push_back(id);
    ASSERT_TRUE(ordersAsNames(group, rank(group))) << "the group from " << first;
  }
  EXPECT_EQ(kept.KeysMadeForTesting(), 1500u) << "each distinct name keyed once";
  std::vector<UINT> all;
  for (UINT id = 1; id <= kFiles; ++id) all.push_back(id);
  EXPECT_TRUE(ordersAsNames(all, rank(all)));
  // Kept names beside new ones.
  std::vector<UINT> mixed = {kFiles + 1, 7, kFiles + 2, 1499, 3, kFiles + 3};
  for (UINT id = kFiles + 1; id <= kFiles + 3; ++id) names[id] = u"m" + plat::FromUtf8(std::to_string(id));
  EXPECT_TRUE(ordersAsNames(mixed, rank(mixed)));
  EXPECT_TRUE(ordersAsNames(all, rank(all)));
  EXPECT_EQ(kept.KeysMadeForTesting(), 1503u);
}

// Order over a table of 2,000 files: a list of a good share of them walks
// the kept order, a few of them sort their ranks; either way the positions
// are those of a stable sort by the names, descending turned round with
// ties still in list order, before and after the order was kept, after a
// rename and with a new file; the files in that order are the same.
TEST(RKSorterNameKeys, OrderGivesTheStableOrderOfTheNamesByWalkOrBySort) {
  CRKSorterNameKeys kept;
  const CRKSorterNameKeys::SKind kind{22, 0, "C"};
  constexpr UINT kFiles = 2000;
  std::vector<std::u16string> names = NameKeysScatteredNames(kFiles);
  const CRKSorterNameKeys::FMakeKey make = NameKeysUtf8Key;
  const auto order = [&](const std::vector<UINT>& ids, bool descending) {
    std::vector<uint32_t> positions;
    const CRKSorterNameKeys::FName nameAt = [&](size_t i) { return std::u16string_view(names[ids[i]]); };
    EXPECT_TRUE(kept.Order(kind, ids, nameAt, make, nullptr, descending, positions));
    // The files themselves in order are the files at those positions.
    std::vector<UINT> files, atPositions;
    EXPECT_TRUE(kept.OrderFiles(kind, ids, nameAt, make, nullptr, descending, files));
    for (const uint32_t at : positions) atPositions.push_back(ids[at]);
    EXPECT_EQ(files, atPositions) << "the files in order, " << ids.size() << " listed";
    return positions;
  };
  const auto expected = [&](const std::vector<UINT>& ids, bool descending) {
    std::vector<uint32_t> positions(ids.size());
    std::iota(positions.begin(), positions.end(), 0u);
    std::stable_sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
      const std::string x = plat::ToUtf8(names[ids[a]]), y = plat::ToUtf8(names[ids[b]]);
      return descending ? y < x : x < y;
    });
    return positions;
  };
  std::vector<UINT> all(kFiles);
  std::iota(all.begin(), all.end(), 1u);
  std::vector<UINT> turned(all.rbegin(), all.rend());
  const UINT shared = 5, twin = 5 + 1600;  // one name
  struct Case {
    const char* what;
    std::vector<UINT> ids;
  } cases[] = {
      {"every file", all},
      {"every file, the ids turned round", turned},
      {"a few files (sorted ranks)", {1999, 17, twin, 400, shared, 3}},
      {"a file named twice", {9, 1200, 9, 44}},
      {"equal names against the ids' order", {twin, 8, shared}},
      {"one file", {77}},
      {"no file", {}},
  };
  const auto checkAll = [&](const char* when) {
    for (const Case& c : cases)
      for (const bool descending : {false, true})
        EXPECT_EQ(order(c.ids, descending), expected(c.ids, descending)) << c.what << (descending ? ", descending" : "")
                                                                         << ", " << when;
  };
  checkAll("first");
  checkAll("again");
  names[shared] = u"zz";  // renamed after the order was kept
  checkAll("after a rename");
  names[kFiles + 1] = u"n5";  // a new file with a name kept already
  for (Case& c : cases)
    if (c.ids.size() > 100) c.ids.push_back(kFiles + 1);
  checkAll("with a new file");
}

// A set whose names are all known current orders without a look at a name,
// as OrderFiles orders its members listed by id (ties by id, descending
// turned round with ties still by id); a set with any member not current
// (nothing ordered yet, a copy of names not seen, a name keyed and not
// ranked, a member past the kept files, too few members for the walk) is
// declined and orders the listed way once listed.
TEST(RKSorterNameKeys, ASetOfKnownNamesOrdersAsItsListInIdOrder) {
  constexpr UINT kFiles = 2000;
  std::vector<std::u16string> names = NameKeysScatteredNames(kFiles);
  CRKSorterNameKeys kept;
  auto copy = std::make_shared<int>(1);  // stands for an unchanging copy of the names
  const CRKSorterNameKeys::SKind kKind{22, 0, "C"};
  const auto bitsOf = [](const std::vector<UINT>& ids) {
    CBitVector set;
    for (UINT id : ids) set.Set(id);
    return set;
  };
  const auto listed = [&](const std::vector<UINT>& ids, bool descending) {
    std::vector<UINT> files;
    const CRKSorterNameKeys::FName nameAt = [&](size_t i) { return std::u16string_view(names[ids[i]]); };
    EXPECT_TRUE(kept.OrderFiles(kKind, ids, nameAt, NameKeysUtf8Key, copy, descending, files));
    return files;
  };
  const auto bySet = [&](const std::vector<UINT>& ids, bool descending, std::vector<UINT>& files) {
    const CBitVector set = bitsOf(ids);
    return kept.OrderKnownSet(kKind, set.GetList(), set.BufferSize(), set.Count(), copy, descending, files);
  };
  std::vector<UINT> all(kFiles);
  std::iota(all.begin(), all.end(), 1u);
  std::vector<UINT> most(all.begin(), all.end() - 300), few = {3, 5, 5 + 1600, 17, 400, 1999};
  struct Case {
    const char* what;
    const std::vector<UINT>* ids;
    bool known;  // ordered by the set once every name is current
  } cases[] = {{"every file", &all, true}, {"most files", &most, true}, {"a few files", &few, false}};
  const auto check = [&](const char* when, bool current) {
    for (const Case& c : cases)
      for (const bool descending : {false, true}) {
        std::vector<UINT> files;
        const bool done = bySet(*c.ids, descending, files);
        EXPECT_EQ(done, current && c.known) << c.what << ", " << when;
        if (done) EXPECT_EQ(files, listed(*c.ids, descending)) << c.what << (descending ? ", descending, " : ", ") << when;
      }
  };
  std::vector<UINT> files;
  EXPECT_FALSE(bySet(all, false, files)) << "nothing kept yet";
  listed(all, false);
  check("after the list was ordered", true);
  check("again", true);
  names[5] = u"zz";  // renamed: a new copy of the names
  copy = std::make_shared<int>(2);
  check("in a new copy of the names", false);
  listed(all, false);
  check("after the renamed list was ordered", true);
  names[kFiles + 1] = u"n-new";  // a file beyond the kept ones
  EXPECT_FALSE(bySet({1, 2, 3, kFiles + 1}, false, files));
  std::vector<UINT> withNew = all;
  withNew.push_back(kFiles + 1);
  EXPECT_FALSE(bySet(withNew, false, files)) << "a member past the kept files";
  // A name keyed but not ranked yet: a few new files ranked among their own.
  listed({kFiles + 1, 9}, false);
  EXPECT_FALSE(bySet(all, false, files)) << "a key waiting for its rank";
  listed(withNew, false);
  EXPECT_TRUE(bySet(withNew, false, files));
  EXPECT_EQ(files, listed(withNew, false));
}

// The ranks by file id a grouped load reads as one array: where a file has
// one it is the rank a ranking of the list gives it, and a file has one
// exactly while its name was compared in the current copy of the names
// and its key is ranked: none before anything is kept, none in a new copy
// of the names, the renamed file's new rank once ranked again, and a file
// keyed in a small list of its own (its ranking would wait) ranked once the
// array is asked for. An array handed out never changes;
// beside it, each id's stretches of ids whose ranks never fall or rise.
TEST(RKSorterNameKeys, TheRanksByIdAreTheRanksOfTheListWhileEachFileIsCurrent) {
  constexpr UINT kFiles = 2000;
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<std::u16string> names = NameKeysScatteredNames(kFiles);
  CRKSorterNameKeys kept;
  auto copy = std::make_shared<int>(1);  // stands for an unchanging copy of the names
  const CRKSorterNameKeys::SKind kKind{22, 0, "C"};
  std::vector<UINT> all(kFiles);
  std::iota(all.begin(), all.end(), 1u);
  const auto ranked = [&](const std::vector<UINT>& ids) {
    std::vector<uint32_t> ranks;
    const CRKSorterNameKeys::FName nameAt = [&](size_t i) { return std::u16string_view(names[ids[i]]); };
    EXPECT_TRUE(kept.Ranks(kKind, ids, nameAt, NameKeysUtf8Key, copy, ranks));
    return ranks;
  };
  EXPECT_EQ(kept.CurrentRanks(kKind, nullptr), nullptr) << "without a copy of the names";
  std::vector<UINT> withNew = all;
  withNew.push_back(kFiles + 1);
  struct Case {
    const char* step;
    std::function<void()> before;
    size_t withRank;  // files 1 to kFiles + 1 with a rank in the array afterwards
  } cases[] = {
      {"nothing kept", [] {}, 0},
      {"every file ranked", [&] { ranked(all); }, kFiles},
      {"a new copy of the names", [&] { copy = std::make_shared<int>(2); }, 0},
      {"a few ranked in it", [&] { ranked({3, 4, 5}); }, 3},
      {"renamed and ranked again",
       [&] {
         names[5] = u"zz";
         copy = std::make_shared<int>(3);
         ranked(all);
       },
       kFiles},
      {"a new file keyed in a list of its own, ranked when the array is asked for",
       [&] {
         names[kFiles + 1] = u"n-new";
         ranked({kFiles + 1, 9});
       },
       kFiles + 1},
      {"ranked with all", [&] { ranked(withNew); }, kFiles + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    c.before();
    const std::shared_ptr<const CRKSorterNameKeys::SRanksById> byId = kept.CurrentRanks(kKind, copy);
    ASSERT_NE(byId, nullptr);
    const std::vector<uint32_t> handed = byId->ranks;
    // Each id's stretches, walked back from it one id at a time.
    size_t stretchesRight = 0;
    for (UINT id = 0; id < handed.size(); ++id) {
      UINT rising = id, falling = id;
      while (rising > 0 && handed[rising - 1] != kNone && handed[rising - 1] <= handed[rising]) --rising;
      while (falling > 0 && handed[falling - 1] != kNone && handed[falling - 1] >= handed[falling]) --falling;
      if (handed[id] == kNone) rising = falling = id + 1;
      stretchesRight += byId->risingFrom[id] == rising && byId->fallingFrom[id] == falling;
    }
    EXPECT_EQ(stretchesRight, handed.size());
    const auto rankOf = [&](UINT id) { return id < handed.size() ? handed[id] : kNone; };
    size_t withRank = 0;
    for (UINT id : withNew) withRank += rankOf(id) != kNone;
    EXPECT_EQ(withRank, c.withRank);
    // The list's ranks of the files the array ranks (a list of current files changes nothing).
    std::vector<UINT> current;
    for (UINT id : withNew)
      if (rankOf(id) != kNone) current.push_back(id);
    if (!current.empty()) {
      const std::vector<uint32_t> ranks = ranked(current);
      size_t agree = 0;
      for (size_t i = 0; i < current.size(); ++i) agree += rankOf(current[i]) == ranks[i];
      EXPECT_EQ(agree, current.size());
    }
    EXPECT_EQ(byId->ranks, handed) << "an array handed out stays as it was";
  }
  // "zz" orders after every other name.
  const std::vector<uint32_t> last = kept.CurrentRanks(kKind, copy)->ranks;
  for (UINT id : withNew)
    if (id != 5) EXPECT_LT(last[id], last[5]) << id;
}

// The quick order of a load by one name key, every score alike, agrees with
// the comparison of records wherever an order could change silently: equal
// names (ties in list order), descending and turned round, one file and
// none, each key's own locale, a rename after the order was kept and a new
// file; a sorter kept for a load through every definition in turn the same.
TEST(RKSorterNameKeys, ALoadByOneNameKeyOrdersAsTheComparisonOfRecords) {
  sortertest::World w;
  CRKEngine5& engine = w.Engine();
  const auto restore = plat::MakeScopeExit([] { _wsetlocale(LC_ALL, u"C"); });
  for (const char16_t* name : {u"\u00E4pple.jpg", u"zeta.jpg", u"apple.jpg"}) {
    CRKCatFile5 file(CString(name), 0, w.Db().Files());
    ASSERT_EQ(engine.AddFile(&file), 10001u);
  }
  const auto files = [&] {
    std::vector<UINT> all;
    EXPECT_EQ(engine.Catalog().GetFiles(all), 10001u);
    return all;
  };
  const auto down = CRKSortDefinition::eDescending;
  const std::vector<CRKSortDefinition> definitions = {
      [] {
        CRKSortDefinition d;
        CRKSortDefinition::CreateDefault(d, u"Default", u"", true);
        return d;
      }(),
      sortertest::Definition({{22, down}}), sortertest::Definition({{20}}), sortertest::Definition({{20, down}}),
      sortertest::Definition({{24}}), sortertest::Definition({{25, down}}), sortertest::Definition({{23}}),
      sortertest::Definition({{20, {}, 0, 0, 1}})};
  const auto agree = [&](const char* when) {
    const std::vector<UINT> all = files();
    const std::vector<std::vector<UINT>> lists = {
        all, std::vector<UINT>(all.rbegin(), all.rend()), w.Ids({u"other/a.jpg", u"b.jpg", u"a.jpg"}), {all[3]}, {}};
    // A sorter kept for a load, its name key planned once for the same keys.
    CRKSorter kept(&engine);
    kept.KeepNameKind(true);
    for (size_t d = 0; d < definitions.size(); ++d)
      for (const std::vector<UINT>& list : lists)
        for (const bool reverse : {false, true}) {
          std::vector<UINT> quick = list, compared = list, byKept = list;
          CRKSorter sorter(&engine);
          ASSERT_EQ(sorter.SortFiles(quick, definitions[d], 0, 0, reverse), 10001u);
          ASSERT_EQ(kept.SortFiles(byKept, definitions[d], 0, 0, reverse), 10001u);
          sorter.SetCompareRecordsForTesting(true);
          ASSERT_EQ(sorter.SortFiles(compared, definitions[d], 0, 0, reverse), 10001u);
          EXPECT_EQ(quick, compared)
              << "definition " << d << ", " << list.size() << " files" << (reverse ? ", turned round" : "") << ", "
              << when;
          EXPECT_EQ(byKept, compared) << "kept sorter, definition " << d << ", " << list.size() << " files, " << when;
          // The set of the same files as its list in id order.
          CBitVector set;
          for (UINT id : list) set.Set(id);
          std::vector<UINT> byId = list, fromSet;
          std::sort(byId.begin(), byId.end());
          ASSERT_EQ(CRKSorter(&engine).SortFiles(byId, definitions[d], 0, 0, reverse), 10001u);
          ASSERT_EQ(kept.SortFileSet(set, definitions[d], 0, 0, reverse, fromSet), 10001u);
          EXPECT_EQ(fromSet, byId) << "the set, definition " << d << ", " << list.size() << " files"
                                   << (reverse ? ", turned round" : "") << ", " << when;
        }
  };
  const CRKSortDefinition byName = sortertest::Definition({{20}});
  std::vector<std::vector<UINT>> orders;
  for (const char16_t* locale : {u"C", u"de-DE", u"sv-SE"}) {
    ASSERT_NE(_wsetlocale(LC_ALL, locale), nullptr);
    agree(plat::ToUtf8(locale).c_str());
    std::vector<UINT> all = files();
    EXPECT_EQ(CRKSorter(&engine).SortFiles(all, byName, 0, 0, false), 10001u);
    orders.push_back(all);
  }
  EXPECT_NE(orders[1], orders[2]) << "a-umlaut sorts with a in German, after z in Swedish";
  ASSERT_EQ(engine.RenameFile(w.Id(u"b.jpg"), u"zz9.bmp", false), 10001u);
  agree("after a rename");
  CRKCatFile5 added(CString(u"img3.jpg"), 0, w.Db().Files());
  ASSERT_EQ(engine.AddFile(&added), 10001u);
  agree("with a new file");
}

}  // namespace
