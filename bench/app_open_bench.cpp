// The whole program opening a database of 100,000 catalogued files named on
// its command line, on an X server: from the process's start to the frame's
// first paint after the database opened (the moment the frame logs with the
// process's age), beside the anchor, a process of this program that starts
// the plug-in manager and the engine with the options the program gives it
// and opens the same file through the engine's Open (its age when Open
// returned), in the same run. Cold is the first open of a file just
// written (each side has a copy of its own), warm the median of later
// opens of the same file. It prints both times and the shell's part, their
// difference (goal: at most 500 ms).
//
// Without DISPLAY it runs itself again under xvfb-run on a screen of
// 1920x1080. The program runs from an install in a temporary folder with its
// own HOME and XDG folders, started once beforehand so that its one-time
// questions are behind it. ORVIDA_APP_OPEN_BENCH_FILES names another count
// of files, ORVIDA_APP_OPEN_BENCH_RUNS the number of warm runs (5); with
// ORVIDA_APP_OPEN_BENCH_LOG set each start's log goes to standard error,
// its lines' times showing where a start spends them; ORVIDA_APP_OPEN_BENCH_PRELOAD
// names a shared library the program loads before its own, which measures
// what linking that library would add to a start.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppBenchCatalogue.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "src/app/tests/OrvidaInstall.h"
#include "src/toolframe/ToolFrame.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "win32/Paths.h"
#include "win32/ProcessAge.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAppOpenBenchPainted = "  Main frame painted with the database open, ";
constexpr const char* kAppOpenBenchAnchorMark = "opened after ";

// The anchor's process: plug-ins, engine, Open; prints its age when Open returned.
int AppOpenBenchAnchor(const std::string& install, const std::string& root, const std::string& database) {
  CTZLLogfile log;
  VXFileSystem files;
  if (!toolframe::StartPlugIns(log, CString((appbench::Win(install + "/plugins") + u"\\").c_str()))) return 2;
  std::unique_ptr<CRKEngine5> engine = appbench::Engine(&log, &files, VXPlugInManager::Instance(), install, root);
  if (!engine->Startup()) return 3;
  const DWORD result = engine->Open(CString(appbench::Win(database).c_str()), nullptr, 0, false, true, false);
  const unsigned long long age = plat::ProcessAgeMilliseconds();
  if (result != 10001u) return 4;
  // The files the catalogue holds, so that the run shows what was opened.
  std::vector<UINT> all;
  engine->Catalog().GetFiles(all);
  std::printf("%s%llu ms, %zu files\n", kAppOpenBenchAnchorMark, age, all.size());
  std::fflush(stdout);
  engine->Close(nullptr, 0);
  engine.reset();
  VXPlugInManager::Instance()->Shutdown();
  return 0;
}

// The number after text in the output, or nothing.
std::optional<unsigned long long> AppOpenBenchNumberAfter(const std::string& output, const std::string& text) {
  const size_t at = output.find(text);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoull(output.c_str() + at + text.size(), nullptr, 10);
}

class AppOpenBench {
 public:
  AppOpenBench(std::string self, UINT fileCount) : self_(std::move(self)), fileCount_(fileCount) {
    install_.display_ = std::getenv("DISPLAY");
    install_.platform_ = "xcb";
    if (const char* preload = std::getenv("ORVIDA_APP_OPEN_BENCH_PRELOAD"))
      install_.extraEnvironment_.push_back(std::string("LD_PRELOAD=") + preload);
  }

  bool Prepare() {
    // The install's first start makes its settings database and asks its
    // one-time questions; the timed starts come after it.
    if (install_.RunUntilShownAndClose() != 0) return Fail("the program's first start did not end well");
    // The first open of a database without keywords seeds them from this
    // file; without one it logs an error, and the close that follows waits on
    // the reminder of logged errors, which nobody answers here.
    appbench::WriteKeywordList(install_.dir_, "appdata/Quelltar/Orvida5");
    fs::create_directories(install_.dir_.Posix("data"));
    if (!appbench::WriteCatalogue(InstallFolder(), install_.dir_.Posix("writer"), Database("shell"), fileCount_))
      return Fail("the database was not written");
    // The anchor's copy, neither opened yet.
    fs::copy_file(Database("shell"), Database("anchor"));
    return true;
  }

  // The program's age at its first paint with the database open; 0 on failure.
  unsigned long long Shell() {
    fs::remove(install_.LogPath());
    install_.arguments_ = {Database("shell")};
    auto child = install_.Start();
    std::optional<unsigned long long> age;
    testsupport::Eventually([&] { return (age = AppOpenBenchNumberAfter(install_.Log(), kAppOpenBenchPainted)).has_value(); });
    child->Signal(SIGTERM);
    const int code = child->Wait();
    if (!age || code != 0) {
      Fail("the program did not log its paint with the database open or did not end well (" + std::to_string(code) +
           ")\n" + child->Err() + install_.Log());
      return 0;
    }
    if (std::getenv("ORVIDA_APP_OPEN_BENCH_LOG")) std::fprintf(stderr, "%s\n", install_.Log().c_str());
    return *age;
  }

  // The anchor's age when Open returned; 0 on failure.
  unsigned long long Anchor() {
    const std::string err = install_.dir_.Posix("anchor-" + std::to_string(++anchorRuns_) + ".txt");
    testsupport::ProgramChild child({self_, "--anchor", InstallFolder(), install_.dir_.Posix("anchor"), Database("anchor")},
                                    install_.Environment(""), err);
    const int code = child.Wait();
    const std::string output = apptest::StartupTestsFile(err + ".out");
    const std::optional<unsigned long long> age = AppOpenBenchNumberAfter(output, kAppOpenBenchAnchorMark);
    const std::optional<unsigned long long> files = AppOpenBenchNumberAfter(output, " ms, ");
    if (code != 0 || !age || files != fileCount_) {
      Fail("the anchor failed or did not open every file (" + std::to_string(code) + ")\n" + output + child.Err());
      return 0;
    }
    return *age;
  }

 private:
  std::string InstallFolder() const { return install_.dir_.Posix("install"); }
  std::string Database(const std::string& side) const { return install_.dir_.Posix("data/" + side + ".rkd5"); }
  static bool Fail(const std::string& text) {
    std::fprintf(stderr, "app_open_bench: %s\n", text.c_str());
    return false;
  }

  apptest::OrvidaInstall install_;
  std::string self_;
  UINT fileCount_;
  int anchorRuns_ = 0;
};

unsigned long long AppOpenBenchMedian(std::vector<unsigned long long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void AppOpenBenchRow(const char* name, unsigned long long shell, unsigned long long anchor) {
  const long long added = static_cast<long long>(shell) - static_cast<long long>(anchor);
  std::printf("%-5s | %8llu ms | %8llu ms | %+8lld ms | %s\n", name, shell, anchor, added,
              added <= 500 ? "within 500 ms" : "OVER 500 ms");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--anchor") return AppOpenBenchAnchor(argv[2], argv[3], argv[4]);
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (!std::getenv("DISPLAY")) {
    std::vector<char*> again{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                             const_cast<char*>("-screen 0 1920x1080x24"), const_cast<char*>(self.c_str())};
    for (int i = 1; i < argc; ++i) again.push_back(argv[i]);
    again.push_back(nullptr);
    ::execvp("xvfb-run", again.data());
    std::perror("xvfb-run");
    return 1;
  }
  const char* filesText = std::getenv("ORVIDA_APP_OPEN_BENCH_FILES");
  const char* runsText = std::getenv("ORVIDA_APP_OPEN_BENCH_RUNS");
  const UINT fileCount = filesText ? static_cast<UINT>(std::strtoul(filesText, nullptr, 10)) : 100000;
  const int runs = runsText ? std::max(1, std::atoi(runsText)) : 5;

  AppOpenBench bench(self, fileCount);
  if (!bench.Prepare()) return 1;
  const unsigned long long coldShell = bench.Shell();
  const unsigned long long coldAnchor = bench.Anchor();
  std::vector<unsigned long long> shells, anchors;
  for (int i = 0; i < runs; ++i) {
    shells.push_back(bench.Shell());
    anchors.push_back(bench.Anchor());
  }
  const bool failed = coldShell == 0 || coldAnchor == 0 ||
                      std::count(shells.begin(), shells.end(), 0ULL) + std::count(anchors.begin(), anchors.end(), 0ULL) > 0;
  std::printf("%u files; process start to the first paint with the database open (shell) against process start to\n"
              "the engine's Open returned (anchor); warm: median of %d runs\n",
              fileCount, runs);
  std::printf("run   |    shell    |   anchor    |  shell adds  | goal\n");
  AppOpenBenchRow("cold", coldShell, coldAnchor);
  AppOpenBenchRow("warm", AppOpenBenchMedian(shells), AppOpenBenchMedian(anchors));
  return failed ? 1 : 0;
}
