#pragma once
// The update check: a worker of the service object that asks the version
// service, over HTTPS with the peer verified, which version of the web
// services is current, keeps the answer for GetUpdateInfo and the
// information endpoint, and warns the administrators with a system message
// when no check has succeeded for 60 days (at most once a week, and not
// right after the product version changed). The dates of those clocks live
// in the service's server store under "server.updatecheck..." and survive
// restarts.
//
// The version service's address is the UpdateCheckUrl setting, which the
// process monitor hands over when it starts a run: an empty address runs no
// check, stores no date and adds no message; an address that is not https is
// never fetched. The service makes the checker, its process monitor starts
// the runs (StartRun, never two at once) and its destructor waits for the
// last one to end.
//
// Threads and locks: Invoke runs on the worker's thread; GetInfo, IsRunning
// and LastAttempt on any thread, under the result lock, which Invoke holds
// only while it writes the answer and the dates it shares. Every use of the
// server store holds the service's store lock. Error rule: a run logs what
// failed (a warning for the fetch and the answer, an error for anything
// else) and never throws.
#include <atomic>
#include <functional>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "webservices/RKWSExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;

class RKWS_API CRKWSUpdateCheck : public VXDelegate {
 public:
  // The version service's answer, with the version words compared.
  struct RKWS_API SUpdateInfo {
    SUpdateInfo();

    DWORD Id = 0;
    DWORD ProductId = 0;
    DWORD VendorProductId = 0;
    CString Name;
    COleDateTime ReleaseDate;  // invalid when the answer has none
    CString Version;
    CString Description;
    CString Checksum;
    DWORD Status = 0;
    DWORD DownloadId = 0;
    DWORD RemoteVersion1 = 0;  // major times 65536 plus minor
    DWORD RemoteVersion2 = 0;  // build
    bool UpdateAvailable = false;
  };

  static constexpr DWORD kProductId = 5500;
  static constexpr LONG kMessageAfterDays = 60;
  static constexpr LONG kMessageRepeatDays = 7;
  // The server-store keys of the dates and of the version last decided on.
  static constexpr const char16_t* kKeyAttempt = u"server.updatecheck";
  static constexpr const char16_t* kKeySuccess = u"server.updatecheck.success";
  static constexpr const char16_t* kKeyMessage = u"server.updatecheck.msg";
  static constexpr const char16_t* kKeyVersion = u"server.updatecheck.ver";

  explicit CRKWSUpdateCheck(COrvidaWebServices* service);
  ~CRKWSUpdateCheck() override;
  DWORD Invoke() override;

  // Under the result lock: the last answer, when a run stored one.
  bool GetInfo(SUpdateInfo& info);
  // Starts a run against the address, with the completion to call at its
  // end (none clears the last one); false, starting nothing, while a run
  // goes on.
  bool StartRun(const CString& address, std::function<void()> completion = {});
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  // When the last run started (2000-01-01 00:00:00 before any).
  COleDateTime LastAttempt();

  // Empty (no check) or an https address: the only texts the setting takes.
  static bool IsCheckAddress(const CString& address);
  // The address asked: the service's address with the check's path.
  static CString RequestAddress(const CString& address);
  // The web site the failure message names: the address's scheme and host.
  static CString SiteAddress(const CString& address);
  // The two version words of a "major.minor.build" or "major.build" text
  // (each part cut to 16 bits); 1 and 1 for any other form.
  static void VersionWords(const CString& version, DWORD& word1, DWORD& word2);
  // The words of the library's own version, "17,1,6" read as 2017.1.6.
  static void OwnVersionWords(DWORD& word1, DWORD& word2);

  // Runs started since the object was made.
  ULONG RunsForTesting() const { return m_runs.load(); }
  // The runs read this time instead of the clock, until cleared.
  void SetNowForTesting(const COleDateTime& now);
  void ClearNowForTesting();

 private:
  // ---- the steps of a run
  void Run();
  void ReadLastSuccess();
  void StoreAttempt(const COleDateTime& now);
  bool Fetch(CString& content);
  bool StoreAnswer(const CString& content, const COleDateTime& now);
  void WarnOfFailedChecks(const COleDateTime& now);
  void AddFailureMessage(LONG days);
  void SetResult(const SUpdateInfo* info);
  void Warn(const CString& text, int line);
  COleDateTime Now();

  COrvidaWebServices* m_service;  // not owned
  VXCriticalSection m_csResult;
  bool m_resultAvailable = false;
  std::atomic<bool> m_running{false};
  std::atomic<ULONG> m_runs{0};
  SUpdateInfo m_info;
  // Written by StartRun before the worker starts and read by the worker only.
  std::function<void()> m_completion;
  CString m_address;
  COleDateTime m_lastAttempt;  // under the result lock
  COleDateTime m_lastSuccess;  // the worker's own
  VXCriticalSection m_csNow;
  bool m_nowFixed = false;
  COleDateTime m_fixedNow;
};
