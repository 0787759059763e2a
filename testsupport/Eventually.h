#pragma once
// Waits for what another thread or process is expected to bring about: an event,
// a row, a file, a state. The tests' one way to wait; they never wait for a fixed
// time. The limit only bounds a hang: it is long enough for a busy machine with two
// processors, so a condition that is merely slow to come never fails a test, and a
// caller that passes its own limit gives at least ten times the usual wait.
#include <algorithm>
#include <chrono>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kHangLimit{120};

// Polls the condition until it holds or the limit has passed; the answer is the
// condition's last one. Polls often at first and every 20 ms later on.
template <typename Condition>
bool Eventually(Condition&& condition, std::chrono::milliseconds limit = kHangLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds pause{1};
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(pause);  // paces the polling only: the answer is the condition's
    pause = std::min(pause * 2, std::chrono::milliseconds{20});
  }
  return true;
}

}  // namespace testsupport
