// Annotation storage on a real database file: containers built from the
// annotation classes stored for a version chain, read back, time-stamped,
// deleted and copied, with the rows and events checked from a connection of
// its own; the region tags, base paths and the keywords made from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "win32/OleDateTime.h"

namespace {

using namespace annotest;
using namespace catalogtest;

// First field of each event expected in these tests. The code after it is 1100 for a file whose
// container was stored, 1101 for a deletion and 1102 for a copy. The last two numbers depend on
// the code: 1101 carries the file asked for and then the file handled, 1102 the source and then
// the target.
constexpr UINT kAnnoGroup = 10000;

// Reads the stored container bytes through the engine's own connection. A file without a row in
// annoc gives an empty vector.
std::vector<BYTE> AnnoBlobOf(AnnoDatabase& db, UINT file) {
  CRKSQLite::CStatement statement(&db.Engine().DB());
  EXPECT_EQ(statement.Prepare(u"SELECT bdata FROM annoc WHERE oid = ?1"), 0);
  statement.BindInt(1, file);
  // 100 is SQLite's code for "a row is ready"; any other result means there is no blob to read.
  if (statement.Execute() != 100) return {};
  std::vector<BYTE> bytes(statement.GetDataSize(0));
  statement.GetData(0, bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

// GoogleTest builds a new fixture for each test, so every test starts with a database of its own.
// With both options off, the tests see only the container rows, the object rows, the file set and
// the events.
class AnnoManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keywords and region write-back have tests of their own.
    db_.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
    db_.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  }
  AnnoDatabase db_;
};

TEST_F(AnnoManager, CreateRunsTheTableScriptAndOpenFindsTheStoredFiles) {
  // sqlite_master keeps the text of each CREATE statement, so a change of spacing or column order
  // in the table script shows up here.
  EXPECT_EQ(db_.Column(u"SELECT sql FROM sqlite_master WHERE name IN ('annoc','annoo','idx_annoo_classdata',"
                       u"'idx_annoo_class') ORDER BY name"),
            (std::vector<std::string>{
                "CREATE TABLE annoc (oid INTEGER PRIMARY KEY, ts REAL, bdata BLOB)",
                "CREATE TABLE annoo (oid INTEGER PRIMARY KEY, coid INTEGER, class INTEGER, classdata TEXT, tag TEXT, "
                "FOREIGN KEY(coid) REFERENCES annoc(oid) ON DELETE CASCADE)",
                "CREATE INDEX idx_annoo_class ON annoo(class)",
                "CREATE INDEX idx_annoo_classdata ON annoo(classdata)"}));
  // Beside the script, the object rows are indexed by container.
  EXPECT_EQ(db_.Column(u"SELECT sql FROM sqlite_master WHERE name = 'idx_annoo_coid'"),
            std::vector<std::string>{"CREATE INDEX idx_annoo_coid ON annoo(coid)"});
  // These rows go in past the manager, so it can learn of them only when Open reads the table.
  // They are inserted as 4, 2, but the set compares by membership and their order does not matter.
  ASSERT_EQ(db_.Engine().DB().Execute(u"INSERT INTO annoc (oid, ts, bdata) VALUES (4, 1.0, x'00'), (2, 1.0, x'00')"),
            0);
  db_.Manager().Open();
  EXPECT_EQ(db_.Manager().Files(), CBitVector(std::vector<unsigned int>{2, 4}));
  db_.Manager().Close();
  // Row 2 is still in annoc at this point, so after Close the answer does not come from the table.
  EXPECT_FALSE(db_.Manager().HasContainer(2, 0));
  // Create empties the set and the tables.
  db_.Manager().Open();
  ASSERT_TRUE(db_.Manager().Create());
  EXPECT_TRUE(db_.Manager().Files().IsEmpty());
  EXPECT_EQ(db_.Column(u"SELECT COUNT(*) FROM annoc"), std::vector<std::string>{"0"});
}

// One SetContainer on master 1 must write the same blob and the same object rows for 1, 2 and 3,
// and send one event per file. The second half shows that the spreading goes one way: from the
// master to its versions, not from a version to its master or its siblings.
TEST_F(AnnoManager, AContainerGoesToEveryFileOfTheVersionChain) {
  db_.LinkVersions(1, {2, 3});
  // Empties the event list after the setup, so that the comparison below holds only what
  // SetContainer sends.
  db_.ForgetEvents();
  VXAnnoContainer container(nullptr);
  VXAnnoLayer* persons = PrepareContainer(container);
  AddRegion(persons, u"Ann");
  AddShape(persons, u"arrow");
  VXAnnoLayer* notes = container.AddLayer(u"Notes", nullptr, false);  // the front
  AddRegion(notes, u"Rex", 0.5f, 0.5f, 0.1f, 0.1f, annotest::kAnnoPetClassData);
  ASSERT_TRUE(db_.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 77, 0));

  const std::vector<BYTE> bytes = annotest::StoredBytes(container);
  for (UINT file : {1u, 2u, 3u}) EXPECT_EQ(AnnoBlobOf(db_, file), bytes) << file;
  // Three objects for three files make nine rows. Ordering by oid shows the order of insertion:
  // file by file, and within a file the front layer first, so Rex of "Notes" comes before Ann and
  // the arrow.
  EXPECT_EQ(db_.Column(u"SELECT coid || ' ' || class || ' ' || classdata || ' ' || tag FROM annoo ORDER BY oid"),
            (std::vector<std::string>{
                "1 1000000 PET-REGION Rex", "1 1000000 5CE5C75A-A270-46DD-9AC6-6AADDDB413B2 Ann",
                "1 30000 68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87 arrow", "2 1000000 PET-REGION Rex",
                "2 1000000 5CE5C75A-A270-46DD-9AC6-6AADDDB413B2 Ann",
                "2 30000 68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87 arrow", "3 1000000 PET-REGION Rex",
                "3 1000000 5CE5C75A-A270-46DD-9AC6-6AADDDB413B2 Ann",
                "3 30000 68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87 arrow"}));
  EXPECT_EQ(db_.Events(), (std::vector<SeenEvent>{{kAnnoGroup, 1100, 1, 0}, {kAnnoGroup, 1100, 2, 0},
                                                  {kAnnoGroup, 1100, 3, 0}}));
  EXPECT_EQ(db_.Manager().Files(), CBitVector(std::vector<unsigned int>{1, 2, 3}));

  // Storing again replaces the rows instead of adding to them; a version's
  // chain is the version alone.
  persons->DeleteObject(persons->Objects().back());
  // The arrow was just removed, which leaves two objects for three files, or 6 rows. If storing
  // added to the old rows, the count would be 9 + 6 = 15.
  ASSERT_TRUE(db_.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  EXPECT_EQ(db_.Column(u"SELECT COUNT(*) FROM annoo"), std::vector<std::string>{"6"});
  AddShape(persons, u"note");
  // File 2 is a version, so only its own rows gain the note; files 1 and 3 keep Rex and Ann.
  ASSERT_TRUE(db_.Manager().SetContainer(2, container, CRKAnnoManager::eUpdateNone, 0, 0));
  EXPECT_EQ(db_.Column(u"SELECT coid || ' ' || tag FROM annoo WHERE class = 30000"), std::vector<std::string>{"2 note"});
  // Changes the container in memory only; file 2 keeps its stored note.
  persons->DeleteObject(persons->Objects().back());

  // Read back: the same objects, the file's id, not modified.
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(db_.Manager().GetContainer(3, loaded, 0));
  EXPECT_EQ(ObjectTags(loaded), (std::vector<std::string>{"Rex", "Ann"}));
  EXPECT_EQ(loaded.FileOid(), 3u);
  EXPECT_FALSE(loaded.Modified());
  // Neither table has a column for the image size, so it can only have come back out of the blob.
  EXPECT_EQ(loaded.Properties().ImageSize.Width, 1920);
}

// Only the thumbnail verb links the two files. That lets a read with eFollowVerb on 4 be answered
// from 5, while storing on 5 leaves 4 without a container. GetContainerTimestamp does not follow
// the verb even when the flag is given.
TEST_F(AnnoManager, TheVerbFileStandsInForReadingButNotForTheTimeStamp) {
  // Master 4 is shown through its version 5 (verb 1) but shares no annotations with it.
  SRelationDef def;
  def.Name = u"Shown through";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  def.Verbs = eVerbThumbnail;
  ASSERT_TRUE(db_.Engine().RelationManager().AddDef(def));
  // The relation is made with def.Oid, which this test never sets itself, so AddDef has to come
  // first.
  ASSERT_TRUE(db_.Engine().RelationManager().CreateManualRelation(4, 5, def.Oid));
  VXAnnoContainer container(nullptr);
  AddRegion(PrepareContainer(container), u"Ann");
  // Taken before storing, so that the stamp read later can be bounded from both sides: before <=
  // stamp <= now.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(db_.Manager().SetContainer(5, container, CRKAnnoManager::eUpdateNone, 0, 0));
  EXPECT_EQ(db_.Manager().Files(), CBitVector(std::vector<unsigned int>{5}));

  EXPECT_FALSE(db_.Manager().HasContainer(4, 0));
  EXPECT_TRUE(db_.Manager().HasContainer(4, CRKAnnoManager::eFollowVerb));
  VXAnnoContainer shown(nullptr);
  // A failed read still resets the container it was given, so a caller cannot go on showing the
  // objects of an earlier file.
  EXPECT_FALSE(db_.Manager().GetContainer(4, shown, 0));
  EXPECT_EQ(shown.Layers().size(), 1u);  // cleared: one empty layer
  EXPECT_TRUE(ObjectTags(shown).empty());
  ASSERT_TRUE(db_.Manager().GetContainer(4, shown, CRKAnnoManager::eFollowVerb));
  // The container names the file it was read from, 5, and not the file asked for, 4.
  EXPECT_EQ(shown.FileOid(), 5u);
  EXPECT_EQ(ObjectTags(shown), std::vector<std::string>{"Ann"});

  COleDateTime stamp;
  // The same flag that made the read succeed does not help here: 4 has no stamp of its own.
  EXPECT_FALSE(db_.Manager().GetContainerTimestamp(4, stamp, CRKAnnoManager::eFollowVerb));
  ASSERT_TRUE(db_.Manager().GetContainerTimestamp(5, stamp, CRKAnnoManager::eFollowVerb));
  EXPECT_EQ(stamp.GetStatus(), COleDateTime::valid);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, COleDateTime::GetCurrentTime());
}

// Deleting is not an error when there is nothing to delete, and each file of the chain still gets
// its event: (1, 1), (1, 2), (1, 3).
TEST_F(AnnoManager, DeletingWhereNoContainerExistsSucceedsForTheWholeChain) {
  db_.LinkVersions(1, {2, 3});
  db_.ForgetEvents();
  ASSERT_TRUE(db_.Manager().DeleteContainer(1, 9, true, false, 0));
  EXPECT_EQ(db_.Events(), (std::vector<SeenEvent>{{kAnnoGroup, 1101, 1, 1}, {kAnnoGroup, 1101, 1, 2},
                                                  {kAnnoGroup, 1101, 1, 3}}));

  // A stored chain goes whole, its object rows with it.
  VXAnnoContainer container(nullptr);
  AddRegion(PrepareContainer(container), u"Ann");
  ASSERT_TRUE(db_.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  // Removing master 1 must clear the containers of its versions 2 and 3 too. 10001 is the same
  // success code that the engine's Create and Open return.
  EXPECT_EQ(db_.Manager().OnFileRemove(1), 10001u);
  EXPECT_EQ(db_.Column(u"SELECT COUNT(*) FROM annoc"), std::vector<std::string>{"0"});
  // SQLite honours the ON DELETE CASCADE of annoo only on a connection with foreign keys switched
  // on, so the object rows are counted apart from the containers.
  EXPECT_EQ(db_.Column(u"SELECT COUNT(*) FROM annoo"), std::vector<std::string>{"0"});
  EXPECT_TRUE(db_.Manager().Files().IsEmpty());
}

// A copy first deletes what the target's chain holds, then writes blob, time stamp and object rows
// for the target alone. This differs from SetContainer, which writes to the whole chain.
TEST_F(AnnoManager, CopyingGivesTheTargetAloneTheSourcesContainer) {
  // Neither has one: an empty transaction, no event.
  ASSERT_TRUE(db_.Manager().CopyContainer(1, 2, 5));
  EXPECT_TRUE(db_.Events().empty());
  EXPECT_TRUE(db_.Manager().Files().IsEmpty());

  VXAnnoContainer source(nullptr);
  AddRegion(PrepareContainer(source), u"Ann");
  VXAnnoContainer old(nullptr);
  AddRegion(PrepareContainer(old), u"Old");
  ASSERT_TRUE(db_.Manager().SetContainer(1, source, CRKAnnoManager::eUpdateNone, 0, 0));
  ASSERT_TRUE(db_.Manager().SetContainer(2, old, CRKAnnoManager::eUpdateNone, 0, 0));
  // A fixed stamp far from the current time tells a copied stamp from a newly made one. 40000.5
  // has an exact binary form, so it can be compared as text.
  ASSERT_EQ(db_.Engine().DB().Execute(u"UPDATE annoc SET ts = 40000.5 WHERE oid = 1"), 0);
  db_.LinkVersions(2, {3});  // the target's chain does not receive the copy
  db_.ForgetEvents();
  ASSERT_TRUE(db_.Manager().CopyContainer(1, 2, 5));
  // The deletion runs over the target's chain, so file 3 gets an 1101 event although it had no
  // container. The 1102 event comes last and names source 1 and target 2.
  EXPECT_EQ(db_.Events(), (std::vector<SeenEvent>{{kAnnoGroup, 1101, 2, 2}, {kAnnoGroup, 1101, 2, 3},
                                                  {kAnnoGroup, 1102, 1, 2}}));
  EXPECT_EQ(AnnoBlobOf(db_, 2), AnnoBlobOf(db_, 1));
  EXPECT_EQ(db_.Column(u"SELECT ts FROM annoc WHERE oid = 2"), std::vector<std::string>{"40000.5"});
  // "2 Old" is gone: the copy replaces the target's objects and does not merge them.
  EXPECT_EQ(db_.Column(u"SELECT coid || ' ' || tag FROM annoo ORDER BY coid"),
            (std::vector<std::string>{"1 Ann", "2 Ann"}));
  EXPECT_EQ(db_.Manager().Files(), CBitVector(std::vector<unsigned int>{1, 2}));
}

// GetRegionTags is static and needs no database. It walks the layers from the front, skips shapes
// and empty tags, and keeps the first of equal tags. Tags are compared with case, so "Ann" and
// "ann" both stay.
TEST(AnnoManagerTags, RegionTagsAreDistinctAndOrderedByFirstAppearance) {
  VXAnnoContainer container(nullptr);
  VXAnnoLayer* first = PrepareContainer(container);
  AddRegion(first, u"Ann");
  AddShape(first, u"arrow");
  AddRegion(first, u"ann");
  AddRegion(first, u"");
  AddRegion(first, u"Rex", 0.5f, 0.5f, 0.1f, 0.1f, annotest::kAnnoPetClassData);
  VXAnnoLayer* second = container.AddLayer(u"Second", nullptr, false);
  AddRegion(second, u"Ben");
  AddRegion(second, u"Ann");
  // The second layer is the first of the list.
  std::vector<CString> tags{u"stale"};
  // A null class takes regions of every kind, so the pet Rex is included. The old content "stale"
  // has to vanish, because the list is replaced and not extended.
  CRKAnnoManager::GetRegionTags(container, tags, nullptr);
  EXPECT_EQ(tags, (std::vector<CString>{u"Ben", u"Ann", u"ann", u"Rex"}));
  // With the person class given, Rex drops out and the order of the others stays the same.
  CRKAnnoManager::GetRegionTags(container, tags, CRKAnnoManager::kPersonRegionClassData);
  EXPECT_EQ(tags, (std::vector<CString>{u"Ben", u"Ann", u"ann"}));
}

// The option is a list separated by semicolons. Quotes protect a semicolon inside a path, a
// doubled quote stands for one, empty entries are dropped, a trailing "|" is cut and blanks are
// kept. For example, "A;B";;C| gives the two paths A;B and C, so two keywords become four, grouped
// by keyword and then by path.
TEST_F(AnnoManager, BasePathsPrefixEveryKeywordInOptionOrder) {
  struct Case {
    const char16_t* option;
    std::vector<CString> expected;
  };
  // The last two cases leave no path at all; the keywords then stay as they are and do not gain a
  // leading "|".
  for (const Case& c : {
           Case{u"Persons", {u"Persons|Ann", u"Persons|Ben"}},
           Case{u"Persons;People|Known", {u"Persons|Ann", u"People|Known|Ann", u"Persons|Ben", u"People|Known|Ben"}},
           Case{u"\"A;B\";;C|", {u"A;B|Ann", u"C|Ann", u"A;B|Ben", u"C|Ben"}},
           Case{u"\"Say \"\"hi\"\"\"", {u"Say \"hi\"|Ann", u"Say \"hi\"|Ben"}},
           Case{u" x ", {u" x |Ann", u" x |Ben"}},
           Case{u";;", {u"Ann", u"Ben"}},
           Case{u"", {u"Ann", u"Ben"}},
       }) {
    db_.SetText(CRKAnnoManager::eOptKeywordBasePaths, c.option);
    std::vector<CString> keywords{u"Ann", u"Ben"};
    db_.Manager().AddBasePath(keywords);
    EXPECT_EQ(keywords, c.expected) << plat::ToUtf8(c.option);
  }
  std::vector<CString> none;
  // Without keywords there is nothing to prefix, so no bare base path may appear.
  db_.Manager().AddBasePath(none);
  EXPECT_TRUE(none.empty());
  // Exploded: under the base path, distinct, in ordinal order.
  db_.SetText(CRKAnnoManager::eOptKeywordBasePaths, u"Persons");
  std::vector<CString> keywords{u"ben", u"Ann", u"ben"};
  // Unlike AddBasePath, which keeps the order given, this call sorts: "A" (65) comes before "b"
  // (98), so Ann moves ahead of ben, and the second ben is dropped.
  db_.Manager().ExplodeKeywords(keywords);
  EXPECT_EQ(keywords, (std::vector<CString>{u"Persons|Ann", u"Persons|ben"}));
}

}  // namespace

namespace {

using namespace annotest;

// Keywords made from person-region tags, on the real value store.
class AnnoKeywords : public ::testing::Test {
 protected:
  // Keyword syncing stays at its default here, which the tests rely on being on; only the
  // write-back of regions is switched off.
  void SetUp() override { db_.SetOption(CRKAnnoManager::eOptWriteRegions, false); }
  // Builds a new container on every call, so the tags passed are the file's complete set of
  // persons and a name left out counts as a removed region. The pet Rex is always added and must
  // never turn up among the keywords.
  bool Store(UINT file, const std::vector<const char16_t*>& persons, DWORD flags = 0) {
    VXAnnoContainer container(nullptr);
    VXAnnoLayer* layer = PrepareContainer(container);
    for (const char16_t* tag : persons) AddRegion(layer, tag);
    AddRegion(layer, u"Rex", 0.5f, 0.5f, 0.1f, 0.1f, kAnnoPetClassData);
    return db_.Manager().SetContainer(file, container, CRKAnnoManager::eUpdateNone, 0, flags);
  }
  AnnoDatabase db_;
};

TEST_F(AnnoKeywords, PersonTagsBecomeKeywordsOfTheWholeChainAndLeaveWithTheirRegion) {
  db_.LinkVersions(1, {2, 3});
  // A keyword of file 2's own, unrelated to regions; every later step has to leave it in place.
  db_.PutValue(2, kAnnoKeywordsTag, u"Trips|Rome");
  // Ann has two regions but yields one keyword. "Persons" is the base path used when the option is
  // not set.
  ASSERT_TRUE(Store(1, {u"Ann", u"Ben", u"Ann"}));
  EXPECT_EQ(db_.Keywords(1), (std::vector<std::string>{"Persons|Ann", "Persons|Ben"}));
  EXPECT_EQ(db_.Keywords(2), (std::vector<std::string>{"Trips|Rome", "Persons|Ann", "Persons|Ben"}));
  EXPECT_EQ(db_.Keywords(3), (std::vector<std::string>{"Persons|Ann", "Persons|Ben"}));

  // Ben's region goes: his keyword leaves every file, Ann's stays.
  ASSERT_TRUE(Store(1, {u"Ann"}));
  for (UINT file : {1u, 3u}) EXPECT_EQ(db_.Keywords(file), std::vector<std::string>{"Persons|Ann"}) << file;
  EXPECT_EQ(db_.Keywords(2), (std::vector<std::string>{"Trips|Rome", "Persons|Ann"}));

  // Flag bit 1 leaves the keywords alone.
  ASSERT_TRUE(Store(1, {u"Cid"}, CRKAnnoManager::eNoKeywordUpdate));
  // The container now holds Cid while the keyword is still Ann's: with the flag, regions and
  // keywords may differ.
  EXPECT_EQ(db_.Keywords(1), std::vector<std::string>{"Persons|Ann"});

  // Deleting takes the stored tags away again under their base paths.
  ASSERT_TRUE(Store(1, {u"Ann", u"Cid"}));
  ASSERT_TRUE(db_.Manager().DeleteContainer(1, 0, true, false, 0));
  EXPECT_TRUE(db_.Keywords(1).empty());
  EXPECT_EQ(db_.Keywords(2), std::vector<std::string>{"Trips|Rome"});
}

// Two tags under two base paths give four candidates, which shrink to two values because case is
// ignored. Storing and copying differ in which spelling stays and in the order of the values, so
// the two expectations below are not interchangeable.
TEST_F(AnnoKeywords, TwoBasePathsAndTagsThatDifferInCase) {
  db_.SetText(CRKAnnoManager::eOptKeywordBasePaths, u"Persons;People");
  ASSERT_TRUE(Store(4, {u"ann", u"Ann"}));
  // Two region tags, one keyword value per base path (values compare without case).
  EXPECT_EQ(db_.Keywords(4), (std::vector<std::string>{"People|Ann", "Persons|Ann"}));

  // A copy adds the source's raw tags under the base paths, each value once.
  ASSERT_TRUE(db_.Manager().CopyContainer(4, 5, 0));
  // Here the first spelling, "ann", wins and the values follow the order of the option, Persons
  // before People.
  EXPECT_EQ(db_.Keywords(5), (std::vector<std::string>{"Persons|ann", "People|ann"}));
}

// The same store with the option on gives "Persons|Ann"; here it must still succeed, but write no
// keyword.
TEST_F(AnnoKeywords, WithTheOptionOffNoKeywordChanges) {
  db_.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
  ASSERT_TRUE(Store(1, {u"Ann"}));
  EXPECT_TRUE(db_.Keywords(1).empty());
}

}  // namespace
