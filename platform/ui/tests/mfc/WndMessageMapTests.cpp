// CWnd's creation, message maps, command routing and window state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {

const UINT kWndMapTestMessage = RegisterWindowMessageW(u"OrvWndMessageMapTest");

// Records what reaches its handlers.
class WndMapProbe : public CWnd {
 public:
  std::vector<std::string> calls;
  int createResult = 0;
  bool refuseCreate = false;
  LONG addedStyle = 0;

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override {
    calls.push_back("precreate");
    if (refuseCreate) return FALSE;
    cs.style |= addedStyle;
    return CWnd::PreCreateWindow(cs);
  }

 protected:
  int OnCreate(LPCREATESTRUCTW cs) {
    calls.push_back("create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
    if (CWnd::OnCreate(cs) == -1) return -1;
    return createResult;
  }
  void OnDestroy() {
    calls.push_back("destroy");
    CWnd::OnDestroy();
  }
  void OnSize(UINT, int cx, int cy) { calls.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  void OnSetFocus(CWnd* old) { calls.push_back(old ? "focus from cwnd" : "focus"); }
  BOOL OnEraseBkgnd(CDC* dc) {
    calls.push_back(dc && dc->GetSafeHdc() ? "erase dc" : "erase");
    return TRUE;
  }
  LRESULT OnRegistered(WPARAM w, LPARAM l) {
    calls.push_back("registered " + std::to_string(w) + " " + std::to_string(l));
    return 77;
  }
  void OnCommand42() { calls.push_back("command 42"); }
  void PostNcDestroy() override { calls.push_back("postncdestroy"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WndMapProbe, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_REGISTERED_MESSAGE(kWndMapTestMessage, OnRegistered)
  ON_COMMAND(42, OnCommand42)
END_MESSAGE_MAP()

// Handles only WM_SIZE itself: the rest goes to the base class's map.
class WndMapDerivedProbe : public WndMapProbe {
 protected:
  void OnSize(UINT, int cx, int) { calls.push_back("derived size " + std::to_string(cx)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WndMapDerivedProbe, WndMapProbe)
  ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace

TEST(WndMessageMap, CreateRunsPreCreateAndTheHandlers) {
  WndMapProbe wnd;
  wnd.addedStyle = WS_VISIBLE;
  ASSERT_TRUE(wnd.Create(nullptr, u"probe", 0, CRect(1, 2, 31, 22), nullptr, 0));
  ASSERT_TRUE(wnd.GetSafeHwnd());
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_TRUE(wnd.IsWindowVisible());
  wnd.MoveWindow(0, 0, 50, 40);
  EXPECT_EQ(wnd.SendMessage(kWndMapTestMessage, 5, -6), 77);
  CDC* dc = wnd.GetDC();
  ASSERT_TRUE(dc);
  EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0), 1);
  wnd.ReleaseDC(dc);
  wnd.SetFocus();
  wnd.SendMessage(WM_COMMAND, 42, 0);
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 43, 0), 0);  // no handler
  const HWND hwnd = wnd.m_hWnd;
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  const std::vector<std::string> expected = {"precreate",       "create 30x20", "size 50x40", "registered 5 -6",
                                             "erase dc",        "focus",        "command 42", "destroy",
                                             "postncdestroy"};
  EXPECT_EQ(wnd.calls, expected);
}

TEST(WndMessageMap, CreationFailsWhenRefused) {
  WndMapProbe refusing;
  refusing.refuseCreate = true;
  EXPECT_FALSE(refusing.Create(nullptr, u"", 0, CRect(0, 0, 1, 1), nullptr, 0));
  EXPECT_EQ(refusing.calls, (std::vector<std::string>{"precreate"}));
  WndMapProbe failing;
  failing.createResult = -1;
  EXPECT_FALSE(failing.Create(nullptr, u"", 0, CRect(0, 0, 1, 1), nullptr, 0));
  EXPECT_EQ(failing.m_hWnd, nullptr);
}

TEST(WndMessageMap, DerivedMapsFallBackToTheirBases) {
  WndMapDerivedProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  wnd.MoveWindow(0, 0, 20, 20);
  wnd.SendMessage(WM_COMMAND, 42, 0);
  EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(wnd.GetRuntimeClass()->m_lpszClassName, "CWnd");
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"precreate", "create 10x10", "derived size 20", "command 42"}));
}

TEST(WndMessageMap, ChildrenGoWithTheirParentAndKeepTheirObjects) {
  WndMapProbe parent, child;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 15, 15), &parent, 1002));
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_EQ(child.GetDlgCtrlID(), 1002);
  CRect rect;
  child.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(5, 5, 15, 15));
  child.EnableWindow(FALSE);
  EXPECT_FALSE(child.IsWindowEnabled());
  child.ShowWindow(SW_HIDE);
  EXPECT_FALSE(child.IsWindowVisible());
  parent.DestroyWindow();
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(child.calls.back(), "postncdestroy");
}

// A window of another class answers through its own procedure what the maps leave.
TEST(WndMessageMap, AnotherClassKeepsItsProcedure) {
  WndMapProbe wnd;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_USER ? 99 : DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"OrvWndMapOtherClass";
  ASSERT_TRUE(RegisterClassW(&wc));
  ASSERT_TRUE(wnd.Create(u"OrvWndMapOtherClass", u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(wnd.SendMessage(WM_USER, 0, 0), 99);
  EXPECT_EQ(wnd.SendMessage(kWndMapTestMessage, 1, 2), 77);
  wnd.DestroyWindow();
  EXPECT_TRUE(UnregisterClassW(u"OrvWndMapOtherClass", nullptr));
}
