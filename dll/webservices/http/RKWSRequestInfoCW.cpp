// The request record on a connection of the HTTP server: reading the
// request, and the five replies (see RKWSRequestInfoCW.h).
#include "webservices/http/RKWSRequestInfoCW.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "win32/GzipWhole.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// The packed reply a worker thread keeps between replies at most: many
// times a packed page of the file list.
constexpr size_t kKeptPackedBytes = 1u << 20;

CString RequestInfoCWAnsi(std::string_view bytes) { return CString(plat::FromCodePage(bytes, CP_ACP).c_str()); }
CString RequestInfoCWFromUtf8(std::string_view bytes) { return CString(plat::FromUtf8(bytes).c_str()); }
std::string RequestInfoCWUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

bool RequestInfoCWSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view RequestInfoCWTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The HTTP date of a time, in English whatever the locale, by the
// calendar's arithmetic: the C library's gmtime_r takes its one zone lock,
// which every reply took twice.
std::string RequestInfoCWHttpDate(time_t when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  const sys_seconds instant{seconds{when}};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{instant - day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[weekday{day}.c_encoding()],
                static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

// The q value of one Accept-Encoding element ("gzip;q=0.5"); 1 without one.
double RequestInfoCWQuality(std::string_view parameters) {
  while (!parameters.empty()) {
    const size_t semicolon = parameters.find(';');
    const std::string_view parameter = RequestInfoCWTrim(parameters.substr(0, semicolon));
    if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=')
      return std::strtod(std::string(parameter.substr(2)).c_str(), nullptr);
    parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
  }
  return 1.0;
}

}  // namespace

CRKWSRequestInfoCW::CRKWSRequestInfoCW(COrvidaWebServices* service, web::HttpConnection* connection)
    : CRKWSRequestInfo(service), m_connection(connection) {
  const web::HttpConnection::Request& request = connection->GetRequest();
  // The query first: its parameters win over those of a body.
  if (request.hasQueryString) ParseParams(request.queryString);
  m_requestMethod = RequestInfoCWAnsi(request.method);
  m_uri = RequestInfoCWAnsi(request.localUri);
  m_queryString = RequestInfoCWAnsi(request.queryString);
  m_remoteIP = RequestInfoCWAnsi(request.remoteAddress);
  m_remotePort = request.remotePort;
  m_isSSL = request.isTls;
  m_isJSON = false;
  ReadHeaders();
  ReadBody();
  if (m_contentType == u"application/x-www-form-urlencoded" || m_contentType == u"text/plain") ParseParams(m_body);
}

CRKWSRequestInfoCW::~CRKWSRequestInfoCW() = default;

void CRKWSRequestInfoCW::ReadHeaders() {
  bool typeTaken = false;
  for (const web::HttpConnection::Header& header : m_connection->GetRequest().headers) {
    // The name as the client spelled it: "content-type" is kept as a header only.
    if (!typeTaken && header.name == "Content-Type") {
      typeTaken = true;
      const std::string_view value(header.value);
      m_contentType = RequestInfoCWAnsi(value.substr(0, value.find(';')));
      m_isJSON = m_contentType == u"application/json";
    }
    m_headers.emplace(RequestInfoCWFromUtf8(header.name), RequestInfoCWFromUtf8(header.value));
  }
}

void CRKWSRequestInfoCW::ReadBody() {
  const web::HttpConnection::Request& request = m_connection->GetRequest();
  if (request.contentLength > kMaxBody) {
    // Refused before a byte of it is asked for, so the client need not send it.
    m_bodyTooLarge = true;
    return;
  }
  if (request.contentLength == 0 || (request.contentLength < 0 && !request.chunked)) return;
  // Read straight into the body: the HTTP library's threads have small
  // stacks, and a request can reach here from deep in its error path.
  constexpr size_t kChunk = 65536;
  std::string body;
  for (;;) {
    const size_t had = body.size();
    body.resize(had + kChunk);
    const int64_t n = m_connection->Read(body.data() + had, kChunk);
    body.resize(had + static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n <= 0) break;
    if (static_cast<int64_t>(body.size()) > kMaxBody) {
      m_bodyTooLarge = true;
      return;
    }
  }
  // A body shorter than announced ends where the data ended; text ends at a zero byte.
  body.resize(std::min(body.size(), body.find('\0')));
  m_body = std::move(body);
}

void CRKWSRequestInfoCW::ParseParams(std::string_view text) {
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
      AddParam(pair, std::string_view());
    else
      AddParam(pair.substr(0, equals), pair.substr(equals + 1));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

void CRKWSRequestInfoCW::AddParam(std::string_view rawName, std::string_view rawValue) {
  if (rawName.empty()) return;
  std::string name, value;
  if (!web::UrlDecodeForm(rawName, name) || !web::UrlDecodeForm(rawValue, value)) return;
  if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
    // Our texts end at U+0000: kept, it would cut the name or the value to
    // something the client never sent ("abc%00def" read as "abc"). A name
    // that holds one is named as it came.
    if (m_refusedParam.IsEmpty())
      m_refusedParam = RequestInfoCWFromUtf8(name.find('\0') != std::string::npos ? rawName : name);
    return;
  }
  const CString key = RequestInfoCWFromUtf8(name);
  if (HasParam(key)) return;  // the first occurrence wins
  const CString whole = RequestInfoCWFromUtf8(value);
  std::vector<CString> pieces;
  Tokenize(whole, pieces, u'\'');
  for (CString& piece : pieces) piece.Replace(u"%2C", u",");
  m_params.emplace(key, SValues(pieces, whole));
}

const std::string* CRKWSRequestInfoCW::RequestHeader(std::string_view name) const {
  for (const web::HttpConnection::Header& header : m_connection->GetRequest().headers)
    if (RequestInfoCWSameName(header.name, name)) return &header.value;
  return nullptr;
}

bool CRKWSRequestInfoCW::AdmitsGzip(std::string_view acceptEncoding) {
  double gzip = -1, any = -1;
  while (!acceptEncoding.empty()) {
    const size_t comma = acceptEncoding.find(',');
    const std::string_view element = acceptEncoding.substr(0, comma);
    const size_t semicolon = element.find(';');
    const std::string_view coding = RequestInfoCWTrim(element.substr(0, semicolon));
    const double q =
        semicolon == std::string_view::npos ? 1.0 : RequestInfoCWQuality(element.substr(semicolon + 1));
    if (RequestInfoCWSameName(coding, "gzip") || RequestInfoCWSameName(coding, "x-gzip")) gzip = q;
    if (coding == "*") any = q;
    if (comma == std::string_view::npos) break;
    acceptEncoding.remove_prefix(comma + 1);
  }
  // A coding named outright overrides the wildcard.
  return gzip >= 0 ? gzip > 0 : any > 0;
}

void CRKWSRequestInfoCW::LeaveGate() {
  if (m_gatePass) m_gatePass->Leave();
}

void CRKWSRequestInfoCW::WaitOutputDelay() {
  if (const DWORD delay = m_service->OutputDelay(); delay != 0) {
    // A delayed reply waits without keeping others from their work.
    LeaveGate();
    m_service->WaitOutputDelay(delay);
  }
}

std::string CRKWSRequestInfoCW::CORSLines() const {
  const CString& origin = m_service->Settings().CorsAllowOrigin;
  if (origin.IsEmpty()) return std::string();
  std::string lines = "Access-Control-Allow-Origin: " + RequestInfoCWUtf8(origin) + "\r\n";
  if (origin != u"*") lines += "Vary: Origin\r\n";
  return lines;
}

std::string CRKWSRequestInfoCW::CacheLines(bool noCache) const {
  const time_t now = ::time(nullptr);
  const std::string date = RequestInfoCWHttpDate(now);
  if (noCache || HasParam(u"idlist"))
    return "Cache-Control: max-age=0, no-cache, no-store, must-revalidate\r\nDate: " + date +
           "\r\nExpires: 0\r\nPragma: no-cache\r\n";
  // Replies follow the session's access lists: only the client's own cache may keep them.
  return "Cache-Control: private, max-age=60, must-revalidate\r\nDate: " + date +
         "\r\nExpires: " + RequestInfoCWHttpDate(now + 3600) + "\r\n";
}

const char* CRKWSRequestInfoCW::ResponseStatusText(int status) {
  switch (status) {
    case 201: return "201 Created";
    case 204: return "204 No Content";
    default: return "200 OK";
  }
}

const char* CRKWSRequestInfoCW::ErrorStatusText(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 422: return "Authentication Error";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Generic or unspecified error.";
  }
}

bool CRKWSRequestInfoCW::WriteReply(std::string_view head, std::string_view body) {
  m_replied = true;
  LeaveGate();
  return m_connection->WriteReply(head, body);
}

bool CRKWSRequestInfoCW::SendResponse(const std::string& body, bool noCache, const char* contentType,
                                      const char* charset, int status) {
  WaitOutputDelay();
  const char* statusText = ResponseStatusText(status);
  // A 204 has no body, and so no length line: the client reads none.
  const bool noContent = status == 204;
  const std::string* acceptEncoding = RequestHeader("Accept-Encoding");
  // The body is sent from where it lies, or from the packed copy.
  std::string_view sent = noContent ? std::string_view() : std::string_view(body);
  std::string encoding;
  // Each worker thread packs into its own kept buffer: a page's packed copy
  // made and freed per reply was a large block taken from and given back to
  // the heap each time.
  thread_local std::string packed;
  if (sent.size() > kCompressAbove && acceptEncoding && AdmitsGzip(*acceptEncoding) &&
      plat::zip::GzipWhole(sent.data(), sent.size(), kGzipLevel, packed)) {
    sent = packed;
    encoding = "Content-Encoding: gzip\r\n";
  }
  std::string head = std::string("HTTP/1.1 ") + statusText + "\r\n" + encoding;
  if (!noContent) head += "Content-Length: " + std::to_string(sent.size()) + "\r\n";
  head += CORSLines() + CacheLines(noCache) + "Content-Type: " + contentType + ";charset=" + charset + "\r\n\r\n";
  const bool written = WriteReply(head, sent);
  // A rare large download's buffer is not kept by a hundred threads.
  if (packed.capacity() > kKeptPackedBytes) std::string().swap(packed);
  return written;
}

bool CRKWSRequestInfoCW::SendEmpty(int status) {
  return SendResponse(std::string(), true, "application/text", "UTF-8", status);
}

bool CRKWSRequestInfoCW::SendError(int status, DWORD code, const CString& message,
                                   const std::shared_ptr<VXJSONNode>& details) {
  WaitOutputDelay();
  VXJSONNode root(nullptr, VXJSONNode::TypeObject);
  auto error = std::make_shared<VXJSONNode>(u"error", VXJSONNode::TypeObject);
  error->AddElement(std::make_shared<VXJSONNode>(u"code", static_cast<LONG>(code)));
  // The writer escapes the text; escaping it here too would send the escapes.
  error->AddElement(std::make_shared<VXJSONNode>(u"message", message));
  if (details) error->AddElement(details);
  root.AddElement(error);
  const std::string body = root.AsStringUTF8();
  char head[256];
  std::snprintf(head, sizeof head,
                "HTTP/1.1 %d %s\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: application/json;charset=UTF-8\r\n"
                "Content-Length: %zu\r\n\r\n",
                status, ErrorStatusText(status), body.size());
  return WriteReply(head, body);
}

std::string CRKWSRequestInfoCW::ContentDisposition(const CString& downloadName) {
  const std::string utf8 = RequestInfoCWUtf8(downloadName);
  std::string quoted, encoded;
  for (const unsigned char byte : utf8) {
    if (byte == '"' || byte == '\\')
      quoted += {'\\', static_cast<char>(byte)};
    else if (byte < 0x80 || byte >= 0xC0)  // one "_" for each letter beyond ASCII, not for each of its bytes
      quoted += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '_';
    // The attribute characters of an extended value stand as they are.
    if (std::isalnum(byte) || std::string_view("!#$&+-.^_`|~").find(static_cast<char>(byte)) != std::string_view::npos) {
      encoded += static_cast<char>(byte);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    }
  }
  // Clients that read the extended form take the real name from it.
  return "Content-Disposition: attachment; filename=\"" + quoted + "\"; filename*=UTF-8''" + encoded + "\r\n";
}

bool CRKWSRequestInfoCW::SendFile(const CString& path, LPCTSTR downloadName) {
  m_replied = true;
  LeaveGate();
  // Unnamed, the attachment is named as the client sees the file.
  const CString name = downloadName ? CString(downloadName) : rkws::ClientPath(path.Mid(path.ReverseFind(u'\\') + 1).view());
  m_connection->SendFile(plat::ToPosixPath(path.view()).value_or(std::string()), ContentDisposition(name));
  return true;
}

bool CRKWSRequestInfoCW::SendFileInline(const CString& path) {
  m_replied = true;
  LeaveGate();
  m_connection->SendFile(plat::ToPosixPath(path.view()).value_or(std::string()), std::string());
  return true;
}
