// Templates applied on a real catalogue and store, checked through a second
// connection: tag value items by mode, file states through the collections,
// locations by name and by nearness, values with variables expanded per
// file, an empty file list, and propagation to versions under option 71.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "base/RKFile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "win32/TextConv.h"

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/metabase/MDTemplateApplyTestSupport.h"

namespace {

using namespace mdapplytest;
using mdtemplatetest::Lang;
using mdtemplatetest::MakeItem;
using mdtemplatetest::TagItem;
using ApplyRows = std::vector<std::string>;
using sfvtest::kHeadline;
using sfvtest::kSubject;

// File 1 holds Subject "Old" and Headline "Hi"; file 2 holds nothing.
TEST(VXMDTemplateApply, TagValueItemsByMode) {
  struct Case {
    const char* what;
    SDataItem item;
    ApplyRows first;
    ApplyRows second;
  };
  const Case cases[] = {
      {"list tag, mode 0, two values", TagItem(kSubject, 0, {Lang(u"", u"a;b")}), {"6|a", "6|b", "8|Hi"}, {"6|a", "6|b"}},
      {"list tag, mode 0x4 adds", TagItem(kSubject, 0x4, {Lang(u"", u"a;b")}), {"6|Old", "6|a", "6|b", "8|Hi"},
       {"6|a", "6|b"}},
      {"single tag, mode 0 replaces", TagItem(kHeadline, 0, {Lang(u"", u"X;Y")}), {"6|Old", "8|X;Y"}, {"8|X;Y"}},
      {"single tag, mode 0x4 joins", TagItem(kHeadline, 0x4, {Lang(u"", u"X")}), {"6|Old", "8|HiX"}, {"8|X"}},
      {"mode 0x1 leaves files with a value", TagItem(kHeadline, 0x1, {Lang(u"", u"X")}), {"6|Old", "8|Hi"}, {"8|X"}},
      {"mode 0x2 removes", TagItem(kSubject, 0x2, {}), {"8|Hi"}, {}},
  };
  for (const Case& c : cases) {
    ApplyDatabase db;
    db.Values().PutRow(1, kSubject, u"Old");
    db.Values().PutRow(1, kHeadline, u"Hi");
    const VXMDTemplate tmpl = Template({c.item});
    ASSERT_TRUE(db.Manager().ApplyTemplate(&tmpl, {1, 2})) << c.what;
    EXPECT_EQ(db.Texts(1, {kSubject, kHeadline}), c.first) << c.what;
    EXPECT_EQ(db.Texts(2, {kSubject, kHeadline}), c.second) << c.what;
    EXPECT_EQ(db.Texts(3, {kSubject, kHeadline}), ApplyRows{}) << c.what;
    // Applied values wait for their write-back.
    EXPECT_TRUE(db.Values().Record(2).GetPendingMetadata() || c.second.empty()) << c.what;
  }
}

// Later entries of an item re-apply the earlier ones; a file given a value
// by the first entry under mode 0x1 is left out of the later ones.
TEST(VXMDTemplateApply, EntriesOfOneItemAccumulate) {
  ApplyDatabase db;
  db.Values().PutRow(1, kHeadline, u"Hi");
  const VXMDTemplate keywords = Template({TagItem(kSubject, 0, {Lang(u"", u"a"), Lang(u"", u"b;a")})});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&keywords, {1}));
  EXPECT_EQ(db.Texts(1, {kSubject}), (ApplyRows{"6|a", "6|b"}));
  const VXMDTemplate onlyEmpty = Template({TagItem(kHeadline, 0x1, {Lang(u"", u"first"), Lang(u"", u"second")})});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&onlyEmpty, {1, 2}));
  EXPECT_EQ(db.Texts(1, {kHeadline}), ApplyRows{"8|Hi"});
  EXPECT_EQ(db.Texts(2, {kHeadline}), ApplyRows{"8|first"});
}

TEST(VXMDTemplateApply, FileStatesGoThroughTheCollections) {
  ApplyDatabase db;
  const VXMDTemplate set = Template({MakeItem(SDataItem::eTypeFlag, 1), MakeItem(SDataItem::eTypeDotRed, 1),
                                     MakeItem(SDataItem::eTypePinGreen, 1), MakeItem(SDataItem::eTypePinBlue, 1),
                                     MakeItem(SDataItem::eTypeBookmark, 1), MakeItem(SDataItem::eTypeDotBlue, 2)});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&set, {1, 2}));
  const std::vector<UINT> both{1, 2};
  for (int collection : {11, 31, 52, 53, 2}) EXPECT_EQ(db.Members(collection), both) << collection;
  for (int collection : {12, 32, 33, 51}) EXPECT_TRUE(db.Members(collection).empty()) << collection;

  // A green dot takes the red one off; number 0 takes each state off again.
  const VXMDTemplate unset = Template({MakeItem(SDataItem::eTypeFlag, 0), MakeItem(SDataItem::eTypeDotGreen, 1),
                                       MakeItem(SDataItem::eTypePinGreen, 0), MakeItem(SDataItem::eTypeBookmark, 0)});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&unset, {2}));
  EXPECT_EQ(db.Members(11), std::vector<UINT>{1});
  EXPECT_EQ(db.Members(31), std::vector<UINT>{1});
  EXPECT_EQ(db.Members(32), std::vector<UINT>{2});
  EXPECT_EQ(db.Members(52), std::vector<UINT>{1});
  EXPECT_EQ(db.Members(53), both);
  EXPECT_EQ(db.Members(2), std::vector<UINT>{1});
  // Nothing but file states: no value set was stored.
  EXPECT_TRUE(db.Values().Rows(1).empty());
}

TEST(VXMDTemplateApply, ALocationByNameAndByNearness) {
  ApplyDatabase db;
  CRKGeoLocation rome;
  rome.Data.name = u"Rome";
  rome.Data.latitude = 41.9;
  rome.Data.longitude = 12.5;
  rome.Data.city = u"Roma";
  rome.Data.country = u"Italy";
  rome.Data.radius = 500.0;
  ASSERT_TRUE(db.Engine().GeoLocationManager().SetLocations({rome}, 0));

  SDataItem byName = MakeItem(SDataItem::eTypeGeoLocation);
  byName.Text = u"Rome";
  // A tag item in the same template is stored together with the location.
  const VXMDTemplate named = Template({byName, TagItem(kHeadline, 0, {Lang(u"", u"Trip")})});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&named, {1}));
  EXPECT_EQ(db.Texts(1, {kCity, kCountry, kHeadline}), (ApplyRows{"8|Trip", "40|Roma", "42|Italy"}));
  EXPECT_EQ(db.Texts(1, {sfvtest::kLatitude}).size(), 1u);
  SDataItem unknown = MakeItem(SDataItem::eTypeGeoLocation);
  unknown.Text = u"rome";
  const VXMDTemplate none = Template({unknown});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&none, {2}));
  EXPECT_TRUE(db.Values().Rows(2).empty());

  // By nearness: the file that has coordinates gets the place's texts again.
  ASSERT_EQ(db.Engine().DB().Execute(u"DELETE FROM md_tag_data WHERE tag_oid = 40"), 0);
  db.Engine().Metabase().ValueCacheRemove(1u);
  const VXMDTemplate nearest = Template({MakeItem(SDataItem::eTypeGeoLocation)});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&nearest, {1, 2}));
  EXPECT_EQ(db.Texts(1, {kCity}), ApplyRows{"40|Roma"});
  EXPECT_TRUE(db.Texts(2, {kCity}).empty());
}

// Values with variables are expanded for each file: a single tag takes the
// expanded text, a list tag its parts.
TEST(VXMDTemplateApply, VariablesAreExpandedPerFile) {
  ApplyDatabase db;
  auto name = [&](UINT file) {
    CRKCatFile5 record;
    EXPECT_EQ(db.Engine().Catalog().LookupFile(file, record), 10001u);
    return plat::ToUtf8(VXFileSystem::GetNameFromFileName(record.Properties().Name).str());
  };
  const VXMDTemplate tmpl = Template({MakeItem(SDataItem::eTypeFlag, 1),
                                      TagItem(kSubject, 0, {Lang(u"", u"k;{File.Name};{File.Ext}")}),
                                      TagItem(kHeadline, 0, {Lang(u"", u"Shot {File.Name}")})},
                                     u"Expanded");
  ASSERT_TRUE(db.Manager().ApplyTemplate(&tmpl, {1, 2}));
  for (UINT file : {1u, 2u}) {
    ApplyRows expected{"6|k", "6|" + name(file), "6|jpg", "8|Shot " + name(file)};
    std::sort(expected.begin(), expected.end());
    ApplyRows got = db.Texts(file, {kSubject, kHeadline});
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << file;
  }
  EXPECT_EQ(db.Members(11), (std::vector<UINT>{1, 2}));
}

// Rating and label items are written for every file, pending write-back,
// and the files move to their collections; a file that already has them is
// left alone.
TEST(VXMDTemplateApply, RatingAndLabelItemsApplyBoth) {
  ApplyDatabase db;
  db.Values().PutRow(2, sfvtest::kRating, u"4", nullptr, 0);
  db.Values().PutRow(2, sfvtest::kLabel, u"Red", nullptr, 0);
  SDataItem label = MakeItem(SDataItem::eTypeLabel);
  label.Text = u"Red";
  const VXMDTemplate tmpl = Template({MakeItem(SDataItem::eTypeRating, 4), label});
  ASSERT_TRUE(db.Manager().ApplyTemplate(&tmpl, {1, 2}));
  EXPECT_EQ(db.Values().Rows(1), (ApplyRows{"2|4|~|~|2", "3|Red|~|~|2"}));
  EXPECT_EQ(db.Values().Rows(2), (ApplyRows{"2|4|~|~|0", "3|Red|~|~|0"}));
  // File 2 had the rating before: the collection, computed on first use, holds both.
  EXPECT_EQ(db.Members(10004), (std::vector<UINT>{1, 2}));
  EXPECT_TRUE(db.Engine().Metabase().NeedsWriteBackFile(1, nullptr));
}

TEST(VXMDTemplateApply, NoFilesFailsWithTagItemsAndTheListPositionIsApplied) {
  ApplyDatabase db;
  const VXMDTemplate tags = Template({TagItem(kSubject, 0, {Lang(u"", u"a")})});
  EXPECT_FALSE(db.Manager().ApplyTemplate(&tags, {}));
  EXPECT_FALSE(db.Manager().ApplyTemplate(nullptr, {1}));

  VXMDTemplate listed = Template({MakeItem(SDataItem::eTypeBookmark, 1)}, u"Listed");
  ASSERT_TRUE(db.Manager().SetTemplate(listed, false));
  VXMDTemplateManager::CTemplates::iterator position;
  ASSERT_TRUE(db.Manager().GetTemplate(listed.ID(), position));
  EXPECT_TRUE(db.Manager().ApplyTemplate(VXMDTemplateManager::CTemplates::const_iterator(position), {3}));
  EXPECT_EQ(db.Members(2), std::vector<UINT>{3});
  EXPECT_FALSE(db.Manager().ApplyTemplate(db.Manager().Templates().cend(), {3}));
}

// Under option 71 the versions of the files receive what their definitions
// propagate; without it they keep their states.
TEST(VXMDTemplateApply, VersionsReceiveTheirShareUnderOption71) {
  for (int option : {1, 0}) {
    ApplyDatabase db(4);
    db.Versions(CRKRelationManager::ePropagateFlag, 1, {2, 3});
    db.Option(71, option);
    const VXMDTemplate tmpl = Template({MakeItem(SDataItem::eTypeFlag, 1)});
    ASSERT_TRUE(db.Manager().ApplyTemplate(&tmpl, {1}));
    EXPECT_EQ(db.Members(11), option ? (std::vector<UINT>{1, 2, 3}) : std::vector<UINT>{1}) << option;
  }
}

// An import with flag 0x01 applies the engine's templates: new, updated and
// read-only new files by their settings; an updated read-only file without
// its own template takes the updated one; import-only results and files gone
// from disk are left out.
TEST(VXMDTemplateApply, ImportTemplatesByTheKindOfFile) {
  ApplyDatabase db(6);
  CRKEngine5& engine = db.Engine();
  struct Setting {
    void (CRKEngine5::*set)(const CString&);
    SDataItem item;
    const char16_t* id;
  };
  const Setting settings[] = {
      {&CRKEngine5::SetImportTemplateNew, MakeItem(SDataItem::eTypeBookmark, 1), u"NEW"},
      {&CRKEngine5::SetImportTemplateUpdate, MakeItem(SDataItem::eTypeFlag, 1), u"UPDATED"},
      {&CRKEngine5::SetImportTemplateNewRO, MakeItem(SDataItem::eTypeDotRed, 1), u"NEWRO"},
  };
  for (const Setting& setting : settings) {
    VXMDTemplate tmpl = Template({setting.item}, setting.id);
    tmpl.ID() = setting.id;
    ASSERT_TRUE(db.Manager().SetTemplate(tmpl, false));
    (engine.*setting.set)(setting.id);
  }
  ASSERT_TRUE(CRKFile::SetReadOnly(db.Values().FilePath(3), true));
  ASSERT_TRUE(CRKFile::SetReadOnly(db.Values().FilePath(4), true));
  ASSERT_TRUE(CRKFile::DeleteFileW(db.Values().FilePath(6), false));
  std::vector<VXETWrapper::SETFileData> results;
  for (const auto& [file, kind, tool] : std::vector<std::tuple<UINT, UINT, UINT>>{
           {1, 0x20, 0}, {2, 0x40, 0}, {3, 0x20, 0}, {4, 0x40, 0}, {5, 0x20, 0x200}, {6, 0x20, 0}}) {
    VXETWrapper::SETFileData result;
    result.fileId = file;
    result.kindFlags = kind;
    result.toolFlags = tool;
    results.push_back(result);
  }
  std::vector<VXETWrapper::SETFileData> again = results;
  ASSERT_TRUE(engine.Metabase().ImportFiles(results, 0));
  EXPECT_TRUE(db.Members(2).empty());
  ASSERT_TRUE(engine.Metabase().ImportFiles(again, VXMetabase::eImportApplyTemplates));
  EXPECT_EQ(db.Members(2), std::vector<UINT>{1});
  EXPECT_EQ(db.Members(11), (std::vector<UINT>{2, 4}));
  EXPECT_EQ(db.Members(31), std::vector<UINT>{3});
}

}  // namespace
