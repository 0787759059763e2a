#pragma once
// Serialized objects by 32-bit id in one table of a connection:
//   oid INTEGER PRIMARY KEY, ts REAL (when the blob was written, an OLE date), bdata BLOB.
// The store works on the calling thread's handle, so any thread may use it;
// its statements are the named prepared statements of that handle.
//
// Error rule: every call gives SQLite's result (0 success) for
// CRKSQLite::MapRKERR; a missing id gives SQLITE_NOTFOUND (12) to Get and
// Delete. Iterate gives bool and keeps the result of its last step
// (GetLastResult): 101 at the table's end, else the error that stopped it.
#include <vector>

#include "sq/RKSQExport.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKMemFile;

class RKSQ_API CRKBlobStore {
 public:
  CRKBlobStore();
  explicit CRKBlobStore(CRKSQLite* connection);
  ~CRKBlobStore();
  CRKBlobStore(const CRKBlobStore&) = delete;
  CRKBlobStore& operator=(const CRKBlobStore&) = delete;

  // Binds the store to the table, making it when create is true; a missing
  // table without create gives SQLITE_NOTFOUND.
  int Attach(LPCWSTR table, bool create, CRKSQLite* connection);
  int Close();
  bool IsAttached() const { return m_connection != nullptr && !m_quoted.IsEmpty(); }
  const CString& GetTableName() const { return m_table; }

  // Writes or replaces the blob: the memory file's written bytes, or the
  // given bytes. touch: the time stamp becomes now; false keeps the time
  // stamp of a blob being replaced.
  int Set(UINT oid, CRKMemFile& file, bool touch = true);
  int Set(UINT oid, const BYTE* data, UINT bytes, bool touch = true);
  // The memory file holds exactly the blob, positioned at 0; time: the time stamp.
  int Get(UINT oid, CRKMemFile& file, double* time = nullptr);
  // The vector holds exactly the blob: one copy, straight from the row.
  int Get(UINT oid, std::vector<BYTE>& bytes);
  // Fills the buffer only when it has the blob's length (else SQLITE_MISMATCH).
  int Get(UINT oid, BYTE* buffer, UINT bytes, double* time = nullptr);
  // The blobs of the listed ids that exist, one after the other in list
  // order, positioned at 0; found: their ids. SQLITE_NOTFOUND when none.
  int Get(const std::vector<UINT>& oids, CRKMemFile& file, std::vector<UINT>& found);
  int Delete(UINT oid);
  int DeleteAll();
  bool HasOid(UINT oid);
  int GetOids(std::vector<UINT>& oids);
  int GetCount(__int64& count);

  // One blob per call in id order: first prepares the walk on the statement.
  // True while a blob was delivered (the memory file as Get leaves it).
  bool Iterate(bool first, CRKSQLite::CStatement& statement, UINT& oid, CRKMemFile& file);
  // The same walk with the blob's bytes where SQLite keeps them, valid until
  // the statement's next step: a reader that decodes them in place copies
  // nothing (data is null for a zero-length blob).
  bool Iterate(bool first, CRKSQLite::CStatement& statement, UINT& oid, const BYTE*& data, UINT& bytes);
  // Past every id a row can have (ids are 32 bits): a walk's bound for "to the end".
  static constexpr __int64 kPastLastOid = 1ll << 32;
  // The same walk over the ids from `from` up to, not including, `below`.
  bool IterateRange(bool first, CRKSQLite::CStatement& statement, UINT from, __int64 below, UINT& oid,
                    const BYTE*& data, UINT& bytes);
  // The lowest and the highest id of a row; SQLITE_NOTFOUND for an empty table.
  int GetOidSpan(UINT& lowest, UINT& highest);
  int GetLastResult() const { return m_last; }

 private:
  CRKSQLite* m_connection = nullptr;
  CString m_table;   // as given
  CString m_quoted;  // as an SQL identifier
  CString m_names[10];  // of the table's statements, one an operation, made when attached
  int m_last = 0;
};
