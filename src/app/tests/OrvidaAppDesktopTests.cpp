// The whole program on an X server of the test's: a fresh install shows its
// frame with the menu bar and the status bar drawn (read back from the
// server), and the menu's exit command, chosen with the keyboard as a
// person chooses it (keys sent through the server by xdotool), ends it with
// exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;

// One run of xdotool on the display; its standard output, nothing when it failed.
std::optional<std::string> DesktopTestsXdotool(OrvidaInstall& install, const std::string& display,
                                const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string err = install.dir_.Posix("xdotool-" + std::to_string(++install.runs_) + ".txt");
  testsupport::ProgramChild child(argv, {"DISPLAY=" + display}, err);
  if (child.Wait() != 0) return std::nullopt;
  return StartupTestsFile(err + ".out");
}

struct DesktopTestsWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

std::vector<std::string> DesktopTestsShown(OrvidaInstall& install, const std::string& display, int pid) {
  std::istringstream list(DesktopTestsXdotool(install, display, {"search", "--onlyvisible", "--pid", std::to_string(pid)})
                              .value_or(""));
  std::vector<std::string> ids;
  for (std::string id; list >> id;) ids.push_back(id);
  return ids;
}

size_t DesktopTestsShownWindows(OrvidaInstall& install, const std::string& display, int pid) {
  return DesktopTestsShown(install, display, pid).size();
}

// The program's largest shown window: its frame.
DesktopTestsWindow DesktopTestsFrame(OrvidaInstall& install, const std::string& display, int pid) {
  DesktopTestsWindow frame;
  for (const std::string& id : DesktopTestsShown(install, display, pid)) {
    std::map<std::string, int> values;
    std::istringstream shell(DesktopTestsXdotool(install, display, {"getwindowgeometry", "--shell", id}).value_or(""));
    for (std::string line; std::getline(shell, line);)
      if (const size_t eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "WINDOW")
        values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    if (values["WIDTH"] * values["HEIGHT"] > frame.width * frame.height)
      frame = {id, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
  }
  return frame;
}

// How many pixels of the band differ from the background.
size_t DesktopTestsDrawn(const std::vector<unsigned long>& band, unsigned long background) {
  return static_cast<size_t>(std::count_if(band.begin(), band.end(), [&](unsigned long p) { return p != background; }));
}

}  // namespace

TEST_F(OrvidaStartup, OnTheDesktopTheFrameShowsItsBarsAndTheMenusExitEndsIt) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();

  DesktopTestsWindow frame;
  ASSERT_TRUE(testsupport::Eventually([&] {
    frame = DesktopTestsFrame(*this, display_, child->Pid());
    return frame.width > 200 && frame.height > 200;
  })) << "the frame is not mapped";
  // The frame's background, where no bar reaches: the client area's middle.
  const std::vector<unsigned long> middle =
      testsupport::XvfbPixels(display_, frame.x + frame.width / 2, frame.y + frame.height / 2, 1, 1);
  ASSERT_EQ(middle.size(), 1u);
  const struct {
    const char* name;
    int top;
  } bands[] = {{"the menu bar's text row", frame.y + 2}, {"the status bar", frame.y + frame.height - 20}};
  for (const auto& band : bands) {
    SCOPED_TRACE(band.name);
    // Drawing may still be on its way once the window is mapped.
    EXPECT_TRUE(testsupport::Eventually([&] {
      return DesktopTestsDrawn(testsupport::XvfbPixels(display_, frame.x, band.top, frame.width, 18), middle[0]) > 20;
    }));
  }

  // Keys go to the focused window; no window manager gives the focus here.
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"windowfocus", "--sync", frame.id}));
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"key", "alt+f"}));
  // The menu opens as a window of its own; then the exit item's access key.
  ASSERT_TRUE(testsupport::Eventually([&] { return DesktopTestsShownWindows(*this, display_, child->Pid()) >= 2; }))
      << "the File menu did not open\n" << child->Err();
  ASSERT_TRUE(DesktopTestsXdotool(*this, display_, {"key", "x"}));
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  EXPECT_NE(Log().find(kStartupTestsClosed), std::string::npos) << Log();
}
