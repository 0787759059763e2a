// CDlgMutex: the attempts on the running-instance mutex, by timer and by OK.
#include "src/packandgo/DlgMutex.h"

#include "resources/VXRMDialogData.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {
// Set by every attempt, cleared by one that finds the mutex there; never
// closed after a success: the program holds the mutex to its end.
HANDLE g_dlgMutexHandle = nullptr;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMutex, CPAGDlgBase)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgMutex::CDlgMutex(CWnd* pParent) : CPAGDlgBase(IDD, u"VXRMDLG_APP_MUTEX", pParent) {
  m_wndMessage.SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
}

CDlgMutex::~CDlgMutex() = default;

bool CDlgMutex::CreateRunningMutex() {
  g_dlgMutexHandle = ::CreateMutexW(nullptr, FALSE, kRunningMutexName);
  if (::GetLastError() != ERROR_ALREADY_EXISTS) return g_dlgMutexHandle != nullptr;
  ::CloseHandle(g_dlgMutexHandle);
  g_dlgMutexHandle = nullptr;
  return false;
}

HANDLE CDlgMutex::GetRunningMutex() { return g_dlgMutexHandle; }

BOOL CDlgMutex::OnInitDialog() {
  CPAGDlgBase::OnInitDialog();
  // Icon 128 becomes the window's icon once modules hold icons; the window
  // layer shows the program's icon meanwhile.
  m_wndMessage.SubclassDlgItem(kMessage, this);
  VXRMDialogData::SControlItem item;
  if (GetResData().GetControlData(u"#l_msg", item)) m_wndMessage.SetMarkup(item.strText);
  ::BringWindowToTop(m_hWnd);
  ::SetTimer(m_hWnd, kPollTimer, kPollPeriod, nullptr);
  return TRUE;
}

void CDlgMutex::OnTimer(UINT_PTR nIDEvent) {
  CPAGDlgBase::OnTimer(nIDEvent);
  if (nIDEvent != kPollTimer) return;
  ::BringWindowToTop(m_hWnd);
  if (!CreateRunningMutex()) return;
  ::KillTimer(m_hWnd, kPollTimer);
  EndDialog(IDOK);
}

void CDlgMutex::OnOK() {
  if (CreateRunningMutex())
    EndDialog(IDOK);
  else
    ::MessageBeep(MB_OK);
}

void CDlgMutex::OnDestroy() {
  ::KillTimer(m_hWnd, kPollTimer);
  CPAGDlgBase::OnDestroy();
}
