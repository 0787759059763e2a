#pragma once
// The system's HTTP and HTTPS client: one GET, or one form POST, per call of
// FetchData, with the status, the decoded text, the raw bytes, the header
// lines, the character set and the redirect location of the response.
#include <string>
#include <vector>

#include "base/RKLibExport.h"
#include "com/SafeArray.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXWinHttp {
 public:
  typedef bool (*ProgressProc)(double percent);

  // The largest body the client takes: its bytes, with a terminating zero,
  // are decoded as one text.
  static constexpr ULONGLONG kMaxResponseBytes = 0x7FFFFFFE;

  // The exchange record; the caller owns it.
  struct RKLIB_API SFetchData {
    SFetchData();
    CString m_sStatusCode;
    CString m_sContent;
    CComSafeArray<BYTE> m_Data;
    std::vector<CString> m_Headers;
    CString m_sCharset;
    CString m_sLocation;
    std::string m_sPostData;  // already encoded; empty means GET
    DWORD m_nResolveTimeout;  // milliseconds
    DWORD m_nConnectTimeout;
    DWORD m_nSendTimeout;
    DWORD m_nReceiveTimeout;
    // A body larger than this (or than kMaxResponseBytes, or than memory
    // allows) fails the fetch and is not kept.
    ULONGLONG m_nMaxResponseBytes;
  };

  VXWinHttp(const std::u16string& sURL, ProgressProc pProgress);
  ~VXWinHttp();
  VXWinHttp(const VXWinHttp&) = delete;
  VXWinHttp& operator=(const VXWinHttp&) = delete;

  // True exactly when the status code is 200. Never throws, never logs.
  static bool FetchData(const CString& sURL, SFetchData& data);

 private:
  bool SendHttpRequest(const CString& sVerb);
  void ReportProgress();

  void* m_hSession = nullptr;
  std::u16string m_sURL;
  CString m_sHost;
  CString m_sResponseHeader;
  CString m_sResponse;
  CString m_sCharset;
  // The body followed by zero bytes (at least one).
  std::vector<BYTE> m_response;
  ULONGLONG m_nResponseBytes = 0;
  ULONGLONG m_nMaxResponseBytes = kMaxResponseBytes;
  bool m_bResponseTooLarge = false;
  ProgressProc m_pProgress;
  DWORD m_nExpectedLength = 0;
  std::vector<BYTE> m_requestBody;
  CString m_sAdditionalHeaders;
  DWORD m_dwLastError = 0;
  CString m_sStatusCode;
  CString m_sUserAgent = u"WinHttpClient";
  CString m_sLocation;
  DWORD m_nResolveTimeout = 0;
  DWORD m_nConnectTimeout = 60000;
  DWORD m_nSendTimeout = 30000;
  DWORD m_nReceiveTimeout = 30000;
};
