#pragma once
// The synchronous WinHTTP calls of the system's HTTP client, over libcurl.
//
// Only http and https are spoken; the peer's certificate and host name are
// checked against the system's certificate store (NetTls.h adds a test
// authority, never a weaker check). Redirects are followed by this layer,
// at most 10, and never from https to http (WinHTTP's default policy): such
// a redirect is not followed and its own response is returned (a request can
// turn redirects off, WINHTTP_OPTION_DISABLE_FEATURE). Once a
// redirect leads to another scheme, host or port, the request's own
// Authorization and Cookie headers are no longer sent. Proxies come
// from the environment (http_proxy, https_proxy, no_proxy) unless the session
// asks for none or a request names one.
//
// The whole exchange runs in WinHttpReceiveResponse: WinHttpSendRequest
// checks and records the request, WinHttpWriteData adds to its body, and the
// response body is then read from memory. The resolve and connect time-outs
// bound name resolution and connecting together; the send and receive
// time-outs bound a stall of the transfer (no byte moving for that long).
#include <cstddef>

#include "win32/Export.h"
// Callers free the texts the proxy calls hand out with its GlobalFree.
#include "win32/GlobalMemory.h"
#include "win32/WinError.h"
#include "win32/WinTypes.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_DEFAULT_PORT 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

enum INTERNET_SCHEME_WINHTTP { INTERNET_SCHEME_HTTP = 1, INTERNET_SCHEME_HTTPS = 2 };
typedef int INTERNET_SCHEME;

#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0
#define WINHTTP_ACCESS_TYPE_NO_PROXY 1
#define WINHTTP_ACCESS_TYPE_NAMED_PROXY 3
#define WINHTTP_NO_PROXY_NAME nullptr
#define WINHTTP_NO_PROXY_BYPASS nullptr
#define WINHTTP_NO_REFERER nullptr
#define WINHTTP_DEFAULT_ACCEPT_TYPES nullptr
#define WINHTTP_NO_ADDITIONAL_HEADERS nullptr
#define WINHTTP_NO_REQUEST_DATA nullptr
#define WINHTTP_HEADER_NAME_BY_INDEX nullptr
#define WINHTTP_NO_HEADER_INDEX nullptr

#define WINHTTP_FLAG_SECURE 0x00800000
#define WINHTTP_ADDREQ_FLAG_ADD 0x20000000
#define WINHTTP_ADDREQ_FLAG_REPLACE 0x80000000
#define WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON 0x01000000

#define WINHTTP_QUERY_STATUS_CODE 19
#define WINHTTP_QUERY_RAW_HEADERS_CRLF 22

#define WINHTTP_OPTION_PROXY 38
#define WINHTTP_OPTION_DISABLE_FEATURE 63
#define WINHTTP_DISABLE_REDIRECTS 0x00000002
#define WINHTTP_AUTOPROXY_AUTO_DETECT 0x00000001
#define WINHTTP_AUTOPROXY_CONFIG_URL 0x00000002
#define WINHTTP_AUTO_DETECT_TYPE_DHCP 0x00000001
#define WINHTTP_AUTO_DETECT_TYPE_DNS_A 0x00000002

typedef struct {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
} URL_COMPONENTS, *LPURL_COMPONENTS;

typedef struct {
  BOOL fAutoDetect;
  LPWSTR lpszAutoConfigUrl;
  LPWSTR lpszProxy;
  LPWSTR lpszProxyBypass;
} WINHTTP_CURRENT_USER_IE_PROXY_CONFIG;

typedef struct {
  DWORD dwFlags;
  DWORD dwAutoDetectFlags;
  LPCWSTR lpszAutoConfigUrl;
  LPVOID lpvReserved;
  DWORD dwReserved;
  BOOL fAutoLogonIfChallenged;
} WINHTTP_AUTOPROXY_OPTIONS;

typedef struct {
  DWORD dwAccessType;
  LPWSTR lpszProxy;
  LPWSTR lpszProxyBypass;
} WINHTTP_PROXY_INFO, *LPWINHTTP_PROXY_INFO;

WIN32P_API HINTERNET WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR pszProxyW, LPCWSTR pszProxyBypassW,
                                 DWORD dwFlags);
// Milliseconds; 0 waits without limit.
WIN32P_API BOOL WinHttpSetTimeouts(HINTERNET hInternet, int nResolveTimeout, int nConnectTimeout, int nSendTimeout,
                                   int nReceiveTimeout);
// Fills the components whose buffer is given (lengths in characters; a
// buffer too small fails with ERROR_INSUFFICIENT_BUFFER). The path component
// holds the path with its query; user name and password are not offered.
WIN32P_API BOOL WinHttpCrackUrl(LPCWSTR pwszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTS lpUrlComponents);
WIN32P_API HINTERNET WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName, INTERNET_PORT nServerPort,
                                    DWORD dwReserved);
WIN32P_API HINTERNET WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb, LPCWSTR pwszObjectName,
                                        LPCWSTR pwszVersion, LPCWSTR pwszReferrer, LPCWSTR* ppwszAcceptTypes,
                                        DWORD dwFlags);
// Header lines ended by CR LF; dwHeadersLength (DWORD)-1 for a terminated text.
WIN32P_API BOOL WinHttpAddRequestHeaders(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                                         DWORD dwModifiers);
WIN32P_API BOOL WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                                   DWORD dwOptionalLength, DWORD dwTotalLength, DWORD_PTR dwContext);
WIN32P_API BOOL WinHttpWriteData(HINTERNET hRequest, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                                 LPDWORD lpdwNumberOfBytesWritten);
WIN32P_API BOOL WinHttpReceiveResponse(HINTERNET hRequest, LPVOID lpReserved);
// Sizes in bytes; a null or small buffer fails with ERROR_INSUFFICIENT_BUFFER
// and the size needed (terminator included).
WIN32P_API BOOL WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR pwszName, LPVOID lpBuffer,
                                    LPDWORD lpdwBufferLength, LPDWORD lpdwIndex);
WIN32P_API BOOL WinHttpQueryDataAvailable(HINTERNET hRequest, LPDWORD lpdwNumberOfBytesAvailable);
WIN32P_API BOOL WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                                LPDWORD lpdwNumberOfBytesRead);
// On a request: WINHTTP_OPTION_PROXY, and WINHTTP_OPTION_DISABLE_FEATURE
// with WINHTTP_DISABLE_REDIRECTS (a DWORD), after which a redirect answer is
// the request's own response and no hop is made.
WIN32P_API BOOL WinHttpSetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength);
WIN32P_API BOOL WinHttpCloseHandle(HINTERNET hInternet);

// Texts these two hand out are GMEM_FIXED blocks, for GlobalFree.
// There is no per-user browser configuration here: FALSE with
// ERROR_FILE_NOT_FOUND (proxies come from the environment instead).
WIN32P_API BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* pProxyConfig);
// Proxy scripts are not run: FALSE with ERROR_WINHTTP_AUTODETECTION_FAILED.
WIN32P_API BOOL WinHttpGetProxyForUrl(HINTERNET hSession, LPCWSTR lpcwszUrl,
                                      WINHTTP_AUTOPROXY_OPTIONS* pAutoProxyOptions, WINHTTP_PROXY_INFO* pProxyInfo);
