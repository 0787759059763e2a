// MFC's internet session, connection and request classes over the layer's
// WinHTTP calls, and AfxParseURL.
#include "win32/AfxInet.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "win32/WinError.h"
#include "win32/WinHttp.h"

namespace {

struct AfxInetErrorText {
  DWORD error;
  const char16_t* text;
};

// WinINet's own texts for the errors its calls report here.
constexpr AfxInetErrorText kAfxInetErrorTexts[] = {
    {ERROR_WINHTTP_TIMEOUT, u"The operation timed out"},
    {ERROR_WINHTTP_INTERNAL_ERROR, u"An internal error occurred in the Microsoft Internet extensions"},
    {ERROR_WINHTTP_INVALID_URL, u"The URL is invalid"},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, u"The URL does not use a recognized protocol"},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, u"The server name or address could not be resolved"},
    {ERROR_WINHTTP_OPERATION_CANCELLED, u"The operation was canceled"},
    {ERROR_WINHTTP_CANNOT_CONNECT, u"A connection with the server could not be established"},
    {ERROR_WINHTTP_CONNECTION_ERROR, u"The connection with the server was terminated abnormally"},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, u"The server returned an invalid or unrecognized response"},
    {ERROR_WINHTTP_REDIRECT_FAILED, u"The redirection failed"},
    {ERROR_WINHTTP_SECURE_FAILURE, u"A security error occurred"},
};

[[noreturn]] void AfxInetThrowLastError() { throw CInternetException(GetLastError()); }

std::u16string_view AfxInetHeaderName(std::u16string_view line) {
  std::u16string_view name = line.substr(0, line.find(u':'));
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
  return name;
}

std::u16string AfxInetLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

}  // namespace

// ---- CInternetException ----
CInternetException::CInternetException(DWORD dwError) : m_dwError(dwError) {}
CInternetException::~CInternetException() = default;

BOOL CInternetException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  std::u16string text = u"Internet error ";
  for (char digit : std::to_string(m_dwError)) text += static_cast<char16_t>(digit);
  for (const AfxInetErrorText& t : kAfxInetErrorTexts)
    if (t.error == m_dwError) text = t.text;
  const size_t n = std::min<size_t>(text.size(), nMaxError - 1);
  std::copy_n(text.begin(), n, lpszError);
  lpszError[n] = 0;
  return TRUE;
}

// ---- CInternetSession ----
CInternetSession::CInternetSession(LPCTSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCTSTR pstrProxyName,
                                   LPCTSTR pstrProxyBypass, DWORD)
    : m_dwContext(dwContext) {
  const DWORD access = dwAccessType == INTERNET_OPEN_TYPE_DIRECT  ? WINHTTP_ACCESS_TYPE_NO_PROXY
                       : dwAccessType == INTERNET_OPEN_TYPE_PROXY ? WINHTTP_ACCESS_TYPE_NAMED_PROXY
                                                                  : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  m_hSession = WinHttpOpen(pstrAgent, access, pstrProxyName, pstrProxyBypass, 0);
  if (!m_hSession) AfxInetThrowLastError();
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() {
  if (m_hSession) WinHttpCloseHandle(m_hSession);
  m_hSession = nullptr;
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCTSTR pstrServer, INTERNET_PORT nPort, LPCTSTR, LPCTSTR) {
  return new CHttpConnection(this, pstrServer, nPort);
}

BOOL CInternetSession::EnableStatusCallback(BOOL bEnable) {
  m_callbacks = bEnable != FALSE;
  return TRUE;
}

void CInternetSession::OnStatusCallback(DWORD_PTR, DWORD, LPVOID, DWORD) {}

void CInternetSession::ReportStatus(DWORD status, LPVOID information, DWORD length) {
  if (m_callbacks) OnStatusCallback(m_dwContext, status, information, length);
}

// ---- CHttpConnection ----
CHttpConnection::CHttpConnection(CInternetSession* pSession, LPCTSTR pstrServer, INTERNET_PORT nPort)
    : m_pSession(pSession) {
  if (!pSession || !pSession->SessionHandle()) throw CInternetException(ERROR_INVALID_HANDLE);
  m_hConnection = WinHttpConnect(pSession->SessionHandle(), pstrServer, nPort, 0);
  if (!m_hConnection) AfxInetThrowLastError();
}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() {
  if (m_hConnection) WinHttpCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

CHttpFile* CHttpConnection::OpenRequest(int nVerb, LPCTSTR pstrObjectName, LPCTSTR, DWORD_PTR, LPCTSTR*, LPCTSTR,
                                        DWORD dwFlags) {
  if (!m_hConnection || (nVerb != HTTP_VERB_GET && nVerb != HTTP_VERB_POST))
    throw CInternetException(ERROR_INVALID_PARAMETER);
  HINTERNET request = WinHttpOpenRequest(m_hConnection, nVerb == HTTP_VERB_GET ? u"GET" : u"POST", pstrObjectName,
                                         nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         (dwFlags & INTERNET_FLAG_SECURE) ? WINHTTP_FLAG_SECURE : 0);
  if (!request) AfxInetThrowLastError();
  if (dwFlags & INTERNET_FLAG_NO_AUTO_REDIRECT) {
    DWORD off = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off)) {
      const DWORD error = GetLastError();
      WinHttpCloseHandle(request);
      throw CInternetException(error);
    }
  }
  return new CHttpFile(m_pSession, request);
}

// ---- CHttpFile ----
CHttpFile::CHttpFile(CInternetSession* pSession, HINTERNET hRequest) : m_pSession(pSession), m_hRequest(hRequest) {}

CHttpFile::~CHttpFile() { Close(); }

void CHttpFile::Close() {
  if (m_hRequest) WinHttpCloseHandle(m_hRequest);
  m_hRequest = nullptr;
}

BOOL CHttpFile::AddRequestHeaders(LPCTSTR pstrHeaders, DWORD dwFlags, int dwHeadersLen) {
  if (!m_hRequest || !pstrHeaders) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string_view all(pstrHeaders, dwHeadersLen < 0 ? std::char_traits<char16_t>::length(pstrHeaders)
                                                              : static_cast<size_t>(dwHeadersLen));
  std::u16string kept;
  for (size_t pos = 0; pos < all.size();) {
    size_t end = all.find(u"\r\n", pos);
    if (end == std::u16string_view::npos) end = all.size();
    const std::u16string_view line = all.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) continue;
    const std::u16string name = AfxInetLower(AfxInetHeaderName(line));
    const bool known = std::find(m_headerNames.begin(), m_headerNames.end(), name) != m_headerNames.end();
    if (known && (dwFlags & HTTP_ADDREQ_FLAG_ADD_IF_NEW)) continue;
    if (!known) m_headerNames.push_back(name);
    kept.append(line);
    kept.append(u"\r\n");
  }
  if (kept.empty()) return TRUE;
  return WinHttpAddRequestHeaders(m_hRequest, kept.c_str(), static_cast<DWORD>(kept.size()), WINHTTP_ADDREQ_FLAG_ADD);
}

BOOL CHttpFile::SendRequest(LPCTSTR pstrHeaders, DWORD dwHeadersLen, LPVOID lpOptional, DWORD dwOptionalLen) {
  if (pstrHeaders &&
      !AddRequestHeaders(pstrHeaders, HTTP_ADDREQ_FLAG_ADD, dwHeadersLen ? static_cast<int>(dwHeadersLen) : -1))
    AfxInetThrowLastError();
  m_pSession->ReportStatus(INTERNET_STATUS_SENDING_REQUEST, nullptr, 0);
  if (!WinHttpSendRequest(m_hRequest, WINHTTP_NO_ADDITIONAL_HEADERS, 0, lpOptional, dwOptionalLen, dwOptionalLen, 0) ||
      !WinHttpReceiveResponse(m_hRequest, nullptr))
    AfxInetThrowLastError();
  DWORD available = 0;
  WinHttpQueryDataAvailable(m_hRequest, &available);
  m_pSession->ReportStatus(INTERNET_STATUS_RESPONSE_RECEIVED, &available, sizeof available);
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const {
  char16_t text[16] = {};
  DWORD length = sizeof text;
  if (!m_hRequest || !WinHttpQueryHeaders(m_hRequest, WINHTTP_QUERY_STATUS_CODE, nullptr, text, &length, nullptr))
    return FALSE;
  dwStatusCode = 0;
  for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) dwStatusCode = dwStatusCode * 10 + (*p - u'0');
  return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str) const {
  if (!m_hRequest || dwInfoLevel != HTTP_QUERY_RAW_HEADERS_CRLF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD length = 0;
  WinHttpQueryHeaders(m_hRequest, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &length, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return FALSE;
  std::u16string text(length / sizeof(char16_t), u'\0');
  if (!WinHttpQueryHeaders(m_hRequest, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, text.data(), &length, nullptr))
    return FALSE;
  text.resize(length / sizeof(char16_t));
  str = CString(text.c_str());
  return TRUE;
}

UINT CHttpFile::Read(void* lpBuf, UINT nCount) {
  DWORD read = 0;
  if (!m_hRequest || !WinHttpReadData(m_hRequest, lpBuf, nCount, &read)) AfxInetThrowLastError();
  return read;
}

// ---- AfxParseURL ----
BOOL AfxParseURL(LPCTSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort) {
  dwServiceType = AFX_INET_SERVICE_UNK;
  if (!pstrURL) return FALSE;
  const std::u16string_view url(pstrURL);
  const size_t colon = url.find(u"://");
  if (colon == std::u16string_view::npos || colon == 0) return FALSE;
  const std::u16string scheme = AfxInetLower(url.substr(0, colon));
  if (scheme == u"ftp") {
    dwServiceType = AFX_INET_SERVICE_FTP;
    return TRUE;
  }
  if (scheme != u"http" && scheme != u"https") return TRUE;
  char16_t host[256] = {};
  std::u16string path(url.size() + 2, u'\0');
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!WinHttpCrackUrl(pstrURL, 0, 0, &parts)) return FALSE;
  dwServiceType = parts.nScheme == INTERNET_SCHEME_HTTPS ? AFX_INET_SERVICE_HTTPS : AFX_INET_SERVICE_HTTP;
  strServer = host;
  path.resize(parts.dwUrlPathLength);
  strObject = path.empty() ? CString(u"/") : CString(path.c_str());
  nPort = parts.nPort;
  return TRUE;
}
