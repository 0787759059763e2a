#pragma once
// Starts the GUI of a benchmark program: on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another. False, with a line on stderr naming the
// program, when it does not start.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/Gui.h"
#include "ui/WinUser.h"

inline bool StartBenchGui(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (plat::ui::StartGui(std::vector<std::string>(argv, argv + argc))) return true;
  std::fprintf(stderr, "%s: the GUI does not start\n", argc > 0 ? argv[0] : "benchmark");
  return false;
}

// The toolkit shows a new window (exposes it) as it handles its events: a
// benchmark pumps the queue for a moment before it measures, as the bare
// anchors let Qt handle their events.
inline void BenchGuiLetTheWindowShow() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// Milliseconds since the start.
inline double BenchGuiMillisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// count names of the stem and a number, in a scattered order (so that
// sorting has work to do).
inline std::vector<std::u16string> BenchGuiNames(const char* stem, size_t count) {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < count; ++i) {
    const std::string name = stem + std::to_string(1000 + i * 7919 % 9000);
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}
