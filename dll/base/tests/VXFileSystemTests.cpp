/*
 * Runs VXFileSystem's static and member functions on plain path texts and on real files, and
 * compares results and disk contents with fixed expectations. The disk tests share a fixture that
 * names one temporary folder in two ways: calls get the Windows form, while the checks read the
 * same files through the POSIX form. The fixture also remembers the current folder and puts it
 * back, because several tests change it for the whole process. Tests that look into the trash
 * first redirect it into the temporary folder. After copies and moves the folder is also searched
 * for leftover side files.
 */
#include "base/VXFileSystem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/CCITT32.h"
#include "base/VXMD5.h"
#include "base/VXStringHelper.h"
#include "testsupport/DriveTable.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/VersionBlock.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

std::string U8(const CString& s) { return plat::ToUtf8(s.view()); }

// A real folder with the drive table and the current folder put back.
class FileSystem : public ::testing::Test {
 protected:
  // The current folder is read before the drive table is replaced, and TearDown undoes the two in
  // reverse order, so the saved text is used under the same drives it was read with.
  void SetUp() override {
    saved_ = plat::CurrentFolder();
    drives_.emplace();
    ASSERT_TRUE(drives_->ok());
  }
  void TearDown() override {
    drives_.reset();
    plat::SetCurrentFolder(saved_);
  }
  // W gives the Windows form and P the POSIX form of the same place. Without an argument W is the
  // folder itself with no closing backslash, so callers add one before a name.
  CString W(std::u16string_view rel = {}) const { return CString(folder_.Win(rel)); }
  std::string P(std::string_view rel = {}) const { return folder_.Posix(rel); }
  // Files whose names mark a side copy of ours.
  std::vector<std::string> SideFiles() const {
    std::vector<std::string> out;
    // The walk is recursive, so it also covers subfolders and the private trash, which lies inside
    // the test folder.
    for (const auto& e : fs::recursive_directory_iterator(folder_.Posix()))
      if (e.path().filename().string().starts_with("RKT")) out.push_back(e.path().string());
    return out;
  }
  // Points the desktop's trash into the test folder. GIO reads its location
  // once per process: tests that use it run in a fresh process.
  void PrivateTrash() {
    fs::create_directories(P("home/.local/share"));
    // Both settings are held in members and not in locals, since they must last beyond this
    // function until the test object goes.
    home_.emplace("HOME", P("home").c_str());
    data_.emplace("XDG_DATA_HOME", P("home/.local/share").c_str());
  }
  // The desktop trash keeps the contents under Trash/files, here under the file's old name. The
  // text returned is what the replaced file held.
  std::string Trashed(const std::string& name) const { return folder_.Read("home/.local/share/Trash/files/" + name); }

  testsupport::TestFolder folder_;
  std::optional<testsupport::ScopedDriveTable> drives_;
  std::u16string saved_;
  // Declared after folder_ and so destroyed before it: the environment stops pointing into the
  // folder before the folder itself goes.
  std::optional<testsupport::ScopedEnv> home_, data_;
};

// ---- Path texts ----

TEST(FileSystemPaths, FileSplitLocalUncAndRelative) {
  // The last case is a bare name and takes its drive and folder from here: photo.jpg becomes C:
  // and a single backslash.
  ASSERT_TRUE(plat::SetCurrentFolder(u"C:\\"));
  // Local and UNC paths split by different rules. Local paths are normalised first (slashes
  // turned, a\..\b folded to b, trailing spaces dropped) and the extension starts at the last dot:
  // a.b.jpg gives a.b and .jpg. In a UNC path the drive is server and share, the folder has no
  // backslashes around it, and the extension starts at the first dot: a.b.jpg gives a and .b.jpg.
  struct Case {
    const char16_t *path, *drive, *dir, *name, *ext;
  } cases[] = {
      {u"C:\\Photos\\2020\\a.b.jpg", u"C:", u"\\Photos\\2020\\", u"a.b", u".jpg"},
      {u"C:\\Photos\\img  ", u"C:", u"\\Photos\\", u"img", u""},
      {u"C:\\Photos\\2020\\", u"C:", u"\\Photos\\2020\\", u"", u""},
      {u"C:\\my.folder\\file", u"C:", u"\\my.folder\\", u"file", u""},
      {u"C:/Photos/x.jpg", u"C:", u"\\Photos\\", u"x", u".jpg"},
      {u"C:\\a\\..\\b\\c.tif", u"C:", u"\\b\\", u"c", u".tif"},
      {u"\\\\server\\share\\dir\\a.b.jpg", u"\\\\server\\share\\", u"dir", u"a", u".b.jpg"},
      {u"\\\\server\\share\\d1\\d2\\a.jpg", u"\\\\server\\share\\", u"d1\\d2", u"a", u".jpg"},
      {u"\\\\server\\share\\a.jpg", u"\\\\server\\share\\", u"", u"a", u".jpg"},
      {u"\\\\server\\share", u"\\\\server\\share", u"", u"", u""},
      {u"\\\\server\\share\\", u"\\\\server\\share\\", u"", u"", u""},
      {u"photo.jpg", u"C:", u"\\", u"photo", u".jpg"},
  };
  for (const Case& c : cases) {
    CString drive, dir, name, ext;
    VXFileSystem::FileSplit(c.path, &drive, &dir, &name, &ext);
    EXPECT_EQ(drive, c.drive) << U8(c.path);
    EXPECT_EQ(dir, c.dir) << U8(c.path);
    EXPECT_EQ(name, c.name) << U8(c.path);
    EXPECT_EQ(ext, c.ext) << U8(c.path);
  }
  VXFileSystem::FileSplit(u"C:\\x.jpg", nullptr, nullptr, nullptr, nullptr);  // every output may be skipped
  // Parts longer than the run time's splitter takes are split all the same.
  CString longName(u'n', 300);
  CString name;
  VXFileSystem::FileSplit(CString(u"C:\\") + longName + u".jpg", nullptr, nullptr, &name, nullptr);
  EXPECT_EQ(name, longName);
  // A text with a NUL is no path to normalise: it is split up to the NUL.
  const CString withNul(std::u16string_view(u"C:\\a\\b.jpg\0\\c.tif", 17));
  // Ten characters, the NUL and six more make 17. This proves that the string kept its tail, so
  // the short result below comes from the split and not from building the text.
  ASSERT_EQ(withNul.GetLength(), 17);
  CString dir, ext;
  VXFileSystem::FileSplit(withNul, nullptr, &dir, &name, &ext);
  EXPECT_EQ(dir, u"\\a\\");
  EXPECT_EQ(name, u"b");
  EXPECT_EQ(ext, u".jpg");
}

TEST(FileSystemPaths, FolderFormNamesAndExtensions) {
  ASSERT_TRUE(plat::SetCurrentFolder(u"C:\\"));
  // The UNC folder form ends in one backslash whether or not there is a folder below the share,
  // although the split's own folder part, such as d, carries none.
  EXPECT_EQ(VXFileSystem::GetPathFromFileName(u"\\\\server\\share\\a.jpg"), u"\\\\server\\share\\");
  EXPECT_EQ(VXFileSystem::GetPathFromFileName(u"\\\\server\\share\\d\\a.jpg"), u"\\\\server\\share\\d\\");
  EXPECT_EQ(VXFileSystem::GetPathFromFileName(u"C:\\Photos\\a.jpg"), u"C:\\Photos\\");
  EXPECT_EQ(VXFileSystem::GetPathFromFileName(u"a.jpg"), u"C:\\");  // the current folder
  EXPECT_EQ(VXFileSystem::GetNameExtFromFileName(u"\\\\server\\share\\a.jpg"), u"a.jpg");
  EXPECT_EQ(VXFileSystem::GetNameFromFileName(u"C:\\x\\IMG_1.CR2"), u"IMG_1");
  // A bare name gives the name its full path's split gives, ends that the
  // full path or the trim drops and names that are no bare names included.
  struct Bare {
    const char16_t *path, *name;
  } bares[] = {{u"IMG_1.CR2", u"IMG_1"}, {u"a.tar.gz", u"a.tar"},   {u" lead.jpg", u" lead"}, {u"noext", u"noext"},
               {u".hidden", u""},         {u"trail.jpg ", u"trail"}, {u"dot.jpg.", u"dot"},    {u"x.", u"x"},
               {u"..", u""},              {u"sub\\in.jpg", u"in"},  {u"a/b.jpg", u"b"},       {u"D:c.jpg", u"c"},
               {u"caf\u00e9.jpg", u"caf\u00e9"}, {u"tab.jpg\t", u"tab"}, {u"", u""}};
  // Each text is checked twice, first the split against the table and then the direct function
  // against the split, so the two cannot drift apart. For instance, dot.jpg. loses its last dot in
  // the full path and then .jpg as the extension, which leaves dot; .hidden is all extension and
  // leaves nothing.
  for (const Bare& b : bares) {
    CString split;
    VXFileSystem::FileSplit(b.path, nullptr, nullptr, &split, nullptr);
    EXPECT_EQ(split, b.name) << U8(b.path);
    EXPECT_EQ(VXFileSystem::GetNameFromFileName(b.path), split) << U8(b.path);
  }

  // The extension functions take the text as it stands: x. gives a lone dot here, while the name
  // split above drops that dot. A dot in a folder name does not count, so C:\my.folder\file has no
  // extension.
  struct Ext {
    const char16_t *path, *ext;
  } exts[] = {{u"C:\\my.folder\\file", u""}, {u"a.tar.gz", u".gz"}, {u"", u""}, {u"noext", u""}, {u"x.", u"."}};
  for (const Ext& e : exts) {
    EXPECT_EQ(VXFileSystem::GetExtFromFileName(e.path), e.ext) << U8(e.path);
    EXPECT_EQ(VXFileSystem::GetExtViewFromFileName(e.path), std::u16string_view(e.ext)) << U8(e.path);
  }

  // One closing backslash makes no difference, but a drive root and a bare server have no folder
  // name and give an empty text.
  struct Folder {
    const char16_t *path, *name;
  } folders[] = {{u"C:\\Photos\\2020\\", u"2020"}, {u"C:\\Photos\\2020", u"2020"}, {u"C:\\", u""},
                 {u"\\\\server", u""}, {u"C:\\Photos", u"Photos"}};
  for (const Folder& f : folders) EXPECT_EQ(VXFileSystem::GetFolderName(f.path), f.name) << U8(f.path);

  // An empty text gets its backslash too and so turns into a root path; a caller that may hold an
  // empty folder has to check before the call.
  CString s;
  VXFileSystem::AppendBackslash(s);
  EXPECT_EQ(s, u"\\");
  s = u"C:\\";
  VXFileSystem::AppendBackslash(s);
  EXPECT_EQ(s, u"C:\\");
  s = u"C:\\a";
  VXFileSystem::AppendBackslash(s);
  EXPECT_EQ(s, u"C:\\a\\");
  VXFileSystem::RemoveBackslash(s);
  EXPECT_EQ(s, u"C:\\a");
  s = u"C:\\my.folder\\file";
  VXFileSystem::RemoveExtension(s);
  EXPECT_EQ(s, u"C:\\my");
  s = u"C:\\x\\a.jpg";
  // An extension already there is replaced: a.jpg becomes a.xmp and not a.jpg.xmp.
  VXFileSystem::AppendExtension(s, u".xmp");
  EXPECT_EQ(s, u"C:\\x\\a.xmp");
  // Buddy names split at the first dot, so IMG_1.CR2.xmp leads back to IMG_1. Without a dot both
  // parts are empty, the name included.
  EXPECT_EQ(VXFileSystem::GetBuddyName(u"IMG_1.CR2.xmp"), u"IMG_1");
  EXPECT_EQ(VXFileSystem::GetBuddyExt(u"IMG_1.CR2.xmp"), u".CR2.xmp");
  EXPECT_EQ(VXFileSystem::GetBuddyName(u"README"), u"");
  EXPECT_EQ(VXFileSystem::GetBuddyExt(u"README"), u"");
  EXPECT_TRUE(VXFileSystem::IsUNCPath(u"\\\\a\\b"));
  // The two backslashes must be the very first characters; a leading space is not skipped.
  EXPECT_FALSE(VXFileSystem::IsUNCPath(u" \\\\a\\b"));
}

// The base is compared without regard to case and must end where a folder name ends: C:\PhotosOld
// starts with the text C:\Photos but lies outside it. A path equal to its base is inside with an
// empty rest, and doubled backslashes after the base are skipped.
TEST(FileSystemPaths, RelativePathsRespectFolderBoundaries) {
  struct Case {
    const char16_t *base, *path;
    bool inside;
    const char16_t* rest;
  } cases[] = {
      {u"C:\\Photos", u"c:\\photos\\2020\\a.jpg", true, u"2020\\a.jpg"},
      {u"C:\\Photos\\", u"C:\\Photos\\2020\\a.jpg", true, u"2020\\a.jpg"},
      {u"C:\\Photos", u"C:\\Photos", true, u""},
      {u"C:\\Photos", u"C:\\Photos\\\\a.jpg", true, u"a.jpg"},
      {u"C:\\Photos", u"C:\\PhotosOld\\a.jpg", false, u""},
      {u"C:\\Photos", u"C:\\Photo", false, u""},
      {u"D:\\Photos", u"C:\\Photos\\a.jpg", false, u""},
      {u"\\\\srv\\share", u"\\\\SRV\\Share\\x.jpg", true, u"x.jpg"},
  };
  for (const Case& c : cases) {
    // The old text shows that a path outside the base empties out and does not leave it as it was.
    CString out = u"stale";
    EXPECT_EQ(VXFileSystem::GetRelativePathName(c.base, c.path, out), c.inside) << U8(c.base) << " " << U8(c.path);
    EXPECT_EQ(out, c.rest) << U8(c.path);
  }
}

TEST(FileSystemPaths, TokenizeGivesTheFolderChain) {
  std::vector<CString> cumulative, names;
  // digits starts with a mark because Tokenize adds to it, whereas the two lists are replaced on
  // each call. Only the first run of digits in the name is taken: IMG_0042a7 gives 0042, without
  // the 7.
  CString folder, noDrive, name, ext, digits = u"#";
  VXFileSystem::Tokenize(u"C:\\Photos\\2020\\IMG_0042a7.jpg", cumulative, names, &folder, &noDrive, &name, &ext,
                         &digits);
  EXPECT_EQ(cumulative, (std::vector<CString>{u"C:", u"C:\\Photos", u"C:\\Photos\\2020"}));
  EXPECT_EQ(names, (std::vector<CString>{u"C:", u"Photos", u"2020"}));
  EXPECT_EQ(folder, u"C:\\Photos\\2020");
  // noDrive has a backslash at both ends, unlike folder, which ends in the last folder's name.
  EXPECT_EQ(noDrive, u"\\Photos\\2020\\");
  EXPECT_EQ(name, u"IMG_0042a7");
  EXPECT_EQ(ext, u".jpg");
  EXPECT_EQ(digits, u"#0042");  // appended

  // In a UNC path the server with its two backslashes takes the drive's place as the first link of
  // the chain. noDrive loses just the first of those backslashes.
  VXFileSystem::Tokenize(u"\\\\server\\share\\dir\\a.jpg", cumulative, names, &folder, &noDrive, nullptr, nullptr,
                         nullptr);
  EXPECT_EQ(cumulative, (std::vector<CString>{u"\\\\server", u"\\\\server\\share", u"\\\\server\\share\\dir"}));
  EXPECT_EQ(names, (std::vector<CString>{u"\\\\server", u"share", u"dir"}));
  EXPECT_EQ(folder, u"\\\\server\\share\\dir");
  EXPECT_EQ(noDrive, u"\\server\\share\\dir\\");

  // Without a dot the whole path is a folder chain.
  digits.Empty();
  VXFileSystem::Tokenize(u"C:\\Photos\\2020\\", cumulative, names, &folder, &noDrive, &name, &ext, &digits);
  EXPECT_EQ(cumulative.back(), u"C:\\Photos\\2020");
  EXPECT_EQ(folder, u"C:\\Photos\\2020");
  EXPECT_EQ(noDrive, u"\\Photos\\2020\\");
  EXPECT_EQ(name, u"");
  // Digits are looked for in the file name alone; the folder 2020 adds none.
  EXPECT_EQ(digits, u"");
  VXFileSystem::Tokenize(u"C:\\", cumulative, names, &folder, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(names, (std::vector<CString>{u"C:"}));
  // The root keeps its backslash in folder although the chain holds plain C:, because C: alone
  // means the current folder of that drive.
  EXPECT_EQ(folder, u"C:\\");
}

TEST(FileSystemPaths, FileNameKeysForTextTemplates) {
  // The old entry must be gone afterwards, since the map is compared as a whole: the call clears
  // the map before it fills it. With true the keys carry braces, with false they do not. The
  // numbers count outwards from the file, so {d0} is 2020, {d1} is Photos and {d2} is C:.
  std::map<CString, CString> keys = {{u"old", u"x"}};
  VXStringHelper::TokenizeFileName(u"C:\\Photos\\2020\\IMG_0042.jpg", keys, true);
  const std::map<CString, CString> expected = {
      {u"{p0}", u"C:\\Photos\\2020"}, {u"{p1}", u"C:\\Photos"}, {u"{p2}", u"C:"}, {u"{d0}", u"2020"},
      {u"{d1}", u"Photos"},          {u"{d2}", u"C:"},          {u"{n}", u"IMG_0042"}, {u"{e}", u".jpg"},
      {u"{f}", u"IMG_0042.jpg"},     {u"{nd}", u"0042"},        {u"{pr}", u"\\Photos\\2020\\"},
  };
  EXPECT_EQ(keys, expected);
  VXStringHelper::TokenizeFileName(u"\\\\nas\\pics\\a.jpg", keys, false);
  EXPECT_EQ(keys[u"p0"], u"\\\\nas\\pics");
  EXPECT_EQ(keys[u"d0"], u"pics");
  EXPECT_EQ(keys[u"d1"], u"\\\\nas");
  EXPECT_EQ(keys[u"pr"], u"\\nas\\pics\\");
  EXPECT_EQ(keys[u"nd"], u"");
  EXPECT_EQ(keys.count(u"{f}"), 0u);
}

TEST_F(FileSystem, FullPathAgainstABaseNeverMovesTheCurrentFolder) {
  fs::create_directories(P("base"));
  // The current folder is the parent of base, so the results tell the cases apart: a base that
  // exists gives base\a.jpg, while a missing base falls back to the current folder and gives a.jpg
  // there.
  ASSERT_TRUE(plat::SetCurrentFolder(W().str()));
  const std::u16string before = plat::CurrentFolder();
  const std::u16string base = W(u"base").str();
  EXPECT_EQ(VXFileSystem::FullPath(u"x\\..\\a.jpg", base.c_str()), W(u"base\\a.jpg"));
  EXPECT_EQ(VXFileSystem::FullPath(u"a.jpg", W(u"missing").str().c_str()), W(u"a.jpg"));
  EXPECT_EQ(VXFileSystem::FullPath(u"a.jpg"), W(u"a.jpg"));
  EXPECT_EQ(plat::CurrentFolder(), before);
  EXPECT_TRUE(VXFileSystem::DirectoryExistsStatic(base.c_str()));
  EXPECT_TRUE(VXFileSystem::DirectoryExistsStatic(u"base"));
  // Checked again after the folder tests above, because testing a folder by changing into it would
  // show here.
  EXPECT_EQ(plat::CurrentFolder(), before);
  folder_.Write("file.jpg", "x");
  EXPECT_FALSE(VXFileSystem::DirectoryExistsStatic(W(u"file.jpg")));
  EXPECT_FALSE(VXFileSystem::FileExistsStatic(W(u"base")));
  // The file was written as file.jpg; names are matched without regard to case even though the
  // disk keeps cases apart.
  EXPECT_TRUE(VXFileSystem::FileExistsStatic(W(u"FILE.JPG")));
  EXPECT_FALSE(VXFileSystem::DirectoryExistsStatic(u""));
}

// ---- Files and folders ----

TEST_F(FileSystem, CreateDirectoryMakesTheChain) {
  EXPECT_TRUE(VXFileSystem::CreateDirectoryW(W(u"a\\b\\c\\")));
  EXPECT_TRUE(fs::is_directory(P("a/b/c")));
  EXPECT_TRUE(VXFileSystem::CreateDirectoryW(W(u"A\\B")));  // exists under another case
  folder_.Write("a/file", "x");
  // A file stands in the middle of the chain, so no folder can be made below it and the call
  // reports failure.
  EXPECT_FALSE(VXFileSystem::CreateDirectoryW(W(u"a\\file\\sub")));
}

TEST_F(FileSystem, DeletingAFileNeverTakesAFolder) {
  fs::create_directories(P("album"));
  folder_.Write("album/a.jpg", "a");
  // Tried with and without the closing backslash, as neither form may turn a file delete into a
  // folder delete. The contents are checked afterwards as well, since a false result alone would
  // not show that nothing was removed.
  EXPECT_FALSE(VXFileSystem::DeleteFileW(W(u"album"), false));
  EXPECT_FALSE(VXFileSystem::DeleteFileW(W(u"album\\"), false));
  EXPECT_TRUE(fs::exists(P("album/a.jpg")));
  EXPECT_TRUE(VXFileSystem::DeleteFileW(W(u"album\\a.jpg"), false));
  EXPECT_FALSE(fs::exists(P("album/a.jpg")));
  EXPECT_TRUE(VXFileSystem::DeleteFolder(W(u"album\\"), false));
  EXPECT_FALSE(fs::exists(P("album")));
  // A path the shell buffer cannot hold is refused, not cut into another name.
  CString longPath = W() + u"\\" + CString(u'x', 1100);
  EXPECT_FALSE(VXFileSystem::DeleteFileW(longPath, false));
}

TEST_F(FileSystem, CopyOverAnExistingTargetSendsItToTheRecycleBin) {
  // Has to come before PrivateTrash: in a process where GIO has already read its trash location,
  // the new environment would have no effect.
  if (!testsupport::InFreshProcess()) return;
  PrivateTrash();
  folder_.Write("new.jpg", "new");
  folder_.Write("old.jpg", "old");
  // With false as the third argument an existing target is replaced, and its old bytes must turn
  // up in the trash. With true, as further down, an existing target makes the call fail and a free
  // name is copied to as usual.
  ASSERT_TRUE(VXFileSystem::CopyFileW(W(u"new.jpg"), W(u"old.jpg"), false, false));
  EXPECT_EQ(folder_.Read("old.jpg"), "new");
  EXPECT_EQ(Trashed("old.jpg"), "old");
  EXPECT_TRUE(SideFiles().empty());
  EXPECT_FALSE(VXFileSystem::CopyFileW(W(u"new.jpg"), W(u"old.jpg"), true, false));
  EXPECT_TRUE(VXFileSystem::CopyFileW(W(u"new.jpg"), W(u"fresh.jpg"), true, false));
  EXPECT_EQ(folder_.Read("fresh.jpg"), "new");
}

TEST_F(FileSystem, FailedCopiesAndMovesLeaveBothFilesAsTheyWere) {
  if (!testsupport::InFreshProcess()) return;
  PrivateTrash();
  folder_.Write("target.jpg", "keep");
  // The source is missing but the target exists, so the target may not be moved aside for good
  // before the new contents are there.
  EXPECT_FALSE(VXFileSystem::CopyFileW(W(u"missing.jpg"), W(u"target.jpg"), false, true));
  EXPECT_FALSE(VXFileSystem::MoveFileW(W(u"missing.jpg"), W(u"target.jpg"), false));
  EXPECT_EQ(folder_.Read("target.jpg"), "keep");
  // Onto a folder: neither the folder nor the source is touched.
  fs::create_directories(P("folder"));
  folder_.Write("folder/inside", "i");
  folder_.Write("src.jpg", "s");
  EXPECT_FALSE(VXFileSystem::CopyFileW(W(u"src.jpg"), W(u"folder"), false, false));
  EXPECT_FALSE(VXFileSystem::MoveFileW(W(u"src.jpg"), W(u"folder"), false));
  EXPECT_EQ(folder_.Read("folder/inside"), "i");
  EXPECT_EQ(folder_.Read("src.jpg"), "s");
  // Onto itself.
  EXPECT_FALSE(VXFileSystem::CopyFileW(W(u"src.jpg"), W(u"SRC.JPG"), false, false));
  // SRC.JPG finds src.jpg, so source and target are the same file, and replacing the target would
  // destroy the source.
  EXPECT_EQ(folder_.Read("src.jpg"), "s");
  EXPECT_TRUE(SideFiles().empty());
  // The trash may not have been created at all, so a missing folder passes as well as an empty
  // one. An entry would mean that a failed call had thrown a target away.
  EXPECT_FALSE(fs::exists(P("home/.local/share/Trash/files")) && !fs::is_empty(P("home/.local/share/Trash/files")));
}

TEST_F(FileSystem, ACopyThatRunsOutOfRoomKeepsTheOldTarget) {
  // A full disk, as a file-size limit in a child process.
  folder_.Write("big.jpg", std::string(1 << 20, 'b'));
  folder_.Write("target.jpg", "keep");
  // The limit cannot be raised again by an ordinary process, so it is set in a child and the test
  // process keeps its own.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB against a file of 1 MiB, so writing fails after a sixteenth of the data. With SIGXFSZ
    // ignored, the write returns an error instead of ending the child.
    struct rlimit limit = {64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code is turned round: 0 means the copy was refused, as it should be. The child
    // leaves through _exit, so it runs no destructors and does not clear away the folder the
    // parent still checks.
    bool ok = VXFileSystem::CopyFileW(W(u"big.jpg"), W(u"target.jpg"), false, false);
    ::_exit(ok ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Tells an ordinary exit from death by a signal, for which the exit code would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy reported success";
  EXPECT_EQ(folder_.Read("target.jpg"), "keep");
  EXPECT_TRUE(SideFiles().empty());
}

TEST_F(FileSystem, MoveOverAnExistingTarget) {
  if (!testsupport::InFreshProcess()) return;
  PrivateTrash();
  folder_.Write("a.jpg", "a");
  folder_.Write("b.jpg", "b");
  // The refused move must also leave the source in place, because the next move needs it.
  EXPECT_FALSE(VXFileSystem::MoveFileW(W(u"a.jpg"), W(u"b.jpg"), true));
  ASSERT_TRUE(VXFileSystem::MoveFileW(W(u"a.jpg"), W(u"b.jpg"), false));
  EXPECT_FALSE(fs::exists(P("a.jpg")));
  EXPECT_EQ(folder_.Read("b.jpg"), "a");
  EXPECT_EQ(Trashed("b.jpg"), "b");
  EXPECT_TRUE(SideFiles().empty());
}

TEST_F(FileSystem, RenameReplacesAtomicallyButNeverByCaseAlone) {
  folder_.Write("a.jpg", "a");
  // A.JPG finds a.jpg itself, so the target seems to exist; it is still a plain rename and must
  // leave one file with the new spelling.
  ASSERT_TRUE(VXFileSystem::RenameFile(W(u"a.jpg"), W(u"A.JPG"), false));  // case only
  EXPECT_EQ(folder_.Read("A.JPG"), "a");
  EXPECT_FALSE(fs::exists(P("a.jpg")));
  folder_.Write("b.jpg", "b");
  EXPECT_FALSE(VXFileSystem::RenameFile(W(u"b.jpg"), W(u"A.JPG"), true));
  ASSERT_TRUE(VXFileSystem::RenameFile(W(u"b.jpg"), W(u"A.JPG"), false));
  EXPECT_EQ(folder_.Read("A.JPG"), "b");
  // Two files that differ only in case: neither replaces the other.
  folder_.Write("c.jpg", "lower");
  folder_.Write("C.JPG", "upper");
  // Here both spellings exist as separate files, unlike in the first rename above. The call is
  // refused although replacing is allowed, and both contents must survive.
  EXPECT_FALSE(VXFileSystem::RenameFile(W(u"c.jpg"), W(u"C.JPG"), false));
  EXPECT_EQ(folder_.Read("c.jpg"), "lower");
  EXPECT_EQ(folder_.Read("C.JPG"), "upper");

  fs::create_directories(P("Album"));
  // Refusing existing targets does not stop a change of case, because the folder found under the
  // new name is the source itself.
  ASSERT_TRUE(VXFileSystem::RenameFolder(W(u"Album\\"), W(u"ALBUM"), true));
  EXPECT_TRUE(fs::is_directory(P("ALBUM")));
  ASSERT_TRUE(VXFileSystem::RenameFolder(W(u"ALBUM"), W(u"Moved"), false));
  EXPECT_TRUE(fs::is_directory(P("Moved")));
}

TEST_F(FileSystem, RenameToAnotherFileSystemNeverLosesTheTarget) {
  // The source lies in a folder that keeps its entries: the renamed file
  // arrives whole on the other file system, and the source stays as well.
  const auto base = testsupport::OtherFileSystem(folder_.Posix());
  if (!base) GTEST_SKIP() << "no second file system";
  testsupport::TestFolder other(*base);
  fs::create_directories(P("locked"));
  struct Case {
    std::string name;
    bool targetExists;
    bool failIfExists;
  } const cases[] = {
      {"replaced.jpg", true, false},
      {"fresh.jpg", false, false},
      {"fresh-only.jpg", false, true},
  };
  for (const Case& c : cases) {
    folder_.Write("locked/" + c.name, "new");
    if (c.targetExists) other.Write(c.name, "old");
  }
  // The probe and the sources are written before the mode changes, since nothing can be created in
  // the folder afterwards.
  folder_.Write("locked/probe", "");
  ASSERT_EQ(::chmod(P("locked").c_str(), 0555), 0);
  testsupport::ScopedPermissionChecks checks;
  // If the probe could be deleted, the mode would have no effect and the cases below would not
  // test a source that cannot be removed.
  ASSERT_NE(::unlink(P("locked/probe").c_str()), 0) << "the folder's mode does not keep its entries";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = plat::FromUtf8(c.name);
    // A rename cannot cross file systems, so the contents are copied and the source removed
    // afterwards. That last step fails here, yet the call reports success because the target is
    // complete.
    EXPECT_TRUE(VXFileSystem::RenameFile(W(u"locked\\" + name), CString(other.Win(name)), c.failIfExists));
    EXPECT_EQ(other.Read(c.name), "new");
    EXPECT_EQ(folder_.Read("locked/" + c.name), "new");
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(other.Posix())) names.push_back(e.path().filename().string());
  // Directory order is not fixed, so the names are sorted; fresh-only.jpg comes before fresh.jpg
  // because the hyphen sorts before the dot. The exact list also shows that no side file or old
  // target was left behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fresh-only.jpg", "fresh.jpg", "replaced.jpg"}));
}

TEST_F(FileSystem, UniqueNamesNeverProposeThePathItself) {
  CString out;
  // photo.jpg does not exist yet and would be free, but the proposal starts at photo-1.jpg all the
  // same.
  ASSERT_TRUE(VXFileSystem::GetUniqueFileName(W(u"photo.jpg"), out));
  EXPECT_EQ(out, W(u"photo-1.jpg"));
  folder_.Write("photo-1.jpg", "");
  fs::create_directories(P("photo-2.jpg"));  // a folder does not count as taken
  ASSERT_TRUE(VXFileSystem::GetUniqueFileName(W(u"photo.jpg"), out));
  EXPECT_EQ(out, W(u"photo-2.jpg"));
  fs::remove(P("photo-2.jpg"));
  // Together with photo-1.jpg this takes every number from 1 to 1999. The function then gives up
  // plain counting and puts another part before the number, so the name has two hyphens and starts
  // again at -1.
  for (int n = 2; n <= 1999; ++n) folder_.Write("photo-" + std::to_string(n) + ".jpg", "");
  ASSERT_TRUE(VXFileSystem::GetUniqueFileName(W(u"photo.jpg"), out));
  std::string name = U8(VXFileSystem::GetNameExtFromFileName(out));
  EXPECT_TRUE(name.starts_with("photo-") && name.ends_with("-1.jpg") && std::count(name.begin(), name.end(), '-') == 2)
      << name;
}

TEST_F(FileSystem, TemporaryNames) {
  CString temp = VXFileSystem::GetTempPathW();
  ASSERT_FALSE(temp.IsEmpty());
  EXPECT_EQ(temp[temp.GetLength() - 1], u'\\');
  CString name = VXFileSystem::GetTempFileNameW();
  ASSERT_FALSE(name.IsEmpty());
  // The call creates the file as well as the name, so whoever asks for a name has to delete the
  // file.
  EXPECT_TRUE(VXFileSystem::FileExistsStatic(name));
  EXPECT_TRUE(VXFileSystem::GetNameExtFromFileName(name).Left(3) == u"RKT");
  EXPECT_TRUE(VXFileSystem::DeleteFileW(name, false));
  // This form takes the folder and the prefix from the caller. It reports a missing folder as a
  // failure and does not create it.
  CString out;
  EXPECT_TRUE(VXFileSystem::GetTempFileNameW(W(), u"ABC", out));
  EXPECT_EQ(VXFileSystem::GetPathFromFileName(out), W() + u"\\");
  EXPECT_FALSE(VXFileSystem::GetTempFileNameW(W(u"missing"), u"ABC", out));
}

// ---- Attributes, sizes and times ----

TEST_F(FileSystem, AttributesLocksAndSizes) {
  VXFileSystem system;
  folder_.Write("f.jpg", "12345");
  folder_.Write(".hidden", "");
  // A leading dot is what makes the file hidden.
  EXPECT_TRUE(system.IsHidden(W(u".hidden")));
  EXPECT_FALSE(system.IsHidden(W(u"f.jpg")));
  EXPECT_FALSE(system.IsSystem(W(u"f.jpg")));
  EXPECT_FALSE(VXFileSystem::IsReadOnly(W(u"f.jpg")));
  EXPECT_TRUE(system.SetReadOnly(W(u"f.jpg"), true));
  EXPECT_TRUE(VXFileSystem::IsReadOnly(W(u"f.jpg")));
  EXPECT_TRUE(system.SetReadOnly(W(u"f.jpg"), false));
  EXPECT_FALSE(VXFileSystem::IsReadOnly(W(u"f.jpg")));
  EXPECT_FALSE(system.SetReadOnly(W(u"none"), true));

  EXPECT_FALSE(system.IsLocked(W(u"f.jpg")));
  // A file that is not there counts as locked, so true does not prove that the file exists.
  EXPECT_TRUE(system.IsLocked(W(u"none")));
  // Share mode 0 lets nobody else open the file until the handle is closed, so IsLocked must now
  // answer true.
  HANDLE h = ::CreateFileW(W(u"f.jpg"), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(system.IsLocked(W(u"f.jpg")));
  ULONGLONG size = 0;
  EXPECT_TRUE(VXFileSystem::GetFileSize(W(u"f.jpg"), size));  // from the folder entry, while in use
  EXPECT_EQ(size, 5u);
  ::CloseHandle(h);
  EXPECT_FALSE(VXFileSystem::GetFileSize(W(u"none"), size));
  // Starts as true so that the false below is known to come from the call. When the file is
  // missing, size is set to zero.
  bool compressed = true;
  EXPECT_TRUE(VXFileSystem::IsFileCompressed(W(u"f.jpg"), compressed, size));
  EXPECT_FALSE(compressed);
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(VXFileSystem::IsFileCompressed(W(u"none"), compressed, size));
  EXPECT_EQ(size, 0u);
}

TEST_F(FileSystem, TimesOfFilesAndFolders) {
  folder_.Write("ro.jpg", "x");
  ::chmod(P("ro.jpg").c_str(), 0444);
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(VXFileSystem::GetFileTime(W(u"ro.jpg"), c, a, w));
  FILETIME older = w;
  // One step of the high half is 2^32 units of 100 ns, about 429.5 seconds, so 100 steps go back
  // about 11.9 hours. That is far enough for a time written by mistake as now to differ.
  older.dwHighDateTime -= 100;  // some days earlier
  // With false as the last argument a read-only file is refused; with true the call lifts the
  // mark, sets the times and puts the mark back.
  EXPECT_FALSE(VXFileSystem::SetFileTime(W(u"ro.jpg"), c, a, older, false));
  ASSERT_TRUE(VXFileSystem::SetFileTime(W(u"ro.jpg"), c, a, older, true));
  FILETIME c2, a2, w2;
  ASSERT_TRUE(VXFileSystem::GetFileTime(W(u"ro.jpg"), c2, a2, w2));
  EXPECT_EQ(::CompareFileTime(&w2, &older), 0);
  EXPECT_TRUE(VXFileSystem::IsReadOnly(W(u"ro.jpg")));  // read-only again
  EXPECT_FALSE(VXFileSystem::GetFileTime(W(u"none"), c, a, w));

  fs::create_directories(P("dir"));
  // The folder is accepted with its closing backslash.
  EXPECT_TRUE(VXFileSystem::GetFolderTime(W(u"dir\\"), c, a, w));
  EXPECT_FALSE(VXFileSystem::GetFolderTime(W(u"nodir"), c, a, w));

  // Copies may keep the source's times.
  folder_.Write("src.jpg", "s");
  ASSERT_TRUE(VXFileSystem::SetFileTime(W(u"src.jpg"), c, a, older, false));
  // The last argument asks for the source's times. Without it the copy would carry the time of
  // copying, hours later than older.
  ASSERT_TRUE(VXFileSystem::CopyFileW(W(u"src.jpg"), W(u"copy.jpg"), true, true));
  ASSERT_TRUE(VXFileSystem::GetFileTime(W(u"copy.jpg"), c2, a2, w2));
  EXPECT_EQ(::CompareFileTime(&w2, &older), 0);

  COleDateTime d1(2020, 1, 2, 3, 4, 5), d2(2021, 1, 1, 0, 0, 0), bad;
  bad.SetStatus(COleDateTime::invalid);
  // The result is -1, 0 or 1. An invalid time sorts before a valid one and equals another invalid
  // one, so the order stays consistent when some times are unknown.
  EXPECT_EQ(VXFileSystem::CompareFileTime(d1, d2), -1);
  EXPECT_EQ(VXFileSystem::CompareFileTime(d2, d1), 1);
  EXPECT_EQ(VXFileSystem::CompareFileTime(d1, d1), 0);
  EXPECT_EQ(VXFileSystem::CompareFileTime(bad, d1), -1);
  EXPECT_EQ(VXFileSystem::CompareFileTime(bad, bad), 0);
}

TEST_F(FileSystem, ChecksumsAndDigestsOfWholeFiles) {
  folder_.Write("empty", "");
  folder_.Write("abc", "abc");
  // 614400 bytes. The values i * 7 alone would repeat every 256 bytes; i / 1000 shifts the pattern
  // as it goes on, so that a block read twice, left out or put in the wrong place is likely to
  // change the result.
  std::string big(600 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 1000);
  folder_.Write("big", big);
  // Starts at 1 so that the zero expected for an empty file is known to be written by the call.
  DWORD crc = 1;
  EXPECT_TRUE(VXFileSystem::GetFileCRC(W(u"empty"), crc));
  EXPECT_EQ(crc, 0u);
  CString digest = u"stale";
  EXPECT_TRUE(VXFileSystem::GetFileMD5(W(u"abc"), digest));
  // MD5 comes in lower-case hex and SHA-1 in upper case, so a comparison with digests from
  // elsewhere has to allow for case.
  EXPECT_EQ(digest, u"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(VXFileSystem::GetFileSHA1(W(u"abc"), digest));
  EXPECT_EQ(digest, u"A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_TRUE(VXFileSystem::GetFileMD5(W(u"big"), digest));
  // The digest of the file must equal that of the same bytes in memory, however the file is read.
  EXPECT_EQ(digest, VXMD5::GetMD5(reinterpret_cast<const BYTE*>(big.data()), static_cast<UINT>(big.size())));
  DWORD crcBig = 0;
  EXPECT_TRUE(VXFileSystem::GetFileCRC(W(u"big"), crcBig));
  EXPECT_EQ(crcBig, CCCITT32::CalcBlockCRC(big.data(), 0, static_cast<DWORD>(big.size())));
  // A failed digest leaves the caller's text untouched, so the return value has to be checked
  // before the text is used.
  digest = u"stale";
  EXPECT_FALSE(VXFileSystem::GetFileMD5(W(u"none"), digest));
  EXPECT_EQ(digest, u"stale");
  EXPECT_FALSE(VXFileSystem::GetFileSHA1(W(u"none"), digest));
  EXPECT_FALSE(VXFileSystem::GetFileCRC(W(u"none"), crc));
  EXPECT_EQ(crc, 0u);
}

}  // namespace
