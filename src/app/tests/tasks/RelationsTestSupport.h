#pragma once
// What the query, relations and stack task tests share: the answer to the
// next task dialog, given from inside its modal run.
#include "testsupport/ModalScript.h"
#include "ui/XTPTaskDialog.h"
#include "ui/WinUser.h"

namespace relationstest {

// Presses the button of the next task dialog that comes up while it lives;
// asked tells whether one came.
struct DialogAnswer {
  explicit DialogAnswer(int button) {
    script.step = [this, button] {
      HWND dialog = ::GetActiveWindow();
      if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
      asked = true;
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      return true;
    };
    script.Start();
  }
  testsupport::ModalScript script;
  bool asked = false;
};

}  // namespace relationstest
