// The value cache: entries, hits, removal, and a reader that read before a
// change never puts its old set into the cache after the writer's removal.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "dll/engine/tests/support/DataGrouperTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseValuesTestSupport.h"

namespace {

using namespace metabasetest;

CTagValues CacheSet(VXMetabase& store, UINT tag, const CString& text) {
  CTagValues values(&store);
  values.AddValue(Value(tag, u"", text), false, false);
  return values;
}

TEST(VXMetabaseValueCache, EntriesKeepTheirHitsAndGoByIdByListAndAllAtOnce) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  EXPECT_FALSE(store.ValueCacheTest(1));
  CTagValues out(&store);
  EXPECT_FALSE(store.ValueCacheGet(1, out));

  store.ValueCacheSet(1, CacheSet(store, 11, u"Canon"));
  store.ValueCacheSet(2, CacheSet(store, 11, u"Nikon"));
  store.ValueCacheSet(3, CacheSet(store, 11, u"Sony"));
  ASSERT_TRUE(store.ValueCacheGet(1, out));
  EXPECT_EQ(ValuesOf(out), (std::vector<std::string>{"11  Canon  0"}));
  std::vector<STagValue> list{Value(99, u"", u"left over")};
  // A cached file without the tag: true and an empty list.
  EXPECT_TRUE(store.ValueCacheGetValue(1, 12, list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(store.ValueCacheGetValue(1, 11, list));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(store.ValueCacheGetValue(9, 11, list));
  EXPECT_EQ(store.ValueCacheHitsForTesting(1), 3u);
  // Setting again replaces the set and keeps the hits.
  store.ValueCacheSet(1, CacheSet(store, 11, u"Leica"));
  EXPECT_EQ(store.ValueCacheHitsForTesting(1), 3u);
  ASSERT_TRUE(store.ValueCacheGet(1, out));
  EXPECT_EQ(ValuesOf(out), (std::vector<std::string>{"11  Leica  0"}));
  const VXMetabase::SValueCacheStats stats = store.ValueCacheStats();
  EXPECT_EQ(stats.entries, 3u);
  EXPECT_EQ(stats.hits, 4u);
  EXPECT_GT(stats.bytes, 0u);

  // Files of the bit vector without entries change nothing.
  store.ValueCacheRemove(CBitVector(std::vector<UINT>{2, 40, 70}));
  EXPECT_TRUE(store.ValueCacheTest(1));
  EXPECT_FALSE(store.ValueCacheTest(2));
  EXPECT_TRUE(store.ValueCacheTest(3));
  store.ValueCacheRemove(std::vector<UINT>{3});
  EXPECT_FALSE(store.ValueCacheTest(3));
  store.ValueCacheSet(4, CacheSet(store, 11, u"Fuji"));
  store.ValueCacheRemove(0u);
  EXPECT_FALSE(store.ValueCacheTest(1));
  EXPECT_FALSE(store.ValueCacheTest(4));
}

// A shared set is the cached one itself, counted as a hit; setting the
// file again gives the cache a new set and leaves the one handed out as it was.
TEST(VXMetabaseValueCache, ASharedSetIsTheCachedOneAndKeepsItsValuesWhenTheFileIsSetAgain) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  store.ValueCacheSet(1, CacheSet(store, 11, u"Canon"));
  const std::shared_ptr<const CTagValues> first = store.GetSharedFileValues(1, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(store.GetSharedFileValues(1, true), first);
  EXPECT_EQ(store.ValueCacheHitsForTesting(1), 2u);
  store.ValueCacheSet(1, CacheSet(store, 11, u"Leica"));
  EXPECT_EQ(ValuesOf(*first), (std::vector<std::string>{"11  Canon  0"}));
  const std::shared_ptr<const CTagValues> second = store.GetSharedFileValues(1, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ValuesOf(*second), (std::vector<std::string>{"11  Leica  0"}));
}

TEST(VXMetabaseValueCache, CloseLogsTheStatisticsAndEmptiesTheCache) {
  MetabaseDatabase db;
  testsupport::TestFolder logs;
  ASSERT_TRUE(db.Engine().Log()->Open(logs.Win(u"cache.log"), 100));
  db.Store().ValueCacheSet(1, CacheSet(db.Store(), 11, u"Canon"));
  db.Store().ValueCacheSet(2, CacheSet(db.Store(), 11, u"Nikon"));
  CTagValues out(&db.Store());
  ASSERT_TRUE(db.Store().ValueCacheGet(2, out));
  ASSERT_TRUE(db.Store().Close());
  EXPECT_FALSE(db.Store().ValueCacheTest(1));
  db.Engine().Log()->Close();
  const std::string text = groupertest::GrouperLogText(logs, "cache.log");
  EXPECT_NE(text.find("ValueCache Stats: 2 entries, 1 total hits, 0.00 MB"), std::string::npos) << text;
}

// Holds the first reader that reaches the fill until the writer is done.
class ValueCacheHold {
 public:
  explicit ValueCacheHold(VXMetabase& store) : store_(store), writerFinished_(writerDone_.get_future().share()) {
    store.SetValueCacheFillHookForTesting([this](UINT) {
      if (held_.exchange(true)) return;
      readDone_.set_value();
      writerFinished_.wait();
    });
  }
  ~ValueCacheHold() { store_.SetValueCacheFillHookForTesting(nullptr); }
  void WaitForReader() { readDone_.get_future().wait(); }
  void WriterDone() { writerDone_.set_value(); }

 private:
  VXMetabase& store_;
  std::atomic<bool> held_{false};
  std::promise<void> readDone_;
  std::promise<void> writerDone_;
  std::shared_future<void> writerFinished_;
};

// A reader holds between its read and its fill while a writer changes the
// file (removing its entry first, as every writer does).
TEST(VXMetabaseValueCacheThreads, ASetReadBeforeAStoreNeverEntersTheCache) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  auto hold = std::make_unique<ValueCacheHold>(store);
  bool readOk = false;
  std::vector<std::string> readValues;
  std::thread reader([&] {
    CTagValues values(&store);
    readOk = store.GetFileValues(2, values, nullptr, nullptr, false);
    readValues = ValuesOf(values);
    db.DB().RemoveInstance(GetCurrentThreadId());
  });
  hold->WaitForReader();
  store.ValueCacheRemove(2u);
  EXPECT_EQ(db.DB().Execute(u"UPDATE md_tag_data SET tdata = 'Pentax' WHERE oid = 2"), 0);
  hold->WriterDone();
  reader.join();
  hold.reset();

  EXPECT_TRUE(readOk);
  EXPECT_EQ(readValues, (std::vector<std::string>{"11  Nikon Nikon 0"}));
  EXPECT_FALSE(store.ValueCacheTest(2));
  CTagValues now(&store);
  ASSERT_TRUE(store.GetFileValues(2, now, nullptr, nullptr, false));
  EXPECT_EQ(ValuesOf(now), (std::vector<std::string>{"11  Pentax Nikon 0"}));
  // With nothing in between, a read fills the cache.
  EXPECT_TRUE(store.ValueCacheTest(2));
}

// The many-files read keeps the old sets out the same way.
TEST(VXMetabaseValueCacheThreads, ASetOfAManyFilesReadBeforeAClearStaysOut) {
  MetabaseDatabase db;
  VXMetabase& store = db.Store();
  ASSERT_EQ(db.DB().Execute(kValuesRows), 0);
  auto hold = std::make_unique<ValueCacheHold>(store);
  std::thread reader([&] {
    std::map<UINT, CTagValues> values;
    EXPECT_TRUE(store.GetFileValues(std::vector<UINT>{1, 2}, values, nullptr, nullptr));
    db.DB().RemoveInstance(GetCurrentThreadId());
  });
  hold->WaitForReader();
  store.ValueCacheRemove(0u);
  hold->WriterDone();
  reader.join();
  hold.reset();
  EXPECT_FALSE(store.ValueCacheTest(1));
  EXPECT_FALSE(store.ValueCacheTest(2));
}

}  // namespace
