#pragma once
// The benchmarks' anchor: the blob store's work done with plain SQLite calls
// and nothing of ours in between, so a benchmark can show what the store's
// layer costs on the same rows in the same run. Only the benchmarks link it
// (platform_sq_anchor); nothing in the system uses it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plat::sq {

class BareBlobTable {
 public:
  BareBlobTable() = default;
  ~BareBlobTable();
  BareBlobTable(const BareBlobTable&) = delete;
  BareBlobTable& operator=(const BareBlobTable&) = delete;

  // Opens the file (a POSIX path) with the pragmas a connection's handle
  // gets (WAL, synchronous NORMAL, foreign keys, a busy time-out), making
  // the file and the store's table when create is true.
  bool Open(const std::string& path, const std::string& table, bool create);
  void Close();

  bool Begin();
  bool Commit();
  // A deferred transaction for reads alone, ended by Commit: the reads in
  // it look at the file once, as one read of the store's connection does.
  bool BeginRead();
  // A statement on the connection (a pragma, say); false on an error.
  bool Execute(const std::string& sql);
  // As the store's Set with touch: the bytes, stamped now.
  bool Set(uint32_t oid, const void* data, uint32_t bytes);
  // As the store's Get: the blob's bytes copied out; false when it has none.
  bool Get(uint32_t oid, std::vector<unsigned char>& bytes);
  // As the store's Iterate: first starts the walk in id order; false at its
  // end or on an error.
  bool Iterate(bool first, uint32_t& oid, std::vector<unsigned char>& bytes);

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_set = nullptr;
  sqlite3_stmt* m_get = nullptr;
  sqlite3_stmt* m_walk = nullptr;
};

// ---- a query's rows stepped through, for the data-driven categories' benchmark
// Opens the file (a POSIX path) read-only; Rows steps through every row of
// the query with the integer bound to ?1, reading each row's first column
// as UTF-16 text and its second as an integer, and gives the number of rows
// (-1 on an error).
class BareQuery {
 public:
  BareQuery() = default;
  ~BareQuery();
  BareQuery(const BareQuery&) = delete;
  BareQuery& operator=(const BareQuery&) = delete;

  bool Open(const std::string& path);
  void Close();
  int64_t Rows(const std::string& sql, int64_t bound);
  // The same rows kept: the first column's UTF-16 text and the second's
  // integer of each (for the sorter's benchmark); false on an error.
  bool Read(const std::string& sql, int64_t bound, std::vector<std::pair<std::u16string, int64_t>>& rows);
  // The same with the first column read as a real number.
  bool ReadNumbers(const std::string& sql, int64_t bound, std::vector<std::pair<double, int64_t>>& rows);

 private:
  sqlite3* m_db = nullptr;
};

// ---- one prepared query run per id, for the relation queries' benchmark
// Opens the file (a POSIX path) read-only and prepares the query once; Rows
// runs it from its start with the id bound to ?1, reads the first two
// columns of every row as integers and gives the number of rows (-1 on an
// error).
class BarePreparedLookup {
 public:
  BarePreparedLookup() = default;
  ~BarePreparedLookup();
  BarePreparedLookup(const BarePreparedLookup&) = delete;
  BarePreparedLookup& operator=(const BarePreparedLookup&) = delete;

  bool Open(const std::string& path, const std::string& sql);
  void Close();
  int64_t Rows(int64_t id);

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_statement = nullptr;
};

// ---- rows inserted with a statement, for the tag list import's benchmark
// Opens (makes) the file (a POSIX path) as the connection's handles are
// set up, runs a script, and inserts rows: each row's values bound in
// order, texts as UTF-8, a null value as NULL.
struct BareValue {
  bool isNull = false;
  bool isText = false;
  int64_t number = 0;
  std::string text;
  // Read from a whole table (BareReadTables): a blob's bytes in text, a
  // real number in real.
  bool isBlob = false;
  bool isReal = false;
  double real = 0;
};

class BareRows {
 public:
  BareRows() = default;
  ~BareRows();
  BareRows(const BareRows&) = delete;
  BareRows& operator=(const BareRows&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool Execute(const std::string& sql);
  // Prepares the statement once and runs it for every row; false at the
  // first failure.
  bool Insert(const std::string& sql, const std::vector<std::vector<BareValue>>& rows);
  // The query's rows on this connection (it sees the connection's own
  // temporary tables and open transaction), each with every column's value
  // as stored; false on an error.
  bool Select(const std::string& sql, std::vector<std::vector<BareValue>>& rows);

 private:
  sqlite3* m_db = nullptr;
};

// ---- every table of a database, for the first scan's benchmark
// A table as the file holds it: the statements that make it and its
// indexes, and its rows with every column's value as stored.
struct BareTable {
  std::string name;
  std::string create;
  std::vector<std::string> indexes;
  size_t columns = 0;
  std::vector<std::vector<BareValue>> rows;
};
// Every table of the file (a POSIX path, opened read-only) but SQLite's
// own; false on an error.
bool BareReadTables(const std::string& path, std::vector<BareTable>& tables);

// ---- pages of a plain table, for the web file list's benchmark
// Opens the file (a POSIX path) read-only and prepares the query once, with
// the page's row count bound to ?1 and its first row to ?2 (LIMIT ?1 OFFSET
// ?2); Page runs it from its start and hands each row's columns to the
// visitor (integers as numbers, texts as UTF-8). Rows binds one text to ?1
// instead (a page's ids as a JSON array, say) and also gives real numbers.
// One object serves one thread at a time.
class BarePagedRows {
 public:
  using RowVisitor = std::function<void(const std::vector<BareValue>& columns)>;

  BarePagedRows() = default;
  ~BarePagedRows();
  BarePagedRows(const BarePagedRows&) = delete;
  BarePagedRows& operator=(const BarePagedRows&) = delete;

  bool Open(const std::string& path, const std::string& sql);
  void Close();
  // False on an error.
  bool Page(int64_t limit, int64_t offset, const RowVisitor& visit);
  bool Rows(const std::string& bound, const RowVisitor& visit);
  // A statement on the connection (a pragma, say); false on an error.
  bool Execute(const std::string& sql);

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_statement = nullptr;
  std::vector<BareValue> m_columns;
};

}  // namespace plat::sq
