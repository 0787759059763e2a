#pragma once
// Global memory handles, as DIBs and the clipboard pass them around.
//
// Every block lives in one process-wide table until GlobalFree, so a handle
// that was freed (or never was one) is told apart from a live one: it fails
// with ERROR_INVALID_HANDLE and nothing is freed through it. A moveable
// block's handle is not an address (it is never reused, so a stale one stays
// stale); a fixed block's handle is its address, as on Windows. The texts
// that the WinHTTP layer hands out are fixed blocks, freed the same way.
#include "win32/Export.h"
#include "win32/WinTypes.h"

// (A repeated typedef of the same type is allowed, should another header declare it too.)
typedef HANDLE HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
// Shared memory means nothing within one process: accepted and ignored.
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// GlobalFlags: the lock count in the low byte, or this for a handle that is not live.
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000

// A block of dwBytes, zeroed with GMEM_ZEROINIT (otherwise its contents are
// unspecified). Other flags: null with ERROR_INVALID_PARAMETER; no memory:
// null with ERROR_NOT_ENOUGH_MEMORY. A moveable block of 0 bytes is a
// discarded one: it has a handle but no memory to lock.
WIN32P_API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's address, counting a lock for a moveable block (fixed blocks
// keep a lock count of 0). A discarded block: null with ERROR_DISCARDED.
WIN32P_API LPVOID GlobalLock(HGLOBAL hMem);
// Nonzero while locks remain. The last lock going: FALSE with NO_ERROR; a
// block not locked: FALSE with ERROR_NOT_LOCKED. A fixed block: TRUE.
WIN32P_API BOOL GlobalUnlock(HGLOBAL hMem);
// The handle of the block whose memory starts at pMem (as GlobalLock gave
// it); null with ERROR_INVALID_HANDLE for an address that starts no block.
// Lets a callee that is handed a locked block's address learn its size.
WIN32P_API HGLOBAL GlobalHandle(LPCVOID pMem);
// The size asked for; 0 for a discarded block.
WIN32P_API SIZE_T GlobalSize(HGLOBAL hMem);
// The lock count, with GMEM_DISCARDED for a discarded block.
WIN32P_API UINT GlobalFlags(HGLOBAL hMem);
// Frees the block even while it is locked and returns null (also for null).
// A handle that is not live: the handle back, with ERROR_INVALID_HANDLE.
WIN32P_API HGLOBAL GlobalFree(HGLOBAL hMem);
