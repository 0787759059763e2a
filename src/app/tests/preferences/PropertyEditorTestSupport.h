#pragma once
// Runs the property editor dialog modally, as a user would: once its grid
// is up, an action (on the working copies or the grid) and then the
// dialog's buttons pressed in turn, the last one closing it. The owners'
// tests use it so that every owner hears the dialog's own notice.
#include <functional>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "testsupport/ModalScript.h"
#include "ui/WinUser.h"

namespace editortest {

inline void PressEditorButton(VXPropertyEditorDlg& dialog, int id) {
  CWnd* button = dialog.GetDlgItem(id);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

// DoModal's answer; an action that answers false ends the run with IDABORT.
inline INT_PTR RunEditor(VXPropertyEditorDlg& dialog, const std::function<bool(VXPropertyEditorDlg&)>& act,
                         const std::vector<int>& buttons) {
  testsupport::ModalScript script;
  script.step = [&] {
    VXPropertyXTPGrid* grid = dialog.GetGrid();
    if (!dialog.m_hWnd || !grid || !grid->m_hWnd) return false;
    if (act && !act(dialog)) {
      dialog.EndDialog(IDABORT);
      return true;
    }
    for (int id : buttons) PressEditorButton(dialog, id);
    return true;
  };
  script.Start();
  return dialog.DoModal();
}

// The owner hears Apply from a dialog over these containers (its working
// copies hold their values), and the dialog is cancelled.
inline INT_PTR ApplyThroughEditor(CWnd& owner, const VXPropertyHandler::CContainerArray& containers) {
  VXPropertyEditorDlg dialog(u"test.apply", u"", containers, true, false, &owner);
  return RunEditor(dialog, {}, {VXPropertyEditorDlg::kIDApply, IDCANCEL});
}

}  // namespace editortest
