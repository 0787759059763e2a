#pragma once
// The server's access log, written by this layer instead of civetweb: the
// file is made with mode 0600 and appended to, and each line has the values
// of the masked query parameters replaced by "***", wherever a query stands
// in it (the request's, and the Referer's, which carries the query of the
// page the client came from). Lines from several workers never interleave:
// each is one write under a lock.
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

  // Writes civetweb's line for one request, masked.
  void WriteLine(std::string_view line);

  // The line with the masked values replaced: a pair begins after "?" or
  // "&", its name ends at the first "=", its value at "&", a blank or the
  // end.
  std::string MaskLine(std::string_view line) const;

 private:
  AccessLog(posix::UniqueFd fd, std::vector<std::string> maskedParams);
  bool IsMasked(std::string_view name) const;

  posix::UniqueFd m_fd;
  std::vector<std::string> m_masked;
  std::mutex m_lock;
};

}  // namespace web
