// The Timeline tab end to end on a real X server (Xvfb, bare, 1280 x 1024):
// the main frame shows the database view over the timeline tests' catalogue
// (TimelineWndTestSupport.h: files 2 and 3 in May 2005); clicks the server
// delivers (the pointer moved there and the button pressed through XTest)
// choose the Timeline tab and then May 2005, and the file window shows
// exactly May's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "base/BitVector.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/tests/dbview/DbViewXvfbTestSupport.h"
#include "src/app/tests/dbview/ViewWndClientTimelineTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/DesktopProgram.h"
#include "ui/Monitors.h"
#include "ui/WinCtrls.h"

TEST(ViewWndClientTimelineUnderXvfb, ClicksOnTheTabAndAMonthShowExactlyThatMonthsFiles) {
  if (!dbviewxvfb::InProcessOnServer()) return;
  const std::string shownOn = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
  ASSERT_TRUE(testsupport::StartTimedGui({"app_dbview_tests"}));
  // Short tab captions: the row of tabs fits the area.
  using dbviewtest::Str;
  appevents::Framed framed(Str("VXR_VIEW_DBVIEW_TABNAME_MEDIAFOLDERS", "Media") +
                           Str("VXR_VIEW_DBVIEW_TABNAME_CATEGORIES", "Categories") +
                           Str("VXR_VIEW_DBVIEW_TABNAME_TIMELINE", "Timeline") +
                           Str("VXR_VIEW_DBVIEW_TABNAME_COLLECTIONS", "Collections"));
  ASSERT_TRUE(framed.ready);
  plat::ui::SetMonitorsForTesting(nullptr);
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine =
      apptest::OpenFixtureCatalogue(&log, &files, framed.folder, u"timeline",
                                    static_cast<UINT>(timelinetest::Dates().size()), 1, [](CRKCatFile5& file) {
                                      const timelinetest::FileDate& d = timelinetest::Dates()[file.Oid() - 1];
                                      file.Properties().DateTime =
                                          static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
                                      file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
                                    });
  ASSERT_TRUE(engine && engine->Timeline());
  framed.program.App().LendEngineForTesting(engine.get());
  // The view goes before the catalogue, however the test ends.
  struct Ending {
    CMainFrame& frame;
    COrvidaApp& app;
    CRKEngine5& engine;
    ~Ending() {
      if (frame.m_hWnd) {
        frame.SwitchViews(false, false);
        frame.DestroyWindow();
      }
      app.LendEngineForTesting(nullptr);
      engine.Close(nullptr, 0);
    }
  } ending{framed.frame, framed.program.App(), *engine};
  framed.frame.MoveWindow(0, 0, 1200, 800);
  framed.frame.ShowWindow(SW_SHOWNORMAL);
  framed.frame.SwitchViews(true, false);
  CViewWndDatabase* view = framed.frame.GetDatabaseView();
  ASSERT_TRUE(view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; }));
  CViewWndDatabaseClient& area = *view->GetDatabaseClient();
  auto* client = dynamic_cast<CViewWndClientTimeline*>(area.GetClient(CViewWndDatabaseClient::eTabTimeline));
  ASSERT_NE(client, nullptr) << "the Timeline tab holds the timeline client";
  testsupport::DesktopProgram user(shownOn, framed.folder.Posix(""));

  // The Timeline tab, where the user sees it.
  CRect tab;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return ::SendMessageW(area.GetTabControl()->m_hWnd, TCM_GETITEMRECT, CViewWndDatabaseClient::eTabTimeline,
                          reinterpret_cast<LPARAM>(&tab)) &&
           !tab.IsRectEmpty();
  }));
  CPoint at = tab.CenterPoint();
  area.GetTabControl()->ClientToScreen(&at);
  ASSERT_TRUE(user.ClickAt(at.x, at.y));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return area.GetActiveClient() == client; }))
      << "the tab was not chosen: " << at.x << "," << at.y << " tab " << tab.left << "," << tab.top << "-" << tab.right
      << "," << tab.bottom << " current " << area.GetTabControl()->GetCurSel();
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return client->Timeline() && client->Timeline()->Root() && client->Timeline()->Root()->ChildCount() > 0;
  }));

  // May 2005, its year opened, where the user sees it.
  CTimelineWnd& window = *client->Timeline();
  CTimelineWndNode* may = tltabtest::Rig::Node(window, {"2005", "May"});
  ASSERT_NE(may, nullptr);
  may->ParentNode()->ExpandPath(true);
  window.Root()->InvalidateSize(true);
  window.Relayout();
  const CPoint scroll = window.ScrollPos();
  const CRect rect = may->GetRect(scroll.x, scroll.y);
  CPoint on(rect.right - 6, rect.bottom - 4);
  window.ClientToScreen(&on);
  ASSERT_TRUE(user.ClickAt(on.x, on.y));
  VXFileWndContainer& container = *client->GetContainer();
  CBitVector shown;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    container.GetAllFiles(shown, false);
    return window.GetFocusedNode() == may && shown.Count() == 2;
  })) << "shown " << shown.Count() << " files";
  EXPECT_TRUE(shown.Test(2));
  EXPECT_TRUE(shown.Test(3));
}
