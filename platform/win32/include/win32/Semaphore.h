#pragma once
// Counting semaphores. A wait (WaitForSingleObject and the other waits of
// Sync.h) takes one unit when the count is above 0; ReleaseSemaphore gives
// units back. CloseHandle closes one.
//
// Named semaphores are shared by every process of the user: the name is
// looked up in the private per-user folder, where each unit is a lock file
// held by the process that took it. The count is fixed by the first
// process that creates the semaphore while no other has it open. A process
// that dies gives back the units it held, as does closing the last handle
// of the name in a process; a unit taken by one process cannot be released
// by another. Another process's release is seen by a waiting thread within
// a few milliseconds. Unnamed semaphores live in this process only.
#include "win32/Export.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif

// lMaximumCount 1 or more, lInitialCount 0..lMaximumCount (else
// ERROR_INVALID_PARAMETER). An existing name opens that semaphore with its
// own count and sets ERROR_ALREADY_EXISTS; a new one sets ERROR_SUCCESS. A
// name holds no backslash (ERROR_INVALID_NAME).
WIN32P_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                                   LPCWSTR lpName);
// Adds lReleaseCount (1 or more) to the count; FALSE with
// ERROR_TOO_MANY_POSTS when that would pass the maximum (or, named, when
// this process holds fewer units), and the count stays. The count before
// goes to lpPreviousCount when given.
WIN32P_API BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LONG* lpPreviousCount);
