#pragma once
// The system's text log: UTF-8 without a byte-order mark, one entry per line
// ended by LF. Each line starts with a header (local time, milliseconds
// since the previous line, thread id, level, entry tag, indent by method
// depth); the crash-report helper ships the file as it is, so the form is
// fixed to the character. Logs of earlier builds are UTF-16LE with a
// byte-order mark and CR LF; whoever reads a log reads both forms.
//
// The file holds paths and user names: it is created afresh with mode 0600
// (readable by its owner only from its first moment), also where a log of
// the same name, of any mode, was there before.
//
// Carriage returns and line feeds inside an entry's text, method name or
// source file are written as the two characters "\r" and "\n", so that no
// caller's text can end a line and forge a line of its own. Backslashes are
// left alone; a reader tells an escape from text by the line structure,
// which the escapes cannot break.
//
// Paths are shown as a person reads them: callers write Windows paths into
// their texts, and the log writes each absolute one in an entry's text and
// source file as plat::DisplayPath shows it ("C:\tmp\a.jpg" as "/tmp/a.jpg").
// A path starts at "X:\" (any drive letter) or at "\\server\share\" where a
// word starts (after anything but a letter, a digit, "_" or a backslash),
// and runs to the next unit that plainly ends it: a double or single quote,
// a tab or another control character, the end of the text, or the start of
// another drive path. Spaces and all else stay inside it, so a path in
// quotes or at the end of a text is shown whole, and what follows an
// unquoted path up to such an end is taken into it (DisplayPath is lexical,
// so that text keeps its units, a backslash becoming a slash). A
// backslash that starts no path ("HKEY_CURRENT_USER\Software") stays as
// it is, and so does a path of a drive or share that is not mapped.
//
// AddFormat checks its arguments' types against the format (the platform's
// checked formatter); a mismatch does not throw out of the log: the format
// text itself is written, after the marker "#FORMAT ERROR# ".
//
// Time, thread id and memory figures come from a clock object that tests may replace.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/RKLibExport.h"
#include "win32/Format.h"
#include "win32/Sync.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

class CException;
struct MEMORYSTATUSEX;
struct PROCESS_MEMORY_COUNTERS;
class CRKException;
class CRKFile;

// Where the log takes its times, thread ids and memory figures from.
class RKLIB_API TZLLogClock {
 public:
  virtual ~TZLLogClock();
  virtual ULONGLONG TickCount64();       // GetTickCount64
  virtual void LocalTime(SYSTEMTIME& t);  // GetLocalTime
  virtual DWORD ThreadId();               // GetCurrentThreadId
  virtual bool MachineMemory(MEMORYSTATUSEX& status);             // GlobalMemoryStatusEx
  virtual bool ProcessMemory(PROCESS_MEMORY_COUNTERS& counters);  // GetProcessMemoryInfo
};

// The scoped lock on a critical section.
class RKLIB_API CRKLock {
 public:
  explicit CRKLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~CRKLock() { LeaveCriticalSection(&m_cs); }
  CRKLock(const CRKLock&) = delete;
  CRKLock& operator=(const CRKLock&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};

class RKLIB_API CTZLLogfile {
 public:
  enum EType { Information = 0, Warning = 1, Error = 2, Special = 3, Method = 4 };

  CTZLLogfile();
  virtual ~CTZLLogfile();
  CTZLLogfile(const CTZLLogfile&) = delete;
  CTZLLogfile& operator=(const CTZLLogfile&) = delete;

  // Makes the file anew (mode 0600). False when it cannot: GetLastError()
  // then tells why, ERROR_SHARING_VIOLATION when another process has it open.
  bool Open(const std::u16string& path, int level);
  bool Close();
  bool Flush();
  bool Copy(const std::u16string& destination);
  bool Enabled();
  void SetLogLevel(int level);
  int GetLogLevel() const { return m_logLevel.load(std::memory_order_relaxed); }
  std::u16string GetFilename();
  bool HadErrors();
  bool HadWarnings();
  bool& MemoryTracking() { return m_memoryTracking; }
  bool MethodTrackingEnabled() const { return m_methodTracking; }
  int MethodTrackingMaxDepth() const { return m_maxDepth; }

  bool Add(const char16_t* text, EType type, int level, int line, const char16_t* file);
  bool AddInformal(const char16_t* text, int level, int line, const char16_t* file);
  bool AddInformal(DWORD code, int level, int line, const char16_t* file);
  bool AddWarning(const char16_t* text, int level, int line, const char16_t* file);
  bool AddWarning(DWORD code, int level, int line, const char16_t* file);
  bool AddError(const char16_t* text, int line, const char16_t* file);
  bool AddError(DWORD code, int line, const char16_t* file);
  bool AddError(DWORD code, const char16_t* text, int line, const char16_t* file);
  // The caller keeps and deletes (or owns) the exception.
  bool AddError(const CException* e, int line, const char16_t* file);
  bool AddError(const CRKException* e, int line, const char16_t* file);
  // ---- the exception being handled
  // Inside a catch block only: logs it as an error (a CRKException or a
  // CException as those do, a std::exception by its text, any other as
  // unknownText) and lets it go.
  bool AddCurrentException(int line, const char16_t* file, const char16_t* unknownText = u"...");

  // printf-style with MSVC's letters; the level is tested before anything is formatted.
  template <typename... Args>
  bool AddFormat(const char16_t* format, int level, int line, const char16_t* file, const Args&... args) {
    if (level > GetLogLevel()) return OpenAndEnabled();
    using plat::fmt::MakeArg;
    const plat::fmt::Arg list[sizeof...(Args) + 1] = {MakeArg(args)..., plat::fmt::Arg{}};
    return AddFormatArgs(format, level, line, file, list, sizeof...(Args));
  }

  void AddMemoryInfo();
  bool AddProc(bool entering, int depth, const char16_t* method, int level, DWORD elapsed, int line,
               const char16_t* file);

  // The text of a log file's bytes as UTF-8 with LF line ends, in either
  // form (this build's, or an earlier build's UTF-16LE behind its
  // byte-order mark with CR LF). from is the byte position in the file where
  // the text wanted starts (0: all of it); in the earlier form it counts
  // from the code unit it falls in.
  static std::string TextOfFile(std::string_view fileBytes, size_t from = 0);

  // The clock of this log (never null); a null argument restores the system clock.
  void SetClock(std::shared_ptr<TZLLogClock> clock);
  TZLLogClock& Clock() const { return *m_clock; }
  // Resets the process-wide previous line time, last memory check and highest
  // peak, as at library load (for tests).
  static void ResetProcessValuesForTesting();

 protected:
  friend class CTZLogfileMethodTracker;
  bool AllowMethodTracking(int level);
  int PushCallstack();
  int PopCallstack();

 private:
  bool OpenAndEnabled();
  bool AddFormatArgs(const char16_t* format, int level, int line, const char16_t* file, const plat::fmt::Arg* args,
                     size_t count);
  bool AddCode(EType type, int level, const std::u16string& text, int line, const char16_t* file);
  // Callers hold the main lock.
  void WriteHeader(EType type, int level);
  void WriteText(const char16_t* text);
  void WriteUtf8(const std::u16string& text);
  void WriteLineEnd();
  void WriteSourceAndEnd(int line, const char16_t* file);
  void WriteMemoryInfo(int level);

  CRITICAL_SECTION m_lock;
  std::atomic<int> m_logLevel{999999};
  std::unique_ptr<CRKFile> m_file;
  std::u16string m_fileName;
  bool m_disabled = false;
  bool m_hadErrors = false;
  bool m_hadWarnings = false;
  bool m_opening = true;
  bool m_memoryTracking = true;
  bool m_methodTracking = true;
  int m_callDepth = 1;
  int m_maxDepth = 20;
  CRITICAL_SECTION m_depthLock;
  std::shared_ptr<TZLLogClock> m_clock;
};

// Entry and exit lines of a method, with the elapsed time on exit.
class RKLIB_API CTZLogfileMethodTracker {
 public:
  CTZLogfileMethodTracker(CTZLLogfile* log, int level, const char16_t* method, int line, const char16_t* file);
  ~CTZLogfileMethodTracker();
  CTZLogfileMethodTracker(const CTZLogfileMethodTracker&) = delete;
  CTZLogfileMethodTracker& operator=(const CTZLogfileMethodTracker&) = delete;

 private:
  CTZLLogfile* m_log = nullptr;
  int m_level = 0;
  std::u16string m_method;
  std::u16string m_file;
  int m_line = 0;
  ULONGLONG m_start = 0;
};
