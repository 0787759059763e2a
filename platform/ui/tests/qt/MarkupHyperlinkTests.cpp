// A markup hyperlink in a window on the offscreen platform, as the
// keyword panels use one: the window offers every message to its markup
// context first; the pointer over the link turns the cursor into the hand
// (the widget's shape too), a left click calls the class delegate of the
// hyperlinks' click with the link's tag, and a right press calls the
// handler the markup names by method name, which marks it handled so the
// window's own procedure never sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

using uiqttest::GuiProcess;
using plat::ui::MouseEventForTesting;

namespace {

// The panel: its markup context, the parsed page, and what reached it.
class MarkupHyperlinkPanel : public CXTPMarkupContext {
 public:
  void OnHyperlinkClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) {
    auto* link = dynamic_cast<CXTPMarkupHyperlink*>(sender);
    calls.push_back("click " + std::string(link ? plat::ToUtf8(link->GetTag().view()) : "?"));
    args->SetHandled();
  }
  void OnRightButtonDown(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) {
    auto* link = dynamic_cast<CXTPMarkupHyperlink*>(sender);
    calls.push_back("right " + std::string(link ? plat::ToUtf8(link->GetTag().view()) : "?"));
    args->SetHandled();
  }
  CXTPMarkupUIElement* root = nullptr;
  std::vector<std::string> calls;
  std::vector<UINT> windowHeard;
};

MarkupHyperlinkPanel* g_markupHyperlinkPanel = nullptr;

LRESULT CALLBACK MarkupHyperlinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MarkupHyperlinkPanel* panel = g_markupHyperlinkPanel;
  LRESULT result = 0;
  if (panel && panel->root && panel->OnWndMsg(panel->root, message, wParam, lParam, &result)) return result;
  if (panel && (message == WM_RBUTTONDOWN || message == WM_LBUTTONUP)) panel->windowHeard.push_back(message);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MarkupHyperlinkPump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

MouseEventForTesting MarkupHyperlinkMouse(int type, unsigned button, unsigned buttons, POINT screen, unsigned long t) {
  return MouseEventForTesting{type, button, buttons, screen, t};
}

}  // namespace

TEST_F(GuiProcess, MarkupHyperlinksShowTheHandAndCallTheirDelegates) {
  if (!StartGuiProcess()) return;
  MarkupHyperlinkPanel panel;
  g_markupHyperlinkPanel = &panel;
  panel.AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                   CreateMarkupClassDelegate(&panel, &MarkupHyperlinkPanel::OnHyperlinkClick));
  panel.SetDelegate(u"OnHyperLinkMouseRightButtonDown",
                    CreateMarkupClassDelegate(&panel, &MarkupHyperlinkPanel::OnRightButtonDown));
  panel.root = panel.Parse(
      u"<TextBlock Padding='4'><Hyperlink Tag='kw:17' MouseRightButtonDown='OnHyperLinkMouseRightButtonDown'>"
      u"<Run FontSize='20'>Keyword</Run></Hyperlink> and plain text</TextBlock>");
  ASSERT_NE(panel.root, nullptr) << plat::ToUtf8(panel.GetLastParseError().view());

  WNDCLASSW wc{};
  wc.lpfnWndProc = &MarkupHyperlinkProc;
  wc.lpszClassName = u"MarkupHyperlinkTests";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, u"MarkupHyperlinkTests", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 60, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  SetForegroundWindow(hwnd);
  MarkupHyperlinkPump();
  HDC dc = GetDC(hwnd);
  const RECT client{0, 0, 300, 60};
  XTPMarkupRenderElement(panel.root, dc, &client);
  ReleaseDC(hwnd, dc);

  const POINT onLink{100 + 20, 100 + 14}, onText{100 + 250, 100 + 14};
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(5, 0, 0, onText, 100)));
  MarkupHyperlinkPump();
  EXPECT_NE(GetCursor(), hand);
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(5, 0, 0, onLink, 200)));
  MarkupHyperlinkPump();
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(plat::ui::WidgetCursorShapeForTesting(hwnd), 13);  // Qt::PointingHandCursor
  EXPECT_NE(dynamic_cast<CXTPMarkupHyperlink*>(panel.GetMouseOver()->GetParent()), nullptr);

  // A left click on the link, then a right press on it.
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(2, 1, 1, onLink, 1000)));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(3, 1, 0, onLink, 1050)));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(2, 2, 2, onLink, 3000)));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(3, 2, 0, onLink, 3050)));
  MarkupHyperlinkPump();
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"click kw:17", "right kw:17"}));
  EXPECT_EQ(panel.windowHeard, std::vector<UINT>{});

  // Beside the link the same presses reach the window itself.
  panel.calls.clear();
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(2, 2, 2, onText, 6000)));
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, MarkupHyperlinkMouse(3, 2, 0, onText, 6050)));
  MarkupHyperlinkPump();
  EXPECT_EQ(panel.calls, std::vector<std::string>{});
  EXPECT_EQ(panel.windowHeard, std::vector<UINT>{WM_RBUTTONDOWN});

  panel.root->Release();
  panel.root = nullptr;
  EXPECT_EQ(panel.GetMouseOver(), nullptr);
  DestroyWindow(hwnd);
  g_markupHyperlinkPanel = nullptr;
}
