// VXFileSystemLink and VXWow64FsRedirection: shortcut records saved and
// loaded through the link object, the load warning, moved targets, and the
// redirection scope on a system without redirection.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystemLink.h"
#include "base/VXWow64FsRedirection.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "win32/Shell.h"

namespace {

namespace fs = std::filesystem;

// Reads test.log as UTF-16, so it can be searched with the same kind of literals and paths that
// the tests use. The log must be flushed before, or its last lines may not be in the file yet.
std::u16string LogText(const testsupport::TestFolder& t) {
  return plat::FromUtf8(testsupport::LogTextOf(t.Read("test.log")));
}

TEST(FileSystemLink, ANewRecordSavedWithOnlyAPath) {
  testsupport::TestFolder t;
  t.Write("photo.jpg", "jpeg");
  VXFileSystemLink::SData data;
  // The defaults of a new record. The test sets just the path, so the same values have to come
  // back from the saved file.
  EXPECT_EQ(data.m_nShowCmd, 5);
  EXPECT_EQ(data.m_nHotKey, 0);
  EXPECT_EQ(data.m_pIDL, nullptr);
  data.m_strPath = t.Win(u"photo.jpg").c_str();
  {
    // The link that saves ends before another one loads, so what is checked below can only come
    // from the file.
    VXFileSystemLink link;
    ASSERT_TRUE(link.Create(data));
    ASSERT_TRUE(link.Save(t.Win(u"photo.lnk").c_str()));
  }
  VXFileSystemLink link;
  ASSERT_TRUE(link.Load(t.Win(u"photo.lnk").c_str()));
  EXPECT_EQ(link.Data().m_strPath.view(), t.Win(u"photo.jpg"));
  EXPECT_EQ(link.Data().m_nShowCmd, 5);
  EXPECT_EQ(link.Data().m_nHotKey, 0);
  EXPECT_EQ(link.Data().m_strArguments, u"");
  EXPECT_EQ(link.Data().m_pIDL, nullptr);
}

TEST(FileSystemLink, EveryFieldRoundTripsAndCopiesOwnTheirItemList) {
  testsupport::TestFolder t;
  VXFileSystemLink::SData data;
  data.m_strPath = u"\\\\server\\share\\tools\\edit.exe";
  // Quotes, a blank and a letter outside ASCII show that the argument text is stored unchanged.
  data.m_strArguments = u"-n \"Ä b.txt\"";
  data.m_strDescription = u"Editor";
  // The low byte 0x45 is the key E, and the high byte 0x03 combines Shift (1) and Ctrl (2).
  data.m_nHotKey = 0x0345;  // Shift+Ctrl+E
  data.m_strIconLocation = u"\\\\server\\share\\tools\\edit.ico";
  data.m_nIconIndex = 2;
  data.m_nShowCmd = 3;
  data.m_strWorkingDirectory = u"\\\\server\\share\\work";
  data.m_pIDL = plat::ItemIdListFromPath(u"\\\\server\\share\\tools\\edit.exe");
  VXFileSystemLink::SData copy(data);
  ASSERT_NE(copy.m_pIDL, nullptr);
  // A copy needs an item list of its own: with a shared pointer, the end of one record could leave
  // the other with a list that is gone.
  EXPECT_NE(copy.m_pIDL, data.m_pIDL);
  VXFileSystemLink::SData assigned;
  assigned = copy;
  // An assignment that released the old list before copying would lose it here, and the item list
  // check after the load would fail.
  assigned = assigned;
  {
    VXFileSystemLink link;
    ASSERT_TRUE(link.Create(assigned));
    ASSERT_TRUE(link.Save(t.Win(u"edit.lnk").c_str()));
  }
  VXFileSystemLink link;
  ASSERT_TRUE(link.Load(t.Win(u"edit.lnk").c_str()));
  const VXFileSystemLink::SData& back = link.Data();
  EXPECT_EQ(back.m_strPath, data.m_strPath);
  EXPECT_EQ(back.m_strArguments, data.m_strArguments);
  EXPECT_EQ(back.m_strDescription, data.m_strDescription);
  EXPECT_EQ(back.m_nHotKey, 0x0345);
  EXPECT_EQ(back.m_strIconLocation, data.m_strIconLocation);
  EXPECT_EQ(back.m_nIconIndex, 2);
  EXPECT_EQ(back.m_nShowCmd, 3);
  EXPECT_EQ(back.m_strWorkingDirectory, data.m_strWorkingDirectory);
  ASSERT_NE(back.m_pIDL, nullptr);
  char16_t path[MAX_PATH];
  // The loaded list lies at another address, so it is turned back into a path and compared by
  // content.
  ASSERT_TRUE(SHGetPathFromIDListW(back.m_pIDL, path));
  EXPECT_EQ(std::u16string(path), u"\\\\server\\share\\tools\\edit.exe");
}

TEST(FileSystemLink, ANonShortcutFailsWithTheWarning) {
  testsupport::TestFolder t;
  t.Write("fake.lnk", "not a shortcut at all, just text");
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(t.Win(u"test.log"), 1));
  VXFileSystemLink link(&log);
  // Set beforehand to show that a failed load leaves the record as it was.
  link.Data().m_strPath = u"C:\\kept.txt";
  EXPECT_FALSE(link.Load(t.Win(u"fake.lnk").c_str()));
  EXPECT_FALSE(link.Load(t.Win(u"missing.lnk").c_str()));
  EXPECT_EQ(link.Data().m_strPath, u"C:\\kept.txt");
  // The text is read back from the file, so what the log still holds must be written out first.
  log.Flush();
  const std::u16string text = LogText(t);
  // The log shows the paths as a person reads them.
  EXPECT_NE(text.find(u"Failed to load shell link " + plat::FromUtf8(t.Posix("fake.lnk")) + u" with error 80004005"),
            std::u16string::npos);
  EXPECT_NE(text.find(u"Failed to load shell link " + plat::FromUtf8(t.Posix("missing.lnk")) + u" with error 80070002"),
            std::u16string::npos);
}

TEST(FileSystemLink, LoadAndResolveFindsAMovedTarget) {
  testsupport::TestFolder t;
  fs::create_directories(t.Posix("fav/pics"));
  t.Write("fav/pics/a.jpg", "a");
  VXFileSystemLink::SData data;
  data.m_strPath = t.Win(u"fav\\pics\\a.jpg").c_str();
  {
    VXFileSystemLink link;
    ASSERT_TRUE(link.Create(data));
    ASSERT_TRUE(link.Save(t.Win(u"fav\\a.lnk").c_str()));
  }
  // Link and target move together, so the target is still at pics\a.jpg as seen from the link's
  // folder.
  fs::rename(t.Posix("fav"), t.Posix("moved"));
  VXFileSystemLink plain;
  ASSERT_TRUE(plain.Load(t.Win(u"moved\\a.lnk").c_str()));
  // Load returns the stored path unchanged, even though nothing exists there now.
  EXPECT_EQ(plain.Data().m_strPath.view(), t.Win(u"fav\\pics\\a.jpg"));
  VXFileSystemLink resolved;
  ASSERT_TRUE(resolved.LoadAndResolve(t.Win(u"moved\\a.lnk").c_str(), nullptr, 11));
  // Resolving starts from where the link is now: moved\a.lnk leads to moved\pics\a.jpg.
  EXPECT_EQ(resolved.Data().m_strPath.view(), t.Win(u"moved\\pics\\a.jpg"));
  // The record now holds an existing target, and resolving it once more succeeds.
  EXPECT_TRUE(resolved.Resolve(nullptr, 11));
}

TEST(Wow64FsRedirection, NestedScopesDoNothingWithoutRedirection) {
  VXWow64FsRedirection outer;
  EXPECT_FALSE(outer.IsDisabled());
  {
    VXWow64FsRedirection inner;
    EXPECT_FALSE(inner.IsDisabled());
  }
  // Asked again because the end of the inner scope must not change the state of the outer one.
  EXPECT_FALSE(outer.IsDisabled());
}

}  // namespace
