// Scanning a drive whose medium changes under it, in a mount namespace of
// the test's own: each scan catalogues the folders of the medium that is
// there when it runs, by that medium's serial.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKFolder5.h"
#include "testsupport/DriveTable.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ReadOnlyMount.h"
#include "win32/TextConv.h"

namespace {

class ScanMediaTest : public scantest::ScanFixture {
 protected:
  void SetUp() override {
    // The namespace comes before the engine's first look at a volume, so
    // that all the process hears of mounts is of its own namespace.
    if (testsupport::IsFreshProcess()) own_ = testsupport::OwnMountNamespace();
    scantest::ScanFixture::SetUp();
  }
  // The serial text a folder record keeps, and that of the medium now on E:.
  CString FolderSerial(UINT id) {
    CRKFolder5 record;
    EXPECT_EQ(Engine().GetFolder(id, &record), 10001u) << id;
    return record.MediaSerial();
  }
  static CString MediumSerial() {
    VXFileSystem::SVolumeInfo volume;
    EXPECT_TRUE(VXFileSystem::GetVolumeInfoStatic(u"E:\\", volume));
    CString text;
    text.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
    return text;
  }
  UINT Folder(const char16_t* path) { return Engine().GetFolderOid(path, nullptr, 0); }
  bool own_ = false;
};

TEST_F(ScanMediaTest, AMediumPutInThePlaceOfAnotherIsCataloguedAsItself) {
  if (!testsupport::InFreshProcess()) return;
  if (!own_) GTEST_SKIP() << "mounts cannot be made here";
  const std::string drive = dir_.Posix("drive");
  std::filesystem::create_directories(drive);
  testsupport::ScopedDriveTable table(u"E:=" + plat::FromUtf8(drive));
  ASSERT_TRUE(table.ok());
  // Each medium holds the same folders and files.
  auto fill = [&] {
    std::filesystem::create_directories(drive + "/photos/sub");
    dir_.Write("drive/photos/a.jpg", scantest::JpegBytes());
    dir_.Write("drive/photos/sub/b.jpg", scantest::JpegBytes());
  };
  const std::vector<CString> paths{u"E:\\photos"};

  ASSERT_EQ(::mount("orvida-first", drive.c_str(), "tmpfs", 0, "size=4m"), 0);
  fill();
  const CString first = MediumSerial();
  ASSERT_EQ(Engine().ScanFolders(paths, false, nullptr, nullptr, nullptr, 0), 10001u);
  const UINT photos = Folder(u"E:\\photos\\"), sub = Folder(u"E:\\photos\\sub\\");
  ASSERT_TRUE(photos && sub);
  EXPECT_EQ(FolderSerial(photos), first);
  EXPECT_EQ(FolderSerial(sub), first);
  const UINT files = Engine().GetNumberOfFiles();
  ASSERT_EQ(files, 2u);

  // A second medium over the first: its folders are new ones of its own.
  ASSERT_EQ(::mount("orvida-second", drive.c_str(), "tmpfs", 0, "size=4m"), 0);
  fill();
  const CString second = MediumSerial();
  ASSERT_NE(second, first);
  ASSERT_EQ(Engine().ScanFolders(paths, false, nullptr, nullptr, nullptr, 0), 10001u);
  const UINT photos2 = Folder(u"E:\\photos\\"), sub2 = Folder(u"E:\\photos\\sub\\");
  ASSERT_TRUE(photos2 && sub2);
  EXPECT_NE(photos2, photos);
  EXPECT_NE(sub2, sub);
  EXPECT_EQ(FolderSerial(photos2), second);
  EXPECT_EQ(FolderSerial(sub2), second);
  EXPECT_EQ(Engine().GetNumberOfFiles(), files + 2);
  // The first medium's folders keep theirs.
  EXPECT_EQ(FolderSerial(photos), first);

  // The second one taken away, the first medium's folders are found again
  // and a rescan adds nothing.
  ASSERT_EQ(::umount(drive.c_str()), 0);
  EXPECT_EQ(Folder(u"E:\\photos\\"), photos);
  EXPECT_EQ(Folder(u"E:\\photos\\sub\\"), sub);
  ASSERT_EQ(Engine().ScanFolders(paths, false, nullptr, nullptr, nullptr, 0), 10001u);
  EXPECT_EQ(Engine().GetNumberOfFiles(), files + 2);
  EXPECT_EQ(FolderSerial(photos), first);
  ASSERT_EQ(::umount(drive.c_str()), 0);
}

}  // namespace
