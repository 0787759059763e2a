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
//   the thumbnail's top left, the header's count ending at its right margin;
// - a group's row over its band of the container colour, drawing only the
//   items its group still has after a removal that waits for the layout;
// - a grid row's columns ending in 2-pixel bars, its thumbnail column's
//   box and frame in the grid's thumbnail colours; a cell without a size
//   a column of 50;
// - stored measures at the ends of an int (2,147,483,647, -2,
//   -2,147,483,439) read back in their ranges (thumbnails a row 1-100, a
//   row height 1-1000, a line or column 0-1024, a font 0 or 6-100, 12 or
//   20 cells) and the painter's header, footer and column sums stay in
//   range, also for such a layout handed to the painter directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "base/RKMemFile.h"
#include "src/app/filewnd/VXFileWndConfig.h"

#include "gdi/AfxGdi.h"
#include "gdi/CommCtrl.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "ui/WinUser.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"

using filewndtest::FileWndTest;

namespace {

// The tests share a painter built with a null first argument, so nothing but the properties, the
// layout and the client width set by a test shapes its metrics. The painter holds a pointer to
// props_; members are destroyed in reverse order of declaration, so props_ has to stay declared
// before painter_ to outlive it.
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

// Works the expected boxes out by hand. A row of n cells has n + 1 gaps of 8 pixels, so the cell
// side is (width - (n + 1) * 8) / n in whole pixels, and the box is that side less the two panel
// margins of 4. Four in 800 give (800 - 40) / 4 = 190 and a box of 182.
TEST_F(GroupPaintMetricsTest, ThumbnailsARowAreLoweredUntilTheCellsFit) {
  ASSERT_EQ(painter_->GetStarGlyph().Width(), 16);
  // minCell is the need of the shown elements plus the margins of 8, while the count is lowered
  // only until the cell side itself reaches the need. With icon columns in 400 pixels, eight cells
  // would be 41 wide, below 48; seven are exactly 48 and stay, although the minimum cell width is
  // 56.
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
  // The layout is made anew for each case, so no setting leaks into the next one. With stars,
  // eight in 800 give sides of 91, 105 and 124 for 8, 7 and 6 cells, all under 148, before 5 cells
  // reach 150. In 100 pixels even one cell of 84 is too narrow, but the count stops at 1. A width
  // of 0 leaves the asked count alone.
  for (const Case& c : cases) {
    VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
    layout.nSize = c.perRow;
    layout.nRatingDisplay = c.rating;
    layout.bColorBar = c.colorBar;
    layout.bStateIcons = c.icons;
    // With this option set the icon columns take no width from the box, so the same box formula
    // serves all the cases. The next test covers the option switched off.
    layout.bStrongIcons = true;
    painter_->SetClientWidth(c.width);
    painter_->SetLayout(layout);
    EXPECT_EQ(painter_->GetPerRow(), c.expectedPerRow) << c.name;
    EXPECT_EQ(painter_->GetThumbWidth(), c.box) << c.name;
    EXPECT_EQ(painter_->GetCellWidth(), c.box + 8) << c.name;
    EXPECT_EQ(painter_->GetMinCellWidth(), c.minCell) << c.name;
    // A lower bound only, because the height also depends on what else the layout puts into the
    // cell.
    EXPECT_GE(painter_->GetCellHeight(), painter_->GetThumbHeight() + 8) << c.name;
  }
}

// With the option off, the two icon columns of 16 + 8 pixels come out of the box's width but not
// its height: a side of 190 gives a box of 134 by 182, and the cell stays 190 wide.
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

// Lowering must work from the count the layout asks for, not from the last count in effect. At
// 1600 pixels eight cells are (1600 - 72) / 8 = 191 wide, enough for the stars' 148, so all eight
// come back with nothing but a new client width.
TEST_F(GroupPaintMetricsTest, ANarrowWindowNeverLowersWhatAWideOneShows) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nSize = 8;
  layout.nRatingDisplay = VXFileWndLayout::eRatingStars;
  painter_->SetClientWidth(100);
  painter_->SetLayout(layout);
  EXPECT_EQ(painter_->GetPerRow(), 1);
  painter_->SetClientWidth(8 * 200);
  EXPECT_EQ(painter_->GetPerRow(), 8);
  // The lowered count must not be written into the layout; otherwise the row would stay at 1 after
  // the window is widened.
  EXPECT_EQ(painter_->GetLayout().nSize, 8);
}

// Here nSize is a row height in pixels, not a count. The box is that height less 8 and has a floor
// of its own: a height of 0 acts as 1, 1 - 8 would be negative, so the box becomes 1 and the row
// grows to at least 9 to hold it.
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

// Pins the header values that the drawing relies on. The right margin of 6 decides where a group's
// count text ends, and the button is square, so its width follows its height and through that the
// font.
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

// A memory bitmap whose pixels the tests read directly. At 32 bits a pixel the rows have no
// padding, so width_ is also the step from one row to the next, and At counts y from the top
// without flipping it.
class GroupPaintCanvas {
 public:
  GroupPaintCanvas(int width, int height) : width_(width) {
    const BITMAPINFO info = VXPIP::DibInfo32(width, height);
    bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    hdc_ = ::CreateCompatibleDC(nullptr);
    old_ = ::SelectObject(hdc_, bitmap_);
    dc_.Attach(hdc_);
    // The ground has three equal channels, so it reads as 0x070707 in either byte order, and a
    // pixel that no drawing touched can be told from the colours the tests use.
    dc_.FillSolidRect(0, 0, width, height, RGB(7, 7, 7));
  }
  // The order matters: dc_ gives the handle back first so that it does not delete it, then the old
  // bitmap is selected again, because GDI does not delete a bitmap that is still selected into a
  // DC.
  ~GroupPaintCanvas() {
    dc_.Detach();
    ::SelectObject(hdc_, old_);
    ::DeleteDC(hdc_);
    ::DeleteObject(bitmap_);
  }
  CDC* DC() { return &dc_; }
  // GDI may batch its calls, so they are flushed before the memory is read. The mask drops the top
  // byte, which carries no colour and may differ between drawing calls.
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
  // The colour bits have to be filled before the mask is created, since the second
  // CreateDIBSection call puts the mask's address into the same pointer.
  for (int i = 0; i < side * side; ++i) static_cast<uint32_t*>(bits)[i] = 0xFFFFFFFFu;
  HBITMAP mask = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A mask of zeros makes the whole square opaque, so each corner of the drawn icon shows white
  // unless something is painted over it.
  for (int i = 0; i < side * side; ++i) static_cast<uint32_t*>(bits)[i] = 0;
  ICONINFO iconInfo{};
  iconInfo.fIcon = TRUE;
  iconInfo.hbmColor = color;
  iconInfo.hbmMask = mask;
  // CreateIconIndirect copies both bitmaps, which is why they can be deleted right after. The icon
  // belongs to the caller, who has to destroy it.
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
    // DrawPanelImage leaves the image's place in m_rcThumb relative to the cell, so the cell's
    // corner is added to get canvas coordinates.
    const CRect rect = item.m_rcThumb + cell.TopLeft();
    ASSERT_EQ(rect.Width(), ::GetSystemMetrics(SM_CXICON)) << dimmed;
    // A COLORREF has red in its lowest byte, so the cross colour 0x000080 is a dark red and reads
    // as 0x800000 from the canvas.
    const uint32_t cross = dimmed ? 0x800000u : 0xFFFFFFu;
    EXPECT_EQ(canvas.At(rect.left, rect.bottom - 1), cross) << "bottom left, dimmed " << dimmed;
    EXPECT_EQ(canvas.At(rect.right - 1, rect.top), cross) << "top right, dimmed " << dimmed;
    // The line runs over one diagonal only, from bottom left to top right. The top left corner
    // therefore stays white for a dimmed file too.
    EXPECT_EQ(canvas.At(rect.left, rect.top), 0xFFFFFFu) << "top left keeps the icon, dimmed " << dimmed;
  }
  ::DestroyIcon(icon);
}

TEST_F(GroupPaintMetricsTest, VersionAndStackBadgesStandAtTheThumbnailsTopLeft) {
  painter_->SetClientWidth(800);
  VXPIP thumbnail(nullptr, false);
  // The image is smaller than the box and is drawn at its own size, which the test asserts below.
  // Its corner pixel is then pure 0x00C800 wherever no badge covers it.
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
    // Both counts are set in all the cases, also in the one without badges, so it is the relation
    // flags and not the counts that have to decide which badge appears.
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
    // With both flags the version badge takes the image's corner and the stack badge moves to its
    // right. A badge alone takes the corner itself.
    const CRect first = c.version ? version : stack;
    if (c.version || c.stack) {
      EXPECT_EQ(first.TopLeft(), image.TopLeft()) << c.name;
      EXPECT_EQ(canvas.At(first.left, first.top), 0x606060u) << c.name;
    } else {
      EXPECT_EQ(canvas.At(image.left, image.top), 0x00C800u) << c.name;
    }
    // The right edge of a rectangle is exclusive, so this allows the stack badge to begin exactly
    // at version.right, touching the version badge but not overlapping it.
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
    // Column 297 lies inside the right margin of 6, where no text may stand, so it gives the
    // line's plain background to compare with. Each line is then searched leftwards as far as
    // column 241.
    const uint32_t ground = canvas.At(bar.right - 3, y);
    for (int x = bar.right - 3; x > bar.right - 60; --x)
      if (canvas.At(x, y) != ground) {
        right = std::max(right, x);
        break;
      }
  }
  ASSERT_GE(right, 0) << "no count text";
  EXPECT_LT(right, bar.right - painter_->m_rcHeaderMargins.right);
  // Leaves four pixels for the blank space at the right of the last glyph: with the margin at 294,
  // the last text pixel has to lie between 290 and 293.
  EXPECT_GE(right, bar.right - painter_->m_rcHeaderMargins.right - 4);
}

// ---- whole items and rows, through a source standing in for the window
namespace {

// Turns a COLORREF into the 0xRRGGBB order that the canvas returns by swapping the red and blue
// bytes: RGB(250, 250, 0) is 0x00FAFA as a COLORREF and becomes 0xFAFA00.
uint32_t GroupPaintRgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// Answers the painter's questions with fixed values. Without an image it reports no thumbnail and
// none pending, and it has no shell icon to offer, so only the box and its colours are left to
// draw. The image is borrowed and has to outlive the painting.
class GroupPaintSource : public VXFileGroupPaintManager::Source {
 public:
  bool GetThumbnail(VXFileWndItem&, VXPIP& out, bool& pending) override {
    pending = false;
    if (!image) return false;
    out = *image;
    return true;
  }
  HICON GetShellIcon(VXFileWndItem&) override { return nullptr; }
  bool IsZooming() const override { return false; }
  int GetHScroll() const override { return 0; }
  bool HasFocus() const override { return false; }
  bool ShowsProtectedFiles() const override { return true; }
  const VXPIP* image = nullptr;
};

}  // namespace

// Six files at four a row make rows of four and two. Removing the sixth without a new layout
// leaves a second row that was laid out for two items while the group has one left for it, so
// painting has to go by the items present and not by the row's count alone.
TEST_F(GroupPaintMetricsTest, ARowFillsItsBandAndDrawsOnlyTheItemsItsGroupStillHas) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindThumbnails);
  layout.nSize = 4;
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.bColorBar = layout.bStateIcons = false;
  painter_->SetClientWidth(800);
  painter_->SetLayout(layout);
  GroupPaintSource source;
  painter_->SetSource(&source);
  painter_->BeginPaint();
  // This vector owns the items and the group only points to them. It is declared before the group
  // so that the items are destroyed after it.
  std::vector<std::unique_ptr<VXFileWndItem>> items;
  VXFileWndGroup group;
  // Without a header the group's own rows are item rows only, so index 1 is the second line of
  // thumbnails.
  group.m_nFlags |= VXFileWndGroup::eFlagNoHeader;
  for (UINT id = 1; id <= 6; ++id) {
    items.push_back(std::make_unique<VXFileWndItem>(CRKCatFile5(id, u"f.jpg", 1)));
    group.m_items.push_back(items.back().get());
  }
  group.SetExpanded(true, false, false);
  VXFileWndGroup::SMetrics metrics;
  metrics.nWidth = 800;
  metrics.nCellWidth = painter_->GetCellWidth();
  metrics.nCellHeight = painter_->GetCellHeight();
  metrics.pPaint = painter_.get();
  std::vector<VXFileWndGroup::SRow> rows;
  int y = 0, count = 0;
  group.LayoutRows(rows, y, count, metrics);
  ASSERT_EQ(group.OwnRows().size(), 2u);
  ASSERT_EQ(group.GetRowItemCount(1), 2);
  // The last file goes while the layout waits: the second row still counts it.
  const CRect gone = items[5]->m_rcCell;
  ASSERT_TRUE(group.RemoveItem(items[5].get(), false));
  const int top = group.OwnRows()[1].y;
  GroupPaintCanvas canvas(800, group.OwnRows()[1].nHeight + 20);
  // Moves the second row to y = 10 on the canvas, leaving ten lines of ground above it in which
  // painting outside the row would show.
  const CPoint offset(0, 10 - top);
  EXPECT_EQ(group.PaintRow(canvas.DC(), offset, 1), group.OwnRows()[1].nHeight);
  const uint32_t container = GroupPaintRgb(props_.GetColor(VXFileGroupPaintManager::eSetContainerBack, COLORREF(0)));
  const CRect kept = items[4]->m_rcCell + offset;
  EXPECT_EQ(canvas.At(kept.right + 2, kept.CenterPoint().y), container) << "the gap between cells";
  EXPECT_NE(canvas.At(kept.CenterPoint().x, kept.CenterPoint().y), container) << "the kept cell";
  // The band is filled over its full width before cells are drawn on it, so the removed file's
  // place shows the container colour and not the canvas ground.
  EXPECT_EQ(canvas.At((gone + offset).CenterPoint().x, (gone + offset).CenterPoint().y), container) << "no cell where the file was";
  EXPECT_EQ(canvas.At(kept.left, 5), 0x070707u) << "nothing above the row";
  // The painter belongs to the fixture and outlives the local source, so its pointer is cleared
  // before the source goes out of scope.
  painter_->SetSource(nullptr);
}

TEST_F(GroupPaintMetricsTest, AGridRowHasItsColumnsBarsAndThumbnailColours) {
  using Paint = VXFileGroupPaintManager;
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindGrid);
  layout.nSize = 40;
  layout.bThumbColumn = true;
  layout.bStateIcons = layout.bColorBar = false;
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.cells.resize(2);
  layout.cells[0].nContent = layout.cells[1].nContent = VXFileWndCell::kContentFileName;
  layout.cells[1].nWidth = 80;
  painter_->SetClientWidth(700);
  painter_->SetLayout(layout);
  VXPIP green(nullptr, false);
  ASSERT_TRUE(green.Create(20, 20, 24, RGB(0, 200, 0)));
  const COLORREF back = RGB(200, 0, 200), frame = RGB(250, 250, 0);
  props_.VXPGetProperty(Paint::eSetGridThumbBackColor)->SetColor(static_cast<DWORD>(back));
  props_.VXPGetProperty(Paint::eSetGridThumbFrameColor)->SetColor(static_cast<DWORD>(frame));
  struct Case {
    const char* name;
    bool thumbBack, thumbFrame, image;
    // 0xFFFFFFFF means that the box's corner is not checked. At returns 24 bits, so no real pixel
    // can equal it.
    uint32_t boxCorner, imageCorner;  // the pixels at the box's and the image's top left
  };
  const uint32_t backRgb = GroupPaintRgb(back), frameRgb = GroupPaintRgb(frame), greenRgb = 0x00C800u;
  const Case cases[] = {
      {"the box filled, no image", true, false, false, backRgb, backRgb},
      {"the box filled and framed around it", true, true, true, frameRgb, greenRgb},
      {"a frame around the image, no fill", false, true, true, 0xFFFFFFFFu, frameRgb},
      {"the image alone", false, false, true, 0xFFFFFFFFu, greenRgb},
  };
  GroupPaintSource source;
  painter_->SetSource(&source);
  for (const Case& c : cases) {
    props_.VXPGetProperty(Paint::eSetGridThumbBack)->SetBool(c.thumbBack);
    props_.VXPGetProperty(Paint::eSetGridThumbFrame)->SetBool(c.thumbFrame);
    // Begun after the two switches are changed, so that each case is painted as a new paint with
    // its own settings.
    painter_->BeginPaint();
    source.image = c.image ? &green : nullptr;
    GroupPaintCanvas canvas(720, 60);
    VXFileWndItem item;
    // No layout pass runs in this test, so the mode and the cell that it would set are given by
    // hand.
    item.m_nLayoutMode = VXFileWndItem::eModeGrid;
    item.m_rcCell = CRect(0, 0, 700, 40);
    painter_->DrawItem(canvas.DC(), nullptr, item, 0, CPoint(10, 10));
    EXPECT_EQ(item.m_rcCell, CRect(0, 0, 700, 40)) << c.name << ": the layout's place stays";
    // The box: the row's height less the margins, centred in the square thumbnail column.
    const CRect box(10 + 4, 10 + 4, 10 + 36, 10 + 36);
    if (c.boxCorner != 0xFFFFFFFFu) EXPECT_EQ(canvas.At(box.left, box.top), c.boxCorner) << c.name;
    // The image of 20 pixels is centred in the box of 32, which leaves (32 - 20) / 2 = 6 on each
    // side. Without an image both corners are the box's own.
    const CRect image = c.image ? CRect(box.left + 6, box.top + 6, box.left + 26, box.top + 26) : box;
    EXPECT_EQ(canvas.At(image.left, image.top), c.imageCorner) << c.name;
    if (c.image) EXPECT_EQ(item.m_rcThumb + CPoint(10, 10), image) << c.name;
    // Each column ends in a 2-pixel bar, dark then light.
    const Paint::SGridColumns columns = painter_->GridColumns(item, 40);
    ASSERT_EQ(columns.nThumbRight, 40) << c.name;
    // The thumbnail column is as wide as the row is high, so its bar stands at 40. Together with
    // the two cells that makes three bars, in order from left to right.
    std::vector<int> bars = {columns.nThumbRight};
    for (const CRect& cell : columns.cells) bars.push_back(cell.right);
    ASSERT_EQ(bars.size(), 3u) << c.name << ": the layout's columns";
    const uint32_t dark = GroupPaintRgb(props_.GetColor(Paint::eSetGridDark, COLORREF(0))),
                   light = GroupPaintRgb(props_.GetColor(Paint::eSetGridLight, COLORREF(0)));
    for (const int x : bars) {
      // The row ends at 10 + 700, and a bar that would reach its last pixel is not checked. The
      // positions rise, so the later ones can be left out as well.
      if (10 + x + 1 >= 10 + 699) break;
      EXPECT_EQ(canvas.At(10 + x, 30), dark) << c.name << " bar at " << x;
      EXPECT_EQ(canvas.At(10 + x + 1, 30), light) << c.name << " bar at " << x;
    }
  }
  painter_->SetSource(nullptr);
}

// The default of 50 is the whole column, while a given size gets the margins added: the first cell
// covers 0 to 50, a bar of 2 follows, and the second covers 52 to 160. The columns start at 0
// because the thumbnail, icons, rating and colour bar are all switched off.
TEST_F(GroupPaintMetricsTest, AGridCellWithoutASizeIsAColumnOfFifty) {
  VXFileWndLayout layout = VXFileWndLayout::New(VXFileWndLayout::eKindGrid);
  layout.bThumbColumn = false;
  layout.bStateIcons = layout.bColorBar = false;
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.cells.resize(2);
  layout.cells[0].nContent = layout.cells[1].nContent = VXFileWndCell::kContentFileName;
  layout.cells[0].nWidth = 0;
  layout.cells[1].nWidth = 100;
  painter_->SetLayout(layout);
  VXFileWndItem item;
  const VXFileGroupPaintManager::SGridColumns columns = painter_->GridColumns(item, 20);
  ASSERT_EQ(columns.cells.size(), 2u);
  EXPECT_EQ(columns.cells[0].Width(), 50);
  EXPECT_EQ(columns.cells[1].left, 50 + 2);
  EXPECT_EQ(columns.cells[1].Width(), 100 + 8) << "its size and the grid margins";
}

namespace {

// A layout of the kind whose every measure is the stored value, with more
// cells than the kind shows.
VXFileWndLayout GroupPaintExtremeLayout(DWORD kind, int stored) {
  VXFileWndLayout layout = VXFileWndLayout::New(kind);
  layout.nSize = stored;
  layout.bThumbColumn = false;
  layout.bStateIcons = layout.bColorBar = false;
  layout.nRatingDisplay = VXFileWndLayout::eRatingNone;
  layout.cells.resize(40);
  for (VXFileWndCell& cell : layout.cells) {
    // The cells need a content to count, since a caption line without one adds no height whatever
    // its width is.
    cell.nContent = VXFileWndCell::kContentFileName;
    cell.nWidth = cell.nFontSize = stored;
  }
  return layout;
}

}  // namespace

// Each value goes two ways: stored and loaded, where LoadLayouts has to bring it into range, and
// straight to the painter, which then has to limit it itself. Both must give the same sums. The
// case of 3 shows that the limits differ by field: it stays 3 as a size but becomes 6 as a font
// size.
TEST_F(GroupPaintMetricsTest, ExtremeStoredMeasuresReadBackInRangeAndAddUpWithoutOverflow) {
  struct Case {
    const char* name;
    int stored, perRow, rowHeight, size, fontSize;
  };
  const Case cases[] = {
      {"2,147,483,647", INT_MAX, 100, 1000, 1024, 100},
      {"-2", -2, 1, 1, 0, 0},
      {"-2,147,483,439", -2147483439, 1, 1, 0, 0},
      {"INT_MIN", INT_MIN, 1, 1, 0, 0},
      {"3", 3, 3, 3, 3, 6},
      {"in range", 90, 90, 90, 90, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VXFileWndLayout> stored = {GroupPaintExtremeLayout(VXFileWndLayout::eKindThumbnails, c.stored),
                                                 GroupPaintExtremeLayout(VXFileWndLayout::eKindGrid, c.stored)};
    CRKMemFile stream(false, 8192, 4096);
    VXFileWndConfig::StoreLayouts(stored, VXFileWndConfig::STags(), stream);
    // Storing leaves the position behind the written data, so the stream is rewound before it is
    // read.
    stream.Seek(0, CRKFile::eSeekBegin);
    std::vector<VXFileWndLayout> read;
    ASSERT_TRUE(VXFileWndConfig::LoadLayouts(read, VXFileWndConfig::STags(), stream, false));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].nSize, c.perRow);
    EXPECT_EQ(read[1].nSize, c.rowHeight);
    EXPECT_EQ(read[0].cells.size(), 12u) << "four header and eight footer lines";
    EXPECT_EQ(read[1].cells.size(), 20u) << "twenty columns";
    for (const VXFileWndLayout& layout : read)
      for (const VXFileWndCell& cell : layout.cells) {
        EXPECT_EQ(cell.nWidth, c.size);
        EXPECT_EQ(cell.nFontSize, c.fontSize);
      }

    // The read layout, and the stored one handed over as it is.
    const std::vector<VXFileWndLayout>& got = read;
    for (const VXFileWndLayout* thumbnails : {&got[0], &stored[0]}) {
      painter_->SetClientWidth(640);
      painter_->SetLayout(*thumbnails);
      // A size of 0 stands for the default line height, so the negative values end up with
      // ordinary lines instead of an empty header.
      const int line = c.size ? c.size : painter_->GetDefaultLineHeight();
      // Header and footer slots stand in pairs on a line, so four header slots make two lines and
      // eight footer slots four. With INT_MAX stored, each line counts 1024 and the sums are 2048
      // and 4096; adding the stored values themselves would overflow an int.
      EXPECT_EQ(painter_->GetHeaderHeight(), 2 * line);
      EXPECT_EQ(painter_->GetFooterHeight(), 4 * line);
      EXPECT_LE(painter_->GetCellHeight(), VXFileGroupPaintManager::kMaxCellSide);
      EXPECT_GT(painter_->GetCellHeight(), 0);
    }
    for (const VXFileWndLayout* grid : {&got[1], &stored[1]}) {
      painter_->SetClientWidth(640);
      painter_->SetLayout(*grid);
      VXFileWndItem item;
      item.m_nLayoutMode = VXFileWndItem::eModeGrid;
      const VXFileGroupPaintManager::SGridColumns columns = painter_->GridColumns(item, painter_->GetGridRowHeight());
      ASSERT_EQ(columns.cells.size(), 20u);
      const CRect& margins = painter_->m_rcPadding3;
      // Margins are added to a given size only; a size of 0 takes the default column as it is.
      const int width = c.size > 0 ? c.size + margins.left + margins.right : VXFileGroupPaintManager::kGridDefaultColumn;
      for (const CRect& column : columns.cells) EXPECT_EQ(column.Width(), width);
      // There are bars between the columns but none counted after the last. At 1024 a column is
      // 1032 wide with its margins of 8, so the last one ends at 20 * 1032 + 19 * 2 = 20,678.
      EXPECT_EQ(columns.cells.back().right,
                20 * width + 19 * VXFileGroupPaintManager::kGridBarWidth);
    }
  }
}
