// Critical sections, events, waits and threads over std:: and pthreads.
//
// Every waitable object (event or thread) keeps its state under one
// process-wide lock. That makes a wait on several objects, and taking several
// auto-reset events together, plain checks under one lock. A wait that finds
// nothing it can take sleeps on a futex word of its own, listed with each of
// its objects (and in the list of every sleeping wait) until it returns; a
// change wakes only the waits listed with the object that changed, so a
// signal costs the waits that sleep on other objects nothing. A change that
// names no object wakes every sleeping wait. A change marks its waits' words
// under the lock and wakes them once it has let the lock go, so that a woken
// wait does not at once block on the lock again. The word may by then belong
// to a wait that has returned: a private futex wake only names an address,
// and whatever sleeps there later looks at its own word and sleeps on.
#include "win32/Sync.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "win32/HandleObject.h"
#include "threads/NamedSync.h"
#include "threads/Waitable.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {

struct WaitSleeper;

// One sleeping wait's place in the list of one of its objects; set when the
// wait is listed (a wait that never sleeps leaves its links as they came).
struct WaitLink {
  WaitSleeper* sleeper;
  WaitLink* prev;
  WaitLink* next;
};

// A wait that found nothing it can take, from its first sleep until it
// returns; it lives on the waiting thread's stack.
struct WaitSleeper {
  // A change to one of its objects came since it last looked (1); the futex
  // word it sleeps on, set under the hub's lock.
  std::atomic<uint32_t> woken{0};
  WaitSleeper* prev = nullptr;
  WaitSleeper* next = nullptr;
  WaitLink links[MAXIMUM_WAIT_OBJECTS];
  // Its objects, so that a forked child can unlist a wait whose thread it
  // does not have.
  const std::shared_ptr<Waitable>* objects = nullptr;
  DWORD count = 0;
};

namespace {

struct WaitHub {
  std::mutex mutex;
  WaitSleeper* sleepers = nullptr;  // every listed wait, for changes that name no object
  size_t asleep = 0;                // waits that found nothing signalled and sleep now
};

void HubBeforeFork();
void HubAfterForkInParent();
void HubAfterForkInChild();

WaitHub& Hub() {
  // Never destroyed: threads may still signal while the process exits.
  static WaitHub* hub = [] {
    auto* made = new WaitHub;
    ::pthread_atfork(&HubBeforeFork, &HubAfterForkInParent, &HubAfterForkInChild);
    return made;
  }();
  return *hub;
}

long Futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* until) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op, value, until, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// The waits a change marked, woken once the change has let the hub's lock
// go (declared before the lock, so it ends after it). Past its room it wakes
// under the lock, where the word is sure to be alive.
class WaitWakes {
 public:
  WaitWakes() = default;
  ~WaitWakes() {
    for (size_t i = 0; i < count_; ++i) Futex(*words_[i], FUTEX_WAKE_PRIVATE, 1, nullptr);
  }
  WaitWakes(const WaitWakes&) = delete;
  WaitWakes& operator=(const WaitWakes&) = delete;

  // Under the hub's lock.
  void Wake(WaitSleeper& sleeper) {
    if (sleeper.woken.exchange(1, std::memory_order_release) != 0) return;  // marked already
    if (count_ < kRoom)
      words_[count_++] = &sleeper.woken;
    else
      Futex(sleeper.woken, FUTEX_WAKE_PRIVATE, 1, nullptr);
  }

 private:
  static constexpr size_t kRoom = 16;
  std::atomic<uint32_t>* words_[kRoom];
  size_t count_ = 0;
};

// Sleeps, without the hub's lock, until a change marks the wait or the
// steady clock reaches until (null: no end); false when the time came first.
bool SleepUntilWoken(std::unique_lock<std::mutex>& lock, WaitSleeper& sleeper,
                     const std::chrono::steady_clock::time_point* until) {
  timespec end{};
  if (until) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until->time_since_epoch()).count();
    end.tv_sec = static_cast<time_t>(ns / 1000000000);
    end.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  lock.unlock();
  bool woken = true;
  // The steady clock is CLOCK_MONOTONIC, which a bitset wait measures by.
  while (sleeper.woken.load(std::memory_order_acquire) == 0)
    if (Futex(sleeper.woken, FUTEX_WAIT_BITSET_PRIVATE, 0, until ? &end : nullptr) != 0 && errno == ETIMEDOUT) {
      woken = sleeper.woken.load(std::memory_order_acquire) != 0;
      break;
    }
  lock.lock();
  return woken;
}

}  // namespace

// Lists and unlists sleeping waits with their objects; all under the hub's lock.
struct WaitRegistry {
  static void WakeSleepersOn(Waitable& object, WaitWakes& wakes) {
    for (WaitLink* link = object.sleepers_; link; link = link->next) wakes.Wake(*link->sleeper);
  }

  static size_t CountOn(const Waitable& object) {
    size_t n = 0;
    for (const WaitLink* link = object.sleepers_; link; link = link->next) ++n;
    return n;
  }

  static void WakeEverySleeper(WaitHub& hub, WaitWakes& wakes) {
    for (WaitSleeper* sleeper = hub.sleepers; sleeper; sleeper = sleeper->next) wakes.Wake(*sleeper);
  }

  static void Enlist(WaitHub& hub, WaitSleeper& sleeper, const std::shared_ptr<Waitable>* objects, DWORD count) {
    sleeper.objects = objects;
    sleeper.count = count;
    sleeper.next = hub.sleepers;
    if (hub.sleepers) hub.sleepers->prev = &sleeper;
    hub.sleepers = &sleeper;
    for (DWORD i = 0; i < count; ++i) {
      WaitLink& link = sleeper.links[i];
      Waitable& object = *objects[i];
      link.sleeper = &sleeper;
      link.prev = nullptr;
      link.next = object.sleepers_;
      if (object.sleepers_) object.sleepers_->prev = &link;
      object.sleepers_ = &link;
    }
  }

  static void Unlist(WaitHub& hub, WaitSleeper& sleeper, const std::shared_ptr<Waitable>* objects, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
      WaitLink& link = sleeper.links[i];
      if (link.prev)
        link.prev->next = link.next;
      else
        objects[i]->sleepers_ = link.next;
      if (link.next) link.next->prev = link.prev;
    }
    if (sleeper.prev)
      sleeper.prev->next = sleeper.next;
    else
      hub.sleepers = sleeper.next;
    if (sleeper.next) sleeper.next->prev = sleeper.prev;
  }
};

namespace {

// A fork takes the hub's lock, so the child gets the lists whole and not in
// the middle of a change. The child has none of the other threads, and the C
// library hands their stacks to the child's next threads, where the records
// of their waits would be overwritten while still listed: the child unlists
// them at once, while those stacks still hold them.
void HubBeforeFork() { Hub().mutex.lock(); }

void HubAfterForkInParent() { Hub().mutex.unlock(); }

void HubAfterForkInChild() {
  WaitHub& hub = Hub();
  while (hub.sleepers) WaitRegistry::Unlist(hub, *hub.sleepers, hub.sleepers->objects, hub.sleepers->count);
  hub.asleep = 0;
  hub.mutex.unlock();
}

// Keeps a wait listed from its first sleep until it returns; destroyed
// before the wait lets the hub's lock go.
class WaitSleeperListing {
 public:
  WaitSleeperListing(WaitHub& hub, const std::shared_ptr<Waitable>* objects, DWORD count)
      : hub_(hub), objects_(objects), count_(count) {}
  ~WaitSleeperListing() {
    if (listed_) WaitRegistry::Unlist(hub_, sleeper_, objects_, count_);
  }
  WaitSleeperListing(const WaitSleeperListing&) = delete;
  WaitSleeperListing& operator=(const WaitSleeperListing&) = delete;

  // Listed, and nothing has woken it since.
  WaitSleeper& Ready() {
    if (!listed_) {
      WaitRegistry::Enlist(hub_, sleeper_, objects_, count_);
      listed_ = true;
    }
    sleeper_.woken.store(0, std::memory_order_relaxed);
    return sleeper_;
  }

 private:
  WaitHub& hub_;
  const std::shared_ptr<Waitable>* objects_;
  DWORD count_;
  bool listed_ = false;
  WaitSleeper sleeper_;
};

class EventObject final : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState) : manual_(manualReset), signalled_(initialState) {}
  bool Signalled() const override { return signalled_ || pulsed_; }
  void Acquire() override {
    pulsed_ = false;
    if (!manual_) signalled_ = false;
  }
  void Set(EventChange change) {
    signalled_ = change == EventChange::Set;
    if (change == EventChange::Pulse) pulsed_ = true;
  }

 private:
  const bool manual_;
  bool signalled_;
  bool pulsed_ = false;  // a pulse no wait has taken yet
};

class ThreadObject final : public Waitable {
 public:
  explicit ThreadObject(DWORD suspendCount) : suspendCount(suspendCount) {}
  bool Signalled() const override { return ended; }

  // All under the hub's lock.
  // Who needs the thread's id waits here until the thread has started and
  // reported it, the thread until it is resumed.
  std::condition_variable runChanged;
  DWORD threadId = 0;
  bool started = false;  // threadId is known
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  DWORD suspendCount;

  // The id, once the thread reported it (at once when it ended).
  DWORD IdOnceStarted(std::unique_lock<std::mutex>& hubLock) {
    runChanged.wait(hubLock, [this] { return started || ended; });
    return threadId;
  }
};

// The pseudo-handle of the current thread; the table never hands out this value.
HANDLE CurrentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// The Windows priority last set for each thread that set one; an entry goes
// when its thread ends.
struct PriorityTable {
  std::mutex mutex;
  std::unordered_map<DWORD, int> priorities;
};

PriorityTable& Priorities() {
  static PriorityTable* table = new PriorityTable;
  return *table;
}

// Removes the thread's priority entry when a thread that set its own
// priority ends.
struct ThreadState {
  DWORD id = GetCurrentThreadId();
  bool hasPriority = false;
  ~ThreadState() {
    if (!hasPriority) return;
    PriorityTable& t = Priorities();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.priorities.erase(id);
  }
};

ThreadState& CurrentThreadState() {
  thread_local ThreadState state;
  return state;
}

struct CsImpl {
  std::recursive_timed_mutex mutex;
  std::atomic<DWORD> owner{0};
};

CsImpl& Impl(const CRITICAL_SECTION* cs) { return *static_cast<CsImpl*>(cs->Impl); }

void Entered(LPCRITICAL_SECTION cs) {
  if (cs->RecursionCount++ == 0) {
    DWORD me = GetCurrentThreadId();
    Impl(cs).owner.store(me, std::memory_order_relaxed);
    cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(me));
  }
}

// A thread's id for the priority calls: the current thread for the
// pseudo-handle, else the id of a thread handle whose thread still runs.
// Called under the hub's lock, which keeps a running thread from ending
// (it marks itself ended under that lock before it exits), so its id cannot
// have been reused by another thread. A thread that has not reported its id
// yet is waited for.
bool PriorityTarget(HANDLE thread, DWORD& id, std::shared_ptr<ThreadObject>& object,
                    std::unique_lock<std::mutex>& hubLock) {
  if (thread == CurrentThreadPseudoHandle()) {
    id = GetCurrentThreadId();
    return true;
  }
  object = LookupHandleAs<ThreadObject>(thread);
  if (!object) return false;
  id = object->IdOnceStarted(hubLock);
  if (object->ended) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

int NiceOf(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return 100;
  }
}

int PriorityOfNice(int nice) {
  if (nice >= 15) return THREAD_PRIORITY_IDLE;
  if (nice >= 8) return THREAD_PRIORITY_LOWEST;
  if (nice >= 3) return THREAD_PRIORITY_BELOW_NORMAL;
  if (nice > -3) return THREAD_PRIORITY_NORMAL;
  if (nice > -8) return THREAD_PRIORITY_ABOVE_NORMAL;
  if (nice > -15) return THREAD_PRIORITY_HIGHEST;
  return THREAD_PRIORITY_TIME_CRITICAL;
}

std::string CommPath(DWORD threadId) { return "/proc/self/task/" + std::to_string(threadId) + "/comm"; }

}  // namespace

Waitable::~Waitable() = default;

void ChangeWaitState(Waitable& object, const std::function<void()>& change) {
  WaitHub& hub = Hub();
  WaitWakes wakes;
  std::lock_guard<std::mutex> lock(hub.mutex);
  change();
  WaitRegistry::WakeSleepersOn(object, wakes);
}

void ChangeWaitState(const std::function<void()>& change) {
  WaitHub& hub = Hub();
  WaitWakes wakes;
  std::lock_guard<std::mutex> lock(hub.mutex);
  change();
  WaitRegistry::WakeEverySleeper(hub, wakes);
}

DWORD WaitForWaitables(const std::shared_ptr<Waitable>* objects, DWORD count, bool waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Taking one auto-reset event twice in one wait cannot be done.
    if (waitAll)
      for (DWORD j = 0; j < i; ++j)
        if (objects[j] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  WaitHub& hub = Hub();
  std::unique_lock<std::mutex> lock(hub.mutex);
  DWORD poll = 0;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD p = objects[i]->PollMilliseconds();
    if (p && (!poll || p < poll)) poll = p;
  }
  WaitSleeperListing listing(hub, objects, count);
  for (;;) {
    if (waitAll) {
      bool all = true;
      DWORD looked = 0;
      for (; looked < count && all; ++looked) all = objects[looked]->Signalled();
      if (all) {
        DWORD result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < count; ++i) {
          objects[i]->Acquire();
          if (objects[i]->TakeAbandoned() && result == WAIT_OBJECT_0) result = WAIT_ABANDONED + i;
        }
        return result;
      }
      // The last one looked at answered no; those before it may hold a reserve.
      for (DWORD i = 0; i + 1 < looked; ++i) objects[i]->Unreserve();
    } else {
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->Signalled()) {
          objects[i]->Acquire();
          return (objects[i]->TakeAbandoned() ? WAIT_ABANDONED : WAIT_OBJECT_0) + i;
        }
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;
    const auto now = std::chrono::steady_clock::now();
    WaitSleeper& sleeper = listing.Ready();
    ++hub.asleep;
    if (poll && (milliseconds == INFINITE || now + std::chrono::milliseconds(poll) < deadline)) {
      const auto next = now + std::chrono::milliseconds(poll);
      SleepUntilWoken(lock, sleeper, &next);
    } else if (milliseconds == INFINITE) {
      SleepUntilWoken(lock, sleeper, nullptr);
    } else if (!SleepUntilWoken(lock, sleeper, &deadline)) {
      // One last look: a signal may have come with the deadline.
      milliseconds = 0;
    }
    --hub.asleep;
  }
}

size_t SleepingWaitCountForTesting() {
  WaitHub& hub = Hub();
  std::lock_guard<std::mutex> lock(hub.mutex);
  return hub.asleep;
}

size_t ListedWaitCountForTesting(const Waitable& object) {
  std::lock_guard<std::mutex> lock(Hub().mutex);
  return WaitRegistry::CountOn(object);
}

DWORD CriticalSectionOwner(const CRITICAL_SECTION* cs) { return Impl(cs).owner.load(std::memory_order_relaxed); }

bool TryEnterCriticalSectionFor(LPCRITICAL_SECTION cs, DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    EnterCriticalSection(cs);
    return true;
  }
  CsImpl& impl = Impl(cs);
  bool entered =
      milliseconds == 0 ? impl.mutex.try_lock() : impl.mutex.try_lock_for(std::chrono::milliseconds(milliseconds));
  if (entered) Entered(cs);
  return entered;
}

std::string CutUtf8(std::string_view utf8, size_t maxBytes) {
  if (utf8.size() <= maxBytes) return std::string(utf8);
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return std::string(utf8.substr(0, end));
}

bool SetThreadName(std::u16string_view name) {
  std::string cut = CutUtf8(ToUtf8(name), 15);
  int err = ::pthread_setname_np(::pthread_self(), cut.c_str());
  if (err != 0) {
    SetLastErrorFromErrno(err);
    return false;
  }
  return true;
}

bool SetThreadName(DWORD threadId, std::u16string_view name) {
  if (threadId == GetCurrentThreadId()) return SetThreadName(name);
  // The task folder lists only this process's threads, so no other
  // process's thread can be renamed by a stale id.
  std::string cut = CutUtf8(ToUtf8(name), 15);
  int fd = ::open(CommPath(threadId).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_INVALID_PARAMETER : Win32ErrorFromErrno(errno));
    return false;
  }
  ssize_t written = ::write(fd, cut.data(), cut.size());
  int err = errno;
  ::close(fd);
  if (written != static_cast<ssize_t>(cut.size())) {
    SetLastErrorFromErrno(err);
    return false;
  }
  return true;
}

std::u16string GetThreadName(DWORD threadId) {
  int fd = ::open(CommPath(threadId).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return {};
  std::string_view text(buffer, static_cast<size_t>(n));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return FromUtf8(text);
}

}  // namespace plat

using plat::CsImpl;

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { InitializeCriticalSectionAndSpinCount(cs, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  cs->Impl = new CsImpl;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->SpinCount = dwSpinCount;
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  plat::Impl(cs).mutex.lock();
  plat::Entered(cs);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return plat::TryEnterCriticalSectionFor(cs, 0) ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  CsImpl& impl = plat::Impl(cs);
  if (impl.owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
  if (--cs->RecursionCount == 0) {
    cs->OwningThread = nullptr;
    impl.owner.store(0, std::memory_order_relaxed);
  }
  impl.mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<CsImpl*>(cs->Impl);
  cs->Impl = nullptr;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  if (lpName && *lpName) return plat::CreateNamedEvent(bManualReset != FALSE, bInitialState != FALSE, lpName);
  HANDLE h = plat::RegisterHandle(std::make_shared<plat::EventObject>(bManualReset != FALSE, bInitialState != FALSE));
  SetLastError(ERROR_SUCCESS);
  return h;
}

namespace {

BOOL ChangeEvent(HANDLE hEvent, plat::EventChange change) {
  std::shared_ptr<plat::HandleObject> object = plat::LookupHandle(hEvent);
  if (!object) return FALSE;
  std::shared_ptr<plat::EventObject> event = std::dynamic_pointer_cast<plat::EventObject>(object);
  if (!event) {
    if (plat::ChangeNamedEvent(*object, change)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  plat::WaitWakes wakes;
  std::lock_guard<std::mutex> lock(plat::Hub().mutex);
  const bool was = event->Signalled();
  event->Set(change);
  // Only an event that becomes signalled can satisfy a wait: no wait sleeps
  // on one that stays so (a wait for all may, and the set changes nothing
  // for it either).
  if (event->Signalled() && !was) plat::WaitRegistry::WakeSleepersOn(*event, wakes);
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, plat::EventChange::Set); }
BOOL ResetEvent(HANDLE hEvent) { return ChangeEvent(hEvent, plat::EventChange::Reset); }
BOOL PulseEvent(HANDLE hEvent) { return ChangeEvent(hEvent, plat::EventChange::Pulse); }

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<plat::Waitable>> objects;
  objects.reserve(nCount);
  for (DWORD i = 0; i < nCount; ++i) {
    std::shared_ptr<plat::Waitable> object = plat::LookupHandleAs<plat::Waitable>(lpHandles[i]);
    if (!object) return WAIT_FAILED;
    objects.push_back(std::move(object));
  }
  return plat::WaitForWaitables(objects.data(), nCount, bWaitAll != FALSE, dwMilliseconds);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (lpStartAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<plat::ThreadObject>((dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0);
  plat::WaitHub& hub = plat::Hub();
  try {
    std::thread thread([object, lpStartAddress, lpParameter] {
      plat::WaitHub& h = plat::Hub();
      {
        std::unique_lock<std::mutex> lock(h.mutex);
        object->threadId = GetCurrentThreadId();
        object->started = true;
        object->runChanged.notify_all();
        object->runChanged.wait(lock, [&] { return object->suspendCount == 0; });
      }
      DWORD result = lpStartAddress(lpParameter);
      plat::WaitWakes wakes;
      {
        // Under the hub's lock, so that no priority can be recorded for the
        // id after its entry went (the id may soon name another thread).
        std::lock_guard<std::mutex> lock(h.mutex);
        {
          plat::PriorityTable& t = plat::Priorities();
          std::lock_guard<std::mutex> tableLock(t.mutex);
          t.priorities.erase(object->threadId);
        }
        object->exitCode = result;
        object->ended = true;
        plat::WaitRegistry::WakeSleepersOn(*object, wakes);
      }
    });
    thread.detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The id is known once the thread runs: a caller that asks for it here
  // waits for that, any other goes on, and GetThreadId and the priority
  // calls wait for it when asked.
  if (lpThreadId) {
    std::unique_lock<std::mutex> lock(hub.mutex);
    *lpThreadId = object->IdOnceStarted(lock);
  }
  return plat::RegisterHandle(object);
}

DWORD ResumeThread(HANDLE hThread) {
  std::shared_ptr<plat::ThreadObject> thread = plat::LookupHandleAs<plat::ThreadObject>(hThread);
  if (!thread) return static_cast<DWORD>(-1);
  plat::WaitHub& hub = plat::Hub();
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(hub.mutex);
    previous = thread->suspendCount;
    if (thread->suspendCount > 0) --thread->suspendCount;
  }
  if (previous == 1) thread->runChanged.notify_all();
  return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  std::shared_ptr<plat::ThreadObject> thread = plat::LookupHandleAs<plat::ThreadObject>(hThread);
  if (!thread) return FALSE;
  if (lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(plat::Hub().mutex);
  *lpExitCode = thread->exitCode;
  return TRUE;
}

DWORD GetThreadId(HANDLE hThread) {
  if (hThread == plat::CurrentThreadPseudoHandle()) return GetCurrentThreadId();
  std::shared_ptr<plat::ThreadObject> thread = plat::LookupHandleAs<plat::ThreadObject>(hThread);
  if (!thread) return 0;
  std::unique_lock<std::mutex> lock(plat::Hub().mutex);
  return thread->IdOnceStarted(lock);
}

HANDLE GetCurrentThread() { return plat::CurrentThreadPseudoHandle(); }

DWORD GetCurrentThreadId() {
  // Trivially destructible, so it still answers while other thread-local
  // objects are destroyed at thread exit.
  thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) ::pause();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

ULONGLONG GetTickCount64() {
  // The boot-time clock counts on through suspend, as Windows' tick count does.
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  int nice = plat::NiceOf(nPriority);
  if (nice == 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD id = 0;
  std::shared_ptr<plat::ThreadObject> object;
  std::unique_lock<std::mutex> lock(plat::Hub().mutex);
  if (!plat::PriorityTarget(hThread, id, object, lock)) return FALSE;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) != 0) {
    int err = errno;
    SetLastError(err == EPERM || err == EACCES ? ERROR_ACCESS_DENIED : plat::Win32ErrorFromErrno(err));
    return FALSE;
  }
  {
    plat::PriorityTable& t = plat::Priorities();
    std::lock_guard<std::mutex> tableLock(t.mutex);
    t.priorities[id] = nPriority;
  }
  // The entry goes when the thread ends: a thread of CreateThread removes
  // it itself, any other thread when its thread state ends.
  if (id == GetCurrentThreadId()) plat::CurrentThreadState().hasPriority = true;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  DWORD id = 0;
  std::shared_ptr<plat::ThreadObject> object;
  std::unique_lock<std::mutex> lock(plat::Hub().mutex);
  if (!plat::PriorityTarget(hThread, id, object, lock)) return THREAD_PRIORITY_ERROR_RETURN;
  {
    plat::PriorityTable& t = plat::Priorities();
    std::lock_guard<std::mutex> tableLock(t.mutex);
    auto it = t.priorities.find(id);
    if (it != t.priorities.end()) return it->second;
  }
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(id));
  if (nice == -1 && errno != 0) {
    plat::SetLastErrorFromErrno(errno);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return plat::PriorityOfNice(nice);
}

