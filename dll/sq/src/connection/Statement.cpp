// Statements, the thread handles' named statements and their holder.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "connection/Instance.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"

using plat::sq::Primary;

namespace {
// With 256, the steps 1, 257, 513 and so on of one run refresh the last-use time.
constexpr UINT kTouchStride = 256;  // steps of one run between two readings of the clock
}  // namespace

// ---- SInstanceData

CRKSQLite::SInstanceData::SInstanceData(std::unique_ptr<State> state) : m_state(std::move(state)) {}

// The named statements go first because each one's Finalize still reaches into m_state to leave
// the live set. Finalize also takes the connection's lock, which is not recursive, so this must
// not run on a thread that already holds it.
CRKSQLite::SInstanceData::~SInstanceData() {
  m_named.clear();  // finalizes the registered statements first
  if (m_state) {
    // These kept statements are raw handles outside the live set, so nothing but this code
    // finalizes them here. They must go before the close, or the handle would linger.
    for (auto& level : m_state->scopeStatements)
      for (sqlite3_stmt*& stmt : level)
        if (stmt) sqlite3_finalize(std::exchange(stmt, nullptr));
    for (sqlite3_stmt*& stmt : m_state->outerStatements)
      if (stmt) sqlite3_finalize(std::exchange(stmt, nullptr));
  }
  if (m_state && m_state->db) {
    // Statements a caller still holds were finalized by Close or block RemoveInstance;
    // close_v2 defers the close should one remain.
    sqlite3_close_v2(m_state->db);
    m_state->db = nullptr;
  }
}

// A null name means the empty name. An entry whose statement has been finalized counts as absent.
// The map itself holds one reference, so with hold set a use count of 2 means that somebody has
// the statement, and the caller gets null.
std::shared_ptr<CRKSQLite::CStatement> CRKSQLite::SInstanceData::GetPreparedStatement(LPCWSTR name, bool hold) {
  auto found = m_named.find(std::u16string_view(name ? name : u""));
  if (found == m_named.end() || !found->second->IsPrepared()) return nullptr;
  // Lent to one caller at a time: a nested caller prepares its own.
  if (hold && found->second.use_count() > 1) return nullptr;
  return found->second;
}

// Takes only a prepared statement. Replacing an entry drops just the map's reference, so a caller
// still holding the old statement keeps it.
bool CRKSQLite::SInstanceData::SetPreparedStatement(LPCWSTR name, std::shared_ptr<CStatement> statement) {
  if (!statement || !statement->IsPrepared()) return false;
  m_named[name ? name : u""] = std::move(statement);
  return true;
}

// A name that already has a prepared statement keeps it, and sql is then not looked at. One name
// must therefore stand for one text: a second call with other SQL returns true but leaves the
// first statement in place.
bool CRKSQLite::SInstanceData::CreatePreparedStatement(CRKSQLite* connection, LPCWSTR name, LPCWSTR sql) {
  auto found = m_named.find(std::u16string_view(name ? name : u""));
  if (found != m_named.end() && found->second->IsPrepared()) return true;
  auto statement = std::make_shared<CStatement>(connection);
  if (statement->Prepare(sql) != SQLITE_OK) return false;
  return SetPreparedStatement(name, std::move(statement));
}

// Counts the scopes of this handle and does not ask SQLite, so it stays true after the database
// has ended the transaction, until the outermost scope is ended.
bool CRKSQLite::SInstanceData::IsInTransaction() const { return m_state->depth > 0; }

// Looks at the counter shared by the whole connection, so outermost transactions of other threads'
// handles count too, read ones included. The relaxed load gives a momentary answer that orders
// nothing else.
bool CRKSQLite::SInstanceData::IsWorkInProgress() const {
  return m_state->owner && m_state->owner->m_shared->openTransactions.load(std::memory_order_relaxed) > 0;
}

DWORD CRKSQLite::SInstanceData::ThreadId() const { return m_state->threadId; }

// ---- CStatement

CRKSQLite::CStatement::CStatement(CRKSQLite* connection) : m_connection(connection) {}

CRKSQLite::CStatement::~CStatement() { Finalize(); }

// Replaces whatever the object held before. The statement belongs to the calling thread's handle,
// and without one the result is SQLITE_MISUSE. A text holding only blanks or comments compiles to
// no statement and is reported as SQLITE_MISUSE too.
int CRKSQLite::CStatement::Prepare(LPCWSTR sql) {
  Finalize();
  SInstanceData* instance = m_connection ? m_connection->GetInstance() : nullptr;
  if (!instance) return m_last = SQLITE_MISUSE;
  sqlite3* db = instance->m_state->db;
  sqlite3_stmt* stmt = nullptr;
  int rc = Primary(sqlite3_prepare16_v2(db, sql ? sql : u"", -1, &stmt, nullptr));
  if (rc == SQLITE_OK && !stmt) rc = SQLITE_MISUSE;  // no statement in the text
  if (rc != SQLITE_OK) {
    m_connection->NoteResult(rc);
    m_connection->Log(CString(static_cast<const char16_t*>(sqlite3_errmsg16(db))));
    return m_last = rc;
  }
  // Taken only now because Finalize above locks the same mutex, which cannot be taken twice. It
  // guards the live set, where the statement must be listed as long as m_instance is set.
  std::lock_guard<std::mutex> hold(m_connection->m_shared->lock);
  m_instance = instance;
  m_stmt = stmt;
  instance->m_state->live.insert(this);
  return m_last = SQLITE_OK;
}

// Can be called repeatedly: the pointers are cleared, so a second call finds nothing to finalize
// or to erase. The bindings are lost with the statement, and SQL must be prepared again before
// further use.
void CRKSQLite::CStatement::Finalize() {
  if (!m_connection) return;
  std::lock_guard<std::mutex> hold(m_connection->m_shared->lock);
  if (m_stmt) sqlite3_finalize(m_stmt);
  if (m_instance) m_instance->m_state->live.erase(this);
  m_stmt = nullptr;
  m_instance = nullptr;
  m_row = false;
}

// Unlike Finalize, this takes no lock and leaves the entry in the live set, so the caller has to
// see to both. With m_instance cleared, a later Finalize will not touch the instance's state.
void CRKSQLite::CStatement::Forget() {
  if (m_stmt) sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
  m_instance = nullptr;
  m_row = false;
}

// SQLite refuses binds after a step until the statement is reset: a new
// binding starts the statement's next run.
bool CRKSQLite::CStatement::ReadyToBind() {
  if (!m_stmt) return false;
  if (m_stepped) {
    sqlite3_reset(m_stmt);
    m_stepped = false;
    m_row = false;
  }
  return true;
}

// Parameters count from 1. An index the statement does not have is passed over as success, here
// and in the other binds: binding index 3 of a statement with two parameters returns SQLITE_OK and
// changes nothing.
int CRKSQLite::CStatement::BindInt(int index, __int64 value) {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  int rc = Primary(sqlite3_bind_int64(m_stmt, index, value));
  return rc == SQLITE_RANGE ? SQLITE_OK : rc;
}

int CRKSQLite::CStatement::BindDouble(int index, double value) {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  int rc = Primary(sqlite3_bind_double(m_stmt, index, value));
  return rc == SQLITE_RANGE ? SQLITE_OK : rc;
}

// A null pointer binds NULL, while an empty string binds an empty text. The length -1 makes SQLite
// read up to the terminator, and SQLITE_TRANSIENT makes it copy the text before returning.
int CRKSQLite::CStatement::BindString(int index, LPCWSTR text) {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  int rc = Primary(text ? sqlite3_bind_text16(m_stmt, index, text, -1, SQLITE_TRANSIENT)
                        : sqlite3_bind_null(m_stmt, index));
  return rc == SQLITE_RANGE ? SQLITE_OK : rc;
}

int CRKSQLite::CStatement::BindNull(int index) {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  int rc = Primary(sqlite3_bind_null(m_stmt, index));
  return rc == SQLITE_RANGE ? SQLITE_OK : rc;
}

// A null pointer becomes NULL, but an existing blob of size 0 stays a blob of no bytes, a
// difference GetBlob reports on reading.
int CRKSQLite::CStatement::BindBlob(int index, const VXBlob* blob) {
  if (!blob) return BindNull(index);
  return BindData(index, blob->Buffer(), static_cast<int>(blob->Size()), true);
}

// sqlite3_bind_blob given a null pointer would bind NULL, so empty data goes in as a zeroblob of
// length 0.
int CRKSQLite::CStatement::BindData(int index, const void* data, int bytes, bool /*copy*/) {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  // Always a copy: the caller's buffer may be gone before the statement runs.
  int rc = data && bytes > 0 ? sqlite3_bind_blob(m_stmt, index, data, bytes, SQLITE_TRANSIENT)
                             : sqlite3_bind_zeroblob(m_stmt, index, 0);
  rc = Primary(rc);
  return rc == SQLITE_RANGE ? SQLITE_OK : rc;
}

// Sets the parameters to NULL. A reset alone keeps the bound values for the next run.
int CRKSQLite::CStatement::ClearBindings() {
  if (!ReadyToBind()) return SQLITE_MISUSE;
  return Primary(sqlite3_clear_bindings(m_stmt));
}

// Runs one step for Execute and Step. The check for a living transaction is made only when no row
// is current, so a walk already under way is not refused between its rows.
int CRKSQLite::CStatement::StepOnce(bool quiet, CString* errorText) {
  if (!m_stmt || !m_instance) return m_last = SQLITE_MISUSE;
  SInstanceData::State& state = *m_instance->m_state;
  if (!m_row && !plat::sq::TransactionAlive(state)) {
    // SQLite ended the transaction: running now would write in autocommit.
    if (errorText) *errorText = u"the transaction was ended by the database";
    if (!quiet) m_connection->Log(u"Statement refused: the transaction was ended by the database.");
    return m_last = SQLITE_ABORT;
  }
  // The first step of a run sets the connection's last-use time, and then
  // every so many steps: reading the clock for each row of a long walk
  // costs more than the row.
  if (!m_stepped || ++m_untouched >= kTouchStride) {
    m_connection->Touch();
    m_untouched = 0;
  }
  int rc = Primary(sqlite3_step(m_stmt));
  m_stepped = true;
  m_row = rc == SQLITE_ROW;
  // A failing step is reset here, which frees the statement for another run. The message is copied
  // beforehand because SQLite may overwrite its own text in later calls.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    m_connection->NoteResult(rc);
    CString message(static_cast<const char16_t*>(sqlite3_errmsg16(state.db)));
    if (errorText) *errorText = message;
    if (!quiet) m_connection->Log(message);
    // Some errors make SQLite roll back the whole transaction by itself. Autocommit being on again
    // while scopes are still open shows this, and the mark keeps later statements from writing
    // outside a transaction.
    if (state.depth > 0 && sqlite3_get_autocommit(state.db)) state.dead = true;
    sqlite3_reset(m_stmt);
  }
  return m_last = rc;
}

// Starts the statement from the beginning with its bindings kept. SQLITE_DONE becomes SQLITE_OK,
// while SQLITE_ROW is returned as it is, with the first row ready to read. A nonzero busyMs
// replaces the busy limit for this first step only; later steps wait by the old one.
int CRKSQLite::CStatement::Execute(bool quiet, CString* errorText, DWORD busyMs) {
  if (!m_stmt || !m_instance) return m_last = SQLITE_MISUSE;
  sqlite3_reset(m_stmt);
  m_row = false;
  m_stepped = false;
  SInstanceData::State& state = *m_instance->m_state;
  DWORD saved = state.busyLimitMs;
  if (busyMs) state.busyLimitMs = busyMs;
  auto restore = plat::MakeScopeExit([&] { state.busyLimitMs = saved; });
  int rc = StepOnce(quiet, errorText);
  return m_last = rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CRKSQLite::CStatement::Step(bool quiet) { return StepOnce(quiet, nullptr); }

// Appends to ids without clearing it. Success is SQLITE_DONE, also when there were no rows, which
// Execute reports as SQLITE_OK. After an error, the ids read so far remain in the list.
int CRKSQLite::CStatement::ExecuteAndFetch(std::vector<unsigned int>& ids, int column, bool quiet) {
  int rc = Execute(quiet);
  if (rc == SQLITE_OK) return m_last = SQLITE_DONE;
  while (rc == SQLITE_ROW) {
    // Execute has already fetched the first row, so each row is read before the next step. Values
    // are cut to 32 bits: 4294967297 arrives as 1.
    ids.push_back(static_cast<unsigned int>(sqlite3_column_int64(m_stmt, column)));
    rc = Step(quiet);
  }
  return rc;
}

// Has the same loop and results as the list form above, with the bits set before an error staying
// set.
int CRKSQLite::CStatement::ExecuteAndFetch(CBitVector& ids, int column, bool quiet) {
  int rc = Execute(quiet);
  if (rc == SQLITE_OK) return m_last = SQLITE_DONE;
  while (rc == SQLITE_ROW) {
    ids.Set(static_cast<UINT>(sqlite3_column_int64(m_stmt, column)), 32);
    rc = Step(quiet);
  }
  return rc;
}

// m_row is true only from a step that gave a row until the next step or reset. The getters that
// ask here therefore give their default before the first row, after the last one and for a column
// out of range.
bool CRKSQLite::CStatement::CheckRow(int column) const {
  return m_stmt && m_row && column >= 0 && column < sqlite3_column_count(m_stmt);
}

// 0 may be a stored zero, a NULL or no row at all; IsNull separates the first from the other two.
__int64 CRKSQLite::CStatement::GetInt(int column) {
  return CheckRow(column) ? sqlite3_column_int64(m_stmt, column) : 0;
}

double CRKSQLite::CStatement::GetDouble(int column) {
  return CheckRow(column) ? sqlite3_column_double(m_stmt, column) : 0.0;
}

CString CRKSQLite::CStatement::GetString(int column) {
  if (!CheckRow(column)) return CString();
  // Most stored texts are ASCII: read as the UTF-8 the file holds and
  // widened here, SQLite makes no converted copy of them on the heap. Other
  // texts, and values not stored as text (a blob's bytes read as UTF-16),
  // are read in UTF-16 as SQLite converts them.
  if (sqlite3_column_type(m_stmt, column) == SQLITE_TEXT) {
    const auto* utf8 = sqlite3_column_text(m_stmt, column);
    const int length = sqlite3_column_bytes(m_stmt, column);
    if (utf8 && length >= 0 && std::all_of(utf8, utf8 + length, [](unsigned char c) { return c < 0x80; })) {
      std::u16string wide(static_cast<size_t>(length), u'\0');
      std::copy(utf8, utf8 + length, wide.begin());
      return CString(std::move(wide));
    }
  }
  const void* text = sqlite3_column_text16(m_stmt, column);
  if (!text) return CString();
  // Asked after the text, since that call makes the UTF-16 form whose size is wanted. The size is
  // in bytes: 6 bytes are 3 code units.
  int bytes = sqlite3_column_bytes16(m_stmt, column);
  return CString(std::u16string_view(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2));
}

// The view points into SQLite's memory. It ends with the next step, reset or finalize, and may
// also end when the same column is read in another form, for instance by GetString or
// GetTextBytes.
std::u16string_view CRKSQLite::CStatement::GetStringView(int column) {
  if (!CheckRow(column)) return {};
  const void* text = sqlite3_column_text16(m_stmt, column);
  if (!text) return {};
  const int bytes = sqlite3_column_bytes16(m_stmt, column);
  return std::u16string_view(static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / 2);
}

// NULL, or no current row, gives a value with null status. Anything else is read as a number of
// days with the time as fraction, so 2.5 is noon of the second day after the zero date.
COleDateTime CRKSQLite::CStatement::GetDateTime(int column) {
  COleDateTime value;
  if (!CheckRow(column) || sqlite3_column_type(m_stmt, column) == SQLITE_NULL) {
    value.SetStatus(COleDateTime::null);
    return value;
  }
  return COleDateTime(sqlite3_column_double(m_stmt, column));
}

// The blob is emptied first, so a false result never leaves old content in it. A stored blob of no
// bytes returns true with an empty blob; NULL, text and numbers return false.
bool CRKSQLite::CStatement::GetBlob(int column, VXBlob& blob) {
  blob.Clear();
  if (!CheckRow(column) || sqlite3_column_type(m_stmt, column) != SQLITE_BLOB) return false;
  const void* data = sqlite3_column_blob(m_stmt, column);
  int bytes = sqlite3_column_bytes(m_stmt, column);
  if (bytes > 0 && data) blob.Create(static_cast<UINT>(bytes), static_cast<const BYTE*>(data));
  return true;
}

// Like GetBlob but without a copy: data belongs to SQLite and must be used before the next step or
// reset. An empty blob returns true with a null pointer and 0 bytes.
bool CRKSQLite::CStatement::GetBlobBytes(int column, const BYTE*& data, UINT& bytes) {
  data = nullptr;
  bytes = 0;
  if (!CheckRow(column) || sqlite3_column_type(m_stmt, column) != SQLITE_BLOB) return false;
  const void* p = sqlite3_column_blob(m_stmt, column);
  const int n = sqlite3_column_bytes(m_stmt, column);
  if (n > 0 && p) {
    data = static_cast<const BYTE*>(p);
    bytes = static_cast<UINT>(n);
  }
  return true;
}

// Ask before reading the column in another form, since SQLite leaves the type undefined after a
// conversion.
int CRKSQLite::CStatement::GetColumnType(int column) {
  return CheckRow(column) ? sqlite3_column_type(m_stmt, column) : SQLITE_NULL;
}

// Gives the UTF-8 bytes in SQLite's memory, under the same lifetime as GetBlobBytes. The length
// has to be used, as an empty text returns true with a null pointer.
bool CRKSQLite::CStatement::GetTextBytes(int column, const char*& data, UINT& bytes) {
  data = nullptr;
  bytes = 0;
  if (!CheckRow(column) || sqlite3_column_type(m_stmt, column) != SQLITE_TEXT) return false;
  const unsigned char* text = sqlite3_column_text(m_stmt, column);
  const int n = sqlite3_column_bytes(m_stmt, column);
  if (n > 0 && text) {
    data = reinterpret_cast<const char*>(text);
    bytes = static_cast<UINT>(n);
  }
  return true;
}

// Copies what fits and returns that count: a value of 10 bytes read into a buffer of 4 returns 4.
// GetDataSize tells the full size.
int CRKSQLite::CStatement::GetData(int column, void* buffer, int bytes) {
  if (!CheckRow(column) || !buffer || bytes <= 0) return 0;
  const void* data = sqlite3_column_blob(m_stmt, column);
  int size = sqlite3_column_bytes(m_stmt, column);
  int n = size < bytes ? size : bytes;
  if (n > 0 && data) std::memcpy(buffer, data, static_cast<size_t>(n));
  return n > 0 ? n : 0;
}

int CRKSQLite::CStatement::GetDataSize(int column) {
  if (!CheckRow(column)) return 0;
  sqlite3_column_blob(m_stmt, column);  // makes the size that of the bytes, not of a text form
  return sqlite3_column_bytes(m_stmt, column);
}

bool CRKSQLite::CStatement::IsNull(int column) {
  return !CheckRow(column) || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int CRKSQLite::CStatement::GetColumnCount() { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

// Keeps the bindings. sqlite3_reset repeats the error of a failed step, but StepOnce has already
// reset after a failure, so that error does not normally come back here.
int CRKSQLite::CStatement::Reset() {
  if (!m_stmt) return m_last = SQLITE_MISUSE;
  m_row = false;
  m_stepped = false;
  return m_last = Primary(sqlite3_reset(m_stmt));
}

// ---- CPreparedStatementHolder

CRKSQLite::CPreparedStatementHolder::CPreparedStatementHolder(std::shared_ptr<CStatement> statement)
    : m_statement(std::move(statement)) {}

// A statement left on a row would keep its read open, so it is reset before it is given up. The
// bindings are cleared so that the next borrower inherits no values. The reference itself is
// released only after this body, when the statement is ready to be lent again.
CRKSQLite::CPreparedStatementHolder::~CPreparedStatementHolder() {
  if (m_statement && m_statement->IsPrepared()) {
    m_statement->Reset();
    m_statement->ClearBindings();
  }
}

