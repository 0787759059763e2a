#pragma once
// CRKTaskDialog: the program's task dialog, the toolkit's task dialog whose
// standard buttons (OK, Cancel, Retry, Yes, No, Close) carry the localised
// texts of the resource file. Every resource message, the password prompt
// and the progress dialog are built on it; one object lives for one showing
// of one message, on the user-interface thread.
//
// The texts come from the resource manager the dialog is given. The program
// passes its one resource manager; without one (null) every button keeps
// the toolkit's label.
//
// Error rule: as the toolkit's dialog; a button whose text comes back empty
// keeps the toolkit's label, nothing fails.
#include "ui/XTPTaskDialog.h"

class VXResManager;

class CRKTaskDialog : public CXTPTaskDialog {
 public:
  // The resource manager is not owned and outlives the dialog.
  explicit CRKTaskDialog(CWnd* pParentWnd = nullptr, const VXResManager* pResManager = nullptr);
  ~CRKTaskDialog() override;

  // The toolkit's buttons, then the standard ones relabelled from the
  // resource file; the toolkit's result. Abort, Ignore and the dialog's
  // own buttons keep their labels.
  int CreateCommandButtons() override;

 private:
  const VXResManager* m_pResManager;
};
