#pragma once
// A catalogue of a few files in a folder of the test, a metadata store on
// the same database with the standard tags the writers read (under their
// standard keys, so the slots are filled as a load fills them), an event
// queue that keeps what it is given, and readers of the stored rows through
// a connection of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace sfvtest {

using metabasetest::CTagValues;
using metabasetest::STagValue;
using metabasetest::Utf8;

// A tag of the tests: its id, its standard key's parts and its flags
// (0x2 LIST, 0x8000 multilang).
struct TagSpec {
  UINT oid;
  const char16_t* group;
  const char16_t* id;
  const char16_t* name;
  UINT flags;
};

enum : UINT {
  kError = 1, kRating, kLabel, kKeywords, kIPTCKeywords, kSubject, kTitle, kHeadline, kDateCreated, kCreateDate,
  kLatitude, kLongitude, kAltitude, kCropAngle, kCropBottom, kCropHeight, kCropLeft, kCropRight, kCropTop, kCropUnit,
  kCropWidth, kHasCrop, kApplied, kDateTimeOriginal, kSupplemental, kPDFKeywords, kIPTCVersion, kMake, kModifyDate,
  kQTCreateDate, kCompositeDTO, kCreateDateExif,
};

inline const std::vector<TagSpec>& Tags() {
  static const std::vector<TagSpec> tags = {
      {kError, u"Extra", u"Error", u"Error", 0},
      {kRating, u"XMP::xmp", u"Rating", u"Rating", 0},
      {kLabel, u"XMP::xmp", u"Label", u"Label", 0},
      {kKeywords, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject", 0x2},
      {kIPTCKeywords, u"IPTC::ApplicationRecord", u"25", u"Keywords", 0x2},
      {kSubject, u"XMP::dc", u"subject", u"Subject", 0x2},
      {kTitle, u"XMP::dc", u"title", u"Title", 0x8000},
      {kHeadline, u"XMP::photoshop", u"Headline", u"Headline", 0},
      {kDateCreated, u"XMP::photoshop", u"DateCreated", u"DateCreated", 0},
      {kCreateDate, u"XMP::xmp", u"CreateDate", u"CreateDate", 0},
      {kLatitude, u"XMP::exif", u"GPSLatitude", u"GPSLatitude", 0},
      {kLongitude, u"XMP::exif", u"GPSLongitude", u"GPSLongitude", 0},
      {kAltitude, u"XMP::exif", u"GPSAltitude", u"GPSAltitude", 0},
      {kCropAngle, u"XMP::crs", u"CropAngle", u"CropAngle", 0},
      {kCropBottom, u"XMP::crs", u"CropBottom", u"CropBottom", 0},
      {kCropHeight, u"XMP::crs", u"CropHeight", u"CropHeight", 0},
      {kCropLeft, u"XMP::crs", u"CropLeft", u"CropLeft", 0},
      {kCropRight, u"XMP::crs", u"CropRight", u"CropRight", 0},
      {kCropTop, u"XMP::crs", u"CropTop", u"CropTop", 0},
      {kCropUnit, u"XMP::crs", u"CropUnit", u"CropUnit", 0},
      {kCropWidth, u"XMP::crs", u"CropWidth", u"CropWidth", 0},
      {kHasCrop, u"XMP::crs", u"HasCrop", u"HasCrop", 0},
      {kApplied, u"XMP::crs", u"AlreadyApplied", u"AlreadyApplied", 0},
      {kDateTimeOriginal, u"Exif::Main", u"36867", u"DateTimeOriginal", 0},
      {kSupplemental, u"IPTC::ApplicationRecord", u"20", u"SupplementalCategories", 0x2},
      {kPDFKeywords, u"PDF::Info", u"Keywords", u"Keywords", 0x2},
      {kIPTCVersion, u"IPTC::ApplicationRecord", u"0", u"ApplicationRecordVersion", 0},
      {kMake, u"Exif::Main", u"271", u"Make", 0},
      {kModifyDate, u"XMP::xmp", u"ModifyDate", u"ModifyDate", 0},
      {kQTCreateDate, u"QuickTime::MovieHeader", u"1", u"CreateDate", 0},
      {kCompositeDTO, u"Composite", u"DateTimeOriginal", u"DateTimeOriginal", 0},
      {kCreateDateExif, u"Exif::Main", u"36868", u"CreateDate", 0},
  };
  return tags;
}

// md_tag rows (the value tables refer to them) and the same definitions in
// the store's maps, then the standard slots as a load fills them.
inline void PutTags(CRKEngine5& engine, const std::vector<TagSpec>& tags) {
  VXMetabase& store = engine.Metabase();
  std::vector<std::u16string> groupIds;
  for (const TagSpec& t : tags)
    if (std::find(groupIds.begin(), groupIds.end(), t.group) == groupIds.end()) groupIds.push_back(t.group);
  for (size_t g = 0; g < groupIds.size(); ++g) {
    const UINT groupOid = static_cast<UINT>(g + 1);
    CRKSQLite::CStatement group(&engine.DB());
    ASSERT_EQ(group.Prepare(u"INSERT INTO md_tag_group (oid, src, id) VALUES (?1, 1, ?2)"), 0);
    group.BindInt(1, groupOid);
    group.BindString(2, groupIds[g].c_str());
    ASSERT_EQ(group.Execute(), 0);
    VXMetabase::STagGroup entry;
    entry.oid = groupOid;
    entry.src = VXMetabase::STagGroup::eSourceET;
    entry.id = groupIds[g].c_str();
    for (const TagSpec& t : tags) {
      if (groupIds[g] != t.group) continue;
      CRKSQLite::CStatement row(&engine.DB());
      ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, "
                            u"flags) VALUES (?1, 0, ?2, ?3, ?4, 0, 2, 'string', 0, 1, ?5)"),
                0);
      row.BindInt(1, t.oid);
      row.BindInt(2, groupOid);
      row.BindString(3, t.id);
      row.BindString(4, t.name);
      row.BindInt(5, t.flags);
      ASSERT_EQ(row.Execute(), 0);
      auto tag = metabasetest::MakeTag(t.oid, t.id, t.name, 0, t.flags);
      tag->groupId = entry.id;
      entry.tags[tag->Key(entry.id)] = tag;
    }
    store.AddGroupForTesting(entry);
  }
  store.PrepareStandardTagOids();
}

// One value without raw text.
inline STagValue V(UINT tag, const CString& text, UINT flags = 0, const CString& lang = {}) {
  return metabasetest::Value(tag, lang, text, flags);
}

// A catalogue of files (ids 1..n) in the test's folder "files", a store
// with the tags above, the event queue keeping every event.
class SFVDatabase {
 public:
  explicit SFVDatabase(std::vector<std::u16string> names = {u"a.jpg", u"b.jpg", u"c.jpg"},
                       const std::vector<TagSpec>& tags = Tags())
      : names_(std::move(names)) {
    CRKEngine5& engine = db_.CreateFile();
    std::filesystem::create_directories(db_.Folder().Posix("files"));
    for (const std::u16string& name : names_) db_.Folder().Write("files/" + plat::ToUtf8(name), "x");
    {
      testsupport::CatalogTables tables(engine.DB());
      CRKFolder5 folder(CRKURI(db_.Folder().Win(u"files") + u"\\", true), 1, 0);
      for (UINT id = 1; id <= names_.size(); ++id) {
        CRKCatFile5 file(CString(names_[id - 1].c_str()), id, 1);
        file.Properties().Format = 1;
        folder.InsertFileAt(folder.Files().size(), id);
        EXPECT_EQ(tables.Put(file), 0);
      }
      EXPECT_EQ(tables.Put(folder), 0);
      testsupport::PutSpecialGroups(tables);
      EXPECT_EQ(tables.PutHeader(1, static_cast<UINT>(names_.size()), 3), 0);
    }
    engine.Catalog().Open();
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine.Metabase().Create(&engine.DB(), u"en", u"en"));
    PutTags(engine, tags);
    db_.Queue().Forget();
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  VXMetabase& Store() { return Engine().Metabase(); }
  CRKSQLite& DB() { return Engine().DB(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  const testsupport::TestFolder& Folder() const { return db_.Folder(); }
  std::u16string FilePath(UINT id) const { return db_.Folder().Win(u"files\\" + names_[id - 1]); }

  CRKCatFile5 Record(UINT id) {
    CRKCatFile5 file;
    EXPECT_EQ(Engine().Catalog().LookupFile(id, file), 10001u) << id;
    return file;
  }
  void PutRecord(const CRKCatFile5& file) { ASSERT_EQ(Engine().Catalog().UpdateFile(file), 10001u); }

  // A fresh set of the store.
  CTagValues Set(std::initializer_list<STagValue> list = {}) {
    CTagValues values(&Store());
    for (const STagValue& v : list) values.AddValue(v, false, false);
    return values;
  }

  // Every row of the file in both tables as read by a second connection:
  // "tag|text|raw|lang|flags" (NULL as "~"), and "tag|lang|flags".
  std::vector<std::string> Rows(UINT file) {
    return Read(u"SELECT tag_oid || '|' || IFNULL(tdata,'~') || '|' || IFNULL(rdata,'~') || '|' || IFNULL(lang,'~') "
                u"|| '|' || flags FROM md_tag_data WHERE oid = " + Id(file) + u" ORDER BY tag_oid, tdata, lang");
  }
  std::vector<std::string> WBRows(UINT file) {
    return Read(u"SELECT tag_oid || '|' || IFNULL(lang,'~') || '|' || flags FROM md_tag_data_wb WHERE oid = " +
                    Id(file) + u" ORDER BY tag_oid, lang");
  }
  // A row written straight into md_tag_data.
  void PutRow(UINT file, UINT tag, const char16_t* text, const char16_t* lang = nullptr, UINT flags = 0) {
    CRKSQLite::CStatement row(&DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,NULL,?4,?5)"),
              0);
    row.BindInt(1, file);
    row.BindInt(2, tag);
    row.BindString(3, text);
    if (lang)
      row.BindString(4, lang);
    else
      row.BindNull(4);
    row.BindInt(5, flags);
    ASSERT_EQ(row.Execute(), 0);
  }
  std::vector<catalogtest::SeenEvent> Events(UINT group) {
    std::vector<catalogtest::SeenEvent> out;
    for (const catalogtest::SeenEvent& e : Queue().Seen())
      if (e.group == group) out.push_back(e);
    return out;
  }

 private:
  static std::u16string Id(UINT id) { return plat::FromUtf8(std::to_string(id)); }
  std::vector<std::string> Read(const std::u16string& sql) {
    std::vector<std::string> out;
    for (const std::u16string& row : metabasetest::Column(db_.Path(), sql.c_str())) out.push_back(plat::ToUtf8(row));
    return out;
  }

  catalogtest::CatalogDatabase db_;
  std::vector<std::u16string> names_;
};

}  // namespace sfvtest
