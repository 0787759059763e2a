// Pre-translation and the toolkit's own controls, on the offscreen platform:
// a frame (a CWnd) whose PreTranslateMessage eats Ctrl+K holds a child
// window that hosts a Qt line edit, subclassed by a CWnd of its own. Keys
// typed into the line edit come as the child's messages through the pump:
// the child's pre-translation, then the frame's, then the child's procedure,
// and only the default procedure hands the key to the line edit; the eaten
// Ctrl+K never reaches it, the other keys type into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;
using plat::ui::KeyEventForTesting;

namespace {

std::vector<std::string> g_controlInputLog;

std::string ControlInputEntry(const char* who, UINT message, WPARAM wParam) {
  const char* name = message == WM_KEYDOWN ? "KEYDOWN" : message == WM_KEYUP ? "KEYUP" : "CHAR";
  char entry[64];
  std::snprintf(entry, sizeof entry, "%s %s %02X", who, name, static_cast<unsigned>(wParam));
  return entry;
}

bool ControlInputLogged(UINT message) { return message == WM_KEYDOWN || message == WM_CHAR; }

class ControlInputFrame : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (ControlInputLogged(pMsg->message)) g_controlInputLog.push_back(ControlInputEntry("frame pre", pMsg->message, pMsg->wParam));
    // Its own command key: no control below it may see it.
    return pMsg->message == WM_KEYDOWN && pMsg->wParam == 'K' && GetKeyState(VK_CONTROL) < 0;
  }
};

class ControlInputEdit : public CWnd {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (ControlInputLogged(pMsg->message)) g_controlInputLog.push_back(ControlInputEntry("edit pre", pMsg->message, pMsg->wParam));
    EXPECT_EQ(GetCurrentMessage()->message, pMsg->message);
    return FALSE;
  }
};

LRESULT CALLBACK ControlInputChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ControlInputLogged(message)) g_controlInputLog.push_back(ControlInputEntry("child", message, wParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Qt's key codes and X11 key codes of the keys typed.
struct ControlInputKey {
  int qtKey;
  unsigned x11;
  const char16_t* text;
};
constexpr unsigned kControlInputCtrlModifier = 0x04000000;

void ControlInputType(HWND hwnd, const ControlInputKey& key, unsigned modifiers = 0) {
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{true, key.qtKey, modifiers, key.x11, key.text, false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, KeyEventForTesting{false, key.qtKey, modifiers, key.x11, key.text, false}));
}

}  // namespace

TEST_F(GuiProcess, PreTranslationEatsAKeyBeforeAQtControlInTheWindowSeesIt) {
  if (!StartGuiProcess()) return;
  ControlInputFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_OVERLAPPED | WS_VISIBLE, CRect(50, 50, 350, 150), nullptr, 0));
  WNDCLASSW wc{};
  wc.lpfnWndProc = &ControlInputChildProc;
  wc.lpszClassName = u"ControlInputChild";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND child = CreateWindowExW(0, u"ControlInputChild", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 30, frame.m_hWnd,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ControlInputEdit edit;
  ASSERT_TRUE(edit.SubclassWindow(child));
  EXPECT_FALSE(ControlInputEdit().SubclassWindow(child));
  ASSERT_TRUE(plat::ui::HostLineEditForTesting(child));

  const ControlInputKey a{'A', 38, u"a"}, b{'B', 56, u"b"}, c{'C', 54, u"c"}, k{'K', 45, u"\x0b"};
  const ControlInputKey home{0x01000010, 110, u""}, ctrl{0x01000021, 37, u""};
  ControlInputType(child, a);
  ControlInputType(child, b);
  ControlInputType(child, home);
  // Ctrl+K would cut the line in the edit: the frame eats it.
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(child, KeyEventForTesting{true, ctrl.qtKey, 0, ctrl.x11, u"", false}));
  ControlInputType(child, k, kControlInputCtrlModifier);
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(
      child, KeyEventForTesting{false, ctrl.qtKey, kControlInputCtrlModifier, ctrl.x11, u"", false}));
  ControlInputType(child, c);
  // The line edit has seen nothing yet: its keys wait in the queue.
  EXPECT_EQ(plat::ui::LineEditTextForTesting(child), u"");
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
  EXPECT_EQ(plat::ui::LineEditTextForTesting(child), u"cab");
  const std::vector<std::string> expected = {
      "edit pre KEYDOWN 41", "frame pre KEYDOWN 41", "child KEYDOWN 41", "edit pre CHAR 61", "frame pre CHAR 61",
      "child CHAR 61",       "edit pre KEYDOWN 42", "frame pre KEYDOWN 42", "child KEYDOWN 42", "edit pre CHAR 62",
      "frame pre CHAR 62",   "child CHAR 62",       "edit pre KEYDOWN 24", "frame pre KEYDOWN 24", "child KEYDOWN 24",
      "edit pre KEYDOWN 11", "frame pre KEYDOWN 11", "child KEYDOWN 11",    "edit pre KEYDOWN 4B", "frame pre KEYDOWN 4B",
      "edit pre KEYDOWN 43", "frame pre KEYDOWN 43", "child KEYDOWN 43",    "edit pre CHAR 63",    "frame pre CHAR 63",
      "child CHAR 63",
  };
  EXPECT_EQ(g_controlInputLog, expected);
  EXPECT_EQ(edit.UnsubclassWindow(), child);
  DestroyWindow(child);
}
