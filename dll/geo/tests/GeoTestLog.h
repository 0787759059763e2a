#pragma once
// The geocoding library's tests read what a log wrote (it writes UTF-16
// after a byte-order mark).
#include <string>

#include "base/TZLLogfile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace geotest {

inline std::string LogText(CTZLLogfile& log, const testsupport::TestFolder& folder, const std::string& name) {
  log.Flush();
  const std::string bytes = folder.Read(name);
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  return plat::ToUtf8(text);
}

}  // namespace geotest
