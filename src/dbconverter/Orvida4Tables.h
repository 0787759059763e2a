#pragma once
// The previous version's database as the converter reads it: the source is
// opened read-only without touching its journal mode, and each blob-store
// table is read whole into an ordered map by object id, so that every step
// works through its records in ascending id order.
//
// A record that cannot be read (cut short, a count or a length beyond its
// bytes) costs that record only: the reader tells the run's sink which
// table and object it skipped, and reads the rest of the table.
//
// Error rule: the table readers give 0, or the blob store's result when the
// table cannot be attached, counted or walked to its end; the error text
// then holds that code and the connection's message.
#include <functional>
#include <map>
#include <vector>

#include "src/dbconverter/Orvida4Records.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

// Where the readers report the records they skip; the conversion run turns
// each report into its protocol line and warning.
class COrvida4SkippedRecords {
 public:
  virtual ~COrvida4SkippedRecords() = default;
  // cause: what the stream reported, for the log.
  virtual void RecordSkipped(LPCWSTR table, UINT oid, const CString& cause) = 0;
};

// The blob-store tables of the source.
namespace orvida4 {
inline constexpr const char16_t* kSettingsTable = u"b4tset";
inline constexpr const char16_t* kFolderTable = u"b4trkc2";
inline constexpr const char16_t* kFileTable = u"b4trkc3";
inline constexpr const char16_t* kGroupTable = u"b4trkc4";
inline constexpr const char16_t* kTransformTable = u"b4trkc11";
inline constexpr const char16_t* kThumbTable = u"b4trkt3";
inline constexpr const char16_t* kFolderOrderTable = u"b4trklt1";
inline constexpr const char16_t* kGroupOrderTable = u"b4trklt2";
inline constexpr const char16_t* kBookmarkOrderTable = u"b4trklt3";
}  // namespace orvida4

// Opens the source file for reading only: synchronous mode 0, the journal
// mode the file has, one second of waiting for a lock. 0 or the
// connection's result.
int OpenOrvida4Source(CRKSQLite& source, LPCWSTR path);

// The number of objects of the table.
int CountOrvida4Table(CRKSQLite& source, LPCWSTR table, __int64& count, CString& error);

// Walks the table in id order and hands every object's bytes to read, a
// stream positioned at the object's first byte; a read that throws
// CRKException skips the object with a report to the sink.
int WalkOrvida4Table(CRKSQLite& source, LPCWSTR table, const std::function<void(UINT oid, CRKFile& in)>& read,
                     COrvida4SkippedRecords& sink, CString& error);

// Every record of the table read by reader into the map under its object id.
template <typename Record>
int ReadOrvida4Table(CRKSQLite& source, LPCWSTR table, void (*reader)(CRKFile&, Record&),
                     std::map<UINT, Record>& records, COrvida4SkippedRecords& sink, CString& error) {
  records.clear();
  return WalkOrvida4Table(
      source, table,
      [&](UINT oid, CRKFile& in) {
        Record record;
        reader(in, record);
        records[oid] = std::move(record);
      },
      sink, error);
}

// The custom sort orders of one of the three order tables.
int ReadOrvida4SortOrders(CRKSQLite& source, LPCWSTR table, std::map<UINT, std::vector<UINT>>& orders,
                          COrvida4SkippedRecords& sink, CString& error);

// The bookmarks of settings object 105; false when the object is missing
// (nothing is bookmarked) or cannot be read (then reported to the sink).
bool LoadOrvida4Bookmarks(CRKSQLite& source, SOrvida4Bookmarks& bookmarks, COrvida4SkippedRecords& sink);

// A value stream stored as a blob (the cdef and data columns); false, with
// the stream's cause, when it does not fit its bytes.
bool ParseOrvida4Value(const BYTE* data, UINT bytes, SOrvida4Value& value, CString& cause);
