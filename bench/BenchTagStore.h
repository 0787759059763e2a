#pragma once
// A new database on an engine with a catalogue of files and a metadata store
// holding string tags T1..Tn ("Tag1".."Tagn") of the group "XMP::bench",
// for the benchmarks that store values.
#include <memory>
#include <string>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "win32/WinString.h"

namespace bench_tools {

// flagsOf gives each tag's definition flags (null: none). False when any
// step failed.
inline bool MakeBenchTagStore(CRKEngine5& engine, const std::u16string& path, UINT files, UINT tags,
                              UINT (*flagsOf)(UINT tag) = nullptr) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  if (engine.AttachBlobStoresForTesting(true) != 0) return false;
  if (!testsupport::WriteCatalogFixture(engine.DB(), files, 10)) return false;
  engine.Catalog().Open();
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  CRKSQLite& db = engine.DB();
  if (db.Execute(u"INSERT INTO md_tag_group (oid, src, id) VALUES (1, 1, 'XMP::bench')") != 0) return false;
  VXMetabase::STagGroup group;
  group.oid = 1;
  group.src = VXMetabase::STagGroup::eSourceET;
  group.id = u"XMP::bench";
  for (UINT tag = 1; tag <= tags; ++tag) {
    const UINT flags = flagsOf ? flagsOf(tag) : 0;
    CString sql;
    sql.Format(u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) "
               u"VALUES (%u, 0, 1, 'T%u', 'Tag%u', 0, 2, 'string', 0, 1, %u)",
               tag, tag, tag, flags);
    if (db.Execute(sql.GetString()) != 0) return false;
    auto def = std::make_shared<VXMetabase::STag>();
    def->oid = tag;
    def->id.Format(u"T%u", tag);
    def->tag.Format(u"Tag%u", tag);
    def->flags = flags;
    def->groupId = group.id;
    group.tags[def->Key(group.id)] = def;
  }
  store.AddGroupForTesting(group);
  store.PrepareStandardTagOids();
  return true;
}

}  // namespace bench_tools
