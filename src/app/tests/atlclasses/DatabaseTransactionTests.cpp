// A script's transaction on the real database file (DatabaseCatalogue.h),
// rows written through the engine's connection and read back by the sqlite3
// program: rolled back and committed; Commit and Rollback with nothing
// begun; the first Begin's flag kept; an object dropped with its
// transaction open (no lock left, the log says how it ended); a transaction
// whose database was closed and another opened (nothing touched, a new Begin
// on the new one); the pointer checks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "src/app/atlclasses/DatabaseTransaction.h"
#include "src/app/tests/atlclasses/DatabaseCatalogue.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "testsupport/ToolOutput.h"

namespace {

class ScriptTransaction : public databasetest::Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Engine().DB().Execute(u"CREATE TABLE script_rows (n INTEGER)"), 0);
  }

  static _com_ptr_t<IDatabaseTransaction> NewTransaction() {
    _com_ptr_t<IDatabaseTransaction> transaction;
    transaction.Attach(RKNewScriptObject<CDatabaseTransaction>());
    return transaction;
  }
  static bool Call(HRESULT (IDatabaseTransaction::*member)(VARIANT_BOOL*), IDatabaseTransaction* transaction) {
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ((transaction->*member)(&result), S_OK);
    return result == VARIANT_TRUE;
  }
  static bool Begin(IDatabaseTransaction* transaction, VARIANT_BOOL autoCommit) {
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(transaction->Begin(autoCommit, &result), S_OK);
    return result == VARIANT_TRUE;
  }
  void WriteRows(int count) {
    for (int n = 1; n <= count; ++n) {
      CString sql;
      sql.Format(u"INSERT INTO script_rows (n) VALUES (%d)", n);
      ASSERT_EQ(Engine().DB().Execute(sql), 0);
    }
  }
  // What the sqlite3 program reads through its own connection.
  std::string Rows(const std::u16string& database = u"first") const {
    return testsupport::ToolOutput({"sqlite3", PosixPath(database), "SELECT count(*) FROM script_rows"});
  }
};

TEST_F(ScriptTransaction, RollbackUndoesTheRowsAndCommitKeepsThem) {
  struct Case {
    const char* what;
    HRESULT (IDatabaseTransaction::*end)(VARIANT_BOOL*);
    std::string rows;
  };
  const Case cases[] = {{"rolled back", &IDatabaseTransaction::Rollback, "0\n"},
                        {"committed", &IDatabaseTransaction::Commit, "3\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IDatabaseTransaction> transaction = NewTransaction();
    ASSERT_TRUE(Begin(transaction, VARIANT_FALSE));
    WriteRows(3);
    EXPECT_TRUE(Call(c.end, transaction));
    EXPECT_EQ(Rows(), c.rows);
    // Ended once: a second end finds nothing open.
    EXPECT_FALSE(Call(c.end, transaction));
  }
  EXPECT_NE(AppLog().find("CDatabaseTransaction::Begin"), std::string::npos) << "the method is tracked";
}

TEST_F(ScriptTransaction, NothingBegunCommitsAndRollsBackTrue) {
  for (auto end : {&IDatabaseTransaction::Commit, &IDatabaseTransaction::Rollback})
    EXPECT_TRUE(Call(end, NewTransaction()));
}

TEST_F(ScriptTransaction, ALaterBeginKeepsTheFirstFlag) {
  _com_ptr_t<IDatabaseTransaction> transaction = NewTransaction();
  ASSERT_TRUE(Begin(transaction, VARIANT_TRUE));
  ASSERT_TRUE(Call(&IDatabaseTransaction::Commit, transaction));
  ASSERT_TRUE(Begin(transaction, VARIANT_FALSE));
  WriteRows(2);
  // Dropped open, it ends as the first Begin said: committed.
  transaction = nullptr;
  EXPECT_EQ(Rows(), "2\n");
  EXPECT_NE(AppLog().find("released with its transaction open: committed"), std::string::npos) << AppLog();
}

TEST_F(ScriptTransaction, ADroppedTransactionIsRolledBackAndLeavesNoLock) {
  _com_ptr_t<IDatabaseTransaction> transaction = NewTransaction();
  ASSERT_TRUE(Begin(transaction, VARIANT_FALSE));
  WriteRows(4);
  transaction = nullptr;
  // Another connection writes at once: no busy wait allowed.
  CRKSQLite other;
  ASSERT_EQ(other.Open(Path(u"first"), 1, false, true, true, 0), 0);
  EXPECT_EQ(other.Execute(u"INSERT INTO script_rows (n) VALUES (100)", false, nullptr, 1), 0);
  other.Close();
  EXPECT_EQ(Rows(), "1\n");
  EXPECT_NE(AppLog().find("released with its transaction open: rolled back"), std::string::npos) << AppLog();
}

TEST_F(ScriptTransaction, ATransactionEndsWithTheDatabaseItBeganOn) {
  _com_ptr_t<IDatabaseTransaction> transaction = NewTransaction();
  ASSERT_TRUE(Begin(transaction, VARIANT_FALSE));
  WriteRows(2);
  // The close does not wait for the lock the script's transaction holds.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Open(u"second", false), 10001u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(Engine().DB().Execute(u"CREATE TABLE script_rows (n INTEGER)"), 0);
  // Nothing of the closed database is touched: both ends find nothing open.
  EXPECT_FALSE(Call(&IDatabaseTransaction::Commit, transaction));
  EXPECT_FALSE(Call(&IDatabaseTransaction::Rollback, transaction));
  EXPECT_EQ(Rows(u"first"), "0\n");
  // A new Begin starts on the database open now.
  ASSERT_TRUE(Begin(transaction, VARIANT_FALSE));
  WriteRows(5);
  EXPECT_TRUE(Call(&IDatabaseTransaction::Commit, transaction));
  EXPECT_EQ(Rows(u"second"), "5\n");
  EXPECT_EQ(Rows(u"first"), "0\n");
}

TEST_F(ScriptTransaction, ResultPointersAreChecked) {
  _com_ptr_t<IDatabaseTransaction> transaction = NewTransaction();
  IDatabaseTransaction* t = transaction;
  filescripttest::ExpectPointersRefused(
      {{"Begin", [&](void* p) { return t->Begin(VARIANT_FALSE, static_cast<VARIANT_BOOL*>(p)); }},
       {"Commit", [&](void* p) { return t->Commit(static_cast<VARIANT_BOOL*>(p)); }},
       {"Rollback", [&](void* p) { return t->Rollback(static_cast<VARIANT_BOOL*>(p)); }}},
      IID_IDatabaseTransaction);
}

}  // namespace
