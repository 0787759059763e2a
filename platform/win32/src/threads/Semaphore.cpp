// Counting semaphores. An unnamed one is a count under the wait lock. A
// named one is a folder "sem-<name>" in the private per-user folder:
// "count" holds the maximum, "users" is locked shared by every process that
// has the name open (so a creator that can lock it exclusively knows nobody
// else has it and may fix the count anew), "guard" is held while a process
// opens the name, and each unit is a file "slot<i>" whose byte lock is held
// by the process that took the unit. The kernel drops the locks of a
// process that dies, so its units come back by themselves.
#include "win32/Semaphore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/NamedSegment.h"
#include "files/PrivateFolder.h"
#include "posix/Fd.h"
#include "posix/FileLock.h"
#include "threads/Waitable.h"
#include "win32/HandleObject.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat {
namespace {

// How often a waiter looks at slots that another process may have let go.
constexpr DWORD kSemaphorePollMs = 5;
// A process opens a name in a moment; the guard is never held longer.
constexpr auto kSemaphoreGuardWait = std::chrono::seconds(10);

// One named semaphore as this process holds it. Its slots are touched only
// under the wait lock.
struct SemaphoreName {
  std::string key;
  std::string folder;
  LONG maximum = 0;
  posix::UniqueFd users;
  std::vector<posix::UniqueFd> slots;
  std::vector<bool> held;
  int reserved = -1;

  int SlotFd(size_t i) {
    if (!slots[i]) {
      const std::string path = folder + "/slot" + std::to_string(i);
      slots[i] = posix::UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    }
    return slots[i].Get();
  }
  // Locks a free slot and returns its index; -1 when every slot is taken.
  int LockFreeSlot() {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (held[i] || static_cast<int>(i) == reserved) continue;
      const int fd = SlotFd(i);
      if (fd >= 0 && posix::LockByteExclusive(fd, 0)) return static_cast<int>(i);
    }
    return -1;
  }
  LONG FreeSlots() {
    LONG free = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (held[i] || static_cast<int>(i) == reserved) continue;
      const int fd = SlotFd(i);
      if (fd >= 0 && !posix::ByteLockedElsewhere(fd, 0)) ++free;
    }
    return free;
  }
  LONG HeldSlots() const {
    LONG n = 0;
    for (bool h : held) n += h ? 1 : 0;
    return n;
  }
};

struct SemaphoreNames {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<SemaphoreName>> names;
};

SemaphoreNames& SemaphoreNameTable() {
  static SemaphoreNames* names = new SemaphoreNames;
  return *names;
}

class SemaphoreObject final : public Waitable {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}
  explicit SemaphoreObject(std::shared_ptr<SemaphoreName> name) : name_(std::move(name)) {}

  bool Signalled() const override {
    if (!name_) return count_ > 0;
    if (name_->reserved >= 0) return true;
    // Kept apart from the held ones until the wait takes it.
    name_->reserved = name_->LockFreeSlot();
    return name_->reserved >= 0;
  }
  void Acquire() override {
    if (!name_) {
      --count_;
      return;
    }
    if (name_->reserved >= 0) {
      name_->held[name_->reserved] = true;
      name_->reserved = -1;
    }
  }
  void Unreserve() override {
    if (name_ && name_->reserved >= 0) {
      posix::UnlockByte(name_->SlotFd(name_->reserved), 0);
      name_->reserved = -1;
    }
  }
  DWORD PollMilliseconds() const override { return name_ ? kSemaphorePollMs : 0; }
  bool Named() const { return name_ != nullptr; }

  // Under the wait lock.
  bool Release(LONG n, LONG* previous) {
    if (!name_) {
      if (n > maximum_ - count_) return false;
      if (previous) *previous = count_;
      count_ += n;
      return true;
    }
    if (n > name_->HeldSlots()) return false;
    if (previous) *previous = name_->FreeSlots();
    for (size_t i = 0; i < name_->held.size() && n > 0; ++i)
      if (name_->held[i]) {
        posix::UnlockByte(name_->SlotFd(i), 0);
        name_->held[i] = false;
        --n;
      }
    return true;
  }

 private:
  mutable LONG count_ = 0;
  LONG maximum_ = 0;
  std::shared_ptr<SemaphoreName> name_;
};

bool WriteSemaphoreCount(const std::string& folder, LONG maximum) {
  const std::string path = folder + "/count";
  posix::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return false;
  const std::string text = std::to_string(maximum) + "\n";
  return ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

LONG ReadSemaphoreCount(const std::string& folder) {
  const std::string path = folder + "/count";
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return 0;
  char buffer[32] = {};
  const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer - 1);
  if (got <= 0) return 0;
  const long value = std::strtol(buffer, nullptr, 10);
  return value > 0 && value <= 0x7FFFFFFF ? static_cast<LONG>(value) : 0;
}

// Opens (or creates) the name for this process; sets the last error to
// ERROR_ALREADY_EXISTS or ERROR_SUCCESS on success.
std::shared_ptr<SemaphoreName> OpenSemaphoreName(const std::u16string& name, LONG initial, LONG maximum) {
  const std::string utf8 = ToUtf8(name);
  SemaphoreNames& names = SemaphoreNameTable();
  std::lock_guard<std::mutex> guard(names.lock);
  if (auto existing = names.names[utf8].lock()) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return existing;
  }
  std::string base;
  if (DWORD e = PrivateTempFolder(base)) {
    SetLastError(e);
    return nullptr;
  }
  auto state = std::make_shared<SemaphoreName>();
  state->key = utf8;
  state->folder = base + "/sem-" + EscapeObjectName(utf8);
  if (::mkdir(state->folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  struct stat st;
  if (::lstat(state->folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  posix::UniqueFd guardFd(
      ::open((state->folder + "/guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  state->users =
      posix::UniqueFd(::open((state->folder + "/users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!guardFd || !state->users) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  posix::ScopedFlock opening(guardFd.Get(), kSemaphoreGuardWait);
  if (!opening.Held()) {
    SetLastError(ERROR_TIMEOUT);
    return nullptr;
  }
  bool created = false;
  if (posix::LockByteExclusive(state->users.Get(), 0)) {
    // Nobody has it open: this creator's count holds from now on.
    if (!WriteSemaphoreCount(state->folder, maximum)) {
      SetLastError(Win32ErrorFromErrno(errno));
      return nullptr;
    }
    state->maximum = maximum;
    created = true;
  } else {
    state->maximum = ReadSemaphoreCount(state->folder);
  }
  if (state->maximum <= 0 || !posix::LockByteShared(state->users.Get(), 0)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  state->slots.resize(static_cast<size_t>(state->maximum));
  state->held.assign(static_cast<size_t>(state->maximum), false);
  if (created) {
    // The creator holds what its initial count leaves out.
    ChangeWaitState([&] {
      for (LONG i = initial; i < maximum; ++i) {
        const int slot = state->LockFreeSlot();
        if (slot >= 0) state->held[static_cast<size_t>(slot)] = true;
      }
    });
  }
  names.names[utf8] = state;
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return state;
}

}  // namespace
}  // namespace plat

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  if (lMaximumCount < 1 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!lpName || !*lpName) {
    HANDLE h = plat::RegisterHandle(std::make_shared<plat::SemaphoreObject>(lInitialCount, lMaximumCount));
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  const std::u16string name(lpName);
  if (name.find(u'\\') != std::u16string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  std::shared_ptr<plat::SemaphoreName> state = plat::OpenSemaphoreName(name, lInitialCount, lMaximumCount);
  if (!state) return nullptr;
  const DWORD result = GetLastError();
  HANDLE h = plat::RegisterHandle(std::make_shared<plat::SemaphoreObject>(std::move(state)));
  SetLastError(result);
  return h;
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LONG* lpPreviousCount) {
  std::shared_ptr<plat::SemaphoreObject> object = plat::LookupHandleAs<plat::SemaphoreObject>(hSemaphore);
  if (!object) return FALSE;
  if (lReleaseCount < 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool released = false;
  auto release = [&] { released = object->Release(lReleaseCount, lpPreviousCount); };
  // Every open of one name in this process shares its units, and waits on
  // the other objects of the name should not have to wait for their poll.
  if (object->Named())
    plat::ChangeWaitState(release);
  else
    plat::ChangeWaitState(*object, release);
  if (!released) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}
