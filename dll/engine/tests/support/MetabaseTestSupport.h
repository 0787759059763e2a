#pragma once
// Tag definitions and groups built by the tests, put into a store as its
// load would, and an engine with the store's tables on a database file.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace metabasetest {

using STag = VXMetabase::STag;
using STagGroup = VXMetabase::STagGroup;
using STagValue = VXMetabase::STagValue;
using CTagValues = VXMetabase::CTagValues;

inline std::shared_ptr<STag> MakeTag(UINT oid, const CString& id, const CString& name, int idx = 0, UINT flags = 0) {
  auto tag = std::make_shared<STag>();
  tag->oid = oid;
  tag->id = id;
  tag->tag = name;
  tag->idx = idx;
  tag->flags = flags;
  return tag;
}

// A group holding the tags under their keys.
inline STagGroup MakeGroup(UINT oid, const CString& id, std::initializer_list<std::shared_ptr<STag>> tags) {
  STagGroup group;
  group.oid = oid;
  group.src = STagGroup::eSourceET;
  group.id = id;
  for (const auto& tag : tags) {
    tag->groupId = id;
    group.tags[tag->Key(id)] = tag;
  }
  return group;
}

inline STagValue Value(UINT oid, const CString& lang, const CString& text, UINT flags = 0, const CString& raw = {}) {
  STagValue v(oid);
  v.value = VXLangString(lang, text.GetString());
  v.raw = VXLangString(lang, raw.GetString());
  v.flags = flags;
  return v;
}

inline std::string Utf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// A new database file with the store's tables, on an engine of its own.
class MetabaseDatabase {
 public:
  MetabaseDatabase() : path_(dir_.Win(u"metabase.db")) {
    EXPECT_EQ(engine_.DB().Create(path_.c_str(), 1, true, true, true), 0);
    // Tables without the tool's list: the tests put in what they need.
    engine_.Metabase().SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(engine_.Metabase().Create(&engine_.DB(), u"en", u"de"));
  }
  CRKEngine5& Engine() { return engine_; }
  VXMetabase& Store() { return engine_.Metabase(); }
  CRKSQLite& DB() { return engine_.DB(); }
  const testsupport::TestFolder& Folder() const { return dir_; }

  // One text column of every row, in order.
  std::vector<std::string> Column(const char16_t* sql) {
    std::vector<std::string> rows;
    CRKSQLite::CStatement statement(&engine_.DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << Utf8(sql);
    for (int r = statement.Execute(); r == 100; r = statement.Step()) rows.push_back(Utf8(statement.GetString(0)));
    return rows;
  }
  __int64 Count(const char16_t* sql) {
    CRKSQLite::CStatement statement(&engine_.DB());
    EXPECT_EQ(statement.Prepare(sql), 0) << Utf8(sql);
    EXPECT_EQ(statement.Execute(), 100);
    return statement.GetInt(0);
  }

 private:
  testsupport::TestFolder dir_;
  std::u16string path_;
  CRKEngine5 engine_;
};

}  // namespace metabasetest
