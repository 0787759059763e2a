// The folder monitor on a tree of 10,000 folders: how fast a subtree watch of
// the whole tree is set up, how many file changes per second travel from the
// disk through the change reading, the workers and the merge to the event
// queue, and how fast a full queue of mixed events is merged.
//
// The volume of a folder as a scan asks for it for every folder it visits:
// GetVolumeInformationW of the root drive and VXFileSystem::GetVolumeInfoStatic
// of a folder on it, each the first time after the volumes were forgotten
// (cold) and again (cached), against the anchor BM_VolumeAnchor: a bare
// statvfs() of the root and one read of /proc/self/mountinfo, the least the
// question needs without a cache. Compare each per-call time with the
// anchor's of the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "base/VXFileSystemMonitor.h"
#include "testsupport/TestFolder.h"
#include "win32/DirectoryChanges.h"
#include "win32/Sync.h"
#include "win32/Volume.h"

namespace {

constexpr int kTop = 100, kSub = 100;  // 10,000 folders

CString Num(int n) {
  const std::string s = std::to_string(n);
  return CString(std::u16string(s.begin(), s.end()));
}

std::string Folder(int i, int j) {
  std::string s = "d";
  s += std::to_string(i);
  s += "/e";
  s += std::to_string(j);
  return s;
}

// The tree, made once for all benchmarks.
testsupport::TestFolder& Tree() {
  static testsupport::TestFolder* tree = [] {
    auto* t = new testsupport::TestFolder;
    for (int i = 0; i < kTop; ++i)
      for (int j = 0; j < kSub; ++j) std::filesystem::create_directories(t->Posix(Folder(i, j)));
    return t;
  }();
  return *tree;
}

bool WaitForWatches(size_t before, size_t wanted) {
  for (int i = 0; i < 3000; ++i) {
    if (plat::DirectoryWatchCountForTesting() >= before + wanted) return true;
    Sleep(5);
  }
  return false;
}

void BM_WatchTree(benchmark::State& state) {
  testsupport::TestFolder& tree = Tree();
  VXEventQueue queue;
  VXFileSystem fs(nullptr, &queue, 5);
  for (auto _ : state) {
    VXFileSystemMonitor monitor(&fs);
    const size_t before = plat::DirectoryWatchCountForTesting();
    monitor.BeginMonitorFolder(CString(tree.Win().c_str()), true, 23);
    if (!WaitForWatches(before, kTop * kSub + kTop + 1)) state.SkipWithError("the watches were not set up");
    monitor.Stop();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (kTop * kSub + kTop + 1));
}

void BM_ChangesThroughMonitor(benchmark::State& state) {
  testsupport::TestFolder& tree = Tree();
  VXEventQueue queue;
  VXFileSystem fs(nullptr, &queue, 5);
  VXFileSystemMonitor monitor(&fs);
  VXFSMonitorTimings t;
  t.WatcherWait = 5;
  t.QuietPeriod = 20;
  t.SignalDelay = 0;
  t.RenamePause = 0;
  monitor.SetTimings(t);
  monitor.Start();
  const size_t before = plat::DirectoryWatchCountForTesting();
  monitor.BeginMonitorFolder(CString(tree.Win().c_str()), true, 23);
  if (!WaitForWatches(before, kTop * kSub + kTop + 1)) state.SkipWithError("the watches were not set up");
  int round = 0;
  for (auto _ : state) {
    ++round;
    queue.Clear();
    // One new file in every folder; each is one added event after the merge.
    for (int i = 0; i < kTop; ++i)
      for (int j = 0; j < kSub; ++j)
        std::ofstream(tree.Posix(Folder(i, j) + "/f" + std::to_string(round) + ".jpg"));
    for (int spin = 0; spin < 60000 && queue.GetSize() < kTop * kSub; ++spin) Sleep(1);
    if (queue.GetSize() < kTop * kSub) state.SkipWithError("events were lost");
  }
  monitor.Stop();
  state.SetItemsProcessed(int64_t(state.iterations()) * kTop * kSub);
}

void BM_MergeFullQueue(benchmark::State& state) {
  // 5000 events (the most a flush merges without waiting) over the tree's
  // folders: additions, changes, removals followed by re-additions, rename chains.
  VXEventArray events;
  for (int n = 0; events.size() < 5000; ++n) {
    const CString folder = CString(u"C:\\tree\\d") + Num(n % kTop) + u"\\e" + Num(n / kTop % kSub) + u"\\";
    VXEvent e;
    e.Major() = 5;
    switch (n % 5) {
      case 0: e.Minor() = 32; e.String1() = folder + u"a.jpg"; break;
      case 1: e.Minor() = 30; e.String1() = folder + u"a.jpg"; break;
      case 2: e.Minor() = 31; e.String1() = folder + u"b.jpg"; break;
      case 3: e.Minor() = 33; e.String1() = folder + u"b.jpg"; e.String2() = folder + u"c.jpg"; break;
      default: e.Minor() = 33; e.String1() = folder + u"c.jpg"; e.String2() = folder + u"d.jpg"; break;
    }
    events.push_back(e);
  }
  for (auto _ : state) benchmark::DoNotOptimize(VXFileSystemMonitor::MergeEvents(events));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

void BM_VolumeAnchor(benchmark::State& state) {
  char buffer[16384];
  for (auto _ : state) {
    struct statvfs vfs;
    benchmark::DoNotOptimize(::statvfs("/", &vfs));
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    while (::read(fd, buffer, sizeof(buffer)) > 0) {
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
  }
}

bool AskVolume() {
  WCHAR name[300], fsName[300];
  DWORD serial = 0, maxComponent = 0, flags = 0;
  return GetVolumeInformationW(u"C:\\", name, 300, &serial, &maxComponent, &flags, fsName, 300) != FALSE;
}

void BM_GetVolumeInformationCold(benchmark::State& state) {
  for (auto _ : state) {
    plat::ForgetVolumesForTesting();
    if (!AskVolume()) state.SkipWithError("the root's volume cannot be read");
  }
}

void BM_GetVolumeInformationCached(benchmark::State& state) {
  AskVolume();
  for (auto _ : state)
    if (!AskVolume()) state.SkipWithError("the root's volume cannot be read");
}

// A folder of its own, apart from the tree.
CString VolumeFolder() {
  static testsupport::TestFolder* folder = [] {
    auto* f = new testsupport::TestFolder;
    std::filesystem::create_directories(f->Posix("photos/2024"));
    return f;
  }();
  return CString(folder->Win(u"photos\\2024").c_str());
}

void BM_GetVolumeInfoStaticCold(benchmark::State& state) {
  const CString folder = VolumeFolder();
  for (auto _ : state) {
    plat::ForgetVolumesForTesting();
    VXFileSystem::SVolumeInfo info;
    if (!VXFileSystem::GetVolumeInfoStatic(folder, info)) state.SkipWithError("the folder's volume cannot be read");
  }
}

void BM_GetVolumeInfoStaticCached(benchmark::State& state) {
  const CString folder = VolumeFolder();
  VXFileSystem::SVolumeInfo info;
  VXFileSystem::GetVolumeInfoStatic(folder, info);
  for (auto _ : state)
    if (!VXFileSystem::GetVolumeInfoStatic(folder, info)) state.SkipWithError("the folder's volume cannot be read");
}

}  // namespace

BENCHMARK(BM_VolumeAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetVolumeInformationCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetVolumeInformationCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetVolumeInfoStaticCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetVolumeInfoStaticCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchTree)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangesThroughMonitor)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeFullQueue)->Unit(benchmark::kMillisecond);
