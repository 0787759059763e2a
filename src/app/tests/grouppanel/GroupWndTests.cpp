// The category panel over a real catalogue of 3 files and 5 categories and
// the program's task manager, on the offscreen platform: runs of marks as
// one table (check then uncheck within the quiet period, an immediate mark
// taking every pending mark, new files taking the marks to the old ones,
// a category removed or a file removed during the quiet period), each row
// checked against the catalogue and the undo stack and undone; the commit
// when the database closes, none on a read-only database; the category
// event that carries the panel itself, and the same event from elsewhere;
// the secondary panel (no tabs, no stored tab or recent files, its marks
// still committed when it goes); the recent files as a table and per
// database.
#include "src/app/grouppanel/GroupWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLiteTesting.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/SQLiteWriteLock.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

using Clock = std::chrono::steady_clock;

long long PanelTestsMsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Mark {
  int category;  // index into C1 .. C5
  bool assign;
  bool immediate;
};

TEST(GroupWnd, RunsOfMarksBecomeUndoableTasksAfterTheQuietPeriod) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  CRKEngine5& engine = program.Engine();
  // C1 holds files 1 and 2 to begin with, so that its removal shows.
  ASSERT_EQ(engine.AddGroupFiles(c[0], std::vector<UINT>{1, 2}, true, 0), 10001u);
  const std::string before = program.Assignments();
  ASSERT_EQ(before, "C1:1,2 C2: C3: C4: C5:");

  struct Case {
    const char* what;
    std::vector<UINT> files;
    std::vector<Mark> marks;
    // Done after the marks: new files given (SetFiles), or a category or file removed.
    std::function<void(grouppaneltest::ProbePanel&)> then;
    bool quietPeriod;  // the commit waits the 2000 ms after the last mark
    std::vector<std::string> tasks;
    std::string after;
  };
  UINT scratch = 0;
  const Case cases[] = {
      {"checked then unchecked: only the removal, once", {1, 2}, {{0, true, false}, {0, false, false}}, {}, true,
       {"Unassign"}, "C1: C2: C3: C4: C5:"},
      {"an immediate mark takes the pending ones along, assignments first",
       {1, 3},
       {{1, true, false}, {0, false, false}, {3, true, true}},
       {},
       false,
       {"Assign", "Unassign"},
       "C1:2 C2:1,3 C3: C4:1,3 C5:"},
      {"new files: the marks go to the old ones at once",
       {1},
       {{4, true, false}},
       [](grouppaneltest::ProbePanel& panel) { panel.SetFiles({2, 3}, 2); },
       false,
       {"Assign"},
       "C1:1,2 C2: C3: C4: C5:1"},
      {"a category removed during the quiet period is left out",
       {2},
       {{2, true, false}, {-1, true, false}},
       [&](grouppaneltest::ProbePanel&) { ASSERT_EQ(engine.RemoveGroup(scratch), 10001u); },
       true,
       {"Assign"},
       "C1:1,2 C2: C3:2 C4: C5:"},
      {"only a removed category pending: no task",
       {3},
       {{-1, true, false}},
       [&](grouppaneltest::ProbePanel&) { ASSERT_EQ(engine.RemoveGroup(scratch), 10001u); },
       true,
       {},
       "C1:1,2 C2: C3: C4: C5:"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
    ASSERT_TRUE(program.Create(panel));
    panel.SetFiles(row.files, row.files.front());
    const size_t first = program.Manager().UndoQueueLength();
    // Read before the mark: the quiet period is counted from the mark on.
    Clock::time_point lastMark;
    for (const Mark& mark : row.marks) {
      if (mark.category < 0) scratch = grouptaskstest::Add(engine, u"Scratch", 0);
      lastMark = Clock::now();
      panel.MarkCategory(mark.category < 0 ? scratch : c[static_cast<size_t>(mark.category)], mark.assign,
                         mark.immediate);
    }
    if (row.then) row.then(panel);
    const bool committed = testsupport::PumpUntil([&] {
      return panel.GetPendingAssignments().IsEmpty() && panel.GetPendingRemovals().IsEmpty() &&
             !::KillTimer(panel.m_hWnd, CGroupWnd::kTimerCommit);
    });
    ASSERT_TRUE(committed);
    if (row.quietPeriod)
      EXPECT_GE(PanelTestsMsSince(lastMark), CGroupWnd::kCommitDelay);
    else
      EXPECT_LT(PanelTestsMsSince(lastMark), CGroupWnd::kCommitDelay) << "no quiet period";
    EXPECT_EQ(program.TaskNames(first), row.tasks);
    EXPECT_EQ(program.Assignments(), row.after);
    while (program.Manager().UndoQueueLength() > first) ASSERT_TRUE(program.Manager().Undo());
    EXPECT_EQ(program.Assignments(), before) << "undone";
    panel.DestroyWindow();
  }
}

TEST(GroupWnd, TheClosingDatabaseTakesThePendingMarksAndAReadOnlyOneNone) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  panel.SetFiles({1, 2}, 1);
  panel.MarkCategory(c[1], true, false);
  panel.OnAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0));
  EXPECT_EQ(program.Manager().UndoQueueLength(), 1u) << "committed before the engine closes";
  EXPECT_EQ(program.FilesOf(c[1]), (std::vector<UINT>{1, 2}));
  EXPECT_TRUE(panel.GetFiles().empty()) << "the files were the closed database's";
  panel.DestroyWindow();

  // The same catalogue opened read-only: marks are dropped, nothing is written.
  CRKEngine5& engine = program.Engine();
  const CString path(program.framed.folder.Win(u"tasks.rkd5").c_str());
  engine.Close(nullptr, 0);
  ASSERT_EQ(engine.Open(path, nullptr, 0, true, true, false), 10001u);
  grouppaneltest::ProbePanel readOnly(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(readOnly));
  readOnly.SetFiles({3}, 3);
  readOnly.MarkCategory(c[2], true, true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return readOnly.GetPendingAssignments().IsEmpty(); }));
  readOnly.DestroyWindow();
  EXPECT_EQ(program.Manager().UndoQueueLength(), 1u);
  EXPECT_TRUE(program.FilesOf(c[2]).empty());
}

TEST(GroupWnd, ATaskThatFailsIsLoggedAndItsMarksAreNotKept) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  CRKEngine5& engine = program.Engine();
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  panel.SetFiles({1}, 1);
  {
    testsupport::SQLiteWriteLock holder(program.framed.folder.Posix("tasks.rkd5"),
                                        "INSERT INTO updqueue (oid) VALUES (0)");
    ASSERT_TRUE(holder.Held());
    // The engine waits a fifth of a second for the lock, not the program's fifteen.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(engine.DB(), 200);
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(engine.DB(), busy); });
    panel.MarkCategory(c[0], true, false);
    panel.CommitAssignments();
  }
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u) << "nothing to undo";
  EXPECT_TRUE(panel.GetPendingAssignments().IsEmpty());
  EXPECT_NE(program.Log().find("Assigning the marked categories failed"), std::string::npos) << program.Log();
  panel.SetFiles({2}, 2);
  EXPECT_EQ(program.Manager().UndoQueueLength(), 0u) << "no retry on other files";
  EXPECT_TRUE(program.FilesOf(c[0]).empty());
  panel.DestroyWindow();
}

TEST(GroupWnd, ItsOwnCategoryEventStartsNoRefreshAndAnothersDoes) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  ASSERT_NE(panel.Scope(), nullptr);
  const auto send = [&](UINT code, UINT source) {
    VXEvent event({CRKEngine5::kEventGroup, code}, 0u, 0u, nullptr, nullptr, nullptr, 0, source);
    panel.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    // Whether timer 2 was started: a timer that runs can be killed.
    return ::KillTimer(panel.m_hWnd, CGroupWnd::kTimerRefreshKeep) != FALSE;
  };
  const UINT own = panel.EventSource(), other = own + 1;
  EXPECT_FALSE(send(501, own));
  EXPECT_TRUE(send(501, other));
  EXPECT_FALSE(send(502, other));
  EXPECT_TRUE(send(500, own));
  EXPECT_TRUE(send(503, other));
  EXPECT_TRUE(send(504, other));
  EXPECT_FALSE(send(505, other));
  // The pages hear every event after the panel.
  EXPECT_EQ(panel.Scope()->events.size(), 7u);
  // A commit of its own raises 501 with that source on the engine.
  EXPECT_EQ(own, static_cast<UINT>(reinterpret_cast<UINT_PTR>(panel.m_hWnd)));
  VXEvent event({CRKEngine5::kEventGroup, 500}, 0u, 0u, nullptr, nullptr, nullptr, 0, other);
  panel.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return panel.Scope()->refreshes == 1 && panel.Recent()->refreshes == 1; }));
  panel.DestroyWindow();
}

TEST(GroupWnd, TheViewersMessageAndCommandsReachThePanelAndOnlyTheActivePage) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelViewer, 0);
  ASSERT_TRUE(program.Create(panel));
  ASSERT_EQ(panel.roots.size(), 1u);
  SAppEvent changed(CGroupWnd::kApplicationEventConfig, 0, 0);
  ::SendMessageW(panel.m_hWnd, CGroupWnd::s_nContainerMessage, 2, reinterpret_cast<LPARAM>(&changed));
  EXPECT_EQ(panel.roots.size(), 1u) << "only wParam 1 carries an event";
  ::SendMessageW(panel.m_hWnd, CGroupWnd::s_nContainerMessage, 1, reinterpret_cast<LPARAM>(&changed));
  EXPECT_EQ(panel.roots.size(), 2u) << "the pages were rebuilt";
  ASSERT_EQ(panel.GetCategoryPages().size(), 1u);
  auto* groups = static_cast<grouppaneltest::ProbePage*>(panel.GetCategoryPages()[0].pPage.get());
  EXPECT_EQ(groups->GetPageKey(), CString(u"grouppanel.groups.1000.0"));
  EXPECT_EQ(panel.Scope()->GetPageKey(), CString(u"grouppanel.scope.1000"));
  EXPECT_EQ(panel.Recent()->GetPageKey(), CString(u"grouppanel.recent.1000"));
  const UINT command = grouppaneltest::ProbePage::kCommand;
  EXPECT_TRUE(panel.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(groups->commands, 1);
  EXPECT_EQ(panel.Scope()->commands, 0) << "an inactive page hears no command";
  groups->SetActive(false);
  panel.Scope()->SetActive(true);
  EXPECT_TRUE(panel.OnCmdMsg(command, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(panel.Scope()->commands, 1);
  EXPECT_EQ(groups->commands, 1);
  panel.DestroyWindow();
}

TEST(GroupWnd, ASecondaryPanelHasOnlyItsScopeAndStoresNeitherTabNorRecentFiles) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  auto panel = std::make_unique<grouppaneltest::ProbePanel>(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(*panel));
  EXPECT_EQ(panel->GetTab().GetSafeHwnd(), nullptr);
  ASSERT_NE(panel->Scope(), nullptr);
  EXPECT_EQ(panel->GetRecentPage(), nullptr);
  EXPECT_TRUE(panel->GetCategoryPages().empty());
  EXPECT_TRUE(panel->roots.empty());
  EXPECT_EQ(panel->Scope()->GetDlgCtrlID(), static_cast<int>(CGroupWnd::kScopeId));
  EXPECT_EQ(panel->Scope()->GetParent(), panel.get());
  EXPECT_TRUE(panel->Scope()->IsActive());
  EXPECT_EQ(panel->Scope()->GetPageKey(), CString(u"grouppanel.scope.standalone.0"));
  panel->SetFiles({2}, 2);
  panel->MarkCategory(c[3], true, false);
  panel->StoreLayout();
  panel.reset();
  EXPECT_EQ(program.FilesOf(c[3]), (std::vector<UINT>{2})) << "its marks are committed as it goes";
  EXPECT_FALSE(VXSettingsStore::Instance()->HasUM(CRKWorkspaceManager::MakeSettingsKey(0, u"grouppanel.ts")));
  EXPECT_FALSE(VXSettingsStore::DBIDInstance()->HasU(CGroupWnd::kKeyRecentFiles));
}

TEST(GroupWnd, RecentFilesPutTheNewestFirstAndKeepTwenty) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  std::vector<UINT> twenty, twentyFive;
  for (UINT id = 1; id <= 20; ++id) twenty.push_back(id);
  for (UINT id = 101; id <= 125; ++id) twentyFive.push_back(id);
  std::vector<UINT> cut(twenty.begin(), twenty.end() - 1);
  cut.insert(cut.begin(), 50);
  struct Case {
    const char* what;
    std::vector<UINT> stored, recorded, expected;
  };
  const Case cases[] = {
      {"7 and 9 over 9, 3, 5", {9, 3, 5}, {7, 9}, {7, 9, 3, 5}},
      {"a full list loses its oldest", twenty, {50}, cut},
      {"a long list given is cut at 20", {}, twentyFive, std::vector<UINT>(twentyFive.begin(), twentyFive.begin() + 20)},
      {"nothing given changes nothing", {4, 5}, {}, {4, 5}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetOidVectorU(CGroupWnd::kKeyRecentFiles, row.stored));
    grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
    ASSERT_TRUE(program.Create(panel));
    EXPECT_EQ(panel.GetRecentFiles(), row.stored);
    const int told = panel.Recent()->recentChanges;
    panel.RecordRecentFiles(row.recorded);
    EXPECT_EQ(panel.GetRecentFiles(), row.expected);
    EXPECT_EQ(panel.Recent()->recentChanges, told + 1);
    panel.DestroyWindow();
    std::vector<UINT> stored;
    ASSERT_TRUE(VXSettingsStore::DBIDInstance()->GetOidVectorU(CGroupWnd::kKeyRecentFiles, stored));
    EXPECT_EQ(stored, row.expected);
  }
}

TEST(GroupWnd, EachDatabaseKeepsItsOwnRecentFiles) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  grouppaneltest::ProbePanel panel(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(panel));
  panel.SetFiles({1, 2}, 1);
  panel.CommitAssignments();
  ASSERT_EQ(panel.GetRecentFiles(), (std::vector<UINT>{1, 2}));
  // Another database comes: the first one's list is stored with it and not offered.
  panel.OnAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0));
  store->SetDBID(u"db2");
  panel.OnAppEvent(SAppEvent(eAppEventDatabaseOpened, 0, 0));
  EXPECT_TRUE(panel.GetRecentFiles().empty());
  panel.SetFiles({3}, 3);
  panel.CommitAssignments();
  panel.OnAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0));
  store->SetDBID(u"db1");
  panel.OnAppEvent(SAppEvent(eAppEventDatabaseOpened, 0, 0));
  EXPECT_EQ(panel.GetRecentFiles(), (std::vector<UINT>{1, 2}));
  panel.DestroyWindow();
  store->SetDBID(u"db2");
  grouppaneltest::ProbePanel second(CGroupWnd::kPanelSidePane, 0);
  ASSERT_TRUE(program.Create(second));
  EXPECT_EQ(second.GetRecentFiles(), (std::vector<UINT>{3}));
  second.DestroyWindow();
}

}  // namespace
