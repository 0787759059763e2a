// The tag tables under several threads: lookups by key, id and name go on
// while an import thread adds tags (some inside a transaction that rolls
// back) and another reads value names on first need.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"

namespace {

constexpr int kTagLockBaseTags = 60;
constexpr int kTagLockAddedTags = 1000;
constexpr int kTagLockReaders = 4;

// A table of tags, each with two value names, as the tool lists it.
CString TagLockToolList() {
  CString list(u"<?xml version='1.0' encoding='UTF-8'?><taginfo>"
               u"<table name='Base::Main' g0='Base' g1='Base-Main' g2='Other'><desc lang='en'>Base</desc>");
  for (int i = 0; i < kTagLockBaseTags; ++i) {
    CString tag;
    tag.Format(u"<tag id='%d' name='Base%d' type='int8u' writable='true'><desc lang='en'>Base tag %d</desc>"
               u"<values><key id='1'><val lang='en'>One %d</val></key><key id='2'><val lang='en'>Two</val></key>"
               u"</values></tag>",
               i, i, i, i);
    list += tag;
  }
  list += u"</table></taginfo>";
  return list;
}

CString TagLockBaseKey(int i) {
  CString key;
  key.Format(u"Base::Main\\%d\\Base%d\\0", i, i);
  return key;
}

CString TagLockAddedKey(int i) {
  CString key;
  key.Format(u"Added::G%d\\%d\\Added%d\\0", i % 10, i, i);
  return key;
}

TEST(VXMetabaseTagTablesThreads, LookupsGoOnWhileTagsAreAddedAndValueNamesRead) {
  metabasetest::StoreDatabase db;
  VXMetabase& store = db.Create();
  ASSERT_TRUE(store.ParseData(TagLockToolList(), u"12.57", COleDateTime(2024, 1, 2, 3, 4, 5), COleDateTime()));
  store.UpdateTagMap();
  std::vector<UINT> base(kTagLockBaseTags);
  for (int i = 0; i < kTagLockBaseTags; ++i) {
    VXMetabase::STag tag;
    ASSERT_TRUE(store.GetTag(TagLockBaseKey(i), tag, false));
    ASSERT_FALSE(tag.valuesLoaded);
    base[i] = tag.oid;
  }

  std::atomic<bool> adding{true};
  std::atomic<int> failures{0};
  std::atomic<int> passes{0};
  const auto fail = [&] { failures.fetch_add(1); };

  std::vector<std::thread> threads;
  for (int r = 0; r < kTagLockReaders; ++r) {
    threads.emplace_back([&, r] {
      // At least one whole pass, then on for as long as tags are added.
      for (bool first = true; first || adding.load(); first = false) {
        for (int i = 0; i < kTagLockBaseTags; ++i) {
          VXMetabase::STag tag;
          VXMetabase::STagGroup group;
          if (!store.GetTag(TagLockBaseKey(i), tag, false) || tag.oid != base[i]) fail();
          if (!store.GetTag(base[i], tag, &group, (i + r) % 2 == 0) || group.id != CString(u"Base::Main")) fail();
          std::vector<UINT> byName;
          CString name;
          name.Format(u"Base%d", i);
          if (!store.GetOidByName(name, byName, false) || byName != std::vector<UINT>{base[i]}) fail();
          CString formatted;
          if (!store.GetFormattedTagName(base[i], 0x8, formatted)) fail();
        }
        // A tag being added is there whole or not at all.
        for (int i = r; i < kTagLockAddedTags; i += 97) {
          const CString key = TagLockAddedKey(i);
          const UINT oid = store.GetOid(key);
          if (oid != 0 && store.GetTagKey(oid) != key) fail();
        }
        passes.fetch_add(1);
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kTagLockBaseTags; ++i) {
      VXMetabase::STag tag;
      CString one;
      one.Format(u"One %d", i);
      CString name;
      if (!store.GetTag(base[i], tag, nullptr, true) || tag.valueNames.size() != 2 ||
          !tag.GetValue(u"1", u"en", name) || name != one)
        fail();
    }
  });
  threads.emplace_back([&] {
    CRKSQLite& sql = db.Engine().DB();
    for (int i = 0; i < kTagLockAddedTags; ++i) {
      CString group;
      group.Format(u"Added::G%d", i % 10);
      CString id;
      id.Format(u"%d", i);
      if (!store.AddTag(group, id, u"Added" + id, 0)) fail();
      if (i % 100 == 50) {
        // An import slice that rolls back: its tag must not stay.
        CSQLiteTransaction slice(&sql, false, u"slice", __LINE__);
        if (!slice.BeginTrans() || !store.AddTag(u"Rolled::Back", id, u"Gone" + id, 0)) fail();
      }
    }
    sql.RemoveInstance(GetCurrentThreadId());
    adding.store(false);
  });
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(passes.load(), kTagLockReaders);
  EXPECT_EQ(store.Groups().count(u"Rolled::Back"), 0u);
  for (int i = 0; i < kTagLockAddedTags; ++i) EXPECT_NE(store.GetOid(TagLockAddedKey(i)), 0u) << i;
  EXPECT_EQ(metabasetest::Number(db.Path(), u"SELECT count(*) FROM md_tag"), kTagLockBaseTags + kTagLockAddedTags);
}

}  // namespace
