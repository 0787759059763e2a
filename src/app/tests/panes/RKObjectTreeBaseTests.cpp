// The object trees' check-box state images, drawn offscreen and read back
// from the PNG file of the strip: its size and the image list's cells at
// tree icon sizes 16 and 24; cell 0 pure background; a change of the
// background colour recolouring the background of every cell and the
// gradients of cells 2, 3, 4, 5 and 8 but not cell 9, and a change of the
// text colour recolouring frames and cell 9; the colour properties'
// defaults from the system colours.
#include "src/app/panes/RKObjectTreeBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "gdi/AfxImageList.h"
#include "imaging/VXPIP.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/WinUser.h"

namespace {

void ObjectTreeSetIconSize(panetest::Program& program, int size) {
  VXPropertySchema::SStringChoiceItem choice;
  choice.Data = static_cast<DWORD>(size);
  choice.Text = size <= 16 ? u"Small" : u"Medium";
  program.Setting(CAppSettings::ePrefTreeIconSize)->SetStringChoice(choice);
}

// The strip drawn by the tree, written as PNG and read back.
struct ObjectTreeStrip {
  VXPIP picture;
  int box = 0;
  COLORREF At(int cell, int x, int y) const {
    COLORREF color = COLORREF(0);
    picture.GetPixelColor(CPoint(cell * (box + 8) + x, y), color);
    return color;
  }
  // A pixel of the cell's box, from its left and top edges.
  COLORREF InBox(int cell, int dx, int dy) const { return At(cell, 8 + dx, 2 + dy); }
};

ObjectTreeStrip ObjectTreeDrawn(const CRKObjectTreeBase& tree, const testsupport::TestFolder& folder, const char16_t* name) {
  ObjectTreeStrip strip;
  VXPIP drawn;
  EXPECT_TRUE(tree.DrawStateImages(drawn));
  const CString file(folder.Win(name).c_str());
  EXPECT_TRUE(drawn.Save(file, VXPIP::eFormatPNG, false, 0, 0, false));
  EXPECT_TRUE(strip.picture.Load(file));
  strip.box = CRKObjectTreeBase::StateBoxSize(CRKObjectTreeBase::TreeIconSize());
  return strip;
}

constexpr COLORREF kObjectTreeBack = RGB(200, 210, 220), kObjectTreeOtherBack = RGB(90, 40, 20);
constexpr COLORREF kObjectTreeText = RGB(10, 20, 30), kObjectTreeOtherText = RGB(230, 120, 40);

}  // namespace

TEST(ObjectTreeStateImages, StripAndCellsHaveTheSizesOfTheTreeIconSize) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  const struct {
    int iconSize, width, height, cellWidth;
  } cases[] = {{16, 200, 14, 20}, {24, 320, 26, 32}};
  for (const auto& c : cases) {
    ObjectTreeSetIconSize(program, c.iconSize);
    CRKObjectTreeBase tree;
    const ObjectTreeStrip strip = ObjectTreeDrawn(tree, folder, u"sizes.png");
    EXPECT_EQ(strip.picture.Width(), c.width) << "icon size " << c.iconSize;
    EXPECT_EQ(strip.picture.Height(), c.height) << "icon size " << c.iconSize;
    CImageList list;
    tree.CreateStateImages(&list);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy)) << "icon size " << c.iconSize;
    EXPECT_EQ(list.GetImageCount(), 10) << "icon size " << c.iconSize;
    EXPECT_EQ(cx, c.cellWidth) << "icon size " << c.iconSize;
    EXPECT_EQ(cy, c.height) << "icon size " << c.iconSize;
  }
}

TEST(ObjectTreeStateImages, ColoursComeFromTheSystemUntilAHostSetsThem) {
  CRKObjectTreeBase tree;
  EXPECT_EQ(tree.GetTreeColor(CRKObjectTreeBase::eColorBack), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(tree.GetTreeColor(CRKObjectTreeBase::eColorText), ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(tree.GetTreeColor(CRKObjectTreeBase::eColorDotted), ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(tree.GetTreeColor(CRKObjectTreeBase::eColorHostBack), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(tree.GetTreeColor(CRKObjectTreeBase::eColorHostText), ::GetSysColor(COLOR_WINDOWTEXT));
}

TEST(ObjectTreeStateImages, BackgroundAndTextColoursRecolourTheirPartsOfEveryCell) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  for (int iconSize : {16, 24}) {
    ObjectTreeSetIconSize(program, iconSize);
    CRKObjectTreeBase tree;
    tree.SetTreeColor(CRKObjectTreeBase::eColorBack, kObjectTreeBack);
    tree.SetTreeColor(CRKObjectTreeBase::eColorText, kObjectTreeText);
    const ObjectTreeStrip before = ObjectTreeDrawn(tree, folder, u"before.png");
    tree.SetTreeColor(CRKObjectTreeBase::eColorBack, kObjectTreeOtherBack);
    const ObjectTreeStrip back = ObjectTreeDrawn(tree, folder, u"back.png");
    tree.SetTreeColor(CRKObjectTreeBase::eColorText, kObjectTreeOtherText);
    const ObjectTreeStrip text = ObjectTreeDrawn(tree, folder, u"text.png");
    const int s = before.box;

    // Cell 0 is the background alone, everywhere.
    for (int y = 0; y < s + 2; ++y)
      for (int x = 0; x < s + 8; ++x) ASSERT_EQ(before.At(0, x, y), kObjectTreeBack) << x << "," << y;
    for (int cell = 0; cell < 10; ++cell) {
      // Left of the box every cell shows the background.
      EXPECT_EQ(before.At(cell, 3, s / 2), kObjectTreeBack) << "cell " << cell << " at " << iconSize;
      EXPECT_EQ(back.At(cell, 3, s / 2), kObjectTreeOtherBack) << "cell " << cell << " at " << iconSize;
      // A point inside the box, clear of every mark: the gradient of 2, 3,
      // 4, 5 and 8 follows the background colour, 9's follows the text.
      const bool gradientOfBack = cell == 2 || cell == 3 || cell == 4 || cell == 5 || cell == 8;
      const COLORREF a = before.InBox(cell, 1, s - 3), b = back.InBox(cell, 1, s - 3);
      if (gradientOfBack || cell == 6 || cell == 7 || cell == 1) {
        EXPECT_NE(a, b) << "cell " << cell << " at " << iconSize;
      }
      if (cell == 9) {
        EXPECT_EQ(a, b) << "cell 9 at " << iconSize;
        EXPECT_NE(b, text.InBox(cell, 1, s - 3)) << "cell 9 at " << iconSize;
      }
      if (cell >= 2) {
        // The frame is drawn in the text colour.
        EXPECT_EQ(back.InBox(cell, 0, s / 2 + 2), kObjectTreeText) << "cell " << cell << " at " << iconSize;
        EXPECT_EQ(text.InBox(cell, 0, s / 2 + 2), kObjectTreeOtherText) << "cell " << cell << " at " << iconSize;
      }
    }
    // A box's gradient darkens from top to bottom.
    EXPECT_NE(before.InBox(2, 3, 1), before.InBox(2, 3, s - 2)) << iconSize;
    // The marks of 4 are drawn in the text colour, the dotted frame of 1
    // leaves every other pixel to the background.
    EXPECT_EQ(before.InBox(4, s / 2, 3), kObjectTreeText) << iconSize;
    EXPECT_NE(before.InBox(1, 0, 0), before.InBox(1, 1, 0)) << iconSize;
  }
}
