// After an import of a version, its master's categories reach it and a
// master waiting for write-back makes it wait too, as options 71 and 72 say.
#include <gtest/gtest.h>

#include <vector>

#include "base/VXProperty.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "dll/engine/tests/metabase/MetabaseImportTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "testsupport/CatalogFixture.h"

namespace {

// The fixture group, the header call and InTrip all use this one id.
constexpr UINT kImportPropagateTrip = 10;

// Files 1 to 4; 1 is the master of 2 under a definition giving every
// category; 1 lies in the category "Trip".
class ImportPropagateDatabase {
 public:
  // The rows of the catalogue are written before it is opened, and the link row goes in before the
  // relations are opened. The checks are EXPECT because the ASSERT macros return from the
  // function, which a constructor does not allow.
  ImportPropagateDatabase() {
    CRKEngine5& engine = db_.CreateFile();
    EXPECT_TRUE(testsupport::WriteCatalogFixture(engine.DB(), 4, 1));
    {
      testsupport::CatalogTables tables(engine.DB());
      CRKGroup5 trip = testsupport::CatalogFixtureGroup(kImportPropagateTrip, u"Trip", 0, 0);
      // Only file 1 is put in, so file 2 can reach the category through nothing but its link to
      // the master.
      trip.Files().Set(1, 64);
      EXPECT_EQ(tables.Put(trip), 0);
      EXPECT_EQ(tables.PutHeader(1, 4, kImportPropagateTrip), 0);
    }
    engine.Catalog().Open();
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    EXPECT_TRUE(store.Create(&engine.DB(), u"en", u"en"));
    EXPECT_TRUE(engine.Settings()->Attach(&engine.DB(), u"dbset"));
    importtest::DefineTags(store, engine.DB());
    CRKRelationManager& relations = engine.RelationManager();
    EXPECT_TRUE(relations.Create());
    // Empties the table after Create, so that the definition added below is the only one that
    // applies.
    EXPECT_EQ(engine.DB().Execute(u"DELETE FROM rel_def"), 0);
    SRelationDef def;
    def.Name = u"Versions";
    def.Type = eRelationVersion;
    def.Attributes = CRKRelationManager::ePropagateCategories;
    def.Categories = {{CRKGroup5::kRootId, CRKRelationManager::eCategoryInclude}};
    EXPECT_TRUE(relations.AddDef(def));
    CString link;
    // The row refers to the definition by def.Oid, so it can be built only after AddDef.
    link.Format(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (1,2,%u,20,0)", def.Oid);
    EXPECT_EQ(engine.DB().Execute(link.GetString()), 0);
    relations.Open();
  }
  CRKEngine5& Engine() { return db_.Engine(); }
  bool Pending(UINT file) {
    CRKCatFile5 record;
    EXPECT_EQ(Engine().Catalog().LookupFile(file, record), 10001u);
    return record.GetPendingMetadata();
  }
  // Compares the whole group list, so one group more beside "Trip" gives false as well.
  bool InTrip(UINT file) {
    std::vector<UINT> groups;
    EXPECT_EQ(Engine().GetFileGroups(file, groups, false, false), 10001u);
    return groups == std::vector<UINT>{kImportPropagateTrip};
  }
  // The report holds just a maker, nothing about categories or write-back, so a change of either
  // on the version stems from its master.
  bool Import(UINT file) {
    std::vector<VXETWrapper::STagData> report = {
        importtest::Reported(u"Exif::Main", u"271", u"Make", u"IFD0:Make", {{u"Canon", u""}})};
    return Engine().Metabase().ImportFileValues(file, report, 0);
  }

 private:
  catalogtest::CatalogDatabase db_;
};

// Both options must be on. With 71 at 1 and 72 at 0, a pending master passes on neither its
// category nor its mark; with both at 1 and a master that is not pending, the category arrives
// alone.
TEST(MetabaseImportPropagate, AVersionTakesItsMastersCategoriesAndPendingMark) {
  struct Case {
    int chains, masters;
    bool masterPending;
    bool given, pending;
  } cases[] = {
      {1, 1, true, true, true},
      {1, 1, false, true, false},
      {1, 0, true, false, false},
      {0, 1, true, false, false},
  };
  for (const Case& c : cases) {
    // An import changes the version, so each case starts from a new database.
    ImportPropagateDatabase db;
    db.Engine().VXPGetProperty(71)->SetInt(c.chains);
    db.Engine().VXPGetProperty(72)->SetInt(c.masters);
    if (c.masterPending) db.Engine().SetFilePending(1, true);
    ASSERT_TRUE(db.Import(2)) << c.chains << c.masters << c.masterPending;
    EXPECT_EQ(db.InTrip(2), c.given) << c.chains << c.masters << c.masterPending;
    EXPECT_EQ(db.Pending(2), c.pending) << c.chains << c.masters << c.masterPending;
    // The metabase must give the same answer as the mark in the catalogue record.
    EXPECT_EQ(db.Engine().Metabase().NeedsWriteBackFile(2, u"en"), c.pending);
  }
  // An import-only run leaves the version alone.
  ImportPropagateDatabase db;
  db.Engine().SetFilePending(1, true);
  std::vector<VXETWrapper::STagData> report = {
      importtest::Reported(u"Exif::Main", u"271", u"Make", u"IFD0:Make", {{u"Canon", u""}})};
  // The last argument is 1 here where Import passes 0.
  ASSERT_TRUE(db.Engine().Metabase().ImportFileValues(2, report, 1));
  EXPECT_FALSE(db.InTrip(2));
  EXPECT_FALSE(db.Pending(2));
}

}  // namespace
