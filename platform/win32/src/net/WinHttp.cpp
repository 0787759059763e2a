#include "win32/WinHttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "posix/Curl.h"
#include "win32/WinError.h"

namespace {

// The Win32 error that stands for a libcurl result.
DWORD WinHttpErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_WINHTTP_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT: return ERROR_WINHTTP_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_WINHTTP_REDIRECT_FAILED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED: return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_WINHTTP_OPERATION_CANCELLED;
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    default: return ERROR_WINHTTP_CONNECTION_ERROR;
  }
}

enum EKind { eSession = 1, eConnection = 2, eRequest = 3 };

struct InternetHandle {
  explicit InternetHandle(EKind k) : kind(k) {}
  virtual ~InternetHandle() = default;
  EKind kind;
};

struct Session : InternetHandle {
  Session() : InternetHandle(eSession) {}
  std::string agent;
  DWORD accessType = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  std::string proxy;
  std::string bypass;
  int resolveTimeout = 0;
  int connectTimeout = 60000;
  int sendTimeout = 30000;
  int receiveTimeout = 30000;
};

struct Connection : InternetHandle {
  Connection() : InternetHandle(eConnection) {}
  Session* session = nullptr;
  std::string host;
  INTERNET_PORT port = 0;
};

struct Request : InternetHandle {
  Request() : InternetHandle(eRequest) {}
  Connection* connection = nullptr;
  std::string verb;
  std::string path;
  bool secure = false;
  std::vector<std::string> headers;
  bool proxySet = false;
  bool followRedirects = true;
  std::string proxy;
  std::string bypass;
  bool sent = false;
  std::string body;
  bool received = false;
  long status = 0;
  std::u16string rawHeaders;
  std::string response;
  size_t readPos = 0;
};

std::mutex g_handlesLock;
std::set<InternetHandle*> g_handles;

HINTERNET Register(InternetHandle* h) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  g_handles.insert(h);
  return h;
}

template <typename T>
T* Lookup(HINTERNET h, EKind kind) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto* p = static_cast<InternetHandle*>(h);
  if (!h || !g_handles.count(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (p->kind != kind) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<T*>(p);
}

// UTF-16 to UTF-8 (lone surrogates become U+FFFD).
std::string Utf8(const char16_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8(LPCWSTR s) { return s ? Utf8(s, std::char_traits<char16_t>::length(s)) : std::string(); }

bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Bytes that may not stand in a request line are percent-encoded.
std::string EscapePath(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool StartsWithLower(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool EqualsNoCase(const std::string& s, const char* lower) {
  return s.size() == std::strlen(lower) && StartsWithLower(s, lower);
}

bool CopyOutHeader(std::u16string_view text, LPWSTR buffer, DWORD& length) {
  if (!buffer) return true;
  if (text.size() + 1 > length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  length = static_cast<DWORD>(text.size());
  return true;
}

struct Transfer {
  Request* request;
  std::u16string headers;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->headers.clear();
  // Header bytes are taken as Latin-1, one byte to one character.
  for (size_t i = 0; i < n; ++i) t->headers += static_cast<char16_t>(static_cast<unsigned char>(data[i]));
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->request->response.append(data, size * count);
  return size * count;
}

struct CurlHandle {
  CURL* p = nullptr;
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    if (headers) curl_slist_free_all(headers);
    if (p) curl_easy_cleanup(p);
  }
};

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port of a URL, as libcurl reads it (the port filled in
// from the scheme); empty when it cannot be read.
std::string OriginOf(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::string();
  auto part = [&](CURLUPart which, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, flags) != CURLUE_OK) return std::string();
    const std::unique_ptr<char, decltype(&curl_free)> owned(text, curl_free);
    return std::string(text);
  };
  const std::string scheme = part(CURLUPART_SCHEME, 0);
  const std::string host = part(CURLUPART_HOST, 0);
  const std::string port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (scheme.empty() || host.empty() || port.empty()) return std::string();
  std::string origin = scheme + "://" + host + ":" + port;
  std::transform(origin.begin(), origin.end(), origin.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

// The caller's credentials, which only the host they were given for may see.
bool IsCredentialHeader(const std::string& line) {
  std::string name = line.substr(0, line.find(':'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return EqualsNoCase(name, "authorization") || EqualsNoCase(name, "cookie");
}

// One exchange; the redirects are followed here, so that the policy is ours.
DWORD Perform(Request& r) {
  const Session& s = *r.connection->session;
  std::string host = r.connection->host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string url = std::string(r.secure ? "https://" : "http://") + host + ":" +
                    std::to_string(r.connection->port) + EscapePath(r.path.empty() ? "/" : r.path);
  std::string verb = r.verb;
  std::string body = r.body;
  std::vector<std::string> headers = r.headers;
  const std::string origin = OriginOf(url);

  for (int hop = 0;; ++hop) {
    CurlHandle c;
    c.p = curl_easy_init();
    if (!c.p) return ERROR_NOT_ENOUGH_MEMORY;
    Transfer t{&r, {}};
    r.response.clear();
    r.readPos = 0;
    curl_easy_setopt(c.p, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c.p, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c.p, CURLOPT_FOLLOWLOCATION, 0L);
    posix::ApplyCurlTrust(c.p);
    if (!s.agent.empty()) curl_easy_setopt(c.p, CURLOPT_USERAGENT, s.agent.c_str());
    const std::string& proxy = r.proxySet ? r.proxy : s.proxy;
    const std::string& bypass = r.proxySet ? r.bypass : s.bypass;
    if (r.proxySet || s.accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
      curl_easy_setopt(c.p, CURLOPT_PROXY, proxy.c_str());
      if (!bypass.empty()) curl_easy_setopt(c.p, CURLOPT_NOPROXY, bypass.c_str());
    } else if (s.accessType == WINHTTP_ACCESS_TYPE_NO_PROXY) {
      curl_easy_setopt(c.p, CURLOPT_PROXY, "");
    }
    if (s.connectTimeout > 0)
      curl_easy_setopt(c.p, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(s.connectTimeout) + std::max(0, s.resolveTimeout));
    const int stall = std::max(s.sendTimeout, s.receiveTimeout);
    if (s.sendTimeout > 0 && s.receiveTimeout > 0) {
      curl_easy_setopt(c.p, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(c.p, CURLOPT_LOW_SPEED_TIME, static_cast<long>((stall + 999) / 1000));
    }
    for (const std::string& h : headers) c.headers = curl_slist_append(c.headers, h.c_str());
    c.headers = curl_slist_append(c.headers, "Expect:");
    curl_easy_setopt(c.p, CURLOPT_HTTPHEADER, c.headers);
    if (verb == "POST") {
      curl_easy_setopt(c.p, CURLOPT_POST, 1L);
      curl_easy_setopt(c.p, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(c.p, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
      curl_easy_setopt(c.p, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c.p, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c.p, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c.p, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c.p, CURLOPT_WRITEDATA, &t);

    const CURLcode rc = curl_easy_perform(c.p);
    if (rc != CURLE_OK) return WinHttpErrorFromCurl(rc);
    long status = 0;
    curl_easy_getinfo(c.p, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    r.rawHeaders = t.headers;
    char* next = nullptr;
    curl_easy_getinfo(c.p, CURLINFO_REDIRECT_URL, &next);
    if (!IsRedirect(status) || !next || !r.followRedirects) return 0;
    const std::string target = next;
    const bool toHttps = StartsWithLower(target, "https://");
    // Not followed: other schemes, and a step down from https to http.
    if (!toHttps && (!StartsWithLower(target, "http://") || StartsWithLower(url, "https://"))) return 0;
    if (hop >= 10) return ERROR_WINHTTP_REDIRECT_FAILED;
    if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) {
      verb = "GET";
      body.clear();
      std::erase_if(headers, [](const std::string& h) {
        return StartsWithLower(h, "content-length:") || StartsWithLower(h, "content-type:");
      });
    }
    // Once the way leads to another scheme, host or port, the credentials
    // stay behind, also for any hop back.
    if (OriginOf(target) != origin || origin.empty()) std::erase_if(headers, IsCredentialHeader);
    url = target;
  }
}

}  // namespace

HINTERNET WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR pszProxyW, LPCWSTR pszProxyBypassW, DWORD) {
  posix::EnsureCurl();
  auto* s = new Session;
  s->agent = Utf8(pszAgentW);
  s->accessType = dwAccessType;
  s->proxy = Utf8(pszProxyW);
  s->bypass = Utf8(pszProxyBypassW);
  if (HasControl(s->agent) || HasControl(s->proxy) || HasControl(s->bypass)) {
    delete s;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register(s);
}

BOOL WinHttpSetTimeouts(HINTERNET hInternet, int nResolveTimeout, int nConnectTimeout, int nSendTimeout,
                        int nReceiveTimeout) {
  auto* s = Lookup<Session>(hInternet, eSession);
  if (!s) return FALSE;
  if (nResolveTimeout < -1 || nConnectTimeout < -1 || nSendTimeout < -1 || nReceiveTimeout < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // -1 waits without limit, as 0 does.
  s->resolveTimeout = std::max(0, nResolveTimeout);
  s->connectTimeout = std::max(0, nConnectTimeout);
  s->sendTimeout = std::max(0, nSendTimeout);
  s->receiveTimeout = std::max(0, nReceiveTimeout);
  return TRUE;
}

BOOL WinHttpCrackUrl(LPCWSTR pwszUrl, DWORD dwUrlLength, DWORD, LPURL_COMPONENTS c) {
  if (!pwszUrl || !c || c->dwStructSize != sizeof(URL_COMPONENTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string url(pwszUrl, dwUrlLength ? dwUrlLength : std::char_traits<char16_t>::length(pwszUrl));
  const size_t colon = url.find(u"://");
  if (colon == std::u16string::npos) {
    SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  std::u16string scheme = url.substr(0, colon);
  std::u16string lower = scheme;
  for (char16_t& ch : lower)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  INTERNET_SCHEME kind;
  if (lower == u"http")
    kind = INTERNET_SCHEME_HTTP;
  else if (lower == u"https")
    kind = INTERNET_SCHEME_HTTPS;
  else {
    SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  const size_t start = colon + 3;
  size_t end = url.find_first_of(u"/?#", start);
  if (end == std::u16string::npos) end = url.size();
  std::u16string authority = url.substr(start, end - start);
  // User information is not used: it is never sent.
  if (const size_t at = authority.rfind(u'@'); at != std::u16string::npos) authority = authority.substr(at + 1);
  std::u16string host = authority;
  INTERNET_PORT port = kind == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  const size_t bracket = authority.find(u']');
  const size_t portColon = authority.rfind(u':');
  if (portColon != std::u16string::npos && (bracket == std::u16string::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    const std::u16string digits = authority.substr(portColon + 1);
    if (!digits.empty()) {
      unsigned value = 0;
      for (char16_t d : digits) {
        if (d < u'0' || d > u'9' || value > 65535) {
          SetLastError(ERROR_WINHTTP_INVALID_URL);
          return FALSE;
        }
        value = value * 10 + (d - u'0');
      }
      if (value == 0 || value > 65535) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return FALSE;
      }
      port = static_cast<INTERNET_PORT>(value);
    }
  }
  if (host.empty() || std::any_of(host.begin(), host.end(), [](char16_t ch) {
        return ch <= 0x20 || ch == 0x7F || ch == u'/' || ch == u'\\' || ch == u'%';
      })) {
    SetLastError(ERROR_WINHTTP_INVALID_URL);
    return FALSE;
  }
  std::u16string rest = url.substr(end);
  if (const size_t hash = rest.find(u'#'); hash != std::u16string::npos) rest.resize(hash);
  std::u16string path = rest, extra;
  if (c->dwExtraInfoLength != 0 || c->lpszExtraInfo) {
    const size_t q = rest.find(u'?');
    if (q != std::u16string::npos) {
      path = rest.substr(0, q);
      extra = rest.substr(q);
    }
  }
  // Every buffer is checked before any is filled.
  auto fits = [](const std::u16string& text, LPWSTR buffer, DWORD length) {
    return !buffer || text.size() + 1 <= length;
  };
  if (!fits(scheme, c->lpszScheme, c->dwSchemeLength) || !fits(host, c->lpszHostName, c->dwHostNameLength) ||
      !fits(path, c->lpszUrlPath, c->dwUrlPathLength) || !fits(extra, c->lpszExtraInfo, c->dwExtraInfoLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOutHeader(scheme, c->lpszScheme, c->dwSchemeLength);
  CopyOutHeader(host, c->lpszHostName, c->dwHostNameLength);
  CopyOutHeader(path, c->lpszUrlPath, c->dwUrlPathLength);
  CopyOutHeader(extra, c->lpszExtraInfo, c->dwExtraInfoLength);
  c->nScheme = kind;
  c->nPort = port;
  if (c->lpszUserName) c->lpszUserName[0] = 0, c->dwUserNameLength = 0;
  if (c->lpszPassword) c->lpszPassword[0] = 0, c->dwPasswordLength = 0;
  return TRUE;
}

HINTERNET WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName, INTERNET_PORT nServerPort, DWORD) {
  auto* s = Lookup<Session>(hSession, eSession);
  if (!s) return nullptr;
  const std::string host = Utf8(pswzServerName);
  if (host.empty() || HasControl(host) || host.find_first_of(" /\\@") != std::string::npos) {
    SetLastError(ERROR_WINHTTP_INVALID_URL);
    return nullptr;
  }
  auto* c = new Connection;
  c->session = s;
  c->host = host;
  c->port = nServerPort;
  return Register(c);
}

HINTERNET WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb, LPCWSTR pwszObjectName, LPCWSTR, LPCWSTR,
                             LPCWSTR*, DWORD dwFlags) {
  auto* c = Lookup<Connection>(hConnect, eConnection);
  if (!c) return nullptr;
  std::string verb = pwszVerb ? Utf8(pwszVerb) : "GET";
  if (verb != "GET" && verb != "POST") {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto* r = new Request;
  r->connection = c;
  r->verb = verb;
  r->path = Utf8(pwszObjectName);
  if (r->path.empty() || r->path.front() != '/') r->path.insert(r->path.begin(), '/');
  r->secure = (dwFlags & WINHTTP_FLAG_SECURE) != 0;
  if (c->port == INTERNET_DEFAULT_PORT) c->port = r->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  return Register(r);
}

BOOL WinHttpAddRequestHeaders(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!lpszHeaders) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t n = dwHeadersLength == static_cast<DWORD>(-1) ? std::char_traits<char16_t>::length(lpszHeaders)
                                                            : dwHeadersLength;
  const std::string text = Utf8(lpszHeaders, n);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty()) {
      if (HasControl(line) || line.find(':') == std::string::npos || line.front() == ' ') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      lines.push_back(line);
    }
    pos = end + 1;
  }
  r->headers.insert(r->headers.end(), lines.begin(), lines.end());
  return TRUE;
}

BOOL WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                        DWORD dwOptionalLength, DWORD, DWORD_PTR) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (lpszHeaders && !WinHttpAddRequestHeaders(hRequest, lpszHeaders, dwHeadersLength, WINHTTP_ADDREQ_FLAG_ADD))
    return FALSE;
  r->body.clear();
  if (lpOptional && dwOptionalLength) r->body.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
  r->sent = true;
  r->received = false;
  return TRUE;
}

BOOL WinHttpWriteData(HINTERNET hRequest, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                      LPDWORD lpdwNumberOfBytesWritten) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!r->sent || r->received) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (dwNumberOfBytesToWrite && !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwNumberOfBytesToWrite) r->body.append(static_cast<const char*>(lpBuffer), dwNumberOfBytesToWrite);
  if (lpdwNumberOfBytesWritten) *lpdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
  return TRUE;
}

BOOL WinHttpReceiveResponse(HINTERNET hRequest, LPVOID) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!r->sent) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  r->sent = false;
  r->status = 0;
  r->rawHeaders.clear();
  const DWORD error = Perform(*r);
  if (error != 0) {
    r->response.clear();
    SetLastError(error);
    return FALSE;
  }
  r->received = true;
  return TRUE;
}

BOOL WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                         LPDWORD) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!lpdwBufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!r->received) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  std::u16string value;
  if (dwInfoLevel == WINHTTP_QUERY_RAW_HEADERS_CRLF) {
    value = r->rawHeaders;
  } else if (dwInfoLevel == WINHTTP_QUERY_STATUS_CODE) {
    for (char ch : std::to_string(r->status)) value += static_cast<char16_t>(ch);
  } else {
    SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>((value.size() + 1) * sizeof(char16_t));
  if (!lpBuffer || *lpdwBufferLength < needed) {
    *lpdwBufferLength = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = static_cast<char16_t*>(lpBuffer);
  std::copy(value.begin(), value.end(), out);
  out[value.size()] = 0;
  *lpdwBufferLength = static_cast<DWORD>(value.size() * sizeof(char16_t));
  return TRUE;
}

BOOL WinHttpQueryDataAvailable(HINTERNET hRequest, LPDWORD lpdwNumberOfBytesAvailable) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!r->received) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // The body arrives in pieces, as from the network.
  const size_t left = r->response.size() - r->readPos;
  if (lpdwNumberOfBytesAvailable) *lpdwNumberOfBytesAvailable = static_cast<DWORD>(std::min<size_t>(left, 65536));
  return TRUE;
}

BOOL WinHttpReadData(HINTERNET hRequest, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, LPDWORD lpdwNumberOfBytesRead) {
  auto* r = Lookup<Request>(hRequest, eRequest);
  if (!r) return FALSE;
  if (!r->received) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  if (dwNumberOfBytesToRead && !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t n = std::min<size_t>(dwNumberOfBytesToRead, r->response.size() - r->readPos);
  if (n) std::memcpy(lpBuffer, r->response.data() + r->readPos, n);
  r->readPos += n;
  if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WinHttpSetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  auto* r = Lookup<Request>(hInternet, eRequest);
  if (!r) return FALSE;
  if (dwOption == WINHTTP_OPTION_DISABLE_FEATURE && lpBuffer && dwBufferLength >= sizeof(DWORD)) {
    const DWORD features = *static_cast<const DWORD*>(lpBuffer);
    if (features & ~static_cast<DWORD>(WINHTTP_DISABLE_REDIRECTS)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    if (features & WINHTTP_DISABLE_REDIRECTS) r->followRedirects = false;
    return TRUE;
  }
  if (dwOption != WINHTTP_OPTION_PROXY || !lpBuffer || dwBufferLength < sizeof(WINHTTP_PROXY_INFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* info = static_cast<const WINHTTP_PROXY_INFO*>(lpBuffer);
  const std::string proxy = info->dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? Utf8(info->lpszProxy) : "";
  const std::string bypass = info->dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? Utf8(info->lpszProxyBypass) : "";
  if (HasControl(proxy) || HasControl(bypass)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  r->proxySet = true;
  r->proxy = proxy;
  r->bypass = bypass;
  return TRUE;
}

BOOL WinHttpCloseHandle(HINTERNET hInternet) {
  InternetHandle* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    auto it = g_handles.find(static_cast<InternetHandle*>(hInternet));
    if (it == g_handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    h = *it;
    g_handles.erase(it);
  }
  delete h;
  return TRUE;
}

BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* pProxyConfig) {
  if (pProxyConfig) *pProxyConfig = WINHTTP_CURRENT_USER_IE_PROXY_CONFIG{};
  SetLastError(ERROR_FILE_NOT_FOUND);
  return FALSE;
}

BOOL WinHttpGetProxyForUrl(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*, WINHTTP_PROXY_INFO* pProxyInfo) {
  if (pProxyInfo) *pProxyInfo = WINHTTP_PROXY_INFO{};
  SetLastError(ERROR_WINHTTP_AUTODETECTION_FAILED);
  return FALSE;
}
