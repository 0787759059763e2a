// A folder of camera pictures catalogued as a whole process, as
// `bash scripts/serve FOLDER` does, beside the physical bound of the same
// work, in one run:
// - Orvida: orvida-web (built beside this program) over a folder of
//   ORVIDA_E2E_BENCH_FILES (2,000) camera-like JPEGs (CameraJpegs.h:
//   4000 x 3000, quality 90, every file's pixels different, EXIF, GPS, IPTC
//   and XMP by exiftool), with HOME and the XDG folders in a temporary
//   folder of the bench's own (so it makes its configuration and database
//   there) and a free port of 127.0.0.1, timed from its start until it says
//   that the catalogue is up to date: the database made, the scan, the
//   metadata import and the thumbnails. Its processor time is that of its
//   whole process tree then (the process, its metadata tools and its
//   picture-load helpers, from /proc), its peak memory the process's own
//   (VmHWM) and the tree's, sampled every 50 ms.
// - The bound: the requests Orvida sends the metadata tool for these files
//   (recorded by the engine in this process, set up as orvida-web sets it
//   up, with the recording driver of RecordingETDriver.h) replayed by N
//   bare stay-open exiftool processes, then N single-threaded
//   `vipsthumbnail --size 200x200` processes over shares of the same files;
//   N is the processors of the affinity mask (run under taskset to choose).
//   Their wall times and processor times (RUSAGE_CHILDREN) add up.
// The files are in the page cache for both sides (they were just written
// and tagged). It prints each side and the ratios of wall time, of
// processor time and of peak memory, for orvida-web's whole run and from
// the start of its scan (without making the database and reading the
// tool's tag list, which a first run does once). ORVIDA_E2E_BENCH_MINUTES
// (180) bounds each wait.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BareExifTool.h"
#include "BenchTools.h"
#include "CameraJpegs.h"
#include "JpegBenchFiles.h"
#include "RecordingETDriver.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

class E2EBenchPlugIns : public VXPlugInManager {
 public:
  E2EBenchPlugIns() = default;
};

double E2EMb(long kb) { return double(kb) / 1024; }

// The peak of a process tree's resident memory, sampled on a thread of its
// own until Stop; with a timeline, also every half second the processors
// the root and each kind of its descendants (by program name: the metadata
// tools, the picture-load helpers) used since the last row, and how many of
// each run: where the run's wall time goes.
class E2EPeakSampler {
 public:
  E2EPeakSampler(pid_t root, bool withRoot, bool timeline = false)
      : m_thread([this, root, withRoot, timeline] {
          const auto start = Clock::now();
          auto nextRow = start;
          while (!m_stop) {
            m_peakKb = std::max(m_peakKb.load(), bench_tools::TreeResidentKb(root, withRoot));
            if (timeline && Clock::now() >= nextRow) {
              AddRow(root, std::chrono::duration<double>(Clock::now() - start).count());
              nextRow += std::chrono::milliseconds(500);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  ~E2EPeakSampler() { Stop(); }
  long Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_peakKb;
  }
  // The rows to standard error, each kind's busy processors and count.
  void PrintTimeline() const {
    std::vector<std::string> kinds;
    for (const Row& row : m_rows)
      for (const auto& [name, use] : row.kinds)
        if (std::find(kinds.begin(), kinds.end(), name) == kinds.end()) kinds.push_back(name);
    std::fprintf(stderr, "timeline (busy processors since the row before, processes):\n%7s %8s", "s", "root");
    for (const std::string& kind : kinds) std::fprintf(stderr, " %18s", kind.c_str());
    std::fprintf(stderr, " %8s\n", "tree MB");
    for (size_t i = 1; i < m_rows.size(); ++i) {
      const Row &row = m_rows[i], &before = m_rows[i - 1];
      const double span = row.seconds - before.seconds;
      std::fprintf(stderr, "%7.1f %8.2f", row.seconds, (row.rootCpu - before.rootCpu) / span);
      for (const std::string& kind : kinds) {
        const auto now = row.kinds.find(kind);
        const auto then = before.kinds.find(kind);
        if (now == row.kinds.end()) {
          std::fprintf(stderr, " %18s", "-");
          continue;
        }
        // A process that ended between the rows takes its time with it:
        // the busy figure is then too low, never negative.
        const double used = now->second.cpu - (then == before.kinds.end() ? 0.0 : then->second.cpu);
        std::fprintf(stderr, " %13.2f (%2d)", std::max(0.0, used / span), now->second.count);
      }
      std::fprintf(stderr, " %8.0f\n", E2EMb(row.treeKb));
    }
  }

 private:
  struct Use {
    double cpu = 0;
    int count = 0;
  };
  struct Row {
    double seconds = 0, rootCpu = 0;
    long treeKb = 0;
    std::map<std::string, Use> kinds;
  };
  void AddRow(pid_t root, double seconds) {
    Row row;
    row.seconds = seconds;
    row.rootCpu = bench_tools::StatCpuSeconds(root);
    row.treeKb = bench_tools::TreeResidentKb(root, true);
    for (pid_t pid : bench_tools::DescendantPids(root)) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      if (!std::getline(in, name)) continue;
      Use& use = row.kinds[name];
      use.cpu += bench_tools::StatCpuSeconds(pid);
      ++use.count;
    }
    m_rows.push_back(std::move(row));
  }

  std::atomic<bool> m_stop{false};
  std::atomic<long> m_peakKb{0};
  std::vector<Row> m_rows;
  std::thread m_thread;
};

// The lines a process writes on a pipe, each waited for until a deadline.
class E2ELines {
 public:
  explicit E2ELines(int fd) : m_fd(fd) {}
  ~E2ELines() { ::close(m_fd); }
  // False at the pipe's end or past the deadline.
  bool Next(std::string& line, Clock::time_point deadline) {
    for (;;) {
      const size_t end = m_buffer.find('\n');
      if (end != std::string::npos) {
        line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd ready{m_fd, POLLIN, 0};
      if (::poll(&ready, 1, int(std::min<long long>(left, 1000))) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
      if (n == 0) return false;
      if (n > 0) m_buffer.append(chunk, size_t(n));
    }
  }

 private:
  int m_fd;
  std::string m_buffer;
};

struct E2EOrvidaRun {
  bool ok = false;
  // From the start to up to date, and what of them the scan's start had used
  // (the database made, the tool's tag list read).
  double wall = 0, cpu = 0, beforeScanWall = 0, beforeScanCpu = 0;
  long ownPeakKb = 0, treePeakKb = 0;
  size_t children = 0;
};

// orvida-web over the folder on the port, until it says the catalogue is
// up to date and then that it listens; then it is stopped as Ctrl+C stops it.
E2EOrvidaRun E2ERunOrvidaWeb(const std::string& pictures, int port, int minutes) {
  E2EOrvidaRun run;
  const auto start = Clock::now();
  pid_t pid = 0;
  int fd = -1;
  if (!bench_tools::SpawnWithOutputPipe(
          {testsupport::OwnProgramFolder() + "/orvida-web", "--port", std::to_string(port), pictures}, 2, pid, fd)) {
    std::fprintf(stderr, "orvida-web cannot be started\n");
    return run;
  }
  E2ELines lines(fd);
  E2EPeakSampler sampler(pid, true, true);
  const auto deadline = start + std::chrono::minutes(minutes);
  bool upToDate = false, listening = false;
  for (std::string line; !listening && lines.Next(line, deadline);) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fprintf(stderr, "%7.2f %s\n", seconds, line.c_str());
    if (line.find("orvida-web: error: ") != std::string::npos) break;
    if (line.find("info: scanning the folder ") != std::string::npos && run.beforeScanWall == 0) {
      run.beforeScanWall = seconds;
      run.beforeScanCpu = bench_tools::TreeCpuSeconds(pid);
    }
    if (line.find("the catalogue is up to date") != std::string::npos) {
      run.wall = seconds;
      run.cpu = bench_tools::TreeCpuSeconds(pid);
      run.ownPeakKb = bench_tools::StatusKb(pid, "VmHWM");
      run.children = bench_tools::DescendantPids(pid).size();
      upToDate = true;
    }
    listening = upToDate && line.find(" listen on ") != std::string::npos;
  }
  run.treePeakKb = sampler.Stop();
  sampler.PrintTimeline();
  ::kill(pid, SIGTERM);
  std::string rest;
  while (lines.Next(rest, Clock::now() + std::chrono::minutes(2))) std::fprintf(stderr, "%s\n", rest.c_str());
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.ok = listening && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok) std::fprintf(stderr, "orvida-web did not bring the catalogue up to date and end cleanly\n");
  return run;
}

bool E2EWaitEmpty(CRKEngine5& engine, int minutes) {
  const auto end = Clock::now() + std::chrono::minutes(minutes);
  while (!engine.UpdateQueue().Empty() || engine.UpdateQueue().CountEntriesForTesting() != 0) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

CString E2EWindows(const std::string& posix) { return CString(plat::ToWindowsPath(posix).value_or(u"").c_str()); }

// The metadata tool's requests for the files, as the engine sends them when
// it is set up as orvida-web sets it up (its plug-ins, tool and metadata
// configuration) and scans the folder: the import alone runs, each worker's
// driver recording what it sends.
std::vector<std::u16string> E2ERecordRequests(const testsupport::TestFolder& folder, const std::string& pictures,
                                              int minutes) {
  const std::string programs = testsupport::OwnProgramFolder();
  CTZLLogfile log;
  log.Open(folder.Win(u"recording.log"), 1);
  E2EBenchPlugIns manager;
  if (!manager.Startup(&log, E2EWindows(programs + "/plugins"), nullptr)) return {};
  VXFileSystem fs;
  auto engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(E2EWindows(programs + "/exiftool/exiftool"));
  engine->VXPGetProperty(CRKEngine5::eOptConfigFolder)
      ->SetString(E2EWindows(programs + "/../share/Quelltar/Orvida5/config") + u"\\");
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"recording-cache").c_str()));
  const CString dbPath(folder.Win(u"recording.rkd5").c_str());
  CRKEngine5::SCreateInfo info;
  if (engine->Create(dbPath, nullptr, 0, info) != 10001 ||
      engine->Open(dbPath, nullptr, 0, false, true, false) != 10001) {
    std::fprintf(stderr, "cannot create and open the recording database\n");
    return {};
  }
  engine->SetApplicationUIIdleTime(100000);
  bench_tools::SharedRequests recorded;
  CRKEngineUpdateQueue& queue = engine->UpdateQueue();
  queue.SetImportDriverFactoryForTesting(
      [&recorded](CRKEngine5*) { return std::make_unique<bench_tools::RecordingETDriver>(&recorded); });
  const CString tree = E2EWindows(pictures) + u"\\";
  UINT id = 0;
  engine->AddFolder(tree, id);
  if (engine->ScanFolders({tree}, false, nullptr, nullptr, nullptr, 0) != 10001) return {};
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eCore);
  queue.RemoveEntry(0, CRKEngineUpdateQueue::eRelMan);
  queue.Stop();
  queue.Start();
  queue.Pause(0);
  engine->StartBackgroundQueues();
  if (!E2EWaitEmpty(*engine, minutes)) std::fprintf(stderr, "the recorded imports did not end\n");
  engine->Close(nullptr, 0);
  engine.reset();
  std::lock_guard<std::mutex> lock(recorded.lock);
  return recorded.requests;
}

// n single-threaded vipsthumbnail processes side by side, each over its
// share of the files; false when one failed.
bool E2EThumbnails(int n, const std::vector<std::string>& files, const std::string& out) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int p = 0; p < n; ++p)
    threads.emplace_back([&, p] {
      std::vector<std::string> command{"vipsthumbnail", "--size", "200x200", "-o", out + "/%s.jpg"};
      for (size_t i = p; i < files.size(); i += n) command.push_back(files[i]);
      if (command.size() > 5 && !bench_tools::RunQuietly(command)) ok = false;
    });
  for (std::thread& t : threads) t.join();
  return ok;
}


}  // namespace

int main() {
  const int count = bench_tools::CountFromEnv("ORVIDA_E2E_BENCH_FILES", 2000);
  const int minutes = bench_tools::CountFromEnv("ORVIDA_E2E_BENCH_MINUTES", 180);
  const int processors = jpegbench::ProcessorsInUse();
  testsupport::TestFolder folder;
  // orvida-web and the engine here keep their configuration, database,
  // caches and logs in the bench's folder.
  ::setenv("HOME", folder.Posix("home").c_str(), 1);
  for (const auto& [name, relative] :
       {std::pair{"XDG_CONFIG_HOME", "home/.config"}, std::pair{"XDG_DATA_HOME", "home/.local/share"},
        std::pair{"XDG_CACHE_HOME", "home/.cache"}, std::pair{"XDG_STATE_HOME", "home/.local/state"}}) {
    std::filesystem::create_directories(folder.Posix(relative));
    ::setenv(name, folder.Posix(relative).c_str(), 1);
  }
  const auto madeStart = Clock::now();
  const jpegbench::Files made = camera_jpegs::MakeCameraJpegs("orvida-e2e-bench", count, processors);
  if (made.files.size() != static_cast<size_t>(count)) {
    std::fprintf(stderr, "vips and exiftool could not make the files\n");
    return 1;
  }
  const std::string pictures = made.folder + "/pictures";
  uintmax_t bytes = 0;
  for (const std::string& file : made.files) bytes += std::filesystem::file_size(file);
  std::printf(
      "catalogue end to end: %d camera JPEGs (%d x %d, %.1f MB each on average) made in %.0f s, %d processors\n", count,
      camera_jpegs::kWidth, camera_jpegs::kHeight, double(bytes) / count / 1e6,
      std::chrono::duration<double>(Clock::now() - madeStart).count(), processors);
  std::fflush(stdout);

  const E2EOrvidaRun orvida = E2ERunOrvidaWeb(pictures, testsupport::FreeLoopbackPort(), minutes);
  if (!orvida.ok) return 1;

  const auto recordStart = Clock::now();
  const std::vector<bench_tools::ReplayedRequest> requests =
      bench_tools::ReplayableRequests(E2ERecordRequests(folder, pictures, minutes));
  std::fprintf(stderr, "recorded %zu requests in %.1f s\n", requests.size(),
               std::chrono::duration<double>(Clock::now() - recordStart).count());
  if (requests.empty()) {
    std::fprintf(stderr, "no requests were recorded\n");
    return 1;
  }
  bool replayed = false;
  double toolCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  long toolPeakKb = 0;
  const double toolWall = bench_tools::WallSeconds([&] {
    E2EPeakSampler sampler(::getpid(), false);
    replayed = bench_tools::ReplayRequests(processors, requests);
    toolPeakKb = sampler.Stop();
  });
  toolCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - toolCpu;
  if (!replayed) {
    std::fprintf(stderr, "a bare tool failed\n");
    return 1;
  }
  const std::string thumbs = folder.Posix("thumbs");
  std::filesystem::create_directories(thumbs);
  ::setenv("VIPS_CONCURRENCY", "1", 1);
  bool thumbnailed = false;
  double thumbCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN);
  long thumbPeakKb = 0;
  const double thumbWall = bench_tools::WallSeconds([&] {
    E2EPeakSampler sampler(::getpid(), false);
    thumbnailed = E2EThumbnails(processors, made.files, thumbs);
    thumbPeakKb = sampler.Stop();
  });
  thumbCpu = bench_tools::CpuSeconds(RUSAGE_CHILDREN) - thumbCpu;
  if (!thumbnailed) {
    std::fprintf(stderr, "a vipsthumbnail process failed\n");
    return 1;
  }

  const double boundWall = toolWall + thumbWall, boundCpu = toolCpu + thumbCpu;
  const long boundPeakKb = std::max(toolPeakKb, thumbPeakKb);
  const double scanWall = orvida.wall - orvida.beforeScanWall, scanCpu = orvida.cpu - orvida.beforeScanCpu;
  const auto row = [count](const std::string& what, double wall, double cpu, long peakKb) {
    std::printf("%-46s %9.2f %9.2f %12.1f", what.c_str(), wall, cpu, 1000 * cpu / count);
    if (peakKb) std::printf(" %10.0f", E2EMb(peakKb));
    std::printf("\n");
  };
  std::printf("%-46s %9s %9s %12s %10s\n", "", "wall s", "cpu s", "cpu ms/file", "peak MB");
  row("orvida-web, start to up to date (its tree)", orvida.wall, orvida.cpu, orvida.treePeakKb);
  row("  from the scan's start", scanWall, scanCpu, 0);
  std::printf("%-46s %9s %9s %12s %10.0f\n", "  orvida-web's process alone", "", "", "", E2EMb(orvida.ownPeakKb));
  row("bound: bare exiftool + vipsthumbnail", boundWall, boundCpu, boundPeakKb);
  row("  " + std::to_string(processors) + " bare exiftool, " + std::to_string(requests.size()) + " requests", toolWall,
      toolCpu, toolPeakKb);
  row("  " + std::to_string(processors) + " vipsthumbnail --size 200x200", thumbWall, thumbCpu, thumbPeakKb);
  std::printf(
      "ratio, start to up to date: wall %.2f, cpu %.2f; from the scan's start: wall %.2f, cpu %.2f; peak memory "
      "%.2f (orvida-web had %zu child processes at the end)\n",
      orvida.wall / boundWall, orvida.cpu / boundCpu, scanWall / boundWall, scanCpu / boundCpu,
      double(orvida.treePeakKb) / double(boundPeakKb), orvida.children);
  return 0;
}
