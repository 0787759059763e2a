// CWnd's helpers of dialogs, headless: the items by control id (their
// text, their text as numbers both ways, the check state through BM_
// messages of a small check-button class of the test's own), the temporary
// CWnds of FromHandle freed at the idle of the thread's loop, messages to
// descendants, parents, owners and the top-level parent, style changes,
// centring, screen and client coordinates, and the layout of control bars.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"
#include "win32/WinThread.h"

namespace {

// A button that keeps its check state, as the standard check box answers it.
LRESULT CALLBACK WndHelpersCheckProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state is kept in the window's own user data, so each button has its own and no table is
  // needed. The slot of a new window holds 0, which equals BST_UNCHECKED, so a button never set
  // reads as unchecked.
  if (message == BM_SETCHECK) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
    return 0;
  }
  if (message == BM_GETCHECK) return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A child of the control id whose class has the procedure (one class per
// procedure, for the process).
HWND WndHelpersChild(HWND parent, int id, WNDPROC proc = DefWindowProcW) {
  // A registered class stays for the life of the process, so the list must outlive the call:
  // registering the same name twice would fail. Names are numbered by the list's size, so the
  // first procedure gets the ending 0 and the next one 1.
  static std::vector<std::pair<WNDPROC, std::u16string>> classes;
  std::u16string name;
  for (const auto& [known, className] : classes)
    if (known == proc) name = className;
  if (name.empty()) {
    const std::string digits = std::to_string(classes.size());
    name = u"OrvWndHelpersChild" + std::u16string(digits.begin(), digits.end());
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name.c_str();
    // The pair is recorded only after registering succeeds; after a failure the next call tries
    // the same number again.
    if (!RegisterClassW(&wc)) return nullptr;
    classes.emplace_back(proc, name);
  }
  // For a WS_CHILD window the menu argument carries the control id, which is how GetDlgItem finds
  // the child later. The int is widened to pointer size before the cast.
  return CreateWindowExW(0, name.c_str(), u"", WS_CHILD, 0, 0, 10, 10, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// A window of the standard class that is a CWnd's own.
struct WndHelpersOwn : CWnd {
  std::vector<std::string> heard;
  // Without a parent this makes a top-level window with no style bits, which the tests use as
  // their dialog or frame. The object must stay alive as long as its window, since messages come
  // through its WindowProc.
  bool Make(CWnd* parent, int id, const CRect& rect) {
    return CreateEx(0, nullptr, u"", parent ? WS_CHILD : 0, rect, parent, static_cast<UINT>(id)) != FALSE;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only the tests' own message is logged, so messages of creating, sizing and destroying leave
    // no trace in the log. Everything still goes on to the base class.
    if (message == WM_USER + 5) heard.push_back("own " + std::to_string(GetDlgCtrlID()));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Windows of the plain procedure have no object to log into, so they share this list; a test
// clears it before each send.
std::vector<std::string> g_wndHelpersPlainHeard;
LRESULT CALLBACK WndHelpersPlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 5)
    g_wndHelpersPlainHeard.push_back("plain " + std::to_string(GetWindowLongPtrW(hwnd, GWLP_ID)));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// One edit control with the id 7 serves every step, so each step starts from the text the one
// before it left.
TEST(WndDialogHelpers, ItemTextAndNumbersGoThroughTheItemsMessages) {
  WndHelpersOwn dialog;
  ASSERT_TRUE(dialog.Make(nullptr, 0, CRect(0, 0, 200, 100)));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD, CRect(0, 0, 50, 20), &dialog, 7));

  dialog.SetDlgItemTextW(7, u"Hello");
  CString text;
  EXPECT_EQ(dialog.GetDlgItemTextW(7, text), 5);
  EXPECT_EQ(text, CString(u"Hello"));
  // Filled with x so that the terminator has to come from the call: three of the four places take
  // "Hel" and the last one the NUL.
  char16_t shortBuffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(dialog.GetDlgItemTextW(7, shortBuffer, 4), 3);  // the NUL counts
  EXPECT_EQ(std::u16string(shortBuffer), u"Hel");
  EXPECT_EQ(dialog.GetDlgItem(7), &edit);

  // The rows stand on both sides of each limit: 2147483647 and -2147483648 are read as signed and
  // 2147483648 is not, while unsigned reading goes up to 4294967295. Blanks around the digits are
  // allowed, between them not. A refused text gives 0, so only the flag tells it from a real zero.
  const struct {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } numbers[] = {
      {u"42", TRUE, 42, TRUE},
      {u"  -17  ", TRUE, static_cast<UINT>(-17), TRUE},
      {u"2147483647", TRUE, 2147483647u, TRUE},
      {u"-2147483648", TRUE, 0x80000000u, TRUE},
      {u"2147483648", TRUE, 0, FALSE},
      {u"2147483648", FALSE, 2147483648u, TRUE},
      {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},
      {u"-5", FALSE, 0, FALSE},
      {u"12a", TRUE, 0, FALSE},
      {u"1 2", TRUE, 0, FALSE},
      {u"", TRUE, 0, FALSE},
      {u"-", TRUE, 0, FALSE},
      {u"99999999999999999999", FALSE, 0, FALSE},
  };
  for (const auto& n : numbers) {
    dialog.SetDlgItemTextW(7, n.text);
    // 2 is neither TRUE nor FALSE, so a flag the call leaves unwritten fails in every row.
    BOOL translated = 2;
    EXPECT_EQ(dialog.GetDlgItemInt(7, &translated, n.isSigned), n.value) << plat::ToUtf8(n.text);
    EXPECT_EQ(translated, n.translated) << plat::ToUtf8(n.text) << (n.isSigned ? " signed" : " unsigned");
  }

  // The same bits are written in two ways: as unsigned, -5 is 4294967296 - 5 = 4294967291.
  const struct {
    UINT value;
    BOOL isSigned;
    const char16_t* text;
  } written[] = {{static_cast<UINT>(-5), TRUE, u"-5"}, {static_cast<UINT>(-5), FALSE, u"4294967291"}, {0, TRUE, u"0"}};
  for (const auto& w : written) {
    dialog.SetDlgItemInt(7, w.value, w.isSigned);
    dialog.GetDlgItemTextW(7, text);
    EXPECT_EQ(text, CString(w.text)) << w.value;
  }

  // No such item: nothing is read or written, nothing translated.
  EXPECT_EQ(dialog.GetDlgItem(8), nullptr);
  // The string still holds "0" from the last row above, so finding it empty shows that the call
  // clears it for a missing item.
  EXPECT_EQ(dialog.GetDlgItemTextW(8, text), 0);
  EXPECT_TRUE(text.IsEmpty());
  BOOL translated = TRUE;
  EXPECT_EQ(dialog.GetDlgItemInt(8, &translated), 0u);
  EXPECT_FALSE(translated);
  EXPECT_FALSE(SetDlgItemTextW(dialog, 8, u"x"));
  EXPECT_EQ(dialog.SendDlgItemMessageW(8, WM_GETTEXTLENGTH), 0);
  EXPECT_EQ(dialog.SendDlgItemMessageW(7, WM_GETTEXTLENGTH), 1);  // "0"
  dialog.DestroyWindow();
}

TEST(WndDialogHelpers, ButtonsAreCheckedThroughTheirBmMessagesAndRadioRangesHaveOneChecked) {
  WndHelpersOwn dialog;
  ASSERT_TRUE(dialog.Make(nullptr, 0, CRect(0, 0, 200, 100)));
  // 10 to 12 make up the radio range; 20 lies outside it and must keep its check through every
  // step.
  for (int id : {10, 11, 12, 20}) ASSERT_TRUE(WndHelpersChild(dialog, id, WndHelpersCheckProc));

  dialog.CheckDlgButton(20, BST_CHECKED);
  // The third state on 12 gives the first radio step something other than a plain check to clear.
  dialog.CheckDlgButton(12, BST_INDETERMINATE);
  EXPECT_EQ(dialog.IsDlgButtonChecked(12), static_cast<UINT>(BST_INDETERMINATE));
  const struct {
    int check;
    std::vector<UINT> expected;  // 10, 11, 12, 20
  } steps[] = {
      {11, {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {10, {BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}},
      {12, {BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED}},
  };
  // The steps build on each other: checking 10 must also uncheck the 11 that the step before had
  // checked.
  for (const auto& step : steps) {
    dialog.CheckRadioButton(10, 12, step.check);
    std::vector<UINT> states;
    for (int id : {10, 11, 12, 20}) states.push_back(dialog.IsDlgButtonChecked(id));
    EXPECT_EQ(states, step.expected) << "checking " << step.check;
  }
  // The one to check missing: nothing changes.
  EXPECT_FALSE(CheckRadioButton(dialog, 10, 13, 13));
  // 12 is still checked from the last step, so the refused call did not clear the range before
  // finding out that 13 is missing.
  EXPECT_EQ(dialog.IsDlgButtonChecked(12), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(dialog.IsDlgButtonChecked(99), static_cast<UINT>(BST_UNCHECKED));
  dialog.DestroyWindow();
}

TEST(WndDialogHelpers, AWindowWithoutItsOwnCWndGetsATemporaryOneUntilTheLoopIsIdle) {
  // The map outlives a single test, so it is emptied first; the exact sizes expected below depend
  // on that.
  CWnd::DeleteTempMap();
  WndHelpersOwn dialog;
  ASSERT_TRUE(dialog.Make(nullptr, 0, CRect(0, 0, 200, 100)));
  WndHelpersOwn own;
  ASSERT_TRUE(own.Make(&dialog, 1, CRect(0, 0, 10, 10)));
  HWND plain = WndHelpersChild(dialog, 2);
  ASSERT_TRUE(plain);

  // A window with a CWnd of its own is answered with that object, and the map stays empty.
  EXPECT_EQ(dialog.GetDlgItem(1), &own);
  EXPECT_EQ(CWnd::TempMapSizeForTesting(), 0u);
  // This pointer is good only until the map is emptied. After Run below the test goes by the
  // window handle and does not touch it again.
  CWnd* temporary = dialog.GetDlgItem(2);
  ASSERT_TRUE(temporary);
  EXPECT_EQ(temporary->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(plain), temporary);  // one per window
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(temporary->GetDlgCtrlID(), 2);
  EXPECT_EQ(CWnd::TempMapSizeForTesting(), 1u);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x4321)), nullptr);

  // The thread's loop frees them when it is idle; the windows stay.
  struct IdleOnce : CWinThread {
    // Starts at a size the map cannot have here, so the 0 expected later proves that OnIdle ran.
    size_t left = 99;
    BOOL OnIdle(LONG count) override {
      // The base class's idle work comes first, so the size read next is the one after it: 1
      // before Run, 0 here.
      CWinThread::OnIdle(count);
      left = CWnd::TempMapSizeForTesting();
      // Nothing else is posted to this thread's queue, so without the quit message Run would go on
      // waiting. Its 3 is what Run returns.
      PostQuitMessage(3);
      return FALSE;
    }
  } thread;
  EXPECT_EQ(thread.Run(), 3);
  EXPECT_EQ(thread.left, 0u);
  EXPECT_TRUE(IsWindow(plain));
  // The earlier temporary is gone, so this call makes a new one, which is then freed by hand.
  EXPECT_EQ(CWnd::FromHandle(plain)->m_hWnd, plain);
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(plain));
  dialog.DestroyWindow();
}

TEST(WndDialogHelpers, MessagesToDescendantsReachEveryLevelOrOnlyTheChildrenOrOnlyOwnCWnds) {
  WndHelpersOwn dialog;
  // The tree built here: the dialog holds 1 and 2, and 1 holds 3 and 4. The odd ids have a CWnd of
  // their own, the even ones only a window procedure.
  ASSERT_TRUE(dialog.Make(nullptr, 0, CRect(0, 0, 200, 100)));
  WndHelpersOwn own1, own3;
  ASSERT_TRUE(own1.Make(&dialog, 1, CRect(0, 0, 50, 50)));
  ASSERT_TRUE(WndHelpersChild(dialog, 2, WndHelpersPlainProc));
  ASSERT_TRUE(own3.Make(&own1, 3, CRect(0, 0, 10, 10)));
  ASSERT_TRUE(WndHelpersChild(own1, 4, WndHelpersPlainProc));
  const struct {
    BOOL deep, onlyPerm;
    // A set, because the order in which the windows hear the message is not part of the
    // expectation.
    std::set<std::string> expected;
  } cases[] = {
      {TRUE, FALSE, {"own 1", "plain 2", "own 3", "plain 4"}},
      {FALSE, FALSE, {"own 1", "plain 2"}},
      {TRUE, TRUE, {"own 1", "own 3"}},
      {FALSE, TRUE, {"own 1"}},
  };
  for (const auto& c : cases) {
    own1.heard.clear();
    own3.heard.clear();
    g_wndHelpersPlainHeard.clear();
    dialog.SendMessageToDescendants(WM_USER + 5, 0, 0, c.deep, c.onlyPerm);
    std::set<std::string> heard(g_wndHelpersPlainHeard.begin(), g_wndHelpersPlainHeard.end());
    heard.insert(own1.heard.begin(), own1.heard.end());
    heard.insert(own3.heard.begin(), own3.heard.end());
    EXPECT_EQ(heard, c.expected) << "deep " << c.deep << " only own " << c.onlyPerm;
    // The sender is not its own descendant, so it hears nothing in any case.
    EXPECT_TRUE(dialog.heard.empty());
  }
  dialog.DestroyWindow();
}

TEST(WndDialogHelpers, TheTopLevelParentFollowsParentsAndOwnersAndTheOwnerFallsBackToTheParent) {
  WndHelpersOwn frame, popup, other;
  ASSERT_TRUE(frame.Make(nullptr, 0, CRect(0, 0, 300, 200)));
  ASSERT_TRUE(other.Make(nullptr, 0, CRect(0, 0, 30, 20)));
  // A top-level window owned by the frame, a child in it and a grandchild.
  ASSERT_TRUE(popup.CreateEx(0, nullptr, u"", WS_POPUP, CRect(10, 10, 110, 60), &frame, 0));
  WndHelpersOwn child, grandchild;
  ASSERT_TRUE(child.Make(&popup, 5, CRect(0, 0, 50, 20)));
  ASSERT_TRUE(grandchild.Make(&child, 6, CRect(0, 0, 5, 5)));

  // The way up changes its kind of link: grandchild to child to popup by parent, then popup to
  // frame by owner.
  EXPECT_EQ(grandchild.GetTopLevelParent(), &frame);
  EXPECT_EQ(popup.GetTopLevelParent(), &frame);
  EXPECT_EQ(frame.GetTopLevelParent(), &frame);
  // No owner has been set yet, so the parent answers; setting null further down brings this
  // fallback back.
  EXPECT_EQ(grandchild.GetOwner(), &child);
  grandchild.SetOwner(&other);
  EXPECT_EQ(grandchild.GetOwner(), &other);
  EXPECT_EQ(grandchild.GetParent(), &child);  // the window's parent is not changed
  grandchild.SetOwner(nullptr);
  EXPECT_EQ(grandchild.GetOwner(), &child);
  popup.DestroyWindow();
  other.DestroyWindow();
  frame.DestroyWindow();
}

TEST(WndDialogHelpers, StyleChangesSayWhetherABitChanged) {
  WndHelpersOwn wnd;
  ASSERT_TRUE(wnd.CreateEx(WS_EX_TOOLWINDOW, nullptr, u"", WS_POPUP | WS_THICKFRAME, CRect(0, 0, 20, 20), nullptr, 0));
  // All rows run on one window, each starting from the bits the row before left. In the fourth,
  // WS_CLIPCHILDREN is both removed and added and so stays on; the change reported comes from
  // WS_CLIPSIBLINGS alone.
  const struct {
    bool extended;
    DWORD remove, add;
    BOOL changed;
    DWORD after;
  } cases[] = {
      {false, WS_THICKFRAME, WS_CLIPCHILDREN, TRUE, WS_POPUP | WS_CLIPCHILDREN},
      {false, 0, WS_CLIPCHILDREN, FALSE, WS_POPUP | WS_CLIPCHILDREN},
      {false, WS_THICKFRAME, 0, FALSE, WS_POPUP | WS_CLIPCHILDREN},
      {false, WS_CLIPCHILDREN, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, TRUE, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS},
      {true, WS_EX_TOOLWINDOW, WS_EX_TOPMOST, TRUE, WS_EX_TOPMOST},
      {true, WS_EX_TOOLWINDOW, 0, FALSE, WS_EX_TOPMOST},
  };
  for (const auto& c : cases) {
    const BOOL changed = c.extended ? wnd.ModifyStyleEx(c.remove, c.add, SWP_FRAMECHANGED) : wnd.ModifyStyle(c.remove, c.add);
    EXPECT_EQ(changed, c.changed) << std::hex << c.remove << " " << c.add;
    EXPECT_EQ((c.extended ? wnd.GetExStyle() : wnd.GetStyle()) & ~static_cast<DWORD>(WS_VISIBLE), c.after)
        << std::hex << c.remove << " " << c.add;
  }
  wnd.DestroyWindow();
}

TEST(WndDialogHelpers, CentringInTheParentOverTheOwnerOrOnTheMonitorStaysInsideTheWorkArea) {
  // The second monitor begins at x = 1920, so the point 2000, 100 lies on it. Its work area is
  // asked for instead of written down, and the expected places are worked out from the answer.
  plat::ui::SetMonitorsForTesting("1920x1080+0+0;1280x1024+1920+0");
  MONITORINFO second{};
  second.cbSize = sizeof(second);
  const RECT inSecond{2000, 100, 2010, 110};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&inSecond, MONITOR_DEFAULTTONEAREST), &second));
  const CRect work(second.rcWork);

  WndHelpersOwn owner, parent;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(2000, 100, 2400, 400), nullptr, 0));
  ASSERT_TRUE(parent.Make(nullptr, 0, CRect(100, 100, 500, 400)));
  const struct {
    const char* what;
    CWnd* parent;
    DWORD style;
    CRect start;
    CWnd* alternate;
    // In the parent's client coordinates for a child, in screen coordinates otherwise. For
    // "owned": 2000 + (400 - 200) / 2 = 2100 and 100 + (300 - 100) / 2 = 200. For "large child",
    // (400 - 500) / 2 = -50 is brought up to 0.
    CPoint expected;
  } cases[] = {
      // A child: its parent's client area (400 x 300).
      {"child", &parent, WS_CHILD, CRect(0, 0, 100, 50), nullptr, CPoint(150, 125)},
      // A child larger than its parent keeps to the parent's top left.
      {"large child", &parent, WS_CHILD, CRect(0, 0, 500, 50), nullptr, CPoint(0, 125)},
      // Owned: over the owner (400 x 300 at 2000, 100), or over another window given.
      {"owned", &owner, WS_POPUP, CRect(0, 0, 200, 100), nullptr, CPoint(2100, 200)},
      {"alternate", nullptr, WS_POPUP, CRect(0, 0, 200, 100), &owner, CPoint(2100, 200)},
      // Unowned: its monitor's work area.
      {"unowned", nullptr, WS_POPUP, CRect(1950, 10, 2150, 110), nullptr,
       CPoint(work.left + (work.Width() - 200) / 2, work.top + (work.Height() - 100) / 2)},
  };
  for (const auto& c : cases) {
    WndHelpersOwn wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", c.style, c.start, c.parent, 9)) << c.what;
    wnd.CenterWindow(c.alternate);
    CRect at;
    wnd.GetWindowRect(&at);
    if (c.style & WS_CHILD) parent.ScreenToClient(&at);
    EXPECT_EQ(at.TopLeft(), c.expected) << c.what;
    EXPECT_EQ(at.Size(), c.start.Size()) << c.what;
    wnd.DestroyWindow();
  }
  // An owner near the monitor's edge: the window is kept inside the work area.
  owner.MoveWindow(work.right - 100, work.bottom - 50, 100, 50);
  WndHelpersOwn edge;
  ASSERT_TRUE(edge.CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 300, 200), &owner, 0));
  edge.CenterWindow();
  CRect at;
  edge.GetWindowRect(&at);
  EXPECT_EQ(at, CRect(work.right - 300, work.bottom - 200, work.right, work.bottom));
  edge.DestroyWindow();
  owner.DestroyWindow();
  parent.DestroyWindow();
  plat::ui::SetMonitorsForTesting(nullptr);
}

TEST(WndDialogHelpers, PointsAndRectanglesBetweenScreenAndClient) {
  WndHelpersOwn parent, child;
  ASSERT_TRUE(parent.Make(nullptr, 0, CRect(100, 50, 400, 250)));
  ASSERT_TRUE(child.Make(&parent, 1, CRect(10, 20, 60, 70)));
  // The child's client origin on the screen is its place plus the parent's: 100 + 10 and 50 + 20,
  // which gives 110, 70. These windows have no border, so the client area starts at the window's
  // corner.
  CRect rect(0, 0, 50, 50);
  child.ClientToScreen(&rect);
  EXPECT_EQ(rect, CRect(110, 70, 160, 120));
  parent.ScreenToClient(&rect);
  EXPECT_EQ(rect, CRect(10, 20, 60, 70));
  CPoint point(5, 6);
  child.ClientToScreen(&point);
  EXPECT_EQ(point, CPoint(115, 76));
  child.ScreenToClient(&point);
  EXPECT_EQ(point, CPoint(5, 6));
  parent.DestroyWindow();
}

namespace {

// A bar that takes a strip of the given height at the top or the bottom.
class WndHelpersBar : public CWnd {
 public:
  int height = 0;
  bool bottom = false;
  // Counts the layout requests, those that only ask included.
  int asked = 0;

 protected:
  // The layout structure belongs to the sender and is passed from bar to bar: each cuts its strip
  // off the rectangle, and what remains is for the next bar and at last the pane.
  LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
    ++asked;
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // The copy is taken before the shared rectangle shrinks, so the strip keeps the full width and
    // only one of its edges has to move.
    CRect strip(layout->rect);
    if (bottom) {
      strip.top = strip.bottom - height;
      layout->rect.bottom -= height;
    } else {
      strip.bottom = strip.top + height;
      layout->rect.top += height;
    }
    layout->sizeTotal.cy += height;
    // The bar hands its place to the layout instead of moving its window itself; that way a
    // request that only asks can leave it where it is.
    AfxRepositionWindow(layout, m_hWnd, &strip);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// GetWindowRect answers in screen coordinates, so the rectangle is turned into the parent's client
// coordinates, in which the expected places are written.
CRect WndHelpersPlace(CWnd& wnd, CWnd& parent) {
  CRect rect;
  wnd.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

}  // namespace

// OnSizeParent is not virtual; this map entry is what leads WM_SIZEPARENT to it.
BEGIN_MESSAGE_MAP(WndHelpersBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

TEST(WndDialogHelpers, ControlBarsTakeTheirStripsAndThePaneWhatIsLeft) {
  WndHelpersOwn frame;
  ASSERT_TRUE(frame.Make(nullptr, 0, CRect(0, 0, 300, 200)));
  WndHelpersBar top, bottom;
  top.height = 20;
  bottom.height = 15;
  bottom.bottom = true;
  ASSERT_TRUE(top.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 1, 1), &frame, AFX_IDW_CONTROLBAR_FIRST));
  ASSERT_TRUE(bottom.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 1, 1), &frame, AFX_IDW_CONTROLBAR_FIRST + 1));
  WndHelpersOwn pane, outside;
  ASSERT_TRUE(pane.Make(&frame, AFX_IDW_PANE_FIRST, CRect(0, 0, 1, 1)));
  // A child outside the range is no bar.
  ASSERT_TRUE(outside.Make(&frame, 100, CRect(1, 2, 3, 4)));

  // Asking moves nothing.
  CRect left(-1, -1, -1, -1);
  // With reposQuery the rectangle is an output: 200 high, less 20 at the top and 15 at the bottom,
  // leaves 20 to 185.
  frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, reposQuery, &left);
  EXPECT_EQ(left, CRect(0, 20, 300, 185));
  EXPECT_EQ(WndHelpersPlace(top, frame), CRect(0, 0, 1, 1));
  EXPECT_EQ(WndHelpersPlace(pane, frame), CRect(0, 0, 1, 1));
  EXPECT_EQ(top.asked, 1);

  frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  EXPECT_EQ(WndHelpersPlace(top, frame), CRect(0, 0, 300, 20));
  EXPECT_EQ(WndHelpersPlace(bottom, frame), CRect(0, 185, 300, 200));
  EXPECT_EQ(WndHelpersPlace(pane, frame), CRect(0, 20, 300, 185));
  EXPECT_EQ(WndHelpersPlace(outside, frame), CRect(1, 2, 3, 4));

  // Margins taken off the pane, and a client rectangle given.
  CRect margins(5, 6, 7, 8);
  // Each margin comes off its own side of 0, 20, 300, 185: 0 + 5, 20 + 6, 300 - 7 and 185 - 8.
  frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, reposExtra, &margins);
  EXPECT_EQ(WndHelpersPlace(pane, frame), CRect(5, 26, 293, 177));
  const CRect client(10, 10, 210, 110);
  // The range now covers every id, but a child that does not answer WM_SIZEPARENT takes no strip.
  // The pane gets 10 + 20 = 30 to 110 - 15 = 95 of the rectangle given.
  frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault, nullptr, &client);
  EXPECT_EQ(WndHelpersPlace(top, frame), CRect(10, 10, 210, 30));
  EXPECT_EQ(WndHelpersPlace(pane, frame), CRect(10, 30, 210, 95));
  frame.DestroyWindow();
}
