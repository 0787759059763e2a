// The browser player on an X server of the test's own (Debian's Xvfb): a
// page from an archive that refers to a picture on a server the test
// starts on 127.0.0.1, runs a script that writes into it and refreshes
// itself to another page is shown as a local preview: the server sees no
// request, the script's words do not appear and the page stays where it
// is; the same page in a plain browser view fetches the picture and runs
// the script (the fixture is not quiet by itself). A PDF file loads into
// the engine's own viewer.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "src/app/viewer/RKPlayerWndWB.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "win32/TextConv.h"

namespace {

// A one-page PDF with a line of text.
constexpr char kPlayerWBPdf[] =
    "%PDF-1.4\n"
    "1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
    "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
    "4 0 obj<</Length 44>>stream\nBT /F1 12 Tf 20 50 Td (A preview) Tj ET\nendstream endobj\n"
    "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
    "trailer<</Root 1 0 R>>\n%%EOF\n";

class PlayerWndWBTest : public ::testing::Test {
 protected:
  bool StartOnXvfb() {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_panes_xvfb_tests"});
    EXPECT_TRUE(started_);
    return started_ &&
           host_.CreateEx(0, nullptr, u"Preview", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0);
  }
  void TearDown() override {
    if (host_.m_hWnd) host_.DestroyWindow();
    if (started_) plat::ui::StopGui();
  }
  // Waits until the view shows the file, loaded to its end.
  static bool Shows(CHtmlView& view, const char16_t* name) {
    return testsupport::Eventually(
        [&] {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
          return view.GetLocationURL().Find(name) >= 0 && view.GetReadyState() == READYSTATE_COMPLETE &&
                 !view.GetBusy();
        },
        std::chrono::seconds(20));
  }

  testsupport::TestFolder folder_;
  CWnd host_;
  bool started_ = false;
};

TEST_F(PlayerWndWBTest, APreviewRunsNoScriptFetchesNothingAndStaysOnItsPage) {
  if (!StartOnXvfb()) return;
  // The peer's thread starts only in the test's own process.
  std::optional<nettest::HttpPeer> server;
  server.emplace([](const nettest::Request&) {
    return nettest::Response("200 OK", "Content-Type: image/gif\r\n", "GIF89a");
  });
  nettest::HttpPeer& peer = *server;
  folder_.Write("other.html", "<html><head><title>moved</title></head></html>");
  folder_.Write("page.html", "<html><head><title>quiet</title>"
                             "<meta http-equiv='refresh' content='0;url=other.html'></head><body>"
                             "<img src='" + peer.Url("/opened.gif") + "'>"
                             "<script>document.title='ran';document.write('SCRIPT OUTPUT');</script>"
                             "</body></html>");
  const CString page(folder_.Win(u"page.html").c_str());

  CRect client;
  host_.GetClientRect(&client);
  CRKPlayerWndWB player(nullptr);
  ASSERT_TRUE(player.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 1000));
  ASSERT_TRUE(player.Load(page, 5));
  ASSERT_TRUE(Shows(player.GetView(), u"page.html"));
  EXPECT_EQ(player.GetView().GetLocationName(), CString(u"quiet"));
  EXPECT_EQ(peer.Connections(), 0);

  // A plain browser view of the same page runs it: the fixture can tell.
  CHtmlView plain;
  ASSERT_TRUE(plain.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 1001));
  plain.Navigate2(page.GetString());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return peer.Connections() > 0; }));
  EXPECT_TRUE(Shows(plain, u"other.html"));
  plain.DestroyWindow();
  // By now the preview's refresh would have moved it too.
  EXPECT_NE(player.GetView().GetLocationURL().Find(u"page.html"), -1);
  EXPECT_EQ(player.GetView().GetLocationName(), CString(u"quiet"));
  EXPECT_EQ(peer.Connections(), 1);
  player.DestroyWindow();
}

TEST_F(PlayerWndWBTest, APdfFileLoadsIntoTheEnginesViewer) {
  if (!StartOnXvfb()) return;
  folder_.Write("paper.pdf", kPlayerWBPdf);
  CRect client;
  host_.GetClientRect(&client);
  CRKPlayerWndWB player(nullptr);
  ASSERT_TRUE(player.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host_, 1000));
  ASSERT_TRUE(player.Load(CString(folder_.Win(u"paper.pdf").c_str()), 6));
  ASSERT_TRUE(Shows(player.GetView(), u"paper.pdf")) << plat::ToUtf8(player.GetView().GetLocationURL().GetString());
  CRect shown;
  player.GetView().GetWindowRect(&shown);
  EXPECT_EQ(shown.Size(), client.Size());
  player.DestroyWindow();
}

}  // namespace
