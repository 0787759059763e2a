#include "posix/LocalSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace posix {
namespace {

bool LocalSocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

}  // namespace

bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    errno = EACCES;
    return false;
  }
  // Ours but open to others (made by hand, say): closed before anything goes in.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

std::string PrivateRuntimeFolder(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string path = runtime && runtime[0] == '/' ? std::string(runtime) + "/" + name
                                                        : "/tmp/" + name + "-" + std::to_string(::geteuid());
  return MakePrivateFolder(path) ? path : std::string();
}

UniqueFd ListenLocal(const std::string& path, int backlog) {
  sockaddr_un address;
  if (!LocalSocketAddress(path, &address)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd.Get(), backlog) != 0)
    return UniqueFd();
  return fd;
}

UniqueFd AcceptLocal(int listener) {
  return UniqueFd(RetryAfterSignal([&] { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }));
}

UniqueFd ConnectLocal(const std::string& path) {
  sockaddr_un address;
  if (!LocalSocketAddress(path, &address)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  if (RetryAfterSignal([&] { return ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address); }) != 0)
    return UniqueFd();
  return fd;
}

bool PeerUserId(int socket, uid_t* uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  *uid = credentials.uid;
  return true;
}

bool SendAll(int socket, const void* buffer, size_t length) {
  const char* at = static_cast<const char*>(buffer);
  while (length > 0) {
    const ssize_t n = RetryAfterSignal([&] { return ::send(socket, at, length, MSG_NOSIGNAL); });
    if (n < 0) return false;
    at += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace posix
