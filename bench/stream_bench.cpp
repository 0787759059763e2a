// The binary stream under a record-like load: a million mixed values (int,
// double, short CString, bool, int64) written and read through a memory file
// and through a disk file, against plain memcpy of the same bytes measured in
// the same run. Each stream benchmark reports x_memcpy: its time per pass
// divided by the time of copying the same values one by one with memcpy into
// a flat buffer (x_bulk: divided by one memcpy of all the bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "win32/FileApi.h"

namespace {

constexpr size_t kValues = 1000000;

struct Values {
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<CString> strings;
  std::vector<bool> bools;
  std::vector<long long> int64s;
  size_t bytes = 0;  // encoded size of the whole sequence
};

const Values& TheValues() {
  static const Values v = [] {
    Values r;
    for (size_t i = 0; i < kValues / 5; ++i) {
      r.ints.push_back(static_cast<int>(i * 2654435761u));
      r.doubles.push_back(static_cast<double>(i) * 0.37);
      CString s;
      s.Format(u"item%u", static_cast<unsigned>(i % 1000));
      r.strings.push_back(s);
      r.bools.push_back(i % 3 == 0);
      r.int64s.push_back(static_cast<long long>(i) << 33);
      r.bytes += 4 + 8 + 8 + 2 * static_cast<size_t>(s.GetLength()) + 1 + 8;
    }
    return r;
  }();
  return v;
}

void WriteAll(CRKFile& f, const Values& v) {
  for (size_t i = 0; i < v.ints.size(); ++i)
    f << v.ints[i] << v.doubles[i] << v.strings[i] << static_cast<bool>(v.bools[i]) << v.int64s[i];
}

void ReadAll(CRKFile& f, const Values& v, Values& out) {
  for (size_t i = 0; i < v.ints.size(); ++i) {
    bool b = false;
    f >> out.ints[i] >> out.doubles[i] >> out.strings[i] >> b >> out.int64s[i];
    out.bools[i] = b;
  }
}

// The same values copied one by one, with the same layout, into a flat buffer.
void CopyPerValue(const Values& v, BYTE* dst) {
  for (size_t i = 0; i < v.ints.size(); ++i) {
    std::memcpy(dst, &v.ints[i], 4);
    dst += 4;
    std::memcpy(dst, &v.doubles[i], 8);
    dst += 8;
    const DWORD header[2] = {0xFFFFFFFF, static_cast<DWORD>(v.strings[i].GetLength())};
    std::memcpy(dst, header, 8);
    dst += 8;
    std::memcpy(dst, v.strings[i].GetString(), 2 * header[1]);
    dst += 2 * header[1];
    *dst++ = v.bools[i] ? 1 : 0;
    std::memcpy(dst, &v.int64s[i], 8);
    dst += 8;
  }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <typename F>
double BestOf(int runs, F&& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
  }
  return best;
}

struct Baselines {
  double perValue;
  double bulk;
};

// Measured in the same run, so machine and moment are the same as the stream's.
Baselines MemcpyBaselines() {
  static const Baselines b = [] {
    const Values& v = TheValues();
    std::vector<BYTE> dst(v.bytes), src(v.bytes, 0x5A);
    Baselines r;
    r.perValue = BestOf(20, [&] {
      CopyPerValue(v, dst.data());
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    });
    r.bulk = BestOf(20, [&] {
      std::memcpy(dst.data(), src.data(), v.bytes);
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    });
    return r;
  }();
  return b;
}

void Report(benchmark::State& state, double totalSeconds) {
  const Values& v = TheValues();
  const Baselines b = MemcpyBaselines();
  const double perPass = totalSeconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
  state.counters["x_memcpy"] = perPass / b.perValue;
  state.counters["x_bulk"] = perPass / b.bulk;
}

std::u16string BenchFile() {
  char16_t folder[1024];
  ::GetTempPathW(1024, folder);
  return std::u16string(folder) + u"orvida-stream-bench.bin";
}

void BM_MemcpyPerValue(benchmark::State& state) {
  const Values& v = TheValues();
  std::vector<BYTE> dst(v.bytes);
  for (auto _ : state) {
    CopyPerValue(v, dst.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.bytes));
}
BENCHMARK(BM_MemcpyPerValue)->Unit(benchmark::kMillisecond);

void BM_MemcpyBulk(benchmark::State& state) {
  const Values& v = TheValues();
  std::vector<BYTE> dst(v.bytes), src(v.bytes, 0x5A);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), v.bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * v.bytes));
}
BENCHMARK(BM_MemcpyBulk)->Unit(benchmark::kMillisecond);

// Arg 0: the memory file grows from its default size by its growth step; 1:
// created with the size the record will need.
void BM_MemFileWrite(benchmark::State& state) {
  const Values& v = TheValues();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CRKMemFile f(false, state.range(0) ? static_cast<UINT>(v.bytes + 1) : 0, 65536);
    WriteAll(f, v);
    benchmark::DoNotOptimize(f.GetBuffer());
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
}
BENCHMARK(BM_MemFileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemFileRead(benchmark::State& state) {
  const Values& v = TheValues();
  CRKMemFile f(false, static_cast<UINT>(v.bytes + 1), 65536);
  WriteAll(f, v);
  Values out = v;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    f.Rewind();
    ReadAll(f, v, out);
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
}
BENCHMARK(BM_MemFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: 0 plain, 1 scrambled: Close flushes the file to the disk, as every
// Close does. 2 plain, ended by Abort: the bytes reach the system but are not
// flushed to the disk, which shows the stream's own cost.
void BM_DiskFileWrite(benchmark::State& state) {
  const Values& v = TheValues();
  const std::u16string path = BenchFile();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CRKFile f;
    f.Create(path, state.range(0) == 1, 0, 0);
    WriteAll(f, v);
    if (state.range(0) == 2)
      f.Abort();
    else
      f.Close();
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
  CRKFile::DeleteFileW(path, false);
}
BENCHMARK(BM_DiskFileWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for a disk file: the same bytes handed to the system in 64 KiB
// pieces (WriteFile), without a flush to the disk.
void BM_PlainWriteFile(benchmark::State& state) {
  const Values& v = TheValues();
  std::vector<BYTE> bytes(v.bytes);
  CopyPerValue(v, bytes.data());
  const std::u16string path = BenchFile();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    for (size_t done = 0; done < bytes.size(); done += 65536) {
      DWORD written = 0;
      ::WriteFile(h, bytes.data() + done, static_cast<DWORD>(std::min<size_t>(65536, bytes.size() - done)), &written,
                  nullptr);
    }
    ::CloseHandle(h);
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
  CRKFile::DeleteFileW(path, false);
}
BENCHMARK(BM_PlainWriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for reading: the same bytes taken from the system in 64 KiB pieces.
void BM_PlainReadFile(benchmark::State& state) {
  const Values& v = TheValues();
  std::vector<BYTE> bytes(v.bytes);
  CopyPerValue(v, bytes.data());
  const std::u16string path = BenchFile();
  {
    CRKFile f;
    f.Create(path, false, 0, 0);
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    f.Close();
  }
  std::vector<BYTE> in(65536);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    do {
      ::ReadFile(h, in.data(), 65536, &got, nullptr);
      benchmark::DoNotOptimize(in.data());
    } while (got != 0);
    ::CloseHandle(h);
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
  CRKFile::DeleteFileW(path, false);
}
BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiskFileRead(benchmark::State& state) {
  const Values& v = TheValues();
  const std::u16string path = BenchFile();
  {
    CRKFile f;
    f.Create(path, state.range(0) != 0, 0, 0);
    WriteAll(f, v);
    f.Close();
  }
  Values out = v;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    CRKFile f;
    f.Open(path, true, state.range(0) != 0, 0);
    ReadAll(f, v, out);
    f.Close();
    total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  Report(state, total);
  CRKFile::DeleteFileW(path, false);
}
BENCHMARK(BM_DiskFileRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
