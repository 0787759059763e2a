// CFileWndFindDelegate and CMDQuery: the file window's background find over
// the metadata search of the query manager (see FileWndFindDelegate.h).
#include "src/app/filewnd/FileWndFindDelegate.h"

#include <vector>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// Below normal: the find must not slow the window that shows its result.
constexpr int kFileWndFindPriority = -1;
// A held search waits at most this long for its stop (a test's hang bound).
constexpr DWORD kFileWndFindHoldLimitMs = 120000;

}  // namespace

CFileWndFindDelegate::CFileWndFindDelegate() : VXDelegate(u"CFileWndFindDelegate") {}

CFileWndFindDelegate::~CFileWndFindDelegate() {
  // The worker runs this class's Invoke and uses its members, so it has to end here, before they
  // are destroyed.
  Stop();
  WaitForThreadEnd(INFINITE);
}

bool CFileWndFindDelegate::Start(CRKEngine5* engine, const CString& text, const CBitVector* scope, HWND window,
                                 DWORD options, CRKQueryBase::ESearchOp op) {
  // Comes before the lock and before the fields are set: Stop waits for the old worker, which
  // needs the lock to finish, and it leaves the stop flag true, which is reset below.
  Stop();
  VXCriticalSectionLock lock(&m_lock);
  m_op = op;
  m_options = options;
  m_stopRequested = false;
  // Set before the worker starts, so that IsRunning is already true when Start returns; a failed
  // start takes it back. A new worker waits for the lock in RunSearch until Start has set
  // everything.
  m_running = true;
  m_text = text;
  m_hasScope = scope != nullptr;
  m_scope.Clear();
  if (scope) m_scope = *scope;
  m_window = window;
  m_engine = engine;
  if (BeginInvoke(kFileWndFindPriority, false)) return true;
  m_running = false;
  return false;
}

void CFileWndFindDelegate::Stop() {
  {
    VXCriticalSectionLock lock(&m_lock);
    m_resultValid = false;
    m_stopRequested = true;
  }
  // Without the lock: the worker takes it to publish its outcome.
  KillAndWait(INFINITE);
  VXCriticalSectionLock lock(&m_lock);
  // Clears only the search text; the text that belongs to the last result is kept in its own
  // member.
  m_text.Empty();
}

void CFileWndFindDelegate::ResetResult() {
  VXCriticalSectionLock lock(&m_lock);
  m_resultValid = false;
}

bool CFileWndFindDelegate::IsRunning() {
  VXCriticalSectionLock lock(&m_lock);
  return m_running;
}

bool CFileWndFindDelegate::IsResultValid() {
  VXCriticalSectionLock lock(&m_lock);
  return m_resultValid;
}

CBitVector CFileWndFindDelegate::Result() {
  VXCriticalSectionLock lock(&m_lock);
  // The copy is made while the lock is still held, so the worker cannot replace the bits halfway
  // through.
  return m_result;
}

CString CFileWndFindDelegate::ResultText() {
  VXCriticalSectionLock lock(&m_lock);
  return m_resultText;
}

bool CFileWndFindDelegate::HasScope() {
  VXCriticalSectionLock lock(&m_lock);
  return m_hasScope;
}

DWORD CFileWndFindDelegate::Invoke() {
  // The search fills locals, so the lock is not held while it runs and a failed search leaves the
  // previous result and its text in place.
  CBitVector found;
  CString text;
  const bool outcome = RunSearch(found, text);
  VXCriticalSectionLock lock(&m_lock);
  // Cleared before the message is posted, so a window that handles this search's message no longer
  // finds it running. Posting does not wait for the receiver, so doing it under the lock cannot
  // block on the window's thread.
  m_running = false;
  m_resultValid = outcome;
  if (outcome) {
    m_result = std::move(found);
    m_resultText = text;
  }
  ::PostMessageW(m_window, OrvidaRegisteredMessage(EOrvidaMessage::eCFileWndFindDelegateMsg), 0, outcome ? 1 : 0);
  return 0;
}

// A stop that came while the search ran makes its answer worthless.
bool CFileWndFindDelegate::RunSearch(CBitVector& found, CString& text) {
  CRKEngine5* engine = nullptr;
  {
    VXCriticalSectionLock lock(&m_lock);
    m_resultValid = false;
    m_progressSteps = kSearchProgressSteps;
    text = m_text;
    engine = m_engine;
  }
  try {
    CRKSQLite::SPHData progress;
    progress.handler = &CFileWndFindDelegate::ProgressCallback;
    progress.userValue = reinterpret_cast<DWORD_PTR>(this);
    progress.steps = m_progressSteps;
    // A named object, so that it lives until the search below has returned.
    CRKSQLite::CProgressHandlerWrapper handler(&engine->DB(), progress);
    const bool searched = CMDQuery(engine, this).Run(text, found);
    return searched && !m_stopRequested;
  } catch (...) {
    return false;
  }
}

int CFileWndFindDelegate::ProgressCallback(DWORD_PTR self) {
  auto* delegate = reinterpret_cast<CFileWndFindDelegate*>(self);
  if (delegate->m_holdForTesting.exchange(false)) {
    delegate->m_heldForTesting = true;
    WaitForSingleObject(delegate->KillEvent(), kFileWndFindHoldLimitMs);
    delegate->m_heldForTesting = false;
  }
  // SQLite aborts the running statement when its progress handler returns a nonzero value.
  return delegate->m_stopRequested ? 1 : 0;
}

bool CMDQuery::Run(const CString& text, CBitVector& result) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CMDQuery::Run", __LINE__, u"VXFileWndFind");
  std::vector<UINT> fileNameTag;
  if (m_owner->m_options & CFileWndFindDelegate::kOptionFileNamesOnly)
    fileNameTag.push_back(m_engine->Metabase().GetTagOid(mbslot::kFileName));
  // The flag tells "no scope" from an empty one: an empty bit set is still passed on as a scope.
  // The owner's fields are read without the lock because Start changes them only after the
  // previous worker has ended.
  const CBitVector* scope = m_owner->m_hasScope ? &m_owner->m_scope : nullptr;
  return m_engine->QueryManager()->SearchMetabase(text, m_owner->m_op, result, nullptr,
                                                  fileNameTag.empty() ? nullptr : &fileNameTag, scope, nullptr,
                                                  m_owner->m_options);
}
