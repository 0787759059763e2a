// The command routing of a frame, headless: a frame with an active view and
// an application each handling some of five commands, each command reaching
// the first handler in the order view, frame, application (a command range
// with its id); update handlers of a pop-up's items at WM_INITMENUPOPUP
// (disabled, checked, renamed, routed on, disabled for want of a handler),
// and a window's own pop-up updated through that window's handlers alone,
// a command its update handler disables not running, the children of a
// window updated through UpdateDialogControls with and without disabling
// buttons that have no handler, the status help of the item under the
// pointer and the idle text after, and the idle update reaching the main
// window's windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/PromptTestFrame.h"
#include "ui/AfxRes.h"
#include "ui/AfxView.h"
#include "ui/AfxWin.h"
#include "ui/Dialogs.h"
#include "ui/MenuCmdUI.h"
#include "ui/WinCtrls.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kRouteViewOnly = 1001, kRouteViewAndFrame = 1002, kRouteFrameAndApp = 1003, kRouteAppOnly = 1004,
               kRouteNobody = 1005, kRouteRangeFirst = 1010, kRouteRangeLast = 1019;
// The common controls' click and double click, and the edit's change.
constexpr UINT kRouteClick = static_cast<UINT>(-2), kRouteDoubleClick = static_cast<UINT>(-3),
               kRouteEditChange = 0x0300;

std::vector<std::string>* g_routingLog = nullptr;
void RoutingNote(const std::string& line) {
  if (g_routingLog) g_routingLog->push_back(line);
}
bool g_routingViewLocked = false;

}  // namespace

class RoutingTestView : public CView {
 protected:
  void OnDraw(CDC*) override {}
  void OnViewOnly() { RoutingNote("view " + std::to_string(kRouteViewOnly)); }
  void OnViewAndFrame() { RoutingNote("view " + std::to_string(kRouteViewAndFrame)); }
  void OnUpdateViewOnly(CCmdUI* pCmdUI) { pCmdUI->Enable(!g_routingViewLocked); }
  // Says nothing itself and lets the frame answer.
  void OnUpdateViewAndFrame(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingTestView, CView)
ON_COMMAND(kRouteViewOnly, OnViewOnly)
ON_COMMAND(kRouteViewAndFrame, OnViewAndFrame)
ON_UPDATE_COMMAND_UI(kRouteViewOnly, OnUpdateViewOnly)
ON_UPDATE_COMMAND_UI(kRouteViewAndFrame, OnUpdateViewAndFrame)
END_MESSAGE_MAP()

class RoutingTestFrame : public PromptTestFrame {
 protected:
  void OnViewAndFrame() { RoutingNote("frame " + std::to_string(kRouteViewAndFrame)); }
  void OnFrameAndApp() { RoutingNote("frame " + std::to_string(kRouteFrameAndApp)); }
  void OnUpdateViewAndFrame(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  void OnUpdateFrameAndApp(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
  void OnEditChanged(UINT nID) { RoutingNote("frame edit " + std::to_string(nID)); }
  void OnClicked(NMHDR* header, LRESULT* pResult) {
    RoutingNote("frame click " + std::to_string(header->idFrom));
    *pResult = 5;
  }
  void OnClickedInRange(UINT nID, NMHDR*, LRESULT* pResult) {
    RoutingNote("frame click range " + std::to_string(nID));
    *pResult = 6;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingTestFrame, PromptTestFrame)
ON_CONTROL_RANGE(kRouteEditChange, 1020, 1029, OnEditChanged)
ON_NOTIFY(kRouteClick, 1030, OnClicked)
ON_NOTIFY_RANGE(kRouteClick, 1031, 1039, OnClickedInRange)
ON_COMMAND(kRouteViewAndFrame, OnViewAndFrame)
ON_COMMAND(kRouteFrameAndApp, OnFrameAndApp)
ON_UPDATE_COMMAND_UI(kRouteViewAndFrame, OnUpdateViewAndFrame)
ON_UPDATE_COMMAND_UI(kRouteFrameAndApp, OnUpdateFrameAndApp)
END_MESSAGE_MAP()

class RoutingTestApp : public CWinApp {
 protected:
  void OnFrameAndApp() { RoutingNote("app " + std::to_string(kRouteFrameAndApp)); }
  void OnAppOnly() { RoutingNote("app " + std::to_string(kRouteAppOnly)); }
  void OnRange(UINT nID) { RoutingNote("app range " + std::to_string(nID)); }
  void OnUpdateAppOnly(CCmdUI* pCmdUI) { pCmdUI->SetText(u"&Renamed"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingTestApp, CWinApp)
ON_COMMAND(kRouteFrameAndApp, OnFrameAndApp)
ON_COMMAND(kRouteAppOnly, OnAppOnly)
ON_COMMAND_RANGE(kRouteRangeFirst, kRouteRangeLast, OnRange)
ON_UPDATE_COMMAND_UI_RANGE(kRouteAppOnly, kRouteAppOnly, OnUpdateAppOnly)
END_MESSAGE_MAP()

// A window that hears the idle update.
class RoutingTestIdleBar : public CWnd {
 public:
  int heard = 0;

 protected:
  LRESULT OnIdleUpdate(WPARAM, LPARAM) {
    ++heard;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingTestIdleBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

namespace {

// A push button as far as the update handlers see one: it says it is a
// button and keeps the check state it is given.
LRESULT CALLBACK RoutingButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_BUTTON;
  if (message == BM_SETCHECK) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam + 1));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct RoutingSetup {
  RoutingTestApp app;
  RoutingTestFrame frame;
  RoutingTestView* view = new RoutingTestView;  // the view's window owns it from Create on
  std::vector<std::string> log;

  RoutingSetup() {
    g_routingLog = &log;
    g_routingViewLocked = false;
    EXPECT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &frame, AFX_IDW_PANE_FIRST));
    frame.SetActiveView(view, FALSE);
  }
  ~RoutingSetup() {
    g_routingLog = nullptr;
    frame.SetActiveView(nullptr, FALSE);
    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
  }
  std::vector<std::string> Command(UINT id, WPARAM code = 0) {
    log.clear();
    frame.SendMessage(WM_COMMAND, (code << 16) | id, 0);
    return log;
  }
};

}  // namespace

TEST(CommandRouting, EachCommandReachesTheFirstHandlerOfViewFrameAndApplication) {
  RoutingSetup s;
  struct Case {
    UINT id;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {kRouteViewOnly, {"view 1001"}},
      {kRouteViewAndFrame, {"view 1002"}},
      {kRouteFrameAndApp, {"frame 1003"}},
      {kRouteAppOnly, {"app 1004"}},
      {kRouteNobody, {}},
      {kRouteRangeFirst + 3, {"app range 1013"}},
      {kRouteRangeLast, {"app range 1019"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Command(c.id), c.heard) << c.id;
    // The same from an accelerator (1 in the high word).
    EXPECT_EQ(s.Command(c.id, 1), c.heard) << c.id << " from an accelerator";
  }
  // Without its view the frame's handler comes first.
  s.frame.SetActiveView(nullptr, FALSE);
  EXPECT_EQ(s.Command(kRouteViewAndFrame), std::vector<std::string>{"frame 1002"});
  EXPECT_EQ(s.Command(kRouteViewOnly), std::vector<std::string>{});
}

TEST(CommandRouting, ACommandItsUpdateHandlerDisablesDoesNotRun) {
  RoutingSetup s;
  g_routingViewLocked = true;
  EXPECT_TRUE(s.Command(kRouteViewOnly).empty());
  EXPECT_TRUE(s.Command(kRouteViewOnly, 1).empty()) << "from an accelerator";
  g_routingViewLocked = false;
  EXPECT_EQ(s.Command(kRouteViewOnly), std::vector<std::string>{"view 1001"});
}

TEST(CommandRouting, APopupsItemsAreUpdatedByTheirHandlersAsItOpens) {
  RoutingSetup s;
  HMENU menu = CreatePopupMenu();
  for (UINT id : {kRouteViewOnly, kRouteViewAndFrame, kRouteFrameAndApp, kRouteAppOnly, kRouteNobody})
    AppendMenuW(menu, MF_STRING, id, u"Item");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  HMENU sub = CreatePopupMenu();
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
  struct Case {
    bool locked;
    BOOL autoEnable;
    UINT states[5];
  };
  const Case cases[] = {
      // The view disables 1001 while locked, the frame checks 1002 (the view
      // routed on) and 1003, the application renames 1004, and 1005 has no
      // handler.
      {true, TRUE, {MF_GRAYED, MF_CHECKED, MF_CHECKED, 0, MF_GRAYED}},
      {false, TRUE, {0, MF_CHECKED, MF_CHECKED, 0, MF_GRAYED}},
      {false, FALSE, {0, MF_CHECKED, MF_CHECKED, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) ModifyMenuW(menu, i, MF_BYPOSITION | MF_STRING, GetMenuItemID(menu, i), u"Item");
    g_routingViewLocked = c.locked;
    s.frame.m_bAutoMenuEnable = c.autoEnable;
    s.frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(GetMenuState(menu, i, MF_BYPOSITION), c.states[i]) << "item " << i << " locked " << c.locked;
    WCHAR text[32] = {};
    GetMenuStringW(menu, kRouteAppOnly, text, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"&Renamed");
    EXPECT_EQ(GetMenuItemID(menu, 3), kRouteAppOnly) << "the renamed item keeps its command";
  }
  EXPECT_EQ(GetMenuItemCount(menu), 7);
  // A window that is no frame updates its own pop-up through its handlers
  // alone: the view disables 1001; the frame's 1003 and 1005 are handled by
  // nobody there.
  g_routingViewLocked = true;
  for (const BOOL disable : {TRUE, FALSE}) {
    for (int i = 0; i < 5; ++i) ModifyMenuW(menu, i, MF_BYPOSITION | MF_STRING, GetMenuItemID(menu, i), u"Item");
    AfxUpdateMenuItems(menu, s.view, disable);
    const UINT unhandled = disable ? MF_GRAYED : 0;
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED)) << disable;
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), unhandled) << disable;
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), unhandled) << disable;
  }
  DestroyMenu(menu);
}

TEST(CommandRouting, UpdateDialogControlsSetsTheChildrenAndDisablesButtonsWithoutHandler) {
  RoutingSetup s;
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_OVERLAPPED, RECT{0, 0, 200, 200}, nullptr, 0));
  const UINT ids[] = {kRouteViewOnly, kRouteFrameAndApp, kRouteNobody};
  static const ATOM buttonClass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RoutingButtonProc;
    wc.lpszClassName = u"RoutingTestButton";
    return RegisterClassW(&wc);
  }();
  ASSERT_TRUE(buttonClass);
  HWND children[3] = {};
  for (int i = 0; i < 3; ++i)
    children[i] = CreateWindowExW(0, MAKEINTATOM(buttonClass), u"", WS_CHILD, 0, 0, 20, 20, parent.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ids[i])), nullptr, nullptr);
  struct Case {
    bool locked;
    BOOL disableWithoutHandler;
    BOOL enabled[3];
  };
  const Case cases[] = {
      {true, TRUE, {FALSE, TRUE, FALSE}},
      {false, TRUE, {TRUE, TRUE, FALSE}},
      {false, FALSE, {TRUE, TRUE, TRUE}},
  };
  for (const Case& c : cases) {
    for (HWND child : children) {
      EnableWindow(child, TRUE);
      SetWindowLongPtrW(child, GWLP_USERDATA, 0);
    }
    g_routingViewLocked = c.locked;
    parent.UpdateDialogControls(&s.frame, c.disableWithoutHandler);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(IsWindowEnabled(children[i]), c.enabled[i]) << "child " << ids[i];
    // The frame's handler checked 1003 (BM_SETCHECK 1); nobody checked the others.
    EXPECT_EQ(GetWindowLongPtrW(children[1], GWLP_USERDATA), 2);
    EXPECT_EQ(GetWindowLongPtrW(children[0], GWLP_USERDATA), 0);
  }
  parent.DestroyWindow();
}

TEST(CommandRouting, StatusHelpShowsThePromptOfTheItemUnderThePointerThenTheIdleText) {
  RoutingSetup s;
  CWnd bar;
  ASSERT_TRUE(bar.Create(nullptr, u"", WS_CHILD, RECT{0, 280, 400, 300}, &s.frame, AFX_IDW_STATUS_BAR));
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kRouteFrameAndApp, u"Item");
  auto shown = [&bar] {
    CString text;
    bar.GetWindowText(text);
    return std::u16string(text.GetString());
  };
  s.frame.SendMessage(WM_MENUSELECT, (static_cast<WPARAM>(MF_HILITE) << 16) | kRouteFrameAndApp,
                      reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(shown(), u"Prompt 1003");
  s.frame.SendMessage(WM_MENUSELECT, (static_cast<WPARAM>(MF_HILITE | MF_POPUP) << 16) | 0,
                      reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(shown(), u"") << "a pop-up has no prompt";
  s.frame.SendMessage(WM_MENUSELECT, 0xFFFF0000u, 0);
  EXPECT_EQ(shown(), u"Ready");
  // A text of its own, and the previous id back from the pop.
  EXPECT_EQ(s.frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(u"Working")),
            static_cast<LRESULT>(AFX_IDS_IDLEMESSAGE));
  EXPECT_EQ(shown(), u"Working");
  s.frame.SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
  EXPECT_EQ(shown(), u"Ready");
  DestroyMenu(menu);
  bar.DestroyWindow();
}

TEST(CommandRouting, TheIdleTimeUpdatesTheMainWindowsWindows) {
  RoutingSetup s;
  RoutingTestIdleBar bar;
  ASSERT_TRUE(bar.Create(nullptr, u"", WS_CHILD, RECT{0, 0, 400, 20}, &s.frame, AFX_IDW_TOOLBAR));
  CWnd* before = AfxGetMainWnd();
  AfxSetMainWnd(&s.frame);
  s.app.OnIdle(0);
  EXPECT_EQ(bar.heard, 1);
  // Later counts of the same idle time do not update again.
  s.app.OnIdle(1);
  EXPECT_EQ(bar.heard, 1);
  AfxSetMainWnd(before);
  bar.DestroyWindow();
}

TEST(CommandRouting, ControlNotificationsReachTheirEntriesThroughTheRouting) {
  RoutingSetup s;
  // A control's window without an object of its own.
  HWND control = CreateWindowExW(0, CWnd::StandardClassName(), u"", WS_CHILD, 0, 0, 10, 10, s.frame.GetSafeHwnd(),
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1025)), nullptr, nullptr);
  ASSERT_TRUE(control);
  s.log.clear();
  s.frame.SendMessage(WM_COMMAND, (WPARAM{kRouteEditChange} << 16) | 1025, reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(s.log, std::vector<std::string>{"frame edit 1025"});
  struct Case {
    UINT id;
    UINT code;
    LRESULT result;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {1030, kRouteClick, 5, {"frame click 1030"}},
      {1034, kRouteClick, 6, {"frame click range 1034"}},
      {1030, kRouteDoubleClick, 0, {}},
      {1040, kRouteClick, 0, {}},
  };
  for (const Case& c : cases) {
    s.log.clear();
    NMHDR header{control, c.id, c.code};
    EXPECT_EQ(s.frame.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&header)), c.result) << c.id;
    EXPECT_EQ(s.log, c.heard) << c.id << " " << static_cast<int>(c.code);
  }
  DestroyWindow(control);
}

TEST(CommandRouting, UpdateDialogControlsSetsRealButtonsAndLeavesAutomaticOnesEnabled) {
  RoutingSetup s;
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_OVERLAPPED, RECT{0, 0, 300, 200}, nullptr, 0));
  struct Child {
    UINT id;
    DWORD style;
    BOOL enabled;
    LRESULT check;
  };
  // The view disables 1001 while locked, the frame checks 1003; 1005 and
  // 1006 have no handler: the push button is disabled, the automatic check
  // box keeps its own state.
  const Child children[] = {
      {kRouteViewOnly, BS_PUSHBUTTON, FALSE, BST_UNCHECKED},
      {kRouteFrameAndApp, BS_CHECKBOX, TRUE, BST_CHECKED},
      {kRouteNobody, BS_PUSHBUTTON, FALSE, BST_UNCHECKED},
      {1006, BS_AUTOCHECKBOX, TRUE, BST_UNCHECKED},
  };
  std::vector<HWND> made;
  for (const Child& c : children)
    made.push_back(CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 50, 20,
                                   parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), nullptr,
                                   nullptr));
  g_routingViewLocked = true;
  parent.UpdateDialogControls(&s.frame, TRUE);
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_TRUE(made[i]) << children[i].id;
    EXPECT_EQ(IsWindowEnabled(made[i]), children[i].enabled) << children[i].id;
    EXPECT_EQ(SendMessageW(made[i], BM_GETCHECK, 0, 0), children[i].check) << children[i].id;
  }
  parent.DestroyWindow();
}
