// CMainFrame: construction, destruction and the frame's window.
#include "src/app/MainFrame.h"

#include "src/app/OrvidaApp.h"

#include "ui/WinUser.h"
#include "win32/Sync.h"

IMPLEMENT_DYNAMIC(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_nLastUserInput(::GetTickCount64()) {}

CMainFrame::~CMainFrame() {
  if (m_hWnd) DestroyWindow();
}

int CMainFrame::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_bCreated = true;
  return 0;
}

// The main window asks the application first, as the framework's frame does.
void CMainFrame::OnClose() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  if (AfxGetMainWnd() == this && app && !app->SaveAllModified()) return;
  CFrameWnd::OnClose();
}

void CMainFrame::OnNcDestroy() {
  const bool mainWindow = AfxGetMainWnd() == this;
  CFrameWnd::OnNcDestroy();
  if (!mainWindow) return;
  AfxSetMainWnd(nullptr);
  ::PostQuitMessage(0);
}
