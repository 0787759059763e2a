#pragma once
// The previous version's property database as the properties step reads it:
// its tables ("rktpt") with their columns ("rktpc") and each column's
// default value, on the source connection. The rows ("rktpd") are read by
// the step itself; Count tells it how many there are.
//
// Runs on the thread that opened the source. Error rule: Count answers
// false (count 0) when the rows cannot be counted; LoadTables answers true
// and keeps what it read, a column's default that is not a value stream
// being reported to the sink and left empty.
#include <map>
#include <vector>

#include "src/dbconverter/Orvida4Records.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvida4SkippedRecords;
class CTZLLogfile;

class COrvida4PropDB {
 public:
  struct SColumn {
    int id = 0;
    int type = 1;  // a value type of SOrvida4Value
    CString name;
    CString description;
    int refTable = 0;   // for references: the referenced table, 0 for none
    int refColumn = 0;  // for references: the referenced column
    SOrvida4Value defaultValue;  // type 0 while the column has none
    int cdisph = 1;
    CString cformat;
    CString ccur;  // the currency unit
    int cdo = 0;   // display order
  };
  struct STable {
    int id = 0;
    CString name;
    CString description;
    std::vector<SColumn> columns;
    // The table of per-file properties, whatever the letter case of its
    // name; every other table is a lookup table of records.
    bool IsImageTable() const { return name.CompareNoCase(u"IMAGE") == 0; }
  };

  // log may be null.
  COrvida4PropDB(CRKSQLite* source, CTZLLogfile* log, COrvida4SkippedRecords& sink);

  bool Count(__int64& count);
  // Empties the map and reads every table with its columns.
  bool LoadTables();
  const std::map<int, STable>& Tables() const { return m_tables; }

 private:
  void LoadColumns(STable& table);
  void ReadColumn(CRKSQLite::CStatement& row, SColumn& column);

  CRKSQLite* m_source;
  CTZLLogfile* m_log;
  COrvida4SkippedRecords& m_sink;
  std::map<int, STable> m_tables;
};
