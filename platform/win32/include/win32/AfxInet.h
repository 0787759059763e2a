#pragma once
// MFC's internet classes the system calls (library orvwin32net), over the
// layer's WinHTTP client on libcurl: a session (CInternetSession) makes HTTP
// connections (CHttpConnection), which open requests (CHttpFile).
//
// Only http and https are spoken; https peers are verified against the
// system's certificate store (NetTls.h). A request follows redirects as the
// HTTP client does unless it is opened with INTERNET_FLAG_NO_AUTO_REDIRECT;
// then a redirect answer is its own response. There is no cache: the reload
// and cache flags are accepted and change nothing. The whole exchange runs in
// CHttpFile::SendRequest; Read then hands out the body from memory.
//
// Ownership: GetHttpConnection and OpenRequest hand out objects the caller
// deletes; an object closes itself when deleted. A session, its connections
// and their requests are used by one thread at a time.
//
// Error rule: SendRequest and the opening calls throw CInternetException (by
// value) with the WinINet error number; the query calls answer FALSE.
// OnStatusCallback is called on the calling thread, with
// INTERNET_STATUS_SENDING_REQUEST before an exchange and
// INTERNET_STATUS_RESPONSE_RECEIVED (the body's byte count as a DWORD)
// after it, when the session enabled status callbacks.
#include <string>
#include <vector>

#include "win32/Afx.h"
#include "win32/Export.h"
#include "win32/WinInet.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

#define INTERNET_FLAG_RELOAD 0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000
#define INTERNET_FLAG_SECURE 0x00800000
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000

#define HTTP_VERB_POST 0
#define HTTP_VERB_GET 1

#define HTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000
#define HTTP_ADDREQ_FLAG_ADD 0x20000000
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000

#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_RAW_HEADERS_CRLF 22

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_MOVED 301
#define HTTP_STATUS_REDIRECT 302
#define HTTP_STATUS_REDIRECT_METHOD 303
#define HTTP_STATUS_DENIED 401

#define INTERNET_STATUS_SENDING_REQUEST 30
#define INTERNET_STATUS_RESPONSE_RECEIVED 41

#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG

// AfxParseURL's service types.
#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_GOPHER 2
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)

class WIN32P_API CInternetException : public CException {
 public:
  explicit CInternetException(DWORD dwError);
  ~CInternetException() override;
  // WinINet's English text of the error, or "Internet error <number>".
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

  DWORD_PTR m_dwContext = 0;
  DWORD m_dwError;
};

class CHttpConnection;

class WIN32P_API CInternetSession : public CObject {
 public:
  explicit CInternetSession(LPCTSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                            DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCTSTR pstrProxyName = nullptr,
                            LPCTSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  ~CInternetSession() override;
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // Throws CInternetException for a server name that cannot be one.
  CHttpConnection* GetHttpConnection(LPCTSTR pstrServer, INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER,
                                     LPCTSTR pstrUserName = nullptr, LPCTSTR pstrPassword = nullptr);
  BOOL EnableStatusCallback(BOOL bEnable = TRUE);
  virtual void OnStatusCallback(DWORD_PTR dwContext, DWORD dwInternetStatus, LPVOID lpvStatusInformation,
                                DWORD dwStatusInformationLength);
  virtual void Close();
  DWORD_PTR GetContext() const { return m_dwContext; }

  // For the connections and requests of this session.
  HINTERNET SessionHandle() const { return m_hSession; }
  void ReportStatus(DWORD status, LPVOID information, DWORD length);

 private:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
  bool m_callbacks = false;
};

class CHttpFile;

class WIN32P_API CHttpConnection : public CObject {
 public:
  CHttpConnection(CInternetSession* pSession, LPCTSTR pstrServer, INTERNET_PORT nPort);
  ~CHttpConnection() override;
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // nVerb HTTP_VERB_GET or HTTP_VERB_POST; throws CInternetException.
  CHttpFile* OpenRequest(int nVerb, LPCTSTR pstrObjectName, LPCTSTR pstrReferer = nullptr, DWORD_PTR dwContext = 1,
                         LPCTSTR* ppstrAcceptTypes = nullptr, LPCTSTR pstrVersion = nullptr,
                         DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);
  virtual void Close();

 private:
  CInternetSession* m_pSession;
  HINTERNET m_hConnection = nullptr;
};

class WIN32P_API CHttpFile : public CObject {
 public:
  CHttpFile(CInternetSession* pSession, HINTERNET hRequest);
  ~CHttpFile() override;
  CHttpFile(const CHttpFile&) = delete;
  CHttpFile& operator=(const CHttpFile&) = delete;

  // Header lines ended by CR LF. HTTP_ADDREQ_FLAG_ADD_IF_NEW adds only the
  // lines whose name the request does not carry yet.
  BOOL AddRequestHeaders(LPCTSTR pstrHeaders, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int dwHeadersLen = -1);
  BOOL AddRequestHeaders(const CString& str, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
    return AddRequestHeaders(str.GetString(), dwFlags);
  }
  // Sends the request with the optional body and receives the response;
  // throws CInternetException when the exchange failed.
  BOOL SendRequest(LPCTSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                   DWORD dwOptionalLen = 0);
  BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
  // HTTP_QUERY_RAW_HEADERS_CRLF only.
  BOOL QueryInfo(DWORD dwInfoLevel, CString& str) const;
  // Bytes of the body not yet read, up to nCount; 0 at its end.
  UINT Read(void* lpBuf, UINT nCount);
  virtual void Close();

 private:
  CInternetSession* m_pSession;
  HINTERNET m_hRequest;
  std::vector<std::u16string> m_headerNames;
};

// Splits an absolute URL into its service type, server, object (path with
// query, "/" when empty) and port (the scheme's when none is named). FALSE
// when the text is no URL of the form scheme://server...; an ftp URL parses
// with AFX_INET_SERVICE_FTP, any other scheme but http and https with
// AFX_INET_SERVICE_UNK.
WIN32P_API BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject,
                            INTERNET_PORT& nPort);
