// ZIP archives of two kinds of content, reported apart: text-like files
// (lines of words, numbers and dates that repeat with variation, which
// deflate shrinks several times) and random bytes (which it cannot shrink).
// Each kind is 16 files of ORVIDA_ZIP_BENCH_MIB / 16 MiB (64 MiB in all).
// Pack: VXZip's CreateZIP, AddFile of each file and CloseZIP (deflate at the
// default level), against `zip -q -6 -j` of the same files into an archive
// of its own. Unpack: VXZip's OpenZIP and UnZIPEntry of every entry into a
// folder, against `unzip -q -o` of the same archive into another. Both sides
// read and write the same bytes in the same folder; the tools run as whole
// processes, once for all files, so their start-up is a millisecond in a
// pass. Before timing, each side's archive is unpacked by the other side
// and compared with the originals. Every pair runs warm and once cold
// (…Cold: one pass after the page cache was dropped, the tool's program
// read back in first; left out where the cache cannot be dropped). Counter
// archive_bytes: the archive's size.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "PageCache.h"
#include "base/VXZip.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr int kZipBenchFiles = 16;

enum class ZipContent { eText, eRandom };

const char* ZipContentName(ZipContent content) { return content == ZipContent::eText ? "Text" : "Random"; }

// Lines of a log or a table: a date, words from a small vocabulary, numbers.
std::string ZipTextBytes(size_t size, uint64_t seed) {
  static constexpr std::array<const char*, 16> kWords = {"folder", "picture", "keyword", "rating", "caption", "author",
                                                         "camera", "lens",    "holiday", "family", "archive", "export",
                                                         "print",  "album",   "colour",  "label"};
  std::mt19937_64 rng(seed);
  std::string text;
  text.reserve(size + 200);
  char line[200];
  while (text.size() < size) {
    const uint64_t r = rng();
    const int n =
        std::snprintf(line, sizeof line, "2024-%02u-%02u %02u:%02u:%02u %s/%s_%05u.jpg %s=%u size=%u\n",
                      unsigned(r % 12 + 1), unsigned(r / 12 % 28 + 1), unsigned(r / 336 % 24), unsigned(r / 8064 % 60),
                      unsigned(r / 483840 % 60), kWords[r >> 20 & 15], kWords[r >> 24 & 15], unsigned(r >> 28 & 0xFFFF),
                      kWords[r >> 44 & 15], unsigned(r >> 48 & 7), unsigned(r >> 51 & 0x3FFFFF));
    text.append(line, static_cast<size_t>(n));
  }
  text.resize(size);
  return text;
}

std::string ZipRandomBytes(size_t size, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t v = rng();
    for (size_t b = 0; b < 8 && i + b < size; ++b) bytes[i + b] = static_cast<char>(v >> (8 * b));
  }
  return bytes;
}

// The files of one kind, in a folder of their own under the run's folder.
struct ZipFiles {
  std::string folder;
  std::vector<std::string> names;  // file names, also the entries' names
  size_t bytes = 0;
};

testsupport::TestFolder& ZipBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

const ZipFiles& TheZipFiles(ZipContent content) {
  static const std::array<ZipFiles, 2> files = [] {
    std::array<ZipFiles, 2> made;
    const size_t total = size_t(bench_tools::CountFromEnv("ORVIDA_ZIP_BENCH_MIB", 64)) << 20;
    for (const ZipContent kind : {ZipContent::eText, ZipContent::eRandom}) {
      ZipFiles& set = made[static_cast<size_t>(kind)];
      set.folder = ZipBenchFolder().Posix(std::string("in-") + ZipContentName(kind));
      std::filesystem::create_directories(set.folder);
      for (int i = 0; i < kZipBenchFiles; ++i) {
        const std::string bytes = kind == ZipContent::eText ? ZipTextBytes(total / kZipBenchFiles, i + 1)
                                                            : ZipRandomBytes(total / kZipBenchFiles, i + 101);
        const std::string name = "part" + std::to_string(i) + (kind == ZipContent::eText ? ".txt" : ".bin");
        std::ofstream out(set.folder + "/" + name, std::ios::binary);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush())
          return std::array<ZipFiles, 2>();
        set.names.push_back(name);
        set.bytes += bytes.size();
      }
    }
    return made;
  }();
  return files[static_cast<size_t>(content)];
}

CString ZipWin(const std::string& posix) { return CString(plat::ToWindowsPath(posix).value_or(u"").c_str()); }

std::string ZipArchive(ZipContent content, bool ours) {
  return ZipBenchFolder().Posix(std::string(ours ? "ours-" : "zip-") + ZipContentName(content) + ".zip");
}

std::string ZipOutFolder(ZipContent content, bool ours) {
  return ZipBenchFolder().Posix(std::string(ours ? "out-ours-" : "out-unzip-") + ZipContentName(content));
}

bool OurPack(const ZipFiles& files, const std::string& archive) {
  VXZip zip;
  if (!zip.CreateZIP(ZipWin(archive))) return false;
  for (const std::string& name : files.names)
    if (!zip.AddFile(ZipWin(files.folder + "/" + name), CString(plat::FromUtf8(name).c_str()))) return false;
  return zip.CloseZIP();
}

bool ToolPack(const ZipFiles& files, const std::string& archive) {
  std::vector<std::string> arguments = {"zip", "-q", "-6", "-j", archive};
  for (const std::string& name : files.names) arguments.push_back(files.folder + "/" + name);
  return bench_tools::RunQuietly(std::move(arguments));
}

bool OurUnpack(const std::string& archive, const std::string& folder) {
  std::filesystem::create_directories(folder);
  VXZip zip;
  if (!zip.OpenZIP(ZipWin(archive), nullptr)) return false;
  for (int i = 0;; ++i) {
    VXZip::ZIPENTRY entry{};
    if (!zip.GetZIPEntry(i, entry)) return i > 0;
    if (!zip.UnZIPEntry(i, (ZipWin(folder) + u"\\" + entry.name).GetString())) return false;
  }
}

bool ToolUnpack(const std::string& archive, const std::string& folder) {
  std::filesystem::create_directories(folder);
  return bench_tools::RunQuietly({"unzip", "-q", "-o", archive, "-d", folder});
}

std::string ZipReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool SameFiles(const ZipFiles& files, const std::string& folder) {
  for (const std::string& name : files.names)
    if (ZipReadAll(files.folder + "/" + name) != ZipReadAll(folder + "/" + name)) return false;
  return true;
}

// Each side's archive holds the files whole for the other side; asked once per content.
bool ZipSidesAgree(ZipContent content) {
  static std::array<int, 2> known = {-1, -1};
  int& agree = known[static_cast<size_t>(content)];
  if (agree >= 0) return agree == 1;
  const ZipFiles& files = TheZipFiles(content);
  const std::string check = ZipBenchFolder().Posix("check");
  std::error_code ignored;
  for (const bool ours : {true, false}) std::filesystem::remove(ZipArchive(content, ours), ignored);
  bool ok = OurPack(files, ZipArchive(content, true)) && ToolUnpack(ZipArchive(content, true), check) &&
            SameFiles(files, check);
  std::filesystem::remove_all(check, ignored);
  ok = ok && ToolPack(files, ZipArchive(content, false)) && OurUnpack(ZipArchive(content, false), check) &&
       SameFiles(files, check);
  std::filesystem::remove_all(check, ignored);
  agree = ok ? 1 : 0;
  return ok;
}

enum class ZipStep { ePack, eUnpack };

void ZipMeasure(benchmark::State& state, ZipContent content, ZipStep step, bool ours, bool cold) {
  const ZipFiles& files = TheZipFiles(content);
  if (files.names.empty()) {
    state.SkipWithError("cannot write the files");
    return;
  }
  if (!ZipSidesAgree(content)) {
    state.SkipWithError("an archive does not give back its files");
    return;
  }
  const std::string archive = ZipArchive(content, ours), out = ZipOutFolder(content, ours);
  for (auto _ : state) {
    std::error_code ignored;
    if (step == ZipStep::ePack)
      std::filesystem::remove(archive, ignored);
    else
      std::filesystem::remove_all(out, ignored);
    if (cold && !bench_cache::DropPageCacheOrSkip(state, [ours, step] {
          return ours || bench_tools::RunQuietly({step == ZipStep::ePack ? "zip" : "unzip", "-v"});
        }))
      break;
    const auto begin = std::chrono::steady_clock::now();
    const bool done = step == ZipStep::ePack ? (ours ? OurPack(files, archive) : ToolPack(files, archive))
                                             : (ours ? OurUnpack(archive, out) : ToolUnpack(archive, out));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    if (!done) {
      state.SkipWithError("the step failed");
      break;
    }
  }
  struct stat st {};
  if (::stat(archive.c_str(), &st) == 0) state.counters["archive_bytes"] = static_cast<double>(st.st_size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.bytes));
}

// Per content, step and warmth: our side beside its tool.
const bool kZipBenchRegistered = [] {
  for (const bool cold : {false, true})
    for (const ZipContent content : {ZipContent::eText, ZipContent::eRandom})
      for (const ZipStep step : {ZipStep::ePack, ZipStep::eUnpack})
        for (const bool ours : {true, false}) {
          const std::string name =
              std::string("BM_") + (ours ? "" : "Anchor_") +
              (step == ZipStep::ePack ? (ours ? "Pack" : "ZipPack") : (ours ? "Unpack" : "Unzip")) +
              ZipContentName(content) + (cold ? "Cold" : "");
          auto* b = benchmark::RegisterBenchmark(
              name.c_str(), [=](benchmark::State& state) { ZipMeasure(state, content, step, ours, cold); });
          b->UseManualTime()->Unit(benchmark::kMillisecond);
          if (cold) b->Iterations(1);
        }
  return true;
}();

}  // namespace
