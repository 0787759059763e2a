#pragma once
// A store for the import's tests: a small table of the tags the tests tag
// their files with (keywords, titles, orientation, the tool's error, the
// XMP ids, the program's own tags), in the tables and in memory, with the
// standard slots filled from it; and the reported tags the tool would give.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/MetabaseTestSupport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "testsupport/CatalogFixture.h"
#include "sq/VXSettingsStore.h"
#include "win32/TextConv.h"

namespace importtest {

constexpr UINT kError = 1;
constexpr UINT kSubfileType = 10, kOrientation = 11, kXResolution = 12, kMake = 13;
constexpr UINT kKeywords = 20, kSubject = 21, kTitle = 22, kHierarchical = 23;
constexpr UINT kDocumentID = 30, kOriginalDocumentID = 31, kInstanceID = 32, kCreatorTool = 33;
constexpr UINT kOwnLtid = 101, kOwnName = 102, kOwnExt = 103, kOwnFormat = 104, kOwnFolder = 105;

struct TagRow {
  UINT oid;
  UINT groupOid;
  const char16_t* groupId;
  const char16_t* id;
  const char16_t* name;
  UINT flags;
};

// The tags and their groups; flags 2 LIST, 0x8000 multilang.
inline const std::vector<TagRow>& TagRows() {
  static const std::vector<TagRow> rows = {
      {kError, 1, u"Extra", u"Error", u"Error", 0},
      {kSubfileType, 2, u"Exif::Main", u"254", u"SubfileType", 0},
      {kOrientation, 2, u"Exif::Main", u"274", u"Orientation", 0},
      {kXResolution, 2, u"Exif::Main", u"282", u"XResolution", 0},
      {kMake, 2, u"Exif::Main", u"271", u"Make", 0},
      {kKeywords, 3, u"IPTC::ApplicationRecord", u"25", u"Keywords", 2},
      {kSubject, 4, u"XMP::dc", u"subject", u"Subject", 2},
      {kTitle, 4, u"XMP::dc", u"title", u"Title", 0x8000},
      {kHierarchical, 5, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject", 2},
      {kDocumentID, 6, u"XMP::xmpMM", u"DocumentID", u"DocumentID", 0},
      {kOriginalDocumentID, 6, u"XMP::xmpMM", u"OriginalDocumentID", u"OriginalDocumentID", 0},
      {kInstanceID, 6, u"XMP::xmpMM", u"InstanceID", u"InstanceID", 0},
      {kCreatorTool, 7, u"XMP::xmp", u"CreatorTool", u"CreatorTool", 0},
      {kOwnLtid, 9, u"Quelltar::Orvida", u"100100", u"file.ltid", 0},
      {kOwnName, 9, u"Quelltar::Orvida", u"101100", u"file.name", 0},
      {kOwnExt, 9, u"Quelltar::Orvida", u"101200", u"file.ext", 0},
      {kOwnFormat, 9, u"Quelltar::Orvida", u"101300", u"file.format", 0},
      {kOwnFolder, 9, u"Quelltar::Orvida", u"101400", u"file.foldername", 0},
  };
  return rows;
}

// The rows into the tables and the maps of the store on that connection.
inline void DefineTags(VXMetabase& store, CRKSQLite& db) {
  std::map<UINT, VXMetabase::STagGroup> groups;
  for (const TagRow& row : TagRows()) {
    VXMetabase::STagGroup& group = groups[row.groupOid];
    if (group.oid == 0) {
      group.oid = row.groupOid;
      group.src = VXMetabase::STagGroup::eSourceET;
      group.id = row.groupId;
      CString sql;
      sql.Format(u"INSERT INTO md_tag_group (oid, src, id) VALUES (%u, 1, '%s');", row.groupOid, row.groupId);
      EXPECT_EQ(db.Execute(sql.GetString()), 0);
    }
    CString sql;
    sql.Format(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
               u"VALUES (%u, 0, %u, '%s', '%s', 0, 2, 'string', 0, 1, %u);",
               row.oid, row.groupOid, row.id, row.name, row.flags);
    EXPECT_EQ(db.Execute(sql.GetString()), 0);
    auto tag = metabasetest::MakeTag(row.oid, row.id, row.name, 0, row.flags);
    tag->groupId = row.groupId;
    tag->names.emplace_back(u"en", row.name);
    group.tags[tag->Key(row.groupId)] = tag;
  }
  for (const auto& [oid, group] : groups) store.AddGroupForTesting(group);
  store.PrepareStandardTagOids();
}

// A store made on a database file with the table above and its settings store.
struct ImportStore : metabasetest::StoreDatabase {
  VXMetabase& Make() {
    VXMetabase& store = Create();
    EXPECT_TRUE(Engine().Settings()->Attach(&Engine().DB(), u"dbset"));
    DefineTags(store, Engine().DB());
    return store;
  }
};

// One tag as the tool reports it: (printed, raw) pairs.
inline VXETWrapper::STagData Reported(const char16_t* group, const char16_t* id, const char16_t* name,
                                      const char16_t* element,
                                      std::initializer_list<std::pair<const char16_t*, const char16_t*>> values,
                                      const char16_t* language = u"", UINT flags = 0) {
  VXETWrapper::STagData tag;
  tag.group = group;
  tag.id = id;
  tag.name = name;
  tag.elementName = element;
  for (const auto& [printed, raw] : values) tag.values.emplace_back(printed, raw);
  tag.language = language;
  tag.flags = flags;
  return tag;
}

// (tag, language, text, raw, flags) of every value in set order.
inline std::vector<std::string> Values(const VXMetabase::CTagValues& values) {
  std::vector<std::string> out;
  for (const auto& [tag, data] : values.Data())
    for (const VXMetabase::STagValue& v : data.values)
      out.push_back(std::to_string(tag) + " " + metabasetest::Utf8(v.value.LangID()) + " " +
                    metabasetest::Utf8(v.value.Value()) + " " + metabasetest::Utf8(v.raw.Value()) + " " +
                    std::to_string(v.flags));
  return out;
}

// A catalogue of one folder (Windows path with its backslash) holding the
// named files under ids 1, 2, ..., opened on the engine.
inline void PutCatalog(CRKEngine5& engine, const std::u16string& folder, const std::vector<std::u16string>& names) {
  {
    testsupport::CatalogTables tables(engine.DB());
    EXPECT_EQ(tables.PutHeader(1, static_cast<UINT>(names.size()), 3), 0);
    testsupport::PutSpecialGroups(tables);
    std::vector<UINT> ids;
    for (UINT id = 1; id <= names.size(); ++id) {
      ids.push_back(id);
      CRKCatFile5 file(names[id - 1], id, 1);
      file.Properties().LastMDImport = 40000.5;
      tables.Put(file);
    }
    tables.Put(testsupport::CatalogFixtureFolder(1, CRKURI(folder, true).AsString().c_str(), u"MEDIUM", u"1", ids));
  }
  engine.Catalog().Open();
}

inline DATE LastImport(CRKEngine5& engine, UINT file) {
  CRKCatFile5 record;
  if (engine.Catalog().LookupFile(file, record) != 10001) return -1;
  return record.Properties().LastMDImport;
}

}  // namespace importtest
