// CFPFVFileFormatDelegate: the file counts per format on the worker thread
// (see FPFVFileFormatDelegate.h).
#include "src/app/filterpanel/FPFVFileFormatDelegate.h"

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Below normal: the count must not slow the window that waits for it.
constexpr int kFileFormatDelegatePriority = -1;
constexpr const char16_t* kFileFormatDelegateSource = u"FPFVFileFormat";

}  // namespace

CFPFVFileFormatDelegate::CFPFVFileFormatDelegate(CRKEngine5* engine, HWND window)
    : VXDelegate(u"CFPFVFileFormatDelegate"), m_engine(engine), m_window(window) {}

// The thread uses this object's members, so it must have ended before they are destroyed.
CFPFVFileFormatDelegate::~CFPFVFileFormatDelegate() { Stop(); }

void CFPFVFileFormatDelegate::Stop() {
  // Set before the waits: the count and the progress handler watch this flag, and without it the
  // waits would last for the whole count.
  m_cancel = true;
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

ULONG CFPFVFileFormatDelegate::Start(const CBitVector& files) {
  Stop();
  try {
    // Needs no lock, since Stop has ended the thread that reads the set.
    m_files = files;
    m_cancel = false;
    {
      VXCriticalSectionLock lock(&m_lock);
      m_counts.clear();
      m_endedRun = 0;
    }
    // Raised before the thread starts, because Invoke reads its run number from here.
    const ULONG run = ++m_run;
    if (BeginInvoke(kFileFormatDelegatePriority, false)) return run;
    m_engine->LogFile()->AddError(u"The file format worker could not be started", __LINE__, kFileFormatDelegateSource);
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, kFileFormatDelegateSource);
  }
  return 0;
}

bool CFPFVFileFormatDelegate::TakeCounts(ULONG run, Counts& counts) {
  counts.clear();
  VXCriticalSectionLock lock(&m_lock);
  // After run 4 has started, a request for run 3 fails, and so does one for run 4 until its thread
  // has stored its counts.
  if (run == 0 || run != m_run.load() || m_endedRun != run) return false;
  counts = std::move(m_counts);
  m_counts.clear();
  // Marks the counts as taken, so a second call for this run fails.
  m_endedRun = 0;
  return true;
}

DWORD CFPFVFileFormatDelegate::Invoke() {
  Counts counts;
  const ULONG run = m_run.load();
  try {
    CRKSQLite::SPHData progress;
    progress.handler = &CFPFVFileFormatDelegate::ProgressHandler;
    progress.userValue = reinterpret_cast<DWORD_PTR>(this);
    progress.steps = kProgressSteps;
    // Lives inside the try block, so it is gone before this thread's connection is removed below.
    CRKSQLite::CProgressHandlerWrapper handler(&m_engine->DB(), progress);
    if (CRKQueryManager* manager = m_engine->QueryManager()) manager->GetFormatsForFiles(m_files, counts, &m_cancel);
  } catch (...) {
    // Drops partial counts; the run still ends normally and reports an empty map.
    counts.clear();
  }
  // The connection of this thread goes with the thread.
  m_engine->DB().RemoveInstance(GetCurrentThreadId());
  // A stopped run stores nothing, and m_endedRun stays 0.
  if (m_cancel.load()) return 0;
  VXCriticalSectionLock lock(&m_lock);
  m_counts = std::move(counts);
  m_endedRun = run;
  return 0;
}

void CFPFVFileFormatDelegate::EndInvoke() {
  VXDelegate::EndInvoke();
  // A stopped count tells nothing: its stopper has moved on.
  if (m_window && !m_cancel.load())
    ::PostMessageW(m_window, OrvidaRegisteredMessage(EOrvidaMessage::eCFPFVFileFormatDelegateMsg), 0,
                   static_cast<LPARAM>(m_run.load()));
}

int CFPFVFileFormatDelegate::ProgressHandler(DWORD_PTR self) {
  // A nonzero result makes SQLite interrupt the running statement.
  return reinterpret_cast<CFPFVFileFormatDelegate*>(self)->m_cancel.load() ? 1 : 0;
}
