// The localised dialog base on Qt's offscreen platform against the same
// dialog without localisation in the same run: a dialog of 60 statics made
// from its template (the build's resource file locdialog_bench.dlg, whose
// texts are control keys), shown, its events handled, and destroyed, once
// as a VXRMDialog that translates itself from its record of 60 texts, takes
// its marks and sets up its tip window, and once as the toolkit's resizable
// dialog it derives from (goal: at most 1.5 times the plain time). The
// median of ORVIDA_LOCDIALOG_BENCH_ROUNDS rounds (200 by default) of each.
// A whole-process program: it prints its measures and the ratio.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "resources/VXRMDialog.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "ui/Gui.h"
#include "ui/XTPDialog.h"

namespace {

using LocDialogBenchClock = std::chrono::steady_clock;
constexpr UINT kLocDialogBenchTemplate = 100;
constexpr int kLocDialogBenchControls = 60;

testsupport::ResourceFile LocDialogBenchFile() {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  std::string dialog =
      "<dialog resid=\"VXRMDLG_BENCH\">" + testsupport::ResourceTexts("caption", file.languages, "Bench");
  for (int i = 0; i < kLocDialogBenchControls; ++i)
    dialog += "<ctrl text=\"#l_bench_" + std::to_string(i) + "\"" + (i % 10 == 0 ? " style=\"bold\"" : "") + ">" +
              testsupport::ResourceTexts("c", file.languages, "Control text " + std::to_string(i)) + "</ctrl>";
  file.Set("dialog_table", dialog + "</dialog>");
  return file;
}

void LocDialogBenchPump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The median time of opening, showing and closing the dialog the maker gives.
double LocDialogBenchMicros(int rounds, const std::function<bool(CDialog*&)>& open) {
  std::vector<double> micros;
  for (int round = 0; round < rounds; ++round) {
    const auto start = LocDialogBenchClock::now();
    CDialog* dialog = nullptr;
    if (!open(dialog)) return -1;
    LocDialogBenchPump();
    dialog->DestroyWindow();
    LocDialogBenchPump();
    delete dialog;
    micros.push_back(std::chrono::duration<double, std::micro>(LocDialogBenchClock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  return micros[micros.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* roundsText = getenv("ORVIDA_LOCDIALOG_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText ? atoi(roundsText) : 200);
  int status = 0;
  {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    if (!manager.Load(LocDialogBenchFile().WriteTo(folder, "dialogs.xml").c_str(), error, false)) {
      std::fprintf(stderr, "locdialog_bench: the resource file does not load\n");
      status = 1;
    } else {
      const auto plain = [](CDialog*& dialog) {
        dialog = new CXTPDialogBase<CXTPResizeDialog>(kLocDialogBenchTemplate);
        return dialog->Create(kLocDialogBenchTemplate) != FALSE;
      };
      const auto localised = [&](CDialog*& dialog) {
        dialog = new VXRMDialog(kLocDialogBenchTemplate, &manager, u"VXRMDLG_BENCH");
        if (!dialog->Create(kLocDialogBenchTemplate)) return false;
        // The translation must have run, or the comparison is void.
        char16_t text[64] = {};
        GetDlgItemTextW(dialog->m_hWnd, 1000 + kLocDialogBenchControls - 1, text, 64);
        return std::u16string(text).rfind(u"Control text ", 0) == 0;
      };
      // One round of each first: fonts, classes and Qt's own caches warm up.
      LocDialogBenchMicros(1, plain);
      LocDialogBenchMicros(1, localised);
      const double bare = LocDialogBenchMicros(rounds, plain);
      const double ours = LocDialogBenchMicros(rounds, localised);
      if (bare <= 0 || ours <= 0) {
        std::fprintf(stderr, "locdialog_bench: a dialog did not open or was not translated\n");
        status = 1;
      } else {
        std::printf("a dialog of 60 controls opened and closed, median of %d: %.0f us localised from its record, "
                    "%.0f us as the plain resizable dialog: %.2fx the plain time (goal: at most 1.5)\n",
                    rounds, ours, bare, ours / bare);
      }
    }
  }
  plat::ui::StopGui();
  return status;
}
