// The files of a folder through the engine, with and without its sub-folders.
#include <gtest/gtest.h>

#include <vector>

#include "base/BitVector.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "testsupport/CatalogFixture.h"

namespace {

TEST(RKEngineFolderFiles, AFoldersFilesWithOrWithoutItsSubFolders) {
  catalogtest::CatalogDatabase db;
  // Folder 1 holds folders 2 and 3; files 1 to 6 are spread over the three in turn.
  ASSERT_TRUE(testsupport::WriteCatalogFixture(db.CreateFile().DB(), 6, 3));
  CRKEngine5& engine = db.Reconnect();
  engine.Catalog().Open();
  const struct {
    UINT folder;
    bool recursive;
    DWORD result;
    std::vector<UINT> files;
  } cases[] = {
      {1, false, 10001, {1, 4}},
      {1, true, 10001, {1, 2, 3, 4, 5, 6}},
      {3, true, 10001, {3, 6}},
      {99, false, 10020, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << (c.recursive ? " recursive" : ""));
    std::vector<UINT> files{77};
    EXPECT_EQ(engine.GetFolderFiles(c.folder, files, c.recursive), c.result);
    EXPECT_EQ(files, c.files);
    CBitVector bits;
    bits.Set(77, 128);
    EXPECT_EQ(engine.GetFolderFiles(c.folder, bits, c.recursive), c.result);
    std::vector<UINT> fromBits;
    bits.Convert(fromBits);
    EXPECT_EQ(fromBits, c.files);
  }
}

}  // namespace
