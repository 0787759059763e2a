#pragma once
// How long the tests' set-ups take, by kind of fixture (a catalogue made, an
// X server or the GUI started, a fresh test process, a tool run), for
// scripts/build-times. When ORVIDA_FIXTURE_TIMES names a folder, each timed
// set-up appends the line "<kind>\t<seconds>\t<pid>" to fixture-times.tsv
// there; without the variable nothing is written.
//
// Rules: a line is one write(2) on a descriptor opened with O_APPEND, so the
// lines of tests running side by side never interleave; the steady clock
// measures; a line that cannot be written is dropped (timing never fails a
// test).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

namespace testsupport {

// The kinds, one name each, as scripts/build-times lists them.
namespace fixturekind {
// A new catalogue made through the engine or its database.
inline constexpr char kCatalogue[] = "catalogue";
// Records written straight into a catalogue's tables (CatalogFixture.h).
inline constexpr char kCatalogueRows[] = "catalogue rows";
// An X server of the test's own, until it listens (XvfbServer.h).
inline constexpr char kXvfb[] = "xvfb";
// The toolkit's application made (OffscreenGui.h).
inline constexpr char kQt[] = "qt";
// From the fork of a test's fresh process (FreshProcess.h) to the test in it:
// loading the program and its libraries, the sanitizer's start, static set-up,
// and the test fixture's own set-up, which runs before the test's body asks.
inline constexpr char kFreshProcess[] = "fresh process";
// A tool run to its end (ToolOutput.h), by program: "tool exiftool" is one
// start of ExifTool and one request.
inline constexpr char kToolPrefix[] = "tool ";
// A request to the test's kept ExifTool (KeptExifTool.h): the tool's first,
// which waits for its start, and the later ones, which do not.
inline constexpr char kKeptExifToolFirst[] = "exiftool kept, first";
inline constexpr char kKeptExifToolLater[] = "exiftool kept, later";
}  // namespace fixturekind

inline constexpr char kFixtureTimesVariable[] = "ORVIDA_FIXTURE_TIMES";

inline bool FixtureTimesWanted() {
  const char* folder = ::getenv(kFixtureTimesVariable);
  return folder && *folder;
}

inline void RecordFixtureTime(const std::string& kind, double seconds) {
  if (!FixtureTimesWanted()) return;
  const std::string file = std::string(::getenv(kFixtureTimesVariable)) + "/fixture-times.tsv";
  char line[256];
  const int length = ::snprintf(line, sizeof line, "%s\t%.4f\t%d\n", kind.c_str(), seconds, int(::getpid()));
  if (length <= 0 || size_t(length) >= sizeof line) return;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd, line, size_t(length));
  ::close(fd);
}

// Times the scope it lives in as one set-up of its kind.
class FixtureTimer {
 public:
  explicit FixtureTimer(std::string kind) : m_kind(std::move(kind)) {}
  ~FixtureTimer() {
    RecordFixtureTime(m_kind, std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
  }
  FixtureTimer(const FixtureTimer&) = delete;
  FixtureTimer& operator=(const FixtureTimer&) = delete;

 private:
  std::string m_kind;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// The set-up's result, the call timed as one set-up of its kind.
template <typename SetUp>
auto TimedFixture(const char* kind, SetUp&& setUp) {
  FixtureTimer timer(kind);
  return setUp();
}

// Seconds since this process was forked: the kernel's start time of the
// process (clock ticks since boot, field 22 of /proc/self/stat, counted after
// the parenthesised name, which may hold spaces) against the boot-time clock.
inline double SecondsSinceProcessStart() {
  FILE* stat = ::fopen("/proc/self/stat", "re");
  if (!stat) return -1;
  char text[1024] = {};
  const size_t length = ::fread(text, 1, sizeof text - 1, stat);
  ::fclose(stat);
  const std::string line(text, length);
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  size_t at = nameEnd + 2;  // field 3
  for (int field = 3; field < 22 && at != std::string::npos; ++field) {
    at = line.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return -1;
  const double startTicks = ::strtod(line.c_str() + at, nullptr);
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - startTicks / double(::sysconf(_SC_CLK_TCK));
}

// Records the fresh process's start once, in the process the test runs in.
inline void RecordFreshProcessStart() {
  static const bool recorded = [] {
    if (FixtureTimesWanted()) RecordFixtureTime(fixturekind::kFreshProcess, SecondsSinceProcessStart());
    return true;
  }();
  (void)recorded;
}

}  // namespace testsupport
