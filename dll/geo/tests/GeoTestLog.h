#pragma once
// The geocoding library's tests read what a log wrote (it writes UTF-16
// after a byte-order mark).
#include <string>

#include "base/TZLLogfile.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace geotest {

inline std::string LogText(CTZLLogfile& log, const testsupport::TestFolder& folder, const std::string& name) {
  log.Flush();
  return testsupport::LogTextOf(folder.Read(name));
}

}  // namespace geotest
