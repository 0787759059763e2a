// The file window's container on the offscreen platform, over a real
// catalogue of 2,000 files in 20 folders: a folder group loaded through it,
// dropped and freed while locked, loaded again once unlocked; SelectFile's
// selection, focus and reload for every combination of its switches; every
// operation of a container without a file window; one layout pass after a
// burst of sizes; the command routing to the file window, the active pane
// and the container's own map; the docking notification and the locking
// of the pane windows; and the workspace record written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKSortDefinition.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/LogFile.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

// ProbeContainer and RecordingPane map the same kCmdProbe, so the handler that runs shows which
// target got the command first. The second macro argument names the base class, where the lookup
// goes on for whatever this map doesn't list.
BEGIN_MESSAGE_MAP(fwctest::ProbeContainer, VXFileWndContainer)
ON_COMMAND(fwctest::kCmdProbe, OnProbe)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(fwctest::RecordingPane, CRKPaneBase)
ON_COMMAND(fwctest::kCmdProbe, OnProbe)
END_MESSAGE_MAP()

void fwctest::RecordingPane::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  // Records the enum's number rather than a name, so the expectations further down depend on the
  // enum's values: "action 10" for xtpPaneActionCollapsing, "action 3" for xtpPaneActionClosed.
  calls.push_back("action " + std::to_string(static_cast<int>(pAction->action)));
}

namespace {


// 2,000 files over 20 folders give 100 files a folder. The folder count is also the step between
// two ids of one folder, so ContainerFolderFiles holds only while the catalogue is made with these
// same two numbers.
constexpr UINT kContainerFiles = 2000, kContainerFolders = 20;
// Part of the key under which a container stores its workspace record. Containers made with the
// same number share one record; kContainerInstance + 1 has its own.
constexpr int kContainerInstance = 4;

// The files of a fixture folder: the folder's number, then every 20th id.
std::vector<UINT> ContainerFolderFiles(UINT folder) {
  // Folder 3 gives 3, 23, 43 and so on up to 1983. The ids come out ascending, which lets the
  // tests compare them with ShownIds without sorting again. Folders count from 1: a 0 would put
  // the id 0 in the list.
  std::vector<UINT> ids;
  for (UINT id = folder; id <= kContainerFiles; id += kContainerFolders) ids.push_back(id);
  return ids;
}

// CountedGroup::freed is a static count of destroyed groups, so it runs on across loads and tests.
// A test that reads it must set it to 0 first.
std::unique_ptr<CRKFileGroup> ContainerFolderGroup(UINT folder) {
  return std::make_unique<fwctest::CountedGroup>(folder, ContainerFolderFiles(folder));
}

// Takes its argument by value, so the caller's vector keeps its order. Duplicates stay in, so an
// id listed twice still fails a comparison.
std::vector<UINT> ContainerSorted(std::vector<UINT> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Holds one container with a live file window inside client_, over an engine lent to the
// application. The container comes up in SetUp and goes first in TearDown, since its window is a
// child of client_ and its loads read through the engine.
class FileWndContainerTest : public filewndtest::FileWndTest {
 public:
  // The base comes first because folder_ and host_ are used right after it. The engine is lent and
  // the log opened before the container exists. A failed ASSERT leaves SetUp at that point; gtest
  // then skips the test body but still runs TearDown.
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"container", kContainerFiles, kContainerFolders);
    ASSERT_NE(engine_, nullptr);
    app_.LendEngineForTesting(engine_.get());
    app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10);
    ASSERT_TRUE(client_.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 1));
    container_ = MakeContainer(kContainerInstance);
    // Window() dereferences this pointer unchecked, so a missing file window has to end the test
    // here.
    ASSERT_NE(container_->GetFileWnd(), nullptr);
    client_.container = container_.get();
    container_->GetFileWnd()->SetActive(true);
  }
  // Undoes SetUp from the inside out: the container's window before its parent, both before the
  // engine. The application gives the engine up before Close, so it isn't left holding a closed
  // one. engine_ is null here when SetUp stopped at opening the catalogue.
  void TearDown() override {
    container_.reset();
    client_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    app_.GetLog()->Close();
    FileWndTest::TearDown();
  }

  // Uses EXPECT because gtest's ASSERT can't stand in a function that returns a value. A failed
  // Create marks the test as failed but still hands the object back. A container reads its stored
  // workspace record on this path, so a record meant for it must be written before the call.
  std::unique_ptr<fwctest::ProbeContainer> MakeContainer(int instance) {
    auto container = std::make_unique<fwctest::ProbeContainer>(instance);
    EXPECT_TRUE(container->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &client_,
                                  VXFileWndContainer::kIDFileWnd));
    return container;
  }
  VXFileWnd& Window() { return *container_->GetFileWnd(); }
  // Sorted by id, so the answer tells which files are shown and not in which order the window's
  // sort has put them.
  std::vector<UINT> ShownIds() {
    std::vector<UINT> ids;
    for (const VXFileWndItem* item : Window().GetItems()) ids.push_back(item->m_nFileID);
    return ContainerSorted(ids);
  }
  // The flush puts lines still held by the log into the file before it is read back. The path is
  // the Posix form of the file SetUp opened under its Windows form.
  std::string Log() {
    app_.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  fwctest::RecordingClient client_;
  std::unique_ptr<fwctest::ProbeContainer> container_;
};

TEST_F(FileWndContainerTest, ALockedContainerDropsAndFreesTheGroupAndLoadsAgainOnceUnlocked) {
  // The count is static, so groups freed by earlier tests would otherwise be included.
  fwctest::CountedGroup::freed = 0;
  container_->LoadGroup(ContainerFolderGroup(3), VXFileWnd::eKindFolder, true, 3);
  EXPECT_EQ(ShownIds(), ContainerFolderFiles(3));
  EXPECT_EQ(Window().GetKind(), VXFileWnd::eKindFolder);
  EXPECT_EQ(Window().GetRefId(), 3u);
  // The caption is the window's own, composed with the load (its count line at once).
  EXPECT_EQ(container_->GetCaption(), Window().GetCaptionText());
  EXPECT_FALSE(container_->GetCaption().IsEmpty());
  EXPECT_EQ(fwctest::CountedGroup::freed, 0) << "the file window takes the container's group over, copying nothing";

  container_->SetLocked(true);
  EXPECT_TRUE(container_->IsLocked());
  // The group is handed over as a unique_ptr, so the container owns it even when it refuses the
  // load. The count of 1 below is this group; folder 3's group is still shown and not yet counted.
  container_->LoadGroup(ContainerFolderGroup(7), VXFileWnd::eKindFolder, true, 7);
  EXPECT_EQ(ShownIds(), ContainerFolderFiles(3)) << "a load while locked is dropped";
  EXPECT_EQ(Window().GetRefId(), 3u);
  EXPECT_EQ(fwctest::CountedGroup::freed, 1) << "the dropped group is freed, not left behind";

  container_->SetLocked(false);
  container_->LoadGroup(ContainerFolderGroup(7), VXFileWnd::eKindFolder, true, 7);
  EXPECT_EQ(ShownIds(), ContainerFolderFiles(7));
  EXPECT_EQ(Window().GetRefId(), 7u);
  // Two by now: the folder 7 group dropped while locked, and the folder 3 group replaced by this
  // load. The second folder 7 group is on show and still alive.
  EXPECT_EQ(fwctest::CountedGroup::freed, 2) << "the group shown before goes with the next load";
}

TEST_F(FileWndContainerTest, SelectFileKeepsOrClearsTheSelectionAddsTheFileFocusesItAndReloadsFirstWhenAsked) {
  const std::vector<UINT> shown = ContainerFolderFiles(5);
  // Folder 5's ids are 5 + 20 * index, so a is 25, b is 45 and target is 205. The target lies
  // outside the starting selection, which makes adding it visible.
  const UINT a = shown[1], b = shown[2], target = shown[10];
  // Three switches give the eight rows of the table. For example, select without clear turns {25,
  // 45} into {25, 45, 205}, and select with clear leaves {205}. Reloading first changes neither
  // result: the rows with it repeat those without it.
  struct Case {
    bool select, clearSelection, reloadFirst;
    std::vector<UINT> selected;
  };
  // A kept selection keeps the focused file (b) too: the file is added to
  // what was selected, never traded for the file that had the focus.
  const Case cases[] = {
      {false, false, false, {a, b}},   {true, false, false, {a, b, target}}, {false, true, false, {}},
      {true, true, false, {target}},   {false, false, true, {a, b}},         {true, false, true, {a, b, target}},
      {false, true, true, {}},         {true, true, true, {target}},
  };
  container_->LoadGroup(ContainerFolderGroup(5), VXFileWnd::eKindFolder, true, 5);
  ASSERT_EQ(ShownIds(), shown);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "select " << c.select << " clear " << c.clearSelection << " reload "
                                    << c.reloadFirst);
    // Puts every case back to the same start, with a and b selected and the focus on b. Without it
    // a case would begin with what the previous one left.
    container_->SelectFiles({a, b}, b);
    // Cleared after SelectFiles, so only reloads asked for by SelectFile itself are counted.
    client_.reloads.clear();
    container_->SelectFile(target, c.select, c.clearSelection, true, c.reloadFirst);
    std::vector<UINT> selected;
    container_->GetSelectedFileIds(selected, false);
    EXPECT_EQ(ContainerSorted(selected), ContainerSorted(c.selected));
    // Expected in all eight cases, also where the target isn't selected: focus and selection are
    // set apart from each other.
    EXPECT_EQ(container_->GetFocusedFileId(), target);
    // The vector holds one entry per reload, so this checks the number as well as the value:
    // exactly one reload, recorded as false, when asked for, and none otherwise.
    EXPECT_EQ(client_.reloads, c.reloadFirst ? std::vector<bool>{false} : std::vector<bool>{});
  }
}

TEST_F(FileWndContainerTest, EveryOperationOfAContainerWithoutItsFileWindowAnswersEmpty) {
  VXFileWndContainer never(kContainerInstance);  // its window is never made
  CRKQuery query(engine_->QueryManager());
  fwctest::CountedGroup::freed = 0;
  // The beeps are compared with this starting count, not with zero, so beeps from before the test
  // don't matter.
  const unsigned beepsBefore = plat::ui::MessageBeepsForTesting();
  // One call and its check. Where the lambda ends in ", true", the operation has no answer to look
  // at, and coming back without touching the absent window is the whole check.
  struct Slot {
    const char* name;
    std::function<bool(VXFileWndContainer&)> answersEmpty;
  };
  const std::vector<UINT> some = {1, 2};
  const Slot slots[] = {
      {"GetCaption", [](VXFileWndContainer& c) { return c.GetCaption().IsEmpty(); }},
      {"Clear", [](VXFileWndContainer& c) { return c.Clear(), true; }},
      {"LoadGroup",
       [](VXFileWndContainer& c) {
         // With no file window to take it over, the group must still be destroyed by the
         // container. A count of exactly 1 relies on the reset at the top of the test and on no
         // other slot loading a group.
         c.LoadGroup(ContainerFolderGroup(2), VXFileWnd::eKindFolder, true, 2);
         return fwctest::CountedGroup::freed == 1;
       }},
      {"LoadQuery", [&](VXFileWndContainer& c) { return c.LoadQuery(query, 9), true; }},
      {"GetFocusedFileId", [](VXFileWndContainer& c) { return c.GetFocusedFileId() == 0; }},
      {"GetFocusedFileRelatives",
       [](VXFileWndContainer& c) {
         std::vector<UINT> ids;
         return !c.GetFocusedFileRelatives(ids) && ids.empty();
       }},
      {"GetFocusedRelationKind", [](VXFileWndContainer& c) { return c.GetFocusedRelationKind() == 0; }},
      {"GetPreviousFocusedFileId", [](VXFileWndContainer& c) { return c.GetPreviousFocusedFileId() == 0; }},
      {"SelectFile",
       [&](VXFileWndContainer& c) {
         // All four switches are on, including the one that reloads first, yet no reload may be
         // recorded.
         c.SelectFile(1, true, true, true, true);
         return client_.reloads.empty();
       }},
      {"MoveFocus", [](VXFileWndContainer& c) { return c.MoveFocus(true, true, true, true), true; }},
      {"GetAllFiles",
       [](VXFileWndContainer& c) {
         CBitVector files;
         c.GetAllFiles(files, false);
         return files.IsEmpty();
       }},
      {"GetVisibleFiles",
       [](VXFileWndContainer& c) {
         CBitVector files;
         c.GetVisibleFiles(files, true);
         return files.IsEmpty();
       }},
      {"GetSelectedFileIds",
       [](VXFileWndContainer& c) {
         std::vector<UINT> ids;
         c.GetSelectedFileIds(ids, true);
         return ids.empty();
       }},
      {"SelectFiles", [&](VXFileWndContainer& c) { return c.SelectFiles(some, 1), true; }},
      {"ClearSelection", [](VXFileWndContainer& c) { return c.ClearSelection(), true; }},
      {"GetSortDefinition",
       [](VXFileWndContainer& c) {
         CRKSortDefinition definition;
         return !c.GetSortDefinition(definition);
       }},
      {"SetLocked", [](VXFileWndContainer& c) { return c.SetLocked(false), !c.IsLocked(); }},
      {"GetAutoPauseThreshold", [](VXFileWndContainer& c) { return c.GetAutoPauseThreshold() == 0; }},
      {"IsPauseOverridden", [](VXFileWndContainer& c) { return !c.IsPauseOverridden(true); }},
      {"GetGroupLevels", [](VXFileWndContainer& c) { return c.GetGroupLevels() == 0; }},
      {"GetShowGroups", [](VXFileWndContainer& c) { return !c.GetShowGroups(); }},
      {"OpenInViewer", [&](VXFileWndContainer& c) { return c.OpenInViewer(some, 1, nullptr, 1), true; }},
      {"RunSlideShow",
       [&](VXFileWndContainer& c) {
         c.RunSlideShow({}, 0, 0);
         // Exactly one more than at the start of the test, so a beep from any slot that ran
         // earlier fails here too.
         return plat::ui::MessageBeepsForTesting() == beepsBefore + 1;  // only the beep of an empty list
       }},
      {"RefreshItems", [](VXFileWndContainer& c) { return c.RefreshItems(false), true; }},
      {"OnActivated", [](VXFileWndContainer& c) { return c.OnActivated(true, true), true; }},
  };
  // Pins the size of the table, so a row can't drop out unnoticed. An added row needs this number
  // raised.
  ASSERT_EQ(std::size(slots), 25u);
  // EXPECT lets the loop go on after a failure, and the name tells which operation it was.
  for (const Slot& slot : slots) EXPECT_TRUE(slot.answersEmpty(never)) << slot.name;
  // No operation may create the window on demand as a side effect.
  EXPECT_EQ(never.GetFileWnd(), nullptr);
}

TEST_F(FileWndContainerTest, TheDerivedAnswersReadTheFileWindowsSettings) {
  // A reference to the window's own settings, not a copy. What is set through it shows in the
  // container's next answer without any further call.
  VXFileWnd::CProperties& settings = Window().GetSettings();
  struct Case {
    __int64 pauseCount;
    int threshold;
  };
  // A negative count is stored as it is but answered as 0, the same as no threshold: -5 gives 0,
  // while 1500 comes through unchanged.
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{1500, 1500}}) {
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(c.pauseCount);
    EXPECT_EQ(container_->GetAutoPauseThreshold(), c.threshold) << "stored " << c.pauseCount;
  }
  settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(2);
  settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups)->SetBool(true);
  EXPECT_EQ(container_->GetGroupLevels(), 2);
  EXPECT_TRUE(container_->GetShowGroups());

  // A find text counts only when asked to; the user's resume always.
  container_->LoadGroup(ContainerFolderGroup(2), VXFileWnd::eKindFolder, true, 2);
  // The starting point: with no find text and no resume, even asking for the find text to count
  // gives false.
  EXPECT_FALSE(container_->IsPauseOverridden(true));
  Window().SetFindTextForTesting(u"IMG_2");
  EXPECT_FALSE(container_->IsPauseOverridden(false));
  EXPECT_TRUE(container_->IsPauseOverridden(true));
  // Takes the find text away again, so the last answer can come from the resume alone.
  Window().SetFindTextForTesting(u"");
  // Pausing and then lifting the pause is what marks the window as resumed. That overrides the
  // pause even with false passed, where the find text above did not.
  Window().SetPaused(true);
  Window().SetPaused(false);
  EXPECT_TRUE(Window().IsResumed());
  EXPECT_TRUE(container_->IsPauseOverridden(false));
}

TEST_F(FileWndContainerTest, TwoSizesAHundredMillisecondsApartGiveOneLayoutTwoHundredAfterTheSecond) {
  // Waits for the layout that follows the container's creation. Were it still outstanding, its
  // pass would be counted together with the one under test.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    CRect rect;
    Window().GetWindowRect(&rect);
    return rect.Width() == 600;
  }));
  const int passes = container_->GetLayoutPassesForTesting();
  container_->MoveWindow(CRect(0, 0, 500, 300), TRUE);
  // Nothing is dispatched in between: the first timer cannot fire early.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // paces the two sizes 100 ms apart, as the case asks
  // Taken before the second size, so the measured time includes the timer's whole run. The lower
  // bound below can then be exact, with no tolerance.
  const auto second = std::chrono::steady_clock::now();
  container_->MoveWindow(CRect(0, 0, 450, 250), TRUE);
  plat::ui::WindowTimerStateForTesting timer;
  // The second size leaves a timer under the same id with the full delay. Win32 replaces a
  // window's timer when it is set again under its id, so the count starts over and the first size
  // brings no pass of its own.
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(container_->m_hWnd, VXFileWndContainer::kTimerLayout, &timer));
  EXPECT_EQ(timer.elapse, VXFileWndContainer::kLayoutDelay);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_->GetLayoutPassesForTesting() > passes; }));
  const auto waited = std::chrono::steady_clock::now() - second;
  EXPECT_GE(waited, std::chrono::milliseconds(VXFileWndContainer::kLayoutDelay));
  // One pass for the two sizes; a pass for each would give passes + 2.
  EXPECT_EQ(container_->GetLayoutPassesForTesting(), passes + 1);
  CRect client, placed;
  container_->GetClientRect(&client);
  Window().GetWindowRect(&placed);
  // GetWindowRect answers in screen coordinates, while the client area starts at 0, 0. Only after
  // this conversion can the two be compared.
  container_->ScreenToClient(&placed);
  EXPECT_EQ(placed, client) << "the file window takes the whole client area";
  EXPECT_EQ(client, CRect(0, 0, 450, 250));
}

TEST_F(FileWndContainerTest, CommandsReachTheFocusedFileWindowThenTheActivePaneThenTheContainersMap) {
  std::vector<std::string> ran;
  // The container and the pane write into the same vector, so its contents name the handlers that
  // ran and their order.
  container_->ran = &ran;
  container_->LoadGroup(ContainerFolderGroup(4), VXFileWnd::eKindFolder, true, 4);
  CRKDPManager& manager = *container_->GetPaneManager();
  CXTPDockingPane* pane = manager.CreatePane(0xF200299, CRect(0, 0, 200, 200), xtpPaneDockRight);
  ASSERT_NE(pane, nullptr);
  fwctest::RecordingPane window;
  window.ran = &ran;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), container_.get(), 0xF200299));
  // The pane keeps a pointer to this local window, so the pane has to be destroyed before the
  // function ends.
  pane->Attach(&window);
  // The file window adds nothing to ran. Its turn is seen by its effect instead: the command
  // selects all 100 files of folder 4.
  auto allSelected = [&] {
    std::vector<UINT> ids;
    container_->GetSelectedFileIds(ids, false);
    return ids.size() == ContainerFolderFiles(4).size();
  };
  struct Case {
    const char* where;
    std::function<void()> arrange;
    std::vector<std::string> ran;
    bool fileWnd;
  };
  const Case cases[] = {
      {"the focus in the file window", [&] { manager.ShowPane(pane, FALSE), Window().SetFocus(); }, {}, true},
      {"an active pane", [&] { manager.ShowPane(pane, TRUE); }, {"pane"}, false},
      {"none of these", [&] { manager.ClosePane(pane), host_.SetFocus(); }, {"container"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Both traces are wiped before each case, or the full selection from the first case would pass
    // for the file window's work in the later ones.
    container_->ClearSelection();
    ran.clear();
    c.arrange();
    // Called directly, so the routing is tested without a WM_COMMAND on the way. With a null
    // handler info, MFC's routing runs the handler rather than just looking it up.
    EXPECT_TRUE(container_->OnCmdMsg(fwctest::kCmdProbe, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(allSelected(), c.fileWnd);
  }
  manager.DestroyPane(pane);
}

TEST_F(FileWndContainerTest, AClosedPaneLosesItsWindowAndLockingDisablesEveryPaneWindowThereIs) {
  CRKDPManager& manager = *container_->GetPaneManager();
  std::vector<std::unique_ptr<fwctest::RecordingPane>> windows;
  std::vector<CXTPDockingPane*> panes;
  for (int id : {0xF200291, 0xF200292, 0xF200293}) {
    panes.push_back(manager.CreatePane(static_cast<UINT>(id), CRect(0, 0, 200, 200), xtpPaneDockRight));
    ASSERT_NE(panes.back(), nullptr);
  }
  // The windows are children of the container, but the C++ objects stay with the vector. Their
  // recorded calls can still be read after a window is destroyed.
  for (int i = 0; i < 2; ++i) {
    windows.push_back(std::make_unique<fwctest::RecordingPane>());
    ASSERT_TRUE(windows.back()->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 200, 200), container_.get(), 10 + i));
    panes[i]->Attach(windows.back().get());
  }
  // The third pane has no window: it is passed over.
  container_->SetLocked(true);
  for (const auto& window : windows) EXPECT_FALSE(window->IsWindowEnabled());
  container_->SetLocked(false);
  for (const auto& window : windows) EXPECT_TRUE(window->IsWindowEnabled());

  struct Case {
    XTPDockingPaneAction action;
    std::vector<std::string> calls;
  };
  const Case slides[] = {
      {xtpPaneActionCollapsing, {"action 10", "collapsing"}}, {xtpPaneActionCollapsed, {"action 11", "state 0"}},
      {xtpPaneActionExpanding, {"action 12", "expanding"}},   {xtpPaneActionExpanded, {"action 13", "state 1"}},
      {xtpPaneActionActivated, {"action 14"}},
  };
  // A pane window hears of each action through OnPaneAction first and then, for the four slide
  // steps, through a call of its own. Collapsed reports state 0 and expanded state 1; activation
  // has no second call. The vectors are compared whole, so order and number count.
  for (const Case& c : slides) {
    windows[1]->calls.clear();
    // The record lives on the stack, which is enough because SendMessage returns only after the
    // container has handled it.
    XTP_DOCKINGPANE_ACTION record{c.action, panes[1], FALSE};
    EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_EQ(windows[1]->calls, c.calls) << "action " << c.action;
  }
  windows[0]->calls.clear();
  // For showing and closing, the LPARAM is the pane itself, not an action record as above. Showing
  // answers 1, the others 0.
  EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(panes[0])), 1);
  EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_CLOSEPANE, reinterpret_cast<LPARAM>(panes[0])), 0);
  EXPECT_EQ(windows[0]->calls, (std::vector<std::string>{"show", "close"}));

  // The close notification before this only told the window. It is the closed action that destroys
  // and detaches it, and the window still hears "action 3" beforehand.
  XTP_DOCKINGPANE_ACTION closed{xtpPaneActionClosed, panes[0], FALSE};
  EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&closed)), 0);
  EXPECT_EQ(windows[0]->m_hWnd, nullptr) << "the closed pane's window is destroyed";
  EXPECT_EQ(panes[0]->GetChild(), nullptr) << "and detached";
  EXPECT_EQ(windows[0]->calls.back(), "action 3");
  // Shown again without a window, the pane tells no window.
  EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(panes[0])), 1);
  // The last call is unchanged although the notification answered 1, so the answer doesn't depend
  // on a window being there.
  EXPECT_EQ(windows[0]->calls.back(), "action 3");
  // This pane was never given a window: the closed action has nothing to destroy and still answers
  // 0.
  XTP_DOCKINGPANE_ACTION none{xtpPaneActionClosed, panes[2], FALSE};
  EXPECT_EQ(container_->SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&none)), 0);
  // Now the first pane has lost its window and the third never had one, so locking must pass over
  // both and still reach the second.
  container_->SetLocked(true);
  EXPECT_FALSE(windows[1]->IsWindowEnabled());
  for (CXTPDockingPane* pane : panes) manager.DestroyPane(pane);
}

TEST_F(FileWndContainerTest, TheWorkspaceRecordIsReadBackByANewContainerAndAFaultyOneLeavesTheDefaults) {
  CRKDPManager& manager = *container_->GetPaneManager();
  // Gives the arrangement a pane to describe, so there is a docking blob to write back and to cut
  // further down.
  ASSERT_NE(manager.CreatePane(0xF200295, CRect(0, 0, 260, 200), xtpPaneDockLeft), nullptr);
  container_->OnStoreWorkspaceData();
  VXFileWndContainer::SLayoutRecord record;
  CString reason;
  ASSERT_TRUE(container_->ReadLayoutRecord(record, reason)) << plat::ToUtf8(reason.GetString());
  EXPECT_EQ(record.version, VXFileWndContainer::kLayoutVersion);
  EXPECT_EQ(record.reserved, 0);
  ASSERT_FALSE(record.docking.empty());
  // write() below stores under this key, so it must be the one a container of the same instance
  // reads.
  EXPECT_EQ(container_->LayoutKey(), CRKWorkspaceManager::MakeSettingsKey(kContainerInstance, VXFileWndContainer::kLayoutKey));

  // A record with its own reserved value: a new container takes it and the
  // docking arrangement, which places the pane it names.
  auto write = [&](int reserved, const std::vector<BYTE>& docking, size_t cut) {
    VXBlob bars, panes;
    // An empty part is left as a blob that was never created, so Create isn't called with zero
    // bytes and a possibly null pointer.
    if (!record.commandBars.empty()) bars.Create(static_cast<UINT>(record.commandBars.size()), record.commandBars.data());
    if (!docking.empty()) panes.Create(static_cast<UINT>(docking.size()), docking.data());
    CRKMemFile file(false, 4096, 4096);
    // The order of the fields is the record's format: version, reserved, command bars, docking.
    // ReadLayoutRecord has to find them in this order.
    file << VXFileWndContainer::kLayoutVersion << reserved << bars << panes;
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
    file.Rewind();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // Takes bytes off the end, where the docking blob lies. Cutting half that blob's size leaves
    // the version, the reserved value and the command bars whole.
    bytes.resize(bytes.size() - cut);
    CRKMemFile cutFile(false, 4096, 4096);
    cutFile.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, so the file is rewound before the store gets it.
    cutFile.Rewind();
    return VXSettingsStore::Instance()->SetFileU(container_->LayoutKey(), &cutFile);
  };
  ASSERT_TRUE(write(77, record.docking, 0));
  {
    auto again = MakeContainer(kContainerInstance);
    EXPECT_EQ(again->GetReserved(), 77);
    // Overwrites the record just read, so the value found below has gone through the container's
    // own writing and not only through write().
    again->OnStoreWorkspaceData();
    VXFileWndContainer::SLayoutRecord stored;
    ASSERT_TRUE(again->ReadLayoutRecord(stored, reason));
    EXPECT_EQ(stored.reserved, 77) << "written back into the next record";
  }
  // A record cut inside its docking blob: the defaults, and a line in the log.
  ASSERT_TRUE(write(55, record.docking, record.docking.size() / 2));
  {
    auto faulty = MakeContainer(kContainerInstance);
    // The 55 lies before the cut and could be read, yet the answer is 0: a faulty record is
    // refused as a whole and not taken as far as it goes.
    EXPECT_EQ(faulty->GetReserved(), 0);
    EXPECT_NE(Log().find("the stored layout is not used"), std::string::npos);
  }
  // Another instance has no record of its own.
  auto other = MakeContainer(kContainerInstance + 1);
  // The key contains the instance, so the record left under the first number isn't found from
  // here.
  EXPECT_FALSE(other->ReadLayoutRecord(record, reason));
  EXPECT_EQ(other->GetReserved(), 0);
}

}  // namespace
