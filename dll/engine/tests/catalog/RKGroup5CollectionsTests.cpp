// Category formulas over collections: ratings, colour labels and collection
// paths, on a real database file with the collections of the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "testsupport/CatalogFixture.h"

namespace {

TEST(RKGroup5Collections, FormulasOverRatingsLabelsAndCollections) {
  collectiontest::CollectionDatabase db(8);
  db.CreateMetabase();
  db.Engine().SetupDefaultLabelDefsForTesting();
  // Tag 100 holds the ratings and tag 200 the labels. Files 1 to 4 get a rating, files 1 and 5 the
  // label Red and file 6 Custom; files 7 and 8 get neither.
  db.Exec(
      u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (1,100,'3'),(2,100,'3'),(3,100,'3.5'),(4,100,'5'),"
      u"(1,200,'Red'),(5,200,'Red'),(6,200,'Custom')");
  CRKCollectionManager& manager = db.Manager();
  ASSERT_TRUE(manager.SetFlag({2, 4, 5}, CRKCollectionManager::eTypeFlagOn, false));
  CRKCatalog& catalog = db.Engine().Catalog();
  CRKGroup5 group = testsupport::CatalogFixtureGroup(catalog.GenerateGroupOID(), u"Formula", 0, 0);
  ASSERT_EQ(catalog.AddGroup(group), 10001u);

  const struct {
    const char16_t* formula;
    int code;
    // Files 5 to 8 have no rating: the collection for no rating finds them, while a rating of -1
    // finds none and leaves file 4 alone in its case.
    std::vector<UINT> files;
  } cases[] = {
      // Computed in bulk: 3.5 counts as 3.
      {u"\"@Rating[3]\"", 10001, {1, 2, 3}},
      {u"\"@Rating[5]\" OR \"@Rating[-1]\"", 10001, {4}},
      {u"\"@Label[Red]\"", 10001, {1, 5}},
      {u"\"@Label[Custom]\"", 10001, {6}},
      {u"\"@Label[Nobody]\"", 10001, {}},
      {u"\"@Collection[Flags|On]\"", 10001, {2, 4, 5}},
      {u"\"@Collection[Flags|On]\" AND \"@Rating[3]\"", 10001, {2}},
      {u"\"@Collection[Flags|On]\" NOT \"@Label[Red]\"", 10001, {2, 4}},
      {u"\"@Collection[Rating|None]\"", 10001, {5, 6, 7, 8}},
      {u"\"@Collection[Flags|Nowhere]\"", 15016, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(catalogtest::Utf8(c.formula));
    CRKGroup5 edited;
    // Each case edits a fresh copy of the same category; the stored one changes when UpdateGroup
    // is called, which must come before its files are asked for.
    ASSERT_EQ(catalog.LookupGroup(group.Oid(), edited), 10001u);
    ASSERT_EQ(edited.SetExpression(catalog, c.formula).Code, c.code);
    // A refused formula gives nothing to render, store or compute.
    if (c.code != 10001) continue;
    EXPECT_EQ(edited.Expression(catalog), CString(c.formula));
    ASSERT_EQ(catalog.UpdateGroup(edited), 10001u);
    CBitVector files;
    ASSERT_EQ(catalog.GetGroupFiles(group.Oid(), files), 10001u);
    std::vector<UINT> ids;
    files.Convert(ids);
    EXPECT_EQ(ids, c.files);
  }
  // The rating and label operands carry their collections' ids.
  CRKGroup5 edited;
  ASSERT_EQ(catalog.LookupGroup(group.Oid(), edited), 10001u);
  ASSERT_EQ(edited.SetExpression(catalog, u"\"@Rating[4]\" OR \"@Label[Red]\"").Code, 10001);
  // In the infix list the operands stand around the operator, so the front is the rating and the
  // back the label. A rating of 4 gives the id 10004, and the label's id can also be found as a
  // reference.
  EXPECT_EQ(edited.InfixExpr().front().Id, 10004u);
  EXPECT_EQ(edited.InfixExpr().back().Id, 11002u);
  EXPECT_TRUE(edited.HasReference(11002, CRKGroup5::eRefCollection));
}

}  // namespace
