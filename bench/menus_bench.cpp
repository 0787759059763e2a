// Translating keys through a window's hot key manager: a main menu of 600
// items in twelve sub-menus, each item a command with a single key
// combination (letters and digits with seven modifier sets; Ctrl+Alt+Shift
// is left free so some messages match nothing), loaded from a generated
// resource file. BM_HotKeyManagerTranslate runs 10,000 key-down messages
// (random keys and key states, a fixed seed) through the manager loaded
// from that menu; the anchor (BM_AcceleratorTablePlain) runs the same
// messages through the window layer's TranslateAcceleratorW with the
// accelerator table the manager's menu gives (the same 600 accelerators).
// Both send their commands to the same headless window. BM_HotKeyManagerRatio
// measures both in the same iterations and reports their ratio (manager over
// table; the goal is at most 2).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "resources/VXRMHotKeyManager.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"

namespace {

constexpr int kMenusBenchItems = 600;
constexpr int kMenusBenchSubMenus = 12;
constexpr int kMenusBenchMessages = 10000;
const char* const kMenusBenchModifiers[] = {"", "Ctrl+", "Alt+", "Shift+", "Ctrl+Shift+", "Ctrl+Alt+", "Alt+Shift+"};
constexpr char kMenusBenchKeys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string MenusBenchCommandID(int i) { return "ID_BENCH_" + std::to_string(i); }

testsupport::ResourceFile MenusBenchFile() {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  std::string commands = "<base_id>32000</base_id><command_group>";
  std::string menus = "<menu resid=\"IDR_MAINFRAME\">";
  const int keyCount = static_cast<int>(sizeof kMenusBenchKeys - 1);
  for (int i = 0; i < kMenusBenchItems; ++i) {
    const std::string hotKey =
        std::string(kMenusBenchModifiers[(i / keyCount) % 7]) + kMenusBenchKeys[i % keyCount];
    commands += "<cmd resid=\"" + MenusBenchCommandID(i) + "\"><c xml:lang=\"x-default\" hotkey=\"" + hotKey +
                "\">Command &amp;" + std::to_string(i) + "</c></cmd>";
  }
  for (int m = 0; m < kMenusBenchSubMenus; ++m) {
    menus += "<menu resid=\"IDM_BENCH_" + std::to_string(m) + "\"><name><n xml:lang=\"x-default\">Menu " +
             std::to_string(m) + "</n></name>";
    for (int i = m; i < kMenusBenchItems; i += kMenusBenchSubMenus) menus += "<item>" + MenusBenchCommandID(i) + "</item>";
    menus += "</menu>";
  }
  file.Set("command_table", commands + "</command_group>");
  file.Set("menu_table", "<base_id>100</base_id>" + menus + "</menu>");
  return file;
}

struct MenusBenchSetup {
  testsupport::TestFolder folder;
  VXResManager resources;
  VXRMHotKeyManager manager{&resources};
  HACCEL table = nullptr;
  HWND target = testsupport::MakeTestWindow(0, 0, 100, 100);
  // The key states a message comes with: the seven modifier sets and Ctrl+Alt+Shift.
  BYTE states[8][256] = {};
  std::vector<MSG> messages;
  std::vector<int> stateOfMessage;
  bool ready = false;

  MenusBenchSetup() {
    const std::u16string path = MenusBenchFile().WriteTo(folder, "menus.xml");
    CString error;
    if (!resources.Load(path.c_str(), error, false) || resources.Menus().empty()) return;
    const LONG main = resources.Menus()[0]->ID();
    manager.LoadAccelFromMenu(main, false);
    table = resources.CreateAcceleratorTableFromMenu(main, false);
    const BYTE sets[8][3] = {{0, 0, 0},          {VK_CONTROL, 0, 0},       {VK_MENU, 0, 0},
                             {VK_SHIFT, 0, 0},   {VK_CONTROL, VK_SHIFT, 0}, {VK_CONTROL, VK_MENU, 0},
                             {VK_MENU, VK_SHIFT, 0}, {VK_CONTROL, VK_MENU, VK_SHIFT}};
    for (int s = 0; s < 8; ++s)
      for (BYTE vk : sets[s])
        if (vk) states[s][vk] = 0x80;
    std::mt19937 random(2026);
    for (int i = 0; i < kMenusBenchMessages; ++i) {
      const char key = kMenusBenchKeys[random() % (sizeof kMenusBenchKeys - 1)];
      messages.push_back(MSG{target, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {}});
      stateOfMessage.push_back(static_cast<int>(random() % 8));
    }
    ready = table && target && manager.KeyData().size() == static_cast<size_t>(kMenusBenchItems);
  }
};

MenusBenchSetup& MenusBenchShared() {
  static auto* setup = new MenusBenchSetup;  // lives for the process: the windows' thread outlives the benchmarks
  return *setup;
}

int MenusBenchManager(MenusBenchSetup& setup) {
  int hits = 0;
  for (size_t i = 0; i < setup.messages.size(); ++i) {
    SetKeyboardState(setup.states[setup.stateOfMessage[i]]);
    hits += setup.manager.TranslateAcceleratorW(setup.target, &setup.messages[i], false, false, nullptr) ? 1 : 0;
  }
  return hits;
}

int MenusBenchTable(MenusBenchSetup& setup) {
  int hits = 0;
  for (size_t i = 0; i < setup.messages.size(); ++i) {
    SetKeyboardState(setup.states[setup.stateOfMessage[i]]);
    hits += ::TranslateAcceleratorW(setup.target, setup.table, &setup.messages[i]) ? 1 : 0;
  }
  return hits;
}

void BM_HotKeyManagerTranslate(benchmark::State& state) {
  MenusBenchSetup& setup = MenusBenchShared();
  if (!setup.ready) return state.SkipWithError("the menu did not load");
  for (auto _ : state) benchmark::DoNotOptimize(MenusBenchManager(setup));
  state.SetItemsProcessed(state.iterations() * kMenusBenchMessages);
}

void BM_AcceleratorTablePlain(benchmark::State& state) {
  MenusBenchSetup& setup = MenusBenchShared();
  if (!setup.ready) return state.SkipWithError("the menu did not load");
  for (auto _ : state) benchmark::DoNotOptimize(MenusBenchTable(setup));
  state.SetItemsProcessed(state.iterations() * kMenusBenchMessages);
}

void BM_HotKeyManagerRatio(benchmark::State& state) {
  MenusBenchSetup& setup = MenusBenchShared();
  if (!setup.ready) return state.SkipWithError("the menu did not load");
  double manager = 0, anchor = 0;
  int managerHits = 0, tableHits = 0;
  for (auto _ : state) {
    manager += bench_tools::WallSeconds([&] { managerHits = MenusBenchManager(setup); });
    anchor += bench_tools::WallSeconds([&] { tableHits = MenusBenchTable(setup); });
  }
  // Both must have fired the same commands, or the comparison is void.
  if (managerHits != tableHits) state.SkipWithError("the manager and the table disagree");
  const double n = static_cast<double>(state.iterations());
  state.counters["manager_ms"] = manager * 1000 / n;
  state.counters["anchor_ms"] = anchor * 1000 / n;
  state.counters["hits"] = managerHits;
  state.counters["ratio"] = anchor > 0 ? manager / anchor : 0;
}

BENCHMARK(BM_AcceleratorTablePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotKeyManagerTranslate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotKeyManagerRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
