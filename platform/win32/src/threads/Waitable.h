#pragma once
// The base of every object a wait can wait on (events, threads, and kinds
// other layers add, such as a thread's message queue). All their states live
// under one process-wide wait lock: a wait looks at its objects under that
// lock and sleeps until some state changes.
#include <functional>
#include <memory>

#include "win32/Export.h"
#include "win32/HandleObject.h"
#include "win32/WinTypes.h"

namespace plat {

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
};

// Runs the change under the wait lock, then wakes every wait to look again.
// Every change that can make an object signalled goes through here.
WIN32P_API void ChangeWaitState(const std::function<void()>& change);

// WaitForMultipleObjects on objects already at hand (handles looked up, or
// objects outside the handle table). count is 1 to MAXIMUM_WAIT_OBJECTS;
// with waitAll the objects must be distinct.
WIN32P_API DWORD WaitForWaitables(const std::shared_ptr<Waitable>* objects, DWORD count, bool waitAll,
                                  DWORD milliseconds);

}  // namespace plat
