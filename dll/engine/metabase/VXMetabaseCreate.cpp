// The store's tables, its recorded items and its closing.
#include <cmath>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"

namespace {

// Half a second in days, the tolerance between a file's date and its record.
constexpr double kMetabaseCreateHalfSecond = 5.787037037037037e-6;
// ConfigFilePath passes this number to GetTextOption and uses the result as the folder part of the
// path.
constexpr int kMetabaseCreateOptConfigFolder = 10;

// A file time (UTC, 100 ns since 1601) as an OLE date, to the tick: the
// half-second comparison needs more than whole seconds.
COleDateTime MetabaseCreateFileTimeToDate(const FILETIME& time) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // A day holds 864000000000 ticks, so a count worth 109205.5 days comes out as 0.5, which is noon
  // on 1899-12-30.
  const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // 109205 days lie between 1601-01-01 and 1899-12-30.
  return COleDateTime(static_cast<double>(ticks) / 864000000000.0 - 109205.0);
}

}  // namespace

// Running this on a filled store erases it. Tables that refer to others are dropped before the
// ones they refer to and created after them, so a new table with a foreign key has to keep its
// place in both halves. With foreign keys enforced, deleting a tag group takes its tags along, and
// through them their names, descriptions, values and data rows. The oid of md_tag_data is a file
// id without a foreign key, so no cascade follows the removal of a file.
const char16_t* const VXMetabase::kCreateScript =
    u"DROP TABLE IF EXISTS md_tag_data_wb;"
    u"DROP TABLE IF EXISTS md_tag_data;"
    u"DROP TABLE IF EXISTS md_tag_value;"
    u"DROP TABLE IF EXISTS md_tag_desc;"
    u"DROP TABLE IF EXISTS md_tag_name;"
    u"DROP TABLE IF EXISTS md_tag;"
    u"DROP TABLE IF EXISTS md_tag_group_etg;"
    u"DROP TABLE IF EXISTS md_tag_group_name;"
    u"DROP TABLE IF EXISTS md_tag_group;"
    u"DROP TABLE IF EXISTS md_system;"
    u"CREATE TABLE md_system (sname TEXT PRIMARY KEY, tvalue TEXT, nvalue NUMERIC);"
    u"CREATE UNIQUE INDEX idx_md_system_sname ON md_system (sname);"
    u"CREATE TABLE md_tag_group (oid INTEGER PRIMARY KEY, src INTEGER, id TEXT);"
    u"CREATE TABLE md_tag_group_name (group_oid INTEGER, lang TEXT, value TEXT, "
    u"FOREIGN KEY(group_oid) REFERENCES md_tag_group(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_group_name_group_oid ON md_tag_group_name (group_oid);"
    u"CREATE TABLE md_tag_group_etg (group_oid INTEGER, id INTEGER, value TEXT, "
    u"FOREIGN KEY(group_oid) REFERENCES md_tag_group(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_group_etg_group_oid ON md_tag_group_etg (group_oid);"
    u"CREATE TABLE md_tag (oid INTEGER PRIMARY KEY, class INTEGER, group_oid INTEGER, id TEXT, tag TEXT, "
    u"idx INTEGER, dtype INTEGER, ntype TEXT, cnt INTEGER, repeat INTEGER, flags INTEGER, "
    u"FOREIGN KEY(group_oid) REFERENCES md_tag_group(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_tag ON md_tag (tag);"
    u"CREATE TABLE md_tag_name (tag_oid INTEGER, lang TEXT, value TEXT, "
    u"FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_name_tag_oid ON md_tag_name (tag_oid);"
    u"CREATE TABLE md_tag_desc (tag_oid INTEGER, lang TEXT, value TEXT, "
    u"FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_desc_tag_oid ON md_tag_desc (tag_oid);"
    u"CREATE TABLE md_tag_value (tag_oid INTEGER, tkey TEXT, lang TEXT, value TEXT, "
    u"FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_value_tag_oid ON md_tag_value (tag_oid);"
    u"CREATE TABLE md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, lang TEXT, flags INTEGER, "
    u"FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_data_oid ON md_tag_data (oid);"
    u"CREATE INDEX idx_md_tag_data_tag_oid ON md_tag_data (tag_oid);"
    u"CREATE INDEX idx_md_tag_data_oid_tag_oid ON md_tag_data (oid, tag_oid);"
    u"CREATE INDEX idx_md_tag_data_flags ON md_tag_data (flags);"
    u"CREATE TABLE md_tag_data_wb (oid INTEGER, tag_oid INTEGER, lang TEXT, flags INTEGER, "
    u"FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX idx_md_tag_data_wb_oid ON md_tag_data_wb (oid);";

bool VXMetabase::Create(CRKSQLite* db, const CString& langID, const CString& uiLangID) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::Create", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    // Has to run while m_db is still the former database: Close looks at that one to decide
    // whether the write-back cache is kept.
    Close();
    m_db = db;
    WatchRollbacks(db);
    m_langID = langID;
    m_uiLangID = uiLangID;
    // A null db gives false here without running the script, and m_db then stays null, which
    // GetSystemInfo and the value reads answer with false.
    const bool created = m_db && m_db->Execute(kCreateScript, false, nullptr, 0) == 0;
    // The new tables are filled from the tool's tag list and loaded.
    if (created && m_createLoadsToolList) UpdateETTagTable();
    Touch();
    return created;
  });
}

bool VXMetabase::GetSystemInfo(SSystemInfo& info) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GetSystemInfo", __LINE__, RK_SOURCE_FILE);
  // Both dates start as invalid, ahead of the first exit, so a missing database or a missing row
  // reads as "not recorded" instead of leaving the caller's old date. The other fields keep what
  // the caller passed in until a row replaces them.
  info.cfgFileDate.SetStatus(COleDateTime::invalid);
  info.etConfigFileDate.SetStatus(COleDateTime::invalid);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"SELECT sname,tvalue,nvalue FROM md_system") != 0) return false;
    // 100 is SQLite's code for a row at hand; Execute delivers the first one and Step the
    // following ones.
    for (int result = statement.Execute(); result == 100; result = statement.Step()) {
      const CString name = statement.GetString(0);
      COleDateTime* date = nullptr;
      if (name == u"lastimport")
        date = &info.lastImport;
      else if (name == u"etfiledate")
        date = &info.etFileDate;
      else if (name == u"cfgfiledate")
        date = &info.cfgFileDate;
      else if (name == u"etconfigfiledate")
        date = &info.etConfigFileDate;
      else if (name == u"etversion")
        info.etVersion = statement.GetString(1);
      if (date) {
        *date = COleDateTime(statement.GetDouble(2));
        // A row that exists counts as a recorded date whatever number it holds, since the status
        // is forced after the construction.
        date->SetStatus(COleDateTime::valid);
      }
    }
    return true;
  });
}

// The folder and the name are joined without a separator, so the option's text has to end with
// one. Without an engine the bare file name is left, which is then relative to the current
// directory.
CString VXMetabase::ConfigFilePath() const {
  const CString folder = m_engine ? m_engine->GetTextOption(kMetabaseCreateOptConfigFolder) : CString();
  return folder + u"rkmbcfg.xml";
}

bool VXMetabase::ReadConfigFileDate(COleDateTime& date) const {
  FILETIME creation{}, access{}, write{};
  // Only the write time is used. On failure the caller's date stays untouched.
  if (!VXFileSystem::GetFileTime(ConfigFilePath(), creation, access, write)) return false;
  date = MetabaseCreateFileTimeToDate(write);
  return true;
}

// Dates of different status always differ. Two valid ones differ from half a second upwards: 0.4 s
// is about 4.63e-6 days and passes as equal, 0.6 s is about 6.94e-6 and does not.
bool VXMetabase::ConfigDatesDiffer(const COleDateTime& fileDate, const COleDateTime& recorded) {
  if (fileDate.GetStatus() != recorded.GetStatus()) return true;
  if (fileDate.GetStatus() == COleDateTime::valid)
    return std::fabs(static_cast<DATE>(fileDate) - static_cast<DATE>(recorded)) >= kMetabaseCreateHalfSecond;
  // Two null dates are equal, while two invalid ones count as different because nothing is known
  // about either.
  return fileDate.GetStatus() != COleDateTime::null;
}

bool VXMetabase::ConfigFileModified() {
  // A valid etFileDate serves as the sign that the record was loaded before. If the load fails,
  // cfgFileDate is left invalid and the comparison below reports a change.
  if (m_systemInfo.etFileDate.GetStatus() != COleDateTime::valid) GetSystemInfo(m_systemInfo);
  COleDateTime fileDate;
  // A file whose date cannot be read counts as modified.
  if (!ReadConfigFileDate(fileDate)) return true;
  return ConfigDatesDiffer(fileDate, m_systemInfo.cfgFileDate);
}

// Empties the object but leaves m_db set; Create replaces it afterwards. It can run without a
// database or an engine, as the steps that need them test for them.
bool VXMetabase::Close() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::Close", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    KeywordGroupPendingFilesReset();
    StopWorkers();
    FreeDrivers(true);
    {
      // Groups, tags and pending tags go under one write lock, so a reader holding the tag tables'
      // lock cannot meet tags whose groups are already gone.
      CTagTablesWriteLock alone(*this);
      m_groups.clear();
      m_tags.clear();
      m_pendingTags.clear();
      m_pendingTagCount.store(0);
    }
    m_groupNameLangs.clear();
    m_tagNameLangs.clear();
    m_propagation.clear();
    {
      // Held over both the saving and the clearing, so that code taking the same lock cannot
      // change the set between the two.
      CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
      if (m_db && !m_db->IsReadOnly() && !m_writeBackFileCacheInvalid && m_engine && m_engine->Settings()) {
        VXSettingsStore* settings = m_engine->Settings();
        CRKMemFile file(false, 4096, 4096);
        file << m_writeBackFileCache;
        // Writing leaves the position at the end, and SetFile is to read from the start.
        file.Rewind();
        // A cache that cannot be kept must not be read back stale.
        if (!settings->SetFile(u"mb.cache.wbf", &file)) settings->Delete(u"mb.cache.wbf");
      }
      ClearWriteBackFileSet();
    }
    // Taken before the cache is emptied, otherwise the log line would report nothing. Bytes are
    // divided by 1048576, so 3145728 shows as 3.00 MB.
    const SValueCacheStats stats = ValueCacheStats();
    if (log)
      log->AddFormat(u"ValueCache Stats: %lu entries, %lu total hits, %0.2f MB", 2, __LINE__, RK_SOURCE_FILE,
                     stats.entries, stats.hits, static_cast<double>(stats.bytes) / 1048576.0);
    ValueCacheRemove(0u);
    for (UINT& slot : m_tagCache) slot = 0;
    m_configChanged = false;
    m_compositeSourceMap.clear();
    // Comes last, when StopWorkers and FreeDrivers have already run.
    if (m_engine) VXETWrapper::KillExifToolProcessess(m_engine->GetTextOption(CRKEngine5::eOptETPath).GetString());
    return true;
  });
}
