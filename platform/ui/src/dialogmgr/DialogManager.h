#pragma once
// Inside the dialog manager: what a dialog window keeps beside its window
// data (its font, base units, default button and the end of its run), and
// the steps the Win32 modal run and CDialog's share.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gdi/WinGdi.h"
#include "ui/Dialogs.h"

namespace plat::ui::detail {

struct DialogState {
  ~DialogState();
  // The font the dialog made from its template (deleted with it), and the
  // one WM_SETFONT gave last.
  HFONT ownedFont = nullptr;
  HFONT font = nullptr;
  SIZE baseUnits{8, 16};
  // DM_SETDEFID's id; 0: the control that answers DLGC_DEFPUSHBUTTON.
  WORD defaultId = 0;
  // The control that had the focus when the dialog lost the activation.
  HWND lastFocus = nullptr;
  // In a modal run: EndDialog leaves the hiding to the run's end.
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  // ---- keys a dialog of the system's own takes before the navigation
  // (the message box's Ctrl+C); true: taken
  std::function<bool(const MSG&)> keysFirst;
  // ----
};

// The state of a dialog window; null for any other window.
std::shared_ptr<DialogState> DialogStateOf(HWND hwnd);

// The focus to the control, its text selected when it asks for that
// (DLGC_HASSETSEL); the dialog remembers it.
void DialogFocusControl(HWND dialog, HWND control);

// The end of a modal run: the owner enabled again when the run disabled it,
// activated when it is a top-level window, and the dialog hidden.
void FinishModalRun(HWND dialog, HWND owner, bool enableOwner);

// The Win32 modal run (DialogBoxParamW's) of a dialog just made: its
// result, -1 when it ended without one.
INT_PTR RunDialogModal(HWND dialog, HWND owner);

// The next answer of ORVIDA_MESSAGEBOX_ANSWERS (ui/MessageBox.h) for a
// prompt of another kind (a task dialog), said on standard error as a box
// is; none when the script is used up.
std::optional<int> ScriptedPromptAnswer(const std::u16string& caption, const std::u16string& text);

// The next answer of ORVIDA_DIALOG_ANSWERS (ui/AfxDialog.h) for a modal
// dialog of that caption, said on standard error; none when the list is
// used up.
std::optional<int> ScriptedDialogAnswer(const std::u16string& caption);

}  // namespace plat::ui::detail
