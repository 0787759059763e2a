// Listings, attributes, times, folders, module names and the search path.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/PathTestSupport.h"
#include "testsupport/FileFaults.h"
#include "testsupport/ScopedEnv.h"
#include "win32/FileApi.h"
#include "win32/FolderNameScope.h"
#include "win32/HandleObject.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

// Fixture whose Listing runs a whole search, from FindFirstFileW to FindClose, and returns the
// names, so that tests can compare order and content in one step.
class FileInfo : public pathtest::TempFolderTest {
 protected:
  // The names a listing gives, in its order.
  std::vector<std::string> Listing(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    // A search without a match yields no handle at all, so there is nothing to close. The reason
    // is handed out at once, before another call can replace it.
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(U8(d.cFileName));
    while (FindNextFileW(h, &d));
    // This error tells a search that reached its end from one that broke off. It is checked before
    // FindClose, which could change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

unsigned long long Value(const FILETIME& f) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // For example, a low half of 0 and a high half of 1 give 4294967296.
  return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

TEST_F(FileInfo, ListingsComeInNtfsOrderWithDotsFirst) {
  for (const char* n : {"b.jpg", "A.JPG", "_x", "a.txt", "Z", "10.jpg", "9.jpg", "ä.jpg"}) WriteText(P(n), "x");
  fs::create_directory(P("Sub"));
  // Names compare in upper case: "_" sorts after "Z" but would come before a lower-case "a".
  // Digits compare as characters, so 10.jpg precedes 9.jpg.
  EXPECT_EQ(Listing(W(u"*")), (std::vector<std::string>{".", "..", "10.jpg", "9.jpg", "A.JPG", "a.txt", "b.jpg",
                                                          "Sub", "Z", "_x", "ä.jpg"}));
  // "*.*" also takes names without a dot: eight files, the folder and the two dot entries make 11.
  EXPECT_EQ(Listing(W(u"*.*")).size(), 11u);
  EXPECT_EQ(Listing(W(u"*.jpg")), (std::vector<std::string>{"10.jpg", "9.jpg", "A.JPG", "b.jpg", "ä.jpg"}));
  EXPECT_EQ(Listing(W(u"?.JPG")), (std::vector<std::string>{"9.jpg", "A.JPG", "b.jpg", "ä.jpg"}));
  // A pattern ending in a dot selects names without an extension, and the dot entries count among
  // them.
  EXPECT_EQ(Listing(W(u"*.")), (std::vector<std::string>{".", "..", "Sub", "Z", "_x"}));
  // A name without wildcards finds its entry under any case, with the stored case.
  EXPECT_EQ(Listing(W(u"SUB")), (std::vector<std::string>{"Sub"}));
  DWORD error = 0;
  // A folder that exists but has no match gives ERROR_FILE_NOT_FOUND; a missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(Listing(W(u"*.png"), &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Listing(W(u"missing\\*"), &error).empty());
  EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileInfo, NamesThatDifferOnlyInCaseAreEachFoundAsThemselves) {
  // The contents have 5 and 13 bytes, so a reported size tells which of the two files was reached.
  WriteText(P("Twin.jpg"), "upper");
  WriteText(P("twin.JPG"), "lower, longer");
  EXPECT_EQ(Listing(W(u"*")), (std::vector<std::string>{".", "..", "Twin.jpg", "twin.JPG"}));
  // Each exact name finds its own file; a name of neither case the first by code units.
  const struct {
    const char16_t* asked;
    const char* found;
    DWORD size;
  } cases[] = {{u"Twin.jpg", "Twin.jpg", 5}, {u"twin.JPG", "twin.JPG", 13}, {u"TWIN.JPG", "Twin.jpg", 5}};
  // For TWIN.JPG neither spelling fits exactly. Twin.jpg wins because "T" has a lower code than
  // "t".
  for (const auto& c : cases) {
    EXPECT_EQ(Listing(W(c.asked)), std::vector<std::string>{c.found}) << U8(c.asked);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(W(c.asked).c_str(), GetFileExInfoStandard, &data)) << U8(c.asked);
    EXPECT_EQ(data.nFileSizeLow, c.size) << U8(c.asked);
  }
}

TEST_F(FileInfo, APipeIsNoDocumentAndAFolderThatCannotBeSearchedIsRefusedNotEmpty) {
  // A pipe can carry a picture's extension, but opening it to read could wait forever for a
  // writer. The device attribute lets a caller tell it from a file without opening it.
  ASSERT_EQ(::mkfifo(P("pipe.jpg").c_str(), 0600), 0);
  WriteText(P("a.jpg"), "x");
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(W(u"pipe.jpg").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
  EXPECT_EQ(GetFileAttributesW(W(u"a.jpg").c_str()) & FILE_ATTRIBUTE_DEVICE, 0u);
  std::filesystem::create_directory(P("listed only"));
  WriteText(P("listed only/b.jpg"), "x");
  // Read permission without search permission: the names can be listed, but nothing can be learned
  // about the entries behind them.
  ASSERT_EQ(::chmod(P("listed only").c_str(), 0400), 0);
  DWORD error = 0;
  {
    // Root is not held to the folder's mode, so the search runs inside this scope. The last error
    // is saved before the scope ends and chmod follows.
    testsupport::ScopedPermissionChecks asAnyUser;
    find = FindFirstFileW(W(u"listed only\\*").c_str(), &data);
    error = GetLastError();
  }
  ::chmod(P("listed only").c_str(), 0700);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileInfo, ListingsGiveEveryNameItsWindowsFormAndLeakNoHandles) {
  WriteText(P("good.jpg"), "x");
  // Linux allows a backslash in a name, but Windows would read it as a separator. The listing
  // shows it as U+F05C instead.
  WriteText(P("back\\slash.jpg"), "xx");
  WriteText(P("trailing."), "x");
  // The byte 0xFF is never valid UTF-8. It is listed as U+F7FF, so that the name still has a form
  // that leads back to the file.
  WriteText(P(std::string("bad\xff.jpg")), "xxx");
  size_t before = plat::OpenHandleCountForTesting();
  EXPECT_EQ(Listing(W(u"*.jpg")), (std::vector<std::string>{"back\uF05Cslash.jpg", "bad\uF7FF.jpg", "good.jpg"}));
  // Each listed name opens its own file, also when asked for alone.
  for (const auto& [name, size] : {std::pair{u"back\uF05Cslash.jpg", 2u}, std::pair{u"bad\uF7FF.jpg", 3u}}) {
    // The substitute characters must work in both directions: a listed name, given back as a
    // pattern, finds the same entry.
    EXPECT_EQ(Listing(W(name)), std::vector<std::string>{U8(name)});
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(W(name).c_str(), GetFileExInfoStandard, &data)) << U8(name);
    EXPECT_EQ(data.nFileSizeLow, size) << U8(name);
  }
  // All the searches above are over, so an equal count means that each gave back its handle.
  EXPECT_EQ(plat::OpenHandleCountForTesting(), before);
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(FileInfo, ADriveRootListsNoDots) {
  // The drive letter is mapped straight onto the test folder. The same folder listed under its
  // longer path has dot entries, so their absence here comes from its being a root.
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"R:=" + plat::FromUtf8(posix_)));
  WriteText(P("a"), "x");
  EXPECT_EQ(Listing(u"R:\\*"), (std::vector<std::string>{"a"}));
}

TEST_F(FileInfo, AttributesHaveTheirWindowsMeaning) {
  WriteText(P("file"), "12345");
  WriteText(P(".hidden"), "");
  WriteText(P("ro"), "");
  ::chmod(P("ro").c_str(), 0444);
  fs::create_directory(P("dir"));
  ::chmod(P("dir").c_str(), 0555);
  ::symlink("file", P("link").c_str());
  // Attributes are compared as whole values, so an extra bit fails too. FILE_ATTRIBUTE_NORMAL
  // stands for a file that has no other attribute.
  struct Case {
    const char16_t* name;
    DWORD attributes;
  } cases[] = {
      {u"file", FILE_ATTRIBUTE_NORMAL},
      {u".hidden", FILE_ATTRIBUTE_HIDDEN},
      {u"ro", FILE_ATTRIBUTE_READONLY},
      {u"dir", FILE_ATTRIBUTE_DIRECTORY},  // never read-only
      {u"link", FILE_ATTRIBUTE_REPARSE_POINT},
  };
  for (const Case& c : cases) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    ASSERT_TRUE(GetFileAttributesExW(W(c.name).c_str(), GetFileExInfoStandard, &d)) << U8(c.name);
    EXPECT_EQ(d.dwFileAttributes, c.attributes) << U8(c.name);
    EXPECT_EQ(GetFileAttributesW(W(c.name).c_str()), c.attributes) << U8(c.name);
  }
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExW(W(u"LINK").c_str(), GetFileExInfoStandard, &d));
  // The attributes describe the link itself, the size describes what it leads to: the 5 bytes of
  // "12345".
  EXPECT_EQ(d.nFileSizeLow, 5u);  // the target's size
  ASSERT_TRUE(GetFileAttributesExW(W(u"dir").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(d.nFileSizeLow, 0u);
  EXPECT_FALSE(GetFileAttributesExW(W(u"none").c_str(), GetFileExInfoStandard, &d));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  ::chmod(P("dir").c_str(), 0755);
}

TEST_F(FileInfo, EachListedEntryReadsAsItsOwnPathDoesThroughALinkedFolder) {
  // The entries are read relative to their folder, here reached through a
  // link to it: links are followed from where they lie, a relative target
  // from the link's own folder.
  fs::create_directories(P("real/dir"));
  // The files differ in length (5, 1, 3 and 7 bytes), so an entry that reads the wrong file shows
  // up by its size.
  WriteText(P("real/file"), "12345");
  WriteText(P("real/.hidden"), "1");
  WriteText(P("real/ro"), "123");
  ::chmod(P("real/ro").c_str(), 0444);
  WriteText(P("target"), "1234567");
  ::symlink("file", P("real/near").c_str());
  ::symlink("../target", P("real/far").c_str());
  ::symlink("dir", P("real/dirlink").c_str());
  ::symlink("gone", P("real/dangling").c_str());
  ::symlink("real", P("via").c_str());
  // Without this, the files would all have been written at nearly the same moment, and a wrong
  // write time could go unnoticed.
  std::filesystem::last_write_time(P("real/file"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(5));
  std::vector<std::string> listed;
  WIN32_FIND_DATAW d;
  // The search goes through the link while the comparison below uses the real folder, so both
  // routes must give the same data.
  HANDLE h = FindFirstFileW(W(u"via\\*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    const std::u16string name(d.cFileName);
    // In a do-while loop, continue goes to the condition, so FindNextFileW still moves on to the
    // next entry.
    if (name == u"." || name == u"..") continue;
    listed.push_back(U8(name));
    WIN32_FILE_ATTRIBUTE_DATA own;
    ASSERT_TRUE(GetFileAttributesExW(W(u"real\\" + name).c_str(), GetFileExInfoStandard, &own)) << U8(name);
    EXPECT_EQ(d.dwFileAttributes, own.dwFileAttributes) << U8(name);
    EXPECT_EQ(d.nFileSizeLow, own.nFileSizeLow) << U8(name);
    EXPECT_EQ(d.nFileSizeHigh, own.nFileSizeHigh) << U8(name);
    EXPECT_EQ(CompareFileTime(&d.ftLastWriteTime, &own.ftLastWriteTime), 0) << U8(name);
  } while (FindNextFileW(h, &d));
  EXPECT_TRUE(FindClose(h));
  // The link whose target is missing is listed like the others and must not end the search.
  EXPECT_EQ(listed, (std::vector<std::string>{".hidden", "dangling", "dir", "dirlink", "far", "file", "near", "ro"}));
  // What the links stand for, beside the comparison above.
  WIN32_FILE_ATTRIBUTE_DATA far, near;
  ASSERT_TRUE(GetFileAttributesExW(W(u"via\\far").c_str(), GetFileExInfoStandard, &far));
  ASSERT_TRUE(GetFileAttributesExW(W(u"via\\near").c_str(), GetFileExInfoStandard, &near));
  // 7 bytes are those of ../target and 5 those of file, so both relative links were followed from
  // the folder they lie in.
  EXPECT_EQ(far.nFileSizeLow, 7u);
  EXPECT_EQ(near.nFileSizeLow, 5u);
  ::chmod(P("real/ro").c_str(), 0644);
}

TEST_F(FileInfo, SetFileAttributesChangesOnlyTheReadOnlyBitOfFiles) {
  WriteText(P("f"), "");
  // The archive bit is accepted without an error but not kept, as the exact comparison on the next
  // line shows.
  ASSERT_TRUE(SetFileAttributesW(W(u"F").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(W(u"f").c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
  struct stat st;
  ::stat(P("f").c_str(), &st);
  // 0222 covers the write permission of owner, group and others; read-only takes away all three.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_TRUE(SetFileAttributesW(W(u"f").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(W(u"f").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
  fs::create_directory(P("d"));
  // For a folder the call succeeds and has no effect on the attributes reported afterwards.
  EXPECT_TRUE(SetFileAttributesW(W(u"d").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(W(u"d").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(SetFileAttributesW(W(u"none").c_str(), 0));
  // A link's target takes the bit.
  ASSERT_EQ(::symlink(P("f").c_str(), P("l").c_str()), 0);
  ASSERT_TRUE(SetFileAttributesW(W(u"L").c_str(), FILE_ATTRIBUTE_READONLY));
  // The call named the link, but the file behind it now reports the attribute.
  EXPECT_EQ(GetFileAttributesW(W(u"f").c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
  // Missing names and folders, in and outside a scope of folder name indexes.
  for (const bool scoped : {false, true}) {
    // An optional lets one loop body run with and without the scope; it ends with each pass.
    std::optional<plat::FolderNameScope> scope;
    if (scoped) scope.emplace();
    // The folder is stored as d, so D\none fails only at its last part. In nodir\none the folder
    // itself is missing, which is a different error.
    for (const auto& [name, error] : {std::pair<std::u16string, DWORD>{u"none", ERROR_FILE_NOT_FOUND},
                                      {u"D\\none", ERROR_FILE_NOT_FOUND},
                                      {u"nodir\\none", ERROR_PATH_NOT_FOUND}}) {
      SetLastError(0);
      EXPECT_FALSE(SetFileAttributesW(W(name).c_str(), 0)) << U8(name);
      EXPECT_EQ(GetLastError(), error) << U8(name) << scoped;
    }
  }
}

TEST_F(FileInfo, TimesRoundTripThroughHandlesAndFolders) {
  WriteText(P("f"), "x");
  // 2021-03-04 05:06:07.1234567 UTC
  FILETIME write = {0, 0}, access = {0, 0};
  // FILETIME counts steps of 100 ns from 1601, and 11644473600 is the number of seconds from there
  // to 1970. The added 1234567 steps are the fraction of a second.
  unsigned long long w = (1614834367ull + 11644473600ull) * 10000000ull + 1234567ull;
  write.dwLowDateTime = DWORD(w), write.dwHighDateTime = DWORD(w >> 32);
  // One hour later than the write time, so that mixing up the two would show.
  unsigned long long a = w + 10000000ull * 3600;
  access.dwLowDateTime = DWORD(a), access.dwHighDateTime = DWORD(a >> 32);

  HANDLE h = CreateFileW(W(u"f").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, &access, &write));
  FILETIME c2, a2, w2;
  ASSERT_TRUE(GetFileTime(h, &c2, &a2, &w2));
  CloseHandle(h);
  EXPECT_EQ(Value(w2), w);
  EXPECT_EQ(Value(a2), a);
  struct stat st;
  ::stat(P("f").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1614834367);
  // 1234567 steps of 100 ns are 123456700 ns: the full precision of a FILETIME reaches the file.
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);

  // A reading handle may not set times.
  h = CreateFileW(W(u"f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(h);

  // A folder opens only with backup semantics.
  fs::create_directory(P("d"));
  // The share mode 7 is reading, writing and deleting together, so sharing cannot be the reason
  // for this refusal.
  EXPECT_EQ(CreateFileW(W(u"d").c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  h = CreateFileW(W(u"d").c_str(), GENERIC_WRITE, 7, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &write));
  ASSERT_TRUE(GetFileTime(h, &c2, &a2, &w2));
  CloseHandle(h);
  EXPECT_EQ(Value(w2), w);
  // Every file has a creation time, and setting times leaves it alone.
  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExW(W(u"f").c_str(), GetFileExInfoStandard, &d));
  EXPECT_NE(Value(d.ftCreationTime), 0u);
  EXPECT_EQ(Value(d.ftLastWriteTime), w);

  // The first member is the low half: these are 1 and 4294967296. Comparing the low halves first
  // would give the wrong order.
  FILETIME early{1, 0}, late{0, 1};
  EXPECT_EQ(CompareFileTime(&early, &late), -1);
  EXPECT_EQ(CompareFileTime(&late, &early), 1);
  EXPECT_EQ(CompareFileTime(&late, &late), 0);
}

TEST_F(FileInfo, CreateAndRemoveFolders) {
  EXPECT_TRUE(CreateDirectoryW(W(u"New").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(W(u"NEW").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Only the last part of a path is created. The parent is missing here, so the path and not the
  // name is reported.
  EXPECT_FALSE(CreateDirectoryW(W(u"a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  WriteText(P("New/f"), "");
  // The file inside keeps the folder from being removed, and a file's own name is refused with a
  // different error. Only after the file is gone does the removal work.
  EXPECT_FALSE(RemoveDirectoryW(W(u"new").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(W(u"New\\f").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  fs::remove(P("New/f"));
  EXPECT_TRUE(RemoveDirectoryW(W(u"new").c_str()));
  EXPECT_FALSE(fs::exists(P("New")));
}

TEST_F(FileInfo, CompressedSizeIsTheAllocationOfSparseFiles) {
  int fd = ::open(P("sparse").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sets a length of 64 MiB without writing any data, so the file system can leave the content
  // unallocated.
  ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
  ::close(fd);
  WriteText(P("small"), "abc");
  // Starts at 1 so that the call has to write it: left alone, it would put the result above 4 GiB
  // and fail the comparison.
  DWORD high = 1;
  DWORD low = GetCompressedFileSizeW(W(u"sparse").c_str(), &high);
  EXPECT_LT((static_cast<unsigned long long>(high) << 32 | low), 64ull << 20);
  // A file that is not sparse reports its length of 3 and not the larger block that holds it.
  EXPECT_EQ(GetCompressedFileSizeW(W(u"small").c_str(), &high), 3u);
  EXPECT_EQ(GetCompressedFileSizeW(W(u"none").c_str(), &high), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileInfo, LongAndShortNamesAreThePathOfAnExistingEntry) {
  WriteText(P("Long Name.jpeg"), "");
  char16_t buf[MAX_PATH];
  std::u16string p = W(u"Long Name.jpeg");
  EXPECT_EQ(GetLongPathNameW(p.c_str(), buf, MAX_PATH), p.size());
  EXPECT_EQ(std::u16string(buf), p);
  EXPECT_EQ(GetShortPathNameW(p.c_str(), buf, MAX_PATH), p.size());
  // On success the result excludes the terminating null. If the buffer is too small, it is the
  // size needed including the null, hence one more.
  EXPECT_EQ(GetShortPathNameW(p.c_str(), buf, 3), p.size() + 1);
  EXPECT_EQ(GetLongPathNameW(W(u"none").c_str(), buf, MAX_PATH), 0u);
}

TEST_F(FileInfo, SearchPathLooksInTheGivenFoldersThenThePath) {
  fs::create_directories(P("one"));
  fs::create_directories(P("two"));
  WriteText(P("two/tool.exe"), "");
  // The first folder is empty, so the search has to go on to the second.
  std::u16string folders = W(u"one") + u";" + W(u"two");
  char16_t buf[MAX_PATH];
  LPWSTR part = nullptr;
  DWORD n = SearchPathW(folders.c_str(), u"TOOL", u".exe", MAX_PATH, buf, &part);
  ASSERT_GT(n, 0u);
  // The result keeps the spelling that was asked for, with the extension added, although the file
  // is stored as tool.exe.
  EXPECT_EQ(std::u16string(buf, n), W(u"two\\TOOL.exe"));
  // The pointer leads into the buffer, to the start of the file name after the last backslash.
  EXPECT_EQ(std::u16string(part), u"TOOL.exe");
  EXPECT_EQ(SearchPathW(folders.c_str(), u"missing.exe", nullptr, MAX_PATH, buf, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Without a folder list the search uses PATH, which here has the Linux form with colons and
  // slashes.
  testsupport::ScopedEnv path("PATH", (P("one") + ":" + P("two")).c_str());
  EXPECT_GT(SearchPathW(nullptr, u"tool.exe", nullptr, MAX_PATH, buf, nullptr), 0u);
}

TEST_F(FileInfo, ModuleFileNamesOfTheProgramAndALibrary) {
  char16_t buf[1025];
  DWORD n = GetModuleFileNameW(nullptr, buf, 1025);
  ASSERT_GT(n, 0u);
  char exe[4096];
  // readlink adds no terminating null, so one byte is held back for the line that sets it.
  ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[len] = 0;
  EXPECT_EQ(std::u16string(buf, n), *plat::ToWindowsPath(exe));

  Dl_info info;
  // dladdr finds the library that contains the function, and the address where it is loaded serves
  // as its module handle.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&GetModuleFileNameW), &info), 0);
  n = GetModuleFileNameW(static_cast<HMODULE>(info.dli_fbase), buf, 1025);
  ASSERT_GT(n, 0u);
  EXPECT_NE(U8(std::u16string(buf, n)).find("orvwin32"), std::string::npos);
  // Truncated, as Windows truncates.
  EXPECT_EQ(GetModuleFileNameW(static_cast<HMODULE>(info.dli_fbase), buf, 4), 4u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // A buffer of 4 holds 3 characters and the terminating null, while the returned length is the
  // full 4.
  EXPECT_EQ(buf[3], u'\0');
  // The address of a local variable is not the start of any loaded module.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&info), buf, 1025), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST_F(FileInfo, RelativePathsAgainstAGivenFolderLeaveTheCurrentOneAlone) {
  std::u16string before = plat::CurrentFolder();
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(plat::NormalizeWindowsPathFrom(u"a\\..\\b.jpg", u"D:\\x\\"), u"D:\\x\\b.jpg");
  // The root of a network path is the server with its share, so a leading backslash starts after
  // "share".
  EXPECT_EQ(plat::NormalizeWindowsPathFrom(u"\\b.jpg", u"\\\\srv\\share\\x"), u"\\\\srv\\share\\b.jpg");
  EXPECT_EQ(plat::NormalizeWindowsPathFrom(u"D:b.jpg", u"D:\\x"), u"D:\\x\\b.jpg");
  // The given folder lies on another drive and says nothing about E:, so the name is taken from
  // the root of E:.
  EXPECT_EQ(plat::NormalizeWindowsPathFrom(u"E:b.jpg", u"D:\\x"), u"E:\\b.jpg");
  // A base that is not absolute cannot anchor the name, and the result is the same as without one.
  EXPECT_EQ(plat::NormalizeWindowsPathFrom(u"b.jpg", u"relative"), plat::NormalizeWindowsPath(u"b.jpg"));
  // The Windows current folder and the process's working directory are looked at separately, since
  // one could change without the other.
  EXPECT_EQ(plat::CurrentFolder(), before);
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(cwd, after);
}

}  // namespace
