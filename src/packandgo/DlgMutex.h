#pragma once
// CDlgMutex, the waiting dialog: while the main program runs (it holds its
// running-instance mutex), pack-and-go must not touch its databases. The
// dialog tries to make that mutex once a second and on OK, and ends with
// IDOK as soon as it has made it; Cancel (the close box, Escape) gives up
// with IDCANCEL. From then on the program holds the mutex until it ends,
// so the main program cannot start meanwhile.
//
// The GUI thread only. Error rule: nothing throws; an attempt that fails
// only keeps the dialog waiting.
#include "src/app/markup/MarkupStatic.h"
#include "src/packandgo/PAGDlgBase.h"
#include "win32/WinTypes.h"

class CDlgMutex : public CPAGDlgBase {
 public:
  enum { IDD = 133, kMessage = 1021 };
  static constexpr const char16_t* kRunningMutexName = u"OrvidaIsRunningMutx5";
  static constexpr UINT_PTR kPollTimer = 0;
  static constexpr UINT kPollPeriod = 1000;

  explicit CDlgMutex(CWnd* pParent = nullptr);
  ~CDlgMutex() override;

  // Makes the running-instance mutex and keeps its handle for the process;
  // false (and no handle) when it existed already.
  static bool CreateRunningMutex();
  // The handle of the last successful attempt, or null.
  static HANDLE GetRunningMutex();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CMarkupStatic m_wndMessage;
};
