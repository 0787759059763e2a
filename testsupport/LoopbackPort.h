#pragma once
// Loopback ports for tests of servers: a socket that holds a port of
// 127.0.0.1 (listening, so that a server asked for it finds it in use), and
// a port that is free at the moment it is asked for, for a setting that
// must name a fixed port; the test binds it at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

class HeldLoopbackPort {
 public:
  explicit HeldLoopbackPort(bool listen = true) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && (!listen || ::listen(fd_, 4) == 0) &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~HeldLoopbackPort() { Release(); }
  HeldLoopbackPort(const HeldLoopbackPort&) = delete;
  HeldLoopbackPort& operator=(const HeldLoopbackPort&) = delete;

  // 0 when no port could be had.
  int Port() const { return port_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  int port_ = 0;
};

inline int FreeLoopbackPort() {
  HeldLoopbackPort held(false);
  return held.Port();
}

// A port of 127.0.0.1 whose listener never accepts and whose one-place
// backlog is filled: a connection attempt to it gets no answer (Linux drops
// the handshake while the backlog is full) until the attempt gives up.
class FullBacklogPort {
 public:
  FullBacklogPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    for (int& f : fillers_) {
      f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      (void)!::connect(f, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~FullBacklogPort() {
    for (int f : fillers_)
      if (f >= 0) ::close(f);
    ::close(listener_);
  }
  FullBacklogPort(const FullBacklogPort&) = delete;
  FullBacklogPort& operator=(const FullBacklogPort&) = delete;

  // 0 when no port could be had.
  int Port() const { return port_; }

 private:
  int listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int fillers_[3] = {-1, -1, -1};
  int port_ = 0;
};

}  // namespace testsupport
