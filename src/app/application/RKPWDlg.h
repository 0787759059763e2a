#pragma once
// CRKPWDlg: the program's task dialog with an input box whose edit hides
// what is typed, for the password of a protected database. The edit is an
// ES_PASSWORD edit (control id 544) that shows only its mask; the typed text
// leaves the dialog once through TakePassword, which wipes the dialog's own
// copy, and nothing here logs it.
//
// One object per prompt, on the user-interface thread.
//
// Error rule: as the program's task dialog; an input box whose edit cannot
// be made is a failed creation (CreateInputBox answers FALSE).
#include "src/app/controls/RKTaskDialog.h"

class CRKPWDlg : public CRKTaskDialog {
 public:
  static constexpr int kPasswordEditID = 544;

  using CRKTaskDialog::CRKTaskDialog;
  ~CRKPWDlg() override;

  BOOL CreateInputBox() override;
  // What the edit held when the dialog closed; the dialog keeps no copy.
  CString TakePassword();

 private:
  void WipeInputBoxText();
};
