// Tag groups and tag definitions written to and deleted from their tables,
// and the small queries over those tables.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

// Writes tag groups and tags with their translated names to SQLite, deletes them again, and
// answers small queries about languages and used tags. StoreGroup and StoreTag take an oid of 0 as
// "not stored yet": they insert, hand the new row id back in the caller's object and restore the
// old id when the write fails. Dependent rows are deleted and written anew in the same transaction
// as the main row. The delete methods change the in-memory maps only after the commit. MapLangID
// relies on the language lists that CollectLanguages caches.
constexpr const char16_t* kTagStoreSource = u"VXMetabaseTagStore";

// A named statement of the calling thread's handle, prepared on first use;
// an empty holder when the handle or the statement is not to be had.
CRKSQLite::CPreparedStatementHolder TagStoreStatement(CRKSQLite& db, LPCWSTR name, LPCWSTR sql) {
  // The name identifies the statement within the thread's instance, so two different SQL texts
  // need two names, as mb_st_tag0 and mb_st_tag1 have for insert and update.
  CRKSQLite::SInstanceData* instance = db.GetInstance();
  if (!instance || !instance->CreatePreparedStatement(&db, name, sql))
    return CRKSQLite::CPreparedStatementHolder(nullptr);
  return CRKSQLite::CPreparedStatementHolder(instance->GetPreparedStatement(name));
}

// Inserts (owner, language, text) for each entry; false at the first failure.
bool TagStoreInsertLangRows(CRKSQLite::CStatement& insert, __int64 owner, const std::vector<VXLangString>& rows) {
  // An empty list writes nothing and counts as success. The same statement runs once per row, with
  // all three parameters bound anew.
  for (const VXLangString& row : rows) {
    insert.BindInt(1, owner);
    insert.BindString(2, row.LangID());
    insert.BindString(3, row.Value());
    if (insert.Execute() != 0) return false;
  }
  return true;
}

}  // namespace

// Name and family rows are replaced as a whole, so the lists in the group must be complete and not
// hold just the changed entries.
bool VXMetabase::StoreGroup(STagGroup& group) {
  if (!m_db || !m_engine || m_engine->IsReadOnly()) return false;
  CRKSQLite& db = *m_db;
  // The store counts as changed once it was asked to write, also when the
  // transaction could not begin.
  struct TouchAtEnd {
    // Declared before the transaction and therefore destroyed after it: Touch runs when the
    // transaction object is already gone.
    VXMetabase* store;
    ~TouchAtEnd() { store->Touch(); }
  } touch{this};
  CSQLiteTransaction transaction(&db, u"VXMetabase::StoreGroup(STagGroup&)", __LINE__);
  if (!transaction.BeginTrans()) return false;
  // Kept because the insert overwrites group.oid; without it a rolled-back new group would hold
  // the id of a row that does not exist.
  const UINT oldOid = group.oid;
  try {
    CRKSQLite::CStatement statement(&db);
    if (group.oid == 0) {
      if (statement.Prepare(u"INSERT INTO md_tag_group (src,id) VALUES (?1,?2)") != 0) return false;
      statement.BindInt(1, group.src);
      statement.BindString(2, group.id);
      if (statement.Execute() != 0) return false;
      group.oid = static_cast<UINT>(db.GetLastInsertedRowID());
    } else {
      if (statement.Prepare(u"UPDATE md_tag_group SET src=?1, id=?2 WHERE oid = ?3") != 0) return false;
      statement.BindInt(1, group.src);
      statement.BindString(2, group.id);
      statement.BindInt(3, group.oid);
      if (statement.Execute() != 0) return false;
    }
    // From here on group.oid may hold a new id, so a failure has to undo both the rows and the id.
    // The returns above happen before the id is assigned.
    const auto fail = [&] {
      transaction.Rollback();
      group.oid = oldOid;
      return false;
    };
    for (LPCWSTR sql : {u"DELETE FROM md_tag_group_name WHERE group_oid = ?1",
                        u"DELETE FROM md_tag_group_etg WHERE group_oid = ?1"}) {
      CRKSQLite::CStatement remove(&db);
      if (remove.Prepare(sql) != 0) return fail();
      remove.BindInt(1, group.oid);
      if (remove.Execute() != 0) return fail();
    }
    CRKSQLite::CStatement name(&db);
    if (name.Prepare(u"INSERT INTO md_tag_group_name (group_oid,lang,value) VALUES (?1,?2,?3)") != 0) return fail();
    // A group without names gets one English name equal to its id: the id "EXIF" gives a row with
    // lang "en" and value "EXIF". The caller's names list stays empty.
    const std::vector<VXLangString> fallback{VXLangString(u"en", group.id)};
    if (!TagStoreInsertLangRows(name, group.oid, group.names.empty() ? fallback : group.names)) return fail();
    CRKSQLite::CStatement etg(&db);
    if (etg.Prepare(u"INSERT INTO md_tag_group_etg (group_oid,id,value) VALUES (?1,?2,?3)") != 0) return fail();
    // The position in etgNames becomes the id column, so three families are stored as 0, 1 and 2
    // and their order carries meaning.
    for (size_t i = 0; i < group.etgNames.size(); ++i) {
      etg.BindInt(1, group.oid);
      etg.BindInt(2, static_cast<__int64>(i));
      etg.BindString(3, group.etgNames[i]);
      if (etg.Execute() != 0) return fail();
    }
    if (!transaction.Commit()) return fail();
    return true;
  } catch (...) {
    transaction.Rollback();
    group.oid = oldOid;
    if (m_engine) m_engine->Log()->AddCurrentException(__LINE__, kTagStoreSource);
    return false;
  }
}

// Runs StoreTagRows in a transaction and turns a failure into one log line. The number 4 means the
// transaction did not begin, 5 that the commit failed; the others come from StoreTagRows.
bool VXMetabase::StoreTag(UINT groupOid, STag& tag) {
  if (!m_db || !m_engine || m_engine->IsReadOnly()) return false;
  CRKSQLite& db = *m_db;
  // Taken before StoreTagRows, which fills in tag.oid for a new tag; afterwards the two cases
  // could not be told apart.
  const bool isNew = tag.oid == 0;
  DWORD error = 0;
  {
    CSQLiteTransaction transaction(&db, u"VXMetabase::StoreTag(UINT,STag&)", __LINE__);
    if (!transaction.BeginTrans()) {
      error = 4;
    } else {
      // Every statement counts: a names delete that failed and was passed
      // over would leave the old names beside the new ones.
      error = StoreTagRows(db, groupOid, tag);
      if (error == 0 && !transaction.Commit()) error = 5;
      if (error != 0) transaction.Rollback();
    }
  }
  // A new tag whose rows were rolled back has no row to point at.
  if (error != 0 && isNew) tag.oid = 0;
  // Reached after a failed write as well, and only once the inner block has ended the transaction.
  Touch();
  if (error != 0) {
    m_engine->Log()->AddFormat(u"Error storing tag: %lu", 0, __LINE__, kTagStoreSource, static_cast<ULONG>(error));
    return false;
  }
  return true;
}

// The rows of one tag inside the caller's transaction: 0, or the number of
// the step that failed.
DWORD VXMetabase::StoreTagRows(CRKSQLite& db, UINT groupOid, STag& tag) {
  auto deleteNames = TagStoreStatement(db, u"mb_st_deltname", u"DELETE FROM md_tag_name WHERE tag_oid=?1");
  auto deleteDescs = TagStoreStatement(db, u"mb_st_deltdesc", u"DELETE FROM md_tag_desc WHERE tag_oid=?1");
  auto deleteValues = TagStoreStatement(db, u"mb_st_deltval", u"DELETE FROM md_tag_value WHERE tag_oid=?1");
  const bool isNew = tag.oid == 0;
  auto write = isNew
                   ? TagStoreStatement(db, u"mb_st_tag0",
                                       u"INSERT INTO md_tag (group_oid,class,id,tag,idx,dtype,ntype,cnt,repeat,flags) "
                                       u"VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)")
                   : TagStoreStatement(db, u"mb_st_tag1",
                                       u"UPDATE md_tag SET group_oid=?1,class=?2,id=?3,tag=?4,idx=?5,dtype=?6,"
                                       u"ntype=?7,cnt=?8,repeat=?9,flags=?10 WHERE oid=?11");
  auto insertName =
      TagStoreStatement(db, u"mb_st_tname", u"INSERT INTO md_tag_name (tag_oid,lang,value) VALUES(?1,?2,?3)");
  auto insertDesc =
      TagStoreStatement(db, u"mb_st_tdesc", u"INSERT INTO md_tag_desc (tag_oid,lang,value) VALUES(?1,?2,?3)");
  auto insertValue = TagStoreStatement(db, u"mb_st_tval",
                                       u"INSERT INTO md_tag_value (tag_oid, tkey, lang, value) VALUES(?1,?2,?3,?4)");
  // All statements are obtained before the first one runs, so one that cannot be prepared ends the
  // work here with nothing written.
  if (!deleteNames || !deleteDescs || !deleteValues || !write || !insertName || !insertDesc || !insertValue) return 1;

  // Parameters 1 to 10 mean the same in the insert and the update, which lets one block bind them
  // for both. The update also needs the oid as parameter 11.
  write->BindInt(1, groupOid);
  write->BindInt(2, tag.tclass);
  write->BindString(3, tag.id);
  write->BindString(4, tag.tag);
  write->BindInt(5, tag.idx);
  write->BindInt(6, tag.dtype);
  write->BindString(7, tag.ntype);
  write->BindInt(8, tag.cnt);
  write->BindInt(9, tag.repeat);
  write->BindInt(10, tag.flags);
  if (!isNew) write->BindInt(11, tag.oid);
  if (write->Execute() != 0) return 2;
  // Has to come before the steps below, which attach names, descriptions and values to tag.oid,
  // and before another insert changes the last row id.
  if (isNew) tag.oid = static_cast<UINT>(db.GetLastInsertedRowID());

  for (auto* remove : {&deleteNames, &deleteDescs, &deleteValues}) {
    (*remove)->BindInt(1, tag.oid);
    if ((*remove)->Execute() != 0) return 3;
  }
  if (!TagStoreInsertLangRows(*insertName.Get(), tag.oid, tag.names)) return 6;
  if (!TagStoreInsertLangRows(*insertDesc.Get(), tag.oid, tag.descriptions)) return 7;
  // One row per key and language: a key named in "en" and "de" gives two rows with the same tkey,
  // a key without names gives none.
  for (const auto& [key, names] : tag.valueNames) {
    for (const VXLangString& name : names) {
      insertValue->BindInt(1, tag.oid);
      insertValue->BindString(2, key);
      insertValue->BindString(3, name.LangID());
      insertValue->BindString(4, name.Value());
      if (insertValue->Execute() != 0) return 8;
    }
  }
  return 0;
}

// Deletes the group's row and, after the commit, its entry in m_groups.
bool VXMetabase::DeleteGroup(UINT groupOid) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"VXMetabase::DeleteGroup", __LINE__, kTagStoreSource);
  if (!m_db) return false;
  bool deleted = false;
  {
    CSQLiteTransaction transaction(m_db, u"VXMetabase::DeleteGroup(UINT)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"DELETE FROM md_tag_group WHERE oid = ?1") == 0) {
      statement.BindInt(1, groupOid);
      deleted = statement.Execute() == 0;
    }
    if (deleted) deleted = transaction.Commit();
    if (deleted) {
      CTagTablesWriteLock alone(*this);
      // The map is keyed by the group's id text, not by its oid, hence the search through the
      // values.
      const auto found = std::find_if(m_groups.begin(), m_groups.end(),
                                      [&](const auto& entry) { return entry.second.oid == groupOid; });
      if (found != m_groups.end()) m_groups.erase(found);
    }
  }
  Touch();
  return deleted;
}

// Removes the tag from its table and from m_tags. The tags held by its group are left alone;
// DeleteUndeclaredOwnTags, for instance, erases them there itself.
bool VXMetabase::DeleteTag(UINT tagOid) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"VXMetabase::DeleteTag", __LINE__, kTagStoreSource);
  if (!m_db) return false;
  bool deleted = false;
  {
    CSQLiteTransaction transaction(m_db, u"VXMetabase::DeleteTag(UINT)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"DELETE FROM md_tag WHERE oid = ?1") == 0) {
      statement.BindInt(1, tagOid);
      deleted = statement.Execute() == 0;
    }
    if (deleted) deleted = transaction.Commit();
    if (deleted) {
      CTagTablesWriteLock alone(*this);
      m_tags.erase(tagOid);
    }
  }
  Touch();
  return deleted;
}

// The first call that finds the cache empty fills it, and later calls just copy it to the caller.
// When the query yields no rows the cache stays empty and the next call asks the database again.
void VXMetabase::CollectLanguages(LPCWSTR sql, std::vector<CString>& cache, std::vector<CString>& languages) {
  languages.clear();
  try {
    if (cache.empty() && m_db) {
      CRKSQLite::CStatement statement(m_db);
      if (statement.Prepare(sql) == 0)
        while (statement.Step() == 100) cache.push_back(statement.GetString(0));
    }
    languages = cache;
  } catch (...) {
    if (m_engine) m_engine->Log()->AddCurrentException(__LINE__, kTagStoreSource);
  }
}

void VXMetabase::GetGroupNameLanguages(std::vector<CString>& languages) {
  CollectLanguages(u"SELECT DISTINCT lang FROM md_tag_group_name ORDER BY lang", m_groupNameLangs, languages);
}

void VXMetabase::GetTagNameLanguages(std::vector<CString>& languages) {
  CollectLanguages(u"SELECT DISTINCT lang FROM md_tag_name ORDER BY lang", m_tagNameLangs, languages);
}

// The ids arrive in ascending order and without duplicates, as the query asks for them.
bool VXMetabase::GetTagsWithData(std::vector<UINT>& tags) {
  tags.clear();
  if (!m_db) return false;
  try {
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"SELECT DISTINCT tag_oid FROM md_tag_data ORDER by tag_oid") != 0) return false;
    return statement.ExecuteAndFetch(tags) == 101;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, kTagStoreSource);
    return false;
  }
}

// Turns a language code into one the stored names use, or an empty string when none fits. With
// "en" and "de" stored, "de-AT" becomes "de-at", is not found and is shortened to "de", while
// "fr-FR" gives an empty string. For another kind the normalised code is returned without a
// lookup.
CString VXMetabase::MapLangID(const CString& langID, EMapLangType kind) {
  CString text = langID;
  text.MakeLower();
  text.Trim();
  if (text == u"en-us" || text == u"x-default") text = u"en";
  std::vector<CString> languages;
  if (kind == eMapLangTagNames)
    GetTagNameLanguages(languages);
  else if (kind == eMapLangGroupNames)
    GetGroupNameLanguages(languages);
  else
    return text;
  const auto known = [&](const CString& code) {
    return std::find(languages.begin(), languages.end(), code) != languages.end();
  };
  if (known(text)) return text;
  // The cut is made at the first separator, so "zh-hant-tw" is tried as "zh" and not as "zh-hant".
  // A separator at position 0 would leave an empty code and is passed over.
  int cut = text.Find(u'-');
  if (cut < 0) cut = text.Find(u'_');
  if (cut > 0) {
    const CString shorter = text.Left(cut);
    if (known(shorter)) return shorter;
  }
  return CString();
}
