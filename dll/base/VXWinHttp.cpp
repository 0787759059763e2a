#include "base/VXWinHttp.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/VXStringHelper.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "win32/WinHttp.h"

#ifndef MB_PRECOMPOSED
#define MB_PRECOMPOSED 0x00000001
#endif

namespace {

// Case-insensitive position of an ASCII pattern, or -1.
int FindNoCase(const CString& text, const char16_t* pattern, int start = 0) {
  CString lower(text), p(pattern);
  lower.MakeLower();
  p.MakeLower();
  return lower.Find(p.GetString(), start);
}

// The run of characters of the set that follows the first match of the prefix.
bool Capture(const CString& text, const char16_t* prefix, bool (*inSet)(char16_t), CString& value) {
  const int prefixLength = static_cast<int>(std::char_traits<char16_t>::length(prefix));
  for (int at = FindNoCase(text, prefix); at >= 0; at = FindNoCase(text, prefix, at + 1)) {
    int end = at + prefixLength;
    while (end < text.GetLength() && inSet(text[end])) ++end;
    if (end > at + prefixLength) {
      value = text.Mid(at + prefixLength, end - at - prefixLength);
      return true;
    }
  }
  return false;
}

bool CharsetChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}
bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Zero-filled room for the size; false when memory does not allow it.
bool VXWinHttpGrowBody(std::vector<BYTE>& body, ULONGLONG size) {
  if (size <= body.size()) return true;
  try {
    body.resize(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

struct InternetHandle {
  HINTERNET h = nullptr;
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

}  // namespace

VXWinHttp::SFetchData::SFetchData()
    : m_nResolveTimeout(1000),
      m_nConnectTimeout(10000),
      m_nSendTimeout(10000),
      m_nReceiveTimeout(10000),
      m_nMaxResponseBytes(kMaxResponseBytes) {}

VXWinHttp::VXWinHttp(const std::u16string& sURL, ProgressProc pProgress) : m_sURL(sURL), m_pProgress(pProgress) {}

VXWinHttp::~VXWinHttp() {
  if (m_hSession) WinHttpCloseHandle(m_hSession);
}

void VXWinHttp::ReportProgress() {
  if (m_pProgress && m_nExpectedLength != 0)
    m_pProgress(static_cast<double>(m_nResponseBytes) * 100.0 / static_cast<double>(m_nExpectedLength));
}

bool VXWinHttp::SendHttpRequest(const CString& sVerbIn) {
  if (m_sURL.empty()) {
    m_dwLastError = ERROR_PATH_NOT_FOUND;
    return false;
  }
  CString sVerb(sVerbIn);
  sVerb.MakeUpper();
  if (sVerb != u"GET" && sVerb != u"POST") {
    m_dwLastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  if (!m_hSession) {
    m_hSession = WinHttpOpen(m_sUserAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
    if (!m_hSession) {
      m_dwLastError = ::GetLastError();
      return false;
    }
  }
  WinHttpSetTimeouts(m_hSession, static_cast<int>(m_nResolveTimeout), static_cast<int>(m_nConnectTimeout),
                     static_cast<int>(m_nSendTimeout), static_cast<int>(m_nReceiveTimeout));

  char16_t host[260] = {0};
  char16_t path[1300] = {0};
  URL_COMPONENTS url{};
  url.dwStructSize = sizeof(url);
  url.lpszHostName = host;
  url.dwHostNameLength = 260;
  url.lpszUrlPath = path;
  url.dwUrlPathLength = 1300;
  if (!WinHttpCrackUrl(m_sURL.c_str(), static_cast<DWORD>(m_sURL.size()), 0, &url)) {
    m_dwLastError = ::GetLastError();
    return false;
  }
  m_sHost = host;

  InternetHandle connection, request;
  connection.h = WinHttpConnect(m_hSession, host, url.nPort, 0);
  if (!connection.h) {
    m_dwLastError = ::GetLastError();
    return false;
  }
  request.h = WinHttpOpenRequest(connection.h, sVerb, path, nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 url.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!request.h) {
    m_dwLastError = ::GetLastError();
    return false;
  }

  bool done = false;
  for (int attempt = 0; attempt < 3 && !done; ++attempt) {
    if (!m_sAdditionalHeaders.IsEmpty() &&
        !WinHttpAddRequestHeaders(request.h, m_sAdditionalHeaders, static_cast<DWORD>(m_sAdditionalHeaders.GetLength()),
                                  WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON))
      m_dwLastError = ::GetLastError();
    bool sent = WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
    if (!sent) {
      WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
      if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        m_dwLastError = ::GetLastError();
        continue;
      }
      if (config.lpszAutoConfigUrl) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT | WINHTTP_AUTOPROXY_CONFIG_URL;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP;
        options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        if (WinHttpGetProxyForUrl(m_hSession, m_sURL.c_str(), &options, &info)) {
          WinHttpSetOption(request.h, WINHTTP_OPTION_PROXY, &info, sizeof(info));
          sent = WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
          if (info.lpszProxy) GlobalFree(info.lpszProxy);
          if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
        }
      } else if (config.lpszProxy) {
        char16_t proxy[260] = {0}, bypass[260] = {0};
        std::char_traits<char16_t>::copy(proxy, config.lpszProxy,
                                         std::min<size_t>(259, std::char_traits<char16_t>::length(config.lpszProxy)));
        WINHTTP_PROXY_INFO info{};
        info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        info.lpszProxy = proxy;
        if (config.lpszProxyBypass) {
          std::char_traits<char16_t>::copy(
              bypass, config.lpszProxyBypass,
              std::min<size_t>(259, std::char_traits<char16_t>::length(config.lpszProxyBypass)));
          info.lpszProxyBypass = bypass;
        }
        WinHttpSetOption(request.h, WINHTTP_OPTION_PROXY, &info, sizeof(info));
      }
      if (config.lpszAutoConfigUrl) GlobalFree(config.lpszAutoConfigUrl);
      if (config.lpszProxy) GlobalFree(config.lpszProxy);
      if (config.lpszProxyBypass) GlobalFree(config.lpszProxyBypass);
      if (!sent) continue;
    }
    if (!m_requestBody.empty()) {
      DWORD written = 0;
      if (!WinHttpWriteData(request.h, m_requestBody.data(), static_cast<DWORD>(m_requestBody.size()), &written))
        m_dwLastError = ::GetLastError();
    }
    if (!WinHttpReceiveResponse(request.h, nullptr)) {
      m_dwLastError = ::GetLastError();
      continue;
    }

    DWORD size = 0;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &size, nullptr);
    if (size) {
      std::u16string header(size / 2 + 1, u'\0');
      if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, header.data(), &size, nullptr)) {
        header.resize(size / 2);
        m_sResponseHeader = CString(header);
        CString value;
        if (Capture(m_sResponseHeader, u"charset=", CharsetChar, value)) m_sCharset = value;
        if (Capture(m_sResponseHeader, u"Content-Length: ", Digit, value))
          m_nExpectedLength = static_cast<DWORD>(std::strtoul(CStringA(value).GetString(), nullptr, 10));
        // The Location line: at the start of the block or of a line.
        int at = m_sResponseHeader.Left(10).CompareNoCase(u"Location: ") == 0 ? 0 : -1;
        if (at < 0) {
          const int line = FindNoCase(m_sResponseHeader, u"\nLocation: ");
          if (line >= 0) at = line + 1;
        }
        if (at >= 0) {
          int end = m_sResponseHeader.Find(u'\r', at + 10);
          const int lf = m_sResponseHeader.Find(u'\n', at + 10);
          if (end < 0 || (lf >= 0 && lf < end)) end = lf;
          if (end < 0) end = m_sResponseHeader.GetLength();
          m_sLocation = m_sResponseHeader.Mid(at + 10, end - at - 10);
        }
      }
    }
    size = 0;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE, nullptr, nullptr, &size, nullptr);
    if (size) {
      std::u16string status(size / 2 + 1, u'\0');
      if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE, nullptr, status.data(), &size, nullptr)) {
        status.resize(size / 2);
        m_sStatusCode = CString(status);
      }
    }

    // The body, into a zeroed buffer that grows as needed (with room for a
    // terminating zero). Sizes are counted in 64 bits, so that none wraps.
    m_response.assign(10240, 0);
    m_nResponseBytes = 0;
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request.h, &available)) {
        m_dwLastError = ::GetLastError();
        break;
      }
      if (available == 0) break;
      ReportProgress();
      const ULONGLONG total = m_nResponseBytes + available;
      if (total > m_nMaxResponseBytes || !VXWinHttpGrowBody(m_response, total + 1)) {
        // Nothing of a body that cannot be taken whole is kept, nor is the request repeated.
        m_bResponseTooLarge = true;
        m_dwLastError = ERROR_NOT_ENOUGH_MEMORY;
        m_response = std::vector<BYTE>();
        m_nResponseBytes = 0;
        m_sResponse.Empty();
        return false;
      }
      DWORD read = 0;
      if (!WinHttpReadData(request.h, m_response.data() + m_nResponseBytes, available, &read)) {
        m_dwLastError = ::GetLastError();
        break;
      }
      if (read == 0) break;
      m_nResponseBytes += read;
    }
    ReportProgress();

    // The text ends at the first zero byte of the body.
    const char* bytes = reinterpret_cast<const char*>(m_response.data());
    const int length = static_cast<int>(std::strlen(bytes)) + 1;
    const bool utf8 = m_sCharset.Left(5).CompareNoCase(u"utf-8") == 0;
    int n = MultiByteToWideChar(utf8 ? CP_UTF8 : CP_ACP, utf8 ? 0 : MB_PRECOMPOSED, bytes, length, nullptr, 0);
    UINT codePage = utf8 ? CP_UTF8 : CP_ACP;
    if (n <= 0) {
      codePage = CP_ACP;
      n = MultiByteToWideChar(CP_ACP, 0, bytes, length, nullptr, 0);
    }
    if (n > 0) {
      std::u16string text(static_cast<size_t>(n), u'\0');
      MultiByteToWideChar(codePage, codePage == CP_UTF8 ? 0 : MB_PRECOMPOSED, bytes, length, text.data(), n);
      text.resize(std::char_traits<char16_t>::length(text.c_str()));
      m_sResponse = CString(text);
    }

    done = true;
    // A page cut off before its end is asked for again.
    if (sVerb == u"GET" && FindNoCase(m_sResponse, u"<html>") >= 0 && FindNoCase(m_sResponse, u"</html>") < 0) {
      m_dwLastError = ERROR_INVALID_DATA;
      done = false;
    }
  }
  return done;
}

bool VXWinHttp::FetchData(const CString& sURL, SFetchData& data) {
  try {
    data.m_sStatusCode.Empty();
    data.m_sContent.Empty();
    data.m_sCharset.Empty();
    data.m_sLocation.Empty();
    data.m_Data.Destroy();

    VXWinHttp client(sURL.str(), nullptr);
    client.m_nResolveTimeout = data.m_nResolveTimeout;
    client.m_nConnectTimeout = data.m_nConnectTimeout;
    client.m_nSendTimeout = data.m_nSendTimeout;
    client.m_nReceiveTimeout = data.m_nReceiveTimeout;
    client.m_nMaxResponseBytes = std::min(data.m_nMaxResponseBytes, kMaxResponseBytes);
    if (!data.m_sPostData.empty()) {
      client.m_requestBody.assign(data.m_sPostData.begin(), data.m_sPostData.end());
      client.m_sAdditionalHeaders.Format(u"Content-Length: %d\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                                         static_cast<int>(client.m_requestBody.size()));
      client.SendHttpRequest(u"POST");
    } else {
      client.SendHttpRequest(u"GET");
    }
    data.m_sStatusCode = client.m_sStatusCode;
    data.m_sContent = client.m_sResponse;
    data.m_sLocation = client.m_sLocation;
    data.m_sCharset = client.m_sCharset;
    if (client.m_nResponseBytes) data.m_Data.Add(static_cast<ULONG>(client.m_nResponseBytes), client.m_response.data());
    data.m_Headers.clear();
    VXStringHelper::Tokenize(client.m_sResponseHeader, data.m_Headers, CString(u"\r\n"), u'"', false, false);
    if (data.m_Headers.empty())
      VXStringHelper::Tokenize(client.m_sResponseHeader, data.m_Headers, u'\n', u'"', false, false);
    return !client.m_bResponseTooLarge && data.m_sStatusCode.Find(u"200") == 0;
  } catch (...) {
    return false;
  }
}
