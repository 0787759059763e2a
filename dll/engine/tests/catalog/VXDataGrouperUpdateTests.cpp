// Writing computed trees into the catalogue, end to end through the
// manager's refresh on a real catalogue file with a metadata value table:
// the categories made, a rerun that changes nothing, vanished values, a
// scope, the keyword root, and a store that fails halfway. Trees made by
// hand check the writing alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dll/engine/tests/support/DDManagerTestSupport.h"
#include "engine/metabase/VXMetabase.h"

namespace {

constexpr UINT kCamera = 10;
constexpr UINT kLens = 20;
constexpr UINT kFruit = 30;
// The tests expect both flags on each category that a refresh creates.
constexpr DWORD kGenerated = CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;

// Decimal digits are plain ASCII, so widening them one by one gives valid UTF-16 for the SQL text.
std::u16string UpdateTestNumber(UINT n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Cameras and lenses of four files; file 4 has no lens.
class DataGrouperRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bar in "Nikon|Z" is part of one value here, since the camera level is not set to split
    // hierarchies. It tests the cleaning of names, as a bar separates the parts of a category
    // path.
    for (auto [file, camera, lens] : {std::tuple<UINT, const char16_t*, const char16_t*>{1, u"Canon", u"50mm"},
                                      {2, u"Canon", u"85mm"},
                                      {3, u"Nikon|Z", u"50mm"},
                                      {4, u"Nikon|Z", nullptr}}) {
      db_.Tag(file, kCamera, camera);
      if (lens) db_.Tag(file, kLens, lens);
    }
    cams_ = db_.AddGroup(u"Cams");
    // This only stores the definition. No categories exist below Cams until a test refreshes it,
    // so each test decides what is in place beforehand.
    ASSERT_TRUE(db_.Manager().SetGroupData(cams_, ddtest::Definition({ddtest::TagLevel(kCamera), ddtest::TagLevel(kLens)})));
  }
  // Events of category changes (group 10000: 500, 501, 503).
  std::vector<ddtest::SeenEvent> CategoryChanges() {
    std::vector<ddtest::SeenEvent> out;
    // Other events of the same group are left out, so an empty list means no category change even
    // if something else was reported.
    for (const ddtest::SeenEvent& e : db_.Events(10000))
      if (e.code == 500 || e.code == 501 || e.code == 503) out.push_back(e);
    return out;
  }

  ddtest::DDDatabase db_;
  UINT cams_ = 0;
};

TEST_F(DataGrouperRefresh, WritesTheTreeWithFlagsColourModeAndCleanedNames) {
  // The mark is set first so that finding it gone after the refresh proves that the refresh
  // cleared it.
  ASSERT_TRUE(db_.Manager().SetGroupPending(cams_, true));
  // Events from the setup and from the marking are dropped, so the first one seen below comes from
  // the refresh.
  db_.Queue().Forget();
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  EXPECT_FALSE(db_.Manager().IsGroupPending(cams_));
  const std::vector<ddtest::SeenEvent> dd = db_.Events(VXDataGrouperManager::kEventGroup);
  // This has to be an ASSERT, since front() and back() need at least one event. The refresh must
  // open with 100, close with 101 and report 102 somewhere among its events.
  ASSERT_GE(dd.size(), 2u);
  EXPECT_EQ(dd.front(), (ddtest::SeenEvent{5600, 100, cams_, 0}));
  EXPECT_EQ(dd.back(), (ddtest::SeenEvent{5600, 101, cams_, 0}));
  EXPECT_NE(std::find(dd.begin(), dd.end(), ddtest::SeenEvent{5600, 102, cams_, 0}), dd.end());

  const UINT canon = db_.Find(u"Cams|Canon");
  // The value Nikon|Z was stored as Nikon_Z; with the bar kept, this path would mean a category Z
  // below Nikon.
  const UINT nikon = db_.Find(u"Cams|Nikon_Z");
  ASSERT_NE(canon, 0u);
  ASSERT_NE(nikon, 0u);
  struct Expect {
    const char16_t* path;
    std::vector<UINT> files;
  };
  // A new category with children gets no files of its own, so Canon and Nikon_Z are both empty.
  // That includes file 4: it has a camera but no lens, and still it is not listed on Nikon_Z.
  for (const Expect& e : {Expect{u"Cams|Canon|50mm", {1}}, Expect{u"Cams|Canon|85mm", {2}},
                          Expect{u"Cams|Nikon_Z|50mm", {3}}, Expect{u"Cams|Canon", {}},
                          Expect{u"Cams|Nikon_Z", {}}}) {
    const UINT id = db_.Find(e.path);
    ASSERT_NE(id, 0u) << catalogtest::Utf8(e.path);
    const CRKGroup5 group = db_.Group(id);
    EXPECT_EQ(db_.FilesOf(id), e.files) << catalogtest::Utf8(e.path);
    EXPECT_EQ(group.Flags() & kGenerated, kGenerated);
    EXPECT_EQ(group.Flags() & (CRKGroup5::eFlagDDAuto | CRKGroup5::eFlagKeywordChild), 0u);
    EXPECT_EQ(group.ColorCodeSettings(), 2u);
  }
  EXPECT_EQ(db_.Group(cams_).Children().size(), 2u);
  EXPECT_GE(db_.Engine().Stats().Snapshot(u"grouper.refreshgroup.avg").Value1, 1u);
}

TEST_F(DataGrouperRefresh, UnchangedDataStoresNothingAndBeginsNoTransaction) {
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  const std::string before = db_.Tree(cams_);
  // The first refresh made the categories and reported them. Forgetting those events leaves only
  // what the second one does.
  db_.Queue().Forget();
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  EXPECT_TRUE(CategoryChanges().empty());
  EXPECT_EQ(db_.Tree(cams_), before);

  // Another program holds the write lock: a writing that needed a
  // transaction could not finish, one that needs none does.
  VXDataGrouper grouper(&db_.Engine());
  ASSERT_TRUE(db_.Manager().GetGroupData(cams_, grouper.Data()));
  // The tree is computed before the other connection takes its lock, so only the writing in
  // UpdateGroup runs against it.
  ASSERT_TRUE(grouper.Execute(nullptr, 0, nullptr));
  CRKSQLite other;
  ASSERT_EQ(other.Open(db_.File().Path().c_str(), 1, false, true, true, 1), 0);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would wait for the
  // first write and leave the database open to other writers.
  ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
  EXPECT_TRUE(grouper.UpdateGroup(cams_, nullptr, 0));
  EXPECT_EQ(other.Execute(u"COMMIT"), 0);
  other.Close();
  EXPECT_TRUE(CategoryChanges().empty());
}

TEST_F(DataGrouperRefresh, AVanishedValueTakesItsCategoryAndItsAliases) {
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  const UINT nikon = db_.Find(u"Cams|Nikon_Z");
  const UINT lens = db_.Find(u"Cams|Nikon_Z|50mm");
  // The alias is an ordinary category that points at Nikon_Z by id. AddGroup fills in its own id,
  // which the check after the refresh relies on.
  CRKGroup5 alias;
  alias.Name() = u"My Nikon";
  alias.Alias() = nikon;
  ASSERT_EQ(db_.Engine().AddGroup(&alias, false), 10001u);

  // Only the cameras go; file 3 keeps its lens tag. The 50mm category below Nikon_Z must vanish
  // all the same, because it exists only as part of that branch.
  db_.Untag(3, kCamera);
  db_.Untag(4, kCamera);
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  EXPECT_FALSE(db_.Catalog().GroupExists(nikon));
  EXPECT_FALSE(db_.Catalog().GroupExists(lens));
  EXPECT_FALSE(db_.Catalog().GroupExists(alias.Oid()));
  EXPECT_NE(db_.Find(u"Cams|Canon|85mm"), 0u);
}

TEST_F(DataGrouperRefresh, AScopeChangesOnlyItsFilesAndRemovesNothing) {
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  const UINT nikon50 = db_.Find(u"Cams|Nikon_Z|50mm");
  const UINT canon85 = db_.Find(u"Cams|Canon|85mm");
  const UINT canon50 = db_.Find(u"Cams|Canon|50mm");
  // File 1 moves to the other camera, file 5 comes new; file 2 changes too,
  // but outside the scope.
  db_.Untag(1, kCamera);
  db_.Tag(1, kCamera, u"Nikon|Z");
  db_.Tag(5, kCamera, u"Canon");
  db_.Tag(5, kLens, u"85mm");
  db_.Untag(2, kCamera);
  db_.Queue().Forget();
  const std::vector<UINT> scope{1, 5};
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, &scope));
  // File 1 joins file 3, which lies outside the scope and keeps its place. In the same way file 2
  // stays below Canon in the next check, although its camera tag is gone.
  EXPECT_EQ(db_.FilesOf(nikon50), (std::vector<UINT>{1, 3}));
  EXPECT_EQ(db_.FilesOf(canon85), (std::vector<UINT>{2, 5}));
  // File 1 was the only file here, so the category is now empty but must stay: a scoped run sees
  // too few files to tell that a value has vanished.
  EXPECT_TRUE(db_.Catalog().GroupExists(canon50));
  for (const ddtest::SeenEvent& e : CategoryChanges()) EXPECT_NE(e.code, 503u) << e;
}

TEST_F(DataGrouperRefresh, AStoreFailingHalfwayLeavesTheCategoryPending) {
  ASSERT_TRUE(db_.Manager().SetGroupPending(cams_, true));
  // The second new category cannot be stored.
  const UINT next = db_.Catalog().HeaderForTesting().LastGroup + 2;
  db_.Sql((u"CREATE TRIGGER dd_refuse BEFORE INSERT ON b4trkc4 WHEN NEW.oid >= " +
           UpdateTestNumber(next) +
           u" BEGIN SELECT RAISE(ABORT, 'refused'); END")
              .c_str());
  EXPECT_FALSE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  // The mark must outlast the failure, as it is what tells that the tree on disk is incomplete.
  EXPECT_TRUE(db_.Manager().IsGroupPending(cams_));
  db_.Sql(u"DROP TRIGGER dd_refuse");
  // The next refresh completes the writing and clears the mark.
  ASSERT_TRUE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  EXPECT_FALSE(db_.Manager().IsGroupPending(cams_));
  EXPECT_EQ(db_.FilesOf(db_.Find(u"Cams|Nikon_Z|50mm")), std::vector<UINT>{3});
  // Reopening makes the catalogue load again from its file, so the last two checks cover what was
  // stored and not just what was held in memory.
  db_.Reopen();
  EXPECT_FALSE(db_.Manager().IsGroupPending(cams_));
  EXPECT_EQ(db_.FilesOf(db_.Find(u"Cams|Canon|85mm")), std::vector<UINT>{2});
}

TEST_F(DataGrouperRefresh, NothingIsWrittenWhileTheEngineShutsDown) {
  db_.Engine().SetShuttingDownForTesting(true);
  EXPECT_FALSE(db_.Manager().RefreshGroup(cams_, nullptr, 0, nullptr));
  db_.Engine().SetShuttingDownForTesting(false);
  // The return value alone would not show a partial write, so the category is also checked for
  // children.
  EXPECT_TRUE(db_.Group(cams_).Children().empty());
}

// Emptying instead of removing (definition flag bit 1) keeps a vanished
// value's category, except an auto-group category below a plain node.
TEST(DataGrouperRefreshAutoGroups, EmptyingKeepsValuesButNotAutoGroupsBelowAPlainNode) {
  ddtest::DDDatabase db;
  db.Tag(1, kFruit, u"Apple");
  db.Tag(2, kFruit, u"Avocado");
  db.Tag(3, kFruit, u"Banana");
  VXDataGrouper::SLevel level = ddtest::TagLevel(kFruit, VXDataGrouper::SLevel::eAutoGroup);
  // Grouping by the first letter puts Apple and Avocado below A and Banana below B.
  level.autogroupstart = 1;
  level.autogrouplen = 1;
  const UINT fruit = db.AddGroup(u"Fruit");
  ASSERT_TRUE(db.Manager().SetGroupData(fruit, ddtest::Definition({level}, VXDataGrouper::SData::eEmptyObsolete)));
  ASSERT_TRUE(db.Manager().RefreshGroup(fruit, nullptr, 0, nullptr));
  const UINT a = db.Find(u"Fruit|A");
  const UINT b = db.Find(u"Fruit|B");
  const UINT avocado = db.Find(u"Fruit|A|Avocado");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(avocado, 0u);
  // The letter node carries the auto-group flag and the value below it does not. That difference
  // decides which of them survives without files.
  EXPECT_NE(db.Group(a).Flags() & CRKGroup5::eFlagDDAuto, 0u);
  EXPECT_EQ(db.Group(avocado).Flags() & CRKGroup5::eFlagDDAuto, 0u);
  EXPECT_EQ(db.FilesOf(avocado), std::vector<UINT>{2});

  db.Untag(2, kFruit);
  db.Untag(3, kFruit);
  ASSERT_TRUE(db.Manager().RefreshGroup(fruit, nullptr, 0, nullptr));
  // B lost its only value and lies directly below Fruit, which is no auto-group, so it is removed
  // in spite of eEmptyObsolete. Avocado is a value, so it stays and only loses its file.
  EXPECT_FALSE(db.Catalog().GroupExists(b));
  ASSERT_TRUE(db.Catalog().GroupExists(avocado));
  EXPECT_TRUE(db.FilesOf(avocado).empty());
  EXPECT_EQ(db.FilesOf(db.Find(u"Fruit|A|Apple")), std::vector<UINT>{1});
}

// The keyword root written from a definition: keyword categories, and an
// index and a pending-file set that do not outlive the refresh.
TEST(DataGrouperRefreshKeywords, RefreshingTheKeywordRootRenewsTheKeywordIndex) {
  ddtest::DDDatabase db;
  const UINT root = db.Catalog().GetTagGroup();
  db.Tag(1, kFruit, u"Apple");
  ASSERT_TRUE(db.Manager().SetGroupData(root, ddtest::Definition({ddtest::TagLevel(kFruit)}, VXDataGrouper::SData::eKeywords)));
  std::vector<UINT> found;
  EXPECT_FALSE(db.Catalog().GroupCacheGetKeywordGroups(CString(u"Apple"), found, true));
  // A pending file is planted here; without it the set would be empty anyway and the later check
  // would prove nothing.
  db.Engine().Metabase().AddKeywordGroupPendingFilesForTesting(1);
  // The call returns the former state, which is kept to be put back at the end. The last line uses
  // the same return value to see that the operations were on after the refresh.
  const bool operations = db.Engine().Metabase().EnableGroupOperation(true);
  ASSERT_TRUE(db.Manager().RefreshGroup(root, nullptr, 0, nullptr));
  // The path starts with the root's own name as the catalogue has it, so the test does not depend
  // on how the keyword root is called.
  const UINT apple = db.Find((db.Group(root).Name() + u"|Apple").GetString());
  ASSERT_NE(apple, 0u);
  EXPECT_NE(db.Group(apple).Flags() & CRKGroup5::eFlagKeywordChild, 0u);
  ASSERT_TRUE(db.Catalog().GroupCacheGetKeywordGroups(CString(u"Apple"), found, true));
  EXPECT_EQ(found, std::vector<UINT>{apple});
  // The definition's first level keeps the case, and so does the index.
  EXPECT_FALSE(db.Catalog().GroupCacheGetKeywordGroups(CString(u"APPLE"), found, true));
  EXPECT_TRUE(db.Engine().Metabase().KeywordGroupPendingFilesForTesting().IsEmpty());
  // The category operations are on again after the writing.
  EXPECT_TRUE(db.Engine().Metabase().EnableGroupOperation(operations));
}

// ---- the writing alone, on trees made by hand

std::unique_ptr<VXDataGrouperGroup> UpdateTestNode(const char16_t* name, std::vector<UINT> files, UINT flags = 0) {
  // Nodes made by hand start with id 0, as no category in the catalogue belongs to them yet.
  auto node = std::make_unique<VXDataGrouperGroup>(0, CString(name), 0, flags);
  for (UINT file : files) node->Files().Set(file, 32);
  return node;
}

TEST(DataGrouperUpdateLevel, NewNodesWithChildrenGetNoFilesAndBarsAreCleaned) {
  ddtest::DDDatabase db;
  const UINT top = db.AddGroup(u"Top");
  ASSERT_TRUE(db.Manager().SetGroupData(top, ddtest::Definition({ddtest::TagLevel(1)})));
  auto root = std::make_unique<VXDataGrouperGroup>();
  // release() hands the node over to the tree. The returned pointer is only borrowed, to hang the
  // leaf below it.
  VXGroupBase* parent = root->AddChild(UpdateTestNode(u"a|b", {1, 2}).release(), true);
  parent->AddChild(UpdateTestNode(u"leaf", {2}).release(), true);
  root->AddChild(UpdateTestNode(u"other\"@", {3}).release(), true);
  VXDataGrouper grouper(&db.Engine());
  grouper.Data() = ddtest::Definition({ddtest::TagLevel(1)});
  // The tree made by hand takes the place of a run of Execute, so UpdateGroup can be tested
  // without any tag values.
  grouper.SetResultForTesting(std::move(root), {});
  ASSERT_TRUE(grouper.UpdateGroup(top, nullptr, 0));
  // The node was given files 1 and 2 but has a child, so it is written without files. File 2 is
  // found on the leaf; file 1 was on no leaf and is not written to this category.
  EXPECT_TRUE(db.FilesOf(db.Find(u"Top|a_b")).empty());
  EXPECT_EQ(db.FilesOf(db.Find(u"Top|a_b|leaf")), std::vector<UINT>{2});
  // The quotation mark and the at sign are each replaced by an underscore, so other"@ ends in two
  // of them.
  EXPECT_EQ(db.FilesOf(db.Find(u"Top|other__")), std::vector<UINT>{3});
}

}  // namespace
