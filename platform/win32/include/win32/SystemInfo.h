#pragma once
// Names of the machine and of the user the process runs as.
#include "win32/Export.h"
#include "win32/WinTypes.h"

// The longest NetBIOS name Windows gives; our host names may be longer.
#define MAX_COMPUTERNAME_LENGTH 15
// The longest user name Windows allows.
#define UNLEN 256

// The host name (as the kernel keeps it, unchanged in case). *nSize holds the
// buffer's size in characters; on success it receives the length without the
// terminator. A buffer too small fails with ERROR_BUFFER_OVERFLOW and *nSize
// the size needed, terminator included. A null nSize, or a null buffer with a
// non-zero size, fails with ERROR_INVALID_PARAMETER.
WIN32P_API BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// The account name of the effective user (its passwd entry). *pcbBuffer holds
// the buffer's size in characters and receives the length with the
// terminator, on success and, with ERROR_INSUFFICIENT_BUFFER, when the buffer
// is too small. A user without an entry fails with ERROR_NONE_MAPPED.
WIN32P_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);

// ---- the processors and memory pages the process may use
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// dwNumberOfProcessors counts the processors of the process's affinity mask
// (its main thread's, which new threads inherit), so that work sized by it
// never outnumbers the processors the process may run on;
// dwActiveProcessorMask holds the first 64 of them. The allocation
// granularity is the page size: mappings align to pages here.
WIN32P_API void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
