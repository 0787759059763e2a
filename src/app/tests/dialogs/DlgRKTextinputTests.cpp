// The text-input dialog from its template on the offscreen platform with
// the program's own resource file, answered inside its modal loop:
// - one table of lengths, mode (plain, password, drop-down with a proposal
//   index), what is typed or chosen: what the input shows as it opens, the
//   OK state, how the dialog ends and the text it gives back; an OK that
//   comes while the text is outside the lengths is refused with a beep;
// - a subclass that refuses a text keeps the dialog open with its message
//   under the input and the input focused, the text as typed and selected;
// - the focus goes back to the window that had it, and a window destroyed
//   meanwhile is left alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/Watchdog.h"
#include "ui/MessageBox.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using textinputtest::InputOf;
using textinputtest::InputSelection;
using textinputtest::InputText;

std::string TextInputUtf8(const std::u16string& text) { return plat::ToUtf8(text); }

// The dialog with its modal state and its info text in view.
class SeenTextInput : public CDlgRKTextinput {
 public:
  using CDlgRKTextinput::CDlgRKTextinput;
  bool StillOpen() const { return ContinueModal() != FALSE; }
  // The text the info line shows ("" with none), as its paint lays it out.
  std::u16string InfoText() {
    const HWND line = ::GetDlgItem(m_hWnd, kIDInfo);
    ::RedrawWindow(line, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto* info = dynamic_cast<CMarkupStatic*>(CWnd::FromHandlePermanent(line));
    auto* block = info ? dynamic_cast<CXTPMarkupTextBlock*>(info->GetElement()) : nullptr;
    return block ? std::u16string(block->GetText().view()) : std::u16string();
  }
};

// Refuses "x" as a subclass does: a beep and the reason in the info line.
class RefusingTextInput : public SeenTextInput {
 public:
  using SeenTextInput::SeenTextInput;
  static constexpr const char16_t* kReason = u"Not x, please";
  bool ValidateText(const CString& text) override {
    if (text != u"x") return true;
    ::MessageBeep(MB_ICONWARNING);
    SetInfoText(kReason);
    return false;
  }
};

class TextInputDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once a process, whichever dialog's tests come first.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    // The program's own texts: the base translates OK and Cancel.
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << plat::ToUtf8(error.GetString());
  }

  // Runs the dialog; the step runs inside its loop once the input has the
  // focus, and again until it answers true.
  static INT_PTR Run(CDlgRKTextinput& dialog, const std::function<bool()>& step) {
    testsupport::ModalScript script;
    script.step = [&] { return textinputtest::IsUp(dialog) && step(); };
    script.Start();
    testsupport::Watchdog watchdog("the text input dialog", 120);
    const INT_PTR result = dialog.DoModal();
    script.DestroyWindow();
    return result;
  }
};

enum class Mode { kPlain, kPassword, kDropDown };

TEST_F(TextInputDialog, LengthsModesAndProposalsDecideTheOKStateAndTheTextGivenBack) {
  const std::u16string k255(255, u'a'), k256(256, u'a');
  const std::vector<CString> proposals{u"Alpha", u"Beta"};
  constexpr int kNoChoice = -1;
  const struct Case {
    const char* what;
    int min, max;
    Mode mode;
    int index;  // the proposal index (drop-down)
    std::u16string initial;
    std::u16string opened;                // what the input shows as it opens, all selected
    std::optional<std::u16string> typed;  // none: nothing typed
    int choice;                           // an item chosen from the list afterwards
    bool okEnabled;
    bool refused;  // an OK that came all the same was refused with a beep
    INT_PTR result;
    std::u16string text;  // given back
  } cases[] = {
      {"1 to 255, empty", 1, 255, Mode::kPlain, -1, u"Old", u"Old", u"", kNoChoice, false, true, IDCANCEL, u"Old"},
      {"1 to 255, 255 characters", 1, 255, Mode::kPlain, -1, u"Old", u"Old", k255, kNoChoice, true, false, IDOK, k255},
      {"1 to 255, 256 characters", 1, 255, Mode::kPlain, -1, u"Old", u"Old", k256, kNoChoice, false, true, IDCANCEL,
       u"Old"},
      {"a character beyond the BMP counts two", 1, 3, Mode::kPlain, -1, u"", u"", u"ab\U0001F600", kNoChoice, false,
       true, IDCANCEL, u""},
      {"no lengths, empty", 0, 0, Mode::kPlain, -1, u"Old", u"Old", u"", kNoChoice, true, false, IDOK, u""},
      {"drop-down, index -1", 1, 0, Mode::kDropDown, -1, u"Gamma", u"Gamma", std::nullopt, kNoChoice, true, false, IDOK,
       u"Gamma"},
      {"drop-down, index 1", 1, 0, Mode::kDropDown, 1, u"Gamma", u"Beta", std::nullopt, kNoChoice, true, false, IDOK,
       u"Beta"},
      {"drop-down, typed", 1, 0, Mode::kDropDown, -1, u"Gamma", u"Gamma", u"Delta", kNoChoice, true, false, IDOK,
       u"Delta"},
      {"drop-down, typed empty", 1, 0, Mode::kDropDown, -1, u"Gamma", u"Gamma", u"", kNoChoice, false, true, IDCANCEL,
       u"Gamma"},
      {"a list choice leaves OK off", 1, 0, Mode::kDropDown, -1, u"", u"", std::nullopt, 1, false, false, IDOK,
       u"Beta"},
      {"a list choice leaves OK on beyond the maximum", 1, 4, Mode::kDropDown, -1, u"", u"", u"Abc", 0, true, true,
       IDCANCEL, u""},
      {"password", 1, 255, Mode::kPassword, -1, u"", u"", u"s3cr\u00e9t", kNoChoice, true, false, IDOK, u"s3cr\u00e9t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeenTextInput dialog(u"Name It", u"The name:", c.initial.c_str(), c.min, c.max, nullptr);
    if (c.mode == Mode::kPassword) dialog.SetPasswordMode(true);
    if (c.mode == Mode::kDropDown) dialog.SetProposals(proposals, c.index);
    ASSERT_EQ(dialog.IsDropDownUsed(), c.mode == Mode::kDropDown);
    std::u16string opened, caption, prompt, okText, cancelText;
    std::pair<int, int> openedSelection;
    bool focused = false, okEnabled = false, refused = false, password = false, hidesOther = false;
    char16_t passwordChar = 0;
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const INT_PTR result = Run(dialog, [&] {
      focused = ::GetFocus() == InputOf(dialog);
      opened = InputText(dialog);
      openedSelection = InputSelection(dialog);
      CString got;
      dialog.GetWindowText(got);
      caption = got.view();
      dialog.GetDlgItemTextW(CDlgRKTextinput::kIDPrompt, got);
      prompt = got.view();
      dialog.GetDlgItemTextW(IDOK, got);
      okText = got.view();
      dialog.GetDlgItemTextW(IDCANCEL, got);
      cancelText = got.view();
      const HWND edit = ::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDEdit);
      const HWND other = c.mode == Mode::kDropDown ? edit : ::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDDropDown);
      hidesOther = !::IsWindowVisible(other) && ::IsWindowVisible(InputOf(dialog));
      password = (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD) != 0;
      passwordChar = static_cast<char16_t>(::SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0));
      if (c.typed) textinputtest::Type(dialog, *c.typed);
      if (c.choice >= 0) {
        const HWND list = InputOf(dialog);
        ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(c.choice), 0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgRKTextinput::kIDDropDown, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
      }
      okEnabled = textinputtest::OKEnabled(dialog);
      // OK as a command, whatever the button's state: the dialog decides.
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      refused = dialog.StillOpen();
      if (refused) textinputtest::Press(dialog, IDCANCEL);
      return true;
    });
    EXPECT_TRUE(focused) << "the input has the focus as the dialog opens";
    EXPECT_EQ(TextInputUtf8(opened), TextInputUtf8(c.opened));
    EXPECT_EQ(openedSelection, std::make_pair(0, static_cast<int>(c.opened.size()))) << "all of it selected";
    EXPECT_TRUE(hidesOther) << "one input shown";
    EXPECT_EQ(TextInputUtf8(caption), "Name It");
    EXPECT_EQ(TextInputUtf8(prompt), "The name:");
    EXPECT_EQ(TextInputUtf8(okText), "OK");
    EXPECT_EQ(TextInputUtf8(cancelText), "Cancel");
    EXPECT_EQ(password, c.mode == Mode::kPassword);
    if (c.mode == Mode::kPassword) {
      EXPECT_EQ(passwordChar, u'*');
    }
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.refused ? 1u : 0u);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(TextInputUtf8(std::u16string(dialog.GetText().view())), TextInputUtf8(c.text));
  }
}

TEST_F(TextInputDialog, ARefusedTextKeepsTheDialogOpenWithTheReasonAndTheTextSelected) {
  for (const bool dropDown : {false, true}) {
    SCOPED_TRACE(dropDown ? "drop-down" : "plain");
    RefusingTextInput dialog(u"Name It", u"The name:", u"", 1, 0, nullptr);
    if (dropDown) dialog.SetProposals({u"x", u"y"});
    bool stayed = false, focused = false, below = false;
    std::u16string kept, reason, infoBefore;
    std::pair<int, int> selection;
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const INT_PTR result = Run(dialog, [&] {
      infoBefore = dialog.InfoText();
      textinputtest::Type(dialog, u"x");
      textinputtest::Press(dialog, IDOK);
      stayed = dialog.StillOpen();
      focused = ::GetFocus() == InputOf(dialog);
      kept = InputText(dialog);
      selection = InputSelection(dialog);
      reason = dialog.InfoText();
      CRect input, info;
      ::GetWindowRect(InputOf(dialog), &input);
      ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDInfo), &info);
      below = ::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, CDlgRKTextinput::kIDInfo)) && info.top >= input.top + 10;
      if (!stayed) return true;
      textinputtest::Type(dialog, u"y");
      textinputtest::Press(dialog, IDOK);
      return true;
    });
    EXPECT_EQ(infoBefore, u"") << "nothing to say at first";
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused) << "the input has the focus again";
    EXPECT_EQ(TextInputUtf8(kept), "x") << "the text stays as typed";
    EXPECT_EQ(selection, std::make_pair(0, 1)) << "and selected";
    EXPECT_EQ(TextInputUtf8(reason), TextInputUtf8(RefusingTextInput::kReason));
    EXPECT_TRUE(below) << "the reason shows under the input";
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, 1u);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(TextInputUtf8(std::u16string(dialog.GetText().view())), "y");
  }
}

TEST_F(TextInputDialog, TheFocusGoesBackToTheWindowThatHadItUnlessItWentMeanwhile) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "destroyed meanwhile" : "still there");
    // On the heap: a window that went is freed memory to the sanitizer.
    auto field = std::make_unique<CEdit>();
    ASSERT_TRUE(field->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 10, 200, 34), &owner, 7));
    auto other = std::make_unique<CEdit>();
    ASSERT_TRUE(other->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(10, 40, 200, 64), &owner, 8));
    field->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetFocus() == field->m_hWnd; }));
    const HWND had = field->m_hWnd;
    CDlgRKTextinput dialog(u"Name It", u"The name:", u"Old", 1, 255, &owner, &owner);
    bool centred = false;
    const INT_PTR result = Run(dialog, [&] {
      CRect place, over;
      dialog.GetWindowRect(&place);
      owner.GetWindowRect(&over);
      centred = std::abs(place.CenterPoint().x - over.CenterPoint().x) <= 1 &&
                std::abs(place.CenterPoint().y - over.CenterPoint().y) <= 1;
      if (destroyed) {
        field->DestroyWindow();
        field.reset();
      }
      textinputtest::Answer(dialog, u"New");
      return true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(centred) << "over the centre window";
    if (destroyed) {
      EXPECT_FALSE(::IsWindow(had));
      EXPECT_NE(::GetFocus(), had);
    } else {
      EXPECT_EQ(::GetFocus(), had);
    }
    if (field) field->DestroyWindow();
    other->DestroyWindow();
  }
  owner.DestroyWindow();
}

}  // namespace
