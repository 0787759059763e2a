// Tags the tool reports that the tables lack: added with their group, and
// nothing left in the maps of what a failed store rolled back.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
