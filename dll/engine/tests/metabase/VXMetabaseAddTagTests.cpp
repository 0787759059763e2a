// Tags the tool reports that the tables lack: added with their group, and
// nothing left in the maps of what a failed store rolled back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"

namespace {

// Every tag id in the store's groups is a row of md_tag with that group's id.
void AddTagExpectMapsMatchTable(metabasetest::StoreDatabase& db, VXMetabase& store) {
  for (const auto& [id, group] : store.Groups()) {
    for (const auto& [key, tag] : group.tags) {
      CString sql;
      sql.Format(u"SELECT count(*) FROM md_tag WHERE oid=%u AND id='%s'", tag->oid, tag->id.GetString());
      EXPECT_EQ(metabasetest::Number(db.Path(), sql.GetString()), 1) << plat::ToUtf8(key.GetString());
    }
  }
}

TEST(VXMetabaseAddTag, AReportedTagOfAnUnknownGroupIsAddedOnce) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.AddTag(u"MakerNotes::Odd", u"0x0001", u"OddTag", 0));
  const UINT oid = store.GetOid(u"MakerNotes::Odd\\0x0001\\OddTag\\0");
  ASSERT_NE(oid, 0u);
  VXMetabase::STag tag;
  VXMetabase::STagGroup group;
  ASSERT_TRUE(store.GetTag(oid, tag, &group, false));
  EXPECT_EQ(group.src, 1u);
  EXPECT_NE(group.oid, 0u);
  EXPECT_EQ(tag.flags, 0x4u);
  EXPECT_EQ(tag.dtype, 2u);
  EXPECT_EQ(tag.ntype, CString(u"string"));

  ASSERT_TRUE(store.AddTag(u"MakerNotes::Odd", u"0x0001", u"OddTag", 0));
  EXPECT_EQ(store.Groups().at(u"MakerNotes::Odd").tags.size(), 1u);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), 1);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_group"), 1);
  AddTagExpectMapsMatchTable(db, store);
}

TEST(VXMetabaseAddTag, AFailedTagInsertLeavesTheMapsAsTheyWere) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.AddTag(u"G1", u"1", u"First", 0));
  ASSERT_EQ(db.Engine().DB().Execute(
                u"CREATE TRIGGER addtag_refuse BEFORE INSERT ON md_tag WHEN NEW.id='2' BEGIN SELECT RAISE(ABORT,'refused'); END"),
            0);
  // A new group and an existing one: neither keeps the refused tag.
  EXPECT_FALSE(store.AddTag(u"G2", u"2", u"Second", 0));
  EXPECT_FALSE(store.AddTag(u"G1", u"2", u"Second", 0));
  EXPECT_EQ(store.Groups().count(u"G2"), 0u);
  EXPECT_EQ(store.Groups().at(u"G1").tags.size(), 1u);
  EXPECT_EQ(store.GetOid(u"G1\\2\\Second\\0"), 0u);
  ASSERT_EQ(db.Engine().DB().Execute(u"DROP TRIGGER addtag_refuse"), 0);

  // The next tags get ids of their own rows.
  ASSERT_TRUE(store.AddTag(u"G2", u"3", u"Third", 0));
  ASSERT_TRUE(store.AddTag(u"G1", u"4", u"Fourth", 0));
  const UINT first = store.GetOid(u"G1\\1\\First\\0");
  const UINT third = store.GetOid(u"G2\\3\\Third\\0");
  const UINT fourth = store.GetOid(u"G1\\4\\Fourth\\0");
  EXPECT_NE(first, third);
  EXPECT_NE(third, fourth);
  EXPECT_NE(first, fourth);
  AddTagExpectMapsMatchTable(db, store);
}

// The import's transaction around AddTag's own decides: what it rolls back
// leaves the maps, what it commits stays (also past later rollbacks).
TEST(VXMetabaseAddTag, ATransactionAroundAddTagDecidesWhatTheMapsKeep) {
  enum class OuterEnd { Commit, Rollback, EndedOpen };
  struct Case {
    const char* name;
    OuterEnd end;
    bool kept;
  };
  const Case cases[] = {{"committed", OuterEnd::Commit, true},
                        {"rolled back", OuterEnd::Rollback, false},
                        {"ended without commit", OuterEnd::EndedOpen, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    metabasetest::StoreDatabase db;
    VXMetabase& store = db.Create();
    CRKSQLite& sql = db.Engine().DB();
    ASSERT_TRUE(store.AddTag(u"G1", u"1", u"First", 0));
    {
      CSQLiteTransaction outer(&sql, false, u"import", __LINE__);
      ASSERT_TRUE(outer.BeginTrans());
      // A new group with two tags, and a tag of a known group.
      ASSERT_TRUE(store.AddTag(u"G2", u"2", u"Second", 0));
      ASSERT_TRUE(store.AddTag(u"G2", u"3", u"Third", 0));
      ASSERT_TRUE(store.AddTag(u"G1", u"4", u"Fourth", 0));
      EXPECT_NE(store.GetOid(u"G2\\2\\Second\\0"), 0u);
      if (c.end == OuterEnd::Commit) {
        EXPECT_TRUE(outer.Commit());
      } else if (c.end == OuterEnd::Rollback) {
        EXPECT_TRUE(outer.Rollback());
      }
    }
    // A later rollback on the same thread leaves what was kept alone.
    {
      CSQLiteTransaction later(&sql, false, u"later", __LINE__);
      ASSERT_TRUE(later.BeginTrans());
      ASSERT_EQ(sql.Execute(u"UPDATE md_tag SET cnt = 1"), 0);
    }
    EXPECT_EQ(store.Groups().count(u"G2"), c.kept ? 1u : 0u);
    EXPECT_EQ(store.Groups().at(u"G1").tags.size(), c.kept ? 2u : 1u);
    for (const char16_t* key : {u"G2\\2\\Second\\0", u"G2\\3\\Third\\0", u"G1\\4\\Fourth\\0"})
      EXPECT_EQ(store.GetOid(key) != 0, c.kept) << plat::ToUtf8(key);
    AddTagExpectMapsMatchTable(db, store);

    // SQLite hands the rolled-back ids out again: to these tags alone.
    ASSERT_TRUE(store.AddTag(u"G3", u"5", u"Fifth", 0));
    ASSERT_TRUE(store.AddTag(u"G1", u"6", u"Sixth", 0));
    std::vector<UINT> oids;
    for (const auto& [id, group] : store.Groups())
      for (const auto& [key, tag] : group.tags) oids.push_back(tag->oid);
    std::sort(oids.begin(), oids.end());
    EXPECT_EQ(std::adjacent_find(oids.begin(), oids.end()), oids.end());
    EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), static_cast<__int64>(oids.size()));
    AddTagExpectMapsMatchTable(db, store);
  }
}

// A database opened for reading only takes no new tag: AddTag fails and
// neither the maps nor the tables change.
TEST(VXMetabaseAddTag, OnAReadOnlyDatabaseNothingIsAdded) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.AddTag(u"G1", u"1", u"First", 0));
  // The store keeps its tables; the connection under it can only read now.
  ASSERT_EQ(db.Engine().DB().Open(db.Path().c_str(), 1, true, true, true, 10), 0);
  ASSERT_TRUE(db.Engine().IsReadOnly());
  struct Case {
    const char16_t* group;
    const char16_t* id;
  };
  for (const Case& c : {Case{u"G1", u"2"}, Case{u"G2", u"3"}}) {
    SCOPED_TRACE(plat::ToUtf8(c.group));
    EXPECT_FALSE(store.AddTag(c.group, c.id, u"Refused", 0));
    EXPECT_EQ(store.Groups().size(), 1u);
    EXPECT_EQ(store.Groups().at(u"G1").tags.size(), 1u);
    CString key;
    key.Format(u"%s\\%s\\Refused\\0", c.group, c.id);
    EXPECT_EQ(store.GetOid(key), 0u);
  }
  EXPECT_NE(store.GetOid(u"G1\\1\\First\\0"), 0u);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), 1);
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag_group"), 1);
}

}  // namespace
