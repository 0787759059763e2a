// The group painter's metrics, from the test's resource file (stars 16
// pixels wide), panel margins of 4:
// - thumbnails a row lowered until the cells hold what the layout shows
//   (rating bar, colour bar, icon columns), down to 1 at the least, each
//   count measured with its margins so that the group rows hold as many;
// - the box and the cell from the cell side, with and without the
//   stretch option; the minimum cell width;
// - sizes of an imported layout clamped: 0 a row acts as 1, a row height
//   of 100,000 as the largest cell, a width of 0 keeps the smallest box;
// - the group header's metrics.
#include <gtest/gtest.h>

#include <memory>

#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"

using filewndtest::FileWndTest;

namespace {

class GroupPaintMetricsTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    painter_ = std::make_unique<VXFileGroupPaintManager>(nullptr, &props_);
    painter_->SetLayout(VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails));
  }
  VXFileWnd::CProperties props_;
  std::unique_ptr<VXFileGroupPaintManager> painter_;
};

TEST_F(GroupPaintMetricsTest, ThumbnailsARowAreLoweredUntilTheCellsFit) {
  ASSERT_EQ(painter_->GetStarGlyph().Width(), 16);
  struct Case {
    const char* name;
    int width, perRow;
    DWORD rating;
    bool colorBar, icons;
    int expectedPerRow, box, minCell;
  };
  // Without bars the smallest box is 32; stars need 5 x 16 + 68 = 148; a
  // colour bar 60; icon columns (16 + 8) x 2 = 48.
  const Case cases[] = {
      {"4 in 800, nothing shown", 800, 4, 0, false, false, 4, (800 - 5 * 8) / 4 - 8, 8 + 32},
      {"8 in 800, nothing shown", 800, 8, 0, false, false, 8, (800 - 9 * 8) / 8 - 8, 8 + 32},
      {"1 in 800", 800, 1, 0, false, false, 1, 800 - 2 * 8 - 8, 8 + 32},
      {"8 in 800 with stars: 7, 6, then 5 of 150", 800, 8, 1, false, false, 5, (800 - 6 * 8) / 5 - 8, 8 + 148},
      {"4 in 800 with stars fit at once", 800, 4, 1, false, false, 4, (800 - 5 * 8) / 4 - 8, 8 + 148},
      {"4 in 100 with stars: down to 1", 100, 4, 1, false, false, 1, 100 - 2 * 8 - 8, 8 + 148},
      {"8 in 400 with a colour bar: 5 of 70", 400, 8, 0, true, false, 5, (400 - 6 * 8) / 5 - 8, 8 + 60},
      {"8 in 400 with icon columns: 7 of 48", 400, 8, 0, false, true, 7, (400 - 8 * 8) / 7 - 8, 8 + 48},
      {"3 in 300 with the number rating", 300, 3, 2, false, false, 3, (300 - 4 * 8) / 3 - 8, 8 + 32},
      {"0 a row acts as 1", 800, 0, 0, false, false, 1, 800 - 2 * 8 - 8, 8 + 32},
      {"no window yet: the smallest box", 0, 4, 1, false, false, 4, 32, 8 + 148},
  };
  for (const Case& c : cases) {
    VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
    layout.nSize = c.perRow;
    layout.nRatingDisplay = c.rating;
    layout.bColorBar = c.colorBar;
    layout.bStateIcons = c.icons;
    layout.bStrongIcons = true;
    painter_->SetClientWidth(c.width);
    painter_->SetLayout(layout);
    EXPECT_EQ(painter_->GetPerRow(), c.expectedPerRow) << c.name;
    EXPECT_EQ(painter_->GetThumbWidth(), c.box) << c.name;
    EXPECT_EQ(painter_->GetCellWidth(), c.box + 8) << c.name;
    EXPECT_EQ(painter_->GetMinCellWidth(), c.minCell) << c.name;
    EXPECT_GE(painter_->GetCellHeight(), painter_->GetThumbHeight() + 8) << c.name;
  }
}

TEST_F(GroupPaintMetricsTest, WithoutStretchingTheIconColumnsStandBesideTheBox) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nSize = 4;
  layout.bStateIcons = true;
  layout.bStrongIcons = false;
  painter_->SetClientWidth(800);
  painter_->SetLayout(layout);
  const int side = (800 - 5 * 8) / 4;
  EXPECT_EQ(painter_->GetThumbWidth(), side - 8 - 48);
  EXPECT_EQ(painter_->GetThumbHeight(), side - 8);
  EXPECT_EQ(painter_->GetCellWidth(), side);
}

TEST_F(GroupPaintMetricsTest, ANarrowWindowNeverLowersWhatAWideOneShows) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nSize = 8;
  layout.nRatingDisplay = VXFileWndLayout::eRatingStars;
  painter_->SetClientWidth(100);
  painter_->SetLayout(layout);
  EXPECT_EQ(painter_->GetPerRow(), 1);
  painter_->SetClientWidth(8 * 200);
  EXPECT_EQ(painter_->GetPerRow(), 8);
  EXPECT_EQ(painter_->GetLayout().nSize, 8);
}

TEST_F(GroupPaintMetricsTest, GridRowHeightsOfAnImportedLayoutAreClamped) {
  struct Case {
    const char* name;
    int rowHeight, box;
  };
  const Case cases[] = {
      {"40", 40, 40 - 8},
      {"0 acts as 1", 0, 1},
      {"100,000 acts as the largest cell", 100000, VXFileGroupPaintManager::kMaxCellSide - 8},
  };
  for (const Case& c : cases) {
    VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindGrid);
    layout.nSize = c.rowHeight;
    painter_->SetClientWidth(640);
    painter_->SetLayout(layout);
    EXPECT_EQ(painter_->GetThumbWidth(), c.box) << c.name;
    EXPECT_EQ(painter_->GetThumbHeight(), c.box) << c.name;
    EXPECT_LE(painter_->GetGridRowHeight(), VXFileGroupPaintManager::kMaxCellSide) << c.name;
    EXPECT_GE(painter_->GetGridRowHeight(), c.box + 8) << c.name;
  }
}

TEST_F(GroupPaintMetricsTest, TheHeaderHasItsMarginsAndAButtonAsTallAsTheFont) {
  painter_->SetLayout(VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails));
  EXPECT_EQ(painter_->m_rcHeaderMargins, CRect(2, 2, 6, 2));
  EXPECT_EQ(painter_->m_nButtonGap, 2);
  EXPECT_EQ(painter_->m_nHeaderPadding, 0);
  EXPECT_EQ(painter_->m_nButtonScale, 75);
  EXPECT_EQ(painter_->m_nIconColumnSlots, 12);
  EXPECT_GE(painter_->m_nButtonHeight, painter_->GetDefaultLineHeight());
  EXPECT_EQ(painter_->m_nButtonWidth, painter_->m_nButtonHeight);
}

}  // namespace
