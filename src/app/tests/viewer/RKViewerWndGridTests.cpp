// The viewer's grid over catalogued pictures on the offscreen platform.
// Covered: the layouts shrinking to the number of files as one table, the
// windows of a smaller grid (the current file's kept, the control ids given
// back and taken again), the last page aligned to the end, the preload
// range from "app.viewer.preloader.max", the window count and the memory
// load, the layout commands' alternation and check marks, the zoom steps
// and toggle over every window, and a step drawing the client outside the
// cells again only when that changed, and a window moved with its file
// showing what a whole repaint shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "gdi/WindowPaint.h"
#include "ui/XTPStatusBar.h"
#include "win32/Memory.h"

namespace {

using GridProps = CRKViewerWnd::CProperties;

// The fixture adds nothing to its base: the making of the viewer, the catalogued files and their
// order in order_ are all inherited. Give takes the number of files and the place of the current
// one, counted from 0.
class ViewerGridTest : public viewersettest::ViewerSetTest {};

TEST_F(ViewerGridTest, TheGridShrinksToTheFilesItHas) {
  struct Case {
    int layout;
    size_t files;
    int rows, cols;
    // Can be less than rows times cols: 11 files in layout 10 make a table of 3 by 4, and the
    // twelfth cell gets no window. With 13 files in layout 9 the same table is full and one file
    // waits off the page.
    size_t windows;
  };
  const Case cases[] = {
      {5, 3, 1, 3, 3},   {5, 17, 2, 2, 4},  {10, 20, 4, 4, 16}, {10, 9, 3, 3, 9},  {10, 11, 3, 4, 11},
      {7, 5, 2, 3, 5},   {1, 1, 1, 1, 1},   {2, 40, 2, 1, 2},   {6, 40, 2, 3, 6},  {9, 13, 3, 4, 12},
  };
  for (const Case& c : cases) {
    CRKViewerWnd& viewer = Make(c.layout);
    Give(c.files, 0);
    EXPECT_EQ(viewer.GetGridRows(), c.rows) << c.layout << " with " << c.files;
    EXPECT_EQ(viewer.GetGridCols(), c.cols) << c.layout << " with " << c.files;
    ASSERT_EQ(viewer.GetImageWnds().size(), c.windows) << c.layout << " with " << c.files;
    // Ids in use and ids free add up to 16, the number of cells of the 4 by 4 table, which leaves
    // none free.
    EXPECT_EQ(viewer.GetFreeImageWndIds().size(), 16 - c.windows);
    // Row by row, left to right, each its own file.
    const CRect grid = viewer.GetGridRect();
    // A set, so a file shown by two windows would leave it smaller than the number of windows.
    std::set<UINT> shown;
    for (size_t k = 0; k < c.windows; ++k) {
      CRKViewerImageWnd* image = viewer.GetImageWnds()[k];
      CRect rect;
      image->GetWindowRect(&rect);
      viewer.ScreenToClient(&rect);
      // The window's index gives its cell: k % cols is the column and k / cols the row, so with 4
      // columns window 6 sits in column 2 of row 1. The cell size is the integer quotient; pixels
      // left over by the division are not spread over the cells.
      EXPECT_EQ(rect.left, grid.left + int(k % size_t(c.cols)) * (grid.Width() / c.cols)) << k;
      EXPECT_EQ(rect.top, grid.top + int(k / size_t(c.cols)) * (grid.Height() / c.rows)) << k;
      shown.insert(image->GetCurrentId());
      // A window is linked to all the others and not to itself: 3 links in a grid of 4, none for a
      // single window.
      EXPECT_EQ(image->GetLinkedWindows().size(), c.windows - 1);
    }
    EXPECT_EQ(shown.size(), c.windows);
  }
}

TEST_F(ViewerGridTest, ASmallerGridKeepsTheCurrentFilesWindowAndGivesTheIdsBack) {
  CRKViewerWnd& viewer = Make(5);
  // Place 6 as the current file, not 0, so that keeping the right window is more than keeping the
  // file the set begins with.
  Give(12, 6);
  ASSERT_EQ(viewer.GetImageWnds().size(), 4u);
  const size_t shows = viewer.FindImageWnd(viewer.GetCurrentFileId());
  // The result is used as an index next, so it has to be checked against the count first.
  ASSERT_LT(shows, 4u);
  CRKViewerImageWnd* currentWnd = viewer.GetImageWnds()[shows];
  // Compared as sets: which window gets which id may change, the ids in use as a whole may not.
  std::set<UINT> gridIds;
  for (CRKViewerImageWnd* image : viewer.GetImageWnds()) gridIds.insert(UINT(image->GetDlgCtrlID()));

  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdGridLayout1, 0);
  ASSERT_EQ(viewer.GetImageWnds().size(), 1u);
  EXPECT_EQ(viewer.GetImageWnds().front(), currentWnd) << "the window that shows the current file stays";
  EXPECT_EQ(currentWnd->GetCurrentId(), viewer.GetCurrentFileId());
  // One window is left, so 15 of the 16 ids are free.
  EXPECT_EQ(viewer.GetFreeImageWndIds().size(), 15u);
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdGridLayout1).checked, 1);

  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdGridLayout4, 0);
  ASSERT_EQ(viewer.GetImageWnds().size(), 4u);
  std::set<UINT> again;
  for (CRKViewerImageWnd* image : viewer.GetImageWnds()) again.insert(UINT(image->GetDlgCtrlID()));
  EXPECT_EQ(again, gridIds) << "the ids given back are taken again";
  EXPECT_NE(viewer.FindImageWnd(viewer.GetCurrentFileId()), 4u);
}

TEST_F(ViewerGridTest, TheTwoWayLayoutCommandsAlternateAndCheck) {
  CRKViewerWnd& viewer = Make(0);
  Give(10, 0);
  struct Case {
    UINT command;
    __int64 layout;
  };
  // The cases run on one viewer and each starts from the layout the last one left. The command for
  // two goes 1, 2 and back to 1, the one for three 3 and then 4; in another order the expected
  // layouts would be different.
  const Case cases[] = {{CRKViewerWnd::eCmdGridLayout2, 1}, {CRKViewerWnd::eCmdGridLayout2, 2},
                        {CRKViewerWnd::eCmdGridLayout2, 1}, {CRKViewerWnd::eCmdGridLayout3, 3},
                        {CRKViewerWnd::eCmdGridLayout3, 4}, {CRKViewerWnd::eCmdGridLayout8, 7}};
  for (const Case& c : cases) {
    viewer.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(viewer.GetProperties().Int(GridProps::eGridLayout), c.layout) << c.command;
    EXPECT_EQ(apptest::UpdateCommand(viewer, c.command).checked, 1) << c.command;
    // The product is the window count only while there are files for all cells. Ten files are
    // enough for these layouts; with fewer the grid would shrink.
    const CSize grid = CRKViewerWnd::GridOfLayout(int(c.layout));
    EXPECT_EQ(viewer.GetImageWnds().size(), size_t(grid.cx * grid.cy)) << c.command;
  }
  // Layout 7 is in force now, so the check mark has left the command for two.
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdGridLayout2).checked, 0);
}

TEST_F(ViewerGridTest, ShowingFromTheLastFileShowsTheLastPage) {
  CRKViewerWnd& viewer = Make(5);
  Give(viewersettest::kFiles, 0);
  // A page starting at the last place, 39, would hold one file. The start moves back to 40 - 4 =
  // 36 so that the four cells stay full.
  viewer.ShowFilesFrom(viewersettest::kFiles - 1);
  EXPECT_EQ(ShownPlaces(), (std::vector<int>{36, 37, 38, 39}));
  // There is room for a whole page here, so the start is taken as given and not rounded to a
  // multiple of 4.
  viewer.ShowFilesFrom(10);
  EXPECT_EQ(ShownPlaces(), (std::vector<int>{10, 11, 12, 13}));
}

// Each window has a cache of its own: a file still on the page after a
// step keeps its window (which moves to the file's cell) and its picture.
TEST_F(ViewerGridTest, AStepPastThePageMovesTheWindowsOfTheFilesStillShown) {
  CRKViewerWnd& viewer = Make(5);
  Give(viewersettest::kFiles, 0);
  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavLast, 0);
  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavFirst, 0);
  // Three steps bring the current file from place 0 to 3, the last cell, without moving the page.
  // The next step is the first that has to.
  for (int i = 0; i < 3; ++i) viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavNext, 0);
  ASSERT_EQ(ShownPlaces(), (std::vector<int>{0, 1, 2, 3}));
  // Window by file id, taken before the step, to tell afterwards whether a file kept its window.
  std::map<UINT, CRKViewerImageWnd*> before;
  for (CRKViewerImageWnd* image : viewer.GetImageWnds()) before[image->GetCurrentId()] = image;
  viewer.SendMessage(WM_COMMAND, CRKViewerWnd::eCmdNavNext, 0);
  EXPECT_EQ(ShownPlaces(), (std::vector<int>{1, 2, 3, 4})) << "the current file the last one shown";
  EXPECT_EQ(Place(viewer.GetCurrentFileId()), 4);
  const CRect grid = viewer.GetGridRect();
  for (size_t k = 0; k < 4; ++k) {
    CRKViewerImageWnd* image = viewer.GetImageWnds()[k];
    // The page moved by one, so cell k now holds the file of place k + 1: the window of place 1
    // was in cell 1 and is now in cell 0.
    if (k < 3) EXPECT_EQ(image, before[order_[k + 1]]) << "file " << k + 1 << " kept its window";
    CRect rect;
    image->GetWindowRect(&rect);
    viewer.ScreenToClient(&rect);
    // The order of the window list has to follow the cells too, since k is used both as index and
    // as cell.
    EXPECT_EQ(rect.TopLeft(), CPoint(grid.left + int(k % 2) * (grid.Width() / 2), grid.top + int(k / 2) * (grid.Height() / 2)))
        << k;
  }
  EXPECT_EQ(viewer.GetImageWnds()[3], before[order_[0]]) << "the window of the file that left takes the new one";
}

// A window that keeps its file through a step is moved without being drawn
// again: what it shows then must be what a whole repaint draws.
TEST_F(ViewerGridTest, AWindowMovedWithItsFileShowsWhatAWholeRepaintDraws) {
  CRKViewerWnd& viewer = Make(5);
  // Size and visibility come first, because the comparison needs pixels that were really drawn.
  viewer.MoveWindow(CRect(0, 0, 800, 600));
  viewer.ShowWindow(SW_SHOWNA);
  Give(viewersettest::kFiles, 0);
  for (int i = 0; i < 3; ++i) Command(CRKViewerWnd::eCmdNavNext);
  // Paints what is still pending, so that the step below starts from a finished picture.
  viewer.UpdateWindow();
  std::map<UINT, CRKViewerImageWnd*> before;
  for (CRKViewerImageWnd* image : viewer.GetImageWnds()) before[image->GetCurrentId()] = image;
  Command(CRKViewerWnd::eCmdNavNext);
  const auto pixels = [](CWnd* wnd) {
    std::vector<BYTE> shown;
    plat::gdi::ShowWindowPixels(wnd->GetSafeHwnd(), [&](const BYTE* bits, int, int height, int stride) {
      // Copied out, as the pixels are compared after a later paint. The rows are taken with their
      // full stride.
      if (bits) shown.assign(bits, bits + size_t(height) * size_t(stride));
    });
    return shown;
  };
  int kept = 0;
  // Leaves out the last cell, which gets a new file. Written as k + 1 < size because size - 1
  // would wrap round for an empty list.
  for (size_t k = 0; k + 1 < viewer.GetImageWnds().size(); ++k) {
    CRKViewerImageWnd* image = viewer.GetImageWnds()[k];
    // A file that was not on the page before finds a null pointer in the map and is skipped like
    // one that changed its window.
    if (image != before[image->GetCurrentId()]) continue;
    ++kept;
    // Carries out only the painting the step itself asked for; the capture then shows the result
    // of the move.
    image->UpdateWindow();
    const std::vector<BYTE> moved = pixels(image);
    image->Invalidate(TRUE);
    image->UpdateWindow();
    const std::vector<BYTE> whole = pixels(image);
    // Two empty captures would be equal and prove nothing.
    ASSERT_FALSE(whole.empty()) << k;
    EXPECT_TRUE(moved == whole) << "cell " << k << " shows what a whole repaint draws";
  }
  // Without this count the loop could skip all cells and still pass.
  EXPECT_EQ(kept, 3);
}

TEST_F(ViewerGridTest, EachWindowsPreloadRangeFollowsTheSettingTheCountAndTheMemoryLoad) {
  struct Case {
    int layout;
    __int64 setting;
    DWORD memoryLoad;
    UINT min, max;
  };
  // A setting of 8 gives 1 to 8 whatever the layout, even at a load of 95. With 0 the range comes
  // from the window count and the load: 5 to 25 for one window, 1 to 2 for four, 1 to 1 for
  // sixteen, and 1 to 1 for layouts 0 and 1 at loads of 80 and 90.
  const Case cases[] = {
      {0, 8, 20, 1, 8},   {5, 8, 20, 1, 8},   {10, 8, 95, 1, 8}, {0, 0, 20, 5, 25}, {1, 0, 20, 3, 10},
      {5, 0, 20, 1, 2},   {10, 0, 20, 1, 1},  {0, 0, 80, 1, 1},  {1, 0, 90, 1, 1},
  };
  for (const Case& c : cases) {
    // The load and the setting are in place before the viewer is made, and the load holds until
    // the end of the case.
    MemoryStatusScopeForTesting memory(c.memoryLoad, kMachineWorkingSet);
    app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefViewerPreloaderMax)->SetInt(c.setting);
    CRKViewerWnd& viewer = Make(c.layout);
    Give(viewersettest::kFiles, 0);
    for (CRKViewerImageWnd* image : viewer.GetImageWnds()) {
      EXPECT_EQ(image->GetPreloadMinimum(), c.min) << c.layout << " " << c.setting << " " << c.memoryLoad;
      EXPECT_EQ(image->GetPreloadMaximum(), c.max) << c.layout << " " << c.setting << " " << c.memoryLoad;
      // Only the bounds are fixed here; where the count lies between them is left open.
      EXPECT_GE(image->GetPreloadCount(), c.min);
      EXPECT_LE(image->GetPreloadCount(), c.max);
    }
  }
}

TEST_F(ViewerGridTest, ZoomStepsAndTheToggleReachEveryWindow) {
  CRKViewerWnd& viewer = Make(5);
  Give(8, 0);
  ASSERT_EQ(viewer.GetImageWnds().size(), 4u);
  // A zoom of 0 means fit: then only the fit flag counts and the window's own zoom is not looked
  // at. Other values need the flag off and the exact zoom, and the viewer's stored option has to
  // agree as well.
  const auto everyWindowAt = [&](float zoom) {
    for (CRKViewerImageWnd* image : viewer.GetImageWnds()) {
      if (zoom == 0.0f ? !image->GetFit() : (image->GetFit() || image->GetZoom() != zoom)) return false;
    }
    return float(viewer.GetProperties().Real(GridProps::eZoom)) == zoom;
  };
  struct Case {
    float from;
    UINT command;
    float to;
  };
  // 0.6 lies between two steps and goes to its neighbours, 0.75 or 0.5. 8 and 0.1 are the ends and
  // stay. The toggle goes from 2 to 1, from 1 to fit, and from fit to 1.
  const Case cases[] = {
      {0.6f, CRKViewerWnd::eCmdZoomIn, 0.75f},  {0.6f, CRKViewerWnd::eCmdZoomOut, 0.5f},
      {8.0f, CRKViewerWnd::eCmdZoomIn, 8.0f},   {0.1f, CRKViewerWnd::eCmdZoomOut, 0.1f},
      {1.0f, CRKViewerWnd::eCmdZoomIn, 1.25f},  {6.0f, CRKViewerWnd::eCmdZoomOut, 4.0f},
      {2.0f, CRKViewerWnd::eCmdZoomToggle, 1.0f}, {1.0f, CRKViewerWnd::eCmdZoomToggle, 0.0f},
      {0.0f, CRKViewerWnd::eCmdZoomToggle, 1.0f}, {1.0f, CRKViewerWnd::eCmdZoom25, 0.25f},
      {1.0f, CRKViewerWnd::eCmdZoomFit, 0.0f},
  };
  for (const Case& c : cases) {
    viewer.SetZoom(c.from);
    // Stops here if the start was not reached, since a step from another zoom would say nothing
    // about the case.
    ASSERT_TRUE(everyWindowAt(c.from)) << c.from;
    viewer.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_TRUE(everyWindowAt(c.to)) << c.from << " " << c.command << " " << c.to;
  }
  viewer.SetZoom(0.25f);
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdZoom25).checked, 1);
  EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdZoom50).checked, 0);
}

// The client outside the cells shows the background alone: a step draws
// it again only after what it depends on changed since the last paint.
TEST_F(ViewerGridTest, AStepDrawsTheClientOutsideTheCellsAgainOnlyWhenItChanged) {
  CRKViewerWnd& viewer = Make(5);
  viewer.MoveWindow(CRect(0, 0, 800, 600));
  viewer.ShowWindow(SW_SHOWNA);
  Give(12, 0);
  // With no rectangle and no erasing, the call only asks whether the viewer's own window has
  // something to paint and leaves the update region as it is. The image windows have regions of
  // their own and do not count.
  const auto pending = [&] { return ::GetUpdateRect(viewer.GetSafeHwnd(), nullptr, FALSE) != FALSE; };
  viewer.UpdateWindow();
  ASSERT_FALSE(pending());
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_FALSE(pending()) << "nothing outside the cells changed";
  viewer.GetProperties().VXPGetProperty(GridProps::eBackground)->SetColor(RGB(60, 10, 10));
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_TRUE(pending()) << "another background";
  // This paint uses the new background, which makes it the state the next step is compared with.
  viewer.UpdateWindow();
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_FALSE(pending());
  viewer.MoveWindow(CRect(0, 0, 700, 600));
  // The resize is painted before the step; otherwise its own update region would still be pending
  // and be taken for the step's.
  viewer.UpdateWindow();
  Command(CRKViewerWnd::eCmdNavNext);
  EXPECT_FALSE(pending()) << "drawn at the new size already";
}

TEST_F(ViewerGridTest, OnePictureFillsTheViewerAndGivesItsCellBack) {
  CRKViewerWnd& viewer = Make(5);
  Give(8, 0);
  ASSERT_EQ(viewer.GetImageWnds().size(), 4u);
  CRKViewerImageWnd& second = *viewer.GetImageWnds()[1];
  CRect cell;
  // In screen coordinates, which can be compared with the later reading because the viewer itself
  // is not moved.
  second.GetWindowRect(&cell);
  viewer.MaximizeImageWnd(&second, true);
  EXPECT_TRUE(viewer.IsImageWndMaximized());
  CRect client, now;
  viewer.GetClientRect(&client);
  second.GetWindowRect(&now);
  viewer.ScreenToClient(&now);
  EXPECT_EQ(now, client) << "over the whole client, status bar included";
  // Neither visible nor enabled: a window that is only hidden but still enabled fails here.
  for (CRKViewerImageWnd* image : viewer.GetImageWnds())
    if (image != &second) EXPECT_FALSE(image->IsWindowVisible() || image->IsWindowEnabled());
  EXPECT_FALSE(viewer.GetStatusBar()->IsWindowVisible());

  viewer.MaximizeImageWnd(&second, false);
  EXPECT_FALSE(viewer.IsImageWndMaximized());
  second.GetWindowRect(&now);
  EXPECT_EQ(now, cell);
  for (CRKViewerImageWnd* image : viewer.GetImageWnds()) EXPECT_TRUE(image->IsWindowVisible() && image->IsWindowEnabled());
  EXPECT_TRUE(viewer.GetStatusBar()->IsWindowVisible());
}

}  // namespace
