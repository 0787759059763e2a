// The category cache on the catalogue of a real file: staleness and its
// events, the three kinds of invalidation, the colour part, and the
// keyword index with its kinds, case and lazy rebuilding.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dll/engine/tests/catalog/GroupFilesTestSupport.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKGroupCache.h"
#include "engine/metabase/VXMetabase.h"

namespace {

// Compared against the entire list of events seen, so a surplus event fails a test just as a
// lacking one does.
const catalogtest::SeenEvent kGroupCacheChanged{10000, 550, 1, 0};

// Flag 1 is what enters an item in the formula list when it is first stored; with flags 0 it
// counts as a plain category.
CRKGroupCache::SOidCacheItem CacheItem(std::initializer_list<UINT> files, DWORD flags = 0) {
  CRKGroupCache::SOidCacheItem item;
  item.Files = groupfilestest::Files(files);
  item.Flags = flags;
  return item;
}

class GroupCache : public ::testing::Test {
 protected:
  // Dereferenced without a check, so it suits only tests on the fixture's open catalogue. The test
  // without a cache does not use this fixture.
  CRKGroupCache& Cache() { return *tree_.Catalog().GroupCacheForTesting(); }
  // Whether the category's set is cached, and then which.
  std::vector<UINT> Cached(UINT id) {
    CBitVector files;
    // A miss gives {0}, which differs from the empty vector of a cached but empty set. Each call
    // is a real lookup and moves the hit or miss counter, which matters where a test adds them up.
    if (!Cache().GetOids(id, files)) return {0};
    return groupfilestest::Ids(files);
  }
  groupfilestest::GroupTree tree_;
};

TEST_F(GroupCache, FullInvalidationStalesEverythingAndTheNextStoreStartsEmpty) {
  Cache().SetOidItem(4, CacheItem({1, 2}));
  Cache().SetOidItem(5, CacheItem({3}, 1));
  EXPECT_EQ(Cached(4), (std::vector<UINT>{1, 2}));
  std::vector<UINT> list;
  EXPECT_TRUE(Cache().GetOids(5, list));
  EXPECT_EQ(list, (std::vector<UINT>{3}));
  CRKGroupCache::SOidCacheItem item;
  ASSERT_TRUE(Cache().GetOidItem(5, item));
  EXPECT_EQ(item.Flags, 1u);

  // The second call finds the cache already stale: it is counted, but raises no second event.
  // Listeners hear only of the change from fresh to stale.
  Cache().Invalidate(0, false);
  Cache().Invalidate(0, false);
  EXPECT_EQ(tree_.Queue().Seen(), std::vector<catalogtest::SeenEvent>{kGroupCacheChanged});
  EXPECT_EQ(Cached(4), std::vector<UINT>{0});
  EXPECT_FALSE(Cache().GetOidItem(5, item));
  EXPECT_EQ(Cache().OidInvalidates(), 2u);

  // Invalidation merely marks the entries, and the next store empties the cache before it clears
  // the mark. Without that emptying, the outdated set of 4 would become visible again here.
  Cache().SetOidItem(6, CacheItem({4}));
  EXPECT_EQ(Cached(6), std::vector<UINT>{4});
  EXPECT_EQ(Cached(4), std::vector<UINT>{0}) << "the store after a full invalidation starts from an empty cache";
  EXPECT_EQ(Cache().FormulaGroupsForTesting(), std::set<UINT>{});
  // Fresh again: the next full invalidation raises its event.
  Cache().Invalidate(0, false);
  EXPECT_EQ(tree_.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{kGroupCacheChanged, kGroupCacheChanged}));
  // Hits: 4, 5 as a list, 5 as an item, and later 6. Misses: 4 and 5 while stale, then 4 again
  // after the new store.
  EXPECT_EQ(Cache().OidHits(), 4u);
  EXPECT_EQ(Cache().OidMisses(), 3u);
}

TEST_F(GroupCache, SingleInvalidationDropsOneEntryAndAnUncachedOneRaisesNothing) {
  Cache().SetOidItem(4, CacheItem({1}));
  Cache().SetOidItem(7, CacheItem({5}, 1));
  // Taken as a starting value, so invalidations during setup do not affect the check.
  const UINT colorInvalidates = Cache().ColorInvalidates();
  // Category 42 has no entry, so no set changes and no event is due. The colours go stale all the
  // same, since they are not tracked by category.
  Cache().Invalidate(42, false);
  EXPECT_TRUE(tree_.Queue().Seen().empty());
  EXPECT_TRUE(Cache().ColorsStale());
  EXPECT_EQ(Cache().ColorInvalidates(), colorInvalidates + 1);
  EXPECT_EQ(Cached(4), std::vector<UINT>{1});

  // Dropping the entry also takes 7 out of the formula list, which would otherwise name a category
  // with no cached set. The entry for 4 stays valid.
  Cache().Invalidate(7, false);
  EXPECT_EQ(tree_.Queue().Seen(), std::vector<catalogtest::SeenEvent>{kGroupCacheChanged});
  EXPECT_EQ(Cached(7), std::vector<UINT>{0});
  EXPECT_EQ(Cache().FormulaGroupsForTesting(), std::set<UINT>{});
  EXPECT_EQ(Cached(4), std::vector<UINT>{1});
}

TEST_F(GroupCache, FormulaInvalidationDropsFormulaCategoriesTheirAncestorsAndTheRoot) {
  // 7 lies below 6 and 4, 9 below 8; 5 and 13 are plain.
  for (UINT id : {1u, 4u, 5u, 6u, 8u, 13u}) Cache().SetOidItem(id, CacheItem({id}));
  // Only these two are stored first with flag 1. Their ancestors 6, 4 and 8 are plain, but their
  // sets may include formula results and so depend on them.
  Cache().SetOidItem(7, CacheItem({5}, 1));
  Cache().SetOidItem(9, CacheItem({7}, 1));
  EXPECT_EQ(Cache().FormulaGroupsForTesting(), (std::set<UINT>{7, 9}));
  // Replacing an entry keeps its place in the formula list as it was.
  Cache().SetOidItem(5, CacheItem({3}, 1));
  EXPECT_EQ(Cache().FormulaGroupsForTesting(), (std::set<UINT>{7, 9}));

  // Starting from the list {7, 9}, the cache drops 7 with 6 and 4, 9 with 8, and the root 1. Six
  // entries go with a single event. 123 is not cached and changes nothing.
  Cache().Invalidate(123, true);
  EXPECT_EQ(tree_.Queue().Seen(), std::vector<catalogtest::SeenEvent>{kGroupCacheChanged});
  for (UINT id : {1u, 4u, 6u, 7u, 8u, 9u}) EXPECT_EQ(Cached(id), std::vector<UINT>{0}) << id;
  EXPECT_EQ(Cached(5), std::vector<UINT>{3});
  EXPECT_EQ(Cached(13), std::vector<UINT>{13});
  EXPECT_EQ(Cache().FormulaGroupsForTesting(), std::set<UINT>{});

  // Nothing in the formula list: nothing dropped, no event, colours still stale.
  tree_.Queue().Forget();
  // Storing a colour item makes the colours fresh, so the last check proves that the second
  // invalidation staled them and not the first.
  Cache().SetFileColorItem(1, {});
  Cache().Invalidate(0, true);
  EXPECT_TRUE(tree_.Queue().Seen().empty());
  EXPECT_EQ(Cached(13), std::vector<UINT>{13});
  EXPECT_TRUE(Cache().ColorsStale());
}

TEST_F(GroupCache, ColoursAreStaleAfterAnyInvalidationAndEmptiedByTheNextStore) {
  CRKEngineColors::SColorData red;
  red.oid = 4;
  // A COLORREF holds red in its low byte, so 0x0000FF is red.
  red.textcolor = COLORREF(0x0000FF);
  red.textcolorvalid = true;
  CRKGroupCache::SFileColorCacheItem item;
  // The second, default element checks that unset colours come back too, with a white background.
  item.Colors = {red, CRKEngineColors::SColorData()};
  EXPECT_TRUE(Cache().SetFileColorItem(1, item));
  std::vector<CRKEngineColors::SColorData> colors;
  ASSERT_TRUE(Cache().GetFileColors(1, colors));
  EXPECT_EQ(colors, item.Colors);
  EXPECT_EQ(colors[1].backcolor, COLORREF(0xFFFFFF));
  EXPECT_FALSE(Cache().GetFileColors(2, colors));

  // Stales the colours alone, through the catalogue. As with the category sets, the old items stay
  // hidden until the next store removes them.
  tree_.Catalog().GroupCacheInvalidateFileColorCache();
  EXPECT_FALSE(Cache().GetFileColors(1, colors));
  Cache().SetFileColorItem(2, item);
  EXPECT_FALSE(Cache().GetFileColors(1, colors)) << "the store after staling starts from an empty colour map";
  EXPECT_TRUE(tree_.Catalog().GroupCacheGetFileColors(2, colors));
  // Hits: 1 before staling and 2 through the catalogue, which uses the same cache and counters.
  // Misses: 2 before its store, then 1 twice.
  EXPECT_EQ(Cache().ColorHits(), 2u);
  EXPECT_EQ(Cache().ColorMisses(), 3u);
}

TEST_F(GroupCache, KeywordIndexHoldsPathsBelowTheRootWithTheirKinds) {
  EXPECT_EQ(tree_.Engine().Metabase().PathSepChar(), CString(u"|"));
  EXPECT_TRUE(Cache().NeedsKWFill());
  std::vector<UINT> groups;
  // The first lookup fills the index. The text is given in lower case, while the index keys below
  // are upper case, so lookups have to convert before they search.
  EXPECT_EQ(tree_.Engine().GetKeywordGroups(u"places|paris", groups), 10001u);
  EXPECT_EQ(groups, std::vector<UINT>{12});
  EXPECT_FALSE(Cache().NeedsKWFill());
  // Each entry pairs a kind with a category id: kind 2 for 11, kind 1 for 12. Keys begin below the
  // keywords root, whose own name is not part of the path.
  EXPECT_EQ(Cache().KeywordEntriesForTesting(u"PLACES"), (std::vector<std::pair<UINT, UINT>>{{2, 11}}));
  EXPECT_EQ(Cache().KeywordEntriesForTesting(u"PLACES|PARIS"), (std::vector<std::pair<UINT, UINT>>{{1, 12}}));
  // The category whose path cannot be built (its parent is gone) is left out.
  EXPECT_TRUE(Cache().KeywordEntriesForTesting(u"LOST").empty());
  EXPECT_EQ(tree_.Engine().GetKeywordGroups(u"Lost", groups), 10020u);
  // The result of the previous lookup is cleared on failure, so a caller cannot mistake old ids
  // for an answer.
  EXPECT_TRUE(groups.empty());
  // The text is cleaned as category names are.
  EXPECT_EQ(tree_.Engine().GetKeywordGroups(u"Places", groups), 10001u);
  EXPECT_EQ(groups, std::vector<UINT>{11});
  // Cleaning turns the text into "_Places", which matches no keyword.
  EXPECT_EQ(tree_.Engine().GetKeywordGroups(u"@Places", groups), 10020u);
}

TEST_F(GroupCache, KeywordIndexIsRebuiltLazilyAfterItIsMarked) {
  std::vector<UINT> groups;
  // This lookup also fills the index, so the mark checked after AddGroup can only come from adding
  // the category.
  EXPECT_FALSE(tree_.Catalog().GroupCacheGetKeywordGroups(u"PLACES|LYON", groups, true));
  // A new keyword below Places: the change marks the index, the next lookup rebuilds it.
  CRKGroup5 lyon = testsupport::CatalogFixtureGroup(tree_.Catalog().GenerateGroupOID(), u"Lyon", 0, 0, 11);
  // Adding has to mark the index: otherwise the lookup below would search the old one and miss the
  // new path.
  ASSERT_EQ(tree_.Catalog().AddGroup(lyon), 10001u);
  EXPECT_TRUE(Cache().NeedsKWFill());
  EXPECT_TRUE(tree_.Catalog().GroupCacheGetKeywordGroups(u"Places|Lyon", groups, true));
  EXPECT_EQ(groups, std::vector<UINT>{lyon.Oid()});
  // Directly below the keywords root too.
  CRKGroup5 people = testsupport::CatalogFixtureGroup(tree_.Catalog().GenerateGroupOID(), u"People", 0, 0, 3);
  ASSERT_EQ(tree_.Catalog().AddGroup(people), 10001u);
  EXPECT_EQ(tree_.Engine().GetKeywordGroups(u"PEOPLE", groups), 10001u);
  EXPECT_EQ(groups, std::vector<UINT>{people.Oid()});

  // Marking with refill rebuilds at once.
  tree_.Engine().InvalidateGroupKWCache(true);
  EXPECT_FALSE(Cache().NeedsKWFill());
  tree_.Engine().InvalidateGroupKWCache(false);
  EXPECT_TRUE(Cache().NeedsKWFill());
}

TEST_F(GroupCache, EngineLookupsAnswerFromTheCatalogue) {
  CString name;
  // The caller chooses the separator, independently of the metabase's bar. The name runs from 4
  // over 6 to 7 and leaves the root out.
  EXPECT_EQ(tree_.Engine().GetFullGroupName(7, name, u" > ", false), 10001u);
  EXPECT_EQ(name, CString(u"Events > 2020 > Summer"));
  CBitVector parents;
  EXPECT_EQ(tree_.Engine().GetGroupParentsRecursive(7, parents), 10001u);
  // The category itself and the root are not among the parents.
  EXPECT_EQ(groupfilestest::Ids(parents), (std::vector<UINT>{4, 6}));
  // The 99 put in beforehand survives, so descendants are appended and a caller wanting only them
  // must pass an empty vector. Category 4 itself is not added.
  std::vector<UINT> children{99};
  EXPECT_EQ(tree_.Engine().GetGroupChildrenRecursive(4, children), 10001u);
  EXPECT_EQ(children, (std::vector<UINT>{99, 5, 6, 7, 16}));
  // The engine makes its data-driven category manager with itself.
  EXPECT_NE(tree_.Engine().DataGrouperManager(), nullptr);
  Cache().SetOidItem(4, CacheItem({1}));
  tree_.Engine().InvalidateGroupCache(4, false);
  EXPECT_EQ(Cached(4), std::vector<UINT>{0});
}

// A set handed out shared is the cache's own, not a copy; a change to the
// category replaces it for the next reader and leaves the old holder's set
// as it was read.
TEST_F(GroupCache, SharedSetsStayAsReadWhileTheNextReadSeesTheChange) {
  CRKEngine5& engine = tree_.Engine();
  std::vector<std::shared_ptr<const CBitVector>> first;
  // One result per requested id, in the order asked for. The unknown 99 gives a null pointer while
  // the call still succeeds, so callers must check each pointer before using it.
  ASSERT_EQ(engine.GetGroupFilesShared({5, 4, 10, 99}, first), 10001u);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_TRUE(first[0] && first[1] && first[2]);
  EXPECT_EQ(groupfilestest::Ids(*first[0]), std::vector<UINT>{3});
  EXPECT_EQ(groupfilestest::Ids(*first[1]), (std::vector<UINT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(groupfilestest::Ids(*first[2]), (std::vector<UINT>{4, 5})) << "an alias gives its target's set";
  EXPECT_EQ(first[3], nullptr) << "no such category";
  EXPECT_EQ(Cached(4), (std::vector<UINT>{1, 2, 3, 4, 5})) << "the computed set was stored";

  std::vector<std::shared_ptr<const CBitVector>> again;
  ASSERT_EQ(engine.GetGroupFilesShared({5, 4}, again), 10001u);
  // Compares addresses, not contents: an equal copy would fail. Sharing avoids copying a large set
  // for each reader.
  EXPECT_EQ(again[0].get(), first[0].get()) << "a hit hands out the cached set itself";
  EXPECT_EQ(again[1].get(), first[1].get());

  // Category 5 lies below 4, so both cached sets become outdated. The next read has to build new
  // ones, since changing the shared sets in place would alter what earlier readers hold.
  ASSERT_EQ(engine.AddGroupFiles(5, std::vector<UINT>{6}, false, 0), 10001u);
  std::vector<std::shared_ptr<const CBitVector>> after;
  ASSERT_EQ(engine.GetGroupFilesShared({5, 4}, after), 10001u);
  ASSERT_TRUE(after[0] && after[1]);
  EXPECT_EQ(groupfilestest::Ids(*after[0]), (std::vector<UINT>{3, 6}));
  EXPECT_EQ(groupfilestest::Ids(*after[1]), (std::vector<UINT>{1, 2, 3, 4, 5, 6})) << "the parent takes the change in";
  EXPECT_EQ(groupfilestest::Ids(*first[0]), std::vector<UINT>{3}) << "the old holder's set is unchanged";
  EXPECT_EQ(groupfilestest::Ids(*first[1]), (std::vector<UINT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(first[1]->Count(), 5u);

  // A store over a held entry replaces it; the holder keeps what it had.
  const std::shared_ptr<const CBitVector> held = Cache().GetOidsShared(5);
  ASSERT_TRUE(held);
  Cache().SetOidItem(5, CacheItem({7, 8}));
  EXPECT_EQ(groupfilestest::Ids(*held), (std::vector<UINT>{3, 6}));
  EXPECT_EQ(groupfilestest::Ids(*Cache().GetOidsShared(5)), (std::vector<UINT>{7, 8}));
  // The cache gives up its entry, but the holder's shared pointer keeps the set alive.
  Cache().Invalidate(0, false);
  EXPECT_EQ(Cache().GetOidsShared(5), nullptr);
  EXPECT_EQ(groupfilestest::Ids(*held), (std::vector<UINT>{3, 6}));
}

// A working copy whose flag 0x10 differs from the stored record computes
// its own set, shared but not cached under the stored category's id.
TEST_F(GroupCache, AWorkingCopyThatDiffersIsComputedWithoutTheCache) {
  CRKGroup5 copy;
  ASSERT_EQ(tree_.Engine().GetGroup(4, &copy), 10001u);
  // Changes only the local copy. For the stored category 4 the set is {1, 2, 3, 4, 5}; with this
  // flag it comes out as {1, 2, 3}.
  copy.Flags() |= 0x10;
  std::shared_ptr<const CBitVector> files;
  ASSERT_EQ(copy.Calculate(tree_.Catalog(), files), CRKGroup5::eResultSuccess);
  ASSERT_TRUE(files);
  EXPECT_EQ(groupfilestest::Ids(*files), (std::vector<UINT>{1, 2, 3}));
  // Had the result been stored under id 4, each later reader of the real category would get the
  // set of the copy.
  EXPECT_EQ(Cached(4), std::vector<UINT>{0});
}

TEST(GroupCacheWithoutCatalogue, CatalogueWrappersAnswerNothingWhileThereIsNoCache) {
  CRKEngine5 engine;
  CRKCatalog& catalog = engine.Catalog();
  // The engine has no cache at this point, so each catalogue wrapper below has to cope with a null
  // one instead of passing the call on.
  ASSERT_EQ(catalog.GroupCacheForTesting(), nullptr);
  catalog.GroupCacheSetOidItem(4, CacheItem({1}));
  CBitVector files;
  EXPECT_FALSE(catalog.GroupCacheGetOids(4, files));
  // A store without a cache still hands the set back, and nothing is kept.
  const std::shared_ptr<const CBitVector> stored = catalog.GroupCacheSetOidItemShared(4, CacheItem({1}));
  ASSERT_TRUE(stored);
  EXPECT_EQ(groupfilestest::Ids(*stored), std::vector<UINT>{1});
  EXPECT_EQ(catalog.GroupCacheGetOidsShared(4), nullptr);
  std::vector<UINT> groups;
  EXPECT_FALSE(catalog.GroupCacheGetKeywordGroups(u"A", groups, true));
  EXPECT_FALSE(catalog.GroupCacheSetFileColorItem(1, {}));
  catalog.GroupCacheInvalidate(0, true);
  // The engine reports the lack of a cache as a keyword not found, with the same code as for an
  // unknown keyword.
  EXPECT_EQ(engine.GetKeywordGroups(u"A", groups), 10020u);
}

TEST_F(GroupCache, ANewCacheMissesEveryLookupAndCountsIt) {
  // A second cache beside the fixture's own, so its counters start at zero whatever setup did.
  CRKGroupCache fresh(&tree_.Engine());
  EXPECT_EQ(fresh.OidHits(), 0u);
  EXPECT_EQ(fresh.OidMisses(), 0u);
  EXPECT_EQ(fresh.OidInvalidates(), 0u);
  EXPECT_EQ(fresh.ColorHits(), 0u);
  EXPECT_EQ(fresh.ColorMisses(), 0u);
  EXPECT_EQ(fresh.ColorInvalidates(), 0u);
  // New is not the same as stale: the lookups below miss because there are no entries, not because
  // of a mark. Only the keyword index starts out in need of filling.
  EXPECT_FALSE(fresh.IsInvalidated());
  EXPECT_FALSE(fresh.ColorsStale());
  EXPECT_TRUE(fresh.NeedsKWFill());

  CBitVector files;
  std::vector<UINT> list;
  CRKGroupCache::SOidCacheItem item;
  EXPECT_FALSE(fresh.GetOids(4, files));
  EXPECT_FALSE(fresh.GetOids(4, list));
  EXPECT_FALSE(fresh.GetOidItem(CRKGroup5::kRootId, item));
  std::vector<CRKEngineColors::SColorData> colors;
  EXPECT_FALSE(fresh.GetFileColors(1, colors));
  EXPECT_FALSE(fresh.GetFileColors(2, colors));
  // Both GetOids overloads and GetOidItem count towards the same miss counter, which makes three.
  EXPECT_EQ(fresh.OidMisses(), 3u);
  EXPECT_EQ(fresh.ColorMisses(), 2u);
  EXPECT_EQ(fresh.OidHits() + fresh.ColorHits(), 0u);
  // The first keyword lookup fills the keyword index.
  std::vector<UINT> groups;
  // The answer is ignored: the index is filled whether or not the keyword exists.
  fresh.GetKeywordGroups(u"A", groups, true);
  EXPECT_FALSE(fresh.NeedsKWFill());
}

}  // namespace
