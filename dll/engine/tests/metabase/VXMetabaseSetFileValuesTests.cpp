// Storing value sets on a real catalogue and store, checked through a second
// connection: rows by language and by LIST value with their write-back rows,
// a re-import that keeps edits, the stored flags of an import, the catalogue
// record's marks, the crop transform, the events, and a failed statement in
// the middle of a store rolling the whole store back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKFileTransform5.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

using Rows = std::vector<std::string>;
using namespace sfvtest;

constexpr UINT kUpdate = VXMetabase::eValueUpdate;
constexpr UINT kDelete = VXMetabase::eValueDelete;

TEST(MetabaseSetFileValues, ReplacesRowsByLanguageAndListValueWithOneWriteBackRowEach) {
  SFVDatabase db;
  db.PutRow(1, kTitle, u"Hello", u"en");
  db.PutRow(1, kTitle, u"Hallo", u"de");
  db.PutRow(1, kHeadline, u"Old en", u"en");
  db.PutRow(1, kHeadline, u"Old de", u"de");
  for (const char16_t* keyword : {u"Bird", u"Cat", u"Dog", u"Fish"}) db.PutRow(1, kIPTCKeywords, keyword);

  // A multilang tag loses only the row of the value's language; another tag every row.
  CTagValues edit = db.Set({V(kTitle, u"Servus", kUpdate, u"de"), V(kHeadline, u"New", kUpdate, u"de")});
  ASSERT_TRUE(db.Store().SetFileValues(1, edit, 8, 0));
  EXPECT_EQ(db.Rows(1), (Rows{"5|Bird|~|~|0", "5|Cat|~|~|0", "5|Dog|~|~|0", "5|Fish|~|~|0", "7|Hello|~|en|0",
                              "7|Servus|~|de|2", "8|New|~|~|2"}));
  EXPECT_TRUE(db.WBRows(1).empty());

  // One deleted keyword: exactly its row, and one write-back row for the tag.
  CTagValues one = db.Set({V(kIPTCKeywords, u"Cat", kDelete)});
  ASSERT_TRUE(db.Store().SetFileValues(1, one, 8, 0));
  EXPECT_EQ(db.Rows(1).front(), "5|Bird|~|~|0");
  EXPECT_EQ(db.Rows(1).size(), 6u);
  EXPECT_EQ(db.WBRows(1), Rows{"5|~|0"});

  // Two of the same language still give one row.
  CTagValues two = db.Set({V(kIPTCKeywords, u"Bird", kDelete), V(kIPTCKeywords, u"Fish", kDelete)});
  ASSERT_TRUE(db.Store().SetFileValues(1, two, 8, 0));
  EXPECT_EQ(db.Rows(1), (Rows{"5|Dog|~|~|0", "7|Hello|~|en|0", "7|Servus|~|de|2", "8|New|~|~|2"}));
  EXPECT_EQ(db.WBRows(1), Rows{"5|~|0"});
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(1, u"en"));

  // An emptied tag goes with its write-back rows.
  CTagValues emptied = db.Set();
  emptied.SetWriteFlag(kIPTCKeywords, 0, nullptr);
  ASSERT_TRUE(db.Store().SetFileValues(1, emptied, 8, 0));
  EXPECT_EQ(db.Rows(1).front(), "7|Hello|~|en|0");
  EXPECT_TRUE(db.WBRows(1).empty());
}

TEST(MetabaseSetFileValues, RawTextAndLanguageAreStoredOrNull) {
  SFVDatabase db;
  CTagValues values = db.Set({metabasetest::Value(kTitle, u"", u"No language", kUpdate),
                              metabasetest::Value(kTitle, u"fr", u"Bonjour", kUpdate, u"raw fr"),
                              metabasetest::Value(kMake, u"en", u"Canon", kUpdate, u"Canon raw")});
  ASSERT_TRUE(db.Store().SetFileValues(2, values, 8, 0));
  EXPECT_EQ(db.Rows(2), (Rows{"7|Bonjour|raw fr|fr|2", "7|No language|~|~|2", "28|Canon|Canon raw|~|2"}));
}

TEST(MetabaseSetFileValues, AnImportKeepsPendingEditsAndStoresMergedKeywordsPending) {
  SFVDatabase db;
  db.PutRow(1, kHeadline, u"Edited", nullptr, 2);
  db.PutRow(1, kRating, u"3");
  db.PutRow(1, kMake, u"Old make");
  CTagValues file = db.Set({V(kHeadline, u"From file"), V(kMake, u"Canon"), V(kIPTCKeywords, u"Dog")});
  ASSERT_TRUE(db.Store().SetFileValues(1, file, 0x11, 0));
  // The edit survives; the file's values replace the rest with flags 0.
  EXPECT_EQ(db.Rows(1), (Rows{"5|Dog|~|~|0", "8|Edited|~|~|2", "28|Canon|~|~|0"}));
  EXPECT_FALSE(db.Record(1).GetPendingMetadata());

  // Option 181 keeps the stored rating too; a merged keyword is pending.
  ASSERT_TRUE(db.Engine().VXPGetProperty(181));
  db.Engine().VXPGetProperty(181)->SetBool(true);
  db.PutRow(2, kRating, u"4");
  CTagValues merged = db.Set({V(kMake, u"Nikon", kUpdate), V(kKeywords, u"Animals|Dog", kUpdate | 0x8000)});
  ASSERT_TRUE(db.Store().SetFileValues(2, merged, 0x11, 0));
  EXPECT_EQ(db.Rows(2), (Rows{"2|4|~|~|0", "4|Animals|Dog|~|~|2", "28|Nikon|~|~|0"}));
  EXPECT_TRUE(db.Record(2).GetPendingMetadata());
  EXPECT_TRUE(db.Store().NeedsWriteBackFile(2, u"en"));
  EXPECT_TRUE(db.WBRows(2).empty());
}

TEST(MetabaseSetFileValues, TheCatalogueRecordFollowsDatesErrorsAndGPS) {
  SFVDatabase db;
  CTagValues dated = db.Set({V(kDateCreated, u"2020:05:06 07:08:09", kUpdate), V(kError, u"Bad file", kUpdate),
                             metabasetest::Value(kLatitude, u"", u"48.5", kUpdate, u"48.5"),
                             metabasetest::Value(kLongitude, u"", u"9.25", kUpdate, u"9.25")});
  ASSERT_TRUE(db.Store().SetFileValues(1, dated, 8, 0));
  CRKCatFile5 record = db.Record(1);
  EXPECT_TRUE(record.Properties().StateFlags & CRKCatFile5::eStateDateTime);
  EXPECT_EQ(COleDateTime(record.Properties().DateTime), COleDateTime(2020, 5, 6, 7, 8, 9));
  EXPECT_TRUE(record.GetFailedMDRead());
  EXPECT_TRUE(record.GetGPSData());
  // Option 230 filled CreateDate from the same date.
  EXPECT_EQ(db.Rows(1), (Rows{"1|Bad file|~|~|2", "9|2020:05:06 07:08:09|~|~|2", "10|2020:05:06 07:08:09|~|~|2",
                              "11|48.5|48.5|~|2", "12|9.25|9.25|~|2"}));

  // A set without the error text, the dates or GPS clears the marks; the
  // date falls back on the file's time.
  record.SetWriteBackError(true);
  db.PutRecord(record);
  CTagValues plain = db.Set({V(kHeadline, u"Plain", kUpdate)});
  plain.SetWriteFlag(kDateCreated, 1, nullptr);
  plain.SetWriteFlag(kCreateDate, 1, nullptr);
  plain.SetWriteFlag(kLatitude, 1, nullptr);
  ASSERT_TRUE(db.Store().SetFileValues(1, plain, 8, 0));
  record = db.Record(1);
  EXPECT_FALSE(record.Properties().StateFlags & CRKCatFile5::eStateDateTime);
  EXPECT_FALSE(record.GetFailedMDRead());
  EXPECT_FALSE(record.GetGPSData());
  EXPECT_FALSE(record.GetWriteBackError());
}

// An edit hands over only the tags it changed: the file keeps the date
// and the position of all its values, whatever file time the disk has,
// until the edit changes the date itself.
TEST(MetabaseSetFileValues, AnEditOfOtherTagsKeepsTheFilesDateAndPosition) {
  SFVDatabase db;
  CTagValues file = db.Set({V(kDateCreated, u"2024:06:01 10:00:00", kUpdate),
                            V(kCreateDate, u"2024:06:01 10:00:00", kUpdate),
                            metabasetest::Value(kLatitude, u"", u"48.5", kUpdate, u"48.5"),
                            metabasetest::Value(kLongitude, u"", u"9.25", kUpdate, u"9.25")});
  ASSERT_TRUE(db.Store().SetFileValues(1, file, 0x10, 0));
  ASSERT_EQ(COleDateTime(db.Record(1).Properties().DateTime), COleDateTime(2024, 6, 1, 10, 0, 0));
  struct Case {
    const char* what;
    CTagValues edit;
  };
  const Case cases[] = {
      {"keywords", db.Set({V(kIPTCKeywords, u"beach", kUpdate), V(kIPTCKeywords, u"sunset", kUpdate)})},
      {"a headline", db.Set({V(kHeadline, u"At the sea", kUpdate)})},
      {"a keyword taken away", db.Set({V(kIPTCKeywords, u"beach", kDelete)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTagValues edit = c.edit;
    ASSERT_TRUE(db.Store().SetFileValues(1, edit, 12, 0));
    const CRKCatFile5 record = db.Record(1);
    EXPECT_TRUE(record.Properties().StateFlags & CRKCatFile5::eStateDateTime);
    EXPECT_EQ(COleDateTime(record.Properties().DateTime), COleDateTime(2024, 6, 1, 10, 0, 0));
    EXPECT_TRUE(record.GetGPSData());
  }
  // An edit of the date moves the file to it.
  CTagValues redated = db.Set({V(kDateCreated, u"2023:12:24 18:30:00", kUpdate)});
  ASSERT_TRUE(db.Store().SetFileValues(1, redated, 12, 0));
  EXPECT_EQ(COleDateTime(db.Record(1).Properties().DateTime), COleDateTime(2023, 12, 24, 18, 30, 0));
  EXPECT_TRUE(db.Record(1).GetGPSData());
}

TEST(MetabaseSetFileValues, CropDataBecomesTheCropTransformUnlessApplied) {
  SFVDatabase db;
  SVXPIMetadataInfo::SOptions options;
  options.User |= SVXPIMetadataInfo::UFApplyXMPCrop;
  db.Engine().SetMDOptionsForTesting({{u".JPG", options}});
  CTagValues crop = db.Set({V(kHasCrop, u"True"), V(kCropLeft, u"0.1"), V(kCropTop, u"0.2"), V(kCropRight, u"0.7"),
                            V(kCropBottom, u"0.8"), V(kCropAngle, u"2.5"), metabasetest::Value(kCropUnit, u"", u"1", 0, u"1")});
  ASSERT_TRUE(db.Store().SetFileValues(1, crop, 8, 0));
  CRKFileTransform5 transforms;
  ASSERT_EQ(db.Engine().GetFileTransforms(1, &transforms), 10001u);
  CRKFileTransform5::TransformList::iterator step;
  ASSERT_TRUE(transforms.GetCrop(step));
  EXPECT_FLOAT_EQ(step->m_fX1, 0.1f);
  EXPECT_FLOAT_EQ(step->m_fY1, 0.2f);
  EXPECT_FLOAT_EQ(step->m_fX2, 0.7f);
  EXPECT_FLOAT_EQ(step->m_fY2, 0.8f);
  EXPECT_FLOAT_EQ(step->m_fAngle, 2.5f);
  EXPECT_EQ(step->m_nUnit, 1);
  EXPECT_EQ(step->m_nFlags, 2u);

  CTagValues applied = db.Set({V(kHasCrop, u"True", kUpdate), V(kApplied, u"True", kUpdate)});
  ASSERT_TRUE(db.Store().SetFileValues(1, applied, 8, 0));
  CRKFileTransform5 after;
  db.Engine().GetFileTransforms(1, &after);
  EXPECT_FALSE(after.GetCrop(step));
}

TEST(MetabaseSetFileValues, RaisesTheBusyAndTheStoredEventsWithTheOriginator) {
  SFVDatabase db;
  CTagValues values = db.Set({V(kHeadline, u"x", kUpdate)});
  ASSERT_TRUE(db.Store().SetFileValues(3, values, 8, 4242));
  const std::vector<catalogtest::SeenEvent> busy = db.Events(110);
  ASSERT_FALSE(busy.empty());
  EXPECT_EQ(busy.front(), (catalogtest::SeenEvent{110, 0, 0, 0}));
  const std::vector<catalogtest::SeenEvent> all = db.Events(10000);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), (catalogtest::SeenEvent{10000, 600, 3, 4242}));
}

// Any failed statement fails the store: nothing of it stays, and the file's
// cached values are dropped. Each case arms a trigger that makes one delete
// fail and follows it with an insert of the same tag that would succeed.
TEST(MetabaseSetFileValues, AFailedStatementRollsTheWholeStoreBack) {
  constexpr const char16_t* kSubjectDelete =
      u"CREATE TRIGGER sfv_fail BEFORE DELETE ON md_tag_data WHEN old.tag_oid = 6 BEGIN SELECT RAISE(ABORT,'no'); END";
  struct Case {
    const char* name;
    const char16_t* trigger;
    UINT flags;
    UINT subjectWriteFlag;
    std::vector<STagValue> subject;
  };
  const Case cases[] = {
      {"a replace whose delete fails", kSubjectDelete, 0x48, 4, {V(kSubject, u"Cat", kUpdate)}},
      {"a LIST delete before an insert", kSubjectDelete, 0x48, 0, {V(kSubject, u"Dog", kDelete), V(kSubject, u"Cat", kUpdate)}},
      {"replace all whose first delete fails",
       u"CREATE TRIGGER sfv_fail BEFORE DELETE ON md_tag_data BEGIN SELECT RAISE(ABORT,'no'); END", 9, 0,
       {V(kSubject, u"Cat", kUpdate)}},
      {"replace all whose second delete fails",
       u"CREATE TRIGGER sfv_fail BEFORE DELETE ON md_tag_data_wb BEGIN SELECT RAISE(ABORT,'no'); END", 9, 0,
       {V(kSubject, u"Cat", kUpdate)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SFVDatabase db;
    db.PutRow(1, kLabel, u"Red");
    db.PutRow(1, kSubject, u"Dog");
    db.PutRow(1, kHeadline, u"Old");
    ASSERT_EQ(db.DB().Execute(u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (1,3,NULL,0)"), 0);
    ASSERT_EQ(db.DB().Execute(c.trigger), 0);
    const Rows before = db.Rows(1);
    CTagValues cached(&db.Store());
    ASSERT_TRUE(db.Store().GetFileValues(1, cached, nullptr, nullptr, false));
    ASSERT_TRUE(db.Store().ValueCacheTest(1));

    CTagValues values = db.Set({V(kLabel, u"Blue", kUpdate), V(kHeadline, u"New", kUpdate)});
    for (const STagValue& v : c.subject) values.AddValue(v, false, false);
    if (c.subjectWriteFlag) values.SetWriteFlag(kSubject, c.subjectWriteFlag, nullptr);
    EXPECT_FALSE(db.Store().SetFileValues(1, values, c.flags, 0));
    EXPECT_EQ(db.Rows(1), before);
    EXPECT_EQ(db.WBRows(1), Rows{"3|~|0"});
    EXPECT_FALSE(db.Store().ValueCacheTest(1));
    for (const catalogtest::SeenEvent& e : db.Events(10000)) EXPECT_NE(e.code, 600u);
  }
}

TEST(MetabaseSetFileValues, ComparesMapsAndTellsStoredKinds) {
  SFVDatabase db;
  std::map<UINT, CTagValues> a, b;
  a.emplace(1, db.Set({V(kMake, u"Canon")}));
  b.emplace(1, db.Set({V(kMake, u"Canon")}));
  EXPECT_TRUE(VXMetabase::Equal(a, b, false));
  b.emplace(2, db.Set());
  EXPECT_FALSE(VXMetabase::Equal(a, b, false));
  a.emplace(3, db.Set());
  EXPECT_TRUE(VXMetabase::Equal(a, b, false));  // files only one map holds are not compared
  b.at(1) = db.Set({V(kMake, u"Nikon")});
  EXPECT_FALSE(VXMetabase::Equal(a, b, false));

  CBitVector iptc, gps;
  iptc.Set(kIPTCVersion, 32);
  iptc.Set(kIPTCKeywords, 32);
  gps.Set(kLatitude, 32);
  db.Store().SetCategorySetForTesting(VXMetabase::eCatIPTC, iptc);
  db.Store().SetCategorySetForTesting(VXMetabase::eCatGPS, gps);
  db.PutRow(1, kIPTCKeywords, u"Dog");
  db.PutRow(2, kIPTCKeywords, u"Dog");
  db.PutRow(2, kIPTCVersion, u"4");
  db.PutRow(2, kLatitude, u"1.5");
  EXPECT_FALSE(db.Store().HasIPTC(1));  // keywords without the record version
  EXPECT_TRUE(db.Store().HasIPTC(2));
  EXPECT_FALSE(db.Store().HasGPS(1));
  EXPECT_TRUE(db.Store().HasGPS(2));
  EXPECT_FALSE(db.Store().HasEXIF(2));
  EXPECT_FALSE(db.Store().HasIPTC(3));
}

}  // namespace
