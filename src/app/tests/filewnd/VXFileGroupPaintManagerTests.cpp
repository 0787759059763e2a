// The group painter's metrics, from the test's resource file (stars 16
// pixels wide), panel margins of 4:
// - thumbnails a row lowered until the cells hold what the layout shows
//   (rating bar, colour bar, icon columns), down to 1 at the least, each
//   count measured with its margins so that the group rows hold as many;
// - the box and the cell from the cell side, with and without the
//   stretch option; the minimum cell width;
// - sizes of an imported layout clamped: 0 a row acts as 1, a row height
//   of 100,000 as the largest cell, a width of 0 keeps the smallest box;
// - the group header's metrics;
// - drawing (pixels of a DIB): a dimmed file's shell icon crossed in
//   0x000080 from corner to corner, the version and stack count badges at
//   the thumbnail's top left, the header's count ending at its right margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "gdi/AfxGdi.h"
#include "gdi/CommCtrl.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "ui/WinUser.h"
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

// ---- drawing, read from a 32-bit DIB
namespace {

class GroupPaintCanvas {
 public:
  GroupPaintCanvas(int width, int height) : width_(width) {
    const BITMAPINFO info = VXPIP::DibInfo32(width, height);
    bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    hdc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(hdc_, bitmap_);
    dc_.Attach(hdc_);
    dc_.FillSolidRect(0, 0, width, height, RGB(7, 7, 7));
  }
  ~GroupPaintCanvas() {
    dc_.Detach();
    ::SelectObject(hdc_, old_);
    ::DeleteDC(hdc_);
    ::DeleteObject(bitmap_);
  }
  CDC* DC() { return &dc_; }
  uint32_t At(int x, int y) {  // 0xRRGGBB
    ::GdiFlush();
    return static_cast<const uint32_t*>(bits_)[y * width_ + x] & 0xFFFFFF;
  }

 private:
  int width_;
  void* bits_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC hdc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  CDC dc_;
};

// A white square icon of the system icon size.
HICON GroupPaintWhiteIcon() {
  const int side = ::GetSystemMetrics(SM_CXICON);
  const BITMAPINFO info = VXPIP::DibInfo32(side, side);
  void* bits = nullptr;
  HBITMAP color = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < side * side; ++i) static_cast<uint32_t*>(bits)[i] = 0xFFFFFFFFu;
  HBITMAP mask = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < side * side; ++i) static_cast<uint32_t*>(bits)[i] = 0;
  ICONINFO iconInfo{};
  iconInfo.fIcon = TRUE;
  iconInfo.hbmColor = color;
  iconInfo.hbmMask = mask;
  HICON icon = ::CreateIconIndirect(&iconInfo);
  ::DeleteObject(color);
  ::DeleteObject(mask);
  return icon;
}

}  // namespace

TEST_F(GroupPaintMetricsTest, ADimmedFilesShellIconIsCrossedFromCornerToCorner) {
  painter_->SetClientWidth(800);
  HICON icon = GroupPaintWhiteIcon();
  ASSERT_NE(icon, nullptr);
  for (const bool dimmed : {true, false}) {
    GroupPaintCanvas canvas(400, 400);
    VXFileWndItem item;
    item.m_bDimmed = dimmed;
    const CRect cell(10, 10, 10 + painter_->GetCellWidth(), 10 + painter_->GetCellHeight());
    VXFileGroupPaintManager::SPanelImage what;
    what.hIcon = icon;
    painter_->DrawPanelImage(canvas.DC(), item, cell, what);
    const CRect rect = item.m_rcThumb + cell.TopLeft();
    ASSERT_EQ(rect.Width(), ::GetSystemMetrics(SM_CXICON)) << dimmed;
    const uint32_t cross = dimmed ? 0x800000u : 0xFFFFFFu;
    EXPECT_EQ(canvas.At(rect.left, rect.bottom - 1), cross) << "bottom left, dimmed " << dimmed;
    EXPECT_EQ(canvas.At(rect.right - 1, rect.top), cross) << "top right, dimmed " << dimmed;
    EXPECT_EQ(canvas.At(rect.left, rect.top), 0xFFFFFFu) << "top left keeps the icon, dimmed " << dimmed;
  }
  ::DestroyIcon(icon);
}

TEST_F(GroupPaintMetricsTest, VersionAndStackBadgesStandAtTheThumbnailsTopLeft) {
  painter_->SetClientWidth(800);
  VXPIP thumbnail(nullptr, false);
  ASSERT_TRUE(thumbnail.Create(60, 40, 24, RGB(0, 200, 0)));
  struct Case {
    const char* name;
    DWORD relation;
    bool version, stack;
  };
  const Case cases[] = {
      {"a version master", VXFileWndItem::eRelFlagMaster, true, false},
      {"a stack top", VXFileWndItem::eRelFlagStackTop, false, true},
      {"both: the stack box after the version box", VXFileWndItem::eRelFlagMaster | VXFileWndItem::eRelFlagStackTop, true, true},
      {"neither", 0, false, false},
  };
  for (const Case& c : cases) {
    GroupPaintCanvas canvas(400, 400);
    VXFileWndItem item;
    item.m_nRelationFlags = c.relation;
    item.m_nVersionCount = 3;
    item.m_nStackSize = 12;
    const CRect cell(10, 10, 10 + painter_->GetCellWidth(), 10 + painter_->GetCellHeight());
    VXFileGroupPaintManager::SPanelImage what;
    what.pImage = &thumbnail;
    painter_->DrawPanelImage(canvas.DC(), item, cell, what);
    const CRect image = item.m_rcThumb + cell.TopLeft();
    ASSERT_EQ(image.Size(), CSize(60, 40)) << c.name;
    const CRect version = item.m_rcVersionBadgeHit + cell.TopLeft(), stack = item.m_rcStackBadgeHit + cell.TopLeft();
    EXPECT_EQ(!item.m_rcVersionBadgeHit.IsRectEmpty(), c.version) << c.name;
    EXPECT_EQ(!item.m_rcStackBadgeHit.IsRectEmpty(), c.stack) << c.name;
    const CRect first = c.version ? version : stack;
    if (c.version || c.stack) {
      EXPECT_EQ(first.TopLeft(), image.TopLeft()) << c.name;
      EXPECT_EQ(canvas.At(first.left, first.top), 0x606060u) << c.name;
    } else {
      EXPECT_EQ(canvas.At(image.left, image.top), 0x00C800u) << c.name;
    }
    if (c.version && c.stack) EXPECT_GT(stack.left, version.right - 1) << c.name;
  }
}

TEST_F(GroupPaintMetricsTest, TheHeadersCountEndsAtTheRightMargin) {
  GroupPaintCanvas canvas(400, 60);
  const CRect bar(0, 10, 300, 10 + 24);
  painter_->DrawGroupHeader(canvas.DC(), bar, u"Name", u"12 (3)", 120, true, true, false);
  // The bar's gradient runs from top to bottom: along a line only the text differs.
  int right = -1;
  for (int y = bar.top + 4; y < bar.bottom - 4; ++y) {
    const uint32_t ground = canvas.At(bar.right - 3, y);
    for (int x = bar.right - 3; x > bar.right - 60; --x)
      if (canvas.At(x, y) != ground) {
        right = std::max(right, x);
        break;
      }
  }
  ASSERT_GE(right, 0) << "no count text";
  EXPECT_LT(right, bar.right - painter_->m_rcHeaderMargins.right);
  EXPECT_GE(right, bar.right - painter_->m_rcHeaderMargins.right - 4);
}
