// The headless USER core: a process-wide registry of classes, atoms, windows
// and thread queues, and one queue per thread with posted and sent messages,
// the quit flag and the timers. Each queue has its own lock and condition;
// the registry lock and a queue lock are never held together, and no lock is
// held while a window procedure runs.
#include "ui/WinUser.h"
#include "ui/ChildWindows.h"
#include "ui/Mouse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/Clipboard.h"
#include "ui/Gui.h"
#include "menus/MenuTable.h"
#include "user/GuiHost.h"
#include "mouse/MouseInput.h"
#include "user/KeyInput.h"
#include "user/PreTranslate.h"
#include "win32/Crt.h"
#include "win32/Module.h"
#include "win32/WinThread.h"

namespace plat::ui::detail {
namespace {

using Clock = std::chrono::steady_clock;

DWORD CurrentThreadId() { return ::GetCurrentThreadId(); }
DWORD Tick() { return ::GetTickCount(); }

struct Queue;
struct Window;

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<Queue> sender;
  // Guarded by the sender's queue lock.
  LRESULT result = 0;
  bool done = false;
  // Not for the procedure: the layer keeps lParam as the window's text on
  // the owner thread (KeepWindowText from another thread).
  bool keepText = false;
};

// The windows of one thread by handle, for look-ups without the registry
// lock: open addressing over a power-of-two table at most half full, each
// handle's home slot found by one multiplication. Used by its thread only.
// The window found last is answered first: calls on one window come in runs
// (a send, then the default procedure's own look-up).
class OwnWindowIndex {
 public:
  Window* Find(HWND hwnd) const {
    if (hwnd && m_last.hwnd == hwnd) return m_last.window;
    if (m_slots.empty()) return nullptr;
    for (size_t i = Home(hwnd);; i = Next(i)) {
      if (m_slots[i].hwnd == hwnd) {
        m_last = m_slots[i];
        return m_last.window;
      }
      if (!m_slots[i].hwnd) return nullptr;
    }
  }

  void Insert(HWND hwnd, Window* window) {
    if ((m_count + 1) * 2 > m_slots.size()) Rebuild(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
    size_t i = Home(hwnd);
    while (m_slots[i].hwnd) i = Next(i);
    m_slots[i] = Entry{hwnd, window};
    ++m_count;
  }

  // The entries after the hole move back into it unless that would put
  // them before their home slot, so that no search stops short of them.
  void Erase(HWND hwnd) {
    if (m_last.hwnd == hwnd) m_last = Entry{};
    if (m_slots.empty()) return;
    size_t hole = Home(hwnd);
    for (; m_slots[hole].hwnd != hwnd; hole = Next(hole))
      if (!m_slots[hole].hwnd) return;
    for (size_t i = Next(hole); m_slots[i].hwnd; i = Next(i)) {
      const size_t mask = m_slots.size() - 1;
      if (((i - Home(m_slots[i].hwnd)) & mask) < ((i - hole) & mask)) continue;
      m_slots[hole] = m_slots[i];
      hole = i;
    }
    m_slots[hole] = Entry{};
    --m_count;
  }

  void Clear() {
    m_slots.clear();
    m_count = 0;
    m_last = Entry{};
  }

 private:
  struct Entry {
    HWND hwnd = nullptr;
    Window* window = nullptr;
  };
  static constexpr size_t kFirstSlots = 64;

  size_t Home(HWND hwnd) const {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(hwnd) * kMultiplier) >> m_shift);
  }
  size_t Next(size_t i) const { return (i + 1) & (m_slots.size() - 1); }

  void Rebuild(size_t slots) {
    std::vector<Entry> old = std::move(m_slots);
    m_slots.assign(slots, Entry{});
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(slots));
    m_count = 0;
    for (const Entry& e : old)
      if (e.hwnd) Insert(e.hwnd, e.window);
  }

  std::vector<Entry> m_slots;
  size_t m_count = 0;
  unsigned m_shift = 64;
  mutable Entry m_last;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  Clock::time_point due;
  // How often SetTimer armed it since it was made.
  unsigned armings = 1;
};

// A posted message; a key message of the input keeps what the key types,
// for TranslateMessage. Only the input's messages move the key state: a key
// message posted by a program does not, as on Windows.
struct QueuedMessage : MSG {
  QueuedMessage(const MSG& msg, std::u16string keyText = {}, bool fromInput = false)
      : MSG(msg), text(std::move(keyText)), input(fromInput) {}
  std::u16string text;
  bool input = false;
  // The toolkit's own event behind the message, for a control of the
  // toolkit: handed to it when the message reaches DefWindowProcW.
  std::function<void()> deliver;
};

struct Queue {
  DWORD threadId = 0;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  // The thread's focus window; touched by the owning thread only.
  HWND focus = nullptr;
  // The thread's active window; touched by the owning thread only.
  HWND active = nullptr;
  // The thread's windows while they are in the registry; touched by the
  // owning thread only (see OwnWindow).
  OwnWindowIndex own;
  bool alive = true;
  // Advanced with every arrival, so that a waiting thread sees that it must look again.
  uint64_t arrivals = 0;
  // The toolkit this queue's thread waits in, when it is the GUI thread;
  // set and cleared under the lock, so no arrival reaches a removed host.
  GuiHost* gui = nullptr;

  void NotifyLocked() {
    ++arrivals;
    changed.notify_all();
    if (gui) gui->QueueWoken();
  }
};

// Which thread may touch what: the fields a window's own thread reads
// without the registry lock (OwnWindow) are atomic, since any thread may
// write them under the lock (SetWindowLongPtrW); the title is written on the
// owner thread only, under the lock (KeepWindowText hands another thread's
// write to the owner), so the owner reads it without the lock and every
// other thread under it. The rest is read and written under the lock.
struct Window {
  HWND hwnd;
  DWORD threadId;
  std::weak_ptr<Queue> queue;
  ATOM classAtom;
  std::atomic<WNDPROC> proc;
  std::atomic<HINSTANCE> instance;
  std::atomic<LONG_PTR> userData = 0;
  std::atomic<LONG_PTR> id = 0;
  std::vector<unsigned char> extra;
  bool destroying = false;
  // Where the window was last found in its stack: a hint that spares the
  // search while the stack has not moved it. Registry lock held.
  size_t stackPlace = 0;
  // Position within the parent (the screen for top-level windows) and size.
  // There is no frame: the client area is the whole window.
  HWND parent = nullptr;
  std::atomic<LONG_PTR> style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Objects other layers keep per window (the drawing layer's backing
  // surface); they go with the window.
  std::map<const void*, std::shared_ptr<void>> attachments;
  // ---- on the screen (GuiHost.h)
  std::atomic<LONG_PTR> exStyle = 0;
  std::u16string title;
  bool onScreen = false;
  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED.
  int show = SW_SHOWNORMAL;
  // The restored position and size while minimised or maximised.
  RECT normal{};
  BYTE alpha = 255;
  // Its last move asked to be shown afresh at the new place (SWP_NOCOPYBITS).
  bool movedAfresh = false;
  // The update region's rectangle (client coordinates), erasing asked,
  // painting held (WM_SETREDRAW FALSE).
  RECT update{};
  bool updateErase = false;
  bool redrawHeld = false;
  // WM_SETICON's icons (the caller's; the window never destroys them).
  std::atomic<HICON> bigIcon = nullptr;
  std::atomic<HICON> smallIcon = nullptr;
};

struct WindowClass {
  std::u16string name;
  WNDPROC proc;
  int cbWndExtra;
  HINSTANCE instance;
  int windows = 0;
  // CS_... (CS_DBLCLKS: double clicks) and the cursor WM_SETCURSOR's default
  // answer shows.
  UINT style = 0;
  HCURSOR cursor = nullptr;
  // What DefWindowProcW's WM_ERASEBKGND fills with: a brush, or a system
  // colour's index plus one; null: the window erases nothing.
  HBRUSH background = nullptr;
};

// Atom names are the same without regard to case in the one meaning CString
// and the run time give it: Unicode's simple case folding ("STRASSE" is not
// "Straße"). A name holds no NUL: it came as a C string.
struct AtomNameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
};

// Names as callers spell them, looked up without a copy of the name.
struct AtomSpellingHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
};

struct Registry {
  std::mutex lock;
  // Class names and registered messages share one atom table, as on Windows.
  std::map<std::u16string, ATOM, AtomNameLess> atoms;
  // The atoms of the spellings met so far: a window is made by its class's
  // name for every window, and atoms are never removed, so a spelling found
  // once stands; the folded table answers the others. Kept to a bound, as
  // a program may spell one name in many ways.
  std::unordered_map<std::u16string, ATOM, AtomSpellingHash, std::equal_to<>> atomSpellings;
  UINT nextAtom = 0xC000;
  std::map<ATOM, WindowClass> classes;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  uintptr_t nextWindow = 0x10000;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  UINT_PTR nextThreadTimer = 1;
  // The stacks of windows, top first: each window's children (WS_CHILD)
  // under its handle, the top-level windows under null.
  std::unordered_map<HWND, std::vector<HWND>> stacks;
  // Each stack's mark, new at every change of it and never given to another
  // stack, so that the screen's widgets tell an unchanged stack without a copy.
  std::unordered_map<HWND, uint64_t> stackMarks;
  uint64_t stackChanges = 0;
  // The program's active top-level window.
  HWND foreground = nullptr;
};

// Never destroyed: threads may end and retire their queues after static destruction.
Registry& Reg() {
  static Registry* registry = new Registry;
  return *registry;
}

bool IsAtomName(LPCWSTR name) { return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF; }

constexpr size_t kAtomSpellingsKept = 1024;

// The atom of a name in the table, or 0. Registry lock held.
ATOM FindAtomLocked(Registry& reg, std::u16string_view name) {
  if (auto spelled = reg.atomSpellings.find(name); spelled != reg.atomSpellings.end()) return spelled->second;
  auto it = reg.atoms.find(std::u16string(name));
  if (it == reg.atoms.end()) return 0;
  if (reg.atomSpellings.size() < kAtomSpellingsKept) reg.atomSpellings.emplace(name, it->second);
  return it->second;
}

// The atom of a name, made when missing; 0 when the table is full. Registry lock held.
ATOM AtomLocked(Registry& reg, std::u16string_view name) {
  if (ATOM found = FindAtomLocked(reg, name)) return found;
  if (reg.nextAtom > 0xFFFF) return 0;
  ATOM atom = static_cast<ATOM>(reg.nextAtom++);
  reg.atoms.emplace(std::u16string(name), atom);
  return atom;
}

// The class of a name or atom; null when none. Registry lock held.
WindowClass* FindClassLocked(Registry& reg, LPCWSTR name, ATOM* atomOut) {
  ATOM atom = 0;
  if (IsAtomName(name)) {
    atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
  } else {
    atom = FindAtomLocked(reg, name);
    if (!atom) return nullptr;
  }
  auto cls = reg.classes.find(atom);
  if (cls == reg.classes.end()) return nullptr;
  if (atomOut) *atomOut = atom;
  return &cls->second;
}

void RetireQueue(const std::shared_ptr<Queue>& queue);

// The host of the windows on the screen, for calls from any thread.
std::atomic<GuiHost*> g_screenHost{nullptr};

// ---- stacks of windows (registry lock held)
HWND StackKeyLocked(const Window& window) { return (window.style & WS_CHILD) ? window.parent : nullptr; }

// Out of the stack it is in; its own children stay with it.
void LeaveStackLocked(Registry& reg, const Window& window) {
  auto it = reg.stacks.find(StackKeyLocked(window));
  if (it != reg.stacks.end()) {
    std::erase(it->second, window.hwnd);
    reg.stackMarks[it->first] = ++reg.stackChanges;
  }
}

// A window that goes: out of its stack, and its children's stack with it.
void UnlinkLocked(Registry& reg, const Window& window) {
  LeaveStackLocked(reg, window);
  reg.stacks.erase(window.hwnd);
  reg.stackMarks.erase(window.hwnd);
  if (reg.foreground == window.hwnd) reg.foreground = nullptr;
}

bool IsTopmostLocked(Registry& reg, HWND hwnd) {
  auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it != reg.windows.end() && (it->second->exStyle & WS_EX_TOPMOST);
}

// Into its stack: below the window after (HWND_TOP: the top, HWND_BOTTOM:
// the bottom); a top-level window that is not topmost stays below the
// topmost ones, and a topmost one above the others.
void LinkLocked(Registry& reg, const Window& window, HWND after) {
  std::vector<HWND>& stack = reg.stacks[StackKeyLocked(window)];
  std::erase(stack, window.hwnd);
  auto at = stack.end();
  if (after == HWND_TOP) {
    at = stack.begin();
  } else if (after != HWND_BOTTOM) {
    auto found = std::find(stack.begin(), stack.end(), after);
    at = found == stack.end() ? stack.begin() : found + 1;
  }
  if (!StackKeyLocked(window)) {
    const bool topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
    auto firstPlain = std::find_if(stack.begin(), stack.end(), [&](HWND h) { return !IsTopmostLocked(reg, h); });
    const auto index = at - stack.begin(), plain = firstPlain - stack.begin();
    if (topmost && index > plain) at = firstPlain;
    if (!topmost && index < plain) at = firstPlain;
  }
  stack.insert(at, window.hwnd);
  reg.stackMarks[StackKeyLocked(window)] = ++reg.stackChanges;
}

// ---- windows on the screen (defined with the state calls below)
void ShowCreatedWindow(HWND hwnd, bool visible);
void LeaveScreen(HWND hwnd);

// The calling thread's queue as a plain pointer, for the look-ups of its own
// windows at every call on a window: a trivial variable in the static TLS
// block is reached by one load, where t_queue costs a call into the dynamic
// linker and a check of its construction. Null before the queue is made and
// after it retired.
[[gnu::tls_model("initial-exec")]] thread_local Queue* t_ownQueue = nullptr;

// Ends the thread's queue with the thread.
struct QueueHolder {
  std::shared_ptr<Queue> queue;
  ~QueueHolder() {
    if (queue) RetireQueue(queue);
    t_ownQueue = nullptr;
  }
};
thread_local QueueHolder t_queue;

std::shared_ptr<Queue> CurrentQueue() {
  if (!t_queue.queue) {
    auto queue = std::make_shared<Queue>();
    queue->threadId = CurrentThreadId();
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    reg.queues[queue->threadId] = queue;
    t_queue.queue = queue;
    t_ownQueue = queue.get();
  }
  return t_queue.queue;
}

// A window of the calling thread, found without the registry lock; null for
// a window of another thread, a window that is gone, or no window. It stays
// valid until this thread removes it: a window leaves the registry on its
// own thread only (DestroyWindow refuses other threads, and a thread's end
// retires its windows on that thread).
Window* OwnWindow(HWND hwnd) {
  Queue* queue = t_ownQueue;
  return queue ? queue->own.Find(hwnd) : nullptr;
}

std::shared_ptr<Queue> QueueOfThread(DWORD threadId) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.queues.find(threadId);
  return it == reg.queues.end() ? nullptr : it->second;
}

// The window of a handle, or null; registry lock held. No reference is
// taken: the calls that only read or write a window's fields do it under
// the one lock of their look-up.
Window* FindWindowLocked(Registry& reg, HWND hwnd) {
  auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == reg.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == reg.windows.end() ? nullptr : it->second;
}

// The window or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> ValidWindow(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// Keeps the text of a window of the calling thread (see Window).
LRESULT KeepOwnWindowText(Window& window, LPCWSTR text) {
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    window.title = text ? text : u"";
  }
  if (GuiHost* host = window.onScreen ? g_screenHost.load() : nullptr) host->WindowChanged(window.hwnd);
  return TRUE;
}

// The same for a handle; FALSE for a window that is not the calling thread's.
LRESULT KeepOwnWindowText(HWND hwnd, LPCWSTR text) {
  Window* window = OwnWindow(hwnd);
  return window ? KeepOwnWindowText(*window, text) : FALSE;
}

// A text as WM_GETTEXT answers it: at most size - 1 units and a NUL.
LRESULT CopyWindowTitle(const std::u16string& title, LPWSTR buffer, WPARAM size) {
  const size_t count = std::min<size_t>(title.size(), size - 1);
  std::copy_n(title.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<LRESULT>(count);
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  if (const Window* own = OwnWindow(hwnd)) {
    proc = own->proc;
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
  }
  {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == reg.windows.end()) return 0;
    proc = it->second->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
  std::lock_guard<std::mutex> guard(sent->sender->lock);
  sent->result = result;
  sent->done = true;
  sent->sender->NotifyLocked();
}

// Handles every message other threads sent to this queue's windows.
void ProcessSent(Queue& queue) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.sent.empty()) return;
      sent = std::move(queue.sent.front());
      queue.sent.pop_front();
    }
    LRESULT result = 0;
    try {
      result = sent->keepText ? KeepOwnWindowText(sent->hwnd, reinterpret_cast<LPCWSTR>(sent->lParam))
                              : CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam);
    } catch (...) {
      Complete(sent, 0);
      throw;
    }
    Complete(sent, result);
  }
}

void RetireQueue(const std::shared_ptr<Queue>& queue) {
  Registry& reg = Reg();
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    auto q = reg.queues.find(queue->threadId);
    if (q != reg.queues.end() && q->second == queue) reg.queues.erase(q);
    queue->own.Clear();
    for (auto it = reg.windows.begin(); it != reg.windows.end();) {
      if (it->second->threadId == queue->threadId) {
        auto cls = reg.classes.find(it->second->classAtom);
        if (cls != reg.classes.end()) --cls->second.windows;
        UnlinkLocked(reg, *it->second);
        it = reg.windows.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->alive = false;
    orphans.swap(queue->sent);
    queue->posted.clear();
    queue->timers.clear();
  }
  for (const auto& sent : orphans) Complete(sent, 0);
}

bool PostTo(Queue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::u16string text = {},
            bool input = false, std::function<void()> deliver = {}) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = Tick();
  // As on Windows: where the pointer was when the message was posted (the
  // mouse messages of the toolkit's events move it there first).
  ::GetCursorPos(&msg.pt);
  std::lock_guard<std::mutex> guard(queue.lock);
  if (!queue.alive) return false;
  queue.posted.emplace_back(msg, std::move(text), input);
  queue.posted.back().deliver = std::move(deliver);
  queue.NotifyLocked();
  return true;
}

// The toolkit event of the input message the thread took last, until the
// message reaches DefWindowProcW (or the next input message is taken).
thread_local MSG t_inputDeliveryMessage{};
thread_local std::function<void()> t_inputDelivery;
// Whether t_inputDelivery holds an event: read by every DefWindowProcW, in
// the static TLS block as t_ownQueue is.
[[gnu::tls_model("initial-exec")]] thread_local bool t_inputDeliveryHeld = false;

void InputDeliveryTaken(const MSG& msg, std::function<void()> deliver) {
  t_inputDeliveryMessage = msg;
  t_inputDelivery = std::move(deliver);
  t_inputDeliveryHeld = static_cast<bool>(t_inputDelivery);
}

void InputDeliveryAtDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!t_inputDeliveryHeld || !t_inputDelivery) return;
  const MSG& m = t_inputDeliveryMessage;
  if (m.hwnd != hwnd || m.message != message || m.wParam != wParam || m.lParam != lParam) return;
  // Once: the control may run a loop that takes further input.
  std::function<void()> deliver = std::move(t_inputDelivery);
  t_inputDelivery = nullptr;
  t_inputDeliveryHeld = false;
  deliver();
}

// The window filter that selects thread messages only.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool InRange(UINT message, UINT low, UINT high) {
  return (low == 0 && high == 0) || (low <= message && message <= high);
}

bool WindowMatches(HWND hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == kThreadOnly) return hwnd == nullptr;
  return hwnd == filter;
}

bool TimerDue(const Queue& queue, Clock::time_point now) {
  return std::any_of(queue.timers.begin(), queue.timers.end(), [&](const Timer& t) { return t.due <= now; });
}

Clock::time_point NextTimer(const Queue& queue, HWND filter) {
  Clock::time_point next = Clock::time_point::max();
  for (const Timer& t : queue.timers)
    if (WindowMatches(t.hwnd, filter)) next = std::min(next, t.due);
  return next;
}

// Looks into the calling thread's queue: 1 with a message, 0 when none
// (only when not blocking, or when WM_QUIT is all there is and the caller
// leaves it in place), -1 for an invalid window filter. On the GUI thread a
// blocking look waits in the toolkit's dispatcher, which handles the
// toolkit's events meanwhile.
int NextMessage(MSG* out, HWND filter, UINT low, UINT high, UINT flags, bool block, bool takeQuit = true) {
  if (filter && filter != kThreadOnly && !ValidWindow(filter)) return -1;
  std::shared_ptr<Queue> queue = CurrentQueue();
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    ProcessSent(*queue);
    std::unique_lock<std::mutex> lk(queue->lock);
    if (!queue->sent.empty()) continue;
    bool dropped = false;
    for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
      if (WindowMatches(it->hwnd, filter) && InRange(it->message, low, high)) {
        *out = *it;
        if (!remove) return 1;
        const bool input = it->input;
        const std::u16string text = std::move(it->text);
        std::function<void()> deliver = std::move(it->deliver);
        queue->posted.erase(it);
        if (!input) return 1;
        InputDeliveryTaken(*out, std::move(deliver));
        // The input's own messages: the key state follows, and a mouse
        // message first sends what Windows sends as it is taken.
        lk.unlock();
        KeyStateTakeMessage(*out, text);
        if (MouseTakeMessage(*out)) return 1;
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    // WM_QUIT passes any filter.
    if (queue->quit && takeQuit) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(queue->quitCode);
      out->time = Tick();
      if (remove) queue->quit = false;
      return 1;
    }
    const Clock::time_point now = Clock::now();
    if (InRange(WM_TIMER, low, high)) {
      for (Timer& t : queue->timers) {
        if (t.due <= now && WindowMatches(t.hwnd, filter)) {
          *out = MSG{};
          out->hwnd = t.hwnd;
          out->message = WM_TIMER;
          out->wParam = t.id;
          out->lParam = reinterpret_cast<LPARAM>(t.proc);
          out->time = Tick();
          if (remove) t.due = now + std::chrono::milliseconds(t.elapse);
          return 1;
        }
      }
    }
    if (!block) return 0;
    const Clock::time_point next = InRange(WM_TIMER, low, high) ? NextTimer(*queue, filter) : Clock::time_point::max();
    if (GuiHost* gui = queue->gui) {
      // Every arrival wakes the dispatcher (NotifyLocked), also one that
      // comes between this look and the wait.
      lk.unlock();
      gui->ProcessEvents(true, next);
      continue;
    }
    const uint64_t seen = queue->arrivals;
    auto arrived = [&] { return queue->arrivals != seen; };
    if (next == Clock::time_point::max())
      queue->changed.wait(lk, arrived);
    else
      queue->changed.wait_until(lk, next, arrived);
  }
}

// How many messages GetMessageW takes in a row on the GUI thread before it
// lets the toolkit handle its pending events: a worker that posts without
// pause must not hold back input and painting.
constexpr unsigned kGuiMessagesBetweenEvents = 32;
thread_local unsigned t_guiMessagesInRow = 0;

// Before the calling thread looks into its queue: on the GUI thread a
// PeekMessageW (polling) handles the toolkit's pending events first, and a
// GetMessageW every so many messages.
void LetGuiEventsIn(bool block) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  GuiHost* gui = queue->gui;
  if (!gui) return;
  if (block && ++t_guiMessagesInRow % kGuiMessagesBetweenEvents != 0) return;
  gui->ProcessEvents(false, Clock::time_point::max());
}

// The same for a look at the input alone (PM_QS_INPUT): the toolkit's
// queued repaints wait.
void LetGuiInputIn() {
  std::shared_ptr<Queue> queue = CurrentQueue();
  if (GuiHost* gui = queue->gui) gui->ProcessInputEvents();
}

bool InputReady(const Queue& queue, DWORD mask, Clock::time_point now) {
  if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && (!queue.posted.empty() || queue.quit)) return true;
  if ((mask & QS_TIMER) && TimerDue(queue, now)) return true;
  return false;
}

// How often the handles of MsgWaitForMultipleObjects are looked at while
// the queue's own condition is watched.
constexpr auto kHandlePoll = std::chrono::milliseconds(5);

bool SendToOtherThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout,
                       LRESULT* result, bool keepText);

// keepText: the owner keeps lParam as the window's text instead of calling
// the procedure.
bool SendCore(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD timeout, LRESULT* result,
              bool keepText = false) {
  // A window of the calling thread has its procedure called at once, found
  // without the registry lock; only a send to another thread keeps the
  // window, in a function of its own so that this one stays small.
  if (Window* own = OwnWindow(hwnd)) {
    const WNDPROC proc = own->proc;
    if (keepText)
      *result = KeepOwnWindowText(*own, reinterpret_cast<LPCWSTR>(lParam));
    else if (message == WM_GETTEXT && (!proc || proc == DefWindowProcW))
      // The standard procedure's answer without its dispatch: a dialog's
      // translation reads the text of every child. A procedure of its own
      // answers for itself.
      *result = lParam && wParam ? CopyWindowTitle(own->title, reinterpret_cast<LPWSTR>(lParam), wParam) : 0;
    else
      *result = proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
    return true;
  }
  return SendToOtherThread(hwnd, message, wParam, lParam, flags, timeout, result, keepText);
}

[[gnu::noinline]] bool SendToOtherThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                         DWORD timeout, LRESULT* result, bool keepText) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::shared_ptr<Queue> target = window->queue.lock();
  std::shared_ptr<Queue> self = CurrentQueue();
  auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, self});
  sent->keepText = keepText;
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(target->lock);
    if (!target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    target->sent.push_back(sent);
    target->NotifyLocked();
  }
  const bool serve = (flags & SMTO_BLOCK) == 0;
  const Clock::time_point deadline =
      timeout == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    if (serve) ProcessSent(*self);
    std::unique_lock<std::mutex> lk(self->lock);
    auto ready = [&] { return sent->done || (serve && !self->sent.empty()); };
    if (sent->done) {
      *result = sent->result;
      return true;
    }
    if (ready()) continue;
    if (deadline == Clock::time_point::max()) {
      self->changed.wait(lk, ready);
    } else if (!self->changed.wait_until(lk, deadline, ready)) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
}

}  // namespace
}  // namespace plat::ui::detail

using namespace plat::ui::detail;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || IsAtomName(wc->lpszClassName) || !*wc->lpszClassName || !wc->lpfnWndProc ||
      wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  if (FindClassLocked(reg, wc->lpszClassName, nullptr)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ATOM atom = AtomLocked(reg, wc->lpszClassName);
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  reg.classes[atom] =
      WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance, 0, wc->style, wc->hCursor,
                  wc->hbrBackground};
  return atom;
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSW plain{wc->style, wc->lpfnWndProc, wc->cbClsExtra,    wc->cbWndExtra,   wc->hInstance,
                  wc->hIcon, wc->hCursor,     wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName};
  return RegisterClassW(&plain);
}

BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  if (!lpClassName) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  ATOM atom = 0;
  WindowClass* cls = FindClassLocked(reg, lpClassName, &atom);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  reg.classes.erase(atom);
  return TRUE;
}

HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  if (!lpClassName) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (hWndParent && hWndParent != HWND_MESSAGE && !ValidWindow(hWndParent)) return nullptr;
  std::shared_ptr<Queue> queue = CurrentQueue();
  auto window = std::make_shared<Window>();
  {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    ATOM atom = 0;
    WindowClass* cls = FindClassLocked(reg, lpClassName, &atom);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    window->hwnd = reinterpret_cast<HWND>(reg.nextWindow);
    reg.nextWindow += 4;
    window->threadId = queue->threadId;
    window->queue = queue;
    window->classAtom = atom;
    window->proc = cls->proc;
    window->instance = hInstance;
    window->extra.assign(static_cast<size_t>(cls->cbWndExtra), 0);
    window->parent = hWndParent == HWND_MESSAGE ? nullptr : hWndParent;
    window->style = static_cast<LONG_PTR>(static_cast<DWORD>(dwStyle));
    // A child's menu handle is its control id.
    if (dwStyle & WS_CHILD) window->id = reinterpret_cast<LONG_PTR>(hMenu);
    window->x = X;
    window->y = Y;
    window->width = std::max(nWidth, 0);
    window->height = std::max(nHeight, 0);
    window->exStyle = static_cast<LONG_PTR>(dwExStyle);
    window->title = lpWindowName ? lpWindowName : u"";
    window->normal = RECT{X, Y, X + window->width, Y + window->height};
    // Message-only windows never reach the screen.
    window->onScreen = queue->gui != nullptr && hWndParent != HWND_MESSAGE;
    // Shown by ShowWindow once created, as Windows does.
    if (window->onScreen) window->style &= ~static_cast<LONG_PTR>(WS_VISIBLE);
    ++cls->windows;
    reg.windows[reinterpret_cast<uintptr_t>(window->hwnd)] = window;
    queue->own.Insert(window->hwnd, window.get());
    LinkLocked(reg, *window, (dwStyle & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
  }
  const HWND hwnd = window->hwnd;
  if (window->onScreen) queue->gui->WindowCreated(hwnd);
  CREATESTRUCTW cs{lpParam,      hInstance,   hMenu,    hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                   lpWindowName, lpClassName, dwExStyle};
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Refused before it was created: gone without WM_DESTROY.
    {
      Registry& reg = Reg();
      std::lock_guard<std::mutex> guard(reg.lock);
      if (reg.windows.erase(reinterpret_cast<uintptr_t>(hwnd))) {
        auto cls = reg.classes.find(window->classAtom);
        if (cls != reg.classes.end()) --cls->second.windows;
        UnlinkLocked(reg, *window);
        queue->own.Erase(hwnd);
      }
    }
    if (window->onScreen) queue->gui->WindowDestroyed(hwnd);
    return nullptr;
  }
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (window->onScreen && IsWindow(hwnd)) ShowCreatedWindow(hwnd, (dwStyle & WS_VISIBLE) != 0);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  Registry& reg = Reg();
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    if (window->threadId != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A DestroyWindow from within WM_DESTROY: the outer call finishes the job.
    if (window->destroying) return TRUE;
    window->destroying = true;
  }
  if (window->onScreen) LeaveScreen(hWnd);
  CallProc(hWnd, WM_DESTROY, 0, 0);
  // Then the children, each with its own children.
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    for (const auto& [key, other] : reg.windows)
      if (other->parent == hWnd && !other->destroying) children.push_back(other->hwnd);
  }
  for (HWND child : children) DestroyWindow(child);
  if (t_queue.queue && t_queue.queue->focus == hWnd) t_queue.queue->focus = nullptr;
  CallProc(hWnd, WM_NCDESTROY, 0, 0);
  // ---- menus: the window's menu bar goes with it
  plat::ui::detail::DestroyWindowMenu(hWnd);
  // ----
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    if (reg.windows.erase(reinterpret_cast<uintptr_t>(hWnd))) {
      auto cls = reg.classes.find(window->classAtom);
      if (cls != reg.classes.end()) --cls->second.windows;
      UnlinkLocked(reg, *window);
      // This is the window's own thread (checked above).
      if (Queue* own = t_ownQueue) own->own.Erase(hWnd);
    }
  }
  if (window->onScreen) {
    if (std::shared_ptr<Queue> queue = window->queue.lock(); queue && queue->gui) queue->gui->WindowDestroyed(hWnd);
  }
  if (std::shared_ptr<Queue> queue = window->queue.lock()) {
    std::lock_guard<std::mutex> guard(queue->lock);
    std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == hWnd; });
    std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hWnd; });
  }
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return LookupWindow(hWnd) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return 0;
  if (lpdwProcessId) *lpdwProcessId = ::GetCurrentProcessId();
  return window->threadId;
}

namespace {
// The field of a named index (user data, id), or null. Registry lock held.
std::atomic<LONG_PTR>* WindowField(Window& window, int index) {
  if (index == GWLP_USERDATA) return &window.userData;
  if (index == GWL_STYLE) return &window.style;
  if (index == GWL_EXSTYLE) return &window.exStyle;
  if (index == GWLP_ID) return &window.id;
  return nullptr;
}

// The value of an index kept in an atomic field (the procedure, the
// instance and the named fields); false for the extra bytes and unknown
// indexes. No lock needed.
bool ReadAtomicWindowField(Window& window, int index, LONG_PTR* value) {
  if (index == GWLP_WNDPROC) {
    *value = reinterpret_cast<LONG_PTR>(window.proc.load());
  } else if (index == GWLP_HINSTANCE) {
    *value = reinterpret_cast<LONG_PTR>(window.instance.load());
  } else if (std::atomic<LONG_PTR>* field = WindowField(window, index)) {
    *value = *field;
  } else {
    return false;
  }
  return true;
}
}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
  LONG_PTR value = 0;
  if (Window* own = OwnWindow(hWnd); own && ReadAtomicWindowField(*own, nIndex, &value)) return value;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  Window* window = FindWindowLocked(reg, hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (ReadAtomicWindowField(*window, nIndex, &value)) return value;
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= window->extra.size()) {
    LONG_PTR value = 0;
    std::memcpy(&value, window->extra.data() + nIndex, sizeof value);
    return value;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return 0;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  LONG_PTR previous = 0;
  if (nIndex == GWLP_WNDPROC) {
    return reinterpret_cast<LONG_PTR>(window->proc.exchange(reinterpret_cast<WNDPROC>(dwNewLong)));
  }
  if (nIndex == GWLP_HINSTANCE) {
    return reinterpret_cast<LONG_PTR>(window->instance.exchange(reinterpret_cast<HINSTANCE>(dwNewLong)));
  }
  if (nIndex == GWL_STYLE && ((window->style ^ dwNewLong) & WS_CHILD)) {
    // A window that becomes a child (or stops being one) changes stacks:
    // its parent's children, or the top-level windows.
    LeaveStackLocked(reg, *window);
    const LONG_PTR before = window->style.exchange(dwNewLong);
    LinkLocked(reg, *window, HWND_TOP);
    return before;
  }
  if (std::atomic<LONG_PTR>* field = WindowField(*window, nIndex)) return field->exchange(dwNewLong);
  if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= window->extra.size()) {
    std::memcpy(&previous, window->extra.data() + nIndex, sizeof previous);
    std::memcpy(window->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return previous;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Reg().lock);
  *lpRect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  // Screen coordinates: a child's offset adds up with its parents' up to
  // the top-level window, whose own place is the screen's (an owner does
  // not move what it owns).
  LONG left = window->x, top = window->y;
  for (const Window* at = window.get(); at->style & WS_CHILD;) {
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(at->parent));
    if (it == reg.windows.end()) break;
    at = it->second.get();
    left += at->x;
    top += at->y;
  }
  *lpRect = RECT{left, top, left + window->width, top + window->height};
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (window->onScreen) return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  nWidth = std::max(nWidth, 0);
  nHeight = std::max(nHeight, 0);
  bool moved = false, sized = false;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    moved = window->x != X || window->y != Y;
    sized = window->width != nWidth || window->height != nHeight;
    window->x = X;
    window->y = Y;
    window->width = nWidth;
    window->height = nHeight;
  }
  // Low and high words of lParam, as the window procedures read them.
  auto pack = [](int low, int high) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) |
                               (static_cast<DWORD>(static_cast<WORD>(high)) << 16));
  };
  if (moved) SendMessageW(hWnd, WM_MOVE, 0, pack(X, Y));
  if (sized) SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, pack(nWidth, nHeight));
  return TRUE;
}

// ---- window state

namespace {
// Sets or clears style bits; true when they changed. Registry lock not held.
bool ChangeStyleBits(const std::shared_ptr<Window>& window, LONG_PTR bits, bool on) {
  std::lock_guard<std::mutex> guard(Reg().lock);
  const LONG_PTR before = window->style;
  window->style = on ? (before | bits) : (before & ~bits);
  return window->style != before;
}
LONG_PTR StyleOf(const std::shared_ptr<Window>& window) {
  std::lock_guard<std::mutex> guard(Reg().lock);
  return window->style;
}
GuiHost* ScreenHostOf(const Window& window) { return window.onScreen ? g_screenHost.load() : nullptr; }
BOOL ShowOnScreen(const std::shared_ptr<Window>& window, int nCmdShow);
void ActivateRootForFocus(HWND hwnd);
void KeepWithinMinMaxInfo(HWND hwnd, WINDOWPOS* pos);
void SendMoveAndSize(HWND hwnd, const WINDOWPOS* pos);
void FocusOnActivation(HWND hwnd, WPARAM wParam);
LRESULT KeepWindowText(HWND hwnd, LPCWSTR text);
void DefaultSystemCommand(HWND hwnd, WPARAM command, LPARAM lParam);
LRESULT KeepWindowIcon(HWND hwnd, UINT message, WPARAM kind, LPARAM icon);
LRESULT CopyWindowText(HWND hwnd, LPWSTR buffer, WPARAM size);
LRESULT WindowTextLength(HWND hwnd);
void HoldRedraw(HWND hwnd, bool hold);
}  // namespace

// ---- child windows by control id
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (!ValidWindow(hDlg)) return nullptr;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  HWND found = nullptr;
  // The earliest made child of that id, as Windows finds the first in z-order.
  uintptr_t foundKey = UINTPTR_MAX;
  for (const auto& [key, other] : reg.windows)
    if (other->parent == hDlg && !other->destroying && other->id == nIDDlgItem && key < foundKey) {
      found = other->hwnd;
      foundKey = key;
    }
  if (!found) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return found;
}
// ----

HWND GetParent(HWND hWnd) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return nullptr;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  return reg.windows.count(reinterpret_cast<uintptr_t>(window->parent)) ? window->parent : nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  std::shared_ptr<Window> window = ValidWindow(hWndChild);
  if (!window) return nullptr;
  if (hWndNewParent == HWND_MESSAGE) hWndNewParent = nullptr;
  if (hWndNewParent && !ValidWindow(hWndNewParent)) return nullptr;
  Registry& reg = Reg();
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(reg.lock);
    for (HWND up = hWndNewParent; up;) {
      if (up == hWndChild) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto it = reg.windows.find(reinterpret_cast<uintptr_t>(up));
      up = it == reg.windows.end() ? nullptr : it->second->parent;
    }
    previous = window->parent;
    // Its children move with it: only the window changes stacks.
    LeaveStackLocked(reg, *window);
    window->parent = hWndNewParent;
    LinkLocked(reg, *window, HWND_TOP);
  }
  if (GuiHost* host = ScreenHostOf(*window)) host->WindowChanged(hWndChild);
  return previous;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (window->onScreen) return ShowOnScreen(window, nCmdShow);
  const bool show = nCmdShow != SW_HIDE;
  const bool wasVisible = (StyleOf(window) & WS_VISIBLE) != 0;
  if (ChangeStyleBits(window, WS_VISIBLE, show)) SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd) {
  if (!hWnd) return FALSE;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (HWND up = hWnd; up;) {
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(up));
    if (it == reg.windows.end()) return up == hWnd ? FALSE : TRUE;
    if (!(it->second->style & WS_VISIBLE)) return FALSE;
    up = it->second->parent;
  }
  return TRUE;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  const bool wasDisabled = (StyleOf(window) & WS_DISABLED) != 0;
  if (ChangeStyleBits(window, WS_DISABLED, !bEnable)) {
    if (!bEnable && window->threadId == CurrentThreadId() && CurrentQueue()->focus == hWnd) SetFocus(nullptr);
    if (GuiHost* host = ScreenHostOf(*window)) host->WindowChanged(hWnd);
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  return window && !(StyleOf(window) & WS_DISABLED) ? TRUE : FALSE;
}

namespace {
// As Windows refuses it: no window takes the focus while it, or a parent of
// it up to its top-level window, is disabled. A modal dialog's owner is
// disabled so that none of its windows takes the keyboard (and the
// activation) from the dialog.
bool FocusRefusedInChain(HWND hwnd) {
  for (HWND at = hwnd; at; at = GetAncestor(at, GA_PARENT)) {
    const LONG_PTR style = GetWindowLongPtrW(at, GWL_STYLE);
    if (style & WS_DISABLED) return true;
    if (!(style & WS_CHILD)) return false;
  }
  return false;
}
}  // namespace

HWND SetFocus(HWND hWnd) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  if (hWnd) {
    std::shared_ptr<Window> window = ValidWindow(hWnd);
    if (!window) return nullptr;
    if (window->threadId != queue->threadId) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (FocusRefusedInChain(hWnd)) return nullptr;
    if (window->onScreen) ActivateRootForFocus(hWnd);
  }
  HWND previous = queue->focus;
  if (previous && !LookupWindow(previous)) previous = nullptr;
  if (previous == hWnd) return previous;
  queue->focus = hWnd;
  if (queue->gui) queue->gui->WindowFocused(hWnd);
  if (previous) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // The old window's handler may have moved the focus on.
  if (hWnd && queue->focus == hWnd) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  std::shared_ptr<Queue> queue = CurrentQueue();
  return queue->focus && LookupWindow(queue->focus) ? queue->focus : nullptr;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  GuiHost* host = ScreenHostOf(*window);
  if (!host) return TRUE;
  RECT area{};
  bool held = false;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    const RECT client{0, 0, window->width, window->height};
    if (!lpRect || !IntersectRect(&area, lpRect, &client)) area = lpRect ? RECT{} : client;
    if (IsRectEmpty(&area)) return TRUE;
    UnionRect(&window->update, &window->update, &area);
    window->updateErase = window->updateErase || bErase;
    held = window->redrawHeld;
  }
  if (!held) host->WindowInvalidated(hWnd, area, false);
  return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  std::lock_guard<std::mutex> guard(Reg().lock);
  RECT both{};
  if (!lpRect || (IntersectRect(&both, lpRect, &window->update) && EqualRect(&both, &window->update))) {
    window->update = RECT{};
    window->updateErase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  std::lock_guard<std::mutex> guard(Reg().lock);
  if (lpRect) *lpRect = window->update;
  return IsRectEmpty(&window->update) ? FALSE : TRUE;
}

bool plat::ui::TakeUpdateRegion(HWND hWnd, RECT* rect, bool* erase) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) return false;
  std::lock_guard<std::mutex> guard(Reg().lock);
  if (!window->onScreen) {
    // Without a painting cycle the whole client area is painted when asked.
    if (rect) *rect = RECT{0, 0, window->width, window->height};
    if (erase) *erase = false;
    return true;
  }
  if (rect) *rect = window->update;
  if (erase) *erase = window->updateErase;
  const bool some = !IsRectEmpty(&window->update);
  window->update = RECT{};
  window->updateErase = false;
  return some;
}

// ----

namespace plat::ui {
std::shared_ptr<void> GetWindowAttachment(HWND hWnd, const void* key) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) return nullptr;
  std::lock_guard<std::mutex> guard(Reg().lock);
  auto it = window->attachments.find(key);
  return it == window->attachments.end() ? nullptr : it->second;
}

bool SetWindowAttachment(HWND hWnd, const void* key, std::shared_ptr<void> value) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return false;
  std::shared_ptr<void> previous;  // released outside the lock
  std::lock_guard<std::mutex> guard(Reg().lock);
  auto& slot = window->attachments[key];
  previous = std::move(slot);
  slot = std::move(value);
  return true;
}
}  // namespace plat::ui

namespace {
// The class of a live window, read under the registry's lock.
template <typename Field>
auto ClassFieldOf(HWND hwnd, Field field) -> decltype(field(std::declval<const WindowClass&>())) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return {};
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto cls = reg.classes.find(window->classAtom);
  return cls == reg.classes.end() ? decltype(field(cls->second)){} : field(cls->second);
}
}  // namespace

namespace {
using plat::ui::DefaultPainting;
// Installed once as the drawing layer loads, read by every default answer.
std::atomic<void (*)(HWND)> g_defaultPaint{nullptr};
std::atomic<bool (*)(HWND, HDC, HBRUSH)> g_defaultErase{nullptr};

// The class's background fills the area being erased; nonzero when it did.
LRESULT EraseWithClassBackground(HWND hwnd, HDC hdc) {
  const HBRUSH brush = ClassFieldOf(hwnd, [](const WindowClass& c) { return c.background; });
  bool (*erase)(HWND, HDC, HBRUSH) = g_defaultErase.load();
  if (!brush || !hdc || !erase) return 0;
  return erase(hwnd, hdc, brush) ? 1 : 0;
}
}  // namespace

void plat::ui::SetDefaultPainting(DefaultPainting painting) {
  g_defaultPaint.store(painting.paint);
  g_defaultErase.store(painting.erase);
}

LONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex) {
  if (!LookupWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (nIndex) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<LONG_PTR>(ClassFieldOf(hWnd, [](const WindowClass& c) { return c.background; }));
    case GCLP_HCURSOR:
      return reinterpret_cast<LONG_PTR>(ClassFieldOf(hWnd, [](const WindowClass& c) { return c.cursor; }));
    case GCL_STYLE:
      return static_cast<LONG_PTR>(ClassFieldOf(hWnd, [](const WindowClass& c) { return c.style; }));
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex != GCL_STYLE) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto cls = reg.classes.find(window->classAtom);
  if (cls == reg.classes.end()) return 0;
  const UINT before = cls->second.style;
  cls->second.style = static_cast<UINT>(dwNewLong);
  return static_cast<LONG_PTR>(before);
}

LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  InputDeliveryAtDefault(hWnd, Msg, wParam, lParam);
  if (LRESULT answer = 0; MouseDefaultAnswer(hWnd, Msg, wParam, lParam, &answer)) return answer;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_WINDOWPOSCHANGING:
      KeepWithinMinMaxInfo(hWnd, reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_WINDOWPOSCHANGED:
      SendMoveAndSize(hWnd, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_ACTIVATE:
      FocusOnActivation(hWnd, wParam);
      return 0;
    case WM_SYSCOMMAND:
      DefaultSystemCommand(hWnd, wParam, lParam);
      return 0;
    case WM_SYSCHAR:
      if (wParam == u' ') SendMessageW(hWnd, WM_SYSCOMMAND, SC_KEYMENU, u' ');
      return 0;
    case WM_SETICON:
    case WM_GETICON:
      return KeepWindowIcon(hWnd, Msg, wParam, lParam);
    case WM_SETTEXT:
      return KeepWindowText(hWnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return CopyWindowText(hWnd, reinterpret_cast<LPWSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH:
      return WindowTextLength(hWnd);
    case WM_PAINT:
      // Nothing is drawn by default; the region counts as painted, erased
      // first when it asks so (BeginPaint's, in the drawing layer).
      if (void (*paint)(HWND) = g_defaultPaint.load()) return paint(hWnd), 0;
      ValidateRect(hWnd, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return EraseWithClassBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_SETREDRAW:
      HoldRedraw(hWnd, wParam == FALSE);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

UINT RegisterWindowMessageW(LPCWSTR lpString) {
  if (!lpString || IsAtomName(lpString) || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  ATOM atom = AtomLocked(reg, lpString);
  if (!atom) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return atom;
}

int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  if (!lpszFormatName || cchMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (const auto& [name, atom] : reg.atoms) {
    if (atom != format) continue;
    const size_t copied = std::min(name.size(), static_cast<size_t>(cchMaxCount - 1));
    std::copy_n(name.data(), copied, lpszFormatName);
    lpszFormatName[copied] = u'\0';
    return static_cast<int>(copied);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostTo(*CurrentQueue(), nullptr, Msg, wParam, lParam) ? TRUE : FALSE;
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  std::shared_ptr<Queue> queue = window->queue.lock();
  if (!queue || !PostTo(*queue, hWnd, Msg, wParam, lParam)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Queue> queue = QueueOfThread(idThread);
  if (!queue || !PostTo(*queue, nullptr, Msg, wParam, lParam)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int nExitCode) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->quit = true;
  queue->quitCode = nExitCode;
  queue->NotifyLocked();
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  return SendCore(hWnd, Msg, wParam, lParam, SMTO_NORMAL, INFINITE, &result) ? result : 0;
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult) {
  LRESULT result = 0;
  // INFINITE is a time-out of its own here, not "wait for ever": Windows takes it as ~49 days.
  const DWORD timeout = uTimeout == INFINITE ? INFINITE - 1 : uTimeout;
  if (!SendCore(hWnd, Msg, wParam, lParam, fuFlags, timeout, &result)) return 0;
  if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(result);
  return 1;
}

namespace {
// Where the cursor was when the message the thread took last was made.
thread_local POINT t_takenMessagePos{0, 0};
thread_local bool t_takenMessage = false;

void MessageTaken(const MSG& msg) {
  t_takenMessagePos = msg.pt;
  t_takenMessage = true;
}
}  // namespace

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  LetGuiEventsIn(true);
  int got = NextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE, true);
  if (got < 0) return -1;
  MessageTaken(*lpMsg);
  return lpMsg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (wRemoveMsg & PM_QS_INPUT)
    LetGuiInputIn();
  else
    LetGuiEventsIn(false);
  const bool got = NextMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg, false) > 0;
  if (got && (wRemoveMsg & PM_REMOVE)) MessageTaken(*lpMsg);
  return got ? TRUE : FALSE;
}

DWORD GetMessagePos() {
  POINT at = t_takenMessagePos;
  if (!t_takenMessage) ::GetCursorPos(&at);
  return static_cast<DWORD>(static_cast<WORD>(at.x)) | (static_cast<DWORD>(static_cast<WORD>(at.y)) << 16);
}

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg) return FALSE;
  const std::u16string* text = KeyTextOf(*lpMsg);
  if (!text) return FALSE;
  if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) return TRUE;
  const UINT charMessage = lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The characters come next, before any input queued after the key (its
  // WM_KEYUP among them), as Windows hands posted messages out first.
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  auto at = queue->posted.begin();
  for (char16_t unit : *text) {
    MSG msg = *lpMsg;
    msg.message = charMessage;
    msg.wParam = unit;
    at = std::next(queue->posted.insert(at, QueuedMessage(msg)));
  }
  if (!text->empty()) queue->NotifyLocked();
  return TRUE;
}

bool plat::ui::detail::PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        std::function<void()> deliver) {
  return PostKeyMessage(hwnd, message, wParam, lParam, {}, std::move(deliver));
}

UINT plat::ui::detail::ClassStyleOf(HWND hwnd) {
  return ClassFieldOf(hwnd, [](const WindowClass& c) { return c.style; });
}

HCURSOR plat::ui::detail::ClassCursorOf(HWND hwnd) {
  return ClassFieldOf(hwnd, [](const WindowClass& c) { return c.cursor; });
}

bool plat::ui::detail::PostKeyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      const std::u16string& text, std::function<void()> deliver) {
  std::shared_ptr<Window> window = ValidWindow(hwnd);
  std::shared_ptr<Queue> queue = window ? window->queue.lock() : nullptr;
  return queue && PostTo(*queue, hwnd, message, wParam, lParam, text, true, std::move(deliver));
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
    // Only the procedure of a live timer of this thread is called: a posted
    // WM_TIMER with a made-up address in lParam must not become a call to it.
    const TIMERPROC proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
    bool live = false;
    {
      std::shared_ptr<Queue> queue = CurrentQueue();
      std::lock_guard<std::mutex> guard(queue->lock);
      live = std::any_of(queue->timers.begin(), queue->timers.end(), [&](const Timer& t) {
        return t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc;
      });
    }
    if (live) {
      proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, Tick());
      return 0;
    }
  }
  if (!lpMsg->hwnd) {
    DispatchThreadMessage(*lpMsg);
    return 0;
  }
  std::shared_ptr<Window> window = ValidWindow(lpMsg->hwnd);
  if (!window) return 0;
  if (window->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return CallProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WaitMessage() {
  return MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
  if (nCount > MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles) || (nCount && fWaitAll)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::shared_ptr<Queue> queue = CurrentQueue();
  const Clock::time_point deadline =
      dwMilliseconds == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  for (;;) {
    ProcessSent(*queue);
    if (nCount) {
      DWORD r = WaitForMultipleObjects(nCount, pHandles, FALSE, 0);
      if (r != WAIT_TIMEOUT) return r;
    }
    std::unique_lock<std::mutex> lk(queue->lock);
    if (!queue->sent.empty()) continue;
    const Clock::time_point now = Clock::now();
    if (InputReady(*queue, dwWakeMask, now)) return WAIT_OBJECT_0 + nCount;
    if (now >= deadline) return WAIT_TIMEOUT;
    Clock::time_point until = deadline;
    if (dwWakeMask & QS_TIMER) until = std::min(until, NextTimer(*queue, nullptr));
    if (nCount) until = std::min(until, now + kHandlePoll);
    if (GuiHost* gui = queue->gui) {
      lk.unlock();
      gui->ProcessEvents(true, until);
      continue;
    }
    const uint64_t seen = queue->arrivals;
    auto arrived = [&] { return queue->arrivals != seen; };
    if (until == Clock::time_point::max())
      queue->changed.wait(lk, arrived);
    else
      queue->changed.wait_until(lk, until, arrived);
  }
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  const UINT elapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::shared_ptr<Queue> queue;
  UINT_PTR fresh = 0;
  if (hWnd) {
    std::shared_ptr<Window> window = ValidWindow(hWnd);
    if (!window) return 0;
    if (window->threadId != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = window->queue.lock();
    if (!queue) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  } else {
    queue = CurrentQueue();
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    fresh = reg.nextThreadTimer++;
  }
  std::lock_guard<std::mutex> guard(queue->lock);
  const Clock::time_point due = Clock::now() + std::chrono::milliseconds(elapse);
  for (Timer& t : queue->timers) {
    if (t.hwnd == hWnd && t.id == nIDEvent && (hWnd || nIDEvent != 0)) {
      t.elapse = elapse;
      t.proc = lpTimerFunc;
      t.due = due;
      ++t.armings;
      queue->NotifyLocked();
      return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
    }
  }
  const UINT_PTR id = hWnd ? nIDEvent : fresh;
  queue->timers.push_back(Timer{hWnd, id, elapse, lpTimerFunc, due, 1});
  queue->NotifyLocked();
  return hWnd ? (id ? id : 1) : id;
}

bool plat::ui::WindowTimerForTesting(HWND hWnd, UINT_PTR id, WindowTimerStateForTesting* state) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  std::shared_ptr<Queue> queue = window ? window->queue.lock() : nullptr;
  if (!queue) return false;
  std::lock_guard<std::mutex> guard(queue->lock);
  for (const Timer& t : queue->timers)
    if (t.hwnd == hWnd && t.id == id) {
      *state = WindowTimerStateForTesting{t.elapse, t.armings};
      return true;
    }
  return false;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  std::shared_ptr<Queue> queue;
  if (hWnd) {
    std::shared_ptr<Window> window = ValidWindow(hWnd);
    if (!window) return FALSE;
    queue = window->queue.lock();
  } else {
    queue = CurrentQueue();
  }
  if (queue) {
    std::lock_guard<std::mutex> guard(queue->lock);
    auto removed = std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (removed) return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

namespace {

template <typename Pred>
size_t RemovePostedIf(HWND hWnd, Pred pred) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) return 0;
  std::shared_ptr<Queue> queue = window->queue.lock();
  if (!queue) return 0;
  std::lock_guard<std::mutex> guard(queue->lock);
  return std::erase_if(queue->posted, [&](const MSG& m) { return m.hwnd == hWnd && pred(m); });
}

}  // namespace

size_t plat::ui::RemovePostedMessages(HWND hWnd, UINT low, UINT high) {
  return RemovePostedIf(hWnd, [&](const MSG& m) { return InRange(m.message, low, high); });
}

size_t plat::ui::RemovePostedMessages(HWND hWnd, UINT low, UINT high, LPARAM lParam) {
  return RemovePostedIf(hWnd, [&](const MSG& m) { return InRange(m.message, low, high) && m.lParam == lParam; });
}

// ---- the GUI thread behind a toolkit (GuiHost.h)

namespace {
// The thread whose queue waits in the toolkit; 0 while there is none.
std::atomic<DWORD> g_guiThreadId{0};

// One message as the thread's own loop would handle it.
void PumpQueuedMessage(MSG& msg) {
  if (PreTranslateThroughWindows(&msg)) return;
  if (CWinThread* thread = AfxGetThread(); thread && thread->PreTranslateMessage(&msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}
}  // namespace

void plat::ui::detail::InstallGuiHost(GuiHost* host) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->gui = host;
  }
  g_guiThreadId.store(host ? queue->threadId : 0);
  g_screenHost.store(host);
}

plat::ui::detail::GuiClock::time_point plat::ui::detail::NextTimerDue() {
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  return NextTimer(*queue, nullptr);
}

bool plat::ui::detail::InputWaiting() {
  std::shared_ptr<Queue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  return std::any_of(queue->posted.begin(), queue->posted.end(), [](const QueuedMessage& m) { return m.input; });
}

size_t plat::ui::detail::PumpQueuedMessages(size_t limit) {
  size_t handled = 0;
  MSG msg{};
  while (handled < limit && NextMessage(&msg, nullptr, 0, 0, PM_REMOVE, false, false) > 0) {
    PumpQueuedMessage(msg);
    ++handled;
  }
  // The messages sent while the last one was handled.
  if (handled < limit) ProcessSent(*CurrentQueue());
  return handled;
}

plat::ui::detail::GuiHost* plat::ui::detail::RunningGuiHost() { return g_screenHost.load(); }

plat::ui::detail::GuiHost* plat::ui::detail::GuiThreadHost() {
  return plat::ui::IsGuiThread() ? g_screenHost.load() : nullptr;
}

bool plat::ui::IsGuiThread() {
  const DWORD gui = g_guiThreadId.load();
  return gui != 0 && gui == CurrentThreadId();
}

// ---- windows on the screen: the position sequence, activation, stacking,
// placement (WinUser.h); the widgets follow through the host (GuiHost.h)

namespace {

// The focus SetFocus is about to give inside a window it activates first,
// so that the activation does not move the focus to the window itself.
thread_local HWND t_screenFocusTarget = nullptr;

LPARAM ScreenWords(int low, int high) {
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) |
                             (static_cast<DWORD>(static_cast<WORD>(high)) << 16));
}

HWND ScreenLive(HWND hwnd) { return hwnd && LookupWindow(hwnd) ? hwnd : nullptr; }

bool IsResizableTopLevel(LONG_PTR style) {
  return !(style & WS_CHILD) && (style & (WS_THICKFRAME | WS_CAPTION)) != 0;
}

// The program's activation moves to the top-level window (null: away from
// the program): WM_ACTIVATE to the window losing it, WM_ACTIVATEAPP when
// the program gains or loses it, WM_ACTIVATE to the window gaining it.
void ActivateOnScreen(HWND hwnd) {
  std::shared_ptr<Queue> queue = CurrentQueue();
  const HWND previous = ScreenLive(queue->active);
  if (previous == hwnd) return;
  queue->active = hwnd;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    Reg().foreground = hwnd;
  }
  if (GuiHost* host = g_screenHost.load(); host && queue->gui) host->WindowActivated(hwnd);
  if (previous) SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (!hwnd) {
    if (previous) SendMessageW(previous, WM_ACTIVATEAPP, FALSE, 0);
    SetFocus(nullptr);
    return;
  }
  if (!previous) SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, 0);
  const WPARAM minimized = IsIconic(hwnd) ? 1 : 0;
  SendMessageW(hwnd, WM_ACTIVATE, static_cast<WPARAM>(ScreenWords(WA_ACTIVE, static_cast<int>(minimized))),
               reinterpret_cast<LPARAM>(previous));
}

struct ScreenChange {
  HWND after = HWND_TOP;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
  // The new show state (-1: unchanged).
  int show = -1;
};

// Applies a WINDOWPOS to the window's state. Registry lock not held.
void ApplyWindowPos(const std::shared_ptr<Window>& window, const WINDOWPOS& pos, int show) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  if (!(pos.flags & SWP_NOMOVE)) {
    window->x = pos.x;
    window->y = pos.y;
    window->movedAfresh = (pos.flags & SWP_NOCOPYBITS) != 0;
  }
  if (!(pos.flags & SWP_NOSIZE)) {
    window->width = std::max(pos.cx, 0);
    window->height = std::max(pos.cy, 0);
  }
  if (pos.flags & SWP_SHOWWINDOW) window->style |= WS_VISIBLE;
  if (pos.flags & SWP_HIDEWINDOW) window->style &= ~static_cast<LONG_PTR>(WS_VISIBLE);
  if (show >= 0) {
    window->show = show;
    window->style &= ~static_cast<LONG_PTR>(WS_MINIMIZE | WS_MAXIMIZE);
    if (show == SW_SHOWMINIMIZED) window->style |= WS_MINIMIZE;
    if (show == SW_SHOWMAXIMIZED) window->style |= WS_MAXIMIZE;
  }
  if (window->show == SW_SHOWNORMAL)
    window->normal = RECT{window->x, window->y, window->x + window->width, window->y + window->height};
  if (!(pos.flags & SWP_NOZORDER)) {
    HWND after = pos.hwndInsertAfter;
    if (after == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) window->exStyle &= ~static_cast<LONG_PTR>(WS_EX_TOPMOST);
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) after = HWND_TOP;
    LinkLocked(reg, *window, after);
  }
}

// The position sequence of WinUser.h: WM_WINDOWPOSCHANGING, the change,
// activation, WM_WINDOWPOSCHANGED.
void ScreenPositionSequence(HWND hwnd, const ScreenChange& change, bool activate) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return;
  WINDOWPOS pos{hwnd, change.after, change.x, change.y, change.cx, change.cy, change.flags};
  SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!LookupWindow(hwnd)) return;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    if (!(pos.flags & SWP_NOMOVE) && pos.x == window->x && pos.y == window->y) pos.flags |= SWP_NOMOVE;
    if (!(pos.flags & SWP_NOSIZE) && pos.cx == window->width && pos.cy == window->height) pos.flags |= SWP_NOSIZE;
  }
  ApplyWindowPos(window, pos, change.show);
  if (GuiHost* host = ScreenHostOf(*window)) host->WindowChanged(hwnd);
  // A new size is painted afresh, as with the class styles CS_HREDRAW and CS_VREDRAW.
  if (!(pos.flags & SWP_NOSIZE) || (pos.flags & SWP_SHOWWINDOW)) InvalidateRect(hwnd, nullptr, TRUE);
  const bool onThread = window->threadId == CurrentThreadId();
  if (onThread && (pos.flags & SWP_HIDEWINDOW) && CurrentQueue()->active == hwnd) ActivateOnScreen(nullptr);
  if (onThread && activate && !(pos.flags & SWP_NOACTIVATE) && !(StyleOf(window) & WS_CHILD)) ActivateOnScreen(hwnd);
  if (change.show >= 0) pos.flags |= SWP_STATECHANGED;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// The work area of the window's monitor, for a maximised window; a child
// fills its parent's client area.
RECT ScreenMaximizedRect(const std::shared_ptr<Window>& window) {
  RECT rect{};
  if (StyleOf(window) & WS_CHILD) {
    GetClientRect(window->parent, &rect);
    return rect;
  }
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
  return rect;
}

BOOL ShowOnScreen(const std::shared_ptr<Window>& window, int nCmdShow) {
  const HWND hwnd = window->hwnd;
  const LONG_PTR style = StyleOf(window);
  const bool wasVisible = (style & WS_VISIBLE) != 0;
  const bool show = nCmdShow != SW_HIDE;
  int state = -1;
  if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE) state = SW_SHOWMINIMIZED;
  if (nCmdShow == SW_SHOWMAXIMIZED) state = SW_SHOWMAXIMIZED;
  if (nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE) state = SW_SHOWNORMAL;
  if (state == window->show) state = -1;
  const bool activate = !(style & WS_CHILD) && show && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
                        nCmdShow != SW_MINIMIZE && GetActiveWindow() != hwnd;
  if (wasVisible == show && state < 0 && !activate) return wasVisible ? TRUE : FALSE;
  if (wasVisible != show) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  ScreenChange change;
  change.flags = (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE;
  if (!activate) change.flags |= SWP_NOZORDER | SWP_NOACTIVATE;
  change.show = state;
  RECT target{};
  if (state == SW_SHOWMAXIMIZED) target = ScreenMaximizedRect(window);
  if (state == SW_SHOWNORMAL) {
    std::lock_guard<std::mutex> guard(Reg().lock);
    target = window->normal;
  }
  if (state == SW_SHOWMAXIMIZED || state == SW_SHOWNORMAL) {
    change.flags &= ~static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE);
    change.x = target.left;
    change.y = target.top;
    change.cx = target.right - target.left;
    change.cy = target.bottom - target.top;
  }
  ScreenPositionSequence(hwnd, change, activate);
  return wasVisible ? TRUE : FALSE;
}

void ActivateRootForFocus(HWND hwnd) {
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root || GetActiveWindow() == root) return;
  const HWND outer = t_screenFocusTarget;
  t_screenFocusTarget = hwnd;
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  t_screenFocusTarget = outer;
}

// The default answer to WM_WINDOWPOSCHANGING: a resizable top-level window
// is asked for its bounds (WM_GETMINMAXINFO) and kept within them.
void KeepWithinMinMaxInfo(HWND hwnd, WINDOWPOS* pos) {
  if (!pos || (pos->flags & SWP_NOSIZE) || !IsResizableTopLevel(GetWindowLongPtrW(hwnd, GWL_STYLE))) return;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  MINMAXINFO info{};
  info.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  info.ptMaxPosition = POINT{work.left, work.top};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  pos->cx = std::clamp<int>(pos->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
  pos->cy = std::clamp<int>(pos->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
}

// The default answer to WM_WINDOWPOSCHANGED.
void SendMoveAndSize(HWND hwnd, const WINDOWPOS* pos) {
  if (!pos) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  if (!(pos->flags & SWP_NOMOVE)) SendMessageW(hwnd, WM_MOVE, 0, ScreenWords(pos->x, pos->y));
  if ((pos->flags & SWP_NOSIZE) && !(pos->flags & SWP_STATECHANGED)) return;
  const WPARAM kind = IsIconic(hwnd) ? SIZE_MINIMIZED : IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  // A minimised window has no client area to tell (its size is kept).
  if (kind == SIZE_MINIMIZED) client = RECT{};
  SendMessageW(hwnd, WM_SIZE, kind, ScreenWords(client.right, client.bottom));
}

// The default answer to WM_ACTIVATE: an activated window takes the focus
// unless it is inside it already or about to be given inside it.
void FocusOnActivation(HWND hwnd, WPARAM wParam) {
  if ((wParam & 0xFFFF) == WA_INACTIVE || (wParam >> 16) != 0) return;
  const HWND focus = GetFocus();
  if (focus == hwnd || IsChild(hwnd, focus)) return;
  if (t_screenFocusTarget && (t_screenFocusTarget == hwnd || IsChild(hwnd, t_screenFocusTarget))) return;
  SetFocus(hwnd);
}

// A window's text is written on its own thread only: a write from another
// thread (DefWindowProcW called there) waits for the owner to keep it.
// The system menu's commands that the window itself carries out; moving and
// sizing are the desktop's.
void DefaultSystemCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    case SC_KEYMENU:
      if (lParam == u' ') plat::ui::detail::ShowSystemMenu(hwnd);
      break;
    default: break;
  }
}

// The window keeps its two icons; WM_SETICON answers the one it replaced.
LRESULT KeepWindowIcon(HWND hwnd, UINT message, WPARAM kind, LPARAM icon) {
  Window* own = OwnWindow(hwnd);
  if (!own) return 0;
  if (message == WM_GETICON) {
    HICON kept = kind == ICON_BIG ? own->bigIcon.load() : own->smallIcon.load();
    return reinterpret_cast<LRESULT>(kept);
  }
  std::atomic<HICON>& slot = kind == ICON_BIG ? own->bigIcon : own->smallIcon;
  const HICON replaced = slot.exchange(reinterpret_cast<HICON>(icon));
  if (replaced != reinterpret_cast<HICON>(icon) && own->onScreen)
    if (plat::ui::detail::GuiHost* host = plat::ui::detail::RunningGuiHost()) host->WindowChanged(hwnd);
  return reinterpret_cast<LRESULT>(replaced);
}

LRESULT KeepWindowText(HWND hwnd, LPCWSTR text) {
  if (Window* own = OwnWindow(hwnd)) return KeepOwnWindowText(*own, text);
  LRESULT kept = FALSE;
  return SendCore(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, INFINITE, &kept, true) ? kept
                                                                                                          : FALSE;
}

// The owner reads its window's text without the lock, any other thread under it.
LRESULT CopyWindowText(HWND hwnd, LPWSTR buffer, WPARAM size) {
  if (!buffer || size == 0) return 0;
  if (const Window* own = OwnWindow(hwnd)) return CopyWindowTitle(own->title, buffer, size);
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  const Window* window = FindWindowLocked(reg, hwnd);
  return window ? CopyWindowTitle(window->title, buffer, size) : 0;
}

LRESULT WindowTextLength(HWND hwnd) {
  if (const Window* own = OwnWindow(hwnd)) return static_cast<LRESULT>(own->title.size());
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  const Window* window = FindWindowLocked(reg, hwnd);
  return window ? static_cast<LRESULT>(window->title.size()) : 0;
}

// The window's stack and its place in it, or null. Registry lock held.
const std::vector<HWND>* StackOfLocked(Registry& reg, const Window& window) {
  auto it = reg.stacks.find(StackKeyLocked(window));
  return it == reg.stacks.end() ? nullptr : &it->second;
}

// The window's place in its stack (the end when it is not in it): where it
// was last found while it is still there, so that walking a stack window
// by window does not search it from the top at every step. Registry lock held.
std::vector<HWND>::const_iterator PlaceInStackLocked(const std::vector<HWND>& stack, Window& window) {
  if (window.stackPlace < stack.size() && stack[window.stackPlace] == window.hwnd)
    return stack.begin() + static_cast<std::ptrdiff_t>(window.stackPlace);
  const auto at = std::find(stack.begin(), stack.end(), window.hwnd);
  if (at != stack.end()) window.stackPlace = static_cast<size_t>(at - stack.begin());
  return at;
}

}  // namespace

namespace plat::ui::detail {
namespace {

void ShowCreatedWindow(HWND hwnd, bool visible) {
  RECT rect{};
  GetClientRect(hwnd, &rect);
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return;
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, ScreenWords(rect.right, rect.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, ScreenWords(window->x, window->y));
  if (visible && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
}

void LeaveScreen(HWND hwnd) {
  if (t_queue.queue && t_queue.queue->active == hwnd) ActivateOnScreen(nullptr);
}

}  // namespace
}  // namespace plat::ui::detail

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  const bool visible = (StyleOf(window) & WS_VISIBLE) != 0;
  if (visible) uFlags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
  if (!visible) uFlags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
  ScreenChange change;
  change.after = hWndInsertAfter;
  change.x = X;
  change.y = Y;
  change.cx = cx;
  change.cy = cy;
  change.flags = uFlags;
  const bool shownAfter = (visible || (uFlags & SWP_SHOWWINDOW)) && !(uFlags & SWP_HIDEWINDOW);
  ScreenPositionSequence(hWnd, change, shownAfter);
  return TRUE;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  Registry& reg = Reg();
  Window* own = OwnWindow(hWnd);
  // The stacks change on any thread: they are read under the lock.
  std::lock_guard<std::mutex> guard(reg.lock);
  Window* window = own ? own : FindWindowLocked(reg, hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (uCmd == GW_OWNER) return (window->style & WS_CHILD) ? nullptr : window->parent;
  if (uCmd == GW_CHILD) {
    auto it = reg.stacks.find(hWnd);
    return it == reg.stacks.end() || it->second.empty() ? nullptr : it->second.front();
  }
  const std::vector<HWND>* stack = StackOfLocked(reg, *window);
  if (!stack || stack->empty()) return nullptr;
  if (uCmd == GW_HWNDFIRST) return stack->front();
  if (uCmd == GW_HWNDLAST) return stack->back();
  const auto at = PlaceInStackLocked(*stack, *window);
  if (at == stack->end()) return nullptr;
  if (uCmd == GW_HWNDNEXT) return at + 1 == stack->end() ? nullptr : *(at + 1);
  if (uCmd == GW_HWNDPREV) return at == stack->begin() ? nullptr : *(at - 1);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

namespace {
// The window's children (null when it has none); false with
// ERROR_INVALID_WINDOW_HANDLE for a dead window. Registry lock held.
bool ChildStackLocked(Registry& reg, HWND hWnd, const std::vector<HWND>** stack) {
  *stack = nullptr;
  if (!FindWindowLocked(reg, hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const auto found = reg.stacks.find(hWnd);
  if (found != reg.stacks.end()) *stack = &found->second;
  return true;
}
}  // namespace

bool plat::ui::GetChildWindowIds(HWND hWnd, std::vector<ChildWindowId>* children) {
  children->clear();
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  const std::vector<HWND>* stack = nullptr;
  if (!ChildStackLocked(reg, hWnd, &stack)) return false;
  if (!stack) return true;
  children->reserve(stack->size());
  // Most children are the calling thread's: found in its own index first.
  for (HWND child : *stack) {
    const Window* window = OwnWindow(child);
    if (!window) window = FindWindowLocked(reg, child);
    if (window) children->push_back(ChildWindowId{child, window->id});
  }
  return true;
}

bool plat::ui::GetChildWindows(HWND hWnd, std::vector<HWND>* children) {
  children->clear();
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  const std::vector<HWND>* stack = nullptr;
  if (!ChildStackLocked(reg, hWnd, &stack)) return false;
  if (stack) children->assign(stack->begin(), stack->end());
  return true;
}

bool plat::ui::PeekOwnWindowText(HWND hWnd, std::u16string_view* text, LONG_PTR* id) {
  const Window* own = OwnWindow(hWnd);
  if (!own) return false;
  const WNDPROC proc = own->proc;
  if (proc && proc != DefWindowProcW) return false;
  *text = own->title;
  if (id) *id = own->id;
  return true;
}

namespace {
void EnumChildWindowsInto(HWND parent, std::vector<HWND>& out) {
  std::vector<HWND> children;
  {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.stacks.find(parent);
    if (it != reg.stacks.end()) children = it->second;
  }
  for (HWND child : children) {
    out.push_back(child);
    EnumChildWindowsInto(child, out);
  }
}
}  // namespace

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  if (!lpEnumFunc || !ValidWindow(hWndParent)) return FALSE;
  std::vector<HWND> all;
  EnumChildWindowsInto(hWndParent, all);
  for (HWND hwnd : all)
    if (IsWindow(hwnd) && !lpEnumFunc(hwnd, lParam)) break;
  return TRUE;
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
  if (!hWndParent || !hWnd) return FALSE;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  for (HWND up = hWnd;;) {
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(up));
    if (it == reg.windows.end() || !(it->second->style & WS_CHILD)) return FALSE;
    up = it->second->parent;
    if (up == hWndParent) return TRUE;
  }
}

HWND GetAncestor(HWND hwnd, UINT gaFlags) {
  std::shared_ptr<Window> window = ValidWindow(hwnd);
  if (!window) return nullptr;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto find = [&](HWND h) -> Window* {
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(h));
    return it == reg.windows.end() ? nullptr : it->second.get();
  };
  if (gaFlags == GA_PARENT) return (window->style & WS_CHILD) ? window->parent : nullptr;
  Window* root = window.get();
  while ((root->style & WS_CHILD) && find(root->parent)) root = find(root->parent);
  if (gaFlags == GA_ROOTOWNER)
    while (root->parent && find(root->parent)) {
      root = find(root->parent);
      while ((root->style & WS_CHILD) && find(root->parent)) root = find(root->parent);
    }
  if (gaFlags != GA_ROOT && gaFlags != GA_ROOTOWNER) return nullptr;
  return root->hwnd;
}

BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL SetForegroundWindow(HWND hWnd) {
  const HWND root = GetAncestor(hWnd, GA_ROOT);
  if (!root) return FALSE;
  return BringWindowToTop(root);
}

HWND GetForegroundWindow() {
  HWND foreground = nullptr;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    foreground = Reg().foreground;
  }
  return ScreenLive(foreground);
}

HWND GetActiveWindow() { return ScreenLive(CurrentQueue()->active); }

BOOL IsIconic(HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) return FALSE;
  std::lock_guard<std::mutex> guard(Reg().lock);
  return window->show == SW_SHOWMINIMIZED ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window) return FALSE;
  std::lock_guard<std::mutex> guard(Reg().lock);
  return window->show == SW_SHOWMAXIMIZED ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (!lpwndpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Reg().lock);
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = 0;
  lpwndpl->showCmd = static_cast<UINT>(window->show);
  lpwndpl->ptMinPosition = POINT{-1, -1};
  lpwndpl->ptMaxPosition = POINT{-1, -1};
  lpwndpl->rcNormalPosition = window->normal;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = ValidWindow(hWnd);
  if (!window) return FALSE;
  if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECT& r = lpwndpl->rcNormalPosition;
  bool restored = false;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    window->normal = r;
    restored = window->show == SW_SHOWNORMAL;
  }
  if (restored)
    SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
  return TRUE;
}

BOOL FlashWindowEx(PFLASHWINFO pfwi) {
  if (!pfwi || pfwi->cbSize != sizeof(FLASHWINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Window> window = ValidWindow(pfwi->hwnd);
  if (!window) return FALSE;
  const BOOL wasActive = GetActiveWindow() == pfwi->hwnd ? TRUE : FALSE;
  if (pfwi->dwFlags != FLASHW_STOP)
    if (GuiHost* host = ScreenHostOf(*window)) host->WindowFlashed(pfwi->hwnd);
  return wasActive;
}

namespace {
std::atomic<unsigned> g_winUserFlashes{0};
}  // namespace

BOOL FlashWindow(HWND hWnd, BOOL bInvert) {
  g_winUserFlashes.fetch_add(1);
  FLASHWINFO flash{sizeof(FLASHWINFO), hWnd, bInvert ? static_cast<DWORD>(FLASHW_CAPTION) : FLASHW_STOP, 1, 0};
  return FlashWindowEx(&flash);
}

unsigned plat::ui::WindowFlashesForTesting() { return g_winUserFlashes.load(); }

BOOL AnimateWindow(HWND hWnd, DWORD, DWORD dwFlags) {
  if (!ValidWindow(hWnd)) return FALSE;
  ShowWindow(hWnd, (dwFlags & AW_HIDE) ? SW_HIDE : (dwFlags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
  return TRUE;
}

namespace {
// Callers look AnimateWindow up in user32 at run time.
const bool kAnimateWindowRegistered =
    (plat::RegisterSystemFunction(u"user32.dll", "AnimateWindow", reinterpret_cast<FARPROC>(&AnimateWindow)), true);
}  // namespace

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE bAlpha, DWORD dwFlags) {
  std::shared_ptr<Window> window = ValidWindow(hwnd);
  if (!window) return FALSE;
  if (dwFlags & LWA_COLORKEY) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    if (!(window->exStyle & WS_EX_LAYERED) || (window->style & WS_CHILD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (dwFlags & LWA_ALPHA) window->alpha = bAlpha;
  }
  if (GuiHost* host = ScreenHostOf(*window)) host->WindowChanged(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
  std::shared_ptr<Window> window = ValidWindow(hwnd);
  if (!window) return FALSE;
  std::lock_guard<std::mutex> guard(Reg().lock);
  if (!(window->exStyle & WS_EX_LAYERED) || (window->style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcrKey) *pcrKey = COLORREF(0);
  if (pbAlpha) *pbAlpha = window->alpha;
  if (pdwFlags) *pdwFlags = LWA_ALPHA;
  return TRUE;
}

BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  // The send checks the handle (ERROR_INVALID_WINDOW_HANDLE).
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")) ? TRUE : FALSE;
}

// ---- what the user did on the screen (GuiHost.h)

bool plat::ui::detail::GetGuiWindowState(HWND hwnd, GuiWindowState* state, uint64_t knownStackMark) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window || !window->onScreen || !state) return false;
  RECT screen{};
  GetWindowRect(hwnd, &screen);
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  state->parent = window->parent;
  state->style = window->style;
  state->exStyle = static_cast<DWORD>(window->exStyle);
  state->rect = (window->style & WS_CHILD)
                    ? RECT{window->x, window->y, window->x + window->width, window->y + window->height}
                    : screen;
  state->title = window->title;
  state->show = window->show;
  state->alpha = window->alpha;
  state->movedAfresh = window->movedAfresh;
  state->icon = window->bigIcon ? window->bigIcon.load() : window->smallIcon.load();
  auto mark = reg.stackMarks.find(StackKeyLocked(*window));
  state->stackMark = mark == reg.stackMarks.end() ? 0 : mark->second;
  if (knownStackMark && knownStackMark == state->stackMark) return true;
  const std::vector<HWND>* stack = StackOfLocked(reg, *window);
  state->stack = stack ? *stack : std::vector<HWND>{};
  return true;
}

bool plat::ui::detail::GuiWindowDestroying(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return false;
  std::lock_guard<std::mutex> guard(Reg().lock);
  return window->destroying;
}

void plat::ui::detail::ScreenMovedWindow(HWND hwnd, const RECT& rect) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return;
  // A child's rectangle comes from its parent's client area, a top-level
  // window's from the screen: each as the window keeps it.
  ScreenChange change;
  change.x = rect.left;
  change.y = rect.top;
  change.cx = rect.right - rect.left;
  change.cy = rect.bottom - rect.top;
  change.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  ScreenPositionSequence(hwnd, change, false);
  SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void plat::ui::detail::ScreenActivatedWindow(HWND hwnd) {
  const HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  if (hwnd && !root) return;
  ActivateOnScreen(root);
}

void plat::ui::detail::ScreenFocusedWindow(HWND hwnd) {
  if (hwnd && GetFocus() != hwnd) SetFocus(hwnd);
}

namespace {
void HoldRedraw(HWND hwnd, bool hold) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return;
  RECT pending{};
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    window->redrawHeld = hold;
    pending = window->update;
  }
  // What was invalidated meanwhile is painted now that painting goes on.
  if (GuiHost* host = ScreenHostOf(*window); host && !hold && !IsRectEmpty(&pending))
    host->WindowInvalidated(hwnd, pending, false);
}
}  // namespace

namespace {
// Set while the toolkit's paint of a window has the window paint itself: a
// DC released then shows with that paint, never by a repaint inside it.
thread_local int t_userScreenPainting = 0;
// The window whose WM_PAINT that paint sends, and what its own DCs drew on
// it meanwhile: the widget shows its surface right after, so that needs no
// second paint of its own.
thread_local HWND t_userPaintingWindow = nullptr;
thread_local RECT t_userPaintingDrawn{};

// While it lives, what the window's own DCs draw on it is gathered (a null
// window gathers nothing); the gathering around it comes back at its end.
class UserDrawnGathering {
 public:
  explicit UserDrawnGathering(HWND painted) : m_outerWindow(t_userPaintingWindow), m_outerDrawn(t_userPaintingDrawn) {
    t_userPaintingWindow = painted;
    t_userPaintingDrawn = RECT{};
  }
  ~UserDrawnGathering() {
    t_userPaintingWindow = m_outerWindow;
    t_userPaintingDrawn = m_outerDrawn;
  }
  UserDrawnGathering(const UserDrawnGathering&) = delete;
  UserDrawnGathering& operator=(const UserDrawnGathering&) = delete;
  RECT Drawn() const { return t_userPaintingDrawn; }

 private:
  HWND m_outerWindow;
  RECT m_outerDrawn;
};
}  // namespace

bool plat::ui::detail::ShownByPaintingWindow(HWND hwnd, const RECT& rect) {
  // Only the painting thread's own window: a DC of another thread draws on
  // its own time.
  if (!hwnd || hwnd != t_userPaintingWindow || IsRectEmpty(&rect)) return false;
  UnionRect(&t_userPaintingDrawn, &t_userPaintingDrawn, &rect);
  return true;
}

bool plat::ui::detail::ScreenPaintWindow(HWND hwnd, RECT* drawnOwn) {
  if (drawnOwn) *drawnOwn = RECT{};
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window) return false;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    if (window->redrawHeld || IsRectEmpty(&window->update)) return false;
  }
  struct Painting {
    Painting() { ++t_userScreenPainting; }
    ~Painting() { --t_userScreenPainting; }
  } painting;
  const UserDrawnGathering gathering(drawnOwn ? hwnd : nullptr);
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  if (drawnOwn) *drawnOwn = gathering.Drawn();
  return true;
}

void plat::ui::ShowSurfaceDrawn(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  GuiHost* host = window ? ScreenHostOf(*window) : nullptr;
  if (!host) return;
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    if (window->redrawHeld) return;
  }
  RECT client{};
  if (!GetClientRect(hwnd, &client) || IsRectEmpty(&client)) return;
  if (detail::ShownByPaintingWindow(hwnd, client)) return;
  host->WindowInvalidated(hwnd, client, window->threadId == GetCurrentThreadId() && t_userScreenPainting == 0);
}

bool plat::ui::detail::UpdateWindowOnScreen(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  GuiHost* host = window ? ScreenHostOf(*window) : nullptr;
  if (!host) return false;
  RECT update{};
  {
    std::lock_guard<std::mutex> guard(Reg().lock);
    if (window->redrawHeld) return true;
    update = window->update;
  }
  if (IsRectEmpty(&update)) return true;
  // What the window's own DCs draw during this WM_PAINT is gathered and
  // shown with the update region in one repaint after it: shown at each DC's
  // release too, the window would be shown twice, the second time unchanged.
  RECT drawn{};
  {
    const UserDrawnGathering gathering(hwnd);
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    drawn = gathering.Drawn();
  }
  UnionRect(&update, &update, &drawn);
  host->WindowInvalidated(hwnd, update, true);
  return true;
}

// ---- the window at a point of the screen
namespace {
std::vector<HWND> WindowFromPointStack(HWND parent) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.stacks.find(parent);
  return it == reg.stacks.end() ? std::vector<HWND>{} : it->second;
}

bool WindowFromPointHolds(HWND hwnd, POINT at) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
  RECT r{};
  return GetWindowRect(hwnd, &r) && at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
}
}  // namespace

HWND WindowFromPoint(POINT Point) {
  HWND found = nullptr;
  for (HWND top : WindowFromPointStack(nullptr)) {
    if (GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_TRANSPARENT) continue;
    if (WindowFromPointHolds(top, Point)) {
      found = top;
      break;
    }
  }
  // A disabled child leaves the point to its parent, as on Windows.
  for (bool deeper = found != nullptr; deeper;) {
    deeper = false;
    for (HWND child : WindowFromPointStack(found))
      if (WindowFromPointHolds(child, Point)) {
        found = child;
        deeper = true;
        break;
      }
  }
  return found;
}
// ----

// ---- the child at a point, and class names
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
  RECT client{};
  if (!GetClientRect(hwnd, &client) || pt.x < client.left || pt.x >= client.right || pt.y < client.top ||
      pt.y >= client.bottom)
    return nullptr;
  for (HWND child : WindowFromPointStack(hwnd)) {
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if ((flags & CWP_SKIPINVISIBLE) && !(style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) continue;
    RECT r{};
    if (!GetWindowRect(child, &r)) continue;
    POINT corner{r.left, r.top};
    ScreenToClient(hwnd, &corner);
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (pt.x >= corner.x && pt.x < corner.x + width && pt.y >= corner.y && pt.y < corner.y + height) return child;
  }
  return hwnd;
}

int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  std::u16string name;
  {
    Registry& reg = Reg();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto window = reg.windows.find(reinterpret_cast<uintptr_t>(hWnd));
    if (window == reg.windows.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    auto cls = reg.classes.find(window->second->classAtom);
    if (cls != reg.classes.end()) name = cls->second.name;
  }
  if (!lpClassName || nMaxCount <= 0) return 0;
  const size_t copied = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
  std::copy_n(name.begin(), copied, lpClassName);
  lpClassName[copied] = u'\0';
  return static_cast<int>(copied);
}
// ----
