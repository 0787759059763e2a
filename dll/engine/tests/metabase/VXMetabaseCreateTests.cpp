// The store's tables on a real database file, its recorded items, the
// configuration file's date, and what closing keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "sq/VXSettingsStore.h"

namespace {

using namespace metabasetest;

// Pins the schema as SQLite reports it: tables, indexes, columns and foreign keys. Any change to
// the schema has to be repeated in these lists.
TEST(MetabaseCreate, LeavesExactlyTheTenTablesWithTheirIndexesAndForeignKeys) {
  MetabaseDatabase db;
  // A second Create drops what the first made, rows included.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'G')"), 0);
  ASSERT_TRUE(db.Store().Create(&db.DB(), u"en", u"en"));
  EXPECT_EQ(db.Count(u"SELECT COUNT(*) FROM md_tag_group"), 0);

  EXPECT_EQ(db.Column(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (std::vector<std::string>{"md_system", "md_tag", "md_tag_data", "md_tag_data_wb", "md_tag_desc",
                                      "md_tag_group", "md_tag_group_etg", "md_tag_group_name", "md_tag_name",
                                      "md_tag_value"}));
  // SQLite keeps no SQL text for indexes it creates itself for unique or primary key columns. The
  // condition on sql leaves those out, so only indexes made by a statement are listed.
  EXPECT_EQ(db.Column(u"SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                      u"ORDER BY name"),
            (std::vector<std::string>{
                "idx_md_system_sname md_system", "idx_md_tag_data_flags md_tag_data", "idx_md_tag_data_oid md_tag_data",
                "idx_md_tag_data_oid_tag_oid md_tag_data", "idx_md_tag_data_tag_oid md_tag_data",
                "idx_md_tag_data_wb_oid md_tag_data_wb", "idx_md_tag_desc_tag_oid md_tag_desc",
                "idx_md_tag_group_etg_group_oid md_tag_group_etg", "idx_md_tag_group_name_group_oid md_tag_group_name",
                "idx_md_tag_name_tag_oid md_tag_name", "idx_md_tag_tag md_tag", "idx_md_tag_value_tag_oid md_tag_value"}));
  // Columns are joined in table order. The order counts as well as the names, since INSERT
  // statements without a column list, like those further down, depend on it.
  EXPECT_EQ(db.Column(u"SELECT group_concat(name || ':' || type, ',') FROM pragma_table_info('md_tag')"),
            (std::vector<std::string>{"oid:INTEGER,class:INTEGER,group_oid:INTEGER,id:TEXT,tag:TEXT,idx:INTEGER,"
                                      "dtype:INTEGER,ntype:TEXT,cnt:INTEGER,repeat:INTEGER,flags:INTEGER"}));
  EXPECT_EQ(db.Column(u"SELECT group_concat(name || ':' || type, ',') FROM pragma_table_info('md_system')"),
            (std::vector<std::string>{"sname:TEXT,tvalue:TEXT,nvalue:NUMERIC"}));

  struct Keys {
    const char16_t* table;
    const char* keys;
  };
  // A key reads "column>table.column action". All of the foreign keys here cascade, so deleting a
  // group or a tag leaves no orphaned rows. An empty string stands for a table without foreign
  // keys.
  for (const Keys k : {Keys{u"md_system", ""}, Keys{u"md_tag_group", ""},
                       Keys{u"md_tag_group_name", "group_oid>md_tag_group.oid CASCADE"},
                       Keys{u"md_tag_group_etg", "group_oid>md_tag_group.oid CASCADE"},
                       Keys{u"md_tag", "group_oid>md_tag_group.oid CASCADE"},
                       Keys{u"md_tag_name", "tag_oid>md_tag.oid CASCADE"}, Keys{u"md_tag_desc", "tag_oid>md_tag.oid CASCADE"},
                       Keys{u"md_tag_value", "tag_oid>md_tag.oid CASCADE"}, Keys{u"md_tag_data", "tag_oid>md_tag.oid CASCADE"},
                       Keys{u"md_tag_data_wb", "tag_oid>md_tag.oid CASCADE"}}) {
    // group_concat over no rows yields NULL. IFNULL turns that into the empty string expected for
    // md_system and md_tag_group.
    const CString sql = CString(u"SELECT IFNULL(group_concat(\"from\" || '>' || \"table\" || '.' || \"to\" || ' ' || "
                                u"on_delete, ','), '') FROM pragma_foreign_key_list('") +
                        k.table + u"')";
    EXPECT_EQ(db.Column(sql.GetString()), (std::vector<std::string>{k.keys})) << Utf8(k.table);
  }
}

TEST(MetabaseCreate, DeletingATagRemovesItsNamesValueNamesAndDataAndAGroupItsTags) {
  MetabaseDatabase db;
  // One group with two tags. Tag 5 has a row in each of the five tables that refer to a tag, and
  // tag 6 has a name and a value to show that its rows are left alone.
  ASSERT_EQ(db.DB().Execute(
                u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'Exif::Main');"
                u"INSERT INTO md_tag_group_name VALUES (1, 'en', 'EXIF');"
                u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'EXIF');"
                u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                u"VALUES (5, 0, 1, '274', 'Orientation', 0, 101, 'int16u', 1, 1, 1), "
                u"(6, 0, 1, '271', 'Make', 0, 2, 'string', 0, 1, 1);"
                u"INSERT INTO md_tag_name VALUES (5, 'en', 'Orientation'), (6, 'en', 'Make');"
                u"INSERT INTO md_tag_desc VALUES (5, 'en', 'How the camera was held');"
                u"INSERT INTO md_tag_value VALUES (5, '1', 'en', 'Horizontal'), (5, '3', 'en', 'Rotate 180');"
                u"INSERT INTO md_tag_data VALUES (100, 5, 'Horizontal', '1', NULL, 1), (100, 6, 'Canon', 'Canon', NULL, 0);"
                u"INSERT INTO md_tag_data_wb VALUES (100, 5, NULL, 4);"),
            0);
  // SQLite carries out cascades only when foreign key enforcement is on for the connection, so
  // this also fails if the database is opened without it.
  ASSERT_EQ(db.DB().Execute(u"DELETE FROM md_tag WHERE oid = 5"), 0);
  for (const char16_t* table : {u"md_tag_name", u"md_tag_desc", u"md_tag_value", u"md_tag_data", u"md_tag_data_wb"}) {
    const CString sql = CString(u"SELECT COUNT(*) FROM ") + table + u" WHERE tag_oid = 5";
    EXPECT_EQ(db.Count(sql.GetString()), 0) << Utf8(table);
  }
  EXPECT_EQ(db.Count(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 6"), 1);
  // Goes through two levels: deleting the group removes tag 6, and removing the tag takes its name
  // and its value along. The tables that refer to the group directly are emptied too.
  ASSERT_EQ(db.DB().Execute(u"DELETE FROM md_tag_group WHERE oid = 1"), 0);
  for (const char16_t* sql : {u"SELECT COUNT(*) FROM md_tag", u"SELECT COUNT(*) FROM md_tag_name",
                              u"SELECT COUNT(*) FROM md_tag_data", u"SELECT COUNT(*) FROM md_tag_group_name",
                              u"SELECT COUNT(*) FROM md_tag_group_etg"})
    EXPECT_EQ(db.Count(sql), 0) << Utf8(sql);
}

TEST(MetabaseCreate, ValueNamesAreReadOnceAndMarkedLoadedAlsoWhenTheReadFails) {
  MetabaseDatabase db;
  // The value names are inserted out of order, key 3 before 1 and English before German. The row
  // of tag 6 must not turn up in the result for tag 5.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'Exif::IFD0');"
                            u"INSERT INTO md_tag (oid, group_oid, id, tag, idx) VALUES (5, 1, '274', 'Orientation', 0),"
                            u"(6, 1, '2', 'Y', 0), (7, 1, '1', 'X', 0);"
                            u"INSERT INTO md_tag_value VALUES (5, '3', 'en', 'Rotate 180'), (5, '1', 'en', 'Horizontal'),"
                            u"(5, '1', 'de', 'Waagrecht'), (6, '1', 'en', 'other tag');"),
            0);
  // Puts the definitions of tags 5 and 7 into memory without value names, so these have to come
  // from the table on demand.
  db.Store().AddGroupForTesting(MakeGroup(1, u"Exif::IFD0", {MakeTag(5, u"274", u"Orientation"), MakeTag(7, u"1", u"X")}));
  STag tag;
  // The last argument decides whether value names are read. With false the tag comes back without
  // them and is not marked as loaded.
  ASSERT_TRUE(db.Store().GetTag(5, tag, nullptr, false));
  EXPECT_FALSE(tag.valuesLoaded);
  EXPECT_TRUE(tag.valueNames.empty());
  ASSERT_TRUE(db.Store().GetTag(5, tag, nullptr, true));
  EXPECT_TRUE(tag.valuesLoaded);
  // Sorted by key and, within a key, by language, whatever the order of the rows.
  const STag::CValueNames expected{
      {u"1", {VXLangString(u"de", u"Waagrecht"), VXLangString(u"en", u"Horizontal")}},
      {u"3", {VXLangString(u"en", u"Rotate 180")}},
  };
  EXPECT_EQ(tag.valueNames, expected);

  // Kept in the shared definition and not read again.
  ASSERT_EQ(db.DB().Execute(u"DELETE FROM md_tag_value"), 0);
  // The table is empty by now, so the names can only come from memory. Looking the tag up by key
  // and not by oid reaches the same shared definition.
  ASSERT_TRUE(db.Store().GetTag(u"Exif::IFD0\\274\\Orientation\\0", tag, true));
  EXPECT_EQ(tag.valueNames, expected);
  // Works on a copy, so that GetTagValues can be forced to read again without changing the shared
  // definition.
  STag copy = tag;
  copy.valuesLoaded = false;
  copy.valueNames.clear();
  EXPECT_TRUE(db.Store().GetTagValues(copy));  // no rows: still a successful read
  EXPECT_TRUE(copy.valueNames.empty());

  // A read that fails marks the names loaded all the same.
  ASSERT_EQ(db.DB().Execute(u"DROP TABLE md_tag_value"), 0);
  STag failing = copy;
  failing.valuesLoaded = false;
  EXPECT_FALSE(db.Store().GetTagValues(failing));
  // Marking the names loaded after a failure keeps later lookups from repeating a read that cannot
  // succeed.
  EXPECT_TRUE(failing.valuesLoaded);
  // Has to run while md_tag_value is missing. Tag 7 has not been asked for before, and the check
  // at the end depends on what happens here.
  ASSERT_EQ(db.Store().GetOid(u"Exif::IFD0", u"1", u"X", 0), 7u);
  ASSERT_EQ(db.DB().Execute(u"CREATE TABLE md_tag_value (tag_oid INTEGER, tkey TEXT, lang TEXT, value TEXT);"
                            u"INSERT INTO md_tag_value VALUES (7, '1', 'en', 'late');"),
            0);
  // The table is back and has a row for tag 7, but the tag already counts as loaded, so "late" is
  // not picked up.
  ASSERT_TRUE(db.Store().GetTag(7, tag, nullptr, true));
  EXPECT_TRUE(tag.valuesLoaded);
  EXPECT_TRUE(tag.valueNames.empty());
}

TEST(MetabaseCreate, SystemInfoTakesTheRecordedItems) {
  MetabaseDatabase db;
  VXMetabase::SSystemInfo info;
  ASSERT_TRUE(db.Store().GetSystemInfo(info));
  // Without a recorded item the two configuration file dates are invalid, while the last import is
  // null. Code that tests these dates has to tell the two states apart.
  EXPECT_EQ(info.cfgFileDate.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(info.etConfigFileDate.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(info.lastImport.GetStatus(), COleDateTime::null);
  // Versions are stored in the text column and dates as day numbers in the numeric one. The item
  // "other" is unknown and must not disturb the rest.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO md_system VALUES ('etversion', '12.57', NULL), ('etfiledate', NULL, 45000.5),"
                            u"('lastimport', NULL, 45001.25), ('cfgfiledate', NULL, 45002), "
                            u"('etconfigfiledate', NULL, 45003.75), ('other', 'x', 1);"),
            0);
  ASSERT_TRUE(db.Store().GetSystemInfo(info));
  EXPECT_EQ(info.etVersion, CString(u"12.57"));
  struct Date {
    const COleDateTime& date;
    double value;
  };
  // Each item has a different number, so a date that ends up in the wrong field shows. The
  // fractions check that the time of day is kept: 45000.5 is noon.
  for (const Date d : {Date{info.etFileDate, 45000.5}, Date{info.lastImport, 45001.25}, Date{info.cfgFileDate, 45002},
                       Date{info.etConfigFileDate, 45003.75}}) {
    EXPECT_EQ(d.date.GetStatus(), COleDateTime::valid);
    EXPECT_DOUBLE_EQ(static_cast<DATE>(d.date), d.value);
  }
  ASSERT_EQ(db.DB().Execute(u"DROP TABLE md_system"), 0);
  // A missing table is reported as a failure and not as a set of empty items, although info still
  // holds the values read before.
  EXPECT_FALSE(db.Store().GetSystemInfo(info));
}

// A FILETIME some seconds into 2024 and the OLE date of it, to the tick.
constexpr ULONGLONG kConfigBaseTicks = 133485408000000000ULL;  // 2024-01-01 00:00:00 UTC
// A FILETIME counts steps of 100 ns, so a millisecond is 10000 of them. A negative offset wraps
// when cast to unsigned, and the addition wraps back: -300 ms gives the base minus 3000000 ticks.
// The result is then split into its low and high 32 bits.
FILETIME ConfigFileTime(LONGLONG offsetMs) {
  const ULONGLONG ticks = kConfigBaseTicks + static_cast<ULONGLONG>(offsetMs * 10000);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
}

TEST(MetabaseCreate, ConfigFileCountsAsModifiedBeyondHalfASecondOrWhenNeverApplied) {
  MetabaseDatabase db;
  const CString folder = CString(db.Folder().Win().c_str()) + u"\\";
  db.Engine().VXPGetProperty(10)->SetString(folder);
  const CString file = folder + u"rkmbcfg.xml";
  // Missing file: modified.
  EXPECT_TRUE(db.Store().ConfigFileModified());
  db.Folder().Write("rkmbcfg.xml", "<config/>");
  // Existing, never recorded: modified.
  EXPECT_TRUE(db.Store().ConfigFileModified());

  // Converts ticks to an OLE date: 864000000000 ticks make a day, and 109205 days lie between the
  // two starting points, 1601-01-01 and 1899-12-30. The base gives 154497 - 109205 = 45292.
  const double recorded = static_cast<double>(kConfigBaseTicks) / 864000000000.0 - 109205.0;
  CString insert;
  // Ten decimals of a day are about 9 microseconds, far finer than the half second being tested.
  insert.Format(u"INSERT INTO md_system VALUES ('cfgfiledate', NULL, %.10f)", recorded);
  ASSERT_EQ(db.DB().Execute(insert.GetString()), 0);
  struct Case {
    LONGLONG offsetMs;
    bool modified;
  };
  // 300 ms on either side stays within the tolerance and 600 ms goes beyond it. An older file
  // counts as modified just as a newer one does, so a restored earlier configuration is applied
  // too.
  for (const Case c : {Case{0, false}, Case{300, false}, Case{-300, false}, Case{600, true}, Case{-600, true},
                       Case{5000, true}}) {
    const FILETIME time = ConfigFileTime(c.offsetMs);
    // Sets the time of the existing file for each case; the recorded date stays the same, so only
    // the offset varies.
    ASSERT_TRUE(VXFileSystem::SetFileTime(file, time, time, time, false));
    EXPECT_EQ(db.Store().ConfigFileModified(), c.modified) << c.offsetMs << " ms";
  }
}

TEST(MetabaseCreate, CloseKeepsAValidWriteBackFileCacheInTheSettings) {
  MetabaseDatabase db;
  // Close writes the cache into these settings, so they have to be attached to the database before
  // the first call.
  ASSERT_TRUE(db.Engine().Settings()->Attach(&db.DB(), u"dbset"));
  // Fills a group, a cached tag oid and a pending file, so that the checks after Close can see
  // each of them cleared.
  db.Store().AddGroupForTesting(MakeGroup(1, u"G", {MakeTag(5, u"1", u"T")}));
  db.Store().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(3), 5);
  db.Store().AddKeywordGroupPendingFilesForTesting(9);

  // An invalid cache is not written.
  ASSERT_TRUE(db.Store().Close());
  EXPECT_FALSE(db.Engine().Settings()->Has(u"mb.cache.wbf"));
  EXPECT_TRUE(db.Store().Groups().empty());
  EXPECT_EQ(db.Store().GetTagOid(static_cast<VXMetabase::ETagCacheID>(3)), 0u);
  EXPECT_TRUE(db.Store().KeywordGroupPendingFilesForTesting().IsEmpty());
  EXPECT_TRUE(db.Store().GetTagKey(5).IsEmpty());

  // Setting the cache also makes it valid, which is what lets the next Close store it. The ids 3
  // and 70 are far enough apart not to fit into one 64-bit word.
  db.Store().SetWriteBackFileCacheForTesting(CBitVector(std::vector<UINT>{3, 70}));
  ASSERT_TRUE(db.Store().Close());
  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(db.Engine().Settings()->GetFile(u"mb.cache.wbf", &file));
  // Reading has to begin at the start of the stored data, wherever GetFile left the position.
  file.Rewind();
  CBitVector files;
  file >> files;
  std::vector<UINT> ids;
  files.Convert(ids);
  EXPECT_EQ(ids, (std::vector<UINT>{3, 70}));
  // Closing again writes nothing: the cache was emptied and marked invalid.
  ASSERT_TRUE(db.Engine().Settings()->Delete(u"mb.cache.wbf"));
  ASSERT_TRUE(db.Store().Close());
  EXPECT_FALSE(db.Engine().Settings()->Has(u"mb.cache.wbf"));
}

}  // namespace
