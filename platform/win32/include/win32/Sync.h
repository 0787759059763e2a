#pragma once
// Critical sections, events, waits, threads, interlocked operations, tick
// counts and thread names with Windows semantics.
//
// Events and threads are kernel handles (see HandleObject.h): CloseHandle
// closes any of them, and a wait on a closed handle fails with
// ERROR_INVALID_HANDLE. All objects live within one process; event names
// join the user's processes of one session (the processes that share the
// runtime folder XDG_RUNTIME_DIR, or all of the user's when it is unset): a
// named event or mutex lives in a POSIX shared-memory object of the user,
// mode 0600, that other users can neither open nor change whatever security
// attributes are given, until its last handle in any process is closed; a
// process that dies lets go of its handles. Other layers add kinds of waitable objects
// through Waitable.h.
#include <string>
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#ifndef WINAPI
#define WINAPI
#endif
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// Declared as FileApi.h defines it, so that both headers can be included together.
struct _SECURITY_ATTRIBUTES;
typedef _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// A re-entrant lock. The storage is ours: Impl points at the lock object made
// by InitializeCriticalSection. OwningThread holds the owner's thread id (as
// Windows keeps it, a thread id in a HANDLE field; null when free) and
// RecursionCount how often the owner has entered; both are written by the
// owner only, other threads may read OwningThread through
// plat::CriticalSectionOwner.
struct CRITICAL_SECTION {
  void* Impl;
  LONG RecursionCount;
  HANDLE OwningThread;
  ULONG_PTR SpinCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

WIN32P_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
// The spin count is recorded only: blocking waits go to the kernel at once.
WIN32P_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount);
WIN32P_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
WIN32P_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
// Leaving a section the calling thread does not own is ignored (Windows
// would corrupt the section).
WIN32P_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
WIN32P_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259
#define CREATE_SUSPENDED 0x00000004

// Events. A name that exists opens that event (its own reset kind and
// state) and sets ERROR_ALREADY_EXISTS; a new one sets ERROR_SUCCESS. A name
// holds no backslash (ERROR_INVALID_NAME). Another process's change to a
// named event is seen by a waiting thread within a few milliseconds.
WIN32P_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                               LPCWSTR lpName);
WIN32P_API BOOL SetEvent(HANDLE hEvent);
WIN32P_API BOOL ResetEvent(HANDLE hEvent);
// Leaves the event not signalled, and satisfies the wait that each handle
// of it has asleep now (or, when none sleeps, its next one) once.
WIN32P_API BOOL PulseEvent(HANDLE hEvent);

// Mutexes: recursive for their owner thread (each wait that takes it needs a
// ReleaseMutex). A named one is a robust process-shared mutex: when its
// owner thread or process ends holding it, the next wait takes it and
// returns WAIT_ABANDONED (+ index). bInitialOwner counts only for a mutex
// this call makes; an existing name sets ERROR_ALREADY_EXISTS.
WIN32P_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
WIN32P_API BOOL ReleaseMutex(HANDLE hMutex);
#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

// Waits on events and thread handles. A thread handle is signalled once its
// thread has ended. With bWaitAll the auto-reset events are taken together,
// only when every object is signalled at once.
WIN32P_API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
WIN32P_API DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Threads. The function runs on a new thread; its result is the exit code.
// With CREATE_SUSPENDED the thread exists (its id is known, it can be named
// and given a priority) but waits for ResumeThread before running the
// function. The stack size is the system's default whatever is asked. An
// exception leaving the function ends the process, as an unhandled one does
// on Windows. A new thread starts with its creator's nice value. The id is
// the kernel's, known once the thread runs: asked for (lpThreadId), the call
// waits for the new thread to report it; else it returns at once, and
// GetThreadId and the priority calls wait for that report.
WIN32P_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                               LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                               LPDWORD lpThreadId);
// Returns the previous suspend count; (DWORD)-1 with ERROR_INVALID_HANDLE for
// a handle that is not a thread.
WIN32P_API DWORD ResumeThread(HANDLE hThread);
WIN32P_API BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// The thread id of a thread handle (0 with ERROR_INVALID_HANDLE otherwise).
WIN32P_API DWORD GetThreadId(HANDLE hThread);
// The pseudo-handle of the calling thread (not in the handle table; valid
// for the priority calls and GetThreadId; closing it does nothing).
WIN32P_API HANDLE GetCurrentThread();
// The kernel's thread id: stable for the thread's life, unique among live threads.
WIN32P_API DWORD GetCurrentThreadId();
WIN32P_API DWORD GetCurrentProcessId();
WIN32P_API void Sleep(DWORD dwMilliseconds);
// Milliseconds of a monotonic clock (since boot); the 32-bit form wraps.
WIN32P_API DWORD GetTickCount();
WIN32P_API ULONGLONG GetTickCount64();

// Thread priorities, as nice values of the thread: idle 19, lowest 10,
// below normal 5, normal 0, above normal -5, highest -10, time-critical -20.
// Raising needs privilege; without it Set fails with ERROR_ACCESS_DENIED and
// the thread keeps its priority. Get returns the value last set, or for a
// thread never set the Windows value nearest to its nice value.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
WIN32P_API BOOL SetThreadPriority(HANDLE hThread, int nPriority);
WIN32P_API int GetThreadPriority(HANDLE hThread);

namespace plat {

// The owner's thread id of a critical section, 0 when free; safe from any thread.
WIN32P_API DWORD CriticalSectionOwner(const CRITICAL_SECTION* cs);

// Waits up to the given time for the section (0: one attempt, INFINITE: as
// EnterCriticalSection); true when entered.
WIN32P_API bool TryEnterCriticalSectionFor(LPCRITICAL_SECTION cs, DWORD milliseconds);

// The kernel's thread name holds 15 bytes: these give it the longest start
// of the UTF-8 name that fits without cutting a character. Full names are
// kept by the callers. False (with the last error set) when the thread is
// not one of this process.
WIN32P_API bool SetThreadName(std::u16string_view name);
WIN32P_API bool SetThreadName(DWORD threadId, std::u16string_view name);
// The kernel's (possibly shortened) name of a thread of this process; empty
// when there is no such thread.
WIN32P_API std::u16string GetThreadName(DWORD threadId);
// The longest start of the UTF-8 text that fits in maxBytes without cutting a character.
WIN32P_API std::string CutUtf8(std::string_view utf8, size_t maxBytes);

}  // namespace plat
