// The metadata value filter of the filter panel over 1,000,000 catalogued
// files with a tag of 10,000 distinct values (100 files each): the values
// listed with their counts (the worker's one pass over the tag's rows, the
// list rebuilt from it), in rounds, the engine's caches cleared before each
// so that every round reads afresh, and of it the engine's pass alone; the
// same with the values cached; beside the anchor of the same run: one bare
// SQLite GROUP BY over a plain table of the same rows, written by the bench
// into the same file. Then a tag of 2,000,000 rows is picked, and while its
// count runs a second tag: the time until the second pick returns to the
// interface (the first count interrupted).
// Goals: the listing within 2 times the anchor; the second pick within 100 ms.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchCatalogue.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/FilterPanelBenchHost.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FPFVMDValues.h"
#include "src/app/filterpanel/FPFVMDValuesDelegate.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kValuesBenchFiles = 1000000;
constexpr UINT kValuesBenchTag = 4000101, kValuesBenchLongTag = 4000102, kValuesBenchShortTag = 4000103;
constexpr int kValuesBenchRounds = 5;
constexpr double kValuesBenchGoal = 2.0, kValuesBenchStopGoalMs = 100.0;

// The tags' rows, and the anchor's plain table of the listed tag's rows.
bool ValuesBenchWriteRows(CRKSQLite& db) {
  return FileWndBenchRunSteps(db, {
      u"BEGIN",
      u"INSERT INTO md_tag_group (oid, src, id) VALUES (4000100, 1, 'Bench')",
      u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
      u"(4000101, 0, 4000100, 'Value', 'Value', 0, 2, '', 0, 0, 0), (4000102, 0, 4000100, 'Long', 'Long', 0, 2, '', 0, 0, 0), "
      u"(4000103, 0, 4000100, 'Short', 'Short', 0, 2, '', 0, 0, 0)",
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
      u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) SELECT i, 4000101, printf('V%05d', i % 10000), 0 FROM n "
      u"UNION ALL SELECT i, 4000102, printf('L%07d', i), 0 FROM n UNION ALL SELECT i, 4000102, printf('M%07d', i), 0 FROM n "
      u"UNION ALL SELECT i, 4000103, CASE i % 2 WHEN 0 THEN 'even' ELSE 'odd' END, 0 FROM n WHERE i <= 1000",
      u"CREATE TABLE bench_plain (value TEXT, file INTEGER)",
      u"INSERT INTO bench_plain (value, file) SELECT tdata, oid FROM md_tag_data WHERE tag_oid = 4000101",
      u"COMMIT",
  });
}

void ValuesBenchAddTags(VXMetabase& store) {
  VXMetabase::STagGroup group;
  group.oid = 4000100;
  group.id = u"Bench";
  group.src = VXMetabase::STagGroup::eSourceET;
  for (const auto& [oid, name] : {std::pair<UINT, const char16_t*>{kValuesBenchTag, u"Value"},
                                  {kValuesBenchLongTag, u"Long"}, {kValuesBenchShortTag, u"Short"}}) {
    auto tag = std::make_shared<VXMetabase::STag>();
    tag->oid = oid;
    tag->id = name;
    tag->tag = name;
    tag->groupId = group.id;
    group.tags[tag->Key(group.id)] = tag;
  }
  store.AddGroupForTesting(group);
}

// Handles messages until the form's worker has ended and the list is built.
bool ValuesBenchPumpUntilListed(CFPFVMDValues& form) {
  MSG msg;
  while (form.IsRunning()) {
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  FileWndBenchCatalogue catalogue(folder, u"values.rkd5", kValuesBenchFiles, 100, {}, ValuesBenchWriteRows);
  if (!catalogue.Opened()) return 20;
  CRKEngine5* engine = &catalogue.Engine();
  ValuesBenchAddTags(engine->Metabase());
  if (!FileWndBenchOpenSettings(folder)) return 2;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(engine);
  std::vector<double> listings, anchors, groupings;
  double stopMs = 0, longCountMs = 0, warmMs = 0;
  size_t listed = 0;
  {
    std::vector<UINT> ids;
    for (UINT id = 1; id <= kValuesBenchFiles; ++id) ids.push_back(id);
    FilterBenchScene scene;
    if (const int failed = scene.Make(ids)) return failed;
    CFilterContainerWnd* panel = scene.panel;
    if (!FilterBenchPump(*panel, *scene.window)) return 7;
    CFCPMDValues* values = nullptr;
    for (CFilterContainerPanel* each : panel->GetPanels())
      if (auto* found = dynamic_cast<CFCPMDValues*>(each); found && found->GetValueIndex() == 0) values = found;
    if (!values || !values->GetValuesForm()) return 8;
    values->SetExpanded(true);
    CFPFVMDValues& form = *values->GetValuesForm();
    plat::sq::BareQuery bare;
    if (!bare.Open(folder.Posix("values.rkd5"))) return 9;
    for (int round = 0; round < kValuesBenchRounds; ++round) {
      engine->QueryManager()->ClearCaches();
      listings.push_back(bench_tools::TimeMs([&] {
        form.SelectTag(kValuesBenchTag);
        form.RefreshValues(true);
        ValuesBenchPumpUntilListed(form);
      }));
      listed = static_cast<size_t>(form.GetValueList().GetCount());
      // Of it, the engine's one pass over the tag's rows alone.
      engine->QueryManager()->ClearCaches();
      groupings.push_back(bench_tools::TimeMs([&] {
        std::shared_ptr<const CRKQueryManager::SGroupFiles> values;
        engine->QueryManager()->GetGroupFiles(kValuesBenchTag, values, CFPFVMDValuesDelegate::kGroupingOptions,
                                              nullptr, nullptr, CFPFVMDValuesDelegate::kMaxValues);
      }));
      std::vector<std::pair<std::u16string, int64_t>> rows;
      anchors.push_back(bench_tools::TimeMs([&] {
        bare.Read("SELECT value, COUNT(*) FROM bench_plain WHERE ?1 = ?1 GROUP BY value ORDER BY value", 0, rows);
      }));
      if (rows.size() != listed) std::printf("  (the anchor read %zu values, the list shows %zu)\n", rows.size(), listed);
    }
    // With the values cached: the worker's hand-over and the list alone.
    warmMs = bench_tools::TimeMs([&] {
      form.RefreshValues(true);
      ValuesBenchPumpUntilListed(form);
    });
    // The long tag's pass alone (it finds too many values), for scale.
    engine->QueryManager()->ClearCaches();
    longCountMs = bench_tools::TimeMs([&] {
      std::shared_ptr<const CRKQueryManager::SGroupFiles> values;
      engine->QueryManager()->GetGroupFiles(kValuesBenchLongTag, values, CFPFVMDValuesDelegate::kGroupingOptions,
                                            nullptr, nullptr, CFPFVMDValuesDelegate::kMaxValues);
    });
    engine->QueryManager()->ClearCaches();
    form.SelectTag(kValuesBenchLongTag);
    form.RefreshValues(true);
    // The count is under way when the user picks again.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(longCountMs / 4)));
    stopMs = bench_tools::TimeMs([&] {
      form.SelectTag(kValuesBenchShortTag);
      form.RefreshValues(true);
    });
    ValuesBenchPumpUntilListed(form);
    if (form.GetValueList().GetCount() != 2)
      std::printf("  (after the second pick the list shows %d values)\n", form.GetValueList().GetCount());
  }
  const double l = bench_tools::MedianOf(listings), a = bench_tools::MedianOf(anchors);
  std::printf("metadata value filter: a tag of %zu values over %u files, median of %zu rounds\n", listed,
              kValuesBenchFiles, listings.size());
  std::printf("  anchor: bare SQLite GROUP BY over a plain table of the same rows: %7.1f ms\n", a);
  std::printf("  values listed with their counts (worker and list):               %7.1f ms  ratio %.2f\n", l,
              a > 0 ? l / a : 0);
  std::printf("  of it the engine's one pass over the tag's rows alone:            %7.1f ms\n",
              bench_tools::MedianOf(groupings));
  std::printf("  the same with the values cached (the worker and the list):       %7.1f ms\n", warmMs);
  std::printf("  goal: within %.1f times the anchor\n", kValuesBenchGoal);
  std::printf("  a tag of 2,000,000 rows: its pass alone %7.1f ms; a second pick during it returns in %7.1f ms\n",
              longCountMs, stopMs);
  std::printf("  goal: the second pick within %.0f ms\n", kValuesBenchStopGoalMs);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  FileWndBenchCloseSettings();
  return 0;
}
