#include "base/VXDbgDumper.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "win32/Sync.h"

namespace {

// One set of settings, made complete before it is published, so that a
// failure on another thread sees either the old set or the new one.
struct DumperSettings {
  std::u16string dumpFileName;
  bool hasHelper = false;
  std::u16string helperProgram;
  plat::CrashFilePath file;
  plat::CrashProgram program;
};

std::atomic<const DumperSettings*> g_settings{nullptr};
MINIDUMP_TYPE g_dumpType = MiniDumpNormal;

// Replaced sets stay alive: a filter running on another thread may still
// read one. Reachable from here, never freed.
std::mutex g_settingsLock;
std::vector<DumperSettings*>* g_allSettings = new std::vector<DumperSettings*>();

}  // namespace

VXDbgDumper::VXDbgDumper(LPCWSTR szDumpFileName, MINIDUMP_TYPE dumpType, LPCWSTR szHelperProgram) {
  auto* settings = new DumperSettings;
  if (szDumpFileName) settings->dumpFileName = szDumpFileName;
  if (szHelperProgram) {
    settings->hasHelper = true;
    settings->helperProgram = szHelperProgram;
  }
  // Mapped now: at crash time there is no room for path lookups.
  if (!settings->dumpFileName.empty()) plat::PrepareCrashFilePath(settings->dumpFileName, settings->file);
  if (settings->hasHelper && !settings->helperProgram.empty())
    plat::PrepareCrashProgram(settings->helperProgram, settings->program);
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_allSettings->push_back(settings);
    g_dumpType = dumpType;
    g_settings.store(settings);
  }
  SetUnhandledExceptionFilter(&VXDbgDumper::ExFilter);
}

VXDbgDumper::~VXDbgDumper() = default;

LPCWSTR VXDbgDumper::DumpFileName() const {
  const DumperSettings* settings = g_settings.load();
  return settings ? settings->dumpFileName.c_str() : u"";
}

MINIDUMP_TYPE& VXDbgDumper::DumpType() { return g_dumpType; }

LONG WINAPI VXDbgDumper::ExFilter(EXCEPTION_POINTERS* pExceptionInfo) {
  // No question is put to the user first: no dialog can be shown from
  // inside a signal handler. The crash-report helper is where the user
  // decides what becomes of the dump.
  const DumperSettings* settings = g_settings.load();
  if (!settings) return EXCEPTION_CONTINUE_SEARCH;
  const int fd = plat::CreateCrashFile(settings->file);
  if (fd < 0) return EXCEPTION_CONTINUE_SEARCH;
  MINIDUMP_EXCEPTION_INFORMATION info;
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = pExceptionInfo;
  info.ClientPointers = FALSE;
  const bool written = plat::WriteCrashDump(fd, g_dumpType, info);
  plat::CloseCrashFile(fd);
  // A failed dump still hands over to the helper: the file exists.
  if (settings->program.valid) plat::StartCrashProgram(settings->program);
  return written ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}
