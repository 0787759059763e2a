#pragma once
// CRKIEManagerWnd: the import/export manager's hidden child of the main
// window (control id 5511). It owns the progress dialog of a module's run
// and hears the dialog's "CRKProgressDialogMsg": a button or Cancel closes
// the dialog's window, the window's end deletes the dialog. The dialog's
// own message pumping during a run does not deliver these messages (they
// come to this window), so a module sees the cancel before the dialog goes.
//
// User-interface thread only. Error rule: ShowProgressDialog answers false
// when the dialog's window cannot be made (the dialog is then deleted).
#include <memory>

#include "ui/AfxWin.h"
#include "win32/WinTypes.h"

class CRKIEManager;
class CRKProgressDialog;

class CRKIEManagerWnd : public CWnd {
 public:
  explicit CRKIEManagerWnd(CRKIEManager* manager);
  ~CRKIEManagerWnd() override;
  CRKIEManagerWnd(const CRKIEManagerWnd&) = delete;
  CRKIEManagerWnd& operator=(const CRKIEManagerWnd&) = delete;

  // A new modeless dialog over the main window (a dialog still up is
  // closed first): width 300, a marquee when marquee (else the bar when
  // progressBar), Cancel when cancellable, position 0, the estimate from now.
  bool ShowProgressDialog(bool progressBar, bool marquee, bool cancellable);
  // Null when none; it may be without its window until its end is heard.
  CRKProgressDialog* GetProgressDialog() const { return m_dialog.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnProgressDialogMsg(WPARAM code);

  std::unique_ptr<CRKProgressDialog> m_dialog;
  CRKIEManager* m_pManager;
};
