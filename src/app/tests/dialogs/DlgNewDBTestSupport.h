#pragma once
// The new-database dialog answered from inside its modal loop as a user
// answers it: text typed into its edits, a size chosen, its buttons pressed;
// and a list of steps run in turn inside whatever modal loop is up (the
// dialog's, then a question it asks), each again until it says it is done.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/app/dialogs/DlgNewDB.h"
#include "testsupport/ModalScript.h"
#include "ui/AfxCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace newdbtest {

// The edit's text replaced, as typing over a selection replaces it (the
// dialog hears the change).
inline void Type(CDlgNewDB& dialog, int id, const std::u16string& text) { dialog.SetDlgItemTextW(id, text.c_str()); }

inline std::u16string TextOf(CDlgNewDB& dialog, int id) {
  CString text;
  dialog.GetDlgItemTextW(id, text);
  return std::u16string(text.view());
}

inline bool Enabled(CDlgNewDB& dialog, int id) {
  CWnd* control = dialog.GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

// The size list's item of that size chosen, as a click in the list chooses it.
inline bool ChooseSize(CDlgNewDB& dialog, int size) {
  HWND list = ::GetDlgItem(dialog.m_hWnd, CDlgNewDB::kIDSize);
  const auto count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != size) continue;
    ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgNewDB::kIDSize, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return true;
  }
  return false;
}

// The size the list shows chosen; 0 for none.
inline int ChosenSize(CDlgNewDB& dialog) {
  HWND list = ::GetDlgItem(dialog.m_hWnd, CDlgNewDB::kIDSize);
  const LRESULT item = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
  return item < 0 ? 0 : static_cast<int>(::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(item), 0));
}

// A button pressed: posted, so that what it opens (a question) runs its
// own loop after the step that pressed it.
inline void Press(CDlgNewDB& dialog, int id) {
  dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

// Steps run one after another, each inside the modal loop that is up when
// it runs, and again as the next message until it answers true; the next
// step runs as the message after, so that what a step posted (a press that
// ends the dialog) is handled first. Steps left when the run ends never run.
class ModalSteps {
 public:
  void Add(std::function<bool()> step) { steps_.push_back(std::move(step)); }
  // Adds a step that waits for the dialog and acts on it (done at once).
  void OnDialog(std::function<void(CDlgNewDB&)> act) {
    Add([act = std::move(act)] {
      CDlgNewDB* open = CDlgNewDB::OpenForTesting();
      if (!open) return false;
      act(*open);
      return true;
    });
  }
  // Posts the first step; call right before the modal run.
  void Start() {
    script_.step = [this] {
      if (next_ < steps_.size() && steps_[next_]()) ++next_;
      return next_ >= steps_.size();
    };
    script_.Start();
  }
  bool Done() const { return next_ >= steps_.size(); }

 private:
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  testsupport::ModalScript script_;
};

// What a user who creates a database does: the file's path typed, the size
// chosen, the password typed twice, OK pressed.
inline void AnswerNewDatabase(ModalSteps& steps, const std::u16string& path, int size,
                              const std::u16string& password = u"") {
  steps.OnDialog([=](CDlgNewDB& dialog) {
    Type(dialog, CDlgNewDB::kIDFile, path);
    ChooseSize(dialog, size);
    Type(dialog, CDlgNewDB::kIDPassword, password);
    Type(dialog, CDlgNewDB::kIDPasswordAgain, password);
    Press(dialog, IDOK);
  });
}

}  // namespace newdbtest
