// Switching layouts and each view's stored position:
// - switching to index k takes that layout of the list and its id into
//   property 10000, an index past the list takes the first, and the
//   focused item's row stays in view;
// - zooming a thumbnail layout never gives fewer than one item a row; the
//   slider shows the layout's size, and Ctrl with the wheel steps it;
// - a view's top row, focused file and layout come back in a window made
//   again for the same object and view; with the layout not remembered the
//   new window keeps its own and storing deletes the stored layout id; a
//   focused file no longer shown gives the focus to the top row's first item.
#include <gtest/gtest.h>

#include <vector>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

using filewndtest::FileWndTest;

namespace {

typedef VXFileWnd::CProperties LayoutsTestProps;

// The row is wholly inside the client area from the top row on.
bool LayoutsTestRowShown(const VXFileWnd& window, int row) {
  CRect client;
  window.GetClientRect(&client);
  if (row < window.GetTopRow()) return false;
  int height = 0;
  for (int r = window.GetTopRow(); r <= row; ++r) height += window.GetRows()[r].nHeight;
  return height <= client.Height();
}

TEST_F(FileWndTest, SwitchingTakesTheLayoutAtTheIndexAndKeepsTheFocusInView) {
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  const struct {
    int index, expected;
  } cases[] = {{1, 1}, {4, 4}, {3, 3}, {5, 0}, {29, 0}};
  auto window = MakeWindow();
  Fill(*window, 60);
  window->FocusItem(57);
  for (const auto& c : cases) {
    window->SendMessage(WM_COMMAND, VXFileWnd::kCmdLayoutFirst + c.index, 0);
    EXPECT_EQ(window->GetLayoutIndex(), c.expected) << c.index;
    EXPECT_EQ(window->GetLayout(), list[c.expected]) << c.index;
    ASSERT_NE(window->GetGroupPaintManager(), nullptr);
    // The painter's copy may show fewer thumbnails a row than fit the window; the rest is the layout.
    VXFileWndLayout painted = window->GetGroupPaintManager()->GetLayout();
    EXPECT_LE(painted.nSize, list[c.expected].nSize) << c.index;
    painted.nSize = list[c.expected].nSize;
    EXPECT_EQ(painted, list[c.expected]) << "the painter's copy, " << c.index;
    EXPECT_EQ(window->GetSettings().VXPGetProperty(LayoutsTestProps::ePropLayoutId)->GetString(),
              list[c.expected].strId)
        << c.index;
    EXPECT_EQ(window->GetFocus(), 57) << c.index;
    EXPECT_TRUE(LayoutsTestRowShown(*window, window->GetItems()[57]->m_nRow)) << c.index;
  }
}

TEST_F(FileWndTest, ZoomingAThumbnailLayoutKeepsAtLeastOneItemARow) {
  auto window = MakeWindow();
  Fill(*window, 20);
  window->SelectLayout(0);
  for (int position : {0, 5, 10, 50, 100}) {
    window->Zoom(position, 100);
    EXPECT_GE(window->GetLayout().nSize, 1) << position;
  }
  EXPECT_FALSE(window->Zoom(100, 100)) << "the same size again";
}

// The slider counts thumbnails a row down from the most a row holds, so
// its far end is one a row; each notch of the wheel with Ctrl moves it a
// step (away from the user larger), never past its ends, and the wheel
// alone scrolls and zooms nothing.
TEST_F(FileWndTest, TheZoomSliderShowsTheLayoutsSizeAndCtrlWithTheWheelStepsIt) {
  auto window = MakeWindow();
  Fill(*window, 60);
  window->SelectLayout(1);  // eight a row, without the bars' least width
  ASSERT_EQ(window->GetLayout().nSize, 8);
  CXTPControlSlider* slider = window->GetZoomSlider();
  ASSERT_NE(slider, nullptr);
  ASSERT_NE(window->GetGroupPaintManager(), nullptr);
  const int most = window->GetGroupPaintManager()->GetMostPerRow();
  ASSERT_GT(most, 9);
  int low = 0, high = 0;
  slider->GetRange(low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, most);
  EXPECT_EQ(slider->GetPos(), most - 7);

  const auto wheel = [&](UINT keys, short delta) {
    window->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), MAKELPARAM(100, 100));
  };
  const struct {
    short delta;
    int size;
  } steps[] = {{120, 7}, {-240, 9}, {120, 8}};
  for (const auto& step : steps) {
    wheel(MK_CONTROL, step.delta);
    EXPECT_EQ(window->GetLayout().nSize, step.size) << step.delta;
    EXPECT_EQ(slider->GetPos(), most - step.size + 1) << step.delta;
    EXPECT_EQ(window->GetTopRow(), 0) << "no scrolling, " << step.delta;
  }
  ASSERT_TRUE(window->Zoom(most, most));
  EXPECT_EQ(window->GetLayout().nSize, 1);
  wheel(MK_CONTROL, 120);
  EXPECT_EQ(window->GetLayout().nSize, 1) << "the slider's end";
  EXPECT_EQ(slider->GetPos(), most);

  wheel(0, -120);
  EXPECT_EQ(window->GetLayout().nSize, 1);
  EXPECT_GT(window->GetTopRow(), 0) << "the wheel alone scrolls";
}

TEST_F(FileWndTest, AZoomEndsOnItsTimerAndTheZoomedSizeIsStoredInTheList) {
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  auto window = MakeWindow();
  Fill(*window, 20);
  window->SelectLayout(0);
  ASSERT_TRUE(window->Zoom(98, 100));  // three a row
  EXPECT_TRUE(window->IsZooming());
  EXPECT_EQ(window->GetLayout().nSize, 3);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    std::vector<VXFileWndLayout> stored;
    VXFileWnd::LoadLayouts(stored);
    return !window->IsZooming() && stored[0].nSize == 3;
  }));
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(window->m_hWnd, VXFileWnd::kTimerZoomEnd, nullptr));
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(window->m_hWnd, VXFileWnd::kTimerZoomStore, nullptr));
}

TEST_F(FileWndTest, AViewsPositionFocusAndLayoutComeBackInTheWindowMadeAgain) {
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  int top = 0;
  {
    auto window = MakeWindow(3);
    Fill(*window, 60);
    window->SelectLayout(1);
    window->FocusItem(50);
    window->EnsureRowVisible(window->GetItems()[50]->m_nRow);
    top = window->GetTopRow();
    ASSERT_GT(top, 0);
    window->StoreViewState();
  }
  auto again = MakeWindow(3);
  Fill(*again, 60);
  again->RestoreViewState();
  EXPECT_EQ(again->GetLayout().strId, list[1].strId);
  EXPECT_EQ(again->GetLayoutIndex(), 1);
  EXPECT_EQ(again->GetFocus(), 50);
  EXPECT_TRUE(again->GetItems()[50]->IsSelected());
  EXPECT_EQ(again->GetTopRow(), top);

  // Another view of the same object has a state of its own.
  auto other = MakeWindow(4);
  Fill(*other, 60);
  other->RestoreViewState();
  EXPECT_EQ(other->GetTopRow(), 0);
  EXPECT_EQ(other->GetFocus(), 0);
}

TEST_F(FileWndTest, AViewThatDoesNotRememberItsLayoutKeepsItsOwn) {
  std::vector<VXFileWndLayout> list;
  VXFileWnd::LoadLayouts(list);
  ASSERT_TRUE(VXFileWnd::StoreLayouts(list));
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  {
    auto window = MakeWindow(3);
    Fill(*window, 10);
    window->SelectLayout(2);
    window->StoreViewState();
    ASSERT_TRUE(store->HasU(window->ViewStateKey(u"lid")));
    window->GetSettings().VXPGetProperty(LayoutsTestProps::ePropRememberLayout)->SetBool(false);
    window->StoreViewState();
    EXPECT_FALSE(store->HasU(window->ViewStateKey(u"lid")));
  }
  auto again = MakeWindow(3);
  Fill(*again, 10);
  again->SelectLayout(4);
  again->RestoreViewState();
  EXPECT_EQ(again->GetLayoutIndex(), 4);
  EXPECT_FALSE(again->GetSettings().GetBool(LayoutsTestProps::ePropRememberLayout, true));
}

TEST_F(FileWndTest, AFocusedFileNoLongerShownGivesTheFocusToTheTopRowsFirstItem) {
  {
    auto window = MakeWindow(3);
    Fill(*window, 60);
    window->FocusItem(55);
    window->EnsureRowVisible(window->GetItems()[55]->m_nRow);
    window->StoreViewState();
  }
  auto again = MakeWindow(3);
  Fill(*again, 40);  // file 56 is gone
  again->RestoreViewState();
  const int top = again->GetTopRow();
  ASSERT_GE(again->GetFocus(), 0);
  EXPECT_EQ(again->GetItems()[again->GetFocus()]->m_nRow, top);
  EXPECT_GT(top, 0);
  EXPECT_TRUE(LayoutsTestRowShown(*again, static_cast<int>(again->GetRows().size()) - 1)) << "no empty page below";
}

}  // namespace
