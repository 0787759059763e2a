// Propagation from masters to versions on a real catalogue file: a master
// (1) with two versions (2, 4), one of which (2) is the master of a further
// version (3); a master (5) whose only version definition is disabled; and
// a tree of categories with sealed and data-driven ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/attributes/VXSimpleDB.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace {

// Categories: 10 Places > 11 Paris > 12 Louvre; 13 Sealed; 14 a data-driven
// child; 15 Other; 16 Trip.
constexpr UINT kPropagatePlaces = 10, kPropagateParis = 11, kPropagateLouvre = 12, kPropagateSealed = 13, kPropagateDD = 14, kPropagateOther = 15, kPropagateTrip = 16;

// Lists the ids in a set in the order Convert gives them. The expected lists are written in
// ascending id order, so a new expectation must be too.
std::vector<UINT> PropagateMembers(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

// Sets up one database per test or per case: the seven categories are stored first, then the
// catalogue, the collection manager and the relation manager are started on them. Tests add
// definitions and links afterwards. Helpers that return a value, and the constructor, check with
// EXPECT, because a GoogleTest ASSERT can only stand in a function returning void.
class PropagateDatabase {
 public:
  // groups: the categories' hand-assigned files, by category.
  explicit PropagateDatabase(const std::vector<std::pair<UINT, std::vector<UINT>>>& assigned) {
    CRKEngine5& engine = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 8, 1));
    testsupport::CatalogTables tables(engine.DB());
    struct GroupRow {
      UINT oid;
      const char16_t* name;
      DWORD flags;
      UINT parent;
      std::vector<UINT> children;
    } rows[] = {
        {kPropagatePlaces, u"Places", 0, 0, {kPropagateParis}},
        {kPropagateParis, u"Paris", 0, kPropagatePlaces, {kPropagateLouvre}},
        {kPropagateLouvre, u"Louvre", 0, kPropagateParis, {}},
        {kPropagateSealed, u"Sealed", CRKGroup5::eFlagSealed, 0, {}},
        {kPropagateDD, u"Data", CRKGroup5::eFlagDDChild, 0, {}},
        {kPropagateOther, u"Other", 0, 0, {}},
        {kPropagateTrip, u"Trip", 0, 0, {}},
    };
    // Each row is stored through the table helper, before the catalogue is opened below. Parent
    // and children are given separately, so a change to the tree has to be made on both sides:
    // Paris names Places as its parent, and Places lists Paris as a child.
    for (const GroupRow& row : rows) {
      CRKGroup5 group = testsupport::CatalogFixtureGroup(row.oid, row.name, row.flags, 0, row.parent);
      group.Children() = row.children;
      // A category without an entry in assigned stays empty, and one named by several entries gets
      // the files of all of them.
      for (const auto& [oid, files] : assigned)
        if (oid == row.oid)
          for (UINT file : files) group.Files().Set(file, 64);
      EXPECT_EQ(tables.Put(group), 0);
    }
    EXPECT_EQ(tables.PutHeader(1, 8, kPropagateTrip), 0);
    engine.Catalog().Open();
    // Success is 10001 here, as it is for GetFileGroups below, while the table helpers and SQLite
    // calls return 0.
    EXPECT_EQ(engine.CollectionManager().Create(), 10001u);
    EXPECT_TRUE(Manager().Create());
    // Creating the relation manager leaves default definitions in rel_def. They are removed so
    // that the definitions a test adds decide the outcome alone. The statement goes straight to
    // the table, past the manager, so Open() has to follow before propagation is tested.
    Exec(u"DELETE FROM rel_def");
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  CRKRelationManager& Manager() { return db_.Engine().RelationManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  // The ASSERT leaves only this helper when the statement fails: the failure is recorded, but the
  // calling test runs on.
  void Exec(const char16_t* sql) { ASSERT_EQ(Engine().DB().Execute(sql), 0) << catalogtest::Utf8(sql); }

  // The id returned is the one the manager's AddDef puts into def, and Link needs it to tie files
  // to the definition. With seq left at 1, definitions stand in the order of their ids.
  UINT AddDef(UINT attributes, std::vector<SRelationCategory> categories, UINT flags = SRelationDef::eFlagEnabled,
              int seq = 1) {
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Flags = flags;
    def.Seq = seq;
    def.Attributes = attributes;
    def.Categories = std::move(categories);
    EXPECT_TRUE(Manager().AddDef(def));
    return def.Oid;
  }
  // Writes an automatic version link (rtype 20, man 0) directly into rel_rel. The manager is not
  // told and no event is queued, so a test must call Manager().Open() once its links are in place.
  void Link(UINT master, UINT version, UINT def) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,20,0)"), 0);
    statement.BindInt(1, master);
    statement.BindInt(2, version);
    statement.BindInt(3, def);
    ASSERT_EQ(statement.Execute(), 0);
  }
  // The usual chain 1 -> 2 -> 3 and 1 -> 4 under one definition, and 5 -> 6
  // under a disabled one.
  void Chain(UINT def) {
    Link(1, 2, def);
    Link(2, 3, def);
    Link(1, 4, def);
    // This definition has the category bit and names the root, so only its missing enabled flag
    // keeps file 6 from receiving what 5 holds. Seq 9 places it behind a definition added with the
    // default 1.
    Link(5, 6, AddDef(CRKRelationManager::ePropagateCategories, {{CRKGroup5::kRootId, 1}}, 0, 9));
    // Open() comes after the direct inserts so that the manager works from them, and Forget()
    // comes last so that events from the setup are not counted as events of Propagate.
    Manager().Open();
    Queue().Forget();
  }

  std::vector<UINT> Groups(UINT file) {
    std::vector<UINT> groups;
    EXPECT_EQ(Engine().GetFileGroups(file, groups, false, false), 10001u);
    return groups;
  }
  // Every row of every table, each value quoted.
  std::string Dump() {
    // The table names are gathered completely, and their statement is closed by the inner block,
    // before the tables themselves are read.
    std::vector<std::string> tables;
    {
      CRKSQLite::CStatement statement(&Engine().DB());
      EXPECT_EQ(statement.Prepare(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), 0);
      // Execute already yields the first row, with 100 (SQLITE_ROW) meaning that a row is ready,
      // so Step is called only after that row has been read.
      for (int step = statement.Execute(); step == 100; step = statement.Step())
        tables.push_back(catalogtest::Utf8(std::u16string(statement.GetString(0).GetString())));
    }
    std::string dump;
    for (const std::string& table : tables) {
      // Sorting by the first column keeps the text comparable between two dumps of the same
      // content, which the tests that expect no change depend on.
      const std::u16string sql = u"SELECT * FROM \"" + plat::FromUtf8(table) + u"\" ORDER BY 1";
      CRKSQLite::CStatement statement(&Engine().DB());
      EXPECT_EQ(statement.Prepare(sql.c_str()), 0) << table;
      dump += table + ":\n";
      for (int step = statement.Execute(); step == 100; step = statement.Step()) {
        for (int c = 0; c < statement.GetColumnCount(); ++c) {
          // Values are copied by their size in bytes, so binary data containing zero bytes is
          // compared in full. A value of size 0 adds only the separator.
          std::vector<char> bytes(static_cast<size_t>(statement.GetDataSize(c)));
          if (!bytes.empty()) statement.GetData(c, bytes.data(), static_cast<int>(bytes.size()));
          dump += std::string(bytes.begin(), bytes.end()) + "|";
        }
        dump += "\n";
      }
    }
    return dump;
  }

 private:
  // Owns the engine and the event queue. Engine(), Manager() and Queue() hand out references
  // reached through it, so these must not outlive the PropagateDatabase.
  catalogtest::CatalogDatabase db_;
};

// The first entry takes in 10, 11 and 12, and the second takes 12 out again, which leaves Places
// and Paris. Had Paris been excluded without the subtree bit instead, Louvre would have stayed.
const std::vector<SRelationCategory> kPropagatePlacesWithoutLouvre = {
    {kPropagatePlaces, CRKRelationManager::eCategoryInclude | CRKRelationManager::eCategorySubtree},
    {kPropagateLouvre, CRKRelationManager::eCategoryExclude | CRKRelationManager::eCategorySubtree},
};

TEST(RelationPropagate, CategorySetsOfDefinitionEntries) {
  using M = CRKRelationManager;
  struct Case {
    const char* what;
    std::vector<SRelationCategory> entries;
    std::vector<UINT> expected;
  } cases[] = {
      {"subtree", {{kPropagatePlaces, M::eCategoryInclude | M::eCategorySubtree}}, {kPropagatePlaces, kPropagateParis, kPropagateLouvre}},
      {"subtree without a subtree", kPropagatePlacesWithoutLouvre, {kPropagatePlaces, kPropagateParis}},
      {"one category", {{kPropagateParis, M::eCategoryInclude}}, {kPropagateParis}},
      {"one left out", {{kPropagatePlaces, M::eCategoryInclude | M::eCategorySubtree}, {kPropagateParis, M::eCategoryExclude}},
       {kPropagatePlaces, kPropagateLouvre}},
      // Every category but the sealed and the data-driven ones.
      // The special categories are sealed.
      {"root", {{CRKGroup5::kRootId, M::eCategoryInclude}}, {kPropagatePlaces, kPropagateParis, kPropagateLouvre, kPropagateOther, kPropagateTrip}},
      {"sealed and data-driven named", {{kPropagateSealed, M::eCategoryInclude}, {kPropagateDD, M::eCategoryInclude}}, {}},
  };
  // Every case gets a new database, because definitions and links would otherwise add up from case
  // to case.
  for (const Case& c : cases) {
    PropagateDatabase db({});
    // The entries are looked up by master: file 1 has this definition only through the links that
    // Chain writes under it.
    db.Chain(db.AddDef(M::ePropagateCategories, c.entries));
    CBitVector groups;
    // The result tells whether any category is left, so the case naming just the sealed and the
    // data-driven category expects false together with an empty set.
    EXPECT_EQ(db.Manager().GetPropagationGroups(1, groups), !c.expected.empty()) << c.what;
    EXPECT_EQ(PropagateMembers(groups), c.expected) << c.what;
  }
}

TEST(RelationPropagate, GroupsLimitedByDefinitionsAndVersions) {
  PropagateDatabase db({});
  const UINT paris = db.AddDef(CRKRelationManager::ePropagateCategories, {{kPropagateParis, 1}});
  const UINT other = db.AddDef(CRKRelationManager::ePropagateCategories, {{kPropagateOther, 1}}, SRelationDef::eFlagEnabled, 2);
  // File 1 reaches Paris through its link to 2 and Other through its link to 4. Without a limit
  // both are joined to {11, 15}; limiting by definition keeps 15, limiting by version 2 keeps 11.
  db.Link(1, 2, paris);
  db.Link(1, 4, other);
  db.Manager().Open();
  CBitVector groups;
  EXPECT_TRUE(db.Manager().GetPropagationGroups(1, groups));
  EXPECT_EQ(PropagateMembers(groups), (std::vector<UINT>{kPropagateParis, kPropagateOther}));
  const std::vector<UINT> onlyOther{other};
  // The same set is passed again without being cleared. Paris from the call before must be gone,
  // so the output is replaced and not added to.
  EXPECT_TRUE(db.Manager().GetPropagationGroups(1, groups, &onlyOther));
  EXPECT_EQ(PropagateMembers(groups), (std::vector<UINT>{kPropagateOther}));
  const std::vector<UINT> version2{2};
  EXPECT_TRUE(db.Manager().GetPropagationGroups(1, groups, nullptr, &version2));
  EXPECT_EQ(PropagateMembers(groups), (std::vector<UINT>{kPropagateParis}));
  // A file that is no master has no definitions and so no categories.
  EXPECT_FALSE(db.Manager().GetPropagationGroups(7, groups));
  // The set still held Paris before this call, so a false result also empties it.
  EXPECT_TRUE(groups.IsEmpty());
}

TEST(RelationPropagate, CategoriesFlowDownTheChain) {
  // The master holds Places, Paris, Louvre, the sealed category and Other.
  PropagateDatabase db({{kPropagatePlaces, {1}}, {kPropagateParis, {1}}, {kPropagateLouvre, {1}}, {kPropagateSealed, {1}}, {kPropagateDD, {1}}, {kPropagateOther, {1}}});
  // The definition reaches only Places and Paris, so Louvre, the sealed category and Other stay
  // with the master although it holds them.
  db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, kPropagatePlacesWithoutLouvre));
  ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  const std::vector<UINT> given{kPropagatePlaces, kPropagateParis};
  EXPECT_EQ(db.Groups(2), given);
  // 3 is a version of 2, which received its categories first.
  EXPECT_EQ(db.Groups(3), given);
  EXPECT_EQ(db.Groups(4), given);
  // File 1 was also assigned to the data-driven category 14, which GetFileGroups does not list
  // when called with these arguments.
  EXPECT_EQ(db.Groups(1), (std::vector<UINT>{kPropagatePlaces, kPropagateParis, kPropagateLouvre, kPropagateSealed, kPropagateOther}));
  // Each category is stored once per version that joined it.
  std::vector<catalogtest::SeenEvent> changed;
  for (const catalogtest::SeenEvent& e : db.Queue().Seen())
    if (e.group == 10000 && e.code == 501) changed.push_back(e);
  // Three versions each join two categories, 10 and 11, which makes 3 x 2 = 6 events.
  EXPECT_EQ(changed.size(), 6u);
  // What the versions already hold is not given again.
  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  EXPECT_TRUE(db.Queue().Seen().empty());
}

TEST(RelationPropagate, NoEnabledDefinitionChangesNothing) {
  // File 5 holds Other, which the root entry of the disabled definition would cover, so there is
  // something to give if the flag were ignored.
  PropagateDatabase db({{kPropagateOther, {5}}});
  db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, {{CRKGroup5::kRootId, 1}}));
  const std::string before = db.Dump();
  // Having nothing to propagate counts as success, not as failure.
  EXPECT_TRUE(db.Manager().Propagate(5, false, nullptr, nullptr, false));
  // A file that is no master at all is passed over.
  EXPECT_TRUE(db.Manager().Propagate(std::vector<UINT>{5, 7}, false, nullptr, nullptr, false));
  EXPECT_EQ(db.Dump(), before);
  EXPECT_TRUE(db.Groups(6).empty());
}

TEST(RelationPropagate, AllowedSetLimitsTargetsAndRecursion) {
  struct Case {
    std::vector<UINT> allowed;
    std::vector<UINT> receivers;
  } cases[] = {
      {{2}, {2}},     // 2 receives; its version 3 is outside the set
      {{3}, {}},      // 3 is reached only through 2, which is outside
      {{2, 3}, {2, 3}},
      {{4}, {4}},
  };
  for (const Case& c : cases) {
    PropagateDatabase db({{kPropagateOther, {1}}});
    db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, {{kPropagateOther, 1}}));
    const CBitVector allowed(c.allowed);
    CBitVector targets;
    // Passing a target set makes the call a dry run, which collects the receivers and writes
    // nothing. It runs before the real call on the same database, and both must name the same
    // files.
    EXPECT_TRUE(db.Manager().Propagate(1, false, &targets, &allowed, false));
    EXPECT_EQ(PropagateMembers(targets), c.receivers) << "dry run";
    ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, &allowed, false));
    std::vector<UINT> holders;
    // Starts at 2 because the master itself holds Other and would always be counted.
    for (UINT file = 2; file <= 4; ++file)
      if (!db.Groups(file).empty()) holders.push_back(file);
    EXPECT_EQ(holders, c.receivers);
  }
}

TEST(RelationPropagate, DryRunGivesTheChainAndChangesNothing) {
  PropagateDatabase db({{kPropagateOther, {1}}});
  db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, {{kPropagateOther, 1}}));
  // A cycle back to the master ends at the master.
  db.Link(3, 1, db.Manager().Defs()->front().Oid);
  // The link from 3 to 1 was written after Chain had opened the manager, so it is opened again.
  // That link uses the first definition in the list, the enabled one, as Seq 1 sorts before Seq 9.
  db.Manager().Open();
  const std::string before = db.Dump();
  CBitVector targets;
  // An id left over from earlier use, which must not survive in the result.
  targets.Set(99);
  EXPECT_TRUE(db.Manager().Propagate(1, false, &targets, nullptr, false));
  // The master is among the targets because the added link makes it a version of 3. The walk goes
  // 1, 2, 3 and back to 1, where it stops, and reaches 4 directly from 1.
  EXPECT_EQ(PropagateMembers(targets), (std::vector<UINT>{1, 2, 3, 4}));
  EXPECT_EQ(db.Dump(), before);
  EXPECT_TRUE(db.Groups(2).empty());
  EXPECT_TRUE(db.Queue().Seen().empty());
}

TEST(RelationPropagate, LeavingCategoriesUnderFlag8) {
  // Version 2 holds Paris (which the definitions give, the master lacks)
  // and Trip (outside their reach); the master holds Places.
  for (bool leave : {false, true}) {
    PropagateDatabase db({{kPropagatePlaces, {1}}, {kPropagateParis, {2}}, {kPropagateTrip, {2}}});
    // Only this flag differs between the two passes. The definition reaches 10 and 11, the master
    // holds 10, and version 2 starts with 11 and 16. Both passes add 10; with the flag, 11 is
    // taken away because the master lacks it, while 16 is out of reach and stays.
    const UINT flags = SRelationDef::eFlagEnabled | (leave ? UINT{SRelationDef::eFlagPropagate} : 0u);
    db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, kPropagatePlacesWithoutLouvre, flags));
    ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false)) << leave;
    const std::vector<UINT> expected =
        leave ? std::vector<UINT>{kPropagatePlaces, kPropagateTrip} : std::vector<UINT>{kPropagatePlaces, kPropagateParis, kPropagateTrip};
    EXPECT_EQ(db.Groups(2), expected) << leave;
  }
}

TEST(RelationPropagate, DefinitionWithoutCategoryBitGivesNoCategories) {
  PropagateDatabase db({{kPropagateOther, {1}}});
  // The definition names Other, which the master holds, but without ePropagateCategories its
  // category entries have no effect.
  db.Chain(db.AddDef(CRKRelationManager::ePropagateBookmark, {{kPropagateOther, 1}}));
  EXPECT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  EXPECT_TRUE(db.Groups(2).empty());
}

TEST(RelationPropagate, FailsWhenTheTransactionCannotBegin) {
  PropagateDatabase db({{kPropagateOther, {1}}});
  db.Chain(db.AddDef(CRKRelationManager::ePropagateCategories, {{kPropagateOther, 1}}));
  // A read scope open on the connection refuses the write scope inside it.
  CSQLiteTransaction reading(&db.Engine().DB(), false, u"reading", __LINE__);
  // The scope stays open until the end of the test, and being declared after db it is destroyed
  // before the database is.
  ASSERT_TRUE(reading.BeginTrans(false, true));
  CBitVector targets;
  targets.Set(2);
  // Even a dry run needs its transaction, so it fails here, and the id put into targets beforehand
  // is cleared.
  EXPECT_FALSE(db.Manager().Propagate(1, false, &targets, nullptr, false));
  EXPECT_TRUE(targets.IsEmpty());
}

TEST(RelationPropagate, CollectionMarksAreCopiedExactly) {
  using C = CRKCollectionManager;
  PropagateDatabase db({});
  // Each kind of mark has its own attribute bit, and all four are set. The category list is empty
  // since no category is involved.
  db.Chain(db.AddDef(CRKRelationManager::ePropagateBookmark | CRKRelationManager::ePropagateFlag |
                         CRKRelationManager::ePropagateDot | CRKRelationManager::ePropagatePins,
                     {}));
  C& marks = db.Engine().CollectionManager();
  ASSERT_TRUE(marks.SetBookmark({1}, true, false));
  ASSERT_TRUE(marks.SetFlag({1}, C::eTypeFlagOn, false));
  ASSERT_TRUE(marks.SetDot({1}, C::eTypeDotGreen, false));
  ASSERT_TRUE(marks.SetPin({1}, C::ePinsRed | C::ePinsBlue, true, false));
  // The versions' own marks: a green pin the master lacks, a dot of another colour.
  ASSERT_TRUE(marks.SetPin({2, 4}, C::ePinsGreen, true, false));
  // Together with the green pin above, this shows that propagation replaces a version's marks
  // instead of merging them: 4 must end with the green dot and without the green pin.
  ASSERT_TRUE(marks.SetDot({4}, C::eTypeDotRed, false));
  ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  for (UINT version : {2u, 3u, 4u}) {
    EXPECT_TRUE(marks.GetFileBookmark(version)) << version;
    C::EType flag = C::eTypeFlagNone, dot = C::eTypeDotNone;
    marks.GetFileFlag(version, flag);
    marks.GetFileDot(version, dot);
    EXPECT_EQ(flag, C::eTypeFlagOn) << version;
    EXPECT_EQ(dot, C::eTypeDotGreen) << version;
    // Each variable starts as the opposite of the expected value, so a look-up that left them
    // untouched would fail the check.
    bool red = false, green = true, blue = false;
    marks.GetFilePins(version, red, green, blue);
    EXPECT_TRUE(red && !green && blue) << version;
  }
  // A master without marks takes them away again: no bookmark, no pins.
  ASSERT_TRUE(marks.SetBookmark({1}, false, false));
  ASSERT_TRUE(marks.SetPin({1}, C::ePinsClear, true, false));
  ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  bool red = true, green = true, blue = true;
  // File 3 is checked because it is two links away from 1, so the removal has to pass through 2 as
  // well. The master's flag and dot were not changed and are not looked at again.
  marks.GetFilePins(3, red, green, blue);
  EXPECT_FALSE(red || green || blue);
  EXPECT_FALSE(marks.GetFileBookmark(3));
  // A file outside every chain keeps what it had.
  EXPECT_FALSE(marks.GetFileBookmark(7));
}

TEST(RelationPropagate, AnnotationsAreCopiedDownTheChain) {
  // Manager() of this database is the annotation manager, so the relation manager is reached
  // through Engine() below.
  annotest::AnnoDatabase db;
  db.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
  db.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  VXAnnoContainer container(nullptr);
  annotest::AddRegion(annotest::PrepareContainer(container), u"Ann");
  // Stored before the links exist, so that only propagation gives it to the versions.
  ASSERT_TRUE(db.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  db.LinkVersions(1, {2});
  db.LinkVersions(2, {3});
  // Writing the links alone copies nothing: the annotation is still stored for file 1 only.
  EXPECT_EQ(db.Column(u"SELECT coid || ' ' || tag FROM annoo ORDER BY coid"), (std::vector<std::string>{"1 Ann"}));
  ASSERT_TRUE(db.Engine().RelationManager().Propagate(1, false, nullptr, nullptr, false));
  EXPECT_EQ(db.Column(u"SELECT coid || ' ' || tag FROM annoo ORDER BY coid"),
            (std::vector<std::string>{"1 Ann", "2 Ann", "3 Ann"}));
}

TEST(RelationPropagate, UserAttributesGoToTheVersionsDownTheChain) {
  PropagateDatabase db({});
  db.Chain(db.AddDef(CRKRelationManager::ePropagateAttributes, {}));
  VXSimpleDB& values = db.Engine().SimpleDB();
  ASSERT_TRUE(values.Open());
  ASSERT_TRUE(values.DomainCreate(u"Shot", 10, u"", 0));
  VXSimpleDB::SAttribute title;
  // The attribute refers to its domain by id, so the domain has to be created first.
  title.domain_oid = values.GetDomainOid(u"Shot");
  title.name = u"title";
  ASSERT_TRUE(values.AttributeCreate(title));
  // The values are inserted directly and name the attribute by the number 1. The master's value
  // has instance 3 and the version's own has instance 1, so the two can be told apart after the
  // copy.
  db.Exec(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (1,1,3,'master'),(4,1,1,'own'),"
          u"(6,1,1,'apart')");
  ASSERT_TRUE(db.Manager().Propagate(1, false, nullptr, nullptr, false));
  // The versions' own values give way; the unrelated file keeps its own.
  std::vector<std::string> rows;
  CRKSQLite::CStatement read(&db.Engine().DB());
  ASSERT_EQ(read.Prepare(u"SELECT obj_oid || ' ' || inst_oid || ' ' || val FROM vxsdb_data ORDER BY obj_oid"), 0);
  for (int step = read.Execute(); step == 100; step = read.Step())
    rows.push_back(catalogtest::Utf8(std::u16string(read.GetString(0).GetString())));
  // File 4 ends with instance 3, so its own row was replaced and not merely given a new text. File
  // 6 keeps its row, being linked to 5 and not to the chain of 1.
  EXPECT_EQ(rows, (std::vector<std::string>{"1 3 master", "2 3 master", "3 3 master", "4 3 master", "6 1 apart"}));
}

}  // namespace
