// The engine's closing flag set from another thread while detection runs:
// the scan of a master stops, the detection fails, and the stored links stay
// as they were, those of the masters already scanned included.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/VXEvent.h"
#include "dll/engine/tests/support/RelationFindTestSupport.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

int RelationFindThreadsCallback(VXEvent* event, DWORD_PTR user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(std::to_string(event->Minor()) + "(" +
                                                               std::to_string(event->Data1()) + ")");
  return 1;
}

class RelationFindThreads : public ::testing::Test {
 protected:
  RelationFindThreads() {
    buddies = shoot.AddDef(relationfindtest::Shoot::Def(eRelationBuddy, 10, u"\\.nef$", u"^{name}\\.jpg$", 4));
    versions = shoot.AddDef(
        relationfindtest::Shoot::Def(eRelationVersion, 10, u"\\.nef$", u"^_*{name}[+\\-_0-9]*\\.(tif|dng)$", 4));
    // Old links that a detection over the files would replace.
    shoot.Link(1, 7, buddies, eRelationBuddy, 0);
    shoot.Link(5, 6, versions, eRelationVersion, 0);
    shoot.Link(8, 7, versions, eRelationVersion, 0);
  }
  // The flag goes up from a thread of its own when the last definition
  // reaches its second master: its first master is scanned, the rest not.
  void CloseAtSecondMasterOfTheLastDefinition() {
    shoot.Manager().SetMasterScanHookForTesting([this](UINT, const SRelationDef& def) {
      if (def.Oid != versions || ++mastersOfLast != 2) return;
      std::thread closer([this] { shoot.Engine().SetShuttingDownForTesting(true); });
      closer.join();
    });
  }
  relationfindtest::Shoot shoot;
  UINT buddies = 0;
  UINT versions = 0;
  int mastersOfLast = 0;
};

TEST_F(RelationFindThreads, ClosingDuringTheLastDefinitionStoresNothing) {
  CloseAtSecondMasterOfTheLastDefinition();
  const std::vector<std::string> before = shoot.Rows();
  std::vector<std::string> events;
  EXPECT_FALSE(shoot.Manager().UpdateRelations(relationfindtest::Shoot::AllFiles(), true, &RelationFindThreadsCallback,
                                               reinterpret_cast<DWORD_PTR>(&events)));
  EXPECT_EQ(mastersOfLast, 2);
  EXPECT_EQ(shoot.Rows(), before);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "102(0)");
}

TEST_F(RelationFindThreads, ClosingEndsTheDetectionWithFalse) {
  CloseAtSecondMasterOfTheLastDefinition();
  SRelationLinkMap links;
  EXPECT_FALSE(shoot.Manager().FindRelated(relationfindtest::Shoot::AllFiles(), *shoot.Manager().Defs(), links,
                                           eRelationAll, nullptr, 0));
  EXPECT_EQ(mastersOfLast, 2);
  // Once closed, nothing starts.
  shoot.Manager().SetMasterScanHookForTesting(nullptr);
  EXPECT_FALSE(shoot.Manager().UpdateRelations(relationfindtest::Shoot::AllFiles(), true, nullptr, 0));
  shoot.Engine().SetShuttingDownForTesting(false);
  EXPECT_TRUE(shoot.Manager().UpdateRelations(relationfindtest::Shoot::AllFiles(), true, nullptr, 0));
  const std::string b = "/" + std::to_string(buddies) + "/0", v = "/" + std::to_string(versions) + "/0";
  EXPECT_EQ(shoot.Rows(), (std::vector<std::string>{"1>2" + b, "1>3" + v, "1>4" + v, "5>6" + b}));
}

}  // namespace
