// The database information pane's grid over a real catalogue on the
// offscreen platform: its values against the engine's own statistics; a
// hidden pane (behind another tab, auto-hidden in its strip, closed) doing
// no refresh work while a shown one does, the flag the worker reads
// following the docking objects through it all; the context row shown only
// in translator mode; and a stored help height below 20 shown as 20.
#include <gtest/gtest.h>

#include <functional>

#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/tests/panes/PaneDBInfoTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "win32/Paths.h"

namespace {

std::string PaneDBInfoUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

}  // namespace

TEST(PaneDBInfo, TheGridShowsTheEnginesOwnStatistics) {
  // Outside the fresh process the test ends here with nothing checked; the body runs only inside
  // it.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder, 4);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  CRKEngine5::SStats stats;
  fixture.engine->GetStats(stats);
  // The count is pinned to the four files asked of the fixture, so the comparisons below cannot
  // pass on an empty catalogue.
  ASSERT_EQ(stats.Files, 4u);
  VXNLSLocale locale;
  using P = CRKPaneDBInfo;
  struct Case {
    int id;
    CString expected;
  };
  // The expected texts go through the same locale formatting as a user's numbers and sizes, so no
  // separator or unit is written down here. The queue's row is the exception in its source: it
  // expects a plain 0, as nothing has been queued.
  const Case cases[] = {
      // The files by their POSIX paths.
      {P::eInfoName, CString(plat::DisplayPath(fixture.engine->DB().GetFileName().view()).c_str())},
      {P::eInfoSize, locale.FileSize(static_cast<__int64>(stats.DBFileSize))},
      {P::eInfoFiles, locale.Number(static_cast<int>(stats.Files))},
      {P::eInfoFolders, locale.Number(static_cast<int>(stats.Folders))},
      {P::eInfoCategories, locale.Number(static_cast<int>(stats.Groups))},
      {P::eInfoManagedSize, locale.FileSize(static_cast<__int64>(stats.TotalFileSize))},
      {P::eInfoQueueEntries, locale.Number(0)},
      {P::eInfoCacheRoot, CString(plat::DisplayPath(fixture.engine->CacheManager()->RootFolder().view()).c_str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(fixture.Value(c.id), PaneDBInfoUtf8(c.expected));
  }
  // Every fact has its row, captioned from the resource file.
  CXTPPropertyGridItem* files = fixture.pane->Grid().FindItem(static_cast<UINT>(P::eInfoFiles));
  // The row is asserted before it is used, as the caption and the read-only state are read through
  // the pointer.
  ASSERT_TRUE(files);
  EXPECT_EQ(PaneDBInfoUtf8(files->GetCaption()), "Files");
  EXPECT_TRUE(files->GetReadOnly());
  for (const int id : {P::eInfoDBIdle, P::eInfoAppIdle, P::eInfoThumbCache, P::eInfoBlockCounter,
                       P::eInfoCacheFilesPerm, P::eInfoCacheSizePerm, P::eInfoCacheFilesTemp, P::eInfoCacheSizeTemp})
    EXPECT_NE(fixture.Value(id), "<none>") << id;
}

TEST(PaneDBInfo, AHiddenPaneDoesNoRefreshWork) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  CRKDPManager& manager = fixture.manager;
  CXTPDockingPane* pane = fixture.docking;
  // Each step starts from the docking state the one before left: the pane can slide out of its
  // strip only because it was hidden there first.
  struct Case {
    const char* what;
    std::function<void()> step;
    bool visible;
  };
  const Case cases[] = {
      {"docked and selected", [] {}, true},
      {"behind another tab", [&] { manager.ShowPane(dbinfotest::kOtherTab, FALSE); }, false},
      {"selected again", [&] { manager.ShowPane(pane, FALSE); }, true},
      {"auto-hidden in its strip", [&] { manager.HidePane(pane); }, false},
      {"slid out of its strip", [&] { manager.ShowPane(pane, FALSE); }, true},
      {"slid in again", [&] { manager.ShowPane(dbinfotest::kElsewhere, FALSE); }, false},
      {"floating",
       [&] {
         manager.FloatPane(pane, CRect(300, 300, 600, 500));
         manager.ShowPane(pane, FALSE);
       },
       true},
      {"closed",
       [&] {
         // allowClose is set before the close is asked for. The case stands last, since no later
         // step brings the pane back.
         fixture.allowClose = true;
         manager.ClosePane(pane);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.step();
    EXPECT_EQ(fixture.pane->IsPaneVisible(), c.visible);
    // The worker's flag may lag behind the docking objects, so messages are pumped until it
    // agrees. This comes before the counters are read, so that refreshes set off by the step
    // itself are not counted.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return fixture.pane->IsVisibleForWorker() == c.visible; }));
    const int info = fixture.pane->InfoReadsForTesting(), activity = fixture.pane->ActivityReadsForTesting();
    // SendMessage returns only when the pane has handled the message, so the counters are final on
    // the next line. From 3 reads a shown pane must go to exactly 4, and a hidden one must stay at
    // 3.
    fixture.pane->SendMessage(CRKPaneDBInfo::kMsgRefresh, 0, 0);
    EXPECT_EQ(fixture.pane->InfoReadsForTesting(), info + (c.visible ? 1 : 0));
    EXPECT_EQ(fixture.pane->ActivityReadsForTesting(), activity + (c.visible ? 1 : 0));
  }
}

TEST(PaneDBInfo, TheContextRowShowsOnlyInTranslatorMode) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  EXPECT_FALSE(fixture.RowShown(CRKPaneDBInfo::eInfoContext));
  // The mode belongs to the shared resource manager, not to the pane, so the row is looked at
  // after a refresh has taken the change up. The mode is switched off again below, which also
  // shows that the row can go once it has been shown.
  CRKResManager::Instance()->SetTranslatorMode(true);
  fixture.pane->RefreshInfo(false);
  EXPECT_TRUE(fixture.RowShown(CRKPaneDBInfo::eInfoContext));
  CRKResManager::Instance()->SetTranslatorMode(false);
  fixture.pane->RefreshInfo(true);
  EXPECT_FALSE(fixture.RowShown(CRKPaneDBInfo::eInfoContext));
}

TEST(PaneDBInfo, AStoredHelpHeightBelowTwentyShowsAsTwenty) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  dbinfotest::Fixture fixture(folder);
  ASSERT_TRUE(fixture.ready) << fixture.failure;
  ASSERT_TRUE(fixture.ShowPane());
  // The default is read before the loop, whose first round already stores another height.
  EXPECT_EQ(fixture.pane->Grid().GetHelpHeight(), 40) << "the default";
  struct Case {
    int stored, shown;
  };
  // 19 and 20 lie on either side of the limit, and 64 shows that a larger height comes back
  // unchanged.
  for (const Case& c : {Case{10, 20}, Case{19, 20}, Case{20, 20}, Case{64, 64}}) {
    SCOPED_TRACE(c.stored);
    fixture.pane->Grid().SetHelpHeight(c.stored);
    // The height is stored before the pane is made again, since the new pane has only the stored
    // value to go by. A 10 set on the old grid must come out as 20 on the new one.
    fixture.pane->StoreWorkspaceData();
    fixture.RemakePane();
    ASSERT_TRUE(fixture.ShowPane());
    // The grid is reached through fixture.pane again, because a pointer or reference kept from
    // before RemakePane would belong to the old pane.
    EXPECT_EQ(fixture.pane->Grid().GetHelpHeight(), c.shown);
  }
}
