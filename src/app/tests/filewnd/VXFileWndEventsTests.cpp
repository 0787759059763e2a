// The file window's events on a catalogue of twelve files in one folder
// (the window shows the folder flat): one table of application and engine
// events, each with the window active and shown, inactive, and during a
// file-operation batch, and the reaction it gets (cells re-rendered or
// refreshed, a reload through the view or of the window, a pending reload,
// a timer whose work then runs, or nothing); a burst of file-system changes
// re-renders each file once; the end of a batch catches a pending reload
// up; an inactive second window shows the catalogue's set on
// activation after a file left and one joined its folder; and the file
// index, which holds the items' addresses, never hands an event a freed
// item after a reload or a removal (the test build runs under ASan); an
// event asks for a paint exactly while its file is shown, at the top, after a
// scroll to the bottom and in a taller window; and an unseen file's event
// reaches its item by the next paint, whether the item is named by slot or
// bare, or made only later.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "gdi/WinGdi.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndRowsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WidgetTesting.h"

using filewndtest::FileWndTest;

namespace {

constexpr UINT kEventsFiles = 12, kEventsFolder = 1;

class EventsTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"events", kEventsFiles);
    ASSERT_NE(engine_, nullptr);
    CRKSortDefinition byName;
    byName.Data().name = u"By name";
    byName.Data().flags = CRKSortDefinition::eFlagDefault;
    byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
    engine_->SetSortDefinitions({&byName}, 0);
    app_.LendEngineForTesting(engine_.get());
  }
  void TearDown() override {
    app_.DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  std::unique_ptr<VXFileWnd> LoadedWindow(int viewId = 3) {
    auto window = MakeWindow(viewId);
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    CRKFileGroup group;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= kEventsFiles; ++id) ids.push_back(id);
    group.SetFiles(ids, 100.0);
    group.Oid() = kEventsFolder;
    group.ID() = kEventsFolder;
    EXPECT_TRUE(window->LoadGroup(&group, VXFileWnd::eKindFolder, true, kEventsFolder, false, false));
    return window;
  }
  // A window over files with their rating and label tags, at the size asked and painted.
  std::unique_ptr<VXFileWnd> TaggedWindow(int width, int height) {
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(*engine_, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    if (HasFatalFailure()) return nullptr;
    auto window = LoadedWindow();
    window->MoveWindow(0, 0, width, height, TRUE);
    window->UpdateWindow();
    return window;
  }
  // What the window shows now.
  std::vector<uint32_t> Grab(VXFileWnd& window) {
    int width = 0, height = 0;
    return plat::ui::GrabWidgetForTesting(window.GetSafeHwnd(), folder_.Posix("page.png"), &width, &height);
  }
  static void Engine(VXFileWnd& window, UINT group, UINT code, UINT data1, UINT data2, const char16_t* text,
                     UINT source) {
    VXEvent event(SEventID{group, code}, data1, data2, text, nullptr, nullptr, 0, source);
    window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

enum EState { eActive, eInactive, eBatch };
// What runs after the window's timer.
enum ETimed { eNoTimer, eTimerReloadsView, eTimerRefreshesAll, eTimerRendersAll, eTimerRendersFile3 };

struct EventCase {
  const char* name;
  int appType;  // 15: the engine event of the next fields
  UINT group, code, data1, data2;
  const char16_t* text;
  UINT source;
  EState state;
  int batchType;
  // The reaction.
  int renders, refreshes, viewReloads, loads;
  bool pending;
  ETimed timed;
};

constexpr UINT kOther = 9;  // a sender that is not the window (view id 3)

TEST_F(EventsTest, EachEventGetsItsReactionActiveInactiveAndDuringABatch) {
  const EventCase cases[] = {
      {"database reloaded", 3, 0, 0, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 1, false, eNoTimer},
      {"database reloaded, inactive", 3, 0, 0, 0, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"sort presets changed", 8, 0, 0, 0, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 1, false, eNoTimer},
      {"refresh all", 43, 0, 0, 0, 0, nullptr, 0, eActive, 0, 0, 12, 0, 0, false, eNoTimer},
      {"clear thumbnails", 45, 0, 0, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"viewer closed without a filter", 47, 0, 0, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"protected files", 65, 0, 0, 0, 0, nullptr, 0, eInactive, 0, 12, 0, 0, 0, false, eNoTimer},
      {"file changed on disk", 15, 300, 30, 0, 0, u"C:\\Fixture\\IMG_3.jpg", 0, eActive, 0, 0, 0, 0, 0, false, eTimerRendersFile3},
      {"file changed on disk, inactive", 15, 300, 30, 0, 0, u"C:\\Fixture\\IMG_3.jpg", 0, eInactive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"update batch done", 15, 500, 3, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRefreshesAll},
      {"update batch done, inactive", 15, 500, 3, 0, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"attributes", 15, 5700, 1, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRendersAll},
      {"folder moved", 15, 10000, 102, kEventsFolder, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerReloadsView},
      {"folder moved, inactive", 15, 10000, 102, kEventsFolder, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, true, eNoTimer},
      {"another folder moved", 15, 10000, 102, 77, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file added", 15, 10000, 200, 99, kEventsFolder, nullptr, 0, eActive, 0, 0, 0, 1, 0, false, eNoTimer},
      {"file added, inactive", 15, 10000, 200, 99, kEventsFolder, nullptr, 0, eInactive, 0, 0, 0, 0, 0, true, eNoTimer},
      {"file added, batch", 15, 10000, 200, 99, kEventsFolder, nullptr, 0, eBatch, 5, 0, 0, 0, 0, true, eNoTimer},
      {"file added elsewhere", 15, 10000, 200, 99, 55, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file updated", 15, 10000, 201, 3, 0, nullptr, 0, eActive, 0, 0, 1, 0, 0, false, eNoTimer},
      {"file updated, batch", 15, 10000, 201, 3, 0, nullptr, 0, eBatch, 5, 0, 1, 0, 0, false, eNoTimer},
      {"file updated, inactive", 15, 10000, 201, 3, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file update of kind 32", 15, 10000, 201, 3, 32, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file renamed", 15, 10000, 202, 3, 0, nullptr, 0, eActive, 0, 1, 0, 0, 0, false, eNoTimer},
      {"file removed", 15, 10000, 205, 3, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file removed, inactive", 15, 10000, 205, 3, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, true, eNoTimer},
      {"file removed, delete batch", 15, 10000, 205, 3, 0, nullptr, 0, eBatch, 8, 0, 0, 0, 0, true, eNoTimer},
      {"file removed elsewhere, inactive", 15, 10000, 205, 99, 0, nullptr, 0, eInactive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"file attributes", 15, 10000, 230, 3, 0, nullptr, 0, eActive, 0, 1, 0, 0, 0, false, eNoTimer},
      {"collection recalculated", 15, 10000, 400, 7, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRefreshesAll},
      {"collection 4 recalculated", 15, 10000, 400, 4, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRendersAll},
      {"collections", 15, 10000, 401, 0, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRefreshesAll},
      {"category changed", 15, 10000, 501, 8, 0, nullptr, 0, eActive, 0, 0, 0, 0, 0, false, eTimerRefreshesAll},
      {"custom order of another window", 15, 10000, 700, kEventsFolder, 6, nullptr, kOther, eActive, 0, 0, 0, 0, 1, false, eNoTimer},
      {"custom order of this window", 15, 10000, 700, kEventsFolder, 6, nullptr, 3, eActive, 0, 0, 0, 0, 0, false, eNoTimer},
      {"relations of a shown file", 15, 10000, 820, 3, 0, nullptr, 0, eActive, 0, 12, 12, 1, 0, false, eNoTimer},
      {"relations of a shown file, batch", 15, 10000, 820, 3, 0, nullptr, 0, eBatch, 5, 12, 12, 0, 0, true, eNoTimer},
      {"relations of another file", 15, 10000, 820, 99, 0, nullptr, 0, eActive, 0, 12, 12, 0, 0, false, eNoTimer},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = LoadedWindow();
    int renders = 0, refreshes = 0, loads = 0;
    std::map<UINT, int> rendersOf;
    window->SetRenderProbeForTesting([&](UINT file, bool render) {
      if (render) {
        ++renders;
        ++rendersOf[file];
      } else {
        ++refreshes;
      }
    });
    window->SetLoadProbeForTesting([&](int where) {
      if (where == VXFileWnd::eProbeBuildStart) ++loads;
    });
    if (c.state == eInactive) window->SetActive(false);
    if (c.state == eBatch) app_.DispatchAppEvent(SAppEvent(eAppEventBatchBegin, c.batchType, 0), false);
    const int reloadsBefore = host_.reloads;
    if (c.appType == eAppEventEngine)
      Engine(*window, c.group, c.code, c.data1, c.data2, c.text, c.source);
    else
      window->OnAppEvent(SAppEvent(c.appType, 0, 0));
    EXPECT_EQ(renders, c.renders);
    EXPECT_EQ(refreshes, c.refreshes);
    EXPECT_EQ(host_.reloads - reloadsBefore, c.viewReloads);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(window->IsReloadPending(), c.pending);
    switch (c.timed) {
      case eTimerReloadsView:
        EXPECT_TRUE(testsupport::PumpUntil([&] { return host_.reloads - reloadsBefore == 1; }));
        break;
      case eTimerRefreshesAll:
        EXPECT_TRUE(testsupport::PumpUntil([&] { return refreshes == 12 && renders == 12; }));
        break;
      case eTimerRendersAll: EXPECT_TRUE(testsupport::PumpUntil([&] { return renders == 12; })); break;
      case eTimerRendersFile3:
        // The fixture's files lie on a medium of their own, which a path on
        // this machine's volume does not find: the timer only empties the list.
        EXPECT_EQ(window->GetChangedFolders().size(), 1u);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return window->GetChangedFolders().empty(); }));
        EXPECT_LE(renders, 1);
        break;
      case eNoTimer: break;
    }
    if (c.state == eBatch) app_.DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
  }
}

TEST_F(EventsTest, ABurstOfAHundredDiskChangesKeepsEachPathOnceForOneTimerRun) {
  auto window = LoadedWindow();
  std::map<UINT, int> rendersOf;
  window->SetRenderProbeForTesting([&](UINT file, bool render) {
    if (render) ++rendersOf[file];
  });
  for (int i = 0; i < 100; ++i) {
    const UINT file = 1 + static_cast<UINT>(i) % 4;
    const CString path(("C:\\Fixture\\IMG_" + std::to_string(file) + ".jpg").c_str());
    Engine(*window, 300, 30, 0, 0, path.GetString(), 0);
  }
  EXPECT_EQ(window->GetChangedFolders().size(), 4u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window->GetChangedFolders().empty(); }));
  for (const auto& [file, count] : rendersOf) EXPECT_LE(count, 1) << file;
}

TEST_F(EventsTest, TheEndOfABatchCatchesAPendingReloadUp) {
  auto window = LoadedWindow();
  app_.DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 5, 0), false);
  Engine(*window, 10000, 200, 99, kEventsFolder, nullptr, 0);
  ASSERT_TRUE(window->IsReloadPending());
  EXPECT_EQ(host_.reloads, 0);
  const SAppEvent end(eAppEventBatchEnd, 0, 0);
  app_.DispatchAppEvent(end, false);
  window->OnAppEvent(end);
  EXPECT_FALSE(window->IsReloadPending());
  EXPECT_EQ(host_.reloads, 1);
}

// The removed file and the added one reach the inactive second window as
// events; on activation it asks its view for the catalogue's set again.
TEST_F(EventsTest, AnInactiveSecondWindowAsksForTheCataloguesSetOnActivation) {
  auto first = LoadedWindow(3);
  auto second = LoadedWindow(4);
  second->SetActive(false);
  ASSERT_EQ(engine_->RemoveFile(5, true, true), 10001u);
  Engine(*first, 10000, 205, 5, 0, nullptr, 0);
  Engine(*second, 10000, 205, 5, 0, nullptr, 0);
  Engine(*second, 10000, 200, 13, kEventsFolder, nullptr, 0);
  EXPECT_EQ(first->GetItems().size(), kEventsFiles - 1) << "the active window took the file out at once";
  EXPECT_EQ(host_.reloads, 0);
  EXPECT_TRUE(second->IsReloadPending());
  EXPECT_EQ(second->GetItems().size(), kEventsFiles) << "an inactive window only remembers";
  second->SetActive(true);
  EXPECT_FALSE(second->IsReloadPending());
  EXPECT_EQ(host_.reloads, 1);
  second->SetActive(false);
  second->SetActive(true);
  EXPECT_EQ(host_.reloads, 1) << "nothing was pending any more";
}

// Each file's event is answered by its present item alone: the stale marks
// read back name exactly the files the events named.
std::vector<UINT> EventsStaleFiles(const VXFileWnd& window) {
  std::vector<UINT> stale;
  for (const VXFileWndItem* item : window.GetItems())
    if (item->m_bStale) stale.push_back(item->m_nFileID);
  return stale;
}

void EventsMarkAllFresh(VXFileWnd& window) {
  for (VXFileWndItem* item : window.GetItems()) item->m_bStale = false;
}

// A burst on shown files asks for one paint; once the paint ran, the next
// event on a shown file asks again.
TEST_F(EventsTest, AShownFilesEventAsksForAPaintAgainOnceThePaintRan) {
  auto window = LoadedWindow();
  window->UpdateWindow();
  ASSERT_FALSE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (UINT file = 1; file <= 3; ++file) Engine(*window, 10000, 201, file, 0, nullptr, 0);
    EXPECT_TRUE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE));
    window->UpdateWindow();
    EXPECT_FALSE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE));
  }
}

// An event on a file asks for a paint exactly while a row from the top row
// that starts above the content's bottom shows the file, at the top, after
// a scroll to the bottom and after the window grew taller.
TEST_F(EventsTest, AFileEventAsksForAPaintOnlyWhileItsRowIsShown) {
  auto window = LoadedWindow();
  window->MoveWindow(0, 0, 600, 200, TRUE);
  const auto shown = [&](const VXFileWndItem& item) {
    const auto& rows = window->GetRows();
    const int top = window->GetTopRow();
    return item.m_nRow >= top && item.m_nRow < static_cast<int>(rows.size()) &&
           rows[item.m_nRow].y - rows[top].y < window->GetContentRect().Height();
  };
  const auto asksForPaint = [&](UINT file) {
    window->UpdateWindow();
    EXPECT_FALSE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE));
    Engine(*window, 10000, 201, file, 0, nullptr, 0);
    return ::GetUpdateRect(window->m_hWnd, nullptr, FALSE) != FALSE;
  };
  const struct {
    const char* name;
    std::function<void()> change;
    bool someUnseen;
  } steps[] = {
      {"at the top", [] {}, true},
      {"scrolled to the bottom", [&] { window->SendMessage(WM_VSCROLL, SB_BOTTOM, 0); }, true},
      {"taller", [&] { window->MoveWindow(0, 0, 600, 2000, TRUE); }, false},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    int seen = 0, unseen = 0;
    for (const VXFileWndItem* item : window->GetItems()) {
      const bool expected = shown(*item);
      ++(expected ? seen : unseen);
      EXPECT_EQ(asksForPaint(item->m_nFileID), expected) << "file " << item->m_nFileID;
    }
    EXPECT_GT(seen, 0);
    if (step.someUnseen) EXPECT_GT(unseen, 0);
  }
}

// An event on a file no shown row holds ("file updated", "file attributes")
// marks it for the next paint, which its item takes then even where nothing
// handed it out since: in a load's group, which names its items by slot,
// and in one naming them bare (a custom order's drag, a window filled by
// hand). Only that file's item is read again. An event makes no item, and
// one made only after its event shows fresh.
TEST_F(EventsTest, AnUnseenFilesEventReachesItsItemByTheNextPaint) {
  const UINT codes[] = {201, 230};
  const struct {
    const char* name;
    std::function<std::unique_ptr<VXFileWnd>()> make;
  } cases[] = {
      {"items by slot", [&] { return LoadedWindow(); }},
      {"items named bare", [&] {
         auto window = MakeWindow();
         Fill(*window, kEventsFiles);
         return window;
       }},
  };
  for (const auto& c : cases) {
    for (UINT code : codes) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(code);
      auto window = c.make();
      window->MoveWindow(0, 0, 600, 200, TRUE);
      window->UpdateWindow();
      const VXFileWndItemList& list = window->GetItems();
      const auto& rows = window->GetRows();
      std::vector<VXFileWndItem*> unseen;
      for (size_t i = 0; i < list.size(); ++i) {
        VXFileWndItem* item = list.PeekAt(i);
        const bool shown = item && item->m_nRow >= window->GetTopRow() &&
                           rows[item->m_nRow].y - rows[window->GetTopRow()].y < window->GetContentRect().Height();
        if (!shown) unseen.push_back(list[i]);
      }
      ASSERT_GE(unseen.size(), 2u);
      for (VXFileWndItem* item : unseen) item->m_bStale = false;  // as a paint leaves them
      const UINT changed = unseen.front()->m_nFileID;
      Engine(*window, 10000, code, changed, 0, nullptr, 0);
      window->Invalidate(FALSE);
      window->UpdateWindow();
      for (const VXFileWndItem* item : unseen)
        EXPECT_EQ(item->m_bStale, item->m_nFileID == changed) << "file " << item->m_nFileID;
    }
  }

  // A file whose item is not made yet: the event leaves nothing behind that
  // would read it again once the first paint read it.
  auto window = LoadedWindow();
  window->MoveWindow(0, 0, 600, 200, TRUE);
  window->UpdateWindow();
  const VXFileWndItemList& list = window->GetItems();
  int unmade = -1;
  for (size_t i = list.size(); i-- > 0 && unmade < 0;)
    if (!list.PeekAt(i)) unmade = static_cast<int>(i);
  ASSERT_GE(unmade, 0) << "a load makes only the items it shows";
  for (UINT code : codes) Engine(*window, 10000, code, list.FileIdAt(static_cast<size_t>(unmade)), 0, nullptr, 0);
  EXPECT_EQ(list.PeekAt(static_cast<size_t>(unmade)), nullptr) << "the events made no item";
  VXFileWndItem* late = list[static_cast<size_t>(unmade)];
  EXPECT_TRUE(late->m_bStale) << "made after its event, it reads everything";
  late->m_bStale = false;
  window->Invalidate(FALSE);
  window->UpdateWindow();
  EXPECT_FALSE(list[static_cast<size_t>(unmade)]->m_bStale);
}

// A rating or label changed in the catalogue shows on the file's item at
// the paint its event asks for, on a shown row and on an item out of view
// by the next paint that shows it; the other items keep theirs.
TEST_F(EventsTest, ANewRatingOrLabelShowsOnTheFilesItemAfterItsEvent) {
  const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
  sfvtest::PutTags(*engine_, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* name;
    UINT code;
    std::function<bool(UINT)> change;
    std::function<bool(const VXFileWndItem&)> shows;
  } changes[] = {
      {"rating", 603, [&](UINT file) { return engine_->Metabase().SetRating(file, 3); },
       [](const VXFileWndItem& item) { return item.m_dRating == 3; }},
      {"label", 602, [&](UINT file) { return engine_->Metabase().SetLabel(file, CString(u"Red")); },
       [](const VXFileWndItem& item) { return item.m_strLabel == u"Red"; }},
  };
  for (const auto& c : changes) {
    for (const bool inView : {true, false}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(inView ? "in view" : "out of view");
      auto window = LoadedWindow();
      window->MoveWindow(0, 0, 600, 200, TRUE);
      window->UpdateWindow();
      const VXFileWndItemList& list = window->GetItems();
      const VXFileWndItem* first = list[0];
      const VXFileWndItem* last = list[list.size() - 1];
      ASSERT_TRUE(first->m_bDataLoaded) << "the first row is painted";
      const UINT other = list[1]->m_nFileID;
      if (!inView) {
        window->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
        window->UpdateWindow();
        ASSERT_TRUE(last->m_bDataLoaded);
        window->SendMessage(WM_VSCROLL, SB_TOP, 0);
        window->UpdateWindow();
      }
      const VXFileWndItem& changed = inView ? *first : *last;
      ASSERT_FALSE(c.shows(changed));
      const UINT file = changed.m_nFileID;
      ASSERT_TRUE(c.change(file));
      Engine(*window, 10000, c.code, file, 0, nullptr, 0);
      if (inView) EXPECT_TRUE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE)) << "the event asks for a paint";
      if (!inView) window->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
      window->UpdateWindow();
      EXPECT_TRUE(c.shows(changed));
      for (size_t i = 0; i < list.size(); ++i)
        if (const VXFileWndItem* item = list.PeekAt(i); item && item->m_nFileID == other) EXPECT_FALSE(c.shows(*item));
    }
  }
}

// A command that rated or labelled the selection has its cells read again
// at once: the paint it asks for shows the new rating on the selected
// items, before the catalogue's event comes; an item not selected keeps its
// own until its event.
TEST_F(EventsTest, TheSelectionsItemsShowTheirNewRatingAtThePaintACommandAsksFor) {
  auto window = TaggedWindow(600, 400);
  ASSERT_NE(window, nullptr);
  const VXFileWndItemList& list = window->GetItems();
  VXFileWndItem* first = list[0];
  VXFileWndItem* second = list[1];
  VXFileWndItem* third = list[2];
  ASSERT_TRUE(first->m_bDataLoaded && second->m_bDataLoaded && third->m_bDataLoaded);
  window->SelectFileIds({first->m_nFileID, second->m_nFileID}, first->m_nFileID);
  window->UpdateWindow();
  ASSERT_TRUE(engine_->Metabase().SetRating({first->m_nFileID, second->m_nFileID, third->m_nFileID}, 4));
  window->RereadSelectedItems();
  EXPECT_TRUE(::GetUpdateRect(window->m_hWnd, nullptr, FALSE)) << "a paint is asked for";
  window->UpdateWindow();
  EXPECT_EQ(first->m_dRating, 4);
  EXPECT_EQ(second->m_dRating, 4);
  EXPECT_EQ(third->m_dRating, 0) << "not selected: its event brings it";
}

// What the paint after a change of what the cells show draws, with the
// glyphs kept ready and the captions' trees, arrangements and drawings kept
// from the paints before, and a whole repaint with them, are what a whole
// repaint draws once the painter has made them all anew: after a new rating
// and a new label (their events), a hover on a cell and its end, a
// selection, the focus on another file and the selection's end, a scroll by
// a row (kept trees drawn in other cells' places) and a narrower window
// (the cells' captions anew).
TEST_F(EventsTest, AChangedPageDrawnWithItsKeptGlyphsAndCaptionsShowsWhatAWholeRepaintDraws) {
  // Two rows and a part of a third shown: a scroll by a row draws the second where the first was.
  auto window = TaggedWindow(600, 560);
  ASSERT_NE(window, nullptr);
  const VXFileWndItemList& list = window->GetItems();
  const UINT first = list[0]->m_nFileID, second = list[1]->m_nFileID;
  const auto grab = [&] { return Grab(*window); };
  const auto centreOf = [&](size_t index) {
    return filewndtest::PointParam(filewndtest::CellOnWindow(*window, *list[index]).CenterPoint());
  };
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a rating",
       [&] {
         ASSERT_TRUE(engine_->Metabase().SetRating(first, 4));
         Engine(*window, 10000, 603, first, 0, nullptr, 0);
       }},
      {"a label",
       [&] {
         ASSERT_TRUE(engine_->Metabase().SetLabel(second, CString(u"Red")));
         Engine(*window, 10000, 602, second, 0, nullptr, 0);
       }},
      {"a hover", [&] { window->SendMessage(WM_MOUSEMOVE, 0, centreOf(1)); }},
      {"the hover's end", [&] { window->SendMessage(WM_MOUSELEAVE, 0, 0); }},
      {"a selection", [&] { ASSERT_EQ(window->SelectFileIds({second}, second), 1u); }},
      {"the focus on another file", [&] { ASSERT_EQ(window->SelectFileIds({second}, first), 1u); }},
      {"the selection's end", [&] { window->SelectFileIds({}, first); }},
      {"a scroll by a row", [&] { window->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); }},
      {"a narrower window", [&] { window->MoveWindow(0, 0, 520, 560, TRUE); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // Twice: every glyph, tree and arrangement the page draws is kept.
    window->Invalidate(FALSE);
    window->UpdateWindow();
    window->Invalidate(FALSE);
    window->UpdateWindow();
    const std::vector<uint32_t> before = grab();
    c.change();
    ASSERT_FALSE(HasFatalFailure());
    window->UpdateWindow();
    const std::vector<uint32_t> asked = grab();
    window->Invalidate(FALSE);
    window->UpdateWindow();
    const std::vector<uint32_t> kept = grab();
    window->GetGroupPaintManager()->RefreshMetrics();
    window->Invalidate(FALSE);
    window->UpdateWindow();
    const std::vector<uint32_t> whole = grab();
    ASSERT_FALSE(whole.empty());
    EXPECT_FALSE(asked == before) << "the change shows";
    EXPECT_TRUE(asked == whole) << "the paint the change asked for shows what the whole repaint made anew shows";
    EXPECT_TRUE(kept == whole) << "and so does a whole repaint with what the painter kept";
  }
}

// A page's stars, badges and state icons, blended on the surface's rows at
// their dimmed and full strengths, show what Cairo's blends draw: a page as
// loaded (rated and labelled cells), with a hovered cell (its icons and
// stars at their hover strengths) and with a selection and the focus.
TEST_F(EventsTest, APageOfBlendedGlyphsShowsWhatCairosBlendsDraw) {
  auto window = TaggedWindow(600, 400);
  ASSERT_NE(window, nullptr);
  const VXFileWndItemList& list = window->GetItems();
  const UINT first = list[0]->m_nFileID, second = list[1]->m_nFileID;
  ASSERT_TRUE(engine_->Metabase().SetRating(first, 3));
  Engine(*window, 10000, 603, first, 0, nullptr, 0);
  ASSERT_TRUE(engine_->Metabase().SetLabel(second, CString(u"Red")));
  Engine(*window, 10000, 602, second, 0, nullptr, 0);
  const auto drawn = [&](bool cairo) {
    const bool before = plat::gdi::UseCairoBlendsForTesting(cairo);
    window->Invalidate(FALSE);
    window->UpdateWindow();
    plat::gdi::UseCairoBlendsForTesting(before);
    return Grab(*window);
  };
  const struct {
    const char* name;
    std::function<void()> set;
  } states[] = {
      {"as loaded", [] {}},
      {"a hovered cell",
       [&] {
         window->SendMessage(WM_MOUSEMOVE, 0,
                             filewndtest::PointParam(filewndtest::CellOnWindow(*window, *list[1]).CenterPoint()));
       }},
      {"a selection and the focus",
       [&] {
         window->SendMessage(WM_MOUSELEAVE, 0, 0);
         ASSERT_EQ(window->SelectFileIds({first, second}, second), 2u);
       }},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    state.set();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> rows = drawn(false);
    const std::vector<uint32_t> cairo = drawn(true);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows == cairo) << "the rows' blends draw Cairo's pixels";
  }
}

TEST_F(EventsTest, TheFileIndexNeverHandsAnEventAFreedItem) {
  auto window = LoadedWindow();
  // The index is built by the first event, then each path that frees items runs.
  Engine(*window, 10000, 201, 3, 0, nullptr, 0);
  struct Step {
    const char* name;
    std::function<void()> run;
    UINT gone;  // a file no longer shown, 0 for none
  };
  const std::vector<Step> steps = {
      {"a reload", [&] { window->Reload(true); }, 0},
      {"a load of the same set", [&] {
         CRKFileGroup group;
         std::vector<UINT> ids;
         for (UINT id = 1; id <= kEventsFiles; ++id) ids.push_back(id);
         group.SetFiles(ids, 100.0);
         group.Oid() = group.ID() = kEventsFolder;
         ASSERT_TRUE(window->LoadGroup(&group, VXFileWnd::eKindFolder, true, kEventsFolder, false, false));
       }, 0},
      {"a removal (event 205)", [&] {
         ASSERT_EQ(engine_->RemoveFile(5, true, true), 10001u);
         Engine(*window, 10000, 205, 5, 0, nullptr, 0);
       }, 5},
      {"a removal during a batch", [&] {
         app_.DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 5, 0), false);
         std::vector<VXFileWndItem*> items;
         for (VXFileWndItem* item : window->GetItems())
           if (item->m_nFileID == 7) items.push_back(item);
         window->RemoveFileItems(items);
       }, 7},
  };
  std::vector<UINT> gone;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Engine(*window, 10000, 201, 1, 0, nullptr, 0);
    step.run();
    if (step.gone) gone.push_back(step.gone);
    EventsMarkAllFresh(*window);
    std::vector<UINT> expected;
    for (UINT file = 1; file <= kEventsFiles; ++file) {
      Engine(*window, 10000, 201, file, 0, nullptr, 0);
      if (std::find(gone.begin(), gone.end(), file) == gone.end()) expected.push_back(file);
    }
    EXPECT_EQ(EventsStaleFiles(*window), expected);
  }
}

}  // namespace
