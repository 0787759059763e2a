#pragma once
// CVXDebugDlg, the crash-report helper's dialog: where the report lies and
// how large it is, a button that shows it selected in the desktop's file
// manager, one that hands it to the user's mail program addressed to
// support, and a link to the makers' privacy page. On opening it beeps and
// flashes ten times to be noticed.
//
// The support address and the privacy page are the values "SupportMail" and
// "SupportURL" in section "Settings" of the application's profile; none is
// built in. Without an address the mail opens with no recipient for the
// user to fill in; without a page the text keeps its note on private data
// and drops the sentence that offers the link.
//
// Used on the main thread. Error rule: a mail the mail program could not
// take (a result other than sent or cancelled) is said in an error box;
// every other failure changes nothing on the screen.
#include "ui/AfxDialog.h"
#include "win32/WinString.h"

struct tagNMHDR;

class CVXDebugDlg : public CDialog {
 public:
  enum {
    IDD = 102,
    kReportPath = 1002,
    kShowReport = 1003,
    kSendMail = 1004,
    kPrivacyLink = 1005,
    kReportSize = 1006,
    kIcon = 130,
    kAboutCommand = 16,
    kAboutText = 101,
    kFlashTimer = 1,
    kFlashPeriod = 500,
    kFlashes = 10,
  };

  explicit CVXDebugDlg(const CString& reportPath, CWnd* pParent = nullptr);

  static constexpr const char16_t* kMailSubject = u"Bug Report (Orvida 5)";
  static constexpr const char16_t* kMailBody =
      u"Please specify other information that may be helpful to reproduce this problem.\r\n\r\nWhat were you doing "
      u"when this problem happened?\r\nWhat did you do before that?\r\n\r\nThe more information you give us the "
      u"easier it will be to find and fix this problem.\r\nThank you for your help.";
  static constexpr const char16_t* kMailError =
      u"Error sending the email. Please start your email client manually and attach the file.";

  // The flashes still to come; 0 once the timer is killed.
  int GetFlashesLeft() const { return m_flashesLeft; }

 protected:
  BOOL OnInitDialog() override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnShowReport();
  void OnSendMail();
  void OnPrivacyLinkClick(tagNMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  void AddAboutItem();
  void ShowReportSize();
  void ShowPrivacyText();
  CString ProfileSetting(LPCTSTR entry) const;
  HWND OwnerWindow() const;

  CString m_reportPath;
  HICON m_hIcon = nullptr;
  int m_flashesLeft = kFlashes;
};
