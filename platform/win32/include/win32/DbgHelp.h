#pragma once
// The unhandled-exception filter of the process and the crash dump writer.
//
// SetUnhandledExceptionFilter installs handlers for the fatal signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) and for std::terminate. When one
// of them strikes, the filter runs on the failing thread, on an alternate
// signal stack, so that a stack overflow still reaches it. Whatever the
// filter answers, the signal's default action is restored afterwards and the
// signal raised again: the process dies of it, with a truthful exit status
// (and a core file when the limit allows one).
//
// The filter runs inside a signal handler. It may call only
// async-signal-safe functions: the Crash* calls below, and nothing that
// locks, allocates or formats. Everything those calls need (POSIX paths,
// argument vectors, environment) is prepared beforehand, in normal context,
// by the Prepare* calls.
//
// The alternate stack is per thread. SetUnhandledExceptionFilter installs
// it for the calling thread (the main thread, at start-up); any other thread
// that should survive its own stack overflow long enough to be dumped calls
// plat::InstallCrashSignalStack once when it starts. Without one, a fault on
// that thread is still dumped as long as its own stack has room.
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#ifndef WINAPI
#define WINAPI
#endif

#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_EXECUTE_HANDLER 1

// Exception codes, as Windows reports the failures the signals stand for.
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define STATUS_STACK_BUFFER_OVERRUN 0xC0000409u  // what an abort ends in
#define EXCEPTION_CPP 0xE06D7363u                // an unhandled C++ exception
#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  _EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
  DWORD NumberParameters;
  // For an access violation: [0] 0 read, 1 write, 8 execute; [1] the address.
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

// The machine state at the failure: the signal as the kernel delivered it.
// Info is the siginfo_t and MachineContext the ucontext_t of the handler
// (both null for std::terminate without a signal).
typedef struct _CONTEXT {
  int Signal;
  int SignalCode;
  void* FaultAddress;  // null unless the kernel raised the signal for a fault
  const void* Info;
  const void* MachineContext;
  // The type name of the exception that reached std::terminate, or null.
  const char* TerminateException;
  bool FromTerminate;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* ExceptionInfo);

// Installs the filter for the whole process and returns the previous one
// (null at first). The signal handlers, std::terminate handler and the
// calling thread's alternate stack are set up on the first call; a null
// filter leaves them in place and lets failures take their default course.
WIN32P_API LPTOP_LEVEL_EXCEPTION_FILTER
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);

// Raises the exception as an unhandled one: it goes to the installed filter
// through the same signal handler that a real failure takes, and the
// process then dies of the signal. EXCEPTION_ACCESS_VIOLATION is a real
// fault, a write into a page of this process that nobody may touch (SIGSEGV
// with SEGV_ACCERR and the page's address, as the kernel reports any bad
// write), so no optimiser can take it away; any other code ends the process
// by abort (SIGABRT). The flags and arguments are not used. Never returns.
[[noreturn]] WIN32P_API void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                            const ULONG_PTR* lpArguments);

// Dump types: the bits a caller may combine. What the dump writer makes of
// them is described at plat::WriteCrashDump.
typedef enum _MINIDUMP_TYPE {
  MiniDumpNormal = 0x00000000,
  MiniDumpWithDataSegs = 0x00000001,
  MiniDumpWithFullMemory = 0x00000002,
  MiniDumpWithHandleData = 0x00000004,
  MiniDumpFilterMemory = 0x00000008,
  MiniDumpScanMemory = 0x00000010,
  MiniDumpWithUnloadedModules = 0x00000020,
  MiniDumpWithIndirectlyReferencedMemory = 0x00000040,
  MiniDumpFilterModulePaths = 0x00000080,
  MiniDumpWithProcessThreadData = 0x00000100,
  MiniDumpWithPrivateReadWriteMemory = 0x00000200,
  MiniDumpWithoutOptionalData = 0x00000400,
  MiniDumpWithFullMemoryInfo = 0x00000800,
  MiniDumpWithThreadInfo = 0x00001000,
  MiniDumpWithCodeSegs = 0x00002000,
} MINIDUMP_TYPE;

typedef struct _MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  PEXCEPTION_POINTERS ExceptionPointers;
  BOOL ClientPointers;
} MINIDUMP_EXCEPTION_INFORMATION, *PMINIDUMP_EXCEPTION_INFORMATION;

namespace plat {

// Room for a prepared POSIX path, terminator included.
constexpr size_t kCrashPathMax = 4096;

// A file to be created at crash time, its POSIX path mapped beforehand.
struct CrashFilePath {
  char posix[kCrashPathMax] = {};
  bool valid = false;
};

// Maps a Windows path (relative ones against the current folder) for
// CreateCrashFile. False, with the last error set, when it has no POSIX form
// or is too long.
WIN32P_API bool PrepareCrashFilePath(std::u16string_view windowsPath, CrashFilePath& out);

// Async-signal-safe. Creates the file afresh for writing, mode 0600: what is
// at the path is removed first (a file or a link, never what a link points
// to), and the new file is made exclusively and without following links, so
// that nothing planted at the path between the two steps is written through.
// Returns the descriptor, or -1.
WIN32P_API int CreateCrashFile(const CrashFilePath& path);
WIN32P_API void CloseCrashFile(int fd);

// Async-signal-safe. Writes the dump of the current process for the
// failure in info into fd, as text: the signal (number, name, code), the
// fault address (or the sender of a signal sent by kill or raise), the exception code, process and thread ids, the
// registers from the machine context, a back trace of the failing thread and the program's executable mappings, to
// which the trace's addresses refer. With MiniDumpWithFullMemory the system's core file completes the dump: the
// core-file limit is raised to its hard limit, so the kernel writes one when the process dies; without it the limit is
// set to 0 (no core). True when every byte was written.
WIN32P_API bool WriteCrashDump(int fd, MINIDUMP_TYPE dumpType, const MINIDUMP_EXCEPTION_INFORMATION& info);

// A program to be started at crash time: its POSIX path, its argument
// vector and a copy of the environment, prepared beforehand and kept for the
// life of the process (a crash on another thread may be using them), so
// that the value may be copied freely.
struct CrashProgram {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  bool valid = false;
};

// Maps the program's Windows path and copies the environment as it is now,
// without the text coder's key (as for every child, see Process.h); each
// call makes a new copy. False, with the last error set, when the path
// has no POSIX form.
WIN32P_API bool PrepareCrashProgram(std::u16string_view windowsPath, CrashProgram& out);

// Async-signal-safe. Starts the program with no arguments, in a session of
// its own, with the standard input, output and error of this process and
// no other descriptor. It returns once the child holds none of this
// process's other descriptors (at most a few seconds), so that no lock of
// this process outlives it; it does not wait for the program. True when it
// was forked (whether it could then be executed shows only in its own exit
// status).
WIN32P_API bool StartCrashProgram(const CrashProgram& program);

// Gives the calling thread an alternate signal stack of its own, unless it
// has one already; the stack is taken down when the thread ends. False when
// it cannot be made.
WIN32P_API bool InstallCrashSignalStack();

}  // namespace plat
