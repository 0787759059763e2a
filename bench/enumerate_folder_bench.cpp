// A script's recursive listing of a folder tree against the bare listing of
// the same tree, in the same run.
//
// BM_EnumerateFolderRecursive: the Application object's EnumerateFolder
// with recursion over a tree of ORVIDA_ENUMERATE_BENCH_FILES files (100,000
// by default; 100 a folder, ten folders below each of the tree's top
// folders) that the bench writes; the anchor is a bare
// std::filesystem::recursive_directory_iterator over the same tree that
// keeps each regular file's full path, the floor of any listing. Each side
// is the fastest of three rounds per iteration, taken in turn, as the
// machine may be busy. Counters: ratio (EnumerateFolder / anchor; goal: at
// most 3), files (as listed by both), enumerate_ms, anchor_ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "Orvida.h"
#include "src/app/atlclasses/Application.h"
#include "testsupport/TestFolder.h"

namespace {

// The tree: top folders t<n>, each with ten folders f<m>, each of 100 files.
void EnumerateBenchWriteTree(const std::filesystem::path& root, int files) {
  constexpr int kPerFolder = 100, kFoldersPerTop = 10;
  for (int written = 0, folder = 0; written < files; ++folder) {
    const std::filesystem::path dir = root / ("t" + std::to_string(folder / kFoldersPerTop)) /
                                      ("f" + std::to_string(folder % kFoldersPerTop));
    std::filesystem::create_directories(dir);
    for (int k = 0; k < kPerFolder && written < files; ++k, ++written)
      std::ofstream(dir / ("IMG_" + std::to_string(written) + ".jpg")) << 'x';
  }
}

size_t EnumerateBenchCount(const VARIANT& names) {
  if (names.vt != (VT_ARRAY | VT_VARIANT) || names.parray == nullptr) return 0;
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  return static_cast<size_t>(upper + 1);
}

void BM_EnumerateFolderRecursive(benchmark::State& state) {
  const int files = bench_tools::CountFromEnv("ORVIDA_ENUMERATE_BENCH_FILES", 100000);
  testsupport::TestFolder folder;
  EnumerateBenchWriteTree(folder.Posix() / "tree", files);
  CApplication* application = nullptr;
  if (FAILED(CApplication::CreateApplicationObject(&application)) || application == nullptr) {
    state.SkipWithError("no Application object");
    return;
  }
  const std::u16string tree = folder.Win(u"tree");
  BSTR name = SysAllocStringLen(tree.data(), static_cast<UINT>(tree.size()));
  size_t listed = 0, anchored = 0;
  double enumerate = 1e9, anchor = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      enumerate = std::min(enumerate, bench_tools::WallSeconds([&] {
        VARIANT names;
        application->EnumerateFolder(name, VARIANT_TRUE, _variant_t::Error(DISP_E_PARAMNOTFOUND), &names);
        listed = EnumerateBenchCount(names);
      }));
      anchor = std::min(anchor, bench_tools::WallSeconds([&] {
        std::vector<std::string> paths;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder.Posix() / "tree", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
          if (it->is_regular_file(ec)) paths.push_back(it->path().string());
        anchored = paths.size();
      }));
    }
  }
  SysFreeString(name);
  application->Release();
  if (listed != anchored || listed != static_cast<size_t>(files)) state.SkipWithError("the listings differ");
  state.counters["ratio"] = enumerate / anchor;
  state.counters["files"] = static_cast<double>(listed);
  state.counters["enumerate_ms"] = enumerate * 1000;
  state.counters["anchor_ms"] = anchor * 1000;
}
BENCHMARK(BM_EnumerateFolderRecursive)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
