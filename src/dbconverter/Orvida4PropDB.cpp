// COrvida4PropDB: the old property database's tables and columns (Orvida4PropDB.h).
#include "src/dbconverter/Orvida4PropDB.h"

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "src/dbconverter/Orvida4Tables.h"

namespace {
// The source name its log entries carry, as the previous version named it.
constexpr const char16_t* kOrvida4PropDBSource = u"rk4\\Orvida4PropDB";
constexpr int kOrvida4PropDBTrackLevel = 10;
constexpr int kOrvida4PropDBRow = 100;
}  // namespace

COrvida4PropDB::COrvida4PropDB(CRKSQLite* source, CTZLLogfile* log, COrvida4SkippedRecords& sink)
    : m_source(source), m_log(log), m_sink(sink) {}

bool COrvida4PropDB::Count(__int64& count) {
  CTZLogfileMethodTracker track(m_log, kOrvida4PropDBTrackLevel, u"COrvida4PropDB::Count", __LINE__,
                                kOrvida4PropDBSource);
  count = 0;
  CRKSQLite::CStatement statement(m_source);
  if (statement.Prepare(u"SELECT COUNT(*) FROM rktpd") != 0) return false;
  if (statement.Execute() != kOrvida4PropDBRow) return false;
  count = statement.GetInt(0);
  return true;
}

bool COrvida4PropDB::LoadTables() {
  CTZLogfileMethodTracker track(m_log, kOrvida4PropDBTrackLevel, u"COrvida4PropDB::LoadTables", __LINE__,
                                kOrvida4PropDBSource);
  m_tables.clear();
  CRKSQLite::CStatement rows(m_source);
  if (rows.Prepare(u"SELECT oid,tname,tdesc FROM rktpt") != 0) return true;
  for (int rc = rows.Execute(); rc == kOrvida4PropDBRow; rc = rows.Step()) {
    STable table;
    table.id = static_cast<int>(rows.GetInt(0));
    table.name = rows.GetString(1);
    table.description = rows.GetString(2);
    LoadColumns(table);
    const int id = table.id;
    m_tables[id] = std::move(table);
  }
  return true;
}

void COrvida4PropDB::LoadColumns(STable& table) {
  CRKSQLite::CStatement rows(m_source);
  if (rows.Prepare(u"SELECT oid,ctype,cname,cdesc,crtt,crtc,cdef,cdisph,cformat,ccur,cdo FROM rktpc WHERE toid = ?1") !=
      0)
    return;
  rows.BindInt(1, table.id);
  for (int rc = rows.Execute(); rc == kOrvida4PropDBRow; rc = rows.Step()) {
    SColumn column;
    ReadColumn(rows, column);
    table.columns.push_back(std::move(column));
  }
}

void COrvida4PropDB::ReadColumn(CRKSQLite::CStatement& row, SColumn& column) {
  column.id = static_cast<int>(row.GetInt(0));
  column.type = static_cast<int>(row.GetInt(1));
  column.name = row.GetString(2);
  column.description = row.GetString(3);
  column.refTable = static_cast<int>(row.GetInt(4));
  column.refColumn = static_cast<int>(row.GetInt(5));
  VXBlob cdef;
  CString cause;
  // A zero-length blob is no default either.
  if (row.GetBlob(6, cdef) && cdef.Size() != 0 && !ParseOrvida4Value(cdef.Buffer(), cdef.Size(), column.defaultValue, cause))
    m_sink.RecordSkipped(u"rktpc", static_cast<UINT>(column.id), cause);
  column.cdisph = static_cast<int>(row.GetInt(7));
  column.cformat = row.GetString(8);
  column.ccur = row.GetString(9);
  column.cdo = static_cast<int>(row.GetInt(10));
}
