#pragma once
// The library's mail sender, with its two records: a mail account and a
// mail. Mails go out over SMTP (the platform's SMTP kit) or, for accounts
// marked for it, are handed to the user's mail program.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CTZLLogfile;

class RKLIB_API VXEmail {
 public:
  // One mail account. The user name and the password are stored enciphered.
  struct RKLIB_API SAccount {
    SAccount() { Clear(); }
    SAccount(const SAccount&) = default;
    SAccount(SAccount&&) noexcept = default;
    SAccount& operator=(const SAccount&) = default;
    SAccount& operator=(SAccount&&) noexcept = default;

    void Clear();
    bool IsMAPI() const { return (m_dwFlags & 1) != 0; }
    // By the current locale's collation of the names.
    bool operator<(const SAccount& other) const;
    // Errors of the file pass to the caller.
    bool Load(CRKFile* pFile);
    bool Store(CRKFile* pFile) const;

    CString m_sName;
    CString m_sExtra;
    DWORD m_dwFlags;        // bit 0: through the user's mail program
    int m_nAuthMethod;      // 0 none, 1 CRAM-MD5, 2 PLAIN, 3 LOGIN, 4 NTLM, else automatic
    int m_nConnectionType;  // 0 plain, 1 TLS from the start, 2 STARTTLS, 3 STARTTLS when offered
    CString m_sServer;
    UINT m_nPort;
    CString m_sUser;
    CString m_sPassword;
    CString m_sFromName;
    CString m_sFromAddress;
  };

  // One mail.
  struct RKLIB_API SMail {
    enum : DWORD { eHTML = 1, eBodyFromFile = 2, eZIP = 4 };

    SMail() = default;
    SMail(const SMail&) = default;
    SMail(SMail&&) noexcept = default;
    SMail& operator=(const SMail&) = default;
    SMail& operator=(SMail&&) noexcept = default;

    // m_sZIPName is a transient option: Clear, Store, Load and == leave it out.
    void Clear();
    bool operator==(const SMail& other) const;
    bool Load(CRKFile* pFile);
    bool Store(CRKFile* pFile) const;

    DWORD m_dwFlags = 0;
    std::vector<CString> m_To;
    std::vector<CString> m_CC;
    std::vector<CString> m_BCC;
    CString m_sSubject;
    std::vector<CString> m_Attachments;
    CString m_sBody;
    CString m_sBodyFile;
    CString m_sZIPName;
  };

  explicit VXEmail(CTZLLogfile* pLog);
  VXEmail(const VXEmail& other);
  VXEmail& operator=(const VXEmail& other);
  virtual ~VXEmail();

  CString& CharSet() { return m_sCharSet; }
  CString& Mailer() { return m_sMailer; }
  const CString& GetLastError() const { return m_sLastError; }

  // Sends one mail on the calling thread; the time-out (milliseconds) bounds
  // connecting and each wait for a reply of the server.
  bool Send(const SMail& mail, const SAccount& account, DWORD nTimeout);

  // An error text fit to be shown or logged: without any line of the
  // authentication exchange (an AUTH command, a 334 challenge of the server
  // and the client's answer after it), whatever marks a transcript puts
  // before them, and with the account's password, should it stand anywhere
  // else, replaced by asterisks. Send's last error and log entries pass
  // through it.
  static CString WithoutCredentials(const CString& text, const SAccount& account);

  // The global set-up of the TLS and transfer libraries, once per process.
  static bool Initialize();
  static bool DeInitialize();

 protected:
  bool SendMAPI(const SMail& mail, const SAccount& account);
  bool MakeZIP(const SMail& mail, const CString& sArchive);
  // Called while the message is transmitted; false cancels the transmission.
  virtual bool OnSendProgress(DWORD nSent, DWORD nTotal);

 private:
  friend class VXEmailConnection;
  // The attachments as a list of existing files; false, with the reason in
  // m_sLastError, when one cannot be sent.
  bool PrepareAttachments(const SMail& mail, std::vector<CString>& files, CString& sArchive, ULONGLONG& nTotal);

  CTZLLogfile* m_pLog;
  CString m_sLastError;
  CString m_sCharSet;
  CString m_sMailer;

  static bool m_bInitDone;
};
