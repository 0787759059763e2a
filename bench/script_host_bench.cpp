// A script run through the script editor host against the same script run
// by the scripting engine alone, in the same run: the script reads Size of
// each of 100,000 catalogued files through Application and the Files
// enumerator of its execution context, and checks the sum (computed first
// through CRKEngine5::GetFile) by raising an error when it differs.
// The host runs it with RunFile in its editor window, with the object model
// attached and its idle callback pumping messages; the anchor is an engine
// without window given the same Application object. Goal: at most 1.2
// times the anchor. A whole-process program on the offscreen platform: it
// prints the best of three rounds and the ratio.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchGui.h"
#include "bench/BenchObjectLibrary.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "script/ScriptEngine.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kHostBenchRounds = 3;
constexpr UINT kHostBenchFiles = 100000;

ULONGLONG HostBenchSizes(CRKEngine5& engine) {
  ULONGLONG total = 0;
  for (UINT id = 1; id <= kHostBenchFiles; ++id) {
    CRKCatFile5 record;
    if (engine.GetFile(id, &record) == 10001u) total += record.Properties().Size;
  }
  return total;
}

// The anchor's engine hears the script's errors.
class HostBenchAnchorHost : public plat::script::IScriptHost {
 public:
  void OnError(const plat::script::ScriptErrorInfo&) override { failed = true; }
  bool failed = false;
};

bool HostBenchRunAlone(CApplication& object, const CString& script) {
  HostBenchAnchorHost host;
  plat::script::Engine engine(&host);
  IDispatch* dispatch = static_cast<IApplication*>(&object);
  engine.SetApplicationClass(dispatch);
  ITypeInfo* info = nullptr;
  if (SUCCEEDED(dispatch->GetTypeInfo(0, 1033, &info)) && info) {
    ITypeLib* library = nullptr;
    UINT index = 0;
    if (SUCCEEDED(info->GetContainingTypeLib(&library, &index)) && library) {
      engine.SetTypeLibrary(library);
      library->Release();
    }
    info->Release();
  }
  return engine.RunFile(script) == S_OK && !host.failed;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  if (!testsupport::StartOffscreenGui("script_host_bench") || !bench_tools::RegisterObjectLibrary(folder)) return 1;
  std::unique_ptr<CRKEngine5> engine =
      apptest::OpenFixtureCatalogue(&log, &files, folder, u"files", kHostBenchFiles, kHostBenchFiles / 100);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  app.LendEngineForTesting(engine.get());
  app.CreateApplicationObjectForTesting();
  CApplication* object = app.GetApplicationObject();
  const ULONGLONG expected = HostBenchSizes(*engine);
  {
    std::ofstream out(folder.Posix("sizes.bas"), std::ios::binary);
    out << "Sub Main\r\n  Dim f, total, count\r\n  total = 0\r\n  count = 0\r\n"
        << "  For Each f In Application.ExecutionContext.Files\r\n    total = total + f.Size\r\n    count = count + 1\r\n"
        << "  Next\r\n  If total <> " << expected << " Or count <> " << kHostBenchFiles
        << " Then Err.Raise 5\r\nEnd Sub\r\n";
  }
  const CString script(folder.Win(u"sizes.bas").c_str());

  CWnd frame;
  CRKCodeEditorWW host;
  if (!object || !frame.CreateEx(0, nullptr, u"bench", WS_POPUP, CRect(0, 0, 640, 480), nullptr, 0) ||
      !host.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &frame, 1)) {
    std::fprintf(stderr, "the host does not come up\n");
    return 1;
  }
  double bestHost = 1e300, bestAlone = 1e300;
  bool hostRan = true, aloneRan = true;
  for (int round = 0; round < kHostBenchRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    hostRan = host.RunFile(script) && hostRan;
    bestHost = std::min(bestHost, BenchGuiMillisSince(start));
    start = std::chrono::steady_clock::now();
    aloneRan = HostBenchRunAlone(*object, script) && aloneRan;
    bestAlone = std::min(bestAlone, BenchGuiMillisSince(start));
  }
  host.DestroyWindow();
  frame.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);

  printf("Size of %u catalogued files through Application.ExecutionContext.Files (sum %llu)\n", kHostBenchFiles,
         static_cast<unsigned long long>(expected));
  printf("  the script editor host's RunFile: %.2f ms\n", bestHost);
  printf("  anchor, the engine alone without window: %.2f ms\n", bestAlone);
  printf("  ratio host / anchor: %.2f (goal at most 1.2)\n", bestHost / bestAlone);
  if (!hostRan || !aloneRan) std::fprintf(stderr, "a run failed or summed another total\n");
  return hostRan && aloneRan ? 0 : 1;
}
