#pragma once
// Turns a failure that no code handles (a fatal signal, std::terminate)
// into a dump file and then starts the crash-report helper program, which
// packs the dump and the log into a report the user can send.
//
// The settings are process-wide, one set per process: a second dumper
// replaces them, and deleting a dumper changes nothing. The filter stays
// installed for the life of the process.
//
// The dump file is created afresh (mode 0600, never through a link) at the
// path given, normally in the user's private temporary folder (GetTempPathW).
// A dump type that asks for full memory lets the system write a core file
// as well (see plat::WriteCrashDump). The helper is started without
// arguments and not waited for; it is started only when the dump file
// could be created.
#include "base/RKLibExport.h"
#include "win32/DbgHelp.h"
#include "win32/WinTypes.h"

class RKLIB_API VXDbgDumper {
 public:
  // Copies both texts and the type into the process-wide settings (a null
  // helper program: none is started) and installs the filter.
  VXDbgDumper(LPCWSTR szDumpFileName, MINIDUMP_TYPE dumpType, LPCWSTR szHelperProgram);
  ~VXDbgDumper();
  VXDbgDumper(const VXDbgDumper&) = delete;
  VXDbgDumper& operator=(const VXDbgDumper&) = delete;

  // The dump file name (empty when none was given).
  LPCWSTR DumpFileName() const;
  // The process-wide dump type; a change through it holds for the next failure.
  MINIDUMP_TYPE& DumpType();

 protected:
  // Runs on the failing thread, inside its signal handler: only
  // async-signal-safe calls. Returns EXCEPTION_EXECUTE_HANDLER when the
  // dump was written, else EXCEPTION_CONTINUE_SEARCH.
  static LONG WINAPI ExFilter(EXCEPTION_POINTERS* pExceptionInfo);
};
