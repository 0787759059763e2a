// VXResManager::MessageBoxW on the GUI's offscreen platform, each test in a
// process of its own: a message of the loaded file shows its caption as the
// box's text under the application's title, with the message's TypeID or
// the caller's style (the icon and the default button from either), its
// HelpID as the prompt context while it shows; the button chosen is the
// answer, and the usage history records the id. The box is answered from
// inside its own run by a hidden window's posted step, through the box's
// buttons as a user's click would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "dll/resources/tests/gui/OffscreenGui.h"
#include "resources/VXResManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kMessageBoxTestStep = WM_APP + 71;

// Runs its step inside the box's loop: each posted round looks for the
// main window's box and, once it shows, hands it to the step.
class MessageBoxAnswerer : public CWnd {
 public:
  std::function<void(HWND)> step;
  bool answered = false;

  void Start(HWND owner) {
    if (!m_hWnd) CreateEx(0, nullptr, u"answerer", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    m_owner = owner;
    answered = false;
    PostMessage(kMessageBoxTestStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kMessageBoxTestStep) return CWnd::WindowProc(message, wParam, lParam);
    HWND box = ShownBox();
    if (!box) {
      PostMessage(kMessageBoxTestStep);  // the box is not up yet: look again in the next round
      return 0;
    }
    answered = true;
    step(box);
    return 0;
  }

 private:
  HWND ShownBox() const {
    for (HWND w = ::GetWindow(m_owner, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT))
      if (w != m_owner && ::GetWindow(w, GW_OWNER) == m_owner && ::IsWindowVisible(w)) return w;
    return nullptr;
  }
  HWND m_owner = nullptr;
};

std::u16string MessageBoxTestText(HWND hwnd) {
  char16_t text[512] = {};
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return std::u16string(text, static_cast<size_t>(n > 0 ? n : 0));
}

TEST(ResManagerMessageBox, AMessageShowsItsCaptionWithItsOwnOrTheCallersStyle) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    CWinApp app;
    app.m_pszAppName = u"Orvida";
    CWnd owner;
    ASSERT_TRUE(resourcetest::MakeOffscreenMainWindow(owner));

    testsupport::TestFolder folder;
    const auto file = resourcetest::SmallResourceFile(
        {{"message_table",
          "<message_group><msg resid=\"VXR_MSG_ASK\" typeid=\"0x124\" helpid=\"HID_ASK\"><m xml:lang=\"x-default\">"
          "<cap>Delete the file?\\nIt goes to the trash.</cap><cont>not shown</cont><button btnid=\"99\">not shown</button>"
          "</m></msg><msg resid=\"VXR_MSG_PLAIN\"><m xml:lang=\"x-default\"><cap>Plain</cap></m></msg>"
          "<msg resid=\"VXR_MSG_INFO\" typeid=\"0x40\"><m xml:lang=\"x-default\"><cap>Info</cap></m></msg>"
          "</message_group>"}});
    resourcetest::HistoryManager manager;
    manager.SetTranslatorMode(true);
    CString error;
    ASSERT_TRUE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << resourcetest::Utf8(error);
    const LONG askHelp = manager.Messages().Get(u"VXR_MSG_ASK").HelpID;
    ASSERT_NE(askHelp, 0);

    struct Case {
      const char16_t* id;
      UINT style;
      const char16_t* text;
      std::vector<int> buttons;
      int defaultButton;
      LPCWSTR icon;
      int click;
    };
    const Case cases[] = {
        // The message's own style: Yes and No, the second default, the question.
        {u"VXR_MSG_ASK", 0, u"Delete the file?\nIt goes to the trash.", {IDYES, IDNO}, IDNO, IDI_QUESTION, IDYES},
        {u"VXR_MSG_ASK", 0, u"Delete the file?\nIt goes to the trash.", {IDYES, IDNO}, IDNO, IDI_QUESTION, IDNO},
        // The caller's style alone: the error icon on OK and Cancel.
        {u"VXR_MSG_PLAIN", MB_OKCANCEL | MB_ICONERROR, u"Plain", {IDOK, IDCANCEL}, IDOK, IDI_ERROR, IDCANCEL},
        // Both: the message's icon, the caller's buttons and default.
        {u"VXR_MSG_INFO", MB_RETRYCANCEL | MB_DEFBUTTON2, u"Info", {IDRETRY, IDCANCEL}, IDCANCEL, IDI_INFORMATION,
         IDRETRY},
    };
    MessageBoxAnswerer answerer;
    for (const Case& c : cases) {
      const std::string what = resourcetest::Utf8(c.id) + " answered " + std::to_string(c.click);
      std::u16string caption, text;
      LRESULT icon = 0;
      std::vector<int> shown;
      int defaultButton = 0;
      DWORD context = 0;
      answerer.step = [&](HWND box) {
        caption = MessageBoxTestText(box);
        text = MessageBoxTestText(GetDlgItem(box, IDC_MESSAGEBOX_TEXT));
        icon = SendDlgItemMessageW(box, IDC_MESSAGEBOX_ICON, STM_GETICON, 0, 0);
        for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, 99})
          if (HWND button = GetDlgItem(box, id)) {
            shown.push_back(id);
            if (GetWindowLongPtrW(button, GWL_STYLE) & BS_DEFPUSHBUTTON) defaultButton = id;
          }
        context = app.m_dwPromptContext;
        SendMessageW(GetDlgItem(box, c.click), BM_CLICK, 0, 0);
      };
      answerer.Start(owner.m_hWnd);
      int answer = 0;
      {
        testsupport::Watchdog watchdog("the resource manager's message box", 120);
        answer = manager.MessageBoxW(c.id, c.style);
      }
      ASSERT_TRUE(answerer.answered) << what;
      EXPECT_EQ(answer, c.click) << what;
      EXPECT_EQ(caption, u"Orvida") << what;
      EXPECT_EQ(text, c.text) << what;
      EXPECT_EQ(icon, reinterpret_cast<LRESULT>(LoadIconW(nullptr, c.icon))) << what;
      std::vector<int> expected = c.buttons;
      std::sort(expected.begin(), expected.end());
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, expected) << what;
      EXPECT_EQ(defaultButton, c.defaultButton) << what;
      const LONG help = manager.Messages().Get(c.id).HelpID;
      EXPECT_EQ(context, HID_BASE_PROMPT + static_cast<DWORD>(help)) << what;
      EXPECT_EQ(app.m_dwPromptContext, 0u) << what;
      // The last id asked for is the newest entry.
      const auto history = manager.History(VXResManager::SHistItem::eMessage);
      ASSERT_FALSE(history.empty()) << what;
      EXPECT_EQ(history.back().strText, CString(c.id)) << what;
    }
    EXPECT_EQ(manager.History(VXResManager::SHistItem::eMessage).size(), 3u);
    // An unknown id shows no box and answers Cancel.
    EXPECT_EQ(manager.MessageBoxW(u"VXR_MSG_NONE", MB_YESNO), IDCANCEL);
    AfxSetMainWnd(nullptr);
    answerer.DestroyWindow();
    owner.DestroyWindow();
  }
  plat::ui::StopGui();
}

// Each placeholder is replaced once, where the caption has it: a value
// that holds a placeholder is shown as it stands.
TEST(ResManagerMessageBox, PlaceholdersOfTheCaptionShowTheirValues) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    CWinApp app;
    CWnd owner;
    ASSERT_TRUE(resourcetest::MakeOffscreenMainWindow(owner));
    testsupport::TestFolder folder;
    const auto file = resourcetest::SmallResourceFile(
        {{"message_table",
          "<message_group><msg resid=\"VXR_MSG_WRITE\" typeid=\"0x10\"><m xml:lang=\"x-default\">"
          "<cap>Cannot write {0}:\\n{err} ({0})</cap></m></msg></message_group>"}});
    resourcetest::HistoryManager manager;
    CString error;
    ASSERT_TRUE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << resourcetest::Utf8(error);
    struct Case {
      std::vector<std::pair<CString, CString>> values;
      const char16_t* text;
    };
    const Case cases[] = {
        {{{u"{0}", u"C:\\a {err}.vxs"}, {u"{err}", u"denied"}}, u"Cannot write C:\\a {err}.vxs:\ndenied (C:\\a {err}.vxs)"},
        {{{u"{err}", u"denied"}}, u"Cannot write {0}:\ndenied ({0})"},
        {{}, u"Cannot write {0}:\n{err} ({0})"},
    };
    MessageBoxAnswerer answerer;
    for (const Case& c : cases) {
      std::u16string text;
      answerer.step = [&](HWND box) {
        text = MessageBoxTestText(GetDlgItem(box, IDC_MESSAGEBOX_TEXT));
        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
      };
      answerer.Start(owner.m_hWnd);
      int answer = 0;
      {
        testsupport::Watchdog watchdog("the resource manager's message box", 120);
        answer = manager.MessageBoxParams(u"VXR_MSG_WRITE", MB_OK, c.values);
      }
      ASSERT_TRUE(answerer.answered) << resourcetest::Utf8(c.text);
      EXPECT_EQ(answer, IDOK) << resourcetest::Utf8(c.text);
      EXPECT_EQ(text, c.text);
    }
    AfxSetMainWnd(nullptr);
    answerer.DestroyWindow();
    owner.DestroyWindow();
  }
  plat::ui::StopGui();
}

}  // namespace
