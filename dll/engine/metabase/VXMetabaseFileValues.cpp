// Reading the stored values of files into value sets, through the value
// cache, and one value as a typed property.
#include <algorithm>
#include <cwchar>
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXProperty.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"

namespace {

// Bits that describe a change within a set and never come from the table.
constexpr UINT kFileValuesChangeBits = 0xBC00;
// Tested against the flags of the tag in md_tag, not those of the value row. In a row's flags the
// same bit belongs to kFileValuesChangeBits and is cleared by FileValuesRow.
constexpr UINT kFileValuesMultilang = 0x8000;
// The comparison is "greater than": 1000 files still go into the statement as a list, 1001 go
// through a temporary table.
constexpr size_t kFileValuesTempTableFrom = 1000;

// The columns (tag, text, raw, language, flags, file), the language filter and
// the tag condition; the file condition is the caller's.
CString FileValuesQuery(LPCWSTR langID, const std::vector<UINT>* tags, const CString& fileCondition) {
  // The column order is a contract with FileValuesRow, which reads columns 0 to 4 by number, and
  // with the batch read, which takes the file id from column 5.
  CString sql = u"SELECT d.tag_oid,d.tdata,d.rdata,d.lang,d.flags,d.oid FROM md_tag_data d";
  // Only the language filter reads the tag's flags, so the join is left out without one. Being an
  // inner join, it also drops rows whose tag is not in md_tag.
  if (langID) sql += u" JOIN md_tag t ON t.oid = d.tag_oid";
  sql += u" WHERE " + fileCondition;
  if (langID) {
    CString filter;
    // With "en" asked for, a row in "en" is kept and one in "de" dropped. A row without a language
    // is kept if its tag has flags 0, and dropped if the tag carries 0x8000. The language is
    // always parameter 2, also where parameter 1 is not used.
    filter.Format(u" AND (d.lang = ?2 OR (IFNULL(d.lang,'') = '' AND (IFNULL(t.flags,0) & %lu) = 0))",
                  static_cast<DWORD>(kFileValuesMultilang));
    sql += filter;
  }
  // An empty list means no restriction, just as a null one does.
  if (tags && !tags->empty()) sql += u" AND d.tag_oid IN (" + CRKSQLite::OidListToCSVString(*tags) + u")";
  return sql;
}

VXMetabase::STagValue FileValuesRow(CRKSQLite::CStatement& row) {
  VXMetabase::STagValue value(static_cast<UINT>(row.GetInt(0)));
  const CString lang = row.GetString(3);
  value.value = VXLangString(lang, row.GetString(1));
  value.raw = VXLangString(lang, row.GetString(2));
  // Stored flags of 0x8002 come out as 0x0002.
  value.flags = static_cast<UINT>(row.GetInt(4)) & ~kFileValuesChangeBits;
  return value;
}

}  // namespace

// Reads one file's values, from the cache if it can and otherwise from the table. False means the
// set is empty or only partly filled and must not be used.
bool VXMetabase::GetFileValues(UINT fileId, CTagValues& values, LPCWSTR langID, const std::vector<UINT>* tags,
                               bool quiet) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetFileValues", __LINE__, RK_SOURCE_FILE);
  // A read narrowed to some tags neither uses nor fills the cache: its partial set would hide the
  // file's other tags from later readers.
  const bool complete = (!langID || m_langID == langID) && (!tags || tags->empty());
  if (complete && ValueCacheGet(fileId, values)) return true;
  // Noted before the statement runs. ValueCacheMayFill gets the number back after the read, so
  // that rows overtaken by a removal from the cache in the meantime are not stored as current.
  const ULONGLONG noted = ValueCacheBeginRead();
  // Pairs the begin with its end on every way out, failures included.
  const auto endRead = plat::MakeScopeExit([&] { ValueCacheEndRead(noted); });
  return rk::GuardedStep(log, __LINE__, [&] {
    values.Clear();
    if (!m_db) return false;
    CRKSQLite::SInstanceData* instance = m_db->GetInstance();
    if (!instance) return false;
    const CString sql = FileValuesQuery(langID, tags, u"d.oid = ?1");
    // The text itself is part of the name, so each shape of the query has its own prepared
    // statement. File id and language are bound and share one, while a tag list is part of the
    // text and makes a new one.
    const CString name = u"mb" + sql;
    if (!instance->CreatePreparedStatement(m_db, name.GetString(), sql.GetString())) return false;
    std::shared_ptr<CRKSQLite::CStatement> shared = instance->GetPreparedStatement(name.GetString());
    // A nested read of the same text (the named one is held) prepares its own.
    if (!shared) {
      shared = std::make_shared<CRKSQLite::CStatement>(m_db);
      if (shared->Prepare(sql.GetString()) != 0) return false;
    }
    CRKSQLite::CPreparedStatementHolder statement(shared);
    statement->BindInt(1, fileId);
    if (langID) statement->BindString(2, langID);
    int result = statement->Execute(quiet);
    for (; result == 100; result = statement->Step(quiet)) {
      STagValue value = FileValuesRow(*statement.Get());
      // A tag can have several rows, as with keywords, where each keyword is a row of its own;
      // they gather under the tag's id.
      values.m_data[value.oid].values.push_back(std::move(value));
    }
    // 101 is SQLite's code for a finished statement. Any other end but 0 means the rows may be
    // incomplete, so they are neither cached nor reported as read.
    const bool read = result == 101 || result == 0;
    if (read && complete) {
      // Runs before the lock is taken. The check and the store below then share one lock, so no
      // removal can slip in between them.
      ValueCacheRunFillHook(fileId);
      CSingleLock lock(&m_valueCacheLock, TRUE);
      if (ValueCacheMayFill(fileId, noted)) ValueCacheSet(fileId, values);
    }
    return read;
  });
}

// A hit hands out the cache's own set without copying it, hence the const. The shared pointer
// keeps the set alive for its holder even after the cache has dropped the entry. Null means the
// read failed.
std::shared_ptr<const VXMetabase::CTagValues> VXMetabase::GetSharedFileValues(UINT fileId, bool quiet) {
  {
    CSingleLock lock(&m_valueCacheLock, TRUE);
    const auto found = m_valueCache.find(fileId);
    if (found != m_valueCache.end()) {
      found->second.lastAccess = GetTickCount64();
      ++found->second.hits;
      return found->second.values;
    }
  }
  auto values = std::make_shared<CTagValues>(this);
  // Without a language and tags the read is a complete one, so it also fills the cache for the
  // next caller. The lock above is released by now and not held during the database read.
  if (!GetFileValues(fileId, *values, nullptr, nullptr, quiet)) return nullptr;
  return values;
}

// Reads many files with one statement. After a successful read each requested file has an entry,
// an empty set if it has no rows; repeated ids share one entry. An empty request returns false.
bool VXMetabase::GetFileValues(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues>& values, LPCWSTR langID,
                               const std::vector<UINT>* tags) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetFileValues", __LINE__, RK_SOURCE_FILE);
  values.clear();
  if (fileIds.empty()) return false;
  const bool complete = (!langID || m_langID == langID) && (!tags || tags->empty());
  if (complete) {
    CSingleLock lock(&m_valueCacheLock, TRUE);
    // All or nothing: with two of three files cached, all three are read from the table.
    bool all = true;
    for (UINT fileId : fileIds)
      if (!m_valueCache.count(fileId)) {
        all = false;
        break;
      }
    if (all) {
      for (UINT fileId : fileIds) {
        // The lock has been held since the count above, so the entry exists and this look-up adds
        // none.
        SValueCacheEntry& entry = m_valueCache[fileId];
        ++entry.hits;
        values.insert_or_assign(fileId, *entry.values);
      }
      return true;
    }
  }
  const ULONGLONG noted = ValueCacheBeginRead();
  const auto endRead = plat::MakeScopeExit([&] { ValueCacheEndRead(noted); });
  CString tempTable;
  // Declared outside the guarded step, so the statement inside is gone before the table is
  // dropped; SQLite refuses to drop a table that a statement is still reading. The name is set
  // only once the table exists.
  const auto dropTable = plat::MakeScopeExit([&] {
    if (!tempTable.IsEmpty() && m_db) m_db->DropTable(tempTable.GetString());
  });
  return rk::GuardedStep(log, __LINE__, [&] {
    // Files without rows never show up in the loop below. Their empty sets come from here and are
    // cached too, which spares the next reader a statement.
    for (UINT fileId : fileIds) values.insert_or_assign(fileId, CTagValues(this));
    if (!m_db) return false;
    CString condition;
    if (!m_db->IsReadOnly() && fileIds.size() > kFileValuesTempTableFrom) {
      const CString name = CRKSQLite::CreateTemporaryTableName(u"mbfv");
      if (m_db->CreateTemporaryTableOid(name.GetString(), fileIds)) {
        tempTable = name;
        condition = u"d.oid IN (SELECT oid FROM " + name + u")";
      }
    }
    // Also the way out for a read-only database and for a temporary table that could not be
    // created.
    if (condition.IsEmpty()) condition = u"d.oid IN (" + CRKSQLite::OidListToCSVString(fileIds) + u")";
    // The tags are picked here rather than by the statement: with a list of
    // tags the statement seeks the index once per file and tag, where one
    // walk of each file's rows and a look-up per row cost far less.
    // Ids beyond any real tag's keep the statement's own list.
    constexpr UINT kPickedTagsUpTo = 1u << 22;
    std::vector<bool> wanted;
    // The test for an empty list has to come first, since max_element would return the end, which
    // must not be read.
    const bool picked = tags && !tags->empty() && *std::max_element(tags->begin(), tags->end()) < kPickedTagsUpTo;
    if (picked) {
      // Indexed by tag id: tags 3 and 7 give eight entries with 3 and 7 set. The limit above keeps
      // this at 4194304 entries.
      wanted.assign(static_cast<size_t>(*std::max_element(tags->begin(), tags->end())) + 1, false);
      for (UINT tag : *tags) wanted[tag] = true;
    }
    // The loop depends on this order: a file's rows must be adjacent to be gathered in one pass,
    // and its tags must ascend. The rowid settles the order of values within a tag.
    const CString sql =
        FileValuesQuery(langID, picked ? nullptr : tags, condition) + u" ORDER BY d.oid,d.tag_oid,d.rowid";
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(sql.GetString()) != 0) return false;
    if (langID) statement.BindString(2, langID);
    CTagValues current(this);
    UINT currentFile = 0;
    bool open = false;
    int result = statement.Execute();
    for (; result == 100; result = statement.Step()) {
      if (!wanted.empty()) {
        const UINT tag = static_cast<UINT>(statement.GetInt(0));
        // The bound is tested first, as a row's tag can be higher than the highest one asked for.
        if (tag >= wanted.size() || !wanted[tag]) continue;
      }
      const UINT fileId = static_cast<UINT>(statement.GetInt(5));
      // A set is stored when the next file begins. With rows of files 5, 5 and 9, the set of 5 is
      // stored on reaching 9, and that of 9 after the loop.
      if (open && fileId != currentFile) {
        values.insert_or_assign(currentFile, std::move(current));
        current = CTagValues(this);
      }
      currentFile = fileId;
      open = true;
      STagValue value = FileValuesRow(statement);
      // The rows come by tag within a file, so each tag goes at the end.
      current.m_data.try_emplace(current.m_data.end(), value.oid)->second.values.push_back(std::move(value));
    }
    // Without any row there is nothing to store, and currentFile is still 0, which is no requested
    // file.
    if (open) values.insert_or_assign(currentFile, std::move(current));
    statement.Finalize();
    const bool read = result == 101 || result == 0;
    if (read && complete) {
      for (const auto& [fileId, set] : values) ValueCacheRunFillHook(fileId);
      CSingleLock lock(&m_valueCacheLock, TRUE);
      // Files cached by someone else during the read keep that entry.
      for (const auto& [fileId, set] : values)
        if (!m_valueCache.count(fileId) && ValueCacheMayFill(fileId, noted)) ValueCacheSet(fileId, set);
    }
    return read;
  });
}

// Fills the property with the type that the tag's dtype asks for, or with a string where a date or
// time does not parse. The result is true in all cases, also for a null property.
bool VXMetabase::ConvertTagValueToProperty(const STagValue& value, const STag& tag, VXProperty* property,
                                           LPCWSTR options) {
  if (!property) return true;
  CString text = value.value.Value();
  const CString& raw = value.raw.Value();
  bool formatted = false;
  bool given = false;
  if (options) {
    std::vector<CString> tokens;
    VXStringHelper::Tokenize(options, tokens, u';', u'"', false, false);
    for (CString token : tokens) {
      token.Trim();
      token.MakeUpper();
      // RAW takes the raw value even if it is empty, RAWFRM only if there is one. FORMATTED leaves
      // the text alone but forces a string, so "RAW;FORMATTED" gives the raw value as a string.
      if (token == u"RAW") {
        text = raw;
        given = true;
      } else if (token == u"RAWFRM") {
        if (!raw.IsEmpty()) text = raw;
        given = true;
      } else if (token == u"FORMATTED") {
        formatted = true;
        given = true;
      }
    }
  }
  auto setType = [&](VXPropertySchema::EType type) {
    // Without a template the type cannot be noted, but the value is still set.
    if (property->Template()) property->Template()->Properties().Type = type;
  };
  auto asText = [&] {
    setType(VXPropertySchema::TypeString);
    property->SetString(text);
  };
  if (formatted) {
    asText();
    return true;
  }
  // Numbers come from the raw value whenever there is one, whatever the options say: a text of
  // "1/250" with a raw "0.004" gives 0.004.
  const CString& number = raw.IsEmpty() ? text : raw;
  switch (tag.dtype) {
    case STag::eBool: {
      setType(VXPropertySchema::TypeBool);
      CString upper = text;
      upper.MakeUpper();
      // "True" and "1" give true, "0" and "-1" false.
      property->SetBool(upper.Find(u"TRUE") >= 0 || _wtoi64(text.GetString()) >= 1);
      break;
    }
    case STag::eInteger:
    case STag::eUnsigned:
      setType(VXPropertySchema::TypeInteger);
      // The conversion stops at the first character that does not fit, so "12.7" gives 12 and text
      // without a leading number gives 0.
      property->SetInt(_wtoi64(number.GetString()));
      break;
    case STag::eReal:
    case STag::eRational:
    case 221:
      setType(VXPropertySchema::TypeReal);
      property->SetReal(VXLI::StringToDouble(number));
      break;
    case 201:
      // Raw numbers are stored in the "C" form whatever the user's locale.
      setType(VXPropertySchema::TypeReal);
      property->SetReal(raw.IsEmpty() ? VXLI::StringToDouble(text) : _wtof_l(raw.GetString(), m_locale));
      break;
    case STag::eDate:
    case STag::eDateTime: {
      COleDateTime date;
      int fraction = 0;
      bool hasZone = false;
      int zoneHours = 0;
      int zoneMinutes = 0;
      // Any recognised option skips the parsing, so the chosen text arrives as a string and not as
      // a date.
      if (!given &&
          VXETWrapper::ParseDateTime(text.GetString(), date, fraction, false, &hasZone, &zoneHours, &zoneMinutes)) {
        setType(VXPropertySchema::TypeDateTime);
        VXProperty::SPropertyData::STimeZone zone;
        // Tells a text without a zone from one with a zone of 0:00, as hours and minutes are 0 in
        // both.
        zone.IsSet = hasZone;
        zone.Hours = static_cast<signed char>(zoneHours);
        zone.Minutes = static_cast<signed char>(zoneMinutes);
        property->SetDateTime(date, &zone);
      } else {
        asText();
      }
      break;
    }
    case STag::eTime: {
      COleDateTime time;
      int fraction = 0;
      if (!given && VXETWrapper::ParseTime(text.GetString(), time, fraction, false)) {
        setType(VXPropertySchema::TypeTime);
        property->SetDateTime(time, nullptr);
      } else {
        asText();
      }
      break;
    }
    default:
      asText();
      break;
  }
  return true;
}
