#pragma once
// The program's single top-level window: the frame the application object
// makes during start-up and makes the main window. So far it is the
// framework's overlapped frame window, empty; its bars, panes, views and
// the restoring of its placement come with its content.
//
// A frame object may also exist without a window: start-up makes one on a
// path that fails or asks first, so that its messages have an owner.
//
// Everything here runs on the main thread. When the main window's window
// is destroyed, the thread's message loop ends (exit code 0), as MFC's
// main window ends its program.
#include "ui/AfxWin.h"
#include "win32/WinTypes.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // The tick count (64-bit) of the user's last input, which the
  // application's pre-translation keeps.
  ULONGLONG m_nLastUserInput = 0;
  // False until the window's creation has finished.
  bool m_bCreated = false;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnClose();
  void OnNcDestroy();
  DECLARE_MESSAGE_MAP()
};
