// The catalogue's folders through the engine: the list, a record, a file name in a folder.
#include <gtest/gtest.h>

#include <vector>

#include "dll/engine/tests/catalog/RelationFindTestSupport.h"
#include "engine/RKEngine5.h"
#include "engine/catalog/RKFolder5.h"

namespace {

// Asks the engine for the folders of a small catalogue with ids 1 to 5, where folder 2 lies under
// 1 and holds 3. The tests rely on 10001 as the answer for a folder that exists and 10020 for one
// that doesn't, such as 99.
TEST(RKEngineFolders, ListsRecordsAndNames) {
  relationfindtest::Shoot shoot;
  CRKEngine5& engine = shoot.Engine();
  std::vector<UINT> folders;
  EXPECT_EQ(engine.GetFolders(folders), 10001u);
  EXPECT_EQ(folders, (std::vector<UINT>{1, 2, 3, 4, 5}));
  CRKFolder5 folder;
  ASSERT_EQ(engine.GetFolder(2, &folder), 10001u);
  EXPECT_EQ(folder.ParentFolder(), 1u);
  EXPECT_EQ(folder.Children(), (std::vector<UINT>{3}));
  EXPECT_EQ(folder.URI().WindowsPath(), shoot.FolderPath(2));
  // The record is optional: a null pointer still answers whether the folder exists.
  EXPECT_EQ(engine.GetFolder(3, nullptr), 10001u);
  EXPECT_EQ(engine.GetFolder(99, &folder), 10020u);
  EXPECT_EQ(engine.GetFolderOid(CString(shoot.FolderPath(5).c_str()), nullptr, 0), 5u);
  EXPECT_TRUE(engine.HasFolderFile(2, u"dsc_0001.nef"));
  // The name is found in folder 2 but not in its child 3.
  EXPECT_FALSE(engine.HasFolderFile(3, u"DSC_0001.NEF"));
  EXPECT_FALSE(engine.HasFolderFile(2, u"DSC_0001-2.DNG"));
}

}  // namespace
