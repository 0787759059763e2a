// WinINet's root and connection handles and its connection checks: a
// connection handle stands for a TCP connection the server accepted, made
// without blocking so that closing the root handle ends the attempt.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "kernel/Fail.h"
#include "posix/Fd.h"
#include "posix/Gio.h"
#include "win32/TextConv.h"
#include "win32/WinInet.h"

namespace {

constexpr int kWinInetConnectTimeoutMs = 60000;
// How often a connection attempt looks whether its root was closed.
constexpr int kWinInetCancelPollMs = 50;

struct WinInetHandle {
  virtual ~WinInetHandle() = default;
};

struct WinInetRoot : WinInetHandle {
  // Shared with the attempts under it, which may outlive the handle.
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
};

struct WinInetConnection : WinInetHandle {};

std::mutex g_winInetLock;
std::set<WinInetHandle*> g_winInetHandles;

HINTERNET WinInetRegister(WinInetHandle* h) {
  std::lock_guard<std::mutex> lock(g_winInetLock);
  g_winInetHandles.insert(h);
  return h;
}

// The root's cancel flag, or null when the handle is no root of ours.
std::shared_ptr<std::atomic<bool>> WinInetRootFlag(HINTERNET h) {
  std::lock_guard<std::mutex> lock(g_winInetLock);
  auto* p = static_cast<WinInetHandle*>(h);
  if (!h || !g_winInetHandles.count(p)) return nullptr;
  auto* root = dynamic_cast<WinInetRoot*>(p);
  return root ? root->closed : nullptr;
}

// Waits for a non-blocking connect to end; 0, or the WinINet error.
DWORD WinInetAwaitConnect(int fd, const std::atomic<bool>* cancelled, std::chrono::steady_clock::time_point until) {
  for (;;) {
    if (cancelled && cancelled->load()) return ERROR_INTERNET_OPERATION_CANCELLED;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ERROR_INTERNET_TIMEOUT;
    pollfd p{fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), kWinInetCancelPollMs)));
    if (n < 0 && errno != EINTR) return ERROR_INTERNET_CANNOT_CONNECT;
    if (n <= 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return ERROR_INTERNET_CANNOT_CONNECT;
    return 0;
  }
}

// One TCP connection to the host and port, opened and closed again; 0 when
// the server accepted it, else the WinINet error.
DWORD WinInetTryConnect(const std::string& host, INTERNET_PORT port, const std::atomic<bool>* cancelled) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
    return ERROR_INTERNET_NAME_NOT_RESOLVED;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWinInetConnectTimeoutMs);
  DWORD result = ERROR_INTERNET_CANNOT_CONNECT;
  for (const addrinfo* a = found; a; a = a->ai_next) {
    posix::UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (fd.Get() < 0) continue;
    if (::connect(fd.Get(), a->ai_addr, a->ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) continue;
    result = WinInetAwaitConnect(fd.Get(), cancelled, until);
    if (result == 0 || result == ERROR_INTERNET_OPERATION_CANCELLED || result == ERROR_INTERNET_TIMEOUT) return result;
  }
  return result;
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR, DWORD accessType, LPCWSTR, LPCWSTR, DWORD) {
  if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
      accessType != INTERNET_OPEN_TYPE_PROXY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return WinInetRegister(new WinInetRoot);
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT serverPort, LPCWSTR, LPCWSTR,
                           DWORD service, DWORD, DWORD_PTR) {
  const std::shared_ptr<std::atomic<bool>> cancelled = WinInetRootFlag(internet);
  if (!cancelled) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const std::string host = serverName ? plat::ToUtf8(serverName) : std::string();
  if (service != INTERNET_SERVICE_HTTP || host.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const INTERNET_PORT port = serverPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : serverPort;
  if (const DWORD error = WinInetTryConnect(host, port, cancelled.get())) {
    SetLastError(error);
    return nullptr;
  }
  return WinInetRegister(new WinInetConnection);
}

LONG InternetAttemptsUnderRootForTesting(HINTERNET root) {
  const std::shared_ptr<std::atomic<bool>> flag = WinInetRootFlag(root);
  // Less the root's own share and this copy.
  return flag ? static_cast<LONG>(flag.use_count()) - 2 : -1;
}

BOOL InternetCloseHandle(HINTERNET internet) {
  WinInetHandle* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_winInetLock);
    auto it = g_winInetHandles.find(static_cast<WinInetHandle*>(internet));
    if (it == g_winInetHandles.end()) return plat::detail::FailWith(ERROR_INVALID_HANDLE);
    h = *it;
    g_winInetHandles.erase(it);
  }
  if (auto* root = dynamic_cast<WinInetRoot*>(h)) root->closed->store(true);
  delete h;
  return TRUE;
}

BOOL InternetGetConnectedState(LPDWORD flags, DWORD) {
  const bool beyondLocal = posix::NetworkReachesBeyondLocal();
  if (flags) *flags = beyondLocal ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
  return beyondLocal ? TRUE : FALSE;
}

BOOL InternetCheckConnectionW(LPCWSTR url, DWORD flags, DWORD) {
  using plat::detail::FailWith;
  if (!url || (flags & ~static_cast<DWORD>(FLAG_ICC_FORCE_CONNECTION)) != 0) return FailWith(ERROR_INVALID_PARAMETER);
  char16_t host[256] = {};
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = static_cast<DWORD>(std::size(host));
  if (!WinHttpCrackUrl(url, 0, 0, &parts))
    return FailWith(GetLastError() == ERROR_WINHTTP_UNRECOGNIZED_SCHEME ? ERROR_INTERNET_UNRECOGNIZED_SCHEME
                                                                        : ERROR_INTERNET_CANNOT_CONNECT);
  if (WinInetTryConnect(plat::ToUtf8(host), parts.nPort, nullptr) != 0) return FailWith(ERROR_INTERNET_CANNOT_CONNECT);
  return TRUE;
}
