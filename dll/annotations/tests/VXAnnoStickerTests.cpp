/*
 * Checks stickers built from a small catalogue that the fixture writes to a test folder. SetUp
 * writes pictures and entries, then calls Use on the catalogue; the tests create stickers by id
 * through the container and put them on its first layer. They look at size and position, pictures
 * that fail to load, drawn pixels and cloning. Locations are fractions of the image size, so the
 * expected rectangles follow from the size set on the container.
 */
#include <gtest/gtest.h>

#include <memory>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoSticker.h"
#include "dll/annotations/tests/AnnoTestCanvas.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"

using Gdiplus::Color;
using Gdiplus::PointF;

namespace {

// Stickers of a catalogue the test writes: "wide" a 40 x 20 red picture at
// base scale 2, "square" the same picture keeping its aspect, "broken" a
// picture file that is no picture, "meta" a metafile.
class AnnoStickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cat.WritePng(u"red.png", 40, 20, 0xFFFF0000);
    cat.folder.Write("cat/broken.png", "not a picture");
    // The length is given because the bytes contain zeros; taken as a plain C string the text
    // would end at the first one.
    cat.folder.Write("cat/meta.wmf", std::string("\xD7\xCD\xC6\x9A\0\0", 6) + "placeable metafile");
    cat.WriteCatalogue("stickers.rkad",
                       AnnoTestCatalogue::Sticker("wide", "red.png", "<basescale>2</basescale>") +
                           AnnoTestCatalogue::Sticker("square", "red.png", "<keepaspect>yes</keepaspect>") +
                           AnnoTestCatalogue::Sticker("broken", "broken.png") +
                           AnnoTestCatalogue::Sticker("meta", "meta.wmf"));
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(cat.Use());
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
  }
  // Gives null when the container makes no object for the id, so callers assert the result before
  // using it. The location is the centre of the image: (500, 400) for 1000 x 800.
  VXAnnoSticker* Make(const char16_t* id) {
    auto* sticker = static_cast<VXAnnoSticker*>(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classSticker, id));
    if (sticker) {
      layer->AddObject(sticker);
      sticker->SetLocation(PointF(0.5f, 0.5f));
    }
    return sticker;
  }

  // The order of these members matters: layer is read from c, so c must be declared before it, and
  // cat is destroyed last.
  AnnoTestCatalogue cat;
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
};

TEST_F(AnnoStickerTest, TakesPictureHandlesAndBaseScaleFromItsEntry) {
  VXAnnoSticker* wide = Make(u"wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->ClassID(), VXAnnoObject::classSticker);
  EXPECT_EQ(wide->ClassData(), CString(u"wide"));
  EXPECT_EQ(wide->GetFeatures(), 11u);
  EXPECT_FLOAT_EQ(wide->BaseScale(), 2);
  ASSERT_NE(wide->Picture(), nullptr);
  // 40 x 20 at base scale 2 is 80 x 40; centred on (500, 400) it starts at 500 - 40 = 460 and 400
  // - 20 = 380.
  const Gdiplus::RectF b = wide->GetBoundingRect();
  EXPECT_FLOAT_EQ(b.X, 460);
  EXPECT_FLOAT_EQ(b.Y, 380);
  EXPECT_FLOAT_EQ(b.Width, 80);
  EXPECT_FLOAT_EQ(b.Height, 40);
  VXAnnoSticker* square = Make(u"square");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetFeatures(), 13u);
  EXPECT_FLOAT_EQ(square->GetBoundingRect().Width, 40);
}

TEST_F(AnnoStickerTest, UnreadablePicturesLeaveAStickerWithoutPicture) {
  for (const char16_t* id : {u"broken", u"meta"}) {
    VXAnnoSticker* sticker = Make(id);
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->Picture(), nullptr);
    EXPECT_EQ(sticker->OutlinePath()->GetPointCount(), 0);
    AnnoTestCanvas canvas(100, 100);
    sticker->Draw(canvas.g.get());  // draws nothing, fails nothing
  }
  // Ids are matched by case: the entry is "wide", so this one finds nothing.
  EXPECT_EQ(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classSticker, u"WIDE"), nullptr);
  // Loading gives an object even for this file, so a test for null is not enough and the status
  // must be read.
  std::unique_ptr<Gdiplus::Image> meta(VXAnnoRessourceManager::LoadImageW(cat.Win(u"cat\\meta.wmf")));
  ASSERT_NE(meta, nullptr);
  EXPECT_NE(meta->GetLastStatus(), Gdiplus::Ok);
}

TEST_F(AnnoStickerTest, DrawsItsPictureScaledWithTheObjectAlpha) {
  c.Properties().ImageSize = Gdiplus::SizeF(200, 100);
  VXAnnoSticker* wide = Make(u"wide");  // (60, 30) to (140, 70)
  ASSERT_NE(wide, nullptr);
  wide->SetAlpha(0.5f);
  AnnoTestCanvas canvas(200, 100);
  layer->Draw(canvas.g.get());
  testsupport::TestFolder folder;
  canvas.Write(folder, u"anno-sticker");
  for (const PointF p : {PointF(62, 32), PointF(100, 50), PointF(137, 67)}) {
    const Color at = canvas.At(static_cast<int>(p.X), static_cast<int>(p.Y));
    // Half of 255 is 127.5, hence 128 with a little room for rounding.
    EXPECT_NEAR(at.GetA(), 128, 2);
    EXPECT_EQ(at.GetR(), 255);
  }
  // Three pixels left of the edge at 60; the next point lies three below the edge at 70.
  EXPECT_EQ(canvas.At(57, 50).GetA(), 0);
  EXPECT_EQ(canvas.At(100, 73).GetA(), 0);
}

TEST_F(AnnoStickerTest, CopyTakesThePictureAgain) {
  VXAnnoSticker* wide = Make(u"wide");
  ASSERT_NE(wide, nullptr);
  wide->SetScale(Gdiplus::SizeF(0.5f, 0.5f));
  // The clone comes back as a raw pointer that the caller must delete.
  std::unique_ptr<VXAnnoObject> copy(wide->Clone());
  auto* twin = dynamic_cast<VXAnnoSticker*>(copy.get());
  ASSERT_NE(twin, nullptr);
  ASSERT_NE(twin->Picture(), nullptr);
  EXPECT_NE(twin->Picture(), wide->Picture());
  EXPECT_FLOAT_EQ(twin->BaseScale(), 2);
  // 40 pixels x base scale 2 x object scale 0.5 = 40, so the clone took the object scale too.
  EXPECT_FLOAT_EQ(twin->GetBoundingRect().Width, 40);
}

}  // namespace
