// The part of the file history a scan uses: the events of one slice of its
// files, written inside the slice's transaction (RKFileHistory.h). The
// rest of the history is in RKFileHistory.cpp and its neighbours.
#include <unordered_set>

#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

// Whether the buffer holds an event of one of the files.
bool FileHistorySliceShares(const std::list<CRKFileHistoryEvent>& buffer,
                            const std::list<CRKFileHistoryEvent>& events) {
  if (buffer.empty()) return false;
  std::unordered_set<UINT> files;
  for (const CRKFileHistoryEvent& event : events) files.insert(event.Data().oid);
  for (const CRKFileHistoryEvent& event : buffer)
    if (files.count(event.Data().oid)) return true;
  return false;
}

// The transaction open on the calling thread's connection, 0 when none.
ULONGLONG FileHistorySliceTransaction(CRKEngine5* engine) {
  CRKSQLite::SInstanceData* instance = engine->DB().GetInstance();
  return instance ? instance->TransactionId() : 0;
}

// Slices open on this thread, of any engine: a thread with none (the lazy
// writer's) never asks its engine for the history, which may be going away
// under it while that engine closes.
thread_local int tFileHistorySlicesHere = 0;

}  // namespace

void CRKFileHistory::NoteNewFile(UINT oid) {
  CRKFileHistorySlice* slice = SliceOfThisThread();
  const ULONGLONG transaction = FileHistorySliceTransaction(m_engine);
  if (!slice || transaction == 0) return;
  if (slice->m_newFilesTransaction != transaction) {
    slice->m_newFiles.clear();
    slice->m_newFilesTransaction = transaction;
  }
  slice->m_newFiles.insert(oid);
}

bool CRKFileHistory::TakeNewFile(CRKEngine5* engine, UINT oid) {
  if (tFileHistorySlicesHere == 0) return false;
  CRKFileHistory* history = engine->FileHistory();
  CRKFileHistorySlice* slice = history ? history->SliceOfThisThread() : nullptr;
  if (!slice || slice->m_newFiles.empty()) return false;
  // A note of another transaction says nothing of this one's rows.
  if (slice->m_newFilesTransaction != FileHistorySliceTransaction(engine)) {
    slice->m_newFiles.clear();
    return false;
  }
  return slice->m_newFiles.erase(oid) != 0;
}

CRKFileHistorySlice::CRKFileHistorySlice(CRKFileHistory* history) {
  if (!history) return;
  m_engine = history->Engine();
  m_writer = history->m_writer.get();
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  if (m_writer->m_slice) return;
  m_thread = ::GetCurrentThreadId();
  m_writer->m_slice = this;
  m_writer->m_sliceThread = m_thread;
  ++tFileHistorySlicesHere;
}

CRKFileHistorySlice::~CRKFileHistorySlice() {
  if (!m_thread) return;
  --tFileHistorySlicesHere;
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  m_writer->m_slice = nullptr;
  m_writer->m_sliceThread = 0;
}

void CRKFileHistorySlice::Write() {
  if (!m_thread) return;
  {
    VXCriticalSectionLock lock(&m_writer->BufferLock());
    if (m_events.empty()) return;
    if (!m_waiting.empty() || FileHistorySliceShares(m_writer->m_buffer, m_events)) {
      m_waiting.splice(m_waiting.end(), m_events);
      return;
    }
  }
  // Only this thread keeps and writes the slice's events: the writes need
  // not hold up the appends of other threads.
  CRKFileHistory::WriteRows(m_engine, m_events.begin(), m_events.end(), m_written);
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  m_events.clear();
}

void CRKFileHistorySlice::Committed() {
  if (!m_thread) return;
  bool wake = false;
  {
    VXCriticalSectionLock lock(&m_writer->BufferLock());
    wake = m_writer->AppendLocked(m_waiting);
  }
  if (wake) m_writer->Wake();
  CRKFileHistory::SWritten written;
  written.swap(m_written);
  CRKFileHistory::Announce(m_engine, written);
}

void CRKFileHistorySlice::Abandon() {
  if (!m_thread) return;
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  m_events.clear();
  m_waiting.clear();
  m_written.clear();
}

void CRKFileHistorySlice::AbandonUnwritten() {
  if (!m_thread) return;
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  m_events.clear();
}

size_t CRKFileHistorySlice::KeptForTesting() {
  if (!m_thread) return 0;
  VXCriticalSectionLock lock(&m_writer->BufferLock());
  return m_events.size() + m_waiting.size();
}
