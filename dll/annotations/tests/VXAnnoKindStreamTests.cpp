// The annotation stream with the built-in kinds in it.
#include <gtest/gtest.h>

#include <vector>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoSticker.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"

using Gdiplus::PointF;

namespace {

constexpr const char16_t* kStreamSquare = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";
constexpr const char16_t* kStreamTriangle = u"8E5908FB-2375-4ED3-828F-D9CD5DA8BBED";
constexpr const char16_t* kStreamCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";

std::vector<BYTE> StreamStore(const VXAnnoContainer& c) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  EXPECT_TRUE(c.Store(&file, nullptr));
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  file.Seek(0, CRKFile::eSeekBegin);
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

bool StreamLoad(VXAnnoContainer& c, const std::vector<BYTE>& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Seek(0, CRKFile::eSeekBegin);
  return c.Load(&file);
}

class AnnoKindStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cat.WritePng(u"star.png", 40, 20, 0xFFFFD700);
    WriteStickers("2");
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
  }
  void WriteStickers(const std::string& scale, bool withStar = true) {
    cat.WriteCatalogue(
        "stickers.rkad",
        withStar ? AnnoTestCatalogue::Sticker("star", "star.png", "<basescale>" + scale + "</basescale>") : "");
    ASSERT_TRUE(cat.Use());
  }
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
  VXAnnoLayer* layer = c.Layers()[0];
};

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
  EXPECT_EQ(StreamStore(loaded), first);

  const auto& objects = loaded.Layers()[0]->Objects();
  ASSERT_EQ(objects.size(), 4u);
  auto* square2 = dynamic_cast<VXAnnoShape*>(objects[0]);
  ASSERT_NE(square2, nullptr);
  EXPECT_EQ(square2->GetShapeType(), VXAnnoShapeBase::typeSquare);
  EXPECT_FLOAT_EQ(square2->GetFrameWidth(), 3.5f);
  EXPECT_TRUE(square2->GetScaleText());
  EXPECT_EQ(square2->Text()->GetExpression(), CString(u"Square"));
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
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Width, 120);
  EXPECT_EQ(objects[3]->GetTag(), CString(u"last"));
}

TEST_F(AnnoKindStreamTest, LoadedLayerGivesTheNextObjectThePastHighestId) {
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
  WriteStickers("0.5");
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(StreamLoad(loaded, stored));
  auto* sticker = dynamic_cast<VXAnnoSticker*>(loaded.Layers()[0]->Objects().at(0));
  ASSERT_NE(sticker, nullptr);
  EXPECT_FLOAT_EQ(sticker->BaseScale(), 0.5f);
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Width, 20);
  EXPECT_FLOAT_EQ(sticker->GetBoundingRect().Height, 10);
}

TEST_F(AnnoKindStreamTest, StickerGoneFromTheCatalogueIsKeptWithTheObjectsAfterIt) {
  Add(VXAnnoObject::classShape, kStreamSquare, 0.2f);
  Add(VXAnnoObject::classSticker, u"star", 0.5f)->SetTag(u"gone");
  Add(VXAnnoObject::classCallout, kStreamCallout, 0.8f)->SetTag(u"after");
  const std::vector<BYTE> stored = StreamStore(c);
  WriteStickers("2", false);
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
  EXPECT_FLOAT_EQ(sticker->BaseScale(), 2);
  EXPECT_EQ(objects[2]->GetTag(), CString(u"after"));
  EXPECT_EQ(StreamStore(loaded), stored);

  // Back in the catalogue, it has its picture again.
  WriteStickers("2");
  VXAnnoContainer again(nullptr);
  ASSERT_TRUE(StreamLoad(again, stored));
  auto* found = dynamic_cast<VXAnnoSticker*>(again.Layers()[0]->Objects().at(1));
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->Picture(), nullptr);
}

}  // namespace
