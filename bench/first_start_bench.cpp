// A new user's first start of the desktop program beside a later start, as
// whole processes on an X server with its window manager (Xvfb and openbox,
// started by the benchmark): ORVIDA5 from an install of its own with a
// catalogue named on its command line, timed from the process's start to
// the frame's first paint with the database view open (the moment the frame
// logs with the process's age).
// - First start: a fresh install with a new HOME, XDG_CONFIG_HOME,
//   XDG_DATA_HOME and XDG_CACHE_HOME (so no fontconfig cache of the user's,
//   no settings, no caches of the program's) and a catalogue it never
//   opened; the first-run assistant is answered "just look around" as it
//   comes (a scripted answer, so no time of a person's is counted).
// - Later start: the same install and catalogue started again, the median
//   of ORVIDA_FIRST_START_BENCH_RUNS (5) starts.
// - The anchor, in the same run: a bare Qt program of ours that opens a
//   window and paints it (bench/anchors/first_paint_anchor.cpp), started
//   with a user of its own that is new for its first start and the same
//   later, its age at its first paint.
// It prints both starts, the anchor's, what the program adds to it and the
// ratio of the first start to a later one (goal: at most 2), and the start
// steps the first start's log names as over a second. With
// ORVIDA_FIRST_START_BENCH_LOG set each start's log goes to standard error,
// its lines' times showing where a start spends them.
// ORVIDA_FIRST_START_BENCH_FILES (135) is the catalogue's number of files.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppBenchCatalogue.h"
#include "FirstStartUser.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/XvfbServer.h"

namespace {

using firststart::FirstStartUser;
using firststart::FirstStartFail;
using firststart::kFirstStartSlowStep;

unsigned long long FirstStartMedian(std::vector<unsigned long long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The steps the log names as over a second, one line each.
std::string FirstStartSlowSteps(const std::string& log) {
  std::string steps;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(kFirstStartSlowStep);
    if (at == std::string::npos) continue;
    std::string step = line.substr(at + std::string(kFirstStartSlowStep).size());
    if (const size_t source = step.find("  '"); source != std::string::npos) step.resize(source);
    steps += "  " + step + "\n";
  }
  return steps.empty() ? "  (none)\n" : steps;
}

}  // namespace

int main() {
  const char* filesText = std::getenv("ORVIDA_FIRST_START_BENCH_FILES");
  const char* runsText = std::getenv("ORVIDA_FIRST_START_BENCH_RUNS");
  const UINT fileCount = filesText ? static_cast<UINT>(std::strtoul(filesText, nullptr, 10)) : 135;
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 5;

  testsupport::XvfbServer server("1920x1080x24");
  if (server.Display().empty()) return FirstStartFail("Xvfb or openbox did not start"), 1;

  // The catalogue, written once with the build's metadata tool; each user
  // opens a copy of its own.
  testsupport::TestFolder work;
  const std::string built = testsupport::OwnProgramFolder();
  const std::string catalogue = work.Posix("catalogue.rkd5");
  if (!appbench::WriteCatalogue(built, work.Posix("writer"), catalogue, fileCount))
    return FirstStartFail("the catalogue was not written"), 1;

  FirstStartUser user(server.Display(), catalogue);
  user.RemoveFontCache();
  // The anchor's user is new for its first start too.
  FirstStartUser anchorUser(server.Display(), catalogue);
  anchorUser.RemoveFontCache();
  const unsigned long long anchorFirst = anchorUser.Anchor();
  std::string firstLog;
  const unsigned long long first = user.Start(firstLog);
  std::vector<unsigned long long> laters, anchors;
  std::string laterLog;
  for (int i = 0; i < runs; ++i) {
    laters.push_back(user.Start(laterLog));
    anchors.push_back(anchorUser.Anchor());
  }
  const unsigned long long later = FirstStartMedian(laters), anchorLater = FirstStartMedian(anchors);
  const bool failed = first == 0 || anchorFirst == 0 || std::count(laters.begin(), laters.end(), 0ULL) > 0 ||
                      std::count(anchors.begin(), anchors.end(), 0ULL) > 0;

  std::printf("ORVIDA5 with a catalogue of %u files on Xvfb with openbox: process start to the first paint with the\n"
              "database view open, against a bare Qt program's start to its first paint (anchor), each with a new\n"
              "user (first) and with the same user again (later: median of %d runs)\n",
              fileCount, runs);
  std::printf("start |  ORVIDA5    |   anchor    | ORVIDA5 adds\n");
  std::printf("first | %8llu ms | %8llu ms | %+8lld ms\n", first, anchorFirst,
              static_cast<long long>(first) - static_cast<long long>(anchorFirst));
  std::printf("later | %8llu ms | %8llu ms | %+8lld ms\n", later, anchorLater,
              static_cast<long long>(later) - static_cast<long long>(anchorLater));
  const double ratio = later ? static_cast<double>(first) / static_cast<double>(later) : 0;
  std::printf("first / later: %.2f (%s); anchor's first / later: %.2f\n", ratio,
              ratio <= 2.0 ? "within 2" : "OVER 2",
              anchorLater ? static_cast<double>(anchorFirst) / static_cast<double>(anchorLater) : 0.0);
  std::printf("start steps over a second, first start:\n%s", FirstStartSlowSteps(firstLog).c_str());
  std::printf("start steps over a second, last later start:\n%s", FirstStartSlowSteps(laterLog).c_str());
  return failed ? 1 : 0;
}
