// The access log's file and its masked lines (see AccessLog.h).
#include "http/AccessLog.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "web/HttpServer.h"

namespace web {

std::unique_ptr<AccessLog> AccessLog::Open(const std::string& path, std::vector<std::string> maskedParams,
                                           std::string& error) {
  posix::UniqueFd fd(posix::RetryAfterSignal(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600); }));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0) {
    error = "cannot open the access log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "the access log " + path + " is not a regular file";
    return nullptr;
  }
  // An existing file may have been readable by others: its lines hold
  // addresses and paths, so it is narrowed like a new one.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.Get(), 0600) != 0) {
    error = "cannot make the access log " + path + " private: " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<AccessLog>(new AccessLog(std::move(fd), std::move(maskedParams)));
}

AccessLog::AccessLog(posix::UniqueFd fd, std::vector<std::string> maskedParams)
    : m_fd(std::move(fd)), m_masked(std::move(maskedParams)) {}

bool AccessLog::IsMasked(std::string_view name) const {
  // The service decodes names before it looks at them, so "auth%5Ftoken"
  // is the same secret.
  std::string decoded;
  if (!UrlDecodeForm(name, decoded)) decoded.assign(name);
  for (const std::string& masked : m_masked)
    if (masked.size() == decoded.size() && ::strncasecmp(masked.data(), decoded.data(), masked.size()) == 0)
      return true;
  return false;
}

std::string AccessLog::MaskLine(std::string_view line) const {
  std::string masked;
  masked.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    const char c = line[i++];
    masked.push_back(c);
    if (c != '?' && c != '&') continue;
    const size_t end = std::min(line.find_first_of("& ", i), line.size());
    const std::string_view pair = line.substr(i, end - i);
    const size_t equals = pair.find('=');
    if (equals == std::string_view::npos || !IsMasked(pair.substr(0, equals))) continue;
    masked.append(pair.substr(0, equals + 1)).append("***");
    // The Referer stands in quotes: the closing one stays.
    if (pair.size() > equals + 1 && pair.back() == '"') masked.push_back('"');
    i = end;
  }
  return masked;
}

void AccessLog::WriteLine(std::string_view line) {
  std::string text = MaskLine(line);
  text.push_back('\n');
  std::lock_guard<std::mutex> lock(m_lock);
  posix::WriteAll(m_fd.Get(), text.data(), text.size());
}

}  // namespace web
