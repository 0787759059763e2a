#pragma once
// The one road to the GUI thread for automation members that touch
// windows. HTML-template scripts call the application's objects from their
// worker threads; a member that shows, reads or changes a window runs its
// window work through RKOnGuiThread, which from another thread sends it to
// a hidden window of the GUI thread and waits for the answer (as a call
// into another apartment waits), and on the GUI thread, or in a program
// without one, runs it in place. Members that only read or change engine
// data stay on the calling thread.
//
// The work's result comes back to the caller, and so does an exception it
// throws (rethrown on the calling thread, where the member's guard logs it).
// While the GUI thread waits without handling its messages, a worker's
// call waits too. Calls from other processes (com/LocalServer.h) take the
// same window: while the road is open, they run on the GUI thread from its
// message loop.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class CRKGuiThreadRoad {
 public:
  // On the GUI thread, once, before scripts run (start-up); false elsewhere.
  static bool Open();
  // On the GUI thread, at shutdown: later calls run in place.
  static void Close();
  // Whether work of the calling thread must take the road.
  static bool MustCross();
  // Sends the call to the GUI thread and returns once it ran there.
  static void Cross(const std::function<void()>& call);
};

template <typename Work>
std::invoke_result_t<Work&> RKOnGuiThread(Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  if (!CRKGuiThreadRoad::MustCross()) return work();
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    CRKGuiThreadRoad::Cross([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<Result> result;
    CRKGuiThreadRoad::Cross([&] {
      try {
        result.emplace(work());
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}
