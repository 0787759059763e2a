/*
 * Runs blob-table, query, bulk-insert and paging work straight on SQLite's C interface. Each
 * object owns one connection, and where it keeps prepared statements they live and die with that
 * connection: Open closes what was there before, and Close finalizes before it closes. The
 * connections are opened without SQLite's mutex, so one object must not be used by two threads at
 * once. A kept statement goes through bind, step and reset on each call, and column bytes are
 * copied out before the next step or reset makes them invalid. Failures come back as false or -1,
 * without SQLite's message.
 */
#include "sq/BareSqliteAnchor.h"

#include <sqlite3.h>

#include "win32/OleDateTime.h"

namespace plat::sq {

namespace {

bool BareAnchorPrepare(sqlite3* db, const std::string& sql, sqlite3_stmt** statement) {
  // Persistent tells SQLite that the statement will be kept and reused for long. Just the first
  // statement in the text is compiled; anything after it is ignored.
  return sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
}

// The same rows the store reads: NULL columns are none.
void BareAnchorCopy(sqlite3_stmt* statement, int column, std::vector<unsigned char>& bytes) {
  // For a zero-length blob SQLite answers a null pointer and a size of 0, so the assign gets an
  // empty range and clears the vector. The pointer is fetched before the size, the order SQLite
  // recommends.
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
  bytes.assign(p, p + sqlite3_column_bytes(statement, column));
}

}  // namespace

BareBlobTable::~BareBlobTable() { Close(); }

bool BareBlobTable::Open(const std::string& path, const std::string& table, bool create) {
  Close();
  // Without create, a missing file makes the open fail instead of leaving a new empty database
  // behind.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when the open fails, and that handle must be closed
    // as well.
    Close();
    return false;
  }
  sqlite3_busy_timeout(m_db, 15000);
  // Quotes the table name as an SQL identifier, doubling inner quotes: a"b becomes "a""b".
  std::string quoted = "\"";
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  // WAL mode is remembered in the file, but synchronous and foreign_keys belong to the connection
  // and have to be set on each open.
  std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
  if (create) setup += "CREATE TABLE IF NOT EXISTS " + quoted + " (oid INTEGER PRIMARY KEY, ts REAL, bdata BLOB);";
  // The order matters: the table must exist before statements naming it can be prepared, so
  // without create a missing table makes Open fail here. The insert updates ts and bdata in place
  // when the oid is already there, so Set both adds and replaces.
  if (sqlite3_exec(m_db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      !BareAnchorPrepare(m_db,
                         "INSERT INTO " + quoted +
                             " (oid, ts, bdata) VALUES (?1, ?2, ?3)"
                             " ON CONFLICT(oid) DO UPDATE SET ts = excluded.ts, bdata = excluded.bdata",
                         &m_set) ||
      !BareAnchorPrepare(m_db, "SELECT bdata, ts FROM " + quoted + " WHERE oid = ?1 AND bdata IS NOT NULL", &m_get) ||
      !BareAnchorPrepare(m_db, "SELECT oid, bdata FROM " + quoted + " WHERE bdata IS NOT NULL ORDER BY oid", &m_walk)) {
    Close();
    return false;
  }
  return true;
}

void BareBlobTable::Close() {
  // Finalizing a null statement does nothing, so this also cleans up an Open that stopped halfway.
  for (sqlite3_stmt** s : {&m_set, &m_get, &m_walk}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Takes the write lock at once, so any wait for another writer happens here and not at the first
// Set inside the transaction.
bool BareBlobTable::Begin() { return sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }

// Takes no lock yet: the snapshot that later reads share is fixed by the first read after this
// call. Commit ends this transaction too.
bool BareBlobTable::BeginRead() { return sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK; }

bool BareBlobTable::Execute(const std::string& sql) {
  return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool BareBlobTable::Commit() { return sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }

bool BareBlobTable::Set(uint32_t oid, const void* data, uint32_t bytes) {
  // Binding a null pointer would store NULL, which Get and Iterate skip. With this address and
  // size 0 a zero-length blob is stored instead, so after Set(7, nullptr, 0) Get(7) answers true
  // with an empty vector.
  static const unsigned char kNoBytes = 0;
  // Bound as 64 bits so that ids above 2147483647 stay positive: 4294967295 is stored as itself,
  // not as -1.
  sqlite3_bind_int64(m_set, 1, oid);
  sqlite3_bind_double(m_set, 2, static_cast<DATE>(COleDateTime::GetCurrentTime()));
  // SQLite keeps just the pointer, so data must stay valid until the step is done; clearing the
  // bindings below drops it.
  sqlite3_bind_blob(m_set, 3, bytes ? data : &kNoBytes, static_cast<int>(bytes), SQLITE_STATIC);
  const bool done = sqlite3_step(m_set) == SQLITE_DONE;
  sqlite3_reset(m_set);
  sqlite3_clear_bindings(m_set);
  return done;
}

bool BareBlobTable::Get(uint32_t oid, std::vector<unsigned char>& bytes) {
  sqlite3_bind_int64(m_get, 1, oid);
  const bool found = sqlite3_step(m_get) == SQLITE_ROW;
  // Copied before the reset, which invalidates the column's memory. When nothing is found, bytes
  // keeps its old content.
  if (found) BareAnchorCopy(m_get, 0, bytes);
  sqlite3_reset(m_get);
  sqlite3_clear_bindings(m_get);
  return found;
}

bool BareBlobTable::Iterate(bool first, uint32_t& oid, std::vector<unsigned char>& bytes) {
  // The walk's position lives in the statement between calls, so pass first as true to start over.
  // A walk left before its end keeps its read open until it is restarted or the table is closed.
  if (first) sqlite3_reset(m_walk);
  if (sqlite3_step(m_walk) != SQLITE_ROW) return false;
  oid = static_cast<uint32_t>(sqlite3_column_int64(m_walk, 0));
  BareAnchorCopy(m_walk, 1, bytes);
  return true;
}

// ---- a query's rows stepped through

BareQuery::~BareQuery() { Close(); }

bool BareQuery::Open(const std::string& path) {
  Close();
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  sqlite3_busy_timeout(m_db, 15000);
  return true;
}

void BareQuery::Close() {
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

int64_t BareQuery::Rows(const std::string& sql, int64_t bound) {
  sqlite3_stmt* statement = nullptr;
  // -1 stands for an error, so it can't be mistaken for a query that finds no rows, which answers
  // 0.
  if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
  sqlite3_bind_int64(statement, 1, bound);
  int64_t rows = 0;
  int64_t sum = 0;
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    // Fetches both the size and the text as UTF-16, so the conversion is part of the work: "ab"
    // adds 4 bytes and 1 for the pointer, 5 in all, while NULL adds 0.
    sum += sqlite3_column_bytes16(statement, 0) + (sqlite3_column_text16(statement, 0) != nullptr);
    sum += sqlite3_column_int64(statement, 1);
    ++rows;
  }
  sqlite3_finalize(statement);
  // The sum keeps the reads from being left out; it is never negative.
  return result == SQLITE_DONE && sum >= 0 ? rows : -1;
}

bool BareQuery::Read(const std::string& sql, int64_t bound, std::vector<std::pair<std::u16string, int64_t>>& rows) {
  rows.clear();
  sqlite3_stmt* statement = nullptr;
  if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(statement, 1, bound);
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    // The text is fetched first because that call converts it to UTF-16; the size asked for next
    // then belongs to the converted form.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, 0));
    // The size is in bytes without the terminator: "abc" gives 6 bytes, so 3 units. Using it
    // instead of a terminator search keeps embedded zeros.
    const size_t units = static_cast<size_t>(sqlite3_column_bytes16(statement, 0)) / sizeof(char16_t);
    // NULL and an empty text both become an empty string here.
    rows.emplace_back(text ? std::u16string(text, units) : std::u16string(), sqlite3_column_int64(statement, 1));
  }
  sqlite3_finalize(statement);
  // On an error the rows read so far stay in the vector, so a caller must look at the answer
  // first.
  return result == SQLITE_DONE;
}

bool BareQuery::ReadNumbers(const std::string& sql, int64_t bound, std::vector<std::pair<double, int64_t>>& rows) {
  rows.clear();
  sqlite3_stmt* statement = nullptr;
  if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(statement, 1, bound);
  int result;
  // SQLite converts column 0 to a double whatever its stored type; NULL reads as 0.0.
  while ((result = sqlite3_step(statement)) == SQLITE_ROW)
    rows.emplace_back(sqlite3_column_double(statement, 0), sqlite3_column_int64(statement, 1));
  sqlite3_finalize(statement);
  return result == SQLITE_DONE;
}

// ---- one prepared query run per id

BarePreparedLookup::~BarePreparedLookup() { Close(); }

// The query is compiled once here, so that Rows pays just for binding and stepping on each id.
bool BarePreparedLookup::Open(const std::string& path, const std::string& sql) {
  Close();
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  sqlite3_busy_timeout(m_db, 15000);
  return true;
}

void BarePreparedLookup::Close() {
  sqlite3_finalize(m_statement);
  m_statement = nullptr;
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

int64_t BarePreparedLookup::Rows(int64_t id) {
  if (!m_statement) return -1;
  // A statement that has been stepped refuses new bindings until it is reset, so the reset has to
  // precede the bind.
  sqlite3_reset(m_statement);
  sqlite3_bind_int64(m_statement, 1, id);
  int64_t rows = 0;
  int64_t sum = 0;
  int result;
  while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
    sum += sqlite3_column_int64(m_statement, 0) + sqlite3_column_int64(m_statement, 1);
    ++rows;
  }
  // The sum keeps the reads from being left out.
  return result == SQLITE_DONE && sum != -1 ? rows : -1;
}

// ---- rows inserted with a statement

BareRows::~BareRows() { Close(); }

bool BareRows::Open(const std::string& path) {
  Close();
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  sqlite3_busy_timeout(m_db, 15000);
  return Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

void BareRows::Close() {
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

bool BareRows::Execute(const std::string& sql) {
  return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Without a transaction opened through Execute, each row commits by itself, and rows before a
// failing one stay. With an empty list the answer is true if the statement compiles.
bool BareRows::Insert(const std::string& sql, const std::vector<std::vector<BareValue>>& rows) {
  sqlite3_stmt* statement = nullptr;
  if (!m_db || !BareAnchorPrepare(m_db, sql, &statement)) return false;
  bool ok = true;
  for (const std::vector<BareValue>& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      // SQLite counts parameters from 1, the row's values from 0.
      const int index = static_cast<int>(i) + 1;
      // The first flag that is set decides the kind, null before all others; a value without a
      // flag is bound as an integer.
      if (row[i].isNull)
        sqlite3_bind_null(statement, index);
      else if (row[i].isText)
        sqlite3_bind_text(statement, index, row[i].text.data(), static_cast<int>(row[i].text.size()),
                          SQLITE_TRANSIENT);
      else if (row[i].isBlob)
        sqlite3_bind_blob(statement, index, row[i].text.data(), static_cast<int>(row[i].text.size()),
                          SQLITE_TRANSIENT);
      else if (row[i].isReal)
        sqlite3_bind_double(statement, index, row[i].real);
      else
        sqlite3_bind_int64(statement, index, row[i].number);
    }
    ok = sqlite3_step(statement) == SQLITE_DONE;
    // A reset keeps the bindings, so a row with fewer values than the one before would reuse that
    // row's remaining ones.
    sqlite3_reset(statement);
    if (!ok) break;
  }
  sqlite3_finalize(statement);
  return ok;
}

// ---- pages of a plain table

BarePagedRows::~BarePagedRows() { Close(); }

bool BarePagedRows::Open(const std::string& path, const std::string& sql) {
  Close();
  // The time-out comes first: connections opened at once wait for each
  // other while the first reads the schema.
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(m_db, 15000) != SQLITE_OK || !BareAnchorPrepare(m_db, sql, &m_statement)) {
    Close();
    return false;
  }
  // One buffer for the column values, sized once and refilled for each row that Page and Rows
  // visit.
  m_columns.resize(static_cast<size_t>(sqlite3_column_count(m_statement)));
  return true;
}

void BarePagedRows::Close() {
  sqlite3_finalize(m_statement);
  m_statement = nullptr;
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

namespace {

// The column's value as stored.
void BareReadValue(sqlite3_stmt* statement, int i, BareValue& value) {
  // Asked before the value is fetched, because a fetch may convert it and the type is undefined
  // after that.
  const int type = sqlite3_column_type(statement, i);
  // Field by field: a value read again keeps its text's buffer.
  value.number = 0;
  value.real = 0;
  value.text.clear();
  value.isNull = type == SQLITE_NULL;
  value.isText = type == SQLITE_TEXT;
  value.isBlob = type == SQLITE_BLOB;
  value.isReal = type == SQLITE_FLOAT;
  if (value.isText || value.isBlob) {
    const void* bytes = value.isText ? static_cast<const void*>(sqlite3_column_text(statement, i))
                                     : sqlite3_column_blob(statement, i);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, i));
    // A zero-length blob comes as a null pointer; the text then stays empty while isBlob still
    // tells it from NULL.
    if (bytes) value.text.assign(static_cast<const char*>(bytes), size);
  } else if (value.isReal) {
    value.real = sqlite3_column_double(statement, i);
  } else {
    value.number = sqlite3_column_int64(statement, i);
  }
}

// The rows of one statement, each of all its columns; false on an error.
bool BareReadRows(sqlite3* db, const std::string& sql, std::vector<std::vector<BareValue>>& rows, size_t* columns) {
  sqlite3_stmt* statement = nullptr;
  if (!BareAnchorPrepare(db, sql, &statement)) return false;
  const int count = sqlite3_column_count(statement);
  // Taken from the statement and not from a row, so an empty table also reports its column count.
  if (columns) *columns = static_cast<size_t>(count);
  int result;
  while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<BareValue>& row = rows.emplace_back(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) BareReadValue(statement, i, row[static_cast<size_t>(i)]);
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE;
}

}  // namespace

bool BareRows::Select(const std::string& sql, std::vector<std::vector<BareValue>>& rows) {
  rows.clear();
  return m_db && BareReadRows(m_db, sql, rows, nullptr);
}

bool BareReadTables(const std::string& path, std::vector<BareTable>& tables) {
  tables.clear();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  std::vector<std::vector<BareValue>> schema;
  // Type in descending order puts "table" before "index", so an index finds its table already in
  // the list. Indexes SQLite makes by itself for constraints have no sql and are left out.
  bool ok = BareReadRows(db,
                         "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT "
                         "LIKE 'sqlite_%' AND type IN ('table', 'index') ORDER BY type DESC, rowid",
                         schema, nullptr);
  for (size_t i = 0; ok && i < schema.size(); ++i) {
    const std::vector<BareValue>& entry = schema[i];
    if (entry[0].text == "table") {
      BareTable& table = tables.emplace_back();
      table.name = entry[1].text;
      table.create = entry[3].text;
      ok = BareReadRows(db, "SELECT * FROM \"" + table.name + "\"", table.rows, &table.columns);
    } else {
      // Index texts are kept in the order of their schema rows, so they can be run again after the
      // table's create text.
      for (BareTable& table : tables)
        if (table.name == entry[2].text) table.indexes.push_back(entry[3].text);
    }
  }
  sqlite3_close_v2(db);
  return ok;
}

bool BarePagedRows::Page(int64_t limit, int64_t offset, const RowVisitor& visit) {
  if (!m_statement) return false;
  sqlite3_reset(m_statement);
  // The statement must take the limit as parameter 1 and the offset as parameter 2: limit 50 with
  // offset 100 visits rows 101 to 150 of the result.
  sqlite3_bind_int64(m_statement, 1, limit);
  sqlite3_bind_int64(m_statement, 2, offset);
  int result;
  while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
      BareValue& value = m_columns[static_cast<size_t>(i)];
      const int type = sqlite3_column_type(m_statement, i);
      value.isNull = type == SQLITE_NULL;
      value.isText = type == SQLITE_TEXT;
      // Simpler than BareReadValue: what isn't text is read as an integer, so 2.7 arrives as 2 and
      // NULL as 0 with isNull set. The text member then still holds what an earlier row left.
      if (value.isText) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
        value.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, i)));
      } else {
        value.number = sqlite3_column_int64(m_statement, i);
      }
    }
    // The visitor gets the shared buffer, which the next row overwrites, so it must copy what it
    // wants to keep.
    visit(m_columns);
  }
  // Ends the read, so that an idle object doesn't hold an old snapshot between pages.
  sqlite3_reset(m_statement);
  return result == SQLITE_DONE;
}

bool BarePagedRows::Rows(const std::string& bound, const RowVisitor& visit) {
  if (!m_statement) return false;
  sqlite3_reset(m_statement);
  sqlite3_bind_text(m_statement, 1, bound.data(), static_cast<int>(bound.size()), SQLITE_STATIC);
  int result;
  while ((result = sqlite3_step(m_statement)) == SQLITE_ROW) {
    for (int i = 0; i < static_cast<int>(m_columns.size()); ++i)
      BareReadValue(m_statement, i, m_columns[static_cast<size_t>(i)]);
    visit(m_columns);
  }
  sqlite3_reset(m_statement);
  // The bound text belongs to the caller and was not copied, so the statement must not keep
  // pointing at it after the return.
  sqlite3_clear_bindings(m_statement);
  return result == SQLITE_DONE;
}

bool BarePagedRows::Execute(const std::string& sql) {
  return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace plat::sq
