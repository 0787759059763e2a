// The diagnosis run around its checks: the report file, the progress
// events, the held update queue and the closed file history, the result
// block, and the compaction of the file.
#include "engine/diagnosis/RKEngine5Diagnosis.h"

#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/Version.h"

namespace {

// Both places in Run that write this text also count an error, so damage alone turns the result
// into eResultErrors.
constexpr const char16_t* kDiagnosisDamageText =
    u"    CRITICAL ERROR: The database system reports physical damage in the database file. Such errors are caused by "
    u"disk/network problems, power-failures, blue screens and similar problems outside the control of Orvida. Please "
    u"restore the database from the last working backup.\r\n";
constexpr const char16_t* kDiagnosisDatePattern = u"XLD XLT";
// Compaction needs the file's size and this much more on its drive.
constexpr ULONGLONG kDiagnosisCompactReserve = 16777216;

// Run asks this twice: before ResetErrorIndicators, for damage known beforehand, and after the
// checks, for damage they brought to light.
bool DiagnosisDamaged(CRKEngine5* engine) { return engine->DB().HasError() || engine->IsDBDamaged(); }

CString DiagnosisNow() { return VXNLSLocale().DateTime(COleDateTime::GetCurrentTime(), kDiagnosisDatePattern); }

}  // namespace

// The file object is created closed. Run opens it, and Compact tests IsOpen, so Compact can be
// called on an object that has not run.
CRKEngine5Diagnosis::CRKEngine5Diagnosis(CRKEngine5* engine) : m_engine(engine), m_logFile(new CRKFile()) {}

CRKEngine5Diagnosis::~CRKEngine5Diagnosis() {
  // Destructors are noexcept by default, so an exception escaping here would end the program. The
  // explicit reset brings the file's destruction inside the try; the implicit member destruction
  // comes after the body.
  try {
    m_logFile.reset();
  } catch (...) {
  }
}

// An abort is sticky: a later non-zero answer does not clear m_aborted, only the next Run does.
// Events sent after an abort still reach the callback.
bool CRKEngine5Diagnosis::SendEvent(VXEvent* event) {
  if (!m_callback) return true;
  if (m_callback(event, m_userValue) != 0) return true;
  m_aborted = true;
  return false;
}

// Returns the sticky state, not the callback's latest answer. If one event is answered with 0 and
// the next with 1, SendEvent returns true for the second but this still returns false.
bool CRKEngine5Diagnosis::SendStepEvent(UINT group, UINT data1, UINT data2) {
  VXEvent event(SEventID{group, 0}, data1, data2, nullptr, nullptr, nullptr, 100, 0);
  SendEvent(&event);
  return !m_aborted;
}

bool CRKEngine5Diagnosis::Tick() { return SendStepEvent(eEventTick); }

void CRKEngine5Diagnosis::WriteString(LPCWSTR text, bool lineEnd) {
  m_logFile->WriteString(text);
  if (lineEnd) m_logFile->WriteCRLF();
}

CString CRKEngine5Diagnosis::FormatCount(__int64 count) {
  return VXNLSLocale().Number(count);
}

// The date is written only on success. Without a settings store or a stored value the caller's
// variable keeps what it had.
bool CRKEngine5Diagnosis::GetLastRunDate(COleDateTime& date) {
  VXSettingsStore* settings = m_engine->Settings();
  if (!settings) return false;
  COleDateTime value;
  if (!settings->Get(kLastRunKey, value, COleDateTime())) return false;
  date = value;
  return true;
}

// A read-only database ends the run early and an exception ends it as eResultErrors. An abort
// still goes through the closing steps: the cache is cleared, the results are written and the end
// event is sent.
CRKEngine5Diagnosis::EResult CRKEngine5Diagnosis::Run(const CString& logPath, PFNPROGRESS callback, bool analyze,
                                                      DWORD_PTR userValue) {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 0, u"CRKEngine5Diagnosis::Run", __LINE__, RK_SOURCE_FILE);
  // Declared outside the try, so it lasts through the catch handlers and the reopening of the
  // history until the function returns.
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(&m_engine->UpdateQueue(), true, true);
  CRKFileHistory* history = m_engine->FileHistory();
  bool historyClosed = false;
  // The history takes appends again on every way out, also after an
  // exception: events appended later would otherwise stay in its buffer.
  auto reopenHistory = [&] {
    // Does nothing if the history was not closed or has been reopened already. The flag is cleared
    // before Open, so if Open throws on the normal way out, the call after the handlers does not
    // try again.
    if (!historyClosed) return;
    historyClosed = false;
    history->Open();
  };
  try {
    CRKSQLite& db = m_engine->DB();
    m_errors = 0;
    m_warnings = 0;
    m_logFile->Create(std::u16string(logPath.GetString()), false, FILE_SHARE_READ, 0);
    // The byte order mark has to be the first thing in the file, so that readers recognise the
    // UTF-16 text that follows.
    m_logFile->WriteEncodingBOM(CRKFile::eEncodingUTF16LE);

    bool damageReported = false;
    // Asked before the indicators are reset, which would lose the earlier state, and before the
    // read-only exit, so a damaged read-only database is reported as damaged too.
    if (DiagnosisDamaged(m_engine)) {
      WriteString(kDiagnosisDamageText);
      AddError();
      damageReported = true;
    }
    db.ResetErrorIndicators();

    // No callback is installed yet, so this exit sends no events. It also leaves the stored date
    // of the last run alone.
    if (db.IsReadOnly()) {
      WriteString(u"Database is read-only. Diagnosis cannot run.");
      AddWarning();
      m_logFile->Close();
      return eResultReadOnly;
    }

    // Cleared before the first event goes out: a true left from an earlier run would skip all the
    // checks.
    m_aborted = false;
    m_callback = callback;
    m_userValue = userValue;
    m_analyze = analyze;

    if (history) {
      // Flushed while still open, then closed. The flag is set last, so reopenHistory acts only on
      // a history whose Close has returned.
      history->Flush(false);
      history->Close();
      historyClosed = true;
    }
    m_engine->ReleaseMemory(1);

    SendStepEvent(eEventStarted);
    SendStepEvent(eEventInfoBegin);

    const ULONGLONG started = ::GetTickCount64();
    CString text;
    text.Format(u"Orvida database diagnosis logfile created: %s\r\n", DiagnosisNow().GetString());
    WriteString(text);
    LogStats();
    m_engine->ValidateFavoriteSets(nullptr, 0);
    SendStepEvent(eEventInfoEnd, 1);

    PreOps();
    // The order matters: the file and folder checks remove records, and the category and
    // collection checks then compare their ids with the files that are left. After an abort the
    // current check finishes its closing steps and the remaining ones are skipped.
    if (!m_aborted) CheckFiles();
    if (!m_aborted) CheckFolders();
    if (!m_aborted) CheckGroups();
    if (!m_aborted) CheckCollections();
    if (!m_aborted) CheckFileHist();
    if (!m_aborted) CheckTimeline();
    if (!m_aborted) CheckMetabase();
    if (!m_aborted) CheckCache();
    if (!m_aborted) CheckAnno();
    if (!m_aborted) CheckVisualQuery();
    if (!m_aborted) CheckFavorites();
    if (!m_aborted) CheckQuelltarData();
    if (!m_aborted && m_trimTagData) DoTrimTagData();
    PostOps(m_aborted);

    // A skipped analysis still sends its end event, with outcome 1, so a listener following the
    // steps sees this one closed.
    if (m_aborted || !m_analyze)
      SendStepEvent(eEventAnalyzeEnd, 1);
    else
      Analyze();
    if (!m_aborted) WriteTest();

    WriteString(u"\r\nResults:\r\n");
    // The string returned by FormatCount lives until the end of the statement, so the pointer
    // passed to Format stays valid.
    text.Format(u"    Errors:    %s\r\n", FormatCount(m_errors).GetString());
    WriteString(text);
    text.Format(u"    Warnings:  %s\r\n", FormatCount(m_warnings).GetString());
    WriteString(text);
    if (m_errors > 0)
      WriteString(
          u"\r\n  + + IMPORTANT NOTICE TO USER + +\r\n\r\n  If the above error count is greater than 0 you should run the "
          u"diagnosis again to ensure that all errors have been repaired.\r\n  If errors remain in the database you "
          u"should definitely restore your last known backup of the database file!\r\n\r\n");
    if (m_aborted) WriteString(u"Database diagnosis aborted by user!");
    // Tick counts are not affected by changes to the system clock. 3725900 ms give 3725 seconds,
    // printed as 01:02.05 for hours, minutes and seconds; the hours start again at 0 after 24.
    const ULONGLONG seconds = (::GetTickCount64() - started) / 1000;
    text.Format(u"\r\nOrvida database diagnosis logfile closed: %s (%02d:%02d.%02d)\r\n", DiagnosisNow().GetString(),
                static_cast<int>((seconds / 3600) % 24), static_cast<int>((seconds / 60) % 60),
                static_cast<int>(seconds % 60));
    WriteString(text);
    // Stands before the result is worked out, so damage first seen during the checks also makes it
    // eResultErrors. The flag keeps the text from appearing twice.
    if (!damageReported && DiagnosisDamaged(m_engine)) {
      WriteString(kDiagnosisDamageText);
      AddError();
    }
    // Closed before the end event, so a listener can open the finished report when the event
    // arrives.
    m_logFile->Close();
    SendStepEvent(eEventEnded, 1);
    // Warnings do not affect the result, and an aborted run without errors answers eResultOK.
    // Callers tell the two apart with UserAbort.
    const EResult result = m_errors > 0 ? eResultErrors : eResultOK;

    reopenHistory();
    if (VXSettingsStore* settings = m_engine->Settings())
      settings->Set(kLastRunKey, COleDateTime::GetCurrentTime());
    if (!db.HasError()) m_engine->ResetEnginePanic();
    // The user value may point to an object of the caller that does not outlive the run, so
    // neither it nor the callback is kept.
    m_callback = nullptr;
    m_userValue = 0;
    return result;
  } catch (const CRKException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // Outcome 0 marks the failed run. The callback is foreign code and may throw, so it gets its own
  // try; otherwise the cleanup below would be skipped.
  try {
    SendStepEvent(eEventEnded, 0);
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_callback = nullptr;
  m_userValue = 0;
  reopenHistory();
  return eResultErrors;
}

void CRKEngine5Diagnosis::LogStats() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::LogStats", __LINE__, RK_SOURCE_FILE);
  WriteString(u"\r\nApplication Info:\r\n");
  // The running program's module: the resource module, the program itself by default.
  char16_t modulePath[MAX_PATH] = {};
  ::GetModuleFileNameW(static_cast<HMODULE>(AfxGetResourceHandle()), modulePath, MAX_PATH);
  const CString module(modulePath);
  VXFSFileVersionInfo version;
  VXFileSystem::GetVersionInfo(module, version);
  // Each DWORD packs two parts, the first in the high word. An MS value of 0x00050002 prints as
  // 5.2.
  const DWORD ms = version.m_FixedInfo.dwFileVersionMS;
  const DWORD ls = version.m_FixedInfo.dwFileVersionLS;
  CString text;
  text.Format(u"    Version:                      %lu.%lu.%lu.%lu\r\n", static_cast<ULONG>(ms >> 16),
              static_cast<ULONG>(ms & 0xFFFF), static_cast<ULONG>(ls >> 16), static_cast<ULONG>(ls & 0xFFFF));
  WriteString(text);
  text.Format(u"    Filename:                     %s\r\n", module.GetString());
  WriteString(text);

  WriteString(u"\r\nGeneral Database Info:\r\n");
  CRKSQLite& db = m_engine->DB();
  text.Format(u"    Database file name:           %s\r\n", db.GetFileName().GetString());
  WriteString(text);
  text.Format(u"    Database file size on disk:   %s\r\n",
              VXNLSLocale().FileSize(static_cast<__int64>(db.GetFileSize())).GetString());
  WriteString(text);
  std::vector<UINT> ids;
  m_engine->GetFolders(ids);
  text.Format(u"    Number of folders:            %s\r\n", FormatCount(static_cast<__int64>(ids.size())).GetString());
  WriteString(text);
  ids.clear();
  m_engine->GetFiles(ids);
  text.Format(u"    Number of files:              %s\r\n", FormatCount(static_cast<__int64>(ids.size())).GetString());
  WriteString(text);
  ids.clear();
  {
    CTZLogfileMethodTracker groups(m_engine->LogFile(), 50, u"CRKEngine5::GetGroups", __LINE__, RK_SOURCE_FILE);
    m_engine->Catalog().GetGroups(ids);
  }
  text.Format(u"    Number of categories:         %s\r\n", FormatCount(static_cast<__int64>(ids.size())).GetString());
  WriteString(text);
  // Puts the head of the report on disk before the long checks start, where other programs can
  // already read it.
  m_logFile->Flush();
}

void CRKEngine5Diagnosis::PreOps() {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::PreOps", __LINE__, RK_SOURCE_FILE);
  WriteString(u"    Clearing oid cache.\r\n");
  m_engine->DB().Execute(u"DELETE FROM b4tcache;");
}

void CRKEngine5Diagnosis::PostOps(bool /*aborted*/) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKEngine5Diagnosis::PostOps", __LINE__, RK_SOURCE_FILE);
  WriteString(u"    Clearing oid cache.\r\n");
  m_engine->DB().Execute(u"DELETE FROM b4tcache;");
}

// Must not be called inside an open transaction, as SQLite refuses VACUUM there. Besides the named
// results it can return engine codes; the enum's fixed int type makes those casts well defined.
CRKEngine5Diagnosis::EResult CRKEngine5Diagnosis::Compact(CRKSQLite::SPHData* progress) {
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 0, u"CRKEngine5Diagnosis::Compact", __LINE__, RK_SOURCE_FILE);
  try {
    CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler enabler(&m_engine->UpdateQueue(), true, true);
    CRKSQLite& db = m_engine->DB();
    CRKSQLite::CProgressHandlerWrapper handler(&db, progress);
    m_engine->ReleaseMemory(1);

    const CString path = db.GetFileName();
    CString drive;
    VXFileSystem::FileSplit(path, &drive, nullptr, nullptr, nullptr);
    if (drive.GetLength() == 2) drive.MakeUpper();
    ULONGLONG size = 0;
    VXFileSystem::GetFileSize(path, size);
    ULONGLONG freeBytes = 0;
    VXFileSystem* fileSystem = m_engine->FileSystem();
    // Free space that cannot be found out counts as too little, so the compaction does not start
    // on a guess.
    const bool known = fileSystem && fileSystem->GetDiskFreeBytes(path, freeBytes);
    // A file of 104857600 bytes (100 MB) needs 121634816 bytes (116 MB) free to pass.
    if (!known || freeBytes < size + kDiagnosisCompactReserve) {
      // Without an open report the return code alone tells the caller.
      if (m_logFile->IsOpen()) {
        CString text;
        // The advice is twice the file size plus 16 MB, more than the minimum tested above: 216 MB
        // for a 100 MB file.
        text.Format(
            u"      Warning: INSUFFICIENT free disk space for compacting the database. At least %lu MB are needed on "
            u"drive %s.\r\n",
            static_cast<ULONG>(2 * size / 1048576 + 16), drive.GetString());
        WriteString(text);
      }
      return eResultNoSpace;
    }

    const ULONGLONG vacuumStart = ::GetTickCount64();
    const int vacuum = db.Execute(u"VACUUM;");
    // A failure is logged but does not end the call. The statistics are still refreshed, and the
    // code is returned after the timings are logged.
    if (vacuum != 0) log->AddFormat(u"        VAC failed: %lu", 1, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(vacuum));
    m_engine->UpdateQueue().ResetUpdateCounter();
    const ULONGLONG analyzeStart = ::GetTickCount64();
    // Renews the statistics SQLite's query planner works with. Its result does not influence what
    // Compact returns.
    db.Execute(u"ANALYZE");
    log->AddFormat(u"        ANA: %lus", 2, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>((::GetTickCount64() - analyzeStart) / 1000));
    log->AddFormat(u"        VAC: %lus", 2, __LINE__, RK_SOURCE_FILE,
                   static_cast<ULONG>((::GetTickCount64() - vacuumStart) / 1000));
    // A refused or failed compaction is no success: the caller gets the
    // engine's code for it (10505 while another connection holds the file).
    if (vacuum != 0) return static_cast<EResult>(CRKSQLite::MapRKERR(vacuum));
    return eResultOK;
  } catch (const CRKException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return static_cast<EResult>(10002);
}
