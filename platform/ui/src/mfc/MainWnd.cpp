// The main window of each thread.
#include "ui/AfxWin.h"

namespace {
thread_local CWnd* t_mainWndOfThread = nullptr;
}

CWnd* AfxGetMainWnd() { return t_mainWndOfThread; }
void AfxSetMainWnd(CWnd* pWnd) { t_mainWndOfThread = pWnd; }
