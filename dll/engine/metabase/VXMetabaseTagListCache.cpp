// VXMetabase's tag-list cache: the tag tables that the tool's tag list fills
// in a new catalogue, kept once per tool version and configuration in the
// user's cache folder ($XDG_CACHE_HOME/orvida/taglists), so that the next
// catalogue made with the same tool copies them instead of reading and
// parsing the list again (seconds of the tool's and the parser's time). The
// rest of the tag tables' work is in VXMetabaseTagTables.cpp; the list is
// read in VXMetabaseLoad.cpp (UpdateETTagTable).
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

#include <cstdio>
#include <optional>
#include <string>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/FileApi.h"
#include "win32/MessageDigest.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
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

// The SHA-256 of the text, in hex; its first `bytes` bytes.
CString TagListCacheDigest(const CString& text, int bytes) {
  const std::string utf8 = plat::ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
  plat::MessageDigest digest(plat::DigestKind::SHA256);
  digest.Update(utf8.data(), utf8.size());
  BYTE value[plat::MessageDigest::kMaxSize] = {};
  digest.Final(value);
  CString hex;
  for (int i = 0; i < bytes && i < static_cast<int>(sizeof value); ++i) {
    CString pair;
    pair.Format(u"%02x", static_cast<unsigned>(value[i]));
    hex += pair;
  }
  return hex;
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
             configured ? TagListCacheDigest(configuration, 32).GetString() : u"no configuration");
  return key;
}

// "<cache>\orvida\taglists\exiftool-<version>-<digest>.sqlite", the folder
// made (mode 0700 below the cache folder); empty when there is no cache folder.
CString TagListCacheFile(const CString& key, const std::u16string& version) {
  CString folder;
  if (!VXFileSystem::GetSpecialFolder(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, folder)) return CString();
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\') folder += u'\\';
  for (const char16_t* part : {u"orvida\\", u"taglists\\"}) {
    folder += part;
    if (!::CreateDirectoryW(folder.GetString(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return CString();
  }
  CString name(u"exiftool-");
  // The version is the tool's own text: only its plain characters reach the name.
  for (char16_t c : version)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.') name += c;
  return folder + name + u'-' + TagListCacheDigest(key, 12) + u".sqlite";
}

// The file as an SQLite URI (every byte but the unreserved ones and '/'
// escaped), opened read-only or made when missing.
CString TagListCacheUri(const CString& file, bool readOnly) {
  const std::optional<std::string> posix = plat::ToPosixPath(std::u16string_view(file.GetString(), file.GetLength()));
  if (!posix) return CString();
  std::string uri = "file:";
  for (unsigned char c : *posix) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  uri += readOnly ? "?mode=ro" : "?mode=rwc";
  return CString(plat::FromUtf8(uri).c_str());
}

// The cache file attached to the connection for the scope's life.
class TagListCacheAttachment {
 public:
  TagListCacheAttachment(CRKSQLite* db, const CString& uri) : m_db(db) {
    CRKSQLite::CStatement attach(m_db);
    CString sql;
    sql.Format(u"ATTACH DATABASE ?1 AS %s", kTagListCacheSchema);
    if (attach.Prepare(sql.GetString()) != 0) return;
    attach.BindString(1, uri.GetString());
    m_attached = attach.Execute(true) == 0;
  }
  ~TagListCacheAttachment() {
    if (!m_attached) return;
    CString sql;
    sql.Format(u"DETACH DATABASE %s", kTagListCacheSchema);
    m_db->Execute(sql.GetString(), true);
  }
  TagListCacheAttachment(const TagListCacheAttachment&) = delete;
  TagListCacheAttachment& operator=(const TagListCacheAttachment&) = delete;
  bool Attached() const { return m_attached; }

 private:
  CRKSQLite* m_db;
  bool m_attached = false;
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

bool VXMetabase::LoadTagListFromCache(VXETWrapper& driver) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  if (!TagListCacheFits()) return false;
  const CString key = TagListCacheKey(driver);
  std::u16string version;
  if (key.IsEmpty() || !driver.Version(version)) return false;
  const CString file = TagListCacheFile(key, version);
  if (file.IsEmpty() || ::GetFileAttributesW(file.GetString()) == INVALID_FILE_ATTRIBUTES) return false;
  TagListCacheAttachment cache(m_db, TagListCacheUri(file, true));
  if (!cache.Attached() || TagListCacheStoredKey(m_db) != key) {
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

void VXMetabase::SaveTagListCache(VXETWrapper& driver) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const CString key = TagListCacheKey(driver);
  std::u16string version;
  if (!m_db || key.IsEmpty() || !driver.Version(version)) return;
  const CString file = TagListCacheFile(key, version);
  if (file.IsEmpty()) return;
  CString aside;
  aside.Format(u"%s.%d.tmp", file.GetString(), static_cast<int>(::getpid()));
  ::DeleteFileW(aside.GetString());
  bool written = false;
  {
    TagListCacheAttachment cache(m_db, TagListCacheUri(aside, false));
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
      if (written) statement.BindString(1, key.GetString());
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
