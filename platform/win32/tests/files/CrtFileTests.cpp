/*
 * Drives the wide-character C run-time file and path functions against real files in a temporary
 * folder. Tests set up entries through POSIX calls and std::filesystem, then reach them through
 * Windows-style paths, often spelled in another case, to check that both views meet on one file.
 * Results are compared with expected return values, errno and, for _wfopen, the Win32 last error
 * as well. Tables of cases carry most of the checks; since errno and the last error keep old
 * values, the loops reset them before a call whose error is read. The path-splitting tests work on
 * strings alone and need no folder.
 */
#include "win32/CrtFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/PathTestSupport.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

namespace {

using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;
namespace fs = std::filesystem;

class CrtFile : public pathtest::TempFolderTest {
 protected:
  // Uses stat, so a link would report its target. The mask drops the file type bits, which lets
  // the result be compared with a plain octal mode such as 0466.
  mode_t Mode(const std::string& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
};

// ---- C run-time file functions ----

TEST_F(CrtFile, AccessAsTheRunTimeAnswers) {
  WriteText(P("rw.txt"), "x");
  WriteText(P("ro.txt"), "x");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  fs::create_directories(P("dir"));
  // In a mode, 2 asks for writing, 4 for reading, 6 for both and 0 only for existence; 1 and 8 are
  // refused with EINVAL even though the file is there. The err column matters only in rows whose
  // result is -1.
  struct Case {
    std::u16string path;
    int mode;
    int result, err;
  } const cases[] = {
      {W(u"RW.TXT"), 0, 0, 0},
      {W(u"rw.txt"), 2, 0, 0},
      {W(u"rw.txt"), 4, 0, 0},
      {W(u"rw.txt"), 6, 0, 0},
      {W(u"ro.txt"), 0, 0, 0},
      {W(u"ro.txt"), 4, 0, 0},
      // Read-only for everyone, root included.
      {W(u"ro.txt"), 2, -1, EACCES},
      {W(u"ro.txt"), 6, -1, EACCES},
      {W(u"dir"), 2, 0, 0},
      {W(u"missing.txt"), 0, -1, ENOENT},
      {uR"(Q:\x.txt)", 0, -1, ENOENT},
      {W(u"rw.txt"), 1, -1, EINVAL},
      {W(u"rw.txt"), 8, -1, EINVAL},
  };
  for (const Case& c : cases) {
    // A stale errno from the row before could otherwise pass for this row's answer.
    errno = 0;
    EXPECT_EQ(_waccess(c.path.c_str(), c.mode), c.result) << U8(c.path) << " mode " << c.mode;
    // A successful call need not touch errno, so it is compared only for failing rows.
    if (c.result) {
      EXPECT_EQ(errno, c.err) << U8(c.path) << " mode " << c.mode;
    }
  }
}

TEST_F(CrtFile, ChmodTogglesOnlyTheOwnersWriteBit) {
  WriteText(P("f.txt"), "x");
  // An exact starting mode, independent of the umask, makes the arithmetic below fixed: 0666
  // without the owner's 0200 is 0466, and adding it back gives 0666.
  ASSERT_EQ(::chmod(P("f.txt").c_str(), 0666), 0);
  EXPECT_EQ(_wchmod(W(u"f.txt").c_str(), _S_IREAD), 0);
  EXPECT_EQ(Mode(P("f.txt")), 0466u);
  // Group and others can still write at mode 0466, yet the file counts as read-only: the owner's
  // bit decides, and _waccess agrees on the next line.
  EXPECT_TRUE(GetFileAttributesW(W(u"f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(_waccess(W(u"f.txt").c_str(), 2), -1);
  EXPECT_EQ(_wchmod(W(u"F.TXT").c_str(), _S_IREAD | _S_IWRITE), 0);
  EXPECT_EQ(Mode(P("f.txt")), 0666u);
  EXPECT_EQ(_waccess(W(u"f.txt").c_str(), 2), 0);

  fs::create_directories(P("dir"));
  // The mode a new folder gets depends on the umask, so it is recorded here and not assumed.
  mode_t dirMode = Mode(P("dir"));
  // On a folder the call succeeds but leaves the permission bits as they were.
  EXPECT_EQ(_wchmod(W(u"dir").c_str(), _S_IREAD), 0);
  EXPECT_EQ(Mode(P("dir")), dirMode);

  errno = 0;
  EXPECT_EQ(_wchmod(W(u"missing").c_str(), _S_IREAD), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtFile, RemoveAndRenameAsTheRunTimeAnswers) {
  WriteText(P("a.txt"), "a");
  WriteText(P("b.txt"), "b");
  WriteText(P("ro.txt"), "ro");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  fs::create_directories(P("dir"));

  errno = 0;
  // POSIX would allow this unlink, because it asks for write permission on the folder and not on
  // the file. The expected EACCES comes from the Windows rule for read-only files.
  EXPECT_EQ(_wremove(W(u"ro.txt").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wremove(W(u"dir").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wremove(W(u"missing.txt").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);

  // rename never replaces: MSVC answers EACCES.
  EXPECT_EQ(_wrename(W(u"a.txt").c_str(), W(u"B.TXT").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wrename(W(u"missing.txt").c_str(), W(u"c.txt").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  // A rename may carry a file into another folder; only a taken target name stops it.
  EXPECT_EQ(_wrename(W(u"a.txt").c_str(), W(uR"(dir\c.txt)").c_str()), 0);
  EXPECT_EQ(ReadText(P("dir/c.txt")), "a");
  EXPECT_EQ(_wremove(W(uR"(dir\c.txt)").c_str()), 0);
  EXPECT_EQ(_wremove(W(u"b.txt").c_str()), 0);
  // What remains proves that the refused removals of the folder and of the read-only file changed
  // nothing.
  EXPECT_EQ(List(), (std::vector<std::string>{"dir", "ro.txt"}));
}

// ---- C run-time path functions ----

TEST_F(CrtFile, FullPathAllocatesOrChecksTheBuffer) {
  ASSERT_TRUE(plat::SetCurrentFolder(uR"(C:\tmp)"));
  // With a null buffer the function allocates the result itself, so the size of 0 is no error. The
  // path "a\..\b" folds to "b" below the current folder, and the caller must release the result
  // with free.
  char16_t* p = _wfullpath(nullptr, u"a\\..\\b", 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(U8(p), R"(C:\tmp\b)");
  std::free(p);

  char16_t buf[9];
  errno = 0;
  EXPECT_EQ(_wfullpath(buf, u"b", 8), nullptr);  // 8 characters + terminator
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(_wfullpath(buf, u"b", 9), buf);
  EXPECT_EQ(U8(buf), R"(C:\tmp\b)");
  // A null path stands for the current folder itself.
  EXPECT_EQ(_wfullpath(buf, nullptr, 9), buf);
  EXPECT_EQ(U8(buf), R"(C:\tmp)");
}

// The extension starts at the last dot after the last separator: "file.tar.gz" splits into
// "file.tar" and ".gz", while the dot in "\dir.x\" stays with the folder. A drive needs a letter
// before its colon, so "1:x" is all file name, and a UNC server and share count as folder.
TEST(SplitPath, PartsAsMsvcSplitsThem) {
  struct Case {
    const char16_t* path;
    const char *drive, *dir, *fname, *ext;
  } const cases[] = {
      {uR"(C:\dir\sub\file.tar.gz)", "C:", R"(\dir\sub\)", "file.tar", ".gz"},
      {u"c:file", "c:", "", "file", ""},
      {uR"(\\server\share\a.b)", "", R"(\\server\share\)", "a", ".b"},
      {u"dir/sub/name.", "", "dir/sub/", "name", "."},
      {u".hidden", "", "", "", ".hidden"},
      {uR"(C:\dir.x\noext)", "C:", R"(\dir.x\)", "noext", ""},
      {u"", "", "", "", ""},
      {u"1:x", "", "", "1:x", ""},
  };
  for (const Case& c : cases) {
    char16_t drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    ASSERT_EQ(_wsplitpath_s(c.path, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, _MAX_FNAME, ext, _MAX_EXT), 0);
    EXPECT_EQ(U8(drive), c.drive) << U8(c.path);
    EXPECT_EQ(U8(dir), c.dir) << U8(c.path);
    EXPECT_EQ(U8(fname), c.fname) << U8(c.path);
    EXPECT_EQ(U8(ext), c.ext) << U8(c.path);
  }
  char16_t fname[_MAX_FNAME];
  // A part is skipped by passing a null buffer together with size 0; one without the other is an
  // error, as the next test shows.
  ASSERT_EQ(_wsplitpath_s(uR"(C:\x\name.ext)", nullptr, 0, nullptr, 0, fname, _MAX_FNAME, nullptr, 0), 0);
  EXPECT_EQ(U8(fname), "name");
}

TEST(SplitPath, TooSmallEmptiesEveryPartAndBadArgumentsAreEinval) {
  // The buffers start with text so that an empty first character later proves the call cleared
  // them. fname holds three characters and the terminator.
  char16_t drive[_MAX_DRIVE] = u"zz", dir[_MAX_DIR] = u"zz", fname[4] = u"zz", ext[_MAX_EXT] = u"zz";
  // "longname" needs nine places and fname has four. One part that does not fit empties the others
  // too, so no caller can go on with half a path.
  EXPECT_EQ(_wsplitpath_s(uR"(C:\dir\longname.txt)", drive, _MAX_DRIVE, dir, _MAX_DIR, fname, 4, ext, _MAX_EXT),
            ERANGE);
  EXPECT_EQ(drive[0], 0);
  EXPECT_EQ(dir[0], 0);
  EXPECT_EQ(fname[0], 0);
  EXPECT_EQ(ext[0], 0);
  // "abc" and its terminator fill the four places exactly, the largest name that fits.
  EXPECT_EQ(_wsplitpath_s(uR"(C:\dir\abc.txt)", drive, _MAX_DRIVE, dir, _MAX_DIR, fname, 4, ext, _MAX_EXT), 0);
  EXPECT_EQ(U8(fname), "abc");

  EXPECT_EQ(_wsplitpath_s(nullptr, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, 4, ext, _MAX_EXT), EINVAL);
  // A null buffer with a size, and on the next call a buffer without one, are contradictory pairs
  // and both give EINVAL.
  EXPECT_EQ(_wsplitpath_s(u"a", nullptr, 3, dir, _MAX_DIR, fname, 4, ext, _MAX_EXT), EINVAL);
  EXPECT_EQ(_wsplitpath_s(u"a", drive, 0, dir, _MAX_DIR, fname, 4, ext, _MAX_EXT), EINVAL);
}

TEST_F(CrtFile, WfopenOpensByWindowsPath) {
  FILE* f = _wfopen(W(u"Text.txt").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("hello", f);
  std::fclose(f);
  // Opens the file made above under another case and appends to it. The encoding suffix in the
  // mode is accepted and adds no bytes: the later read finds 5 + 6 = 11.
  f = _wfopen(W(u"TEXT.TXT").c_str(), u"a, ccs=UTF-8");
  ASSERT_NE(f, nullptr);
  std::fputs(" world", f);
  std::fclose(f);
  EXPECT_EQ(ReadText(P("Text.txt")), "hello world");
  f = _wfopen(W(u"text.txt").c_str(), u"rt");
  ASSERT_NE(f, nullptr);
  char buf[32] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 11u);
  std::fclose(f);
  // The "r+" mode keeps the content and starts at the beginning, so writing one byte turns "hello
  // world" into "Jello world".
  f = _wfopen(W(u"text.txt").c_str(), u"r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("J", f);
  std::fclose(f);
  EXPECT_EQ(ReadText(P("Text.txt")), "Jello world");
}

TEST_F(CrtFile, WfopenFailuresSetErrnoAndLastError) {
  fs::create_directories(P("dir"));
  WriteText(P("ro.txt"), "keep");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  WriteText(P("exists.txt"), "x");
  // Each failure is expected twice, as errno and as Win32 error. The two do not map one to one:
  // ENOENT covers both a missing file and a missing folder, which the Win32 code tells apart.
  struct Case {
    std::u16string path;
    const char16_t* mode;
    int err;
    DWORD error;
  } const cases[] = {
      {W(u"missing.txt"), u"r", ENOENT, ERROR_FILE_NOT_FOUND},
      {W(uR"(nodir\x.txt)"), u"w", ENOENT, ERROR_PATH_NOT_FOUND},
      {W(u"dir"), u"r", EACCES, ERROR_ACCESS_DENIED},
      {W(u"dir"), u"w", EACCES, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), u"w", EACCES, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), u"r+", EACCES, ERROR_ACCESS_DENIED},
      {W(u"exists.txt"), u"wx", EEXIST, ERROR_FILE_EXISTS},
      {W(u"x.txt"), u"q", EINVAL, ERROR_INVALID_PARAMETER},
      {W(u"x.txt"), u"rz", EINVAL, ERROR_INVALID_PARAMETER},
      {W(u"x?.txt"), u"w", EINVAL, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    errno = 0;
    SetLastError(0);
    EXPECT_EQ(_wfopen(c.path.c_str(), c.mode), nullptr) << U8(c.path) << " " << U8(c.mode);
    EXPECT_EQ(errno, c.err) << U8(c.path) << " " << U8(c.mode);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.path) << " " << U8(c.mode);
  }
  // The refused "w" open must not have truncated the file on its way to the error.
  EXPECT_EQ(ReadText(P("ro.txt")), "keep");
  // Bad mode strings have to be rejected before anything is created.
  EXPECT_FALSE(fs::exists(P("x.txt")));
}

}  // namespace
