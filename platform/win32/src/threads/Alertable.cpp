// Each thread that may wait alertably owns a call queue, a waitable object
// that is signalled while calls wait. An alertable wait waits on that queue
// together with its object; the queue comes first, so pending calls run
// before a signalled object is reported, as Windows does.
#include "win32/Alertable.h"

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "win32/HandleObject.h"
#include "win32/Sync.h"
#include "threads/Waitable.h"
#include "win32/WinError.h"

namespace plat {
namespace {

class ApcQueue final : public Waitable {
 public:
  // Both under the wait lock.
  bool Signalled() const override { return !calls.empty(); }
  std::deque<std::function<void()>> calls;
};

struct ApcRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ApcQueue>> queues;
};

ApcRegistry& ApcQueues() {
  // Never destroyed: threads may end while the process exits.
  static ApcRegistry* r = new ApcRegistry;
  return *r;
}

// Leaves the registry when its thread ends; calls still queued are dropped.
struct ThreadQueue {
  std::shared_ptr<ApcQueue> queue;
  DWORD id = 0;
  ~ThreadQueue() {
    if (!queue) return;
    {
      std::lock_guard<std::mutex> lock(ApcQueues().mutex);
      auto it = ApcQueues().queues.find(id);
      if (it != ApcQueues().queues.end() && it->second == queue) ApcQueues().queues.erase(it);
    }
    ChangeWaitState(*queue, [&] { queue->calls.clear(); });
  }
};

thread_local ThreadQueue t_queue;

std::shared_ptr<ApcQueue> OwnQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<ApcQueue>();
    t_queue.id = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(ApcQueues().mutex);
    ApcQueues().queues[t_queue.id] = t_queue.queue;
  }
  return t_queue.queue;
}

// Runs every call queued so far, outside the wait lock.
void RunCalls(ApcQueue& queue) {
  std::deque<std::function<void()>> calls;
  ChangeWaitState(queue, [&] { calls.swap(queue.calls); });
  for (auto& call : calls) call();
}

DWORD AlertableWait(const std::shared_ptr<Waitable>& object, DWORD milliseconds) {
  std::shared_ptr<ApcQueue> queue = OwnQueue();
  std::shared_ptr<Waitable> objects[2] = {queue, object};
  const DWORD r = WaitForWaitables(objects, object ? 2 : 1, false, milliseconds);
  if (r == WAIT_OBJECT_0) {
    RunCalls(*queue);
    return WAIT_IO_COMPLETION;
  }
  if (r == WAIT_OBJECT_0 + 1) return WAIT_OBJECT_0;
  return r;
}

}  // namespace

void EnsureApcQueue() { OwnQueue(); }

bool QueueApc(DWORD threadId, std::function<void()> call) {
  std::shared_ptr<ApcQueue> queue;
  {
    std::lock_guard<std::mutex> lock(ApcQueues().mutex);
    auto it = ApcQueues().queues.find(threadId);
    if (it == ApcQueues().queues.end()) return false;
    queue = it->second;
  }
  ChangeWaitState(*queue, [&] { queue->calls.push_back(std::move(call)); });
  return true;
}

}  // namespace plat

DWORD QueueUserAPC(PAPCFUNC pfnAPC, HANDLE hThread, ULONG_PTR dwData) {
  if (!pfnAPC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD id = GetThreadId(hThread);
  if (id == 0) return 0;  // the last error is set
  if (!plat::QueueApc(id, [pfnAPC, dwData] { pfnAPC(dwData); })) {
    // A live thread that has not waited alertably yet gets its queue now.
    if (id == GetCurrentThreadId()) {
      plat::EnsureApcQueue();
      return plat::QueueApc(id, [pfnAPC, dwData] { pfnAPC(dwData); }) ? 1 : 0;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return 1;
}

DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable) {
  if (!bAlertable) return WaitForSingleObject(hHandle, dwMilliseconds);
  std::shared_ptr<plat::Waitable> object = plat::LookupHandleAs<plat::Waitable>(hHandle);
  if (!object) return WAIT_FAILED;
  return plat::AlertableWait(object, dwMilliseconds);
}

DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  if (!bAlertable) {
    Sleep(dwMilliseconds);
    return 0;
  }
  return plat::AlertableWait(nullptr, dwMilliseconds) == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION : 0;
}
