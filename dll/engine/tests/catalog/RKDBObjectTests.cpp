/*
 * Checks that an object's id starts at zero, follows copying and assignment, and that writing the
 * copy's id leaves the source's unchanged.
 */
#include "engine/catalog/RKDBObject.h"

#include <gtest/gtest.h>

#include <vector>

TEST(RKDBObject, IdIsCopiedAssignedAndWritable) {
  EXPECT_EQ(CRKDBObject().Oid(), 0u);
  std::vector<CRKDBObject> array(3);
  for (const CRKDBObject& o : array) EXPECT_EQ(o.Oid(), 0u);
  CRKDBObject a(42);
  const CRKDBObject b(a);
  EXPECT_EQ(b.Oid(), 42u);
  CRKDBObject c(7);
  c = a;
  EXPECT_EQ(c.Oid(), 42u);
  c.Oid() = 0xFFFFFFFF;
  EXPECT_EQ(c.Oid(), 0xFFFFFFFFu);
  EXPECT_EQ(a.Oid(), 42u);
}
