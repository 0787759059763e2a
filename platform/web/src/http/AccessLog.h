#pragma once
// The server's access log, written by this layer instead of civetweb: the
// file is made with mode 0600 and appended to, and each line has the values
// of the masked query parameters replaced by "***". Lines from several
// workers never interleave: each is one write under a lock.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "posix/Fd.h"

namespace web {

class AccessLog {
 public:
  // Null with the reason in error when the file cannot be opened or is no
  // regular file.
  static std::unique_ptr<AccessLog> Open(const std::string& path, std::vector<std::string> maskedParams,
                                         std::string& error);

  // civetweb's line for a request whose raw query string is query (null
  // when there was none).
  void WriteLine(std::string_view line, const char* query);

  // The query with the masked values replaced.
  std::string MaskQuery(std::string_view query) const;

 private:
  AccessLog(posix::UniqueFd fd, std::vector<std::string> maskedParams);
  bool IsMasked(std::string_view name) const;

  posix::UniqueFd m_fd;
  std::vector<std::string> m_masked;
  std::mutex m_lock;
};

}  // namespace web
