// CDlgScriptBase (DlgScriptBase.h): the modeless dialog with a modal loop
// of its own under the scripts' windows.
#include "src/app/atlclasses/DlgScriptBase.h"

#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"
#include "win32/WinThread.h"

BEGIN_MESSAGE_MAP(CDlgScriptBase, CXTPResizeDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgScriptBase::CDlgScriptBase() : CXTPResizeDialog(kTemplateID) {}

CDlgScriptBase::~CDlgScriptBase() {
  // An owner that lets go of a dialog still on the screen takes the window with it.
  if (m_hWnd) {
    m_bDeleteOnDestroy = false;
    DestroyWindow();
  }
}

bool CDlgScriptBase::CreateModeless(CWnd* pNotifyWnd, bool bShowNow, bool bDeleteOnDestroy, CWnd* pParent) {
  m_pNotifyWnd = pNotifyWnd;
  // Without a parent the dialog is a top-level window of the desktop.
  if (!Create(kTemplateID, pParent)) return false;
  m_bModeless = true;
  m_bDeleteOnDestroy = bDeleteOnDestroy;
  if (bShowNow) ShowDialog();
  return true;
}

int CDlgScriptBase::RunModalLoop() {
  m_bEndModal = false;
  m_bInModalLoop = true;
  while (!m_bEndModal && m_hWnd) {
    if (AfxPumpMessage()) continue;
    // The program is asked to end: the script's wait ends as if cancelled,
    // and the program's own loop still hears the request.
    const CWinThread* thread = AfxGetThread();
    m_nResult = kResultCancel;
    ::PostQuitMessage(thread ? static_cast<int>(thread->m_msgCur.wParam) : 0);
    break;
  }
  m_bInModalLoop = false;
  if (m_hWnd) EndDialog(m_nResult);
  return m_nResult;
}

void CDlgScriptBase::EndModal(int nResult) {
  if (!m_bModeless) return;
  m_nResult = nResult;
  if (nResult == kResultOK && m_hWnd && ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId())
    UpdateData(TRUE);
  m_bEndModal = true;
  // The loop may wait for a message: one wakes it.
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

void CDlgScriptBase::ShowDialog() { ShowWindow(SW_SHOW); }

void CDlgScriptBase::SetClientSize(int nWidth, int nHeight) {
  if (!m_hWnd) return;
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // What the frame adds around the client area stays.
  const int width = nWidth + window.Width() - client.Width();
  const int height = nHeight + window.Height() - client.Height();
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate(TRUE);
  UpdateWindow();
}

void CDlgScriptBase::OnOK() {
  if (!m_bModeless) return CXTPResizeDialog::OnOK();
  m_nResult = kResultOK;
  UpdateData(TRUE);
  EndModal(kResultOK);
}

void CDlgScriptBase::OnCancel() {
  if (!m_bModeless) return CXTPResizeDialog::OnCancel();
  m_nResult = kResultCancel;
  EndModal(kResultCancel);
}

void CDlgScriptBase::OnDestroy() {
  CXTPResizeDialog::OnDestroy();
  if (m_pNotifyWnd && m_pNotifyWnd->GetSafeHwnd())
    ::PostMessageW(m_pNotifyWnd->GetSafeHwnd(), OrvidaRegisteredMessage(EOrvidaMessage::eCDlgScriptBaseMsg), 0, m_nResult);
}

void CDlgScriptBase::PostNcDestroy() {
  CXTPResizeDialog::PostNcDestroy();
  // The loop that may still run ends with the window.
  m_bEndModal = true;
  if (m_bModeless && m_bDeleteOnDestroy) delete this;
}
