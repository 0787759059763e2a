/*
 * Checks how a layer keeps its objects: ids and z-order, selection and focus, deletion and
 * detaching, grid snapping, summaries, loading and drawing. The main fixture fills the first layer
 * of a hook-counting container with four plain objects and clears the modified flag, so that a
 * test sees just the marks and hook calls of its own steps. Objects added to a layer belong to it
 * until they are detached. The drawing tests render the container onto a white bitmap and judge
 * single pixels or counts of changed ones.
 */
#include "annotations/VXAnnoLayer.h"

#include <gtest/gtest.h>

#include "annotations/VXAnnoContainer.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestKeys.h"
#include "dll/annotations/tests/AnnoTestKinds.h"
#include "gdi/GdiPlus.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"

using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {

// An object with fixed absolute bounds, for the summaries.
class AnnoLayerFixedBox : public VXAnnoObject {
 public:
  // The box is taken as given, so a summary can be tested with exact fractions and without regard
  // to location, scale or image size.
  AnnoLayerFixedBox(VXAnnoLayer* layer, Gdiplus::RectF box) : VXAnnoObject(layer), m_box(box) {}
  Gdiplus::RectF GetAbsoluteBoundingRect() const override { return m_box; }

 private:
  Gdiplus::RectF m_box;
};

// Counts the hooks the layer calls.
class AnnoLayerHooks : public VXAnnoContainer {
 public:
  // Has no window, as these tests call the layer directly and relay no messages.
  AnnoLayerHooks() : VXAnnoContainer(nullptr) {}
  int selects = 0, focuses = 0;
  void OnObjectSelect(VXAnnoObject*) override { ++selects; }
  void OnObjectFocus(VXAnnoObject*) override { ++focuses; }
};

class AnnoLayerTest : public ::testing::Test {
 protected:
  // Declared before the container so that it is built first and destroyed last. The layer pointer
  // below likewise depends on c being built before it.
  AnnoTestKindScope kinds;
  AnnoLayerHooks c;
  VXAnnoLayer* layer = c.Layers()[0];
  // Borrowed pointers in the order of adding; the layer owns the objects, so an entry dangles once
  // its object is deleted.
  std::vector<VXAnnoObject*> objects;
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      objects.push_back(new VXAnnoObject(layer));
      layer->AddObject(objects.back());
    }
    // Adding objects marks the container, so the flag is cleared to let tests see their own
    // changes.
    c.SetModified(false);
  }
  std::vector<VXAnnoObject*> Order() const { return layer->Objects(); }
};

TEST_F(AnnoLayerTest, AddObjectGivesIdsAndPlaces) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(objects[i]->ID(), i + 1);
  EXPECT_EQ(objects[2]->Layer(), layer);
  auto* beneath = new VXAnnoObject(nullptr);
  // Placed beneath objects[1], it takes place 1 and pushes objects[1] up to place 2.
  layer->AddObject(beneath, objects[1], true);
  EXPECT_EQ(beneath->ID(), 5);
  EXPECT_EQ(layer->GetZOrder(beneath), 1);
  auto* above = new VXAnnoObject(nullptr);
  // Above objects[1], which is now at place 2, means place 3.
  layer->AddObject(above, objects[1], false);
  EXPECT_EQ(layer->GetZOrder(above), 3);
  VXAnnoObject foreign(nullptr), kept(nullptr);
  // The reference object is not in this layer, so nothing is added and no id is used up: six
  // objects were added, and the next id is 7. Both objects live on the stack, so the layer must
  // not come to own them.
  layer->AddObject(&kept, &foreign, true);
  EXPECT_EQ(layer->GetZOrder(&kept), -1);
  EXPECT_EQ(layer->NextObjectID(), 7);
  EXPECT_TRUE(c.Modified());
  EXPECT_FALSE(layer->OnEndEditPolygon(true));
  EXPECT_TRUE(layer->OnEndEditPolygon(false));
}

TEST_F(AnnoLayerTest, ZOrderMovesAndWhatTheyMark) {
  const struct {
    const char* name;
    // Captureless lambdas convert to this plain function pointer and pick the one-object
    // overloads, which share their names with the moves of the whole selection.
    void (*move)(VXAnnoLayer*, VXAnnoObject*);
    int object;
    std::vector<int> order;
    // Whether the move marks the container as modified. A step up from the top or down from the
    // bottom does not, while bringing the top object to the top does, although the order stays the
    // same. A place beyond the end, such as 99, means the top.
    bool marks;
  } cases[] = {
      {"down of the bottom", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringDown(o); }, 0, {0, 1, 2, 3}, false},
      {"up of the top", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringUp(o); }, 3, {0, 1, 2, 3}, false},
      {"up", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringUp(o); }, 1, {0, 2, 1, 3}, true},
      {"down", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringDown(o); }, 2, {0, 2, 1, 3}, true},
      {"to top", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringToTop(o); }, 0, {1, 2, 3, 0}, true},
      {"to top of the top", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringToTop(o); }, 3, {0, 1, 2, 3}, true},
      {"to bottom", [](VXAnnoLayer* l, VXAnnoObject* o) { l->BringToBottom(o); }, 2, {2, 0, 1, 3}, true},
      {"set 1", [](VXAnnoLayer* l, VXAnnoObject* o) { l->SetZOrder(o, 1); }, 3, {0, 3, 1, 2}, true},
      {"set beyond", [](VXAnnoLayer* l, VXAnnoObject* o) { l->SetZOrder(o, 99); }, 0, {1, 2, 3, 0}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Restores the order 0, 1, 2, 3 from whatever the case before left. Going upwards works
    // because putting object i at place i leaves the places below it alone. The flag is cleared
    // afterwards because SetZOrder itself marks.
    for (size_t i = 0; i < objects.size(); ++i) layer->SetZOrder(objects[i], static_cast<int>(i));
    c.SetModified(false);
    k.move(layer, objects[k.object]);
    std::vector<VXAnnoObject*> expected;
    for (int i : k.order) expected.push_back(objects[i]);
    EXPECT_EQ(Order(), expected);
    EXPECT_EQ(c.Modified(), k.marks);
  }
  VXAnnoObject foreign(nullptr);
  c.SetModified(false);
  // An object that is not in the layer is ignored, without a mark.
  layer->BringToTop(&foreign);
  layer->BringUp(&foreign);
  EXPECT_FALSE(c.Modified());
}

TEST_F(AnnoLayerTest, SelectionMovesKeepTheirRelativeOrder) {
  // With false as the second argument the earlier selection stays, so after both calls the first
  // two objects are selected.
  layer->SelectObject(objects[0], false);
  layer->SelectObject(objects[1], false);
  layer->BringToTop();
  EXPECT_EQ(Order(), (std::vector<VXAnnoObject*>{objects[2], objects[3], objects[0], objects[1]}));
  // Sending 0 and then 1 to the bottom one by one would end with 1 beneath 0, so the pair has to
  // be taken from its upper end to keep its order.
  layer->BringToBottom();
  EXPECT_EQ(Order(), (std::vector<VXAnnoObject*>{objects[0], objects[1], objects[2], objects[3]}));
  // Each selected object rises one place, the upper one first: 0 1 2 3 becomes 0 2 1 3 and then 2
  // 0 1 3. Starting with object 0 would swap the pair twice and change nothing.
  layer->BringUp();
  EXPECT_EQ(Order(), (std::vector<VXAnnoObject*>{objects[2], objects[0], objects[1], objects[3]}));
}

TEST_F(AnnoLayerTest, FocusNextWrapsBothWays) {
  // With no focus yet, going forward starts at the bottom object and gives it the focus without
  // selecting it.
  layer->FocusNext(true);
  EXPECT_EQ(layer->GetFocusedObject(), objects[0]);
  EXPECT_FALSE(objects[0]->GetSelected());
  // Going back from the bottom object wraps to the top one. From here on the selection follows the
  // focus, and the last step also takes both away from the object it leaves.
  layer->FocusNext(false);
  EXPECT_EQ(layer->GetFocusedObject(), objects[3]);
  EXPECT_TRUE(objects[3]->GetSelected());
  layer->FocusNext(true);
  EXPECT_EQ(layer->GetFocusedObject(), objects[0]);
  EXPECT_TRUE(objects[0]->GetSelected());
  EXPECT_FALSE(objects[3]->GetSelected());
  EXPECT_FALSE(objects[3]->GetFocused());
}

TEST_F(AnnoLayerTest, SelectionWithHiddenObjectsAndDeletion) {
  objects[2]->SetVisible(false);
  layer->SelectAll();
  // The hook runs for the hidden object too: hiding keeps it out of the plain selection list
  // below, not out of the selection itself.
  EXPECT_EQ(c.selects, 4);
  std::vector<VXAnnoObject*> out;
  layer->GetSelection(out, false);
  EXPECT_EQ(out, (std::vector<VXAnnoObject*>{objects[0], objects[1], objects[3]}));
  layer->GetSelection(out, true);
  EXPECT_EQ(out.size(), 4u);
  layer->ResetSelection();
  // Clearing the selection calls the select hook for all four objects again, 4 + 4 = 8, and the
  // focus hook has by now run once per object.
  EXPECT_EQ(c.selects, 8);
  EXPECT_EQ(c.focuses, 4);
  EXPECT_FALSE(layer->HasSelection());
  objects[2]->SetSelected(true);
  EXPECT_FALSE(layer->HasSelection());  // only a hidden one

  objects[0]->SetSelected(true);
  c.SetModified(false);
  // Deletes the hidden object 2 along with object 0, so a selected object goes even when
  // HasSelection does not count it.
  layer->DeleteSelection();
  EXPECT_EQ(Order(), (std::vector<VXAnnoObject*>{objects[1], objects[3]}));
  EXPECT_TRUE(c.Modified());
  // Detaching passes ownership to the caller, hence the delete below. The second attempt finds
  // nothing and returns false; it comes before the delete, while the pointer is still valid.
  EXPECT_TRUE(layer->DetachObject(objects[1]));
  EXPECT_FALSE(layer->DetachObject(objects[1]));
  delete objects[1];
  layer->Clear();
  EXPECT_TRUE(layer->Objects().empty());
  EXPECT_EQ(layer->NextObjectID(), 4);
}

TEST_F(AnnoLayerTest, VisibilityAlphaAndGripperSize) {
  // The layer starts out visible, so this changes nothing and must not mark the container.
  layer->SetVisible(true);
  EXPECT_FALSE(c.Modified());
  layer->SetVisible(false);
  EXPECT_TRUE(c.Modified());
  layer->SetAlpha(1.5f);
  EXPECT_EQ(layer->GetAlpha(), 1);
  layer->SetAlpha(-1);
  EXPECT_EQ(layer->GetAlpha(), 0);
  c.Properties().Zoom = 2;
  c.Properties().Dpi = PointF(192, 96);
  // Grippers measure 8 at 96 dpi and zoom 1 and scale with dpi / zoom on each axis: 8 * 192 / 96 /
  // 2 = 8 across and 8 * 96 / 96 / 2 = 4 down.
  EXPECT_EQ(layer->GetGripperSize().Width, 8);
  EXPECT_EQ(layer->GetGripperSize().Height, 4);
}

TEST(AnnoLayerGrid, PointsSnapUnlessAltOrSnappingIsOff) {
  VXAnnoContainer c(nullptr);
  VXAnnoLayer* layer = c.Layers()[0];
  c.Properties().GridSize = PointF(10, 0);
  const PointF p(24.7f, 13.3f);
  EXPECT_TRUE(layer->AdjustPointToGrid(p).Equals(PointF(20, 13.3f)));  // spacing 0 keeps y
  EXPECT_TRUE(layer->AdjustPointToGrid(PointF(-14.7f, 0)).Equals(PointF(-10, 0)));  // toward zero
  {
    // Alt counts as held while this object lives, so the braces limit it to the one check.
    AnnoTestKeysDown alt{VK_MENU};
    EXPECT_TRUE(layer->AdjustPointToGrid(p).Equals(p));
  }
  c.Properties().SnapToGrid = false;
  EXPECT_TRUE(layer->AdjustPointToGrid(p).Equals(p));
}

TEST(AnnoLayerInfo, SummaryRectanglesTruncateTowardZero) {
  VXAnnoContainer c(nullptr);
  VXAnnoLayer* layer = c.Layers()[0];
  auto* box = new AnnoLayerFixedBox(layer, Gdiplus::RectF(10.7f, 20.2f, 5.5f, 5.5f));
  box->SetTag(u"t");
  box->SetDescription(u"d");
  layer->AddObject(box);
  auto* negative = new AnnoLayerFixedBox(layer, Gdiplus::RectF(-3.7f, -0.5f, 1, 1));
  negative->SetVisible(false);
  layer->AddObject(negative);
  std::vector<VXAnnoContainer::SAnnoInfo> info;
  // The hidden second object is listed even with true. That argument concerns the layer's
  // visibility, as the calls at the end show: true skips a hidden layer, false lists it.
  c.GetAnnoInfo(info, true);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].rect.left, 10);
  EXPECT_EQ(info[0].rect.top, 20);
  // Edges are truncated one by one after adding the size: 10.7 + 5.5 = 16.2 gives 16 and 20.2 +
  // 5.5 = 25.7 gives 25, so the summary is 6 wide and 5 high for a square box.
  EXPECT_EQ(info[0].rect.right, 16);
  EXPECT_EQ(info[0].rect.bottom, 25);
  EXPECT_EQ(info[0].tag, CString(u"t"));
  EXPECT_EQ(info[0].description, CString(u"d"));
  EXPECT_EQ(info[0].classId, VXAnnoObject::classObject);
  EXPECT_EQ(info[1].rect.left, -3);
  // Truncation takes -0.5 to 0 and -3.7 to -3, where rounding down would give -1 and -4.
  EXPECT_EQ(info[1].rect.top, 0);
  layer->SetVisible(false);
  c.GetAnnoInfo(info, true);
  EXPECT_TRUE(info.empty());
  c.GetAnnoInfo(info, false);
  EXPECT_EQ(info.size(), 2u);
}

TEST(AnnoLayerLoad, NextIdFollowsTheHighestLoadedId) {
  AnnoTestKindScope kinds;
  VXAnnoContainer source(nullptr);
  VXAnnoLayer* layer = source.Layers()[0];
  // The highest id is deliberately not the last: continuing from the last one would give 6 and
  // counting the objects would give 4, while 8 is expected.
  for (int id : {3, 7, 5}) {
    auto* r = new AnnoTestRect(layer);
    r->Create(AnnoTestRect::KnownData);
    layer->AddObject(r);
    // Set after AddObject, because adding assigns an id of its own.
    r->ID() = id;
  }
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  ASSERT_TRUE(source.Store(&file, nullptr));
  // Storing leaves the position at the end of the data, so it has to go back before loading.
  file.Seek(0, CRKFile::eSeekBegin);
  VXAnnoContainer loaded(nullptr);
  ASSERT_TRUE(loaded.Load(&file));
  VXAnnoLayer* back = loaded.Layers()[0];
  ASSERT_EQ(back->Objects().size(), 3u);
  EXPECT_EQ(back->Objects()[1]->ID(), 7);
  auto* added = new VXAnnoObject(nullptr);
  back->AddObject(added);
  EXPECT_EQ(added->ID(), 8);
}

// Pixels of what the layer draws, on a white 200 x 200 picture.
class AnnoLayerPixels : public ::testing::Test {
 protected:
  testsupport::TestFolder folder;
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
  void SetUp() override { c.Properties().ImageSize = SizeF(200, 200); }
  // Paints the background white before the container draws, so any other colour is the container's
  // work. With a scene name the picture is also saved as a PNG; null skips that.
  std::unique_ptr<Gdiplus::Bitmap> Render(const char16_t* scene) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(200, 200);
    {
      Gdiplus::Graphics g(bitmap.get());
      Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
      g.FillRectangle(&white, 0, 0, 200, 200);
      c.Draw(&g);
    }
    if (scene) {
      EXPECT_EQ(Gdiplus::SaveAsPngForTesting(*bitmap, testsupport::SceneFile(folder, scene)), Gdiplus::Ok);
    }
    return bitmap;
  }
  static Gdiplus::Color At(const Gdiplus::Bitmap& b, int x, int y) {
    Gdiplus::Color color;
    b.GetPixel(x, y, &color);
    return color;
  }
};

TEST_F(AnnoLayerPixels, SelectedObjectShowsDashedFrameAndGrippers) {
  auto* r = new AnnoTestRect(layer);
  r->Create(AnnoTestRect::KnownData);
  layer->AddObject(r);
  // Half of 100 x 75 is 50 x 37.5, centred on (100, 100) of the 200 x 200 image; the frame lies 8
  // outside on all sides.
  r->SetScale(SizeF(0.5f, 0.5f));
  r->SetLocation(PointF(0.5f, 0.5f));
  // Box (75, 81.25)-(125, 118.75); frame (67, 73.25, 66, 53.5).
  const auto plain = Render(nullptr);
  // Lies between the box and the place of the frame, so it stays white as long as the object is
  // not selected.
  EXPECT_EQ(At(*plain, 100, 74).GetValue(), 0xFFFFFFFFu);
  layer->SelectObject(r, true);
  const auto selected = Render(u"anno-selected-frame.png");
  int dark = 0, light = 0;
  // Row 73 holds the frame's top edge at 73.25. Starting at 78 keeps clear of the corner gripper,
  // which reaches from 63 to 71; dashes must give both dark and light pixels.
  for (int x = 78; x < 122; ++x) {
    const Gdiplus::Color p = At(*selected, x, 73);
    if (p.GetRed() < 80) ++dark;
    if (p.GetRed() > 200) ++light;
  }
  EXPECT_GT(dark, 5);
  EXPECT_GT(light, 5);
  // Inside the top-left gripper: light grey; inside the rotate knob: green.
  const Gdiplus::Color grip = At(*selected, 65, 71);
  EXPECT_NEAR(grip.GetRed(), 220, 12);
  EXPECT_NEAR(grip.GetGreen(), 220, 12);
  // The knob's centre is 24 below the frame: 73.25 + 53.5 + 24 = 150.75.
  const Gdiplus::Color knob = At(*selected, 100, 150);
  EXPECT_GT(knob.GetGreen(), 200);
  EXPECT_LT(knob.GetRed(), 60);
  // The object itself is red.
  EXPECT_EQ(At(*selected, 100, 100).GetValue(), 0xFFFF0000u);
  // A hidden container draws nothing, a hidden layer neither.
  c.SetVisible(false);
  EXPECT_EQ(At(*Render(nullptr), 100, 100).GetValue(), 0xFFFFFFFFu);
  // The container is shown again first, so that the white pixel below can come from the layer's
  // flag alone.
  c.SetVisible(true);
  layer->SetVisible(false);
  EXPECT_EQ(At(*Render(nullptr), 100, 100).GetValue(), 0xFFFFFFFFu);
}

TEST_F(AnnoLayerPixels, GridOnlyWithShowGridAndSnapToGrid) {
  c.Properties().GridSize = PointF(20, 20);
  auto changedPixels = [&](const Gdiplus::Bitmap& b) {
    int changed = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) changed += At(b, x, y).GetValue() != 0xFFFFFFFFu;
    return changed;
  };
  c.Properties().ShowGrid = true;
  c.Properties().SnapToGrid = false;
  // Either flag alone leaves the picture untouched; the grid needs both.
  EXPECT_EQ(changedPixels(*Render(nullptr)), 0);
  c.Properties().ShowGrid = false;
  c.Properties().SnapToGrid = true;
  EXPECT_EQ(changedPixels(*Render(nullptr)), 0);
  c.Properties().ShowGrid = true;
  const auto grid = Render(u"anno-grid.png");
  // A spacing of 20 puts nine inner lines, at 20 to 180, in each direction, each 200 pixels long.
  // The bound is what one direction alone would cover.
  EXPECT_GT(changedPixels(*grid), 200 * 9);
  // Between the lines nothing is drawn.
  EXPECT_EQ(At(*grid, 30, 30).GetValue(), 0xFFFFFFFFu);
  // The line at x = 40 may land in column 40 or 39, so whichever changed is taken. Less red with
  // full blue means a bluish tint.
  const Gdiplus::Color line = At(*grid, 40, 30).GetValue() != 0xFFFFFFFFu ? At(*grid, 40, 30) : At(*grid, 39, 30);
  EXPECT_LT(line.GetRed(), 255);
  EXPECT_EQ(line.GetBlue(), 255);

  // A spacing far below a float step still ends, with at most a line per pixel.
  c.Properties().GridSize = PointF(1e-30f, 1e-30f);
  // That the call returns at all is the main check: adding 1e-30 to a coordinate such as 20 leaves
  // a float unchanged, so a loop stepping by the spacing would not end.
  EXPECT_GT(changedPixels(*Render(nullptr)), 0);
}

}  // namespace
