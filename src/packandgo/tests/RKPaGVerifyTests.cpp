// Verifying packages the test writes itself, one run per case: a sound
// package, one with only its original-data record, one without it, one cut
// short, one with a damaged last packet, a file that is no package, and a
// stop during the verification; the protocol lines, the result, the last
// error, the summary and the main bar's percent notices of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/CraftedPackage.h"
#include "src/packandgo/tests/DatabaseTestSupport.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

// Stops the verification at its second packet, as Stop would.
class VerifyAbortingPackage : public CRKPaGPackage {
 public:
  // The base gets a null first argument; the engine is also kept here by reference, so it must
  // outlive this package.
  explicit VerifyAbortingPackage(CRKPaG& engine) : CRKPaGPackage(nullptr, engine), m_engine(engine) {}
  // The count rises before the base call, and the base still runs after Abort. The second packet
  // therefore sends its percent notice before the stop takes effect, which is why the stop case
  // expects 0 and 25 rather than 0 alone.
  bool OnPacket(int percent, const SPacketHeader& packet) override {
    if (++m_packets == 2) m_engine.Abort();
    return CRKPaGPackage::OnPacket(percent, packet);
  }

 private:
  CRKPaG& m_engine;
  int m_packets = 0;
};

// Deriving gives access to the engine's m_package, so a test can put its own package object in the
// place of the engine's.
class VerifyEngine : public CRKPaG {
 public:
  using CRKPaG::CRKPaG;
  // Call this before VerifyPackage: the assignment destroys the package object the engine held
  // until then.
  void AbortAtSecondPacket() { m_package = std::make_unique<VerifyAbortingPackage>(*this); }
};

// The stop condition for PumpNoticesUntil: pumping may end once the ended notice is among those
// seen.
bool VerifyEnded(const std::vector<Notice>& seen) {
  return std::any_of(seen.begin(), seen.end(), [](const Notice& n) { return n.first == CRKPaG::eNoticeEnded; });
}

// Public: the cases' preparations reach it through a reference.
class VerifyPackage : public ::testing::Test {
 public:
  // The expected texts are read with GetString, so the resources must be loaded before a test body
  // builds its table.
  static void SetUpTestSuite() { LoadProgramResources(); }
  void SetUp() override { ASSERT_TRUE(m_window->IsMade()); }

  std::u16string W(const std::string& name) const { return m_dir.Win(plat::FromUtf8(name)); }
  // Builds the expected last error from the program's own resource text, with {0} replaced by the
  // path in its Windows form, and returns UTF-8 so that it compares with the engine's converted
  // text.
  std::string Text(const char16_t* id, const std::u16string& path) const {
    CString text = CPAGResManager::Instance()->GetString(id);
    text.Replace(u"{0}", path.c_str());
    return plat::ToUtf8(text.GetString());
  }

  testsupport::TestFolder m_dir;
  std::unique_ptr<NoticeWindow> m_window = std::make_unique<NoticeWindow>();
};

TEST_F(VerifyPackage, EachKindOfPackageGetsItsLinesAndResult) {
  const std::string damage =
      "Error: Verification completed with errors. The package file is damaged and must be replaced from a backup copy.";
  const std::string fine = "Verification successfully completed.";
  pag::SOriginalData record;
  record.m_FolderMap = {{u"etFolderConfig", u"C:\\config\\"}};
  // Together with the original-data record these make four packets. Their contents are 5000, 3 and
  // 4 bytes long, so progress counted by bytes would differ clearly from progress counted by
  // packets.
  const std::vector<craftedtest::Packet> three = {{u"C:\\config\\a.txt", 100, std::string(5000, 'a')},
                                     {u"C:\\config\\b.txt", 100, "bbb"},
                                     {u"C:\\config\\c.txt", 100, "cccc"}};
  struct Case {
    const char* what;
    std::function<void(VerifyPackage&, const std::u16string&)> make;
    bool abort;
    bool result;
    // Lines expected between "Verification started." and the duration, in order.
    std::vector<std::string> lines;
    std::string lastError;
    // The percentage goes by packet count and is sent as a packet starts: four packets give 0, 25,
    // 50 and 75, one gives 0, and 100 is not among them.
    std::vector<LPARAM> percents;  // notice 4
  };
  const std::u16string path = W("p.rkpag");
  // The protocol names the package by its POSIX path.
  const std::string pathText = m_dir.Posix("p.rkpag");
  // The lambdas capture the record, the packet list and the path by reference, so the table must
  // stay in the scope of those locals.
  const Case cases[] = {
      {"a sound package", [&](VerifyPackage&, const std::u16string& p) { craftedtest::Write(p, &record, three); },
       false, true, {"Original Data:", "etFolderConfig\t/config/", "*created*", "4 packets verified.", fine},
       "", {0, 25, 50, 75}},
      {"only the original-data record",
       [&](VerifyPackage&, const std::u16string& p) { craftedtest::Write(p, &record, {}); }, false, true,
       {"Original Data:", "etFolderConfig\t/config/", "*created*", "1 packets verified.", fine}, "", {0}},
      {"no original-data record", [&](VerifyPackage&, const std::u16string& p) { craftedtest::Write(p, nullptr, three); },
       false, false, {"Error: Cannot load original data record.", damage},
       plat::ToUtf8(CPAGResManager::Instance()->GetString(u"VXR_ERRMSG_ORIGINALDATA").GetString()), {}},
      // The package does not fit its file, so it does not open at all.
      {"the last packet cut short",
       [&](VerifyPackage& test, const std::u16string& p) {
         // The package is first written whole and then loses its final two bytes, which leaves its
         // last packet claiming more than the file holds.
         craftedtest::Write(p, &record, three);
         fs::resize_file(test.m_dir.Posix("p.rkpag"), fs::file_size(test.m_dir.Posix("p.rkpag")) - 2);
       },
       false, false, {"Error: Cannot open package file " + pathText + ".", damage},
       Text(u"VXR_ERRMSG_FRM_VERIFYFILE_OPEN", path), {}},
      {"a damaged last packet",
       [&](VerifyPackage&, const std::u16string& p) {
         // Damages a copy, because the stop case further down still needs the three sound packets.
         auto packets = three;
         packets.back().damaged = true;
         craftedtest::Write(p, &record, packets);
       },
       false, false,
       {"Original Data:", "etFolderConfig\t/config/", "*created*", "Verification of file /config/c.txt failed.",
        damage},
       Text(u"VXR_ERRMSG_FRM_VERIFYFILE", u"C:\\config\\c.txt"), {0, 25, 50, 75}},
      {"a file that is no package",
       [&](VerifyPackage& test, const std::u16string&) { test.m_dir.Write("p.rkpag", std::string(2000, 'x')); }, false,
       false, {"Error: Cannot open package file " + pathText + ".", damage},
       Text(u"VXR_ERRMSG_FRM_VERIFYFILE_OPEN", path), {}},
      {"a stop during the verification",
       [&](VerifyPackage&, const std::u16string& p) { craftedtest::Write(p, &record, three); }, true, false,
       {"Original Data:", "etFolderConfig\t/config/", "*created*", "Verification aborted by user."},
       plat::ToUtf8(CPAGResManager::Instance()->GetString(u"VXR_ERRMSG_USERABORT").GetString()), {0, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's package; on the first pass there is none, and remove then just
    // returns false.
    fs::remove(m_dir.Posix("p.rkpag"));
    c.make(*this, path);
    // A separate reader notes the packets' sizes for the summary check. Its block ends before the
    // engine opens the same file. Where the package doesn't open the list stays empty, which does
    // no harm, since the total is compared only after a successful run.
    std::vector<SPacketHeader> packetsSeen;
    {
      VXPackage reader(nullptr);
      if (reader.Open(path.c_str(), true)) packetsSeen = reader.GetPackets();
    }
    // Declared before the engine, which holds a pointer to it, so it is destroyed after the
    // engine.
    CRKFile protocol;
    ASSERT_TRUE(protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    VerifyEngine engine(&protocol, nullptr, m_window->Window());
    engine.GetRunSettings().m_strVerifyPackage = path.c_str();
    if (c.abort) engine.AbortAtSecondPacket();
    // An ended notice left from the case before would satisfy VerifyEnded at once.
    ClearNotices();
    EXPECT_EQ(engine.VerifyPackage(), c.result);
    const auto notices = PumpNoticesUntil(VerifyEnded);
    protocol.Close();
    auto lines = databasetest::ProtocolLines(m_dir.Posix("protocol.txt"));
    // Guards the arithmetic below: with fewer than three lines, size() - 2 and the range for the
    // middle would not be valid.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Verification started.");
    // The duration's value is on the very last line and varies from run to run, so it is not
    // compared.
    EXPECT_EQ(lines[lines.size() - 2], "Duration");
    std::vector<std::string> middle(lines.begin() + 1, lines.end() - 2);
    // Replaces the line with the changing creation date by a fixed mark. The prefix has 20
    // characters and the suffix 19, so a length above 40 leaves at least two for the date and
    // keeps the substr offset from wrapping below zero.
    for (std::string& line : middle)
      if (line.rfind("Package created on: ", 0) == 0 && line.size() > 40 &&
          line.substr(line.size() - 19) == " by Crafted by test")
        line = "*created*";
    EXPECT_EQ(middle, c.lines) << ::testing::PrintToString(lines);
    EXPECT_EQ(plat::ToUtf8(engine.GetLastErrorText().GetString()), c.lastError);
    std::vector<LPARAM> percents;
    std::vector<LPARAM> ended;
    for (const Notice& n : notices) {
      if (n.first == CRKPaG::eNoticeOverallProgress) percents.push_back(n.second);
      if (n.first == CRKPaG::eNoticeEnded) ended.push_back(n.second);
    }
    EXPECT_EQ(percents, c.percents);
    // Comparing whole vectors also catches a second ended notice, not just a wrong value.
    EXPECT_EQ(ended, std::vector<LPARAM>{c.result ? 1 : 0});
    if (c.result) {
      // Every packet counts, the record's too; the total is of all their original sizes.
      EXPECT_EQ(engine.GetRunSummary().m_dwPacketCount, static_cast<DWORD>(c.percents.size()));
      ULONGLONG total = 0;
      for (const SPacketHeader& packet : packetsSeen) total += packet.ullOriginalSize;
      EXPECT_EQ(engine.GetRunSummary().m_nTotalSize, total);
    }
  }
}

}  // namespace
