// VXFileWndPreloader: the thumbnail worker of the file window (see
// VXFileWndPreloader.h).
#include "src/app/filewnd/VXFileWndPreloader.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>

#include "base/RKException.h"
#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

namespace {

// Runs a worker thread that takes ids from a queue in batches and gives them to a prefetch
// function. SetQueue replaces the queue and sets m_evWork; Invoke wakes on it, takes a batch under
// the lock, fetches outside it, and then either clears the event if the queue is empty or puts a
// refused batch back and pauses. The generation number ties a batch to the SetQueue it came from.
// Stop must end the thread before the members it uses go.
constexpr const char16_t* kPreloaderSource = u"VXFileWnd";
// Below normal: the window that paints must never wait for its worker.
constexpr int kPreloaderPriority = -1;
// The relation's thumbnail (a version shows its master's).
constexpr DWORD kPrefetchFlags = 1;

void PreloaderLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kPreloaderSource); }

// True when the step ran to its end; an exception is logged under the caller's line and gives
// false.
template <typename Step>
bool PreloaderGuarded(int line, Step&& step) {
  try {
    step();
    return true;
  } catch (const CRKException& e) {
    PreloaderLog(CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    PreloaderLog(CString(e.what()), line);
  } catch (...) {
    PreloaderLog(u"...", line);
  }
  return false;
}

}  // namespace

VXFileWndPreloader::VXFileWndPreloader(CRKEngine5* engine)
    : VXFileWndPreloader(PrefetchFn([engine](const std::vector<UINT>& ids, const CSize& size) {
        CThumbCache* cache = engine ? engine->ThumbCache() : nullptr;
        return cache && cache->Prefetch(ids, size, kPrefetchFlags);
      })) {
  // Set in this constructor alone, so Invoke releases a database connection only for a worker that
  // fetches through the engine.
  m_engine = engine;
}

VXFileWndPreloader::VXFileWndPreloader(PrefetchFn prefetch)
    : VXDelegate(u"VXFileWndPreloaderDelegate"),
      m_prefetch(std::move(prefetch)),
      m_evWork(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

VXFileWndPreloader::~VXFileWndPreloader() {
  // First, since the worker may wait on m_evWork until its thread has ended.
  Stop();
  if (m_evWork) CloseHandle(m_evWork);
}

bool VXFileWndPreloader::Start() { return BeginInvoke(kPreloaderPriority, false) != nullptr; }

void VXFileWndPreloader::Stop() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

void VXFileWndPreloader::SetSize(const CSize& size) {
  VXCriticalSectionLock lock(&m_lock);
  m_size = size;
}

bool VXFileWndPreloader::SetQueue(const std::vector<UINT>& ids) {
  return PreloaderGuarded(__LINE__, [&] {
    VXCriticalSectionLock lock(&m_lock);
    m_queue = ids;
    m_queueSize = m_size;
    ++m_generation;
    // The count belonged to a batch of the old queue.
    m_frontFailures = 0;
    if (m_queue.empty())
      ResetEvent(m_evWork);
    else
      SetEvent(m_evWork);
  });
}

size_t VXFileWndPreloader::QueuedForTesting() {
  VXCriticalSectionLock lock(&m_lock);
  return m_queue.size();
}

bool VXFileWndPreloader::WaitForWork() {
  // The stop event first: a stop wins over queued work.
  const HANDLE handles[2] = {KillEvent(), m_evWork};
  // A failed wait ends the loop too, as only m_evWork gives this result.
  return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

bool VXFileWndPreloader::TakeBatch(std::vector<UINT>& batch, CSize& size, int& failedPasses, unsigned& generation) {
  VXCriticalSectionLock lock(&m_lock);
  batch.clear();
  // A queue of exactly the batch size is taken whole.
  const size_t count = std::min(m_queue.size(), kBatchSize);
  // 23 queued ids go as 10, 10 and 3.
  batch.assign(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
  m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(count));
  size = m_queueSize;
  failedPasses = m_frontFailures;
  m_frontFailures = 0;
  generation = m_generation;
  return !batch.empty();
}

void VXFileWndPreloader::PutBack(const std::vector<UINT>& batch, int failedPasses, unsigned generation) {
  VXCriticalSectionLock lock(&m_lock);
  if (generation != m_generation) return;  // replaced by a newer request
  // Invoke passes the count with the new refusal included: four refusals are put back, and the
  // fifth arrives as 5 and drops the batch.
  if (failedPasses >= kMaxFailedPasses) {
    CString text;
    text.Format(u"VXFileWndPreloader: the thumbnail cache refused %u files (the first %u) %d times; dropped.",
                static_cast<unsigned>(batch.size()), batch.empty() ? 0u : batch.front(), failedPasses);
    PreloaderLog(text, __LINE__);
    if (m_queue.empty()) ResetEvent(m_evWork);
    return;
  }
  // The generation is unchanged, so the queue is just what this batch left behind, and the next
  // TakeBatch gets the same ids again with their count.
  m_queue.insert(m_queue.begin(), batch.begin(), batch.end());
  m_frontFailures = failedPasses;
  SetEvent(m_evWork);
}

// Only while the queue is still empty: a SetQueue since the batch was taken keeps its signal.
void VXFileWndPreloader::ClearEventIfIdle() {
  VXCriticalSectionLock lock(&m_lock);
  if (m_queue.empty()) ResetEvent(m_evWork);
}

DWORD VXFileWndPreloader::Invoke() {
  PreloaderGuarded(__LINE__, [&] {
    std::vector<UINT> batch;
    CSize size(0, 0);
    while (WaitForWork()) {
      int failedPasses = 0;
      unsigned generation = 0;
      if (!TakeBatch(batch, size, failedPasses, generation)) {
        ClearEventIfIdle();
        continue;
      }
      if (m_prefetch(batch, size)) {
        ClearEventIfIdle();
        continue;
      }
      PutBack(batch, failedPasses + 1, generation);
      // Outside the lock, on the stop event: neither a SetQueue nor the window's end waits for it.
      if (WaitForSingleObject(KillEvent(), m_retryPauseMs) == WAIT_OBJECT_0) break;
    }
  });
  // Runs even when the loop ended by an exception, and on the worker itself, because the
  // connection is named by the current thread's id.
  if (m_engine) PreloaderGuarded(__LINE__, [&] { m_engine->DB().RemoveInstance(GetCurrentThreadId()); });
  return 0;
}
