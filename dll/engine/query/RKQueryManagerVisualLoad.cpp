// The visual caches loaded from vxv_core: after opening, on a search's first
// use and by the loader thread while everything is idle. Each load begins a
// read transaction before it takes its cache's lock, and takes rows of our
// own form only.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryManagerVisual.h"
#include "sq/RKSQLite.h"
#include "vision/VXVision.h"
#include "win32/AfxMt.h"
#include "win32/Sync.h"
#include "win32/WinString.h"

namespace {

// Raised around the loads; the numbers are 0.
void VisualLoadEvent(CRKEngine5* engine, UINT code) {
  if (engine) engine->EQAdd(CRKQueryManager::kEventGroup, code, 0, 0, nullptr, nullptr, 0);
}

}  // namespace

bool CRKQueryManager::VisualQueryDataPreload() {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->LogFile() : nullptr, 10,
                                  u"CRKQueryManager::VisualQueryDataPreload", __LINE__, RK_SOURCE_FILE);
  // The results are not looked at: a cache that fails to load here stays not valid, and the search
  // that needs it loads it then.
  LoadVQCache(false);
  LoadVQColorCache(false);
  LoadMatrixCache();
  return true;
}

bool CRKQueryManager::LoadVQColorCache(bool exclusive) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::LoadVQColorCache", __LINE__, RK_SOURCE_FILE);
  bool loaded = false;
  try {
    // Cleared before anything can fail, so an early way out leaves the cache marked as not loaded.
    m_colorCacheValid.store(false);
    VisualLoadEvent(m_engine, eEventVQLoadStart);
    const ULONGLONG start = ::GetTickCount64();
    // When the rows are not ours, the load still runs through: the cache is emptied and marked
    // valid, without a single entry. Searches then find nothing and do not try again on every use,
    // until a rebuild or another write clears the flag.
    const bool ours = VisualRowsAreOurs();
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::LoadVQColorCache", __LINE__);
    if (transaction.BeginTrans(exclusive, true)) {
      CSingleLock lock(&m_colorCacheLock, TRUE);
      CBitVector files;
      // The file count serves to reserve space and to estimate memory; which files enter the bins
      // is decided by the rows of vxv_core alone.
      m_engine->GetFiles(files);
      const size_t n = files.Count();
      ULONGLONG estimate = 0;
      for (SColorBin& bin : m_colorCache) {
        bin.Files.clear();
        bin.Members = CBitVector();
        bin.Files.reserve(n);
        // A figure for the log, based on every bin holding every file: with 8000 files a bin
        // counts 1000 + 96000 + 76 = 97076 bytes.
        estimate += n / 8 + 12 * n + 76;
      }
      bool ok = true;
      if (ours) {
        CRKSQLite::CStatement statement(&db);
        ok = statement.Prepare(u"SELECT oid,data FROM vxv_core WHERE type = ?1") == 0;
        if (ok) {
          statement.BindInt(1, eVQDominantColor);
          int step = statement.Execute();
          VXBlob data;
          for (; step == 100; step = statement.Step()) {
            const UINT file = static_cast<UINT>(statement.GetInt(0));
            statement.GetBlob(1, data);
            // A short row counts its missing weights as 0.
            const UINT bins = std::min<UINT>(data.Size(), kColorBins);
            // The byte at position i is the file's weight for colour bin i. A row starting 0, 40,
            // 0, 60 puts the file into bins 1 and 3 with weights 40 and 60; zero weights get no
            // entry, so Members holds just the files that show the colour.
            for (UINT i = 0; i < bins; ++i) {
              const BYTE weight = data.Buffer()[i];
              if (!weight) continue;
              m_colorCache[i].Files.push_back(SColorEntry{file, weight});
              m_colorCache[i].Members.Set(file, 32);
            }
          }
          // 100 is SQLite's code for a row and 101 its code for the end of the rows. The loop also
          // ends on an error code, and a cache read halfway must not be marked valid.
          ok = step == 101 || step == 0;
        }
      }
      transaction.Commit();
      if (ok) {
        // Heaviest first; the stable sort leaves files of equal weight in the order their rows
        // were read.
        for (SColorBin& bin : m_colorCache)
          std::stable_sort(bin.Files.begin(), bin.Files.end(),
                           [](const SColorEntry& a, const SColorEntry& b) { return a.Weight > b.Weight; });
        // Set while the lock is still held and after the sort, so a reader that takes the lock and
        // sees the flag finds complete, sorted bins.
        m_colorCacheValid.store(true);
        loaded = true;
        if (log && log->GetLogLevel() >= 10) {
          CString text;
          text.Format(u"        CRKQueryManager::LoadVQColorCache:: Loaded in %lu ms. Total size in memory: %lu KB",
                      static_cast<ULONG>(::GetTickCount64() - start), static_cast<ULONG>(estimate / 1024));
          log->AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
        }
      }
    }
  } catch (...) {
    // A load that fails leaves its cache not valid; the next use tries again.
    m_colorCacheValid.store(false);
  }
  // Outside the try block, so the end event follows the start event even when the load fails or
  // its transaction does not begin.
  VisualLoadEvent(m_engine, eEventVQLoadEnd);
  return loaded;
}

bool CRKQueryManager::LoadVQCache(bool exclusive) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::LoadVQCache", __LINE__, RK_SOURCE_FILE);
  bool started = false;
  try {
    m_vqCacheValid.store(false);
    VisualLoadEvent(m_engine, eEventVQLoadStart);
    const ULONGLONG start = ::GetTickCount64();
    const bool ours = VisualRowsAreOurs();
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::LoadVQCache", __LINE__);
    if (transaction.BeginTrans(exclusive, true)) {
      // The return value tells that the transaction began, not that the rows were read; whether
      // the cache can be used is told by m_vqCacheValid.
      started = true;
      const ULONGLONG begun = ::GetTickCount64();
      CSingleLock lock(&m_vqCacheLock, TRUE);
      m_vqCache.clear();
      ULONGLONG estimate = 0;
      bool ok = true;
      if (ours) {
        CString sql;
        // The matrices have a cache of their own and are left out here. Ordering by oid brings a
        // file's rows together, which the single entry pointer below relies on.
        sql.Format(u"SELECT oid,type,data FROM vxv_core WHERE type <> %lu ORDER BY oid,type",
                   static_cast<ULONG>(eVQColorMatrix));
        CRKSQLite::CStatement statement(&db);
        ok = statement.Prepare(sql) == 0;
        if (ok) {
          int step = statement.Execute();
          VXBlob data;
          SVQEntry* entry = nullptr;
          UINT current = 0;
          for (; step == 100; step = statement.Step()) {
            const UINT file = static_cast<UINT>(statement.GetInt(0));
            std::unique_ptr<VXVisionDescriptor> descriptor;
            switch (statement.GetInt(1)) {
              case eVQColorLayout:
                descriptor = std::make_unique<VXVisionDescriptorCLD>();
                estimate += 32;
                break;
              case eVQDominantColor:
                descriptor = std::make_unique<VXVisionDescriptorDomColor>();
                estimate += 36;
                break;
              case eVQEdgeHistogram:
                descriptor = std::make_unique<VXVisionDescriptorEdgeHistogram>();
                estimate += 736;
                break;
              default:
                continue;  // rows of other kinds are not ours to read
            }
            // A new entry is made when the file changes: rows of files 7, 7, 9 look up the map
            // twice, not three times. The null test covers the first row, whatever its file
            // number, as current starts at 0.
            if (!entry || file != current) {
              entry = &m_vqCache[file];
              current = file;
              estimate += 20;
            }
            // A form the descriptor refuses leaves the entry without that kind.
            statement.GetBlob(2, data);
            if (descriptor->Set(&data)) entry->Descriptors.push_back(std::move(descriptor));
          }
          ok = step == 101 || step == 0;
        }
        statement.Finalize();
      }
      transaction.Commit();
      if (ok) {
        // As with the colours, rows that are not ours give an empty cache that counts as valid.
        m_vqCacheValid.store(true);
        if (log && log->GetLogLevel() >= 10) {
          const ULONGLONG now = ::GetTickCount64();
          CString text;
          text.Format(u"        CRKQueryManager::LoadVQCache:: %lu cache entries loaded in %lu ms. Total wait time: "
                      u"%lums. Total size in memory: %lu KB",
                      static_cast<ULONG>(m_vqCache.size()), static_cast<ULONG>(now - begun),
                      static_cast<ULONG>(now - start), static_cast<ULONG>(estimate / 1024));
          log->AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
        }
      }
    }
  } catch (...) {
    m_vqCacheValid.store(false);
  }
  VisualLoadEvent(m_engine, eEventVQLoadEnd);
  return started;
}

void CRKQueryManager::LoadMatrixCache() {
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"CRKQueryManager::LoadMatrixCache", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // Same course as the other two loads: flag off, version check, transaction, lock, rows, flag
    // on. It has no exclusive form, and the loader thread does not call it; the matrices are
    // loaded by VisualQueryDataPreload or by a sketch search.
    m_matrixCacheValid.store(false);
    VisualLoadEvent(m_engine, eEventMatrixLoadStart);
    const bool ours = VisualRowsAreOurs();
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::LoadMatrixCache", __LINE__);
    if (transaction.BeginTrans(false, true)) {
      CSingleLock lock(&m_matrixCacheLock, TRUE);
      m_matrixCache.clear();
      bool ok = true;
      if (ours) {
        CRKSQLite::CStatement statement(&db);
        ok = statement.Prepare(u"SELECT oid,data FROM vxv_core WHERE type = ?1") == 0;
        if (ok) {
          statement.BindInt(1, eVQColorMatrix);
          int step = statement.Execute();
          for (; step == 100; step = statement.Step()) {
            // A row of another length is no matrix of ours.
            if (statement.GetDataSize(1) != VXVisionColorMatrix::kSize) continue;
            ColorMatrix cells{};
            // The length was checked above, so the whole matrix is filled and no cell keeps its
            // initial zero by accident.
            statement.GetData(1, cells.data(), VXVisionColorMatrix::kSize);
            m_matrixCache[static_cast<UINT>(statement.GetInt(0))] = cells;
          }
          ok = step == 101 || step == 0;
        }
      }
      transaction.Commit();
      if (ok) m_matrixCacheValid.store(true);
    }
  } catch (...) {
    m_matrixCacheValid.store(false);
  }
  VisualLoadEvent(m_engine, eEventMatrixLoadEnd);
}

// ---- the loader thread
void CRKQueryManager::StartVisualQueryDataLoader() {
  // Both searches that use the loader call this whenever they find their cache not valid; the
  // exchange lets the first of them start the thread. Without a loader object the flag is not
  // touched.
  if (!m_vqLoader || m_vqLoaderStarted.exchange(true)) return;
  m_vqLoader->BeginInvoke(-1, false);
}

void CRKQueryManager::StopVisualQueryDataLoader() {
  // Waits without a time limit until the thread has ended. The caller must not hold a cache lock,
  // since the loader may be waiting for that very lock.
  if (m_vqLoader) m_vqLoader->KillAndWait(0xFFFFFFFF);
  // Reset after the wait, so that a later start begins a new run when the old one is over.
  m_vqLoaderStarted.store(false);
}

CUQVisualQueryDataLoaderDel::CUQVisualQueryDataLoaderDel(CRKQueryManager* manager)
    : VXDelegate(u"QueryManager.VQLoader"), m_manager(manager) {}

CUQVisualQueryDataLoaderDel::~CUQVisualQueryDataLoaderDel() = default;

bool CUQVisualQueryDataLoaderDel::MayLoad() const {
  CRKEngine5* engine = m_manager->Engine();
  if (!engine || !engine->DB().IsOpen()) return false;
  // A disabled update queue prevents loading just as a busy one does.
  if (!engine->UpdateQueue().Enabled() || engine->UpdateQueueBusy()) return false;
  const DWORD dbIdle = m_dbIdleOverride.load();
  // The idle time must exceed kIdleNeeded: exactly 10000 ms is not enough. An override of 0 means
  // the connection's own idle time is used.
  if ((dbIdle ? dbIdle : engine->DB().IdleTime()) <= kIdleNeeded) return false;
  return engine->GetApplicationUIIdleTime() > kIdleNeeded;
}

DWORD CUQVisualQueryDataLoaderDel::Invoke() {
  CRKEngine5* engine = m_manager->Engine();
  CTZLLogfile* log = engine ? engine->LogFile() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CUQVisualQueryDataLoaderDel::Invoke", __LINE__, RK_SOURCE_FILE);
  try {
    DWORD wait = kWait;
    for (;;) {
      const DWORD cap = m_maxWaitCap.load();
      // The wait is both the pause between passes and the way to stop: raising the kill event ends
      // it at once. With a cap of 50 a pass comes every 50 ms, although wait is 5000.
      if (::WaitForSingleObject(KillEvent(), cap ? std::min(cap, wait) : wait) == WAIT_OBJECT_0) break;
      ++m_passes;
      if (!MayLoad()) continue;
      // The valid flags are read without a lock: each load takes its own
      // after its transaction has begun.
      bool loaded = false;
      if (!m_manager->IsCacheValidColor()) loaded = m_manager->LoadVQColorCache(true);
      // Looked at again between the two loads, because the first may have taken long and
      // StopVisualQueryDataLoader is waiting for this thread.
      if (::WaitForSingleObject(KillEvent(), 0) == WAIT_OBJECT_0) break;
      if (loaded) {
        ++m_loads;
        // One cache per pass: after the colours, the loop waits and asks MayLoad again, so a user
        // who has come back meanwhile is not held up by the second load.
        continue;
      }
      if (!m_manager->IsCacheValidVC()) loaded = m_manager->LoadVQCache(true);
      if (loaded) {
        ++m_loads;
      } else {
        // Reached when neither load succeeded or none was needed. The longer wait then stays for
        // the rest of the run, also after a later load.
        wait = kRestWait;
      }
    }
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  // The connection keeps an instance per thread, found by thread id; this one would otherwise
  // outlast the thread it was made for.
  if (engine) engine->DB().RemoveInstance(::GetCurrentThreadId());
  return 0;
}
