#pragma once
// What the HTTP server's tests share: a handler of the tests' own that
// records each request and answers through the test's script, a server on
// 127.0.0.1 port 0, the curl program as client, and a raw socket client for
// the bytes of one kept-alive connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "posix/Fd.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolOutput.h"
#include "web/HttpServer.h"

namespace httptest {

struct Seen {
  web::HttpConnection::Request request;
  std::string body;
  bool readOk = true;
};

// The reply of a plain handler: status 200, the body as given.
inline std::string Reply(int status, const std::string& body, const std::string& extraHeaders = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// Every method through one script; by default the body is read whole and
// the reply names the method and path.
class ScriptHandler : public web::HttpHandler {
 public:
  using Script = std::function<bool(web::HttpConnection&, Seen&)>;
  explicit ScriptHandler(Script script = {}) : m_script(std::move(script)) {}

  bool handleGet(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handlePost(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handleHead(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handlePut(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handleDelete(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handleOptions(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }
  bool handlePatch(web::HttpServer*, web::HttpConnection* c) override { return Serve(*c); }

  std::vector<Seen> SeenRequests() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }

  static bool ReadWhole(web::HttpConnection& c, Seen& seen) {
    char buffer[65536];
    for (int64_t n; (n = c.Read(buffer, sizeof buffer)) != 0;) {
      if (n < 0) return seen.readOk = false;
      seen.body.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

 private:
  // The default answer is recorded before the reply goes out, so a client
  // that has its reply finds the request recorded; a script's request is
  // recorded after the script.
  bool Serve(web::HttpConnection& c) {
    Seen seen{c.GetRequest(), {}, true};
    if (!m_script) {
      ReadWhole(c, seen);
      Record(seen);
      return c.Write(Reply(200, seen.request.method + " " + seen.request.localUri));
    }
    const bool handled = m_script(c, seen);
    Record(seen);
    return handled;
  }
  void Record(const Seen& seen) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen.push_back(seen);
  }

  Script m_script;
  std::mutex m_lock;
  std::vector<Seen> m_seen;
};

// A server on 127.0.0.1 with an ephemeral port, and the options given.
inline std::unique_ptr<web::HttpServer> StartLoopback(std::vector<std::pair<std::string, std::string>> options = {},
                                                      web::StartFailure* failureOut = nullptr,
                                                      const std::string& accessLog = {},
                                                      std::vector<std::string> masked = {}) {
  web::HttpServerSetup setup;
  setup.options = {{"listening_ports", "127.0.0.1:0"}, {"num_threads", "2"}};
  for (auto& o : options) {
    auto same = std::find_if(setup.options.begin(), setup.options.end(), [&](const auto& s) { return s.first == o.first; });
    if (same != setup.options.end()) {
      same->second = std::move(o.second);
    } else {
      setup.options.push_back(std::move(o));
    }
  }
  setup.accessLogFile = accessLog;
  setup.maskedQueryParams = std::move(masked);
  web::StartFailure failure;
  auto server = web::HttpServer::Start(setup, failure);
  if (failureOut) *failureOut = failure;
  return server;
}

inline int FirstPort(const web::HttpServer& server, bool tls = false) {
  for (const auto& p : server.Ports())
    if (p.isTls == tls) return p.port;
  return 0;
}

inline std::string Url(const web::HttpServer& server, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(FirstPort(server)) + path;
}

// curl's output: with "-D -" the status line and headers, then the body.
inline std::string Curl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"curl", "-s", "-S", "--max-time", "120"});
  return testsupport::ToolOutput(arguments);
}

// One client connection of raw bytes.
class RawClient {
 public:
  explicit RawClient(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool Connected() const { return m_connected; }
  bool Send(const std::string& bytes) { return posix::WriteAll(m_fd.Get(), bytes.data(), bytes.size()); }
  // Reads until the predicate holds on what arrived, the peer closes or the
  // hang limit passes; answers everything received so far.
  std::string ReadUntil(const std::function<bool(const std::string&)>& done) {
    const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
    while (!done(m_received) && !m_closed && std::chrono::steady_clock::now() < end) {
      pollfd p{m_fd.Get(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::recv(m_fd.Get(), buffer, sizeof buffer, 0);
      if (n <= 0) {
        m_closed = true;
      } else {
        m_received.append(buffer, static_cast<size_t>(n));
      }
    }
    return m_received;
  }
  // Reads until the peer closes the connection.
  std::string ReadToClose() {
    return ReadUntil([](const std::string&) { return false; });
  }
  bool Closed() const { return m_closed; }
  // Ends the connection at once with a reset, as a client that gives up does.
  void Abort() {
    const linger reset{1, 0};
    ::setsockopt(m_fd.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    m_fd.Reset();
  }

 private:
  posix::UniqueFd m_fd;
  bool m_connected = false;
  bool m_closed = false;
  std::string m_received;
};

// How many whole replies the bytes hold, each framed by its Content-Length.
inline std::vector<std::string> SplitReplies(const std::string& bytes, std::string* rest = nullptr) {
  std::vector<std::string> replies;
  size_t at = 0;
  while (true) {
    const size_t headEnd = bytes.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) break;
    const std::string head = bytes.substr(at, headEnd - at);
    size_t length = 0;
    const size_t cl = head.find("Content-Length: ");
    if (cl != std::string::npos) length = std::stoul(head.substr(cl + 16));
    if (bytes.size() < headEnd + 4 + length) break;
    replies.push_back(bytes.substr(at, headEnd + 4 + length - at));
    at = headEnd + 4 + length;
  }
  if (rest) *rest = bytes.substr(at);
  return replies;
}

}  // namespace httptest

namespace httptest {

// One request of raw bytes on its own connection ("Connection: close"):
// the target goes on the wire exactly as given; answers the whole reply.
inline std::string RawGet(int port, const std::string& target, const std::string& extraHeaders = {}) {
  RawClient client(port);
  if (!client.Connected()) return {};
  client.Send("GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n" + extraHeaders + "\r\n");
  return client.ReadToClose();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int StatusOf(const std::string& reply) {
  return reply.size() >= 12 && reply.rfind("HTTP/1.", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

}  // namespace httptest
