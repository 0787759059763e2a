// Looking up every tag of the tool's full tag list (`exiftool -f -t -l
// -listx -use MWG`, imported once): VXMetabase::GetTag by key
// (BM_GetTagByKey) and by id (BM_GetTagById), each copying the definition
// out, beside a std::unordered_map holding copies of the same definitions,
// found by the same keys and ids and copied out (BM_UnorderedMapByKey,
// BM_UnorderedMapById), in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

// The store with the list imported, and the key and id of every tag.
struct TagLookupBenchStore {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<CString> keys;
  std::vector<UINT> ids;
  int unkeyed = 0;
  bool ready = false;

  TagLookupBenchStore() {
    const CString list(
        plat::FromUtf8(testsupport::ToolOutput({"exiftool", "-f", "-t", "-l", "-listx", "-use", "MWG"})).c_str());
    if (list.IsEmpty() || engine.DB().Create(folder.Win(u"lookup.db").c_str(), 1, true, true, true) != 0) return;
    VXMetabase& store = engine.Metabase();
    // Empty tables: the list is imported below.
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en") ||
        !store.ParseData(list, u"12.57", COleDateTime::GetCurrentTime(), COleDateTime()))
      return;
    store.UpdateTagMap();
    VXMetabase::STag probe;
    for (const auto& [id, group] : store.Groups())
      for (const auto& [key, tag] : group.tags) {
        // A tag id with a backslash inside ("FOV\x00") splits its key into
        // too many parts: such a tag is found by its parts, not by its key.
        if (!store.GetTag(key, probe, false)) {
          ++unkeyed;
          continue;
        }
        keys.push_back(key);
        ids.push_back(tag->oid);
      }
    ready = !keys.empty();
  }
  // The store, or null with the benchmark skipped when it could not be made.
  static TagLookupBenchStore* Ready(benchmark::State& state) {
    static TagLookupBenchStore store;
    if (store.ready) return &store;
    state.SkipWithError("the tool's tag list could not be imported");
    return nullptr;
  }
};

// Every item looked up once per iteration; lookup gives false for a miss.
template <typename Items, typename Lookup>
void TagLookupBenchRun(benchmark::State& state, const Items& items, Lookup lookup) {
  for (auto _ : state)
    for (const auto& item : items)
      if (!lookup(item)) state.SkipWithError("a tag was not found");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}

void BM_GetTagByKey(benchmark::State& state) {
  TagLookupBenchStore* bench = TagLookupBenchStore::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  VXMetabase::STag tag;
  TagLookupBenchRun(state, bench->keys, [&](const CString& key) {
    const bool found = store.GetTag(key, tag, false);
    benchmark::DoNotOptimize(tag.oid);
    return found;
  });
  state.SetLabel(std::to_string(bench->keys.size()) + " keys, " + std::to_string(bench->unkeyed) + " not keyable");
}

void BM_GetTagById(benchmark::State& state) {
  TagLookupBenchStore* bench = TagLookupBenchStore::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  VXMetabase::STag tag;
  TagLookupBenchRun(state, bench->ids, [&](UINT id) {
    const bool found = store.GetTag(id, tag, nullptr, false);
    benchmark::DoNotOptimize(tag.oid);
    return found;
  });
}

void BM_UnorderedMapByKey(benchmark::State& state) {
  TagLookupBenchStore* bench = TagLookupBenchStore::Ready(state);
  if (!bench) return;
  std::unordered_map<std::u16string, VXMetabase::STag> byKey;
  std::vector<std::u16string> keys;
  for (size_t i = 0; i < bench->keys.size(); ++i) {
    keys.emplace_back(bench->keys[i].GetString());
    bench->engine.Metabase().GetTag(bench->ids[i], byKey[keys.back()], nullptr, false);
  }
  VXMetabase::STag tag;
  TagLookupBenchRun(state, keys, [&](const std::u16string& key) {
    const auto found = byKey.find(key);
    if (found == byKey.end()) return false;
    tag = found->second;
    benchmark::DoNotOptimize(tag.oid);
    return true;
  });
}

void BM_UnorderedMapById(benchmark::State& state) {
  TagLookupBenchStore* bench = TagLookupBenchStore::Ready(state);
  if (!bench) return;
  std::unordered_map<UINT, VXMetabase::STag> byId;
  for (UINT id : bench->ids) bench->engine.Metabase().GetTag(id, byId[id], nullptr, false);
  VXMetabase::STag tag;
  TagLookupBenchRun(state, bench->ids, [&](UINT id) {
    const auto found = byId.find(id);
    if (found == byId.end()) return false;
    tag = found->second;
    benchmark::DoNotOptimize(tag.oid);
    return true;
  });
}

}  // namespace

BENCHMARK(BM_GetTagByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTagById)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapById)->Unit(benchmark::kMillisecond);
