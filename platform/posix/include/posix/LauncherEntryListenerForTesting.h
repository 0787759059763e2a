#pragma once
// A listener of the launcher-entry signal on a test's own session bus, for
// the tests of the task bar's progress (posix/Gio.h).
#include <string>
#include <vector>

namespace posix {

// Hears every Update of com.canonical.Unity.LauncherEntry on the bus at the
// address, on a thread of its own, from the moment Ready answers true.
class LauncherEntryListenerForTesting {
 public:
  struct Update {
    std::string appUri;
    double progress = -1;  // -1: the signal had no "progress"
    bool visible = false;
  };
  explicit LauncherEntryListenerForTesting(const std::string& address);
  ~LauncherEntryListenerForTesting();
  LauncherEntryListenerForTesting(const LauncherEntryListenerForTesting&) = delete;
  LauncherEntryListenerForTesting& operator=(const LauncherEntryListenerForTesting&) = delete;
  // The bus has the listener's match rule: later signals are heard.
  bool Ready() const;
  // The updates heard so far, in order.
  std::vector<Update> Updates() const;
  struct State;

 private:
  State* m_state;
};

}  // namespace posix
