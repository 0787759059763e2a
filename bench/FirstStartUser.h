#pragma once
// One user of the desktop program for the whole-process start benches: an
// install of ORVIDA5 with its own HOME and XDG folders on the bench's
// display and the catalogue it opens, started and timed to the frame's
// first paint with the database open (the age the frame logs); and the
// bare Qt program's age at its first paint in the same user's environment
// (bench/anchors/first_paint_anchor.cpp).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "AppBenchCatalogue.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"

namespace firststart {
namespace fs = std::filesystem;

inline constexpr const char* kFirstStartPainted = "  Main frame painted with the database open, ";
inline constexpr const char* kFirstStartAnchorMark = "painted after ";
// The line the program logs for a start step that took over a second.
inline constexpr const char* kFirstStartSlowStep = "Start step took over a second: ";

inline std::optional<unsigned long long> FirstStartNumberAfter(const std::string& output, const std::string& text) {
  const size_t at = output.find(text);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(output.c_str() + at + text.size(), nullptr, 10);
}

inline bool FirstStartFail(const std::string& text) {
  std::fprintf(stderr, "start bench: %s\n", text.c_str());
  return false;
}

// One user of the program: an install with its own HOME and XDG folders on
// the benchmark's display, and the catalogue it opens.
class FirstStartUser {
 public:
  FirstStartUser(const std::string& display, const std::string& catalogue) {
    install_.display_ = display;
    install_.platform_ = "xcb";
    // A start without a profile is the user's first; the profile the first
    // start leaves makes the later ones later starts.
    install_.firstRun_ = true;
    appbench::WriteKeywordList(install_.dir_, "appdata/Quelltar/Orvida5");
    fs::create_directories(install_.dir_.Posix("data"));
    fs::copy_file(catalogue, Catalogue());
    install_.arguments_ = {Catalogue()};
  }

  // A fontconfig cache of this user's would make the first start a later
  // one for the fonts: there is none in a new home, and none is left.
  void RemoveFontCache() const {
    for (const char* folder : {"home/cache/fontconfig", "home/.fontconfig", "home/.cache/fontconfig"})
      fs::remove_all(install_.dir_.Posix(folder));
  }

  // The program started, and its age at its first paint with the database
  // open (nothing when it never logged one), the program left running.
  std::unique_ptr<testsupport::ProgramChild> StartRunning(std::optional<unsigned long long>& age) {
    fs::remove(install_.LogPath());
    auto child = install_.Start("1004");
    testsupport::Eventually([&] { return (age = FirstStartNumberAfter(install_.Log(), kFirstStartPainted)).has_value(); },
                            apptest::OrvidaInstall::kStartLimit);
    return child;
  }

  // The program's age at its first paint with the database open, its log
  // kept in log; 0 on failure.
  unsigned long long Start(std::string& log) {
    std::optional<unsigned long long> age;
    auto child = StartRunning(age);
    child->Signal(SIGTERM);
    const int code = child->Wait();
    log = install_.Log();
    if (!age || code != 0) {
      FirstStartFail("the program did not log its paint with the database open or did not end well (" +
                     std::to_string(code) + ")\n" + child->Err() + log);
      return 0;
    }
    if (std::getenv("ORVIDA_FIRST_START_BENCH_LOG")) std::fprintf(stderr, "%s\n", log.c_str());
    return *age;
  }

  // The bare program's age at its first paint, in this user's environment;
  // 0 on failure.
  unsigned long long Anchor() {
    const std::string err = install_.dir_.Posix("anchor-" + std::to_string(++anchorRuns_) + ".txt");
    testsupport::ProgramChild child({testsupport::OwnProgramFolder() + "/first_paint_anchor"}, install_.Environment(""),
                                    err);
    const int code = child.Wait();
    const std::string output = apptest::StartupTestsFile(err + ".out");
    const std::optional<unsigned long long> age = FirstStartNumberAfter(output, kFirstStartAnchorMark);
    if (code != 0 || !age) {
      FirstStartFail("the anchor did not paint (" + std::to_string(code) + ")\n" + output + child.Err());
      return 0;
    }
    return *age;
  }

 apptest::OrvidaInstall& Install() { return install_; }

 private:
  std::string Catalogue() const { return install_.dir_.Posix("data/catalogue.rkd5"); }

  apptest::OrvidaInstall install_;
  int anchorRuns_ = 0;
};

}  // namespace firststart
