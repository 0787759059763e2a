// The container in the main frame's database view, in a process of its
// own: with the keyboard focus in a tree beside it, a command reaches the
// file window of the selected tab (the frame's active file window) and no
// other; the container of a tab that is not selected answers it from its
// own map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

struct FrameContainerTab {
  fwctest::RecordingClient* client = nullptr;
  std::unique_ptr<fwctest::ProbeContainer> container;
};

// The tab's client, made by the area as one of its fixed tabs, gets its container.
bool FrameContainerFill(FrameContainerTab& tab) {
  if (!tab.client) return false;
  tab.container = std::make_unique<fwctest::ProbeContainer>(4);
  if (!tab.container->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), tab.client,
                             VXFileWndContainer::kIDFileWnd))
    return false;
  tab.client->container = tab.container.get();
  return true;
}

}  // namespace

TEST(FileWndContainerFrame, WithTheFocusInATreeACommandReachesTheFileWindowOfTheSelectedTabOnly) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOWNORMAL);
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = appevents::ProgramEngine(&log, &files, framed.folder);
  COrvidaApp& app = framed.program.App();
  // The first two fixed tabs (Media & Folders selected, Categories) hold recording clients.
  FrameContainerTab selected, other;
  CViewWndDatabaseClient::FixedClientsForTesting fixed(
      [&](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index > 1) return nullptr;
        auto client = std::make_unique<fwctest::RecordingClient>(owner);
        (index == 0 ? selected : other).client = client.get();
        return client;
      });
  app.LendEngineForTesting(engine.get());
  ASSERT_TRUE(app.CreateTreeModelsForTesting());
  const CString path(framed.folder.Win(u"frame.rkd5").c_str());
  ASSERT_EQ(engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()), 10001u);
  ASSERT_TRUE(frame.LoadDatabase(path, false, false, false));
  CViewWndDatabase* view = frame.GetDatabaseView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  CViewWndDatabaseClient& area = *view->GetDatabaseClient();

  ASSERT_TRUE(FrameContainerFill(selected));
  ASSERT_TRUE(FrameContainerFill(other));
  ASSERT_EQ(area.GetActiveClient(), selected.client);
  ASSERT_EQ(frame.GetActiveFileWnd(), selected.container->GetFileWnd());
  EXPECT_EQ(frame.GetActiveFileWndContainer(), selected.container.get());

  CWnd tree;
  ASSERT_TRUE(tree.CreateEx(0, nullptr, u"tree", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), view, 300));
  tree.SetFocus();
  struct Case {
    const char* tab;
    fwctest::ProbeContainer* container;
    std::vector<std::string> ran;
  };
  const Case cases[] = {{"the selected tab", selected.container.get(), {}},
                        {"another tab", other.container.get(), {"container"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    std::vector<std::string> ran;
    c.container->ran = &ran;
    EXPECT_TRUE(c.container->OnCmdMsg(fwctest::kCmdProbe, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(ran, c.ran) << "the file window's own handler ran instead of the container's";
    c.container->ran = nullptr;
  }
  tree.DestroyWindow();
  frame.CloseDatabase(false);
  frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
}
