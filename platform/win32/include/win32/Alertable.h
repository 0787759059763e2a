#pragma once
// Alertable waits and asynchronous procedure calls: a thread's queue of
// calls that run on that thread only while it waits alertably, as
// I/O completion routines do on Windows.
#include <functional>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#ifndef WINAPI
#define WINAPI
#endif

#define WAIT_IO_COMPLETION 0x000000C0L

typedef void(WINAPI* PAPCFUNC)(ULONG_PTR Parameter);

// Queues the call to the thread; it runs during one of that thread's
// alertable waits. A thread takes calls once it has waited alertably (or
// called plat::EnsureApcQueue); before that, and after it has ended,
// queueing fails with ERROR_INVALID_HANDLE. Calls still queued when a
// thread ends are dropped.
WIN32P_API DWORD QueueUserAPC(PAPCFUNC pfnAPC, HANDLE hThread, ULONG_PTR dwData);
// With bAlertable, queued calls run (all of them, in order) and the wait
// returns WAIT_IO_COMPLETION; otherwise as WaitForSingleObject.
WIN32P_API DWORD WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
// 0 when the time passed, WAIT_IO_COMPLETION when queued calls ran.
WIN32P_API DWORD SleepEx(DWORD dwMilliseconds, BOOL bAlertable);

namespace plat {

// Makes sure the calling thread has its call queue (so that calls queued to
// it before its first alertable wait are kept).
WIN32P_API void EnsureApcQueue();
// Queues a call to a thread of this process by its id; false when that
// thread has no queue (it never asked for one, or it has ended).
WIN32P_API bool QueueApc(DWORD threadId, std::function<void()> call);

}  // namespace plat
