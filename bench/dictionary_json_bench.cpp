// The script dictionary's JSON text (GetJSON) of 100,000 entries with text
// keys and values of the kinds scripts keep (names with blanks, quotes,
// backslashes and tabs now and then), against nlohmann JSON's dump of the
// same pairs as an object of texts, in the same run. Goal: at most 3 times
// the anchor.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "src/app/atlclasses/RKDictionary.h"
#include "web/BareJsonAnchor.h"
#include "win32/TextConv.h"

namespace {

constexpr int kDictionaryBenchEntries = 100000;

std::vector<std::pair<std::u16string, std::u16string>> DictionaryBenchPairs() {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  pairs.reserve(kDictionaryBenchEntries);
  for (int i = 0; i < kDictionaryBenchEntries; ++i) {
    std::u16string key = plat::FromUtf8("file " + std::to_string(i) + (i % 10 == 0 ? " \"quoted\"" : ""));
    std::u16string value =
        plat::FromUtf8("C:\\Pictures\\2026\\IMG_" + std::to_string(i) + ".jpg" + (i % 7 == 0 ? "\tcopy" : ""));
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

void DictionaryGetJSON(benchmark::State& state) {
  _com_ptr_t<IRKDictionary> dict(new CRKDictionary);
  for (const auto& [key, value] : DictionaryBenchPairs())
    dict->put_Item(_variant_t(key.c_str()), _variant_t(value.c_str()));
  size_t length = 0;
  for (auto _ : state) {
    BSTR json = nullptr;
    dict->GetJSON(&json);
    length = SysStringLen(json);
    SysFreeString(json);
  }
  state.counters["chars"] = double(length);
}
BENCHMARK(DictionaryGetJSON)->Unit(benchmark::kMillisecond);

void DictionaryAnchorNlohmannDump(benchmark::State& state) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [key, value] : DictionaryBenchPairs()) pairs.emplace_back(plat::ToUtf8(key), plat::ToUtf8(value));
  const web::BareJsonPairs anchor(pairs);
  size_t length = 0;
  for (auto _ : state) {
    const std::string json = anchor.Dump();
    length = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["chars"] = double(length);
}
BENCHMARK(DictionaryAnchorNlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace
