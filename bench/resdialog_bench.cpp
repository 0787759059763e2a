// Translating a dialog from its record: a headless window with 60 child
// windows whose texts are control keys ("#l_bench_<n>"), and a resource
// file whose dialog gives every key a text. BM_DialogTranslate runs the
// manager's DialogTranslate of that window (loading the record, reading
// each child's text, looking it up, binding the control and setting its
// text); the anchor (BM_SetWindowTextPlain) sets the same 60 translated
// texts with SetWindowTextW in a loop. Before each run the children get
// their keys back, outside the time measured. BM_DialogTranslateRatio
// measures both in the same iterations and reports their ratio
// (translation over the plain loop; the goal is at most 2).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace {

constexpr int kResDialogBenchControls = 60;

std::u16string ResDialogBenchKey(int i) {
  const std::string digits = std::to_string(i);
  return u"#l_bench_" + std::u16string(digits.begin(), digits.end());
}

testsupport::ResourceFile ResDialogBenchFile() {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  std::string dialog = "<dialog resid=\"VXRMDLG_BENCH\">" + testsupport::ResourceTexts("caption", file.languages, "Bench");
  for (int i = 0; i < kResDialogBenchControls; ++i)
    dialog += "<ctrl text=\"#l_bench_" + std::to_string(i) + "\">" +
              testsupport::ResourceTexts("c", file.languages, "Control text " + std::to_string(i)) + "</ctrl>";
  file.Set("dialog_table", dialog + "</dialog>");
  return file;
}

struct ResDialogBenchSetup {
  testsupport::TestFolder folder;
  VXResManager resources;
  HWND parent = testsupport::MakeTestWindow(0, 0, 400, 400);
  CWnd window;
  std::vector<HWND> children;
  std::vector<std::u16string> keys, texts;
  bool ready = false;

  ResDialogBenchSetup() {
    CString error;
    if (!parent || !resources.Load(ResDialogBenchFile().WriteTo(folder, "dialogs.xml").c_str(), error, false)) return;
    window.Attach(parent);
    for (int i = 0; i < kResDialogBenchControls; ++i) {
      HWND child = testsupport::MakeTestWindow(0, i * 5, 100, 5, parent, DefWindowProcW, WS_CHILD | WS_VISIBLE);
      if (!child) return;
      SetWindowLongPtrW(child, GWLP_ID, 1000 + i);
      children.push_back(child);
      keys.push_back(ResDialogBenchKey(i));
      const std::string text = "Control text " + std::to_string(i) + " (en-us)";
      texts.emplace_back(text.begin(), text.end());
    }
    ready = resources.Dialogs().count(u"VXRMDLG_BENCH") == 1;
  }
  void ResetKeys() {
    for (size_t i = 0; i < children.size(); ++i) SetWindowTextW(children[i], keys[i].c_str());
  }
  // The children that show their translated text.
  int Translated() const {
    int count = 0;
    for (size_t i = 0; i < children.size(); ++i) {
      char16_t text[64] = {};
      SendMessageW(children[i], WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
      count += texts[i] == text ? 1 : 0;
    }
    return count;
  }
};

ResDialogBenchSetup& ResDialogBenchShared() {
  static auto* setup = new ResDialogBenchSetup;  // lives for the process: the windows' thread outlives the benchmarks
  return *setup;
}

bool ResDialogBenchTranslate(ResDialogBenchSetup& setup) {
  VXRMDialogData data;
  return setup.resources.DialogTranslate(&setup.window, u"VXRMDLG_BENCH", data);
}

void ResDialogBenchPlain(ResDialogBenchSetup& setup) {
  for (size_t i = 0; i < setup.children.size(); ++i) SetWindowTextW(setup.children[i], setup.texts[i].c_str());
}

// Times one pass of the 60 children, each from the keys put back untimed.
template <class Pass>
void ResDialogBenchTimed(benchmark::State& state, Pass pass) {
  ResDialogBenchSetup& setup = ResDialogBenchShared();
  if (!setup.ready) return state.SkipWithError("the dialog did not load");
  for (auto _ : state) {
    state.PauseTiming();
    setup.ResetKeys();
    state.ResumeTiming();
    pass(setup);
  }
  state.SetItemsProcessed(state.iterations() * kResDialogBenchControls);
}

void BM_DialogTranslate(benchmark::State& state) {
  ResDialogBenchTimed(state, [](ResDialogBenchSetup& setup) { benchmark::DoNotOptimize(ResDialogBenchTranslate(setup)); });
}

void BM_SetWindowTextPlain(benchmark::State& state) { ResDialogBenchTimed(state, ResDialogBenchPlain); }

void BM_DialogTranslateRatio(benchmark::State& state) {
  ResDialogBenchSetup& setup = ResDialogBenchShared();
  if (!setup.ready) return state.SkipWithError("the dialog did not load");
  double translate = 0, anchor = 0;
  int translated = 0, plain = 0;
  for (auto _ : state) {
    setup.ResetKeys();
    translate += bench_tools::WallSeconds([&] { ResDialogBenchTranslate(setup); });
    translated = setup.Translated();
    setup.ResetKeys();
    anchor += bench_tools::WallSeconds([&] { ResDialogBenchPlain(setup); });
    plain = setup.Translated();
  }
  // Both must have set every text, or the comparison is void.
  if (translated != kResDialogBenchControls || plain != kResDialogBenchControls)
    state.SkipWithError("the translation and the plain loop disagree");
  const double n = static_cast<double>(state.iterations());
  state.counters["translate_us"] = translate * 1e6 / n;
  state.counters["anchor_us"] = anchor * 1e6 / n;
  state.counters["ratio"] = anchor > 0 ? translate / anchor : 0;
}

BENCHMARK(BM_SetWindowTextPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogTranslate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogTranslateRatio)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
