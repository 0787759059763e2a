// Files and folders of the catalogue found by their paths on their volume.
#include <gtest/gtest.h>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/CatalogTestSupport.h"
#include "engine/core/RKURI.h"

namespace {

TEST(RKEngineFiles, FilesAreFoundByPathWithoutRegardToCase) {
  catalogtest::CatalogDatabase db;
  const testsupport::TestFolder& dir = db.Folder();
  std::filesystem::create_directories(dir.Posix("Photos"));
  VXFileSystem::SVolumeInfo volume;
  ASSERT_TRUE(VXFileSystem::GetVolumeInfoStatic(CString(dir.Win().c_str()), volume));
  CString serial, medium = volume.m_strVolumeName;
  serial.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
  // The medium's name is stored in upper case, while lookups may give it in any case, as the one
  // for "elsewhere" below does.
  medium.MakeUpper();
  {
    CRKEngine5& engine = db.CreateFile();
    testsupport::CatalogTables tables(engine.DB());
    ASSERT_EQ(tables.PutHeader(2, 2, 3), 0);
    testsupport::PutSpecialGroups(tables);
    const std::u16string photos = CRKURI(dir.Win(u"Photos\\"), true).AsString();
    tables.Put(testsupport::CatalogFixtureFolder(1, photos.c_str(), medium.GetString(), serial.GetString(), {1}));
    // Both folders have the same path; only the medium and its serial number tell them apart.
    tables.Put(testsupport::CatalogFixtureFolder(2, photos.c_str(), u"ELSEWHERE", u"1", {2}));
    tables.Put(CRKCatFile5(u"a.jpg", 1, 1));
    tables.Put(CRKCatFile5(u"b.jpg", 2, 2));
  }
  // The rows were put straight into the tables, so the engine is connected anew to load them.
  CRKEngine5& engine = db.Reconnect();
  engine.Catalog().Open();
  const CString photos(dir.Win(u"Photos\\").c_str());
  // A path is looked up on the volume mounted there now. That is why b.jpg, which belongs to
  // folder 2 on the other medium, gives 0 although the catalogue holds it.
  const struct {
    const char* what;
    CString path;
    UINT id;
  } cases[] = {
      {"the file", photos + u"a.jpg", 1},
      {"in another case", CString(dir.Win(u"PHOTOS\\A.JPG").c_str()), 1},
      {"a file only on another medium", photos + u"b.jpg", 0},
      {"a name the folder lacks", photos + u"c.jpg", 0},
      {"a folder not catalogued", CString(dir.Win(u"a.jpg").c_str()), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(engine.GetFile(c.path, 0), c.id) << c.what;
  EXPECT_EQ(engine.GetFolderOid(photos, nullptr, 0), 1u);
  // Naming the medium and serial reaches folder 2, which the path alone cannot: the same path
  // without them gives folder 1.
  EXPECT_EQ(engine.GetFolderOid(photos, u"elsewhere", 1), 2u);
  EXPECT_EQ(engine.GetFile(photos + u"b.jpg", 0), 0u);
}

}  // namespace
