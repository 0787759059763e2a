// Regions and annotations on a real database file: RegionInfo values of
// catalogued files become person regions of a layer of the stored container
// (orientation, early releases, kinds, repeated conversion, a value that
// does not load), and the stored person regions go back into RegionInfo.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dll/engine/tests/support/AnnoTestSupport.h"
#include "dll/engine/tests/metabase/RegionTestSupport.h"
#include "engine/metabase/VXMetabaseAnno.h"

namespace {

using namespace annotest;
using namespace regiontest;
using SArea = VXMetabaseAnno::SArea;

// Returns the two elements, type and name, as a bare fragment. Callers append further elements to
// the string, such as a description or a rotation, before handing it to RegionItem. The name goes
// in unescaped, so it must already be valid XML text.
std::string MetaAnnoFace(const std::string& name) {
  return "<XMP-mwg-rs:Type>Face</XMP-mwg-rs:Type><XMP-mwg-rs:Name>" + name + "</XMP-mwg-rs:Name>";
}

// "tag cx cy w h" of every person region of the container, displayed
// fractions with 3 decimals.
std::vector<std::string> MetaAnnoFaces(const VXAnnoContainer& container) {
  // Faces are listed layer by layer in object order and the layer's name is not part of the line.
  // The expected vectors below therefore check the order of the regions too.
  std::vector<std::string> faces;
  for (const VXAnnoLayer* layer : container.Layers())
    for (const VXAnnoObject* object : layer->Objects()) {
      // The class data tells persons from pets, which are regions as well. The cast that follows
      // drops objects that carry the class data but are no region.
      if (object->ClassData() != CRKAnnoManager::kPersonRegionClassData) continue;
      const auto* region = dynamic_cast<const VXAnnoRegion*>(object);
      if (!region) continue;
      char numbers[80];
      // A region's location is its top left corner, while RegionInfo gives the centre, hence the
      // added half sizes: a corner at 0.2, 0.4 with size 0.1 by 0.2 prints as "0.250 0.500 0.100
      // 0.200". Three decimals hide the rounding of the conversions.
      std::snprintf(numbers, sizeof numbers, "%.3f %.3f %.3f %.3f",
                    region->GetLocation().X + region->GetWidth() / 2, region->GetLocation().Y + region->GetHeight() / 2,
                    region->GetWidth(), region->GetHeight());
      faces.push_back(plat::ToUtf8(std::u16string(object->GetTag().GetString())) + " " + numbers);
    }
  return faces;
}

// Fixture with its own database for every test. Conversions run through Convert(), and Stored()
// reads back what the database then holds, so the checks see the saved container and not an object
// left in memory.
class MetaAnno : public ::testing::Test {
 protected:
  // Both options start off, so that storing a container or a value in a test does not set off
  // region write-back or keyword updates by itself. Tests about those effects switch them on.
  void SetUp() override {
    db_.SetOption(CRKAnnoManager::eOptSyncKeywords, false);
    db_.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  }
  // Makes a new VXMetabaseAnno for each call, so nothing carries over between two conversions
  // except what is in the database. Width and height of 0 leave the image size to the catalogue;
  // the mask selects the kinds of region that are taken.
  bool Convert(UINT file, DWORD flags = 0, int mask = VXMBSRegionInfo::typeFace, int width = 0, int height = 0) {
    VXMetabaseAnno anno(&db_.Engine());
    return anno.RegionsToAnnotations(file, CString(u"Persons"), CString(u"Persons"), CString(u"|"), mask, flags,
                                     width, height);
  }
  // Reads into a new container and destroys the one from the previous call. A reference returned
  // earlier is dangling after the next call, so finish with it first or copy what is needed.
  VXAnnoContainer& Stored(UINT file) {
    stored_ = std::make_unique<VXAnnoContainer>(nullptr);
    // EXPECT is used because ASSERT cannot return from a function with a result. If the read
    // fails, the test goes on with whatever the new container holds.
    EXPECT_TRUE(db_.Manager().GetContainer(file, *stored_, 0));
    return *stored_;
  }
  AnnoDatabase db_;
  std::unique_ptr<VXAnnoContainer> stored_;
};

TEST(MetaAnnoOrientation, TheTableTurnsAreasBothWays) {
  // The fields are centre x, centre y, width and height as fractions of the image. For orientation
  // 6 the displayed centre is (1 - cy, cx) and the sizes change places: (1 - 0.5, 0.25) with 0.2
  // by 0.1.
  const SArea stored{0.25, 0.5, 0.1, 0.2};
  // The portrait photo of orientation 6, exactly.
  EXPECT_EQ(VXMetabaseAnno::StoredToDisplayed(6, stored), (SArea{0.5, 0.25, 0.2, 0.1}));
  struct Case {
    int orientation;
    SArea displayed;
  };
  // A centre y of 0.5 is its own mirror image, so 1 and 4, 2 and 3, 5 and 6, 7 and 8 share a
  // result here; the off-centre area further down is needed to separate them. 0 and 9 lie outside
  // the range 1 to 8 and leave the area as it is. Mirroring 0.25 and 0.5 is exact in binary, which
  // permits the comparison without a tolerance.
  for (const Case& c : {Case{1, {0.25, 0.5, 0.1, 0.2}}, Case{2, {0.75, 0.5, 0.1, 0.2}}, Case{3, {0.75, 0.5, 0.1, 0.2}},
                        Case{4, {0.25, 0.5, 0.1, 0.2}}, Case{5, {0.5, 0.25, 0.2, 0.1}}, Case{6, {0.5, 0.25, 0.2, 0.1}},
                        Case{7, {0.5, 0.75, 0.2, 0.1}}, Case{8, {0.5, 0.75, 0.2, 0.1}}, Case{0, {0.25, 0.5, 0.1, 0.2}},
                        Case{9, {0.25, 0.5, 0.1, 0.2}}}) {
    SCOPED_TRACE(c.orientation);
    const SArea shown = VXMetabaseAnno::StoredToDisplayed(c.orientation, stored);
    EXPECT_EQ(shown, c.displayed);
    // The way back is a mapping of its own for the quarter turns. Under orientation 6, turning
    // (0.5, 0.25) forward a second time would give (0.75, 0.5) instead of the stored (0.25, 0.5).
    EXPECT_EQ(VXMetabaseAnno::DisplayedToStored(c.orientation, shown), stored);
  }
  // An off-centre area tells 2 from 3 and 5 from 8.
  const SArea corner{0.1, 0.2, 0.3, 0.4};
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const SArea back =
        VXMetabaseAnno::DisplayedToStored(orientation, VXMetabaseAnno::StoredToDisplayed(orientation, corner));
    // Positions may be mirrored twice, and 1 - (1 - 0.1) is not exactly 0.1 in a double, so they
    // get a tolerance. Width and height are at most swapped, never computed, and must come back
    // exactly.
    EXPECT_NEAR(back.cx, corner.cx, 1e-12) << orientation;
    EXPECT_NEAR(back.cy, corner.cy, 1e-12) << orientation;
    EXPECT_EQ(back.w, corner.w) << orientation;
    EXPECT_EQ(back.h, corner.h) << orientation;
  }
  // Orientation 3 mirrors both axes and keeps the sizes. The expected values are written as
  // subtractions so that they round just as the mirrored coordinate does.
  EXPECT_EQ(VXMetabaseAnno::StoredToDisplayed(3, corner).cx, 1 - 0.1);
  EXPECT_EQ(VXMetabaseAnno::StoredToDisplayed(3, corner).cy, 1 - 0.2);
  EXPECT_EQ(VXMetabaseAnno::StoredToDisplayed(8, corner), (SArea{0.2, 1 - 0.1, 0.4, 0.3}));
}

TEST(MetaAnnoOrientation, EarlyReleasesAreKnownByTheirSoftwareText) {
  // The name may stand anywhere in the text and in either case, as the second line shows. A 5.8
  // version no longer counts as early, a version without the full name is not enough, and an empty
  // text is not early.
  EXPECT_TRUE(VXMetabaseAnno::IsEarlyRelease(u"Quelltar Orvida 5.4.1"));
  EXPECT_TRUE(VXMetabaseAnno::IsEarlyRelease(u"made by quelltar orvida, orvida 5.0"));
  EXPECT_FALSE(VXMetabaseAnno::IsEarlyRelease(u"Quelltar Orvida 5.8"));
  EXPECT_FALSE(VXMetabaseAnno::IsEarlyRelease(u"Orvida 5.4"));
  EXPECT_FALSE(VXMetabaseAnno::IsEarlyRelease(u""));
}

TEST_F(MetaAnno, FacesBecomePersonRegionsOfTheLayerInTheDisplayedImage) {
  // Four items: two faces, a pet and a kind that is not known. The first face also has a
  // description, to see that it travels with the region.
  db_.PutValue(1, annotest::kAnnoRegionsTag,
               RegionXml("<XMP-mwg-rs:H>1080</XMP-mwg-rs:H><XMP-mwg-rs:Unit>pixel</XMP-mwg-rs:Unit>"
                         "<XMP-mwg-rs:W>1920</XMP-mwg-rs:W>",
                         {RegionItem("0.25", "0.5", "0.1", "0.2", MetaAnnoFace("Ann") +
                                                                      "<XMP-mwg-rs:Description>left</XMP-mwg-rs:Description>"),
                          RegionItem("0.5", "0.5", "0.3", "0.3",
                                     "<XMP-mwg-rs:Type>Pet</XMP-mwg-rs:Type><XMP-mwg-rs:Name>Rex</XMP-mwg-rs:Name>"),
                          RegionItem("0.5", "0.5", "0.3", "0.3",
                                     "<XMP-mwg-rs:Type>Thing</XMP-mwg-rs:Type><XMP-mwg-rs:Name>Odd</XMP-mwg-rs:Name>"),
                          RegionItem("0.7", "0.3", "0.1", "0.1", MetaAnnoFace("Ben"))}));
  // The raw value "6" makes the conversion turn the areas. A quarter turn is the strictest choice
  // here, since it changes positions and swaps width with height.
  db_.PutValue(1, annotest::kAnnoOrientationTag, u"Rotate 90 CW", u"6");
  ASSERT_TRUE(Convert(1));
  VXAnnoContainer& stored = Stored(1);
  // A new layer "Persons" in a container of the catalogued size; the pet and the unknown kind stay out.
  ASSERT_EQ(stored.Layers().size(), 1u);
  EXPECT_EQ(stored.Layers()[0]->Name(), u"Persons");
  // The size stays 1920 by 1080 although orientation 6 swaps the axes of the areas: it is used as
  // the size of the displayed image, not of the stored one.
  EXPECT_EQ(stored.Properties().ImageSize.Width, 1920);
  EXPECT_EQ(stored.Properties().ImageSize.Height, 1080);
  EXPECT_EQ(stored.Properties().Zoom, 1.0);
  // Ann at (0.25, 0.5) moves to (1 - 0.5, 0.25) and her 0.1 by 0.2 becomes 0.2 by 0.1. Ben at
  // (0.7, 0.3) moves to (1 - 0.3, 0.7).
  EXPECT_EQ(MetaAnnoFaces(stored), (std::vector<std::string>{"Ann 0.500 0.250 0.200 0.100", "Ben 0.700 0.700 0.100 0.100"}));
  EXPECT_EQ(stored.Layers()[0]->Objects()[0]->GetDescription(), u"left");

  // Again: one set, not two. With the pets asked for, the pet too.
  ASSERT_TRUE(Convert(1));
  EXPECT_EQ(MetaAnnoFaces(Stored(1)).size(), 2u);
  ASSERT_TRUE(Convert(1, 0, VXMBSRegionInfo::typeFace | VXMBSRegionInfo::typePet));
  // The objects follow the order of the items in RegionInfo, so the pet comes between the two
  // faces and is not appended to those of the earlier conversion.
  EXPECT_EQ(ObjectTags(Stored(1)), (std::vector<std::string>{"Ann", "Rex", "Ben"}));
  // The sizes given win over the catalogue's.
  ASSERT_TRUE(Convert(1, 0, VXMBSRegionInfo::typeFace, 400, 300));
  EXPECT_EQ(Stored(1).Properties().ImageSize.Width, 400);
  EXPECT_EQ(Stored(1).Properties().ImageSize.Height, 300);
  // A file the catalogue does not hold.
  EXPECT_FALSE(Convert(99));
}

TEST_F(MetaAnno, AnEarlyReleasesRegionsAreTakenAsDisplayedUnlessAskedOtherwise) {
  // Two equal areas that differ only in the explicit rotation element. An item that has the
  // element is turned even in a file from an early release, although the rotation it gives is 0.
  const CString regions = RegionXml("", {RegionItem("0.25", "0.5", "0.1", "0.2", MetaAnnoFace("Ann")),
                                         RegionItem("0.25", "0.5", "0.1", "0.2",
                                                    MetaAnnoFace("Turned") + "<XMP-mwg-rs:Rotation>0</XMP-mwg-rs:Rotation>")});
  // Both files get the same regions and orientation. They differ in the tag that names the
  // software, the software tag for file 1 and the creator tool tag for file 2, and either must be
  // enough.
  for (UINT file : {1u, 2u}) {
    db_.PutValue(file, annotest::kAnnoRegionsTag, regions);
    db_.PutValue(file, annotest::kAnnoOrientationTag, u"Rotate 90 CW", u"6");
  }
  db_.PutValue(1, annotest::kAnnoSoftwareTag, u"Quelltar Orvida 5.4");
  db_.PutValue(2, annotest::kAnnoCreatorToolTag, u"Quelltar Orvida 5.4");
  for (UINT file : {1u, 2u}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Convert(file));
    // Ann keeps her stored numbers because they are taken as already displayed. The other item is
    // turned as orientation 6 asks, from (0.25, 0.5) to (0.5, 0.25).
    EXPECT_EQ(MetaAnnoFaces(Stored(file)),
              (std::vector<std::string>{"Ann 0.250 0.500 0.100 0.200", "Turned 0.500 0.250 0.200 0.100"}));
    // The flag overrules the early release check, so both items are turned. The conversion starts
    // from RegionInfo again and replaces the regions of the first run, so Ann is turned once only.
    ASSERT_TRUE(Convert(file, VXMetabaseAnno::eAlwaysOrient));
    EXPECT_EQ(MetaAnnoFaces(Stored(file)),
              (std::vector<std::string>{"Ann 0.500 0.250 0.200 0.100", "Turned 0.500 0.250 0.200 0.100"}));
  }
}

TEST_F(MetaAnno, ARegionInfoThatDoesNotLoadLeavesTheStoredFacesInPlace) {
  VXAnnoContainer container(nullptr);
  // One layer with a person region and a plain shape, and a second layer with a person region of
  // its own. This shows what a conversion into "Persons" may touch.
  VXAnnoLayer* persons = PrepareContainer(container);
  AddRegion(persons, u"Ann");
  AddShape(persons, u"arrow");
  AddRegion(container.AddLayer(u"Other", nullptr, false), u"Eve");
  // Both files start with the same annotations. File 1 then gets a RegionInfo that fails to load,
  // file 2 gets none, and the two cases must end differently.
  for (UINT file : {1u, 2u}) ASSERT_TRUE(db_.Manager().SetContainer(file, container, CRKAnnoManager::eUpdateNone, 0, 0));
  // Comparing bytes catches changes that a list of tags would miss, such as a moved region or a
  // changed property.
  const std::vector<BYTE> before = annotest::StoredBytes(Stored(1));

  // The second item lacks Y: nothing changes, the conversion fails.
  db_.PutValue(1, annotest::kAnnoRegionsTag,
               RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", MetaAnnoFace("Ben")),
                              RegionItem("0.2", "", "0.1", "0.1", MetaAnnoFace("Cat"))}));
  // Ben's item is complete, yet he must not be added: the value is taken as a whole or not at all,
  // so it has to load before the old regions are removed.
  EXPECT_FALSE(Convert(1));
  EXPECT_EQ(annotest::StoredBytes(Stored(1)), before);
  VXAnnoContainer layerOwner(nullptr);
  VXAnnoLayer* layer = PrepareContainer(layerOwner);
  AddRegion(layer, u"Kept");
  // Cleared after the setup, so that the check below reports only what the failed conversion does
  // to the layer.
  layerOwner.SetModified(false);
  VXMetabaseAnno anno(&db_.Engine());
  // The overload that fills a layer in memory reads the same broken value of file 1. It has to
  // fail without removing "Kept" and without marking the container as modified.
  EXPECT_FALSE(anno.RegionsToAnnotations(1, layer, CString(), CString(), VXMBSRegionInfo::typeFace, 0, 0, 0));
  EXPECT_EQ(ObjectTags(layerOwner), std::vector<std::string>{"Kept"});
  EXPECT_FALSE(layerOwner.Modified());

  // No RegionInfo at all: the layer's person regions go, the rest stays.
  ASSERT_TRUE(Convert(2));
  // A missing RegionInfo means that there are no faces, which is a success, unlike a value that
  // does not load. Ann goes; the arrow is no person region and Eve is on another layer, so both
  // stay.
  EXPECT_EQ(ObjectTags(Stored(2)), (std::vector<std::string>{"Eve", "arrow"}));
}

// The stored RegionInfo of the file, read again; false without one.
bool MetaAnnoStoredRegions(AnnoDatabase& db, UINT file, VXMBSRegionInfo& info) {
  VXMetabase::CTagValues values(&db.Engine().Metabase());
  // Drops the cached values of the file first, so that the read shows what the database holds and
  // not what an earlier call left in memory.
  db.Engine().Metabase().ValueCacheRemove(file);
  // Load runs only after a successful read. After a false result, info must not be used as the
  // state of the file, since it may still hold earlier regions.
  return db.Engine().Metabase().GetFileValues(file, values, nullptr, nullptr, false) && info.Load(values);
}

TEST_F(MetaAnno, FacesGoBackIntoTheMetadataInTheStoredImageForEveryOrientation) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // Eight orientations share four files: orientation 5 uses file 1 again, 8 uses file 4. That is
    // why the container and the tag data are removed at the start of each round.
    const UINT file = 1 + (orientation - 1) % 4;
    ASSERT_TRUE(db_.Manager().DeleteContainer(file, 0, false, true, 0));
    // Clears the values of all files, not just this one, so it has to come before the two PutValue
    // calls.
    db_.Engine().DB().Execute(u"DELETE FROM md_tag_data");
    db_.PutValue(file, kAnnoRegionsTag,
                 RegionXml("", {RegionItem("0.25", "0.5", "0.1", "0.2", MetaAnnoFace("Ann")),
                                RegionItem("0.3", "0.35", "0.2", "0.4", MetaAnnoFace("Ben"))}));
    // The text is left empty, so only the raw number can tell the conversion how the image is
    // turned.
    db_.PutValue(file, kAnnoOrientationTag, u"", CString(std::to_string(orientation).c_str()));
    ASSERT_TRUE(Convert(file));
    // A round trip would also succeed if neither direction turned anything. Checking the displayed
    // area for one orientation rules that out.
    if (orientation == 6) {
      EXPECT_EQ(MetaAnnoFaces(Stored(file)).front(), "Ann 0.500 0.250 0.200 0.100");
    }
    VXMetabaseAnno anno(&db_.Engine());
    ASSERT_TRUE(anno.AnnotationsToRegions(file, CString(), 0, 0));
    VXMBSRegionInfo info(&db_.Engine().Metabase());
    ASSERT_TRUE(MetaAnnoStoredRegions(db_, file, info));
    // The lines must equal the areas put in at the start of the round, whatever the orientation:
    // displaying and storing cancel each other out.
    EXPECT_EQ(RegionLines(info),
              (std::vector<std::string>{"1 Ann 0.250 0.500 0.100 0.200", "1 Ben 0.300 0.350 0.200 0.400"}));
    // Orientations 5 to 8 exchange the axes. The displayed image is 1920 by 1080 in every round,
    // so the stored image the regions apply to is 1080 by 1920 for these four.
    const bool turned = orientation >= 5;
    EXPECT_EQ(info.AppliedToDimensions().W, turned ? 1080 : 1920);
    EXPECT_EQ(info.AppliedToDimensions().H, turned ? 1920 : 1080);
    EXPECT_EQ(info.AppliedToDimensions().unit, VXMetabaseStruct::SDimension::unitPixel);
  }
}

TEST_F(MetaAnno, WithoutStoredAnnotationsRegionInfoIsDeleted) {
  db_.PutValue(3, kAnnoRegionsTag, RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", MetaAnnoFace("Ann"))}));
  VXMetabaseAnno anno(&db_.Engine());
  // No container was ever stored for file 3. The call still succeeds and treats this as an empty
  // set of faces, which replaces the regions in the metadata.
  ASSERT_TRUE(anno.AnnotationsToRegions(3, CString(), 0, 0));
  VXMBSRegionInfo info(&db_.Engine().Metabase());
  EXPECT_FALSE(MetaAnnoStoredRegions(db_, 3, info));
  // Looks at the table itself: a failed load alone would not show whether the row was deleted or
  // merely could not be read.
  EXPECT_EQ(db_.Column(u"SELECT COUNT(*) FROM md_tag_data WHERE tag_oid = 21"), std::vector<std::string>{"0"});
}

TEST_F(MetaAnno, StoringAContainerWritesTheRegionsOfTheGivenFileOnly) {
  // With this option on, SetContainer itself writes RegionInfo; the test never calls
  // AnnotationsToRegions.
  db_.SetOption(CRKAnnoManager::eOptWriteRegions, true);
  // File 2 becomes a version of file 1, so the later check can show that the write-back does not
  // spread to linked versions.
  db_.LinkVersions(1, {2});
  VXAnnoContainer container(nullptr);
  VXAnnoLayer* layer = PrepareContainer(container);
  // The arguments are the top left corner and the size. The centre expected below is (0.2 + 0.1 /
  // 2, 0.4 + 0.2 / 2) = (0.25, 0.5).
  AddRegion(layer, u"Ann", 0.2f, 0.4f, 0.1f, 0.2f);
  AddShape(layer, u"arrow");
  AddRegion(container.AddLayer(u"Other", nullptr, false), u"Rex", 0.5f, 0.5f, 0.1f, 0.1f, kAnnoPetClassData);
  ASSERT_TRUE(db_.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0, 0));
  VXMBSRegionInfo info(&db_.Engine().Metabase());
  ASSERT_TRUE(MetaAnnoStoredRegions(db_, 1, info));
  // The arrow is no region and Rex has the class data of a pet, so Ann alone is written.
  EXPECT_EQ(RegionLines(info), std::vector<std::string>{"1 Ann 0.250 0.500 0.100 0.200"});
  EXPECT_FALSE(MetaAnnoStoredRegions(db_, 2, info));
  // Flag bit 0 skips the write-back.
  AddRegion(layer, u"Ben");
  ASSERT_TRUE(db_.Manager().SetContainer(1, container, CRKAnnoManager::eUpdateNone, 0,
                                         CRKAnnoManager::eNoRegionWriteBack));
  ASSERT_TRUE(MetaAnnoStoredRegions(db_, 1, info));
  // The container now has Ben as well, but RegionInfo still holds the single region of the first
  // call.
  EXPECT_EQ(info.Regions().size(), 1u);
}

TEST_F(MetaAnno, StoringValuesWithTheRegionsFlagFillsTheRegionLayer) {
  VXMetabase& store = db_.Engine().Metabase();
  // Stores a RegionInfo value as a caller of the metabase would. The eSFVRegions flag asks
  // SetFileValues to convert it into annotations; no VXMetabaseAnno is used directly.
  auto storeRegions = [&](UINT file) {
    VXMetabase::CTagValues values(&store);
    values.AddValue(metabasetest::Value(kAnnoRegionsTag, u"",
                                        RegionXml("", {RegionItem("0.5", "0.5", "0.1", "0.1", MetaAnnoFace("Ann"))}),
                                        VXMetabase::eValueUpdate),
                    false, false);
    return store.SetFileValues(file, values, VXMetabase::eSFVRegions, 0);
  };
  // A layer name other than the "Persons" used elsewhere, to show that this path takes the name
  // from the option.
  db_.SetText(CRKAnnoManager::eOptRegionLayer, u"Faces");
  db_.SetOption(CRKAnnoManager::eOptWriteRegions, true);
  db_.SetOption(CRKAnnoManager::eOptSyncKeywords, true);
  ASSERT_TRUE(storeRegions(1));
  VXAnnoContainer& stored = Stored(1);
  ASSERT_EQ(stored.Layers().size(), 1u);
  EXPECT_EQ(stored.Layers()[0]->Name(), u"Faces");
  EXPECT_EQ(ObjectTags(stored), std::vector<std::string>{"Ann"});
  // The keywords of the new faces are stored in the same transaction.
  EXPECT_EQ(db_.Keywords(1), std::vector<std::string>{"Persons|Ann"});
  // With option 252 off the values are stored and no annotations made.
  db_.SetOption(CRKAnnoManager::eOptWriteRegions, false);
  // Uses file 2, which has no annotations yet, so a container found afterwards could only come
  // from this call.
  ASSERT_TRUE(storeRegions(2));
  EXPECT_FALSE(db_.Manager().HasContainer(2, 0));
}

}  // namespace
