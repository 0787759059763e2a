// CDatabaseTransaction (DatabaseTransaction.h): the script's transaction
// scope, begun, ended and, when the script let it open, ended at release.
#include "src/app/atlclasses/DatabaseTransaction.h"

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"

CDatabaseTransaction::CDatabaseTransaction() = default;

CDatabaseTransaction::~CDatabaseTransaction() {
  if (!m_transaction) return;
  if (!OnItsEngine()) {
    Abandon();
    return;
  }
  try {
    if (!m_transaction->IsOpen()) return;
    // The script dropped the object in the middle of its transaction: the
    // flag decides, and the log says which way it went.
    const bool ended = m_autoCommit ? m_transaction->Commit() : m_transaction->Rollback();
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
      CString text;
      text.Format(u"DatabaseTransaction released with its transaction open: %s%s",
                  m_autoCommit ? u"committed" : u"rolled back", ended ? u"" : u" (failed)");
      log->AddWarning(text, 1, __LINE__, kSource);
    }
  } catch (...) {
    RKLogMemberException(__LINE__, kSource);
  }
}

bool CDatabaseTransaction::OnItsEngine() const { return m_engine != nullptr && RKGetEngine() == m_engine; }

void CDatabaseTransaction::Abandon() {
  // The engine it was made on may be gone with its connection: ending or
  // even destroying the scope would reach into it.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddWarning(u"DatabaseTransaction left on an engine that is no longer the program's", 1, __LINE__, kSource);
  (void)m_transaction.release();
  m_engine = nullptr;
}

HRESULT CDatabaseTransaction::Begin(VARIANT_BOOL AutoCommit, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDatabaseTransaction::Begin", __LINE__, kSource);
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    if (engine == nullptr) return S_OK;
    if (m_transaction && !OnItsEngine()) Abandon();
    if (!m_transaction) {
      m_autoCommit = AutoCommit != 0;
      m_transaction = std::make_unique<CSQLiteTransaction>(&engine->DB(), m_autoCommit, u"SCRIPT", 0);
      m_engine = engine;
    }
    if (m_transaction->BeginTrans(false, false)) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CDatabaseTransaction::Commit(VARIANT_BOOL* Result) { return End(Result, true, __LINE__); }

HRESULT CDatabaseTransaction::Rollback(VARIANT_BOOL* Result) { return End(Result, false, __LINE__); }

HRESULT CDatabaseTransaction::End(VARIANT_BOOL* Result, bool commit, int line) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    if (!m_transaction) {
      *Result = VARIANT_TRUE;
      return S_OK;
    }
    // The scope's own check answers false once the database it began on was
    // closed, without touching what was closed.
    const bool ended = OnItsEngine() && (commit ? m_transaction->Commit() : m_transaction->Rollback());
    *Result = ended ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}
