#pragma once
// A program's log read back as UTF-8 text with LF line ends, whichever form
// it has: this build's (UTF-8 without a byte-order mark, LF) or an earlier
// build's (a UTF-16LE byte-order mark, little-endian code units, CR LF).
// A file that cannot be read is empty text.
#include <fstream>
#include <iterator>
#include <string>

#include "win32/TextConv.h"

namespace testsupport {

// The bytes of a log in either form, as UTF-8 with LF.
inline std::string LogTextOf(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (unit == u'\n' && !text.empty() && text.back() == u'\r') text.pop_back();
    text += unit;
  }
  return plat::ToUtf8(text);
}

inline std::string LogFileAsUtf8(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return LogTextOf(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace testsupport
