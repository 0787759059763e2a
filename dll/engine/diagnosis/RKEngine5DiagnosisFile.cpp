// The diagnosis steps on the database file as a whole: the integrity check
// with index and statistics rebuilds, the write test, and the trimming of
// the values of excluded tags.
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/ScopeExit.h"

namespace {

// Three upper-case GUIDs joined by hyphens: 110 characters, written and read back.
constexpr const char16_t* kDiagFileTestText =
    u"3F2504E0-4F89-11D3-9A0C-0305E82C3301-6B29FC40-CA47-1067-B31D-00DD010662DA-"
    u"A2C6E1B5-7D3F-4E0A-9C8B-1F2E3D4C5B6A";
constexpr int kDiagFileTestRows = 10000;
constexpr UINT kDiagFileProgressCalls = 2000;
constexpr ULONGLONG kDiagFileProgressMs = 2000;

ULONG DiagFileSeconds(ULONGLONG since) { return static_cast<ULONG>((::GetTickCount64() - since) / 1000); }

}  // namespace

int CRKEngine5Diagnosis::AnalyzeProgress(DWORD_PTR value) {
  CRKEngine5Diagnosis* diagnosis = reinterpret_cast<CRKEngine5Diagnosis*>(value);
  if (!diagnosis) return 0;
  if (diagnosis->m_analyzeCalls <= kDiagFileProgressCalls) {
    ++diagnosis->m_analyzeCalls;
    return 0;
  }
  diagnosis->m_analyzeCalls = 0;
  const ULONGLONG now = ::GetTickCount64();
  if (now - diagnosis->m_analyzeTick > kDiagFileProgressMs) {
    diagnosis->Tick();
    diagnosis->m_analyzeTick = ::GetTickCount64();
  }
  return diagnosis->m_aborted ? 1 : 0;
}

void CRKEngine5Diagnosis::Analyze() {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 0, u"CRKEngine5Diagnosis::Analyze", __LINE__, RK_SOURCE_FILE);
  SendStepEvent(eEventAnalyzeBegin);
  WriteString(u"\r\nAnalyzing database:\r\n");
  CRKSQLite& db = m_engine->DB();
  if (db.IsOpen()) {
    m_analyzeCalls = 0;
    m_analyzeTick = 0;
    CRKSQLite::SPHData data;
    data.handler = &CRKEngine5Diagnosis::AnalyzeProgress;
    data.userValue = reinterpret_cast<DWORD_PTR>(this);
    data.steps = 100;
    CRKSQLite::CProgressHandlerWrapper handler(&db, data);

    bool damaged = false;
    std::vector<CString> rows;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(u"PRAGMA integrity_check(100)") == 0) {
        int count = 0;
        for (int step = statement.Execute(true); step == 100 && count < 100; step = statement.Step(true), ++count) {
          CString text = statement.GetString(0);
          if (count == 0) {
            CString first = text;
            first.MakeUpper();
            first.Trim();
            if (first != u"OK") damaged = true;
          } else {
            damaged = true;
          }
          if (text != u"OK") rows.push_back(text);
        }
      }
    }
    if (log->GetLogLevel() >= 10) log->AddInformal(u"Integríty Check completed", 10, __LINE__, RK_SOURCE_FILE);
    if (damaged) {
      AddError(static_cast<int>(rows.size()) + 1);
      WriteString(
          u"    ERRORS were found in database file structure!\r\nThis usually indicates that the database file is "
          u"physically damaged on disk. Such errors cannot be repaired.\r\nYou should RESTORE THE LAST KNOWN WORKING "
          u"BACKUP of your database!\r\n");
      for (const CString& row : rows) {
        CString line;
        line.Format(u"    '%s'\r\n", row.GetString());
        WriteString(line);
      }
      const ULONGLONG start = ::GetTickCount64();
      db.Execute(u"REINDEX");
      log->AddFormat(u"        RDX: %lus", 2, __LINE__, RK_SOURCE_FILE, DiagFileSeconds(start));
    }
    WriteString(u"\r\nOptimizing Database, rebuilding optimial index structures and query plans:\r\n");
    if (log->GetLogLevel() >= 10) log->AddInformal(u"        Begin ANA", 10, __LINE__, RK_SOURCE_FILE);
    const ULONGLONG start = ::GetTickCount64();
    db.Execute(u"ANALYZE");
    log->AddFormat(u"        Finish ANA: %lus", 2, __LINE__, RK_SOURCE_FILE, DiagFileSeconds(start));
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventAnalyzeEnd, 1);
}

void CRKEngine5Diagnosis::WriteTest() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::WriteTest", __LINE__,
                                  RK_SOURCE_FILE);
  SendStepEvent(eEventWriteTestBegin);
  WriteString(u"\r\nWriteTest:\r\n");
  CRKSQLite& db = m_engine->DB();
  if (db.IsOpen()) {
    CSQLiteTransaction transaction(&db, true, u"CRKEngine5Diagnosis::WriteTest", __LINE__);
    if (!transaction.BeginTrans()) {
      WriteString(u"    Failed to begin transaction.\r\n");
    } else if (db.Execute(u"DROP TABLE IF EXISTS diag_wt; CREATE TABLE diag_wt (data TEXT); CREATE INDEX diag_wt_data "
                          u"ON diag_wt(data);") != 0) {
      AddError();
      WriteString(u"    Error: Failed to create table.\r\n");
    } else {
      {
        CRKSQLite::CStatement insert(&db);
        if (insert.Prepare(u"INSERT INTO diag_wt (data) VALUES(?1)") == 0) {
          for (int i = 0; i < kDiagFileTestRows; ++i) {
            insert.BindString(1, kDiagFileTestText);
            const int result = insert.Execute(true);
            insert.Reset();
            if (result != 0 && result != 101) {
              WriteString(u"    Error writing data.\r\n");
              break;
            }
            if (i % 1000 == 0 && m_aborted) break;
          }
        }
      }
      if (!transaction.Commit()) {
        AddError();
        WriteString(u"    Error: Failed to commit changes to the database file.\r\n");
      } else if (!m_aborted) {
        CSQLiteTransaction reading(&db, true, u"CRKEngine5Diagnosis::WriteTest", __LINE__);
        if (!reading.BeginTrans(false, true)) {
          WriteString(u"    Failed to begin transaction.\r\n");
        } else {
          CRKSQLite::CStatement select(&db);
          int step = select.Prepare(u"SELECT ROWID,data FROM diag_wt") == 0 ? select.Execute(true) : 1;
          if (step != 100) {
            AddError();
            WriteString(u"    Error: Failed to select data.\r\n");
          } else {
            int count = 0;
            for (; step == 100; step = select.Step(true)) {
              ++count;
              if (select.GetString(1) != kDiagFileTestText) {
                AddError();
                WriteString(u"    Error: Written and read data does not match.\r\n");
                break;
              }
              if (count % 1000 == 0 && m_aborted) break;
            }
            if (!m_aborted && count != kDiagFileTestRows) {
              AddError();
              WriteString(u"    Error: Number of rows read wrong.\r\n");
            }
          }
        }
      }
      db.Execute(u"DROP TABLE IF EXISTS diag_wt");
    }
  }
  WriteString(u"Completed.\r\n");
  SendStepEvent(eEventWriteTestEnd, 1);
}

void CRKEngine5Diagnosis::DoTrimTagData() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::DoTrimTagData", __LINE__,
                                  RK_SOURCE_FILE);
  WriteString(u"\r\nTrimming Tag Data:\r\n");
  VXMetabaseTagManager* tags = m_engine->Metabase().TagManager();
  if (!tags || !tags->NeedsTrim()) {
    WriteString(u"Completed. Nothing to do.\r\n");
    SendStepEvent(eEventTrimEnd, 1, 0);
    return;
  }
  SendStepEvent(eEventTrimBegin);
  const ULONGLONG start = ::GetTickCount64();
  CRKSQLite& db = m_engine->DB();
  bool committed = false;
  LONG removed = 0;
  if (db.IsOpen()) {
    // The store's cached values go before the rows and again after the
    // transaction, so no read under way keeps a trimmed value.
    VXMetabase& metabase = m_engine->Metabase();
    metabase.ValueCacheRemove(0u);
    const auto forget = plat::MakeScopeExit([&] { metabase.ValueCacheRemove(0u); });
    CSQLiteTransaction transaction(&db, false, u"CRKEngine5Diagnosis::DoTrimTagData", __LINE__);
    if (transaction.BeginTrans()) {
      const CString table = CRKSQLite::CreateTemporaryTableName();
      if (db.CreateTemporaryTableOid(table.GetString(), tags->GetExcludedTags())) {
        CString sql;
        sql.Format(u"DELETE FROM md_tag_data WHERE tag_oid IN (SELECT oid FROM %s)", table.GetString());
        if (db.Execute(sql.GetString()) == 0) {
          removed = db.GetNumberOfRowsModified();
          committed = transaction.Commit();
        }
      }
      db.DropTable(table.GetString());
    }
  }
  if (committed) {
    tags->ResetTrim();
    CString text;
    text.Format(u"Completed in %lus. %ld rows removed.\r\n", DiagFileSeconds(start), removed);
    WriteString(text);
  } else {
    removed = 0;
    WriteString(u"Failed.\r\n");
  }
  SendStepEvent(eEventTrimEnd, committed ? 1 : 0, static_cast<UINT>(removed));
}
