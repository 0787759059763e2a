#pragma once
// The GUI programs under xvfb-run wait through their thread's loop.
#include <chrono>

#include "ui/WinUser.h"

namespace uiqttest {

// Runs the loop until the condition holds; false after the limit, which only
// bounds a hang (a busy machine with two processors stays far inside it).
template <typename Condition>
bool GuiLoopUntil(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);  // wakes the loop to look again; it waits for events
  bool held = condition();
  MSG msg{};
  while (!held && std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    DispatchMessageW(&msg);
    held = condition();
  }
  KillTimer(nullptr, timer);
  return held;
}

}  // namespace uiqttest
