#pragma once
// The database view's tests on a real X server: the first process starts a
// bare Xvfb (1280 x 1024) and runs the test again in a fresh process shown
// on it, which answers true and does the work.
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/XvfbServer.h"

namespace dbviewxvfb {

// The first process keeps the server; the test's own process shows the GUI on it.
inline bool InProcessOnServer() {
  if (testsupport::IsFreshProcess()) {
    testsupport::RecordFreshProcessStart();
    return true;
  }
  testsupport::XvfbServer server("1280x1024x24", testsupport::XvfbServer::kBare);
  EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
  if (server.Display().empty()) return false;
  const std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
  testsupport::ScopedEnv display("DISPLAY", server.Display().c_str());
  testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
  // libxkbcommon-x11 hands strndup a name without its NUL, which the strict
  // string checks refuse.
  testsupport::ScopedEnv checks("ASAN_OPTIONS", (asan + ":strict_string_checks=0").c_str());
  testsupport::InFreshProcess();
  return false;
}

}  // namespace dbviewxvfb
