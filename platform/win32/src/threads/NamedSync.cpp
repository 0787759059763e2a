// Mutexes, and events with a name. A mutex is a robust, recursive pthread
// mutex: in this process's memory, or for a name in a shared-memory object
// of the user (process-shared). A named event is two words in such an
// object: its state and a count of pulses. A wait looks at them under the
// wait lock without blocking (a mutex is taken with a try-lock, which the
// wait gives back when it is not satisfied) and, since another process
// tells nothing of its changes, looks again every few milliseconds.
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "kernel/NamedSegment.h"
#include "threads/NamedSync.h"
#include "threads/Waitable.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace plat {
namespace {

// How often a wait on a named object looks for another process's change.
constexpr DWORD kNamedSyncPollMs = 5;

struct SharedEventState {
  std::atomic<uint32_t> signalled;
  std::atomic<uint32_t> pulses;
  uint32_t manualReset;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the words are shared between processes");

struct SharedMutexState {
  pthread_mutex_t mutex;
};

// Maps a whole named object; null with errno set.
void* MapNamedSyncState(int fd, size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// Fills a new named object with prepare (through a mapping of its own), or
// opens an existing one; then maps it for the object. Null with the last
// error set.
template <class State>
State* OpenNamedSyncState(NamedSegment& segment, const char* kind, const std::u16string& name, bool& created,
                          const std::function<void(State&)>& prepare) {
  auto fill = [&](int fd) {
    auto* state = static_cast<State*>(MapNamedSyncState(fd, sizeof(State)));
    if (!state) return false;
    prepare(*state);
    ::munmap(state, sizeof(State));
    return true;
  };
  if (DWORD e = segment.Open(kind, name, sizeof(State), NamedSegment::Mode::CreateOrOpen, created, fill)) {
    SetLastError(e);
    return nullptr;
  }
  if (segment.Size() < sizeof(State)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto* state = static_cast<State*>(MapNamedSyncState(segment.Fd(), sizeof(State)));
  if (!state) SetLastErrorFromErrno();
  return state;
}

class NamedEventObject final : public Waitable {
 public:
  NamedEventObject(std::unique_ptr<NamedSegment> segment, SharedEventState* state)
      : segment_(std::move(segment)), state_(state), seen_(state->pulses.load()) {}
  ~NamedEventObject() override { ::munmap(state_, sizeof(SharedEventState)); }

  bool Signalled() const override {
    if (reserved_ || state_->pulses.load() != seen_) return true;
    if (state_->manualReset) return state_->signalled.load() != 0;
    // An auto-reset event is taken in reserve, for the wait to keep or give back.
    uint32_t one = 1;
    reserved_ = state_->signalled.compare_exchange_strong(one, 0);
    return reserved_;
  }
  void Acquire() override {
    reserved_ = false;
    seen_ = state_->pulses.load();
  }
  void Unreserve() override {
    if (reserved_) state_->signalled.store(1);
    reserved_ = false;
  }
  DWORD PollMilliseconds() const override { return kNamedSyncPollMs; }

  void Change(EventChange change) {
    if (change == EventChange::Pulse) state_->pulses.fetch_add(1);
    state_->signalled.store(change == EventChange::Set ? 1 : 0);
  }

 private:
  std::unique_ptr<NamedSegment> segment_;
  SharedEventState* state_;
  mutable bool reserved_ = false;
  uint32_t seen_;  // the pulses this handle's waits have had
};

class MutexObject final : public Waitable {
 public:
  // An unnamed mutex of this process.
  MutexObject() : own_(std::make_unique<SharedMutexState>()), state_(own_.get()) { Initialise(*state_, false); }
  MutexObject(std::unique_ptr<NamedSegment> segment, SharedMutexState* state)
      : segment_(std::move(segment)), state_(state) {}
  ~MutexObject() override {
    if (segment_)
      ::munmap(state_, sizeof(SharedMutexState));
    else
      ::pthread_mutex_destroy(&state_->mutex);
  }

  static void Initialise(SharedMutexState& state, bool shared) {
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    if (shared) ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    ::pthread_mutex_init(&state.mutex, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
  }

  bool Signalled() const override {
    if (reserved_) return true;
    const int rc = ::pthread_mutex_trylock(&state_->mutex);
    if (rc == EOWNERDEAD) {
      ::pthread_mutex_consistent(&state_->mutex);
      abandoned_ = true;
    }
    reserved_ = rc == 0 || rc == EOWNERDEAD;
    return reserved_;
  }
  void Acquire() override { reserved_ = false; }
  void Unreserve() override {
    if (reserved_) ::pthread_mutex_unlock(&state_->mutex);
    reserved_ = false;
  }
  bool TakeAbandoned() override {
    const bool was = abandoned_;
    abandoned_ = false;
    return was;
  }
  DWORD PollMilliseconds() const override { return segment_ ? kNamedSyncPollMs : 0; }
  bool Named() const { return segment_ != nullptr; }
  // 0 or the errno of the unlock (EPERM: not the owner).
  int Unlock() { return ::pthread_mutex_unlock(&state_->mutex); }

 private:
  std::unique_ptr<NamedSegment> segment_;
  std::unique_ptr<SharedMutexState> own_;
  SharedMutexState* state_;
  mutable bool reserved_ = false;
  mutable bool abandoned_ = false;
};

}  // namespace

HANDLE CreateNamedEvent(bool manualReset, bool initialState, const std::u16string& name) {
  auto segment = std::make_unique<NamedSegment>();
  bool created = false;
  SharedEventState* state = OpenNamedSyncState<SharedEventState>(
      *segment, "evt", name, created, [&](SharedEventState& fresh) {
        fresh.signalled.store(initialState ? 1 : 0);
        fresh.pulses.store(0);
        fresh.manualReset = manualReset ? 1 : 0;
      });
  if (!state) return nullptr;
  HANDLE h = RegisterHandle(std::make_shared<NamedEventObject>(std::move(segment), state));
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

bool ChangeNamedEvent(HandleObject& object, EventChange change) {
  auto* event = dynamic_cast<NamedEventObject*>(&object);
  if (!event) return false;
  // Other handles of the name in this process are objects of their own: every sleeping wait looks again.
  ChangeWaitState([&] { event->Change(change); });
  return true;
}

}  // namespace plat

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  std::shared_ptr<plat::MutexObject> mutex;
  bool created = true;
  if (!lpName || !*lpName) {
    mutex = std::make_shared<plat::MutexObject>();
  } else {
    auto segment = std::make_unique<plat::NamedSegment>();
    plat::SharedMutexState* state = plat::OpenNamedSyncState<plat::SharedMutexState>(
        *segment, "mtx", lpName, created,
        [](plat::SharedMutexState& fresh) { plat::MutexObject::Initialise(fresh, true); });
    if (!state) return nullptr;
    mutex = std::make_shared<plat::MutexObject>(std::move(segment), state);
  }
  // Windows takes it at once for the caller that made it.
  if (created && bInitialOwner) {
    std::shared_ptr<plat::Waitable> waitable = mutex;
    plat::WaitForWaitables(&waitable, 1, false, INFINITE);
  }
  HANDLE h = plat::RegisterHandle(mutex);
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
  std::shared_ptr<plat::MutexObject> mutex = plat::LookupHandleAs<plat::MutexObject>(hMutex);
  if (!mutex) return FALSE;
  const int rc = mutex->Unlock();
  if (rc != 0) {
    SetLastError(rc == EPERM ? ERROR_NOT_OWNER : plat::Win32ErrorFromErrno(rc));
    return FALSE;
  }
  if (mutex->Named())
    plat::ChangeWaitState([] {});
  else
    plat::ChangeWaitState(*mutex, [] {});
  return TRUE;
}
