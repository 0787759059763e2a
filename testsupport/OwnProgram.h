#pragma once
// Where the running test program lies, read from /proc at run time: helper
// programs are built beside it, and no build folder is compiled into a test.
#include <climits>
#include <string>
#include <unistd.h>

namespace testsupport {

// The test program's own path; empty if it cannot be read.
inline std::string OwnProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The folder that holds it (and the programs built beside it).
inline std::string OwnProgramFolder() {
  const std::string self = OwnProgramPath();
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

}  // namespace testsupport
