// The scripts panel made over a user's folder of 2,000 scripts in 50
// categories (a sub-folder each): the library loaded, the tree built with
// its items' records, the user root opened and the panel shown and painted,
// in the program's main frame on the offscreen platform; against, in the
// same run, a bare visible QTreeWidget of the same size filled with the
// same roots, categories and names, the user root opened and repainted
// (ui/QtGuiAnchor.h). Goal: at most 3 times the anchor. The panel's own
// part, the tree built again from the loaded library to its paint, is
// reported beside it (the library's load is script_library_bench's), and
// the floor under any load: the user folder walked and its descriptor files
// read by a bare loop. Best of three rounds each, alternating.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "src/app/scripting/RKScriptManagerWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "ui/QtGuiAnchor.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPanelBenchRounds = 3, kPanelBenchScripts = 2000, kPanelBenchCategories = 50;
constexpr int kPanelBenchWidth = 300, kPanelBenchHeight = 600;

std::string PanelBenchCategory(int i) { return "Category " + std::to_string(i % kPanelBenchCategories); }

struct PanelBench {
  PanelBench()
      : framed(appevents::String("VXR_PANEL_SCRIPTS_TREE_SYSROOT", "System Scripts") +
               appevents::String("VXR_PANEL_SCRIPTS_TREE_USERROOT", "User Scripts")) {
    ready = framed.ready;
    if (!ready) return;
    framed.program.App().SetLanguageForTesting(u"en");
    framed.program.App()
        .GetAppSettings()
        ->VXPGetProperty(CAppSettings::ePrefScriptsFolder)
        ->SetString(CString(framed.folder.Win(u"scripts").c_str()));
    for (int i = 0; i < kPanelBenchScripts; ++i) Write(i);
    framed.frame.ShowWindow(SW_SHOW);
    BenchGuiLetTheWindowShow();
  }
  ~PanelBench() {
    panel.reset();
    framed.frame.DestroyWindow();
  }
  void Write(int i) {
    const std::string folder = framed.folder.Posix("scripts/user/" + PanelBenchCategory(i));
    std::filesystem::create_directories(folder);
    const std::string base = folder + "/Script " + std::to_string(i);
    std::ofstream(base + ".baix", std::ios::binary)
        << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<orvida_script version=\"1.0\">\n\t<name>Script "
        << i << "</name>\n\t<description>Does the work of script " << i << "</description>\n\t<category>"
        << PanelBenchCategory(i) << "</category>\n</orvida_script>\n";
    std::ofstream(base + ".bas", std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
  }
  // A new panel each round, from the library's load to its first paint.
  double Round() {
    panel.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return bench_tools::TimeMs([&] {
      panel = std::make_unique<CRKScriptManagerWnd>();
      panel->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kPanelBenchWidth, kPanelBenchHeight),
                      &framed.frame, 1000);
      panel->UpdateWindow();
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
  }

  // The tree alone built again from the loaded library, to its paint.
  double Rebuild() {
    MSG msg;
    return bench_tools::TimeMs([&] {
      panel->LoadScripts(nullptr);
      panel->UpdateWindow();
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
  }

  appevents::Framed framed;
  std::unique_ptr<CRKScriptManagerWnd> panel;
  bool ready = false;
};

// The same tree for the anchor: the two roots, the categories under the
// user root in the order the panel shows them, each script under its own.
void PanelBenchAnchorTree(std::vector<std::u16string>& names, std::vector<int>& parents, std::vector<int>& expanded) {
  names = {u"System Scripts", u"User Scripts"};
  parents = {-1, -1};
  std::vector<std::string> categories;
  for (int c = 0; c < kPanelBenchCategories; ++c) categories.push_back(PanelBenchCategory(c));
  std::sort(categories.begin(), categories.end());
  for (const std::string& category : categories) {
    const int folder = static_cast<int>(names.size());
    names.push_back(plat::FromUtf8(category));
    parents.push_back(1);
    std::vector<std::string> scripts;
    for (int i = 0; i < kPanelBenchScripts; ++i)
      if (PanelBenchCategory(i) == category) scripts.push_back("Script " + std::to_string(i));
    std::sort(scripts.begin(), scripts.end());
    for (const std::string& script : scripts) {
      names.push_back(plat::FromUtf8(script));
      parents.push_back(folder);
    }
  }
  expanded = {1};
}

// The floor any load of the library stands on: the user folder walked and
// every descriptor's bytes read, nothing parsed, by a bare loop.
double PanelBenchReadDescriptors(const std::string& root) {
  size_t bytes = 0;
  const double ms = bench_tools::TimeMs([&] {
    std::string text;
    for (const auto& category : std::filesystem::directory_iterator(root))
      for (const auto& entry : std::filesystem::directory_iterator(category.path())) {
        if (entry.path().extension() != ".baix") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes += text.size();
      }
  });
  return bytes ? ms : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  PanelBench bench;
  if (!bench.ready) {
    std::fprintf(stderr, "scripts_panel_bench: the program's frame did not come up\n");
    return 1;
  }
  std::vector<std::u16string> names;
  std::vector<int> parents, expanded;
  PanelBenchAnchorTree(names, parents, expanded);
  double ours = std::numeric_limits<double>::max(), anchor = std::numeric_limits<double>::max();
  double rebuilt = std::numeric_limits<double>::max(), read = std::numeric_limits<double>::max();
  const std::string userRoot = bench.framed.folder.Posix("scripts/user");
  for (int round = 0; round < kPanelBenchRounds; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        read = std::min(read, PanelBenchReadDescriptors(userRoot));
        ours = std::min(ours, bench.Round());
        rebuilt = std::min(rebuilt, bench.Rebuild());
      } else {
        anchor = std::min(anchor, plat::ui::AnchorTreeWidgetFillAndUpdate(names, parents, expanded, {},
                                                                           kPanelBenchWidth, kPanelBenchHeight)
                                      .fillMillis);
      }
    }
  // Both roots, the 50 folders and every script.
  const size_t items = bench.panel ? bench.panel->GetItems().size() : 0;
  const bool whole = items == names.size() + 2;  // and the application and database entries
  std::printf("%d scripts in %d categories (%zu tree items) in a %dx%d panel\n", kPanelBenchScripts,
              kPanelBenchCategories, items, kPanelBenchWidth, kPanelBenchHeight);
  std::printf("  the scripts panel, loaded and shown: %.1f ms\n", ours);
  std::printf("  the tree alone built again from the loaded library: %.1f ms\n", rebuilt);
  std::printf("  anchor, a bare QTreeWidget filled with the same items: %.1f ms\n", anchor);
  std::printf("  the descriptor files alone walked and read by a bare loop: %.1f ms (%.1f times the anchor)\n", read,
              read / anchor);
  std::printf("  ratio ours / anchor: %.2f (goal at most 3); the tree alone: %.2f; ours / (files read + anchor): %.2f\n",
              ours / anchor, rebuilt / anchor, ours / (read + anchor));
  if (!whole) std::fprintf(stderr, "scripts_panel_bench: the panel holds %zu items, not %zu\n", items, names.size() + 2);
  return whole ? 0 : 1;
}
