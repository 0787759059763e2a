// VXWGet: the request engine behind Get and Post, downloads, the
// reachability check and the static helpers.
#include "geo/VXWGet.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXFileSystem.h"
#include "geo/GeoJson.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "win32/WinInet.h"

namespace {

// Sends GET and POST requests over WinInet and returns the body as text, or streams a download
// into a file. Both paths first check that the server answers, then open, send, follow the status
// and read on one Transfer, each step only when the one before it gave Ok. The results are left in
// members: the body in m_body, the raw headers in m_headers and the text of an internet exception
// in m_lastError. All requests of an object share these members, so two requests on one object
// must not overlap.
constexpr const char16_t* kWGetAgent = u"vxuagent";
constexpr const char16_t* kWGetGetHeaders = u"Accept: text/*\r\nUser-Agent: vxuagent\r\n";
constexpr const char16_t* kWGetUserAgentHeader = u"User-Agent: vxuagent\r\n";
constexpr UINT kWGetBodyBlock = 4096;
constexpr UINT kWGetDownloadBlock = 65536;
// Counted without the terminator; the buffer in FromInternetError is one character longer.
constexpr UINT kWGetMaxErrorText = 1024;

// The delimiters of a URL, which URLEncode keeps.
constexpr std::u16string_view kWGetDelimiters = u":/?#[]@!$&'()*+,;=";

bool WGetIsWebService(DWORD service) { return service == AFX_INET_SERVICE_HTTP || service == AFX_INET_SERVICE_HTTPS; }

// The parse has to come first because it fills the service that is tested; a URL that does not
// parse is no web URL.
bool WGetIsWebUrl(const CString& url) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  return AfxParseURL(url, service, server, object, port) && WGetIsWebService(service);
}

// The URL as the log shows it: its query values are masked, since a query
// may carry an account name or a key.
CString WGetLoggedUrl(const CString& url) {
  const int query = url.Find(u'?');
  if (query < 0) return url;
  std::u16string out(url.Left(query + 1).GetString());
  const std::u16string rest(url.Mid(query + 1).GetString());
  bool inValue = false;
  for (char16_t c : rest) {
    // The flag falls before the append below, so the delimiter that ends a value is itself kept.
    if (c == u'&' || c == u'#') inValue = false;
    if (!inValue) out += c;
    // The "=" has already been written when the mask follows it. A further "=" inside the value is
    // dropped with the rest: a=b=c gives a=***.
    if (c == u'=' && !inValue) {
      out += u"***";
      inValue = true;
    }
  }
  return CString(out.c_str());
}

// A key as a JSON string: quotes, backslashes and controls escaped.
std::u16string WGetJsonString(const CString& text) {
  static const char16_t digits[] = u"0123456789abcdef";
  struct Escape {
    char16_t c;
    const char16_t* text;
  };
  static constexpr Escape escapes[] = {{u'"', u"\\\""}, {u'\\', u"\\\\"}, {u'\n', u"\\n"}, {u'\r', u"\\r"},
                                       {u'\t', u"\\t"}, {u'\b', u"\\b"},  {u'\f', u"\\f"}};
  std::u16string out = u"\"";
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    const auto* named = std::find_if(std::begin(escapes), std::end(escapes), [c](const Escape& e) { return e.c == c; });
    if (named != std::end(escapes)) {
      out += named->text;
    } else if (c < 0x20) {
      out += u"\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

// "{", the pairs as "key":"value" with the key a JSON string and the value
// URL-encoded, "}"; false when a value cannot be encoded.
bool WGetJsonBody(const VXWGet::Parameters* parameters, std::u16string& body) {
  body = u"{";
  // Null parameters give "{}". The conditional yields a temporary map, which the range-for keeps
  // alive until the loop ends.
  for (const auto& [key, value] : parameters ? *parameters : VXWGet::Parameters()) {
    CString encoded;
    if (!VXWGet::URLEncode(value, encoded)) return false;
    // Before the first pair the body holds only the brace, so a size above 1 means that a comma is
    // due.
    if (body.size() > 1) body += u",";
    body += WGetJsonString(key) + u":\"" + encoded.GetString() + u"\"";
  }
  body += u"}";
  return true;
}

// name=value pairs joined by "&", each side encoded as a component.
bool WGetFormBody(const VXWGet::Parameters* parameters, std::u16string& body) {
  body.clear();
  for (const auto& [key, value] : parameters ? *parameters : VXWGet::Parameters()) {
    CString name, encoded;
    // Both sides are encoded before they are joined, so that a separator inside them cannot split
    // a pair: the name a&b with the value 1=2 gives a%26b=1%3D2.
    if (!VXWGet::URLEncodeComponent(key, name) || !VXWGet::URLEncodeComponent(value, encoded)) return false;
    if (!body.empty()) body += u"&";
    body += std::u16string(name.GetString()) + u"=" + encoded.GetString();
  }
  return true;
}

// The value of the first "Content-Length" header; false when there is none.
bool WGetContentLength(const CString& rawHeaders, ULONGLONG& length) {
  // Header names may come in any case, so the search runs on an upper-case copy.
  CString upper = rawHeaders;
  upper.MakeUpper();
  // The line break in the pattern ties the match to the start of a header line;
  // "X-Content-Length:" is not taken for it.
  const int at = upper.Find(u"\r\nCONTENT-LENGTH:");
  if (at < 0) return false;
  length = 0;
  // 17 is the length of the pattern with its line break and colon.
  int i = at + 17;
  while (i < upper.GetLength() && upper[i] == u' ') ++i;
  bool digits = false;
  for (; i < upper.GetLength() && upper[i] >= u'0' && upper[i] <= u'9'; ++i, digits = true)
    length = length * 10 + static_cast<ULONGLONG>(upper[i] - u'0');
  return digits;
}

}  // namespace

// What one request holds open. A redirect replaces the connection and the request while the
// session stays.
struct VXWGet::Transfer {
  // Destroyed request first, session last.
  std::unique_ptr<VXWGetSession> session;
  std::unique_ptr<CHttpConnection> connection;
  std::unique_ptr<CHttpFile> file;
  // Describes the URL opened last; OpenTransfer overwrites it on a redirect.
  bool secure = false;
};

// ---- VXWGetSession ----
VXWGetSession::VXWGetSession(VXWGet* owner)
    : CInternetSession(kWGetAgent, 1, PRE_CONFIG_INTERNET_ACCESS), m_owner(owner) {
  // WinInet's status events reach the override below only once this is switched on.
  EnableStatusCallback(TRUE);
}

void VXWGetSession::OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID information, DWORD informationLength) {
  // The owner is a plain pointer. The sessions made here live in a Transfer local to one call of
  // the owner, so they end before it does.
  if (m_owner) m_owner->OnStatusCallback(context, status, information, informationLength);
}

// ---- construction and hooks ----
VXWGet::VXWGet(CTZLLogfile* log, ULONG timeout) : m_log(log), m_timeout(timeout) {}
VXWGet::~VXWGet() = default;

// The default lets every download run on. An override that returns false at Start or Data cancels
// it; the answer to End is ignored.
bool VXWGet::OnDownloadFileCallback(EDownloadFileStage, CHttpFile*, const BYTE*, UINT, ULONGLONG, ULONGLONG) {
  return true;
}

void VXWGet::OnStatusCallback(DWORD_PTR, DWORD, LPVOID, DWORD) {}

void VXWGet::Warn(const CString& text) const {
  // The line logged is this one, whichever method warns, so the text itself has to name the
  // method.
  if (m_log) m_log->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
}

// ---- Get and Post ----
VXWGet::EResult VXWGet::Get(const CString& url, CString& response, bool forceUTF8) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXWGet::Get", __LINE__, RK_SOURCE_FILE);
  response.Empty();
  try {
    const EResult result = RetrieveFromNet(HTTP_VERB_GET, url, nullptr, false, forceUTF8);
    // The response stays empty on any failure; only a complete body is handed over.
    if (result == Ok) response = m_body;
    return result;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return Failed;
  }
}

VXWGet::EResult VXWGet::Post(const CString& url, const Parameters& parameters, bool asJSON, CString& response,
                             bool forceUTF8) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXWGet::Post", __LINE__, RK_SOURCE_FILE);
  response.Empty();
  try {
    const EResult result = RetrieveFromNet(HTTP_VERB_POST, url, &parameters, asJSON, forceUTF8);
    if (result == Ok) response = m_body;
    return result;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return Failed;
  }
}

// ---- the request engine ----
VXWGet::EResult VXWGet::RetrieveFromNet(int verb, const CString& url, const Parameters* parameters, bool asJSON,
                                        bool forceUTF8) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXWGet::RetrieveFromNet", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  m_body.Empty();
  m_headers.Empty();
  // Comes before any transfer is opened, so a bad URL or a server that does not answer in time
  // costs no request.
  if (const EResult reachable = CheckReachable(url); reachable != Ok) return reachable;
  try {
    Transfer t;
    EResult result = OpenTransfer(t, verb, url, true);
    if (result == Ok) result = SendTransfer(t, verb, parameters, asJSON, false);
    if (result == Ok) result = FollowStatus(t, false);
    if (result == Ok) result = ReadBody(t, forceUTF8);
    return result;
  } catch (const CInternetException& e) {
    return FromInternetError(e);
  } catch (...) {
    Warn(u"VXWGet::RetrieveFromNet: ...");
    // A failed request must not leave a body behind that looks like an answer.
    m_body.Empty();
    return Failed;
  }
}

VXWGet::EResult VXWGet::CheckReachable(const CString& url) {
  // Only a web URL's server is asked whether it answers at all.
  if (!WGetIsWebUrl(url)) {
    Warn(u"VXWGet::RetrieveFromNet: Bad URL.");
    return BadURL;
  }
  if (!CheckConnect(url)) {
    Warn(CString(u"VXWGet::RetrieveFromNet: Timeout connecting to ") + WGetLoggedUrl(url));
    return Timeout;
  }
  return Ok;
}

VXWGet::EResult VXWGet::OpenTransfer(Transfer& t, int verb, const CString& url, bool first) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // The same parse failure gets a different result for the first URL than for a redirect target,
  // so the caller can tell which one was bad.
  if (!AfxParseURL(url, service, server, object, port)) return first ? BadURL : BadRedirectURL;
  if (!WGetIsWebService(service)) return BadURL;
  t.secure = service == AFX_INET_SERVICE_HTTPS;
  // Created for the first URL and used again for the redirect target.
  if (!t.session) t.session = std::make_unique<VXWGetSession>(this);
  t.connection.reset(t.session->GetHttpConnection(server, port));
  if (!t.connection) {
    Warn(u"VXWGet::RetrieveFromNet: Connect failed.");
    return ConnectFailed;
  }
  // A redirected request may come from a cache; the first never does.
  DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (first) flags |= INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (t.secure) flags |= INTERNET_FLAG_SECURE;
  // With automatic redirects switched off WinInet hands back the redirect answer itself, which is
  // what lets FollowRedirect check the target before anything is sent there.
  t.file.reset(t.connection->OpenRequest(verb, object, nullptr, 1, nullptr, nullptr, flags));
  if (!t.file) {
    Warn(u"VXWGet::RetrieveFromNet: OpenRequest failed.");
    return ConnectFailed;
  }
  return Ok;
}

VXWGet::EResult VXWGet::SendTransfer(Transfer& t, int verb, const Parameters* parameters, bool asJSON,
                                     bool onlyUserAgent) {
  // A download names only the user agent, because the Accept header of Get asks for text alone.
  if (onlyUserAgent || verb == HTTP_VERB_GET) {
    t.file->AddRequestHeaders(onlyUserAgent ? kWGetUserAgentHeader : kWGetGetHeaders);
    t.file->SendRequest();
    return Ok;
  }
  std::u16string body;
  if (!(asJSON ? WGetJsonBody(parameters, body) : WGetFormBody(parameters, body))) {
    Warn(u"VXWGet::RetrieveFromNet: A parameter cannot be encoded.");
    return Failed;
  }
  // The lengths sent are those of the UTF-8 bytes, not of the characters: a key "é" is one
  // character but two bytes.
  std::string bytes = VXCharConvert::ToUTF8(body);
  const CString headers = asJSON ? CString(
                                       u"User-Agent: vxuagent\r\nAccept:application/json, text/plain, */*\r\n"
                                       u"Content-Type:application/json;charset=UTF-8\r\nContent-Length:") +
                                       CString(plat::FromUtf8(std::to_string(bytes.size())).c_str()) + u"\r\n"
                                 : CString(
                                       u"User-Agent: vxuagent\r\nAccept:application/json, text/plain, */*\r\n"
                                       u"Content-Type: application/x-www-form-urlencoded;charset=UTF-8\r\n");
  t.file->SendRequest(headers, static_cast<DWORD>(headers.GetLength()), bytes.data(), static_cast<DWORD>(bytes.size()));
  return Ok;
}

VXWGet::EResult VXWGet::FollowStatus(Transfer& t, bool onlyUserAgent) {
  // Stays 0 when the query gives no status, which then ends as HTTPError below.
  DWORD status = 0;
  t.file->QueryInfoStatusCode(status);
  if (status == HTTP_STATUS_DENIED) {
    Warn(u"VXWGet::RetrieveFromNet: Access denied.");
    return AccessDenied;
  }
  // These are 301, 302 and 303. Any other redirect status, such as 307, is not followed and ends
  // as HTTPError.
  if (status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT || status == HTTP_STATUS_REDIRECT_METHOD) {
    const EResult followed = FollowRedirect(t, onlyUserAgent);
    if (followed != Ok) return followed;
    // The status now belongs to the new request. A 401 from the redirect target is not tested
    // again and so comes back as HTTPError, not AccessDenied.
    t.file->QueryInfoStatusCode(status);
  }
  // A second redirect is not followed: it fails here.
  if (status != HTTP_STATUS_OK) {
    Warn(CString(u"VXWGet::RetrieveFromNet: Status: ") + CString(plat::FromUtf8(std::to_string(status)).c_str()));
    return HTTPError;
  }
  return Ok;
}

VXWGet::EResult VXWGet::FollowRedirect(Transfer& t, bool onlyUserAgent) {
  CString raw;
  // The headers must be read before the request is released below.
  t.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw);
  const int at = raw.Find(u"Location: ");
  if (at < 0) {
    Warn(u"VXWGet::RetrieveFromNet: Redirect failed.");
    return RedirectFailed;
  }
  if (m_log) m_log->AddInformal(u"VXWGet::RetrieveFromNet: Redirected.", 2, __LINE__, RK_SOURCE_FILE);
  const int end = raw.Find(u"\r\n", at);
  // 10 is the length of "Location: ". With the header at 30 and its line end at 60, the target is
  // the 20 characters from 40 on. Without a line end the rest of the headers is taken.
  const CString target = raw.Mid(at + 10, (end < 0 ? raw.GetLength() : end) - at - 10);
  // Kept aside because OpenTransfer sets t.secure anew for the target.
  const bool wasSecure = t.secure;
  // The request is released before the connection it was opened on.
  t.file.reset();
  t.connection.reset();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // OpenTransfer parses the target again; it is parsed here too so that the scheme can be judged
  // before a new connection is made.
  if (!AfxParseURL(target, service, server, object, port)) {
    Warn(u"VXWGet::RetrieveFromNet: Bad redirect URL.");
    return BadRedirectURL;
  }
  if (!WGetIsWebService(service)) {
    Warn(u"VXWGet::RetrieveFromNet: Bad URL.");
    return BadURL;
  }
  // A step down would send the request in the clear.
  if (wasSecure && service == AFX_INET_SERVICE_HTTP) {
    Warn(u"VXWGet::RetrieveFromNet: Redirect from https to http refused.");
    return BadRedirectURL;
  }
  const EResult opened = OpenTransfer(t, HTTP_VERB_GET, target, false);
  // The redirected request is a GET: a POST's body is not sent again.
  return opened == Ok ? SendTransfer(t, HTTP_VERB_GET, nullptr, false, onlyUserAgent) : opened;
}

VXWGet::EResult VXWGet::ReadBody(Transfer& t, bool forceUTF8) {
  t.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, m_headers);
  // The blocks are one byte stream: a character may straddle two of them.
  std::string bytes;
  char block[kWGetBodyBlock];
  while (const UINT n = t.file->Read(block, kWGetBodyBlock)) bytes.append(block, n);
  CString upper = m_headers;
  upper.MakeUpper();
  // A body shorter than three bytes, even an empty one, compares as unequal, so no length check is
  // needed.
  const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // Removed before the conversion, or the mark would become the first character of the text.
  if (marked) bytes.erase(0, 3);
  // The names are looked for anywhere in the headers, not just in the content type. Without any
  // sign of UTF-8 the bytes are read in the system's ANSI code page.
  if (forceUTF8 || marked || upper.Find(u"APPLICATION/JSON") >= 0 || upper.Find(u"UTF-8") >= 0)
    VXCharConvert::UTF8ToUnicode(bytes, m_body);
  else
    m_body = CString(plat::FromCodePage(bytes, CP_ACP).c_str());
  return Ok;
}

VXWGet::EResult VXWGet::FromInternetError(const CInternetException& e) {
  // Filled with zeros, so the text is a valid empty one if no message is written.
  char16_t text[kWGetMaxErrorText + 1] = {};
  e.GetErrorMessage(text, kWGetMaxErrorText + 1);
  m_lastError = text;
  Warn(CString(u"VXWGet::RetrieveFromNet: ") + m_lastError);
  m_body.Empty();
  return HTTPError;
}

// ---- downloads ----
VXWGet::EResult VXWGet::DownloadFile(const CString& url, const CString& target, ULONGLONG& bytes) {
  CTZLogfileMethodTracker track(m_log, 10, u"VXWGet::DownloadFile", __LINE__, RK_SOURCE_FILE);
  m_lastError.Empty();
  m_headers.Empty();
  // Reset before the first possible return, so a caller never sees the count of an earlier
  // download.
  bytes = 0;
  if (const EResult reachable = CheckReachable(url); reachable != Ok) return reachable;
  try {
    Transfer t;
    EResult result = OpenTransfer(t, HTTP_VERB_GET, url, true);
    if (result == Ok) result = SendTransfer(t, HTTP_VERB_GET, nullptr, false, true);
    if (result == Ok) result = FollowStatus(t, true);
    if (result == Ok) result = ReadToFile(t, target, bytes);
    return result;
  } catch (const CInternetException& e) {
    return FromInternetError(e);
  } catch (...) {
    Warn(u"VXWGet::RetrieveFromNet: ...");
    return Failed;
  }
}

VXWGet::EResult VXWGet::ReadToFile(Transfer& t, const CString& target, ULONGLONG& bytes) {
  t.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, m_headers);
  ULONGLONG length = 0;
  // A length of 0 can mean an empty file or a missing header; this flag tells the two apart.
  const bool announced = WGetContentLength(m_headers, length);
  CString temp;
  // Created in the target's own folder, so the final rename does not have to move data to another
  // place.
  if (!VXFileSystem::GetTempFileNameW(VXFileSystem::GetPathFromFileName(target), u"vxd", temp)) {
    Warn(CString(u"VXWGet::DownloadFile: No temporary file beside ") + target);
    return Failed;
  }
  bool tempHandled = false;
  // Covers the early returns and an exception from the transfer. The file is declared after this
  // guard and so is destroyed before the guard deletes it.
  auto removeTemp = plat::MakeScopeExit([&] {
    if (!tempHandled) VXFileSystem::DeleteFileW(temp, false);
  });
  CRKFile file;
  if (!file.Create(temp.str(), 0, 0)) {
    Warn(CString(u"VXWGet::DownloadFile: Cannot write ") + temp);
    return Failed;
  }
  std::vector<BYTE> block(kWGetDownloadBlock);
  UINT last = 0;
  EResult result = CopyBlocks(t, file, length, bytes, block, last);
  // A transfer cut short must not stand in for the whole file.
  if (result == Ok && announced && bytes != length) {
    Warn(CString(u"VXWGet::DownloadFile: The bytes received differ from the announced length: ") + target);
    result = HTTPError;
  }
  // Closed before the rename or the deletion, as both work on the file by its name.
  file.Close();
  // The rename replaces the target in one step: a failed one keeps it.
  if (result == Ok && !VXFileSystem::RenameFile(temp, target, false)) {
    Warn(CString(u"VXWGet::DownloadFile: Cannot replace ") + target);
    result = Failed;
  }
  if (result != Ok) VXFileSystem::DeleteFileW(temp, false);
  // Set only after the rename or the deletion, so that the guard neither tries again nor removes a
  // file that has been moved.
  tempHandled = true;
  // Reached after success, cancellation and a wrong length alike, but not when the temporary file
  // could not be made or the transfer threw. On a completed transfer the last count is 0, since
  // that is what ended the loop.
  OnDownloadFileCallback(End, t.file.get(), block.data(), last, bytes, length);
  return result;
}

VXWGet::EResult VXWGet::CopyBlocks(Transfer& t, CRKFile& file, ULONGLONG length, ULONGLONG& bytes,
                                   std::vector<BYTE>& block, UINT& last) {
  // The block holds no data yet; a refusal here cancels before the first read.
  if (!OnDownloadFileCallback(Start, t.file.get(), block.data(), 0, 0, length)) return Cancelled;
  while ((last = t.file->Read(block.data(), static_cast<UINT>(block.size()))) > 0) {
    bytes += last;
    file.Write(block.data(), last);
    // Called after the write, so the count already includes this block and a cancelled download
    // has still written it.
    if (!OnDownloadFileCallback(Data, t.file.get(), block.data(), last, bytes, length)) return Cancelled;
  }
  return Ok;
}

// ---- reachability ----
bool VXWGet::CheckConnect(const CString& url) {
  m_lastError.Empty();
  HINTERNET root = InternetOpenW(kWGetAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!root) return false;
  std::promise<int> exitCode;
  std::future<int> ended = exitCode.get_future();
  // The root and the URL are copied into the worker, while the promise is shared by reference; the
  // join below keeps it alive long enough.
  std::thread worker([root, url, &exitCode] {
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    int code = 1;
    if (AfxParseURL(url, service, server, object, port)) {
      if (HINTERNET connection = InternetConnectW(root, server, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)) {
        InternetCloseHandle(connection);
        code = 0;
      }
    }
    // Reached on the failure path as well; without a value the get at the end would not return a
    // result.
    exitCode.set_value(code);
  });
  bool rootClosed = false;
  // Closing the root ends the attempt the worker is blocked in.
  if (ended.wait_for(std::chrono::milliseconds(m_timeout)) != std::future_status::ready) {
    // Noted in the flag so that the handle is not closed a second time after the join.
    InternetCloseHandle(root);
    rootClosed = true;
  }
  // Must come before the return on both paths: destroying a joinable thread ends the program.
  worker.join();
  if (!rootClosed) InternetCloseHandle(root);
  // The worker's own result decides, even after the timeout: an attempt that succeeded just before
  // the root was closed still counts.
  return ended.get() == 0;
}

bool VXWGet::IsConnectedToTheInternet(LPCWSTR testUrl) {
  DWORD flags = 0;
  if (InternetGetConnectedState(&flags, 0) && (flags & INTERNET_CONNECTION_OFFLINE)) return false;
  // Without a test URL the offline flag alone decides and nothing is contacted.
  if (!testUrl) return true;
  return InternetCheckConnectionW(testUrl, FLAG_ICC_FORCE_CONNECTION, 0) && GetLastError() != ERROR_NOT_CONNECTED;
}

// ---- static helpers ----
bool VXWGet::URLEncode(const CString& text, CString& encoded) {
  encoded.Empty();
  DWORD needed = 0;
  constexpr DWORD flags = ICU_NO_META | ICU_ENCODE_PERCENT;
  // The call without a buffer only asks for the size and is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER; success or any other error means there is no size to go on with.
  if (InternetCanonicalizeUrlW(text, nullptr, &needed, flags) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::u16string buffer(needed, u'\0');
  if (!InternetCanonicalizeUrlW(text, buffer.data(), &needed, flags)) return false;
  // The second call replaces the size with the length written, to which the buffer is cut.
  buffer.resize(needed);
  encoded = buffer.c_str();
  return true;
}

bool VXWGet::URLEncodeComponent(const CString& text, CString& encoded) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  CString url;
  if (!URLEncode(text, url)) return false;
  std::u16string out;
  for (int i = 0; i < url.GetLength(); ++i) {
    const char16_t c = url[i];
    // Percent signs are not in the delimiter list, so the escapes URLEncode made pass through
    // unchanged. Only the delimiters it kept are escaped here: "&" is 0x26 and gives %26.
    if (kWGetDelimiters.find(c) == std::u16string_view::npos) {
      out += c;
      continue;
    }
    out += u'%';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  encoded = out.c_str();
  return true;
}

bool VXWGet::JSONToMap(const CString& json, Parameters& map) {
  map.clear();
  try {
    web::JsonValue root;
    if (!geojson::Parse(json, root) || root.GetKind() != web::JsonValue::Kind::Object) return false;
    for (const web::JsonValue::Member& m : root.Members()) {
      CString text;
      const web::JsonValue::Kind kind = m.second.GetKind();
      // Nested values have no flat text form. The map then keeps the members read before this one.
      if (kind == web::JsonValue::Kind::Object || kind == web::JsonValue::Kind::Array) return false;
      // Booleans become words, and a null is kept as a member with an empty text.
      if (kind == web::JsonValue::Kind::Boolean)
        text = m.second.Boolean() ? u"true" : u"false";
      else if (kind != web::JsonValue::Kind::Null)
        geojson::Scalar(m.second, text);
      map.emplace(geojson::Text(m.first), text);
    }
    return true;
  } catch (...) {
    return false;
  }
}
