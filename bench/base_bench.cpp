// Hot paths of the base library, each beside an anchor in the same run:
// digests of file-sized buffers (VXMD5, VXSHA256, with their hexadecimal
// text) beside the platform's message digest of the same bytes alone (the
// system's cryptographic library, raw digest bytes); formatting of numbers
// stored as text (VXLI::Format) beside std::snprintf of the same values; and
// the numeric file-name order used for sorting (VXStringHelper::Compare,
// collating, numbers by value) beside std::sort of the same names in UTF-8
// with glibc's strverscmp (numbers by value, bytes otherwise).
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/VXLI.h"
#include "base/VXMD5.h"
#include "base/VXSHA256.h"
#include "base/VXStringHelper.h"
#include "win32/MessageDigest.h"
#include "win32/TextConv.h"

namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  std::mt19937 rng(7);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

void BM_MD5(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(VXMD5::GetMD5(reinterpret_cast<const BYTE*>(data.data()), static_cast<UINT>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(4096)->Arg(1 << 20);

// The digest bytes alone, by the library the classes use.
void AnchorDigest(benchmark::State& state, plat::DigestKind kind) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  BYTE digest[plat::MessageDigest::kMaxSize];
  for (auto _ : state) {
    plat::MessageDigest md(kind);
    md.Update(data.data(), data.size());
    md.Final(digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Anchor_MD5(benchmark::State& state) { AnchorDigest(state, plat::DigestKind::MD5); }
BENCHMARK(BM_Anchor_MD5)->Arg(4096)->Arg(1 << 20);

void BM_SHA256(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  VXSHA256 sha;
  for (auto _ : state) benchmark::DoNotOptimize(sha.GetSHA256(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SHA256)->Arg(4096)->Arg(1 << 20);

void BM_Anchor_SHA256(benchmark::State& state) { AnchorDigest(state, plat::DigestKind::SHA256); }
BENCHMARK(BM_Anchor_SHA256)->Arg(4096)->Arg(1 << 20);

void BM_FormatNumbers(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    CString s = VXLI::Format(u"%d;%.6f;%I64u;%s", i, i * 0.5, static_cast<unsigned long long>(i) << 33, u"tag");
    benchmark::DoNotOptimize(s);
    ++i;
  }
}
BENCHMARK(BM_FormatNumbers);

void BM_Anchor_SnprintfNumbers(benchmark::State& state) {
  int i = 0;
  char text[96];
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%d;%.6f;%llu;%s", i, i * 0.5, static_cast<unsigned long long>(i) << 33, "tag");
    benchmark::DoNotOptimize(text);
    ++i;
  }
}
BENCHMARK(BM_Anchor_SnprintfNumbers);

std::vector<CString> SortBenchNames(int64_t count) {
  std::vector<CString> names;
  std::mt19937 rng(11);
  for (int64_t i = 0; i < count; ++i) {
    CString name;
    name.Format(u"IMG_%d_%d.JPG", static_cast<int>(rng() % 500), static_cast<int>(rng() % 10000));
    names.push_back(name);
  }
  return names;
}

void BM_SortFileNamesNumeric(benchmark::State& state) {
  const std::vector<CString> names = SortBenchNames(state.range(0));
  for (auto _ : state) {
    std::vector<CString> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const CString& a, const CString& b) {
      return VXStringHelper::Compare(a, b, VXStringHelper::eCompareCollate, true) < 0;
    });
    benchmark::DoNotOptimize(sorted);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SortFileNamesNumeric)->Arg(10000);

void BM_Anchor_SortFileNamesStrverscmp(benchmark::State& state) {
  std::vector<std::string> names;
  for (const CString& name : SortBenchNames(state.range(0))) names.push_back(plat::ToUtf8(name.view()));
  for (auto _ : state) {
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return ::strverscmp(a.c_str(), b.c_str()) < 0; });
    benchmark::DoNotOptimize(sorted);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Anchor_SortFileNamesStrverscmp)->Arg(10000);

}  // namespace
