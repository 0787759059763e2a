#pragma once
// What the tests of the modules' shared dialogs (the mail accounts, the
// preset manager) do inside a dialog's modal run: a list of actions run one
// a step inside whatever modal loop is up (the dialog's, a prompt's, a file
// dialog's, a message's), clicks posted as the buttons' own messages, the
// name prompt and the task dialogs answered as a user answers them, and the
// list box read.
#include <functional>
#include <string>
#include <vector>

#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace dialogscript {

// True once the action is done; false to be asked again at the next step.
using Action = std::function<bool()>;

// Runs the dialog and the actions in order; the dialog is up once its
// control `readyId` exists.
inline INT_PTR Run(CDialog& dialog, int readyId, std::vector<Action> actions) {
  size_t next = 0;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!::GetDlgItem(dialog.GetSafeHwnd(), readyId)) return false;
    if (next < actions.size() && actions[next]()) ++next;
    return next == actions.size();
  };
  script.Start();
  testsupport::Watchdog watchdog("a dialog of the import/export modules", 120);
  const INT_PTR result = dialog.DoModal();
  script.DestroyWindow();
  return result;
}

// A click as the button's own message: it runs once the step has returned.
inline Action Click(CWnd& dialog, int id) {
  return [&dialog, id] {
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return true;
  };
}

inline Action Check(std::function<void()> check) {
  return [check] {
    check();
    return true;
  };
}

// What the name prompt did with one answer.
struct Prompted {
  std::u16string opened;
  // Still up after OK, with the refusal's beep.
  bool refused = false;
  unsigned beeps = 0;
};

// The name prompt, once it is up, answered with the text and OK. A prompt
// that refuses the name stays up; with cancelRefused it is then cancelled.
inline Action Name(const std::u16string& text, Prompted* seen = nullptr, bool cancelRefused = true) {
  return [text, seen, cancelRefused] {
    auto* prompt = dynamic_cast<CDlgRKTextinput*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    if (!prompt || !textinputtest::IsUp(*prompt)) return false;
    const unsigned beepsBefore = plat::ui::MessageBeepsForTesting();
    textinputtest::Seen typed;
    textinputtest::Answer(*prompt, text, &typed);
    // A closing prompt stays on the screen until its loop has ended: the
    // refusal's beep tells.
    const unsigned beeps = plat::ui::MessageBeepsForTesting() - beepsBefore;
    const bool refused = beeps > 0 && textinputtest::IsUp(*prompt);
    if (seen) *seen = {typed.opened, refused, beeps};
    if (refused && cancelRefused) textinputtest::Press(*prompt, IDCANCEL);
    return true;
  };
}

// The task dialog that is up now answered with the button (OK unless
// told), its main instruction and content kept.
inline Action AnswerMessage(std::string* caption, std::string* content, int button = IDOK) {
  return [caption, content, button] {
    const HWND dialog = ::GetActiveWindow();
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    if (caption) *caption = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
    if (content) *content = taskdialogtest::ItemText(dialog, kTaskDialogContentId);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return true;
  };
}

// Whether a task dialog is up now.
inline bool MessageUp() {
  const HWND dialog = ::GetActiveWindow();
  return dialog && ::GetDlgItem(dialog, kTaskDialogMainInstructionId);
}

inline std::vector<std::string> Listed(CWnd& dialog, int listId) {
  std::vector<std::string> names;
  const HWND list = ::GetDlgItem(dialog.m_hWnd, listId);
  const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::u16string text(static_cast<size_t>(::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), u'\0');
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    names.push_back(plat::ToUtf8(text));
  }
  return names;
}

// A selection as the user makes it: the entry chosen and the list's notice.
inline void Select(CWnd& dialog, int listId, int index) {
  const HWND list = ::GetDlgItem(dialog.m_hWnd, listId);
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

inline std::string Text(CWnd& dialog, int id) {
  CString text;
  dialog.GetDlgItemTextW(id, text);
  return plat::ToUtf8(text.view());
}

}  // namespace dialogscript
