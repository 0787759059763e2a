// A caption of six variables with functions expanded for 100,000 files
// (ORVIDA_BENCH_FILES) through a context of plain texts, beside building the
// same captions with direct calls in the same run (BM_DirectCaptions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "dll/engine/tests/support/VarParserTestSupport.h"
#include "engine/query/RKVarParser.h"
#include "win32/WinString.h"

namespace {

// Traced through the direct version, file 0 gives "IMG_00000 .tif 00001000 poor 2024-01-01
// untitled" and file 5 gives "IMG_00005 .jpg 00001185 good 2024-06-06 A walk alo...".
constexpr const char16_t* kVarParserBenchCaption =
    u"{File.Name|to_upper} {File.Ext|prefix:.} {File.Size|numformat:INT,08} {File.Rating|numcomp:gte,3,good,poor} "
    u"{File.Date|substr:0,10} {File.Title|default:untitled;limitstr:10,...}";

// The values of one generated file.
struct VarParserBenchFile {
  // Size and rating are held as text too, because the context is fed texts; the direct side has to
  // convert them back to numbers.
  CString name, ext, size, rating, date, title;
};

std::vector<VarParserBenchFile> VarParserBenchFiles() {
  const UINT count = static_cast<UINT>(bench_tools::CountFromEnv("ORVIDA_BENCH_FILES", 100000));
  std::vector<VarParserBenchFile> files(count);
  for (UINT i = 0; i < count; ++i) {
    VarParserBenchFile& f = files[i];
    f.name.Format(u"img_%05u", i);
    f.ext = i % 3 ? u"jpg" : u"tif";
    // With 100,000 files the largest size is 3700963, seven digits, so the eight-digit format pads
    // every one.
    f.size.Format(u"%u", 1000 + i * 37);
    f.rating.Format(u"%u", i % 6);
    // The day runs from 1 to 28 and so exists in every month.
    f.date.Format(u"2024-%02u-%02uT10:11:12", 1 + i % 12, 1 + i % 28);
    // Every fourth title stays empty, which sends those files through the default text.
    if (i % 4) f.title.Format(u"A walk along the river, part %u", i);
  }
  return files;
}

// The list is built on the first call and shared, so generating it is not timed and both sides
// read identical values.
const std::vector<VarParserBenchFile>& VarParserBenchData() {
  static const std::vector<VarParserBenchFile> files = VarParserBenchFiles();
  return files;
}

void BM_ParsedCaptions(benchmark::State& state) {
  const auto& files = VarParserBenchData();
  // No engine is passed, since the values all come from the context below.
  CRKVarParser parser(nullptr);
  varparsertest::TextContext context(&parser);
  size_t characters = 0;
  for (auto _ : state) {
    for (const VarParserBenchFile& f : files) {
      // All six values are set for each file, even an empty title, so nothing from the file before
      // remains. These calls are part of the measured time.
      context.Set(u"File.Name", f.name);
      context.Set(u"File.Ext", f.ext);
      context.Set(u"File.Size", f.size);
      context.Set(u"File.Rating", f.rating);
      context.Set(u"File.Date", f.date);
      context.Set(u"File.Title", f.title);
      CString out;
      parser.Parse(kVarParserBenchCaption, out, true, false, false);
      characters += static_cast<size_t>(out.GetLength());
    }
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_ParsedCaptions)->Unit(benchmark::kMillisecond);

void BM_DirectCaptions(benchmark::State& state) {
  const auto& files = VarParserBenchData();
  size_t characters = 0;
  for (auto _ : state) {
    for (const VarParserBenchFile& f : files) {
      CString name = f.name;
      name.MakeUpper();
      CString size;
      size.Format(u"%08I64d", _wtoi64(f.size.GetString()));
      const CString rating = _wtol(f.rating.GetString()) >= 3 ? u"good" : u"poor";
      CString title = f.title.IsEmpty() ? CString(u"untitled") : f.title;
      // Only a real title is shortened, and one of exactly 10 characters stays whole.
      if (!f.title.IsEmpty() && title.GetLength() > 10) title = title.Left(10) + u"...";
      // The dot before the extension stands for the caption's prefix function.
      const CString out = name + u" ." + f.ext + u" " + size + u" " + rating + u" " + f.date.Left(10) + u" " + title;
      characters += static_cast<size_t>(out.GetLength());
    }
  }
  benchmark::DoNotOptimize(characters);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_DirectCaptions)->Unit(benchmark::kMillisecond);

}  // namespace
