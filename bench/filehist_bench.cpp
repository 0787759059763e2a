// The file history's lazy writer: 100,000 events appended to the buffer and
// written by the writer until the buffer is empty (BM_FileHistoryWriter),
// beside the same rows inserted with plain SQLite calls in one transaction
// (BM_BareFileHistoryRows), in the same run. The events fall on 1,000
// catalogued files, a minute apart, so every write also runs its delete of
// the repeats it would replace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/VXNLS.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

// 100,000 events over 1,000 files make 100 events per file.
constexpr UINT kFileHistBenchEvents = 100000;
constexpr UINT kFileHistBenchFiles = 1000;
// Both benchmarks create their table from this text, so each side also pays for keeping the same
// four indexes up to date with every row.
constexpr const char* kFileHistBenchTable =
    "CREATE TABLE IF NOT EXISTS filehist (oid INTEGER, ts REAL, type INT, userid TEXT, oid2 INTEGER, flags INTEGER, "
    "title TEXT, tdata TEXT, bdata BLOB); CREATE INDEX IF NOT EXISTS idx_filehist_oid ON filehist (oid); CREATE INDEX "
    "IF NOT EXISTS idx_filehist_oid2 ON filehist (oid2); CREATE INDEX IF NOT EXISTS idx_filehist_type ON filehist "
    "(type); CREATE INDEX IF NOT EXISTS idx_filehist_oidtype ON filehist (oid,type);";
const CRKFileHistoryEvent::EType kFileHistBenchTypes[] = {CRKFileHistoryEvent::eUpdated, CRKFileHistoryEvent::eMoved,
                                                          CRKFileHistoryEvent::eMetadataChanged,
                                                          CRKFileHistoryEvent::eAnnotationsChanged};

testsupport::TestFolder& FileHistBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

std::vector<CRKFileHistoryEvent> FileHistBenchEvents() {
  std::vector<CRKFileHistoryEvent> events;
  events.reserve(kFileHistBenchEvents);
  const COleDateTime start(2026, 1, 1, 8, 0, 0);
  for (UINT i = 0; i < kFileHistBenchEvents; ++i) {
    // Object ids run from 1 to 1,000, matching the size of the catalogue fixture. As 1,000 is a
    // multiple of 4, a file gets the same type each time: events 0, 1000 and 2000 are all eUpdated
    // for id 1, which is what makes them repeats.
    events.emplace_back(1 + i % kFileHistBenchFiles, kFileHistBenchTypes[i % 4]);
    // The third argument is minutes: the last event, i = 99,999, falls 69 days, 10 hours and 39
    // minutes after the start, on 11 March at 18:39.
    events.back().Data().ts = start + COleDateTimeSpan(0, 0, static_cast<LONG>(i), 0);
  }
  return events;
}

void BM_FileHistoryWriter(benchmark::State& state) {
  const std::vector<CRKFileHistoryEvent> events = FileHistBenchEvents();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "history" + std::to_string(run++) + ".db";
    const std::u16string path = FileHistBenchFolder().Win(std::u16string(name.begin(), name.end()));
    {
      // The inner block destroys the engine before the database file is removed below, and it does
      // so with the timer stopped.
      CRKEngine5 engine;
      // The order counts: the database must exist before the fixture, the history table and the
      // settings can go into it, and the first failure skips the rest.
      if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 ||
          !testsupport::WriteCatalogFixture(engine.DB(), kFileHistBenchFiles, 1) ||
          engine.DB().Execute(plat::FromUtf8(kFileHistBenchTable).c_str()) != 0 ||
          !engine.Settings()->Attach(&engine.DB(), u"dbset")) {
        state.SkipWithError("cannot create the database");
        return;
      }
      engine.Catalog().Open();
      engine.SetWritableForTesting(true);
      // The user away: the writer takes the whole backlog in one batch.
      engine.SetApplicationUIIdleTime(60000);
      if (engine.OpenFileHistoryForTesting() != 10001u) {
        state.SkipWithError("cannot open the history");
        return;
      }
      CRKFileHistory& history = *engine.FileHistory();
      state.ResumeTiming();
      // The timed part covers both the appending and the wait for the writer's thread to empty the
      // buffer. Polling once a millisecond adds little to a run of this size.
      for (const CRKFileHistoryEvent& event : events)
        if (!history.AppendHistory(&event, false)) state.SkipWithError("append refused");
      while (history.Writer().PendingForTesting() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state.PauseTiming();
      // Closed in reverse order of opening, with the database last because the settings are
      // attached to it and the history table lives in it.
      history.Close();
      engine.Settings()->Close();
      engine.DB().Close();
    }
    std::filesystem::remove(FileHistBenchFolder().Posix(name));
    // Each iteration ends with the timer running, since the next one, like this one, begins by
    // pausing it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFileHistBenchEvents);
}

void BM_BareFileHistoryRows(benchmark::State& state) {
  // The rows are built once before the loop, so converting times and filling values is not part of
  // the bare side's figure.
  std::vector<std::vector<plat::sq::BareValue>> rows;
  rows.reserve(kFileHistBenchEvents);
  for (const CRKFileHistoryEvent& event : FileHistBenchEvents()) {
    const CRKFileHistoryEvent::SData& data = event.Data();
    // Nine values in the column order of the INSERT below; a change to that column list has to be
    // repeated in these indexes.
    std::vector<plat::sq::BareValue> row(9);
    row[0].number = data.oid;
    // A number's text: the column's affinity stores it as a real.
    row[1].isText = true;
    // std::to_string keeps six decimals of a day, under a tenth of a second, so events a minute
    // (about 0.000694 days) apart stay distinct.
    row[1].text = std::to_string(static_cast<DATE>(VXNLS::LocalDateTimeToUTC(data.ts)));
    row[2].number = data.type;
    row[3].number = 0;
    row[4].number = 0;
    row[5].number = 0;
    for (int column = 6; column < 9; ++column) row[column].isNull = true;
    rows.push_back(std::move(row));
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = FileHistBenchFolder().Posix("bare" + std::to_string(run++) + ".db");
    {
      plat::sq::BareRows bare;
      if (!bare.Open(path) || !bare.Execute(kFileHistBenchTable)) {
        state.SkipWithError("cannot create the table");
        return;
      }
      state.ResumeTiming();
      // Without an explicit transaction SQLite would commit every row on its own. The timer runs
      // from here past the COMMIT, so the cost of making the rows permanent is included.
      bare.Execute("BEGIN IMMEDIATE");
      if (!bare.Insert("INSERT INTO filehist (oid,ts,type,userid,oid2,flags,title,tdata,bdata) VALUES "
                       "(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
                       rows))
        state.SkipWithError("insert failed");
      bare.Execute("COMMIT");
      state.PauseTiming();
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFileHistBenchEvents);
}

}  // namespace

BENCHMARK(BM_FileHistoryWriter)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareFileHistoryRows)->Unit(benchmark::kMillisecond)->Iterations(2);
