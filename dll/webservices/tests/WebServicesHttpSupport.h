#pragma once
// What the tests of the served web services share: a service on the HTTP
// server with a route table of the tests' own (its handlers record what
// they were given and answer as the request asks), started on 127.0.0.1
// port 0 over a real engine database; the curl program as client, with the
// status, headers and body of its reply; a raw socket for the bytes of one
// kept-alive connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/ToolOutput.h"
#include "web/JsonReader.h"
#include "webservices/http/RKWSServer.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServicesCW.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace wshttp {

// What a handler saw of its request.
struct Seen {
  std::string method, uri, contentType, body;
  bool isJSON = false;
  std::map<std::string, std::vector<std::string>> params;
  std::map<std::string, std::string> headers;
};

// The message of the error route: a quote, a backslash and a line break,
// which the writer must escape exactly once.
inline const char16_t* kErrorMessage = u"A \"quoted\" word, a back\\slash and a\nbreak";

// The service with the tests' handlers. Routes (all below "v1"):
//   GET  reply   a body of "size" bytes with "status", "nocache" ("1")
//   GET, POST  seen  records the request, answers 200 "ok"
//   GET  error   SendError with "status", code 4711, kErrorMessage, details
//   GET  file    SendFile of "path" (a Windows path) with "name" or none
//   GET  throw   throws without replying
//   GET  open    maintenance flag set: answers 200 "open"
//   GET  closed  maintenance flag clear: answers 200 "closed"
class RouteService : public COrvidaWebServicesCW {
 public:
  using COrvidaWebServicesCW::COrvidaWebServicesCW;
  using COrvidaWebServicesCW::AccessLogFileName;

  bool Reply(CRKWSRequestInfo* request) {
    __int64 size = 0, status = 200;
    bool noCache = false;
    request->GetParam(u"size", size);
    if (!request->GetParam(u"status", status)) status = 200;
    request->GetParam(u"nocache", noCache);
    std::string body;
    for (__int64 i = 0; i < size; ++i) body += static_cast<char>('a' + i % 26);
    return request->SendResponse(body, noCache, "application/json", "UTF-8", static_cast<int>(status));
  }
  bool Record(CRKWSRequestInfo* request) {
    Seen seen;
    seen.method = wstest::Utf8(request->RequestMethod());
    seen.uri = wstest::Utf8(request->URI());
    seen.contentType = wstest::Utf8(request->ContentType());
    seen.body = request->Body();
    seen.isJSON = request->IsJSON();
    for (const auto& [name, values] : request->Params()) seen.params[wstest::Utf8(name)] = wstest::Utf8List(values.values);
    for (const auto& [name, value] : request->Headers()) seen.headers[wstest::Utf8(name)] = wstest::Utf8(value);
    {
      std::lock_guard<std::mutex> lock(m_seenLock);
      m_seen.push_back(std::move(seen));
    }
    return request->SendResponse("ok", true, "text/plain", "UTF-8", 200);
  }
  bool Error(CRKWSRequestInfo* request) {
    __int64 status = 400;
    if (!request->GetParam(u"status", status)) status = 400;
    auto details = std::make_shared<VXJSONNode>(u"details", VXJSONNode::TypeObject);
    details->AddElement(std::make_shared<VXJSONNode>(u"parameter", u"status"));
    return request->SendError(static_cast<int>(status), 4711, kErrorMessage, details);
  }
  bool File(CRKWSRequestInfo* request) {
    CString path, name;
    request->GetParam(u"path", path);
    const bool named = request->GetParam(u"name", name);
    return request->SendFile(path, named ? name.GetString() : nullptr);
  }
  bool Throw(CRKWSRequestInfo*) { throw std::runtime_error("a handler that fails"); }
  bool Open(CRKWSRequestInfo* request) { return request->SendResponse("open", true, "text/plain", "UTF-8", 200); }
  bool Closed(CRKWSRequestInfo* request) {
    return request->SendResponse("closed", true, "text/plain", "UTF-8", 200);
  }

  std::vector<Seen> SeenRequests() {
    std::lock_guard<std::mutex> lock(m_seenLock);
    return m_seen;
  }

 private:
  std::mutex m_seenLock;
  std::vector<Seen> m_seen;
};

template <bool (RouteService::*Member)(CRKWSRequestInfo*)>
constexpr SService::Handler kRoute = static_cast<SService::Handler>(Member);

inline const SService kTestRoutes[] = {
    {kRoute<&RouteService::Reply>, u"GET", u"reply", u"v1", 0},
    {kRoute<&RouteService::Record>, u"GET", u"seen", u"v1", 0},
    {kRoute<&RouteService::Record>, u"POST", u"seen", u"v1", 0},
    {kRoute<&RouteService::Error>, u"GET", u"error", u"v1", 0},
    {kRoute<&RouteService::File>, u"GET", u"file", u"v1", 0},
    {kRoute<&RouteService::Throw>, u"GET", u"throw", u"v1", 0},
    {kRoute<&RouteService::Open>, u"GET", u"open", u"v1", SService::eMaintenance},
    {kRoute<&RouteService::Closed>, u"GET", u"closed", u"v1", 0},
};

// A service started over a real engine database with the test routes; the
// settings are the test's (see Settings). Construct in a fresh process.
class ServedService {
 public:
  explicit ServedService(const testsupport::TestFolder& dir)
      : dir_(dir), log_(dir), tables_({CRKWSServer::Table(kTestRoutes)}),
        service_(log_.Log(), &db_.Engine(), COrvidaWebServices::EEnvironment{}) {
    wstest::UseAppDataBelow(dir);
  }
  ~ServedService() { service_.Stop(); }

  wstest::Settings Settings() const {
    wstest::Settings s;
    s.ListenAddress = u"127.0.0.1";
    s.Port = 0;
    s.MaxConnections = 4;
    s.StorageDBFileName = wstest::Win(dir_.Win(u"storage.rkws"));
    s.DocumentRoot = wstest::Win(dir_.Win(u"root"));
    std::filesystem::create_directories(dir_.Posix("root"));
    return s;
  }
  bool Start(const wstest::Settings& settings) { return service_.Start(settings); }
  bool Start() { return Start(Settings()); }

  RouteService& Service() { return service_; }
  wstest::ServiceLog& Log() { return log_; }
  int Port(bool tls = false) const {
    for (const auto& l : service_.Listeners())
      if (l.TLS == tls) return l.Port;
    return 0;
  }
  std::string Url(const std::string& path, bool tls = false) const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port(tls)) + path;
  }

 private:
  const testsupport::TestFolder& dir_;
  wstest::ServiceLog log_;
  CRKWSServer::TablesForTesting tables_;
  COrvidaWebServicesCW::AnyPlainPortForTesting anyPort_;
  engineobjecttest::EngineDatabase db_;
  RouteService service_;
};

inline std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One reply as the client received it.
struct Reply {
  int status = 0;
  std::string statusLine;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  std::optional<std::string> Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (n == LowerCase(name)) return v;
    return std::nullopt;
  }
  size_t Count(const std::string& name) const {
    size_t count = 0;
    for (const auto& entry : headers) count += entry.first == LowerCase(name);
    return count;
  }
};

// The head and body of one reply; the bytes after the head are the body.
inline Reply ParseReply(const std::string& bytes) {
  Reply reply;
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  std::string head = bytes.substr(0, end);
  reply.body = bytes.substr(end + 4);
  size_t at = head.find("\r\n");
  reply.statusLine = head.substr(0, at);
  if (reply.statusLine.size() > 12) reply.status = std::atoi(reply.statusLine.c_str() + 9);
  while (at != std::string::npos) {
    const size_t next = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const size_t value = line.find_first_not_of(' ', colon + 1);
      reply.headers.emplace_back(LowerCase(line.substr(0, colon)),
                                 value == std::string::npos ? std::string() : line.substr(value));
    }
    at = next;
  }
  return reply;
}

// curl's reply to one request: its arguments after the fixed ones.
inline Reply Curl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"curl", "-s", "-S", "-D", "-", "--max-time", "120"});
  return ParseReply(testsupport::ToolOutput(arguments));
}

// One client connection that sees the raw bytes.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads until the bytes satisfy done or the peer closes; all bytes so far.
  const std::string& ReadUntil(const std::function<bool(const std::string&)>& done) {
    const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
    while (!done(received_) && !closed_ && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;  // bounds each look; the loop waits for the bytes
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0)
        closed_ = true;
      else
        received_.append(buffer, static_cast<size_t>(n));
    }
    return received_;
  }
  bool Closed() const { return closed_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

// The whole replies at the front of the bytes, each framed by its
// Content-Length; what is left after them goes to rest.
inline std::vector<Reply> SplitReplies(const std::string& bytes, std::string* rest = nullptr) {
  std::vector<Reply> replies;
  size_t at = 0;
  for (size_t headEnd; (headEnd = bytes.find("\r\n\r\n", at)) != std::string::npos;) {
    Reply reply = ParseReply(bytes.substr(at, headEnd + 4 - at));
    const std::optional<std::string> length = reply.Header("Content-Length");
    const size_t size = length ? std::stoul(*length) : 0;
    if (!length && reply.status != 204) break;  // no frame to read
    if (bytes.size() < headEnd + 4 + size) break;
    reply.body = bytes.substr(headEnd + 4, size);
    replies.push_back(std::move(reply));
    at = headEnd + 4 + size;
  }
  if (rest) *rest = bytes.substr(at);
  return replies;
}

// A JSON number as a signed value, however the reader kept it.
inline int64_t JsonNumber(const web::JsonValue& value) {
  return value.GetKind() == web::JsonValue::Kind::Unsigned ? static_cast<int64_t>(value.Unsigned()) : value.Signed();
}

// A value as one text, to compare with what a test expects: strings
// quoted, numbers in decimal, true and false, arrays in brackets, objects
// in braces with their members in order.
inline std::string JsonText(const web::JsonValue& value) {
  switch (value.GetKind()) {
    case web::JsonValue::Kind::Boolean:
      return value.Boolean() ? "true" : "false";
    case web::JsonValue::Kind::Signed:
    case web::JsonValue::Kind::Unsigned:
      return std::to_string(JsonNumber(value));
    case web::JsonValue::Kind::String:
      return "\"" + value.String() + "\"";
    case web::JsonValue::Kind::Array: {
      std::string text;
      for (const web::JsonValue& element : value.Elements()) text += (text.empty() ? "" : ",") + JsonText(element);
      return "[" + text + "]";
    }
    case web::JsonValue::Kind::Object: {
      std::string text;
      for (const auto& [key, member] : value.Members())
        text += (text.empty() ? "\"" : ",\"") + key + "\":" + JsonText(member);
      return "{" + text + "}";
    }
    default:
      return "?";
  }
}

inline std::string ReadFile(const std::string& path) {
  return testsupport::FileBytes(path);
}

}  // namespace wshttp
