// Writer ids, names for the user, the selector's choice of groups and tags
// and the extension test, on the tool's full tag list with own tags on top.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "win32/AfxMt.h"

namespace {

constexpr const char16_t* kNamingOwnTags =
    u"<tagdef><table name='Orvida::Own'><desc lang='en'>Own tags</desc>"
    u" <tag id='A1' name='Maker' class='alias' tag='image'><desc lang='en'>Camera maker</desc>"
    u"  <mapto>Exif::Main\\271\\Make\\0</mapto></tag>"
    u" <tag id='100' name='file.note' class='orvida' type='string' writable='true' tag='orvida'>"
    u"  <desc lang='en'>Note</desc></tag>"
    u"</table></tagdef>";

// The tool's full list and the own tags, imported once for the suite; the tests only read.
class VXMetabaseNaming : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (metabasetest::RealTagList().empty()) return;
    db_ = new metabasetest::StoreDatabase;
    store_ = &db_->Create();
    ASSERT_TRUE(store_->ParseData(metabasetest::RealTagListText(), u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5),
                                  COleDateTime()));
    store_->UpdateTagMap();
    store_->SetConfigChangedForTesting(true);
    ASSERT_TRUE(store_->LoadTagDef(metabasetest::XmlRoot(kNamingOwnTags)));
    store_->UpdateTagMap();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
    store_ = nullptr;
  }
  void SetUp() override {
    if (!store_) GTEST_SKIP() << "the tool's tag list is not available";
  }
  static UINT Oid(const char16_t* key) { return store_->GetOid(key); }

  static metabasetest::StoreDatabase* db_;
  static VXMetabase* store_;
};
metabasetest::StoreDatabase* VXMetabaseNaming::db_ = nullptr;
VXMetabase* VXMetabaseNaming::store_ = nullptr;

TEST_F(VXMetabaseNaming, FormattedNamesFollowTheFlags) {
  struct Case {
    const char16_t* key;
    UINT flags;
    const char16_t* name;
  };
  const Case cases[] = {
      {u"Exif::Main\\271\\Make\\0", 0, u"Make"},
      {u"Exif::Main\\271\\Make\\0", 0x8, u"Exif::Main\\Make"},
      {u"Exif::Main\\271\\Make\\0", 0x4, u"Make\\0"},
      {u"Exif::Main\\271\\Make\\0", 0x2 | 0x8, u"Exif::Main\\271"},
      {u"Exif::Main\\272\\Model\\0", 0x1 | 0x8, u"Exif\\Camera Model Name"},
      {u"Exif::Main\\272\\Model\\0", 0x1 | 0x2 | 0x4, u"Camera Model Name\\0"},
      // The alias's name stands for the tag it names.
      {u"Exif::Main\\271\\Make\\0", 0x1, u"Camera maker"},
  };
  for (const Case& c : cases) {
    CString name;
    ASSERT_TRUE(store_->GetFormattedTagName(Oid(c.key), c.flags, name)) << c.flags;
    EXPECT_EQ(std::u16string(name.GetString()), std::u16string(c.name)) << c.flags;
  }

  // A tag with index 2 gets its index whatever the flags.
  UINT indexed = 0;
  CString indexedTag;
  for (const auto& [id, group] : store_->Groups()) {
    for (const auto& [key, tag] : group.tags)
      if (tag->idx == 2) {
        indexed = tag->oid;
        indexedTag = tag->tag;
        break;
      }
    if (indexed) break;
  }
  ASSERT_NE(indexed, 0u) << "the list has a tag with index 2";
  CString name;
  ASSERT_TRUE(store_->GetFormattedTagName(indexed, 0, name));
  EXPECT_EQ(name, indexedTag + u"\\2");

  CString untouched = u"untouched";
  EXPECT_FALSE(store_->GetFormattedTagName(0xFFFFFFF0u, 0, untouched));
  EXPECT_EQ(untouched, CString(u"untouched"));
}

TEST_F(VXMetabaseNaming, WriterIdsTakeTheSpecificToolGroupName) {
  EXPECT_EQ(store_->GetTagWriterID(Oid(u"XMP::dc\\subject\\Subject\\0")), CString(u"XMP-dc:Subject"));
  EXPECT_EQ(store_->GetTagWriterID(Oid(u"Exif::Main\\271\\Make\\0")), CString(u"EXIF:Make"));
  // An own group without tool group names gives its id.
  EXPECT_EQ(store_->GetTagWriterID(Oid(u"Orvida::Own\\100\\file.note\\0")), CString(u"Orvida::Own:file.note"));
  EXPECT_EQ(store_->GetTagWriterID(0xFFFFFFF0u), CString());

  VXMetabase::STagGroup group;
  ASSERT_TRUE(store_->GetTagGroup(Oid(u"XMP::dc\\subject\\Subject\\0"), group));
  EXPECT_EQ(group.id, CString(u"XMP::dc"));
  EXPECT_FALSE(store_->GetTagGroup(0xFFFFFFF0u, group));
}

TEST_F(VXMetabaseNaming, TagsOfGroupExtraAreNeverWritten) {
  EXPECT_TRUE(store_->CanWriteTag(Oid(u"Exif::Main\\271\\Make\\0")));
  int writableExtra = 0;
  for (const auto& [key, tag] : store_->Groups().at(u"Extra").tags) {
    if ((tag->flags & 0x1) == 0) continue;
    ++writableExtra;
    EXPECT_FALSE(store_->CanWriteTag(tag->oid)) << plat::ToUtf8(tag->tag.GetString());
  }
  EXPECT_GT(writableExtra, 0);
  EXPECT_FALSE(store_->CanWriteTag(0xFFFFFFF0u));
}

TEST_F(VXMetabaseNaming, AOnePartKeyOfAnAliasGivesItsTarget) {
  VXMetabase::STag tag;
  ASSERT_TRUE(store_->GetTag(u"Maker", tag, false));
  EXPECT_EQ(tag.oid, Oid(u"Exif::Main\\271\\Make\\0"));
  EXPECT_EQ(tag.tag, CString(u"Make"));
  EXPECT_FALSE(store_->GetTag(u"maker", tag, false));
}

TEST_F(VXMetabaseNaming, SelectGroupsByTheFlags) {
  std::vector<VXMetabase::STagGroup> groups;
  const std::vector<CString> all = [] {
    std::vector<CString> ids;
    for (const auto& [id, group] : store_->Groups()) ids.push_back(id);
    return ids;
  }();

  // A group flag with an empty pattern filters nothing and selects nothing.
  EXPECT_FALSE(store_->SelectGroups(u"", u"", 0x1, groups, nullptr, nullptr));
  EXPECT_TRUE(groups.empty());

  // Display names: only the matching tags, in groups that have one.
  ASSERT_TRUE(store_->SelectGroups(u"", u"^Camera Model Name$", 0x11, groups, u"en", nullptr));
  bool mainFound = false;
  for (const auto& group : groups) {
    EXPECT_FALSE(group.tags.empty()) << plat::ToUtf8(group.id.GetString());
    for (const auto& [key, tag] : group.tags) EXPECT_EQ(tag->GetDisplayName(u"en"), CString(u"Camera Model Name"));
    if (group.id == u"Exif::Main") {
      mainFound = true;
      ASSERT_EQ(group.tags.size(), 1u);
      EXPECT_EQ(group.tags.begin()->second->tag, CString(u"Model"));
    }
  }
  EXPECT_TRUE(mainFound);
  // No name in a language that none has.
  EXPECT_FALSE(store_->SelectGroups(u"", u"^Camera Model Name$", 0x11, groups, u"xx", nullptr));

  // Plain text: every group whose id contains exif in any case, whole.
  ASSERT_TRUE(store_->SelectGroups(u"exif", u"", 0x21, groups, nullptr, nullptr));
  std::vector<CString> expected;
  for (const CString& id : all) {
    CString upper = id;
    upper.MakeUpper();
    if (upper.Find(u"EXIF") >= 0) expected.push_back(id);
  }
  ASSERT_EQ(groups.size(), expected.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].id, expected[i]);
    EXPECT_EQ(groups[i].tags.size(), store_->Groups().at(expected[i]).tags.size());
  }

  // A group matched by name with no tag matching: listed with no tags.
  ASSERT_TRUE(store_->SelectGroups(u"^Exif$", u"^no such tag name$", 0x12, groups, nullptr, nullptr));
  for (const auto& group : groups) EXPECT_TRUE(group.tags.empty());
  EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.id == u"Exif::Main"; }));

  // Writable only: the group with just its writable tags.
  ASSERT_TRUE(store_->SelectGroups(u"^Exif::Main$", u"", 0x81, groups, nullptr, nullptr));
  ASSERT_EQ(groups.size(), 1u);
  size_t writable = 0;
  for (const auto& [key, tag] : store_->Groups().at(u"Exif::Main").tags) writable += (tag->flags & 0x1) ? 1 : 0;
  EXPECT_EQ(groups[0].tags.size(), writable);
  EXPECT_LT(writable, store_->Groups().at(u"Exif::Main").tags.size());
  // Found in any case in the result as it came, and in a copy of it.
  const auto make = groups[0].FindTag(u"exif::main\\271\\make\\0");
  ASSERT_NE(make, groups[0].tagsUC.end());
  EXPECT_EQ(make->second->tag, CString(u"Make"));
  VXMetabase::STagGroup copy = groups[0];
  EXPECT_NE(copy.FindTag(u"EXIF::MAIN\\271\\MAKE\\0"), copy.tagsUC.end());

  // A pattern that does not compile matches nothing.
  EXPECT_FALSE(store_->SelectGroups(u"(", u"", 0x1, groups, nullptr, nullptr));

  // A signalled cancel event stops with an empty output.
  CEvent cancel(TRUE, TRUE);
  EXPECT_FALSE(store_->SelectGroups(u"exif", u"", 0x21, groups, nullptr, &cancel));
  EXPECT_TRUE(groups.empty());
  CEvent quiet(FALSE, TRUE);
  EXPECT_TRUE(store_->SelectGroups(u"exif", u"", 0x21, groups, nullptr, &quiet));
}

TEST_F(VXMetabaseNaming, SelectGroupsWithDataTakesTagsThatHaveValues) {
  const UINT make = Oid(u"Exif::Main\\271\\Make\\0");
  CString insert;
  insert.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (1,%u,'Nikon','Nikon','',0)",
                make);
  ASSERT_EQ(db_->Engine().DB().Execute(insert), 0);
  std::vector<VXMetabase::STagGroup> groups;
  const bool selected = store_->SelectGroups(u"", u"", 0x48 | 0x20, groups, nullptr, nullptr);
  // Without a tag test the data and writable flags select nothing on their
  // own, and a group the group filter took comes whole.
  std::vector<VXMetabase::STagGroup> alone;
  const bool dataAlone = store_->SelectGroups(u"", u"", 0x40, alone, nullptr, nullptr);
  const bool writableAlone = store_->SelectGroups(u"", u"", 0x80, alone, nullptr, nullptr);
  std::vector<VXMetabase::STagGroup> whole;
  const bool byGroup = store_->SelectGroups(u"^Exif::Main$", u"", 0x41, whole, nullptr, nullptr);
  ASSERT_EQ(db_->Engine().DB().Execute(u"DELETE FROM md_tag_data"), 0);
  EXPECT_FALSE(dataAlone);
  EXPECT_FALSE(writableAlone);
  EXPECT_TRUE(alone.empty());
  ASSERT_TRUE(byGroup);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].tags.size(), store_->Groups().at(u"Exif::Main").tags.size());
  ASSERT_TRUE(selected);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].id, CString(u"Exif::Main"));
  ASSERT_EQ(groups[0].tags.size(), 1u);
  EXPECT_EQ(groups[0].tags.begin()->second->oid, make);
}

TEST(VXMetabaseExtensions, ExtensionsAreTrimmedAndComparedUpperCase) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  store.SetExtensionsForTesting({u"JPG", u"NEF", u"TIF"}, {u"JPG"});
  struct Case {
    const char16_t* extension;
    bool writable;
    bool supported;
  };
  const Case cases[] = {{u" .jpg ", false, true}, {u"JPG", false, true}, {u"", false, false},
                        {u"nef", false, true},    {u"nef", true, false},  {u".j.p.g", true, true},
                        {u"png", false, false},   {u"  ", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(store.IsSupportedExtension(c.extension, c.writable), c.supported)
        << plat::ToUtf8(c.extension) << " " << c.writable;
}

}  // namespace
