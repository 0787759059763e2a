// Painting, read back from what the screen shows (nothing is painted for
// the read):
// - a thumbnail missing at the first paint of a file that waits for its
//   update is drawn once the cache holds it, by the retry alone;
// - a thumbnail the engine stores after a paint found none shows;
// - a file's event after a paint found no thumbnail for it makes its cell
//   ask again, at the paint the event asks for;
// - a focused, a selected, a hovered and a plain cell each show their own
//   state: the colours the settings give each state, the hover lightening
//   them, and the frames of the selected and the focused cell;
// - a page reads the relation state of its related files only, and the
//   background shows around the rows' bands, the container colour in them;
// - cells with opaque thumbnails leave nothing of the page before them;
// - a paused display draws no cells over its lightened background, and an
//   empty window's scroll bar has the range 0..0 with a page of 1;
// - a key, a click or a hover that moves the focus and the selection asks
//   a repaint of the cells it changed alone, and that repaint leaves the
//   window as a repaint of the whole window would.
// - the thumbnails kept ready to copy never show stale: after a new
//   thumbnail stored, other sharpening, vibrance or colour management, a
//   new cell size and a rotation, the page drawn with them is the page
//   drawn from the cache's images alone; and a page made ready ahead
//   (after the frame before it) is drawn from them at its first paint,
//   as it is drawn without them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndGroup.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

using filewndtest::FileWndTest;

namespace {

// The screen's pixel at a client point of the window, as 0xRRGGBB.
uint32_t PaintTestPixelAt(const VXFileWnd& window, CPoint point) {
  window.ClientToScreen(&point);
  const RECT one{point.x, point.y, point.x + 1, point.y + 1};
  const std::vector<uint32_t> pixels = plat::ui::GrabScreenForTesting(one);
  return pixels.empty() ? 0xFFFFFFFFu : pixels[0] & 0xFFFFFFu;
}

uint32_t PaintTestRgbOf(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// A pending file is dimmed: its red thumbnail shows at half its value.
bool PaintTestIsReddish(uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 100 && ((rgb >> 8) & 0xFF) < 40 && (rgb & 0xFF) < 40; }

// Within a few steps a channel: a cell's fill is a shallow gradient around its colour.
bool PaintTestNear(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6) return false;
  return true;
}

// A red JPEG thumbnail record of the size for the file, as the catalogue
// keeps them; empty (the cache refuses it) when it could not be made.
CRKThumb PaintTestRedThumb(CSize size, UINT id) {
  VXPIP red(nullptr, false);
  VXBlob encoded;
  CRKThumb thumb;
  if (red.Create(size.cx, size.cy, 24, RGB(255, 0, 0)) &&
      red.SaveToMemory(encoded, VXPIP::eFormatJPG, 0, 95, 0.1, true))
    thumb.Create(static_cast<UINT>(size.cx), static_cast<UINT>(size.cy), CRKThumb::eFormatJPEG, encoded.Size(),
                 encoded.Buffer());
  thumb.Oid() = id;
  return thumb;
}

// A 200 x 150 JPEG thumbnail record of four blocks and thin stripes in the
// variant's colours: a rotation, a resize and a sharpening each change it.
CRKThumb PaintTestBlocksThumb(UINT id, int variant) {
  constexpr int kWidth = 200, kHeight = 150;
  VXPIP picture(nullptr, false);
  VXBlob encoded;
  CRKThumb thumb;
  thumb.Oid() = id;
  if (!picture.Create(kWidth, kHeight, 24, RGB(240, 240, 240))) return thumb;
  {
    VXPIPDC dc(&picture, nullptr, true);
    const int shift = static_cast<int>(id) * 17 + variant * 90;
    dc.FillSolidRect(0, 0, kWidth / 2, kHeight / 2, RGB((shift + 200) % 256, 40, 60));
    dc.FillSolidRect(kWidth / 2, 0, kWidth / 2, kHeight / 2, RGB(30, (shift + 120) % 256, 200));
    dc.FillSolidRect(0, kHeight / 2, kWidth / 2, kHeight / 2, RGB(220, 200, (shift + 40) % 256));
    for (int x = kWidth / 2; x < kWidth; x += 6) dc.FillSolidRect(x, kHeight / 2, 2, kHeight / 2, RGB(20, 20, 20));
    dc.Flush(false);
  }
  if (picture.SaveToMemory(encoded, VXPIP::eFormatJPG, 0, 95, 0.1, true))
    thumb.Create(kWidth, kHeight, CRKThumb::eFormatJPEG, encoded.Size(), encoded.Buffer());
  return thumb;
}

void PaintTestRepaintNow(VXFileWnd& window) {
  window.Invalidate(FALSE);
  window.UpdateWindow();
}

class FileWndPaintTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"paint", 12, 1, [](CRKCatFile5& file) {
      // The first file's update (and its thumbnail) is still to come.
      if (file.Oid() == 1) file.SetPending(true);
    });
    ASSERT_NE(engine_, nullptr);
    engine_->CreateThumbCacheForTesting();
    app_.LendEngineForTesting(engine_.get());
    filewndtest::StoredLayoutOf(false);
    window_ = MakeWindow();
  }
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }

 protected:
  // File 2 the master of the versions, a stack of the files with the first
  // on top; then the twelve files shown in a window tall enough for them.
  void RelateAndShow(const std::vector<UINT>& versions, const std::vector<UINT>& stacked) {
    CRKRelationManager& relations = engine_->RelationManager();
    SRelationDef def;
    def.Name = u"Edited versions";
    def.Type = eRelationVersion;
    def.Flags = SRelationDef::eFlagEnabled;
    ASSERT_TRUE(relations.AddDef(def));
    ASSERT_TRUE(relations.CreateManualRelation(2, versions, def.Oid));
    UINT stack = 0;
    ASSERT_TRUE(relations.StackStackFiles(stacked, stacked.front(), &stack));
    FileWndTest::Fill(*window_, 12);
    window_->MoveWindow(0, 0, 600, 1200, TRUE);
    window_->RecalcLayout(false);
  }

  // The twelve files shown with content of the height (the window taller
  // by the tool bar and the caption bar above it), the window focused and
  // its first file selected and focused.
  void ShowFirstFocused(int contentHeight) {
    FileWndTest::Fill(*window_, 12);
    window_->MoveWindow(0, 0, 600, contentHeight + window_->GetContentRect().top, TRUE);
    window_->RecalcLayout(false);
    window_->SetFocus();
    window_->ClearSelection();
    window_->SetItemSelected(window_->GetItems()[0], true, false);
    window_->SetFocusItem(0, true, false);
  }

  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FileWndPaintTest, AMissingThumbnailIsDrawnOnceTheCacheHoldsIt) {
  std::vector<CRKCatFile5> files(12);
  std::vector<UINT> ids;
  for (UINT id = 1; id <= 12; ++id) {
    ASSERT_EQ(engine_->GetFile(id, &files[id - 1]), 10001u);
    ids.push_back(id);
  }
  ASSERT_TRUE(engine_->IsFilePending(1, false));
  auto* group = new CRKFileGroup();
  group->SetFiles(ids, 100.0);
  window_->LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, CBitVector());
  const VXFileWndItem* first = window_->GetItems().front();
  const CPoint centre = filewndtest::CellOnWindow(*window_, *first).CenterPoint();
  PaintTestRepaintNow(*window_);
  const uint32_t empty = PaintTestPixelAt(*window_, centre);
  EXPECT_FALSE(PaintTestIsReddish(empty));

  // The test writes the thumbnail into the cache at the size the window asks for.
  const CSize size = window_->ThumbnailSize();
  ASSERT_GT(size.cx, 0);
  // A file waiting for its update is asked for without the relation's thumbnail (flags 0).
  ASSERT_TRUE(engine_->ThumbCache()->Add(PaintTestRedThumb(size, 1), 1, size, false, 0));
  // Nothing here repaints: the window's retry does.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return PaintTestIsReddish(PaintTestPixelAt(*window_, centre)); }))
      << std::hex << PaintTestPixelAt(*window_, centre);
}

// A paint keeps the absence of a file's thumbnail in the cache (the next
// paint reads nothing); the thumbnail the engine stores later shows.
TEST_F(FileWndPaintTest, AThumbnailStoredAfterAPaintFoundNoneShows) {
  std::vector<CRKCatFile5> files(12);
  std::vector<UINT> ids;
  for (UINT id = 1; id <= 12; ++id) {
    ASSERT_EQ(engine_->GetFile(id, &files[id - 1]), 10001u);
    ids.push_back(id);
  }
  auto* group = new CRKFileGroup();
  group->SetFiles(ids, 100.0);
  window_->LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, CBitVector());
  const VXFileWndItem* second = window_->GetItems()[1];
  ASSERT_EQ(second->m_nFileID, 2u);
  ASSERT_FALSE(engine_->IsFilePending(2, false));
  const CPoint centre = filewndtest::CellOnWindow(*window_, *second).CenterPoint();
  PaintTestRepaintNow(*window_);
  EXPECT_FALSE(PaintTestIsReddish(PaintTestPixelAt(*window_, centre)));
  const CSize size = window_->ThumbnailSize();
  ASSERT_GT(size.cx, 0);
  DWORD bytes = 99;
  ASSERT_TRUE(engine_->ThumbCache()->EntryForTesting(2, size, 1, &bytes, nullptr)) << "the absence is kept";
  EXPECT_EQ(bytes, 0u);

  ASSERT_EQ(engine_->SetThumb(PaintTestRedThumb(size, 2)), 10001u);
  // Nothing here repaints: the engine's notice of the new thumbnail does.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return PaintTestIsReddish(PaintTestPixelAt(*window_, centre)); }))
      << std::hex << PaintTestPixelAt(*window_, centre);
}

// A paint that found no thumbnail for a file no update waits for (as a
// scan's store leaves it between the catalogue's record and its commit)
// stops the cell asking; the file's event, whichever comes, makes it ask
// again: the paint that event asks for shows the thumbnail stored since.
// Read from the window's own paint, so that no timer or layout of the
// event loop runs between.
TEST_F(FileWndPaintTest, AFilesEventAfterAPaintFoundNoThumbnailShowsTheOneStoredSince) {
  const struct {
    const char* name;
    UINT code;
  } events[] = {{"thumbnail", 301}, {"file updated", 201}};
  for (const auto& e : events) {
    SCOPED_TRACE(e.name);
    const UINT file = 2 + static_cast<UINT>(&e - events);  // on the first row
    std::vector<CRKCatFile5> files(12);
    std::vector<UINT> ids;
    for (UINT id = 1; id <= 12; ++id) {
      ASSERT_EQ(engine_->GetFile(id, &files[id - 1]), 10001u);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window_->LoadForTesting(group, files, VXFileWnd::eKindFolder, 7, CBitVector());
    int width = 0, height = 0;
    const auto paintedAt = [&](CPoint point) {
      const std::vector<uint32_t> pixels =
          plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("event.png"), &width, &height);
      const bool inside = point.x >= 0 && point.y >= 0 && point.x < width && point.y < height;
      return inside && !pixels.empty() ? pixels[static_cast<size_t>(point.y) * width + point.x] & 0xFFFFFFu : 0u;
    };
    paintedAt(CPoint(0, 0));
    const VXFileWndItem* item = window_->GetItems()[file - 1];
    ASSERT_EQ(item->m_nFileID, file);
    ASSERT_FALSE(engine_->IsFilePending(file, false));
    ASSERT_FALSE(item->m_rcThumb.IsRectEmpty()) << "the thumbnail's place is kept";
    const CPoint centre = (item->m_rcThumb + filewndtest::CellOnWindow(*window_, *item).TopLeft()).CenterPoint();
    ASSERT_FALSE(PaintTestIsReddish(paintedAt(centre)));
    ASSERT_FALSE(item->m_bThumbWanted) << "the paint found nothing to come";

    const CSize size = window_->ThumbnailSize();
    ASSERT_TRUE(engine_->ThumbCache()->Add(PaintTestRedThumb(size, file), file, size, false, 1));
    VXEvent event(SEventID{10000, e.code}, file, 0, nullptr, nullptr, nullptr, 0, 0);
    window_->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    EXPECT_TRUE(::GetUpdateRect(window_->m_hWnd, nullptr, FALSE)) << "the event asks for a paint";
    const uint32_t shown = paintedAt(centre);
    EXPECT_TRUE(PaintTestIsReddish(shown)) << std::hex << shown;
  }
}

TEST_F(FileWndPaintTest, FocusedSelectedHoveredAndPlainCellsEachShowTheirState) {
  ShowFirstFocused(400);
  const auto& items = window_->GetItems();
  window_->SetItemSelected(items[2], true, false);
  window_->SetItemSelected(items[3], true, false);
  // What the window paints now, as a PNG of the test's folder.
  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  const auto grab = [&] {
    picture = plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("cells.png"), &width, &height);
    ASSERT_FALSE(picture.empty());
  };
  const auto at = [&](CPoint point) {
    return point.x < width && point.y < height ? picture[static_cast<size_t>(point.y) * width + point.x] & 0xFFFFFFu
                                               : 0xFFFFFFFFu;
  };
  // Left of the thumbnail, half way down: nothing but the cell's fill; its left edge: the frame.
  const auto fillOf = [&](int index) {
    const CRect cell = filewndtest::CellOnWindow(*window_, *items[index]);
    return at(CPoint(cell.left + 4, cell.CenterPoint().y));
  };
  const auto frameOf = [&](int index) {
    const CRect cell = filewndtest::CellOnWindow(*window_, *items[index]);
    return at(CPoint(cell.left, cell.CenterPoint().y));
  };
  using Paint = VXFileGroupPaintManager;
  const auto color = [&](int id) { return window_->GetSettings().GetColor(id, COLORREF(0xFFFFFF)); };
  const auto setting = [&](int id) { return PaintTestRgbOf(color(id)); };
  const int amount = window_->GetGroupPaintManager()->GetFrameContrast();
  const uint32_t normal = setting(Paint::eSetPanelBack), selected = setting(Paint::eSetPanelBack + 10);
  const uint32_t hoveredNormal = PaintTestRgbOf(CRKPaintManager::LightenColor(color(Paint::eSetPanelBack), amount));
  const CRect hovered = filewndtest::CellOnWindow(*window_, *items[1]);
  window_->SendMessage(WM_MOUSEMOVE, 0, filewndtest::PointParam(hovered.CenterPoint()));
  ASSERT_EQ(window_->GetHoverItem(), 1);
  grab();
  EXPECT_TRUE(PaintTestNear(fillOf(4), normal)) << "a plain cell " << std::hex << fillOf(4);
  EXPECT_TRUE(PaintTestNear(fillOf(1), hoveredNormal)) << "the hovered cell " << std::hex << fillOf(1);
  EXPECT_TRUE(PaintTestNear(fillOf(2), selected)) << "a selected cell " << std::hex << fillOf(2);
  EXPECT_TRUE(PaintTestNear(fillOf(0), setting(Paint::eSetPanelBack + 30))) << "the focused selected cell";
  EXPECT_NE(fillOf(4), fillOf(1)) << "hover and none differ";
  EXPECT_NE(fillOf(0), fillOf(2)) << "focus and selection differ";
  // With the window focused the focused and the selected cell have their 3-pixel frames.
  EXPECT_EQ(frameOf(0), setting(Paint::kSetPanelFrame + 3)) << "the focus frame";
  EXPECT_EQ(frameOf(2), setting(Paint::kSetPanelFrame + 1)) << "the selection's frame";
  EXPECT_NE(frameOf(4), setting(Paint::kSetPanelFrame)) << "a plain cell's frame is one pixel, outside it";
  const uint32_t selectedFill = fillOf(2);
  // Hovering a selected cell lightens the selection; leaving the window takes the hover away.
  const CRect selectedCell = filewndtest::CellOnWindow(*window_, *items[3]);
  window_->SendMessage(WM_MOUSEMOVE, 0, filewndtest::PointParam(selectedCell.CenterPoint()));
  grab();
  EXPECT_TRUE(PaintTestNear(fillOf(1), normal)) << "the old hover is gone";
  EXPECT_NE(fillOf(3), selectedFill);
  window_->SendMessage(WM_MOUSELEAVE, 0, 0);
  grab();
  EXPECT_EQ(fillOf(3), selectedFill);
}

// A paint reads the relation state of the shown files that take part in a
// link or a stack and gives the others the empty state without theirs;
// below the rows the background shows, between two cells of a row the
// band's container colour.
TEST_F(FileWndPaintTest, APageReadsItsRelatedFilesStateAndFillsAroundTheRows) {
  ASSERT_NO_FATAL_FAILURE(RelateAndShow({3}, {5, 6}));
  int width = 0, height = 0;
  PaintTestRepaintNow(*window_);
  const std::vector<uint32_t> picture =
      plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("relations.png"), &width, &height);
  ASSERT_FALSE(picture.empty());
  using I = VXFileWndItem;
  const DWORD known = I::eRelFlagRelationColorKnown | I::eRelFlagStackColorKnown;
  int drawn = 0;
  for (const VXFileWndItem* item : window_->GetItems()) {
    if (item->m_bStale) continue;  // not drawn, or read again at the next paint
    ++drawn;
    const UINT id = item->m_nFileID;
    const DWORD expected = id == 2   ? I::eRelFlagMaster
                           : id == 3 ? I::eRelFlagVersion
                           : id == 5 ? I::eRelFlagStackTop
                           : id == 6 ? I::eRelFlagStackMember
                                     : 0;
    EXPECT_EQ(item->m_nRelationFlags & ~known, expected) << "file " << id;
    EXPECT_FALSE(item->m_bRelationsDirty) << "file " << id;
  }
  EXPECT_GE(drawn, 10);
  const auto at = [&](CPoint point) {
    return point.x >= 0 && point.y >= 0 && point.x < width && point.y < height
               ? picture[static_cast<size_t>(point.y) * width + point.x] & 0xFFFFFFu
               : 0xFFFFFFFFu;
  };
  const auto& items = window_->GetItems();
  const CRect first = filewndtest::CellOnWindow(*window_, *items[0]), second = filewndtest::CellOnWindow(*window_, *items[1]);
  const CRect last = filewndtest::CellOnWindow(*window_, *items.back());
  ASSERT_EQ(first.top, second.top);
  ASSERT_GT(second.left, first.right + 2);
  ASSERT_LT(last.bottom + 8, height);
  const uint32_t back = PaintTestRgbOf(window_->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, RGB(0, 0, 0)));
  const uint32_t container =
      PaintTestRgbOf(window_->GetSettings().GetColor(VXFileGroupPaintManager::eSetContainerBack, RGB(51, 51, 51)));
  ASSERT_NE(back, container);
  EXPECT_EQ(at(CPoint((first.right + second.left) / 2, first.CenterPoint().y)), container);
  EXPECT_EQ(at(CPoint(first.left + 2, height - 3)), back);
}

// The relation state a paint gives its page, the unrelated files at once
// and the others by their own reads, is the one each file reads alone:
// masters, versions, stack tops and members and files in nothing, again
// after relations made once the page was shown.
TEST_F(FileWndPaintTest, APagesRelationStatesAreThoseEachFileReadsAlone) {
  CRKRelationManager& relations = engine_->RelationManager();
  ASSERT_NO_FATAL_FAILURE(RelateAndShow({3, 4}, {6, 7, 8}));
  UINT stack = 0;
  const auto same = [&](const char* when) {
    int drawn = 0;
    for (VXFileWndItem* item : window_->GetItems()) {
      if (item->m_bStale) continue;  // not drawn
      ++drawn;
      VXFileWndItem alone(window_.get(), item->m_file);
      alone.LoadRelationState();
      const UINT id = item->m_nFileID;
      EXPECT_FALSE(item->m_bRelationsDirty) << when << " file " << id;
      EXPECT_EQ(item->m_nRelationFlags, alone.m_nRelationFlags) << when << " file " << id;
      EXPECT_EQ(item->m_nRelationState, alone.m_nRelationState) << when << " file " << id;
      EXPECT_EQ(item->m_nVersionCount, alone.m_nVersionCount) << when << " file " << id;
      EXPECT_EQ(item->m_nStackSize, alone.m_nStackSize) << when << " file " << id;
      EXPECT_EQ(item->m_nStackID, alone.m_nStackID) << when << " file " << id;
      EXPECT_EQ(item->m_nVersionSetID, alone.m_nVersionSetID) << when << " file " << id;
    }
    EXPECT_GE(drawn, 10) << when;
  };
  PaintTestRepaintNow(*window_);
  same("first paint");
  using I = VXFileWndItem;
  const struct {
    UINT file;
    DWORD state;
  } expected[] = {{2, I::eRelHasVersions}, {3, I::eRelVersion}, {5, 0}, {6, I::eRelStackMember},
                  {8, I::eRelStackMember}, {10, 0}};
  for (const auto& c : expected)
    for (const VXFileWndItem* item : window_->GetItems())
      if (item->m_nFileID == c.file && !item->m_bStale) EXPECT_EQ(item->m_nRelationState, c.state) << c.file;
  ASSERT_TRUE(relations.StackStackFiles({10, 11}, 10, &stack));
  for (VXFileWndItem* item : window_->GetItems()) {
    item->InvalidateState();
    item->InvalidateRelations();
  }
  PaintTestRepaintNow(*window_);
  same("after new stack");
  for (const VXFileWndItem* item : window_->GetItems())
    if (item->m_nFileID == 11 && !item->m_bStale) EXPECT_EQ(item->m_nRelationState, DWORD(I::eRelStackMember));
  // The stack commands mark the relations alone: the next paint reads them all the same.
  ASSERT_TRUE(relations.StackStackFiles({12, 13}, 12, &stack));
  for (VXFileWndItem* item : window_->GetItems()) item->InvalidateRelations();
  PaintTestRepaintNow(*window_);
  same("after a stack with only the relations marked");
  for (const VXFileWndItem* item : window_->GetItems())
    if (item->m_nFileID == 13) EXPECT_EQ(item->m_nRelationState, DWORD(I::eRelStackMember));
}

// Cells whose opaque thumbnails the cache holds are filled around their
// thumbnails only: over a page that was all another colour (the paused
// display's), no pixel of any cell keeps it, the thumbnails show, and the
// cell's container colour lies between a thumbnail and its cell's edge.
TEST_F(FileWndPaintTest, ThumbnailCellsLeaveNothingOfThePageBefore) {
  FileWndTest::Fill(*window_, 12);
  window_->MoveWindow(0, 0, 600, 1200, TRUE);
  window_->RecalcLayout(false);
  const CSize size = window_->ThumbnailSize();
  ASSERT_GT(size.cx, 0);
  for (UINT id = 2; id <= 12; ++id) ASSERT_TRUE(engine_->ThumbCache()->Add(PaintTestRedThumb(size, id), id, size, false, 1));
  int width = 0, height = 0;
  const auto grab = [&] {
    PaintTestRepaintNow(*window_);
    return plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("cells.png"), &width, &height);
  };
  host_.locked = true;
  const std::vector<uint32_t> paused = grab();
  ASSERT_FALSE(paused.empty());
  const uint32_t before = paused[static_cast<size_t>(height / 2) * width + width / 2] & 0xFFFFFFu;
  host_.locked = false;
  const std::vector<uint32_t> picture = grab();
  ASSERT_FALSE(picture.empty());
  const auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; };
  const uint32_t container =
      PaintTestRgbOf(window_->GetSettings().GetColor(VXFileGroupPaintManager::eSetContainerBack, RGB(51, 51, 51)));
  ASSERT_NE(before, container);
  int drawn = 0;
  for (const VXFileWndItem* item : window_->GetItems()) {
    if (item->m_nFileID == 1 || item->m_rcThumb.IsRectEmpty()) continue;
    SCOPED_TRACE(testing::Message() << "file " << item->m_nFileID);
    const CRect cell = filewndtest::CellOnWindow(*window_, *item) & CRect(0, 0, width, height);
    if (cell.IsRectEmpty()) continue;
    ++drawn;
    int kept = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) kept += at(x, y) == before;
    EXPECT_EQ(kept, 0);
    const CRect image = item->m_rcThumb + filewndtest::CellOnWindow(*window_, *item).TopLeft();
    EXPECT_TRUE(PaintTestIsReddish(at(image.CenterPoint().x, image.CenterPoint().y)));
    ASSERT_GT(image.left - cell.left, 3);
    EXPECT_EQ(at(cell.left + 1, image.CenterPoint().y), container);
  }
  EXPECT_GE(drawn, 6);
}

TEST_F(FileWndPaintTest, APausedDisplayDrawsNoCellsAndAnEmptyWindowScrollsNowhere) {
  FileWndTest::Fill(*window_, 12);
  window_->SetItemSelected(window_->GetItems()[0], true, true);
  const CRect cell = filewndtest::CellOnWindow(*window_, *window_->GetItems()[0]);
  int width = 0, height = 0;
  const auto grab = [&](CPoint point) {
    PaintTestRepaintNow(*window_);
    const std::vector<uint32_t> picture =
        plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("paused.png"), &width, &height);
    return picture.empty() ? 0xFFFFFFFFu : picture[static_cast<size_t>(point.y) * width + point.x] & 0xFFFFFFu;
  };
  const CPoint inCell(cell.left + 4, cell.CenterPoint().y);
  const CPoint corner(window_->GetContentRect().right - 10, window_->GetContentRect().bottom - 10);
  const uint32_t back =
      PaintTestRgbOf(window_->GetSettings().GetColor(VXFileWnd::CProperties::ePropBackColor, RGB(0, 0, 0)));
  const uint32_t selected = grab(inCell);
  ASSERT_NE(selected, grab(corner)) << "the selected cell shows";
  host_.locked = true;
  EXPECT_NE(grab(inCell), selected) << "no cell while paused";
  EXPECT_NE(grab(inCell), back) << "the paused background";
  host_.locked = false;
  window_->Clear(false);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(::GetScrollInfo(window_->GetSafeHwnd(), SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 0);
  EXPECT_EQ(info.nPage, 1u);
  ASSERT_TRUE(::GetScrollInfo(window_->GetSafeHwnd(), SB_HORZ, &info));
  EXPECT_EQ(info.nMax, 0) << "no horizontal range in a thumbnail layout";
}

TEST_F(FileWndPaintTest, AMovedFocusRepaintsItsCellsAloneAsAWholeRepaintWould) {
  // Tall enough for every row: no move scrolls.
  ShowFirstFocused(1100);
  const auto& items = window_->GetItems();
  // Each state's frame in a colour of its own: the frame's outer line, a
  // pixel beyond the cell, changes with the cell's state as well.
  for (int state = 0; state < 4; ++state) {
    VXProperty* frame = window_->GetSettings().VXPGetProperty(VXFileGroupPaintManager::kSetPanelFrame + state);
    ASSERT_TRUE(frame);
    frame->SetColor(RGB(40 + 50 * state, 200 - 40 * state, 90));
  }
  PaintTestRepaintNow(*window_);
  const HWND hwnd = window_->GetSafeHwnd();
  int width = 0, height = 0;
  const auto grab = [&] { return plat::ui::GrabWidgetForTesting(hwnd, folder_.Posix("moved.png"), &width, &height); };
  const auto cellOf = [&](int index) {
    CRect cell = filewndtest::CellOnWindow(*window_, *items[index]);
    cell.InflateRect(VXFileWndGroup::kCellOverdraw, VXFileWndGroup::kCellOverdraw);
    return cell;
  };
  const auto key = [&](UINT vk) { window_->SendMessage(WM_KEYDOWN, vk, 1); };
  const auto click = [&](int index, WPARAM keys = 0) {
    const LPARAM at = filewndtest::PointParam(filewndtest::CellOnWindow(*window_, *items[index]).CenterPoint());
    window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    window_->SendMessage(WM_LBUTTONUP, keys, at);
  };
  const auto hover = [&](int index) {
    window_->SendMessage(WM_MOUSEMOVE, 0,
                         filewndtest::PointParam(filewndtest::CellOnWindow(*window_, *items[index]).CenterPoint()));
    window_->UpdateWindow();
  };
  struct Case {
    const char* name;
    std::function<void()> before, act;
    int focusAfter;
    std::vector<int> changed;  // the cells whose look the input changes
  };
  const Case cases[] = {
      {"Right", {}, [&] { key(VK_RIGHT); }, 1, {0, 1}},
      {"Down keeps the column", {}, [&] { key(VK_DOWN); }, 4, {1, 4}},
      {"a click on another cell", {}, [&] { click(2); }, 2, {4, 2}},
      {"Left with another cell hovered: the hover goes too", [&] { hover(5); }, [&] { key(VK_LEFT); }, 1, {2, 1, 5}},
      {"a Ctrl click adds the next cell", {}, [&] { click(2, MK_CONTROL); }, 2, {1, 2}},
      // The selected cell beside the repainted one stays as it was drawn.
      {"a Ctrl click takes the focused cell out beside a selected one", {}, [&] { click(2, MK_CONTROL); }, 2, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before();
    RECT nothing{};
    ASSERT_FALSE(::GetUpdateRect(hwnd, &nothing, FALSE)) << "all painted before the input";
    c.act();
    EXPECT_EQ(window_->GetItemIndex(window_->GetFocusedItem()), c.focusAfter);
    CRect asked;
    ASSERT_TRUE(::GetUpdateRect(hwnd, &asked, FALSE));
    CRect cells;
    for (int index : c.changed) {
      const CRect cell = cellOf(index);
      cells.UnionRect(&cells, &cell);
    }
    cells.IntersectRect(&cells, &window_->GetContentRect());
    EXPECT_EQ(asked, cells) << "the changed cells, not the page";
    window_->UpdateWindow();
    const std::vector<uint32_t> part = grab();
    PaintTestRepaintNow(*window_);
    const std::vector<uint32_t> whole = grab();
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(part == whole) << "the cells' repaint leaves the window as the whole repaint does";
  }
}

// Each change of what a cell's thumbnail shows, with the cache holding
// the thumbnails of the change before the paint: the page painted then,
// with the ready thumbnails of the paints before, is the same page drawn
// from the cache's images alone. A ready thumbnail is drawn only while it
// is the cache's thumbnail of this moment.
TEST_F(FileWndPaintTest, APageDrawnWithItsReadyThumbnailsAfterEachChangeShowsWhatADrawFromTheCacheShows) {
  for (UINT id = 2; id <= 12; ++id) ASSERT_EQ(engine_->SetThumb(PaintTestBlocksThumb(id, 0)), 10001u);
  ShowFirstFocused(400);
  CThumbCache& cache = *engine_->ThumbCache();
  const HWND hwnd = window_->GetSafeHwnd();
  int width = 0, height = 0;
  const auto grab = [&] { return plat::ui::GrabWidgetForTesting(hwnd, folder_.Posix("ready.png"), &width, &height); };
  // Every shown cell's thumbnail in the cache, as the paint before would have left it.
  const auto prepareShown = [&] {
    VXPIP scratch;
    for (const VXFileWndItem* item : window_->GetItems()) {
      const UINT id = item->m_nFileID;
      if (item->m_nRow <= window_->GetTopRow() + window_->CountVisibleRows())
        cache.Get(id, window_->ThumbnailSize(), scratch, engine_->IsFilePending(id, false) ? 0 : 1, nullptr);
    }
  };
  const UINT changed = 3;
  const struct {
    const char* name;
    std::function<void()> change;
    bool shows;  // without a profile of the display, colour management leaves the pixels
  } changes[] = {
      {"a new thumbnail stored", [&] { ASSERT_EQ(engine_->SetThumb(PaintTestBlocksThumb(changed, 1)), 10001u); }, true},
      {"other sharpening", [&] { cache.SetSharpen(cache.GetSharpen() > 100 ? 0 : 200); }, true},
      {"other vibrance", [&] { cache.SetVibrance(cache.GetVibrance() > 50 ? 0 : 100); }, true},
      {"colour management", [&] { cache.EnableICCProfile(!cache.ICCProfileEnabled()); }, false},
      {"a rotation",
       [&] {
         CRKFileTransform5 transforms;
         transforms.Rotate(90.0f, true);
         ASSERT_EQ(engine_->SetFileTransforms(changed, &transforms, false), 10001u);
       },
       true},
      {"a new cell size",
       [&] {
         const CSize size = window_->ThumbnailSize();
         const int most = window_->GetGroupPaintManager()->GetMostPerRow();
         ASSERT_GT(most, 1);
         ASSERT_TRUE(window_->Zoom(most - 1, most)) << "two cells a row";
         ASSERT_TRUE(testsupport::PumpUntil([&] { return !window_->IsZooming(); }));
         ASSERT_NE(window_->ThumbnailSize(), size);
       },
       true},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // The page's thumbnails made ready after a paint, then drawn from there.
    PaintTestRepaintNow(*window_);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !window_->IsReadyWorkPendingForTesting(); }));
    const size_t found = window_->ReadyThumbnailsFoundForTesting();
    PaintTestRepaintNow(*window_);
    ASSERT_GE(window_->ReadyThumbnailsFoundForTesting(), found + 3) << "the page is drawn from ready thumbnails";
    const std::vector<uint32_t> before = grab();
    const size_t made = window_->ReadyThumbnailsMadeInPaintForTesting();
    c.change();
    ASSERT_FALSE(HasFatalFailure());
    prepareShown();
    PaintTestRepaintNow(*window_);
    EXPECT_GT(window_->ReadyThumbnailsMadeInPaintForTesting(), made) << "made again from the cache's new thumbnails";
    const std::vector<uint32_t> asked = grab();
    window_->UseReadyThumbnailsForTesting(false);
    PaintTestRepaintNow(*window_);
    const std::vector<uint32_t> whole = grab();
    window_->UseReadyThumbnailsForTesting(true);
    ASSERT_FALSE(whole.empty());
    if (c.shows) EXPECT_FALSE(asked == before) << "the change shows";
    EXPECT_TRUE(asked == whole) << "drawn with the ready thumbnails as from the cache's images";
  }
}

// After the first page's frame the thread, left idle, prepares the next
// page's thumbnails from their stored records and makes them ready, so
// that Page Down's paint copies every one of them and makes none; that
// page is what a draw without them shows.
TEST_F(FileWndPaintTest, APageMadeReadyAheadIsCopiedAtItsFirstPaintAndShowsWhatADrawWithoutShows) {
  for (UINT id = 2; id <= 12; ++id) ASSERT_EQ(engine_->SetThumb(PaintTestBlocksThumb(id, 0)), 10001u);
  engine_->ThumbCache()->Clear();
  FileWndTest::Fill(*window_, 12);
  window_->MoveWindow(0, 0, 600, 400, TRUE);
  window_->RecalcLayout(false);
  PaintTestRepaintNow(*window_);
  const auto& items = window_->GetItems();
  const int page = window_->CountVisibleRows();
  const int nextTop = window_->GetTopRow() + page;
  std::vector<const VXFileWndItem*> next;
  for (const VXFileWndItem* item : items)
    if (item->m_nRow >= nextTop && item->m_nRow < nextTop + page) next.push_back(item);
  ASSERT_GE(next.size(), 3u);
  const CSize size = window_->ThumbnailSize();
  DWORD bytes = 0;
  // The row below the one the first page shows in part.
  ASSERT_FALSE(engine_->ThumbCache()->EntryForTesting(next.back()->m_nFileID, size, 1, &bytes, nullptr))
      << "the next page was not prepared with the first";

  EXPECT_TRUE(testsupport::PumpUntil([&] { return !window_->IsReadyWorkPendingForTesting(); }));
  for (const VXFileWndItem* item : next) {
    SCOPED_TRACE(testing::Message() << "file " << item->m_nFileID);
    EXPECT_TRUE(engine_->ThumbCache()->EntryForTesting(item->m_nFileID, size, 1, &bytes, nullptr) && bytes > 0);
  }
  const size_t found = window_->ReadyThumbnailsFoundForTesting();
  const size_t made = window_->ReadyThumbnailsMadeInPaintForTesting();
  window_->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  window_->UpdateWindow();
  ASSERT_EQ(window_->GetTopRow(), nextTop);
  EXPECT_GE(window_->ReadyThumbnailsFoundForTesting(), found + next.size());
  EXPECT_EQ(window_->ReadyThumbnailsMadeInPaintForTesting(), made) << "none made in the page's paint";
  int width = 0, height = 0;
  const std::vector<uint32_t> prepared =
      plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("ahead.png"), &width, &height);
  window_->UseReadyThumbnailsForTesting(false);
  PaintTestRepaintNow(*window_);
  const std::vector<uint32_t> without =
      plat::ui::GrabWidgetForTesting(window_->GetSafeHwnd(), folder_.Posix("ahead.png"), &width, &height);
  ASSERT_FALSE(without.empty());
  EXPECT_TRUE(prepared == without);
}

}  // namespace
