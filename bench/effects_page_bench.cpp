// The export sheet's effects page over a 24-megapixel photograph-like JPEG
// the benchmark writes and catalogues: a slider drag of 100 steps on the
// vignette's amount, then the preview rendered once the page's quiet
// interval has passed. Measured: the preview's render (the timer message
// that applies the queue to the scaled sample and paints the preview), with
// the whole time from the last step to the shown preview as the counter
// latency_ms (the quiet interval and the timer's period included by
// design). Against the same effect queue applied by a bare loop to a copy
// of the same scaled sample in the same run (EffectsPageBareQueueApply),
// and by the same loop with the page's quiet interval between its passes
// (EffectsPageBareQueueApplyAfterPause: the page's render never runs hot,
// so this is the like-for-like anchor); goal: within 1.3 times the anchor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppBenchCatalogue.h"
#include "BenchGui.h"
#include "JpegBenchFiles.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/PPImpExpImageExportEffects.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/VXPIPEffectControl.h"
#include "src/app/importexport/VXPIPEffectControlWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxPropSheet.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"

namespace {

constexpr int kEffectsBenchSteps = 100;

struct EffectsBenchDesk {
  testsupport::TestFolder dir;
  COrvidaApp app;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<CRKIEManager> manager;
  std::vector<UINT> ids;
  // What the page rendered last: its sample and queue, for the anchor.
  VXPIP sample;
  VXPIPEffectQueue queue;
  double scaleX = 1, scaleY = 1;
  bool ready = false;
};

const jpegbench::Files& TheEffectsBenchFiles() {
  static const jpegbench::Files files = jpegbench::MakeJpegs("orvida-effects-bench", 6000, 4000, 1);
  return files;
}

EffectsBenchDesk& TheEffectsBenchDesk() {
  static EffectsBenchDesk desk;
  static const bool made = [] {
    const jpegbench::Files& files = TheEffectsBenchFiles();
    if (files.files.empty()) return false;
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CString error;
    CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false);
    if (!VXSettingsStore::Instance()->Open(desk.dir.Win(u"settings.vxs").c_str(), true, u"settings", true))
      return false;
    desk.engine =
        appbench::Engine(&desk.log, &desk.fs, nullptr, testsupport::OwnProgramFolder(), desk.dir.Posix("engine"));
    const CString database(desk.dir.Win(u"effects.rkd5").c_str());
    if (desk.engine->Create(database, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
    desk.engine->Close(nullptr, 0);
    if (desk.engine->Open(database, nullptr, 0, false, true, false) != 10001u) return false;
    const CString path(plat::ToWindowsPath(files.files.front()).value_or(u"").c_str());
    desk.engine->ScanFolders(
        std::vector<CString>{CString(plat::ToWindowsPath(files.folder + "/").value_or(u"").c_str())}, true,
        nullptr, nullptr, nullptr, 0);
    desk.engine->ScanFiles(std::vector<CString>{path}, false);
    desk.ids.push_back(desk.engine->GetFile(path, 0));
    if (!desk.ids.back()) return false;
    desk.app.LendEngineForTesting(desk.engine.get());
    desk.manager = std::make_unique<CRKIEManager>();
    desk.manager->Load();
    CRKIEImageExport::SMyPreset preset;
    preset.strModule = CRKIEImageExport::kModuleId;
    preset.strName = u"Effects";
    // The original itself is the sample: no cached picture stands in.
    preset.options.Flags = CRKBatchProcessor::SData::KeepName;
    return desk.manager->StorePreset(preset);
  }();
  desk.ready = made;
  return desk;
}

CVXPIPEffectControl* EffectsBenchAmount(CPPImpExpImageExportEffects& page) {
  for (const auto& group : page.GetEffectWnd()->GetGroups())
    if (group->pEffect->ID() == VXPIPEffect::eVignette)
      for (CVXPIPEffectControl* row : group->rows)
        if (row->GetParameter()->Template()->Properties().Name == u"imageffects.vignetter.amount") return row;
  return nullptr;
}

double EffectsBenchMillis(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Handles messages until the page has rendered once more; the time the
// message that rendered took, and when it was done.
bool EffectsBenchAwaitRender(CPPImpExpImageExportEffects& page, int before, double& renderMs,
                             std::chrono::steady_clock::time_point& shown) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    const auto start = std::chrono::steady_clock::now();
    ::DispatchMessageW(&msg);
    if (page.RenderCountForTesting() == before) continue;
    shown = std::chrono::steady_clock::now();
    renderMs = EffectsBenchMillis(start, shown);
    return true;
  }
  return false;
}

void EffectsPageDragVignetteAmount(benchmark::State& state) {
  EffectsBenchDesk& desk = TheEffectsBenchDesk();
  if (!desk.ready) {
    state.SkipWithError("the catalogue or the preset could not be made");
    return;
  }
  CPPImpExpImageExportPSheet sheet(desk.manager.get(), nullptr, &desk.ids, nullptr);
  double latency = 0;
  int rounds = 0;
  testsupport::ModalScript script;
  script.step = [&] {
    if (!sheet.GetSafeHwnd() || !sheet.GetExportPage(CPPImpExpImageExportPSheet::ePagePresets)->GetSafeHwnd())
      return false;
    sheet.SetActivePage(CPPImpExpImageExportPSheet::ePageEffects);
    auto* page = static_cast<CPPImpExpImageExportEffects*>(sheet.GetExportPage(CPPImpExpImageExportPSheet::ePageEffects));
    double ms = 0;
    std::chrono::steady_clock::time_point shown;
    if (!EffectsBenchAwaitRender(*page, 0, ms, shown) || !page->GetSourceImage().HasImage()) {
      state.SkipWithError("the sample did not load");
    } else {
      ::SendMessageW(page->GetEffectWnd()->GetGroups()[1]->pHeader->GetCheckBox(), BM_CLICK, 0, 0);
      CSliderCtrl& slider = *EffectsBenchAmount(*page)->GetSlider();
      for (auto _ : state) {
        // Up and back: a drag of 100 steps that ends where it began.
        for (int i = 0; i < kEffectsBenchSteps; ++i) {
          const WPARAM key = i < kEffectsBenchSteps / 2 ? VK_RIGHT : VK_LEFT;
          ::SendMessageW(slider, WM_KEYDOWN, key, 0);
          ::SendMessageW(slider, WM_KEYUP, key, 0);
        }
        const auto lastStep = std::chrono::steady_clock::now();
        if (!EffectsBenchAwaitRender(*page, page->RenderCountForTesting(), ms, shown)) {
          state.SkipWithError("the preview did not render");
          break;
        }
        state.SetIterationTime(ms / 1000.0);
        latency += EffectsBenchMillis(lastStep, shown);
        ++rounds;
      }
      desk.sample.Copy(page->GetSourceImage());
      desk.queue = *page->GetEffectQueue();
      desk.scaleX = page->GetScaleX();
      desk.scaleY = page->GetScaleY();
    }
    sheet.PostMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    return true;
  };
  script.Start();
  sheet.DoModal();
  script.DestroyWindow();
  if (rounds) state.counters["latency_ms"] = latency / rounds;
}

// With pause, each pass comes after the page's quiet interval without work
// (untimed), as the page's render always does: what the work costs once the
// caches have gone cold between two renders.
void EffectsPageBareQueueApplyPasses(benchmark::State& state, bool pause) {
  EffectsBenchDesk& desk = TheEffectsBenchDesk();
  if (!desk.sample.HasImage()) {
    state.SkipWithError("the page's sample is not there");
    return;
  }
  for (auto _ : state) {
    if (pause) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      state.ResumeTiming();
    }
    VXPIP image;
    image.Copy(desk.sample);
    desk.queue.SetScale(desk.scaleX, desk.scaleY);
    desk.queue.Apply(&image);
    benchmark::DoNotOptimize(image.Width());
  }
}

void EffectsPageBareQueueApply(benchmark::State& state) { EffectsPageBareQueueApplyPasses(state, false); }
void EffectsPageBareQueueApplyAfterPause(benchmark::State& state) { EffectsPageBareQueueApplyPasses(state, true); }

BENCHMARK(EffectsPageDragVignetteAmount)->Iterations(10)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(EffectsPageBareQueueApply)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EffectsPageBareQueueApplyAfterPause)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The sheet needs the GUI, started before any other thread.
int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheEffectsBenchDesk();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  EffectsBenchDesk& desk = TheEffectsBenchDesk();
  desk.manager.reset();
  desk.app.LendEngineForTesting(nullptr);
  if (desk.engine) desk.engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  return 0;
}
