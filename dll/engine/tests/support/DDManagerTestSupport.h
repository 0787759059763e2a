#pragma once
// A catalogue with its data-driven category store on a database file of one
// test, with a metadata value table ("md_tag_data") the test fills, and
// helpers that build definitions and read categories back by path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "testsupport/TagDataFixture.h"

namespace ddtest {

using catalogtest::SeenEvent;

// An enabled level of the tag with TrimBlanks and the extra flags.
inline VXDataGrouper::SLevel TagLevel(UINT tag, DWORD extraFlags = 0) {
  return groupertest::GrouperLevel(tag, VXDataGrouper::SLevel::eTrimBlanks | extraFlags);
}

inline VXDataGrouper::SData Definition(std::vector<VXDataGrouper::SLevel> levels, DWORD flags = 0) {
  VXDataGrouper::SData data;
  data.levels = std::move(levels);
  data.flags = flags;
  return data;
}

class DDDatabase {
 public:
  DDDatabase() { Start(true); }

  CRKEngine5& Engine() { return db_.Engine(); }
  CRKCatalog& Catalog() { return Engine().Catalog(); }
  VXDataGrouperManager& Manager() { return *Engine().DataGrouperManager(); }
  catalogtest::RecordingQueue& Queue() { return db_.Queue(); }
  catalogtest::CatalogDatabase& File() { return db_; }

  // The tags every test may use (the value table refers to them).
  static std::vector<UINT> Tags() { return {1, 2, 3, 10, 11, 12, 20, 30, 40, 50}; }

  // A fresh start of the program on the same file.
  void Reopen() { Start(false); }

  void Sql(const char16_t* sql) { ASSERT_EQ(Engine().DB().Execute(sql), 0) << catalogtest::Utf8(sql); }
  void Tag(UINT file, UINT tag, const std::u16string& value) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES(?1,?2,?3,NULL,NULL,0)"), 0);
    statement.BindInt(1, file);
    statement.BindInt(2, tag);
    statement.BindString(3, value.c_str());
    ASSERT_EQ(statement.Execute(), 0);
  }
  void Untag(UINT file, UINT tag) {
    CRKSQLite::CStatement statement(&Engine().DB());
    ASSERT_EQ(statement.Prepare(u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2"), 0);
    statement.BindInt(1, file);
    statement.BindInt(2, tag);
    ASSERT_EQ(statement.Execute(), 0);
  }

  // A plain category below the parent (0: the top level); its id.
  UINT AddGroup(const char16_t* name, UINT parent = 0, std::vector<UINT> files = {}) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    for (UINT file : files) group.Files().Set(file, 32);
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u) << catalogtest::Utf8(name);
    return group.Oid();
  }
  CRKGroup5 Group(UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(Engine().GetGroup(id, &group), 10001u) << id;
    return group;
  }
  // The id of the category at the path ("|" between the names), 0 when none.
  UINT Find(const char16_t* path) { return Catalog().LookupGroup(CString(path)); }
  std::vector<UINT> FilesOf(UINT id) {
    std::vector<unsigned int> files;
    Group(id).Files().Convert(files);
    return files;
  }
  // "name{child,child{...}}" below the category, children in stored order.
  std::string Tree(UINT id) {
    CRKGroup5 group = Group(id);
    std::string out;
    for (size_t i = 0; i < group.Children().size(); ++i) {
      CRKGroup5 child = Group(group.Children()[i]);
      if (i) out += ",";
      out += catalogtest::Utf8(child.Name().GetString());
      if (!child.Children().empty()) out += "{" + Tree(child.Oid()) + "}";
    }
    return out;
  }
  // Events of the data-driven group and of category changes, in order.
  std::vector<SeenEvent> Events(UINT group) {
    std::vector<SeenEvent> out;
    for (const SeenEvent& e : Queue().Seen())
      if (e.group == group) out.push_back(e);
    return out;
  }

 private:
  void Start(bool create) {
    if (create) {
      db_.CreateFile().Catalog().Create();
      ASSERT_TRUE(Manager().Create());
      ASSERT_TRUE(testsupport::WriteTagData(Engine().DB(), Tags(), {}));
    } else {
      db_.Reconnect().Catalog().Open();
      ASSERT_TRUE(Manager().Open());
    }
    Queue().Forget();
  }

  catalogtest::CatalogDatabase db_;
};

}  // namespace ddtest
