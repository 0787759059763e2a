// The main frame's two views along its paths on the offscreen platform,
// over real catalogue files in the test's folder:
// - one table of the frame's paths in order (start, open, open read-only,
//   create through the new-database dialog, close, a refused newer file, a
//   database view that cannot be made): which view is shown and active and
//   takes the focus, the database view gone with the welcome view, the
//   welcome view idle with no progress afterwards; a refused open leaves
//   the file byte for byte as it was, and a view that cannot be made
//   leaves no database open and says why in the log;
// - the engine's open of 10,000 files draws its progress on the welcome
//   view (the bar's pixels differ between two positions) and ends at 0;
// - the load screen disables the database view, and a scan without it
//   shows the database information panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKBlobStore.h"
#include "sq/RKSQLite.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/feedback/LoadScreenWnd.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/dialogs/DlgNewDBTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SurfacePixels.h"
#include "ui/XTPDockingPane.h"

namespace {

std::string ViewPathsFile(const std::string& path) { return testsupport::FileBytes(path); }

void ViewPathsSetVersion(const CString& path, WORD version) {
  CRKSQLite db;
  ASSERT_EQ(db.Open(path.GetString(), 1, false, true, true, 5), 0);
  CRKBlobStore store;
  ASSERT_EQ(store.Attach(u"b4trkd1", false, &db), 0);
  CRKEngine5::SDBHeader header;
  ASSERT_EQ(store.Get(1, reinterpret_cast<BYTE*>(&header), sizeof(header)), 0);
  header.Version = version;
  ASSERT_EQ(store.Set(1, reinterpret_cast<const BYTE*>(&header), sizeof(header)), 0);
  store.Close();
  db.Close();
}

// The program with the test's engine and a catalogue of the given number
// of files in the test's folder.
struct ViewPaths {
  explicit ViewPaths(UINT files = 20) {
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    framed.program.App().LendEngineForTesting(engine.get());
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    ready = framed.ready && framed.program.App().CreateTreeModelsForTesting() &&
            engine->Create(Path(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(Path().GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, files, 10, 0);
    framed.frame.ShowWindow(SW_SHOWNORMAL);
  }
  ~ViewPaths() {
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, nullptr);
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CString Path() const { return CString(framed.folder.Win(u"db.rkd5").c_str()); }
  CMainFrame& Frame() { return framed.frame; }

  // The database extension the new-database dialog gives its file.
  appevents::Framed framed{appevents::String("VXR_FILEDIALOG_DEFEXT_DB", "rkd5")};
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

// Whether the window or one of its children has the focus.
bool ViewPathsHoldsFocus(CWnd* view) {
  const HWND focus = ::GetFocus();
  return view && focus && (focus == view->GetSafeHwnd() || ::IsChild(view->GetSafeHwnd(), focus));
}

}  // namespace

TEST(MainFrameViewPaths, EachPathEndsInItsViewWithTheWelcomeViewIdle) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1,1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  ViewPaths paths;
  ASSERT_TRUE(paths.ready);
  CMainFrame& frame = paths.Frame();
  const testsupport::TestFolder& folder = paths.framed.folder;
  const CString newer(folder.Win(u"newer.rkd5").c_str());
  std::filesystem::copy_file(folder.Posix("db.rkd5"), folder.Posix("newer.rkd5"));
  ViewPathsSetVersion(newer, CRKEngine5::kDBVersion + 1);
  const std::string newerBefore = ViewPathsFile(folder.Posix("newer.rkd5"));

  struct Case {
    const char* path;
    std::function<bool()> run;  // what the path answers (true when it has no answer)
    bool answer;
    bool databaseShown;
  } cases[] = {
      {"start", [] { return true; }, true, false},
      {"open", [&] { return frame.LoadDatabase(paths.Path(), false, false, false); }, true, true},
      {"open read-only", [&] { return frame.LoadDatabase(paths.Path(), true, false, false); }, true, true},
      {"create through the new-database dialog",
       [&] {
         newdbtest::ModalSteps steps;
         newdbtest::AnswerNewDatabase(steps, plat::FromUtf8(folder.Posix("new.rkd5")), 200);
         steps.Start();
         frame.OnFileNew();
         return steps.Done() && paths.engine->IsOpen();
       },
       true, true},
      {"close",
       [&] {
         frame.SendMessage(WM_COMMAND, CMainFrame::kCmdDatabaseClose);
         return !paths.engine->IsOpen();
       },
       true, false},
      {"a refused newer file", [&] { return frame.LoadDatabase(newer, false, false, false); }, false, false},
      {"a database view that cannot be made",
       [&] {
         frame.FailDatabaseViewForTesting();
         return frame.LoadDatabase(paths.Path(), false, false, false);
       },
       false, false},
  };
  CViewWndWelcome* welcome = frame.GetWelcomeView();
  ASSERT_NE(welcome, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool answer = false;
    appevents::Said(folder, [&] { answer = c.run(); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(frame.IsDatabaseViewShown(), c.databaseShown);
    EXPECT_EQ(frame.GetDatabaseView() != nullptr, c.databaseShown) << "the database view goes with the welcome view";
    CWnd* shown = c.databaseShown ? static_cast<CWnd*>(frame.GetDatabaseView()) : welcome;
    EXPECT_EQ(frame.GetActiveView(), shown);
    EXPECT_NE(welcome->IsWindowVisible(), c.databaseShown);
    EXPECT_EQ(paths.engine->IsOpen(), c.databaseShown);
    EXPECT_FALSE(welcome->IsBusy());
    EXPECT_FALSE(welcome->IsProgressShown());
    EXPECT_EQ(welcome->GetProgress(), 0);
    EXPECT_EQ(frame.GetBusyCount(), 0);
    // A dialog's end gives the focus back to the frame, which hands it on.
    ::SetFocus(nullptr);
    frame.SetFocus();
    EXPECT_TRUE(ViewPathsHoldsFocus(shown));
  }
  EXPECT_TRUE(ViewPathsFile(folder.Posix("newer.rkd5")) == newerBefore) << "the refused file was changed";
  EXPECT_NE(paths.framed.program.LogText().find("the database view could not be shown; the database is closed"),
            std::string::npos)
      << paths.framed.program.LogText();
}

TEST(MainFrameViewPaths, OpeningTenThousandFilesDrawsTheProgressOnTheWelcomeViewAndEndsAt0) {
  if (!testsupport::InFreshProcess()) return;
  ViewPaths paths(10000);
  ASSERT_TRUE(paths.ready);
  CMainFrame& frame = paths.Frame();
  CViewWndWelcome* welcome = frame.GetWelcomeView();
  ASSERT_NE(welcome, nullptr);
  // What the welcome view drew of its bar each time an opening step reached
  // it: the bar's row as painted, and the position it held.
  std::set<std::vector<uint32_t>> bars;
  std::set<int> positions;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    if (e.m_nType != eAppEventEngine || !e.m_pEvent || e.m_pEvent->Major() != CRKEngine5::eEventOpenPhase) return;
    positions.insert(welcome->GetProgress());
    const CRect bar = welcome->GetProgressRect();
    if (bar.IsRectEmpty()) return;
    std::vector<uint32_t> row;
    for (int x = bar.left; x < bar.right; ++x)
      row.push_back(testsupport::SurfacePixel(welcome->m_hWnd, CPoint(x, bar.CenterPoint().y)));
    bars.insert(row);
  });
  ASSERT_TRUE(frame.LoadDatabase(paths.Path(), false, false, false));
  EXPECT_GE(positions.size(), 2u);
  EXPECT_GE(bars.size(), 2u) << "the bar's pixels did not change between positions";
  EXPECT_EQ(welcome->GetProgress(), 0);
  EXPECT_FALSE(welcome->IsProgressShown());
}

TEST(MainFrameViewPaths, TheLoadScreenDisablesTheDatabaseViewAndAScanWithoutItShowsTheInformationPanel) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  if (!testsupport::InFreshProcess()) return;
  ViewPaths paths;
  ASSERT_TRUE(paths.ready);
  CMainFrame& frame = paths.Frame();
  ASSERT_TRUE(frame.LoadDatabase(paths.Path(), false, false, false));
  CViewWndDatabase* view = frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  frame.ShowLoaderOverlay(true);
  ASSERT_TRUE(frame.IsLoaderOverlayShown());
  EXPECT_FALSE(view->IsWindowEnabled());
  frame.ShowLoaderOverlay(false);
  view = frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->IsWindowEnabled()) << "the database view is made anew";

  CXTPDockingPane* info = view->GetPaneManager()->FindPane(CViewWndDatabase::ePaneDBInfo);
  if (info) view->GetPaneManager()->ClosePane(info);
  paths.framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefUseLoaderOverlay)->SetBool(false);
  std::filesystem::create_directories(paths.framed.folder.Posix("empty"));
  appevents::Said(paths.framed.folder, [&] {
    frame.ScanFolders({CString(paths.framed.folder.Win(u"empty").c_str())}, CMainFrame::kScanRecurse);
  });
  info = view->GetPaneManager()->FindPane(CViewWndDatabase::ePaneDBInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->IsClosed());
}
