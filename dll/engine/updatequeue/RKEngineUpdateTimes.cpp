// The update times the workers set on file records: the last metadata
// import and the last cache update.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

// Stamps file records with the current UTC time, as the time of the last metadata import or of the
// last cache update. Both kinds work alike: look the record up in the catalogue, set the one
// property, and hand the record to SetFile with a number that names the kind of change. The
// overloads for a list do this inside one database transaction. A file id that the catalogue does
// not find is passed over without an error.
constexpr DWORD kUpdateTimesSuccess = 10001;
// The update kind of SetFile for the last import time.
constexpr UINT kUpdateTimesLastImport = 32;

}  // namespace

DATE CRKEngine5::UpdateTimeNow() {
  // GetSystemTime gives UTC, so stored times compare correctly across time zones and clock
  // changes. The DATE counts days from 30 December 1899 with the time as the fraction: 2.25 is 1
  // January 1900, 06:00.
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return COleDateTime(now).m_dt;
}

void CRKEngine5::UpdateFileLastMDImport(UINT fileId) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::UpdateFileLastMDImport", __LINE__, RK_SOURCE_FILE);
  CRKCatFile5 record;
  if (m_catalog->LookupFile(fileId, record) != kUpdateTimesSuccess) return;
  record.Properties().LastMDImport = UpdateTimeNow();
  SetFile(&record, false, kUpdateTimesLastImport);
}

void CRKEngine5::UpdateFileLastMDImport(const std::vector<UINT>& fileIds) {
  CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::UpdateFileLastMDImport", __LINE__);
  if (!transaction.BeginTrans(false, false)) return;
  // One time for every file of the call.
  const DATE now = UpdateTimeNow();
  for (UINT fileId : fileIds) {
    CRKCatFile5 record;
    // An id without a record skips just that file; the others are still stamped and committed.
    if (m_catalog->LookupFile(fileId, record) != kUpdateTimesSuccess) continue;
    record.Properties().LastMDImport = now;
    SetFile(&record, false, kUpdateTimesLastImport);
  }
  transaction.Commit();
}

// ---- the last cache update

namespace {

constexpr UINT kUpdateTimesLastCacheUpdate = 256;

}  // namespace

void CRKEngine5::UpdateFileLastCacheUpdate(UINT fileId) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::UpdateFileLastCacheUpdate", __LINE__, RK_SOURCE_FILE);
  CRKCatFile5 record;
  if (m_catalog->LookupFile(fileId, record) != kUpdateTimesSuccess) return;
  record.Properties().LastCacheUpdate = UpdateTimeNow();
  SetFile(&record, false, kUpdateTimesLastCacheUpdate);
}

void CRKEngine5::UpdateFileLastCacheUpdate(const std::vector<UINT>& fileIds) {
  CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::UpdateFileLastCacheUpdate", __LINE__);
  if (!transaction.BeginTrans(false, false)) return;
  // Taken once before the loop, so the files of one call carry equal times.
  const DATE now = UpdateTimeNow();
  for (UINT fileId : fileIds) {
    CRKCatFile5 record;
    if (m_catalog->LookupFile(fileId, record) != kUpdateTimesSuccess) continue;
    record.Properties().LastCacheUpdate = now;
    SetFile(&record, false, kUpdateTimesLastCacheUpdate);
  }
  transaction.Commit();
}

bool CRKEngine5::AnnounceLastCacheUpdate(UINT fileId) {
  CRKCatFile5 record;
  if (m_catalog->LookupFile(fileId, record) != kUpdateTimesSuccess) return false;
  // Nothing is stamped here: the record is read afresh, so it carries the time stored earlier. The
  // answer is what FileUpdated returned before the event is raised.
  const bool timelineHolds = FileUpdated(record, kUpdateTimesLastCacheUpdate, true);
  RaiseFileUpdated(record, kUpdateTimesLastCacheUpdate);
  return timelineHolds;
}
