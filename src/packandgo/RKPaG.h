#pragma once
// CRKPaG, the pack-and-go program's packaging engine: one object from the
// program's start-up to its exit, holding the run settings, the
// original-data record of the last package packed or read, the run summary
// the dialog shows, and the package object every operation works through.
// An operation runs on the worker thread; it tells the dialog each step by
// posting notices (the registered message "CRKPaG::REGMSG", notice number
// and value), writes the protocol file line by line and stops when the
// dialog's thread has set the abort flag.
//
// Threads: the worker writes every member; the dialog's thread calls Abort
// and IsAborted, reads the current item through its lock and reads the run
// summary after the notice that announces it (under the summary's lock).
// Both flags are atomic; notices are posted, never sent, so the worker
// never waits for the window.
//
// Every operation posts notice 0 exactly once, on every path, exceptions
// included (SOperationEnd).
//
// The database checks (RKPaGDatabase.cpp) run inside a pack or restore on
// the worker: they write the protocol, set the error flag and the last
// error text on failure (never clearing them) and stop early once aborted.
// An exception in one of them is logged and becomes the last error
// "Internal failure.". Purging (RKPaGPurge.cpp) answers false for a mode it
// does not know and after an exception; a file it cannot delete is only
// reported.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "sq/RKSQLite.h"
#include "src/packandgo/RKPaGRecords.h"
#include "src/packandgo/VXPackage.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKEngine5Diagnosis;
class CRKFile;
class CRKPaG;
class CTZLLogfile;
class CWnd;
class VXEvent;
class VXFSFile;
class VXFileSystem;
class VXPlugInManager;
namespace plat {
class FolderChain;
}

// The engine's package: its progress hooks become notices and stop the
// operation once the engine was aborted.
class CRKPaGPackage : public VXPackage {
 public:
  CRKPaGPackage(CTZLLogfile* log, CRKPaG& engine);
  ~CRKPaGPackage() override;

  // Notice 7 with the percent.
  bool OnProgress(int percent) override;
  // The packet's path becomes the current item, then notice 4 with the percent.
  bool OnPacket(int percent, const SPacketHeader& packet) override;

 private:
  CRKPaG& m_engine;
};

class CRKPaG {
 public:
  using SScanItem = pag::SScanItem;
  using SRunSettings = pag::SRunSettings;
  using SFolderInfo = pag::SFolderInfo;
  using SOriginalData = pag::SOriginalData;

  // What the last operation did, for the dialog to show; reset by every
  // operation at its start except the start time, which it sets itself.
  struct SRunSummary {
    mutable std::mutex m_lock;
    COleDateTime m_dtStart;
    CString m_strPackageFile;
    DWORD m_dwFilesToProcess = 0;
    DWORD m_dwFoldersToProcess = 0;
    DWORD m_dwPacketCount = 0;
    ULONGLONG m_nTotalSize = 0;
    ULONGLONG m_nPackageSize = 0;
    double m_dCompressionRatio = 0;
    CString m_strDiagLogFile;
    std::vector<CString> m_PurgedFiles;
    DWORD m_dwSkippedFiles = 0;
    CString m_strRestoreRoot;
    ULONGLONG m_nCacheSize = 0;
    DWORD m_dwCacheFileCount = 0;
    std::vector<CString> m_Warnings;
    std::map<CString, CString> m_CacheFolders;

    // Everything but the start time, under the lock.
    void Reset();
  };

  // A database's entry in the cache records: its unique id and its cache-folder setting.
  struct SDatabaseCache {
    CString m_strID;
    CString m_strCacheFolder;
  };

  // What the private engines of the database checks are set up with, as
  // the main program's engine is: its preview cache folder (option 1100),
  // configuration folder (10), interface language (30), ExifTool (140) and
  // the plug-in manager. The application fills it (COrvidaApp::GetDatabaseSetup).
  struct SDatabaseSetup {
    CString m_strCacheFolder;
    CString m_strConfigFolder;
    CString m_strLanguage;
    CString m_strExifTool;
    VXPlugInManager* m_pPlugIns = nullptr;
  };

  enum ENotice : int {
    eNoticeEnded = 0,              // 1 success, 0 failure or abort
    eNoticeAbortRequested = 1,
    eNoticeOverallCount = 3,       // the overall bar's maximum
    eNoticeOverallProgress = 4,    // the overall bar's position
    eNoticeItemRange = 6,          // the item bar's maximum
    eNoticeItemProgress = 7,       // percent inside the current item
    eNoticePackageNamed = 9,
    eNoticePurging = 10,
    eNoticePurged = 11,
    eNoticeDatabases = 12,
    eNoticeScanning = 13,
    eNoticeScanned = 14,
    eNoticePacking = 15,
    eNoticeVerifying = 16,
    eNoticeVerifyInfo = 17,
    eNoticeDiagnosing = 18,
    eNoticeCompacting = 19,
    eNoticeRestoreStarted = 20,
    eNoticeRestoreInfo = 21,
    eNoticeRestoreTarget = 22,
  };

  // The data packet that holds the original-data record.
  static constexpr const char16_t* kOriginalDataPacket = u"9AC5C98A-C1B2-4512-9A4D-A775F99BE4E2";

  // None of the three is owned; the log and the window may be null.
  CRKPaG(CRKFile* protocol, CTZLLogfile* log, CWnd* owner);
  virtual ~CRKPaG();
  CRKPaG(const CRKPaG&) = delete;
  CRKPaG& operator=(const CRKPaG&) = delete;

  // The four operations (each posts notice 0 once, last, whichever way it ends).
  // Packing (RKPaGCreate.cpp): true only for a package that holds every
  // file found; a failed or aborted one is deleted. Old packages are purged
  // only once the new one is complete and opens, and never the new one.
  virtual bool CreatePackage();
  // Restoring (RKPaGRestore.cpp): every packet and every recorded folder is
  // placed and checked before the first folder is made; a package with one
  // that would land outside the folders it is meant for restores nothing. An
  // existing file is replaced only by a copy whose digest checked.
  virtual bool RestorePackage();
  // Verifying (RKPaGVerify.cpp): the whole package read and checked, nothing written.
  virtual bool VerifyPackage();
  virtual bool IsAborted() const;
  // Notice 1, then the flag; on the dialog's thread.
  virtual void Abort();
  // On the thread that starts a job, before its worker runs: clears the
  // abort flag there, so that a Stop pressed before the worker begins the
  // operation is not cleared by it.
  void ArmOperation();
  // Deletes the packages of the package folder that the purge mode lets go
  // (RKPaGPurge.cpp); notices 10 and 11 around it. The package being packed
  // is never among them.
  virtual bool PurgePackages();
  // Appends one file to the open package with its protocol line; a failure
  // sets the error flag and the last error text.
  void PackFile(const CString& path, ULONGLONG kind);

  // Restores one file packet below the restore root (used in target mode)
  // or at its kind's folder; data packets are left alone.
  void RestoreFile(const CString& restoreRoot, const SPacketHeader& packet);
  // Where a recorded folder is restored: below the restore root in target
  // mode, else in this computer's folder of the first key whose packed
  // folder the path begins with; empty for a folder that may not be restored
  // (no such key, or a path that would leave that folder).
  CString MapRestoreFolder(const CString& folder);

  // Keeps the system awake for the posting thread, then posts the notice.
  void Notify(int notice, int value);
  void SetCurrentItem(const CString& item);
  CString GetCurrentItem() const;
  // "Duration: hh:mm:ss <suffix>" since the start, to the nearest second
  // (hours not wrapped), and an empty line.
  void WriteDuration(const COleDateTime& start, const char16_t* suffix);
  // The duration line of a span in days, its line end included.
  static CString DurationLine(double days, const char16_t* suffix);
  // The progress callback of engine operations; user is the CRKPaG. 0 stops.
  static int EngineProgress(VXEvent* event, DWORD_PTR user);
  // The original-data record of the open package, with its protocol lines;
  // false (and nothing written) when the package has none. A record that
  // does not hold together throws the stream's exception.
  bool LoadOrignalData(SOriginalData& record);

  // The text of a package error code (the resource manager's): empty for
  // 0, the unknown-error text with the number for a code without a text.
  static CString GetPackageErrorText(DWORD code);

  // The registered message every notice is posted with.
  static UINT NoticeMessage();

  // ---- database checks (RKPaGDatabase.cpp)
  // Sets the options of the setup on the engine and opens the database
  // there, as the main program opens it; true when the open gave 10001.
  // The database stays open in the caller's engine.
  bool OpenDatabase(const CString& path, CRKEngine5& engine);
  // The engine's diagnosis on a database (only ".rkd5", in any case), a
  // second run without analysis when errors remain; its report beside the
  // protocol file.
  void RunDiag(const CString& path);
  // Compacts the database file; an abort cancels it without a failure.
  void RunCompact(const CString& path);
  // Asks the database system whether a restored file is sound: exactly one
  // result row, "OK" in any case.
  void RunIntegrityCheck(const CString& path);
  // The database system's progress handler during compaction and the
  // integrity check: 1 stops the statement once the engine (the user value)
  // is aborted. Every connection of the process shares one look at the
  // flag every 500 ms at most.
  static int SQLiteProgressHandler(DWORD_PTR user);
  // The next call of the handler looks at the flag, however recent the last look.
  static void ResetAbortLookForTesting();
  const std::map<CString, SDatabaseCache>& GetDatabaseCaches() const { return m_DatabaseCaches; }
  void SetDatabaseSetup(const SDatabaseSetup& setup) { m_DatabaseSetup = setup; }

  // Tests only: the integrity check runs this statement instead of its own
  // for the life of the guard (a result the database system would not give).
  class IntegrityCheckStatementForTesting {
   public:
    explicit IntegrityCheckStatementForTesting(const char16_t* sql);
    ~IntegrityCheckStatementForTesting();
    IntegrityCheckStatementForTesting(const IntegrityCheckStatementForTesting&) = delete;
    IntegrityCheckStatementForTesting& operator=(const IntegrityCheckStatementForTesting&) = delete;
  };

  // ---- the clock of purging (RKPaGPurge.cpp)
  // The current local date and time, or the one a test fixed.
  COleDateTime GetNow() const;
  // Fixes "now"; std::nullopt gives the clock back.
  void SetNowForTesting(std::optional<COleDateTime> now) { m_dtFixedNow = now; }
  // The same day and time that many calendar months earlier; a day the
  // month reached does not have becomes its last day.
  static COleDateTime MonthsBefore(const COleDateTime& date, int months);

  // What packing records of this computer: the application's folder map
  // (location name to folder) and the program's version text for the
  // package's creator.
  void SetApplicationFolders(const std::map<CString, CString>& folders) { m_AppFolderMap = folders; }
  void SetVersionText(const CString& version) { m_strVersion = version; }

  SRunSettings& GetRunSettings() { return m_RunSettings; }
  SOriginalData& GetOriginalData() { return m_OriginalData; }
  SRunSummary& GetRunSummary() { return m_RunSummary; }
  CRKPaGPackage& GetPackage() { return *m_package; }
  const CString& GetLastErrorText() const { return m_strLastError; }
  bool HasError() const { return m_error.load(); }

 protected:
  // The start of every operation: both flags and the last error text
  // cleared, the run summary reset and its start time taken.
  void BeginOperation();

  // Posts notice 0 when the operation ends, with value 0 unless the
  // operation set its result; once, whichever way the scope is left.
  class SOperationEnd {
   public:
    explicit SOperationEnd(CRKPaG& engine) : m_engine(engine) {}
    ~SOperationEnd() { m_engine.Notify(eNoticeEnded, m_succeeded ? 1 : 0); }
    SOperationEnd(const SOperationEnd&) = delete;
    SOperationEnd& operator=(const SOperationEnd&) = delete;
    void Succeeded() { m_succeeded = true; }

   private:
    CRKPaG& m_engine;
    bool m_succeeded = false;
  };

  // The end of an operation that ran through: its result to notice 0 and the duration line.
  bool EndOperation(bool succeeded, SOperationEnd& end, const COleDateTime& start);
  // The end of one that threw: logged with the caller's line and file, the
  // package closed, the error flag set.
  void FailOperation(int line, const char16_t* file);

  void WriteProtocolLine(const CString& line);
  // The error flag, and the last error: the resource text of the id with
  // "{0}" replaced by the path when one is given.
  void SetFailure(const char16_t* textId, const CString* path = nullptr);

 private:
  // ---- steps of the database checks (RKPaGDatabase.cpp)
  void DiagnoseDatabase(const CString& path);
  // The engine's damage flags after an open: damage it has recorded or its connection reported.
  static bool IsDatabaseDamaged(CRKEngine5& engine);
  void ReportPhysicalDamage(const CString& path);
  void RememberDatabaseCache(const CString& path, CRKEngine5& engine);
  // True when errors remained after both runs (the failure is set then).
  bool RunDiagnosisTwice(CRKEngine5Diagnosis& diagnosis, const CString& logPath);
  // One result row, "OK" once trimmed and in any case; anything else (no
  // row, an error, a second row) fails.
  bool IntegrityCheckPassed(CRKSQLite& db);
  // Runs a step's body; what it throws is logged with the caller's line and
  // file and becomes the error "Internal failure.".
  void GuardedStep(int line, const char16_t* file, const std::function<void()>& body);
  // ---- steps of packing (RKPaGCreate.cpp)
  using FileList = std::vector<std::pair<ULONGLONG, CString>>;
  bool CreatePackageFolder();
  CString ChoosePackageFile() const;
  void SortScanItems();
  void CheckDatabases();
  void DiagnoseAndCompact();
  void LookUpDatabaseCaches();
  bool CanReadFileInformation(VXFileSystem& fileSystem, const CString& path);
  FileList GatherFiles();
  void AddItemFiles(FileList& files, CString& settingsDB);
  void AddCompanionFiles(FileList& files, const CString& database);
  void AddFolderFiles(FileList& files, const CString& settingsDB);
  void AddCacheFiles(FileList& files);
  // Scans a folder tree without entering folder links, recording it in the
  // folder list and the count of folders to process.
  std::vector<VXFSFile> ScanTree(const CString& path);
  void WriteTotals(const FileList& files);
  void WritePackage(const FileList& files);
  void AppendOriginalData();
  // The error flag and the last error: what could not be added, and why.
  void SetAddFailure(const CString& path, const CString& error);
  void PurgeAfterPacking();
  // Closes the package; the final lines, and a failed package deleted. The run's result.
  bool FinishPackage(bool succeeded);
  CString NumberText(double value) const;
  CString NumberText(ULONGLONG value) const;
  // ---- steps of restoring (RKPaGRestore.cpp, RKPaGRestorePlaces.cpp)
  // Where a packet or folder goes: root is the folder it is restored into
  // (no link below it is followed), below the folders under root (no
  // leading or trailing backslash), name the file's name (empty for a folder).
  struct SRestorePlace {
    CString root;
    CString below;
    CString name;
    CString Folder() const;
    CString Target() const { return Folder() + name; }
  };
  // The operation's package opened read-only, its protocol line and the
  // error of the id given on failure.
  bool OpenOperationPackage(const CString& package, const char16_t* openErrorId);
  // The original-data record, its protocol line and error on failure.
  bool LoadOperationRecord();
  bool OpenRestorePackage();
  bool PlaceRestorePacket(const SPacketHeader& packet, const CString& restoreRoot, SRestorePlace& place) const;
  bool PlaceRestoreFolder(const CString& folder, const CString& restoreRoot, SRestorePlace& place) const;
  bool PlaceRecordedPacket(const SPacketHeader& packet, SRestorePlace& place) const;
  bool PlaceCompanion(const CString& path, SRestorePlace& place) const;
  // The last folder a check or a restore opened, kept for the next place in it.
  struct SRestoreChain {
    std::unique_ptr<plat::FolderChain> chain;
    CString folder;
    DWORD result = 0;
  };
  // Whether the place holds no link at an existing folder below its root nor at its target.
  static bool RestorePlaceHoldsNoLink(const SRestorePlace& place, SRestoreChain& last);
  // Every folder and packet placed and checked; the first refused one is reported.
  bool CheckRestorePlaces(const CString& restoreRoot);
  void RefuseRestorePath(const CString& path);
  void RestoreFolder(const SFolderInfo& folder, const CString& restoreRoot);
  void RememberMadeFolders(const plat::FolderChain& chain);
  void RestorePackets(const CString& restoreRoot);
  void RestoreFileSteps(const CString& restoreRoot, const SPacketHeader& packet);
  bool KeepsNewerFile(const SPacketHeader& packet, const CString& held, const CString& target);
  void CheckTargetWritable(const CString& held, const CString& target, bool exists);
  void ReportExtractFailure(const CString& target);
  void AddRestoreWarning(const CString& text);
  // The last error: the resource text of the id with "{0}" and "{1}" replaced.
  void SetLastErrorText(const char16_t* textId, const CString& first, const CString& second);
  // ---- steps of verifying (RKPaGVerify.cpp)
  void WriteCreationLine();
  bool VerifyPackets();
  // ---- steps of purging (RKPaGPurge.cpp)
  struct SPurgeRule;
  void WritePurgeCutoff(const COleDateTime& cutoff);
  std::vector<VXFSFile> PurgeCandidates(const SPurgeRule& rule);
  void PurgeOldest(const std::vector<VXFSFile>& candidates, size_t count);

 protected:
  SRunSettings m_RunSettings;
  SOriginalData m_OriginalData;
  CTZLLogfile* m_log = nullptr;
  CRKFile* m_protocol = nullptr;
  CWnd* m_owner = nullptr;
  std::atomic<bool> m_error{false};
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_armed{false};
  SRunSummary m_RunSummary;
  std::unique_ptr<CRKPaGPackage> m_package;
  CString m_strLastError;
  mutable std::mutex m_currentItemLock;
  CString m_strCurrentItem;
  std::map<CString, SDatabaseCache> m_DatabaseCaches;
  SDatabaseSetup m_DatabaseSetup;
  // The progress-handler record of compaction and the integrity check: the
  // database system calls the handler every 100 steps of a statement.
  CRKSQLite::SPHData m_SQLiteProgress{&CRKPaG::SQLiteProgressHandler, reinterpret_cast<DWORD_PTR>(this), 100};
  // Set while a test has fixed "now".
  std::optional<COleDateTime> m_dtFixedNow;
  std::map<CString, CString> m_AppFolderMap;
  CString m_strVersion;
  // The package a purge must leave alone: the one just packed.
  CString m_strPurgeSpares;
  // The last folder a restore found writable for a new file.
  CString m_strRestoreProbedFolder;
  // The folders this restore made (upper case, folder form): what they hold
  // this restore wrote, so a name missing there exactly is missing in any case.
  std::set<CString> m_RestoreMadeFolders;
  // The folder the last file was restored into, held open (only while a restore runs).
  SRestoreChain m_RestoreChain;
};
