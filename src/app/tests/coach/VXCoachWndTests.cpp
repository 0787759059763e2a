// The coach window on an X server of the test's own (Debian's Xvfb), with a
// coach folder the test writes (its path holds spaces and non-ASCII
// letters): the browser view is child 1000 and fills the window; a text
// topic in Cyrillic and CJK letters shows them (read back through the
// page's script); a link topic shows its file, the address made safe; a
// topic the coach cannot resolve keeps the page shown; the page's
// runCommand, openHelpTopic and activatePanel reach the owner window for
// ids the resource manager knows and send nothing for others; the
// browser's menu opens over selected text and not over plain text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/coach/VXCoachWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/HtmlPageCalls.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebEngineXvfb.h"
#include "ui/Gui.h"
#include "ui/HtmlViewTesting.h"
#include "win32/TextConv.h"

namespace {

const char kCoachWndFrame[] = R"(<html><body style='margin:0;font:30px sans-serif'>
<p id='topic' style='margin:0;height:40px'>{topic.text}</p>
<p id='chosen' style='margin:0;height:40px' data-base='{base}'>{greeting} words</p>
<script>
function shown() { return document.getElementById('topic').innerText; }
function base() { return document.getElementById('chosen').dataset.base; }
function ask(method, id) { window.external[method](id); return 'asked'; }
</script></body></html>)";

const char kCoachWndTopics[] = R"(<vxcoach_resources>
  <topic id="letters"><t xml:lang="en">Привет, мир 你好世界</t></topic>
  <topic id="page" href="tip pagé.html"/>
  <topic id="gone" href="nowhere.html"/>
  <placeholders><p token="{greeting}"><l xml:lang="en">Chosen</l></p></placeholders>
</vxcoach_resources>)";

// The window the coach window tells about the page's requests.
class CoachWndOwner final : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> requests;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eVXCoachWnd)) {
      requests.emplace_back(wParam, lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class CoachWndTest : public ::testing::Test {
 protected:
  // True in the test's own process once the GUI runs on its X server with
  // the coach window shown in its owner; false in the first process, which
  // has waited for the test and taken over its verdict.
  bool StartCoachWindow() {
    if (!testsupport::InWebEngineProcessOnXvfb()) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    started_ = testsupport::StartTimedGui({"app_coach_tests"});
    EXPECT_TRUE(started_);
    if (!started_) return false;
    WriteCoachFolder();
    EXPECT_TRUE(coach_.Open(folder_.Win(u"coach.xml").c_str(), Html().c_str(), u"de-DE"))
        << plat::ToUtf8(coach_.LastError().view());
    if (!owner_.CreateEx(0, nullptr, u"Coach", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0))
      return false;
    CRect client;
    owner_.GetClientRect(&client);
    return window_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &owner_, 77) && window_.GetView();
  }
  void TearDown() override {
    if (window_.m_hWnd) window_.DestroyWindow();
    if (owner_.m_hWnd) owner_.DestroyWindow();
    if (started_) plat::ui::StopGui();
  }

  void WriteCoachFolder() {
    const std::string html = folder_.Posix("co ach ü/html");
    std::filesystem::create_directories(html + "/en");
    folder_.Write("co ach ü/html/base.html", kCoachWndFrame + std::string(testsupport::kPageChooseScript));
    folder_.Write("co ach ü/html/en/tip pagé.html",
                  "<html><body><p id='topic'>A page of its own</p>"
                  "<script>function shown() { return document.getElementById('topic').innerText; }</script>"
                  "</body></html>");
    folder_.Write("coach.xml", kCoachWndTopics);
  }
  std::u16string Html() const { return folder_.Win(u"co ach ü\\html"); }

  const VXCoach::STopic& Topic(const char16_t* id) { return *coach_.FindTopic(id); }
  // The page's answer of a function without arguments, "failed" while the
  // page has none.
  std::string PageCall(const char16_t* function) {
    VARIANT result;
    return testsupport::ScriptCall(*window_.GetView(), function, {}, &result) == S_OK
               ? testsupport::ScriptValueText(result)
               : std::string("failed");
  }
  bool WaitForShown(const std::string& text) {
    return testsupport::PumpUntil([&] { return PageCall(u"shown") == "string " + text; });
  }

  bool started_ = false;
  testsupport::TestFolder folder_;
  VXCoach coach_{nullptr};
  CoachWndOwner owner_;
  VXCoachWnd window_{&coach_};
};

TEST_F(CoachWndTest, TopicsShowAsTextsAndPagesAndAnUnresolvableOneKeepsThePage) {
  if (!StartCoachWindow()) return;
  VXCoachWnd::CHTMLWnd& view = *window_.GetView();
  EXPECT_EQ(view.GetDlgCtrlID(), 1000);
  EXPECT_EQ(plat::ToUtf8(view.GetLocationURL().view()), "about:blank");
  // The view follows the window's size.
  window_.MoveWindow(0, 0, 500, 300);
  CRect rect;
  view.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 500);
  EXPECT_EQ(rect.Height(), 300);

  window_.ShowTopic(Topic(u"letters"));
  ASSERT_TRUE(WaitForShown("Привет, мир 你好世界")) << PageCall(u"shown");
  EXPECT_EQ(PageCall(u"base"), "string " + plat::ToUtf8(Html()) + "\\");

  window_.ShowTopic(Topic(u"gone"));
  EXPECT_FALSE(view.GetBusy());
  EXPECT_EQ(PageCall(u"shown"), "string Привет, мир 你好世界");

  window_.ShowTopic(Topic(u"page"));
  ASSERT_TRUE(WaitForShown("A page of its own")) << PageCall(u"shown");
  const std::string location = plat::ToUtf8(view.GetLocationURL().view());
  EXPECT_NE(location.find("/co%20ach%20%C3%BC/html/en/tip%20pag%C3%A9.html"), std::string::npos) << location;
}

TEST_F(CoachWndTest, ThePageReachesTheOwnerForKnownIdsOnly) {
  if (!StartCoachWindow()) return;
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 3);
  file.Set("id_map", testsupport::ResourceIDSection("", {{"ID_COACH_SCAN", 40321}, {"IDM_COACH", 40322}}));
  file.Set("command_table",
           "<base_id>32000</base_id><command_group>"
           "<cmd resid=\"ID_COACH_SCAN\"><c xml:lang=\"x-default\">Scan</c></cmd></command_group>");
  file.Set("menu_table", "<menu resid=\"IDM_COACH\"><name><n xml:lang=\"x-default\">Coach</n></name>"
                         "<item>ID_COACH_SCAN</item></menu>");
  file.Set("context_table", testsupport::ResourceIDSection("", {{"HIDD_COACH_PANEL", 7001}}));
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "orvida5res.xml").c_str(), error, false))
      << plat::ToUtf8(error.view());
  window_.ShowTopic(Topic(u"letters"));
  ASSERT_TRUE(WaitForShown("Привет, мир 你好世界"));

  const struct Case {
    const char16_t* method;
    const char16_t* id;
    std::vector<std::pair<WPARAM, LPARAM>> sent;
  } cases[] = {
      {u"runCommand", u"ID_COACH_SCAN", {{VXCoachWnd::kCoachRunCommand, 40321}}},
      {u"runCommand", u"ID_COACH_NONE", {}},
      {u"openHelpTopic", u"HIDD_COACH_PANEL", {{VXCoachWnd::kCoachOpenHelpTopic, 7001}}},
      {u"openHelpTopic", u"HIDD_COACH_NONE", {}},
      {u"activatePanel", u"HIDD_COACH_PANEL", {{VXCoachWnd::kCoachActivatePanel, 7001}}},
      {u"activatePanel", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.method) + "(" + plat::ToUtf8(c.id) + ")");
    owner_.requests.clear();
    VARIANT result;
    // The page's call sends its message before the page goes on.
    ASSERT_EQ(testsupport::ScriptCall(*window_.GetView(), u"ask", {VARIANT(CString(c.method)), VARIANT(CString(c.id))},
                                      &result),
              S_OK);
    EXPECT_EQ(testsupport::ScriptValueText(result), "string asked");
    EXPECT_EQ(owner_.requests, c.sent);
  }
}

TEST_F(CoachWndTest, TheBrowsersMenuOpensOverSelectedTextOnly) {
  if (!StartCoachWindow()) return;
  window_.ShowTopic(Topic(u"letters"));
  ASSERT_TRUE(WaitForShown("Привет, мир 你好世界"));
  const HWND view = window_.GetView()->m_hWnd;
  const struct Case {
    const char* what;
    bool select;
    POINT at;  // over the second paragraph's words
    bool menu;
  } cases[] = {
      {"plain text", false, {30, 60}, false},
      {"selected text", true, {30, 60}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.select) {
      VARIANT chosen;
      ASSERT_EQ(testsupport::ScriptCall(*window_.GetView(), u"choose", {VARIANT(CString(u"chosen"))}, &chosen), S_OK);
      ASSERT_EQ(testsupport::ScriptValueText(chosen), "string Chosen words");
    }
    const int asked = plat::ui::web::ContextMenuRequestsForTesting(view);
    ASSERT_TRUE(plat::ui::web::SendRightClickToPageForTesting(view, c.at));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return plat::ui::web::ContextMenuRequestsForTesting(view) > asked; }));
    EXPECT_EQ(!plat::ui::web::CloseContextMenuForTesting().empty(), c.menu);
  }
}

}  // namespace
