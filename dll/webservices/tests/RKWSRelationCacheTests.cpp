// The relation cache over the web-service fixture's catalogue: each file's
// stack and version state as the relation manager reports it (a manual
// version link from beach to harbour, a coloured stack of family over
// birthday, party in neither), and the links-changed event that forgets a
// file's record, or every record when it names no file, while other events
// leave the records alone.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "base/VXEvent.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

class RelationCacheTest : public ::testing::Test {
 protected:
  RelationCacheTest() : cache_(&service_) {}

  void SetUp() override {
    CRKRelationManager& relations = Relations();
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Flags = SRelationDef::eFlagEnabled;
    ASSERT_TRUE(relations.AddDef(def));
    ASSERT_TRUE(relations.CreateManualRelation(catalogue_.beach, catalogue_.harbour, def.Oid));
    ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{catalogue_.beach}, eRelationVersion, true));
    ASSERT_TRUE(relations.StackGetStack(catalogue_.beach, eRelationVersion, versionStack_));
    ASSERT_NE(versionStack_, 0u);
    ASSERT_TRUE(relations.StackStackFiles({catalogue_.family, catalogue_.birthday}, catalogue_.family, &stack_));
    ASSERT_TRUE(relations.StackSetColor(stack_, eRelationStack, 0x0000FF));
  }

  CRKRelationManager& Relations() { return catalogue_.Engine().RelationManager(); }
  static VXEvent Event(UINT group, UINT code, UINT file) {
    return VXEvent({group, code}, file, 0, nullptr, nullptr, nullptr, 0, 0);
  }

  testsupport::WebServiceFixture catalogue_;
  COrvidaWebServices service_{&catalogue_.log, &catalogue_.Engine(), COrvidaWebServices::EEnvironment{}};
  CRKWSRelationCache cache_;
  UINT versionStack_ = 0;
  UINT stack_ = 0;
};

TEST_F(RelationCacheTest, RecordsHoldTheStackAndVersionStateOfEachFile) {
  using SData = CRKWSRelationCache::SData;
  constexpr DWORD kManualMaster = CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster;
  constexpr DWORD kManualVersion = CRKRelationManager::eStatusVersion | CRKRelationManager::eStatusManualVersion;
  constexpr DWORD kTop = CRKRelationManager::eStackStatusTop, kElement = CRKRelationManager::eStackStatusElement;
  constexpr DWORD kColored = CRKRelationManager::eStackStatusColored;
  struct Case {
    const char* what;
    UINT file;
    SData expected;
  };
  const Case cases[] = {
      {"a file in no stack and no link", catalogue_.party, {}},
      {"a master with its version stack expanded", catalogue_.beach, {1, 0, 0, 0, kManualMaster, versionStack_}},
      {"its version heads no version stack", catalogue_.harbour, {0, 0, 0, 0, kManualVersion, 0}},
      {"the top of a coloured stack", catalogue_.family, {0, kTop | kColored, stack_, 0x0000FF, 0, 0}},
      {"an element of it", catalogue_.birthday, {0, kElement | kColored, stack_, 0x0000FF, 0, 0}},
      {"an id the engine does not know", 4242, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = cache_.GetData(c.file);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Flags, c.expected.Flags);
    EXPECT_EQ(data->StackStatus, c.expected.StackStatus);
    EXPECT_EQ(data->StackId, c.expected.StackId);
    EXPECT_EQ(data->StackColor, c.expected.StackColor);
    EXPECT_EQ(data->VersionStatus, c.expected.VersionStatus);
    EXPECT_EQ(data->VersionStackId, c.expected.VersionStackId);
    EXPECT_EQ(cache_.GetData(c.file), data);
  }
  EXPECT_EQ(cache_.LoadsForTesting(), std::size(cases));
}

// A page read through a cache that has seen none of its files (one
// question for the page, the files in no relation read all 0 without their
// own) holds the records each file read alone gives, in the page's order;
// after a file's links change, the next page reads its new state.
TEST_F(RelationCacheTest, APageOfFilesFirstSeenReadsAsEachFileAlone) {
  const std::vector<UINT> page = {catalogue_.party,    catalogue_.beach, 4242, catalogue_.harbour,
                                  catalogue_.birthday, catalogue_.family, catalogue_.party};
  const auto expectAsAlone = [&](const char* step) {
    SCOPED_TRACE(step);
    CRKWSRelationCache alone(&service_);
    CRKWSRelationCache paged(&service_);
    std::vector<std::shared_ptr<const CRKWSRelationCache::SData>> records;
    paged.GetData(page, records);
    ASSERT_EQ(records.size(), page.size());
    for (size_t i = 0; i < page.size(); ++i) {
      SCOPED_TRACE(page[i]);
      const auto one = alone.GetData(page[i]);
      ASSERT_NE(records[i], nullptr);
      ASSERT_NE(one, nullptr);
      EXPECT_EQ(records[i]->Flags, one->Flags);
      EXPECT_EQ(records[i]->StackStatus, one->StackStatus);
      EXPECT_EQ(records[i]->StackId, one->StackId);
      EXPECT_EQ(records[i]->StackColor, one->StackColor);
      EXPECT_EQ(records[i]->VersionStatus, one->VersionStatus);
      EXPECT_EQ(records[i]->VersionStackId, one->VersionStackId);
      EXPECT_EQ(paged.GetData(page[i]), records[i]);
    }
  };
  expectAsAlone("as set up");
  ASSERT_TRUE(Relations().StackUnstackFiles({catalogue_.birthday}));
  ASSERT_TRUE(Relations().StackStackFiles({catalogue_.party, catalogue_.birthday}, catalogue_.party, nullptr));
  expectAsAlone("party stacked over birthday");
}

TEST_F(RelationCacheTest, TheLinksChangedEventForgetsItsFileOrEveryFile) {
  const auto beach = cache_.GetData(catalogue_.beach);
  const auto party = cache_.GetData(catalogue_.party);
  ASSERT_NE(beach, nullptr);
  ASSERT_EQ(beach->Flags, 1u);
  ASSERT_TRUE(Relations().StackExpand(versionStack_, eRelationVersion, false));

  // Other codes and groups leave the record as it was read.
  for (const VXEvent& other : {Event(CRKEngine5::kEventGroup, CRKRelationManager::eEventStackStateChanged, 0),
                               Event(CRKEngine5::kEventGroup, CRKRelationManager::eEventStackDeleted, catalogue_.beach),
                               Event(520, CRKRelationManager::eEventLinksChanged, 0)})
    cache_.OnEngineEvent(other);
  EXPECT_EQ(cache_.GetData(catalogue_.beach), beach);

  cache_.OnEngineEvent(Event(CRKEngine5::kEventGroup, CRKRelationManager::eEventLinksChanged, catalogue_.beach));
  const auto reread = cache_.GetData(catalogue_.beach);
  ASSERT_NE(reread, nullptr);
  EXPECT_NE(reread, beach);
  EXPECT_EQ(reread->Flags, 0u);  // collapsed now
  EXPECT_EQ(reread->VersionStackId, versionStack_);
  EXPECT_EQ(cache_.GetData(catalogue_.party), party);  // another file's record stays

  cache_.OnEngineEvent(Event(CRKEngine5::kEventGroup, CRKRelationManager::eEventLinksChanged, 0));
  const ULONG loads = cache_.LoadsForTesting();
  EXPECT_NE(cache_.GetData(catalogue_.party), party);
  EXPECT_NE(cache_.GetData(catalogue_.beach), reread);
  EXPECT_EQ(cache_.LoadsForTesting(), loads + 2);
}

}  // namespace
