#pragma once
// A GUI program started where no display can be opened, the ways a user
// meets it: with DISPLAY unset, on an X server of the test's that refuses
// it (the server asks for a cookie the program's XAUTHORITY file does not
// hold), and on a platform of the toolkit's other than X without its
// display. Each run's exit code and standard error, and what is
// wrong with it: the program must end by itself with an error code, having
// said so in one line on standard error that names it.
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testsupport/ProgramChild.h"
#include "testsupport/XvfbServer.h"

namespace testsupport {

struct NoDisplayRun {
  std::string where;
  int code = -1;
  std::string err;
};

// An authority file with one cookie for every display (family "wild").
inline void WriteNoDisplayCookie(const std::string& path) {
  std::string entry;
  const auto field = [&](const std::string& bytes) {
    entry += char(bytes.size() >> 8);
    entry += char(bytes.size() & 0xFF);
    entry += bytes;
  };
  entry += "\xFF\xFF";
  field("");
  field("");
  field("MIT-MAGIC-COOKIE-1");
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += char(random() & 0xFF);
  field(cookie);
  std::ofstream(path, std::ios::binary) << entry;
}

// env: the program's environment for the offscreen platform
// (ProgramChild::IsolatedEnvironment); folder: where the outputs, the
// server's cookie and the program's empty authority file go.
inline std::vector<NoDisplayRun> RunWithoutADisplay(const std::vector<std::string>& argv,
                                                    const std::vector<std::string>& env, const std::string& folder) {
  std::vector<std::string> base;
  for (const std::string& entry : env)
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0 &&
        entry.rfind("WAYLAND_DISPLAY=", 0) != 0 && entry.rfind("XAUTHORITY=", 0) != 0 &&
        entry.rfind("XDG_SESSION_TYPE=", 0) != 0)
      base.push_back(entry);
  WriteNoDisplayCookie(folder + "/server-cookie");
  std::ofstream(folder + "/no-cookie", std::ios::binary).flush();
  XvfbServer refusing("640x480x24", XvfbServer::kBare, folder + "/server-cookie");
  std::vector<NoDisplayRun> runs;
  const auto run = [&](const std::string& where, std::vector<std::string> extra) {
    std::vector<std::string> childEnv = base;
    childEnv.insert(childEnv.end(), extra.begin(), extra.end());
    ProgramChild child(argv, childEnv, folder + "/no-display-" + std::to_string(runs.size()) + ".err");
    NoDisplayRun result{where, -1, {}};
    result.code = child.Started() ? child.Wait() : -1;
    result.err = child.Err();
    runs.push_back(result);
  };
  // The toolkit's own default platform, as on a desktop without its variables.
  run("with DISPLAY unset", {});
  run("on a display that refuses it",
      {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + refusing.Display(), "XAUTHORITY=" + folder + "/no-cookie"});
  if (refusing.Display().empty()) runs.back().err = "(the test's X server did not start)";
  // A platform of the toolkit's that finds no display of its own (or is not installed).
  run("on a platform without its display", {"QT_QPA_PLATFORM=wayland"});
  return runs;
}

// What is wrong with the run ("" when nothing).
inline std::string NoDisplayFault(const NoDisplayRun& run, const std::string& program) {
  // ProgramChild gives a signal's end as 128 + the signal; an exit of -1 is 255.
  const bool errorCode = run.code > 0 && (run.code < 128 || run.code == 255);
  const size_t lines = size_t(std::count(run.err.begin(), run.err.end(), '\n'));
  if (!errorCode) return run.where + ": ended with " + std::to_string(run.code) + ", standard error: " + run.err;
  if (lines != 1 || run.err.back() != '\n' || run.err.rfind(program + ": ", 0) != 0 ||
      run.err.find("display") == std::string::npos)
    return run.where + ": said not one line naming " + program + " and the display: " + run.err;
  return {};
}

}  // namespace testsupport
