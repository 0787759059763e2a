#pragma once
// The fixture of the GUI tests: each test runs in a new process of the test
// program (Qt reads its platform once per process) with the GUI started on
// the calling thread on Qt's offscreen platform:
//
//   TEST_F(GuiProcess, Name) {
//     if (!StartGuiProcess()) return;
//     ... the test, on the GUI thread ...
//   }
#include <gtest/gtest.h>
#include <stdlib.h>

#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"

namespace uiqttest {

class GuiProcess : public ::testing::Test {
 protected:
  // True in the test's own process once the GUI runs; false in the first
  // process, which has waited for the test's and taken over its verdict.
  bool StartGuiProcess() { return StartGuiProcessOn("offscreen", "uiqt_tests"); }
  // The same on another of Qt's platforms, the program named as given.
  bool StartGuiProcessOn(const char* platform, const char* program) {
    if (!testsupport::InFreshProcess()) return false;
    ::setenv("QT_QPA_PLATFORM", platform, 1);
    m_started = testsupport::StartTimedGui({program});
    EXPECT_TRUE(m_started);
    return m_started;
  }

  void TearDown() override {
    if (m_started) plat::ui::StopGui();
  }

 private:
  bool m_started = false;
};

}  // namespace uiqttest
