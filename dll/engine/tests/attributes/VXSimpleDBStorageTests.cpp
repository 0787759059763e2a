// The attribute database on a real file: the tables its Create makes and
// their cascades, Open making missing tables and loading the sets and
// attributes as stored, a failed load, and Close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {

using engineobjecttest::ColumnTexts;

// Writes rows with a connection of its own that enforces no foreign keys,
// as an older program might have.
void SimpleDBStorageWrite(const std::u16string& path, const char16_t* sql) {
  CRKSQLite other;
  ASSERT_EQ(other.Open(path.c_str(), 1, false, true, false, 5), 0);
  ASSERT_EQ(other.Execute(sql), 0) << plat::ToUtf8(sql);
  other.Close();
}

// "set: attribute/position/type/default ..." per loaded set, in map order.
std::vector<std::string> SimpleDBStorageLoaded(const VXSimpleDB& db) {
  std::vector<std::string> sets;
  for (const auto& [name, domain] : db.Domains()) {
    std::string text = plat::ToUtf8(name.GetString()) + "(" + std::to_string(domain.oid) + "," +
                       std::to_string(domain.Class) + "," + plat::ToUtf8(domain.desc.GetString()) + "," +
                       std::to_string(domain.flags) + "):";
    for (const VXSimpleDB::AttributePtr& a : domain.attributes)
      text += " " + plat::ToUtf8(a->name.GetString()) + "/" + std::to_string(a->sort_order) + "/" +
              std::to_string(static_cast<int>(a->dtype)) + "/" + std::to_string(a->flags) + "/" +
              plat::ToUtf8(a->default_val.GetString());
    sets.push_back(text);
  }
  return sets;
}

TEST(VXSimpleDBStorage, CreateMakesTheTablesAnewWithTheirIndexesAndCascades) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  VXSimpleDB& simple = engine.SimpleDB();
  ASSERT_TRUE(simple.Create());
  EXPECT_EQ(simple.Error(), VXSimpleDB::ErrorNone);
  CRKSQLite& db = engine.DB();
  EXPECT_EQ(ColumnTexts(db, u"SELECT name FROM sqlite_master WHERE name LIKE 'vxsdb%' ORDER BY name"),
            (std::vector<std::string>{"vxsdb_attribute", "vxsdb_attribute_doidname", "vxsdb_data", "vxsdb_data_ai",
                                      "vxsdb_data_oai", "vxsdb_data_obj_oid", "vxsdb_domain", "vxsdb_domain_name"}));
  ASSERT_EQ(db.Execute(u"INSERT INTO vxsdb_domain VALUES (1, 10, 'Books', NULL, 0);"
                       u"INSERT INTO vxsdb_attribute (oid, domain_oid, name, dtype) VALUES (5, 1, 'Title', 10);"
                       u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid, val) VALUES (7, 5, 0, 'Emma');"),
            0);
  // Names are unique per database and per set; one value per object, attribute and instance.
  EXPECT_NE(db.Execute(u"INSERT INTO vxsdb_domain (class, name) VALUES (10, 'Books')", true), 0);
  EXPECT_NE(db.Execute(u"INSERT INTO vxsdb_attribute (domain_oid, name) VALUES (1, 'Title')", true), 0);
  EXPECT_NE(db.Execute(u"INSERT INTO vxsdb_data (obj_oid, attribute_oid, inst_oid) VALUES (7, 5, 0)", true), 0);
  // A set takes its attributes and their values with it.
  ASSERT_EQ(db.Execute(u"DELETE FROM vxsdb_domain WHERE oid = 1"), 0);
  EXPECT_EQ(ColumnTexts(db, u"SELECT count(*) FROM vxsdb_attribute"), std::vector<std::string>{"0"});
  EXPECT_EQ(ColumnTexts(db, u"SELECT count(*) FROM vxsdb_data"), std::vector<std::string>{"0"});

  // Creating again starts from empty tables.
  ASSERT_EQ(db.Execute(u"INSERT INTO vxsdb_domain VALUES (1, 10, 'Books', NULL, 0)"), 0);
  ASSERT_TRUE(simple.Open());
  ASSERT_EQ(simple.Domains().size(), 1u);
  ASSERT_TRUE(simple.Create());
  EXPECT_TRUE(simple.Domains().empty());
  EXPECT_EQ(ColumnTexts(db, u"SELECT count(*) FROM vxsdb_domain"), std::vector<std::string>{"0"});

  // Something else where a table goes: the script fails.
  ASSERT_EQ(db.Execute(u"DROP TABLE vxsdb_domain; CREATE VIEW vxsdb_domain AS SELECT 1 AS oid"), 0);
  EXPECT_FALSE(simple.Create());
  EXPECT_EQ(simple.Error(), VXSimpleDB::ErrorCreate);
}

TEST(VXSimpleDBStorage, OpenLoadsTheSetsAndAttributesAsStored) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  VXSimpleDB& simple = engine.SimpleDB();
  // A database without the tables gets them, and no sets.
  ASSERT_FALSE(engine.DB().TableExists(u"vxsdb_domain"));
  ASSERT_TRUE(simple.Open());
  EXPECT_TRUE(engine.DB().TableExists(u"vxsdb_data"));
  EXPECT_TRUE(simple.Domains().empty());

  SimpleDBStorageWrite(
      fixture.Path(),
      u"INSERT INTO vxsdb_domain VALUES (2, 10, 'Movies', 'on disc', 4), (1, 0, 'Authors', NULL, 0);"
      // Stored orders with gaps and ties count afresh from 0 per set; ties go by name.
      u"INSERT INTO vxsdb_attribute (oid, domain_oid, name, flags, sort_order, dtype, default_val) VALUES "
      u"(10, 2, 'Year', 1, 7, 300, '1999'), (11, 2, 'Cast', 0, 3, 10, 'ignored'), (12, 2, 'Rated', 1, 7, 100, ''),"
      u"(13, 1, 'Name', 1, 0, 10, NULL), (14, 9, 'Lost', 0, 0, 10, NULL);");
  ASSERT_TRUE(simple.Open());
  EXPECT_EQ(simple.Error(), VXSimpleDB::ErrorNone);
  // A default without its flag is dropped; the flag without a default is cleared.
  EXPECT_EQ(SimpleDBStorageLoaded(simple),
            (std::vector<std::string>{"Authors(1,0,,0): Name/0/10/0/",
                                      "Movies(2,10,on disc,4): Cast/0/10/0/ Rated/1/100/0/ Year/2/300/1/1999"}));
  const VXSimpleDB::DomainSnapshot loaded = simple.Domains();
  const VXSimpleDB::SDomain& movies = loaded.at(CString(u"Movies"));
  const VXSimpleDB::AttributePtr year = movies.GetAttribute(10);
  ASSERT_TRUE(year);
  EXPECT_EQ(year->domain_oid, 2u);

  // Closing forgets the sets; a caller's attribute stays valid.
  EXPECT_TRUE(simple.Close());
  EXPECT_TRUE(simple.Domains().empty());
  EXPECT_EQ(year->name, CString(u"Year"));

  // A table that cannot be read: the load fails and nothing is loaded.
  SimpleDBStorageWrite(fixture.Path(), u"DROP TABLE vxsdb_attribute");
  EXPECT_FALSE(simple.Open());
  EXPECT_EQ(simple.Error(), VXSimpleDB::ErrorDatabase);
  EXPECT_TRUE(simple.Domains().empty());
}

}  // namespace
