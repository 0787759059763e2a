// CFPFVMDValuesDelegate: the values of one tag on the worker thread (see
// FPFVMDValuesDelegate.h).
#include "src/app/filterpanel/FPFVMDValuesDelegate.h"

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Below normal: the count must not slow the window that waits for it.
constexpr int kMDValuesDelegatePriority = -1;
constexpr const char16_t* kMDValuesDelegateSource = u"FPFVMDValues";
// A held statement waits at most this long (a test's hang bound).
constexpr DWORD kMDValuesDelegateHoldPaceMs = 5;
constexpr DWORD kMDValuesDelegateHoldLimitMs = 120000;

}  // namespace

CFPFVMDValuesDelegate::CFPFVMDValuesDelegate(CRKEngine5* engine, HWND window)
    : VXDelegate(u"CFPFVMDValuesDelegate"), m_engine(engine), m_window(window) {}

// The thread uses this object's lock, flags and result fields, so it has to end before they are
// destroyed.
CFPFVMDValuesDelegate::~CFPFVMDValuesDelegate() { Stop(); }

void CFPFVMDValuesDelegate::Stop() {
  // Set before the waits: the progress handler reads this flag, and without it the waits would
  // last until the running statement finished by itself.
  m_cancel = true;
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

ULONG CFPFVMDValuesDelegate::Start(UINT tag) {
  // Once this returns no earlier run is left, so the tag can be written without the lock and
  // clearing the cancel flag cannot revive an old run.
  Stop();
  try {
    m_tag = tag;
    m_cancel = false;
    {
      VXCriticalSectionLock lock(&m_lock);
      m_values.reset();
      m_success = false;
      m_tooMany = false;
      m_count = 0;
    }
    // Advanced before the thread begins, because EndInvoke reads it for the end message. The first
    // run is 1, which leaves 0 free to mean failure. A failed start still uses up a number, so
    // LastRun then differs from the 0 returned.
    const ULONG run = ++m_run;
    if (BeginInvoke(kMDValuesDelegatePriority, false)) return run;
    m_engine->LogFile()->AddError(u"The value worker could not be started", __LINE__, kMDValuesDelegateSource);
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, kMDValuesDelegateSource);
  }
  return 0;
}

std::shared_ptr<const CFPFVMDValuesDelegate::SGroupFiles> CFPFVMDValuesDelegate::Values() {
  VXCriticalSectionLock lock(&m_lock);
  // The caller's copy shares ownership, so its lists stay valid when a later Start resets the
  // member.
  return m_values;
}

bool CFPFVMDValuesDelegate::Succeeded() {
  VXCriticalSectionLock lock(&m_lock);
  return m_success;
}

UINT CFPFVMDValuesDelegate::CountFound() {
  VXCriticalSectionLock lock(&m_lock);
  return m_count;
}

DWORD CFPFVMDValuesDelegate::Invoke() {
  std::shared_ptr<const SGroupFiles> values;
  UINT count = 0;
  bool tooMany = false;
  bool success = false;
  try {
    CRKSQLite::SPHData progress;
    progress.handler = &CFPFVMDValuesDelegate::ProgressHandler;
    progress.userValue = reinterpret_cast<DWORD_PTR>(this);
    progress.steps = kProgressSteps;
    // Lives until the end of the try block, so it is gone before this thread's connection is
    // removed below.
    CRKSQLite::CProgressHandlerWrapper handler(&m_engine->DB(), progress);
    success = ReadValues(m_tag, values, count, tooMany);
  } catch (...) {
    success = false;
  }
  // The connection of this thread goes with the thread.
  m_engine->DB().RemoveInstance(GetCurrentThreadId());
  // Read once so that both flags below are judged by the same answer.
  const bool stopped = m_cancel.load();
  VXCriticalSectionLock lock(&m_lock);
  m_success = success && !stopped;
  m_tooMany = tooMany && !stopped;
  m_count = count;
  // With too many values the run still counts as succeeded, but Values gives null and only the
  // count is kept.
  if (m_success && !m_tooMany) m_values = std::move(values);
  return 0;
}

// One pass gives the values and their number: a tag of too many keeps none.
bool CFPFVMDValuesDelegate::ReadValues(UINT tag, std::shared_ptr<const SGroupFiles>& values, UINT& count,
                                       bool& tooMany) {
  CRKQueryManager* manager = m_engine->QueryManager();
  if (!manager || !manager->GetGroupFiles(tag, values, kGroupingOptions, nullptr, nullptr, kMaxValues)) return false;
  count = values->ValueCount;
  // The limit itself is allowed: 10000 values are kept, while 10001 are logged and flagged.
  if (count <= kMaxValues) return true;
  CString name;
  m_engine->Metabase().GetFormattedTagName(tag, VXMetabase::eFormatGroup, name);
  CString line;
  line.Format(u"Value filter limit exceeded for tag %s [%lu]: %lu values returned.", name.GetString(),
              static_cast<ULONG>(tag), static_cast<ULONG>(count));
  m_engine->LogFile()->AddWarning(line, 1, __LINE__, kMDValuesDelegateSource);
  tooMany = true;
  return true;
}

// The message carries the run shifted left by one with the flag in the lowest bit: run 3 with too
// many values gives 7, without gives 6.
void CFPFVMDValuesDelegate::EndInvoke() {
  VXDelegate::EndInvoke();
  bool tooMany = false;
  {
    VXCriticalSectionLock lock(&m_lock);
    tooMany = m_tooMany;
  }
  // A stopped run tells nothing: its stopper has moved on.
  if (m_window && !m_cancel.load())
    ::PostMessageW(m_window, OrvidaRegisteredMessage(EOrvidaMessage::eCFPFVMDValuesDelegateMsg), 0,
                   MakeEndLParam(m_run.load(), tooMany));
}

int CFPFVMDValuesDelegate::ProgressHandler(DWORD_PTR self) {
  auto* worker = reinterpret_cast<CFPFVMDValuesDelegate*>(self);
  // The exchange clears the request as it reads it, so one request holds a single callback.
  if (worker->m_holdForTesting.exchange(false)) {
    worker->m_heldForTesting = true;
    const ULONGLONG until = GetTickCount64() + kMDValuesDelegateHoldLimitMs;
    while (!worker->m_cancel.load() && GetTickCount64() < until)
      // Only paces the wait for the stop.
      Sleep(kMDValuesDelegateHoldPaceMs);
    worker->m_heldForTesting = false;
  }
  // A nonzero result makes SQLite interrupt the statement. A hold that ran out its 120000 ms
  // without a stop returns 0, and the statement goes on.
  return worker->m_cancel.load() ? 1 : 0;
}
