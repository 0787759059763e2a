// The two views in the main frame on the offscreen platform, over a real
// catalogue the engine makes in the test's folder: the frame starts with
// the welcome view (child 500) as its active view; opening the database
// shows the database view (child 501) with one client and the default
// panes in its place; closing it brings the welcome view back, and the
// database view's layout record is stored on the way.
#include <gtest/gtest.h>

#include <memory>

#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/XTPDockingPane.h"

TEST(MainFrameViews, TheFrameShowsTheWelcomeViewUntilADatabaseOpensAndAgainWhenItCloses) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOWNORMAL);
  CViewWndWelcome* welcome = frame.GetWelcomeView();
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->GetDlgCtrlID(), static_cast<int>(CMainFrame::kIDWelcomeView));
  EXPECT_EQ(frame.GetActiveView(), welcome);
  EXPECT_TRUE(welcome->IsWindowVisible());

  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &files, framed.folder);
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  const CString path(framed.folder.Win(u"views.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  ASSERT_TRUE(frame.LoadDatabase(path, false, false, false));

  CViewWndDatabase* view = frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(CMainFrame::kIDDatabaseView));
  EXPECT_EQ(frame.GetActiveView(), view);
  EXPECT_FALSE(welcome->IsWindowVisible());
  EXPECT_FALSE(welcome->IsBusy()) << "the busy state ends with the opening";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  EXPECT_EQ(view->GetDatabaseClients().size(), 1u);
  ASSERT_NE(view->GetPaneManager()->FindPane(CViewWndDatabase::ePaneFilter), nullptr);
  EXPECT_FALSE(view->GetPaneManager()->FindPane(CViewWndDatabase::ePanePreview)->IsClosed());

  frame.CloseDatabase(false);
  EXPECT_EQ(frame.GetDatabaseView(), nullptr);
  EXPECT_EQ(frame.GetActiveView(), welcome);
  EXPECT_TRUE(welcome->IsWindowVisible());
  CViewWndDatabase::SLayoutRecord record;
  CString reason;
  EXPECT_TRUE(CViewWndDatabase::ReadLayoutRecord(record, reason)) << "the view's layout was stored as it went";
  frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
}

// A restart in one process: a second frame over the same settings and the
// same catalogue shows the pane where the user moved it in the first.
TEST(MainFrameViews, AMovedPaneStandsWhereItWasLeftAfterTheFrameIsMadeAgain) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &files, framed.folder);
  COrvidaApp& app = framed.program.App();
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  const CString path(framed.folder.Win(u"restart.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  auto previewLeftOfClients = [](CViewWndDatabase& view) {
    CRect preview, client;
    view.GetPaneManager()->FindPane(CViewWndDatabase::ePanePreview)->GetParentContainer()->GetWindowRect(&preview);
    view.GetDatabaseClient()->GetWindowRect(&client);
    return preview.right <= client.left;
  };
  ASSERT_TRUE(framed.frame.LoadDatabase(path, false, false, false));
  CViewWndDatabase* view = framed.frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(previewLeftOfClients(*view));
  view->GetPaneManager()->DockPane(view->GetPaneManager()->FindPane(CViewWndDatabase::ePanePreview), xtpPaneDockLeft);
  ASSERT_TRUE(previewLeftOfClients(*view));
  framed.frame.CloseDatabase(false);
  framed.frame.DestroyWindow();

  CMainFrame again;
  ASSERT_TRUE(framed.program.CreateFrame(again));
  ASSERT_TRUE(again.LoadDatabase(path, false, false, false));
  view = again.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  EXPECT_TRUE(previewLeftOfClients(*view));
  again.CloseDatabase(false);
  again.DestroyWindow();
  app.LendEngineForTesting(nullptr);
}
