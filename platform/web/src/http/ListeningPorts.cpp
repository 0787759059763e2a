// Reading the listening entries and asking whether a fixed port is taken
// (see ListeningPorts.h).
#include "http/ListeningPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "posix/Fd.h"

namespace web {

namespace {

ListeningEntry ListeningPortsEntry(std::string text) {
  ListeningEntry entry;
  entry.address = "0.0.0.0";
  while (!text.empty() && (text.back() == ' ' || text.back() == 's' || text.back() == 'r')) {
    if (text.back() == 's') entry.tls = true;
    text.pop_back();
  }
  const size_t start = text.find_first_not_of(" +");
  text.erase(0, start == std::string::npos ? text.size() : start);
  // The last colon is the one before the port, so "[::1]:8080" splits into "[::1]" and "8080"; the
  // brackets stay in the address.
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    entry.address = text.substr(0, colon);
    text.erase(0, colon + 1);
  }
  // Without leading digits, or with a number too large for an int, from_chars leaves the port at
  // 0.
  std::from_chars(text.data(), text.data() + text.size(), entry.port);
  return entry;
}

bool ListeningPortsHeld(const ListeningEntry& entry) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(entry.port));
  if (::inet_pton(AF_INET, entry.address.c_str(), &address.sin_addr) != 1) return false;
  posix::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  // As civetweb binds: a port left in TIME_WAIT is free, one a socket holds is not.
  const int on = 1;
  ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // errno counts only after a failed bind, hence the order; a refusal for another reason, such as
  // EACCES, answers false.
  return ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
}

}  // namespace

std::vector<ListeningEntry> ParseListeningPorts(const std::string& value) {
  std::vector<ListeningEntry> entries;
  size_t begin = 0;
  const std::string& list = value.empty() ? std::string("8080") : value;
  // "<=" lets an empty last piece through: "80," gives two entries, the second with port 0. At the
  // last piece end is the list's size, so begin passes it and the loop stops.
  while (begin <= list.size()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    entries.push_back(ListeningPortsEntry(list.substr(begin, end - begin)));
    begin = end + 1;
  }
  return entries;
}

void KnockOnListeningPorts(const std::vector<ListeningEntry>& bound) {
  for (const ListeningEntry& entry : bound) {
    // The cast to 16 bits below would turn 65537 into port 1.
    if (entry.port <= 0 || entry.port > 0xFFFF) continue;
    std::string host = entry.address;
    // inet_pton takes an IPv6 address without its brackets.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (host.find(':') != std::string::npos) {
      auto* six = reinterpret_cast<sockaddr_in6*>(&storage);
      six->sin6_family = AF_INET6;
      six->sin6_port = htons(static_cast<uint16_t>(entry.port));
      if (host == "::" || ::inet_pton(AF_INET6, host.c_str(), &six->sin6_addr) != 1) six->sin6_addr = in6addr_loopback;
      length = sizeof *six;
    } else {
      auto* four = reinterpret_cast<sockaddr_in*>(&storage);
      four->sin_family = AF_INET;
      four->sin_port = htons(static_cast<uint16_t>(entry.port));
      if (host.empty() || host == "0.0.0.0" || ::inet_pton(AF_INET, host.c_str(), &four->sin_addr) != 1)
        four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *four;
    }
    // Never blocks: a knock that does not get through at once is not needed.
    posix::UniqueFd fd(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd) ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&storage), length);
  }
}

bool AnyListeningPortInUse(const std::vector<ListeningEntry>& entries) {
  // Port 0 lets the system pick a free port, so there is nothing to probe.
  for (const ListeningEntry& entry : entries)
    if (entry.port != 0 && ListeningPortsHeld(entry)) return true;
  return false;
}

}  // namespace web
