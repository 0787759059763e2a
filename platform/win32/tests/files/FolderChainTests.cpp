// OpenFolderChainNoLinks: each kind of component and its Win32 answer, the
// folders a creating call made (found in another case first), nothing made
// through a link, and files made and renamed by Win32 calls through the
// held path landing in the held folder after a link took a component's place;
// a file made open there, written through its handle and shared with no one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/FolderChain.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// The rows run in order on one folder tree, so a row sees what earlier rows made. Each row is
// asked twice: first with its own create flag and a chain to fill, then with create off and no
// chain. Both must give the same result, so a success has to rest on folders that are really on
// disk, and a refusal may not depend on the create flag.
TEST(FolderChain, EachKindOfComponentGivesItsWin32Answer) {
  testsupport::TestFolder dir;
  fs::create_directories(dir.Posix("root/Photos/2016"));
  fs::create_directories(dir.Posix("outside"));
  // The link leads to a folder beside root, so anything made through it would show up in
  // "outside", which has to be empty at the end.
  fs::create_symlink(dir.Posix("outside"), dir.Posix("root/Photos/link"));
  dir.Write("root/Photos/file", "x");
  const std::u16string root = dir.Win(u"root");
  struct Case {
    const char* what;
    std::u16string folder;
    // Only components of this part may be made. The folder before it has to exist: the row "a
    // missing folder" sets create and still expects ERROR_PATH_NOT_FOUND.
    std::u16string below;
    bool create;
    DWORD result;
    // Full paths with a trailing backslash, parents before children, in the spelling that was
    // asked for. For PHOTOS\2016\new only the last component is missing, so there is one entry,
    // and it keeps "PHOTOS" although the folder on disk is "Photos".
    std::vector<std::u16string> created;
  };
  const Case cases[] = {
      {"existing folders", root, u"Photos\\2016", false, ERROR_SUCCESS, {}},
      {"another case finds the existing folders", root, u"PHOTOS\\2016\\new", true, ERROR_SUCCESS,
       {root + u"\\PHOTOS\\2016\\new\\"}},
      {"nothing below the folder", root + u"\\", u"", false, ERROR_SUCCESS, {}},
      {"a missing component without create", root, u"Photos\\none", false, ERROR_PATH_NOT_FOUND, {}},
      {"a missing folder", dir.Win(u"none"), u"a", true, ERROR_PATH_NOT_FOUND, {}},
      {"missing components are made", root, u"Photos\\a\\b", true, ERROR_SUCCESS,
       {root + u"\\Photos\\a\\", root + u"\\Photos\\a\\b\\"}},
      {"a link", root, u"Photos\\link\\x", true, ERROR_STOPPED_ON_SYMLINK, {}},
      {"a file in the way", root, u"Photos\\file\\x", true, ERROR_DIRECTORY, {}},
      {"a parent step", root, u"Photos\\..\\Photos", false, ERROR_INVALID_NAME, {}},
      {"a current-folder step", root, u"Photos\\.", false, ERROR_INVALID_NAME, {}},
      {"an empty component", root, u"Photos\\\\2016", false, ERROR_INVALID_NAME, {}},
      {"a forbidden character", root, u"Photos\\a?b", true, ERROR_INVALID_NAME, {}},
      {"a forward slash", root, u"Photos/2016", false, ERROR_INVALID_NAME, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::FolderChain chain;
    EXPECT_EQ(plat::OpenFolderChainNoLinks(c.folder, c.below, c.create, &chain), c.result);
    // A chain is open exactly when the call succeeded, and for the failing rows the list of
    // created folders stays empty.
    EXPECT_EQ(chain.IsOpen(), c.result == ERROR_SUCCESS);
    EXPECT_EQ(chain.Created(), c.created);
    // Checking alone afterwards: what was made is there now.
    EXPECT_EQ(plat::OpenFolderChainNoLinks(c.folder, c.below, false, nullptr), c.result);
  }
  EXPECT_TRUE(fs::is_empty(dir.Posix("outside")));
  // The folder asked for below "PHOTOS" has to land in the existing "Photos". A second folder
  // spelled "PHOTOS" beside it would mean the look-up had missed the other case.
  EXPECT_TRUE(fs::is_directory(dir.Posix("root/Photos/2016/new")));
  EXPECT_FALSE(fs::exists(dir.Posix("root/PHOTOS")));
}

// The chain has to stay with the folder it opened, not with that folder's name. After the swap
// root/a leads to "outside", which has no "b", so resolving a\b by name again would fail instead
// of reaching the folder.
TEST(FolderChain, FilesThroughTheHeldPathLandInTheHeldFolderAfterALinkTookItsPlace) {
  testsupport::TestFolder dir;
  fs::create_directories(dir.Posix("root"));
  fs::create_directories(dir.Posix("outside"));
  plat::FolderChain chain;
  ASSERT_EQ(plat::OpenFolderChainNoLinks(dir.Win(u"root"), u"a\\b", true, &chain), ERROR_SUCCESS);
  // From here on the folder opened as a\b is found at root/moved/b, which is where the results are
  // checked.
  fs::rename(dir.Posix("root/a"), dir.Posix("root/moved"));
  fs::create_symlink(dir.Posix("outside"), dir.Posix("root/a"));
  // The held path takes a file name directly, with no separator added between them.
  const std::u16string temp = chain.HeldPath() + u"f.tmp";
  const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file was opened with share mode 0, and Win32 does not move a file that is open without
  // FILE_SHARE_DELETE, so the handle is closed before the rename.
  CloseHandle(file);
  EXPECT_TRUE(MoveFileExW(temp.c_str(), (chain.HeldPath() + u"f").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(fs::exists(dir.Posix("root/moved/b/f")));
  EXPECT_TRUE(fs::is_empty(dir.Posix("outside")));
  fs::create_symlink(dir.Posix("outside"), dir.Posix("root/moved/b/l"));
  // The answer is about the entry itself: true for the link, false both for a regular file and for
  // a name that is not there.
  EXPECT_TRUE(chain.HoldsLink(u"l"));
  EXPECT_FALSE(chain.HoldsLink(u"f"));
  EXPECT_FALSE(chain.HoldsLink(u"none"));
  // Unlike a Win32 look-up, this one minds the case: "f" is held but "F" is not. A link counts by
  // its own name.
  EXPECT_TRUE(chain.HoldsExactName(u"f"));
  EXPECT_TRUE(chain.HoldsExactName(u"l"));
  EXPECT_FALSE(chain.HoldsExactName(u"F"));
}

}  // namespace

namespace {

// The rows build on each other: the first makes "new", the second collides with it, the refused
// rename has to leave it in place, and the last one moves it to "free". Changing their order
// changes the expected results.
TEST(FolderChain, NewFilesAndRenamesInTheHeldFolderNeverTakeANameInUse) {
  testsupport::TestFolder dir;
  plat::FolderChain chain;
  ASSERT_EQ(plat::OpenFolderChainNoLinks(dir.Win(), u"held", true, &chain), ERROR_SUCCESS);
  dir.Write("held/taken", "kept");
  // "outside" is never made in this test, so the link dangles. A creation that followed the link
  // would make it, which the last check would notice.
  fs::create_symlink(dir.Posix("outside"), dir.Posix("held/dangling"));
  struct Case {
    const char* what;
    // Held as a function so that the call runs in the loop, in row order, and not while the table
    // is being built.
    std::function<DWORD()> call;
    DWORD result;
  };
  // A taken name gives a different code for each operation: ERROR_FILE_EXISTS when creating,
  // ERROR_ALREADY_EXISTS when renaming.
  const Case cases[] = {
      {"a new file", [&] { return chain.CreateNewFile(u"new"); }, ERROR_SUCCESS},
      {"the same name again", [&] { return chain.CreateNewFile(u"new"); }, ERROR_FILE_EXISTS},
      {"a dangling link's name", [&] { return chain.CreateNewFile(u"dangling"); }, ERROR_FILE_EXISTS},
      {"a rename onto a taken name", [&] { return chain.RenameToFreeName(u"new", u"taken"); }, ERROR_ALREADY_EXISTS},
      {"a rename onto a free name", [&] { return chain.RenameToFreeName(u"new", u"free"); }, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.result);
  }
  EXPECT_EQ(dir.Read("held/taken"), "kept");
  EXPECT_TRUE(fs::exists(dir.Posix("held/free")));
  EXPECT_FALSE(fs::exists(dir.Posix("held/new")));
  EXPECT_FALSE(fs::exists(dir.Posix("outside")));
}

// The file made open is written through its handle and shared with no one
// while it stays open; a taken name or a link's name opens nothing.
TEST(FolderChain, AFileMadeOpenInTheHeldFolderIsWrittenThroughItsHandleAndSharedWithNoOne) {
  testsupport::TestFolder dir;
  plat::FolderChain chain;
  ASSERT_EQ(plat::OpenFolderChainNoLinks(dir.Win(), u"held", true, &chain), ERROR_SUCCESS);
  fs::create_symlink(dir.Posix("outside"), dir.Posix("held/dangling"));
  EXPECT_EQ(chain.CreateNewFileOpen(u"dangling"), INVALID_HANDLE_VALUE);
  // The last error is read right after the failed call, before another call can replace it.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  const HANDLE file = chain.CreateNewFileOpen(u"new");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(chain.CreateNewFileOpen(u"new"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  DWORD written = 0;
  // Five bytes are the letters alone, without the string's terminating zero, so the file reads
  // back as exactly "bytes".
  EXPECT_TRUE(::WriteFile(file, "bytes", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  const std::u16string path = dir.Win(u"held\\new");
  // Neither a request that shares nothing nor one that shares everything may get in: what refuses
  // both is the share mode of the handle already open.
  for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)}) {
    const HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "share mode " << share;
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "share mode " << share;
    // Reached only if the expectation above failed. Closing the handle keeps it from disturbing
    // the next round.
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  }
  EXPECT_TRUE(::CloseHandle(file));
  EXPECT_EQ(dir.Read("held/new"), "bytes");
  EXPECT_FALSE(fs::exists(dir.Posix("outside")));
}

}  // namespace
