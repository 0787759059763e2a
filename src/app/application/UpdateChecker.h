#pragma once
// The desktop program's update check: asks the makers' version service
// over HTTPS (peer verified, connect and receive time-outs) which release
// is current, compares it with the program file's version and tells the
// user. The reply is untrusted text: it is read as JSON member by member,
// and its description reaches the message only escaped for markup, with
// its few tags (<b>, <i>, <br/>) turned into the markup's own.
//
// The version service's address is the profile value "UpdateServiceURL" of
// the section "Settings"; only an https address is ever asked, any other
// fails the check.
//
// Threads: a checker belongs to one thread at a time. CUpdateCheckerDelegate
// runs CheckForUpdate on its worker and posts its notice only to the
// window it was given; the frame reads the checker on its timer after the
// worker has finished. The application's update-available flag is atomic.
//
// Error rule: every failure of the check ends in state 2 with its log
// line; nothing throws out of CheckForUpdate, Check or the worker.
#include <atomic>

#include "base/VXDelegate.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKTaskDialogParams;
class CTZLLogfile;

class CUpdateChecker {
 public:
  enum EState { eStateNotRun = 0, eStateRunning = 1, eStateFailed = 2, eStateCurrent = 3, eStateNewer = 4 };
  // The notice of a newer release, both parameters 0.
  static constexpr UINT kMsgUpdateAvailable = 0x8000 + 10;
  static constexpr const char16_t* kProfileSection = u"Settings";
  static constexpr const char16_t* kProfileServiceURL = u"UpdateServiceURL";
  static constexpr const char16_t* kDefaultServiceURL = u"https://www.orvida.example";

  CUpdateChecker();

  // 2, 3 or 4; writes the application's update-available flag. Posts
  // nothing: who runs it tells the window (the delegate, or Check).
  int CheckForUpdate();
  // Tells the user the outcome; nothing while the state is 0 or 1.
  void ShowResults();
  // CheckForUpdate, a notice to this thread's main window for a newer
  // release, then ShowResults.
  void Check();
  // The request and the reading of the reply into the members below.
  bool FetchVersionInfo();

  int GetState() const { return m_nState; }
  // The description as markup: escaped, then its tags as markup tags and
  // its line ends as line breaks.
  static CString DescriptionMarkup(const CString& strDescription);
  // The placeholders of the "newer version" message.
  void FillResultParams(CRKTaskDialogParams& params) const;
  // The address asked: the service's address with the check's path; empty
  // when the address is not https.
  static CString RequestURL(const CString& strServiceURL);

  // The address the next checks ask instead of the profile's, until cleared
  // with an empty text.
  static void SetServiceURLForTesting(const CString& strURL);
  // The installed file version the next checks compare with (both words
  // 0: the program file's own again).
  static void SetInstalledVersionForTesting(DWORD dwVersionMS, DWORD dwVersionLS);
  // Shorter connect and receive time-outs for the next checks (0: the usual).
  static void SetTimeoutForTesting(DWORD dwMilliseconds);

  int m_nState = eStateNotRun;
  int m_nID = 0;
  int m_nProductRecord = 0;
  int m_nProductID = 0;
  CString m_strName;
  COleDateTime m_dtRelease;
  CString m_strVersion;
  CString m_strDescription;
  CString m_strChecksum;
  int m_nReleaseStatus = 0;
  int m_nDownloadID = 0;

 private:
  int CompareVersions();
  bool ReadInstalledVersion(DWORD& dwVersionMS, DWORD& dwVersionLS) const;
  bool ReadReply(const CString& strContent);
  void SetUpdateFlag(bool bAvailable) const;
  CTZLLogfile* Log() const;
};

class CUpdateCheckerDelegate : public VXDelegate {
 public:
  // How long the worker waits before it asks, so that a program closed
  // right after its start asks nothing.
  static constexpr DWORD kStartDelay = 5000;

  explicit CUpdateCheckerDelegate(HWND hWndNotify);
  DWORD Invoke() override;
  CUpdateChecker& Checker() { return m_checker; }

  // A shorter wait before the request (0: the usual).
  void SetStartDelayForTesting(DWORD dwMilliseconds) { m_dwStartDelay = dwMilliseconds ? dwMilliseconds : kStartDelay; }

 private:
  CUpdateChecker m_checker;
  HWND m_hWndNotify;
  DWORD m_dwStartDelay = kStartDelay;
};
