// The engine object on a headless window of the test's: the notices of an
// abort and of the package's hooks arrive in their order with their values,
// the current item follows the packet, the duration line rounds to the
// nearest second without wrapping the hours, and the original-data record
// is read from a real package with its protocol lines (or not at all).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using namespace enginetest;

// Runs the engine on a real window whose queue the tests pump themselves, so posted notices can be
// compared as a list. The protocol is a real file, read back once the engine has written to it.
class PackagingEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_window.IsMade());
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    m_engine = std::make_unique<TestEngine>(&m_protocol, nullptr, m_window.Window());
  }
  void TearDown() override { m_engine.reset(); }

  std::vector<Notice> WaitForNotices(size_t count) { return PumpNotices(count); }

  // The protocol's text so far (UTF-16 as the stream writes it).
  std::string Protocol() {
    // Closing comes first so that everything written is on disk. Nothing can be logged afterwards,
    // so a test that goes on logging flushes and reads the file itself.
    m_protocol.Close();
    const std::string bytes = m_dir.Read("protocol.txt");
    // Two bytes make one character, so the text has half as many units as the file has bytes.
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return plat::ToUtf8(text);
  }

  testsupport::TestFolder m_dir;
  NoticeWindow m_window;
  CRKFile m_protocol;
  std::unique_ptr<TestEngine> m_engine;
};

TEST_F(PackagingEngine, AbortPostsItsNoticeAndStopsThePackagesHooks) {
  SPacketHeader packet;
  packet.strPath = u"C:\\Data\\a.jpg";
  EXPECT_FALSE(m_engine->IsAborted());
  EXPECT_TRUE(m_engine->GetPackage().OnProgress(40));
  EXPECT_TRUE(m_engine->GetPackage().OnPacket(25, packet));
  EXPECT_EQ(m_engine->GetCurrentItem(), u"C:\\Data\\a.jpg");
  m_engine->Abort();
  EXPECT_TRUE(m_engine->IsAborted());
  EXPECT_FALSE(m_engine->GetPackage().OnProgress(41));
  packet.strPath = u"C:\\Data\\b.jpg";
  EXPECT_FALSE(m_engine->GetPackage().OnPacket(50, packet));
  EXPECT_EQ(m_engine->GetCurrentItem(), u"C:\\Data\\b.jpg");
  // Even after the abort both hooks post their notices (41 and 50) and update the current item;
  // just their return value tells the package to stop.
  EXPECT_EQ(WaitForNotices(5), (std::vector<Notice>{{7, 40}, {4, 25}, {1, 0}, {7, 41}, {4, 50}}));
}

// A Stop pressed after a job was started but before its worker began the
// operation stops that job; a job begun without arming starts unaborted.
TEST_F(PackagingEngine, AStopBeforeTheWorkerBeginsStopsTheArmedJobOnly) {
  bool abortedInside = false;
  // Stands in for the packing work and records whether the engine counts as aborted once the
  // operation has begun.
  m_engine->m_pack = [&](TestEngine& engine) {
    abortedInside = engine.IsAborted();
    return true;
  };
  // Arming clears the flag and hands the clearing over from the operation's start to this moment,
  // so the Abort that follows survives into CreatePackage. That run uses the arming up: the next
  // one, begun without it, clears the flag itself.
  m_engine->ArmOperation();
  m_engine->Abort();
  m_engine->CreatePackage();
  EXPECT_TRUE(abortedInside);
  m_engine->Abort();
  m_engine->CreatePackage();
  EXPECT_FALSE(abortedInside) << "an operation begun without arming clears an earlier Stop";
  m_engine->Abort();
  m_engine->ArmOperation();
  m_engine->CreatePackage();
  EXPECT_FALSE(abortedInside) << "arming clears a Stop of the job before";
}

TEST_F(PackagingEngine, NoticesPostedFromAWorkerArriveInTheirOrder) {
  std::thread worker([&] {
    for (int i = 0; i <= 100; ++i) m_engine->Notify(CRKPaG::eNoticeItemProgress, i);
    m_engine->Notify(CRKPaG::eNoticeEnded, 1);
  });
  // Joining before pumping works because posting does not wait for the window's thread to take the
  // notice. The 102 notices are 101 progress values and the ended one.
  worker.join();
  const std::vector<Notice> seen = WaitForNotices(102);
  ASSERT_EQ(seen.size(), 102u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], Notice(7, i));
  EXPECT_EQ(seen.back(), Notice(0, 1));
}

// 59.6 seconds round to 60 and carry into the minute, giving 00:01:00. A null suffix and an empty
// one give the same line, with the space before the line end kept.
TEST(PackagingEngineDuration, RoundsToTheNearestSecondAndKeepsTheHours) {
  // Durations are fractions of a day, as date differences are, so one second is 1/86,400.
  constexpr double kSecond = 1.0 / (24 * 60 * 60);
  const struct {
    double seconds;
    const char16_t* suffix;
    const char16_t* line;
  } kCases[] = {
      {0.4, nullptr, u"Duration: 00:00:00 \r\n"},
      {0.6, nullptr, u"Duration: 00:00:01 \r\n"},
      {59.6, u"(pack)", u"Duration: 00:01:00 (pack)\r\n"},
      {26 * 3600.0, u"", u"Duration: 26:00:00 \r\n"},
      {26 * 3600.0 + 61, u"done", u"Duration: 26:01:01 done\r\n"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CRKPaG::DurationLine(c.seconds * kSecond, c.suffix), c.line) << c.seconds;
}

TEST_F(PackagingEngine, WriteDurationEndsTheProtocolWithTheLineAndAnEmptyOne) {
  const COleDateTime start = COleDateTime::GetCurrentTime() - COleDateTimeSpan(26.0 / 24);
  m_engine->WriteDuration(start, u"Verify");
  // 26 hours and the few seconds a busy machine may add.
  const std::string protocol = Protocol();
  // The prefix stops before the last digit and so accepts 0 to 9 extra seconds.
  EXPECT_EQ(protocol.rfind("Duration: 26:00:0", 0), 0u) << protocol;
  // The 11 characters are the 7 of " Verify" and two line ends of 2 each.
  EXPECT_EQ(protocol.substr(protocol.size() - 11), " Verify\r\n\r\n") << protocol;
}

TEST_F(PackagingEngine, TheOriginalDataRecordIsReadWithItsProtocolLines) {
  const CString path = m_dir.Win(u"with.rkpag").c_str();
  const CString bare = m_dir.Win(u"without.rkpag").c_str();
  {
    VXPackage writer(nullptr);
    ASSERT_TRUE(writer.Create(bare, u"test", nullptr));
    CRKMemFile other(false, 4096, 4096);
    other.Create(u"", false, 4096, 4096);
    other << CString(u"not the record");
    // This package does hold a data packet, but under another name, so the record must be found by
    // its name and not by being the first data packet.
    ASSERT_TRUE(writer.AppendData(other, u"another data packet", nullptr, 0, false, nullptr));
    writer.Close();

    ASSERT_TRUE(writer.Create(path, u"test", nullptr));
    CRKPaG::SOriginalData record;
    record.m_FolderMap = {{u"etFolderUser", u"C:\\User\\"}, {u"etFileSettingsDB", u"C:\\db\\"}};
    record.m_Folders = {{1, u"C:\\Empty\\", 0x10}};
    CRKMemFile stream(false, 4096, 4096);
    stream.Create(u"", false, 4096, 4096);
    record.Store(stream);
    ASSERT_TRUE(writer.AppendData(stream, CRKPaG::kOriginalDataPacket, nullptr, 0, false, nullptr));
    writer.Close();
  }

  CRKPaG::SOriginalData loaded;
  // A leftover entry shows that loading empties the record even when the package has none to
  // offer.
  loaded.m_FolderMap[u"left"] = u"over";
  ASSERT_TRUE(m_engine->GetPackage().Open(bare, true));
  EXPECT_FALSE(m_engine->LoadOrignalData(loaded));
  EXPECT_TRUE(loaded.m_FolderMap.empty());
  m_engine->GetPackage().Close();
  // Flushed and not closed, because the second half of the test still writes to this protocol.
  m_protocol.Flush();
  EXPECT_EQ(m_dir.Read("protocol.txt"), "");

  ASSERT_TRUE(m_engine->GetPackage().Open(path, true));
  ASSERT_TRUE(m_engine->LoadOrignalData(loaded));
  m_engine->GetPackage().Close();
  EXPECT_EQ(loaded.m_FolderMap.size(), 2u);
  ASSERT_EQ(loaded.m_Folders.size(), 1u);
  EXPECT_EQ(loaded.m_Folders[0].m_strPath, u"C:\\Empty\\");
  // The map is sorted by key, so etFileSettingsDB comes first although it was added second. Paths
  // appear without their drive letter, and the recorded folders are not listed.
  EXPECT_EQ(Protocol(), "Original Data:\r\netFileSettingsDB\t/db/\r\netFolderUser\t/User/\r\n");
}

}  // namespace
