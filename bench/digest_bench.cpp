// File digests of the file-system layer (MD5, SHA-1) and SHA-256 of a buffer,
// each over the same 64 MiB of random bytes, against the anchor sha256sum of
// that same file, timed in the same run as a whole process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/VXFileSystem.h"
#include "base/VXSHA256.h"
#include "win32/Paths.h"

namespace {

constexpr size_t kFileSize = size_t(64) << 20;

// One file for every benchmark of the run, removed when the program ends.
struct DigestFile {
  std::string folder;
  std::string posix;
  std::string bytes;
  CString windows;

  DigestFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvida-digest-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;
    folder = tmpl;
    posix = folder + "/data.bin";
    bytes.resize(kFileSize);
    std::mt19937_64 rng(11);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(&bytes[i], &v, 8);
    }
    std::ofstream(posix, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    windows = CString(plat::ToWindowsPath(posix).value_or(u"").c_str());
  }
  ~DigestFile() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

const DigestFile& File() {
  static DigestFile file;
  return file;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_Anchor_Sha256sumOfTheFile(benchmark::State& state) {
  const std::string command = "sha256sum '" + File().posix + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sha256sum failed");
      return;
    }
  }
  Report(state);
}
BENCHMARK(BM_Anchor_Sha256sumOfTheFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileMD5(benchmark::State& state) {
  CString digest;
  for (auto _ : state) benchmark::DoNotOptimize(VXFileSystem::GetFileMD5(File().windows, digest));
  Report(state);
}
BENCHMARK(BM_FileMD5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSHA1(benchmark::State& state) {
  CString digest;
  for (auto _ : state) benchmark::DoNotOptimize(VXFileSystem::GetFileSHA1(File().windows, digest));
  Report(state);
}
BENCHMARK(BM_FileSHA1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SHA256OfTheFileBytes(benchmark::State& state) {
  VXSHA256 sha;
  for (auto _ : state) benchmark::DoNotOptimize(sha.GetSHA256(File().bytes));
  Report(state);
}
BENCHMARK(BM_SHA256OfTheFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
