// The platform's file calls by Windows path that a copy or a move of many
// files makes per file, inside one folder name scope as the engine's
// operations hold it, without the engine around them:
// - BM_MoveFileExW: files moved between two folders, back and forth.
// - BM_CopyFileW: files copied into a fresh folder (the target must not exist),
//   unflushed as the engine copies them.
// - BM_MissingCacheImage: GetFileAttributesW of names in subfolders of a
//   cache folder that do not exist, as a copy asks for each file's image.
// ORVIDA_FILE_CALLS_BENCH_FILES: files per iteration (2,000).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/FolderNameScope.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

const int kFileCallsBenchFiles = bench_tools::CountFromEnv("ORVIDA_FILE_CALLS_BENCH_FILES", 2000);

std::u16string FileCallsBenchName(int i) { return u"IMG_" + plat::FromUtf8(std::to_string(i)) + u".CR2"; }

// A folder "a" holding the files, and an empty folder "b".
class FileCallsBenchFolders {
 public:
  FileCallsBenchFolders() {
    std::filesystem::create_directories(folder_.Posix("a"));
    std::filesystem::create_directories(folder_.Posix("b"));
    const std::string content(16 * 1024, 'r');
    for (int i = 0; i < kFileCallsBenchFiles; ++i) folder_.Write("a/" + plat::ToUtf8(FileCallsBenchName(i)), content);
  }
  std::u16string Win(const std::u16string& relative) const { return folder_.Win(relative); }
  std::string Posix(const std::string& relative) const { return folder_.Posix(relative); }

 private:
  testsupport::TestFolder folder_;
};

void BM_MoveFileExW(benchmark::State& state) {
  FileCallsBenchFolders folders;
  std::vector<std::u16string> a, b;
  for (int i = 0; i < kFileCallsBenchFiles; ++i) {
    a.push_back(folders.Win(u"a\\" + FileCallsBenchName(i)));
    b.push_back(folders.Win(u"b\\" + FileCallsBenchName(i)));
  }
  bool there = false;
  for (auto _ : state) {
    plat::FolderNameScope scope;
    const auto& from = there ? b : a;
    const auto& to = there ? a : b;
    for (size_t i = 0; i < from.size(); ++i)
      if (!MoveFileExW(from[i].c_str(), to[i].c_str(), MOVEFILE_COPY_ALLOWED)) state.SkipWithError("a move failed");
    there = !there;
  }
  state.SetItemsProcessed(state.iterations() * kFileCallsBenchFiles);
}

void BM_CopyFileW(benchmark::State& state) {
  FileCallsBenchFolders folders;
  std::vector<std::u16string> from;
  for (int i = 0; i < kFileCallsBenchFiles; ++i) from.push_back(folders.Win(u"a\\" + FileCallsBenchName(i)));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = "copy" + std::to_string(round++);
    std::filesystem::create_directories(folders.Posix(target));
    std::vector<std::u16string> to;
    for (int i = 0; i < kFileCallsBenchFiles; ++i)
      to.push_back(folders.Win(plat::FromUtf8(target) + u"\\" + FileCallsBenchName(i)));
    state.ResumeTiming();
    plat::FolderNameScope scope;
    for (size_t i = 0; i < from.size(); ++i)
      if (!CopyFileUnflushed(from[i].c_str(), to[i].c_str(), TRUE)) state.SkipWithError("a copy failed");
    state.PauseTiming();
    std::filesystem::remove_all(folders.Posix(target));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFileCallsBenchFiles);
}

void BM_MissingCacheImage(benchmark::State& state) {
  FileCallsBenchFolders folders;
  std::filesystem::create_directories(folders.Posix("cache"));
  std::vector<std::u16string> names;
  for (int i = 0; i < kFileCallsBenchFiles; ++i) {
    const std::u16string id = plat::FromUtf8(std::to_string(100 + i));
    names.push_back(folders.Win(u"cache\\" + id.substr(0, 2) + u"\\" + id + u".jpg"));
  }
  for (auto _ : state) {
    plat::FolderNameScope scope;
    for (const std::u16string& name : names)
      if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_PATH_NOT_FOUND)
        state.SkipWithError("a missing image was not missing");
  }
  state.SetItemsProcessed(state.iterations() * kFileCallsBenchFiles);
}

BENCHMARK(BM_MoveFileExW)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CopyFileW)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_MissingCacheImage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
