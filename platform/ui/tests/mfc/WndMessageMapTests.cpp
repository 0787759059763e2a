// CWnd's creation, message maps, command routing and window state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {

// Drives CWnd objects through real window handles and checks which handler runs, with which
// arguments and in what order. Each probe class binds handlers through its message map and logs
// strings; a test creates the window, provokes messages by window calls or SendMessage, then
// compares the log. Since SendMessage returns after the handler has run, the log can be read
// straight away. Logs belong to the probe object, so they outlive the window and can still be
// compared after DestroyWindow.
const UINT kWndMapTestMessage = RegisterWindowMessageW(u"OrvWndMessageMapTest");

// Records what reaches its handlers.
class WndMapProbe : public CWnd {
 public:
  std::vector<std::string> calls;
  int createResult = 0;
  bool refuseCreate = false;
  LONG addedStyle = 0;

  // Runs before any window exists. Returning FALSE stops creation here, so OnCreate is not reached
  // and "precreate" stays the sole entry. Otherwise addedStyle is merged in before the base class
  // sees the structure.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override {
    calls.push_back("precreate");
    if (refuseCreate) return FALSE;
    cs.style |= addedStyle;
    return CWnd::PreCreateWindow(cs);
  }

 protected:
  int OnCreate(LPCREATESTRUCTW cs) {
    calls.push_back("create " + std::to_string(cs->cx) + "x" + std::to_string(cs->cy));
    // The base handler runs first, and its failure wins over createResult. A result of -1 from
    // WM_CREATE makes the creation fail; 0 lets it continue.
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
    // Logs "erase dc" only for a CDC that wraps a real handle, which shows that the entry turned
    // the message's WPARAM into a usable object.
    calls.push_back(dc && dc->GetSafeHdc() ? "erase dc" : "erase");
    return TRUE;
  }
  // The result 77 goes back through SendMessage unchanged. It differs from the 0 an unhandled
  // message gives, so callers can tell that this handler answered.
  LRESULT OnRegistered(WPARAM w, LPARAM l) {
    calls.push_back("registered " + std::to_string(w) + " " + std::to_string(l));
    return 77;
  }
  void OnCommand42() { calls.push_back("command 42"); }
  // The last call of the window's life. It deletes nothing, which matters because the tests keep
  // these objects on the stack.
  void PostNcDestroy() override { calls.push_back("postncdestroy"); }
  DECLARE_MESSAGE_MAP()
};

// The handlers above are not virtual, apart from the two overrides, so these entries are what
// connects them to messages. Dropping an entry silences its handler without a compile error.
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
  // Hides the base class's OnSize rather than overriding it; it is reached through this class's
  // own map. The height is left out of the entry so that it cannot be mistaken for the base's
  // "size 20x20" form.
  void OnSize(UINT, int cx, int) { calls.push_back("derived size " + std::to_string(cx)); }
  DECLARE_MESSAGE_MAP()
};

// The second argument sets where the lookup continues. Naming CWnd here would skip WndMapProbe's
// entries, and command 42 would no longer be logged.
BEGIN_MESSAGE_MAP(WndMapDerivedProbe, WndMapProbe)
  ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace

TEST(WndMessageMap, CreateRunsPreCreateAndTheHandlers) {
  WndMapProbe wnd;
  wnd.addedStyle = WS_VISIBLE;
  // The rectangle holds edges, not a size: 31 - 1 by 22 - 2 gives the "create 30x20" expected
  // below.
  ASSERT_TRUE(wnd.Create(nullptr, u"probe", 0, CRect(1, 2, 31, 22), nullptr, 0));
  ASSERT_TRUE(wnd.GetSafeHwnd());
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  // Create was passed style 0, so visibility can come only from the WS_VISIBLE that
  // PreCreateWindow added.
  EXPECT_TRUE(wnd.IsWindowVisible());
  wnd.MoveWindow(0, 0, 50, 40);
  EXPECT_EQ(wnd.SendMessage(kWndMapTestMessage, 5, -6), 77);
  CDC* dc = wnd.GetDC();
  ASSERT_TRUE(dc);
  // The DC's handle travels as the WPARAM, so the DC has to stay held until the message returns.
  // The handler's TRUE comes back as 1.
  EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0), 1);
  wnd.ReleaseDC(dc);
  wnd.SetFocus();
  wnd.SendMessage(WM_COMMAND, 42, 0);
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 43, 0), 0);  // no handler
  // DestroyWindow clears m_hWnd, so the handle is copied first to check that both the window and
  // its map entry are gone.
  const HWND hwnd = wnd.m_hWnd;
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // The list is exact: there is no size entry for the creation itself, and command 43 leaves no
  // trace. "postncdestroy" must follow "destroy".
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
  // Here refusal comes later than in the first case: PreCreateWindow accepts and OnCreate returns
  // -1. The object must then end up without a handle, as if it had not been attached.
  failing.createResult = -1;
  EXPECT_FALSE(failing.Create(nullptr, u"", 0, CRect(0, 0, 1, 1), nullptr, 0));
  EXPECT_EQ(failing.m_hWnd, nullptr);
}

TEST(WndMessageMap, DerivedMapsFallBackToTheirBases) {
  WndMapDerivedProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  wnd.MoveWindow(0, 0, 20, 20);
  wnd.SendMessage(WM_COMMAND, 42, 0);
  // The probes declare a message map but no runtime class of their own, so GetRuntimeClass gives
  // CWnd's. Message lookup does not depend on it, as the derived handler still runs.
  EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(wnd.GetRuntimeClass()->m_lpszClassName, "CWnd");
  // One size entry shows that the derived handler replaces the base's instead of running besides
  // it, while creation and the command are still answered by the base's entries.
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"precreate", "create 10x10", "derived size 20", "command 42"}));
}

// A message no entry handles goes to the default procedure every time it
// comes, however often; the same message still reaches the handler of a
// class whose map has one, whichever class heard it first.
TEST(WndMessageMap, UnhandledMessagesKeepReachingTheDefaultAndHandlersTheirOwn) {
  CWnd plain;
  WndMapProbe probe;
  WndMapDerivedProbe derived;
  ASSERT_TRUE(plain.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(probe.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(derived.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  // Drops what creation logged, so that the counts below come from the loop alone.
  probe.calls.clear();
  derived.calls.clear();
  for (const char16_t* text : {u"one", u"two", u"three"}) {
    for (CWnd* wnd : {static_cast<CWnd*>(&plain), static_cast<CWnd*>(&probe), static_cast<CWnd*>(&derived)}) {
      wnd->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
      CString read;
      // Reading the text back proves that the default procedure really stored it, on each round
      // and for all three classes.
      wnd->GetWindowText(read);
      EXPECT_EQ(std::u16string(read.GetString()), std::u16string(text));
    }
    // WM_SIZE is sent directly, so the handlers hear 21 and 22 without the windows being resized.
    // The plain window, which has no entry, hears each one first.
    for (int cx : {21, 22}) {
      plain.SendMessage(WM_SIZE, 0, MAKELPARAM(cx, 5));
      probe.SendMessage(WM_SIZE, 0, MAKELPARAM(cx, 5));
      derived.SendMessage(WM_SIZE, 0, MAKELPARAM(cx, 5));
    }
    EXPECT_EQ(probe.SendMessage(kWndMapTestMessage, 1, 2), 77);
  }
  const std::vector<std::string> round = {"size 21x5", "size 22x5", "registered 1 2"};
  std::vector<std::string> expected;
  // Three rounds of three entries make nine for probe. The derived window gets six, as the
  // registered message is not sent to it.
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), round.begin(), round.end());
  EXPECT_EQ(probe.calls, expected);
  EXPECT_EQ(derived.calls, (std::vector<std::string>{"derived size 21", "derived size 22", "derived size 21",
                                                     "derived size 22", "derived size 21", "derived size 22"}));
}

TEST(WndMessageMap, ChildrenGoWithTheirParentAndKeepTheirObjects) {
  WndMapProbe parent, child;
  ASSERT_TRUE(parent.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  // For a WS_CHILD window the last argument is its control id, which GetDlgCtrlID returns below.
  ASSERT_TRUE(child.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 15, 15), &parent, 1002));
  EXPECT_EQ(child.GetParent(), &parent);
  EXPECT_EQ(child.GetDlgCtrlID(), 1002);
  CRect rect;
  // Window rectangles are in screen coordinates. The parent lies at 0,0, so the child's 5,5 to
  // 15,15 comes back unchanged.
  child.GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(5, 5, 15, 15));
  child.EnableWindow(FALSE);
  EXPECT_FALSE(child.IsWindowEnabled());
  child.ShowWindow(SW_HIDE);
  // Visibility also depends on the ancestors. The parent was created with WS_VISIBLE, so it is the
  // child's own hiding that is seen here.
  EXPECT_FALSE(child.IsWindowVisible());
  parent.DestroyWindow();
  // Only the parent was destroyed explicitly. The child's object must still be detached and hear
  // its final call, or it would keep a dead handle.
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(child.calls.back(), "postncdestroy");
}

// A window of another class answers through its own procedure what the maps leave.
TEST(WndMessageMap, AnotherClassKeepsItsProcedure) {
  WndMapProbe wnd;
  WNDCLASSW wc{};
  // A lambda without captures converts to a plain procedure pointer. Its 99 for WM_USER marks
  // answers that came from this class's procedure, since DefWindowProcW would give 0.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_USER ? 99 : DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"OrvWndMapOtherClass";
  ASSERT_TRUE(RegisterClassW(&wc));
  ASSERT_TRUE(wnd.Create(u"OrvWndMapOtherClass", u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(wnd.SendMessage(WM_USER, 0, 0), 99);
  // The map is asked before the class's procedure, so the handler's 77 wins although that
  // procedure would pass the message on to the default.
  EXPECT_EQ(wnd.SendMessage(kWndMapTestMessage, 1, 2), 77);
  // The window has to go first: a class cannot be unregistered while a window of it exists.
  wnd.DestroyWindow();
  EXPECT_TRUE(UnregisterClassW(u"OrvWndMapOtherClass", nullptr));
}

namespace {

// Every entry of the messages a window on the screen hears, each handler
// logging the parameters it was given.
class WndScreenProbe : public CWnd {
 public:
  // Holds just the latest entry, so a test must read it before the next message overwrites it.
  std::string last;

 protected:
  void OnMove(int x, int y) { last = "move " + std::to_string(x) + "," + std::to_string(y); }
  void OnPaint() { last = "paint"; }
  void OnShowWindow(BOOL show, UINT status) { last = "show " + std::to_string(show) + " " + std::to_string(status); }
  void OnActivate(UINT state, CWnd* other, BOOL minimized) {
    last = "activate " + std::to_string(state) + (other ? " cwnd " : " none ") + std::to_string(minimized);
  }
  void OnActivateApp(BOOL active, DWORD thread) {
    last = "activateapp " + std::to_string(active) + " " + std::to_string(thread);
  }
  // Does not call the base class, whose default handling would destroy the window while later
  // cases still need it.
  void OnClose() { last = "close"; }
  void OnGetMinMaxInfo(MINMAXINFO* info) {
    last = "minmax " + std::to_string(info->ptMinTrackSize.x);
    // Writes through the sender's pointer after logging the old value, so the test sees 12 in the
    // log and 99 in its own structure.
    info->ptMinTrackSize.x = 99;
  }
  void OnWindowPosChanged(WINDOWPOS* pos) { last = "poschanged " + std::to_string(pos->cx); }
  void OnExitSizeMove() { last = "exitsizemove"; }
  void OnKillFocus(CWnd* next) { last = next ? "killfocus cwnd" : "killfocus"; }
  void OnTimer(UINT_PTR id) { last = "timer " + std::to_string(id); }
  void OnPrintClient(CDC* dc, UINT flags) {
    last = std::string("printclient ") + (dc && dc->GetSafeHdc() ? "dc " : "") + std::to_string(flags);
  }
  void OnSettingChange(UINT flags, LPCTSTR section) {
    // The pointer is tested before its first character is read, so a null section simply logs no "
    // W".
    last = "setting " + std::to_string(flags) + (section && section[0] == u'W' ? " W" : "");
  }
  void OnDisplayChange(UINT depth, int cx, int cy) {
    last = "display " + std::to_string(depth) + " " + std::to_string(cx) + "x" + std::to_string(cy);
  }
  void OnSysCommand(UINT id, LPARAM l) { last = "syscommand " + std::to_string(id) + " " + std::to_string(l); }
  void OnNcDestroy() {
    last = "ncdestroy";
    // The base handler detaches the object from its handle; without this call m_hWnd would not
    // become null.
    CWnd::OnNcDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WndScreenProbe, CWnd)
  ON_WM_MOVE()
  ON_WM_PAINT()
  ON_WM_SHOWWINDOW()
  ON_WM_ACTIVATE()
  ON_WM_ACTIVATEAPP()
  ON_WM_CLOSE()
  ON_WM_GETMINMAXINFO()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_EXITSIZEMOVE()
  ON_WM_KILLFOCUS()
  ON_WM_TIMER()
  ON_WM_PRINTCLIENT()
  ON_WM_SETTINGCHANGE()
  ON_WM_DISPLAYCHANGE()
  ON_WM_SYSCOMMAND()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

LPARAM WndMapWords(int low, int high) {
  // Each value is cut to 16 bits before joining. For -5 and 7 that gives 0xFFFB and 0x0007, packed
  // as 0x0007FFFB; without the cut, the sign bits of -5 would overwrite the high half.
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16));
}

}  // namespace

TEST(WndMessageMap, TheEntriesOfScreenMessagesGiveTheirHandlersTheirParameters) {
  // The second window supplies a handle that belongs to a CWnd, so the activation and focus cases
  // can log "cwnd", and a DC for the print case.
  WndScreenProbe wnd, other;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(other.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), nullptr, 0));
  MINMAXINFO minmax{};
  minmax.ptMinTrackSize.x = 12;
  WINDOWPOS pos{};
  pos.cx = 640;
  CDC* dc = other.GetDC();
  ASSERT_TRUE(dc);
  const struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string expected;
  } cases[] = {
      {WM_MOVE, 0, WndMapWords(-5, 7), "move -5,7"},
      {WM_PAINT, 0, 0, "paint"},
      {WM_SHOWWINDOW, TRUE, 3, "show 1 3"},
      {WM_ACTIVATE, static_cast<WPARAM>(WndMapWords(WA_CLICKACTIVE, 1)), reinterpret_cast<LPARAM>(other.m_hWnd),
       "activate 2 cwnd 1"},
      {WM_ACTIVATE, WA_INACTIVE, 0, "activate 0 none 0"},
      {WM_ACTIVATEAPP, TRUE, 4711, "activateapp 1 4711"},
      {WM_CLOSE, 0, 0, "close"},
      {WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minmax), "minmax 12"},
      {WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), "poschanged 640"},
      {WM_EXITSIZEMOVE, 0, 0, "exitsizemove"},
      {WM_KILLFOCUS, reinterpret_cast<WPARAM>(other.m_hWnd), 0, "killfocus cwnd"},
      {WM_TIMER, 31, 0, "timer 31"},
      {WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 4, "printclient dc 4"},
      {WM_SETTINGCHANGE, 47, reinterpret_cast<LPARAM>(u"WindowMetrics"), "setting 47 W"},
      {WM_DISPLAYCHANGE, 32, WndMapWords(1920, 1080), "display 32 1920x1080"},
      {WM_SYSCOMMAND, 0xF060, 9, "syscommand 61536 9"},
  };
  for (const Case& c : cases) {
    // Clearing first keeps an earlier case's text from standing in for a handler that did not run.
    wnd.last.clear();
    wnd.SendMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(wnd.last, c.expected) << "message " << c.message;
  }
  EXPECT_EQ(minmax.ptMinTrackSize.x, 99);
  other.ReleaseDC(dc);
  const HWND hwnd = wnd.m_hWnd;
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.last, "ncdestroy");
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

namespace {

// Records the input messages' handlers with their decoded arguments.
class WndMapInputProbe : public CWnd {
 public:
  std::vector<std::string> calls;

 protected:
  // The repeat count is the LPARAM's low word and the flags its high word: 0x401E0003 gives 3 and
  // 0x401E, logged as 16414.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    calls.push_back("keydown " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  void OnSysChar(UINT key, UINT repeat, UINT flags) {
    calls.push_back("syschar " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  void OnLButtonDown(UINT flags, CPoint point) {
    calls.push_back("lbuttondown " + std::to_string(flags) + " " + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
  void OnXButtonUp(UINT flags, UINT button, CPoint point) {
    calls.push_back("xbuttonup " + std::to_string(flags) + " " + std::to_string(button) + " " +
                    std::to_string(point.x) + "," + std::to_string(point.y));
  }
  // The delta is signed, so turning the wheel backwards logs -120 rather than 65416. The point is
  // in the same message's LPARAM.
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) {
    calls.push_back("wheel " + std::to_string(flags) + " " + std::to_string(delta) + " " + std::to_string(point.x) +
                    "," + std::to_string(point.y));
    return TRUE;
  }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    // Comparing with this checks that the handle was resolved to the existing object and not to a
    // temporary wrapper.
    calls.push_back(std::string("setcursor ") + (wnd == this ? "self " : "other ") + std::to_string(hitTest) + " " +
                    std::to_string(message));
    return TRUE;
  }
  int OnMouseActivate(CWnd*, UINT hitTest, UINT message) {
    calls.push_back("mouseactivate " + std::to_string(hitTest) + " " + std::to_string(message));
    return MA_NOACTIVATE;
  }
  void OnContextMenu(CWnd* wnd, CPoint point) {
    calls.push_back(std::string("contextmenu ") + (wnd == this ? "self " : "other ") + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
  void OnCaptureChanged(CWnd* wnd) { calls.push_back(std::string("capturechanged ") + (wnd ? "cwnd" : "none")); }
  void OnMouseLeave() { calls.push_back("mouseleave"); }
  void OnCancelMode() {
    calls.push_back("cancelmode");
    // The base call lets the default handling release the mouse capture. That sends
    // WM_CAPTURECHANGED from inside this handler, which is why "capturechanged none" follows
    // "cancelmode" in the log.
    CWnd::OnCancelMode();
  }
  UINT OnGetDlgCode() {
    calls.push_back("getdlgcode");
    return 4;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WndMapInputProbe, CWnd)
  ON_WM_KEYDOWN()
  ON_WM_SYSCHAR()
  ON_WM_LBUTTONDOWN()
  ON_WM_XBUTTONUP()
  ON_WM_MOUSEWHEEL()
  ON_WM_SETCURSOR()
  ON_WM_MOUSEACTIVATE()
  ON_WM_CONTEXTMENU()
  ON_WM_CAPTURECHANGED()
  ON_WM_MOUSELEAVE()
  ON_WM_CANCELMODE()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

}  // namespace

TEST(WndMessageMap, InputMessagesReachTheirHandlersWithTheirArguments) {
  WndMapInputProbe wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"input", 0, CRect(0, 0, 100, 50), nullptr, 0));
  const HWND hwnd = wnd.m_hWnd;
  EXPECT_EQ(SendMessageW(hwnd, WM_KEYDOWN, 'A', 0x401E0003), 0);
  SendMessageW(hwnd, WM_SYSCHAR, 'f', 0x20210001);
  // Left of and above the window: the point is signed.
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-5, -7));
  // The button is in the WPARAM's high word and the key flags in its low word, hence "0 2" in the
  // log.
  SendMessageW(hwnd, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(3, 4));
  EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, -WHEEL_DELTA), MAKELPARAM(300, 200)), TRUE);
  EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
  SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
  SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
  // Without a capture to release, WM_CANCELMODE would bring no "capturechanged none", and the list
  // below would not match.
  SetCapture(hwnd);
  SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0), 4);
  // Constants appear as numbers: MK_LBUTTON | MK_SHIFT is 1 | 4 = 5, MK_CONTROL is 8, HTCLIENT is
  // 1, WM_MOUSEMOVE is 512 and WM_LBUTTONDOWN is 513.
  const std::vector<std::string> expected = {
      "keydown 65 3 16414",    "syschar 102 1 8225",      "lbuttondown 5 -5,-7", "xbuttonup 0 2 3,4",
      "wheel 8 -120 300,200",  "setcursor self 1 512",    "mouseactivate 1 513", "contextmenu self -1,-1",
      "mouseleave",            "cancelmode",              "capturechanged none", "getdlgcode",
  };
  EXPECT_EQ(wnd.calls, expected);
}
