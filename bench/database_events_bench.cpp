// The database's events as a scan raises them: 10,000 new files (100
// folders of 100) scanned into a new database shown in the main frame on
// the offscreen platform, timed from the start of the scan until the last of
// its engine events has gone through the database view's listener and the
// main frame, once with the database script loaded and one in-process sink
// advised on the application's Database object (every FileAdded and
// FolderAdded fired with its argument object), and once, as the anchor in
// the same run, with no database script loaded (the same road, no event
// fired). Goal: the events add at most 20% to the scan. After a warm-up
// round, rounds alternate the two (each round in the other order); the
// fastest of each counts. ORVIDA_DBEVENTS_BENCH_FILES sets the count.
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/BenchPlugInConfig.h"
#include "bench/BenchRounds.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "com/Connect.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/events/AppEventsTestSupport.h"

namespace {

constexpr int kDbEventsBenchRounds = 3;
// A group no engine component raises: the last event of a round.
constexpr UINT kDbEventsBenchSentinel = 7777;

// A manager of the bench's own formats, apart from the process's one.
class DbEventsBenchPlugIns : public VXPlugInManager {
 public:
  DbEventsBenchPlugIns() = default;
};

// Counts the events it hears and asks each argument object one thing.
class DbEventsBenchSink final : public IDispatch {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == DIID__IDatabaseEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return IDispatch::QueryInterface(riid, ppv);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    ++heard;
    if (params && params->cArgs > 0 && params->rgvarg[params->cArgs - 1].vt == VT_DISPATCH &&
        params->rgvarg[params->cArgs - 1].pdispVal) {
      UINT count = 0;
      params->rgvarg[params->cArgs - 1].pdispVal->GetTypeInfoCount(&count);
    }
    return S_OK;
  }
  size_t heard = 0;
};

void DbEventsBenchTree(const testsupport::TestFolder& folder, int files) {
  std::string bytes(2048, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  for (int written = 0; written < files; ++written) {
    const std::string dir = folder.Posix("tree/f" + std::to_string(written / 100));
    if (written % 100 == 0) std::filesystem::create_directories(dir);
    std::ofstream(dir + "/img" + std::to_string(written % 100) + ".jpg", std::ios::binary) << bytes;
  }
}

struct DbEventsBench {
  DbEventsBench() {
    benchplugins::WriteJpegPlugInConfig(framed.folder);
    ready = framed.ready && manager.Startup(&log, CString(framed.folder.Win(u"plugins").c_str()), nullptr);
    engine = std::make_unique<CRKEngine5>(&log, &manager, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(framed.folder.Win(u"cache").c_str()));
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(framed.folder.Win(u"no-tool\\exiftool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    App().LendEngineForTesting(engine.get());
    App().CreateDatabaseObjectForTesting();
    App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefDatabaseScript)->SetBool(true);
    sink = new DbEventsBenchSink;
    sink->AddRef();
    _com_ptr_t<IConnectionPointContainer> container;
    void* asked = nullptr;
    CDatabase* database = App().GetDatabaseObject();
    ready = ready && database && SUCCEEDED(database->QueryInterface(IID_IConnectionPointContainer, &asked));
    if (ready) container.Attach(static_cast<IConnectionPointContainer*>(asked));
    ready = ready && SUCCEEDED(container->FindConnectionPoint(DIID__IDatabaseEvents, &point)) &&
            SUCCEEDED(point->Advise(static_cast<IDispatch*>(sink), &cookie));
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eDatabaseView, [this](const SAppEvent& e) {
      if (e.m_nType == eAppEventEngine && e.m_pEvent && e.m_pEvent->Major() == kDbEventsBenchSentinel) done = true;
    });
  }
  ~DbEventsBench() {
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eDatabaseView, nullptr);
    framed.frame.CloseDatabase(false);
    App().SetDBScriptForTesting(nullptr);
    if (point) point->Unadvise(cookie);
    sink->Release();
    framed.frame.DestroyWindow();
    App().LendEngineForTesting(nullptr);
  }
  COrvidaApp& App() { return framed.program.App(); }

  // One scan into a new database: the milliseconds until its last event was handled; -1 on failure.
  double Round(int round, bool script) {
    framed.frame.CloseDatabase(false);
    const CString path(framed.folder.Win(u"round" + std::u16string(1, char16_t(u'a' + round)) +
                                         (script ? u"s" : u"n") + u".rkd5").c_str());
    if (engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return -1;
    engine->Close(nullptr, 0);
    App().SetDBScriptForTesting(script ? static_cast<IDispatch*>(sink) : nullptr);
    if (!framed.frame.LoadDatabase(path, false, false, false)) return -1;
    BenchGuiLetTheWindowShow();
    done = false;
    const size_t before = sink->heard;
    const double ms = bench_tools::TimeMs([&] {
      engine->ScanFolders({CString(framed.folder.Win(u"tree").c_str())}, true, nullptr, nullptr, nullptr, 0);
      engine->EQAdd(kDbEventsBenchSentinel, 1, 0, 0, nullptr, nullptr, 0);
      while (!done) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        DispatchMessageW(&msg);
      }
    });
    heard = sink->heard - before;
    return ms;
  }

  CTZLLogfile log;
  VXFileSystem fs;
  appevents::Framed framed;
  DbEventsBenchPlugIns manager;
  std::unique_ptr<CRKEngine5> engine;
  DbEventsBenchSink* sink = nullptr;
  _com_ptr_t<IConnectionPoint> point;
  DWORD cookie = 0;
  bool done = false;
  size_t heard = 0;
  bool ready = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* count = std::getenv("ORVIDA_DBEVENTS_BENCH_FILES");
  const int files = count && std::atoi(count) > 0 ? std::atoi(count) : 10000;
  DbEventsBench bench;
  if (!bench.ready) {
    std::fprintf(stderr, "database_events_bench: the frame or the engine did not start\n");
    return 1;
  }
  DbEventsBenchTree(bench.framed.folder, files);
  double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  size_t heard = 0;
  // Round 0 warms up and is not counted (the first scan of a run is faster
  // than every later one, whichever comes first); the order alternates.
  for (int round = 0; round <= kDbEventsBenchRounds; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      const int script = (round + turn) % 2;
      const double ms = bench.Round(round, script == 1);
      if (ms < 0) {
        std::fprintf(stderr, "database_events_bench: round %d could not open its database\n", round);
        return 1;
      }
      if (round > 0) best[script] = std::min(best[script], ms);
      if (script == 1) heard = bench.heard;
      std::printf("round %d, %s: %.1f ms%s\n", round, script ? "script and sink" : "no script", ms,
                  round == 0 ? " (warm-up)" : "");
    }
  std::printf("scan of %d new files with one sink: %.1f ms (%zu events heard); without a database script "
              "(anchor): %.1f ms; ratio %.2f (goal at most 1.20)\n",
              files, best[1], heard, best[0], best[1] / best[0]);
  return 0;
}
