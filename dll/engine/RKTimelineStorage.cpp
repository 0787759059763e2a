// The timeline's table for a new database.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "engine/RKTimeline.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"

namespace {

constexpr DWORD kTimelineStorageSuccess = 10001;
constexpr const char16_t* kTimelineStorageTable =
    u"CREATE TABLE timeline (oid INTEGER PRIMARY KEY, tid INTEGER, ts REAL, pid INTEGER, bdata BLOB)";

}  // namespace

DWORD CRKTimeline::Create() {
  CTZLLogfile* log = m_data.engine->LogFile();
  DWORD result = 10002;
  try {
    Close();
    result = static_cast<DWORD>(CRKSQLite::MapRKERR(m_data.engine->DB().Execute(kTimelineStorageTable)));
    // Loading the new, empty tree comes with the timeline's reading of its rows.
  } catch (const CRKException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = e.GetCode();
  } catch (const CException& e) {
    log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = 10003;
  } catch (...) {
    log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  if (result != kTimelineStorageSuccess) log->AddError(result, u"Creating timeline table", __LINE__, RK_SOURCE_FILE);
  return result;
}
