// CFilterContainerWndDelegate: the filter chain on the worker thread (see
// FilterContainerWndDelegate.h).
#include "src/app/filterpanel/FilterContainerWndDelegate.h"

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Below normal: the chain must not slow the window that waits for it.
constexpr int kFilterDelegatePriority = -1;
// A held run waits at most this long for its release (a test's hang bound).
constexpr DWORD kFilterDelegateHoldLimitMs = 120000;
// Start's log entries name the container, whose run it is.
constexpr const char16_t* kFilterDelegateLogSource = u"FilterContainerWnd";

}  // namespace

// One thread serves every run of the container, with its connection: a
// run starts without a new thread or a new connection to open.
CFilterContainerWndDelegate::CFilterContainerWndDelegate(CRKEngine5* engine)
    : VXDelegate(u"CFilterContainerWndDelegate"), m_engine(engine) {
  SetKeepThread(true);
}

CFilterContainerWndDelegate::~CFilterContainerWndDelegate() {
  Cancel();
  m_releaseForTesting.SetEvent();
  KillAndWait(INFINITE);
  EndThread(INFINITE);
}

ULONG CFilterContainerWndDelegate::Start(const std::vector<const CRKQuery*>& sets, const CBitVector* originals,
                                         const CBitVector* scope, HWND window) {
  Cancel();
  KillAndWait(INFINITE);
  // The thread has left the last run's EndInvoke: the copies are free.
  WaitForRunEnd(INFINITE);
  try {
    std::vector<std::unique_ptr<CRKQuery>> copies;
    copies.reserve(sets.size());
    for (const CRKQuery* set : sets)
      if (set) copies.push_back(std::make_unique<CRKQuery>(*set, false));
    m_sets = std::move(copies);
    m_hasOriginals = originals != nullptr;
    m_originals = originals ? *originals : CBitVector();
    m_hasScope = scope != nullptr;
    m_scope = scope ? *scope : CBitVector();
    m_window = window;
    m_cancel = false;
    ULONG run = 0;
    {
      VXCriticalSectionLock lock(&m_lock);
      run = ++m_run;
      m_current = nullptr;
      m_done = 0;
      m_setCount = m_sets.size();
      m_resultValid = false;
      m_result.Clear();
    }
    m_releaseForTesting.ResetEvent();
    if (BeginInvoke(kFilterDelegatePriority, false)) return run;
    m_engine->LogFile()->AddError(u"The filter worker could not be started", __LINE__, kFilterDelegateLogSource);
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, kFilterDelegateLogSource);
  }
  return 0;
}

void CFilterContainerWndDelegate::Cancel() {
  m_cancel = true;
}

int CFilterContainerWndDelegate::GetProgress() {
  VXCriticalSectionLock lock(&m_lock);
  int own = 0;
  if (m_current) {
    const int held = m_heldPercentForTesting.load();
    own = m_heldForTesting.load() && held >= 0 ? held : m_current->RunProgress();
  }
  const int count = m_setCount > 0 ? static_cast<int>(m_setCount) : 1;
  return (m_done + own) / count;
}

bool CFilterContainerWndDelegate::TakeResult(ULONG run, CResultSet& result) {
  VXCriticalSectionLock lock(&m_lock);
  if (run == 0 || run != m_run || run != m_endedRun || !m_resultValid) return false;
  result = std::move(m_result);
  m_result.Clear();
  m_resultValid = false;
  return true;
}

ULONG CFilterContainerWndDelegate::LastRun() {
  VXCriticalSectionLock lock(&m_lock);
  return m_run;
}

DWORD CFilterContainerWndDelegate::Invoke() {
  {
    VXCriticalSectionLock lock(&m_lock);
    m_success = false;
    m_startTick = GetTickCount64();
  }
  CResultSet result;
  bool success = false;
  try {
    CRKSQLite::SPHData progress;
    progress.handler = &CFilterContainerWndDelegate::ProgressHandler;
    progress.userValue = reinterpret_cast<DWORD_PTR>(this);
    progress.steps = kProgressSteps;
    m_lastPeek = GetTickCount64();
    CRKSQLite::CProgressHandlerWrapper handler(&m_engine->DB(), progress);
    success = RunChain(result);
  } catch (...) {
    success = false;
  }
  Publish(success, std::move(result));
  return 0;
}

// The thread's connection stays for its next run (each statement of a run
// ends its read there, so the next run reads what was committed since) and
// goes with the thread; a database closed meanwhile has closed it already.
void CFilterContainerWndDelegate::OnThreadEnd() {
  if (m_engine) m_engine->DB().RemoveInstance(GetCurrentThreadId());
}

void CFilterContainerWndDelegate::EndInvoke() {
  VXDelegate::EndInvoke();
  WPARAM wParam = 0;
  LPARAM duration = 0;
  {
    VXCriticalSectionLock lock(&m_lock);
    wParam = MakeEndWParam(m_endedRun, m_success);
    duration = static_cast<LPARAM>(GetTickCount64() - m_startTick);
  }
  if (m_window)
    ::PostMessageW(m_window, OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndDelegateMsg), wParam,
                   duration);
  // The copies, with what their run left in them, go on this thread once the
  // window knows: not on the window's thread at the next start. Start waits
  // for the thread to leave this call before it touches them.
  m_sets.clear();
}

// The chain ends with a result only when its last set with an enabled
// filter ran without a failure or a cancel; a chain in which no set ran has
// none either.
bool CFilterContainerWndDelegate::RunChain(CResultSet& result) {
  CBitVector originals = m_originals;
  CBitVector scope = m_scope;
  bool success = false;
  for (size_t index = 0; index < m_sets.size(); ++index) {
    bool ended = false;
    if (RunOneSet(index, originals, scope, result, ended)) success = true;
    if (ended) return success && !m_cancel.load();
  }
  return success && !m_cancel.load();
}

// True when the set ran and succeeded; ended when the chain stops here.
bool CFilterContainerWndDelegate::RunOneSet(size_t index, CBitVector& originals, CBitVector& scope,
                                            CResultSet& result, bool& ended) {
  CRKQuery& set = *m_sets[index];
  bool success = false;
  if (set.HasEnabled()) {
    {
      VXCriticalSectionLock lock(&m_lock);
      m_current = &set;
    }
    WaitWhileHeld(index);
    success = set.Run(m_hasOriginals ? &originals : nullptr, m_hasScope ? &scope : nullptr);
    if (!success || m_cancel.load() || !LaterSetHasEnabled(index)) {
      if (success) result = std::move(set.Result());
      ended = true;
    } else {
      NarrowForNextSet(set.Result(), originals, scope);
    }
  } else {
    result.Clear();
  }
  VXCriticalSectionLock lock(&m_lock);
  m_done += 100;
  m_current = nullptr;
  return success;
}

// The next set works on the files this one matched, and compares only with
// the originals that found matches here.
void CFilterContainerWndDelegate::NarrowForNextSet(const CResultSet& matched, CBitVector& originals,
                                                   CBitVector& scope) {
  for (const auto& [key, entries] : matched.Entries())
    if (key != 0 && entries.empty()) originals.Clear(key);
  CBitVector matches;
  matched.GetMatches(matches);
  if (m_hasScope) {
    scope &= matches;
  } else {
    scope = std::move(matches);
    m_hasScope = true;
  }
}

bool CFilterContainerWndDelegate::LaterSetHasEnabled(size_t index) const {
  for (size_t later = index + 1; later < m_sets.size(); ++later)
    if (m_sets[later]->HasEnabled()) return true;
  return false;
}

void CFilterContainerWndDelegate::Publish(bool success, CResultSet&& result) {
  VXCriticalSectionLock lock(&m_lock);
  m_current = nullptr;
  m_success = success;
  m_resultValid = success;
  m_result = success ? std::move(result) : CResultSet();
  m_endedRun = m_run;
}

int CFilterContainerWndDelegate::ProgressHandler(DWORD_PTR self) {
  auto* worker = reinterpret_cast<CFilterContainerWndDelegate*>(self);
  const ULONGLONG now = GetTickCount64();
  if (now - worker->m_lastPeek > kQueuePeekIntervalMs) {
    worker->m_lastPeek = now;
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  return worker->m_cancel.load() ? 1 : 0;
}

void CFilterContainerWndDelegate::HoldBeforeSetForTesting(size_t index, int ownPercent) {
  m_holdIndexForTesting = index;
  m_heldPercentForTesting = ownPercent;
  m_holdForTesting = true;
}

void CFilterContainerWndDelegate::ReleaseForTesting() {
  m_releaseForTesting.SetEvent();
}

void CFilterContainerWndDelegate::WaitWhileHeld(size_t index) {
  if (!m_holdForTesting.load() || index != m_holdIndexForTesting) return;
  m_holdForTesting = false;
  m_heldForTesting = true;
  HANDLE waits[] = {m_releaseForTesting, KillEvent()};
  WaitForMultipleObjects(2, waits, FALSE, kFilterDelegateHoldLimitMs);
  m_heldForTesting = false;
}
