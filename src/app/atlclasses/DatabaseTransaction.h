#pragma once
// CDatabaseTransaction: a script's own database transaction (coclass
// DatabaseTransaction, interface IDatabaseTransaction, creatable). The first
// Begin makes the transaction scope on the engine's connection under the
// label "SCRIPT" and line 0 with that Begin's AutoCommit; later calls reuse
// it, so the first flag counts. Begin, Commit and Rollback drive it.
//
// Always: the scope is touched only while the engine it was made on is the
// application's. Closing the database rolls back a transaction left open on
// the closing thread, and the connection's own scope check ends the scope
// with the database it began on: after that database was closed Commit and
// Rollback answer false and a new Begin starts on the database open then. A scope the script
// leaves open when it lets the object go ends as its flag says (rolled back
// without AutoCommit), logged, so that no write lock outlives the object.
//
// Used on the thread that began it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h) under
// "atlclasses/DatabaseTransaction". A transaction that cannot be begun,
// committed or rolled back is Result false with S_OK.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class CRKEngine5;
class CSQLiteTransaction;

class CDatabaseTransaction
    : public CRKComClass<CDatabaseTransaction, IDatabaseTransaction, CLSID_DatabaseTransaction> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/DatabaseTransaction";

  CDatabaseTransaction();
  ~CDatabaseTransaction() override;

  // IDatabaseTransaction
  HRESULT Begin(VARIANT_BOOL AutoCommit, VARIANT_BOOL* Result) override;
  HRESULT Commit(VARIANT_BOOL* Result) override;
  HRESULT Rollback(VARIANT_BOOL* Result) override;

 private:
  // Commit or Rollback of the scope: true without one, false when its
  // engine is no longer the application's.
  HRESULT End(VARIANT_BOOL* Result, bool commit, int line);
  // The scope's engine is the application's: only then may it be touched.
  bool OnItsEngine() const;
  // A scope left to an engine that is gone is let go untouched.
  void Abandon();

  std::unique_ptr<CSQLiteTransaction> m_transaction;
  CRKEngine5* m_engine = nullptr;  // the engine whose connection the scope is on
  bool m_autoCommit = false;       // the first Begin's flag
};
