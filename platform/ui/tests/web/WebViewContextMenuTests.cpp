// The page's context menu: a right click asks the view with the kind of
// what lies under the mouse (an edit, selected text, a link, plain text),
// and the browser's own menu opens only when the view leaves it to the
// browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "ui/HtmlViewTesting.h"
#include "web/WebViewProbe.h"
#include "web/WebViewProcess.h"

namespace uiwebtest {
namespace {

// A view that answers every context menu as told, and records the kinds.
class ContextMenuView final : public ProbeHtmlView {
 public:
  HRESULT answer = S_FALSE;
  std::vector<DWORD> kinds;
  HRESULT OnShowContextMenu(DWORD id, LPPOINT point, LPUNKNOWN, LPDISPATCH) override {
    kinds.push_back(id);
    EXPECT_TRUE(point);
    return answer;
  }
};

const char kContextMenuPage[] = R"(<html><body style='margin:0;font:40px sans-serif'>
<p style='position:absolute;left:10px;top:10px;margin:0'>Plain words</p>
<input style='position:absolute;left:10px;top:120px;width:300px;height:50px'>
<a href='#away' style='position:absolute;left:10px;top:220px'>A link</a>
<p id='chosen' style='position:absolute;left:10px;top:320px;margin:0'>Chosen words</p>
</body></html>)";

TEST_F(WebViewProcess, TheViewDecidesOnTheContextMenuByWhatLiesUnderTheMouse) {
  if (!StartWebViewProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("menu.html", kContextMenuPage + std::string(testsupport::kPageChooseScript));
  HWND frame = testsupport::MakeTestWindow(20, 20, 640, 480, nullptr, DefWindowProcW, WS_CAPTION | WS_VISIBLE);
  ASSERT_TRUE(frame);
  {
    ContextMenuView view;
    ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), CWnd::FromHandle(frame), 1));
    view.Navigate(folder.Win(u"menu.html").c_str());
    ASSERT_TRUE(view.WaitFor("complete " + FileAddress(folder.Posix("menu.html"))));
    const struct Case {
      const char* where;
      POINT at;
      HRESULT answer;
      DWORD kind;
      bool menu;
      bool select;  // the second paragraph's words are selected first
    } cases[] = {
        {"plain text, left to the browser", {40, 30}, S_FALSE, CONTEXT_MENU_DEFAULT, true, false},
        {"plain text, kept by the view", {40, 30}, S_OK, CONTEXT_MENU_DEFAULT, false, false},
        {"an edit", {60, 145}, S_FALSE, CONTEXT_MENU_CONTROL, true, false},
        {"a link", {40, 245}, S_FALSE, CONTEXT_MENU_ANCHOR, true, false},
        {"selected text", {60, 345}, S_FALSE, CONTEXT_MENU_TEXTSELECT, true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.where);
      if (c.select) {
        VARIANT chosen;
        ASSERT_EQ(ScriptCall(view, u"choose", {VARIANT(CString(u"chosen"))}, &chosen), S_OK);
        ASSERT_EQ(ScriptValueText(chosen), "string Chosen words");
      }
      view.answer = c.answer;
      const int asked = plat::ui::web::ContextMenuRequestsForTesting(view.m_hWnd);
      ASSERT_TRUE(plat::ui::web::SendRightClickToPageForTesting(view.m_hWnd, c.at));
      ASSERT_TRUE(uiqttest::GuiLoopUntil(
          [&] { return plat::ui::web::ContextMenuRequestsForTesting(view.m_hWnd) == asked + 1; }));
      ASSERT_FALSE(view.kinds.empty());
      EXPECT_EQ(view.kinds.back(), c.kind);
      // The browser's menu opens while the request is decided.
      EXPECT_EQ(!plat::ui::web::CloseContextMenuForTesting().empty(), c.menu);
    }
    view.DestroyWindow();
  }
  DestroyWindow(frame);
}

}  // namespace
}  // namespace uiwebtest
