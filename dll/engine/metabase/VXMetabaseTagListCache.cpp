// VXMetabase's tag-list cache: the tag tables that the tool's tag list fills
// in a new catalogue, kept once per tool version and configuration in the
// user's cache folder ($XDG_CACHE_HOME/orvida/taglists), so that the next
// catalogue made with the same tool copies them instead of reading and
// parsing the list again (seconds of the tool's and the parser's time). The
// build keeps the same file for the tool it ships beside that tool (its
// folder's "taglists", made by tools/MakeToolTagList.cpp), read only and
// taken when the user's cache has none that serves: even a user's first
// catalogue copies the list. The rest of the tag tables' work is in
// VXMetabaseTagTables.cpp; the list is read in VXMetabaseLoad.cpp
// (UpdateETTagTable).
//
// Rules: the cache is taken and kept only for a store whose tag tables and
// groups are still empty, as they are after Create, so copying the rows
// gives exactly what parsing the list would (the same rows, the same ids).
// A cache file names its key inside (the tool's version and file date, the
// digest of its configuration, the list's command, the tables' layout);
// a file whose key differs, that does not open or that lacks a table is not
// used. Files are written aside and renamed into place, so a reader sees a
// whole file or none, and two catalogues made at once may both write one.
// Failures are logged and leave the list to be read from the tool; nothing
// here throws.
#include <unistd.h>

#include <string>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXSHA256.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/FileApi.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

namespace {

constexpr const char16_t* kTagListCacheSource = u"VXMetabaseTagListCache.cpp";
// The schema name the cache file is attached under, for its one use.
constexpr const char16_t* kTagListCacheSchema = u"orvtaglist";
// The tables the tool's list fills, parents before children. A new table or
// column of them is a new layout: kTagListCacheLayout changes with it.
constexpr const char16_t* kTagListCacheTables[] = {u"md_tag_group", u"md_tag_group_name", u"md_tag_group_etg",
                                                   u"md_tag",       u"md_tag_name",       u"md_tag_desc",
                                                   u"md_tag_value"};
constexpr const char16_t* kTagListCacheLayout = u"orvida-taglist-1";
// The command whose reply the rows come from (VXETWrapper::LoadTagInfo).
constexpr const char16_t* kTagListCacheCommand = u"-f -t -l -listx -use MWG";

CString TagListCacheDateText(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return CString(u"none");
  CString text;
  text.Format(u"%.8f", static_cast<double>(date));
  return text;
}

// The key of the list the driver's tool gives: whatever changes the list.
// The tool's and the configuration's places are not part of it: a copy of
// the same tool with the same configuration (a program installed twice)
// lists the same tags.
CString TagListCacheKey(VXETWrapper& driver) {
  std::u16string version;
  COleDateTime fileDate;
  if (!driver.Version(version) || version.empty()) return CString();
  driver.FileDate(fileDate);
  CString configuration;
  const std::u16string configPath = driver.ConfigPath();
  const bool configured = !configPath.empty() && ::GetFileAttributesW(configPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (configured && !CRKFile::ReadTextFile(configPath.c_str(), configuration, 16u << 20, true)) return CString();
  CString key;
  key.Format(u"%s|%s|%s|%s|%s", kTagListCacheLayout, kTagListCacheCommand, version.c_str(),
             TagListCacheDateText(fileDate).GetString(),
             configured ? VXSHA256().GetSHA256(configuration).GetString() : u"no configuration");
  return key;
}

// "exiftool-<version>-<digest>.sqlite": the name of the key's file.
CString TagListCacheName(const CString& key, const std::u16string& version) {
  CString name(u"exiftool-");
  // The version is the tool's own text: only its plain characters reach the name.
  for (char16_t c : version)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.') name += c;
  return name + u'-' + VXSHA256().GetSHA256(key).Left(24) + u".sqlite";
}

// "<cache>\orvida\taglists\<name>", its folders made when missing; empty
// when there is no cache folder.
CString TagListCacheFile(const CString& key, const std::u16string& version) {
  CString folder;
  if (!VXFileSystem::GetSpecialFolder(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, folder)) return CString();
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\') folder += u'\\';
  for (const char16_t* part : {u"orvida\\", u"taglists\\"}) {
    folder += part;
    if (!::CreateDirectoryW(folder.GetString(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return CString();
  }
  return folder + TagListCacheName(key, version);
}

// "<the tool's folder>\taglists\<name>": the list the install keeps beside
// the tool it ships, read only; empty for a tool named without a folder
// (one found on the search path has no folder of ours).
CString TagListShippedFile(VXETWrapper& driver, const CString& key, const std::u16string& version) {
  const std::u16string& tool = driver.ExecutablePath();
  const size_t slash = tool.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return CString();
  return CString(tool.substr(0, slash + 1).c_str()) + u"taglists\\" + TagListCacheName(key, version);
}

// The cache file attached to the connection for the scope's life.
class TagListCacheAttachment {
 public:
  TagListCacheAttachment(CRKSQLite* db, const CString& file, bool readOnly)
      : m_db(db), m_attached(db->Attach(file.GetString(), kTagListCacheSchema, readOnly) == 0) {}
  ~TagListCacheAttachment() {
    if (m_attached) m_db->Detach(kTagListCacheSchema);
  }
  TagListCacheAttachment(const TagListCacheAttachment&) = delete;
  TagListCacheAttachment& operator=(const TagListCacheAttachment&) = delete;
  bool Attached() const { return m_attached; }

 private:
  CRKSQLite* m_db;
  bool m_attached;
};

// Each of the schema's tag tables holds no row.
bool TagListCacheTablesEmpty(CRKSQLite* db) {
  for (const char16_t* table : kTagListCacheTables) {
    CRKSQLite::CStatement statement(db);
    CString sql;
    sql.Format(u"SELECT EXISTS (SELECT 1 FROM main.%s)", table);
    if (statement.Prepare(sql.GetString()) != 0 || statement.Execute() != 100 || statement.GetInt(0) != 0)
      return false;
  }
  return true;
}

// The key the attached file was kept under.
CString TagListCacheStoredKey(CRKSQLite* db) {
  CRKSQLite::CStatement statement(db);
  CString sql;
  sql.Format(u"SELECT key FROM %s.taglist_key", kTagListCacheSchema);
  if (statement.Prepare(sql.GetString()) != 0 || statement.Execute(true) != 100) return CString();
  return statement.GetString(0);
}

}  // namespace

bool VXMetabase::TagListCacheFits() { return m_db && m_groups.empty() && TagListCacheTablesEmpty(m_db); }

VXMetabase::STagListCacheEntry VXMetabase::TagListCacheEntry(VXETWrapper& driver) {
  STagListCacheEntry entry;
  std::u16string version;
  entry.key = TagListCacheKey(driver);
  if (!entry.key.IsEmpty() && driver.Version(version)) {
    entry.file = TagListCacheFile(entry.key, version);
    entry.shipped = TagListShippedFile(driver, entry.key, version);
  }
  return entry;
}

bool VXMetabase::LoadTagListFromCache(VXETWrapper& driver, const STagListCacheEntry& entry, const CString& file) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  std::u16string version;
  if (file.IsEmpty() || ::GetFileAttributesW(file.GetString()) == INVALID_FILE_ATTRIBUTES || !driver.Version(version))
    return false;
  TagListCacheAttachment cache(m_db, file, true);
  if (!cache.Attached() || TagListCacheStoredKey(m_db) != entry.key) {
    if (log) log->AddFormat(u"Metabase: the tag-list cache %s does not serve this tool", 1, __LINE__,
                            kTagListCacheSource, file.GetString());
    return false;
  }
  COleDateTime fileDate, configDate;
  driver.FileDate(fileDate);
  driver.ETConfigFileDate(configDate);
  // The same notices as a list read from the tool.
  if (m_engine) m_engine->EQAdd(104, 100, 0, 0, nullptr, nullptr, 0);
  SendTagListEvent(101, 0);
  m_etVersion = version.c_str();
  bool copied = false;
  {
    CSQLiteTransaction transaction(m_db, u"VXMetabase::LoadTagListFromCache", __LINE__);
    if (transaction.BeginTrans()) {
      copied = true;
      for (const char16_t* table : kTagListCacheTables) {
        CString sql;
        sql.Format(u"INSERT INTO main.%s SELECT * FROM %s.%s", table, kTagListCacheSchema, table);
        if (m_db->Execute(sql.GetString(), true) != 0) {
          copied = false;
          break;
        }
      }
      copied = copied && WriteTagListSystemRows(CString(version.c_str()), fileDate, configDate) && transaction.Commit();
      if (!copied) transaction.Rollback();
    }
  }
  SendTagListEvent(102, 100);
  SendTagListEvent(103, 0);
  if (log)
    log->AddFormat(copied ? u"Metabase: the tool's tag list taken from the cache %s"
                          : u"Metabase: the tag-list cache %s could not be copied",
                   copied ? 3 : 1, __LINE__, kTagListCacheSource, file.GetString());
  return copied;
}

void VXMetabase::SaveTagListCache(const STagListCacheEntry& entry) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const CString& file = entry.file;
  if (!m_db || file.IsEmpty()) return;
  CString aside;
  aside.Format(u"%s.%d.tmp", file.GetString(), static_cast<int>(::getpid()));
  ::DeleteFileW(aside.GetString());
  bool written = false;
  {
    TagListCacheAttachment cache(m_db, aside, false);
    written = cache.Attached();
    CString sql;
    // No journal: the file is nobody's until it is renamed into place.
    sql.Format(u"PRAGMA %s.journal_mode=OFF", kTagListCacheSchema);
    if (written) m_db->Execute(sql.GetString(), true);
    for (const char16_t* table : kTagListCacheTables) {
      sql.Format(u"CREATE TABLE %s.%s AS SELECT * FROM main.%s", kTagListCacheSchema, table, table);
      written = written && m_db->Execute(sql.GetString(), true) == 0;
    }
    sql.Format(u"CREATE TABLE %s.taglist_key (key TEXT)", kTagListCacheSchema);
    written = written && m_db->Execute(sql.GetString(), true) == 0;
    if (written) {
      CRKSQLite::CStatement statement(m_db);
      sql.Format(u"INSERT INTO %s.taglist_key (key) VALUES (?1)", kTagListCacheSchema);
      written = statement.Prepare(sql.GetString()) == 0;
      if (written) statement.BindString(1, entry.key.GetString());
      written = written && statement.Execute(true) == 0;
    }
  }
  if (written) written = ::MoveFileExW(aside.GetString(), file.GetString(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!written) {
    ::DeleteFileW(aside.GetString());
    if (log) log->AddFormat(u"Metabase: the tag-list cache %s could not be written", 1, __LINE__, kTagListCacheSource,
                            file.GetString());
  }
}
