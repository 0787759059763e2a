/*
 * Writes a log file as UTF-8 lines, each with a header of time, milliseconds since the previous
 * line, thread, level and type tag. Most entries go through Add, which filters by level and writes
 * header, text and source place under m_lock; formatted texts and memory reports write their lines
 * directly. A failed write sets m_disabled, and the log then stays silent until it is opened
 * again. The method tracker writes one line when a call starts and one when it ends, indented by a
 * call depth that has a lock of its own. The time of the last line, the last memory check and the
 * highest memory peak are shared by all logs of the process.
 */
#include "base/TZLLogfile.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/ShownNames.h"
#include "win32/Afx.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Memory.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"
#include "win32/WinString.h"

namespace {

// Shared by every log of the process. Each log writes under its own lock,
// so two logs may touch these at once: they are atomic, and a line that
// races another log's reads either one's time, which is all it shows.
std::atomic<ULONGLONG> g_previousLineTime{0};
std::atomic<ULONGLONG> g_lastMemoryCheck{0};
// The highest peak working set that a log of this process has reported, in bytes and capped at the
// DWORD range.
std::atomic<DWORD> g_highestPeak{0};

// Milliseconds, like kSlowCall below.
constexpr ULONGLONG kMemoryCheckInterval = 30000;
constexpr DWORD kSlowCall = 5500;
// The level Open passes for its first memory report. WriteMemoryInfo compares it with the log
// level like any other, so that report appears only at a log level of 9999999 or more.
constexpr int kMemoryLevelAll = 9999999;
// These three limits count UTF-16 units, before the conversion to UTF-8, so the bytes written can
// be more.
constexpr size_t kCodeTextMax = 1023;
constexpr size_t kFormatMax = 2047;
constexpr size_t kHeaderMax = 511;
// 500 MiB; a working set or peak above it is reported by the periodic check too. Above the 2 GiB
// of the next constant the line is tagged as a warning.
constexpr SIZE_T kLargeWorkingSet = 524288000;
constexpr SIZE_T kHugeWorkingSet = 2147483648ull;

const char16_t* Tag(CTZLLogfile::EType type) {
  switch (type) {
    case CTZLLogfile::Information: return u" I>";
    case CTZLLogfile::Warning: return u" W>";
    case CTZLLogfile::Error: return u" E>";
    case CTZLLogfile::Special: return u" S>";
    case CTZLLogfile::Method: return u" M>";
  }
  return u" I>";
}

template <typename... Args>
std::u16string Fmt(const char16_t* format, const Args&... args) {
  CString s;
  s.Format(format, args...);
  return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength()));
}

std::u16string Cut(std::u16string s, size_t max) {
  if (s.size() > max) s.resize(max);
  return s;
}

// CR and LF become the visible escapes "\r" and "\n": a text never ends a line.
std::u16string Escape(const char16_t* text) {
  std::u16string out;
  if (!text) return out;
  for (const char16_t* p = text; *p; ++p) {
    if (*p == u'\r') out += u"\\r";
    else if (*p == u'\n') out += u"\\n";
    else out += *p;
  }
  return out;
}

// Whole mebibytes, the fraction dropped: 1572864 bytes give 1.
DWORD MiB(ULONGLONG bytes) { return static_cast<DWORD>(bytes >> 20); }

}  // namespace

TZLLogClock::~TZLLogClock() = default;
ULONGLONG TZLLogClock::TickCount64() { return ::GetTickCount64(); }
void TZLLogClock::LocalTime(SYSTEMTIME& t) { ::GetLocalTime(&t); }
DWORD TZLLogClock::ThreadId() { return ::GetCurrentThreadId(); }
bool TZLLogClock::MachineMemory(MEMORYSTATUSEX& status) {
  // GlobalMemoryStatusEx fails unless the caller has filled in the structure's size first.
  status.dwLength = sizeof(status);
  return ::GlobalMemoryStatusEx(&status) != FALSE;
}
bool TZLLogClock::ProcessMemory(PROCESS_MEMORY_COUNTERS& counters) {
  counters.cb = sizeof(counters);
  return ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)) != FALSE;
}

// m_lock guards the file and the log's state, m_depthLock only the call depth. WriteHeader takes
// m_depthLock while m_lock is held, so code holding m_depthLock must not ask for m_lock, or two
// threads could block each other.
CTZLLogfile::CTZLLogfile() : m_file(std::make_unique<CRKFile>()), m_clock(std::make_shared<TZLLogClock>()) {
  InitializeCriticalSection(&m_lock);
  InitializeCriticalSection(&m_depthLock);
}

CTZLLogfile::~CTZLLogfile() {
  // Close writes the closing line under m_lock, so it has to come before the locks are deleted.
  Close();
  m_file.reset();
  DeleteCriticalSection(&m_depthLock);
  DeleteCriticalSection(&m_lock);
}

// A null clock puts the system clock back, so m_clock is never null.
void CTZLLogfile::SetClock(std::shared_ptr<TZLLogClock> clock) {
  CRKLock lock(m_lock);
  m_clock = clock ? std::move(clock) : std::make_shared<TZLLogClock>();
}

void CTZLLogfile::ResetProcessValuesForTesting() {
  g_previousLineTime = 0;
  g_lastMemoryCheck = 0;
  g_highestPeak = 0;
}

// Gives the bytes of a log file from an offset on as UTF-8. A file that starts with the UTF-16
// little-endian mark is converted, with CR LF turned into LF; any other is taken as it is. An
// offset beyond the end gives an empty text.
std::string CTZLLogfile::TextOfFile(std::string_view fileBytes, size_t from) {
  if (fileBytes.size() < 2 || fileBytes[0] != '\xFF' || fileBytes[1] != '\xFE')
    return std::string(fileBytes.substr(std::min(from, fileBytes.size())));
  std::u16string text;
  // The offset is rounded down to a whole unit and never falls inside the mark: 5 becomes 4, and 0
  // becomes 2. A single odd byte at the end is left out.
  for (size_t i = std::max<size_t>(2, from & ~size_t(1)); i + 1 < fileBytes.size(); i += 2) {
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended and spoiling
    // the other half of the unit.
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(fileBytes[i]) |
                                            (static_cast<unsigned char>(fileBytes[i + 1]) << 8));
    if (unit == u'\n' && !text.empty() && text.back() == u'\r') text.pop_back();
    text += unit;
  }
  return plat::ToUtf8(text);
}

bool CTZLLogfile::Open(const std::u16string& path, int level) {
  Close();
  CRKLock lock(m_lock);
  // While this is set, Add skips the periodic memory check, so the opening line is the first in
  // the file.
  m_opening = true;
  m_disabled = false;
  m_logLevel.store(level, std::memory_order_relaxed);
  m_fileName = path;
  DWORD why = ERROR_SUCCESS;
  try {
    m_file->CreatePrivate(path, FILE_SHARE_READ);
  } catch (const CRKException& e) {
    // A system code of 0 is replaced, because why also serves below as the sign that opening
    // failed. It is handed to SetLastError only after Abort, which could otherwise overwrite it.
    why = e.GetSystemCode() != ERROR_SUCCESS ? e.GetSystemCode() : static_cast<DWORD>(ERROR_GEN_FAILURE);
  } catch (...) {
    why = ERROR_GEN_FAILURE;
  }
  if (why != ERROR_SUCCESS) {
    try {
      m_file->Abort();
    } catch (...) {
    }
    ::SetLastError(why);
    return false;
  }
  Add(u"# Logfile opened.", Information, 0, 0, nullptr);
  m_opening = false;
  WriteMemoryInfo(kMemoryLevelAll);
  return true;
}

// Closing a log that is not open succeeds. Add enters m_lock a second time here, which works
// because a critical section can be re-entered by the thread that owns it; several other methods
// rely on the same.
bool CTZLLogfile::Close() {
  CRKLock lock(m_lock);
  if (!m_file || !m_file->IsOpen()) return true;
  Add(u"# Logfile closed.", Information, 0, 0, nullptr);
  try {
    m_file->Close();
  } catch (...) {
    try {
      m_file->Abort();
    } catch (...) {
    }
    return false;
  }
  return true;
}

bool CTZLLogfile::Flush() {
  CRKLock lock(m_lock);
  if (!m_file || !m_file->IsOpen()) return true;
  try {
    m_file->Flush();
  } catch (...) {
    m_disabled = true;
    return false;
  }
  return true;
}

// Flushing first brings buffered lines into the copy, and m_lock is held until the copying ends,
// so no other thread adds a line meanwhile.
bool CTZLLogfile::Copy(const std::u16string& destination) {
  CRKLock lock(m_lock);
  if (!m_file || !m_file->IsOpen()) return false;
  if (!Flush()) return false;
  return CRKFile::CopyFileW(m_fileName, destination, false);
}

// Stays true after a failed write has silenced the log; OpenAndEnabled also looks at that.
bool CTZLLogfile::Enabled() {
  CRKLock lock(m_lock);
  return m_file && m_file->IsOpen();
}

bool CTZLLogfile::OpenAndEnabled() {
  CRKLock lock(m_lock);
  return m_file && m_file->IsOpen() && !m_disabled;
}

void CTZLLogfile::SetLogLevel(int level) {
  CRKLock lock(m_lock);
  Flush();
  // Stored before the line is added, so the new level already decides whether the line about the
  // change is written.
  m_logLevel.store(level, std::memory_order_relaxed);
  try {
    Add(Fmt(u"# Loglevel changed to %d.", level).c_str(), Information, 0, 0, nullptr);
  } catch (...) {
  }
}

std::u16string CTZLLogfile::GetFilename() {
  CRKLock lock(m_lock);
  return m_fileName;
}

// Add sets this flag and the warning one even for an entry its level filters out. Neither Open nor
// Close clears them.
bool CTZLLogfile::HadErrors() {
  CRKLock lock(m_lock);
  return m_hadErrors;
}

bool CTZLLogfile::HadWarnings() {
  CRKLock lock(m_lock);
  return m_hadWarnings;
}

// For example "07.03 09:05:02+  120 [1A2C] 01  W>": 3 July, 120 ms after the previous line, thread
// 0x1A2C, level 1, a warning. The caller holds m_lock.
void CTZLLogfile::WriteHeader(EType type, int level) {
  int depth;
  {
    CRKLock depthLock(m_depthLock);
    depth = m_callDepth;
  }
  const ULONGLONG now = m_clock->TickCount64();
  SYSTEMTIME t{};
  m_clock->LocalTime(t);
  const ULONGLONG previous = g_previousLineTime.load(std::memory_order_relaxed);
  // Unsigned 32-bit subtraction stays right when the low half of the tick count wraps: from
  // 0xFFFFFFFB to 5 gives 10. The first line of the process is measured from 0 and so shows the
  // low half of the tick count itself.
  const DWORD since = static_cast<DWORD>(now) - static_cast<DWORD>(previous);
  std::u16string header = Fmt(u"%02d.%02d %02d:%02d:%02d+%5lu [%04X] %02d %s", int(t.wMonth), int(t.wDay),
                              int(t.wHour), int(t.wMinute), int(t.wSecond), since, m_clock->ThreadId(), level,
                              Tag(type));
  // Depths 0 and 1 both give one space, depth 3 gives three.
  header.append(static_cast<size_t>(std::max(depth, 1)), u' ');
  WriteUtf8(Cut(std::move(header), kHeaderMax));
  g_previousLineTime.store(now, std::memory_order_relaxed);
}

void CTZLLogfile::WriteUtf8(const std::u16string& text) { m_file->WriteString(plat::ToUtf8(text)); }

void CTZLLogfile::WriteLineEnd() { m_file->WriteString(std::string(1, '\n')); }

// Paths first: a line break inside one ends it before it becomes an escape.
void CTZLLogfile::WriteText(const char16_t* text) {
  WriteUtf8(Escape(text ? rklib::ShownPathsInText(text).c_str() : nullptr));
}

void CTZLLogfile::WriteSourceAndEnd(int line, const char16_t* file) {
  // The place is written only with a positive line and a file name; callers pass 0 and null to
  // leave it out.
  if (line > 0 && file) WriteUtf8(Fmt(u"  '%s(%d)'", Escape(rklib::ShownPathsInText(file).c_str()), line));
  WriteLineEnd();
  // Every entry reaches the file at once, so a crash loses no finished line.
  m_file->Commit();
}

// False means the log is closed, silenced or failed in this write. An entry left out because of
// its level counts as success.
bool CTZLLogfile::Add(const char16_t* text, EType type, int level, int line, const char16_t* file) {
  CRKLock lock(m_lock);
  if (!m_file || !m_file->IsOpen() || m_disabled) return false;
  if (type == Error) m_hadErrors = true;
  if (type == Warning) m_hadWarnings = true;
  if (!m_opening && m_memoryTracking) {
    const ULONGLONG now = m_clock->TickCount64();
    // The time is stored even when the report below found nothing worth writing, so the system is
    // asked at most about every 30 seconds. WriteMemoryInfo writes its lines itself rather than
    // through Add, so this does not recurse.
    if (now - g_lastMemoryCheck.load(std::memory_order_relaxed) > kMemoryCheckInterval) {
      WriteMemoryInfo(3);
      g_lastMemoryCheck.store(now, std::memory_order_relaxed);
    }
  }
  // m_disabled is tested again because a failed memory report may just have set it.
  if (m_disabled || level > GetLogLevel()) return true;
  // Any failure of a write silences the log: a half-written line is not followed by more.
  try {
    WriteHeader(type, level);
    WriteText(text);
    WriteSourceAndEnd(line, file);
  } catch (...) {
    m_disabled = true;
    return false;
  }
  return true;
}

bool CTZLLogfile::AddInformal(const char16_t* text, int level, int line, const char16_t* file) {
  return Add(text, Information, level, line, file);
}

bool CTZLLogfile::AddWarning(const char16_t* text, int level, int line, const char16_t* file) {
  return Add(text, Warning, level, line, file);
}

bool CTZLLogfile::AddError(const char16_t* text, int line, const char16_t* file) {
  return Add(text, Error, 0, line, file);
}

bool CTZLLogfile::AddCode(EType type, int level, const std::u16string& text, int line, const char16_t* file) {
  return Add(Cut(text, kCodeTextMax).c_str(), type, level, line, file);
}

// A success code writes nothing. RKERR_NOTFOUND becomes a warning at level 1, so it does not set
// m_hadErrors and disappears at log level 0.
bool CTZLLogfile::AddError(DWORD code, int line, const char16_t* file) {
  CRKLock lock(m_lock);
  try {
    if (code == RKERR_SUCCESS) return true;
    if (code == RKERR_NOTFOUND) return AddCode(Warning, 1, Fmt(u"%lu", code), line, file);
    return AddCode(Error, 0, Fmt(u"RKERR %lu", code), line, file);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AddError(DWORD code, const char16_t* text, int line, const char16_t* file) {
  CRKLock lock(m_lock);
  try {
    if (code == RKERR_SUCCESS) return true;
    // The caller's text is dropped here; an abort by the user counts as a warning, not as an
    // error.
    if (code == RKERR_USERABORT) return AddCode(Warning, 1, u"User Abort", line, file);
    const std::u16string composed = Fmt(u"RKERR(%lu) '%s'", code, text ? text : u"");
    if (code == RKERR_NOTFOUND) return AddCode(Warning, 1, composed, line, file);
    return AddCode(Error, 0, composed, line, file);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AddInformal(DWORD code, int level, int line, const char16_t* file) {
  CRKLock lock(m_lock);
  try {
    if (code == RKERR_SUCCESS) return true;
    return AddCode(Information, level, Fmt(u"RKERR %lu", code), line, file);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AddWarning(DWORD code, int level, int line, const char16_t* file) {
  CRKLock lock(m_lock);
  try {
    return AddCode(Warning, level, Fmt(u"RKERR %lu", code), line, file);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AddError(const CException* e, int line, const char16_t* file) {
  if (!e) return false;
  CRKLock lock(m_lock);
  try {
    char16_t message[512] = {};
    e->GetErrorMessage(message, 512, nullptr);
    // Ends the text inside the buffer whatever GetErrorMessage left there; if it wrote nothing,
    // the message is empty.
    message[511] = 0;
    return AddCode(Error, 0, Fmt(u"CException(%s): '%s'", u"CException", message), line, file);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AddError(const CRKException* e, int line, const char16_t* file) {
  if (!e) return false;
  CRKLock lock(m_lock);
  try {
    return AddCode(Error, 0, Fmt(u"RKException: %lu - '%s'", e->GetCode(), e->GetErrorMessage()), line, file);
  } catch (...) {
    return false;
  }
}

// Call it only while an exception is being handled: the bare throw raises that exception again to
// find its type, and without one it ends the program through std::terminate.
bool CTZLLogfile::AddCurrentException(int line, const char16_t* file, const char16_t* unknownText) {
  try {
    throw;
  } catch (const CRKException& e) {
    return AddError(&e, line, file);
  } catch (const CException& e) {
    return AddError(&e, line, file);
  } catch (const std::exception& e) {
    return AddError(plat::FromUtf8(e.what()).c_str(), line, file);
  } catch (...) {
    return AddError(unknownText, line, file);
  }
}

// Writes its line without Add, so it runs no memory check and touches neither the error nor the
// warning flag. The level is tested before formatting, so a filtered message costs no formatting.
bool CTZLLogfile::AddFormatArgs(const char16_t* format, int level, int line, const char16_t* file,
                                const plat::fmt::Arg* args, size_t count) {
  CRKLock lock(m_lock);
  if (!m_file || !m_file->IsOpen() || m_disabled) return false;
  if (level > GetLogLevel()) return true;
  std::u16string text;
  try {
    text = plat::fmt::FormatW(format ? format : u"", args, count);
  } catch (const plat::fmt::FormatError&) {
    // Arguments that do not fit the format: keep the format itself, marked.
    text = u"#FORMAT ERROR# ";
    text += format ? format : u"";
  } catch (...) {
    // Nothing has been written yet, so only this entry is lost and the log goes on; a failure in
    // the block below silences it.
    return false;
  }
  try {
    WriteHeader(Special, level);
    // The cut comes before paths are converted and line breaks escaped, so the written text can be
    // longer than 2047 units.
    WriteText(Cut(std::move(text), kFormatMax).c_str());
    WriteSourceAndEnd(line, file);
  } catch (...) {
    m_disabled = true;
    return false;
  }
  return true;
}

void CTZLLogfile::AddMemoryInfo() {
  CRKLock lock(m_lock);
  WriteMemoryInfo(0);
}

// Takes no lock itself: Open, Add and AddMemoryInfo hold m_lock when they call it. Level 0 asks
// for the process line whatever its size; other levels write it only above 500 MiB.
void CTZLLogfile::WriteMemoryInfo(int level) {
  if (!m_file || !m_file->IsOpen() || m_disabled || level > GetLogLevel()) return;
  try {
    MEMORYSTATUSEX machine{};
    const bool haveMachine = m_clock->MachineMemory(machine);
    PROCESS_MEMORY_COUNTERS process{};
    const bool haveProcess = m_clock->ProcessMemory(process);
    if (haveProcess && (level == 0 || process.WorkingSetSize > kLargeWorkingSet ||
                        process.PeakWorkingSetSize > kLargeWorkingSet)) {
      WriteHeader(process.WorkingSetSize > kHugeWorkingSet ? Warning : Information, level);
      // Capped rather than cut off: a plain cast would turn 5 GiB into 1 GiB.
      const DWORD peak = static_cast<DWORD>(std::min<SIZE_T>(process.PeakWorkingSetSize, 0xFFFFFFFFu));
      // Only the log that raises the peak calls it new.
      DWORD highest = g_highestPeak.load(std::memory_order_relaxed);
      // A failed exchange reloads highest, and the loop ends once another log has stored a peak as
      // high. A successful one leaves the old value in highest, so the test below is true only for
      // the log that raised it.
      while (peak > highest && !g_highestPeak.compare_exchange_weak(highest, peak)) {
      }
      if (peak > highest) {
        WriteUtf8(Fmt(u"# Process Memory Info: WSC: %luMB, WSP: %luMB (NEW PEAK), PF: %lu",
                                MiB(process.WorkingSetSize), MiB(process.PeakWorkingSetSize),
                                process.PageFaultCount));
      } else {
        WriteUtf8(Fmt(u"# Process Memory Info: WSC: %luMB, WSP: %luMB, PF: %lu",
                                MiB(process.WorkingSetSize), MiB(process.PeakWorkingSetSize),
                                process.PageFaultCount));
      }
      WriteLineEnd();
      m_file->Flush();
    }
    // Independent of the process line: written when more than 80 percent of the machine's memory
    // is in use, or for the report made on opening.
    if (haveMachine && (machine.dwMemoryLoad > 80 || level == kMemoryLevelAll)) {
      WriteHeader(machine.dwMemoryLoad > 80 ? Warning : Information, level);
      WriteUtf8(Fmt(
          u"# Memory Info: %lu%% (TotalPhys:%lu, AvailPhys: %lu)  (TotalPageFile: %lu, AvailPagefile: %lu)  "
          u"(TotalVirt: %lu, AvailVirt: %lu)",
          machine.dwMemoryLoad, MiB(machine.ullTotalPhys), MiB(machine.ullAvailPhys), MiB(machine.ullTotalPageFile),
          MiB(machine.ullAvailPageFile), MiB(machine.ullTotalVirtual), MiB(machine.ullAvailVirtual)));
      WriteLineEnd();
      m_file->Flush();
    }
  } catch (...) {
    m_disabled = true;
  }
}

bool CTZLLogfile::AddProc(bool entering, int depth, const char16_t* method, int level, DWORD elapsed, int line,
                          const char16_t* file) {
  if (!m_methodTracking) return true;
  try {
    const char16_t* name = method ? method : u"";
    if (entering) return Add(Fmt(u">% 3d %s", depth, name).c_str(), Method, level, line, file);
    std::u16string text;
    // At depth 2 a call of 6000 ms gives " <  2 [6000ms #sl] Load", one of exactly 5500 ms has no
    // "#sl", and one of 0 ms has no brackets. The space before "<" makes up for the depth already
    // lowered: the entry line is indented by 3, this one by 2 and the space, so both signs share a
    // column.
    if (elapsed > kSlowCall) text = Fmt(u"%s% 3d [%lums #sl] %s", u" <", depth, elapsed, name);
    else if (elapsed > 0) text = Fmt(u"%s% 3d [%lums] %s", u" <", depth, elapsed, name);
    else text = Fmt(u"%s% 3d %s", u" <", depth, name);
    return Add(text.c_str(), Method, level, 0, nullptr);
  } catch (...) {
    return false;
  }
}

bool CTZLLogfile::AllowMethodTracking(int level) {
  if (!m_methodTracking || level > GetLogLevel()) return false;
  CRKLock depthLock(m_depthLock);
  // Tested before the depth is raised, so a limit of 5 lets depths 0 to 5 through. The log has one
  // counter, not one for each thread, so calls open in several threads add up.
  return m_callDepth <= m_maxDepth;
}

// Returns the depth before raising it, while PopCallstack returns it after lowering. From 2, the
// push returns 2 and leaves 3, and the pop returns 2 again, so both lines of a call show the same
// number.
int CTZLLogfile::PushCallstack() {
  CRKLock depthLock(m_depthLock);
  return m_callDepth++;
}

int CTZLLogfile::PopCallstack() {
  CRKLock depthLock(m_depthLock);
  if (m_callDepth > 0) --m_callDepth;
  return m_callDepth;
}

CTZLogfileMethodTracker::CTZLogfileMethodTracker(CTZLLogfile* log, int level, const char16_t* method, int line,
                                                 const char16_t* file) {
  // A call that is not tracked leaves m_log unset; the destructor then does nothing, and pushes
  // and pops stay in balance.
  if (!log || !log->AllowMethodTracking(level)) return;
  m_log = log;
  m_level = level;
  // The texts are copied, as the caller's pointers need not last until the destructor uses them.
  // The log itself is only pointed to and must outlive the tracker.
  m_method = method ? method : u"";
  m_file = file ? file : u"";
  m_line = line;
  m_start = log->Clock().TickCount64();
  const int depth = log->PushCallstack();
  log->AddProc(true, depth, m_method.c_str(), level, 0, line, file);
}

CTZLogfileMethodTracker::~CTZLogfileMethodTracker() {
  if (!m_log) return;
  const DWORD elapsed = static_cast<DWORD>(m_log->Clock().TickCount64() - m_start);
  // Popped without asking AllowMethodTracking again, so a log level changed during the call cannot
  // leave the depth too high.
  const int depth = m_log->PopCallstack();
  m_log->AddProc(false, depth, m_method.c_str(), m_level, elapsed, m_line, m_file.c_str());
}
