#include "win32/FolderNameScope.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/PathTestSupport.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

using pathtest::U8;

namespace {

namespace fs = std::filesystem;

class FolderNameScopeTest : public pathtest::TempFolderTest {
 protected:
  // What the mapping answers on a thread without a scope: a listing now.
  std::optional<std::string> Unscoped(const std::u16string& rel) {
    std::optional<std::string> result;
    std::thread([&] { result = plat::ToPosixPath(W(rel)); }).join();
    return result;
  }
  // Runs a shell command in the test folder: a change made by another process.
  void Shell(const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + P() + "' && " + command).c_str()), 0) << command;
  }
  bool Create(const std::u16string& rel) {
    HANDLE h = CreateFileW(W(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
};

TEST_F(FolderNameScopeTest, AnswersAsAListingAfterEveryChangeWhoeverMadeIt) {
  fs::create_directories(P("f"));
  pathtest::WriteText(P("f/IMG_1.JPG"), "x");
  plat::FolderNameScope scope;
  struct Step {
    const char* what;
    std::function<void()> change;  // null: one more look-up after the step before
    std::u16string lookup;
    std::string expected;
  };
  const std::vector<Step> steps = {
      {"first look-up lists the folder", nullptr, u"f\\img_1.jpg", "f/IMG_1.JPG"},
      {"a missing name is kept as given", nullptr, u"F\\new.jpg", "f/new.jpg"},
      {"created through the layer", [&] { ASSERT_TRUE(Create(u"f\\New.JPG")); }, u"f\\NEW.jpg", "f/New.JPG"},
      {"a creation asking another case opens the existing file",
       [&] { ASSERT_FALSE(Create(u"f\\new.jpg")); }, u"f\\nEw.JpG", "f/New.JPG"},
      {"a second case variant by another process: the smaller by bytes wins", [&] { Shell("touch f/new.jpg"); },
       u"f\\NEW.JPG", "f/New.JPG"},
      {"removed through the layer: the other variant remains",
       [&] { ASSERT_TRUE(DeleteFileW(W(u"f\\New.JPG").c_str())); }, u"f\\NEW.JPG", "f/new.jpg"},
      {"renamed through the layer: the old name is gone",
       [&] { ASSERT_TRUE(MoveFileW(W(u"f\\new.jpg").c_str(), W(u"f\\Renamed.jpg").c_str())); }, u"f\\NEW.JPG",
       "f/NEW.JPG"},
      {"... and the new one is there", nullptr, u"f\\RENAMED.JPG", "f/Renamed.jpg"},
      {"copied through the layer",
       [&] { ASSERT_TRUE(CopyFileW(W(u"f\\Renamed.jpg").c_str(), W(u"f\\Copy.JPG").c_str(), TRUE)); },
       u"f\\copy.jpg", "f/Copy.JPG"},
      {"a name beyond ASCII by another process", [&] { Shell("touch 'f/\xC3\x84hnlich.txt'"); },
       u"f\\\u00E4HNLICH.TXT", "f/\xC3\x84hnlich.txt"},
      {"an ASCII name found by a sign that folds to it", [&] { Shell("touch f/k.txt"); }, u"f\\\u212A.TXT",
       "f/k.txt"},
      {"renamed by another process", [&] { Shell("mv f/k.txt f/K2.txt"); }, u"f\\\u212A.TXT",
       "f/\xE2\x84\xAA.TXT"},
      {"... to its new name", nullptr, u"f\\k2.TXT", "f/K2.txt"},
      {"removed by another process", [&] { Shell("rm 'f/\xC3\x84hnlich.txt'"); }, u"f\\\u00E4HNLICH.TXT",
       "f/\xC3\xA4HNLICH.TXT"},
      {"a folder created through the layer", [&] { ASSERT_TRUE(CreateDirectoryW(W(u"f\\Sub").c_str(), nullptr)); },
       u"F\\SUB\\x.txt", "f/Sub/x.txt"},
      {"... and removed", [&] { ASSERT_TRUE(RemoveDirectoryW(W(u"f\\Sub").c_str())); }, u"F\\SUB\\x.txt",
       "f/SUB/x.txt"},
      {"the folder replaced by another process", [&] { Shell("rm -r f && mkdir f && touch f/Fresh.txt"); },
       u"F\\FRESH.TXT", "f/Fresh.txt"},
      {"the folder renamed away and another put in its place",
       [&] { Shell("mv f g && mkdir f && touch f/Other.txt"); }, u"f\\other.TXT", "f/Other.txt"},
      {"... which does not hold the names of the old one", nullptr, u"f\\fresh.txt", "f/fresh.txt"},
      {"... which are found at its new place", nullptr, u"G\\FRESH.txt", "g/Fresh.txt"},
  };
  for (const Step& step : steps) {
    if (step.change) step.change();
    if (::testing::Test::HasFatalFailure()) return;
    const std::optional<std::string> scoped = plat::ToPosixPath(W(step.lookup));
    EXPECT_EQ(scoped, P(step.expected)) << step.what;
    EXPECT_EQ(scoped, Unscoped(step.lookup)) << step.what;
  }
}

// The spellings of one name in any case come and go in every order, also
// beyond ASCII, in two folders at once and beside a name that is not UTF-8:
// the smallest by bytes of those there now is the answer, as a listing gives.
TEST_F(FolderNameScopeTest, CaseVariantsOfANameAnswerTheSmallestThereAsTheyComeAndGo) {
  fs::create_directories(P("v"));
  fs::create_directories(P("w"));
  plat::FolderNameScope scope;
  const struct {
    const char* change;  // a shell command, or null
    std::u16string lookup;
    std::string expected;
  } steps[] = {
      {nullptr, u"v\\nAmE.TxT", "v/nAmE.TxT"},
      {"touch v/Name.txt", u"v\\nAmE.TxT", "v/Name.txt"},
      {"touch v/name.txt", u"v\\nAmE.TxT", "v/Name.txt"},
      {"touch v/NAME.txt", u"v\\nAmE.TxT", "v/NAME.txt"},
      {"touch v/naMe.txt", u"v\\nAmE.TxT", "v/NAME.txt"},
      {"rm v/NAME.txt", u"v\\nAmE.TxT", "v/Name.txt"},
      {"rm v/Name.txt", u"v\\nAmE.TxT", "v/naMe.txt"},
      {"mv v/naMe.txt v/other", u"v\\nAmE.TxT", "v/name.txt"},
      {"rm v/name.txt", u"v\\nAmE.TxT", "v/nAmE.TxT"},
      {"touch 'v/\xE2\x84\xAA" "ey' v/KEY", u"v\\key", "v/KEY"},
      {"rm v/KEY", u"v\\key", "v/\xE2\x84\xAA" "ey"},
      {"touch v/\xC3\x84" "b", u"v\\\u00E4B", "v/\xC3\x84" "b"},
      {"touch v/\xC3\xA4" "B", u"v\\\u00E4b", "v/\xC3\x84" "b"},
      {"rm v/\xC3\x84" "b", u"v\\\u00C4b", "v/\xC3\xA4" "B"},
      {"touch \"$(printf 'v/\\377.txt')\"", u"v\\\u00FF.TXT", "v/\xC3\xBF.TXT"},
      {"touch w/Two.txt v/two.TXT", u"w\\TWO.TXT", "w/Two.txt"},
      {nullptr, u"v\\TWO.TXT", "v/two.TXT"},
      {"rm w/Two.txt", u"w\\TWO.TXT", "w/TWO.TXT"},
      {nullptr, u"v\\TWO.TXT", "v/two.TXT"},
  };
  for (const auto& step : steps) {
    if (step.change) Shell(step.change);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string what = step.change ? step.change : "(no change)";
    const std::optional<std::string> scoped = plat::ToPosixPath(W(step.lookup));
    EXPECT_EQ(scoped, P(step.expected)) << what;
    EXPECT_EQ(scoped, Unscoped(step.lookup)) << what;
  }
  EXPECT_TRUE(fs::exists(P("v/\xFF.txt")));
}

// A move into a folder decides by what the mapping saw of its target and
// the target's folder; inside a scope the folder's index stands for the
// look at the folder, and every case ends as it does without a scope.
TEST_F(FolderNameScopeTest, AMoveDecidesAsWithoutAScopeWhateverTheTargetsFolderIs) {
  const struct {
    const char* what;
    std::u16string target;
    bool moved;
    DWORD error;
    std::string lands;  // where the file is after a move
  } cases[] = {
      {"a free name in a folder", u"to\\NEW.jpg", true, 0, "to/NEW.jpg"},
      {"a free name in another case of the folder", u"TO\\new.jpg", true, 0, "to/new.jpg"},
      {"a name taken in another case", u"to\\TAKEN.JPG", false, ERROR_ALREADY_EXISTS, ""},
      {"a folder that is not there", u"gone\\new.jpg", false, ERROR_PATH_NOT_FOUND, ""},
      {"a file in the folder's place", u"file\\new.jpg", false, ERROR_PATH_NOT_FOUND, ""},
      {"a link to the folder", u"link\\new.jpg", true, 0, "to/new.jpg"},
      {"a folder below one that is not there", u"gone\\deeper\\new.jpg", false, ERROR_PATH_NOT_FOUND, ""},
  };
  for (const auto& c : cases) {
    for (const bool scoped : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (scoped ? " in a scope" : " without a scope"));
      for (const auto& e : fs::directory_iterator(P())) fs::remove_all(e.path());
      fs::create_directories(P("to"));
      pathtest::WriteText(P("a.jpg"), "a");
      pathtest::WriteText(P("to/taken.jpg"), "t");
      pathtest::WriteText(P("file"), "f");
      fs::create_directory_symlink(P("to"), P("link"));
      std::optional<plat::FolderNameScope> scope;
      if (scoped) scope.emplace();
      SetLastError(0);
      EXPECT_EQ(MoveFileExW(W(u"a.jpg").c_str(), W(c.target).c_str(), 0) != FALSE, c.moved);
      if (!c.moved) {
        EXPECT_EQ(GetLastError(), c.error);
      }
      EXPECT_EQ(fs::exists(P("a.jpg")), !c.moved);
      if (c.moved) {
        EXPECT_TRUE(fs::exists(P(c.lands)));
      }
      EXPECT_EQ(pathtest::ReadText(P("to/taken.jpg")), "t");
    }
  }
}

// What an attribute call answers for names and folders that are there, in
// another case, missing, or come and go between calls: inside a scope the
// indexes of the name's folder and of the folder above it stand for the
// looks, and every answer is that of a thread without a scope.
TEST_F(FolderNameScopeTest, AttributesOfMissingNamesAndFoldersFollowEveryChange) {
  fs::create_directories(P("d/sub"));
  pathtest::WriteText(P("d/sub/There.jpg"), "x");
  pathtest::WriteText(P("d/file.txt"), "x");
  fs::create_symlink(P("d/gone"), P("d/dangling"));
  plat::FolderNameScope scope;
  // The error GetFileAttributesW gives for a name on this thread (0: found).
  const auto error = [&](const std::u16string& rel) -> DWORD {
    SetLastError(0);
    return GetFileAttributesW(W(rel).c_str()) == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
  };
  const auto unscoped = [&](const std::u16string& rel) {
    DWORD result = 0;
    std::thread([&] { result = error(rel); }).join();
    return result;
  };
  struct Step {
    const char* what;
    std::function<void()> change;  // null: one more look after the step before
    std::u16string name;
    DWORD error;
  };
  const std::vector<Step> steps = {
      {"a name that is there", nullptr, u"d\\sub\\There.jpg", 0},
      {"... in another case, its folder too", nullptr, u"D\\SUB\\there.JPG", 0},
      {"a missing name in a folder", nullptr, u"d\\sub\\none.jpg", ERROR_FILE_NOT_FOUND},
      {"... in another case of the folder", nullptr, u"d\\SUB\\none.jpg", ERROR_FILE_NOT_FOUND},
      {"a missing folder", nullptr, u"d\\nosub\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"... asked again", nullptr, u"d\\NOSUB\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"a missing folder below a missing one", nullptr, u"d\\nosub\\deeper\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"a file in a folder's place", nullptr, u"d\\file.txt\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"a link to no folder in a folder's place", nullptr, u"d\\dangling\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"the missing folder made by another process", [&] { Shell("mkdir d/nosub"); }, u"d\\NOSUB\\none.jpg",
       ERROR_FILE_NOT_FOUND},
      {"... and a name in it", [&] { Shell("touch d/nosub/None.jpg"); }, u"d\\nosub\\none.jpg", 0},
      {"a folder made in another case of the name asked", [&] { Shell("mkdir d/Later"); }, u"d\\later\\x.jpg",
       ERROR_FILE_NOT_FOUND},
      {"the folder removed by another process", [&] { Shell("rm -r d/nosub"); }, u"d\\nosub\\none.jpg",
       ERROR_PATH_NOT_FOUND},
      {"... made again in its case, a name in it missing", [&] { Shell("mkdir d/nosub"); },
       u"d\\nosub\\other.jpg", ERROR_FILE_NOT_FOUND},
      {"the folder replaced by a file", [&] { Shell("mv d/sub d/old && touch d/sub"); }, u"d\\sub\\There.jpg",
       ERROR_PATH_NOT_FOUND},
      {"... and by a folder again", [&] { Shell("rm d/sub && mkdir d/sub"); }, u"d\\sub\\There.jpg",
       ERROR_FILE_NOT_FOUND},
      {"the folder above replaced by another process", [&] { Shell("mv d e && mkdir -p d/nosub"); },
       u"d\\sub\\none.jpg", ERROR_PATH_NOT_FOUND},
      {"... which holds a folder the old one lacked", nullptr, u"d\\NOSUB\\none.jpg", ERROR_FILE_NOT_FOUND},
      {"... while the old one is found where it went", nullptr, u"e\\old\\there.jpg", 0},
  };
  for (const Step& step : steps) {
    if (step.change) step.change();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(error(step.name), step.error) << step.what;
    EXPECT_EQ(unscoped(step.name), step.error) << step.what;
  }
}

// The target of a copy or a move is most often missing, and inside a scope
// its folder's index answers for it alone: a target another process makes
// or removes between calls, in the exact case or another, and a target
// folder replaced between calls, end each call as a look at the disk would.
TEST_F(FolderNameScopeTest, CopyAndMoveTargetsThatOthersMakeBetweenCallsAreSeen) {
  fs::create_directories(P("to"));
  pathtest::WriteText(P("src.jpg"), "s");
  struct Step {
    const char* what;
    std::function<void()> change;  // null: the call right after the step before
    bool move;                     // else a copy that fails if the target exists
    std::u16string target;
    DWORD error;         // 0: done
    std::string lands;   // where the source's content is then
  };
  constexpr bool kCopy = false, kMove = true;
  const std::vector<Step> steps = {
      {"a free name", nullptr, kCopy, u"to\\a.jpg", 0, "to/a.jpg"},
      {"the name just made", nullptr, kCopy, u"to\\A.JPG", ERROR_FILE_EXISTS, ""},
      {"a name another process makes", [&] { Shell("echo o > to/b.jpg"); }, kCopy, u"to\\b.jpg", ERROR_FILE_EXISTS,
       ""},
      {"... in another case", [&] { Shell("echo o > to/C.JPG"); }, kCopy, u"to\\c.jpg", ERROR_FILE_EXISTS, ""},
      {"... moved onto", [&] { Shell("echo o > to/D.JPG"); }, kMove, u"to\\d.jpg", ERROR_ALREADY_EXISTS, ""},
      {"a name another process removes", [&] { Shell("rm to/b.jpg"); }, kCopy, u"to\\B.jpg", 0, "to/B.jpg"},
      {"a name another process renames away", [&] { Shell("mv to/C.JPG to/e.jpg"); }, kMove, u"to\\c.jpg", 0,
       "to/c.jpg"},
      {"... and that one moved away too", [&] { Shell("mv to/c.jpg elsewhere.jpg"); }, kCopy, u"to\\C.jpg", 0, "to/C.jpg"},
      {"the folder replaced by another process",
       [&] { Shell("mv to old && mkdir to && echo o > to/Fresh.jpg"); }, kCopy, u"to\\FRESH.jpg", ERROR_FILE_EXISTS,
       ""},
      {"... which lacks what the old one held", nullptr, kCopy, u"to\\a.jpg", 0, "to/a.jpg"},
      {"the folder removed by another process", [&] { Shell("rm -r to"); }, kCopy, u"to\\x.jpg",
       ERROR_PATH_NOT_FOUND, ""},
      {"... and a move into it", nullptr, kMove, u"to\\x.jpg", ERROR_PATH_NOT_FOUND, ""},
      {"... made again in another case", [&] { Shell("mkdir TO"); }, kMove, u"to\\x.jpg", 0, "TO/x.jpg"},
  };
  plat::FolderNameScope scope;
  for (const Step& step : steps) {
    if (step.change) step.change();
    if (::testing::Test::HasFatalFailure()) return;
    SetLastError(0);
    const BOOL done = step.move ? MoveFileExW(W(u"src.jpg").c_str(), W(step.target).c_str(), 0)
                                : CopyFileW(W(u"src.jpg").c_str(), W(step.target).c_str(), TRUE);
    EXPECT_EQ(done ? 0u : GetLastError(), step.error) << step.what;
    if (!step.lands.empty()) {
      EXPECT_EQ(pathtest::ReadText(P(step.lands)), "s") << step.what;
    }
    if (!fs::exists(P("src.jpg"))) pathtest::WriteText(P("src.jpg"), "s");
  }
}

TEST_F(FolderNameScopeTest, NestedScopesShareTheIndexUntilTheOutermostEnds) {
  fs::create_directories(P("f"));
  {
    plat::FolderNameScope outer;
    EXPECT_EQ(plat::ToPosixPath(W(u"f\\a.txt")), P("f/a.txt"));
    {
      plat::FolderNameScope inner;
      ASSERT_TRUE(Create(u"f\\A.txt"));
      EXPECT_EQ(plat::ToPosixPath(W(u"f\\a.TXT")), P("f/A.txt"));
    }
    // The inner scope's end leaves the outer one's index in force and current.
    ASSERT_TRUE(Create(u"f\\B.txt"));
    EXPECT_EQ(plat::ToPosixPath(W(u"F\\b.txt")), P("f/B.txt"));
    ASSERT_TRUE(DeleteFileW(W(u"f\\a.txt").c_str()));
    EXPECT_EQ(plat::ToPosixPath(W(u"f\\a.txt")), P("f/a.txt"));
  }
  ASSERT_TRUE(Create(u"f\\C.txt"));
  EXPECT_EQ(plat::ToPosixPath(W(u"f\\c.TXT")), P("f/C.txt"));
}

class FolderNameScopeThreads : public FolderNameScopeTest {};

TEST_F(FolderNameScopeThreads, ThreadsWithAndWithoutScopesSeeEachOthersFiles) {
  fs::create_directories(P("f"));
  constexpr int kFilesPerThread = 200;
  // Each thread makes its own files, then resolves every file of all threads by another case.
  const auto name = [](int thread, int i) { return u"T" + std::u16string(1, char16_t(u'0' + thread)) + u"_" +
                                                   plat::FromUtf8(std::to_string(i)) + u".jpg"; };
  constexpr int kThreads = 3;  // the last one without a scope
  std::barrier listed(kThreads), made(kThreads);
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::optional<plat::FolderNameScope> scope;
      if (t + 1 < kThreads) scope.emplace();
      EXPECT_EQ(plat::ToPosixPath(W(u"f\\missing")), P("f/missing"));  // the index is built before anyone writes
      listed.arrive_and_wait();
      for (int i = 0; i < kFilesPerThread; ++i) EXPECT_TRUE(Create(u"f\\" + name(t, i)));
      made.arrive_and_wait();
      for (int other = 0; other < kThreads; ++other)
        for (int i = 0; i < kFilesPerThread; ++i) {
          std::u16string upper = name(other, i);
          for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
          seen[t].push_back(plat::ToPosixPath(W(u"f\\" + upper)).value_or(""));
        }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> expected;
  for (int other = 0; other < kThreads; ++other)
    for (int i = 0; i < kFilesPerThread; ++i) expected.push_back(P("f/" + U8(name(other, i))));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
}

TEST_F(FolderNameScopeTest, ChangesBeyondWhatTheEventQueueHoldsListTheFolderAgain) {
  fs::create_directories(P("f"));
  plat::FolderNameScope scope;
  EXPECT_EQ(plat::ToPosixPath(W(u"f\\LAST.TXT")), P("f/LAST.TXT"));
  // More creations than the kernel queues for one reader by default (16,384).
  for (int i = 0; i < 17000; ++i) {
    const int fd = ::open(P("f/n" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << i;
    ::close(fd);
  }
  pathtest::WriteText(P("f/Last.txt"), "x");
  EXPECT_EQ(plat::ToPosixPath(W(u"f\\LAST.TXT")), P("f/Last.txt"));
  EXPECT_EQ(plat::ToPosixPath(W(u"f\\N0")), P("f/n0"));
}

}  // namespace
