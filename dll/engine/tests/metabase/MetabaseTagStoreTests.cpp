// Tag groups and tag definitions written to their tables, read back from a
// second connection; a failing statement undoes the whole store; the
// language lists and the mapping of language ids onto them.
#include <gtest/gtest.h>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"

namespace {

// The group carries no names, so its first store has to fall back on the id. The empty string
// between the two etgNames shows that a position gets its row even when its text is empty: ids 0,
// 1 and 2 are all expected in md_tag_group_etg.
VXMetabase::STagGroup TagStoreGroup(const char16_t* id) {
  VXMetabase::STagGroup group;
  group.src = VXMetabase::STagGroup::eSourceET;
  group.id = id;
  group.etgNames = {u"Tool", u"", u"Camera"};
  return group;
}

// One store of this tag writes two name rows, one description row and three value name rows (two
// for key 1, one for key 2), and the tests below count on these numbers. The oid is left alone
// because StoreTag fills it in.
VXMetabase::STag TagStoreTag() {
  VXMetabase::STag tag;
  tag.id = u"271";
  tag.tag = u"Make";
  tag.ntype = u"string";
  tag.dtype = VXMetabase::STag::eString;
  tag.flags = 0x1;
  tag.names = {VXLangString(u"en", u"Make"), VXLangString(u"de", u"Hersteller")};
  tag.descriptions = {VXLangString(u"en", u"The maker")};
  tag.valueNames[u"1"] = {VXLangString(u"en", u"One"), VXLangString(u"de", u"Eins")};
  tag.valueNames[u"2"] = {VXLangString(u"en", u"Two")};
  return tag;
}

// The same structs are stored twice. The oid that the first store writes into them turns the
// second store into an update, which has to replace the child rows and not add to them.
TEST(MetabaseTagStore, GroupsAndTagsStoredTwiceKeepOnlyTheNewRows) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  VXMetabase::STagGroup group = TagStoreGroup(u"Exif::Main");
  ASSERT_TRUE(store.StoreGroup(group));
  ASSERT_NE(group.oid, 0u);
  const std::u16string path = db.Path();
  // Without names the group is named by its id in English.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT lang || '=' || value FROM md_tag_group_name"),
            (std::vector<std::u16string>{u"en=Exif::Main"}));
  EXPECT_EQ(metabasetest::Column(path, u"SELECT id || ':' || value FROM md_tag_group_etg ORDER BY id"),
            (std::vector<std::u16string>{u"0:Tool", u"1:", u"2:Camera"}));

  // Kept aside to show that the second store reuses the row. A new oid would cut off the tags that
  // refer to the group.
  const UINT groupOid = group.oid;
  group.names = {VXLangString(u"de", u"Exif-Haupt"), VXLangString(u"en", u"Exif main")};
  group.src = VXMetabase::STagGroup::eSourceConfig;
  ASSERT_TRUE(store.StoreGroup(group));
  EXPECT_EQ(group.oid, groupOid);
  // Rowid order is insert order, so this shows that the names are written in the order of the
  // vector and that the fallback name of the first store is gone.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT lang || '=' || value FROM md_tag_group_name ORDER BY rowid"),
            (std::vector<std::u16string>{u"de=Exif-Haupt", u"en=Exif main"}));
  // eSourceConfig is stored as 2.
  EXPECT_EQ(metabasetest::Number(path, u"SELECT src FROM md_tag_group"), 2);

  VXMetabase::STag tag = TagStoreTag();
  ASSERT_TRUE(store.StoreTag(group.oid, tag));
  ASSERT_NE(tag.oid, 0u);
  // Besides the fields set in TagStoreTag, the row shows the defaults of the rest: class 0, idx 0,
  // cnt 0 and repeat 1. The type eString is stored as the number 2, next to its keyword in ntype.
  EXPECT_EQ(metabasetest::Column(path,
                                 u"SELECT class||'|'||id||'|'||tag||'|'||idx||'|'||dtype||'|'||ntype||'|'||cnt||'|'||"
                                 u"repeat||'|'||flags FROM md_tag"),
            (std::vector<std::u16string>{u"0|271|Make|0|2|string|0|1|1"}));
  EXPECT_EQ(metabasetest::Column(path, u"SELECT tkey||':'||lang||'='||value FROM md_tag_value ORDER BY rowid"),
            (std::vector<std::u16string>{u"1:en=One", u"1:de=Eins", u"2:en=Two"}));

  const UINT tagOid = tag.oid;
  // Each child list changes in its own way: the names are swapped for one in another language, the
  // descriptions are emptied and one key of the value names is erased. An update that only wrote
  // what is present would leave old rows behind in all three tables.
  tag.names = {VXLangString(u"fr", u"Fabricant")};
  tag.descriptions.clear();
  tag.valueNames.erase(u"2");
  tag.flags = 0x803;
  ASSERT_TRUE(store.StoreTag(group.oid, tag));
  EXPECT_EQ(tag.oid, tagOid);
  EXPECT_EQ(metabasetest::Column(path, u"SELECT lang||'='||value FROM md_tag_name"),
            (std::vector<std::u16string>{u"fr=Fabricant"}));
  EXPECT_EQ(metabasetest::Number(path, u"SELECT count(*) FROM md_tag_desc"), 0);
  // The two rows left are the English and the German name of key 1; the row of key 2 went with its
  // key.
  EXPECT_EQ(metabasetest::Column(path, u"SELECT tkey FROM md_tag_value ORDER BY rowid"),
            (std::vector<std::u16string>{u"1", u"1"}));
  EXPECT_EQ(metabasetest::Number(path, u"SELECT flags FROM md_tag"), 0x803);
  // Still one row, so the changed tag was written over the old one and not stored beside it.
  EXPECT_EQ(metabasetest::Number(path, u"SELECT count(*) FROM md_tag"), 1);
}

// A statement that fails half-way through a store leaves the rows as they
// were: neither the old and new names side by side nor a tag without names.
TEST(MetabaseTagStore, AFailingStatementRollsTheWholeStoreBack) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  VXMetabase::STagGroup group = TagStoreGroup(u"Exif::Main");
  ASSERT_TRUE(store.StoreGroup(group));
  VXMetabase::STag tag = TagStoreTag();
  ASSERT_TRUE(store.StoreTag(group.oid, tag));
  // The tag is in the database before any trigger exists, so each case below runs an update
  // against known rows.
  const UINT oid = tag.oid;

  // Each case makes one statement inside StoreTag fail by means of a trigger; the second text only
  // labels the case in the test output.
  struct Case {
    const char16_t* trigger;
    const char16_t* what;
    bool failsNewTags;  // a new tag has no rows to delete, so a delete trigger never fires for it
  };
  // RAISE(ABORT) undoes just the statement that hit the trigger and leaves the transaction open.
  // What the store wrote before that point goes away only if StoreTag rolls back itself, and the
  // three cases stop it at different points.
  for (const Case c : {Case{u"CREATE TRIGGER fail BEFORE DELETE ON md_tag_name BEGIN SELECT RAISE(ABORT,'no'); END",
                            u"names delete", false},
                       Case{u"CREATE TRIGGER fail BEFORE DELETE ON md_tag_desc BEGIN SELECT RAISE(ABORT,'no'); END",
                            u"descriptions delete", false},
                       Case{u"CREATE TRIGGER fail BEFORE INSERT ON md_tag_value BEGIN SELECT RAISE(ABORT,'no'); END",
                            u"value name insert", true}}) {
    SCOPED_TRACE(plat::ToUtf8(c.what));
    ASSERT_EQ(db.Engine().DB().Execute(c.trigger), 0);
    // Work on a copy, so that tag still describes the stored rows when the next case starts. The
    // copy has the oid too, which makes this an update.
    VXMetabase::STag changed = tag;
    changed.tag = u"Maker";
    changed.names = {VXLangString(u"fr", u"Fabricant")};
    EXPECT_FALSE(store.StoreTag(group.oid, changed));
    // The row of an existing tag is still there after the rollback, so its oid stays valid and
    // must not be reset to 0.
    EXPECT_EQ(changed.oid, oid);
    // The new text "Maker" belongs to md_tag, while the failing statement is on another table.
    // Finding "Make" here shows that the rollback covers the tag row as well as its child rows.
    EXPECT_EQ(metabasetest::Column(db.Path(), u"SELECT tag FROM md_tag"), (std::vector<std::u16string>{u"Make"}));
    EXPECT_EQ(metabasetest::Column(db.Path(), u"SELECT lang FROM md_tag_name ORDER BY rowid"),
              (std::vector<std::u16string>{u"en", u"de"}));
    EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_desc"), 1);

    // A new tag whose rows went keeps no id that points at nothing.
    if (c.failsNewTags) {
      // With no oid this tag is an insert. The trigger stops it at its value names, and neither
      // the tag row nor an oid may remain.
      VXMetabase::STag fresh = TagStoreTag();
      fresh.id = u"272";
      EXPECT_FALSE(store.StoreTag(group.oid, fresh));
      EXPECT_EQ(fresh.oid, 0u);
      EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), 1);
    }
    // All cases use the trigger name fail, so it has to go before the next one can be created.
    ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER fail"), 0);
  }

  // The same check for a group: its old name row must be deleted to make room for the new one, and
  // the trigger refuses that.
  ASSERT_EQ(db.Engine().DB().Execute(
                u"CREATE TRIGGER fail BEFORE DELETE ON md_tag_group_name BEGIN SELECT RAISE(ABORT,'no'); END"),
            0);
  group.names = {VXLangString(u"de", u"Neu")};
  group.id = u"Renamed";
  EXPECT_FALSE(store.StoreGroup(group));
  // The id is a column of md_tag_group, not of the names table that failed, so the old id proves
  // that the group row was undone too.
  EXPECT_EQ(metabasetest::Column(db.Path(), u"SELECT id FROM md_tag_group"),
            (std::vector<std::u16string>{u"Exif::Main"}));
}

// A store that cannot write has to report failure and leave the oid at 0, so that a caller does
// not take the struct for a stored one.
TEST(MetabaseTagStore, ReadOnlyDatabaseStoresNothing) {
  metabasetest::StoreDatabase db;
  // The tables are made over a writable connection first. That one is closed before the file is
  // opened again read-only.
  db.Create();
  db.Disconnect();
  CRKEngine5& engine = db.Reconnect(true);
  VXMetabase::STagGroup group = TagStoreGroup(u"Exif::Main");
  EXPECT_FALSE(engine.Metabase().StoreGroup(group));
  EXPECT_EQ(group.oid, 0u);
  VXMetabase::STag tag = TagStoreTag();
  // No group was stored and so there is no real group oid to pass; 1 is just a number to make the
  // call with.
  EXPECT_FALSE(engine.Metabase().StoreTag(1, tag));
  EXPECT_EQ(tag.oid, 0u);
}

// Deleting a tag takes its names and its values of files with it.
TEST(MetabaseTagStore, DeletedTagsAndGroupsTakeTheirRowsWithThem) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  VXMetabase::STagGroup group = TagStoreGroup(u"Exif::Main");
  ASSERT_TRUE(store.StoreGroup(group));
  VXMetabase::STag make = TagStoreTag();
  VXMetabase::STag model = TagStoreTag();
  model.id = u"272";
  model.tag = u"Model";
  ASSERT_TRUE(store.StoreTag(group.oid, make));
  ASSERT_TRUE(store.StoreTag(group.oid, model));
  CString sql;
  // The values are inserted with plain SQL, one for each of the two tags and both for file oid 1,
  // so that no file has to be read for this test.
  sql.Format(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (1,%u,'Canon','',NULL,0),"
      u"(1,%u,'EOS','',NULL,0)",
      make.oid, model.oid);
  ASSERT_EQ(db.Engine().DB().Execute(sql), 0);
  std::vector<UINT> withData;
  ASSERT_TRUE(store.GetTagsWithData(withData));
  EXPECT_EQ(withData, (std::vector<UINT>{make.oid, model.oid}));

  EXPECT_TRUE(store.DeleteTag(make.oid));
  // The vector still holds both oids from the first call. Expecting one afterwards shows that
  // GetTagsWithData replaces the content and does not append to it.
  ASSERT_TRUE(store.GetTagsWithData(withData));
  EXPECT_EQ(withData, (std::vector<UINT>{model.oid}));
  // The two names left are the English and the German one of the second tag.
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_name"), 2);

  // Deleting the group has to reach two levels down: to its tags, and from there to the values
  // that files have for them.
  EXPECT_TRUE(store.DeleteGroup(group.oid));
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), 0);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_data"), 0);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_group_etg"), 0);
}

// The group has names in en and es, the tag in en, de, es and zh_cn. The two lists differ on
// purpose, so that a lookup in the wrong one shows up.
TEST(MetabaseTagStore, LanguageIdsMapOntoTheLanguagesOfStoredNames) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  VXMetabase::STagGroup group = TagStoreGroup(u"Exif::Main");
  group.names = {VXLangString(u"en", u"Exif"), VXLangString(u"es", u"Exif")};
  ASSERT_TRUE(store.StoreGroup(group));
  VXMetabase::STag tag = TagStoreTag();
  tag.names = {VXLangString(u"en", u"Make"), VXLangString(u"de", u"Hersteller"), VXLangString(u"es", u"Marca"),
               VXLangString(u"zh_cn", u"x")};
  ASSERT_TRUE(store.StoreTag(group.oid, tag));

  struct Case {
    const char16_t* id;
    VXMetabase::EMapLangType kind;
    const char16_t* expected;
  };
  const auto tags = VXMetabase::eMapLangTagNames;
  const auto groups = VXMetabase::eMapLangGroupNames;
  // The whole id is matched first, ignoring case, and then the part before the separator: zh_CN
  // gives zh_cn, de-CH gives de, es_MX gives es. x-Default stands for English. A language without
  // names gives an empty string, as fr does and de-CH does for groups. The kind 7 is neither of
  // the two lists, and the id comes back merely in lower case.
  for (const Case c : {Case{u"EN-US", tags, u"en"}, Case{u" x-Default ", tags, u"en"}, Case{u"de-CH", tags, u"de"},
                       Case{u"es_MX", tags, u"es"}, Case{u"fr", tags, u""}, Case{u"zh_CN", tags, u"zh_cn"},
                       Case{u"de-CH", groups, u""}, Case{u"es-ES", groups, u"es"}, Case{u"-de", tags, u""},
                       Case{u"Fr-CA", static_cast<VXMetabase::EMapLangType>(7), u"fr-ca"}})
    EXPECT_EQ(store.MapLangID(c.id, c.kind), CString(c.expected)) << plat::ToUtf8(c.id);

  // Both lists come back sorted. The same vector serves for both calls, so the second must clear
  // what the first put in.
  std::vector<CString> languages;
  store.GetTagNameLanguages(languages);
  EXPECT_EQ(languages, (std::vector<CString>{u"de", u"en", u"es", u"zh_cn"}));
  store.GetGroupNameLanguages(languages);
  EXPECT_EQ(languages, (std::vector<CString>{u"en", u"es"}));

  // The lists are kept until the store opens again.
  tag.names.emplace_back(u"fr", u"Fabricant");
  ASSERT_TRUE(store.StoreTag(group.oid, tag));
  // The French name is in md_tag_name by now, but the answer still comes from the list read before
  // it was stored.
  EXPECT_EQ(store.MapLangID(u"fr", tags), CString());
}

}  // namespace
