// The annotation stream with the built-in kinds in it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoSticker.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"
#include "dll/annotations/tests/AnnoTestPolygons.h"

using Gdiplus::PointF;

namespace {

// Class data that picks a built-in kind within a class id. The tests pass it with classShape,
// classCallout or classRegion; the square's must come back from a load as typeSquare.
constexpr const char16_t* kStreamSquare = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";
constexpr const char16_t* kStreamTriangle = u"8E5908FB-2375-4ED3-828F-D9CD5DA8BBED";
constexpr const char16_t* kStreamCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";
constexpr const char16_t* kStreamRegion = u"5CE5C75A-A270-46DD-9AC6-6AADDDB413B2";

// Stores the container into a memory file and copies out exactly GetFileSize() bytes, so two
// results can be compared with one EXPECT_EQ. It uses EXPECT because gtest's ASSERT macros return
// without a value and do not compile in a function that returns one.
std::vector<BYTE> StreamStore(const VXAnnoContainer& c) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  EXPECT_TRUE(c.Store(&file, nullptr));
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  // Store leaves the position behind what it wrote, so the read has to start from the beginning
  // again.
  file.Seek(0, CRKFile::eSeekBegin);
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Feeds the bytes to Load through a fresh memory file and hands back Load's own result. A refused
// load is therefore no failure here; the caller decides whether it is one.
bool StreamLoad(VXAnnoContainer& c, const std::vector<BYTE>& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Without this, Load would start behind the last byte written.
  file.Seek(0, CRKFile::eSeekBegin);
  return c.Load(&file);
}

// The summaries a container gives of its objects, comparable as a whole.
std::vector<std::tuple<LONG, LONG, LONG, LONG, int, std::u16string>> StreamSummary(const VXAnnoContainer& c) {
  std::vector<VXAnnoContainer::SAnnoInfo> infos;
  c.GetAnnoInfo(infos, false);
  // Tuples compare member by member and the vector keeps the order, so a swapped pair of objects
  // shows up as well as a changed rectangle or tag.
  std::vector<std::tuple<LONG, LONG, LONG, LONG, int, std::u16string>> out;
  for (const auto& i : infos)
    out.emplace_back(i.rect.left, i.rect.top, i.rect.right, i.rect.bottom, static_cast<int>(i.classId),
                     std::u16string(i.tag.GetString()));
  return out;
}

// Each test starts with a catalogue holding one sticker, star, and an empty container on a 1000 by
// 800 image. Tests change the catalogue between storing and loading to see what comes from the
// stream and what from the catalogue.
class AnnoKindStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture's size is the base of the sticker widths below: 40 by 20 at base scale 2 gives
    // 80 by 40 before the object's own scale.
    cat.WritePng(u"star.png", 40, 20, 0xFFFFD700);
    WriteStickers("2");
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
  }
  // Writes the catalogue again and makes it the current one. withStar false leaves it without the
  // sticker. The scale is text because it goes into the XML as it stands.
  void WriteStickers(const std::string& scale, bool withStar = true) {
    cat.WriteCatalogue(
        "stickers.rkad",
        withStar ? AnnoTestCatalogue::Sticker("star", "star.png", "<basescale>" + scale + "</basescale>") : "");
    ASSERT_TRUE(cat.Use());
  }
  // Creates an object through the container's factory and hands it to the layer; the tests keep
  // the pointer only to change settings and never delete it. x is a fraction of the image width,
  // and every object gets the height 0.4.
  VXAnnoObject* Add(VXAnnoObject::EClassID id, const char16_t* data, float x) {
    VXAnnoObject* object = VXAnnoContainer::CreateInstance(layer, id, data);
    EXPECT_NE(object, nullptr);
    if (!object) return nullptr;
    layer->AddObject(object);
    object->SetLocation(PointF(x, 0.4f));
    return object;
  }

  AnnoTestCatalogue cat;
  VXAnnoContainer c{nullptr};
  // A new container already has one layer. This member has to stay below c, because members are
  // initialised in the order they are declared.
  VXAnnoLayer* layer = c.Layers()[0];
};

// Gives each object settings of its own, so that a value lost or read at the wrong place shows
// either in the bytes or in the checks on the loaded objects.
TEST_F(AnnoKindStreamTest, ShapesCalloutsAndStickersStoreLoadStoreToTheSameBytes) {
  auto* square = static_cast<VXAnnoShape*>(Add(VXAnnoObject::classShape, kStreamSquare, 0.2f));
  square->SetFillColor(Gdiplus::Color(100, 1, 2, 3));
  square->SetFrameWidth(3.5f);
  square->SetAngle(30);
  square->Text()->SetExpression(u"Square");
  square->Text()->SetBackgroundColor(Gdiplus::Color(255, 9, 9, 9));
  square->SetScaleText(true);
  auto* callout = static_cast<VXAnnoCallout*>(Add(VXAnnoObject::classCallout, kStreamCallout, 0.5f));
  callout->SetAnchorPos(PointF(0.9f, 0.9f));
  callout->Text()->SetFontAutoScale(true);
  Add(VXAnnoObject::classSticker, u"star", 0.7f)->SetScale(Gdiplus::SizeF(1.5f, 1.5f));
  Add(VXAnnoObject::classShape, kStreamTriangle, 0.9f)->SetTag(u"last");

  const std::vector<BYTE> first = StreamStore(c);
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(StreamLoad(loaded, first));
  // Equal bytes show that nothing stored was dropped or altered on the way. The checks below add
  // that the values also reached the right objects.
  EXPECT_EQ(StreamStore(loaded), first);

  const auto& objects = loaded.Layers()[0]->Objects();
  ASSERT_EQ(objects.size(), 4u);
  auto* square2 = dynamic_cast<VXAnnoShape*>(objects[0]);
  ASSERT_NE(square2, nullptr);
  EXPECT_EQ(square2->GetShapeType(), VXAnnoShapeBase::typeSquare);
  EXPECT_FLOAT_EQ(square2->GetFrameWidth(), 3.5f);
  EXPECT_TRUE(square2->GetScaleText());
  EXPECT_EQ(square2->Text()->GetExpression(), CString(u"Square"));
  // The test gives the loaded container no image size, yet its square must have the same box as
  // the one laid out on 1000 by 800.
  const Gdiplus::RectF before = square->GetBoundingRect(), after = square2->GetBoundingRect();
  EXPECT_FLOAT_EQ(after.X, before.X);
  EXPECT_FLOAT_EQ(after.Width, before.Width);
  auto* callout2 = dynamic_cast<VXAnnoCallout*>(objects[1]);
  ASSERT_NE(callout2, nullptr);
  EXPECT_FLOAT_EQ(callout2->GetAnchorPos().Y, 0.9f);
  EXPECT_TRUE(callout2->Text()->GetFontAutoScale());
  auto* sticker = dynamic_cast<VXAnnoSticker*>(objects[2]);
  ASSERT_NE(sticker, nullptr);
  EXPECT_NE(sticker->Picture(), nullptr);
  // 40 pixels wide, times the catalogue's base scale 2, times the object's scale 1.5, makes 120.
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Width, 120);
  EXPECT_EQ(objects[3]->GetTag(), CString(u"last"));
}

TEST_F(AnnoKindStreamTest, LoadedLayerGivesTheNextObjectThePastHighestId) {
  // The ids are set after AddObject and out of order on purpose. The highest, 7, is not the last,
  // so counting the objects (4) or going on from the last one (6) would not give the expected 8.
  for (int id : {3, 7, 5}) Add(VXAnnoObject::classShape, kStreamSquare, 0.5f)->ID() = id;
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(StreamLoad(loaded, StreamStore(c)));
  VXAnnoLayer* back = loaded.Layers()[0];
  auto* next = VXAnnoContainer::CreateInstance(back, VXAnnoObject::classShape, kStreamSquare);
  ASSERT_NE(next, nullptr);
  back->AddObject(next);
  EXPECT_EQ(next->ID(), 8);
}

TEST_F(AnnoKindStreamTest, StickerShowsTheBaseScaleTheCatalogueGivesNow) {
  Add(VXAnnoObject::classSticker, u"star", 0.5f);
  const std::vector<BYTE> stored = StreamStore(c);
  // The stream was written at base scale 2, the catalogue now says 0.5. The loaded star must
  // measure 20 by 10; with the stored scale it would be 80 by 40.
  WriteStickers("0.5");
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(StreamLoad(loaded, stored));
  auto* sticker = dynamic_cast<VXAnnoSticker*>(loaded.Layers()[0]->Objects().at(0));
  ASSERT_NE(sticker, nullptr);
  EXPECT_FLOAT_EQ(sticker->BaseScale(), 0.5f);
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Width, 20);
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Height, 10);
}

// The sticker stands between two other objects, so a load that skipped it or lost its place in the
// stream would show in the count or in the callout's tag.
TEST_F(AnnoKindStreamTest, StickerGoneFromTheCatalogueIsKeptWithTheObjectsAfterIt) {
  Add(VXAnnoObject::classShape, kStreamSquare, 0.2f);
  Add(VXAnnoObject::classSticker, u"star", 0.5f)->SetTag(u"gone");
  Add(VXAnnoObject::classCallout, kStreamCallout, 0.8f)->SetTag(u"after");
  const std::vector<BYTE> stored = StreamStore(c);
  WriteStickers("2", false);
  // Confirms that the sticker can no longer be made from the catalogue, so the load below really
  // meets the missing entry.
  ASSERT_EQ(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classSticker, u"star"), nullptr);

  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(StreamLoad(loaded, stored));
  const auto& objects = loaded.Layers()[0]->Objects();
  ASSERT_EQ(objects.size(), 3u);
  auto* sticker = dynamic_cast<VXAnnoSticker*>(objects[1]);
  ASSERT_NE(sticker, nullptr);
  EXPECT_EQ(sticker->GetTag(), CString(u"gone"));
  EXPECT_EQ(sticker->ClassData(), CString(u"star"));
  EXPECT_EQ(sticker->Picture(), nullptr);
  // With no catalogue entry to ask, the sticker has the base scale it was stored with.
  EXPECT_FLOAT_EQ(sticker->BaseScale(), 2);
  EXPECT_EQ(objects[2]->GetTag(), CString(u"after"));
  // Loading and storing while the entry is missing must lose nothing, or the sticker could not
  // recover later.
  EXPECT_EQ(StreamStore(loaded), stored);

  // Back in the catalogue, it has its picture again.
  WriteStickers("2");
  VXAnnoContainer again(nullptr);
  ASSERT_TRUE(StreamLoad(again, stored));
  auto* found = dynamic_cast<VXAnnoSticker*>(again.Layers()[0]->Objects().at(1));
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->Picture(), nullptr);
}

// A stream that loads is stored into a form that loads to the same objects
// and the same bytes again, also when an object's own record claims another
// class id or class data than the pair the layer created it from: the stream
// is built from the container's, with the one object's record replaced.
TEST_F(AnnoKindStreamTest, RecordClaimingAnotherClassStoresTheClassItWasMadeAs) {
  // id and data are the pair the object is created from; the claimed pair goes only into the
  // object's own record. The third case differs in the data alone, so comparing class ids would
  // not be enough.
  const struct {
    const char* name;
    VXAnnoObject::EClassID id;
    const char16_t* data;
    VXAnnoObject::EClassID claimedId;
    const char16_t* claimedData;
    int kindInRecord;  // replaces a shape's kind in its record when not 0
  } cases[] = {
      {"square claiming a callout", VXAnnoObject::classShape, kStreamSquare, VXAnnoObject::classCallout,
       kStreamCallout, 0},
      {"callout claiming a square", VXAnnoObject::classCallout, kStreamCallout, VXAnnoObject::classShape,
       kStreamSquare, 0},
      {"square claiming a triangle", VXAnnoObject::classShape, kStreamSquare, VXAnnoObject::classShape,
       kStreamTriangle, 0},
      // Read as a region, the record's kind would make it a face label, whose
      // font face is always the label's.
      {"square claiming a face region", VXAnnoObject::classShape, kStreamSquare, VXAnnoObject::classRegion,
       kStreamRegion, VXAnnoShapeBase::typeRegion},
  };
  // A failed assertion ends its own case only.
  const auto check = [&](const auto& k) {
    VXAnnoContainer source(nullptr);
    source.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
    VXAnnoLayer* sourceLayer = source.Layers()[0];
    auto* object = dynamic_cast<VXAnnoShape*>(VXAnnoContainer::CreateInstance(sourceLayer, k.id, k.data));
    ASSERT_NE(object, nullptr);
    sourceLayer->AddObject(object);
    object->SetLocation(PointF(0.3f, 0.6f));
    object->SetTag(u"kept");
    object->Text()->SetFontFace(u"Arial");
    std::vector<BYTE> x = StreamStore(source);
    // Finds the record by counting back from the end. This holds only while the object is the
    // single one in the single layer, so that its record closes the stream.
    const size_t recordAt = x.size() - AnnoTestRecordOf(*object).size();
    // Changed only after the container was stored, so x still names the true pair and just the
    // record built next carries the claim.
    object->ClassID() = k.claimedId;
    object->ClassData() = k.claimedData;
    std::vector<BYTE> claim = AnnoTestRecordOf(*object);
    // The shape block ends a shape's record: version, kind, two colours, frame width.
    if (k.kindInRecord) AnnoTestPatch(claim, claim.size() - (2 + 4 + 4 + 4 + 4) + 2, k.kindInRecord);
    x.resize(recordAt);
    x.insert(x.end(), claim.begin(), claim.end());

    VXAnnoContainer once(nullptr);
    once.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
    // A refused load is accepted, but it must leave the container as it was, so its state is taken
    // down first.
    const std::vector<BYTE> empty = StreamStore(once);
    if (!StreamLoad(once, x)) {
      EXPECT_EQ(StreamStore(once), empty);
      return;
    }
    const std::vector<BYTE> stored = StreamStore(once);
    VXAnnoContainer twice(nullptr);
    ASSERT_TRUE(StreamLoad(twice, stored));
    // Compared with stored and not with x, since x holds the false claim and need not be
    // reproduced.
    EXPECT_EQ(StreamStore(twice), stored);
    EXPECT_EQ(StreamSummary(twice), StreamSummary(once));
    // What the layer made it as, with what its record holds beside the pair.
    ASSERT_EQ(twice.Layers()[0]->Objects().size(), 1u);
    // The cast fits the callout case too, as a callout is also a VXAnnoShape.
    auto* back = dynamic_cast<VXAnnoShape*>(twice.Layers()[0]->Objects()[0]);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassID(), k.id);
    EXPECT_EQ(back->ClassData(), CString(k.data));
    EXPECT_EQ(back->GetTag(), CString(u"kept"));
    EXPECT_EQ(back->Text()->GetFontFace(), CString(u"Arial"));
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    check(k);
  }
}

}  // namespace
