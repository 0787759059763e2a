#pragma once
// A small opened database for the sorter's keys: the files of
// filestest::FilesDatabase plus named ones, each given what one key sorts by
// (sizes, dimensions, dates, history, collections, ratings, labels,
// versions, a stack, categories, attribute and tag values).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "win32/OleDateTime.h"

namespace sortertest {

// A definition of the keys given as {key, order} with the ids and kinds.
struct Key {
  int key;
  CRKSortDefinition::EOrder order = CRKSortDefinition::eAscending;
  UINT id = 0;
  int valueKind = 0;
  int compareMode = 0;
};

inline CRKSortDefinition Definition(std::initializer_list<Key> keys, UINT flags = 0) {
  CRKSortDefinition definition;
  definition.Data().flags = flags;
  for (const Key& k : keys) {
    CRKSortDefinition::SSortKey key;
    key.Key = k.key;
    key.Order = k.order;
    key.Id = k.id;
    key.ValueKind = k.valueKind;
    key.CompareMode = static_cast<VXStringHelper::ECompareMode>(k.compareMode);
    definition.Data().keys.push_back(key);
  }
  return definition;
}

// Tag ids of the two tags the files get values of.
constexpr UINT kTagCity = sfvtest::kHeadline;
constexpr UINT kTagCode = sfvtest::kMake;
// Attribute ids: a text "Note" and a whole number "Count".
constexpr UINT kAttributeNote = 1;
constexpr UINT kAttributeCount = 2;

class World {
 public:
  World() {
    CRKEngine5& engine = db_.Engine();
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) ids_[name] = db_.Id(name, db_.Files());
    ids_[u"other/a.jpg"] = db_.Id(u"a.jpg", db_.Other());
    ids_[u"d.jpg"] = db_.Id(u"d.jpg", db_.Other());
    for (const char16_t* name : {u"img2.jpg", u"img10.jpg", u"b2.jpg", u"a10b.jpg", u"x.TIF", u"y.gif"}) {
      CRKCatFile5 file(CString(name), 0, db_.Files());
      EXPECT_EQ(engine.AddFile(&file), 10001u);
      ids_[name] = file.Oid();
    }
    // No tool: the tags (rating and label among them) are put in by hand.
    sfvtest::PutTags(engine, sfvtest::Tags());
    CRKSQLite& sql = engine.DB();
    EXPECT_EQ(sql.Execute(u"INSERT INTO vxsdb_domain (oid,class,name,desc,flags) VALUES (1,10,'Info','',0);"
                          u"INSERT INTO vxsdb_attribute (oid,domain_oid,name,desc,flags,sort_order,dtype) VALUES "
                          u"(1,1,'Note','',0,0,10),(2,1,'Count','',0,1,300)"),
              0);
    EXPECT_TRUE(engine.SimpleDB().Open());
  }

  CRKEngine5& Engine() { return db_.Engine(); }
  filestest::FilesDatabase& Db() { return db_; }
  UINT Id(const char16_t* name) {
    const auto it = ids_.find(name);
    EXPECT_NE(it, ids_.end()) << "no file " << plat::ToUtf8(name);
    return it == ids_.end() ? 0 : it->second;
  }
  std::vector<UINT> Ids(std::initializer_list<const char16_t*> names) {
    std::vector<UINT> out;
    for (const char16_t* n : names) out.push_back(Id(n));
    return out;
  }
  // The file record changed in place.
  template <typename Body>
  void Change(const char16_t* name, Body change) {
    CRKCatFile5 file;
    ASSERT_EQ(Engine().Catalog().LookupFile(Id(name), file), 10001u);
    change(file.Properties());
    ASSERT_EQ(Engine().SetFile(&file, false, 0), 10001u);
  }
  void History(const char16_t* name, CRKFileHistoryEvent::EType type, const COleDateTime& when) {
    CRKFileHistoryEvent event(Id(name), type);
    event.Data().ts = when;
    ASSERT_TRUE(Engine().FileHistory()->AppendHistory(&event, true));
  }
  void Tag(const char16_t* name, UINT tag, const char16_t* text) {
    CRKSQLite::CStatement row(&Engine().DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,NULL,NULL,0)"),
              0);
    row.BindInt(1, Id(name));
    row.BindInt(2, tag);
    row.BindString(3, text);
    ASSERT_EQ(row.Execute(), 0);
  }
  void Attribute(const char16_t* name, UINT attribute, UINT instance, const char16_t* text) {
    CRKSQLite::CStatement row(&Engine().DB());
    ASSERT_EQ(row.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES (?1,?2,?3,?4)"), 0);
    row.BindInt(1, Id(name));
    row.BindInt(2, attribute);
    row.BindInt(3, instance);
    row.BindString(4, text);
    ASSERT_EQ(row.Execute(), 0);
  }
  // A category under the parent with the files; its id.
  UINT Category(const char16_t* name, UINT parent, std::initializer_list<const char16_t*> files, int position = 0) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.SortSequence() = position;
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u);
    if (files.size()) EXPECT_EQ(Engine().AddGroupFiles(group.Oid(), Ids(files), false, 0), 10001u);
    return group.Oid();
  }

  std::vector<UINT> Sorted(std::vector<UINT> files, const CRKSortDefinition& definition, bool reverse = false,
                           DWORD expected = 10001) {
    CRKSorter sorter(&Engine());
    EXPECT_EQ(sorter.SortFiles(files, definition, 0, 0, reverse), expected);
    return files;
  }
  std::vector<std::string> Names(const std::vector<UINT>& files) {
    std::vector<std::string> out;
    for (UINT id : files) {
      std::string name = "?";
      for (const auto& [n, i] : ids_)
        if (i == id) name = plat::ToUtf8(n);
      out.push_back(name);
    }
    return out;
  }

 private:
  filestest::FilesDatabase db_;
  std::map<std::u16string, UINT> ids_;
};

}  // namespace sortertest
