// Tips on the screen (offscreen platform), with the delays shortened: a
// CToolTipCtrl that a dialog's pre-translation relays the mouse to (as the
// program's form views do: the window under the pointer, its client point)
// shows the tip of the control under the pointer (a text, a string resource,
// a text its window answers through TTN_NEEDTEXT) as a top-level tip window
// below the pointer, moves on to the next control's, hides on a click, after
// its autopop delay and over no tool; a window with the framework's tips
// (EnableToolTips) shows the text of the tool its OnToolHitTest answers no
// sooner than the initial delay, and hides it on a click, over no tool,
// when the pointer moves to another window and when it leaves every window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "ui/AfxCmn.h"
#include "ui/AfxDialog.h"
#include "ui/Mouse.h"
#include "user/GuiHost.h"
#include "win32/Afx.h"
#include "win32/Sync.h"

using uiqttest::GuiProcess;

namespace {

constexpr UINT kToolTipsOkText = 7101;
constexpr int kToolTipsQtPress = 2, kToolTipsQtRelease = 3, kToolTipsQtMove = 5;

void ToolTipsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void ToolTipsMouse(HWND hwnd, int type, POINT screen) {
  plat::ui::MouseEventForTesting mouse;
  mouse.type = type;
  mouse.button = type == kToolTipsQtMove ? 0 : 1;
  mouse.buttons = type == kToolTipsQtPress ? 1 : 0;
  mouse.screen = screen;
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, mouse));
  ToolTipsPump();
}

// The middle of a window on the screen.
POINT ToolTipsCentre(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::u16string ToolTipsText(HWND hwnd) {
  WCHAR text[256] = {};
  ::SendMessageW(hwnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return text;
}

// The tip window shows that text (and its widget shows).
bool ToolTipsShowing(HWND tip, const std::u16string& text) {
  return testsupport::Eventually([&] {
    ToolTipsPump();
    return ::IsWindowVisible(tip) && ToolTipsText(tip) == text && plat::ui::WidgetOfWindowForTesting(tip).visible;
  });
}

bool ToolTipsHidden(HWND tip) {
  return testsupport::Eventually([&] {
    ToolTipsPump();
    return !::IsWindowVisible(tip) && !plat::ui::WidgetOfWindowForTesting(tip).visible;
  });
}

// The options dialog with a tip for three of its controls; its
// pre-translation relays every mouse move as the window under the pointer
// hears it, and the buttons as they come.
class ToolTipsDialog : public CDialog {
 public:
  explicit ToolTipsDialog(CWnd* owner) : CDialog(IDD_TEST_OPTIONS, owner) {}
  CToolTipCtrl tip;
  int asked = 0;

  BOOL OnInitDialog() override {
    const BOOL focus = CDialog::OnInitDialog();
    tip.Create(this, TTS_ALWAYSTIP);
    tip.SetMaxTipWidth(300);
    tip.SetDelayTime(TTDT_INITIAL, 40);
    tip.SetDelayTime(TTDT_RESHOW, 20);
    tip.AddTool(GetDlgItem(IDC_TEST_KEEP), u"Keeps a copy of the file");
    tip.AddTool(GetDlgItem(IDOK), kToolTipsOkText);
    tip.AddTool(GetDlgItem(IDCANCEL));
    tip.Activate(TRUE);
    return focus;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (tip.GetSafeHwnd() && pMsg->message == WM_MOUSEMOVE) {
      POINT screen{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
      ::ClientToScreen(pMsg->hwnd, &screen);
      MSG relayed = *pMsg;
      relayed.hwnd = reinterpret_cast<HWND>(tip.SendMessage(TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&screen)));
      POINT at = screen;
      ::ScreenToClient(relayed.hwnd, &at);
      relayed.lParam = MAKELPARAM(at.x, at.y);
      tip.SendMessage(TTM_ACTIVATE, TRUE, 0);
      tip.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    } else if (tip.GetSafeHwnd() && pMsg->message >= WM_LBUTTONDOWN && pMsg->message <= WM_MBUTTONDBLCLK) {
      tip.RelayEvent(pMsg);
    }
    return CDialog::PreTranslateMessage(pMsg);
  }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code == TTN_NEEDTEXT && info->hdr.idFrom == reinterpret_cast<UINT_PTR>(GetDlgItem(IDCANCEL)->m_hWnd)) {
      ++asked;
      const std::u16string text = u"Closes without saving";
      text.copy(info->szText, text.size());
      *pResult = 0;
      return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }
};

}  // namespace

TEST_F(GuiProcess, AToolTipControlRelayedFromADialogShowsTheTipOfTheControlUnderThePointer) {
  if (!StartGuiProcess()) return;
  CWinApp app;
  dialogtest::RegisterDialogTestControls();
  plat::RegisterStringResource(AfxGetResourceHandle(), kToolTipsOkText, u"Saves the options");
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 600, 400),
                             nullptr, 0));
  ToolTipsDialog dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_TEST_OPTIONS, &owner));
  dialog.ShowWindow(SW_SHOW);
  const HWND tip = dialog.tip.GetSafeHwnd();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(dialog.tip.GetToolCount(), 3);
  const HWND keep = ::GetDlgItem(dialog.m_hWnd, IDC_TEST_KEEP);
  const HWND ok = ::GetDlgItem(dialog.m_hWnd, IDOK);
  const HWND cancel = ::GetDlgItem(dialog.m_hWnd, IDCANCEL);

  // Resting on a control shows its text below the pointer, in a top-level
  // tip window of its own on top of the others.
  const POINT onKeep = ToolTipsCentre(keep);
  ToolTipsMouse(keep, kToolTipsQtMove, onKeep);
  ASSERT_TRUE(ToolTipsShowing(tip, u"Keeps a copy of the file"));
  const plat::ui::WidgetStateForTesting shown = plat::ui::WidgetOfWindowForTesting(tip);
  EXPECT_TRUE(shown.isWindow);
  EXPECT_TRUE(shown.frameless);
  EXPECT_TRUE(shown.staysOnTop);
  EXPECT_EQ(shown.geometry.left, onKeep.x);
  EXPECT_EQ(shown.geometry.top, onKeep.y + 20);
  EXPECT_GT(shown.geometry.right - shown.geometry.left, 20);
  // The active window stays the dialog's: a tip never takes the activation.
  EXPECT_NE(::GetActiveWindow(), tip);

  // The next control's tip follows: a string resource, then the text the
  // dialog answers when asked.
  ToolTipsMouse(ok, kToolTipsQtMove, ToolTipsCentre(ok));
  EXPECT_TRUE(ToolTipsShowing(tip, u"Saves the options"));
  ToolTipsMouse(cancel, kToolTipsQtMove, ToolTipsCentre(cancel));
  EXPECT_TRUE(ToolTipsShowing(tip, u"Closes without saving"));
  EXPECT_GE(dialog.asked, 1);

  // A click hides it; the pointer over no tool leaves it hidden.
  ToolTipsMouse(cancel, kToolTipsQtPress, ToolTipsCentre(cancel));
  EXPECT_TRUE(ToolTipsHidden(tip));
  ToolTipsMouse(cancel, kToolTipsQtRelease, ToolTipsCentre(cancel));

  // Back on a control, its tip shows again and hides by itself after the
  // autopop delay.
  dialog.tip.SetDelayTime(TTDT_AUTOPOP, 150);
  ToolTipsMouse(keep, kToolTipsQtMove, onKeep);
  EXPECT_TRUE(ToolTipsShowing(tip, u"Keeps a copy of the file"));
  EXPECT_TRUE(ToolTipsHidden(tip));

  // A move over the dialog where no control has a tip hides a shown tip.
  dialog.tip.SetDelayTime(TTDT_AUTOPOP, 30000);
  ToolTipsMouse(ok, kToolTipsQtMove, ToolTipsCentre(ok));
  ASSERT_TRUE(ToolTipsShowing(tip, u"Saves the options"));
  RECT d{};
  dialog.GetWindowRect(&d);
  ToolTipsMouse(dialog.m_hWnd, kToolTipsQtMove, POINT{d.right - 3, d.top + 3});
  EXPECT_TRUE(ToolTipsHidden(tip));
  dialog.DestroyWindow();
}

namespace {

// A window with the framework's tips: two tools, one with a text of its own
// and one whose text it answers when asked.
class ToolTipsHitWindow : public CWnd {
 public:
  static constexpr RECT kFirst{10, 10, 110, 40};
  static constexpr RECT kSecond{10, 60, 110, 90};

  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
    for (const RECT& r : {kFirst, kSecond}) {
      if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
      const bool first = r.top == kFirst.top;
      pTI->hwnd = m_hWnd;
      pTI->uId = first ? 1 : 2;
      pTI->rect = r;
      if (first) {
        const std::u16string text = u"The first tool";
        auto* copy = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
        text.copy(copy, text.size());
        copy[text.size()] = 0;
        pTI->lpszText = copy;
      } else {
        pTI->lpszText = LPSTR_TEXTCALLBACK;
      }
      return first ? 1 : 2;
    }
    return -1;
  }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code != TTN_NEEDTEXT || info->hdr.idFrom != 2) return CWnd::OnNotify(wParam, lParam, pResult);
    const std::u16string text = u"The second tool";
    text.copy(info->szText, text.size());
    *pResult = 0;
    return TRUE;
  }
};

// The tip window a top-level window owns (the pointer passes through it).
HWND ToolTipsOwnedTip(HWND owner) {
  for (HWND w = ::GetWindow(owner, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::GetWindow(w, GW_OWNER) == owner && (::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) return w;
  return nullptr;
}

}  // namespace

TEST_F(GuiProcess, TheFrameworksTipShowsTheHitToolsTextAfterTheInitialDelayAndHidesOnAClickNoToolOrLeaving) {
  if (!StartGuiProcess()) return;
  ToolTipsHitWindow window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"Tools", WS_OVERLAPPED | WS_VISIBLE, CRect(50, 50, 350, 250), nullptr, 0));
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"Other", WS_OVERLAPPED | WS_VISIBLE, CRect(400, 50, 600, 250), nullptr, 0));
  EXPECT_FALSE(window.EnableToolTips(TRUE));
  EXPECT_TRUE(window.m_bToolTipsEnabled);
  const auto at = [&](LONG x, LONG y) {
    POINT p{x, y};
    window.ClientToScreen(&p);
    return p;
  };

  // The first move makes the thread's tip control, owned by the window,
  // with Windows' delays; the test shortens the initial one.
  const POINT onFirst = at(30, 20);
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, onFirst);
  const HWND tip = ToolTipsOwnedTip(window.m_hWnd);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 5000);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 100);
  ::SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 150);
  ::SendMessageW(tip, TTM_SETDELAYTIME, TTDT_RESHOW, 150);
  const POINT onFirstAgain = at(40, 25);
  const DWORD moved = GetTickCount();
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, onFirstAgain);
  ASSERT_TRUE(ToolTipsShowing(tip, u"The first tool"));
  EXPECT_GE(GetTickCount() - moved, 150u);
  RECT shown{};
  ::GetWindowRect(tip, &shown);
  EXPECT_EQ(shown.left, onFirstAgain.x);
  EXPECT_EQ(shown.top, onFirstAgain.y + 20);

  // A click hides it.
  ToolTipsMouse(window.m_hWnd, kToolTipsQtPress, onFirstAgain);
  EXPECT_TRUE(ToolTipsHidden(tip));
  ToolTipsMouse(window.m_hWnd, kToolTipsQtRelease, onFirstAgain);

  // The second tool's text is asked of the window.
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, at(30, 70));
  EXPECT_TRUE(ToolTipsShowing(tip, u"The second tool"));
  // Over no tool the tip hides.
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, at(200, 150));
  EXPECT_TRUE(ToolTipsHidden(tip));

  // Leaving for another window hides it, and so does leaving every window
  // of the program, which no move tells.
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, at(30, 75));
  ASSERT_TRUE(ToolTipsShowing(tip, u"The second tool"));
  plat::ui::SendLeaveEventForTesting(window.m_hWnd);
  ToolTipsMouse(other.m_hWnd, kToolTipsQtMove, ToolTipsCentre(other.m_hWnd));
  EXPECT_TRUE(ToolTipsHidden(tip));
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, at(30, 80));
  ASSERT_TRUE(ToolTipsShowing(tip, u"The second tool"));
  ASSERT_TRUE(plat::ui::SendLeaveEventForTesting(window.m_hWnd));
  EXPECT_TRUE(ToolTipsHidden(tip));

  // Tips switched off: no tool, nothing shows.
  EXPECT_TRUE(window.EnableToolTips(FALSE));
  ToolTipsMouse(window.m_hWnd, kToolTipsQtMove, onFirst);
  EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}
