#pragma once
// Runs the calling test's body in a fresh process whose GUI shows on a bare
// Xvfb server of its own (the xcb platform, the display of the server), as
// an end-to-end test of a window needs: the first process keeps the server
// while the child runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace testsupport {

// True in the fresh process (the test goes on there); false in the first,
// after the child ran (or the server did not start, a failure).
inline bool InFreshProcessOnXvfb(const char* screen = "1280x1024x24") {
  if (IsFreshProcess()) {
    RecordFreshProcessStart();
    return true;
  }
  XvfbServer server(screen, XvfbServer::kBare);
  EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
  if (server.Display().empty()) return false;
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  ScopedEnv display("DISPLAY", server.Display().c_str());
  ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  // libxkbcommon-x11 hands strndup a name without its NUL, which the strict
  // string checks refuse.
  ScopedEnv checks("ASAN_OPTIONS", (asan + ":strict_string_checks=0").c_str());
  InFreshProcess();
  return false;
}

}  // namespace testsupport
