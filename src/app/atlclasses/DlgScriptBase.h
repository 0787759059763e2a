#pragma once
// CDlgScriptBase: the resizable dialog under the windows that scripts open
// (the program's dialog 401). It runs modeless (CreateModeless) and offers
// a modal loop of its own (RunModalLoop, ended by EndModal), so that the
// script that opened it waits while the program's other windows keep
// working; when its window is destroyed it posts "CDlgScriptBaseMsg"
// (wParam 0, lParam the result) to the window it was told of.
//
// OK ends a modeless dialog with 1 after its data was taken, Cancel (the
// button, Escape, the close box) with 2; a dialog that is not modeless ends
// the ordinary way.
//
// The window belongs to the thread that made it; EndModal may come from
// another (the script dialog manager): it wakes the loop. Lifetime: the
// owner's, or the dialog's own once its window is gone when made with
// delete-on-destroy.
//
// Error rule: CreateModeless answers false and shows nothing when the
// window cannot be made; a WM_QUIT inside the loop ends it with Cancel and
// is posted again for the program's own loop.
#include <atomic>

#include "ui/XTPDialog.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDlgScriptBase : public CXTPResizeDialog {
 public:
  static constexpr UINT kTemplateID = 401;
  static constexpr int kResultOK = IDOK, kResultCancel = IDCANCEL;

  CDlgScriptBase();
  ~CDlgScriptBase() override;

  // The desktop (no owner) without a parent; false when the window cannot
  // be made.
  virtual bool CreateModeless(CWnd* pNotifyWnd, bool bShowNow, bool bDeleteOnDestroy, CWnd* pParent);
  // Waits, handling the thread's messages, until EndModal; the result
  // ends the dialog (hides it) and is returned.
  virtual int RunModalLoop();
  virtual void EndModal(int nResult);
  virtual void ShowDialog();
  // The window's size for a client area of that size, its top-left kept.
  virtual void SetClientSize(int nWidth, int nHeight);

  bool IsModeless() const { return m_bModeless; }
  int GetResult() const { return m_nResult; }
  // Whether the modal loop runs now.
  bool IsInModalLoop() const { return m_bInModalLoop; }

  CString m_strOKText;
  CString m_strCancelText;

 protected:
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

  bool m_bModeless = false;
  CWnd* m_pNotifyWnd = nullptr;
  int m_nResult = kResultOK;
  bool m_bDeleteOnDestroy = false;

 private:
  bool m_bInModalLoop = false;
  // Set by EndModal, read by the loop (possibly of another thread's call).
  std::atomic<bool> m_bEndModal{false};
};
