// Hot paths of the base library: digests of file-sized buffers, formatting of
// numbers stored as text, and the numeric file-name order used for sorting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/VXLI.h"
#include "base/VXMD5.h"
#include "base/VXSHA256.h"
#include "base/VXStringHelper.h"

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

void BM_SHA256(benchmark::State& state) {
  const std::string data = Bytes(static_cast<size_t>(state.range(0)));
  VXSHA256 sha;
  for (auto _ : state) benchmark::DoNotOptimize(sha.GetSHA256(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SHA256)->Arg(4096)->Arg(1 << 20);

void BM_FormatNumbers(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    CString s = VXLI::Format(u"%d;%.6f;%I64u;%s", i, i * 0.5, static_cast<unsigned long long>(i) << 33, u"tag");
    benchmark::DoNotOptimize(s);
    ++i;
  }
}
BENCHMARK(BM_FormatNumbers);

void BM_SortFileNamesNumeric(benchmark::State& state) {
  std::vector<CString> names;
  std::mt19937 rng(11);
  for (int i = 0; i < state.range(0); ++i) {
    CString name;
    name.Format(u"IMG_%d_%d.JPG", static_cast<int>(rng() % 500), static_cast<int>(rng() % 10000));
    names.push_back(name);
  }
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

}  // namespace
