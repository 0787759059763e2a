#pragma once
// Where drawing tests put the pictures they make, for a person to look at:
// the folder that ORVIDA_TEST_SCENES names (made when missing, kept), else
// the test's own folder, which goes with the test. Either way the picture is
// written, so the save itself is exercised on every run.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace testsupport {

// The Windows path of the scene file name (such as u"alpha-blend.png").
inline std::u16string SceneFile(const TestFolder& fallback, const std::u16string& name) {
  const char* kept = ::getenv("ORVIDA_TEST_SCENES");
  if (!kept || !*kept) return fallback.Win(name);
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(kept, ec);
  std::filesystem::create_directories(folder, ec);
  const auto windows = plat::ToWindowsPath(folder.string());
  return windows ? *windows + u"\\" + name : fallback.Win(name);
}

}  // namespace testsupport
