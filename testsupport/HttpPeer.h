/*
 * The handler given to the scripted server parses one request from the connection, stores it under
 * a mutex, then passes it to the test's callback and writes back the string that returns. A test
 * reads the stored requests afterwards and can build its answers with the helper at the end.
 */
#pragma once
// An HTTP/1.1 peer on 127.0.0.1 for the HTTP client's tests: one request per
// connection, recorded and answered by the test's script, over TLS when asked.
#include <cctype>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/ScriptedServer.h"

namespace nettest {

struct Request {
  std::string method, path, body;
  std::vector<std::string> headers;
  // Compares the whole line exactly, so the case of the name and the blanks after the colon count.
  bool Has(const std::string& line) const {
    for (const auto& h : headers)
      if (h == line) return true;
    return false;
  }
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& h : headers)
      if (h.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
};

class HttpPeer {
 public:
  using Answer = std::function<std::string(const Request&)>;
  HttpPeer(Answer answer, bool tls = false)
      : m_answer(std::move(answer)), m_server([this, tls](Conn& c) { Serve(c, tls); }) {}
  std::string Url(const std::string& path) const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_server.Port()) + path;
  }
  int Port() const { return m_server.Port(); }
  // Returns a copy made under the lock, so the caller can walk it while Serve appends.
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
  }
  int Connections() const { return m_server.Connections(); }
  bool m_tls = false;

 private:
  void Serve(Conn& c, bool tls) {
    if (tls && !c.StartTls()) return;
    Request r;
    std::string line;
    if (!c.ReadLine(line)) return;
    const size_t sp = line.find(' ');
    r.method = line.substr(0, sp);
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so 6 - 3 - 1 = 2 characters from index 4
    // give "/a".
    r.path = line.substr(sp + 1, line.rfind(' ') - sp - 1);
    size_t length = 0;
    while (c.ReadLine(line) && !line.empty()) {
      r.headers.push_back(line);
      if (IsContentLength(line)) length = std::stoul(line.substr(line.find(':') + 1));
    }
    // Without a Content-Length, or with 0, the body stays empty.
    if (length) c.Read(r.body, length);
    {
      // Recorded before the answer is written, so a client holding its answer finds its request in
      // Requests(). The lock ends first, so the callback may call Requests() itself.
      std::lock_guard<std::mutex> lock(m_lock);
      m_requests.push_back(r);
    }
    c.Write(m_answer(r));
  }
  // The header's name in any case, with or without blanks after the colon.
  static bool IsContentLength(const std::string& line) {
    static const std::string name = "content-length:";
    if (line.size() <= name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
  }
  Answer m_answer;
  std::mutex m_lock;
  std::vector<Request> m_requests;
  // Declared last, so the members its handler uses are constructed before it and destroyed after
  // it.
  ScriptedServer m_server;
};

// A whole response that closes its connection.
inline std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
  // Each line in headers must bring its own "\r\n", because Content-Length follows directly; an
  // empty string adds none.
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace nettest
