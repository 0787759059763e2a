// ZIP archives past 4 GiB: one entry of 4 GiB and 100 bytes (a sparse file
// of zeros) packed with zip64 records and unpacked again. Too slow for the
// unit tests; run alone: zip_bench --benchmark_filter=Large.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/VXZip.h"
#include "win32/Paths.h"

namespace {

constexpr ULONGLONG kLarge = 0x100000064ull;

struct Scratch {
  std::string folder;
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvida-zip-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) folder = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  CString Win(const char* name) const {
    return CString(plat::ToWindowsPath(folder + "/" + name).value_or(u"").c_str());
  }
};

void BM_LargeEntryRoundTrip(benchmark::State& state) {
  Scratch s;
  if (FILE* f = std::fopen((s.folder + "/big.bin").c_str(), "wb")) std::fclose(f);
  if (s.folder.empty() || ::truncate((s.folder + "/big.bin").c_str(), static_cast<off_t>(kLarge)) != 0) {
    state.SkipWithError("no sparse file");
    return;
  }
  for (auto _ : state) {
    VXZip zip;
    bool ok = zip.CreateZIP(s.Win("big.zip")) && zip.AddFile(s.Win("big.bin"), CString(u"zeros.bin")) &&
              zip.CloseZIP() && zip.OpenZIP(s.Win("big.zip"), nullptr);
    VXZip::ZIPENTRY entry{};
    ok = ok && zip.GetZIPEntry(0, entry) && entry.unc_size == kLarge &&
         zip.UnZIPEntry(0, s.Win("back.bin").GetString());
    struct stat st {};
    ok = ok && ::stat((s.folder + "/back.bin").c_str(), &st) == 0 && static_cast<ULONGLONG>(st.st_size) == kLarge;
    if (!ok) state.SkipWithError("round trip of the large entry failed");
    ::unlink((s.folder + "/back.bin").c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLarge) * 2);
}
BENCHMARK(BM_LargeEntryRoundTrip)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
