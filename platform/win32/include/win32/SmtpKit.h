#pragma once
// The SMTP client kit: a message with its MIME body parts, addresses, and a
// connection that submits the message over SMTP through libcurl.
//
// The message is built here (RFC 5322 headers, RFC 2047 encoded words for
// texts outside ASCII, multipart/mixed, base64 parts). Carriage returns, line
// feeds and other control characters in a subject, a display name or a file
// name become spaces, and an address with anything but printable ASCII
// outside the specials, or without an "@", is refused, so no text of a mail
// can add a header or an SMTP command. Blind-copy recipients are only
// envelope recipients: they never stand in the headers.
//
// Connection security: plain, TLS from the first byte, STARTTLS required, or
// STARTTLS when the server offers it. In the last mode a server that does not
// offer STARTTLS is talked to in plain text only without credentials: when a
// user name is given the submission fails instead. Certificates and host
// names are verified (NetTls.h). Every failure throws CSmtpException.
//
// Connect checks and keeps the parameters; the SMTP session (greeting, EHLO,
// TLS, authentication, MAIL, RCPT, DATA) runs in SendMessage, and QUIT is sent
// by Disconnect or the destructor.
#include <memory>
#include <string>
#include <vector>

#include "win32/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class WIN32P_API CSmtpException {
 public:
  CSmtpException(HRESULT hr, const CString& message) : m_hr(hr), m_sMessage(message) {}
  HRESULT GetErrorCode() const { return m_hr; }
  // Copies at most nMaxError - 1 characters and a terminator.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError) const;
  const CString& GetErrorMessage() const { return m_sMessage; }

 private:
  HRESULT m_hr;
  CString m_sMessage;
};

// HRESULT of a transmission cancelled by the progress notification.
#define SMTP_E_CANCELLED ((HRESULT)0x800704C7L)

class WIN32P_API CSmtpAddress {
 public:
  CSmtpAddress() = default;
  CSmtpAddress(const CString& sFriendlyName, const CString& sEmailAddress)
      : m_sFriendlyName(sFriendlyName), m_sEmailAddress(sEmailAddress) {}
  // "Name <address>", "address (Name)" or a bare address.
  explicit CSmtpAddress(const CString& sAddress);

  CString m_sFriendlyName;
  CString m_sEmailAddress;
};

class WIN32P_API CSmtpBodyPart {
 public:
  void SetCharset(const CString& sCharset) { m_sCharset = sCharset; }
  // An attachment: the file (a Windows path), sent as application/octet-stream
  // under its name with extension.
  void SetFilename(const CString& sPath) { m_sPath = sPath; }
  void SetBase64(bool bBase64) { m_bBase64 = bBase64; }
  const CString& GetFilename() const { return m_sPath; }

 private:
  friend class CSmtpMessage;
  CString m_sCharset = u"utf-8";
  CString m_sPath;
  bool m_bBase64 = true;
};

class WIN32P_API CSmtpMessage {
 public:
  enum RootType { MULTIPART_MIXED = 0 };

  void SetXMailer(const CString& sMailer) { m_sXMailer = sMailer; }
  void SetMime(bool bMime) { m_bMime = bMime; }
  void SetCharset(const CString& sCharset) { m_sCharset = sCharset; }
  // Off: MAIL FROM carries no delivery status parameters.
  void SetDSN(bool bDSN) { m_bDSN = bDSN; }
  void SetSubject(const CString& sSubject) { m_sSubject = sSubject; }
  void AddBodyPart(const CSmtpBodyPart& part) { m_Parts.push_back(part); }
  void AddTextBody(const CString& sText, RootType root);
  void AddHTMLBody(const CString& sText, RootType root);

  // The message as sent after DATA, lines ended by CR LF. Throws when an
  // attachment cannot be read, an address is not valid or the character set
  // is unknown.
  std::string Build() const;

  CSmtpAddress m_From;
  std::vector<CSmtpAddress> m_To;
  std::vector<CSmtpAddress> m_CC;
  std::vector<CSmtpAddress> m_BCC;

 private:
  CString m_sXMailer;
  bool m_bMime = false;
  bool m_bDSN = false;
  CString m_sCharset = u"utf-8";
  CString m_sSubject;
  CString m_sBody;
  bool m_bHTML = false;
  std::vector<CSmtpBodyPart> m_Parts;
};

class WIN32P_API CSmtpConnection {
 public:
  enum AuthenticationMethod { AUTH_NONE = 0, AUTH_CRAM_MD5 = 1, AUTH_LOGIN = 2, AUTH_PLAIN = 3, AUTH_NTLM = 4,
                              AUTH_AUTODETECT = 5 };
  enum ConnectionType { PlainText = 0, SSL_TLS = 1, STARTTLS = 2, AutoUpgradeToSTARTTLS = 3 };

  CSmtpConnection();
  virtual ~CSmtpConnection();
  CSmtpConnection(const CSmtpConnection&) = delete;
  CSmtpConnection& operator=(const CSmtpConnection&) = delete;

  // Milliseconds for connecting and for each wait on a reply (default 60000).
  void SetTimeout(DWORD dwTimeout) { m_dwTimeout = dwTimeout; }
  void Connect(LPCTSTR pszHostName, AuthenticationMethod am, LPCTSTR pszUsername, LPCTSTR pszPassword, int nPort,
               ConnectionType connectionType);
  void SendMessage(CSmtpMessage& message);
  void Disconnect(BOOL bGracefully);

  // The transfer library's process-wide state (counted: each successful
  // initialisation is released by one clean-up). OpenSSL 3 needs no locking
  // set-up of its own.
  static bool GlobalInitialize();
  static void GlobalCleanup();

  // Called before each block of the message is written; false cancels.
  virtual BOOL OnSendProgress(DWORD dwCurrentBytes, DWORD dwTotalBytes);

 private:
  struct Session;
  std::unique_ptr<Session> m_session;
  DWORD m_dwTimeout = 60000;
};
