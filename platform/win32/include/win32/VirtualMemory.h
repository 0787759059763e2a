#pragma once
// Regions of whole pages taken straight from the kernel, outside the heap,
// for callers that fill a large block themselves.
//
// The subset the system calls: a region reserved and committed at once,
// read-write, at an address of the kernel's choosing, zeroed; released whole.
// A region is a private anonymous mapping of whole pages; its pages are made
// on first touch, as Windows commits them. Under the leak checker a region
// is searched for pointers as long as it lives, as the heap is.
//
// Error rule: failures answer null (or FALSE) and set the last error:
// ERROR_INVALID_PARAMETER for flags or arguments outside the subset,
// ERROR_NOT_ENOUGH_MEMORY when the kernel refuses, ERROR_INVALID_ADDRESS for
// an address that is not a live region's base.
#include "win32/Export.h"
#include "win32/WinTypes.h"

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_RELEASE 0x00008000
#define PAGE_READWRITE 0x04

// lpAddress must be null, flAllocationType MEM_RESERVE | MEM_COMMIT,
// flProtect PAGE_READWRITE and dwSize not 0.
WIN32P_API LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
// Releases the whole region VirtualAlloc gave at lpAddress: dwSize 0 and
// dwFreeType MEM_RELEASE.
WIN32P_API BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// Whether ucb bytes from lp can be read (IsBadReadPtr) or written
// (IsBadWritePtr): TRUE for a null pointer or any page of the range that the
// process may not read or write; FALSE for 0 bytes at any address. The test
// leaves the bytes as they were: the kernel copies them out of the range and
// back into it, and answers EFAULT instead of a fault where a page refuses.
// The range must not change under another thread while it is tested.
WIN32P_API BOOL IsBadReadPtr(const void* lp, UINT_PTR ucb);
WIN32P_API BOOL IsBadWritePtr(LPVOID lp, UINT_PTR ucb);
