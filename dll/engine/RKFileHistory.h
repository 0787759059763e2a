#pragma once
// What happened to each file and when, in the table "filehist". Most events
// are appended while the engine is busy with the files themselves, so they
// wait in a buffer that a background writer stores in batches whenever the
// database is free and the update queue idle.
#include <list>
#include <memory>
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

  CRKFileHistoryEvent() = default;
  // The fifth argument is the text data, the sixth the title.
  CRKFileHistoryEvent(UINT oid, EType type, DWORD flags = 0, UINT oid2 = 0, LPCWSTR tdata = nullptr,
                      LPCWSTR title = nullptr, __int64 userid = 0, const VXBlob* bdata = nullptr);
  CRKFileHistoryEvent(const CRKFileHistoryEvent&) = default;
  CRKFileHistoryEvent& operator=(const CRKFileHistoryEvent&) = default;
  ~CRKFileHistoryEvent() = default;

  const SData& Data() const { return m_data; }
  SData& Data() { return m_data; }
  // By time stamp; false when either is invalid.
  bool operator<(const CRKFileHistoryEvent& other) const;

 private:
  SData m_data;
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
  bool WritePending(bool all);
  void Append(const CRKFileHistoryEvent& event);
  bool Empty();
  size_t PendingForTesting();

  VXCriticalSection& BufferLock() { return m_bufferLock; }
  HANDLE WakeEvent() const { return m_wake; }

 private:
  CRKFileHistory* m_history;
  HANDLE m_wake;
  VXCriticalSection m_bufferLock;
  std::list<CRKFileHistoryEvent> m_buffer;
};

class RKENGINE_API CRKFileHistory {
 public:
  // Events of group 10000: a row was written (file id, type), the old
  // 'viewed' rows were purged at open (0, 0).
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventWritten = 900;
  static constexpr UINT kEventPurged = 903;

  explicit CRKFileHistory(CRKEngine5* engine);
  virtual ~CRKFileHistory();
  CRKFileHistory(const CRKFileHistory&) = delete;
  CRKFileHistory& operator=(const CRKFileHistory&) = delete;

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
  // nothing kept, when the database cannot be written.
  bool AppendHistory(const CRKFileHistoryEvent* event, bool immediate);
  // Writes one event, superseding its repeats; file id 0 is accepted and
  // not stored.
  bool InnerAppendHistory(const CRKFileHistoryEvent* event);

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
  // All or nothing; true when the transaction cannot begin (nothing purged).
  bool PurgeHistory(const std::vector<UINT>& fileIds, ULONG flags, const COleDateTime* date);

  CRKEngine5* Engine() const { return m_engine; }
  CRKFileHistLazyWriterDelegate& Writer() { return *m_writer; }

 protected:
  // Writes the buffer inside the caller's transaction.
  void FlushDelegate();
  void Purge();

 private:
  friend class CRKFileHistLazyWriterDelegate;
  bool Writable() const;

  CRKEngine5* m_engine;
  std::unique_ptr<CRKFileHistLazyWriterDelegate> m_writer;
};
