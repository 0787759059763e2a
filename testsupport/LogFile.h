#pragma once
// A program's log read back as UTF-8 text with LF line ends, whichever form
// it has (CTZLLogfile::TextOfFile): this build's or an earlier build's.
// A file that cannot be read is empty text. Its lines can be counted by
// what they hold.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/TZLLogfile.h"
#include "testsupport/FileBytes.h"

namespace testsupport {

inline std::string LogTextOf(const std::string& bytes) { return CTZLLogfile::TextOfFile(bytes); }

inline std::string LogFileAsUtf8(const std::string& path) {
  return LogTextOf(FileBytes(path));
}

// How many lines of the log text hold the text; with errorsOnly, only the
// error entries among them (the header's tag " E> ").
inline size_t LogLinesWith(const std::string& log, const std::string& what, bool errorsOnly = false) {
  size_t count = 0;
  for (size_t begin = 0; begin < log.size();) {
    const size_t end = std::min(log.find('\n', begin), log.size());
    const std::string_view line(log.data() + begin, end - begin);
    if (line.find(what) != std::string_view::npos && (!errorsOnly || line.find(" E> ") != std::string_view::npos))
      ++count;
    begin = end + 1;
  }
  return count;
}

}  // namespace testsupport
