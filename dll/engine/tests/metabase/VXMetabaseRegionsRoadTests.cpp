// Face regions the whole road with the real tool: a JPEG tagged with faces,
// a pet and a focus region is imported and its faces become person regions
// of the layer "Persons"; a face the user renames and moves is written back
// into RegionInfo, through the write-back diff and the writer into the file,
// where the tool reads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/metabase/RegionTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabaseTagDiff.h"
#include "testsupport/TestFolder.h"

namespace {

// The tags the road touches, with the tool's group names that make the writer names.
constexpr const char16_t* kRegionsRoadTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::Lightroom'), (2, 1, 'MWG::Regions'), "
    u"(3, 1, 'Exif::Main'), (4, 1, 'XMP::xmpMM'), (5, 1, 'XMP::xmp');"
    u"INSERT INTO md_tag_group_etg VALUES (1, 0, 'XMP'), (1, 1, 'XMP-lr'), (2, 0, 'XMP'), (2, 1, 'XMP-mwg-rs'), (3, 0, 'EXIF'), "
    u"(3, 1, 'IFD0'), (4, 1, 'XMP-xmpMM'), (5, 1, 'XMP-xmp');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(85, 0, 1, 'hierarchicalSubject', 'HierarchicalSubject', 0, 2, 'string', 0, 1, 3), "
    u"(155, 0, 2, 'Regions', 'RegionInfo', 0, 2, 'struct', 0, 1, 16777217), "
    u"(274, 0, 3, '274', 'Orientation', 0, 101, 'int16u', 0, 1, 1), "
    u"(78, 0, 4, 'DocumentID', 'DocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(79, 0, 4, 'OriginalDocumentID', 'OriginalDocumentID', 0, 2, 'string', 0, 1, 1), "
    u"(80, 0, 4, 'InstanceID', 'InstanceID', 0, 2, 'string', 0, 1, 1), "
    u"(81, 0, 5, 'CreatorTool', 'CreatorTool', 0, 2, 'string', 0, 1, 1);";

// In the tool's flat notation a bar escapes the character after it, so Anna|, B. is one name with
// a comma and not the end of a field. The numbers are shares of the picture, and X and Y give the
// centre of an area: Anna reaches from 0.20 to 0.30 across and from 0.4 to 0.6 down.
constexpr const char* kRegionsRoadFaces =
    "{AppliedToDimensions={W=1920,H=1080,Unit=pixel},RegionList=["
    "{Area={W=0.1,H=0.2,X=0.25,Y=0.5,Unit=normalized},Type=Face,Name=Anna|, B.},"
    "{Area={W=0.1,H=0.1,X=0.7,Y=0.3,Unit=normalized},Type=Face,Name=Ben},"
    "{Area={W=0.3,H=0.3,X=0.5,Y=0.5,Unit=normalized},Type=Pet,Name=Rex},"
    "{Area={W=0.05,H=0.05,X=0.4,Y=0.4,Unit=normalized},Type=Focus,FocusUsage=Evaluated|, Used}]}";

class RegionsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    VXMetabase& store = db.Create();
    CRKEngine5& engine = db.Engine();
    ASSERT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    SVXPIMetadataInfo::SOptions jpeg;
    jpeg.IPTC = jpeg.EXIF = jpeg.XMP = 0xB;
    jpeg.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
    engine.SetMDOptionsForTesting({{u".JPG", jpeg}});
    file = ettest::MakeJpeg(folder, "faces.jpg");
    regiontest::TagRegions(file, kRegionsRoadFaces);

    // Execute gives 0 on success. The rows have to be in place before store.Open, because the loop
    // after it looks for tag 155 among the groups the store holds by then.
    ASSERT_EQ(engine.DB().Execute(kRegionsRoadTags), 0);
    {
      testsupport::CatalogTables tables(engine.DB());
      ASSERT_EQ(tables.PutHeader(1, 1, 3), 0);
      testsupport::PutSpecialGroups(tables);
      ASSERT_TRUE(metabasetest::PutFolderOnItsVolume(tables, folder.Win(), {1}));
      CRKCatFile5 record(u"faces.jpg", 1, 1);
      // The record says 8 by 8 although the regions were tagged for 1920 by 1080; the size that
      // reaches the file at the end of the road is this 8 by 8.
      record.Properties().Width = 8;
      record.Properties().Height = 8;
      tables.Put(record);
    }
    engine.Catalog().Open();
    ASSERT_TRUE(store.Open(&engine.DB(), u"en", u"en", false));
    // 0x1000001 is 16777217, the number the tag's row already carries, set here on the tag in
    // memory.
    for (auto& [id, group] : store.Groups())
      for (auto& [key, tag] : group.tags)
        if (tag->oid == 155) tag->flags = 0x1000001;
    // The region code finds its tag through this cache slot, so a slot with another oid would make
    // both tests work on the wrong tag.
    ASSERT_EQ(store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(VXMBSRegionInfo::kRegionInfoSlot)), 155u);
    ASSERT_TRUE(engine.RelationManager().Create());
    engine.RelationManager().Open();
    engine.AnnoManager().Open();
  }
  metabasetest::StoreDatabase db;
  testsupport::TestFolder folder;
  std::u16string file;
};

TEST_F(RegionsRoad, ImportedFacesBecomeAnnotationsAndAnEditedFaceReachesTheFile) {
  VXMetabase& store = db.Store();
  CRKEngine5& engine = db.Engine();
  // The import: the faces in the layer "Persons", the pet and the focus region left out.
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  std::vector<VXMetabase::SFileDef> files{{1, VXMetabase::SFileDef::eImportNew, 0}};
  ASSERT_TRUE(store.ImportFiles(files, 0, &driver, nullptr));
  VXAnnoContainer container(nullptr);
  ASSERT_TRUE(engine.AnnoManager().GetContainer(1, container, 0));
  VXAnnoLayer* persons = container.GetLayerByName(u"Persons");
  ASSERT_TRUE(persons);
  // The bar is gone from Anna's name. The order counts too, as Ben is taken below by his index 1.
  EXPECT_EQ(annotest::ObjectTags(container), (std::vector<std::string>{"Anna, B.", "Ben"}));

  // Ben becomes Bob and moves; storing writes the regions back for the write-back.
  VXAnnoObject* ben = persons->Objects()[1];
  ben->SetTag(u"Bob");
  // A location is the top left corner, while a region is stored by its centre. Ben stays 0.1 wide
  // and high, so 0.55 + 0.05 gives X 0.6 and 0.45 + 0.05 gives Y 0.5 in the file.
  ben->SetLocation(Gdiplus::PointF(0.55f, 0.45f));
  ASSERT_TRUE(engine.AnnoManager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  VXMetabaseTagDiff diff(&engine);
  ASSERT_TRUE(diff.CreateDiff(std::vector<UINT>{1}, 3, u"en"));
  VXETWrapper::Writer writer(&driver, 0);
  ASSERT_TRUE(diff.ToWriter(1, writer));
  VXETWrapper::SFileNamePair pair;
  pair.nFileId = 1;
  pair.strFileName = file;
  pair.strWBFileName = folder.Win(u"faces.xmp");
  VXETWrapper::CResultMap results;
  ASSERT_TRUE(driver.Write(&store, pair, writer, results, VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor,
                           nullptr))
      << plat::ToUtf8(driver.ErrorOutput());
  // The answer lists types, names, X, Y, W, H and then the two dimensions, with a semicolon
  // between regions. Pet and Focus are missing, so the written list replaces the file's list and
  // is not merged into it.
  EXPECT_EQ(regiontest::ToolRegions(file),
            "Face;Face/Anna, B.;Bob/0.250000;0.600000/0.500000;0.500000/0.100000;0.100000/0.200000;0.100000/"
            "8.000000/8.000000");
}

// Nothing is imported here: both values go straight into the store for file 1. The keyword is the
// counter-check, since a writer without any commands would also hold no RegionInfo.
TEST_F(RegionsRoad, RegionsThatDoNotLoadAreLeftOutOfTheWrite) {
  CRKEngine5& engine = db.Engine();
  VXMetabase& store = db.Store();
  VXMetabase::CTagValues values(&store);
  VXMetabase::STagValue damaged(155);
  // The empty second argument leaves Y out of the area, and LoadXML refuses an item without it.
  damaged.value = VXLangString(u"en", regiontest::RegionXml("", {regiontest::RegionItem("0.5", "", "0.1", "0.1", "")}));
  damaged.flags = VXMetabase::eValueUpdate | 0x2;
  VXMetabase::STagValue keyword(85);
  keyword.value = VXLangString(u"", u"Persons|Ann");
  keyword.flags = VXMetabase::eValueUpdate | 0x2;
  values.AddValue(damaged, false, false);
  values.AddValue(keyword, false, false);
  ASSERT_TRUE(store.SetFileValues(1, values, VXMetabase::eSFVPending, 0));
  VXMetabaseTagDiff diff(&engine);
  ASSERT_TRUE(diff.CreateDiff(std::vector<UINT>{1}, 3, u"en"));
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  VXETWrapper::Writer writer(&driver, 0);
  // A region value that cannot be read is no error for the whole diff: ToWriter still succeeds and
  // hands over the keyword.
  ASSERT_TRUE(diff.ToWriter(1, writer));
  bool regions = false, keywords = false;
  for (const std::u16string& command : writer.Commands()) {
    // Each flag gathers over all commands, so one match anywhere sets it, and regions stays false
    // only if no command names RegionInfo.
    regions = regions || command.find(u"RegionInfo") != std::u16string::npos;
    keywords = keywords || command.find(u"Persons|Ann") != std::u16string::npos;
  }
  EXPECT_FALSE(regions);
  EXPECT_TRUE(keywords);
}

}  // namespace
