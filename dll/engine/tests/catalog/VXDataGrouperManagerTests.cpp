// The store of data-driven definitions on a real catalogue file: turning a
// category into a data-driven root, storing again, the flags across a fresh
// start, a damaged row, deleting with and without the generated categories,
// and the pending marks with their events.
#include <gtest/gtest.h>

#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/DDManagerTestSupport.h"

namespace {

// Events of the manager itself are told apart from category events by their group. Codes are only
// meaningful together with it, which is why the tests compare both.
constexpr UINT kDD = VXDataGrouperManager::kEventGroup;
constexpr UINT kCat = 10000;

// Reads the flags straight from the table, past the manager and its cache, so a test can tell what
// was really written. A NULL column counts as 0. Prepare returns 0 for success and Step returns
// 100 when a row is there, so a missing row fails the check.
DWORD ManagerTestRowFlags(CRKSQLite& db, UINT id) {
  CRKSQLite::CStatement statement(&db);
  EXPECT_EQ(statement.Prepare(u"SELECT IFNULL(flags,0) FROM groupdd WHERE oid = ?1"), 0);
  statement.BindInt(1, id);
  EXPECT_EQ(statement.Step(), 100);
  return static_cast<DWORD>(statement.GetInt(0));
}

// A first store empties the category's formula, removes its child categories and sets the root
// bits. A second store on the same category changes the definition only.
TEST(DataGrouperManager, StoringTurnsAPlainCategoryIntoADataDrivenRoot) {
  ddtest::DDDatabase db;
  const UINT people = db.AddGroup(u"People");
  const UINT ann = db.AddGroup(u"Ann", people, {1, 2});
  const UINT bob = db.AddGroup(u"Bob", people, {3});
  CRKGroup5 group = db.Group(people);
  // Gives the category a formula that refers to its child Ann. After the store both forms of it
  // must be empty, because the child it names is gone.
  CRKGroup5::SExpr element;
  element.Type = CRKGroup5::eExprGroup;
  element.Id = ann;
  element.Text = u"Ann";
  group.InfixExpr().push_back(element);
  group.StackExpr().push_back(element);
  ASSERT_EQ(db.Engine().SetGroup(&group, 0x80, 0), 10001u);
  // Drops the events raised by the preparation, so what is seen later comes from SetGroupData
  // alone.
  db.Queue().Forget();

  VXDataGrouper::SData read;
  // A category without a definition is reported with false, and the output stays empty.
  EXPECT_FALSE(db.Manager().GetGroupData(people, read));
  EXPECT_TRUE(read.levels.empty());

  const VXDataGrouper::SData data = ddtest::Definition({ddtest::TagLevel(10)});
  ASSERT_TRUE(db.Manager().SetGroupData(people, data));
  const CRKGroup5 root = db.Group(people);
  EXPECT_TRUE(root.InfixExpr().empty());
  EXPECT_TRUE(root.StackExpr().empty());
  // Masks three bits and expects two: 0x4000 and 0x0040 are set, 0x8000 is clear.
  EXPECT_EQ(root.Flags() & 0xC040u, 0x4040u);
  EXPECT_TRUE(root.Children().empty());
  EXPECT_FALSE(db.Catalog().GroupExists(ann));
  EXPECT_FALSE(db.Catalog().GroupExists(bob));
  // The children go between 100 and 101; 103 closes the store.
  const std::vector<ddtest::SeenEvent> seen = db.Queue().Seen();
  // Keeps the manager's own events and the 503 events for the removed children. Other category
  // events may occur in between and do not disturb the comparison.
  std::vector<ddtest::SeenEvent> order;
  for (const ddtest::SeenEvent& e : seen)
    if (e.group == kDD || (e.group == kCat && e.code == 503)) order.push_back(e);
  EXPECT_EQ(order, (std::vector<ddtest::SeenEvent>{{kDD, 100, people, 0},
                                           {kCat, 503, ann, 0},
                                           {kCat, 503, bob, 0},
                                           {kDD, 101, people, 0},
                                           {kDD, 103, people, 0}}));
  // The starting value must be replaced: a store without flags on a new definition leaves them at
  // 0.
  DWORD flags = 99;
  COleDateTime stamp;
  ASSERT_TRUE(db.Manager().GetGroupData(people, read, &flags, &stamp));
  EXPECT_EQ(read.levels.size(), 1u);
  EXPECT_EQ(read.levels[0].tag, 10u);
  EXPECT_EQ(flags, 0u);
  // The stamp is a count of days. A large value shows that the manager filled in a time although
  // the caller gave none.
  EXPECT_GT(static_cast<DATE>(stamp), 40000.0);

  // Storing again removes nothing: the category is a root already.
  const UINT made = db.AddGroup(u"Made", people);
  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().SetGroupData(people, ddtest::Definition({ddtest::TagLevel(11)})));
  EXPECT_TRUE(db.Catalog().GroupExists(made));
  // No 100 and 101 pair this time, since that pair brackets the removal of children. Just the
  // closing 103 is raised.
  EXPECT_EQ(db.Events(kDD), (std::vector<ddtest::SeenEvent>{{kDD, 103, people, 0}}));
  EXPECT_TRUE(db.Events(kCat).empty());
}

// Flags and time stamp behave differently when a store omits them: the old flags are kept, while
// the stamp is renewed.
TEST(DataGrouperManager, FlagsSurviveAStoreWithoutFlagsAndAFreshStart) {
  ddtest::DDDatabase db;
  const UINT a = db.AddGroup(u"A");
  const DWORD pending = VXDataGrouperManager::eFlagPending;
  COleDateTime given(45000.5);
  // The first store passes both values explicitly, which gives the second one something to keep or
  // replace.
  ASSERT_TRUE(db.Manager().SetGroupData(a, ddtest::Definition({ddtest::TagLevel(10)}), &pending, &given));
  // The definition changes; its pending mark must stay, in the row as in the cache.
  ASSERT_TRUE(db.Manager().SetGroupData(a, ddtest::Definition({ddtest::TagLevel(12)})));
  EXPECT_TRUE(db.Manager().IsGroupPending(a));
  // IsGroupPending answers for the manager, this line for the table. Both must agree, or the mark
  // would be lost at the next start.
  EXPECT_EQ(ManagerTestRowFlags(db.Engine().DB(), a), pending);

  // From here on the manager has to work from the file, so the checks below test what was stored
  // and not what was remembered.
  db.Reopen();
  EXPECT_TRUE(db.Manager().IsGroupPending(a));
  VXDataGrouper::SData read;
  DWORD flags = 0;
  COleDateTime stamp;
  ASSERT_TRUE(db.Manager().GetGroupData(a, read, &flags, &stamp));
  EXPECT_EQ(read.levels.at(0).tag, 12u);
  EXPECT_EQ(flags, pending);
  // The second store came without a time, so the given 45000.5 must have been replaced.
  EXPECT_NE(static_cast<DATE>(stamp), 45000.5);
}

TEST(DataGrouperManager, ARowThatDoesNotLoadWholeIsLeftOutAndItsCategoriesStay) {
  ddtest::DDDatabase db;
  const UINT places = db.AddGroup(u"Places");
  const UINT sound = db.AddGroup(u"Sound");
  // Two levels are needed here: the cut leaves the first one readable, so a loader that accepted
  // partial results would return a one-level definition.
  ASSERT_TRUE(db.Manager().SetGroupData(places, ddtest::Definition({ddtest::TagLevel(10), ddtest::TagLevel(20)})));
  // An undamaged neighbour, which must still load although the row before it fails.
  ASSERT_TRUE(db.Manager().SetGroupData(sound, ddtest::Definition({ddtest::TagLevel(30)})));
  // Categories as a refresh would have written them.
  const UINT paris = db.AddGroup(u"Paris", places, {1});
  const UINT louvre = db.AddGroup(u"Louvre", paris, {1});

  // The second level of the stored definition is cut short: the version,
  // the count 2, the first level whole and 12 bytes of the second.
  CRKMemFile one(false, 4096, 4096);
  // Storing a definition with the same first level measures its length. The count differs in value
  // but not in size, so the bytes up to the end of the first level are equally long in both.
  ASSERT_TRUE(ddtest::Definition({ddtest::TagLevel(10)}).Store(one));
  VXBlob first;
  one.Detach(first);
  // The size covers version, count, one level and the flags word. Taking off the 4 bytes of the
  // flags word gives the end of the first level, and 12 more bytes reach into the second.
  const int cut = static_cast<int>(first.Size()) - 4 + 12;
  {
    // The surrounding block ends the statement's life before the database is reopened.
    CRKSQLite::CStatement update(&db.Engine().DB());
    // SQLite's substr counts from 1, so this keeps exactly the first cut bytes of the blob.
    ASSERT_EQ(update.Prepare(u"UPDATE groupdd SET bdata = substr(bdata, 1, ?2) WHERE oid = ?1"), 0);
    update.BindInt(1, places);
    update.BindInt(2, cut);
    ASSERT_EQ(update.Execute(), 0);
  }

  // The manager still has the whole definition from the store above. Only a fresh start makes it
  // read the shortened row.
  db.Reopen();
  VXDataGrouper::SData read;
  EXPECT_FALSE(db.Manager().GetGroupData(places, read));
  EXPECT_TRUE(db.Manager().GetGroupData(sound, read));
  std::vector<UINT> ids;
  // The damaged definition is left out of the list, but the call as a whole succeeds.
  ASSERT_TRUE(db.Manager().GetGroups(ids, false, false));
  EXPECT_EQ(ids, std::vector<UINT>{sound});
  // Nothing is recalculated from half a definition: the categories stay.
  EXPECT_FALSE(db.Manager().RefreshGroup(places, nullptr, 0, nullptr));
  EXPECT_TRUE(db.Catalog().GroupExists(paris));
  EXPECT_TRUE(db.Catalog().GroupExists(louvre));
  CRKSQLite::CStatement count(&db.Engine().DB());
  ASSERT_EQ(count.Prepare(u"SELECT length(bdata) FROM groupdd WHERE oid = ?1"), 0);
  count.BindInt(1, places);
  ASSERT_EQ(count.Step(), 100);
  // The row keeps its shortened length: neither loading nor the refused refresh rewrote or removed
  // it.
  EXPECT_EQ(count.GetInt(0), cut);
}

// The second argument of DeleteGroupData decides the fate of the generated categories: true turns
// them into ordinary ones with their files, false removes them.
TEST(DataGrouperManager, DeletingKeepsOrRemovesTheGeneratedCategories) {
  ddtest::DDDatabase db;
  const UINT kept = db.AddGroup(u"Kept");
  const UINT gone = db.AddGroup(u"Gone");
  for (UINT id : {kept, gone}) ASSERT_TRUE(db.Manager().SetGroupData(id, ddtest::Definition({ddtest::TagLevel(10)})));
  // Creates a category with the two flags of generated ones, directly through the engine and
  // without running a refresh. The id can be returned because AddGroup writes it into the group.
  auto generated = [&](const char16_t* name, UINT parent, std::vector<UINT> files) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Flags() = CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
    for (UINT file : files) group.Files().Set(file, 32);
    EXPECT_EQ(db.Engine().AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  const UINT canon = generated(u"Canon", kept, {1, 2});
  // Nested below Canon, so clearing the flags must reach deeper than the direct children of the
  // root.
  const UINT eos = generated(u"EOS", canon, {2});
  const UINT nikon = generated(u"Nikon", gone, {3});

  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().DeleteGroupData(kept, true));
  VXDataGrouper::SData read;
  EXPECT_FALSE(db.Manager().GetGroupData(kept, read));
  // The two bits that the first store sets on a root are gone, so the category is an ordinary one
  // again.
  EXPECT_EQ(db.Group(kept).Flags() & 0x4040u, 0u);
  for (UINT id : {canon, eos}) EXPECT_EQ(db.Group(id).Flags() & 0x8020u, 0u) << id;
  EXPECT_EQ(db.FilesOf(canon), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(db.FilesOf(eos), (std::vector<UINT>{2}));
  // Keeping the children removes nothing, and so the manager raises no event of its own.
  EXPECT_TRUE(db.Events(kDD).empty());

  ASSERT_TRUE(db.Manager().DeleteGroupData(gone, false));
  EXPECT_FALSE(db.Catalog().GroupExists(nikon));
  // Removal is bracketed by 100 and 101 as in a first store, but without the 103 that follows a
  // stored definition.
  EXPECT_EQ(db.Events(kDD), (std::vector<ddtest::SeenEvent>{{kDD, 100, gone, 0}, {kDD, 101, gone, 0}}));
  // Without a definition there is nothing to delete, which is no failure.
  EXPECT_TRUE(db.Manager().DeleteGroupData(gone, false));

  // After a fresh start the definition must still be missing and the kept category must still have
  // its files, so both changes reached the file.
  db.Reopen();
  EXPECT_FALSE(db.Manager().GetGroupData(kept, read));
  EXPECT_EQ(db.FilesOf(canon), (std::vector<UINT>{1, 2}));
}

// One sequence over five definitions: every marking raises 102 once per
// definition it changes and nothing for the others.
TEST(DataGrouperManager, PendingMarksRaiseOneEventPerChange) {
  ddtest::DDDatabase db;
  const UINT target = db.AddGroup(u"Target");
  const UINT tagged = db.AddGroup(u"Tagged");
  const UINT disabled = db.AddGroup(u"Disabled");
  const UINT variable = db.AddGroup(u"Variable");
  const UINT filtered = db.AddGroup(u"Filtered");
  const UINT plain = db.AddGroup(u"Plain");
  VXDataGrouper::SLevel off = ddtest::TagLevel(40);
  // The level stays in the definition but is switched off, so its tag 40 must not count as a
  // dependency.
  off.flags &= ~VXDataGrouper::SLevel::eEnabled;
  VXDataGrouper::SLevel var = ddtest::TagLevel(0, VXDataGrouper::SLevel::eVariable);
  var.variable = u"{File.Name}";
  VXDataGrouper::SLevel patterned = ddtest::TagLevel(50);
  // The pattern is anchored at both ends and matches the category Target alone. No other step in
  // this test stores that category.
  patterned.catpattern = {u"^Target$"};
  ASSERT_TRUE(db.Manager().SetGroupData(tagged, ddtest::Definition({ddtest::TagLevel(30)})));
  ASSERT_TRUE(db.Manager().SetGroupData(disabled, ddtest::Definition({ddtest::TagLevel(30), off})));
  ASSERT_TRUE(db.Manager().SetGroupData(variable, ddtest::Definition({var})));
  ASSERT_TRUE(db.Manager().SetGroupData(filtered, ddtest::Definition({patterned})));

  // Returns the 102 events since the last call and then empties the queue, so each check sees only
  // the effect of the step before it.
  auto pendingEvents = [&] {
    std::vector<ddtest::SeenEvent> out;
    for (const ddtest::SeenEvent& e : db.Events(kDD))
      if (e.code == 102) out.push_back(e);
    db.Queue().Forget();
    return out;
  };
  // The stores above raised events of their own. Without this call they would still be in the
  // queue at the first check.
  db.Queue().Forget();

  // A tag used only by a disabled level marks nothing.
  CBitVector tags;
  tags.Set(40, 32);
  ASSERT_TRUE(db.Manager().SetDependingGroupsPending(tags));
  EXPECT_TRUE(pendingEvents().empty());
  // The set now holds 40 and 30. Disabled is marked as well, through its first level, which is
  // enabled and uses tag 30. The last number in each event is the new state of the mark.
  tags.Set(30, 32);
  ASSERT_TRUE(db.Manager().SetDependingGroupsPending(tags));
  EXPECT_EQ(pendingEvents(), (std::vector<ddtest::SeenEvent>{{kDD, 102, tagged, 1}, {kDD, 102, disabled, 1}}));
  // Setting a set mark raises nothing.
  ASSERT_TRUE(db.Manager().SetGroupPending(tagged, true));
  EXPECT_TRUE(pendingEvents().empty());

  // Marks definitions with a level that reads a variable instead of a tag. The others raise
  // nothing.
  ASSERT_TRUE(db.Manager().SetVariableGroupsPending());
  EXPECT_EQ(pendingEvents(), (std::vector<ddtest::SeenEvent>{{kDD, 102, variable, 1}}));

  // Storing the category a pattern matches marks the definition of that pattern.
  CRKGroup5 group = db.Group(target);
  group.Description() = u"changed";
  // The change goes through the engine and not the manager, yet the matching definition is marked.
  // Its tag 50 plays no part in this.
  ASSERT_EQ(db.Engine().SetGroup(&group, 0, 0), 10001u);
  EXPECT_EQ(pendingEvents(), (std::vector<ddtest::SeenEvent>{{kDD, 102, filtered, 1}}));

  // A list clears what it names and passes over the rest.
  ASSERT_TRUE(db.Manager().SetGroupPending(std::vector<UINT>{tagged, plain, variable, 9999}, false));
  EXPECT_EQ(pendingEvents(), (std::vector<ddtest::SeenEvent>{{kDD, 102, tagged, 0}, {kDD, 102, variable, 0}}));
  // Marks all definitions, but disabled and filtered already carry the mark, so only the two
  // cleared above raise an event.
  ASSERT_TRUE(db.Manager().SetGroupsPending());
  EXPECT_EQ(pendingEvents(), (std::vector<ddtest::SeenEvent>{{kDD, 102, tagged, 1}, {kDD, 102, variable, 1}}));
  ASSERT_TRUE(db.Manager().SetGroupsPending());
  EXPECT_TRUE(pendingEvents().empty());

  std::vector<UINT> ids;
  // With true as the second argument only pending definitions are listed. By now that is all four,
  // in the order they were created.
  ASSERT_TRUE(db.Manager().GetGroups(ids, true, false));
  EXPECT_EQ(ids, (std::vector<UINT>{tagged, disabled, variable, filtered}));
  // The marks are in the rows: a fresh start reads them.
  db.Reopen();
  ASSERT_TRUE(db.Manager().GetGroups(ids, true, false));
  EXPECT_EQ(ids, (std::vector<UINT>{tagged, disabled, variable, filtered}));

  // A category deleted behind the manager's back loses its entry, not its row.
  ASSERT_EQ(db.Catalog().RemoveGroup(variable), 10001u);
  ASSERT_TRUE(db.Manager().GetGroups(ids, false, false));
  EXPECT_EQ(ids, (std::vector<UINT>{tagged, disabled, filtered}));
  EXPECT_FALSE(db.Manager().IsGroupPending(variable));
  // The row is still in the table with its mark set, although the manager no longer lists it.
  EXPECT_EQ(ManagerTestRowFlags(db.Engine().DB(), variable), 1u);
}

TEST(DataGrouperManager, GetGroupsSkipsManualDefinitionsWhenAsked) {
  ddtest::DDDatabase db;
  const UINT automatic = db.AddGroup(u"Auto");
  const UINT manual = db.AddGroup(u"Manual");
  ASSERT_TRUE(db.Manager().SetGroupData(automatic, ddtest::Definition({ddtest::TagLevel(1)})));
  // This flag excludes a definition from automatic recalculation. It belongs to the definition as
  // a whole, not to one of its levels.
  ASSERT_TRUE(db.Manager().SetGroupData(manual, ddtest::Definition({ddtest::TagLevel(1)}, VXDataGrouper::SData::eNoAutoRecalc)));
  std::vector<UINT> ids;
  // True as the third argument leaves out the definitions that carry the flag. The pending state
  // plays no part, since the second argument is false.
  ASSERT_TRUE(db.Manager().GetGroups(ids, false, true));
  EXPECT_EQ(ids, std::vector<UINT>{automatic});
  // ids still holds one entry here. The result lists Auto once, so GetGroups replaces the contents
  // and does not append.
  ASSERT_TRUE(db.Manager().GetGroups(ids, false, false));
  EXPECT_EQ(ids, (std::vector<UINT>{automatic, manual}));
}

}  // namespace
