// The filter worker running a chain of three filter sets (file name, file
// size, rating) over 100,000 and 1,000,000 files, from Start to its end
// message, against the same three CRKQuery::Run calls made directly on the
// bench's thread with the same narrowing between them (the *Direct
// anchors, at the worker's priority), in the same run. The worker's copies
// of the sets and the hand-over to its thread, which it keeps with its
// database connection from one run to the next, are what the ratio shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryRLI.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

struct FilterChainBenchCatalogue {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<CRKQuery> names, sizes, ratings;
  CBitVector scope;

  explicit FilterChainBenchCatalogue(UINT count) {
    engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"chain", count);
    if (!engine) {
      std::fprintf(stderr, "cannot make the catalogue\n");
      std::abort();
    }
    names = std::make_unique<CRKQuery>(engine->QueryManager());
    CRKQueryFileName::SParams name;
    name.Pattern = u"1";
    static_cast<CRKQueryFileName*>(names->GetQuery(CRKQueryBase::eQueryFileName))->SetParams(name);
    names->EnableQuery(CRKQueryBase::eQueryFileName, true);
    sizes = std::make_unique<CRKQuery>(engine->QueryManager());
    CRKQueryFileSize::SParams size;
    size.MinSize = 1000 + count / 4;
    size.MaxSize = 0;
    static_cast<CRKQueryFileSize*>(sizes->GetQuery(CRKQueryBase::eQueryFileSize))->SetParams(size);
    sizes->EnableQuery(CRKQueryBase::eQueryFileSize, true);
    ratings = std::make_unique<CRKQuery>(engine->QueryManager());
    // The fixture's files carry no rating: the unrated ones are all of them.
    CRKQueryRLI::SParams rating;
    rating.Items.emplace_back(CRKQueryRLI::eItemRatingNone, 0.0);
    static_cast<CRKQueryRLI*>(ratings->GetQuery(CRKQueryBase::eQueryRLI))->SetParams(rating);
    ratings->EnableQuery(CRKQueryBase::eQueryRLI, true);
    scope.Init(count + 1);
    for (UINT id = 1; id <= count; ++id) scope.Set(id);
  }
};

FilterChainBenchCatalogue& FilterChainBenchFor(UINT count) {
  static std::map<UINT, std::unique_ptr<FilterChainBenchCatalogue>> catalogues;
  auto& entry = catalogues[count];
  if (!entry) entry = std::make_unique<FilterChainBenchCatalogue>(count);
  return *entry;
}

bool g_filterChainBenchEnded = false;

LRESULT CALLBACK FilterChainBenchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndDelegateMsg)) {
    g_filterChainBenchEnded = true;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void BM_FilterChainWorker(benchmark::State& state) {
  FilterChainBenchCatalogue& c = FilterChainBenchFor(static_cast<UINT>(state.range(0)));
  HWND window = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &FilterChainBenchProc);
  CFilterContainerWndDelegate worker(c.engine.get());
  size_t matched = 0;
  for (auto _ : state) {
    g_filterChainBenchEnded = false;
    const ULONG run = worker.Start({c.names.get(), c.sizes.get(), c.ratings.get()}, nullptr, &c.scope, window);
    MSG msg;
    while (!g_filterChainBenchEnded && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    CRKQueryBase::CResultSet result;
    if (!worker.TakeResult(run, result)) state.SkipWithError("the chain failed");
    matched = result.CountMatches();
  }
  state.counters["matched"] = static_cast<double>(matched);
  DestroyWindow(window);
}

// The worker runs below normal priority, as the container starts it: the
// anchors run at the same, so that a busy machine slows both alike.
void FilterChainBenchAtWorkerPriority() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

void BM_FilterChainDirect(benchmark::State& state) {
  FilterChainBenchAtWorkerPriority();
  FilterChainBenchCatalogue& c = FilterChainBenchFor(static_cast<UINT>(state.range(0)));
  size_t matched = 0;
  for (auto _ : state) {
    CBitVector scope = c.scope;
    CRKQuery* sets[] = {c.names.get(), c.sizes.get(), c.ratings.get()};
    for (CRKQuery* set : sets) {
      // Computed afresh each time, as the worker's new copies are.
      set->ResetResults();
      if (!set->Run(nullptr, &scope)) state.SkipWithError("a set failed");
      if (set != sets[2]) {
        CBitVector matches;
        set->Result().GetMatches(matches);
        scope &= matches;
      }
    }
    matched = c.ratings->Result().CountMatches();
  }
  state.counters["matched"] = static_cast<double>(matched);
}

// As the direct anchor, on fresh copies of the sets as the worker takes them:
// what the copies cost, apart from the thread.
void BM_FilterChainDirectCopies(benchmark::State& state) {
  FilterChainBenchAtWorkerPriority();
  FilterChainBenchCatalogue& c = FilterChainBenchFor(static_cast<UINT>(state.range(0)));
  size_t matched = 0;
  for (auto _ : state) {
    CBitVector scope = c.scope;
    CRKQuery names(*c.names), sizes(*c.sizes), ratings(*c.ratings);
    CRKQuery* sets[] = {&names, &sizes, &ratings};
    for (CRKQuery* set : sets) {
      if (!set->Run(nullptr, &scope)) state.SkipWithError("a set failed");
      if (set != sets[2]) {
        CBitVector matches;
        set->Result().GetMatches(matches);
        scope &= matches;
      }
    }
    matched = ratings.Result().CountMatches();
  }
  state.counters["matched"] = static_cast<double>(matched);
}

}  // namespace

BENCHMARK(BM_FilterChainDirectCopies)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterChainDirect)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterChainWorker)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
