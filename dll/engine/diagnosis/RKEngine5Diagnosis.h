#pragma once
// The database diagnosis: checks an open database for records, tables and
// caches that disagree, repairs what it can, checks the file itself, proves
// it takes writes, and writes a UTF-16 report as it goes. One object serves
// one run on the caller's worker thread; the converter, pack-and-go and the
// web services construct it directly.
#include <memory>

#include "base/VXGroupBase.h"
#include "engine/RKEngineExport.h"
#include "sq/RKSQLite.h"
#include "base/BitVector.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class COleDateTime;
class VXEvent;

class RKENGINE_API CRKEngine5Diagnosis {
 public:
  // The orphan check shared by the annotation and visual-query tables.
  struct SOrphanTable;

  enum EResult : int {
    eResultOK = 0,        // Run: no errors counted; Compact: compacted
    eResultErrors = 1,    // Run: errors counted, or an exception ended it
    eResultReadOnly = 2,  // Run: nothing examined
    eResultNoSpace = 3,   // Compact: not enough free disk space
  };
  // Progress events: group N, code 0; the first number carries the step's outcome.
  enum EEvent : UINT {
    eEventStarted = 0,
    eEventTick = 1,
    eEventInfoBegin = 2,
    eEventInfoEnd = 3,
    eEventFilesBegin = 4,
    eEventFilesEnd = 5,
    eEventFoldersBegin = 6,
    eEventFoldersEnd = 7,
    eEventGroupsBegin = 8,
    eEventGroupsEnd = 9,
    eEventCollectionsBegin = 10,
    eEventCollectionsEnd = 11,
    eEventFileHistBegin = 12,
    eEventFileHistEnd = 13,
    eEventTimelineBegin = 14,
    eEventTimelineEnd = 15,
    eEventMetabaseBegin = 16,
    eEventMetabaseEnd = 17,
    eEventCacheBegin = 18,
    eEventCacheEnd = 19,
    eEventAnnoBegin = 20,
    eEventAnnoEnd = 21,
    eEventVisualQueryBegin = 22,
    eEventVisualQueryEnd = 23,
    eEventAnalyzeBegin = 24,
    eEventAnalyzeEnd = 25,
    eEventWriteTestBegin = 26,
    eEventWriteTestEnd = 27,
    eEventTrimBegin = 28,
    eEventTrimEnd = 29,
    eEventEnded = 30,
  };
  // A zero answer asks the run to stop. The user value is the caller's own
  // (an object of the converter, of pack-and-go): pointer-sized.
  typedef int (*PFNPROGRESS)(VXEvent* event, DWORD_PTR userValue);

  explicit CRKEngine5Diagnosis(CRKEngine5* engine);
  virtual ~CRKEngine5Diagnosis();
  CRKEngine5Diagnosis(const CRKEngine5Diagnosis&) = delete;
  CRKEngine5Diagnosis& operator=(const CRKEngine5Diagnosis&) = delete;

  // Tag-data trimming at the end of the run (on after construction).
  bool& TrimTagData() { return m_trimTagData; }
  // The whole diagnosis, its report written to the log path (overwritten).
  EResult Run(const CString& logPath, PFNPROGRESS callback, bool analyze, DWORD_PTR userValue);
  // Compacts the database file; the handler data (may be null) is installed for the call.
  EResult Compact(CRKSQLite::SPHData* progress);
  // The end time of the last completed run; false when none is stored.
  bool GetLastRunDate(COleDateTime& date);
  // True without a callback or when it answered non-zero; a zero answer
  // marks the run aborted.
  bool SendEvent(VXEvent* event);
  bool UserAbort() const { return m_aborted; }
  // The errors and warnings the last run counted; a read-only database,
  // which no run examines, counts as one warning.
  int Errors() const { return m_errors; }
  int Warnings() const { return m_warnings; }

  // The "diag.lastrun" setting.
  static constexpr const char16_t* kLastRunKey = u"diag.lastrun";

 protected:
  // The visitor of the collection check: one call per collection of the
  // tree, answering false once the run is aborted.
  class RKENGINE_API CFunctrCheck : public VXGroupBase::CFEGFunctor {
   public:
    explicit CFunctrCheck(CRKEngine5Diagnosis* diagnosis) : m_diagnosis(diagnosis) {}
    ~CFunctrCheck() = default;
    bool operator()(VXGroupBase* group) override;

    CRKEngine5Diagnosis* m_diagnosis;
    CBitVector m_files;  // every file id of the catalogue
    bool m_problems = false;
  };

  // ---- the steps of Run
  void LogStats();
  void PreOps();
  void PostOps(bool aborted);
  // The catalogue checks.
  void CheckFiles();
  void CheckFolders();
  void CheckGroups();
  void CheckCollections();
  // The checks of the tables and stores (RKEngine5DiagnosisTables.cpp), in
  // Run's order: rows of files no longer catalogued go, relation stacks and
  // write-back marks are repaired, the preview cache is cleaned, the
  // favourite history sets restored and the program's own tags filled in.
  void CheckFileHist();
  void CheckTimeline();
  void CheckMetabase();
  void CheckCache();
  void CheckAnno();
  void CheckVisualQuery();
  void CheckFavorites();
  void CheckQuelltarData();
  void CheckOrphanTable(const SOrphanTable& table);
  void DoTrimTagData();
  void Analyze();
  void WriteTest();

  // ---- what every check shares
  // The text into the report; with lineEnd a CR LF after it.
  void WriteString(LPCWSTR text, bool lineEnd = false);
  void WriteString(const CString& text, bool lineEnd = false) { WriteString(text.GetString(), lineEnd); }
  // A step event {group, 0} with its two numbers; false once the run is aborted.
  bool SendStepEvent(UINT group, UINT data1 = 0, UINT data2 = 0);
  // A progress tick: false (stop the loop) once the run is aborted.
  bool Tick();
  void AddError(int count = 1) { m_errors += count; }
  void AddWarning(int count = 1) { m_warnings += count; }
  // 64-bit counts as whole numbers of the user's locale.
  static CString FormatCount(__int64 count);
  // The transaction label of a check.
  static constexpr const char16_t* kTransactionLabel = u"CRKEngine5Diagnosis";

  // SQLite's progress handler during Analyze, with this object as its value.
  static int AnalyzeProgress(DWORD_PTR diagnosis);

  CRKEngine5* m_engine;
  PFNPROGRESS m_callback = nullptr;
  DWORD_PTR m_userValue = 0;
  bool m_aborted = false;
  std::unique_ptr<CRKFile> m_logFile;
  int m_errors = 0;
  int m_warnings = 0;
  bool m_analyze = false;
  bool m_trimTagData = true;
  // The analysis handler's call counter and last tick, per object, so that
  // two runs at once neither share ticks nor race on them.
  UINT m_analyzeCalls = 0;
  ULONGLONG m_analyzeTick = 0;
};
