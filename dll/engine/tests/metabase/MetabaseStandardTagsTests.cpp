// The standard tag slots and the composite location map against the tool's
// real list, and the second keys under which the installed tool lists them.
#include <gtest/gtest.h>

#include <set>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"

namespace {

// Slots whose key names no tag of the installed tool's list, neither in
// the first form nor in the second: Composite LensID_3 and LensID_4, and
// the program's own file tags, which come from the configuration file.
const std::set<int> kStandardTagsGaps = {14, 29, 30, 232, 233, 234, 235, 236};

class MetabaseStandardTags : public ::testing::Test {
 protected:
  void SetUp() override {
    import_ = &metabasetest::RealListImport::Get();
    ASSERT_TRUE(import_->imported) << "the tool's list was not imported (exiftool -listx)";
  }
  metabasetest::RealListImport* import_ = nullptr;
};

TEST_F(MetabaseStandardTags, EverySlotOfTheRealListIsFoundButTheGaps) {
  VXMetabase& store = import_->db.Store();
  store.PrepareStandardTagOids();
  std::vector<UINT> first(VXMetabase::eTagCacheCount);
  for (int slot = 0; slot < VXMetabase::eTagCacheCount; ++slot) {
    first[slot] = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot));
    EXPECT_EQ(first[slot] == 0, kStandardTagsGaps.count(slot) == 1) << "slot " << slot;
  }
  // Each slot holds the tag of its key, or of its second key.
  for (const auto& [slot, key] : VXMetabase::StandardTagKeysForTesting()) {
    if (kStandardTagsGaps.count(slot)) continue;
    UINT oid = store.GetOid(key);
    if (oid == 0) oid = store.GetOid(VXMetabase::SecondTagKey(key));
    EXPECT_EQ(first[slot], oid) << plat::ToUtf8(key.GetString());
  }
  // Tags that appear in two slots.
  EXPECT_EQ(first[96], first[117]);
  EXPECT_EQ(first[105], first[138]);
  EXPECT_EQ(first[13], store.GetOid(u"Exif::Main\\37385\\Flash\\0"));
  // QuickTime's (c)day under the form the tool writes it in, not the @day it avoids.
  VXMetabase::STag contentDate;
  ASSERT_TRUE(store.GetTag(first[213], contentDate, nullptr, false));
  EXPECT_EQ(contentDate.id, CString(u"\\xa9day"));

  store.PrepareStandardTagOids();
  for (int slot = 0; slot < VXMetabase::eTagCacheCount; ++slot)
    EXPECT_EQ(store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot)), first[slot]) << slot;
}

// Every second key names a tag of the installed tool, except those that
// have no counterpart there.
TEST_F(MetabaseStandardTags, SecondKeysNameTagsOfTheInstalledTool) {
  VXMetabase& store = import_->db.Store();
  for (const auto& [key, second] : VXMetabase::SecondTagKeysForTesting()) {
    SCOPED_TRACE(plat::ToUtf8(key.GetString()));
    EXPECT_EQ(store.GetOid(key), 0u);
    EXPECT_NE(store.GetOid(second), 0u);
    EXPECT_EQ(VXMetabase::SecondTagKey(key), second);
  }
  for (const char16_t* key :
       {u"Composite\\LensID_3\\LensID\\0", u"Composite\\LensID_4\\LensID\\0",
        u"Composite\\DateTimeCreated_2\\DateTimeCreated\\0", u"Composite\\DateTimeCreated_3\\DateTimeCreated\\0"}) {
    EXPECT_TRUE(VXMetabase::SecondTagKey(key).IsEmpty()) << plat::ToUtf8(key);
    EXPECT_EQ(store.GetOid(key), 0u) << plat::ToUtf8(key);
  }
}

TEST_F(MetabaseStandardTags, CompositeLocationTagsMapToTheirSources) {
  VXMetabase& store = import_->db.Store();
  store.PrepareCompositeTagMap();
  struct Case {
    const char16_t* composite;
    std::vector<const char16_t*> sources;
  };
  const std::vector<Case> cases = {
      {u"Composite\\MWG-City\\City\\0",
       {u"XMP::photoshop\\City\\City\\0", u"XMP::iptcExt\\LocationShownCity\\LocationShownCity\\0",
        u"IPTC::ApplicationRecord\\90\\City\\0"}},
      {u"Composite\\MWG-Country\\Country\\0",
       {u"XMP::photoshop\\Country\\Country\\0", u"XMP::iptcExt\\LocationShownCountryName\\LocationShownCountryName\\0",
        u"IPTC::ApplicationRecord\\101\\Country-PrimaryLocationName\\0"}},
      {u"Composite\\MWG-State\\State\\0",
       {u"XMP::photoshop\\State\\State\\0", u"XMP::iptcExt\\LocationShownProvinceState\\LocationShownProvinceState\\0",
        u"IPTC::ApplicationRecord\\95\\Province-State\\0"}},
      {u"Composite\\MWG-Location\\Location\\0",
       {u"XMP::iptcCore\\Location\\Location\\0", u"XMP::iptcExt\\LocationShownSublocation\\LocationShownSublocation\\0",
        u"IPTC::ApplicationRecord\\92\\Sub-location\\0"}},
      {u"Composite\\MWG-Copyright\\Copyright\\0",
       {u"XMP::dc\\rights\\Rights\\0", u"IPTC::ApplicationRecord\\116\\CopyrightNotice\\0"}},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(plat::ToUtf8(c.composite));
      std::vector<UINT> expected;
      for (const char16_t* key : c.sources) expected.push_back(store.GetOid(key));
      ASSERT_EQ(std::count(expected.begin(), expected.end(), 0u), 0);
      std::vector<UINT> sources;
      ASSERT_TRUE(store.MapCompositeTag(store.GetOid(c.composite), sources));
      EXPECT_EQ(sources, expected);
    }
    store.PrepareCompositeTagMap();
  }
  std::vector<UINT> sources;
  EXPECT_FALSE(store.MapCompositeTag(store.GetOid(u"Exif::Main\\271\\Make\\0"), sources));
}

// Without the IPTC tags a composite maps to its XMP sources only; without
// QuickTime's user data its two slots stay 0.
TEST(MetabaseStandardTagsSmall, MissingGroupsLeaveTheirSourcesAndSlotsOut) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.ParseData(
      u"<taginfo><table name='Composite'><tag id='MWG-City' name='City'/><tag id='Country' name='Country'/></table>"
      u"<table name='XMP::photoshop'><tag id='City' name='City'/><tag id='Country' name='Country'/></table>"
      u"<table name='XMP::iptcExt'><tag id='LocationShownCity' name='LocationShownCity'/></table>"
      u"<table name='Exif::Main'><tag id='271' name='Make'/></table></taginfo>",
      u"12.57", COleDateTime(), COleDateTime()));
  store.UpdateTagMap();
  store.PrepareStandardTagOids();
  store.PrepareCompositeTagMap();
  std::vector<UINT> sources;
  ASSERT_TRUE(store.MapCompositeTag(store.GetOid(u"Composite\\MWG-City\\City\\0"), sources));
  EXPECT_EQ(sources, (std::vector<UINT>{store.GetOid(u"XMP::photoshop\\City\\City\\0"),
                                        store.GetOid(u"XMP::iptcExt\\LocationShownCity\\LocationShownCity\\0")}));
  // The first key is taken when the list has it.
  ASSERT_TRUE(store.MapCompositeTag(store.GetOid(u"Composite\\Country\\Country\\0"), sources));
  EXPECT_EQ(sources, (std::vector<UINT>{store.GetOid(u"XMP::photoshop\\Country\\Country\\0")}));
  EXPECT_EQ(store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(1)), store.GetOid(u"Exif::Main\\271\\Make\\0"));
  for (int slot : {14, 212, 213, 2}) EXPECT_EQ(store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot)), 0u) << slot;
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), 6);
}

}  // namespace
