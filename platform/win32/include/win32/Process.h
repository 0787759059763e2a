#pragma once
// Child processes, their consoles' Ctrl+C, and job objects, with Windows
// semantics over posix_spawn and process groups.
//
// A command line is split into arguments by the C run time's rules
// (SplitCommandLine) and the program is started directly, never through a
// shell. A program given with a path (a backslash, a slash or a drive) is a
// Windows path, mapped as Paths.h maps every path; a bare name is searched
// for in PATH (not in the current folder). No ".exe" is added.
//
// Every child leads a process group of its own, which stands for its
// console: Ctrl+C is SIGINT to that group, TerminateProcess is SIGKILL to it.
// A process handle is waitable and signalled once the child has ended; the
// child is reaped when the last handle, job or console attachment that
// refers to it is gone, so its process id is not reused while the program
// may still signal it (as on Windows). No SIGCHLD handler is installed: each
// child is waited for by its own id only.
#include <string>
#include <string_view>
#include <vector>

#include "win32/Export.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100
#ifndef SW_HIDE
#define SW_HIDE 0
#endif
#ifndef SW_SHOW
#define SW_SHOW 5
#endif

#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000
#define CREATE_NO_WINDOW 0x08000000

// The exit code of a child that Ctrl+C ended (STATUS_CONTROL_C_EXIT).
#define STATUS_CONTROL_C_EXIT 0xC000013AL

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program. lpApplicationName, when given, is the program (the
// command line is then split for the arguments only, its first token kept
// as the child's argument 0). With STARTF_USESTDHANDLES the three handles
// (file or pipe handles) become the child's standard input, output and
// error; a null or invalid one gives it /dev/null there. Without it the
// child shares the calling program's standard descriptors. Nothing else is
// inherited, whatever bInheritHandles says, nor the calling thread's
// blocked signals or an ignored one. The show-window fields and the
// console and group flags are accepted (every child has a group and console
// of its own); lpEnvironment must be null (the calling program's
// environment, less ORVIDA_TEXTCODER_KEY: no child is given the key that
// enciphers the stored secrets), CREATE_SUSPENDED is not offered
// (ERROR_NOT_SUPPORTED). The child starts in lpCurrentDirectory
// (ERROR_DIRECTORY when it is no folder) or in the current folder of Paths.h. hThread stands for the child's
// primary thread (waitable, signalled when the child ends; dwThreadId is
// the process id). A program that is not there fails with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when its folder is missing),
// one that may not be run with ERROR_ACCESS_DENIED, one that is no program
// with ERROR_BAD_EXE_FORMAT.
WIN32P_API BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                               LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                               BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                               LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                               LPPROCESS_INFORMATION lpProcessInformation);

// STILL_ACTIVE while the child runs. Then the exit status it gave (0 to
// 255); the code passed to TerminateProcess or TerminateJobObject when that
// ended it; STATUS_CONTROL_C_EXIT when SIGINT ended it; 128 plus the signal
// number for any other signal.
WIN32P_API BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// SIGKILL to the child's process group; asynchronous as on Windows (wait on
// the handle for the end). A child that has already ended: FALSE with
// ERROR_ACCESS_DENIED.
WIN32P_API BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
WIN32P_API DWORD GetProcessId(HANDLE Process);

// ---- Program files ----
#define SCS_32BIT_BINARY 0
#define SCS_POSIX_BINARY 4
#define SCS_64BIT_BINARY 6
// Whether the file (a Windows path) is a program this system runs, as the
// ".exe" test is on Windows: a regular file the user may execute that is an
// ELF binary (SCS_64BIT_BINARY or SCS_32BIT_BINARY by its class) or a script
// starting with "#!" (SCS_POSIX_BINARY). Anything else: FALSE with
// ERROR_BAD_EXE_FORMAT; a file that cannot be opened: the mapped error.
WIN32P_API BOOL GetBinaryTypeW(LPCWSTR lpApplicationName, LPDWORD lpBinaryType);

// ---- Consoles and Ctrl+C ----
#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define ATTACH_PARENT_PROCESS ((DWORD)-1)
typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD dwCtrlType);

// The calling program has no console of its own here. Only the null routine
// is offered (other routines: ERROR_NOT_SUPPORTED); its flag is recorded,
// and since Ctrl+C only ever reaches a child's console, the calling program
// never receives one anyway.
WIN32P_API BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
// Attaches to the console of a child of this program that has not been
// reaped. Already attached: ERROR_ACCESS_DENIED; no such child (or
// ATTACH_PARENT_PROCESS): ERROR_INVALID_PARAMETER.
WIN32P_API BOOL AttachConsole(DWORD dwProcessId);
WIN32P_API BOOL FreeConsole();
// CTRL_C_EVENT to the attached console (group 0) or to the group of the
// attached child (its process id): SIGINT to its process group. Without a
// console: ERROR_INVALID_HANDLE; another group: ERROR_INVALID_PARAMETER;
// CTRL_BREAK_EVENT: ERROR_NOT_SUPPORTED.
WIN32P_API BOOL GenerateConsoleCtrlEvent(DWORD dwCtrlEvent, DWORD dwProcessGroupId);

// ---- Job objects ----
// A job holds the children assigned to it with their process groups (the
// children they start belong to it too). Names are known within this
// program: CreateJobObjectW with the name of a live job returns a new handle
// to it with ERROR_ALREADY_EXISTS; OpenJobObjectW finds it (else
// ERROR_FILE_NOT_FOUND). With JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE set, the
// close of the last handle kills every process of the job. Limits other than
// that one are refused (ERROR_NOT_SUPPORTED), as they cannot be kept.
#define JOB_OBJECT_ALL_ACCESS 0x001F003F
#define JOB_OBJECT_ASSIGN_PROCESS 0x0001
#define JOB_OBJECT_SET_ATTRIBUTES 0x0002
#define JOB_OBJECT_QUERY 0x0004
#define JOB_OBJECT_TERMINATE 0x0008
#define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x00002000

typedef enum _JOBOBJECTINFOCLASS {
  JobObjectBasicLimitInformation = 2,
  JobObjectExtendedLimitInformation = 9,
} JOBOBJECTINFOCLASS;

typedef struct _JOBOBJECT_BASIC_LIMIT_INFORMATION {
  LARGE_INTEGER PerProcessUserTimeLimit;
  LARGE_INTEGER PerJobUserTimeLimit;
  DWORD LimitFlags;
  SIZE_T MinimumWorkingSetSize;
  SIZE_T MaximumWorkingSetSize;
  DWORD ActiveProcessLimit;
  ULONG_PTR Affinity;
  DWORD PriorityClass;
  DWORD SchedulingClass;
} JOBOBJECT_BASIC_LIMIT_INFORMATION, *PJOBOBJECT_BASIC_LIMIT_INFORMATION;

typedef struct _IO_COUNTERS {
  ULONGLONG ReadOperationCount;
  ULONGLONG WriteOperationCount;
  ULONGLONG OtherOperationCount;
  ULONGLONG ReadTransferCount;
  ULONGLONG WriteTransferCount;
  ULONGLONG OtherTransferCount;
} IO_COUNTERS;

typedef struct _JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
  JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
  IO_COUNTERS IoInfo;
  SIZE_T ProcessMemoryLimit;
  SIZE_T JobMemoryLimit;
  SIZE_T PeakProcessMemoryUsed;
  SIZE_T PeakJobMemoryUsed;
} JOBOBJECT_EXTENDED_LIMIT_INFORMATION, *PJOBOBJECT_EXTENDED_LIMIT_INFORMATION;

// The security attributes and the desired access are accepted and ignored.
WIN32P_API HANDLE CreateJobObjectW(LPSECURITY_ATTRIBUTES lpJobAttributes, LPCWSTR lpName);
WIN32P_API HANDLE OpenJobObjectW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// A child that has already ended: ERROR_ACCESS_DENIED. The calling program
// itself cannot be placed in a job here (ERROR_NOT_SUPPORTED).
WIN32P_API BOOL AssignProcessToJobObject(HANDLE hJob, HANDLE hProcess);
// Kills every process of the job; the children assigned to it end with uExitCode.
WIN32P_API BOOL TerminateJobObject(HANDLE hJob, UINT uExitCode);
// The basic and the extended limit information; the length must be the
// structure's size (else ERROR_BAD_LENGTH). Query reports the limit flags
// and zeros.
WIN32P_API BOOL QueryInformationJobObject(HANDLE hJob, JOBOBJECTINFOCLASS JobObjectInformationClass,
                                          LPVOID lpJobObjectInformation, DWORD cbJobObjectInformationLength,
                                          LPDWORD lpReturnLength);
WIN32P_API BOOL SetInformationJobObject(HANDLE hJob, JOBOBJECTINFOCLASS JobObjectInformationClass,
                                        LPVOID lpJobObjectInformation, DWORD cbJobObjectInformationLength);

// ---- Other processes: snapshots, opening by id, I/O counters ----
// A snapshot lists the processes of the system from /proc as they were when
// it was taken, with their parents. szExeFile is the file name of the
// process's program (the interpreter's for a script), or the kernel's short
// name when the program cannot be read (another user's process).
#define TH32CS_SNAPPROCESS 0x00000002
#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000

typedef struct tagPROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *LPPROCESSENTRY32W;

// Only TH32CS_SNAPPROCESS is offered (else ERROR_NOT_SUPPORTED); the
// snapshot is closed with CloseHandle.
WIN32P_API HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// dwSize must be the structure's size (else ERROR_BAD_LENGTH); past the last
// entry FALSE with ERROR_NO_MORE_FILES.
WIN32P_API BOOL Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe);
WIN32P_API BOOL Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe);

// A handle of a process by its id: for a child of this program the handle
// its start gave (waitable, with its exit code); for any other process a
// handle bound to that very process (a process descriptor, so a reused id
// never reaches another), not waitable, which TerminateProcess kills (with
// the process group it leads) and which GetProcessId, GetProcessIoCounters
// and QueryFullProcessImageNameW accept. A process that is not there:
// ERROR_INVALID_PARAMETER; another user's: ERROR_ACCESS_DENIED.
WIN32P_API HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// Read and write operation counts (the read and write calls of
// /proc/PID/io; the byte counts likewise); the other counts are 0. Readable
// for this user's processes only (else ERROR_ACCESS_DENIED). The handle may
// also be GetCurrentProcess()'s pseudo-handle.
WIN32P_API BOOL GetProcessIoCounters(HANDLE hProcess, IO_COUNTERS* lpIoCounters);
// The Windows path of the process's program; dwFlags must be 0. *lpdwSize
// holds the buffer's length on entry and the path's length on return
// (ERROR_INSUFFICIENT_BUFFER when it does not fit).
WIN32P_API BOOL QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, LPDWORD lpdwSize);

namespace plat {

// What a process of this user shows of itself beyond the snapshot: its
// argument vector and whether it has this very platform library loaded (is
// a program of this installation; looked up only withLibraries). False for
// another user's process or one that is gone.
struct ProcessDetails {
  std::vector<std::u16string> arguments;
  bool loadsThisPlatform = false;
};
WIN32P_API bool QueryOwnUserProcess(DWORD dwProcessId, ProcessDetails* details, bool withLibraries = true);
// When the process of this user with that id started, in hundredths of a
// second since 1970 (a process that later takes the same id has another);
// 0 for another user's process or one that is gone.
WIN32P_API ULONGLONG ProcessStartTime(DWORD dwProcessId);

}  // namespace plat

namespace plat {

// A Windows command line split into arguments as the C run time splits it:
// the program name (the first token) runs to the next blank, or between
// quotes when it starts with one, without any escapes; after it, blanks
// (space, tab) separate arguments, quotes group and may stand inside an
// argument, 2n backslashes before a quote give n backslashes (the quote
// groups), 2n+1 give n backslashes and a literal quote, backslashes before
// anything else are literal, and "" inside quotes is a literal quote.
WIN32P_API std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// ---- the inverse of SplitCommandLine
// The command line that SplitCommandLine splits into exactly these
// arguments: each one quoted, backslashes and quotes escaped by those rules.
// False (and the line empty) when there is no argument, the program name
// holds a quote or is empty (that name has no escapes), or an argument holds
// a NUL (a command line ends at its first NUL, so the rest would be lost).
WIN32P_API bool JoinCommandLine(const std::vector<std::u16string>& arguments, std::u16string& commandLine);
// ----

}  // namespace plat
