// Readers walk the relation definitions on three threads while another
// thread adds and deletes definitions: every list a reader holds stays
// whole and ordered, and a colour looked up in it stays right.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

TEST(RelationManagerThreads, ReadersWalkTheDefinitionsWhileTheyChange) {
  catalogtest::CatalogDatabase file;
  CRKRelationManager manager(&file.CreateFile());
  ASSERT_TRUE(manager.Create());
  // A linked file whose colour comes from a definition that stays while others come and go.
  SRelationDef colored;
  colored.Name = u"Colored";
  colored.Seq = 7;
  colored.Flags = SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor;
  colored.Color = 0x336699;
  colored.ReplaceMasks = {{u"^_*", u"", 0}};
  ASSERT_TRUE(manager.AddDef(colored));
  ASSERT_TRUE(manager.CreateManualRelation(1, 2, colored.Oid));
  std::atomic<bool> done{false};
  std::atomic<int> faults{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const auto defs = manager.Defs();
        for (size_t i = 1; i < defs->size(); ++i) {
          const SRelationDef& a = (*defs)[i - 1];
          const SRelationDef& b = (*defs)[i];
          if (a.Seq > b.Seq || (a.Seq == b.Seq && a.Oid >= b.Oid)) ++faults;
        }
        for (const SRelationDef& d : *defs)
          if (d.Name.IsEmpty() || d.ReplaceMasks.empty()) ++faults;
        std::vector<UINT> ids;
        manager.GetDefsForRules(u"EXIF", ids, false);
        std::shared_ptr<const SRelationDef> def;
        if (!defs->empty() && manager.GetDef(defs->back().Oid, def) && def->Name.IsEmpty()) ++faults;
        UINT color = 0;
        if (!manager.GetDominantColor(2, color) || color != 0x336699) ++faults;
      }
    });
  }
  for (int i = 0; i < 40; ++i) {
    SRelationDef def;
    def.Name = u"Edited";
    def.Seq = i % 3;
    def.Rules = {u"EXIF"};
    def.ReplaceMasks = {{u"^_*", u"", 0}};
    // EXPECT, not ASSERT: the readers must still be told to stop and be joined.
    EXPECT_TRUE(manager.AddDef(def));
    if (i % 2 == 0) {
      EXPECT_TRUE(manager.DeleteDef(def.Oid));
    }
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(manager.Defs()->size(), 26u);
}

}  // namespace
