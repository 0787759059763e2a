// The image cache's background threads and the cache's side of them: the
// worker count, the fill of the work queue from the cache access list, the
// start and stop of the threads, the list form of CreateImages, the worker
// and purge bodies and the look-up entries the purge drops.
#include <algorithm>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/imagecache/RKWSICDelegate.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"

namespace {

constexpr int kWorkersIdlePriority = -15;
constexpr DWORD kWorkersStartPause = 5;   // between the starts of two threads
constexpr DWORD kWorkersEntryPause = 20;  // after each queue entry, for the request threads
constexpr int kWorkersFolderSortKey = 50;

void WorkersLogException(CTZLLogfile* log, const char16_t* where, int line) {
  if (log) log->AddError((CString(where) + u": exception ...").GetString(), line, RK_SOURCE_FILE);
}

}  // namespace

UINT CRKWSImageCache::WorkerCount(DWORD processors, LONG configured) {
  if (configured <= 0) return processors <= 1 ? 2 : std::min<DWORD>(processors, 8);
  const ULONGLONG limit = 4ULL * processors;
  const ULONGLONG count = std::min<ULONGLONG>(static_cast<ULONGLONG>(configured), limit);
  return count == 0 ? 1 : static_cast<UINT>(count);
}

void CRKWSImageCache::FillQueueFromACL() {
  CTZLLogfile* log = Owner->LogFile();
  Owner->ProcessACL(Owner->Settings().CacheAcl, m_allowed, COrvidaWebServices::eACLNoParents);
  std::vector<UINT> files;
  m_allowed.Files.Convert(files);
  if (!files.empty()) {
    CRKSortDefinition definition;
    CRKSortDefinition::SSortKey key;
    key.Key = kWorkersFolderSortKey;
    key.Order = CRKSortDefinition::eAscending;
    definition.Data().keys.push_back(key);
    CRKSorter(Owner->Engine()).SortFiles(files, definition, 0, 0, false);
  }
  size_t queued = 0;
  {
    VXCriticalSectionLock lock(&m_queueLock);
    for (const UINT file : files) m_queue.emplace_back(file, -1);
    queued = m_queue.size();
  }
  if (!log) return;
  if (queued == 0)
    log->AddWarning(u"  Automatic cache updates enabled, but no ACLs specified.", 1, __LINE__, RK_SOURCE_FILE);
  else
    log->AddFormat(u"  Using %lu parallel threads to auto-create and update %lu files at %lu sizes.", 2, __LINE__,
                   RK_SOURCE_FILE, static_cast<ULONG>(m_workerCount), static_cast<ULONG>(queued),
                   static_cast<ULONG>(m_sizes.size()));
}

void CRKWSImageCache::StartWorkers(bool autoUpdate) {
  for (UINT i = 0; i < m_workerCount; ++i) {
    auto worker = std::make_unique<CRKWSICDelegate>(this);
    if (autoUpdate) worker->Signal();
    m_workers.push_back(std::move(worker));
  }
  if (m_purge) {
    m_purge->BeginInvoke(kWorkersIdlePriority, false);
    Sleep(kWorkersStartPause);
  }
  for (const auto& worker : m_workers) {
    worker->BeginInvoke(kWorkersIdlePriority, false);
    Sleep(kWorkersStartPause);
  }
}

void CRKWSImageCache::StopWorkers() {
  CTZLLogfile* log = Owner->LogFile();
  // Each thread is waited for until it has ended: a worker checks its stop
  // event between sizes, the purge between files, so this is short, and no
  // object is deleted under its running thread.
  const auto stop = [log](VXDelegate& thread) {
    try {
      thread.Kill();
      thread.WaitForThreadEnd(INFINITE);
    } catch (...) {
      WorkersLogException(log, u"CRKWSImageCache::Stop", __LINE__);
    }
  };
  for (const auto& worker : m_workers) stop(*worker);
  m_workers.clear();
  if (m_purge) stop(*m_purge);
  m_purge.reset();
}

bool CRKWSImageCache::CreateImages(const std::vector<UINT>& files, bool, LONG size) {
  size_t length = 0;
  {
    VXCriticalSectionLock lock(&m_queueLock);
    for (const UINT file : files) m_queue.emplace_back(file, size);
    length = m_queue.size();
  }
  {
    VXCriticalSectionLock lock(&m_statisticsLock);
    m_counters.filesPreloaded += static_cast<UINT>(length);
  }
  for (const auto& worker : m_workers) worker->Signal();
  return true;
}

void CRKWSImageCache::RemoveLookupEntries(UINT file, bool) {
  VXCriticalSectionLock lock(&m_lookupLock);
  for (const LONG size : m_sizes) m_lookupCache.erase({file, size});
}

size_t CRKWSImageCache::QueueLength() {
  VXCriticalSectionLock lock(&m_queueLock);
  return m_queue.size();
}

// ---- the worker

CRKWSICDelegate::CRKWSICDelegate(CRKWSImageCache* cache)
    : VXDelegate(u"RKWSICDelegate"), m_cache(cache), m_work(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CRKWSICDelegate::~CRKWSICDelegate() {
  if (m_work) ::CloseHandle(m_work);
}

void CRKWSICDelegate::Signal() { ::SetEvent(m_work); }

DWORD CRKWSICDelegate::Invoke() {
  CTZLLogfile* log = m_cache->Owner->LogFile();
  try {
    const ULONGLONG began = GetTickCount64();
    const HANDLE events[2] = {KillEvent(), m_work};
    for (;;) {
      const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (woken != WAIT_OBJECT_0 + 1) return 0;
      UINT file = 0;
      LONG size = 0;
      bool taken = false;
      {
        // The event is reset under the queue lock: an entry appended after
        // the look sets it again.
        VXCriticalSectionLock lock(&m_cache->m_queueLock);
        if (m_cache->m_queue.empty()) {
          ::ResetEvent(m_work);
        } else {
          file = m_cache->m_queue.back().first;
          size = m_cache->m_queue.back().second;
          m_cache->m_queue.pop_back();
          taken = true;
        }
      }
      if (!taken) {
        if (log)
          log->AddFormat(u"ImageCache delegate: Run finished after %lu seconds.", 5, __LINE__, RK_SOURCE_FILE,
                         static_cast<ULONG>((GetTickCount64() - began) / 1000));
        continue;
      }
      m_cache->CreateImages(file, false, size, nullptr, KillEvent());
      Sleep(kWorkersEntryPause);
    }
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

// ---- the purge

CRKWSICDelegatePurge::CRKWSICDelegatePurge(CRKWSImageCache* cache)
    : VXDelegate(u"RKWSICDelegatePurge"), m_cache(cache) {}

CRKWSICDelegatePurge::~CRKWSICDelegatePurge() = default;

DWORD CRKWSICDelegatePurge::Invoke() {
  CTZLLogfile* log = m_cache->Owner->LogFile();
  try {
    const ULONGLONG began = GetTickCount64();
    COleDateTime cutoff = COleDateTime::GetCurrentTime();
    cutoff -= COleDateTimeSpan(static_cast<double>(m_cache->Owner->Settings().CachePurgeInterval));
    if (log) {
      CString when;
      when.Format(u"%04d-%02d-%02d %02d:%02d:%02d", cutoff.GetYear(), cutoff.GetMonth(), cutoff.GetDay(),
                  cutoff.GetHour(), cutoff.GetMinute(), cutoff.GetSecond());
      log->AddFormat(u"Cache Purge: Purging files before %s", 2, __LINE__, RK_SOURCE_FILE, when);
    }
    VXFileSystem fileSystem(log);
    VXFSFolder root;
    const std::vector<CString> patterns{u"*.jpg", u"*.png", u"*.gif"};
    ULONG checked = 0, deleted = 0;
    if (!m_cache->CacheRoot().IsEmpty() &&
        root.Load(&fileSystem, m_cache->CacheRoot(), VXFSFolder::LoadRecursive, patterns, false, 2, nullptr, nullptr)) {
      for (const VXFSFolder& folder : root.Subfolders()) {
        if (IsKilled()) break;
        // A link may lead out of the cache: neither followed nor deleted.
        if ((folder.Attributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        for (const VXFSFile& file : folder.Files()) {
          if (IsKilled()) break;
          if ((file.Attributes() & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) continue;
          ++checked;
          if (!(file.LastAccessed() < cutoff)) continue;
          ::DeleteFileW(file.FullName().GetString());
          ++deleted;
          const CString name = file.Name();
          const int underscore = name.Find(u'_');
          if (underscore > 0) {
            UINT id = 0;
            for (int i = 0; i < underscore && name[i] >= u'0' && name[i] <= u'9'; ++i)
              id = id * 10 + static_cast<UINT>(name[i] - u'0');
            m_cache->RemoveLookupEntries(id, false);
          }
        }
      }
    }
    if (log)
      log->AddFormat(u"Cache Purge: %lu files checked, %lu files deleted. Duraction: %lus", 2, __LINE__, RK_SOURCE_FILE,
                     checked, deleted, static_cast<ULONG>((GetTickCount64() - began) / 1000));
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}
