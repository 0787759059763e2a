// The task-bar progress over the launcher-entry signal (ui/Taskbar.h).
#include "ui/Taskbar.h"

#include <map>
#include <mutex>
#include <string>

#include "posix/Gio.h"
#include "posix/LauncherEntryListenerForTesting.h"

namespace {

// The desktop file the launcher knows the program by.
constexpr const char* kTaskbarAppUri = "application://orvida5.desktop";

struct TaskbarWindow {
  TBPFLAG state = TBPF_NOPROGRESS;
  ULONGLONG completed = 0, total = 0;
  HICON overlay = nullptr;
  // What was sent last, so that a call that changes nothing sends nothing.
  double sentProgress = -1;
  bool sentVisible = false;
};

struct TaskbarWindows {
  std::mutex lock;
  std::map<HWND, TaskbarWindow> windows;
};

TaskbarWindows& TaskbarState() {
  static TaskbarWindows* state = new TaskbarWindows;
  return *state;
}

// Sends what the window shows now when it differs from what was sent;
// called with the lock held, so that the signals leave in the calls' order.
void TaskbarSend(TaskbarWindow& window) {
  const bool visible = window.state != TBPF_NOPROGRESS;
  double progress = 0;
  if (window.state != TBPF_INDETERMINATE && window.total > 0)
    progress = window.completed >= window.total ? 1.0
                                                : static_cast<double>(window.completed) / static_cast<double>(window.total);
  if (visible == window.sentVisible && progress == window.sentProgress) return;
  std::string error;
  if (!posix::SendLauncherEntryProgress(kTaskbarAppUri, progress, visible, error)) return;
  window.sentVisible = visible;
  window.sentProgress = progress;
}

template <typename Change>
HRESULT TaskbarChange(HWND hwnd, Change change) {
  if (!IsWindow(hwnd)) return E_INVALIDARG;
  TaskbarWindows& all = TaskbarState();
  std::lock_guard<std::mutex> guard(all.lock);
  // Handles of windows that are gone may come back for new windows.
  for (auto it = all.windows.begin(); it != all.windows.end();)
    it = IsWindow(it->first) ? std::next(it) : all.windows.erase(it);
  TaskbarWindow& window = all.windows[hwnd];
  change(window);
  TaskbarSend(window);
  return S_OK;
}

}  // namespace

HRESULT ITaskbarList3::SetProgressValue(HWND hwnd, ULONGLONG ullCompleted, ULONGLONG ullTotal) {
  return TaskbarChange(hwnd, [&](TaskbarWindow& w) {
    w.completed = ullCompleted;
    w.total = ullTotal;
    if (w.state == TBPF_NOPROGRESS || w.state == TBPF_INDETERMINATE) w.state = TBPF_NORMAL;
  });
}

HRESULT ITaskbarList3::SetProgressState(HWND hwnd, TBPFLAG tbpFlags) {
  return TaskbarChange(hwnd, [&](TaskbarWindow& w) { w.state = tbpFlags; });
}

HRESULT ITaskbarList3::SetOverlayIcon(HWND hwnd, HICON hIcon, LPCWSTR) {
  return TaskbarChange(hwnd, [&](TaskbarWindow& w) { w.overlay = hIcon; });
}

ITaskbarList3* GetTaskbarList3() {
  static ITaskbarList3 taskbar;
  return &taskbar;
}

namespace plat::ui {

bool TaskbarStateOfWindowForTesting(HWND hwnd, TaskbarStateForTesting* state) {
  TaskbarWindows& all = TaskbarState();
  std::lock_guard<std::mutex> guard(all.lock);
  auto it = all.windows.find(hwnd);
  if (it == all.windows.end() || !IsWindow(hwnd)) return false;
  *state = TaskbarStateForTesting{it->second.state, it->second.completed, it->second.total, it->second.overlay};
  return true;
}

namespace {
posix::LauncherEntryListenerForTesting& TaskbarListener(void* listener) {
  return *static_cast<posix::LauncherEntryListenerForTesting*>(listener);
}
}  // namespace

LauncherEntryListenerForTesting::LauncherEntryListenerForTesting(const std::string& address)
    : m_listener(new posix::LauncherEntryListenerForTesting(address)) {}
LauncherEntryListenerForTesting::~LauncherEntryListenerForTesting() { delete &TaskbarListener(m_listener); }
bool LauncherEntryListenerForTesting::Ready() const { return TaskbarListener(m_listener).Ready(); }
std::vector<LauncherEntryListenerForTesting::Update> LauncherEntryListenerForTesting::Updates() const {
  std::vector<Update> out;
  for (const auto& u : TaskbarListener(m_listener).Updates()) out.push_back(Update{u.appUri, u.progress, u.visible});
  return out;
}

}  // namespace plat::ui
