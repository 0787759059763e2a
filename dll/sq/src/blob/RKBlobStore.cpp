#include "sq/RKBlobStore.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "connection/Instance.h"
#include "win32/OleDateTime.h"

namespace {

using BlobStatement = std::shared_ptr<CRKSQLite::CStatement>;

// The operations' words in the names of their statements, in the order of
// the store's names.
enum BlobOp { kBlobGet, kBlobSet, kBlobSetKeep, kBlobDelete, kBlobDeleteAll, kBlobHas, kBlobOids, kBlobCount,
              kBlobMinOid, kBlobMaxOid, kBlobOps };
constexpr const char16_t* kBlobOpWords[kBlobOps] = {u"get",       u"set", u"setkeep", u"delete", u"deleteall",
                                                    u"has",       u"oids", u"count",  u"minoid", u"maxoid"};

// The statement of one operation on the table, on the calling thread's
// handle: the named one when it is free, else (a nested use holds it) one of
// its own. The name is a fixed operation word and the quoted table, so no two
// tables or operations share one (made once, when the store is attached:
// every read and write of a record looks its statement up); the SQL is head,
// table, tail.
BlobStatement BlobStoreStatement(CRKSQLite* connection, const CString& quoted, const CString& name,
                                 const char16_t* head, const char16_t* tail, int& result) {
  result = SQLITE_MISUSE;
  if (connection == nullptr || quoted.IsEmpty()) return nullptr;
  CRKSQLite::SInstanceData* instance = connection->GetInstance();
  result = SQLITE_CANTOPEN;
  if (instance == nullptr) return nullptr;
  result = SQLITE_OK;
  if (BlobStatement statement = instance->GetPreparedStatement(name, true)) return statement;
  const CString sql = head + quoted + tail;
  if (instance->CreatePreparedStatement(connection, name, sql)) {
    if (BlobStatement statement = instance->GetPreparedStatement(name, true)) return statement;
  }
  auto statement = std::make_shared<CRKSQLite::CStatement>(connection);
  result = statement->Prepare(sql);
  return result == SQLITE_OK ? statement : nullptr;
}

// One use of an operation's statement; prepared tells whether it is there.
struct BlobStoreCall {
  BlobStoreCall(CRKSQLite* connection, const CString& quoted, const CString& name, const char16_t* head,
                const char16_t* tail)
      : holder(BlobStoreStatement(connection, quoted, name, head, tail, prepared)) {}
  CRKSQLite::CStatement* operator->() const { return holder.Get(); }

  int prepared = SQLITE_OK;  // before the holder: its initialiser sets it
  CRKSQLite::CPreparedStatementHolder holder;
};

// The blob of the id, handed to take where SQLite holds it, and its time
// stamp; a NULL column is no blob.
template <typename Take>
int BlobStoreReadBytes(CRKSQLite* connection, const CString& quoted, const CString& name, UINT oid, Take take,
                       double* time) {
  BlobStoreCall statement(connection, quoted, name, u"SELECT bdata, ts FROM ",
                          u" WHERE oid = ?1 AND bdata IS NOT NULL");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  statement->BindInt(1, oid);
  const int result = statement->Execute();
  if (result == SQLITE_DONE || result == SQLITE_OK) return SQLITE_NOTFOUND;
  if (result != SQLITE_ROW) return result;
  const BYTE* data = nullptr;
  UINT bytes = 0;
  if (!statement->GetBlobBytes(0, data, bytes)) return SQLITE_NOTFOUND;
  take(data, bytes);
  if (time) *time = statement->GetDouble(1);
  return SQLITE_OK;
}

int BlobStoreRead(CRKSQLite* connection, const CString& quoted, const CString& name, UINT oid, VXBlob& blob,
                  double* time) {
  blob.Clear();
  return BlobStoreReadBytes(
      connection, quoted, name, oid,
      [&](const BYTE* data, UINT bytes) {
        if (bytes > 0) blob.Create(bytes, data);
      },
      time);
}

}  // namespace

CRKBlobStore::CRKBlobStore() = default;

CRKBlobStore::CRKBlobStore(CRKSQLite* connection) : m_connection(connection) {}

CRKBlobStore::~CRKBlobStore() { Close(); }

int CRKBlobStore::Attach(LPCWSTR table, bool create, CRKSQLite* connection) {
  if (connection == nullptr) connection = m_connection;
  Close();
  if (connection == nullptr || table == nullptr || *table == 0) return SQLITE_MISUSE;
  if (!connection->IsOpen()) return SQLITE_CANTOPEN;
  const CString quoted = plat::sq::QuotedName(table);
  if (!connection->TableExists(table)) {
    if (!create) return SQLITE_NOTFOUND;
    const CString sql = u"CREATE TABLE IF NOT EXISTS " + quoted + u" (oid INTEGER PRIMARY KEY, ts REAL, bdata BLOB)";
    const int result = connection->Execute(sql);
    if (result != SQLITE_OK) return result;
  }
  m_connection = connection;
  m_table = table;
  m_quoted = quoted;
  static_assert(sizeof(m_names) / sizeof(m_names[0]) == kBlobOps);
  for (int op = 0; op < kBlobOps; ++op) m_names[op] = CString(u"RKBlobStore.") + kBlobOpWords[op] + u"." + quoted;
  return SQLITE_OK;
}

int CRKBlobStore::Close() {
  m_connection = nullptr;
  m_table.Empty();
  m_quoted.Empty();
  for (CString& name : m_names) name.Empty();
  return SQLITE_OK;
}

int CRKBlobStore::Set(UINT oid, CRKMemFile& file, bool touch) {
  if (!file.IsOpen()) return SQLITE_MISUSE;
  const LONGLONG size = file.GetFileSize();
  if (size > INT_MAX) return SQLITE_TOOBIG;
  return Set(oid, file.GetBuffer(), static_cast<UINT>(size), touch);
}

int CRKBlobStore::Set(UINT oid, const BYTE* data, UINT bytes, bool touch) {
  if (data == nullptr && bytes != 0) return SQLITE_MISUSE;
  if (bytes > INT_MAX) return SQLITE_TOOBIG;
  // touch false: a blob being replaced keeps its time stamp, a new one gets now.
  BlobStoreCall statement(m_connection, m_quoted, m_names[touch ? kBlobSet : kBlobSetKeep], u"INSERT INTO ",
                          touch ? u" (oid, ts, bdata) VALUES (?1, ?2, ?3)"
                                  u" ON CONFLICT(oid) DO UPDATE SET ts = excluded.ts, bdata = excluded.bdata"
                                : u" (oid, ts, bdata) VALUES (?1, ?2, ?3)"
                                  u" ON CONFLICT(oid) DO UPDATE SET bdata = excluded.bdata");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  statement->BindInt(1, oid);
  statement->BindDouble(2, static_cast<DATE>(COleDateTime::GetCurrentTime()));
  // Zero bytes bind a zero-length blob, never NULL (which would be no blob).
  if (const int bound = statement->BindData(3, data, static_cast<int>(bytes)); bound != SQLITE_OK) return bound;
  return statement->Execute();
}

int CRKBlobStore::Get(UINT oid, CRKMemFile& file, double* time) {
  try {
    VXBlob blob;
    if (const int result = BlobStoreRead(m_connection, m_quoted, m_names[kBlobGet], oid, blob, time); result != SQLITE_OK) return result;
    file.Attach(blob);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int CRKBlobStore::Get(UINT oid, std::vector<BYTE>& bytes) {
  try {
    return BlobStoreReadBytes(
        m_connection, m_quoted, m_names[kBlobGet], oid,
        [&](const BYTE* data, UINT size) { bytes.assign(data, data + size); }, nullptr);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
}

int CRKBlobStore::Get(UINT oid, BYTE* buffer, UINT bytes, double* time) {
  try {
    VXBlob blob;
    double stamp = 0;
    if (const int result = BlobStoreRead(m_connection, m_quoted, m_names[kBlobGet], oid, blob, &stamp); result != SQLITE_OK) return result;
    // Only a buffer of exactly the blob's length: a shorter one would cut the
    // object, a longer one leave bytes the caller might take for part of it.
    if (blob.Size() != bytes) return SQLITE_MISMATCH;
    if (bytes != 0) {
      if (buffer == nullptr) return SQLITE_MISUSE;
      std::memcpy(buffer, blob.Buffer(), bytes);
    }
    if (time) *time = stamp;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int CRKBlobStore::Get(const std::vector<UINT>& oids, CRKMemFile& file, std::vector<UINT>& found) {
  if (!IsAttached()) return SQLITE_MISUSE;
  try {
    std::vector<UINT> ids;
    CRKMemFile all(false, 0, 0);
    VXBlob one;
    for (UINT oid : oids) {
      const int result = BlobStoreRead(m_connection, m_quoted, m_names[kBlobGet], oid, one, nullptr);
      if (result == SQLITE_NOTFOUND) continue;
      if (result != SQLITE_OK) return result;
      if (one.Size() != 0) all.Write(one.Buffer(), one.Size());
      ids.push_back(oid);
    }
    if (ids.empty()) return SQLITE_NOTFOUND;
    VXBlob blob;
    all.Detach(blob);
    file.Attach(blob);
    found = std::move(ids);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int CRKBlobStore::Delete(UINT oid) {
  BlobStoreCall statement(m_connection, m_quoted, m_names[kBlobDelete], u"DELETE FROM ", u" WHERE oid = ?1");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  statement->BindInt(1, oid);
  const int result = statement->Execute();
  if (result != SQLITE_OK) return result;
  return m_connection->GetNumberOfRowsModified() == 0 ? SQLITE_NOTFOUND : SQLITE_OK;
}

int CRKBlobStore::DeleteAll() {
  BlobStoreCall statement(m_connection, m_quoted, m_names[kBlobDeleteAll], u"DELETE FROM ", u"");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  return statement->Execute();
}

bool CRKBlobStore::HasOid(UINT oid) {
  BlobStoreCall statement(m_connection, m_quoted, m_names[kBlobHas], u"SELECT 1 FROM ", u" WHERE oid = ?1 AND bdata IS NOT NULL");
  if (statement.prepared != SQLITE_OK) return false;
  statement->BindInt(1, oid);
  return statement->Execute() == SQLITE_ROW;
}

int CRKBlobStore::GetOids(std::vector<UINT>& oids) {
  BlobStoreCall statement(m_connection, m_quoted, m_names[kBlobOids], u"SELECT oid FROM ",
                          u" WHERE bdata IS NOT NULL ORDER BY oid");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  std::vector<unsigned int> ids;
  const int result = statement->ExecuteAndFetch(ids);
  if (result != SQLITE_DONE) return result;
  oids = std::move(ids);
  return SQLITE_OK;
}

int CRKBlobStore::GetCount(__int64& count) {
  BlobStoreCall statement(m_connection, m_quoted, m_names[kBlobCount], u"SELECT count(*) FROM ", u" WHERE bdata IS NOT NULL");
  if (statement.prepared != SQLITE_OK) return statement.prepared;
  const int result = statement->Execute();
  if (result != SQLITE_ROW) return result == SQLITE_OK || result == SQLITE_DONE ? SQLITE_ERROR : result;
  count = statement->GetInt(0);
  return SQLITE_OK;
}

int CRKBlobStore::GetOidSpan(UINT& lowest, UINT& highest) {
  // Two statements: SQLite finds a lone min or max at the end of the tree,
  // but walks the table for both at once.
  __int64 ends[2] = {0, 0};
  const char16_t* const heads[2] = {u"SELECT min(oid) FROM ", u"SELECT max(oid) FROM "};
  for (int end = 0; end < 2; ++end) {
    BlobStoreCall statement(m_connection, m_quoted, m_names[end == 0 ? kBlobMinOid : kBlobMaxOid], heads[end], u"");
    if (statement.prepared != SQLITE_OK) return statement.prepared;
    const int result = statement->Execute();
    if (result != SQLITE_ROW) return result == SQLITE_OK || result == SQLITE_DONE ? SQLITE_ERROR : result;
    if (statement->IsNull(0)) return SQLITE_NOTFOUND;
    ends[end] = statement->GetInt(0);
  }
  lowest = static_cast<UINT>(ends[0]);
  highest = static_cast<UINT>(ends[1]);
  return SQLITE_OK;
}

// The walk is the caller's statement, so walks may overlap and nest.
bool CRKBlobStore::Iterate(bool first, CRKSQLite::CStatement& statement, UINT& oid, const BYTE*& data, UINT& bytes) {
  return IterateRange(first, statement, 0, CRKBlobStore::kPastLastOid, oid, data, bytes);
}

bool CRKBlobStore::IterateRange(bool first, CRKSQLite::CStatement& statement, UINT from, __int64 below, UINT& oid,
                                const BYTE*& data, UINT& bytes) {
  data = nullptr;
  bytes = 0;
  if (!IsAttached()) {
    m_last = SQLITE_MISUSE;
    return false;
  }
  if (first) {
    m_last = statement.Prepare(u"SELECT oid, bdata FROM " + m_quoted +
                               u" WHERE bdata IS NOT NULL AND oid >= ?1 AND oid < ?2 ORDER BY oid");
    if (m_last != SQLITE_OK) return false;
    statement.BindInt(1, from);
    statement.BindInt(2, below);
  } else if (!statement.IsPrepared()) {
    m_last = SQLITE_MISUSE;
    return false;
  }
  m_last = statement.Step();
  if (m_last != SQLITE_ROW) return false;
  if (!statement.GetBlobBytes(1, data, bytes)) {
    m_last = SQLITE_NOTFOUND;
    return false;
  }
  oid = static_cast<UINT>(statement.GetInt(0));
  return true;
}

bool CRKBlobStore::Iterate(bool first, CRKSQLite::CStatement& statement, UINT& oid, CRKMemFile& file) {
  const BYTE* data = nullptr;
  UINT bytes = 0;
  UINT next = 0;
  if (!Iterate(first, statement, next, data, bytes)) return false;
  try {
    // Straight from the row into the file: a walk reuses the file's buffer,
    // with no blob allocated and copied in between for every record.
    file.Attach(data, bytes);
  } catch (const std::bad_alloc&) {
    m_last = SQLITE_NOMEM;
    return false;
  }
  oid = next;
  return true;
}
