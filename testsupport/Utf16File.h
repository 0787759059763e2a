#pragma once
// A UTF-16 text file as the programs write their logs (a byte-order mark,
// then little-endian code units), read back as UTF-8; the mark is skipped.
#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/FileBytes.h"
#include "win32/TextConv.h"

namespace testsupport {

inline std::string Utf16FileAsUtf8(const std::string& path) {
  const std::string bytes = FileBytes(path);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return plat::ToUtf8(text);
}

}  // namespace testsupport
