#pragma once
// CRKTaskMetabase: the metadata task. The metadata panel, the keyword
// controls, the map window and the batch processor make one, call one
// operation and hand it to the task manager when it succeeded:
//
//   auto* task = new CRKTaskMetabase(true);
//   if (task->UpdateFileValues(ids)) manager->Add(task); else delete task;
//   ... the caller writes the edited values ...
//
// Three operations record every tag value of the files before a change and
// make the task undoable: UpdateFileValues (the caller writes afterwards),
// SetGPSData and SetLocation. Undo stores the recorded values again and
// takes the pending write-back state off the files that did not have it.
// The others use the task as a frame only and leave it not undoable:
// export of one file's values as text, re-import from the files, keyword
// promotion, and the write-back of pending values into the files
// (RKTasksWriteBack.cpp), which runs on a worker for an interactive caller.
//
// Everything runs on the user-interface thread but the write-back worker.
//
// Error rule: every operation logs an exception (source RKTasksMetabase) and
// answers false; a recording operation that fails stays not undoable. An
// Undo whose transaction cannot begin or whose store fails rolls back and
// answers false, so the manager empties its stacks.
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/metabase/VXMetabase.h"
#include "geo/VXGeoCoder.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKGeoLocation;
class CWnd;

class CRKTaskMetabase : public CRKTaskBase {
 public:
  // Bits of SetGPSData's options: coordinates, the altitude, the place texts,
  // and place texts only where the file has none (with kGPSPlace).
  static constexpr UINT kGPSCoordinates = 0x1, kGPSAltitude = 0x2, kGPSPlace = 0x4, kGPSKeepPlaceTexts = 0x4000;
  // What was recorded for Undo.
  enum EUndoKind : int { eUndoNone = 0, eUndoValues = 1, eUndoGPS = 2, eUndoLocation = 4 };
  // At most this many files go through one write-back.
  static constexpr size_t kWriteBackMaxFiles = 10000000;
  // ImportFiles reads this many files at once; more go to the update queue.
  static constexpr size_t kImportAtOnceMax = 20;

  explicit CRKTaskMetabase(bool bInteractive = true);
  ~CRKTaskMetabase() override;

  // ---- recording operations (undoable)
  // Records every value and the write-back state of the files; the result
  // of the read.
  bool UpdateFileValues(const std::vector<UINT>& fileIds);
  bool UpdateFileValues(const CBitVector& files);
  // The geocoder record's coordinates, altitude and place texts by the
  // option bits into the files and, with option 71, their versions along
  // the definitions that propagate GPS data; option 60 writes them back at once.
  bool SetGPSData(const std::vector<UINT>& fileIds, const VXGeoCoder::SGeoInfoRec& rec, UINT nOptions, ULONG nExtra);
  // The location's coordinates and place texts into the files.
  bool SetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, ULONG nExtra);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  // ---- commands (not undoable)
  // A metadata search for files with all the keywords, run at once; the
  // no-match message when none has them. The result tab is not part of
  // this build: the found files stay in the query (logged).
  bool RunKeywordQuery(const std::vector<CString>& keywords);
  // The same over one tag with the text as given.
  bool RunQuery(UINT nTag, const CString& strText);
  // The keywords trimmed, each with a space quoted, joined by one space;
  // flags gain 0x400 for two or more.
  static CString KeywordSearchText(const std::vector<CString>& keywords, ULONG& nFlags);
  // The text without one leading and one trailing double quote, a doubled
  // double quote as one.
  static CString QueryCaptionText(const CString& strText);
  // One "name\tvalue\r\n" line per tag with a value, by name in the user's
  // collation; a line break inside a value is CR LF.
  bool ExportToString(UINT fileId, CString& strText);
  // ExportToString into a UTF-8 file with its byte-order mark.
  bool ExportToFile(UINT fileId, const CString& strPath);
  // Up to 20 files read again at once; more are queued for the update queue.
  bool ImportFiles(const std::vector<UINT>& fileIds, DWORD nFlags);
  // The tool dialog and the geocoding dialog are not part of this build:
  // both answer false, logged.
  bool RunExifToolCommandProcessor(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool Geocode(const std::vector<UINT>& fileIds, CWnd* pParent);
  // The keywords the hierarchy implies added to each file; a cancel keeps
  // the files done so far.
  bool PropagateKeywords(const std::vector<UINT>& fileIds, CWnd* pParent);

  // ---- write-back (RKTasksWriteBack.cpp)
  // The pending values of the files into them; the store's result, true
  // when nothing was writable.
  bool WriteBack(const std::vector<UINT>& fileIds, CWnd* pParent, LPCWSTR lpszText = nullptr);
  // Every file with pending values; true only when there was nothing to write.
  bool WriteBackAll(CWnd* pParent, LPCWSTR lpszText = nullptr);
  void ShowWriteBackResults(const std::vector<UINT>& written, const std::vector<VXMetabase::SFileDef>& files,
                            CWnd* pWnd);

  // ---- the write-back state kept for Undo
  void SaveWriteBackState(const std::vector<UINT>& fileIds);
  void RestoreWriteBackState();

  int UndoKind() const { return m_nUndoKind; }
  const std::map<UINT, VXMetabase::CTagValues>& OldValues() const { return m_oldValues; }
  const CBitVector& NotPending() const { return m_notPending; }

  // How long a write-back waits on the worker between two looks at its
  // progress: the worker's completion ends the wait at once.
  static constexpr DWORD kWriteBackPoll = 1000, kWriteBackAllPoll = 500;

 private:
  bool RunWriteBack(std::vector<VXMetabase::SFileDef>& files, int nScope, DWORD nPoll, CWnd* pParent,
                    std::vector<UINT>& written);
  bool ProbeDatabase(CWnd* pParent);
  bool RunMetadataQuery(UINT nTag, const CString& strPattern, ULONG nFlags, LPCWSTR lpszStatus,
                        const CString& strCaption, int nResultKind);

  int m_nUndoKind = eUndoNone;
  std::vector<UINT> m_files;
  std::map<UINT, VXMetabase::CTagValues> m_oldValues;
  CBitVector m_notPending;
};

// "{0} of {1} files" from the resource text, both numbers in the user's locale.
CString RKWriteBackProgressText(int nDone, int nTotal);
