#pragma once
// The task-bar button's progress and overlay icon of the program's
// windows (the shell's ITaskbarList3), over the desktop's launcher entry:
// each change of a window's progress is sent as the launcher-entry signal
// ("com.canonical.Unity.LauncherEntry": progress and progress-visible) on
// the session bus, when one exists; without a bus nothing is sent and the
// calls still keep the window's state. The desktop shows one entry for the
// program, so the window whose progress changed last is the one it shows.
// The overlay icon is kept but not sent: the launcher entry has no icon.
//
// Any thread may call; the object lives for the whole process.
//
// Error rule: E_INVALIDARG for an invalid window, else S_OK; a signal that
// cannot be sent is no failure of the call.
#include <string>
#include <vector>

#include "ui/Export.h"
#include "ui/WinUser.h"

typedef enum TBPFLAG {
  TBPF_NOPROGRESS = 0,
  TBPF_INDETERMINATE = 0x1,
  TBPF_NORMAL = 0x2,
  TBPF_ERROR = 0x4,
  TBPF_PAUSED = 0x8
} TBPFLAG;

class UIP_API ITaskbarList3 {
 public:
  // The value out of the total; a window without progress (or with an
  // indeterminate one) shows it as normal progress from now on.
  HRESULT SetProgressValue(HWND hwnd, ULONGLONG ullCompleted, ULONGLONG ullTotal);
  HRESULT SetProgressState(HWND hwnd, TBPFLAG tbpFlags);
  // The icon stays the caller's; null takes it off.
  HRESULT SetOverlayIcon(HWND hwnd, HICON hIcon, LPCWSTR pszDescription);
};

// The process's task bar.
UIP_API ITaskbarList3* GetTaskbarList3();

namespace plat::ui {
// A window's task-bar state as the calls left it; false for a window whose
// progress was never set (or that is gone).
struct TaskbarStateForTesting {
  TBPFLAG state = TBPF_NOPROGRESS;
  ULONGLONG completed = 0, total = 0;
  HICON overlay = nullptr;
};
UIP_API bool TaskbarStateOfWindowForTesting(HWND hwnd, TaskbarStateForTesting* state);

// The launcher-entry signals on the session bus at the address, as the
// desktop's launcher hears them (a listener of its own thread).
class UIP_API LauncherEntryListenerForTesting {
 public:
  struct Update {
    std::string appUri;
    double progress = -1;
    bool visible = false;
  };
  explicit LauncherEntryListenerForTesting(const std::string& address);
  ~LauncherEntryListenerForTesting();
  LauncherEntryListenerForTesting(const LauncherEntryListenerForTesting&) = delete;
  LauncherEntryListenerForTesting& operator=(const LauncherEntryListenerForTesting&) = delete;
  // Signals sent from now on are heard.
  bool Ready() const;
  std::vector<Update> Updates() const;

 private:
  // posix's listener of the same name.
  void* m_listener;
};
}  // namespace plat::ui
