// The main window of each thread: its thread object's m_pMainWnd, or for a
// thread without one a window of its own.
#include "ui/AfxWin.h"
#include "win32/WinThread.h"

namespace {
thread_local CWnd* t_mainWndOfThread = nullptr;
}

CWnd* AfxGetMainWnd() {
  if (CWinThread* thread = AfxGetThread()) return thread->m_pMainWnd;
  return t_mainWndOfThread;
}

void AfxSetMainWnd(CWnd* pWnd) {
  if (CWinThread* thread = AfxGetThread())
    thread->m_pMainWnd = pWnd;
  else
    t_mainWndOfThread = pWnd;
}
