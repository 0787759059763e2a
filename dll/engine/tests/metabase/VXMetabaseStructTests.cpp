// Image regions in metadata: RegionInfo as the tool reports it for a JPEG
// it tagged, the cases of the stored XML as a table, the XML and the flat
// notation written again (read back by the tool), and the value set.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "dll/engine/tests/metabase/RegionTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"

namespace {

using namespace regiontest;
using SRegion = VXMBSRegionInfo::SRegion;

// Used by the value set test alone, which binds this oid to the region slot itself.
constexpr UINT kStructRegionTag = 500;

// Two faces, a pet and a focus region, on a picture of 1920 by 1080 pixels.
constexpr const char* kStructFourRegions =
    "{AppliedToDimensions={W=1920,H=1080,Unit=pixel},RegionList=["
    "{Area={W=0.1,H=0.2,X=0.25,Y=0.5,Unit=normalized},Type=Face,Name=Anna|, B.,Description=| smiling},"
    "{Area={W=0.1,H=0.1,X=0.7,Y=0.3,Unit=normalized},Type=Face,Name=Ben,Rotation=0.5},"
    "{Area={W=0.3,H=0.3,X=0.5,Y=0.5,Unit=normalized},Type=Pet,Name=Rex},"
    "{Area={W=0.05,H=0.05,X=0.4,Y=0.4,Unit=normalized},Type=Focus,FocusUsage=Evaluated|, Used}]}";

std::string StructUtf8(const CString& s) { return plat::ToUtf8(std::u16string(s.GetString())); }

// The driver runs the real tool on the file and gives back its tags; the region struct is picked
// out by group and id, and its XML goes through LoadXML. This ties the parser to what the tool
// really prints, where the table below uses XML made by hand.
TEST(VXMBSRegionInfo, ReadsTheRegionsTheToolReportsForATaggedJpeg) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(db.Engine().Settings()->Attach(&db.Engine().DB(), u"dbset"));
  SVXPIMetadataInfo::SOptions jpeg;
  jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
  db.Engine().SetMDOptionsForTesting({{u".JPG", jpeg}});
  testsupport::TestFolder folder;
  const std::u16string file = ettest::MakeJpeg(folder, "faces.jpg");
  regiontest::TagRegions(file, kStructFourRegions);

  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  VXETWrapper::SFileDef def;
  def.fileName = file;
  def.fileId = 1;
  def.kindFlags = 0x20;
  VXETWrapper::SETFileData result;
  ASSERT_TRUE(driver.ExtractInfo(&store, def, result, 0, nullptr, 0));
  const VXETWrapper::STagData* regionInfo = nullptr;
  for (const VXETWrapper::STagData& tag : result.tags)
    if (tag.group == u"MWG::Regions" && tag.id == u"Regions") regionInfo = &tag;
  ASSERT_TRUE(regionInfo);
  // The whole struct comes as one value whose text is the XML, not as one value for each region.
  ASSERT_EQ(regionInfo->values.size(), 1u);

  VXMBSRegionInfo info(&store);
  ASSERT_TRUE(info.LoadXML(regionInfo->values[0].first.c_str())) << plat::ToUtf8(regionInfo->values[0].first);
  EXPECT_EQ(info.AppliedToDimensions().unit, VXMetabaseStruct::SDimension::unitPixel);
  EXPECT_EQ(info.AppliedToDimensions().W, 1920);
  EXPECT_EQ(info.AppliedToDimensions().H, 1080);
  // A line holds the type number, the name and X, Y, W, H: 1 is a face, 2 a pet, 4 a focus region.
  // The focus region has no name, which leaves the two blanks after its 4.
  EXPECT_EQ(RegionLines(info), (std::vector<std::string>{"1 Anna, B. 0.250 0.500 0.100 0.200",
                                                          "1 Ben 0.700 0.300 0.100 0.100",
                                                          "2 Rex 0.500 0.500 0.300 0.300",
                                                          "4  0.400 0.400 0.050 0.050"}));
  const std::vector<SRegion>& regions = info.Regions();
  EXPECT_EQ(StructUtf8(regions[0].description), " smiling");
  EXPECT_EQ(regions[0].rotation, 0u);
  // The rotation is not compared as the number given: Ben's 0.5 reads as kRotationSet, and Anna's
  // region without one as 0.
  EXPECT_EQ(regions[1].rotation, VXMBSRegionInfo::kRotationSet);
  EXPECT_EQ(regions[3].focusUsage, VXMBSRegionInfo::focusEvaluatedUsed);
}

// Each case: the stored text, whether it loads, the regions read, and the
// dimensions; then what StoreXML makes of what was read.
TEST(VXMBSRegionInfo, LoadsTheStoredFormsAndWritesThemBack) {
  const std::string face = "<XMP-mwg-rs:Type>Face</XMP-mwg-rs:Type><XMP-mwg-rs:Name>Ann</XMP-mwg-rs:Name>";
  // A failed load is not expected to leave the object empty: regions, w and h list what was read
  // before the failure. Cases that do not load have no written fragments, because the loop skips
  // the writing for them.
  struct Case {
    const char* name;
    CString xml;
    bool loads;
    std::vector<std::string> regions;
    int unit;
    double w, h;
    std::vector<std::string> written;  // fragments StoreXML writes
  };
  // H is the part of the dimensions that cannot be left out: with W alone the load fails and W
  // stays 0, with H alone it succeeds with 0 by 10. Reading stops at the first bad item, so of
  // three items with a bad second only the first is kept, and the H of 10 stays as well. An
  // unknown type is no failure; it reads as 0 and is written as Face.
  const std::vector<Case> cases = {
      {"no dimensions", RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", face)}), true,
       {"1 Ann 0.500 0.500 0.100 0.100"}, 0, 0, 0,
       {"<XMP-mwg-rs:Unit>pixel</XMP-mwg-rs:Unit>", "<XMP-mwg-rs:H>0.0</XMP-mwg-rs:H>"}},
      {"dimensions without H",
       RegionXml("<XMP-mwg-rs:W>10</XMP-mwg-rs:W>", {RegionItem("0.5", "0.5", "0.1", "0.1", face)}), false, {}, 0, 0,
       0, {}},
      {"dimensions with H alone", RegionXml("<XMP-mwg-rs:H>10</XMP-mwg-rs:H>", {}), true, {}, 0, 0, 10, {}},
      {"a second item without Y",
       RegionXml("<XMP-mwg-rs:H>10</XMP-mwg-rs:H>",
                 {RegionItem("0.5", "0.5", "0.1", "0.1", face), RegionItem("0.2", "", "0.1", "0.1", face),
                  RegionItem("0.3", "0.3", "0.1", "0.1", face)}),
       false, {"1 Ann 0.500 0.500 0.100 0.100"}, 0, 0, 10, {}},
      {"an item without area", RegionXml("", {"<rdf:li rdf:parseType='Resource'>" + face + "</rdf:li>"}), false, {},
       0, 0, 0, {}},
      {"focus usage in lower case without spaces",
       RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1",
                                 "<XMP-mwg-rs:Type>Focus</XMP-mwg-rs:Type>"
                                 "<XMP-mwg-rs:FocusUsage>evaluatedused</XMP-mwg-rs:FocusUsage>")}),
       true, {"4  0.500 0.500 0.100 0.100"}, 0, 0, 0,
       {"<XMP-mwg-rs:FocusUsage>Evaluated, Used</XMP-mwg-rs:FocusUsage>"}},
      {"an unknown type",
       RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", "<XMP-mwg-rs:Type>Thing</XMP-mwg-rs:Type>")}), true,
       {"0  0.500 0.500 0.100 0.100"}, 0, 0, 0, {"<XMP-mwg-rs:Type>Face</XMP-mwg-rs:Type>"}},
      {"an empty list", RegionXml("<XMP-mwg-rs:H>1</XMP-mwg-rs:H><XMP-mwg-rs:W>2</XMP-mwg-rs:W>", {}), true, {}, 0, 2,
       1, {}},
      {"1920 by 1080 pixels",
       RegionXml("<XMP-mwg-rs:H>1080</XMP-mwg-rs:H><XMP-mwg-rs:Unit>pixel</XMP-mwg-rs:Unit>"
                 "<XMP-mwg-rs:W>1920</XMP-mwg-rs:W>",
                 {RegionItem("0.25", "0.5", "0.1", "0.2", face)}),
       true, {"1 Ann 0.250 0.500 0.100 0.200"}, 1, 1920, 1080,
       {"<XMP-mwg-rs:H>1080.0</XMP-mwg-rs:H>", "<XMP-mwg-rs:W>1920.0</XMP-mwg-rs:W>",
        "<XMP-mwg-rs:X>0.25</XMP-mwg-rs:X>"}},
      {"not XML", CString(u"<et:prt"), false, {}, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VXMBSRegionInfo info(nullptr);
    // An EXPECT and not an ASSERT, so that what a failed load leaves behind is checked as well.
    EXPECT_EQ(info.LoadXML(c.xml), c.loads);
    EXPECT_EQ(RegionLines(info), c.regions);
    EXPECT_EQ(info.AppliedToDimensions().unit, c.unit);
    EXPECT_EQ(info.AppliedToDimensions().W, c.w);
    EXPECT_EQ(info.AppliedToDimensions().H, c.h);
    if (!c.loads) continue;
    CString written;
    ASSERT_TRUE(info.StoreXML(written));
    // Cuts the text after its first line feed. Without one, Find gives -1, Left(0) is empty and
    // the check fails.
    EXPECT_EQ(StructUtf8(written.Left(written.Find(u'\n') + 1)), "<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n");
    for (const std::string& fragment : c.written)
      EXPECT_NE(StructUtf8(written).find(fragment), std::string::npos) << fragment << "\n" << StructUtf8(written);
    // What StoreXML writes reads again as what was read (an unknown type
    // comes back as a face, as it was written).
    VXMBSRegionInfo again(nullptr);
    ASSERT_TRUE(again.LoadXML(written)) << StructUtf8(written);
    std::vector<SRegion> expected = info.Regions();
    for (SRegion& r : expected)
      if (r.type == VXMBSRegionInfo::typeNone) r.type = VXMBSRegionInfo::typeFace;
    EXPECT_EQ(again.Regions(), expected);
  }
}

TEST(VXMBSRegionInfo, ExtensionsAndSeeAlsoReadTheSameAfterBeingWrittenBack) {
  const std::string rest =
      "<XMP-mwg-rs:Type>Face</XMP-mwg-rs:Type><XMP-mwg-rs:Extensions rdf:parseType='Resource'>"
      "<XMP-mwg-rs:Name>inner &amp; more</XMP-mwg-rs:Name></XMP-mwg-rs:Extensions>"
      "<rdfs:seeAlso rdf:resource='http://example.org/p?a=1&amp;b=2'/>";
  VXMBSRegionInfo first(nullptr);
  ASSERT_TRUE(first.LoadXML(RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", rest)})));
  ASSERT_EQ(first.Regions().size(), 1u);
  // Extensions and seeAlso are kept as XML text with the ampersand still escaped, so they can be
  // put back as they are; a bare ampersand would make the written XML malformed.
  EXPECT_NE(StructUtf8(first.Regions()[0].extensions).find("inner &amp; more"), std::string::npos);
  EXPECT_NE(StructUtf8(first.Regions()[0].seeAlso).find("http://example.org/p?a=1&amp;b=2"), std::string::npos);
  CString written;
  ASSERT_TRUE(first.StoreXML(written));
  VXMBSRegionInfo second(nullptr);
  ASSERT_TRUE(second.LoadXML(written)) << StructUtf8(written);
  EXPECT_EQ(second.Regions(), first.Regions());
  CString again;
  ASSERT_TRUE(second.StoreXML(again));
  // The second writing has to give the same text as the first, so regions that are loaded and
  // stored again and again do not change or grow.
  EXPECT_EQ(StructUtf8(again), StructUtf8(written));
}

TEST(VXMBSRegionInfo, SerializesTheFlatNotationWithItsEscapes) {
  VXMBSRegionInfo info(nullptr);
  info.AppliedToDimensions() = {VXMetabaseStruct::SDimension::unitPixel, 1920, 1080};
  SRegion face;
  face.type = VXMBSRegionInfo::typeFace;
  face.X = 0.25;
  face.Y = 0.5;
  face.W = 0.1;
  face.H = 0.2;
  // In a value a comma, a bar, a closing bracket and a closing brace get a bar in front wherever
  // they stand, an opening bracket and a blank only at the start. So this name becomes Anna|, B.
  // [x|], and [left|right] further down becomes |[left||right|].
  face.name = u"Anna, B. [x]";
  face.description = u" smiling}";
  SRegion focus;
  focus.type = VXMBSRegionInfo::typeFocus;
  focus.focusUsage = VXMBSRegionInfo::focusEvaluatedNotUsed;
  focus.name = u"[left|right]";
  // An empty name or description is left out, but a barcode region writes its BarcodeValue even
  // when it is empty.
  SRegion code;
  code.type = VXMBSRegionInfo::typeBarcode;
  info.Regions() = {face, focus, code};
  const std::string expected =
      "{AppliedToDimensions = {W=1920.000000,H=1080.000000,Unit=pixel},RegionList=["
      "{Area = {W=0.100000,H=0.200000,X=0.250000,Y=0.500000,Unit=normalized},Type=Face,Name=Anna|, B. [x|],"
      "Description=| smiling|}},"
      "{Area = {W=0.000000,H=0.000000,X=0.000000,Y=0.000000,Unit=normalized},Type=Focus,Name=|[left||right|],"
      "FocusUsage=Evaluated|, Not Used},"
      "{Area = {W=0.000000,H=0.000000,X=0.000000,Y=0.000000,Unit=normalized},Type=Barcode,BarcodeValue=}]}";
  CString text;
  ASSERT_TRUE(info.Serialize(text));
  EXPECT_EQ(StructUtf8(text), expected);

  // The numbers keep their dot under a locale whose decimal mark is a comma.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // setlocale gives null where this locale is not installed, and the check is then passed over.
  // The old name was copied into a string first, because a later call may overwrite the text that
  // setlocale returns.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    CString again;
    ASSERT_TRUE(info.Serialize(again));
    CString xml;
    ASSERT_TRUE(info.StoreXML(xml));
    // Back to the old locale before the comparisons, so that later tests do not run with a decimal
    // comma.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(StructUtf8(again), expected);
    EXPECT_NE(StructUtf8(xml).find("<XMP-mwg-rs:W>1920.0</XMP-mwg-rs:W>"), std::string::npos);
  }

  // With no regions the RegionList key is left out, while the dimensions are written even with
  // zeros.
  VXMBSRegionInfo empty(nullptr);
  ASSERT_TRUE(empty.Serialize(text));
  EXPECT_EQ(StructUtf8(text), "{AppliedToDimensions = {W=0.000000,H=0.000000,Unit=pixel}}");
}

// Here the tool itself parses the output of Serialize: TagRegions hands it the text and
// ToolRegions asks for the regions again. A missing escape in Anna, B. would end the name at the
// comma.
TEST(VXMBSRegionInfo, TheFlatNotationWrittenByTheToolReadsBackTheSameRegions) {
  testsupport::TestFolder folder;
  const std::u16string file = ettest::MakeJpeg(folder, "written.jpg");
  VXMBSRegionInfo info(nullptr);
  info.AppliedToDimensions() = {VXMetabaseStruct::SDimension::unitPixel, 1920, 1080};
  SRegion anna;
  anna.type = VXMBSRegionInfo::typeFace;
  anna.X = 0.25, anna.Y = 0.5, anna.W = 0.1, anna.H = 0.2;
  anna.name = u"Anna, B.";
  SRegion rex = anna;
  rex.type = VXMBSRegionInfo::typePet;
  rex.X = 0.75;
  rex.name = u"Rex";
  info.Regions() = {anna, rex};
  CString text;
  ASSERT_TRUE(info.Serialize(text));
  regiontest::TagRegions(file, StructUtf8(text));
  EXPECT_EQ(regiontest::ToolRegions(file), "Face;Pet/Anna, B.;Rex/0.250000;0.750000/0.500000;0.500000/0.100000;0.100000/0.200000;0.200000/"
            "1920.000000/1080.000000");
}

TEST(VXMBSRegionInfo, StoreReplacesTheValueAndAnEmptyListDeletesIt) {
  metabasetest::MetabaseDatabase db;
  VXMetabase& store = db.Store();
  // Load and Store find the tag through this slot, so it has to hold the oid that the values below
  // carry.
  store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(VXMBSRegionInfo::kRegionInfoSlot),
                            kStructRegionTag);
  // The item has no type, so it loads as 0, and Store writes it as a face: the line read back
  // below begins with 1.
  const CString stored = RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", "")});
  // Store changes the set it is given, so each half of the test gets a fresh one.
  auto valuesWithOld = [&] {
    VXMetabase::CTagValues values(&store);
    values.AddValue(metabasetest::Value(kStructRegionTag, u"", stored), false, false);
    return values;
  };
  VXMBSRegionInfo info(&store);
  VXMetabase::CTagValues without(&store);
  EXPECT_FALSE(info.Load(without));
  VXMetabase::CTagValues values = valuesWithOld();
  ASSERT_TRUE(info.Load(values));
  ASSERT_EQ(info.Regions().size(), 1u);

  // Regions: the old value marked deleted, the new one marked new, in pixels.
  info.Regions()[0].name = u"Eve";
  // The old value is not removed but flagged deleted, and the new one is added after it, so the
  // set carries both halves of the change. The unit becomes pixel in info itself, not just in the
  // text.
  ASSERT_TRUE(info.Store(values));
  std::vector<VXMetabase::STagValue> held;
  ASSERT_TRUE(values.GetValue(kStructRegionTag, held));
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].flags, VXMetabase::eValueDelete);
  EXPECT_EQ(held[1].flags, VXMetabase::eValueUpdate);
  EXPECT_EQ(info.AppliedToDimensions().unit, VXMetabaseStruct::SDimension::unitPixel);
  VXMBSRegionInfo reread(&store);
  ASSERT_TRUE(reread.LoadXML(held[1].value.Value()));
  EXPECT_EQ(RegionLines(reread), std::vector<std::string>{"1 Eve 0.500 0.500 0.100 0.100"});

  // No regions: the old value deleted, none added.
  VXMetabase::CTagValues emptied = valuesWithOld();
  VXMBSRegionInfo none(&store);
  ASSERT_TRUE(none.Store(emptied));
  ASSERT_TRUE(emptied.GetValue(kStructRegionTag, held));
  // held had two entries before, so a size of 1 also shows that GetValue replaces the vector's
  // content.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].flags, VXMetabase::eValueDelete);
}

}  // namespace
