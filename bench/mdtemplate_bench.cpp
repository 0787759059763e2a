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

#include "engine/RKEngine5.h"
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
constexpr UINT kTemplateBenchListFlag = 0x2;

struct TemplateBenchDatabase {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;

  TemplateBenchDatabase() {
    if (engine.DB().Create(folder.Win(u"templates.db").c_str(), 1, true, true, true) != 0) return;
    if (engine.AttachBlobStoresForTesting(true) != 0) return;
    if (!testsupport::WriteCatalogFixture(engine.DB(), kTemplateBenchFiles, 10)) return;
    engine.Catalog().Open();
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"en", u"en")) return;
    if (!engine.Settings()->Attach(&engine.DB(), u"dbset")) return;
    if (!engine.RelationManager().Create()) return;
    engine.RelationManager().Open();
    CRKSQLite& db = engine.DB();
    if (db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::bench')") != 0) return;
    VXMetabase::STagGroup group;
    group.oid = 1;
    group.src = VXMetabase::STagGroup::eSourceET;
    group.id = u"XMP::bench";
    for (UINT tag = 1; tag <= kTemplateBenchTags; ++tag) {
      const UINT flags = tag > 3 ? kTemplateBenchListFlag : 0;
      CString sql;
      sql.Format(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
                 u"VALUES (%u, 0, 1, 'T%u', 'Tag%u', 0, 2, 'string', 0, 1, %u)",
                 tag, tag, tag, flags);
      if (db.Execute(sql.GetString()) != 0) return;
      auto def = std::make_shared<VXMetabase::STag>();
      def->oid = tag;
      def->id.Format(u"T%u", tag);
      def->tag.Format(u"Tag%u", tag);
      def->flags = flags;
      def->groupId = group.id;
      group.tags[def->Key(group.id)] = def;
    }
    store.AddGroupForTesting(group);
    store.PrepareStandardTagOids();
    if (!engine.MDTemplateManager().Open()) return;
    for (UINT file = 1; file <= kTemplateBenchFiles; ++file) files.push_back(file);
    ready = true;
  }
  static TemplateBenchDatabase* Ready(benchmark::State& state) {
    static TemplateBenchDatabase bench;
    if (bench.ready) return &bench;
    state.SkipWithError("the database could not be made");
    return nullptr;
  }
};

CString TemplateBenchText(const char16_t* what, int round) {
  CString text;
  text.Format(u"%s %d", what, round);
  return text;
}

VXMDTemplate TemplateBenchTemplate(int round) {
  VXMDTemplate tmpl;
  tmpl.Name() = u"Bench";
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
  int round = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    // The sets an application of the template would store.
    std::map<UINT, VXMetabase::CTagValues> sets;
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
      add(4, TemplateBenchText(u"first", round));
      add(4, TemplateBenchText(u"second", round));
      add(5, TemplateBenchText(u"added", round));
      sets.emplace(file, std::move(values));
    }
    state.ResumeTiming();
    CSQLiteTransaction transaction(&bench->engine.DB(), false, u"BM_SetFileValuesSameSets", __LINE__);
    bool stored = transaction.BeginTrans(false, false);
    for (auto& [file, values] : sets)
      stored = stored && store.SetFileValues(file, values, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0);
    if (!stored || !transaction.Commit()) state.SkipWithError("a store failed");
  }
  state.counters["files"] = static_cast<double>(bench->files.size());
}

}  // namespace

BENCHMARK(BM_ApplyTemplate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SetFileValuesSameSets)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
