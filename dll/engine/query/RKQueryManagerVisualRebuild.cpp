// vxv_core made anew from every file's thumbnail, in one transaction that is
// committed only when every store succeeded and nobody stopped the run.
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/query/RKQueryManager.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"

namespace {

// Both indexes allow duplicates, so one row per file and kind is a rule the writers keep, not the
// table.
constexpr const char16_t* kVisualRebuildScript =
    u"DROP TABLE IF EXISTS vxv_core;CREATE TABLE vxv_core (oid INTEGER, type INTEGER, data BLOB);"
    u"CREATE INDEX vxv_core_oid ON vxv_core (oid);CREATE INDEX vxv_core_type ON vxv_core (type);";
// The least time between two progress calls after the first one.
constexpr ULONGLONG kVisualRebuildProgressMs = 5000;
constexpr DWORD kVisualRebuildSuccess = 10001;

}  // namespace

bool CRKQueryManager::VisualQueryDataRebuild(QMCallback callback, DWORD_PTR user) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->LogFile();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::VisualQueryDataRebuild", __LINE__, RK_SOURCE_FILE);
  // Handed to the end callback: 0 for failed, 1 for done, 2 for stopped by the user.
  ULONG outcome = 0;
  bool result = false;
  try {
    // The loader goes first: it may wait for the cache locks held below,
    // and nothing here may wait for it while holding them.
    StopVisualQueryDataLoader();
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::VisualQueryDataRebuild", __LINE__);
    const bool begun = transaction.BeginTrans(false, false);
    CSingleLock color(&m_colorCacheLock, TRUE);
    CSingleLock descriptors(&m_vqCacheLock, TRUE);
    CSingleLock matrix(&m_matrixCacheLock, TRUE);
    InvalidateVisualCaches();
    // From here to the end callback, the callback runs with the three cache locks held and, when
    // it could begin, the transaction open. It must not wait for another thread that needs either.
    if (callback) callback(eQMCallbackStart, 0, 0, nullptr, user);
    ClearCacheContents();
    if (begun) {
      bool ok = db.Execute(kVisualRebuildScript) == 0;
      if (!ok) log->AddError(u"Failed to create vxv_core table.", __LINE__, RK_SOURCE_FILE);
      std::vector<UINT> files;
      if (ok) {
        CBitVector all;
        ok = m_engine->GetFiles(all) == kVisualRebuildSuccess;
        all.Convert(files);
        // A catalogue without files counts as a failure: the rollback then brings the old table
        // back instead of leaving an empty one.
        ok = ok && !files.empty();
      }
      bool stopped = false;
      ULONG skipped = 0;
      ULONGLONG lastProgress = 0;
      for (size_t i = 0; ok && i < files.size(); ++i) {
        if (callback) {
          const ULONGLONG now = ::GetTickCount64();
          // The first file reports at once, the others when more than 5000 ms have passed. A wish
          // to stop is noticed at these calls, by their returning false.
          if (i == 0 || now - lastProgress > kVisualRebuildProgressMs) {
            lastProgress = now;
            // Whole percent, rounded down: file index 50 of 200 gives 25, the last index 199 gives
            // 99, so 100 is not reported here.
            if (!callback(eQMCallbackProgress, static_cast<ULONG>(i * 100 / files.size()), 0, nullptr, user)) {
              stopped = true;
              break;
            }
          }
        }
        CRKThumb thumb;
        // A file without a thumbnail is passed over and not counted as skipped. As the table was
        // made anew, it has no rows afterwards.
        if (m_engine->GetThumb(files[i], thumb) != kVisualRebuildSuccess) continue;
        // A picture that cannot be read or described is skipped, not fatal.
        SVisualQueryData data;
        VXPIP image(log);
        if (!thumb.GetPIP(m_engine, image) || !VisualQueryDataCalculate(&image, data)) {
          ++skipped;
          continue;
        }
        // The store opens its own transaction inside this one and takes the three locks again on
        // the same thread, so the locks must let their owner enter twice. A failed store ends the
        // loop through ok, and everything is rolled back.
        ok = VisualQueryDataStore(files[i], data);
      }
      if (skipped) {
        CString text;
        text.Format(u"CRKQueryManager::VisualQueryDataRebuild: %lu thumbnails could not be read or described",
                    skipped);
        log->AddWarning(text.GetString(), 0, __LINE__, RK_SOURCE_FILE);
      }
      if (stopped) {
        log->AddWarning(u"Aborted by user", 0, __LINE__, RK_SOURCE_FILE);
        transaction.Rollback();
        outcome = 2;
      } else if (!ok || !WriteVisualDataVersion() || !transaction.Commit()) {
        transaction.Rollback();
      } else {
        outcome = 1;
        result = true;
      }
    }
    // Cleared before the end callback, so that a search started from there loads the new rows.
    InvalidateVisualCaches();
    if (callback) callback(eQMCallbackEnd, outcome, 0, nullptr, user);
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    if (callback) callback(eQMCallbackEnd, 0, 0, nullptr, user);
    return false;
  }
  return result;
}
