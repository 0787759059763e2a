// The template record: one item per kind except tag values, name order,
// and its stream: every item kind as bytes, older versions read by hand,
// tag keys and category paths resolved in another database.
#include <gtest/gtest.h>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "dll/base/tests/StreamTestSupport.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "dll/engine/tests/support/MDTemplateTestSupport.h"

namespace {

using namespace mdtemplatetest;

TEST(VXMDTemplate, ItemsAreKeptOnePerKindExceptTagValues) {
  VXMDTemplate tmpl;
  EXPECT_TRUE(tmpl.ID().IsEmpty());
  tmpl.SetItem(MakeItem(SDataItem::eTypeFlag, 1));
  tmpl.SetItem(TagItem(10, 0, {Lang(u"", u"a")}));
  tmpl.SetItem(MakeItem(SDataItem::eTypeBookmark, 1));
  tmpl.SetItem(TagItem(10, 0, {Lang(u"", u"b")}));
  tmpl.SetItem(TagItem(11, 0, {}));
  // A second flag item replaces the first, and goes to the end.
  tmpl.SetItem(MakeItem(SDataItem::eTypeFlag, 2));
  std::vector<int> kinds;
  for (const SDataItem& item : tmpl.Data()) kinds.push_back(item.Type);
  EXPECT_EQ(kinds, (std::vector<int>{55, 30, 55, 55, 3}));
  EXPECT_EQ(tmpl.Data().back().Number, 2);

  std::vector<UINT> tags{99};
  EXPECT_TRUE(tmpl.GetTagOids(tags));
  EXPECT_EQ(tags, (std::vector<UINT>{10, 10, 11}));

  VXMDTemplate::CData::const_iterator found;
  const VXMDTemplate& constant = tmpl;
  ASSERT_TRUE(constant.GetItem(found, SDataItem::eTypeTagValue, 10));
  EXPECT_EQ(found->Values[0].Value(), CString(u"a"));
  EXPECT_FALSE(constant.GetItem(found, SDataItem::eTypeTagValue, 12));
  EXPECT_TRUE(found == tmpl.Data().end());
  // Removes the first of the tag's items; the rest keep their order.
  EXPECT_TRUE(tmpl.DeleteItem(SDataItem::eTypeTagValue, 10));
  ASSERT_TRUE(constant.GetItem(found, SDataItem::eTypeTagValue, 10));
  EXPECT_EQ(found->Values[0].Value(), CString(u"b"));
  EXPECT_TRUE(tmpl.DeleteItem(SDataItem::eTypeFlag, 0));
  EXPECT_FALSE(tmpl.DeleteItem(SDataItem::eTypeRating, 0));
  EXPECT_EQ(tmpl.Data().size(), 3u);

  VXMDTemplate empty(u"ID");
  EXPECT_EQ(empty.ID(), CString(u"ID"));
  EXPECT_FALSE(empty.GetTagOids(tags));
  EXPECT_TRUE(tags.empty());
  EXPECT_TRUE(Named(u"alpha") < Named(u"beta"));
  EXPECT_FALSE(Named(u"beta") < Named(u"alpha"));
  EXPECT_FALSE(Named(u"beta") < Named(u"beta"));
}

// The stream of a template holding one item of every kind.
TEST(VXMDTemplate, EveryItemKindAsBytes) {
  TemplateDatabase db;
  const UINT top = db.AddGroup(u"Top");
  const UINT sub = db.AddGroup(u"Sub", top);
  VXMDTemplate tmpl(u"AB-1");
  tmpl.Name() = u"N";
  tmpl.Desc() = u"D";
  for (int kind : {1, 3, 4, 5, 6, 7, 8, 9, 30}) tmpl.SetItem(MakeItem(static_cast<SDataItem::EType>(kind), kind));
  SDataItem label = MakeItem(SDataItem::eTypeLabel);
  label.Text = u"Red";
  label.Number2 = 7;
  tmpl.SetItem(label);
  tmpl.SetItem(TagItem(db.Tags().keywords, 0x4, {Lang(u"en", u"x,y")}, u","));
  SDataItem groups = MakeItem(SDataItem::eTypeCategories);
  groups.GroupOids = {sub, 4242};
  tmpl.SetItem(groups);
  SDataItem place = MakeItem(SDataItem::eTypeGeoLocation);
  place.Mode = SDataItem::eModeLocationCoords;
  tmpl.SetItem(place);

  CRKMemFile file(false, 8192, 4096);
  ASSERT_TRUE(tmpl.Store(&db.Engine(), file));

  recordtest::StoredBytes expected;
  expected.W(3).S(u"AB-1").S(u"N").S(u"D").D(13);
  auto head = [&](int kind, DWORD mode, DWORD tag, int number, std::u16string_view text, DWORD number2) {
    expected.W(1).D(static_cast<DWORD>(kind)).D(mode).D(tag).D(static_cast<DWORD>(number)).S(text).D(number2);
  };
  for (int kind : {1, 3, 4, 5, 6, 7, 8, 9, 30}) {
    head(kind, 0, 0, kind, u"", 0);
    expected.D(0).D(0).S(u";");
  }
  head(2, 0, 0, 0, u"Red", 7);
  expected.D(0).D(0).S(u";");
  head(55, 4, db.Tags().keywords, 0, u"", 0);
  expected.D(1).W(1).S(u"en").S(u"x,y").D(0).S(u",").S(u"XMP-dc\\subject\\Subject\\0");
  head(60, 0, 0, 0, u"", 0);
  // The stored ids, then the paths of those that have one.
  expected.D(0).D(2).D(sub).D(4242).S(u";").D(1).S(u"Top|Sub");
  head(70, 0x400, 0, 0, u"", 0);
  expected.D(0).D(0).S(u";");
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(file)), streamtest::Hex(expected.b));

  file.Rewind();
  VXMDTemplate back;
  ASSERT_TRUE(back.Load(&db.Engine(), file));
  EXPECT_EQ(back.ID(), CString(u"AB-1"));
  EXPECT_EQ(back.Desc(), CString(u"D"));
  ASSERT_EQ(back.Data().size(), 13u);
  EXPECT_EQ(back.Data()[9].Text, CString(u"Red"));
  EXPECT_EQ(back.Data()[9].Number2, 7u);
  EXPECT_EQ(back.Data()[10].TagOid, db.Tags().keywords);
  EXPECT_EQ(back.Data()[10].Separator, CString(u","));
  EXPECT_EQ(back.Data()[10].Values[0].LangID(), CString(u"en"));
  EXPECT_EQ(back.Data()[11].GroupOids, std::vector<UINT>{sub});
  EXPECT_EQ(back.Data()[12].Mode, 0x400u);
}

// Versions 1 and 2 written by hand: version 1 has no separators; both lose
// their rating and label items and the languages of their values.
TEST(VXMDTemplate, OlderVersionsReadAsTheyWere) {
  TemplateDatabase db;
  for (WORD version : {1, 2}) {
    recordtest::StoredBytes stream;
    stream.W(version).S(u"ID").S(u"Old").S(u"").D(4);
    auto item = [&](int kind, int number, std::u16string_view text) {
      stream.W(1).D(static_cast<DWORD>(kind)).D(0).D(0).D(static_cast<DWORD>(number)).S(text).D(0);
    };
    item(1, 3, u"");
    stream.D(0).D(0);
    if (version >= 2) stream.S(u";");
    item(2, 0, u"Red");
    stream.D(0).D(0);
    if (version >= 2) stream.S(u";");
    item(55, 0, u"");
    stream.D(1).W(1).S(u"de").S(u"a|b").D(0);
    if (version >= 2) stream.S(u"|");
    stream.S(u"XMP-dc\\subject\\Subject\\0");
    item(3, 1, u"");
    stream.D(0).D(0);
    if (version >= 2) stream.S(u",");

    CRKMemFile file(false, 4096, 4096);
    streamtest::Fill(file, stream.b);
    VXMDTemplate tmpl;
    ASSERT_TRUE(tmpl.Load(&db.Engine(), file)) << version;
    ASSERT_EQ(tmpl.Data().size(), 2u) << version;
    const SDataItem& tag = tmpl.Data()[0];
    EXPECT_EQ(tag.Type, SDataItem::eTypeTagValue);
    EXPECT_EQ(tag.TagOid, db.Tags().keywords);
    EXPECT_TRUE(tag.Values[0].LangID().IsEmpty()) << version;
    EXPECT_EQ(tag.Values[0].Value(), CString(u"a|b"));
    EXPECT_EQ(tag.Separator, CString(version == 1 ? u";" : u"|")) << version;
    EXPECT_EQ(tmpl.Data()[1].Type, SDataItem::eTypeFlag);
    EXPECT_EQ(tmpl.Data()[1].Separator, CString(version == 1 ? u";" : u",")) << version;
  }

  // A version this program does not know is not read field by field.
  recordtest::StoredBytes later;
  later.W(4).S(u"ID").S(u"New").S(u"").D(0);
  CRKMemFile file(false, 4096, 4096);
  streamtest::Fill(file, later.b);
  VXMDTemplate tmpl;
  EXPECT_THROW(tmpl.Load(&db.Engine(), file), CRKException);
}

// Written in one database and read in another: the tag is found by its key
// under its id there, an unknown key drops its item, and category paths are
// resolved under the other catalogue's separator.
TEST(VXMDTemplate, TagKeysAndCategoryPathsCarryToAnotherDatabase) {
  TemplateDatabase first(10);
  const UINT places = first.AddGroup(u"Places");
  const UINT rome = first.AddGroup(u"Rome", places);
  const UINT only = first.AddGroup(u"OnlyHere");
  first.Engine().Metabase().AddGroupForTesting(metabasetest::MakeGroup(
      2, u"IPTC", {metabasetest::MakeTag(30, u"Writer", u"Writer", 0, 0)}));
  VXMDTemplate tmpl(u"X");
  tmpl.Name() = u"Carry";
  tmpl.SetItem(TagItem(30, 0, {Lang(u"", u"gone")}));
  tmpl.SetItem(TagItem(first.Tags().title, 0, {Lang(u"", u"kept")}));
  SDataItem groups = MakeItem(SDataItem::eTypeCategories);
  groups.GroupOids = {rome, only, places};
  tmpl.SetItem(groups);
  CRKMemFile file(false, 8192, 4096);
  ASSERT_TRUE(tmpl.Store(&first.Engine(), file));

  TemplateDatabase second(40);
  const UINT other = second.AddGroup(u"Other");
  const UINT placesThere = second.AddGroup(u"Places");
  const UINT romeThere = second.AddGroup(u"Rome", placesThere);
  ASSERT_NE(romeThere, rome);
  second.Engine().Catalog().GroupSep() = u"/";
  file.Rewind();
  VXMDTemplate back;
  ASSERT_TRUE(back.Load(&second.Engine(), file));
  ASSERT_EQ(back.Data().size(), 2u);
  EXPECT_EQ(back.Data()[0].TagOid, second.Tags().title);
  EXPECT_EQ(back.Data()[0].Values[0].Value(), CString(u"kept"));
  EXPECT_EQ(back.Data()[1].GroupOids, (std::vector<UINT>{romeThere, placesThere}));
  EXPECT_NE(other, 0u);
}

}  // namespace
