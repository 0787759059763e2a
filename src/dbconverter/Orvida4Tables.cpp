// The readers of the source's blob-store tables (Orvida4Tables.h).
#include "src/dbconverter/Orvida4Tables.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "sq/RKBlobStore.h"

namespace {

CString Orvida4TablesCause(const CRKException& e) {
  CString cause;
  cause.Format(u"RKException: %lu (%lu) - '%s'", e.GetCode(), e.GetSystemCode(), e.GetErrorMessage().c_str());
  return cause;
}

CString Orvida4TablesError(CRKSQLite& source, LPCWSTR table, int code) {
  CString error;
  error.Format(u"%s: error %d - %s", table, code, source.GetLastErrorMsg().GetString());
  return error;
}

// One object read by read; a damaged one goes to the sink.
void Orvida4TablesReadOne(UINT oid, CRKFile& in, LPCWSTR table,
                          const std::function<void(UINT oid, CRKFile& in)>& read, COrvida4SkippedRecords& sink) {
  try {
    read(oid, in);
  } catch (const CRKException& e) {
    sink.RecordSkipped(table, oid, Orvida4TablesCause(e));
  }
}

}  // namespace

int OpenOrvida4Source(CRKSQLite& source, LPCWSTR path) {
  // Read-only: the connection leaves the file's journal mode as it is.
  return source.Open(path, 0, true, true, true, 1);
}

int CountOrvida4Table(CRKSQLite& source, LPCWSTR table, __int64& count, CString& error) {
  count = 0;
  CRKBlobStore store;
  int rc = store.Attach(table, false, &source);
  if (rc == 0) rc = store.GetCount(count);
  if (rc != 0) error = Orvida4TablesError(source, table, rc);
  return rc;
}

int WalkOrvida4Table(CRKSQLite& source, LPCWSTR table, const std::function<void(UINT oid, CRKFile& in)>& read,
                     COrvida4SkippedRecords& sink, CString& error) {
  CRKBlobStore store;
  int rc = store.Attach(table, false, &source);
  if (rc != 0) {
    error = Orvida4TablesError(source, table, rc);
    return rc;
  }
  CRKSQLite::CStatement statement(&source);
  CRKMemFile bytes;
  UINT oid = 0;
  for (bool first = true; store.Iterate(first, statement, oid, bytes); first = false)
    Orvida4TablesReadOne(oid, bytes, table, read, sink);
  rc = store.GetLastResult();
  if (rc == 101) return 0;
  error = Orvida4TablesError(source, table, rc);
  return rc;
}

int ReadOrvida4SortOrders(CRKSQLite& source, LPCWSTR table, std::map<UINT, std::vector<UINT>>& orders,
                          COrvida4SkippedRecords& sink, CString& error) {
  return ReadOrvida4Table(source, table, &ReadOrvida4SortOrder, orders, sink, error);
}

bool LoadOrvida4Bookmarks(CRKSQLite& source, SOrvida4Bookmarks& bookmarks, COrvida4SkippedRecords& sink) {
  bookmarks = SOrvida4Bookmarks{};
  CRKBlobStore store;
  CRKMemFile bytes;
  if (store.Attach(orvida4::kSettingsTable, false, &source) != 0) return false;
  if (store.Get(SOrvida4Bookmarks::kSettingsOid, bytes, nullptr) != 0) return false;
  try {
    ReadOrvida4Bookmarks(bytes, bookmarks);
    return true;
  } catch (const CRKException& e) {
    sink.RecordSkipped(orvida4::kSettingsTable, SOrvida4Bookmarks::kSettingsOid, Orvida4TablesCause(e));
    bookmarks = SOrvida4Bookmarks{};
    return false;
  }
}

bool ParseOrvida4Value(const BYTE* data, UINT bytes, SOrvida4Value& value, CString& cause) {
  CRKMemFile in;
  in.Attach(data, bytes);
  try {
    ReadOrvida4Value(in, value);
    return true;
  } catch (const CRKException& e) {
    cause = Orvida4TablesCause(e);
    value = SOrvida4Value{};
    return false;
  }
}
