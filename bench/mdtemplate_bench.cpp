// Metadata templates: VXMDTemplateManager::ApplyTemplate of a five-item
// template (three single-valued tags replaced, a list tag replaced by two
// values, another list tag given one more) to 1,000 catalogued files
// (BM_ApplyTemplate: the values read, changed and stored in one
// transaction, the versions looked up for propagation), beside
// VXMetabase::SetFileValues of the same value sets built beforehand, in one
// transaction (BM_SetFileValuesSameSets), in the same run. Each iteration
// writes texts of its own, so that every store changes every file.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/BenchTagStore.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kTemplateBenchFiles = 1000;
// Tags 1 to 3 single-valued, 4 and 5 lists.
constexpr UINT kTemplateBenchTags = 5;
// Given to the store's maker for tags 4 and 5, which makes them lists; tags 1 to 3 get 0.
constexpr UINT kTemplateBenchListFlag = 0x2;

struct TemplateBenchDatabase {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;

  TemplateBenchDatabase() {
    if (!bench_tools::MakeBenchTagStore(engine, folder.Win(u"templates.db"), kTemplateBenchFiles, kTemplateBenchTags,
                                        [](UINT tag) -> UINT { return tag > 3 ? kTemplateBenchListFlag : 0; }))
      return;
    // Each step returns early on failure and leaves ready false, so a half-opened engine is never
    // measured. The relation manager's tables are created before it is opened.
    if (!engine.Settings()->Attach(&engine.DB(), u"dbset")) return;
    if (!engine.RelationManager().Create()) return;
    engine.RelationManager().Open();
    if (!engine.MDTemplateManager().Open()) return;
    for (UINT file = 1; file <= kTemplateBenchFiles; ++file) files.push_back(file);
    ready = true;
  }
  static TemplateBenchDatabase* Ready(benchmark::State& state) {
    // One database serves both benchmarks and keeps what each iteration stored, so later rounds
    // write over the values of earlier ones. That is why the texts must differ from round to
    // round.
    static TemplateBenchDatabase bench;
    if (bench.ready) return &bench;
    state.SkipWithError("the database could not be made");
    return nullptr;
  }
};

// Puts the round number into the text: "title" in round 3 gives "title 3".
CString TemplateBenchText(const char16_t* what, int round) {
  CString text;
  text.Format(u"%s %d", what, round);
  return text;
}

VXMDTemplate TemplateBenchTemplate(int round) {
  VXMDTemplate tmpl;
  tmpl.Name() = u"Bench";
  // Adds one tag value item to the template. Mode 0 replaces what the file holds, while eModeAdd
  // keeps it and adds to it.
  auto item = [&](UINT tag, UINT mode, const CString& text) {
    VXMDTemplate::SDataItem entry;
    entry.Type = VXMDTemplate::SDataItem::eTypeTagValue;
    entry.TagOid = tag;
    entry.Mode = mode;
    VXLangString value;
    value.Value() = text;
    entry.Values.push_back(value);
    tmpl.SetItem(entry);
  };
  item(1, 0, TemplateBenchText(u"title", round));
  item(2, 0, TemplateBenchText(u"headline", round));
  item(3, 0, TemplateBenchText(u"credit", round));
  // Both list values travel in one string, "first 1;second 1" in round 1, which is split at the
  // semicolon when the template is applied. The other benchmark adds them as two separate values
  // instead.
  item(4, 0, TemplateBenchText(u"first", round) + u";" + TemplateBenchText(u"second", round));
  item(5, VXMDTemplate::SDataItem::eModeAdd, TemplateBenchText(u"added", round));
  return tmpl;
}

void BM_ApplyTemplate(benchmark::State& state) {
  TemplateBenchDatabase* bench = TemplateBenchDatabase::Ready(state);
  if (!bench) return;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The template is made with the clock stopped, so only its application is measured. Raising
    // the round first gives each iteration new texts, starting at 1.
    const VXMDTemplate tmpl = TemplateBenchTemplate(++round);
    state.ResumeTiming();
    if (!bench->engine.MDTemplateManager().ApplyTemplate(&tmpl, bench->files)) state.SkipWithError("apply failed");
  }
  state.counters["files"] = static_cast<double>(bench->files.size());
}

void BM_SetFileValuesSameSets(benchmark::State& state) {
  TemplateBenchDatabase* bench = TemplateBenchDatabase::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  // Starting at 1000 makes the first texts end in 1001, clear of the rounds 1 to 3 that
  // BM_ApplyTemplate writes to the same files. A repeated text would leave a file with nothing to
  // change.
  int round = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    // The sets an application of the template would store.
    std::map<UINT, VXMetabase::CTagValues> sets;
    // Each file gets a set of its own, built while the clock is stopped, so that the timed part
    // has only the storing left to do.
    for (UINT file : bench->files) {
      VXMetabase::CTagValues values(&store);
      auto add = [&](UINT tag, const CString& text) {
        VXMetabase::STagValue value(tag);
        value.value = VXLangString(CString(), text.GetString());
        value.flags = VXMetabase::eValueUpdate;
        values.AddValue(value, false, true);
      };
      add(1, TemplateBenchText(u"title", round));
      add(2, TemplateBenchText(u"headline", round));
      add(3, TemplateBenchText(u"credit", round));
      // Tag 4 is added twice to hold two values, matching what the template's "first;second"
      // string becomes.
      add(4, TemplateBenchText(u"first", round));
      add(4, TemplateBenchText(u"second", round));
      add(5, TemplateBenchText(u"added", round));
      sets.emplace(file, std::move(values));
    }
    state.ResumeTiming();
    // Opened after the clock resumes, so beginning and committing count in the figure, as they do
    // inside ApplyTemplate. One transaction spans all 1,000 files; one for each file would measure
    // mostly commits.
    CSQLiteTransaction transaction(&bench->engine.DB(), false, u"BM_SetFileValuesSameSets", __LINE__);
    bool stored = transaction.BeginTrans(false, false);
    for (auto& [file, values] : sets)
      stored = stored && store.SetFileValues(file, values, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0);
    // After a failed begin or store, the && in the loop passes over the remaining files, and the
    // commit here is not tried either.
    if (!stored || !transaction.Commit()) state.SkipWithError("a store failed");
  }
  state.counters["files"] = static_cast<double>(bench->files.size());
}

}  // namespace

// Wall time also counts waiting on the disk, which CPU time would miss. The iterations are fixed
// at three, so both benchmarks store the same number of rounds, 3,000 file changes each.
BENCHMARK(BM_ApplyTemplate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SetFileValuesSameSets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
