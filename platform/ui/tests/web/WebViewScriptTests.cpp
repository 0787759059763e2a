// Calls into the page through the document's script object, as the
// program's HTML panels make them: every kind of value there and back, the
// page's exceptions as dispatch exceptions with their text, a function that
// never answers failing after the view's limit while the thread's queue
// keeps moving, a quit ending the wait and staying for the loop outside,
// and a call while the page loads answering at once without calling.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"

namespace uiwebtest {
namespace {

const char kScriptPage[] = R"(<html><body><script>
function echo(x) { return x; }
function kind(x) { return x === null ? 'null' : typeof x; }
function join(a, b, c) { return a + '|' + b + '|' + c; }
function nothing() {}
function record() { return { a: 1, b: [true, 'x'] }; }
function fails() { throw new Error('broken here'); }
function failsPlainly() { throw 'plain text'; }
function spins(ms) { var end = Date.now() + ms; while (Date.now() < end) {} return 'late'; }
function mark() { document.title = 'marked'; return 'marked'; }
</script></body></html>)";

// The tests' view with the script page loaded.
class ScriptPage : public WebViewProcess {
 protected:
  bool ShowScriptPage() {
    if (!StartWebViewProcess()) return false;
    folder.emplace();
    frame.emplace();
    return frame->Show(*folder, "script.html", kScriptPage);
  }
  void TearDown() override {
    frame.reset();
    WebViewProcess::TearDown();
  }

  std::optional<testsupport::TestFolder> folder;
  std::optional<ProbeFrame> frame;
};

TEST_F(ScriptPage, PageFunctionsTakeAndGiveEveryKindOfValue) {
  if (!ShowScriptPage()) return;
  struct Case {
    const char16_t* function;
    std::vector<VARIANT> arguments;
    std::string result;
  };
  const std::vector<Case> cases{
      {u"echo", {VARIANT(u"text \u00fc \"quoted\"\n")}, "string text \u00fc \"quoted\"\n"},
      {u"echo", {VARIANT(static_cast<LONG>(-42))}, "int -42"},
      {u"echo", {VARIANT(2.5)}, "double 2.5"},
      {u"echo", {VARIANT(true)}, "bool true"},
      {u"echo", {VARIANT::Null()}, "null"},
      {u"kind", {VARIANT::Null()}, "string null"},
      {u"kind", {VARIANT(false)}, "string boolean"},
      {u"kind", {VARIANT(static_cast<LONG>(7))}, "string number"},
      {u"kind", {VARIANT(u"7")}, "string string"},
      {u"join", {VARIANT(u"a"), VARIANT(static_cast<LONG>(1)), VARIANT(false)}, "string a|1|false"},
      {u"nothing", {}, "empty"},
      {u"record", {}, "string {\"a\":1,\"b\":[true,\"x\"]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.function) + " -> " + c.result);
    VARIANT result(u"untouched");
    ASSERT_EQ(ScriptCall(frame->view, c.function, c.arguments, &result), S_OK);
    EXPECT_EQ(ScriptValueText(result), c.result);
  }
}

TEST_F(ScriptPage, ThePagesExceptionsComeBackAsDispatchExceptionsWithTheirText) {
  if (!ShowScriptPage()) return;
  struct Case {
    const char16_t* function;
    HRESULT hr;
    std::string text;
  };
  for (const Case& c :
       {Case{u"fails", DISP_E_EXCEPTION, "broken here"}, Case{u"failsPlainly", DISP_E_EXCEPTION, "plain text"},
        Case{u"noSuchFunction", DISP_E_UNKNOWNNAME, ""}}) {
    SCOPED_TRACE(plat::ToUtf8(c.function));
    VARIANT result;
    EXCEPINFO exception;
    EXPECT_EQ(ScriptCall(frame->view, c.function, {}, &result, &exception), c.hr);
    EXPECT_EQ(plat::ToUtf8(exception.bstrDescription.GetString()), c.text);
  }
}

// Counts the messages posted to it, and those that arrived while a call
// into the page was waiting.
bool g_scriptCallWaiting = false;
int g_scriptMessagesDuringCall = 0;
LRESULT CALLBACK ScriptMessageCounter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    if (g_scriptCallWaiting) ++g_scriptMessagesDuringCall;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(ScriptPage, AFunctionThatNeverAnswersFailsAfterTheLimitWhileTheQueueMoves) {
  if (!ShowScriptPage()) return;
  HWND counter = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, ScriptMessageCounter);
  frame->view.m_dwScriptCallLimit = 300;
  // Waiting in the queue as the call begins: the call's loop hands it over.
  PostMessageW(counter, WM_APP, 0, 0);
  g_scriptCallWaiting = true;
  VARIANT result(u"untouched");
  // The page stays busy far past the limit.
  const HRESULT hr = ScriptCall(frame->view, u"spins", {VARIANT(static_cast<LONG>(20000))}, &result);
  g_scriptCallWaiting = false;
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(g_scriptMessagesDuringCall, 1);
  DestroyWindow(counter);
}

TEST_F(ScriptPage, AQuitDuringACallEndsItsWaitAndStaysForTheOuterLoop) {
  if (!ShowScriptPage()) return;
  frame->view.m_dwScriptCallLimit = 60000;
  PostQuitMessage(3);
  VARIANT result(u"untouched");
  EXPECT_EQ(ScriptCall(frame->view, u"spins", {VARIANT(static_cast<LONG>(20000))}, &result), E_FAIL);
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(ScriptPage, ACallWhileThePageLoadsAnswersAtOnceWithoutCalling) {
  if (!ShowScriptPage()) return;
  folder->Write("again.html", kScriptPage);
  frame->view.Navigate(folder->Win(u"again.html").c_str());
  EXPECT_TRUE(frame->view.GetBusy());
  VARIANT result(u"untouched");
  EXPECT_EQ(ScriptCall(frame->view, u"mark", {}, &result), S_OK);
  EXPECT_EQ(ScriptValueText(result), "string untouched");
  ASSERT_TRUE(frame->view.WaitFor("complete " + FileAddress(folder->Posix("again.html"))));
  EXPECT_FALSE(frame->view.Has("title marked"));
  // Loaded, the same call reaches the page.
  EXPECT_EQ(ScriptCall(frame->view, u"mark", {}, &result), S_OK);
  EXPECT_EQ(ScriptValueText(result), "string marked");
}

}  // namespace
}  // namespace uiwebtest
