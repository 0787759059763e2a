#pragma once
// A program's log read back as UTF-8 text with LF line ends, whichever form
// it has (CTZLLogfile::TextOfFile): this build's or an earlier build's.
// A file that cannot be read is empty text.
#include <fstream>
#include <iterator>
#include <string>

#include "base/TZLLogfile.h"
#include "testsupport/FileBytes.h"

namespace testsupport {

inline std::string LogTextOf(const std::string& bytes) { return CTZLLogfile::TextOfFile(bytes); }

inline std::string LogFileAsUtf8(const std::string& path) {
  return LogTextOf(FileBytes(path));
}

}  // namespace testsupport
