#pragma once
// What the save tests share: the tools that read what the savers wrote, and
// the session's error text for failure messages.
#include <string>

#include "imgsdk/ImagingSdk.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace save_test {

// The session's last error, for failure messages.
inline std::string ErrorOf(plat::img::Session session) {
  return plat::ToUtf8(std::u16string_view(plat::img::GetLastErrorText(session).GetString()));
}

}  // namespace save_test
