// Relation definitions on a real database file: the tables the creation
// leaves, the built-in definitions, the stored form, the order of the list,
// the replace-mask text, the rule lookup and the definition events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/catalog/RelationTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"

namespace {

using relationtest::RelationDatabase;

// Oid and Seq are left unset: AddDef writes the new id into the caller's record, and a test that
// depends on the position sets Seq itself. The round-trip test repeats most of these values as
// literals in its expected bytes, so a change here has to be made there too.
SRelationDef RelationTestFullDef() {
  SRelationDef def;
  def.Name = u"Sidecars";
  def.Comment = u"kept";
  def.Type = eRelationVersion;
  def.MapType = 100;
  def.Attributes = 0x600;
  def.Verbs = eVerbThumbnail | eVerbPrint;
  // The two verbs combine to 3, the number that the round-trip test expects in the verbs column;
  // the two flags below also give 3.
  def.Rules = {u"ALL", u"EXIF"};
  def.Flags = SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor;
  def.TimeSpan = 5;
  def.MasterPattern = u"\\.nef$";
  def.ReplaceMasks = {{u"^_*", u"", 0}, {u"a", u"b", 1}};
  def.VersionPattern = u"^{name}\\.jpg$";
  def.SearchScope = 9;
  def.Depth = 2;
  def.Folders = {{7, u""}, {0, u"{p0}\\edits"}};
  def.Categories = {{12, 1}, {13, 6}};
  def.Color = 0x112233;
  return def;
}

TEST(RelationManager, CreateLeavesTheFourTablesAndTheDefaults) {
  RelationDatabase db;
  EXPECT_EQ(db.Column(u"SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'rel%' ORDER BY name"),
            (std::vector<std::string>{"rel_def", "rel_rel", "rel_stack", "rel_stack_elem"}));
  // The name filter leaves out the indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY
  // constraints, since their names start with sqlite_autoindex.
  EXPECT_EQ(db.Column(u"SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_rel%' ORDER BY name"),
            (std::vector<std::string>{"idx_rel_rel", "idx_rel_rel_loid", "idx_rel_rel_moid",
                                      "idx_rel_stack_elem_oid", "idx_rel_stack_elem_soid",
                                      "idx_rel_stack_elem_soid_oid", "idx_rel_stack_toid_rtype"}));
  const auto defs = db.Manager().Defs();
  ASSERT_EQ(defs->size(), 5u);
  const char* names[] = {"NEF Buddy Files", "CR2 Buddy Files", "CRW Buddy Files", "ORF Buddy Files",
                         "NEF Versioning"};
  // Index 4 is the one version definition among the five. It searches the own folder with its
  // sub-folders (scope 5), the buddy definitions the own folder alone (scope 4). Flags of 0 mean
  // that every built-in definition starts disabled.
  for (size_t i = 0; i < 5; ++i) {
    const SRelationDef& d = (*defs)[i];
    EXPECT_EQ(catalogtest::Utf8(std::u16string(d.Name.GetString())), names[i]);
    EXPECT_EQ(d.Seq, static_cast<int>(i));
    EXPECT_EQ(d.Flags, 0u);
    EXPECT_EQ(d.Type, i == 4 ? eRelationVersion : eRelationBuddy);
    EXPECT_EQ(d.SearchScope, i == 4 ? 5u : 4u);
    EXPECT_EQ(d.Attributes, i == 4 ? 0xFE00u : 0u);
    EXPECT_EQ(d.Color, i == 4 ? 0xC88C3Cu : 0x1EA0FFu);
    EXPECT_EQ(d.ReplaceMasks, (std::vector<SReplaceMask>{{u"^_*", u"", 0}}));
  }
  EXPECT_EQ((*defs)[0].MasterPattern, CString(u"\\.(nef|nrw)$"));
  EXPECT_EQ((*defs)[2].VersionPattern, CString(u"^(_*{name})[+\\-_]*[0-9|a-z]*\\.(thm|jpg|jpeg|dng)$"));
  // Store false leaves the rows as they are.
  SRelationDefList scratch;
  // The id is read together with ts, so that a row replaced or stamped again would show in the
  // comparison. The scratch list still receives all five definitions, though nothing is written.
  const auto before = db.Column(u"SELECT oid||':'||ts FROM rel_def ORDER BY oid");
  EXPECT_TRUE(db.Manager().SetupDefaults(scratch, false));
  EXPECT_EQ(scratch.size(), 5u);
  EXPECT_EQ(db.Column(u"SELECT oid||':'||ts FROM rel_def ORDER BY oid"), before);
}

TEST(RelationManager, ADefinitionRoundTripsAsItsStoredBytes) {
  RelationDatabase db;
  SRelationDef def = RelationTestFullDef();
  // The built-in definitions take the positions 0 to 4, so 9 puts this one last and lets the query
  // below find its row by seq alone.
  def.Seq = 9;
  def.Flags |= SRelationDef::eFlagChanged | SRelationDef::eFlagNew;
  db.Queue().Forget();
  ASSERT_TRUE(db.Manager().AddDef(def));
  EXPECT_EQ(def.Flags, 3u);  // the editing marks are gone from the caller's record too
  std::shared_ptr<const SRelationDef> loaded;
  ASSERT_TRUE(db.Manager().GetDef(def.Oid, loaded));
  // The comparison runs against the caller's record after AddDef has put the id in and taken the
  // editing marks out. It holds only if the list's record went through the same two changes.
  EXPECT_EQ(*loaded, def);
  EXPECT_EQ(db.Column(u"SELECT seq||','||verbs||','||flags||','||attributes FROM rel_def WHERE seq = 9"),
            (std::vector<std::string>{"9,3,3,1536"}));

  // The stored bytes, written by hand: word 1, fields, categories, folders,
  // masks. A new record is stored before it has its id.
  CRKMemFile expected(false, 4096, 4096);
  // The type of each operand belongs to the expected layout, so the casts and the u suffixes have
  // to stay: WORD(1) is a 16-bit value, and a plain 1 would be an int. The second 3u is Flags as
  // stored, with the editing marks already removed.
  expected << WORD(1) << 0u << def.Name << def.Comment << int(20) << int(100) << 0x600u << 3u << def.Rules
           << 3u << int(5) << def.MasterPattern << def.VersionPattern << 9u << int(2) << 0x112233u;
  // Each list is its count followed by its elements, and every element opens with a word 1 of its
  // own. The count of the categories is unsigned, those of the folders and masks are int.
  expected << 2u << WORD(1) << 12u << 1u << WORD(1) << 13u << 6u;
  expected << int(2) << WORD(1) << 7u << CString(u"") << WORD(1) << 0u << CString(u"{p0}\\edits");
  expected << int(2) << WORD(1) << CString(u"^_*") << CString(u"") << 0u << WORD(1) << CString(u"a")
           << CString(u"b") << 1u;
  VXBlob expectedBlob;
  expected.Detach(expectedBlob);
  CRKSQLite::CStatement statement(&db.Engine().DB());
  ASSERT_EQ(statement.Prepare(u"SELECT data FROM rel_def WHERE oid = ?1"), 0);
  statement.BindInt(1, def.Oid);
  // Step returns SQLite's own codes: 100 is SQLITE_ROW, a row ready to read, while the 0 expected
  // from Prepare is SQLITE_OK.
  ASSERT_EQ(statement.Step(), 100);
  VXBlob stored;
  ASSERT_TRUE(statement.GetBlob(0, stored));
  EXPECT_EQ(stored.Size(), expectedBlob.Size());
  EXPECT_TRUE(stored == expectedBlob);
  statement.Reset();

  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 800, def.Oid, 0}}));
}

TEST(RelationManager, TheRowDecidesIdAndPositionAndTheListKeepsSeqThenOid) {
  RelationDatabase db;
  // The built-in definitions have to go first, as their positions 0 to 4 would mix with the 1 and
  // 2 used here.
  ASSERT_EQ(db.Engine().DB().Execute(u"DELETE FROM rel_def"), 0);
  SRelationDef a = RelationTestFullDef(), b = RelationTestFullDef(), c = RelationTestFullDef();
  a.Seq = 2;
  b.Seq = 1;
  c.Seq = 2;
  ASSERT_TRUE(db.Manager().AddDef(a));
  ASSERT_TRUE(db.Manager().AddDef(b));
  ASSERT_TRUE(db.Manager().AddDef(c));
  std::vector<UINT> order;
  const auto defs = db.Manager().Defs();
  for (const SRelationDef& d : *defs) order.push_back(d.Oid);
  // Position 1 puts b first. a and c share position 2, so the id decides between them, and a was
  // added earlier.
  EXPECT_EQ(order, (std::vector<UINT>{b.Oid, a.Oid, c.Oid}));
  // A blob holding another id and position: the row's are kept.
  {
    CRKSQLite::CStatement statement(&db.Engine().DB());
    // Row a gets the bytes of c and position 0 but keeps its oid. The statement goes past the
    // manager, so the list in memory changes only with the Open below, which then gives a (0), b
    // (1), c (2).
    ASSERT_EQ(statement.Prepare(u"UPDATE rel_def SET seq = 0, data = (SELECT data FROM rel_def WHERE oid = ?1) "
                                u"WHERE oid = ?2"),
              0);
    statement.BindInt(1, c.Oid);
    statement.BindInt(2, a.Oid);
    ASSERT_EQ(statement.Execute(), 0);
  }
  db.Manager().Open();
  const auto reloaded = db.Manager().Defs();
  ASSERT_EQ(reloaded->size(), 3u);
  EXPECT_EQ((*reloaded)[0].Oid, a.Oid);
  EXPECT_EQ((*reloaded)[0].Seq, 0);
  EXPECT_EQ((*reloaded)[1].Oid, b.Oid);
  EXPECT_EQ((*reloaded)[2].Oid, c.Oid);
}

TEST(RelationManager, ReplaceMaskTextParsesAndFormats) {
  struct Case {
    const char16_t* text;
    std::vector<SReplaceMask> masks;
  } cases[] = {
      {u"^_*//", {{u"^_*", u"", 0}}},
      {u"  ^_*//  ", {{u"^_*", u"", 0}}},
      {u"a/b/c", {{u"a", u"b", 0}}},              // the odd last part is dropped
      {u"(/x/a/b", {{u"a", u"b", 0}}},            // an invalid search skips its pair
      {u"a/(/c/d", {{u"c", u"d", 0}}},            // and so does an invalid replacement
      {u"\"x/y\"/z", {{u"x/y", u"z", 0}}},        // quotes protect a slash
      {u"", {}},
      {u"   ", {}},
  };
  for (const Case& c : cases) {
    // The old mask has to be gone after every call, also after one that finds nothing. The result
    // tells whether at least one mask came out: "(/x/a/b" splits into the pairs "(" with "x" and
    // "a" with "b"; the first is no valid expression, the second remains, and the call returns
    // true.
    std::vector<SReplaceMask> masks{{u"old", u"old", 1}};
    EXPECT_EQ(CRKRelationManager::ConvertReplace(CString(c.text), masks), !c.masks.empty())
        << catalogtest::Utf8(c.text);
    EXPECT_EQ(masks, c.masks) << catalogtest::Utf8(c.text);
  }
  CString text;
  EXPECT_TRUE(CRKRelationManager::ConvertReplace(std::vector<SReplaceMask>{{u"^_*", u"", 0}}, text));
  EXPECT_EQ(text, CString(u"^_*//"));
  EXPECT_TRUE(CRKRelationManager::ConvertReplace(std::vector<SReplaceMask>{{u"a", u"b", 0}, {u"c", u"", 0}}, text));
  EXPECT_EQ(text, CString(u"a/b/c//"));
  // Formatting an empty list succeeds and clears the text left by the call before, whereas parsing
  // an empty text returns false.
  EXPECT_TRUE(CRKRelationManager::ConvertReplace(std::vector<SReplaceMask>{}, text));
  EXPECT_EQ(text, CString(u""));
}

TEST(RelationManager, DefinitionsForRulesMatchAnyOrEveryName) {
  RelationDatabase db;
  SRelationDef both = RelationTestFullDef(), exifOnly = RelationTestFullDef(), disabled = RelationTestFullDef();
  both.Rules = {u"ALL", u"exif"};
  exifOnly.Rules = {u"EXIF"};
  disabled.Rules = {u"All"};
  // The lookup goes by the rule names alone, so this definition is still found although it is not
  // enabled. A caller that wants only enabled definitions has to check the flag itself.
  disabled.Flags = 0;
  ASSERT_TRUE(db.Manager().AddDef(both));
  ASSERT_TRUE(db.Manager().AddDef(exifOnly));
  ASSERT_TRUE(db.Manager().AddDef(disabled));
  struct Case {
    const char16_t* rules;
    bool all;
    std::vector<UINT> ids;
  } cases[] = {
      {u"", false, {}},
      {u" ; ;", true, {}},
      {u"exif", false, {both.Oid, exifOnly.Oid}},
      {u" all ;EXIF", false, {both.Oid, exifOnly.Oid, disabled.Oid}},
      {u"ALL;EXIF", true, {both.Oid}},
      {u"ALL;IPTC", true, {}},
      {u"IPTC", false, {}},
  };
  // Names are trimmed and compared without regard to case, and empty parts are dropped. " all
  // ;EXIF" in any-mode therefore finds all three, and in all-mode "ALL;EXIF" leaves only the one
  // that holds both. A list with no name left finds nothing, in all-mode too.
  for (const Case& c : cases) {
    std::vector<UINT> ids{99};
    EXPECT_EQ(db.Manager().GetDefsForRules(CString(c.rules), ids, c.all), !c.ids.empty())
        << catalogtest::Utf8(c.rules);
    EXPECT_EQ(ids, c.ids) << catalogtest::Utf8(c.rules);
  }
  std::vector<UINT> ids;
  // Either name is enough here: exifOnly has no ALL, and disabled has no EXIF.
  EXPECT_TRUE(db.Manager().GetPropagateDefsEXIFGPS(ids));
  EXPECT_EQ(ids, (std::vector<UINT>{both.Oid, exifOnly.Oid, disabled.Oid}));
}

TEST(RelationManager, UpdateAndDeleteRaiseTheirEventsAndDeleteTakesTheLinks) {
  RelationDatabase db;
  SRelationDef def = RelationTestFullDef();
  ASSERT_TRUE(db.Manager().AddDef(def));
  // This link belongs to another definition and has to survive the deletion below; the next one,
  // tied to the new definition, has to go.
  ASSERT_EQ(db.Engine().DB().Execute(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (1,2,1,10)"), 0);
  CRKSQLite::CStatement link(&db.Engine().DB());
  ASSERT_EQ(link.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (3,4,?1,20)"), 0);
  link.BindInt(1, def.Oid);
  ASSERT_EQ(link.Execute(), 0);
  db.Queue().Forget();

  def.Name = u"Renamed";
  // The deleted flag is a mark for editing only. UpdateDef strips it and stores the rest, so the
  // definition is still there afterwards, under its new name.
  def.Flags |= SRelationDef::eFlagDeleted;
  ASSERT_TRUE(db.Manager().UpdateDef(def));
  EXPECT_EQ(def.Flags & SRelationDef::eFlagEditMarks, 0u);
  std::shared_ptr<const SRelationDef> loaded;
  ASSERT_TRUE(db.Manager().GetDef(def.Oid, loaded));
  EXPECT_EQ(loaded->Name, CString(u"Renamed"));

  ASSERT_TRUE(db.Manager().DeleteDef(def.Oid));
  EXPECT_FALSE(db.Manager().GetDef(def.Oid, loaded));
  // A failed lookup also resets the pointer, which until now held the renamed record.
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(db.Column(u"SELECT moid||'-'||loid FROM rel_rel"), (std::vector<std::string>{"1-2"}));
  EXPECT_EQ(db.Manager().Defs()->size(), 5u);
  EXPECT_EQ(db.Queue().Seen(),
            (std::vector<catalogtest::SeenEvent>{{10000, 801, def.Oid, 0}, {10000, 802, def.Oid, 0}}));
}

TEST(RelationManager, AHeldDefinitionOutlivesTheListItCameFrom) {
  RelationDatabase db;
  std::shared_ptr<const SRelationDef> first;
  // The id is copied out at once, because the list returned by Defs() is only held until the end
  // of this statement; a reference into it could dangle.
  const UINT id = db.Manager().Defs()->front().Oid;
  ASSERT_TRUE(db.Manager().GetDef(id, first));
  ASSERT_TRUE(db.Manager().DeleteDef(id));
  // The list was replaced; the held record is still whole.
  EXPECT_EQ(first->Oid, id);
  EXPECT_EQ(first->Name, CString(u"NEF Buddy Files"));
}

}  // namespace

namespace {

// Definitions 1 (enabled, verbs 1, seq 0), 2 (enabled, verbs 3, seq 5) and
// 3 (disabled, verbs 1); links of master 10 through all three, of master 20
// through the disabled one only.
class VerbDatabase : public RelationDatabase {
 public:
  // The rows are written without a data blob, so the verb tests rest on the columns alone. Open is
  // needed afterwards to replace the list that the manager had loaded before.
  VerbDatabase() {
    Exec(u"DELETE FROM rel_def");
    Exec(u"INSERT INTO rel_def (oid,seq,verbs,flags,attributes) VALUES (1,0,1,1,0),(2,5,3,1,0),(3,1,1,0,0)");
    Exec(u"INSERT INTO rel_rel (moid,loid,def,rtype) VALUES (10,11,1,10),(10,12,2,10),(10,13,3,10),(20,21,3,10),"
         u"(30,31,1,20)");
    Manager().Open();
  }
};

TEST(RelationManager, TheVerbCacheTakesTheHighestSeqFirstAndSkipsDisabledDefinitions) {
  VerbDatabase db;
  struct Case {
    UINT file;
    EVerb verb;
    UINT expected;
  } cases[] = {
      {10, eVerbThumbnail, 12},  // definition 2 has the higher Seq
      {10, eVerbPrint, 12},
      {10, eVerbWeb, 0},
      {20, eVerbThumbnail, 0},  // only a disabled definition links it
      {11, eVerbThumbnail, 0},  // a linked file is no master
      {99, eVerbThumbnail, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(db.Manager().GetVerbFile(c.file, c.verb), c.expected) << c.file;
  std::vector<UINT> out;
  // The output keeps the order and length of the input, and a file without a verb file stands for
  // itself where GetVerbFile would answer 0: 10 becomes 12 and 30 becomes 31, while 20 and 5 stay.
  db.Manager().GetVerbFiles({20, 10, 30, 5}, out, eVerbThumbnail);
  EXPECT_EQ(out, (std::vector<UINT>{20, 12, 31, 5}));
}

TEST(RelationManager, RemovingAFileTakesItsLinksAndVerbEntries) {
  VerbDatabase db;
  // This lookup fills the cache before the removal. Once 12 is gone, the next candidate for master
  // 10 is 11, through definition 1; 13 stays out because its definition is disabled.
  ASSERT_EQ(db.Manager().GetVerbFile(10, eVerbThumbnail), 12u);
  db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (7,20,12,0,0)");
  db.Queue().Forget();
  EXPECT_EQ(db.Manager().OnFileRemove(12), 10001u);
  EXPECT_EQ(db.Column(u"SELECT moid||'-'||loid FROM rel_rel ORDER BY rowid"),
            (std::vector<std::string>{"10-11", "10-13", "20-21", "30-31"}));
  EXPECT_TRUE(db.Column(u"SELECT oid FROM rel_stack").empty());  // the stack it headed
  // Taken from the cache at once, without a rebuild.
  EXPECT_EQ(db.Manager().GetVerbFile(10, eVerbThumbnail), 11u);
  EXPECT_TRUE(db.Queue().Seen().empty());  // no stack events for an unstacked file
}

TEST(RelationManager, RemovingAStackedFileRepairsTheTopOrDropsTheStack) {
  VerbDatabase db;
  db.Exec(u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (4,30,40,0,0),(5,30,50,0,0)");
  db.Exec(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (4,40),(4,41),(4,42),(5,50)");
  db.Queue().Forget();
  EXPECT_EQ(db.Manager().OnFileRemove(40), 10001u);
  // 41 moves up to the top and the stack keeps its id. The event with the stack and its new top
  // comes before the three that name the removed file.
  EXPECT_EQ(db.Column(u"SELECT oid||':'||toid FROM rel_stack WHERE oid = 4"), (std::vector<std::string>{"4:41"}));
  EXPECT_EQ(db.Column(u"SELECT oid FROM rel_stack_elem WHERE soid = 4 ORDER BY oid"),
            (std::vector<std::string>{"41", "42"}));
  EXPECT_EQ(db.Queue().Seen(), (std::vector<catalogtest::SeenEvent>{{10000, 835, 4, 41},
                                                                    {10000, 820, 40, 0},
                                                                    {10000, 831, 40, 0},
                                                                    {10000, 833, 0, 40}}));
  // The last file of a stack: the stack goes, and its element rows with it.
  EXPECT_EQ(db.Manager().OnFileRemove(50), 10001u);
  EXPECT_TRUE(db.Column(u"SELECT oid FROM rel_stack WHERE oid = 5").empty());
  EXPECT_TRUE(db.Column(u"SELECT oid FROM rel_stack_elem WHERE soid = 5").empty());
}

TEST(RelationManager, TheEngineOwnsOneRelationManager) {
  catalogtest::CatalogDatabase file;
  CRKEngine5& engine = file.CreateFile();
  EXPECT_EQ(&engine.RelationManager(), &engine.RelationManager());
  ASSERT_TRUE(engine.RelationManager().Create());
  EXPECT_EQ(engine.RelationManager().Defs()->size(), 5u);
}

}  // namespace

namespace {

TEST(RelationManager, OpenFillsTheThreeAscendingCandidateOrders) {
  RelationDatabase db;
  // The definitions are already loaded at this point, yet the sort orders stay empty until Open is
  // called.
  EXPECT_TRUE(db.Manager().FileNameSort().Data().keys.empty());
  db.Manager().Open();
  using Key = CRKSortDefinition::SSortKey;
  auto only = [](const CRKSortDefinition& sort) { return sort.Data().keys; };
  Key name, time, tag;
  name.Key = 22;
  time.Key = 200;
  tag.Key = 1000;
  // Cache id 67 is the one that the GPS time test ties to the GPSDateTime tag. The oid is looked
  // up because it belongs to the database and is no fixed number.
  tag.Id = db.Engine().Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(67));
  // Whole key lists are compared, so each order has to consist of exactly one key, with no second
  // key to break ties.
  EXPECT_EQ(only(db.Manager().FileNameSort()), std::vector<Key>{name});
  EXPECT_EQ(only(db.Manager().CaptureTimeSort()), std::vector<Key>{time});
  EXPECT_EQ(only(db.Manager().TagValueSort()), std::vector<Key>{tag});
  EXPECT_EQ(db.Manager().TagValueSort().Data().keys[0].Order, CRKSortDefinition::eAscending);
}

}  // namespace
