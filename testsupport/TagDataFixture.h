#pragma once
// The metadata store's tag tables, written straight in their stored form for
// the tests and benchmarks that read tag values: tag groups, tags and the
// per-file values of md_tag_data, beside a catalogue of named files; and the
// stored text of a file's tag, for the tests that let the program store it.
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "win32/TextConv.h"

namespace testsupport {

// The store's tables for tags and their values, with their keys and indexes.
inline constexpr const char16_t* kTagDataTables =
    u"CREATE TABLE IF NOT EXISTS md_tag_group (oid INTEGER PRIMARY KEY, src INTEGER, id TEXT);"
    u"CREATE TABLE IF NOT EXISTS md_tag (oid INTEGER PRIMARY KEY, class INTEGER, group_oid INTEGER, id TEXT, "
    u"tag TEXT, idx INTEGER, dtype INTEGER, ntype TEXT, cnt INTEGER, repeat INTEGER, flags INTEGER, "
    u"FOREIGN KEY(group_oid) REFERENCES md_tag_group(oid) ON DELETE CASCADE);"
    u"CREATE INDEX IF NOT EXISTS idx_md_tag_tag ON md_tag (tag);"
    u"CREATE TABLE IF NOT EXISTS md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, lang TEXT, "
    u"flags INTEGER, FOREIGN KEY(tag_oid) REFERENCES md_tag(oid) ON DELETE CASCADE);"
    u"CREATE INDEX IF NOT EXISTS idx_md_tag_data_oid ON md_tag_data (oid);"
    u"CREATE INDEX IF NOT EXISTS idx_md_tag_data_tag_oid ON md_tag_data (tag_oid);"
    u"CREATE INDEX IF NOT EXISTS idx_md_tag_data_oid_tag_oid ON md_tag_data (oid, tag_oid);"
    u"CREATE INDEX IF NOT EXISTS idx_md_tag_data_flags ON md_tag_data (flags);";

// One value of a file: its printed form, its raw form when it has one, and
// its language (empty: none).
struct TagRow {
  UINT file;
  UINT tag;
  std::u16string tdata;
  std::optional<std::u16string> rdata;
  std::u16string lang;
};

// The tables (made when missing), one tag group, the tags and the rows, in
// one transaction.
inline bool WriteTagData(CRKSQLite& db, const std::vector<UINT>& tags, const std::vector<TagRow>& rows) {
  CSQLiteTransaction transaction(&db, true, u"WriteTagData", __LINE__);
  if (!transaction.BeginTrans()) return false;
  if (db.Execute(kTagDataTables) != 0) return false;
  if (db.Execute(u"INSERT OR IGNORE INTO md_tag_group (oid, src, id) VALUES (1, 0, 'Fixture')") != 0) return false;
  CRKSQLite::CStatement tag(&db);
  if (tag.Prepare(u"INSERT OR IGNORE INTO md_tag (oid, class, group_oid, id, tag, flags) VALUES (?1, 0, 1, ?2, ?2, 0)") != 0)
    return false;
  for (UINT id : tags) {
    tag.BindInt(1, id);
    tag.BindString(2, (u"Tag" + plat::FromUtf8(std::to_string(id))).c_str());
    if (tag.Execute() != 0) return false;
  }
  CRKSQLite::CStatement row(&db);
  if (row.Prepare(u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES (?1, ?2, ?3, ?4, ?5, 0)") != 0)
    return false;
  for (const TagRow& r : rows) {
    row.BindInt(1, r.file);
    row.BindInt(2, r.tag);
    row.BindString(3, r.tdata.c_str());
    if (r.rdata)
      row.BindString(4, r.rdata->c_str());
    else
      row.BindNull(4);
    if (r.lang.empty())
      row.BindNull(5);
    else
      row.BindString(5, r.lang.c_str());
    if (row.Execute() != 0) return false;
  }
  return transaction.Commit();
}

// A catalogue of files with the given names (ids from 1) in one folder
// file://C:/Fixture/ (id 1), the special categories and the header.
inline bool WriteNamedFiles(CRKSQLite& db, const std::vector<std::u16string>& names) {
  CSQLiteTransaction transaction(&db, true, u"WriteNamedFiles", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CatalogTables tables(db);
  CRKFolder5 folder(CRKURI(u"file://C:/Fixture/", true), 1, 0);
  for (UINT id = 1; id <= names.size(); ++id) {
    CRKCatFile5 file(names[id - 1].c_str(), id, 1);
    file.Properties().Size = 1000 + id;
    folder.InsertFileAt(folder.Files().size(), id);
    if (tables.Put(file) != 0) return false;
  }
  if (tables.Put(folder) != 0) return false;
  PutSpecialGroups(tables);
  if (tables.PutHeader(1, static_cast<UINT>(names.size()), 3) != 0) return false;
  return transaction.Commit();
}

// The stored text of the file's first tag the condition (on md_tag t, the
// name bound as ?2) takes, read on a connection of its own; "<none>" when
// there is none or nothing can be read.
inline std::string StoredTagTextWhere(const std::u16string& database, UINT file, const std::u16string& name,
                                      const char16_t* condition) {
  CRKSQLite other;
  if (other.Open(database.c_str(), 1, true, true, true, 10) != 0) return "<none>";
  std::string value = "<none>";
  {
    CRKSQLite::CStatement statement(&other);
    const std::u16string sql =
        std::u16string(u"SELECT d.tdata FROM md_tag_data d JOIN md_tag t ON t.oid = d.tag_oid WHERE d.oid = ?1 AND (") +
        condition + u")";
    if (statement.Prepare(sql.c_str()) == 0 && statement.BindInt(1, file) == 0 &&
        statement.BindString(2, name.c_str()) == 0 && statement.Step() == 100)
      value = plat::ToUtf8(statement.GetString(0).view());
    statement.Finalize();
  }
  other.Close();
  return value;
}

// The stored text of the file's tag of that name (in any group).
inline std::string StoredTagText(const std::u16string& database, UINT file, const std::u16string& name) {
  return StoredTagTextWhere(database, file, name, u"t.tag = ?2 OR t.tag LIKE '%:' || ?2");
}

// The stored text of the file's tag of the metadata tool's id ("Rating" for
// the XMP rating, where the name "Rating" also names the derived
// "MWG-Rating").
inline std::string StoredTagTextOfId(const std::u16string& database, UINT file, const std::u16string& id) {
  return StoredTagTextWhere(database, file, id, u"t.id = ?2");
}

}  // namespace testsupport
