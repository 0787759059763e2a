// The id map on its own: the first definition of an id wins, number 0 takes
// the next automatic number (from the base), reverse lookups give the first
// id in ordinal order, UpdateID only changes known ids, copies are whole.
#include <gtest/gtest.h>

#include "resources/VXRMIDMap.h"

namespace {

using EType = VXRMIDMap::SME::EType;

TEST(RMIDMap, FirstDefinitionWinsAndZeroTakesTheNextAutomaticNumber) {
  VXRMIDMap map;
  EXPECT_EQ(map.AddID(u"ID_A", 0, false, nullptr), 1);
  EXPECT_EQ(map.AddID(u"ID_B", 40, true, u"the b"), 40);
  // A written number leaves the counter alone; numbers need not be unique.
  EXPECT_EQ(map.AddID(u"ID_C", 0, false, nullptr), 2);
  EXPECT_EQ(map.AddID(u"ID_D", 40, false, nullptr), 40);
  // A known id keeps its entry and uses up no automatic number.
  EXPECT_EQ(map.AddID(u"ID_B", 7, false, u"other"), 40);
  EXPECT_EQ(map.AddID(u"ID_A", 0, false, nullptr), 1);
  EXPECT_EQ(map.AddID(u"ID_E", 0, false, nullptr), 3);
  EType type = EType::eResourceID;
  EXPECT_EQ(map.MapStrID(u"ID_B", &type), 40);
  EXPECT_EQ(type, EType::eStockID);
  EXPECT_EQ(map.Items().at(u"ID_B").strDesc, CString(u"the b"));
  EXPECT_TRUE(map.Items().at(u"ID_A").strDesc.IsEmpty());
  // Ids are case-sensitive.
  EXPECT_EQ(map.MapStrID(u"id_a", &type), 0);
  EXPECT_EQ(type, EType::eResourceID);
  EXPECT_EQ(map.MapStrID(u"ID_A", nullptr), 1);
}

TEST(RMIDMap, ReverseLookupGivesTheFirstIdInOrdinalOrder) {
  VXRMIDMap map;
  map.AddID(u"b", 5, false, nullptr);
  map.AddID(u"a", 5, false, nullptr);
  map.AddID(u"B", 5, false, nullptr);
  map.AddID(u"c", 6, false, nullptr);
  // "B" (U+0042) sorts before "a" and "b" by code units.
  EXPECT_EQ(map.MapNumID(5), CString(u"B"));
  EXPECT_EQ(map.MapNumID(6), CString(u"c"));
  EXPECT_TRUE(map.MapNumID(7).IsEmpty());
  EXPECT_TRUE(map.MapNumID(0).IsEmpty());
}

TEST(RMIDMap, BaseUpdateClearAndCopies) {
  VXRMIDMap map;
  map.SetBaseID(500);
  EXPECT_EQ(map.AddID(u"X", 0, true, u"desc"), 500);
  EXPECT_EQ(map.AddID(u"Y", 0, false, nullptr), 501);
  EXPECT_TRUE(map.UpdateID(u"X", 9));
  EType type = EType::eStockID;
  EXPECT_EQ(map.MapStrID(u"X", &type), 9);
  EXPECT_EQ(type, EType::eResourceID);
  EXPECT_TRUE(map.Items().at(u"X").strDesc.IsEmpty());
  EXPECT_FALSE(map.UpdateID(u"Z", 3));
  EXPECT_EQ(map.Items().count(u"Z"), 0u);

  VXRMIDMap copy(map);
  VXRMIDMap assigned;
  assigned = map;
  assigned = assigned;
  for (VXRMIDMap* other : {&copy, &assigned}) {
    EXPECT_EQ(other->Items().size(), 2u);
    // The counter is copied too.
    EXPECT_EQ(other->AddID(u"W", 0, false, nullptr), 502);
  }
  map.Clear();
  EXPECT_TRUE(map.Items().empty());
  EXPECT_EQ(map.AddID(u"X", 0, false, nullptr), 1);
  EXPECT_EQ(copy.MapStrID(u"Y", nullptr), 501);
}

}  // namespace
