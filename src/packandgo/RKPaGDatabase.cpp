// CRKPaG's database checks: opening a database as the main program opens
// it, the diagnosis before packing, the compaction, and the integrity
// check of a restored file, with the progress handler that lets the
// database system's long statements see the abort. The rest of the engine
// object is in RKPaG.cpp.
#include <atomic>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "src/packandgo/PAGResManager.h"
#include "src/toolframe/DiagnosisLogPath.h"
#include "src/packandgo/RKPaG.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

constexpr int kDatabaseTrackingLevel = 10;
constexpr ULONGLONG kDatabaseAbortCheckInterval = 500;
constexpr const char16_t* kDatabaseIntegrityCheck = u"PRAGMA integrity_check(10)";
constexpr int kDatabaseIntegrityRows = 10;
constexpr const char16_t* kDatabaseDamageLine =
    u"Diagnosis failed. Database system reports phyical damage to the database file.";
// Where the diagnosis report goes when the protocol file has no name: the
// name the application gives the protocol, in the temporary folder.
constexpr const char16_t* kDatabaseFallbackProtocol = u"OrvidaPackAndGo.txt";

// When any connection of the process last looked at the abort flag. Every
// connection's handler reads and writes it, from whatever thread runs its statement.
std::atomic<ULONGLONG> g_databaseLastAbortCheck{0};
// The statement of the integrity check while a test has replaced it.
std::atomic<const char16_t*> g_databaseIntegrityStatement{nullptr};

void DatabaseSetOption(CRKEngine5& engine, int id, const CString& value) {
  if (VXProperty* property = engine.VXPGetProperty(id)) property->SetString(value);
}

}  // namespace

CRKPaG::IntegrityCheckStatementForTesting::IntegrityCheckStatementForTesting(const char16_t* sql) {
  g_databaseIntegrityStatement = sql;
}

CRKPaG::IntegrityCheckStatementForTesting::~IntegrityCheckStatementForTesting() {
  g_databaseIntegrityStatement = nullptr;
}

void CRKPaG::SetFailure(const char16_t* textId, const CString* path) {
  CString text = CPAGResManager::Instance()->GetString(textId);
  if (path != nullptr) text.Replace(u"{0}", *path);
  m_strLastError = text;
  m_error = true;
}

int CRKPaG::SQLiteProgressHandler(DWORD_PTR user) {
  const ULONGLONG now = ::GetTickCount64();
  ULONGLONG last = g_databaseLastAbortCheck.load();
  if (now - last <= kDatabaseAbortCheckInterval) return 0;
  // Another connection that took this look meanwhile has it; ours comes later.
  if (!g_databaseLastAbortCheck.compare_exchange_strong(last, now)) return 0;
  const auto* engine = reinterpret_cast<const CRKPaG*>(user);
  return engine != nullptr && engine->IsAborted() ? 1 : 0;
}

void CRKPaG::ResetAbortLookForTesting() { g_databaseLastAbortCheck = 0; }

bool CRKPaG::OpenDatabase(const CString& path, CRKEngine5& engine) {
  CTZLogfileMethodTracker tracker(m_log, kDatabaseTrackingLevel, u"CRKPaG::OpenDatabase", __LINE__, RK_SOURCE_FILE);
  try {
    DatabaseSetOption(engine, CRKEngine5::eOptCacheFolder, m_DatabaseSetup.m_strCacheFolder);
    DatabaseSetOption(engine, CRKEngine5::eOptConfigFolder, m_DatabaseSetup.m_strConfigFolder);
    DatabaseSetOption(engine, CRKEngine5::eOptUILangID, m_DatabaseSetup.m_strLanguage);
    DatabaseSetOption(engine, CRKEngine5::eOptETPath, m_DatabaseSetup.m_strExifTool);
    return engine.Open(path, &CRKPaG::EngineProgress, reinterpret_cast<DWORD_PTR>(this), false, true, true) ==
           rk::kEngineSuccess;
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// ---- diagnosis
void CRKPaG::RunDiag(const CString& path) {
  CTZLogfileMethodTracker tracker(m_log, kDatabaseTrackingLevel, u"CRKPaG::RunDiag", __LINE__, RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  CString line;
  line.Format(u"Running diagnosis on %s.", path.GetString());
  WriteProtocolLine(line);
  CString extension;
  VXFileSystem::FileSplit(path, nullptr, nullptr, nullptr, &extension);
  if (extension.MakeUpper() != u".RKD5") return;
  Notify(eNoticeDiagnosing, 0);
  GuardedStep(__LINE__, RK_SOURCE_FILE, [&] { DiagnoseDatabase(path); });
  WriteDuration(start, nullptr);
}

void CRKPaG::DiagnoseDatabase(const CString& path) {
  VXFileSystem fileSystem(nullptr, nullptr, 0);
  CRKEngine5 engine(m_log, m_DatabaseSetup.m_pPlugIns, &fileSystem);
  CRKEngine5Diagnosis diagnosis(&engine);
  // Closed before the diagnosis and the engine go, whichever way this ends.
  auto close = plat::MakeScopeExit([&] { engine.Close(nullptr, 0); });
  CString protocolPath = m_protocol != nullptr ? CString(m_protocol->Name().c_str()) : CString();
  if (protocolPath.IsEmpty()) protocolPath = VXFileSystem::GetTempPathW() + kDatabaseFallbackProtocol;
  const CString logPath = toolframe::DiagnosisLogPath(protocolPath);
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    m_RunSummary.m_strDiagLogFile = logPath;
  }
  if (!OpenDatabase(path, engine)) {
    // An open the user stopped is no fault of the database: the abort ends the run.
    if (IsAborted()) return;
    WriteProtocolLine(u"Cannot open database for diagnosis.");
    SetFailure(u"VXR_ERRMSG_FRM_DBOPEN", &path);
    return;
  }
  if (IsDatabaseDamaged(engine)) {
    ReportPhysicalDamage(path);
    return;
  }
  RememberDatabaseCache(path, engine);
  // Damage the connection met during a diagnosis that passed.
  if (!RunDiagnosisTwice(diagnosis, logPath) && engine.DB().HasError()) ReportPhysicalDamage(path);
}

bool CRKPaG::IsDatabaseDamaged(CRKEngine5& engine) { return engine.IsDBDamaged() || engine.DB().HasError(); }

void CRKPaG::ReportPhysicalDamage(const CString& path) {
  WriteProtocolLine(kDatabaseDamageLine);
  SetFailure(u"VXR_ERRMSG_FRM_DBPHYSDAMAGE", &path);
}

void CRKPaG::RememberDatabaseCache(const CString& path, CRKEngine5& engine) {
  if (m_DatabaseCaches.count(path) != 0) return;
  const VXProperty* cache = engine.VXPGetProperty(CRKEngine5::eOptCacheFolder);
  m_DatabaseCaches[path] =
      SDatabaseCache{engine.GetUniqueIDString(), cache != nullptr ? cache->GetString() : CString()};
}

// 0 (no errors) and 2 (read-only, nothing checked) pass; 1 is errors left or a failed run.
bool CRKPaG::RunDiagnosisTwice(CRKEngine5Diagnosis& diagnosis, const CString& logPath) {
  const DWORD_PTR user = reinterpret_cast<DWORD_PTR>(this);
  if (diagnosis.Run(logPath, &CRKPaG::EngineProgress, true, user) != CRKEngine5Diagnosis::eResultErrors || IsAborted())
    return false;
  WriteProtocolLine(u"Diagnosis failed. Running it a second time.");
  if (diagnosis.Run(logPath, &CRKPaG::EngineProgress, false, user) != CRKEngine5Diagnosis::eResultErrors || IsAborted())
    return false;
  WriteProtocolLine(u"Diagnosis failed a second time. Database is damaged.");
  SetFailure(u"VXR_ERRMSG_FRM_DBDIAG_FAILED");
  return true;
}
// ----

// ---- compaction
void CRKPaG::RunCompact(const CString& path) {
  CTZLogfileMethodTracker tracker(m_log, kDatabaseTrackingLevel, u"CRKPaG::RunCompact", __LINE__, RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  Notify(eNoticeCompacting, 0);
  GuardedStep(__LINE__, RK_SOURCE_FILE, [&] {
    if (CRKSQLite::Vacuum(path, m_log, &m_SQLiteProgress, true, nullptr) || IsAborted()) return;
    WriteProtocolLine(u"Optimization failed. See application log file for details.");
    SetFailure(u"VXR_ERRMSG_FRM_DBCOMACT_FAILED");
  });
  WriteDuration(start, nullptr);
}
// ----

// ---- integrity check of a restored database
void CRKPaG::RunIntegrityCheck(const CString& path) {
  CTZLogfileMethodTracker tracker(m_log, kDatabaseTrackingLevel, u"CRKPaG::RunIntegrityCheck", __LINE__,
                                  RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  Notify(eNoticeDiagnosing, 0);
  CString line;
  line.Format(u"Running analysis for restored database '%s'", path.GetString());
  WriteProtocolLine(line);
  GuardedStep(__LINE__, RK_SOURCE_FILE, [&] {
    CRKSQLite db;
    db.SetLogFile(m_log);
    if (db.Open(path, 0, false, true, true, 1) != 0) {
      line.Format(u"Failed to open restored database '%s'", path.GetString());
      WriteProtocolLine(line);
      SetFailure(u"VXR_ERRMSG_FRM_DBDIAG_FAILED");
      return;
    }
    const bool passed = IntegrityCheckPassed(db);
    db.Close();
    if (passed) {
      WriteProtocolLine(u"Analysis of restored database completed successfully.");
      return;
    }
    WriteProtocolLine(u"Analysis of restored database failed. See application log file for details.");
    SetFailure(u"VXR_ERRMSG_FRM_DBDIAG_FAILED");
  });
  WriteDuration(start, nullptr);
}

bool CRKPaG::IntegrityCheckPassed(CRKSQLite& db) {
  CRKSQLite::CProgressHandlerWrapper handler(&db, m_SQLiteProgress);
  CRKSQLite::CStatement statement(&db);
  const char16_t* replaced = g_databaseIntegrityStatement.load();
  if (statement.Prepare(replaced != nullptr ? replaced : kDatabaseIntegrityCheck) != 0) return false;
  int rows = 0;
  bool firstSaysOK = false;
  int result = statement.Execute();
  for (; result == 100 && rows < kDatabaseIntegrityRows; result = statement.Step()) {
    if (rows++ == 0) {
      CString first = statement.GetString(0);
      firstSaysOK = first.MakeUpper().Trim() == u"OK";
    }
  }
  // A check that could not run to its end has not shown the file sound.
  const bool ended = result == 0 || result == 101 || rows == kDatabaseIntegrityRows;
  statement.Finalize();
  return ended && rows == 1 && firstSaysOK;
}
// ----
