// The caches of engine records the services keep by id (the folder, category
// and relation caches, RKWSIdCache.h), over the web-service fixture's
// catalogue read by the engine: a record is read from the engine once and then shared, an unknown
// id gives the engine's defaults, Stop (the cache's or the service's)
// empties the cache and the next call reads again, the statistics count
// entries and bytes, and threads that miss the same ids at once all end
// with the record that was published first. The relation records and the
// links-changed event are in RKWSRelationCacheTests.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/caches/RKWSCategoryCache.h"
#include "webservices/caches/RKWSFolderCache.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/TextConv.h"

namespace {

// The service with its cache table within reach.
class IdCacheService : public COrvidaWebServices {
 public:
  using COrvidaWebServices::COrvidaWebServices;
  template <typename Cache>
  Cache* CacheIn(ECacheSlot slot) {
    return dynamic_cast<Cache*>(m_caches[slot].get());
  }
};

struct IdCacheServed {
  testsupport::WebServiceFixture catalogue;
  IdCacheService service{&catalogue.log, &catalogue.Engine(), COrvidaWebServices::EEnvironment{}};

  CRKWSFolderCache& Folders() { return *service.CacheIn<CRKWSFolderCache>(COrvidaWebServices::eCacheFolder); }
  CRKWSCategoryCache& Categories() { return *service.CacheIn<CRKWSCategoryCache>(COrvidaWebServices::eCacheCategory); }
  CRKWSRelationCache& Relations() { return *service.CacheIn<CRKWSRelationCache>(COrvidaWebServices::eCacheRelation); }
};

// The cache's statistics as one line: "name entries=N memoryUsage=M".
std::string IdCacheStatistics(CRKWSCacheBase& cache) {
  auto parent = std::make_shared<VXJSONNode>(u"caches", VXJSONNode::TypeObject);
  cache.AddStatistics(parent);
  if (parent->Elements().size() != 1) return "members: " + std::to_string(parent->Elements().size());
  const VXJSONNode& node = *parent->Elements()[0];
  std::string line = plat::ToUtf8(node.Name().GetString());
  for (const auto& member : node.Elements())
    line += " " + plat::ToUtf8(member->Name().GetString()) + "=" + plat::ToUtf8(member->Value().GetString());
  return line;
}

// Gives the Photos folder and the Paris category colours of their own.
void IdCacheColourFixture(testsupport::WebServiceFixture& catalogue) {
  CRKEngine5& engine = catalogue.Engine();
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(catalogue.photos, &folder), 10001u);
  folder.ColorCodeSettings() = 1;
  folder.Flags() |= 0x4;  // the text colour applies
  folder.TextColor() = COLORREF(0x112233);
  ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);
  CRKGroup5 group;
  ASSERT_EQ(engine.GetGroup(catalogue.paris, &group), 10001u);
  group.ColorCodeSettings() = 1;
  group.Flags() |= 0x2000;  // the background colour applies
  group.BackColor() = COLORREF(0x445566);
  ASSERT_EQ(engine.Catalog().UpdateGroup(group), 10001u);
}

// Changes the colour the engine reports for the Photos folder or the Paris category.
void IdCacheRecolour(testsupport::WebServiceFixture& catalogue, bool folderRecord) {
  CRKEngine5& engine = catalogue.Engine();
  if (folderRecord) {
    CRKFolder5 folder;
    ASSERT_EQ(engine.GetFolder(catalogue.photos, &folder), 10001u);
    folder.TextColor() = COLORREF(0x0000FF);
    ASSERT_EQ(engine.Catalog().UpdateFolder(folder, false), 10001u);
  } else {
    CRKGroup5 group;
    ASSERT_EQ(engine.GetGroup(catalogue.paris, &group), 10001u);
    group.BackColor() = COLORREF(0x0000FF);
    ASSERT_EQ(engine.Catalog().UpdateGroup(group), 10001u);
  }
}

// One colour cache's life over a known and an unknown id.
template <typename Cache>
void IdCacheLifeOf(testsupport::WebServiceFixture& catalogue, Cache& cache, UINT known,
                   const CRKEngineColors::SColorData& colours, bool folderRecord) {
  const auto first = cache.GetData(known);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ColorCode, 1u);
  EXPECT_EQ(first->Color, colours);
  EXPECT_EQ(cache.GetData(known), first);
  EXPECT_EQ(cache.LoadsForTesting(), 1u);

  const auto unknown = cache.GetData(4242);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->ColorCode, 0u);
  EXPECT_EQ(unknown->Color, CRKEngineColors::SColorData());
  EXPECT_EQ(unknown->Color.backcolor, COLORREF(0xFFFFFF));
  EXPECT_EQ(cache.LoadsForTesting(), 2u);

  // A record stays as it was read until Stop, whatever the engine says since.
  IdCacheRecolour(catalogue, folderRecord);
  EXPECT_EQ(cache.GetData(known), first);
  EXPECT_TRUE(cache.Stop());
  EXPECT_EQ(first->Color, colours);  // still held, still whole
  const auto reread = cache.GetData(known);
  ASSERT_NE(reread, nullptr);
  EXPECT_NE(reread, first);
  EXPECT_EQ(cache.LoadsForTesting(), 3u);
  EXPECT_EQ(folderRecord ? reread->Color.textcolor : reread->Color.backcolor, COLORREF(0x0000FF));
}

TEST(RecordCaches, ARecordIsReadOnceUnknownIdsGetDefaultsAndStopReadsAgain) {
  IdCacheServed served;
  IdCacheColourFixture(served.catalogue);
  {
    SCOPED_TRACE("folder cache");
    IdCacheLifeOf(served.catalogue, served.Folders(), served.catalogue.photos,
                  {served.catalogue.photos, COLORREF(0x112233), COLORREF(0xFFFFFF), true, false}, true);
  }
  {
    SCOPED_TRACE("category cache");
    IdCacheLifeOf(served.catalogue, served.Categories(), served.catalogue.paris,
                  {served.catalogue.paris, COLORREF(0), COLORREF(0x445566), false, true}, false);
  }
}

TEST(RecordCaches, StatisticsCountEntriesAndTheirEstimatedBytes) {
  IdCacheServed served;
  struct Case {
    const char* name;
    CRKWSCacheBase& cache;
    std::function<void(UINT)> get;
    std::string filled;
  };
  const Case cases[] = {
      {"folders", served.Folders(), [&](UINT id) { served.Folders().GetData(id); },
       "folders entries=10 memoryUsage=280"},
      {"categories", served.Categories(), [&](UINT id) { served.Categories().GetData(id); },
       "categories entries=10 memoryUsage=280"},
      {"relations", served.Relations(), [&](UINT id) { served.Relations().GetData(id); },
       "relations entries=10 memoryUsage=320"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IdCacheStatistics(c.cache), std::string(c.name) + " entries=0 memoryUsage=0");
    // Known and unknown ids alike leave a record; asking twice adds none.
    for (UINT id = 1; id <= 10; ++id) c.get(id);
    for (UINT id = 1; id <= 10; ++id) c.get(id);
    EXPECT_EQ(IdCacheStatistics(c.cache), c.filled);
    EXPECT_TRUE(c.cache.Stop());
    EXPECT_EQ(IdCacheStatistics(c.cache), std::string(c.name) + " entries=0 memoryUsage=0");
  }
}

TEST(RecordCaches, TheServiceMakesTheCachesInTheirSlotsAndItsStopEmptiesThem) {
  IdCacheServed served;
  ASSERT_NE(served.service.CacheIn<CRKWSFolderCache>(COrvidaWebServices::eCacheFolder), nullptr);
  ASSERT_NE(served.service.CacheIn<CRKWSCategoryCache>(COrvidaWebServices::eCacheCategory), nullptr);
  ASSERT_NE(served.service.CacheIn<CRKWSRelationCache>(COrvidaWebServices::eCacheRelation), nullptr);
  // None asks for the engine's events.
  for (CRKWSCacheBase* cache :
       std::vector<CRKWSCacheBase*>{&served.Folders(), &served.Categories(), &served.Relations()})
    EXPECT_EQ(cache->Flags, 0u);
  served.Folders().GetData(served.catalogue.photos);
  served.Categories().GetData(served.catalogue.paris);
  served.Relations().GetData(served.catalogue.beach);
  EXPECT_TRUE(served.service.Stop());
  EXPECT_EQ(IdCacheStatistics(served.Folders()), "folders entries=0 memoryUsage=0");
  EXPECT_EQ(IdCacheStatistics(served.Categories()), "categories entries=0 memoryUsage=0");
  EXPECT_EQ(IdCacheStatistics(served.Relations()), "relations entries=0 memoryUsage=0");
}

// 16 threads miss the same 100 ids at once, each in its own order; every one
// must end with the record the cache kept, never one it dropped.
template <typename Cache>
void IdCacheRace(Cache& cache, const char* statistics) {
  constexpr int kThreads = 16;
  constexpr UINT kIds = 100;
  using Ptr = decltype(cache.GetData(1));
  std::vector<std::vector<Ptr>> held(kThreads, std::vector<Ptr>(kIds + 1));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (UINT n = 0; n < kIds; ++n) {
        const UINT id = 1 + (n + static_cast<UINT>(t) * 7) % kIds;
        held[t][id] = cache.GetData(id);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(IdCacheStatistics(cache), statistics);
  for (UINT id = 1; id <= kIds; ++id) {
    const Ptr kept = cache.GetData(id);
    ASSERT_NE(kept, nullptr) << id;
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(held[t][id], kept) << "thread " << t << ", id " << id;
  }
}

TEST(RecordCacheThreads, ThreadsMissingTheSameIdsAllHoldTheFirstRecordPublished) {
  IdCacheServed served;
  {
    SCOPED_TRACE("folder cache");
    IdCacheRace(served.Folders(), "folders entries=100 memoryUsage=2800");
  }
  {
    SCOPED_TRACE("category cache");
    IdCacheRace(served.Categories(), "categories entries=100 memoryUsage=2800");
  }
}

}  // namespace
