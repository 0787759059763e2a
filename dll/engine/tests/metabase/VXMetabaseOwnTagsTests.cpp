// The program's own tags of files: written from the catalogue record only
// where they changed, and the folder tag of a moved folder's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXGUID.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace {

// Checks that a file's own tags in md_tag_data follow its catalogue record. The fixture builds a
// fresh store, catalogue and pair of image formats for a test, which then has the store write the
// tags and compares the table's rows as text. The store takes the values from the catalogue, so a
// record has to be changed there first and the tags written afterwards. Row ids tell a replaced
// row from one left alone, and reads through the store show that its cache gives out no old
// values.
constexpr UINT kOwnLtid = 101, kOwnName = 102, kOwnExt = 103, kOwnFormat = 104, kOwnFolder = 105;
const GUID kOwnTagsGuid = {0x1A2B3C4D, 0x5E6F, 0x7A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}};

// A store with the five own tags, a catalogue of folders Photos (files 1
// and 2) and Photos\Sub (file 3), and formats JPEG (class image) and PNG
// (class raster).
class OwnTags : public ::testing::Test {
 protected:
  // The order matters: the tag definitions come before their oids are looked up, the catalogue
  // tables are filled before the catalogue is opened, and the plug-ins are configured before the
  // manager starts.
  void SetUp() override {
    store_ = &db_.Create();
    // The same five tags go into the database here and into the store's memory below. Their oids,
    // 101 to 105, must agree with the constants above, because the tests find the rows by them.
    ASSERT_EQ(Engine().DB().Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (9, 2, 'Quelltar::Orvida');"
                                    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, "
                                    u"repeat, flags) VALUES (101, 4, 9, '100100', 'file.ltid', 0, 2, 'string', 0, 1, 0),"
                                    u"(102, 4, 9, '101100', 'file.name', 0, 2, 'string', 0, 1, 0),"
                                    u"(103, 4, 9, '101200', 'file.ext', 0, 2, 'string', 0, 1, 0),"
                                    u"(104, 4, 9, '101300', 'file.format', 0, 2, 'string', 0, 1, 0),"
                                    u"(105, 4, 9, '101400', 'file.foldername', 0, 2, 'string', 0, 1, 0);"),
              0);
    store_->AddGroupForTesting(metabasetest::MakeGroup(9, u"Quelltar::Orvida",
                                         {metabasetest::MakeTag(kOwnLtid, u"100100", u"file.ltid"), metabasetest::MakeTag(kOwnName, u"101100", u"file.name"),
                                          metabasetest::MakeTag(kOwnExt, u"101200", u"file.ext"),
                                          metabasetest::MakeTag(kOwnFormat, u"101300", u"file.format"),
                                          metabasetest::MakeTag(kOwnFolder, u"101400", u"file.foldername")}));
    store_->PrepareStandardTagOids();
    // Shows that the lookup by cache id reached the group added above; otherwise the folder rows
    // expected under 105 could not appear.
    ASSERT_EQ(store_->GetTagOid(static_cast<VXMetabase::ETagCacheID>(236)), kOwnFolder);

    photos_ = CString(files_.Win(u"Photos\\").c_str());
    sub_ = CString(files_.Win(u"Photos\\Sub\\").c_str());
    {
      // The scope ends the table writer's life before the catalogue is opened on what it wrote.
      testsupport::CatalogTables tables(Engine().DB());
      ASSERT_EQ(tables.PutHeader(2, 3, 3), 0);
      testsupport::PutSpecialGroups(tables);
      // Opening the catalogue makes Sub a child of Photos.
      CRKFolder5 photos = testsupport::CatalogFixtureFolder(1, CRKURI(photos_.GetString(), true).AsString().c_str(),
                                                            u"MEDIUM", u"1", {1, 2});
      CRKFolder5 sub = testsupport::CatalogFixtureFolder(2, CRKURI(sub_.GetString(), true).AsString().c_str(),
                                                         u"MEDIUM", u"1", {3});
      tables.Put(photos);
      tables.Put(sub);
      CRKCatFile5 photo(u"photo.jpg", 1, 1);
      // Only file 1 is given an id here, the one its 101 row is expected to show.
      photo.Properties().Ltid = kOwnTagsGuid;
      tables.Put(photo);
      tables.Put(CRKCatFile5(u"notes", 2, 1));
      tables.Put(CRKCatFile5(u"deep.png", 3, 2));
    }
    Engine().Catalog().Open();

    std::string png = vxpimgrtest::Format("PNG", 2, "", ".PNG");
    // The 13 characters are class="image" with its quotes. The text must be present, since replace
    // throws when find returns npos. With different classes the format tag tells the two apart:
    // image for a .jpg name, raster for a .png name.
    png.replace(png.find("class=\"image\""), 13, "class=\"raster\"");
    plugIns_.Configure(vxpimgrtest::Format("JPEG", 1, "", ".JPG") + png);
    ASSERT_TRUE(manager_.Startup(&plugIns_.log, plugIns_.Win(), nullptr));
    Engine().SetPlugInManager(&manager_);
  }
  // The engine outlives the manager, as db_ is declared first and so destroyed last. Detaching
  // here keeps the engine from holding a pointer to a destroyed manager.
  void TearDown() override { Engine().SetPlugInManager(nullptr); }

  CRKEngine5& Engine() { return db_.Engine(); }
  // "tag text|rdata|lang|flags" of the file's rows, by tag, read on a connection of its own.
  std::vector<std::u16string> Rows(UINT file) {
    // In SQL, joining text with NULL gives NULL, so IFNULL keeps a row readable when rdata or lang
    // is unset. The order by tag puts 101 first and 105 last, which the tests rely on when they
    // use front and back.
    const std::u16string sql =
        u"SELECT tag_oid || ' ' || tdata || '|' || IFNULL(rdata,'NULL') || '|' || IFNULL(lang,'NULL') || '|' || flags "
        u"FROM md_tag_data WHERE oid = " +
        plat::FromUtf8(std::to_string(file)) + u" ORDER BY tag_oid";
    // Another connection sees only committed rows, so a write left in an open transaction would
    // not show up here.
    return metabasetest::Column(db_.Path(), sql.c_str());
  }
  // A row keeps its rowid for as long as it exists. One deleted and inserted again while rows with
  // higher ids remain gets a new id, so equal lists mean no such replacement took place.
  std::vector<std::u16string> RowIds(UINT file) {
    const std::u16string sql = u"SELECT tag_oid || ':' || rowid FROM md_tag_data WHERE oid = " +
                               plat::FromUtf8(std::to_string(file)) + u" ORDER BY tag_oid";
    return metabasetest::Column(db_.Path(), sql.c_str());
  }
  // The path is compared as stored, in Windows form with its closing backslash.
  std::u16string Folder(const CString& windows) {
    return std::u16string(u"105 ") + windows.GetString() + u"|NULL|NULL|0";
  }

  metabasetest::StoreDatabase db_;
  VXMetabase* store_ = nullptr;
  testsupport::TestFolder files_;
  CString photos_, sub_;
  vxpimgrtest::PlugInFolder plugIns_;
  vxpimgrtest::TestManager manager_;
};

TEST_F(OwnTags, MirrorTheRecordAndRewriteOnlyWhatChanged) {
  ASSERT_TRUE(store_->SetQuelltarTags(1, 7));
  const std::u16string guid = VXGUID::GUIDToString(kOwnTagsGuid, true, false).GetString();
  // The literal pins down the helper's format, so the rows below are not checked merely against
  // the helper itself.
  EXPECT_EQ(guid, u"1a2b3c4d-5e6f-7a8b-9c0d-1e2f3a4b5c6d");
  EXPECT_EQ(Rows(1), (std::vector<std::u16string>{u"101 " + guid + u"|NULL|NULL|0", u"102 photo.jpg|NULL|NULL|0",
                                                  u"103 jpg|NULL|NULL|0", u"104 image|NULL|NULL|0", Folder(photos_)}));

  // The same data again: not one row is rewritten.
  const std::vector<std::u16string> before = RowIds(1);
  ASSERT_TRUE(store_->SetQuelltarTags(1, 7));
  EXPECT_EQ(RowIds(1), before);

  // A rename (flags 1): name, extension and format anew; id and folder untouched.
  ASSERT_EQ(Engine().Catalog().RenameFile(1, u"photo.png"), 10001u);
  ASSERT_TRUE(store_->SetQuelltarTags(1, 1));
  EXPECT_EQ(Rows(1), (std::vector<std::u16string>{u"101 " + guid + u"|NULL|NULL|0", u"102 photo.png|NULL|NULL|0",
                                                  u"103 png|NULL|NULL|0", u"104 raster|NULL|NULL|0", Folder(photos_)}));
  // The five rows are in tag order: front is the id (101), back the folder (105) and index 1 the
  // name (102), the only one of these three that the rename replaces.
  const std::vector<std::u16string> after = RowIds(1);
  EXPECT_EQ(after.front(), before.front());
  EXPECT_EQ(after.back(), before.back());
  EXPECT_NE(after[1], before[1]);

  // Without an extension: an empty text where one was stored, no row where none was.
  ASSERT_EQ(Engine().Catalog().RenameFile(1, u"photo"), 10001u);
  ASSERT_TRUE(store_->SetQuelltarTags(1, 1));
  EXPECT_EQ(Rows(1), (std::vector<std::u16string>{u"101 " + guid + u"|NULL|NULL|0", u"102 photo|NULL|NULL|0",
                                                  u"103 |NULL|NULL|0", u"104 |NULL|NULL|0", Folder(photos_)}));
  // File 2 has no rows yet and its name has no extension, so flags 1 leaves just the name row: no
  // empty 103 or 104.
  ASSERT_TRUE(store_->SetQuelltarTags(2, 1));
  EXPECT_EQ(Rows(2), std::vector<std::u16string>{u"102 notes|NULL|NULL|0"});
}

TEST_F(OwnTags, TheIdTagIsTheIdsTextInLowerCaseWithoutBraces) {
  // Between them the ids have leading zeros, zero bytes and high bytes in each field, where lost
  // padding or a wrong byte order would show. The last one reads
  // 0000000a-000b-00c0-0de0-0000000000f1.
  const GUID ids[] = {
      GUID_NULL,
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {0xFEDCBA98, 0x7654, 0x3210, {0xF0, 0x0F, 0xA5, 0x5A, 0x00, 0x10, 0x01, 0x9C}},
      {0x0000000A, 0x000B, 0x00C0, {0x0D, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF1}},
  };
  for (const GUID& id : ids) {
    CRKCatFile5 record;
    ASSERT_EQ(Engine().Catalog().LookupFile(1, record), 10001u);
    record.Properties().Ltid = id;
    // The changed id must be in the catalogue before the tags are written, because the store is
    // given only the file's number.
    ASSERT_EQ(Engine().Catalog().UpdateFile(record), 10001u);
    ASSERT_TRUE(store_->SetQuelltarTags(1, VXMetabase::eOwnTagsLtid));
    const std::u16string text = VXGUID::GUIDToString(id, true, false).GetString();
    ASSERT_EQ(Rows(1), std::vector<std::u16string>{u"101 " + text + u"|NULL|NULL|0"}) << plat::ToUtf8(text);
  }
}

TEST_F(OwnTags, AFileNotCataloguedFailsOnlyWhereItsRecordIsNeeded) {
  // File 99 is not in the catalogue, which holds 1 to 3. Flags 4 alone succeeds without writing a
  // row, while 7 fails as a whole because it includes 1 and 2.
  const struct {
    UINT flags;
    bool result;
  } cases[] = {{4, true}, {1, false}, {2, false}, {7, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(store_->SetQuelltarTags(99, c.flags), c.result) << c.flags;
    EXPECT_TRUE(Rows(99).empty()) << c.flags;
  }
}

TEST_F(OwnTags, TheFilesValuesReadAfterwardsAreTheWrittenOnes) {
  // Read once before (and so held by the store's value cache), then written.
  for (const UINT flags : {7u, 1u}) {
    VXMetabase::CTagValues before(store_);
    ASSERT_TRUE(store_->GetFileValues(3, before, nullptr, nullptr, false));
    ASSERT_EQ(Engine().Catalog().RenameFile(3, flags == 7 ? u"deep.png" : u"renamed.jpg"), 10001u);
    ASSERT_TRUE(store_->SetQuelltarTags(3, flags));
    VXMetabase::CTagValues after(store_);
    ASSERT_TRUE(store_->GetFileValues(3, after, nullptr, nullptr, false));
    auto text = [&](UINT tag) {
      std::vector<VXMetabase::STagValue> values;
      after.GetValue(tag, values);
      // A tag without values gives an empty text, so a missing row fails the comparison instead of
      // calling front on an empty vector.
      return values.empty() ? std::u16string() : std::u16string(values.front().value.Value().GetString());
    };
    EXPECT_EQ(text(kOwnName), flags == 7 ? u"deep.png" : u"renamed.jpg") << flags;
    EXPECT_EQ(text(kOwnFormat), flags == 7 ? u"raster" : u"image") << flags;
  }
}

TEST_F(OwnTags, AMovedFolderRewritesTheFolderTagOfEveryFileInOneTransaction) {
  for (UINT file : {1u, 3u}) ASSERT_TRUE(store_->SetQuelltarTags(file, 7));
  // File 2 has no folder row: the folder update does not make one.
  ASSERT_TRUE(store_->SetQuelltarTags(2, 1));
  const CString moved(files_.Win(u"Moved\\").c_str());
  // Moving folder 1 takes its child along, so file 3 is now in Moved\Sub, but the stored folder
  // rows keep the old paths until the store updates them.
  ASSERT_EQ(Engine().Catalog().RenameFolder(1, CRKURI(moved.GetString(), true), u"MEDIUM", u"1"), 10001u);

  // The last file's update fails: the earlier ones are undone with it.
  ASSERT_EQ(Engine().DB().Execute(u"CREATE TRIGGER own_fail BEFORE UPDATE ON md_tag_data WHEN NEW.oid = 3 "
                                  u"BEGIN SELECT RAISE(ROLLBACK, 'refused'); END;"),
            0);
  EXPECT_FALSE(store_->SetQuelltarTagsUpdateFolder(1));
  EXPECT_EQ(Rows(1).back(), Folder(photos_));
  EXPECT_EQ(Rows(3).back(), Folder(sub_));

  // With the trigger gone the same call can be repeated and succeeds, so the failed attempt left
  // nothing behind that blocks it.
  ASSERT_EQ(Engine().DB().Execute(u"DROP TRIGGER own_fail;"), 0);
  ASSERT_TRUE(store_->SetQuelltarTagsUpdateFolder(1));
  EXPECT_EQ(Rows(1).back(), Folder(moved));
  EXPECT_EQ(Rows(3).back(), Folder(CString(files_.Win(u"Moved\\Sub\\").c_str())));
  EXPECT_EQ(Rows(2).size(), 1u);
  // What the store hands out afterwards is read anew.
  VXMetabase::CTagValues values(store_);
  ASSERT_TRUE(store_->GetFileValues(1, values, nullptr, nullptr, false));
  VXLangString folder;
  ASSERT_TRUE(values.GetStr(kOwnFolder, folder, false));
  EXPECT_EQ(folder.Value(), moved);
}

}  // namespace
