// The request record, body reads, writes and file replies of one connection
// over civetweb; form-mode URL decoding.
#include "http/CivetConnection.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace web {

namespace {

// civetweb moves int counts: a larger buffer is read or written in steps.
constexpr size_t kCivetConnectionStep = size_t{1} << 20;

bool CivetConnectionIsChunked(const mg_request_info& info) {
  for (int i = 0; i < info.num_headers; ++i) {
    const mg_header& h = info.http_headers[i];
    if (h.name && h.value && ::strcasecmp(h.name, "Transfer-Encoding") == 0 && ::strcasestr(h.value, "chunked"))
      return true;
  }
  return false;
}

const char* CivetConnectionText(const char* text) { return text ? text : ""; }

// A client that sent "Expect: 100-continue" holds its body back until the
// server wants it; civetweb leaves that answer to whoever reads the body.
bool CivetConnectionAwaitsContinue(const mg_request_info& info, bool chunked) {
  if (info.content_length <= 0 && !chunked) return false;
  if (!info.http_version || std::string_view(info.http_version) != "1.1") return false;
  for (int i = 0; i < info.num_headers; ++i) {
    const mg_header& h = info.http_headers[i];
    if (h.name && h.value && ::strcasecmp(h.name, "Expect") == 0 && ::strcasecmp(h.value, "100-continue") == 0)
      return true;
  }
  return false;
}

}  // namespace

CivetConnection::CivetConnection(mg_connection* conn) : m_conn(conn) {
  const mg_request_info& info = *mg_get_request_info(conn);
  m_request.method = CivetConnectionText(info.request_method);
  m_request.localUri = CivetConnectionText(info.local_uri);
  m_request.hasQueryString = info.query_string != nullptr;
  m_request.queryString = CivetConnectionText(info.query_string);
  m_request.remoteAddress = info.remote_addr;
  m_request.remotePort = info.remote_port;
  m_request.isTls = info.is_ssl != 0;
  m_request.contentLength = info.content_length;
  m_request.chunked = CivetConnectionIsChunked(info);
  if (m_request.chunked) m_request.contentLength = -1;
  m_continueDue = CivetConnectionAwaitsContinue(info, m_request.chunked);
  m_request.headers.reserve(info.num_headers);
  for (int i = 0; i < info.num_headers; ++i)
    m_request.headers.push_back({CivetConnectionText(info.http_headers[i].name),
                                 CivetConnectionText(info.http_headers[i].value)});
}

int64_t CivetConnection::Read(void* buffer, size_t size) {
  if (m_continueDue) {
    m_continueDue = false;
    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    if (mg_write(m_conn, kContinue, sizeof kContinue - 1) != sizeof kContinue - 1) return -1;
  }
  const int got = mg_read(m_conn, buffer, std::min(size, kCivetConnectionStep));
  return got < 0 ? -1 : got;
}

// civetweb ignores SIGPIPE once a server starts: a write to a connection the
// client closed fails instead of ending the process.
bool CivetConnection::Write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  NoteStatusLine(bytes, size);
  while (size > 0) {
    const size_t step = std::min(size, kCivetConnectionStep);
    if (mg_write(m_conn, bytes, step) != static_cast<int>(step)) return false;
    bytes += step;
    size -= step;
  }
  return true;
}

// Joined up to this size, a reply costs one copy and leaves in as few
// segments as it needs; a larger body is written from where it lies.
constexpr size_t kCivetConnectionJoinLimit = size_t{256} << 10;

bool CivetConnection::WriteReply(std::string_view head, std::string_view body) {
  if (body.empty()) return Write(head);
  if (head.size() + body.size() > kCivetConnectionJoinLimit) return Write(head) && Write(body);
  std::string joined;
  joined.reserve(head.size() + body.size());
  joined.append(head).append(body);
  return Write(joined);
}

// "HTTP/1.1 404 Not Found": the three digits after the first blank.
void CivetConnection::NoteStatusLine(const char* data, size_t size) {
  if (m_wroteAny || size == 0) return;
  m_wroteAny = true;
  const std::string_view line(data, size);
  const size_t blank = line.find(' ');
  if (line.rfind("HTTP/", 0) != 0 || blank == std::string_view::npos || blank + 4 > line.size()) return;
  int status = 0;
  for (size_t i = blank + 1; i < blank + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return;
    status = status * 10 + (line[i] - '0');
  }
  m_status = status;
}

void CivetConnection::SendFile(const std::string& path, const std::string& extraHeaders) {
  struct stat st {};
  m_wroteAny = true;
  m_status = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 200 : 404;
  // civetweb appends the extra lines to its own header as they are.
  mg_send_mime_file2(m_conn, path.c_str(), nullptr, extraHeaders.empty() ? nullptr : extraHeaders.c_str());
}

void CivetConnection::CloseAfterReply() { mg_disable_connection_keep_alive(m_conn); }

bool UrlDecodeForm(std::string_view text, std::string& decoded) {
  // civetweb passes a broken escape on as it stands; a caller must know.
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return false;
  }
  decoded.assign(text.size() + 1, '\0');
  const int length = mg_url_decode(text.data(), static_cast<int>(text.size()), decoded.data(),
                                   static_cast<int>(decoded.size()), 1);
  if (length < 0) return false;
  decoded.resize(length);
  return true;
}

}  // namespace web
