#pragma once
// A peer on 127.0.0.1 for the network tests: it accepts connections one
// after the other on its own thread and hands each to the test's script,
// which reads and writes lines and may switch to TLS with a certificate that
// the test made (TestCertificate).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "testsupport/TestFolder.h"

namespace nettest {

// A self-signed certificate for 127.0.0.1 and localhost, made once per
// test binary with the openssl program.
struct TestCertificate {
  std::string cert, key;
  static const TestCertificate& Get() {
    static testsupport::TestFolder folder;
    static TestCertificate made = [] {
      TestCertificate c;
      c.cert = folder.Posix("cert.pem");
      c.key = folder.Posix("key.pem");
      const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                  "-subj /CN=localhost -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                  c.key + "' -out '" + c.cert + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
      return c;
    }();
    return made;
  }
};

class Conn {
 public:
  explicit Conn(int fd) : m_fd(fd) {
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Conn() {
    if (m_ssl) {
      SSL_shutdown(m_ssl);
      SSL_free(m_ssl);
    }
    if (m_ctx) SSL_CTX_free(m_ctx);
    if (m_fd >= 0) ::close(m_fd);
  }
  // The line without its CR LF; false when the peer closed.
  bool ReadLine(std::string& line) {
    line.clear();
    char c;
    while (ReadByte(c)) {
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line += c;
    }
    return false;
  }
  bool Read(std::string& out, size_t n) {
    out.clear();
    char c;
    while (out.size() < n && ReadByte(c)) out += c;
    return out.size() == n;
  }
  void Write(const std::string& s) {
    if (m_ssl)
      SSL_write(m_ssl, s.data(), static_cast<int>(s.size()));
    else
      (void)!::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL);
  }
  // Server side of TLS; false when the client refused the handshake.
  bool StartTls() {
    const TestCertificate& c = TestCertificate::Get();
    m_ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(m_ctx, c.cert.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(m_ctx, c.key.c_str(), SSL_FILETYPE_PEM);
    m_ssl = SSL_new(m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    if (SSL_accept(m_ssl) != 1) {
      ERR_clear_error();
      SSL_free(m_ssl);
      m_ssl = nullptr;
      return false;
    }
    return true;
  }
  bool IsTls() const { return m_ssl != nullptr; }
  // Drops the connection at once.
  void Drop() {
    if (m_ssl) {
      SSL_free(m_ssl);
      m_ssl = nullptr;
    }
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
  }

 private:
  bool ReadByte(char& c) {
    if (m_fd < 0) return false;
    if (m_ssl) return SSL_read(m_ssl, &c, 1) == 1;
    return ::recv(m_fd, &c, 1, 0) == 1;
  }
  int m_fd;
  SSL_CTX* m_ctx = nullptr;
  SSL* m_ssl = nullptr;
};

class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<void(Conn&)> script) : m_script(std::move(script)) {
    // The peer's TLS writes go through write(): a client that has gone must
    // not end the test binary.
    ::signal(SIGPIPE, SIG_IGN);
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
      throw std::runtime_error("listen failed");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~ScriptedServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  int Port() const { return m_port; }
  int Connections() const { return m_connections; }

 private:
  void Run() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      ++m_connections;
      Conn c(fd);
      m_script(c);
    }
  }
  std::function<void(Conn&)> m_script;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::thread m_thread;
};

}  // namespace nettest
