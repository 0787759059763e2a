#pragma once
// The base of every object a wait can wait on (events, threads, and kinds
// other layers add, such as a thread's message queue). All their states live
// under one process-wide wait lock: a wait looks at its objects under that
// lock and, finding nothing it can take, sleeps until a change to one of its
// objects wakes it.
#include <functional>
#include <memory>

#include "win32/Export.h"
#include "win32/HandleObject.h"
#include "win32/WinTypes.h"

namespace plat {

struct WaitLink;

class WIN32P_API Waitable : public HandleObject {
 public:
  ~Waitable() override;
  // Both are called under the wait lock.
  virtual bool Signalled() const = 0;
  // Called when a wait is satisfied by this object (an auto-reset event
  // takes its signal back).
  virtual void Acquire() {}
  // ---- objects whose state another process changes (named semaphores)
  // A Signalled that took something in reserve for the wait gives it back
  // here when the wait is not satisfied (a wait for all that still misses
  // another object).
  virtual void Unreserve() {}
  // Nothing in this process tells of such a change: a wait on the object
  // looks again after this many milliseconds; 0 for objects whose changes
  // all go through ChangeWaitState.
  virtual DWORD PollMilliseconds() const { return 0; }
  // After Acquire: true once when the wait took an object whose owner ended
  // holding it (a mutex); the wait then answers WAIT_ABANDONED.
  virtual bool TakeAbandoned() { return false; }

 private:
  friend struct WaitRegistry;
  // The waits asleep on this object, under the wait lock. A wait holds its
  // objects while it sleeps, so none goes while a wait is listed here.
  WaitLink* sleepers_ = nullptr;
};

// Runs the change under the wait lock, then wakes the waits asleep on the
// object to look again. Every change that can make the object signalled
// goes through here or through the form below.
WIN32P_API void ChangeWaitState(Waitable& object, const std::function<void()>& change);

// The same for a change that cannot name its object (one state that several
// objects read, such as a child process's end): wakes every sleeping wait.
WIN32P_API void ChangeWaitState(const std::function<void()>& change);

// WaitForMultipleObjects on objects already at hand (handles looked up, or
// objects outside the handle table). count is 1 to MAXIMUM_WAIT_OBJECTS;
// with waitAll the objects must be distinct.
WIN32P_API DWORD WaitForWaitables(const std::shared_ptr<Waitable>* objects, DWORD count, bool waitAll,
                                  DWORD milliseconds);

// How many waits are listed with the object now (once for each time a wait
// names it): for tests that check a returned wait left no trace.
WIN32P_API size_t ListedWaitCountForTesting(const Waitable& object);

}  // namespace plat
