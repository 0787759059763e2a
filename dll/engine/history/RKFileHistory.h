#pragma once
// What happened to each file and when, in the table "filehist". Most events
// are appended while the engine is busy with the files themselves, so they
// wait in a buffer that a background writer stores in batches whenever the
// database is free and the update queue idle. A scan keeps the events of
// its own thread with the slice of files it is storing and writes them in
// that slice's transaction (CRKFileHistorySlice).
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFileHistory;
class CRKFileHistorySlice;

class RKENGINE_API CRKFileHistoryEvent {
 public:
  enum EType : int {
    eUnknown = 0,
    eAdded = 1,
    eUpdated = 2,
    eMoved = 20,
    eCopied = 21,
    eRenamed = 22,
    eCategoriesChanged = 50,
    eMetadataChanged = 60,
    eAnnotationsChanged = 70,
    eViewed = 100,
    ePrinted = 101,
    eEmailed = 102,
    eEdited = 103,
    eUserDefined = 1000,
  };

  struct RKENGINE_API SData {
    __int64 rowid = 0;
    EType type = eUnknown;
    UINT oid = 0;
    COleDateTime ts = COleDateTime::GetCurrentTime();  // local time while in memory
    __int64 userid = 0;                                  // 0: the user logged in to the database
    UINT oid2 = 0;
    DWORD flags = 0;
    CString title;
    CString tdata;
    VXBlob bdata;
  };

  // File 0, type 'added', the time now (as arrays of events make them).
  CRKFileHistoryEvent();
  // The fifth argument is the text data, the sixth the title.
  CRKFileHistoryEvent(UINT oid, EType type, DWORD flags = 0, UINT oid2 = 0, LPCWSTR tdata = nullptr,
                      LPCWSTR title = nullptr, __int64 userid = 0, const VXBlob* bdata = nullptr);
  CRKFileHistoryEvent(const CRKFileHistoryEvent&) = default;
  CRKFileHistoryEvent& operator=(const CRKFileHistoryEvent&) = default;
  // Moved, not copied, into a page's lists and as those grow.
  CRKFileHistoryEvent(CRKFileHistoryEvent&&) noexcept = default;
  CRKFileHistoryEvent& operator=(CRKFileHistoryEvent&&) noexcept = default;
  ~CRKFileHistoryEvent() = default;

  const SData& Data() const { return m_data; }
  SData& Data() { return m_data; }
  // By time stamp; false when either is invalid.
  bool operator<(const CRKFileHistoryEvent& other) const;

 private:
  SData m_data;
};

// The events of a page of files as one read gives them (GetHistories): in
// one list, by file in ascending id, each file's oldest first; a file
// without events has none. One list, not one a file: a page's read made and
// freed a hundred lists and their entries.
class RKENGINE_API CRKFileHistoryPage {
 public:
  // The file's events, oldest first.
  std::span<const CRKFileHistoryEvent> Of(UINT fileId) const;
  // The files that have events, in ascending id.
  std::vector<UINT> Files() const;
  bool Empty() const { return m_events.empty(); }
  void Clear() { m_events.clear(); }

 private:
  friend class CRKFileHistory;
  std::vector<CRKFileHistoryEvent> m_events;
};

// Stores the buffered events; its thread runs from Open to Close.
class RKENGINE_API CRKFileHistLazyWriterDelegate : public VXDelegate {
 public:
  explicit CRKFileHistLazyWriterDelegate(CRKFileHistory* history);
  ~CRKFileHistLazyWriterDelegate() override;

  DWORD Invoke() override;

  // Writes the buffer from its front; without all, a batch stops after
  // about 2 s while the user is active. True when the buffer was emptied.
  // The caller holds the buffer lock and a transaction.
  // The rows written are added to written (file id, type) rather than
  // announced: the caller announces them once its transaction has committed.
  bool WritePending(bool all, std::vector<std::pair<UINT, int>>& written);
  // The writer is woken once for all the events that come before it next
  // looks at the buffer, not for each: it then stores all that is buffered.
  void Append(const CRKFileHistoryEvent& event);
  // The events, in their order, as one Append each would buffer them; the
  // list is left empty.
  void Append(std::list<CRKFileHistoryEvent>& events);
  bool Empty();
  size_t PendingForTesting();
  // Wake-ups so far that found events and put them off, for the busy update
  // queue and for a database that did not become free: a test that expects
  // nothing stored waits for one of these instead of a time.
  ULONG QueueYieldsForTesting() const { return m_queueYields.load(); }
  ULONG DatabaseWaitsForTesting() const { return m_databaseWaits.load(); }
  // Called after each event a write-out has walked, with its position in the batch.
  void SetWrittenHookForTesting(std::function<void(size_t)> hook) { m_writtenHook = std::move(hook); }
  // Called by the writer thread after it has taken rows from the buffer and
  // before it commits them.
  void SetBeforeCommitHookForTesting(std::function<void()> hook) { m_beforeCommitHook = std::move(hook); }
  // Returns once rows the writer thread has taken from the buffer are
  // committed and announced (at once when it holds none, or on its own thread).
  void WaitForWriteInFlight();
  // Callers of WaitForWriteInFlight that found a write in flight so far.
  ULONG InFlightWaitsForTesting() const { return m_inFlightWaits.load(); }

  VXCriticalSection& BufferLock() { return m_bufferLock; }
  HANDLE WakeEvent() const { return m_wake; }

 private:
  friend class CRKFileHistory;
  friend class CRKFileHistorySlice;
  friend class CRKFileHistoryWakeHold;
  // Under the buffer lock: the events go to the end of the buffer; true
  // when the writer is to be woken (by the rule of Append) once the lock is left.
  bool AppendLocked(std::list<CRKFileHistoryEvent>& events);
  void Wake();

  // The engine rather than the history: copies of the history share the writer,
  // and the one that made it may be gone before the others.
  CRKEngine5* m_engine;
  HANDLE m_wake;
  VXCriticalSection m_bufferLock;
  std::list<CRKFileHistoryEvent> m_buffer;
  // The writer has been woken and has not yet looked at the buffer since.
  std::atomic<bool> m_wakePending{false};
  // The open scan slice (one at a time) and its thread, 0 when none.
  CRKFileHistorySlice* m_slice = nullptr;  // under the buffer lock
  std::atomic<DWORD> m_sliceThread{0};
  std::function<void(size_t)> m_writtenHook;
  std::function<void()> m_beforeCommitHook;
  // Held by the writer thread from its transaction's begin until the rows it
  // took are committed and announced: the buffer is empty by then, and a
  // flush must not return before another connection can read them.
  std::mutex m_inFlight;
  std::atomic<ULONG> m_inFlightWaits{0};
  std::atomic<ULONG> m_queueYields{0};
  std::atomic<ULONG> m_databaseWaits{0};
};

class RKENGINE_API CRKFileHistory {
 public:
  // Events of group 10000: a row was written (file id, type), the old
  // 'viewed' rows were purged at open (0, 0), a row was rewritten or
  // deleted (file id, type).
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventWritten = 900;
  static constexpr UINT kEventPurged = 903;
  static constexpr UINT kEventDeleted = 902;

  explicit CRKFileHistory(CRKEngine5* engine);
  // The last holder of the writer closes the history and deletes the writer.
  virtual ~CRKFileHistory();
  // Copies share the engine and the writer.
  CRKFileHistory(const CRKFileHistory& other);
  CRKFileHistory& operator=(const CRKFileHistory& other);

  // The table and its indexes, then Open.
  DWORD Create();
  // Purges old 'viewed' rows and (re)starts the writer.
  DWORD Open();
  // Stops the writer, which first stores what is buffered.
  void Close();
  // Writes the buffer now; with tryOnly it gives up when the database is
  // not free within 500 ms (the events stay buffered).
  void Flush(bool tryOnly);
  // Buffered (the writer stores it later) or written at once; false, and
  // nothing kept, when the database cannot be written or, written at once,
  // when its transaction cannot begin.
  bool AppendHistory(const CRKFileHistoryEvent* event, bool immediate);
  // An event of the type for each file, buffered in one step as
  // AppendHistory(&event, false) would buffer each in turn.
  bool AppendHistory(const std::vector<UINT>& fileIds, CRKFileHistoryEvent::EType type);
  // Writes one event, superseding its repeats; file id 0 is accepted and
  // not stored. The row is announced once the transaction has committed.
  bool InnerAppendHistory(const CRKFileHistoryEvent* event);
  // On the thread of an open slice, inside its transaction: the catalogue
  // has just given the file its id, so no row names it yet and its first
  // event the slice writes supersedes nothing (no delete is run for it).
  // Elsewhere nothing is noted.
  void NoteNewFile(UINT oid);

  // ---- a stored event, and reading a file's history (RKFileHistoryRead.cpp)
  // Rewrites the stored event of its rowid (not its file id); false for rowid 0.
  bool UpdateHistory(const CRKFileHistoryEvent* event);
  bool DeleteHistory(const CRKFileHistoryEvent* event);
  // The stored events of the file, oldest first unless newestFirst, from
  // since on when it is given and valid; buffered events are not among them.
  // False when the table cannot be read.
  bool GetHistory(UINT fileId, std::vector<CRKFileHistoryEvent>& events, bool newestFirst,
                  const COleDateTime* since) const;
  // The stored events of each listed file, oldest first, as GetHistory
  // gives them but without their binary data (bdata, which a listing does
  // not show), in one read. False (and nothing given) when the table cannot
  // be read.
  bool GetHistories(const std::vector<UINT>& fileIds, CRKFileHistoryPage& page) const;
  // Reads every stored event into memory at once, for an engine that cannot
  // write: nothing in this process changes the table then, and GetHistories
  // gives the same events from memory instead of one look-up in the file a
  // page's file. What another program writes afterwards is not seen until
  // DropStored. False, and nothing kept, when the engine can write or the
  // table cannot be read. Copies of the history share what is kept.
  bool KeepStored();
  void DropStored();
  bool StoredKept() const;
  // The first 'added' event, the last 'updated' one; false (date invalid) when none.
  bool GetFileAdded(UINT fileId, COleDateTime& date) const;
  bool GetFileUpdated(UINT fileId, COleDateTime& date) const;
  // The time of the file's latest row as stored (UTC); 0 when it has none.
  bool GetHistoryMark(UINT fileId, COleDateTime& mark);

  // ---- copying and purging a file's history (RKFileHistoryPurge.cpp)
  static constexpr UINT kEventUpdated = 901;
  static constexpr UINT kEventPurgedFile = 903;
  // Flags of PurgeHistory: 1 all but 'added' and user-defined events, with
  // 2 also the user-defined ones, 2 alone only those; 4 every event; with a
  // date 8 removes the events from the date on, else those before it.
  enum : ULONG { ePurgeKeepAdded = 1, ePurgeUserDefined = 2, ePurgeAll = 4, ePurgeFromDate = 8 };
  // The target's history becomes a copy of the source's.
  bool CopyHistory(UINT source, UINT target);
  // False (nothing changed) for flags without 1, 2 or 4; other events no
  // longer point at the purged file.
  bool PurgeHistory(UINT fileId, ULONG flags, const COleDateTime* date);
  // All or nothing; false when the transaction cannot begin.
  bool PurgeHistory(const std::vector<UINT>& fileIds, ULONG flags, const COleDateTime* date);

  CRKEngine5* Engine() const { return m_engine; }
  CRKFileHistLazyWriterDelegate& Writer() { return *m_writer; }

 protected:
  // Writes the buffer inside the caller's transaction and announces the rows;
  // the members here announce them after their own commit instead.
  void FlushDelegate();
  void Purge();

 private:
  friend class CRKFileHistLazyWriterDelegate;
  friend class CRKFileHistorySlice;
  friend class CRKFileHistoryWakeHold;
  using SWritten = std::vector<std::pair<UINT, int>>;
  static bool Writable(CRKEngine5* engine);
  bool Writable() const { return Writable(m_engine); }
  // Writes one event inside the caller's transaction; the row is added to
  // written, to be announced after the commit.
  static bool InnerAppend(CRKEngine5* engine, const CRKFileHistoryEvent& event, SWritten& written);
  // The last local times turned into UTC, for rows that share them (events
  // of one second); defined beside the writes.
  struct SRowTimes;
  struct SRowBatch;
  // The supersede step and the insert of one event, in no scope of its own
  // (a file NoteNewFile named supersedes nothing the first time). With a
  // batch, an event that needs its insert only waits there to go in with
  // others (the event must outlive the batch's write), and a step of any
  // other kind writes the waiting inserts first.
  static bool WriteRow(CRKEngine5* engine, const CRKFileHistoryEvent::SData& data, SRowTimes& times,
                       SRowBatch* batch = nullptr);
  // The events from first to last in order inside the caller's transaction,
  // in one scope; when one of them fails, the scope is undone and each is
  // written alone, so that a failed event is dropped by itself.
  using SEventIt = std::list<CRKFileHistoryEvent>::const_iterator;
  static void WriteRows(CRKEngine5* engine, SEventIt first, SEventIt last, SWritten& written);
  // A row of the file is about to be written on this thread: true when
  // NoteNewFile named it in the transaction open here (it has no rows yet);
  // either way it is not taken for a file without rows again.
  static bool TakeNewFile(CRKEngine5* engine, UINT oid);
  static void Announce(CRKEngine5* engine, const SWritten& written);
  // The delete of one file's events inside the caller's transaction.
  bool PurgeFile(UINT fileId, ULONG flags, const COleDateTime* date);
  // Write-out with "all" inside the caller's open transaction; on the
  // thread of an open scan slice, the slice's events follow the buffer's.
  void WriteOut(SWritten& written);
  // The slice open on the calling thread, or null.
  CRKFileHistorySlice* SliceOfThisThread();
  // On the thread of an open slice the event is kept by the slice.
  bool KeepForSlice(const CRKFileHistoryEvent& event);

  // The events KeepStored read (RKFileHistoryRead.cpp), handed to the page
  // reads of every thread.
  struct SStoredEvents;
  struct SStored {
    std::atomic<std::shared_ptr<const SStoredEvents>> events;
  };

  CRKEngine5* m_engine;
  std::shared_ptr<CRKFileHistLazyWriterDelegate> m_writer;
  std::shared_ptr<SStored> m_stored;
};

// While one lives on a thread, that thread's appends to the history do not
// wake the lazy writer one by one: the events go to the buffer as ever (a
// flush or a write-out sees them), and the writer is woken once, when the
// outermost hold of the thread ends, if one of them would have woken it. A
// file operation keeps the database for itself while it appends an event
// for each file: the writer, woken for each, could write none of them.
// A hold for another history while one is open on the thread holds nothing.
class RKENGINE_API CRKFileHistoryWakeHold {
 public:
  // Null holds nothing.
  explicit CRKFileHistoryWakeHold(CRKFileHistory* history);
  ~CRKFileHistoryWakeHold();
  CRKFileHistoryWakeHold(const CRKFileHistoryWakeHold&) = delete;
  CRKFileHistoryWakeHold& operator=(const CRKFileHistoryWakeHold&) = delete;

 private:
  // Kept alive for the one wake at the end.
  std::shared_ptr<CRKFileHistLazyWriterDelegate> m_writer;
};

// The events a scan appends on its own thread while one slice of its files
// is open: they are kept here instead of the buffer and written with the
// slice, inside its transaction, so that a slice that fails leaves none of
// its rows. One slice is open at a time; one opened while another is, or
// on a history that cannot be written, keeps nothing (the events go to the
// buffer as usual). The slice's thread owns it; appends take the buffer lock.
class RKENGINE_API CRKFileHistorySlice {
 public:
  // Null keeps nothing.
  explicit CRKFileHistorySlice(CRKFileHistory* history);
  // What was not written is dropped.
  ~CRKFileHistorySlice();
  CRKFileHistorySlice(const CRKFileHistorySlice&) = delete;
  CRKFileHistorySlice& operator=(const CRKFileHistorySlice&) = delete;

  bool Active() const { return m_thread != 0; }
  // Inside the slice's transaction, before its commit: the events kept,
  // each superseding its repeats. While the buffer still holds an event of
  // one of their files, they wait instead to follow it in the buffer, so
  // that every file's events are written in the order they came.
  void Write();
  // The slice's transaction committed: the rows written are announced (the
  // events that wait join the end of the buffer). The slice stays open for
  // the next one.
  void Committed();
  // The slice's transaction did not commit: everything it kept is dropped.
  void Abandon();
  // The scope the events since the last Write came in was undone alone:
  // those are dropped; the rows written before wait for the commit as they were.
  void AbandonUnwritten();
  // Events kept and not yet written or handed on.
  size_t KeptForTesting();

 private:
  friend class CRKFileHistory;
  // Under the buffer lock, on the slice's thread: the event is kept.
  void Keep(const CRKFileHistoryEvent& event) { m_events.push_back(event); }

  CRKEngine5* m_engine = nullptr;
  // Not a holder: the slice lives inside a call of the history's engine.
  CRKFileHistLazyWriterDelegate* m_writer = nullptr;
  DWORD m_thread = 0;
  std::list<CRKFileHistoryEvent> m_events;   // kept, under the buffer lock
  std::list<CRKFileHistoryEvent> m_waiting;  // to follow the buffer once committed
  CRKFileHistory::SWritten m_written;        // to announce once committed
  // The files NoteNewFile named that no row was written for since, valid
  // in that transaction alone (the slice's thread only).
  std::unordered_set<UINT> m_newFiles;
  ULONGLONG m_newFilesTransaction = 0;
};
