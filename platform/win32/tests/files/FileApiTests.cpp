/*
 * Checks the Win32 file calls for temporary names, deleting, copying, moving, flushing, attributes
 * and disk space against real files on a POSIX file system. Each test prepares entries through
 * POSIX calls, acts through Windows paths, and then looks at the disk again for content, mode,
 * times and the exact list of names. That list is how stray temporary files and wrongly cased
 * targets are caught. Failure tables reset the last error before a call and afterwards check that
 * sources and existing targets are intact. Tests that need a second file system, or a user other
 * than root, skip or shorten themselves where there is none.
 */
#include "win32/FileApi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "support/PathTestSupport.h"
#include "testsupport/FileFaults.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/Crt.h"
#include "win32/FolderNameScope.h"
#include "win32/WinError.h"

using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

class FileApi : public pathtest::TempFolderTest {
 protected:
  // Uses lstat, so a link put in the place of a file or folder would show its own mode and not
  // that of its target.
  mode_t Mode(const std::string& p) {
    struct stat st;
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  // Every entry whose name marks a copy in progress.
  std::vector<std::string> Leftovers(std::string_view rel = {}) {
    std::vector<std::string> out;
    // Matches a part of the name only, so it finds a leftover whatever number or suffix the name
    // carries.
    for (const auto& n : List(rel))
      if (n.find("orvida-copy") != std::string::npos) out.push_back(n);
    return out;
  }
};

// ---- The temporary folder ----

class TempPath : public FileApi {
 protected:
  // The base class has to go first because TMPDIR is pointed at the folder it makes. The old value
  // is copied into a string since setenv may invalidate the pointer getenv returned.
  void SetUp() override {
    FileApi::SetUp();
    const char* old = std::getenv("TMPDIR");
    // Keeps an unset variable apart from an empty one, so that TearDown can put back exactly what
    // was there.
    hadTmpdir_ = old != nullptr;
    if (old) oldTmpdir_ = old;
    ::setenv("TMPDIR", P().c_str(), 1);
    // The folder the call is expected to make or accept: one per user, named after the effective
    // user id.
    priv_ = P("orvida-" + std::to_string(::geteuid()));
  }
  // Restores the environment of the whole process before the folder TMPDIR points at is given up
  // by the base class.
  void TearDown() override {
    if (hadTmpdir_)
      ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    FileApi::TearDown();
  }
  // Gives an empty string on failure. On success the call returns the length without the
  // terminator, which is used as the string's size.
  std::u16string Call() {
    char16_t buf[1024];
    DWORD n = GetTempPathW(1024, buf);
    return n ? std::u16string(buf, n) : std::u16string();
  }
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
  std::string priv_;
};

TEST_F(TempPath, IsAPrivateFolderInFolderForm) {
  std::u16string t = Call();
  EXPECT_EQ(t, W(plat::FromUtf8("orvida-" + std::to_string(::geteuid()))) + u"\\");
  EXPECT_TRUE(fs::is_directory(priv_));
  EXPECT_EQ(Mode(priv_), 0700u);

  // The Win32 buffer protocol: the size needed, terminator included.
  DWORD len = static_cast<DWORD>(t.size());
  // The mark in the first place shows that a buffer too small for the result is not written to.
  char16_t small[4] = {u'#'};
  // When the buffer is too small the answer is the size to allocate, one more than the length that
  // a successful call returns.
  EXPECT_EQ(GetTempPathW(4, small), len + 1);
  EXPECT_EQ(small[0], u'#');
  EXPECT_EQ(GetTempPathW(0, nullptr), len + 1);
}

TEST_F(TempPath, OpenPermissionsAreTightened) {
  // mkdir applies the umask to its mode, so the chmod that follows is what really opens the folder
  // to everyone.
  ASSERT_EQ(::mkdir(priv_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(priv_.c_str(), 0777), 0);
  EXPECT_FALSE(Call().empty());
  EXPECT_EQ(Mode(priv_), 0700u);
}

TEST_F(TempPath, RefusesALinkAFileOrSomeoneElsesFolder) {
  fs::create_directories(P("elsewhere"));
  // The link leads to a perfectly good folder of the same user, and is refused all the same: what
  // counts is the entry itself, not what it points to.
  ASSERT_EQ(::symlink(P("elsewhere").c_str(), priv_.c_str()), 0);
  SetLastError(0);
  EXPECT_EQ(GetTempPathW(1024, std::u16string(1024, 0).data()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(::unlink(priv_.c_str()), 0);

  // The error is the same as for a link, so a caller sees one answer for any entry that cannot
  // serve as the private folder.
  WriteText(priv_, "not a folder");
  EXPECT_TRUE(Call().empty());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(::unlink(priv_.c_str()), 0);

  if (::geteuid() == 0) {  // only root can give a folder away
    ASSERT_EQ(::mkdir(priv_.c_str(), 0700), 0);
    // The folder has the right name and the right mode, so only its owner can be the reason for
    // the refusal.
    ASSERT_EQ(::chown(priv_.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(Call().empty());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST_F(TempPath, RelativeTmpdirIsIgnored) {
  ::setenv("TMPDIR", "relative/dir", 1);
  // A relative value would make the folder depend on the current one, so the call falls back to
  // C:\tmp.
  std::u16string t = Call();
  EXPECT_EQ(U8(t), "C:\\tmp\\orvida-" + std::to_string(::geteuid()) + "\\");
}

// ---- Temporary names ----

TEST_F(FileApi, TempFileNameCreatesUniqueEmptyFiles) {
  std::set<std::u16string> names;
  for (int i = 0; i < 200; ++i) {
    char16_t buf[MAX_PATH];
    // Number 0 asks the call to find a free number and create the file. The prefix has four
    // characters, of which only the first three are used.
    UINT n = GetTempFileNameW(W().c_str(), u"RKTX", 0, buf);
    ASSERT_NE(n, 0u);
    std::u16string name(buf);
    // Cuts off the folder and the backslash after it, which leaves the bare file name.
    std::string file = U8(name.substr(W().size() + 1));
    EXPECT_EQ(file.substr(0, 3), "RKT");
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n);
    // The number returned is the one in the name, in upper-case hexadecimal without leading zeros.
    EXPECT_EQ(file, std::string("RKT") + hex + ".tmp");
    EXPECT_TRUE(names.insert(name).second) << file;
    // The file has to exist on return, which is what reserves the name against the next caller.
    EXPECT_TRUE(fs::is_regular_file(P(file)));
    EXPECT_EQ(fs::file_size(P(file)), 0u);
  }
}

TEST_F(FileApi, TempFileNameWithANumberOnlyBuildsTheName) {
  char16_t buf[MAX_PATH];
  // A number other than 0 is only put into the name: the file is neither created nor looked for.
  // The folder's trailing backslash is not doubled, and a two-character prefix is used as it is.
  EXPECT_EQ(GetTempFileNameW((W() + u"\\").c_str(), u"ab", 0x1A2B, buf), 0x1A2Bu);
  EXPECT_EQ(std::u16string(buf), W(u"ab1A2B.tmp"));
  // 0x12345 loses everything above 16 bits and becomes 0x2345, in the result as well as in the
  // name.
  EXPECT_EQ(GetTempFileNameW(W().c_str(), u"RKT", 0x12345, buf), 0x2345u);  // low 16 bits only
  EXPECT_EQ(std::u16string(buf), W(u"RKT2345.tmp"));
  EXPECT_EQ(GetTempFileNameW(W().c_str(), u"RKT", 0xF, buf), 0xFu);
  EXPECT_EQ(std::u16string(buf), W(u"RKTF.tmp"));
  EXPECT_TRUE(List().empty());
}

TEST_F(FileApi, TempFileNameInAMissingFolderOrWithABadPrefixFails) {
  char16_t buf[MAX_PATH];
  SetLastError(0);
  // A missing folder and a drive that is not there give the same error, ERROR_DIRECTORY, and not
  // one about a file not found.
  EXPECT_EQ(GetTempFileNameW(W(u"missing").c_str(), u"RKT", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_EQ(GetTempFileNameW(uR"(Q:\)", u"RKT", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_EQ(GetTempFileNameW(W().c_str(), u"a?", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_TRUE(List().empty());
}

TEST_F(FileApi, TempFileNameCountsNamesTakenUnderAnotherCase) {
  // Every number is taken, in lower case: Windows would see them all.
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "rkt%x.tmp", n);
    // O_EXCL makes sure that each pass really takes a new name.
    int fd = ::open(P(name).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  char16_t buf[MAX_PATH];
  SetLastError(0);
  // The search looks for upper-case "RKT" names and the files are lower-case ones. Comparing exact
  // names would find them all free, so the failure proves that case is ignored.
  EXPECT_EQ(GetTempFileNameW(W().c_str(), u"RKT", 0, buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(List().size(), 0xFFFFu);
}

// ---- DeleteFileW ----

TEST_F(FileApi, DeleteFileRemovesFilesAndLinksOnly) {
  WriteText(P("a.txt"), "x");
  // The call finds "a.txt" under the other spelling.
  EXPECT_TRUE(DeleteFileW(W(u"A.TXT").c_str()));
  EXPECT_FALSE(fs::exists(P("a.txt")));

  WriteText(P("target.txt"), "x");
  ASSERT_EQ(::symlink(P("target.txt").c_str(), P("link").c_str()), 0);
  // Removing a link removes only the link; the file it leads to has to stay.
  EXPECT_TRUE(DeleteFileW(W(u"link").c_str()));
  EXPECT_FALSE(fs::is_symlink(P("link")));
  EXPECT_TRUE(fs::exists(P("target.txt")));
}

TEST_F(FileApi, DeleteFileReportsWindowsErrors) {
  fs::create_directories(P("dir"));
  WriteText(P("ro.txt"), "keep");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  // The error depends on where the path breaks: if only the last part is missing the file is not
  // found, and if a folder before it is missing the path is not found. A folder and a read-only
  // file exist but are refused.
  struct Case {
    std::u16string path;
    DWORD error;
  } const cases[] = {
      {W(u"missing.txt"), ERROR_FILE_NOT_FOUND},
      {W(uR"(DIR\missing.txt)"), ERROR_FILE_NOT_FOUND},
      {W(uR"(nodir\missing.txt)"), ERROR_PATH_NOT_FOUND},
      {W(uR"(nodir\deeper\missing.txt)"), ERROR_PATH_NOT_FOUND},
      {W(u"dir"), ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), ERROR_ACCESS_DENIED},
      {uR"(Q:\x)", ERROR_PATH_NOT_FOUND},
      {W(u"a?b"), ERROR_INVALID_NAME},
  };
  // Inside a scope of folder name indexes the mapping's looks tell the error.
  for (const bool scoped : {false, true}) {
    // Stays empty in the first round. In the second the scope lives through all the cases and ends
    // with the loop body, so the same table is checked with and without the indexes.
    std::optional<plat::FolderNameScope> scope;
    if (scoped) scope.emplace();
    for (const Case& c : cases) {
      SetLastError(0);
      EXPECT_FALSE(DeleteFileW(c.path.c_str())) << U8(c.path) << scoped;
      EXPECT_EQ(GetLastError(), c.error) << U8(c.path) << scoped;
    }
  }
  EXPECT_EQ(ReadText(P("ro.txt")), "keep");
  EXPECT_TRUE(fs::is_directory(P("dir")));
  EXPECT_FALSE(DeleteFileW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A file used as a folder of a path: the path's folder is missing, for every
// call on a path alike.
TEST_F(FileApi, AFileInThePlaceOfAFolderIsAMissingPath) {
  WriteText(P("file.txt"), "keep");
  const std::u16string through = W(uR"(file.txt\x.txt)");
  const std::u16string deeper = W(uR"(file.txt\sub\x.txt)");
  const std::u16string target = W(u"target.txt");
  // Wraps calls with different signatures and failure values into one form that answers true on
  // success, so a single loop can hold them to the same rule.
  struct Case {
    const char* call;
    std::function<bool(const std::u16string&)> run;
  } const cases[] = {
      {"CreateFileW", [](const std::u16string& p) {
         HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
      {"CopyFileW from", [&](const std::u16string& p) { return CopyFileW(p.c_str(), target.c_str(), FALSE) != FALSE; }},
      {"MoveFileW from", [&](const std::u16string& p) { return MoveFileW(p.c_str(), target.c_str()) != FALSE; }},
      {"GetFileAttributesW",
       [](const std::u16string& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }},
  };
  for (const Case& c : cases) {
    // The file stands once directly before the last name and once further up; both count as a
    // missing folder, not a missing file.
    for (const std::u16string& path : {through, deeper}) {
      SetLastError(0);
      EXPECT_FALSE(c.run(path)) << c.call << " " << U8(path);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << c.call << " " << U8(path);
    }
  }
  EXPECT_EQ(ReadText(P("file.txt")), "keep");
  // The copy and the move must fail before they create anything at the target.
  EXPECT_FALSE(fs::exists(P("target.txt")));
}

// ---- CopyFileW ----

TEST_F(FileApi, CopyFileCopiesContentModeAndTimeOfLastWrite) {
  // Three mebibytes and 17 bytes, so that the end does not fall on a round block size.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, a prime, so a block copied to the wrong offset or copied
  // twice would not match.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  WriteText(P("src.bin"), big);
  ASSERT_EQ(::chmod(P("src.bin").c_str(), 0640), 0);
  // The first entry is the time of last access, the second that of the last write. Only the second
  // is compared below, down to the nanosecond.
  struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("src.bin").c_str(), times, 0), 0);

  ASSERT_TRUE(CopyFileW(W(u"SRC.bin").c_str(), W(u"Copy.bin").c_str(), TRUE));
  EXPECT_EQ(ReadText(P("Copy.bin")), big);
  EXPECT_EQ(Mode(P("Copy.bin")), 0640u);
  struct stat st;
  ASSERT_EQ(::stat(P("Copy.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  // The exact list shows two things: the new file has the case it was asked for, and no temporary
  // file is left.
  EXPECT_EQ(List(), (std::vector<std::string>{"Copy.bin", "src.bin"}));

  WriteText(P("empty"), "");
  ASSERT_TRUE(CopyFileW(W(u"empty").c_str(), W(u"empty2").c_str(), FALSE));
  EXPECT_EQ(fs::file_size(P("empty2")), 0u);
}

// Within a file system the kernel copies, onto another one the layer reads
// and writes: either way every byte arrives, for sizes around the buffers'.
TEST_F(FileApi, CopyFileCopiesEveryByteOnAndAcrossFileSystemsWhateverTheSize) {
  // Where no second file system is found, the test still runs its half within the one folder.
  const auto base = testsupport::OtherFileSystem(P());
  std::optional<testsupport::TestFolder> other;
  if (base) other.emplace(*base);
  // The sizes sit just below, on and above 4096 and 131072, where an error of one in a read loop
  // would show, with the empty file and an uneven large one besides.
  for (const size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(131072),
                            size_t(131073), size_t(300001)}) {
    SCOPED_TRACE(size);
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 % 251);
    WriteText(P("src.bin"), content);
    // From the second size on the target already exists, so this also replaces a file by a longer
    // one.
    ASSERT_TRUE(CopyFileW(W(u"src.bin").c_str(), W(u"same.bin").c_str(), FALSE));
    EXPECT_EQ(ReadText(P("same.bin")), content);
    if (other) {
      ASSERT_TRUE(CopyFileW(W(u"src.bin").c_str(), other->Win(u"across.bin").c_str(), FALSE));
      EXPECT_EQ(ReadText(other->Posix("across.bin")), content);
    }
  }
}

TEST_F(FileApi, CopyFileOverAnExistingTarget) {
  WriteText(P("src.txt"), "new");
  WriteText(P("dst.txt"), "old");
  SetLastError(0);
  // "DST.TXT" is the existing "dst.txt" for Windows, so a copy that must not replace is refused.
  EXPECT_FALSE(CopyFileW(W(u"src.txt").c_str(), W(u"DST.TXT").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadText(P("dst.txt")), "old");

  // Replacing keeps the existing name's case, as the Windows volume does.
  EXPECT_TRUE(CopyFileW(W(u"src.txt").c_str(), W(u"DST.TXT").c_str(), FALSE));
  EXPECT_EQ(ReadText(P("dst.txt")), "new");
  EXPECT_EQ(List(), (std::vector<std::string>{"dst.txt", "src.txt"}));
}

// The copy that leaves flushing to its caller makes the same file in the
// same way: content, mode, time of last write, the refusal of an existing
// target, the replaced target's name, and no temporary file left.
TEST_F(FileApi, AnUnflushedCopyMakesTheSameCopy) {
  // Both functions have the same signature, so one body can hold them to the same results.
  const struct {
    const char* label;
    BOOL (*copy)(LPCWSTR, LPCWSTR, BOOL);
  } calls[] = {{"flushed", &CopyFileW}, {"unflushed", &CopyFileUnflushed}};
  for (const auto& call : calls) {
    SCOPED_TRACE(call.label);
    // Clears away what the previous round made, since the first copy below fails if its target
    // exists.
    for (const char* name : {"Copy.bin", "dst.txt", "src.bin"}) fs::remove(P(name));
    std::string content(200 * 1024 + 3, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 37 % 253);
    WriteText(P("src.bin"), content);
    ASSERT_EQ(::chmod(P("src.bin").c_str(), 0640), 0);
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, P("src.bin").c_str(), times, 0), 0);
    ASSERT_TRUE(call.copy(W(u"SRC.bin").c_str(), W(u"Copy.bin").c_str(), TRUE));
    EXPECT_EQ(ReadText(P("Copy.bin")), content);
    EXPECT_EQ(Mode(P("Copy.bin")), 0640u);
    struct stat st;
    ASSERT_EQ(::stat(P("Copy.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

    WriteText(P("dst.txt"), "old");
    SetLastError(0);
    EXPECT_FALSE(call.copy(W(u"src.bin").c_str(), W(u"DST.TXT").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadText(P("dst.txt")), "old");
    EXPECT_TRUE(call.copy(W(u"src.bin").c_str(), W(u"DST.TXT").c_str(), FALSE));
    EXPECT_EQ(ReadText(P("dst.txt")), content);
    EXPECT_EQ(List(), (std::vector<std::string>{"Copy.bin", "dst.txt", "src.bin"}));
  }
}

// A copy that takes the source's times in its own step leaves the file that
// a copy followed by SetFileTime on it (its read-only attribute cleared for
// that and set again) left: the source's times as GetFileAttributesExW reads
// them once it is copied, to 100 ns, and a read-only copy without the write
// bits of anyone.
TEST_F(FileApi, ACopyWithTimesMakesTheCopyThatSetFileTimeAfterTheCopyMade) {
  // A source without the owner's write bit counts as read-only, and its copy loses the write bits
  // of everyone: 0464 becomes 0444. The other modes come through unchanged.
  const struct {
    mode_t source;
    mode_t copied;
  } modes[] = {{0640, 0640}, {0600, 0600}, {0444, 0444}, {0464, 0444}, {0400, 0400}};
  // The old way, step by step, through the calls by name.
  const auto copyThenSetTimes = [](LPCWSTR from, LPCWSTR to, BOOL failIfExists, BOOL flush) -> BOOL {
    if (!(flush ? CopyFileW : CopyFileUnflushed)(from, to, failIfExists)) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(from, GetFileExInfoStandard, &data)) return FALSE;
    // The read-only attribute has to go before the file can be opened for writing, and it comes
    // back only after the times are set and the handle is closed.
    const DWORD attributes = GetFileAttributesW(to);
    if (!SetFileAttributesW(to, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return FALSE;
    HANDLE h = CreateFileW(to, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const BOOL set = h != INVALID_HANDLE_VALUE &&
                     SetFileTime(h, &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    SetFileAttributesW(to, attributes);
    return set;
  };
  const struct {
    const char* label;
    std::function<BOOL(LPCWSTR, LPCWSTR, BOOL, BOOL)> copy;
  } ways[] = {{"in one step", &CopyFileWithTimes}, {"step by step", copyThenSetTimes}};
  for (const auto& mode : modes) {
    for (const BOOL flush : {FALSE, TRUE}) {
      for (const auto& way : ways) {
        SCOPED_TRACE(testing::Message() << way.label << " mode " << std::oct << mode.source << " flush " << flush);
        for (const char* name : {"src.bin", "Copy.bin"}) {
          if (fs::exists(P(name))) ::chmod(P(name).c_str(), 0600);
          fs::remove(P(name));
        }
        std::string content(70 * 1024 + 5, '\0');
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 41 % 251);
        WriteText(P("src.bin"), content);
        // The last access before the last write: a read of the source may move it (relatime).
        struct timespec times[2] = {{1000000000, 987654321}, {1234567890, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, P("src.bin").c_str(), times, 0), 0);
        ASSERT_EQ(::chmod(P("src.bin").c_str(), mode.source), 0);

        ASSERT_TRUE(way.copy(W(u"SRC.bin").c_str(), W(u"Copy.bin").c_str(), TRUE, flush));
        // Read after the copy, because copying reads the source and may move its time of last
        // access. The copy is compared with what the source has now.
        struct stat source, copy;
        ASSERT_EQ(::stat(P("src.bin").c_str(), &source), 0);
        ASSERT_EQ(::stat(P("Copy.bin").c_str(), &copy), 0);
        EXPECT_EQ(ReadText(P("Copy.bin")), content);
        EXPECT_EQ(copy.st_mode & 07777, mode.copied);
        EXPECT_EQ(copy.st_mtim.tv_sec, 1234567890);
        // Windows file times count steps of 100 ns, so 123456789 ns is cut down to 123456700.
        EXPECT_EQ(copy.st_mtim.tv_nsec, 123456700);
        EXPECT_EQ(copy.st_atim.tv_sec, source.st_atim.tv_sec);
        // The same cut for the access time: 987654321 ns would become 987654300.
        EXPECT_EQ(copy.st_atim.tv_nsec, source.st_atim.tv_nsec / 100 * 100);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});

        // A taken name is refused and keeps its file.
        SetLastError(0);
        EXPECT_FALSE(way.copy(W(u"src.bin").c_str(), W(u"COPY.BIN").c_str(), TRUE, flush));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
        EXPECT_EQ(List(), (std::vector<std::string>{"Copy.bin", "src.bin"}));
      }
    }
  }
  // A target in a missing folder is refused the same way.
  SetLastError(0);
  EXPECT_FALSE(CopyFileWithTimes(W(u"src.bin").c_str(), W(u"missing\\Copy.bin").c_str(), TRUE, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The flushes of a folder's entries and of a whole file system take what
// the path names and report what is missing.
TEST_F(FileApi, FlushesOfAFolderAndOfAFileSystem) {
  fs::create_directories(P("dir"));
  WriteText(P("dir/a.txt"), "a");
  // A folder flush wants a folder and refuses a file with ERROR_DIRECTORY, while the file system
  // flush takes either. Missing names are told apart as elsewhere: the last part gives file not
  // found, an earlier one path not found.
  const struct {
    const char* label;
    BOOL (*flush)(LPCWSTR);
    std::u16string path;
    DWORD error;  // 0: flushed
  } cases[] = {
      {"a folder", &FlushFolder, W(u"DIR"), 0},
      {"a folder in folder form", &FlushFolder, W(u"dir\\"), 0},
      {"a file is no folder", &FlushFolder, W(u"dir\\a.txt"), ERROR_DIRECTORY},
      {"a missing folder", &FlushFolder, W(u"none"), ERROR_FILE_NOT_FOUND},
      {"the file system of a file", &FlushFileSystemOf, W(u"dir\\A.TXT"), 0},
      {"the file system of a folder", &FlushFileSystemOf, W(u"dir"), 0},
      {"a missing path", &FlushFileSystemOf, W(u"none\\x.txt"), ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.flush(c.path.c_str()) != FALSE, c.error == 0) << c.label;
    // After a success the last error means nothing, so it is compared only in rows that expect a
    // failure.
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.label;
    }
  }
}

TEST_F(FileApi, CopyFileFailuresKeepTheTargetAndLeaveNoTemporaryFile) {
  fs::create_directories(P("dir"));
  WriteText(P("src.txt"), "new");
  WriteText(P("ro.txt"), "old");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  // Two rows copy a file onto itself. Where replacing is allowed this is a sharing violation, even
  // when the name differs in case; where it is not, the existing name is reported first.
  struct Case {
    std::u16string src, dst;
    BOOL failIfExists;
    DWORD error;
  } const cases[] = {
      {W(u"src.txt"), W(u"ro.txt"), FALSE, ERROR_ACCESS_DENIED},
      {W(u"src.txt"), W(u"dir"), FALSE, ERROR_ACCESS_DENIED},
      {W(u"src.txt"), W(u"Src.TXT"), FALSE, ERROR_SHARING_VIOLATION},
      {W(u"src.txt"), W(u"src.txt"), TRUE, ERROR_FILE_EXISTS},
      {W(u"missing.txt"), W(u"x.txt"), FALSE, ERROR_FILE_NOT_FOUND},
      {W(uR"(nodir\missing.txt)"), W(u"x.txt"), FALSE, ERROR_PATH_NOT_FOUND},
      {W(u"src.txt"), W(uR"(nodir\x.txt)"), FALSE, ERROR_PATH_NOT_FOUND},
      {W(u"dir"), W(u"x.txt"), FALSE, ERROR_ACCESS_DENIED},
      {W(u"src.txt"), uR"(Q:\x.txt)", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(c.src.c_str(), c.dst.c_str(), c.failIfExists)) << U8(c.src) << " -> " << U8(c.dst);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.src) << " -> " << U8(c.dst);
  }
  EXPECT_EQ(ReadText(P("ro.txt")), "old");
  EXPECT_EQ(ReadText(P("src.txt")), "new");
  EXPECT_EQ(List(), (std::vector<std::string>{"dir", "ro.txt", "src.txt"}));
  // A folder given as the target must not be taken as a place to copy into.
  EXPECT_TRUE(List("dir").empty());
}

TEST_F(FileApi, CopyFileFailingWhileWritingLeavesTheOldTargetAndNoTemporaryFile) {
  WriteText(P("src.bin"), std::string(64 * 1024, 's'));
  WriteText(P("dst.bin"), "old");
  // A file size limit makes the writes of the copy fail half-way.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored, it turns
  // into a failed write that the copy has to handle.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The source has 64 KiB, so the copy fails after the first 4 KiB at the latest.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  BOOL ok = CopyFileW(W(u"src.bin").c_str(), W(u"dst.bin").c_str(), FALSE);
  // Saved before the limit and the signal handler are restored, so that nothing in between can
  // change it. The checks wait until the process can write files normally again.
  DWORD error = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error, ERROR_SUCCESS);
  EXPECT_EQ(ReadText(P("dst.bin")), "old");
  EXPECT_EQ(List(), (std::vector<std::string>{"dst.bin", "src.bin"}));
}

TEST_F(FileApi, CopyFaultStopsCopiesAndMovesAcrossVolumesAfterItsBytes) {
  // The test seam fails the content's copy part-way, as a full volume does:
  // an existing target stays, a moved source stays, nothing half-written is left.
  const std::string content(300 * 1024, 'n');
  WriteText(P("src.bin"), content);
  WriteText(P("dst.bin"), "old");
  const auto base = testsupport::OtherFileSystem(P());
  std::optional<testsupport::TestFolder> other;
  if (base) other.emplace(*base);
  // The fault strikes before the first byte, after a single one, and after 200000 of the 307200
  // bytes, so both an empty and a partly filled temporary file have to be cleaned up.
  for (ULONGLONG after : {0ull, 1ull, 200000ull}) {
    SCOPED_TRACE(after);
    {
      // The fault lasts as long as this object, so the checks after the block read the files
      // undisturbed.
      plat::FileCopyFaultForTesting fault(after);
      EXPECT_FALSE(CopyFileW(W(u"src.bin").c_str(), W(u"dst.bin").c_str(), FALSE));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
      EXPECT_FALSE(CopyFileW(W(u"src.bin").c_str(), W(u"new.bin").c_str(), FALSE));
      if (other) {
        // Across file systems a move has to copy the content, so it meets the same fault and must
        // leave its source alone.
        EXPECT_FALSE(MoveFileW(W(u"src.bin").c_str(), other->Win(u"moved.bin").c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
      }
    }
    EXPECT_EQ(ReadText(P("src.bin")), content);
    EXPECT_EQ(ReadText(P("dst.bin")), "old");
    EXPECT_EQ(List(), (std::vector<std::string>{"dst.bin", "src.bin"}));
    if (other) {
      EXPECT_TRUE(fs::is_empty(other->Posix("")));
    }
  }
  // Once the guard is gone copies go through again.
  EXPECT_TRUE(CopyFileW(W(u"src.bin").c_str(), W(u"dst.bin").c_str(), FALSE));
  EXPECT_EQ(ReadText(P("dst.bin")), content);
  if (other) {
    EXPECT_TRUE(MoveFileW(W(u"src.bin").c_str(), other->Win(u"moved.bin").c_str()));
    EXPECT_EQ(ReadText(other->Posix("moved.bin")), content);
  }
}

// A writer for WriteFileAside that puts the text into the file.
std::function<bool(HANDLE)> FileApiAsideText(const char* text) {
  // Only the pointer is captured, so the text has to outlive the returned function; string
  // literals do. The terminator is not written.
  return [text](HANDLE file) {
    DWORD n = 0;
    return WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &n, nullptr) != FALSE;
  };
}

TEST_F(FileApi, WriteFileAsideReplacesTheTargetOnlyWithAWholeFile) {
  const auto writeText = FileApiAsideText;
  // The first call finds no target and creates it, the second replaces it. Both leave a single
  // file in the folder.
  EXPECT_EQ(plat::WriteFileAside(W(u"t.txt"), writeText("first")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(plat::WriteFileAside(W(u"t.txt"), writeText("second")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ReadText(P("t.txt")), "second");
  EXPECT_EQ(List(), (std::vector<std::string>{"t.txt"}));

  fs::create_directories(P("dir"));
  WriteText(P("ro.txt"), "read-only");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  const std::string big(8192, 'b');
  const struct {
    const char* what;
    std::u16string target;
    std::function<bool(HANDLE)> write;
    DWORD error;
  } cases[] = {
      {"the writer gives up part-way",
       W(u"t.txt"),
       [](HANDLE file) {
         // Part of the content is already written when the writer reports failure. None of it may
         // reach the target.
         DWORD n = 0;
         WriteFile(file, "par", 3, &n, nullptr);
         return false;
       },
       ERROR_WRITE_FAULT},
      {"a write stops at the file size limit",
       W(u"t.txt"),
       [&big](HANDLE file) {
         // The limit lives only inside the writer, around this one write, so what the surrounding
         // call does afterwards is not affected by it. The 8192 bytes exceed the 4096 allowed.
         testsupport::ScopedFileSizeLimit limit(4096);
         DWORD n = 0;
         return limit.ok() && WriteFile(file, big.data(), static_cast<DWORD>(big.size()), &n, nullptr) != FALSE;
       },
       ERROR_DISK_FULL},
      {"a read-only target", W(u"ro.txt"), writeText("new"), ERROR_ACCESS_DENIED},
      {"a folder in the way", W(u"dir"), writeText("new"), ERROR_ACCESS_DENIED},
      {"a missing folder", W(uR"(nodir\t.txt)"), writeText("new"), ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::WriteFileAside(c.target, c.write), c.error);
    // Both existing files are checked after every case, not just the one aimed at, and the list
    // shows that the temporary file is gone.
    EXPECT_EQ(ReadText(P("t.txt")), "second");
    EXPECT_EQ(ReadText(P("ro.txt")), "read-only");
    EXPECT_EQ(List(), (std::vector<std::string>{"dir", "ro.txt", "t.txt"}));
    EXPECT_TRUE(List("dir").empty());
  }
  {
    SCOPED_TRACE("the data is lost on its way to the disk");
    // Here the writer succeeds and the flush fails. That the old content survives shows that the
    // target is replaced only after the data has been flushed.
    plat::FileFlushFaultForTesting fault;
    EXPECT_EQ(plat::WriteFileAside(W(u"t.txt"), writeText("lost")), static_cast<DWORD>(ERROR_IO_DEVICE));
  }
  EXPECT_EQ(ReadText(P("t.txt")), "second");
  EXPECT_EQ(List(), (std::vector<std::string>{"dir", "ro.txt", "t.txt"}));
}

// A private file stays private through a rewrite; a new file gets the
// ordinary mode.
TEST_F(FileApi, WriteFileAsideKeepsThePermissionBitsOfTheFileItReplaces) {
  // The fallback 07777 equals none of the modes expected below, so a failed stat cannot pass for a
  // match.
  auto mode = [this](const char* name) {
    struct stat st {};
    return ::stat(P(name).c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777u;
  };
  WriteText(P("private.txt"), "old");
  for (unsigned bits : {0600u, 0640u, 0604u}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(::chmod(P("private.txt").c_str(), bits), 0);
    EXPECT_EQ(plat::WriteFileAside(W(u"private.txt"), FileApiAsideText("new")), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadText(P("private.txt")), "new");
    EXPECT_EQ(mode("private.txt"), bits);
  }
  // The umask can be read only by setting it, so it is changed for a moment and put straight back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(plat::WriteFileAside(W(u"fresh.txt"), FileApiAsideText("new")), static_cast<DWORD>(ERROR_SUCCESS));
  // A new file gets what open would give it: with a umask of 022 that is 0644.
  EXPECT_EQ(mode("fresh.txt"), 0666u & ~mask);
}

// The temporary file lies beside the target under the rules of the target's
// own path, so a folder any deeper than 260 characters takes it as well.
TEST_F(FileApi, WriteFileAsideWorksInFoldersDeeperThanTheOldPathLimit) {
  const testsupport::TestFolder::DeepFolder deep = folder_->MakeDeepFolder(1000);
  const std::u16string target = W(deep.win + u"\\t.txt");
  // Makes sure that the path really is beyond the old limit, since the rest would prove nothing
  // with a short one.
  ASSERT_GT(target.size(), 1000u);
  EXPECT_EQ(plat::WriteFileAside(target, FileApiAsideText("first")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(plat::WriteFileAside(target, FileApiAsideText("second")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ReadText(P(deep.posix + "/t.txt")), "second");
  EXPECT_EQ(List(deep.posix), std::vector<std::string>{"t.txt"});
  // A writer that gives up leaves neither its file nor a changed target there.
  EXPECT_EQ(plat::WriteFileAside(target, [](HANDLE) { return false; }), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(ReadText(P(deep.posix + "/t.txt")), "second");
  EXPECT_EQ(List(deep.posix), std::vector<std::string>{"t.txt"});
}

TEST_F(FileApi, CopyFileIntoAReadOnlyFolderLeavesNothingBehind) {
  // Permission bits do not hold root back, so the refusal could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::create_directories(P("locked"));
  WriteText(P("src.txt"), "x");
  // Without the write bit no entry can be made in the folder, neither the target nor a temporary
  // file beside it.
  ASSERT_EQ(::chmod(P("locked").c_str(), 0555), 0);
  EXPECT_FALSE(CopyFileW(W(u"src.txt").c_str(), W(uR"(locked\x.txt)").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(List("locked").empty());
}

// A copy or a move into a folder: the folder as the target's path reaches
// it (through a link as well), a missing one, and a file in its place, each
// with a target name that is free, taken in its case, or taken in another.
TEST_F(FileApi, CopiesAndMovesIntoFoldersReachedInEveryWay) {
  // The lambdas fix the arguments that differ, so each way has the same two-path form. None of
  // them may replace an existing target.
  const struct {
    const char* label;
    BOOL (*call)(LPCWSTR, LPCWSTR);
  } calls[] = {
      {"copy", [](LPCWSTR from, LPCWSTR to) { return CopyFileW(from, to, TRUE); }},
      {"copy with times", [](LPCWSTR from, LPCWSTR to) { return CopyFileWithTimes(from, to, TRUE, FALSE); }},
      {"copy linked in through /proc",
       [](LPCWSTR from, LPCWSTR to) {
         // Switches the way the finished copy gets its name for this one call; the object goes
         // away when the lambda returns.
         plat::CopyLinkThroughProcForTesting viaProc;
         return CopyFileW(from, to, TRUE);
       }},
      {"move", [](LPCWSTR from, LPCWSTR to) { return MoveFileW(from, to); }},
  };
  // The first three rows reach one folder by its name, by another case and through a link, and the
  // file must land in the same place. A file used as a folder counts as a missing path.
  const struct {
    const char16_t* target;
    DWORD error;        // 0: done
    const char* lands;  // where the file is then, below the test folder
  } cases[] = {
      {uR"(dir\new.txt)", 0, "dir/new.txt"},
      {uR"(DIR\new.txt)", 0, "dir/new.txt"},
      {uR"(dirlink\new.txt)", 0, "dir/new.txt"},
      {uR"(dir\taken.txt)", ERROR_FILE_EXISTS, nullptr},
      {uR"(dir\TAKEN.TXT)", ERROR_FILE_EXISTS, nullptr},
      {uR"(missing\new.txt)", ERROR_PATH_NOT_FOUND, nullptr},
      {uR"(file.txt\new.txt)", ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const auto& call : calls) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << call.label << " to " << U8(c.target));
      // Everything is built anew for each row, because a move takes the source away and a success
      // leaves a new file behind.
      fs::remove_all(P("dir"));
      fs::remove(P("dirlink"));
      fs::create_directories(P("dir"));
      ASSERT_EQ(::symlink(P("dir").c_str(), P("dirlink").c_str()), 0);
      WriteText(P("dir/taken.txt"), "old");
      WriteText(P("file.txt"), "a file");
      WriteText(P("src.txt"), "content");
      SetLastError(0);
      const BOOL done = call.call(W(u"src.txt").c_str(), W(c.target).c_str());
      const bool moves = std::string_view(call.label) == "move";
      // A move onto a taken name says so as MoveFileW does.
      const DWORD expected = moves && c.error == ERROR_FILE_EXISTS ? static_cast<DWORD>(ERROR_ALREADY_EXISTS) : c.error;
      EXPECT_EQ(done != FALSE, expected == 0);
      if (expected != 0) {
        EXPECT_EQ(GetLastError(), expected);
        EXPECT_EQ(ReadText(P("src.txt")), "content");
        EXPECT_EQ(ReadText(P("dir/taken.txt")), "old");
      } else {
        EXPECT_EQ(ReadText(P(c.lands)), "content");
        // The source is gone after a move and still there after a copy.
        EXPECT_EQ(fs::exists(P("src.txt")), !moves);
      }
      EXPECT_EQ(Leftovers("dir"), std::vector<std::string>{});
    }
  }
}

// ---- MoveFileW ----

TEST_F(FileApi, MoveFileRenamesAndMovesIntoOtherFolders) {
  fs::create_directories(P("dir"));
  WriteText(P("a.txt"), "A");
  EXPECT_TRUE(MoveFileW(W(u"A.TXT").c_str(), W(uR"(DIR\b.txt)").c_str()));
  EXPECT_EQ(ReadText(P("dir/b.txt")), "A");
  EXPECT_FALSE(fs::exists(P("a.txt")));

  fs::create_directories(P("folder/inner"));
  // A folder moves as a whole, with what is in it.
  EXPECT_TRUE(MoveFileW(W(u"folder").c_str(), W(uR"(dir\moved)").c_str()));
  EXPECT_TRUE(fs::is_directory(P("dir/moved/inner")));
}

TEST_F(FileApi, MoveFileNeverReplacesAnotherFile) {
  WriteText(P("x.jpg"), "x");
  WriteText(P("a.jpg"), "a");
  SetLastError(0);
  // POSIX rename would silently replace the target, so the refusal has to come from this layer.
  EXPECT_FALSE(MoveFileW(W(u"x.jpg").c_str(), W(u"a.jpg").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // "A.JPG" is "a.jpg" to Windows: refused as well.
  EXPECT_FALSE(MoveFileW(W(u"x.jpg").c_str(), W(u"A.JPG").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadText(P("x.jpg")), "x");
  EXPECT_EQ(ReadText(P("a.jpg")), "a");
  // Both names have to be there in their old case: the refused move to "A.JPG" must not have
  // renamed anything.
  EXPECT_EQ(List(), (std::vector<std::string>{"a.jpg", "x.jpg"}));
}

TEST_F(FileApi, MoveFileChangesOnlyTheCase) {
  WriteText(P("a.jpg"), "a");
  // Ignoring case, the target name exists already, but it is the source itself, so this is a
  // rename and not a collision.
  EXPECT_TRUE(MoveFileW(W(u"a.jpg").c_str(), W(u"A.JPG").c_str()));
  EXPECT_EQ(List(), (std::vector<std::string>{"A.JPG"}));
  EXPECT_EQ(ReadText(P("A.JPG")), "a");

  fs::create_directories(P("Folder/sub"));
  // The source is given as "folder" and found as "Folder"; the new spelling is then used exactly
  // as asked.
  EXPECT_TRUE(MoveFileW(W(u"folder").c_str(), W(u"FOLDER").c_str()));
  EXPECT_TRUE(fs::is_directory(P("FOLDER/sub")));
  EXPECT_FALSE(fs::exists(P("Folder")));

  // Moving a file onto itself changes nothing.
  EXPECT_TRUE(MoveFileW(W(u"A.JPG").c_str(), W(u"A.JPG").c_str()));
  EXPECT_EQ(ReadText(P("A.JPG")), "a");
}

TEST_F(FileApi, MoveFileRefusesTwoPosixNamesThatDifferOnlyInCase) {
  // Both exist on POSIX; for Windows they would be one name. The target
  // resolves to its exact name, a different file.
  WriteText(P("a.jpg"), "lower");
  // Two entries differing only in case are possible here. An exact match goes before one that
  // ignores case, so "A.JPG" names the other file and the move would destroy it.
  WriteText(P("A.JPG"), "upper");
  EXPECT_FALSE(MoveFileW(W(u"a.jpg").c_str(), W(u"A.JPG").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A hard link is the same file under another name: still not replaced.
  ASSERT_EQ(::link(P("a.jpg").c_str(), P("b.jpg").c_str()), 0);
  // POSIX rename between two links to one file does nothing and reports success, so the refusal
  // needs a check of its own.
  EXPECT_FALSE(MoveFileW(W(u"a.jpg").c_str(), W(u"b.jpg").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(List(), (std::vector<std::string>{"A.JPG", "a.jpg", "b.jpg"}));
}

TEST_F(FileApi, MoveFileReportsMissingSourceAndTargetFolder) {
  WriteText(P("a.txt"), "a");
  // The source decides the error first by where its path breaks; a missing folder or drive on the
  // target side is always a missing path.
  struct Case {
    std::u16string src, dst;
    DWORD error;
  } const cases[] = {
      {W(u"missing.txt"), W(u"b.txt"), ERROR_FILE_NOT_FOUND},
      {W(uR"(nodir\missing.txt)"), W(u"b.txt"), ERROR_PATH_NOT_FOUND},
      {W(u"a.txt"), W(uR"(nodir\b.txt)"), ERROR_PATH_NOT_FOUND},
      {W(u"a.txt"), uR"(Q:\b.txt)", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(c.src.c_str(), c.dst.c_str())) << U8(c.src) << " -> " << U8(c.dst);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.src) << " -> " << U8(c.dst);
  }
  EXPECT_EQ(List(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(FileApi, MoveFileAcrossVolumesCopiesFilesAndRefusesFolders) {
  // The copying path is taken only between different devices, so the test needs /dev/shm to exist,
  // to be writable and to lie on another device than the test folder.
  struct stat here, shm;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(P().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system";
  std::string tmpl = "/dev/shm/orvida-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  std::u16string other = plat::FromUtf8(tmpl);
  // Maps a second drive letter to the folder just made, so the move below goes from one volume to
  // another in Windows terms too.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + other));

  WriteText(P("a.txt"), "content");
  struct timespec times[2] = {{1000000000, 0}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("a.txt").c_str(), times, 0), 0);
  EXPECT_TRUE(MoveFileW(W(u"a.txt").c_str(), uR"(E:\b.txt)"));
  EXPECT_FALSE(fs::exists(P("a.txt")));
  EXPECT_EQ(ReadText(tmpl + "/b.txt"), "content");
  struct stat st;
  ASSERT_EQ(::stat((tmpl + "/b.txt").c_str(), &st), 0);
  // A move must keep the time of last write even though the file is newly written on the other
  // side.
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);

  WriteText(P("c.txt"), "c");
  // The rule that case does not make a new name holds on the second volume as well: "B.TXT" is the
  // "b.txt" moved there before.
  EXPECT_FALSE(MoveFileW(W(u"c.txt").c_str(), uR"(E:\B.TXT)"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  fs::create_directories(P("folder"));
  // Only single files are copied across; a folder is refused as a whole and stays where it is.
  EXPECT_FALSE(MoveFileW(W(u"folder").c_str(), uR"(E:\folder)"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(fs::is_directory(P("folder")));

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmpl)) names.push_back(e.path().filename().string());
  // Neither the refused moves nor the successful one may leave a temporary entry on the other
  // volume.
  EXPECT_EQ(names, std::vector<std::string>{"b.txt"});
  fs::remove_all(tmpl);
}

TEST_F(FileApi, MoveAcrossVolumesKeepsASourceThatCannotBeRemoved) {
  // As Windows moves between volumes: the copy is put in place first, and a
  // source that cannot be removed afterwards stays beside it; the target is
  // never given up for it, and the move still succeeds.
  const auto base = testsupport::OtherFileSystem(P());
  if (!base) GTEST_SKIP() << "no second file system";
  testsupport::TestFolder other(*base);
  fs::create_directories(P("locked"));
  WriteText(P("locked/a.txt"), "new");
  WriteText(P("locked/probe"), "");
  // The link's target is relative and therefore plain text that can be compared after the move.
  ASSERT_EQ(::symlink("a.txt", P("locked/link").c_str()), 0);
  // Without write permission on the folder its entries can be read but not removed, which is the
  // situation wanted for the sources.
  ASSERT_EQ(::chmod(P("locked").c_str(), 0555), 0);
  struct Case {
    const char* source;  // in the locked folder
    const char* target;  // on the other file system
    bool targetExists;
    DWORD flags;
  } const cases[] = {
      {"a.txt", "replaced.txt", true, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING},
      {"a.txt", "fresh.txt", false, MOVEFILE_COPY_ALLOWED},
      {"link", "replaced-link", true, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING},
      {"link", "fresh-link", false, MOVEFILE_COPY_ALLOWED},
  };
  testsupport::ScopedPermissionChecks checks;
  // Tries out whether the mode really protects the entries for this process; if the probe could be
  // removed, the cases below would prove nothing.
  ASSERT_NE(::unlink(P("locked/probe").c_str()), 0) << "the folder's mode does not keep its entries";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    if (c.targetExists) other.Write(c.target, "old");
    const std::u16string source = W(u"locked\\" + plat::FromUtf8(c.source));
    EXPECT_TRUE(MoveFileExW(source.c_str(), other.Win(plat::FromUtf8(c.target)).c_str(), c.flags));
    // symlink_status looks at the entry itself, so this asks whether the link is still there and
    // not whether its target is.
    EXPECT_TRUE(fs::exists(fs::symlink_status(P("locked/") + c.source)));
    const fs::path target = other.Posix(c.target);
    // A link is moved as a link: what arrives must point to "a.txt" and not hold that file's
    // content.
    if (std::string_view(c.source) == "link") {
      std::error_code ec;
      EXPECT_EQ(fs::read_symlink(target, ec), "a.txt") << ec.message();
    } else {
      EXPECT_EQ(ReadText(target), "new");
    }
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(other.Posix())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fresh-link", "fresh.txt", "replaced-link", "replaced.txt"}));
}

// ---- Names and attributes ----

TEST_F(FileApi, GetFullPathNameBufferProtocolAndFilePart) {
  ASSERT_TRUE(plat::SetCurrentFolder(uR"(C:\tmp)"));
  char16_t buf[64];
  LPWSTR part = nullptr;
  // "C:\tmp\" has 7 characters and "name.txt" 8, so the call returns 15, the length without the
  // terminator. The file part points into the caller's buffer, at the last name.
  EXPECT_EQ(GetFullPathNameW(uR"(x\..\name.txt)", 64, buf, &part), 15u);
  EXPECT_EQ(U8(buf), R"(C:\tmp\name.txt)");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(U8(part), "name.txt");

  // A path ending in a backslash has no last name, and the pointer left from the call before must
  // be reset to null.
  EXPECT_EQ(GetFullPathNameW(uR"(C:\a\)", 64, buf, &part), 5u);
  EXPECT_EQ(part, nullptr);

  EXPECT_EQ(GetFullPathNameW(u"name.txt", 15, buf, &part), 16u);  // no room for the terminator
  EXPECT_EQ(GetFullPathNameW(u"name.txt", 0, nullptr, nullptr), 16u);
  SetLastError(0);
  // A server without a share is not a full path in Windows terms.
  EXPECT_EQ(GetFullPathNameW(uR"(\\server)", 64, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileApi, FileAttributes) {
  fs::create_directories(P("dir"));
  WriteText(P("file.txt"), "x");
  WriteText(P("ro.txt"), "x");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  WriteText(P(".hidden"), "x");
  ASSERT_EQ(::symlink(P("dir").c_str(), P("dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(P("file.txt").c_str(), P("filelink").c_str()), 0);
  ASSERT_EQ(::symlink(P("gone").c_str(), P("dangling").c_str()), 0);

  // The normal attribute stands alone: it appears only when no other attribute applies, as the
  // exact comparisons below show.
  EXPECT_EQ(GetFileAttributesW(W(u"FILE.TXT").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(W(u"dir").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(W(u"ro.txt").c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(W(u".hidden").c_str()), DWORD(FILE_ATTRIBUTE_HIDDEN));
  // A link to a folder shows both attributes, one to a file or to nothing only that of the link.
  // So a dangling link is still an entry that can be found.
  EXPECT_EQ(GetFileAttributesW(W(u"dirlink").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(W(u"filelink").c_str()), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(W(u"dangling").c_str()), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesW(uR"(C:\)"), DWORD(FILE_ATTRIBUTE_DIRECTORY));

  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(W(u"missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(W(uR"(nodir\missing)").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(W(uR"(file.txt\x)").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A missing name is answered from the mapping's own looks where it can be;
// both attribute calls must give the same error as a look at the disk did,
// in and outside a scope of folder name indexes, and find a name that is
// there in another case or appears after a look.
TEST_F(FileApi, MissingNamesGiveTheErrorOfTheirFolder) {
  fs::create_directories(P("dir/sub"));
  WriteText(P("file.txt"), "x");
  WriteText(P("dir/Other.TXT"), "x");
  ASSERT_EQ(::symlink(P("dir").c_str(), P("dirlink").c_str()), 0);
  struct Case {
    const char16_t* name;
    DWORD error;  // 0: found
  };
  const Case cases[] = {
      {u"missing", ERROR_FILE_NOT_FOUND},
      {uR"(dir\missing.jpg)", ERROR_FILE_NOT_FOUND},
      {uR"(DIR\missing.jpg)", ERROR_FILE_NOT_FOUND},
      {uR"(dirlink\missing.jpg)", ERROR_FILE_NOT_FOUND},
      {uR"(dir\sub\missing.jpg)", ERROR_FILE_NOT_FOUND},
      {uR"(nodir\missing)", ERROR_PATH_NOT_FOUND},
      {uR"(nodir\deeper\missing)", ERROR_PATH_NOT_FOUND},
      {uR"(file.txt\x)", ERROR_PATH_NOT_FOUND},
      {uR"(dir\other.txt)", 0},
      {uR"(DIRLINK\OTHER.txt)", 0},
  };
  for (const bool scoped : {false, true}) {
    std::optional<plat::FolderNameScope> scope;
    if (scoped) scope.emplace();
    for (const Case& c : cases) {
      SetLastError(0);
      const DWORD attributes = GetFileAttributesW(W(c.name).c_str());
      // A found name counts as 0, whatever the last error holds, so one comparison covers both
      // kinds of row.
      EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0u, c.error) << U8(c.name) << scoped;
      WIN32_FILE_ATTRIBUTE_DATA data{};
      SetLastError(0);
      const BOOL found = GetFileAttributesExW(W(c.name).c_str(), GetFileExInfoStandard, &data);
      EXPECT_EQ(found ? 0u : GetLastError(), c.error) << U8(c.name) << scoped;
    }
    // A name that appears after a look is found at a later one (a scope's
    // index hears of it through the kernel: waited for, bounded).
    const std::string late = scoped ? "dir/late-in-scope.jpg" : "dir/late.jpg";
    const std::u16string lateName = scoped ? uR"(dir\LATE-in-scope.jpg)" : uR"(dir\LATE.jpg)";
    // Looking before the file exists matters: an answer remembered from this look must not hide
    // the file later. The name asked for differs in case from the one created.
    EXPECT_EQ(GetFileAttributesW(W(lateName).c_str()), INVALID_FILE_ATTRIBUTES);
    WriteText(P(late), "x");
    // In a scope the news of the new file takes a moment to arrive; the limit only keeps a failure
    // from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GetFileAttributesW(W(lateName).c_str()) == INVALID_FILE_ATTRIBUTES &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(GetFileAttributesW(W(lateName).c_str()), DWORD(FILE_ATTRIBUTE_NORMAL)) << scoped;
  }
}

TEST_F(FileApi, DiskFreeSpace) {
  struct statvfs vfs;
  ASSERT_EQ(::statvfs(P().c_str(), &vfs), 0);
  ULARGE_INTEGER avail, total, freeBytes;
  ASSERT_TRUE(GetDiskFreeSpaceExW(W().c_str(), &avail, &total, &freeBytes));
  // statvfs counts blocks in units of f_frsize, so the two have to be multiplied in 64 bits.
  EXPECT_EQ(total.QuadPart, ULONGLONG(vfs.f_blocks) * vfs.f_frsize);
  // Free space changes while the test runs, so only the order is checked: what the user may take,
  // what is free, what there is.
  EXPECT_LE(avail.QuadPart, freeBytes.QuadPart);
  EXPECT_LE(freeBytes.QuadPart, total.QuadPart);
  EXPECT_TRUE(GetDiskFreeSpaceExW(W().c_str(), nullptr, &total, nullptr));

  DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
  ASSERT_TRUE(GetDiskFreeSpaceW(W().c_str(), &spc, &bps, &freeClusters, &totalClusters));
  EXPECT_EQ(bps, 512u);
  // Sectors are taken as 512 bytes, so a block size of 4096 gives 8 of them per cluster. The lower
  // bound of 1 covers blocks smaller than a sector.
  EXPECT_EQ(spc, std::max<DWORD>(1, DWORD(vfs.f_frsize / 512)));
  ULONGLONG clusters = ULONGLONG(vfs.f_blocks) * vfs.f_frsize / (ULONGLONG(spc) * 512);
  // The cluster count is returned in 32 bits and has to stop at the largest value on huge volumes
  // instead of wrapping round.
  EXPECT_EQ(totalClusters, DWORD(std::min<ULONGLONG>(clusters, 0xFFFFFFFF)));

  WriteText(P("file"), "x");
  SetLastError(0);
  // Here a missing last part counts as a missing path, unlike in the attribute calls, because the
  // argument has to name a folder. A file in its place gives ERROR_DIRECTORY.
  EXPECT_FALSE(GetDiskFreeSpaceExW(W(u"missing").c_str(), &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(GetDiskFreeSpaceExW(W(u"file").c_str(), &avail, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(GetDiskFreeSpaceW(uR"(Q:\)", &spc, &bps, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
