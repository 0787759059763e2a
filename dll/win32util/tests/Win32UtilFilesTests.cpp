/*
 * Checks the file helpers on real files in a test folder. The Progress callback writes into a
 * ProgressLog passed as its data pointer and gives a chosen answer on its second call, so the copy
 * test can see how often a copy asks and how it reacts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"
#include "win32util/Win32Util.h"

namespace {

struct ProgressLog {
  int calls = 0;
  DWORD answerAt2 = Win32Util::kProgressContinue;
  ULONGLONG lastCopied = 0, total = 0;
};

DWORD Progress(ULONGLONG total, ULONGLONG copied, void* data) {
  auto* log = static_cast<ProgressLog*>(data);
  ++log->calls;
  log->total = total;
  log->lastCopied = copied;
  // Answering in the middle leaves two blocks uncopied, so quiet and cancel differ visibly from a
  // full run.
  return log->calls == 2 ? log->answerAt2 : Win32Util::kProgressContinue;
}

}  // namespace

TEST(Win32UtilFiles, CopyWithProgressReportsEachBlockAndCancelLeavesNoTarget) {
  testsupport::TestFolder folder;
  folder.Write("big.bin", std::string(200 * 1024, 'x'));
  struct Case {
    DWORD answer;
    bool ok;
    int calls;
  } cases[] = {
      {Win32Util::kProgressContinue, true, 4},  // 64+64+64+8 KiB
      {Win32Util::kProgressQuiet, true, 2},
      {Win32Util::kProgressCancel, false, 2},
      {Win32Util::kProgressStop, false, 2},
  };
  // copy.bin is reused: the quiet case overwrites the file of the first, and the cancel case must
  // delete one that was there before.
  for (const Case& c : cases) {
    ProgressLog log;
    log.answerAt2 = c.answer;
    const bool ok =
        Win32Util::CopyFileWithProgress(folder.Win(u"big.bin"), folder.Win(u"copy.bin"), &Progress, &log, false);
    EXPECT_EQ(ok, c.ok) << c.answer;
    EXPECT_EQ(log.calls, c.calls) << c.answer;
    EXPECT_EQ(log.total, 200u * 1024);
    EXPECT_EQ(folder.Exists("copy.bin"), c.ok) << c.answer;
    if (c.ok) {
      EXPECT_EQ(folder.Read("copy.bin"), folder.Read("big.bin"));
    } else {
      EXPECT_EQ(GetLastError(), 1235u);
    }
  }
  // A target that exists is kept when asked to.
  folder.Write("copy.bin", "old");
  // CREATE_NEW fails at the open, before the cleanup that deletes a partial copy.
  EXPECT_FALSE(
      Win32Util::CopyFileWithProgress(folder.Win(u"big.bin"), folder.Win(u"copy.bin"), nullptr, nullptr, true));
  EXPECT_EQ(folder.Read("copy.bin"), "old");
}

TEST(Win32UtilFiles, FilesSizesAndIdentities) {
  testsupport::TestFolder folder;
  folder.Write("a.jpg", "12345");
  // A hard link, so a.jpg and b.jpg share one file index.
  ASSERT_EQ(::link(folder.Posix("a.jpg").c_str(), folder.Posix("b.jpg").c_str()), 0);
  folder.Write("c.jpg", "other");

  // Shrinks from 5 bytes to 3, then grows to 6 with zeros filling the gap.
  ASSERT_TRUE(Win32Util::SetFileSize(folder.Win(u"c.jpg"), 3, true));
  EXPECT_EQ(folder.Read("c.jpg"), "oth");
  ASSERT_TRUE(Win32Util::SetFileSize(folder.Win(u"c.jpg"), 6, false));
  // The length 6 is needed, as a plain literal would end at the first NUL.
  EXPECT_EQ(folder.Read("c.jpg"), std::string("oth\0\0\0", 6));

  ULONGLONG size = 0;
  FILETIME created, accessed, written;
  ASSERT_TRUE(Win32Util::GetFileSizeAndTimes(folder.Win(u"a.jpg"), size, created, accessed, written));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(Win32Util::ExistsBySearch(folder.Win(u"a.jpg")));
  EXPECT_TRUE(Win32Util::ExistsBySearch(folder.Win()));
  EXPECT_FALSE(Win32Util::ExistsBySearch(folder.Win(u"none.jpg")));

  std::map<std::u16string, std::pair<DWORD, ULONGLONG>> ids;
  ASSERT_TRUE(Win32Util::GetFolderIdentities(folder.Win(), ids));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[u"a.jpg"], ids[u"b.jpg"]);  // one file under two names
  EXPECT_NE(ids[u"a.jpg"], ids[u"c.jpg"]);

  // Mode 0444 shows up as the read-only flag, which IsWritable must clear.
  ASSERT_EQ(::chmod(folder.Posix("c.jpg").c_str(), 0444), 0);
  EXPECT_TRUE(Win32Util::IsWritable(folder.Win(u"c.jpg")));
  EXPECT_EQ(GetFileAttributesW(folder.Win(u"c.jpg").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(Win32Util::IsWritable(folder.Win(u"none.jpg")));
}
