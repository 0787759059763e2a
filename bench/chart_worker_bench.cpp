// The chart worker's lens chart over 1,000,000 files (one value row each in
// md_tag_data, 37 lenses) against bare SQLite in the same run
// (sq/BareSqliteAnchor.h): a temporary table of the same ids filled with a
// prepared insert and one GROUP BY over md_tag_data joined to it. The
// worker does that work and more: the rows come ordered and one by one,
// each file lands in its item's file set, the items are sorted and cut.
// Goal: the worker within 1.5 times the bare query. The catalogue is made
// once and shared by every round; the anchor runs at the worker's priority.
// A whole-process program that prints its measures and the ratio, best of
// three rounds each.
// ORVIDA_CHART_BENCH_FILES sets the number of files.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/panes/RKChartWndDelegate.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/Sync.h"

namespace {

using ChartBenchClock = std::chrono::steady_clock;
constexpr int kChartBenchRounds = 3;

double ChartBenchSeconds(ChartBenchClock::time_point begin) {
  return std::chrono::duration<double>(ChartBenchClock::now() - begin).count();
}

// The lens rows of every file, written in one statement.
bool ChartBenchFill(CRKEngine5& engine, UINT files, UINT& tagOid) {
  if (!engine.Metabase().AddTag(u"ChartBench", u"Lens", u"Lens", 0)) return false;
  tagOid = engine.Metabase().GetOid(u"ChartBench\\Lens\\Lens\\0");
  CString sql;
  sql.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
             u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) SELECT i,%u,'Lens ' || (i %% 37),NULL FROM n",
             files, tagOid);
  return tagOid != 0 && engine.DB().Execute(sql) == 0;
}

double ChartBenchWorker(CRKEngine5& engine, const CBitVector& ids, size_t& items) {
  CRKChartWnd::CChartLayout layout;
  layout.VXPGetProperty(CRKChartWnd::CChartLayout::ePropTag)->SetString(u"ChartBench\\Lens\\Lens\\0");
  layout.VXPGetProperty(CRKChartWnd::CChartLayout::ePropCutOff)->SetInt(0);
  CRKChartWndDelegate worker(nullptr, &engine);
  const auto begin = ChartBenchClock::now();
  if (!worker.Start(layout, ids) || !worker.AsynchResult().Wait(INFINITE)) return -1;
  const double seconds = ChartBenchSeconds(begin);
  worker.WaitForThreadEnd(INFINITE);
  VXCriticalSectionLock lock(&worker.ItemLock());
  items = worker.Items().size();
  return worker.Failed() ? -1 : seconds;
}

double ChartBenchBare(const std::string& path, UINT files, UINT tagOid, size_t& groups) {
  plat::sq::BareRows bare;
  if (!bare.Open(path)) return -1;
  std::vector<std::vector<plat::sq::BareValue>> rows(files);
  for (UINT i = 0; i < files; ++i) {
    rows[i].resize(1);
    rows[i][0].number = i + 1;
  }
  const auto begin = ChartBenchClock::now();
  std::vector<std::vector<plat::sq::BareValue>> found;
  const std::string query = "SELECT d.tdata, COUNT(*) FROM md_tag_data d INNER JOIN bench_ids t ON d.oid = t.oid "
                            "AND d.tag_oid = " +
                            std::to_string(tagOid) + " GROUP BY d.tdata";
  const bool ok = bare.Execute("CREATE TEMP TABLE bench_ids (oid INTEGER); BEGIN;") &&
                  bare.Insert("INSERT INTO bench_ids (oid) VALUES (?1)", rows) && bare.Execute("COMMIT;") &&
                  bare.Select(query, found) && bare.Execute("DROP TABLE bench_ids;");
  const double seconds = ChartBenchSeconds(begin);
  groups = found.size();
  return ok ? seconds : -1;
}

}  // namespace

int main() {
  const char* given = ::getenv("ORVIDA_CHART_BENCH_FILES");
  const UINT files = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 200) : 1000000;
  testsupport::TestFolder folder;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) {
    fprintf(stderr, "the resource file does not load: %s\n", plat::ToUtf8(error.view()).c_str());
    return 2;
  }
  CTZLLogfile log;
  VXFileSystem fileSystem;
  // A small catalogue: the grouping reads md_tag_data only.
  auto engine = apptest::OpenFixtureCatalogue(&log, &fileSystem, folder, u"chart", 10);
  UINT tagOid = 0;
  if (!engine || !ChartBenchFill(*engine, files, tagOid)) return 3;
  CBitVector ids(files + 1);
  ids.Set();
  ids.Clear(0);
  // The worker runs below normal priority, as the panel starts it: the
  // anchor runs at the same, so that a busy machine slows both alike.
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  double worker = 1e9, bare = 1e9;
  size_t items = 0, groups = 0;
  for (int round = 0; round < kChartBenchRounds; ++round) {
    const double w = ChartBenchWorker(*engine, ids, items);
    const double b = ChartBenchBare(folder.Posix("chart.rkd5"), files, tagOid, groups);
    if (w < 0 || b < 0) return 4;
    worker = std::min(worker, w);
    bare = std::min(bare, b);
  }
  engine->Close(nullptr, 0);
  if (items != groups) {
    fprintf(stderr, "the worker gave %zu items, the bare query %zu groups\n", items, groups);
    return 5;
  }
  printf("chart worker, lens chart over %u files: %.3f s (%zu items)\n", files, worker, items);
  printf("anchor, bare temporary table and GROUP BY:  %.3f s\n", bare);
  printf("ratio %.2f (goal 1.5)\n", worker / bare);
  return 0;
}
