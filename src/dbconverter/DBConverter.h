#pragma once
// One conversion run: a database of the previous version (the source) into
// an empty database of this version (the target) that the user created
// first. Every write to the target happens inside one transaction, so that
// a run either carries over what it could (and lists what it could not) or
// leaves the target as it was.
//
// The run works on a worker thread and reports only by posting the
// registered message "CDBConverter::REGMSG" to its notify window (the
// reports below); Abort may be called from any thread while Run works. The
// flags, counts and lists are final once the report (eReportEnded, ...)
// has been posted.
//
// Error rule: Run returns nothing; a failure sets the failure flag and adds
// its text to the error list, a problem that did not stop the run adds a
// warning, and both end up in the protocol file's summary.
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "engine/attributes/VXSimpleDB.h"
#include "sq/RKSQLite.h"
#include "src/dbconverter/Orvida4PropDB.h"
#include "src/dbconverter/Orvida4Records.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/AfxMt.h"
#include "win32/Message.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class CRKFolder5;
class CRKGroup5;
class CTZLLogfile;
class CWnd;
class VXEvent;

class CDBConverter : public COrvida4SkippedRecords {
 public:
  // The protocol's name in the temporary folder, where the dialog keeps it;
  // a run without a protocol file puts its diagnosis report beside it.
  static constexpr const char16_t* kProtocolFileName = u"OrvidaDBConverter.txt";
  // wParam of the registered message; lParam as noted.
  enum EReport : WPARAM {
    eReportStarted = 0,
    eReportEnded = 1,  // lParam: the abort flag
    eReportAbortAsked = 2,
    eReportErrors = 3,    // the error list has grown
    eReportStep = 4,      // lParam: the step number (EStep)
    eReportUnits = 5,     // lParam: the units of the current step
    eReportPosition = 6,  // lParam: the units done
    eReportOneMore = 7,
    eReportRunning = 8,  // lParam 100: the step cannot be measured
  };
  // The steps as reported; they follow the kind of work, not the order of
  // execution.
  enum EStep : int {
    eStepCacheCheck = 1,
    eStepOpenSource = 2,
    eStepOpenTarget = 3,
    eStepFoldersAndFiles = 4,
    eStepThumbnails = 5,
    eStepTransforms = 6,
    eStepCategories = 7,
    eStepProperties = 8,
    eStepCache = 9,
    eStepMetadata = 10,
    eStepMetadataDone = 11,
    eStepRelations = 12,
    eStepVisualQuery = 13,
    eStepDiagnosis = 14,
    eStepClosing = 15,
    eStepFinished = 16,
  };
  // The counts the dialog shows.
  struct SCounts {
    UINT files = 0;
    UINT folders = 0;
    UINT categories = 0;
    UINT propertyRows = 0;
    UINT thumbnails = 0;
    UINT transforms = 0;
    UINT cacheFiles = 0;
    UINT offlineNotProcessed = 0;
  };
  // A span of time as the protocol shows it.
  struct SDuration {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
  };

  // The id of "CDBConverter::REGMSG", registered once at program start.
  static UINT ReportMessage();

  // The application object's engine and log.
  CDBConverter(CWnd* notify, CRKFile* protocol);
  // A caller's engine and log (neither owned).
  CDBConverter(CWnd* notify, CRKFile* protocol, CRKEngine5* engine, CTZLLogfile* log);
  ~CDBConverter() override;
  CDBConverter(const CDBConverter&) = delete;
  CDBConverter& operator=(const CDBConverter&) = delete;

  // cacheFolder: empty when the old off-line cache is not taken over.
  void Run(const CString& source, const CString& target, const CString& cacheFolder);
  void Abort();
  // The engine's progress callback; user is the run: 0 once aborted.
  static int ProgressCallback(VXEvent* event, DWORD_PTR user);

  // Span (days) to hours, minutes and seconds, each rounded by half a
  // second towards the span's sign before it is cut; hours are not wrapped.
  static SDuration Duration(double days);

  bool IsFailed() const { return m_failed; }
  bool IsAborted() const { return m_abort.load(); }
  bool IsSourceOpen() const { return m_source->IsOpen(); }
  const SCounts& Counts() const { return m_counts; }
  const std::vector<CString>& Errors() const { return m_errors; }
  const std::vector<CString>& Warnings() const { return m_warnings; }
  // The diagnosis log of the last run; empty until the diagnosis wrote one.
  const CString& DiagnosisLogPath() const { return m_diagnosisProtocolPath; }
  const std::map<UINT, UINT>& FolderMap() const { return m_folderMap; }
  const std::map<UINT, UINT>& FileMap() const { return m_fileMap; }
  const std::map<UINT, UINT>& CategoryMap() const { return m_categoryMap; }
  const CBitVector& Bookmarks() const { return m_bookmarks; }
  const std::map<UINT, UINT>& AttributeSetMap() const { return m_attributeSetMap; }
  const std::map<UINT, UINT>& AttributeMap() const { return m_attributeMap; }
  // Per new attribute set: old record id to the new instance id.
  const std::map<UINT, std::map<UINT, UINT>>& RecordMaps() const { return m_recordMaps; }
  // Where the last run's diagnosis wrote its report; empty until one ran.
  const CString& DiagnosisProtocolPath() const { return m_diagnosisProtocolPath; }

  // Called on the worker right after each step's report (eReportStep, n);
  // an abort made from it is seen by that step's next check.
  void SetStepHookForTesting(std::function<void(int step)> hook) { m_stepHook = std::move(hook); }
  // The step of that order (1 the settings, 2 the folders and files) throws
  // CRKException when it begins; 0 for none.
  void ThrowInStepForTesting(int order) { m_throwInStep = order; }

  // The sink of the source's readers: one warning per skipped record.
  void RecordSkipped(LPCWSTR table, UINT oid, const CString& cause) override;

 private:
  // A protocol line, warning or error text from its format.
  template <typename... Args>
  static CString Text(const char16_t* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    return text;
  }
  void Report(WPARAM what, LPARAM value);
  void BeginStep(int step);
  void WriteLine(const CString& text);
  void AddError(const CString& text);
  void AddWarning(const CString& text);
  void WriteDateTime(const COleDateTime& when);
  void WriteStepDuration(const COleDateTime& start);
  bool Stopped() const { return m_failed || m_abort.load(); }
  // A step's table that cannot be counted or read: its protocol line and
  // error text from the format (the code, the connection's message), and the failure flag.
  void FailTableLoad(const char16_t* format, int code);

  void CheckCacheFolder(const CString& cacheFolder);
  void OpenSource(const CString& source);
  void OpenTarget(const CString& target);
  void RunSteps(const CString& cacheFolder);
  void CloseDatabases(bool withLines);
  void WriteSummary();

  // ---- the steps (DBConverterSettings.cpp, DBConverterFolders.cpp)
  void LoadPersDataV4();
  void ProcessFoldersAndFile();
  bool AddFolder(const SOrvida4Folder& old, const std::map<UINT, SOrvida4Folder>& folders, CRKFolder5& folder,
                 UINT parent);
  void AddFiles(const std::map<UINT, SOrvida4File>& files);
  void MapFolderThumbnails(const std::map<UINT, SOrvida4Folder>& folders);
  void ImportBookmarks();
  // Every later store of a folder stamps it now: once the steps are done each
  // converted folder gets back the last update it had in the old database.
  void RestoreFolderTimes();
  // DBConverterFileData.cpp
  void ProcessThumbnails();
  void ConvertThumbnail(UINT fileId, const std::vector<BYTE>& data);
  void ProcessTransforms();
  // The converted file's Windows path, for messages; empty when unknown.
  CString FilePathText(UINT fileId) const;
  // DBConverterSortOrders.cpp
  void ProcessLightTableSortOrders();
  // DBConverterGroups.cpp
  void ProcessGroups();
  // The file map by table during the categories step (m_fileTable); 0 for
  // a file that was not converted (no new file has id 0).
  void FillFileTable();
  UINT NewFileOfOld(UINT oldId) const;
  bool AddGroup(const SOrvida4Group& old, const std::map<UINT, SOrvida4Group>& groups, CRKGroup5& group,
                UINT parent);
  // DBConverterProperties.cpp
  // The rows of one object of a table while they are read, written as one instance.
  struct SPropertyGroup {
    const COrvida4PropDB::STable& table;
    const VXSimpleDB::SDomain& set;
    std::map<UINT, UINT>& records;
    UINT object = 0;
    bool hasObject = false;
    std::vector<VXSimpleDB::SValue> values{};
    bool warnedMissingFile = false;  // each warning at most once per table
    bool warnedRejected = false;
  };
  void ProcessProperties();
  static const COrvida4PropDB::STable* ImageTable(const COrvida4PropDB& db);
  void ImportPropertySets(const COrvida4PropDB& db);
  void ImportPropertySet(const CString& name, const COrvida4PropDB& db);
  bool ImportPropertyColumn(const COrvida4PropDB::STable& table, const COrvida4PropDB::SColumn& column, UINT setId);
  void ImportPropertyData(const CString& name, const COrvida4PropDB& db);
  void AddPropertyValue(SPropertyGroup& group, CRKSQLite::CStatement& row);
  void WritePropertyGroup(SPropertyGroup& group);
  void ResolveReferenceProperties(const COrvida4PropDB& db);
  bool ResolveReferenceProperty(const COrvida4PropDB::SColumn& column);
  void ResolveReferenceValues();
  void ResolveRecordReferences(const VXSimpleDB::SDomain& set);
  void ResolveFileReferences(const VXSimpleDB::SDomain& set, const std::vector<UINT>& files);
  void ReportValueProgress(UINT index, UINT count, UINT& reported);
  void TranslateReferences(const VXSimpleDB::SDomain& set, std::vector<VXSimpleDB::SValue>& values);
  // DBConverterFinalSteps.cpp
  struct SCacheCounts {
    bool skipJpeg = false;  // engine option 690
    UINT notFound = 0;
    UINT skipped = 0;
    UINT failed = 0;
  };
  void ProcessCache(const CString& cacheFolder);
  void ProcessOfflineCache() { ProcessCache(m_cacheFolder); }
  // False for a file skipped as a JPEG, which reports no progress.
  bool ImportCacheFile(const CString& path, SCacheCounts& counted);
  void ProcessMetadata();
  void QueueOfflineFiles(const std::vector<UINT>& offline);
  void ProcessRelations();
  static bool VisualQueryCallback(int message, ULONG value, ULONG second, LPCWSTR text, DWORD_PTR user);
  void ProcessVisualQueryData();
  void ProcessDiagnosis();

  CWnd* m_notify = nullptr;
  CRKFile* m_protocol = nullptr;
  std::atomic<bool> m_abort{false};
  bool m_failed = false;
  COleDateTime m_start;
  int m_step = 0;
  CRKSQLite* m_source = nullptr;
  SCounts m_counts;
  std::vector<CString> m_errors;
  std::vector<CString> m_warnings;
  CString m_diagnosisProtocolPath;
  CCriticalSection m_lock;
  std::map<UINT, UINT> m_folderMap;
  // New folder id to the old last update, as a date.
  std::map<UINT, DATE> m_folderTimes;
  std::map<UINT, UINT> m_fileMap;
  // The file map as a table by old id while the categories step looks up
  // the files of every category; empty otherwise or when the old ids are
  // too sparse for a table.
  std::vector<UINT> m_fileTable;
  std::map<UINT, UINT> m_categoryMap;
  std::map<UINT, UINT> m_attributeSetMap;
  std::map<UINT, UINT> m_attributeMap;
  CBitVector m_bookmarks;
  UINT m_groupCounter = 0;  // categories handled, for the progress
  UINT m_propertyRowCounter = 0;  // property rows handled, for the progress
  std::map<UINT, std::map<UINT, UINT>> m_recordMaps;
  CString m_cacheFolder;  // of the run under way; empty without the off-line cache

  CRKEngine5* m_engine = nullptr;
  CTZLLogfile* m_log = nullptr;
  // The folders of the target seen on disk and seen missing: each is looked
  // at once per run.
  std::set<UINT> m_foldersOnline;
  std::set<UINT> m_foldersMissing;
  std::function<void(int)> m_stepHook;
  int m_throwInStep = 0;
};
