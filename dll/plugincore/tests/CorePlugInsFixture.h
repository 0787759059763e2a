#pragma once
// What the stage-window and loader tests share: the process's plug-in
// manager started on a plug-in folder of the test's own (the default image
// plug-in for PNG and JPEG, the viewer plug-in for ".VWA" (9001) and ".VWB"
// (9002), the loader test plug-in for ".SLOW", ".EMPTY", ".THROW" and
// ".BUSY"), pictures written by the test, and message pumping for the test
// thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "VXPlugInManagerTests.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/Eventually.h"
#include "ui/WinUser.h"

namespace plugcoretest {

class CorePlugIns {
 public:
  CorePlugIns() {
    for (const char* library :
         {"vxpiimgdef5E.rkpi", "vxpipip5E.rkpi", "vxpiviewer5E.rkpi", "vxpiloadtest5E.rkpi"})
      folder.Copy(library);
    using vxpimgrtest::Format;
    folder.Configure(Format("PNG", 1, "", ".PNG .JPG") +
                     Format("SLOW", 2, "VXPILOADTEST", ".SLOW .EMPTY .THROW .BUSY") +
                     Format("VWA", 9001, "VXPIVIEWER", ".VWA") + Format("VWB", 9002, "VXPIVIEWER", ".VWB"));
    EXPECT_TRUE(VXPlugInManager::Instance()->Startup(&folder.log, folder.Win(), nullptr));
  }
  ~CorePlugIns() {
    // The log goes with the folder: the manager is left without one.
    VXPlugInManager::Instance()->Shutdown();
    VXPlugInManager::Instance()->Startup(nullptr, CString(), nullptr);
  }
  CorePlugIns(const CorePlugIns&) = delete;
  CorePlugIns& operator=(const CorePlugIns&) = delete;

  // A PNG of the test pattern in the folder; its Windows path.
  CString WritePng(const char16_t* name, int width, int height) {
    VXPIP pip;
    EXPECT_TRUE(vxpiptest::MakePattern(pip, width, height));
    const CString path(folder.root.Win(name).c_str());
    EXPECT_TRUE(pip.Save(path, VXPIP::eFormatPNG, false, 90, 0.0, false));
    return path;
  }
  CString Path(const char16_t* name) const { return CString(folder.root.Win(name).c_str()); }

  vxpimgrtest::PlugInFolder folder;
};

// Handles what is waiting now.
inline void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Handles the test thread's messages until the condition holds, at most
// the time given (by default the limit that only bounds a hang); whether it held.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds most = testsupport::kHangLimit) {
  return testsupport::Eventually(
      [&] {
        PumpPending();
        return done();
      },
      most);
}

}  // namespace plugcoretest
