// CDBConverter: the run's stages, its reports and its protocol (DBConverter.h).
#include "src/dbconverter/DBConverter.h"

#include <cmath>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/OrvidaApp.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Power.h"
#include "win32/TextConv.h"

namespace {
// Carries one conversion from opening the databases to the closing summary, with Run as the path
// through it. Run clears the old state, opens source and target, lets RunSteps write inside one
// transaction, closes both and reports the end. Two flags steer it: m_failed, set by the stage
// that fails, and m_abort, which another thread may set; Stopped joins them and later stages are
// skipped once it holds. Progress goes out as posted messages and as protocol lines.
constexpr int kRunTrackLevel = 5;
// The engine's code for success is not zero. Its results must be compared with this value, while
// OpenOrvida4Source returns 0 when it succeeds.
constexpr DWORD kEngineOk = 10001;
// Long date (DATE_LONGDATE) in the start and end lines.
constexpr DWORD kRunLongDate = 2;
// Half a second as a fraction of a day, 0.5 / 86400, since date differences are counted in days.
constexpr double kRunHalfSecond = 5.787037037037037e-6;

// Registered before main, so that the dialog and the run agree on it from the start.
const UINT kRunReportMessage = RegisterWindowMessageW(u"CDBConverter::REGMSG");
}  // namespace

UINT CDBConverter::ReportMessage() { return kRunReportMessage; }

// Without an application object the engine and the log are null. OpenTarget then ends the run with
// an error, and the log calls of this class are guarded against null.
CDBConverter::CDBConverter(CWnd* notify, CRKFile* protocol)
    : CDBConverter(notify, protocol, COrvidaApp::Current() ? COrvidaApp::Current()->GetEngine() : nullptr,
                   COrvidaApp::Current() ? COrvidaApp::Current()->GetLog() : nullptr) {}

// The source connection is created here and deleted by the destructor. The window, protocol,
// engine and log are borrowed and must outlive this object.
CDBConverter::CDBConverter(CWnd* notify, CRKFile* protocol, CRKEngine5* engine, CTZLLogfile* log)
    : m_notify(notify), m_protocol(protocol), m_source(new CRKSQLite), m_engine(engine), m_log(log) {
  m_source->SetLogFile(m_log);
}

CDBConverter::~CDBConverter() { delete m_source; }

// The three parts are cut from the same rounded span, so a carry reaches all of them: 59.6 seconds
// become 60.1 and give 00:01:00, not 00:00:60. A span of 90061 seconds gives 25:01:01. For a
// negative span the parts are negative or zero.
CDBConverter::SDuration CDBConverter::Duration(double days) {
  const double half = days < 0 ? -kRunHalfSecond : kRunHalfSecond;
  SDuration d;
  d.hours = static_cast<int>(std::trunc((days + half) * 24));
  d.minutes = static_cast<int>(static_cast<LONGLONG>(std::trunc((days + half) * 24 * 60)) % 60);
  d.seconds = static_cast<int>(static_cast<LONGLONG>(std::trunc((days + half) * 24 * 60 * 60)) % 60);
  return d;
}

// The user value is the run that OpenTarget passes to the engine. The flag is atomic because Abort
// sets it from another thread while the engine calls here.
int CDBConverter::ProgressCallback(VXEvent*, DWORD_PTR user) {
  const auto* run = reinterpret_cast<const CDBConverter*>(user);
  return run->m_abort.load() ? 0 : 1;
}

// Posting does not wait for the receiver, so a busy dialog cannot hold up the conversion. Without
// a notify window the report is dropped.
void CDBConverter::Report(WPARAM what, LPARAM value) {
  // The computer must not go to sleep while a conversion runs.
  SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  if (m_notify != nullptr) PostMessageW(m_notify->GetSafeHwnd(), kRunReportMessage, what, value);
}

void CDBConverter::BeginStep(int step) {
  m_step = step;
  Report(eReportStep, step);
  if (m_stepHook) m_stepHook(step);
}

// Abort writes a line from its own thread while Run may be writing. The lock keeps a text and its
// line end together.
void CDBConverter::WriteLine(const CString& text) {
  CSingleLock guard(&m_lock, TRUE);
  if (m_protocol == nullptr) return;
  m_protocol->WriteString(text);
  m_protocol->WriteCRLF();
}

// This list and the warnings have no lock. They are filled from the run's own thread, and Abort
// does not touch them.
void CDBConverter::AddError(const CString& text) { m_errors.push_back(text); }

void CDBConverter::AddWarning(const CString& text) { m_warnings.push_back(text); }

// The format must take a %ld and then a %s. The message goes plain into the protocol and escaped
// into the error list, whose texts are shown as markup.
void CDBConverter::FailTableLoad(const char16_t* format, int code) {
  const CString message = m_source->GetLastErrorMsg();
  WriteLine(Text(format, static_cast<LONG>(code), message.GetString()));
  AddError(Text(format, static_cast<LONG>(code), ProtocolMarkupValue(message).GetString()));
  m_failed = true;
}

void CDBConverter::WriteDateTime(const COleDateTime& when) {
  WriteLine(Text(u"%s %s", VXNLSLocale::Date(when, kRunLongDate).GetString(), VXNLSLocale::Time(when, 0).GetString()));
}

// The text carries its own line end and WriteLine adds another, which leaves a blank line after
// each step.
void CDBConverter::WriteStepDuration(const COleDateTime& start) {
  const SDuration d = Duration(COleDateTime::GetCurrentTime().m_dt - start.m_dt);
  WriteLine(Text(u"-- %s Duration: %02d:%02d:%02d\r\n", u"", d.hours, d.minutes, d.seconds));
}

// A skipped record does not set the failure flag, so the conversion goes on. The cause goes to the
// log alone; the warning names just the record and its table.
void CDBConverter::RecordSkipped(LPCWSTR table, UINT oid, const CString& cause) {
  if (m_log != nullptr)
    m_log->AddWarning(Text(u"Skipped record %lu of '%s': %s", oid, table, cause.GetString()).GetString(),
                      kRunTrackLevel, __LINE__, RK_SOURCE_FILE);
  AddWarning(Text(u"Record %lu of table '%s' cannot be read and was skipped.", oid, table));
}

// Asks for the stop and returns without waiting for it. The run ends at its next check of the
// flag, and Run clears the flag when it begins, so a call counts only while a run is under way.
void CDBConverter::Abort() {
  Report(eReportAbortAsked, 0);
  m_abort = true;
  WriteLine(u"Abort requested.");
}

void CDBConverter::Run(const CString& source, const CString& target, const CString& cacheFolder) {
  CTZLogfileMethodTracker track(m_log, kRunTrackLevel, u"CDBConverter::Run", __LINE__, RK_SOURCE_FILE);
  Report(eReportStarted, 0);
  // The same object can serve several runs. Without this reset a second run would begin with the
  // failure flag, the texts and the id maps of the one before.
  m_abort = false;
  m_failed = false;
  m_counts = SCounts{};
  m_errors.clear();
  m_warnings.clear();
  m_folderMap.clear();
  m_folderTimes.clear();
  m_fileMap.clear();
  m_categoryMap.clear();
  m_bookmarks = CBitVector();
  m_foldersOnline.clear();
  m_foldersMissing.clear();
  m_diagnosisProtocolPath.Empty();
  // Kept as a member because the steps are called through pointers without arguments;
  // ProcessOfflineCache reads it from here.
  m_cacheFolder = cacheFolder;
  m_start = COleDateTime::GetCurrentTime();

  WriteLine(u"\r\n--- Conversion started.");
  WriteDateTime(m_start);
  WriteLine(Text(u"\r\nSource database: %s", source.GetString()));
  WriteLine(Text(u"Target database: %s", target.GetString()));

  // A step that throws leaves both databases open; they are closed on that
  // path too, without the closing lines, so that the next run can open them.
  try {
    CheckCacheFolder(cacheFolder);
    // Each stage needs the one before it: after a failed cache check neither database is opened.
    // RunSteps and CloseDatabases are called regardless, as they look for themselves at what is
    // open.
    if (!Stopped()) OpenSource(source);
    if (!Stopped()) OpenTarget(target);
    RunSteps(cacheFolder);
    CloseDatabases(true);

    const COleDateTime end = COleDateTime::GetCurrentTime();
    // Failure ranks before abort, so a run that failed and was also aborted is listed as failed.
    WriteLine(m_failed         ? u"--- Conversion failed."
              : m_abort.load() ? u"--- Conversion aborted."
                               : u"--- Conversion completed.");
    WriteDateTime(end);
    const SDuration d = Duration(end.m_dt - m_start.m_dt);
    WriteLine(Text(u"Runtime: %02d:%02d:%02d", d.hours, d.minutes, d.seconds));
  } catch (const CRKException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    m_failed = true;
    // Leaving RunSteps by the exception has already destroyed its transaction and so discarded the
    // writes, before the engine is closed here.
    CloseDatabases(false);
  } catch (const CException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    m_failed = true;
    CloseDatabases(false);
  } catch (const std::exception& e) {
    if (m_log != nullptr)
      m_log->AddError(CString(plat::FromUtf8(e.what()).c_str()).GetString(), __LINE__, RK_SOURCE_FILE);
    m_failed = true;
    CloseDatabases(false);
  } catch (...) {
    if (m_log != nullptr) m_log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    m_failed = true;
    CloseDatabases(false);
  }
  // Reached on every path, so a failed or aborted run gets its summary too. The end report follows
  // last, when the lists no longer change.
  WriteSummary();
  Report(eReportStep, eStepFinished);
  Report(eReportEnded, m_abort.load() ? 1 : 0);
  m_step = 0;
}

void CDBConverter::CheckCacheFolder(const CString& cacheFolder) {
  BeginStep(eStepCacheCheck);
  Report(eReportRunning, 100);
  if (cacheFolder.IsEmpty()) return;
  // The sub-folder 10 serves as the sign of a cache layout: for D:\Cache, D:\Cache\10 must exist
  // as well.
  if (VXFileSystem::DirectoryExistsStatic(cacheFolder) && VXFileSystem::DirectoryExistsStatic(cacheFolder + u"\\10"))
    return;
  const CString text = u"Cache folder does not exist or has the wrong sub-folder structure.";
  WriteLine(u"Error: " + text);
  AddError(text);
  m_failed = true;
  Report(eReportErrors, 0);
}

void CDBConverter::OpenSource(const CString& source) {
  BeginStep(eStepOpenSource);
  Report(eReportRunning, 100);
  VXFSFile info;
  // The file is checked before it is opened, and the same query yields the size for the success
  // line.
  if (!VXFileSystem::FileExistsStatic(source) || !VXFileSystem::GetFileInformationStatic(source, info)) {
    const CString text = u"Error: Source database file not found or accessible.";
    WriteLine(text);
    AddError(text);
    m_failed = true;
  } else if (const int r = OpenOrvida4Source(*m_source, source.GetString()); r != 0) {
    const CString message = m_source->GetLastErrorMsg();
    WriteLine(
        Text(u"Error: Failed to open source database: [%ld] '%s'. See the application log file for "
             u"additional information.",
             static_cast<LONG>(r), message.GetString()));
    AddError(Text(u"Failed to open source database [%ld] %s.", static_cast<LONG>(r),
                  ProtocolMarkupValue(message).GetString()));
    m_failed = true;
  } else {
    WriteLine(
        Text(u"Source database opened. File size: %s", VXNLS::Instance().FormatFileSize(info.Size()).GetString()));
  }
  if (m_failed) Report(eReportErrors, 0);
}

void CDBConverter::OpenTarget(const CString& target) {
  BeginStep(eStepOpenTarget);
  Report(eReportRunning, 100);
  // A missing engine is reported in the same words as a missing file.
  if (m_engine == nullptr || !VXFileSystem::FileExistsStatic(target)) {
    const CString text =
        u"Error: Target database file not found or accessible.<LineBreak/><Bold>Note:</Bold> You have to create the "
        u"target database in Orvida 5 first!";
    WriteLine(text);
    AddError(text);
    m_failed = true;
    Report(eReportErrors, 0);
    return;
  }
  // Passing this run as the user value lets Abort interrupt a long opening through
  // ProgressCallback.
  const DWORD r =
      m_engine->Open(target, &CDBConverter::ProgressCallback, reinterpret_cast<DWORD_PTR>(this), false, true, false);
  if (r != kEngineOk) {
    WriteLine(
        Text(u"Error: Failed to open target database: [%ld]. See the application log file for additional "
             u"information.",
             static_cast<LONG>(r)));
    AddError(
        Text(u"Failed to open target database [%lu]. See log files for detailed information.", static_cast<UINT>(r)));
    m_failed = true;
  } else {
    // The run's own writes must not start background work or folder
    // scans on files it is still adding.
    m_engine->UpdateQueue().Enable(false);
    if (m_engine->FileSystem() != nullptr) m_engine->FileSystem()->EnableFolderMonitoring(false);
    std::vector<UINT> folders;
    const DWORD listed = m_engine->GetTopFolders(folders, static_cast<LPCWSTR>(nullptr), ULONG{0});
    if (listed != kEngineOk) {
      WriteLine(Text(u"Error: Failed to retrieve folder list: [%ld].", static_cast<LONG>(listed)));
      m_failed = true;
    } else if (!folders.empty()) {
      WriteLine(u"Error: Target database is not empty.");
      AddError(u"Target database already contains folders and files. It must be empty.");
      m_failed = true;
    }
    // Tested even when folders were found, so a target with both folders and attributes gets both
    // messages in one run.
    if (!m_engine->SimpleDB().Domains()->empty()) {
      WriteLine(u"Error: Target database contains Attribtues.");
      AddError(u"Target database contains Attributes. It must be empty.");
      m_failed = true;
    }
  }
  // A folder list that could not be read sets the flag without adding an error text. Nothing is
  // posted then, since the report says that the list has grown.
  if (m_failed && !m_errors.empty()) Report(eReportErrors, 0);
}

void CDBConverter::RunSteps(const CString& cacheFolder) {
  // One row for each step; the text in failure is added after whatever errors the step listed
  // itself.
  struct SStep {
    // More than a position: the skipped cache step, the test exception and the limit for the error
    // report below all refer to this number, so renumbering a row means adjusting them.
    int order;
    void (CDBConverter::*run)();
    const char16_t* failure;
  };
  // The steps in their fixed order; each later step finds the converted
  // files through the maps the folders and files fill.
  static constexpr SStep kSteps[] = {
      {1, &CDBConverter::LoadPersDataV4, u"Error while loadding settings and bookmarks."},
      {2, &CDBConverter::ProcessFoldersAndFile, u"Failed to convert folders and files."},
      {3, &CDBConverter::ProcessThumbnails, u"Error while converting thumbnails."},
      {4, &CDBConverter::ProcessTransforms, u"Error while converting file transformations."},
      {5, &CDBConverter::ProcessGroups, u"Error while converting categories."},
      {6, &CDBConverter::ProcessLightTableSortOrders, u"Error while converting custom sort orders."},
      {7, &CDBConverter::ProcessProperties, u"Error while converting properties."},
      {8, &CDBConverter::ProcessMetadata, u"Failed while processing metadata."},
      {9, &CDBConverter::ProcessRelations, u"Failed while processing relations."},
      {10, &CDBConverter::ProcessVisualQueryData, u"Failed while rebuilding visual query data."},
      {11, &CDBConverter::ProcessOfflineCache, u"Failed while processing the off-line cache."},
  };
  constexpr int kOfflineCacheOrder = 11;
  // This is the normal way out when opening the source or the target failed.
  if (m_engine == nullptr || !m_engine->IsOpen()) return;
  // Discarded when the scope ends without a commit, an exception's path included.
  CSQLiteTransaction transaction(&m_engine->DB(), false);
  if (!Stopped() && transaction.BeginTrans(false, false)) {
    for (const SStep& step : kSteps) {
      // Abort is tested before a step and failure after it, so an aborted run gets no failure text
      // from here.
      if (m_abort.load()) break;
      if (step.order == kOfflineCacheOrder && cacheFolder.IsEmpty()) continue;
      if (m_throwInStep == step.order) RKTHROW(RKERR_FILE_READ, 0);
      (this->*step.run)();
      if (m_failed) {
        AddError(step.failure);
        // A failure in steps 1 to 7 is announced at once. One in steps 8 to 11 is added to the
        // list as well, but posts no report here.
        if (step.order <= 7) Report(eReportErrors, 0);
        break;
      }
    }
  }
  // Done before the commit, so that the old dates become part of the same transaction.
  if (!Stopped()) RestoreFolderTimes();
  if (!m_abort.load()) m_engine->UpdateQueue().RemoveEntry(0, CRKEngineUpdateQueue::eAll);
  // After a failure or an abort there is no commit, and the end of the scope discards the steps'
  // writes.
  if (!Stopped() && !transaction.Commit()) {
    m_failed = true;
    AddError(u"Failed while committing changes to the target database.");
  }
  // The diagnosis examines what was committed.
  if (!Stopped()) ProcessDiagnosis();
}

// Closes just what is open, so it can be called from whatever point the run has reached, for
// instance with the source open and the target refused.
void CDBConverter::CloseDatabases(bool withLines) {
  const bool targetOpen = m_engine != nullptr && m_engine->IsOpen();
  const bool sourceOpen = m_source->IsOpen();
  if (withLines) {
    WriteLine(u"\n");
    if (targetOpen || sourceOpen) BeginStep(eStepClosing);
  }
  if (targetOpen) {
    m_engine->Close(nullptr, 0);
    if (withLines) WriteLine(u"Target database closed.");
  }
  if (sourceOpen) {
    m_source->Close();
    if (withLines) WriteLine(u"Source database closed.");
  }
  if (withLines) WriteLine(u"\r\n");
}

// Two errors give the line "2 error(s) while converting the database:" and one indented line for
// each; a run without errors and warnings adds nothing.
void CDBConverter::WriteSummary() {
  if (!m_errors.empty() || !m_warnings.empty()) WriteLine(u"\r\n");
  if (!m_errors.empty()) {
    WriteLine(Text(u"%lu error(s) while converting the database:", static_cast<UINT>(m_errors.size())));
    for (const CString& text : m_errors) WriteLine(u"\t" + text);
  }
  if (!m_warnings.empty()) {
    WriteLine(Text(u"%lu warning(s):", static_cast<UINT>(m_warnings.size())));
    for (const CString& text : m_warnings) WriteLine(u"\t" + text);
  }
}
