// CVXDebugDlg: the report's path and size, the flashes, the about entry,
// and the report shown in the file manager or handed to the mail program.
#include "src/supporthelper/VXDebugDlg.h"

#include <cstdio>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXMAPI.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "src/supporthelper/AboutDlg.h"
#include "src/toolframe/DialogChrome.h"
#include "ui/CommonCtrls.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

constexpr const char16_t* kDebugDlgSettings = u"Settings";
constexpr const char16_t* kDebugDlgSupportMail = u"SupportMail";
constexpr const char16_t* kDebugDlgSupportURL = u"SupportURL";

}  // namespace

BEGIN_MESSAGE_MAP(CVXDebugDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(CVXDebugDlg::kShowReport, OnShowReport)
  ON_BN_CLICKED(CVXDebugDlg::kSendMail, OnSendMail)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_NOTIFY(NM_CLICK, CVXDebugDlg::kPrivacyLink, OnPrivacyLinkClick)
END_MESSAGE_MAP()

CVXDebugDlg::CVXDebugDlg(const CString& reportPath, CWnd* pParent)
    : CDialog(IDD, pParent), m_reportPath(reportPath) {
  m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon));
}

BOOL CVXDebugDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  BringWindowToTop();
  ::MessageBeep(MB_ICONHAND);
  ::SetTimer(m_hWnd, kFlashTimer, kFlashPeriod, nullptr);
  AddAboutItem();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The person finds the file by the path their file manager shows.
  SetDlgItemTextW(kReportPath, CString(plat::DisplayPath(m_reportPath.view()).c_str()));
  ShowReportSize();
  ShowPrivacyText();
  // Over no window of the program: the middle of the screen's work area.
  CenterWindow();
  return TRUE;
}

void CVXDebugDlg::AddAboutItem() { toolframe::AddAboutItem(*this, kAboutCommand, kAboutText); }

void CVXDebugDlg::ShowReportSize() {
  ULONGLONG size = 0;
  VXFileSystem::GetFileSize(m_reportPath, size);
  CString text;
  GetDlgItemTextW(kReportSize, text);
  text.Replace(u"{0}", VXNLS::Instance().Formatter().FileSize(static_cast<__int64>(size)));
  SetDlgItemTextW(kReportSize, text);
}

// Without a privacy page the sentence that asks to follow the link would
// promise a link that leads nowhere: only the note on private data stays.
void CVXDebugDlg::ShowPrivacyText() {
  if (!ProfileSetting(kDebugDlgSupportURL).IsEmpty()) return;
  CString text;
  GetDlgItemTextW(kPrivacyLink, text);
  const int lineEnd = text.Find(u"\r\n");
  if (lineEnd >= 0) SetDlgItemTextW(kPrivacyLink, text.Left(lineEnd));
}

void CVXDebugDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(nID, lParam);
}

// Minimised, the window shows its icon in the middle of its client area.
void CVXDebugDlg::OnPaint() {
  if (!toolframe::PaintIconWhileMinimised(*this, m_hIcon)) CDialog::OnPaint();
}

HCURSOR CVXDebugDlg::OnQueryDragIcon() { return m_hIcon; }

// Ten flashes, counted down: odd counts invert, even ones take it back.
void CVXDebugDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kFlashTimer) return CDialog::OnTimer(nIDEvent);
  if (m_flashesLeft <= 0) return;
  FlashWindow((m_flashesLeft % 2) != 0 ? TRUE : FALSE);
  if (--m_flashesLeft == 0) ::KillTimer(m_hWnd, kFlashTimer);
}

void CVXDebugDlg::OnDestroy() {
  ::KillTimer(m_hWnd, kFlashTimer);
  CDialog::OnDestroy();
}

void CVXDebugDlg::OnShowReport() {
  CWaitCursor wait;
  CString parameters;
  parameters.Format(u"/n, /select,\"%s\"", m_reportPath.GetString());
  ::ShellExecuteW(OwnerWindow(), u"open", u"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}

void CVXDebugDlg::OnSendMail() {
  CWaitCursor wait;
  std::vector<CString> recipients;
  if (const CString address = ProfileSetting(kDebugDlgSupportMail); !address.IsEmpty())
    recipients.push_back(address);
  const std::vector<CString> attachments = {m_reportPath};
  const ULONG result = VXMAPI::SendEmail(recipients, kMailSubject, kMailBody, &attachments, m_hWnd, true, nullptr);
  // 0 is sent, 1 cancelled by the user: neither is an error.
  if (result != 0 && result != 1) AfxMessageBox(kMailError, MB_ICONSTOP);
}

// The page is a value of the helper's settings file, which any program of
// the user may write: only a web address opens, never a file the desktop
// would open with its type's program.
void CVXDebugDlg::OnPrivacyLinkClick(tagNMHDR*, LRESULT* pResult) {
  *pResult = 0;
  const CString page = ProfileSetting(kDebugDlgSupportURL);
  if (page.IsEmpty()) return;
  if (plat::IsWebAddress(page)) {
    ::ShellExecuteW(OwnerWindow(), u"open", page, nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  ::MessageBeep(MB_ICONHAND);
  std::fprintf(stderr, "VXDebug: the privacy page of the settings is no web address and is not opened: '%s'\n",
               plat::ToUtf8(page.GetString()).c_str());
  std::fflush(stderr);
}

CString CVXDebugDlg::ProfileSetting(LPCTSTR entry) const {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kDebugDlgSettings, entry) : CString();
}

HWND CVXDebugDlg::OwnerWindow() const {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : m_hWnd;
}
