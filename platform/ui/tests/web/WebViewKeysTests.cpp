// Keys reach the page after the program's hot keys: a key on the page's
// widget becomes the view's key message, which the frames above the view
// see first through pre-translation (in the loop of a call into the page
// too); one they eat never reaches the page, the others type into it in
// their order.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/TestFolder.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"
#include "web/WebViewTesting.h"

namespace uiwebtest {
namespace {

// The program's frame: F2 is its hot key.
class KeysFrame final : public CWnd {
 public:
  int hotKeys = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_F2) return FALSE;
    ++hotKeys;
    return TRUE;
  }
};

// The thread's pump as the program's: pre-translation through the windows
// from the message's window up to the frame, then the window.
template <typename Condition>
bool KeysLoopUntil(HWND frame, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);  // wakes the loop to look again; it waits for events
  bool held = condition();
  MSG msg{};
  while (!held && std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!CWnd::WalkPreTranslateTree(frame, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    held = condition();
  }
  KillTimer(nullptr, timer);
  return held;
}

TEST_F(WebViewProcess, KeysReachThePageAfterTheProgramsHotKeys) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("keys.html",
               "<html><body><input id='i' autofocus><script>var keys = [];"
               "document.getElementById('i').addEventListener('keydown', function (e) { keys.push(e.key); });"
               "function typed() { return document.getElementById('i').value + ' ' + keys.join(','); }"
               "function ready() { return document.hasFocus() && document.activeElement.id == 'i'; }"
               "</script></body></html>");
  KeysFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_CAPTION | WS_VISIBLE, CRect(20, 20, 660, 500), nullptr, 0));
  {
    ProbeHtmlView view;
    ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &frame, 1000));
    view.Navigate(folder.Win(u"keys.html").c_str());
    ASSERT_TRUE(view.WaitFor("complete " + FileAddress(folder.Posix("keys.html"))));
    view.SetFocus();
    auto typed = [&] {
      VARIANT result;
      return ScriptCall(view, u"typed", {}, &result) == S_OK ? ScriptValueText(result) : std::string("failed");
    };
    // The page's process gives its field the focus in its own time: a key
    // sent before then reaches the page but no field.
    ASSERT_TRUE(KeysLoopUntil(frame.m_hWnd, [&] {
      VARIANT result;
      return ScriptCall(view, u"ready", {}, &result) == S_OK && ScriptValueText(result) == "bool true";
    })) << "the field never had the focus";
    ASSERT_TRUE(plat::ui::web::SendKeyToPageForTesting(view.m_hWnd, 0x41 /* Qt::Key_A */, u"a"));
    EXPECT_TRUE(KeysLoopUntil(frame.m_hWnd, [&] { return typed() == "string a a"; })) << typed();
    ASSERT_TRUE(plat::ui::web::SendKeyToPageForTesting(view.m_hWnd, 0x01000031 /* Qt::Key_F2 */, u""));
    ASSERT_TRUE(plat::ui::web::SendKeyToPageForTesting(view.m_hWnd, 0x42 /* Qt::Key_B */, u"b"));
    // The hot key went to the frame; the key after it typed into the page.
    EXPECT_TRUE(KeysLoopUntil(frame.m_hWnd, [&] { return typed() == "string ab a,b"; })) << typed();
    EXPECT_EQ(frame.hotKeys, 1);
    view.DestroyWindow();
  }
  frame.DestroyWindow();
}

}  // namespace
}  // namespace uiwebtest
