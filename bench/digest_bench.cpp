// File digests, each against its own tool over the same file of 64 MiB of
// random bytes, in the same run: the file-system layer's MD5 of the file
// against `md5sum`, its SHA-1 against `sha1sum`, and SHA-256 of the file's
// bytes (read whole, then digested) against `sha256sum`. Both sides read the
// file and give one digest; the tools run as whole processes, so their
// start-up (about a millisecond) is in their figure. Before timing, each
// pair is checked to give the same digest. Every pair runs warm (the file
// in the page cache, as after writing it) and once cold, after the page
// cache was dropped (…Cold, one pass each; left out where the cache cannot
// be dropped), with the tool's own program read back in first so that only
// the data comes from the disk. Compare each side's time with its anchor's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "BenchTools.h"
#include "PageCache.h"
#include "base/VXFileSystem.h"
#include "base/VXSHA256.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr size_t kDigestFileSize = size_t(64) << 20;

// One file for every benchmark of the run, removed when the program ends.
struct DigestFile {
  testsupport::TestFolder folder;
  std::string posix = folder.Posix("data.bin");
  CString windows = CString(folder.Win(u"data.bin").c_str());
  bool written = false;

  DigestFile() {
    std::string bytes(kDigestFileSize, '\0');
    std::mt19937_64 rng(11);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(&bytes[i], &v, 8);
    }
    std::ofstream out(posix, std::ios::binary);
    written = static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush());
  }
};

const DigestFile& File() {
  static DigestFile file;
  return file;
}

// One digest of the file by one side, as lower-case hexadecimal; empty on a failure.
using DigestSide = std::string (*)();

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string OurMd5() {
  CString digest;
  return VXFileSystem::GetFileMD5(File().windows, digest) ? Lower(plat::ToUtf8(digest.view())) : std::string();
}

std::string OurSha1() {
  CString digest;
  return VXFileSystem::GetFileSHA1(File().windows, digest) ? Lower(plat::ToUtf8(digest.view())) : std::string();
}

std::string OurSha256() {
  // Read whole in one call, as the tool reads in large blocks.
  std::string bytes(kDigestFileSize, '\0');
  std::ifstream in(File().posix, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) return {};
  VXSHA256 sha;
  return Lower(sha.GetSHA256(bytes));
}

// The tool's digest of the file: the first word of its output.
std::string ToolDigest(const char* tool) {
  std::string output;
  if (!bench_tools::RunCaptured({tool, File().posix}, output)) return {};
  return output.substr(0, output.find(' '));
}

std::string Md5sum() { return ToolDigest("md5sum"); }
std::string Sha1sum() { return ToolDigest("sha1sum"); }
std::string Sha256sum() { return ToolDigest("sha256sum"); }

// Both sides of a pair agree before either is timed.
bool PairAgrees(DigestSide ours, DigestSide tool) {
  const std::string a = ours(), b = tool();
  return !a.empty() && a == b;
}

// Warm: as many passes as the library likes. Cold: one pass after the page
// cache was dropped; warmUp runs first (untimed) to bring back what is not
// the file (the tool's program).
void DigestMeasure(benchmark::State& state, DigestSide side, DigestSide ours, DigestSide tool, bool cold,
                   const char* warmUpTool = nullptr) {
  if (!File().written) {
    state.SkipWithError("cannot write the file");
    return;
  }
  if (!PairAgrees(ours, tool)) {
    state.SkipWithError("the digest and its tool's differ");
    return;
  }
  for (auto _ : state) {
    if (cold && !bench_cache::DropPageCacheOrSkip(state, [warmUpTool] {
          return !warmUpTool || bench_tools::RunQuietly({warmUpTool, "/dev/null"});
        }))
      break;
    const auto begin = std::chrono::steady_clock::now();
    const bool done = !side().empty();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    if (!done) {
      state.SkipWithError("the digest failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDigestFileSize));
}

struct DigestPair {
  const char* name;
  DigestSide ours;
  DigestSide tool;
  const char* toolName;
};

constexpr DigestPair kDigestPairs[] = {
    {"MD5", OurMd5, Md5sum, "md5sum"},
    {"SHA1", OurSha1, Sha1sum, "sha1sum"},
    {"SHA256", OurSha256, Sha256sum, "sha256sum"},
};

// Each pair warm, then each pair cold, every side beside its anchor.
const bool kDigestBenchRegistered = [] {
  for (const bool cold : {false, true}) {
    for (const DigestPair& pair : kDigestPairs) {
      const std::string suffix = cold ? "Cold" : "";
      auto* ours = benchmark::RegisterBenchmark(
          ("BM_File" + std::string(pair.name) + suffix).c_str(),
          [pair, cold](benchmark::State& state) { DigestMeasure(state, pair.ours, pair.ours, pair.tool, cold); });
      auto* anchor = benchmark::RegisterBenchmark(
          ("BM_Anchor_" + std::string(pair.toolName) + suffix).c_str(), [pair, cold](benchmark::State& state) {
            DigestMeasure(state, pair.tool, pair.ours, pair.tool, cold, pair.toolName);
          });
      for (auto* b : {ours, anchor}) {
        b->UseManualTime()->Unit(benchmark::kMillisecond);
        if (cold) b->Iterations(1);
      }
    }
  }
  return true;
}();

}  // namespace
