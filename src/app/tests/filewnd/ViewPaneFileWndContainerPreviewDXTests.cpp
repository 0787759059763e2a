// The preview side pane on the offscreen platform, in a docking pane of the
// test's own manager, following a real file window in a real container
// over a catalogue of 30 files whose files 5, 6 and 7 form a collapsed
// stack (the window shows 5 alone; the stack is read from the catalogue):
// the explicit file that wins over the
// focus until the window's next notice; the pending file of a hidden pane
// loaded 100 ms after activation; the preload list from the window's items
// in display order, set by a notice only while it is empty; stepping
// through the stack inside the preview while the window keeps its focus,
// with the preload list lent to the family and given back; a file without
// family moving the window's focus; the overlay's areas under the mouse;
// the arrow keys, Shift and Home; and commands routed to the image window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/viewer/RKDXWndPreview.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Keyboard.h"

namespace {

using Preview = CViewPaneFileWndContainerPreviewDX;

constexpr UINT kPreviewFiles = 30;
constexpr UINT kPreviewStackTop = 5;

// A container whose database view offers the preview pane alone. The
// window's items do not carry their relation state yet, so the focused
// file's stack is read from the catalogue here, as the window will.
class PreviewTestContainer : public VXFileWndContainer, public VXFileWndDatabaseView {
 public:
  PreviewTestContainer(int instance, CRKEngine5& engine) : VXFileWndContainer(instance), engine_(engine) {}
  VXFileWndDatabaseView* GetDatabaseView() override { return this; }
  bool IsDatabaseViewShown() override { return true; }
  VXFileWndPane* GetPane(UINT paneId) override { return paneId == VXFileWndPane::ePanePreview ? preview : nullptr; }
  bool GetFocusedFileRelatives(std::vector<UINT>& fileIds) override {
    fileIds.clear();
    UINT stack = 0;
    return engine_.RelationManager().StackGetStack(GetFocusedFileId(), eRelationStack, stack) &&
           engine_.RelationManager().StackGetElements(stack, fileIds) && !fileIds.empty();
  }
  int GetFocusedRelationKind() override {
    UINT stack = 0, top = 0;
    return engine_.RelationManager().StackGetStack(GetFocusedFileId(), eRelationStack, stack) &&
                   engine_.RelationManager().StackGetTop(stack, top) && top == GetFocusedFileId()
               ? 1
               : 0;
  }
  VXFileWndPane* preview = nullptr;

 private:
  CRKEngine5& engine_;
};

class PreviewPaneTest : public sidepanetest::SidePaneTest {
 public:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"preview", kPreviewFiles, 1);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
    UINT stack = 0;
    ASSERT_TRUE(engine_->RelationManager().StackStackFiles({5, 6, 7}, kPreviewStackTop, &stack));
    ASSERT_TRUE(engine_->RelationManager().StackExpand(stack, eRelationStack, false));
    ASSERT_TRUE(client_.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &host_, 1));
    container_ = std::make_unique<PreviewTestContainer>(1, *engine_);
    ASSERT_TRUE(container_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &client_,
                                   VXFileWndContainer::kIDFileWnd));
    client_.container = container_.get();
    Window().SetActive(true);
    dock_ = Dock(Preview::kPaneID);
    preview_ = &Make<Preview>();
    ASSERT_TRUE(Attach(*preview_, dock_, container_.get()));
    container_->preview = preview_;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= kPreviewFiles; ++id) ids.push_back(id);
    container_->LoadGroup(std::make_unique<fwctest::CountedGroup>(1, ids), 4, false, 1);
    ASSERT_FALSE(Window().GetItems().empty());
  }
  void TearDown() override {
    for (auto& window : panes_)
      if (window->m_hWnd) window->DestroyWindow();
    container_.reset();
    if (client_.m_hWnd) client_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    SidePaneTest::TearDown();
  }

  VXFileWnd& Window() { return *container_->GetFileWnd(); }
  CRKDXWndPreview& Image() { return *preview_->GetImageWnd(); }
  // The window's focus on the file, as a click gives it.
  void Focus(UINT id) { container_->SelectFile(id, true, true, false, false); }
  std::vector<UINT> DisplayIds() {
    std::vector<UINT> ids;
    for (const VXFileWndItem* item : Window().GetItems()) ids.push_back(item->m_nFileID);
    return ids;
  }
  // The preview and its image window show the file.
  bool Shows(UINT id) {
    return testsupport::PumpUntil([&] { return preview_->GetCurrentFileId() == id && Image().GetCurrentId() == id; });
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  fwctest::RecordingClient client_;
  std::unique_ptr<PreviewTestContainer> container_;
  CXTPDockingPane* dock_ = nullptr;
  Preview* preview_ = nullptr;
};

TEST_F(PreviewPaneTest, AnExplicitFileWinsOverTheFocusUntilTheWindowTellsAgain) {
  Focus(3);
  ASSERT_TRUE(Shows(3));
  preview_->ShowFile(9, true);
  EXPECT_TRUE(Shows(9));
  EXPECT_EQ(preview_->GetExplicitFileId(), 9u);
  // Expanding, showing and activating the pane take the explicit file, not
  // the window's focus.
  preview_->SetState(1);
  EXPECT_EQ(preview_->GetCurrentFileId(), 9u);
  Act(*preview_, dock_, xtpPaneActionActivated);
  EXPECT_EQ(preview_->GetCurrentFileId(), 9u);
  ASSERT_TRUE(Shows(9));
  EXPECT_EQ(Window().GetFocusedFileId(), 3u);
  // The window's next notice clears it.
  Focus(4);
  EXPECT_TRUE(Shows(4));
  EXPECT_EQ(preview_->GetExplicitFileId(), 0u);
  preview_->SetState(1);
  EXPECT_EQ(preview_->GetCurrentFileId(), 4u);
}

TEST_F(PreviewPaneTest, AHiddenPaneKeepsTheFileAndLoadsIt100MsAfterActivation) {
  Focus(2);
  ASSERT_TRUE(Shows(2));
  Hide();
  Focus(8);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return preview_->GetPendingFileId() == 8; }));
  EXPECT_EQ(preview_->GetCurrentFileId(), 0u);
  EXPECT_EQ(Image().GetCurrentId(), 2u);
  Show(dock_);
  Act(*preview_, dock_, xtpPaneActionActivated);
  UINT elapse = 0;
  ASSERT_TRUE(TimerOf(*preview_, Preview::kTimerLoad, &elapse));
  EXPECT_EQ(elapse, Preview::kLoadSoon);
  EXPECT_TRUE(Shows(8));
  EXPECT_EQ(preview_->GetPendingFileId(), 0u);
}

TEST_F(PreviewPaneTest, ThePreloadListIsTheWindowsItemsInDisplayOrderAndANoticeSetsItOnlyWhenEmpty) {
  const std::vector<UINT> display = DisplayIds();
  // The stack shows its top alone.
  EXPECT_EQ(std::count(display.begin(), display.end(), 6u), 0);
  EXPECT_EQ(Image().GetFileList(), display);
  EXPECT_EQ(std::set<UINT>(display.begin(), display.end()).size(), display.size());
  // Emptied, the next notice fills it again; filled, a notice leaves it.
  Image().SetFileList({}, false);
  Focus(10);
  ASSERT_TRUE(Shows(10));
  EXPECT_EQ(Image().GetFileList(), display);
  Image().SetFileList({10, 11}, false);
  Focus(12);
  ASSERT_TRUE(Shows(12));
  // The image window may put the file it shows in front.
  std::vector<UINT> kept = Image().GetFileList();
  std::erase(kept, 12u);
  EXPECT_EQ(kept, (std::vector<UINT>{10, 11}));
}

TEST_F(PreviewPaneTest, SteppingThroughAStackChangesThePreviewAndNotTheWindowsFocus) {
  Focus(kPreviewStackTop);
  ASSERT_TRUE(Shows(kPreviewStackTop));
  ASSERT_EQ(preview_->GetFocusedFamilyKind(), 1);
  const std::vector<UINT> display = Image().GetFileList();
  std::vector<UINT> family;
  ASSERT_TRUE(container_->GetFocusedFileRelatives(family));
  ASSERT_EQ(family.size(), 3u);
  const size_t top = size_t(std::find(family.begin(), family.end(), kPreviewStackTop) - family.begin());
  ASSERT_LT(top, family.size());
  // Forward from the top: the next two, then round to the top again.
  for (size_t step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    preview_->Navigate(true, true);
    EXPECT_TRUE(preview_->IsFamilyMode());
    EXPECT_TRUE(Shows(family[(top + step) % 3]));
    EXPECT_EQ(Window().GetFocusedFileId(), kPreviewStackTop);
    EXPECT_EQ(Image().GetFileList(), family);
  }
  preview_->Navigate(false, true);
  EXPECT_TRUE(Shows(family[(top + 2) % 3]));
  // Home: back to the window's focus, still in the family.
  EXPECT_TRUE(preview_->GoStackHome());
  EXPECT_TRUE(Shows(kPreviewStackTop));
  EXPECT_EQ(preview_->GetFamilyIndex(), -1);
  EXPECT_TRUE(preview_->IsFamilyMode());
  // The window's own step leaves the family and gives the list back.
  preview_->Navigate(true, false);
  EXPECT_NE(Window().GetFocusedFileId(), kPreviewStackTop);
  EXPECT_TRUE(Shows(Window().GetFocusedFileId()));
  EXPECT_FALSE(preview_->IsFamilyMode());
  EXPECT_FALSE(preview_->HasSavedPreloadList());
  EXPECT_EQ(Image().GetFileList(), display);
}

TEST_F(PreviewPaneTest, AFileWithoutFamilyMovesTheWindowsFocusInstead) {
  const std::vector<UINT> display = DisplayIds();
  Focus(display[1]);
  ASSERT_TRUE(Shows(display[1]));
  preview_->Navigate(true, true);
  EXPECT_EQ(Window().GetFocusedFileId(), display[2]);
  EXPECT_TRUE(Shows(display[2]));
  preview_->Navigate(false, true);
  EXPECT_EQ(Window().GetFocusedFileId(), display[1]);
  EXPECT_TRUE(Shows(display[1]));
}

// Clicks on the image window where the overlay's areas are.
TEST_F(PreviewPaneTest, TheOverlaysAreasTakeTheClicksAndTheRestGoesToTheImage) {
  Focus(kPreviewStackTop);
  ASSERT_TRUE(Shows(kPreviewStackTop));
  const Preview::SNavigationRects& areas = preview_->GetNavigationRects();
  ASSERT_GE(preview_->GetSideWidth(), 32);
  ASSERT_FALSE(areas.nextInFamily.IsRectEmpty());
  struct Case {
    const char* what;
    CPoint point;
    int hit;
  };
  const CRect client = [&] {
    CRect r;
    preview_->GetClientRect(&r);
    return r;
  }();
  const Case cases[] = {
      {"middle", client.CenterPoint(), Preview::eHitNone},
      {"left edge", CPoint(areas.previous.left + 1, client.bottom - 2), Preview::eHitPrevious},
      {"right edge", CPoint(areas.next.right - 1, client.bottom - 2), Preview::eHitNext},
      {"menu", areas.menu.CenterPoint(), Preview::eHitMenu},
      {"left stack home", areas.stackHomeLeft.CenterPoint(), Preview::eHitStackHomeLeft},
      {"right stack home", areas.stackHomeRight.CenterPoint(), Preview::eHitStackHomeRight},
      {"next in family", areas.nextInFamily.CenterPoint(), Preview::eHitNextInFamily},
      {"previous in family", areas.previousInFamily.CenterPoint(), Preview::eHitPreviousInFamily},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_->HitTest(c.point), c.hit) << c.what;
  preview_->SetNavigation(false);
  EXPECT_EQ(preview_->HitTest(areas.menu.CenterPoint()), Preview::eHitNone);
  preview_->SetNavigation(true);

  const auto click = [&](CPoint point) {
    Image().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    Image().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  };
  click(areas.nextInFamily.CenterPoint());
  EXPECT_TRUE(preview_->IsFamilyMode());
  EXPECT_NE(preview_->GetCurrentFileId(), kPreviewStackTop);
  EXPECT_EQ(Window().GetFocusedFileId(), kPreviewStackTop);
  click(areas.stackHomeLeft.CenterPoint());
  EXPECT_TRUE(Shows(kPreviewStackTop));
  click(CPoint(areas.next.right - 1, client.bottom - 2));
  EXPECT_NE(Window().GetFocusedFileId(), kPreviewStackTop);
  EXPECT_TRUE(Shows(Window().GetFocusedFileId()));
}

TEST_F(PreviewPaneTest, ArrowsStepTheWindowShiftStepsTheStackAndHomeGoesBack) {
  Focus(kPreviewStackTop);
  ASSERT_TRUE(Shows(kPreviewStackTop));
  const auto key = [&](UINT vk, bool shift) {
    BYTE keys[256] = {};
    if (shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    Image().SendMessage(WM_KEYDOWN, vk, 0);
    BYTE none[256] = {};
    SetKeyboardState(none);
  };
  key(VK_RIGHT, true);
  EXPECT_TRUE(preview_->IsFamilyMode());
  EXPECT_NE(preview_->GetCurrentFileId(), kPreviewStackTop);
  EXPECT_EQ(Window().GetFocusedFileId(), kPreviewStackTop);
  key(VK_HOME, false);
  EXPECT_TRUE(Shows(kPreviewStackTop));
  EXPECT_EQ(preview_->GetFamilyIndex(), -1);
  key(VK_RIGHT, false);
  const UINT next = Window().GetFocusedFileId();
  EXPECT_NE(next, kPreviewStackTop);
  EXPECT_TRUE(Shows(next));
  key(VK_LEFT, false);
  EXPECT_EQ(Window().GetFocusedFileId(), kPreviewStackTop);
  // A command given to the pane reaches the image window first.
  preview_->SendMessage(WM_COMMAND, CRKDXWndPreview::eCmdZoom200, 0);
  EXPECT_FLOAT_EQ(Image().GetZoom(), 2.0f);
}

}  // namespace
