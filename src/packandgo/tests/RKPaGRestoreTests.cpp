// Restoring packages that packing made and packages the test writes itself:
// - a round trip onto a second set of application folders (another
//   computer): every file at this computer's folder of its kind with its
//   bytes, the database checked, the settings database in the settings
//   folder, the recorded folders made, the notices in order and data
//   packets never moving the main bar;
// - into a target folder on a mapped drive, with the mapping lines;
// - the edge cases of one run each: no recorded folders, newer files kept
//   within and outside half a second, a read-only target, a target in use,
//   a checksum error, a packet whose sizes disagree, an abort inside a large file;
// - crafted paths that would leave the folders they are meant for, each
//   refused before anything is made, and a package cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKFile.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/CraftedPackage.h"
#include "src/packandgo/tests/DatabaseTestSupport.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

// Matches the ended notice whatever value it carries, so pumping also stops after a run that
// failed.
bool RestoreEnded(const std::vector<Notice>& seen) {
  return std::any_of(seen.begin(), seen.end(), [](const Notice& n) { return n.first == CRKPaG::eNoticeEnded; });
}

// The engine's package, stopping the run at the first progress inside a file as Stop would.
class RestoreAbortingPackage : public CRKPaGPackage {
 public:
  RestoreAbortingPackage(CRKPaG& engine) : CRKPaGPackage(nullptr, engine), m_engine(engine) {}
  // Abort comes before the base call, so the base hook already sees an aborted engine when it
  // decides whether to go on. The IsAborted check keeps later progress calls from aborting again
  // and posting a second abort notice.
  bool OnProgress(int percent) override {
    if (!m_engine.IsAborted()) m_engine.Abort();
    return CRKPaGPackage::OnProgress(percent);
  }

 private:
  CRKPaG& m_engine;
};

class RestoreEngine : public CRKPaG {
 public:
  using CRKPaG::CRKPaG;
  // Swaps the engine's package object, so it has to be called before Run and while nobody holds a
  // reference from GetPackage. The swap lasts as long as the engine, which SetUp makes anew for
  // every test.
  void AbortInsideFiles() { m_package = std::make_unique<RestoreAbortingPackage>(*this); }
};

// Public: the cases' preparations reach it through a reference.
class RestorePackage : public ::testing::Test {
 public:
  static void SetUpTestSuite() { LoadProgramResources(); }

  // Sets up two computers in one test folder: m1 is where packages come from, m2 is where the
  // engine under test lives. The window and the protocol must exist before the engine, which is
  // given pointers to both.
  void SetUp() override {
    ASSERT_TRUE(m_window->IsMade());
    for (const char* folder : {"m1/config", "m1/cache", "m1/settings", "m1/dbs", "m2/config", "m2/cache",
                               "m2/settings", "packages", "target", "outside"})
      fs::create_directories(m_dir.Posix(folder));
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    m_engine = std::make_unique<RestoreEngine>(&m_protocol, nullptr, m_window->Window());
    // The engine knows the m2 folders while Record describes m1, so a correct restore has to
    // translate between them: a packet at m1/config/x.txt is expected at m2/config/x.txt.
    m_engine->SetApplicationFolders(Machine("m2"));
    auto& settings = m_engine->GetRunSettings();
    // With no flags set, the target folder below plays no part. Tests that set
    // eRunRestoreToTargetFolder get their files under target/crafted, the last part being the
    // package name without its extension.
    settings.m_dwFlags = 0;
    settings.m_strRestorePackage = Win("packages/crafted.rkpag");
    settings.m_strTargetFolder = Win("target");
  }
  // The engine holds pointers to the protocol and the window, so it is destroyed while both are
  // still there.
  void TearDown() override { m_engine.reset(); }

  // Turns a slash path relative to the test folder into a full Windows path. "m1/config/x.txt" is
  // handed to the test folder as "m1\config\x.txt"; the Posix form of the same name is used for
  // checks on disk.
  CString Win(const std::string& relative) const {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return CString(m_dir.Win(plat::FromUtf8(path)).c_str());
  }
  std::u16string W(const std::string& relative) const { return Win(relative).GetString(); }
  // The folder map of one computer, keyed by the names the original-data record uses. The settings
  // database's key maps to the folder that holds it, not to the file itself.
  std::map<CString, CString> Machine(const std::string& name) const {
    return {{u"etFolderConfig", Win(name + "/config/")},
            {u"etFolderCache", Win(name + "/cache/")},
            {u"etFileSettingsDB", Win(name + "/settings/")}};
  }
  // The original-data record packing on the first computer would write.
  pag::SOriginalData Record(std::vector<std::string> folders = {}) const {
    // The folder map is m1's, so the restoring engine sees a foreign computer. The default of no
    // folders gives a record that has a map but asks for no folder to be made.
    pag::SOriginalData record;
    record.m_FolderMap = Machine("m1");
    for (const auto& folder : folders) record.m_Folders.push_back({0, Win(folder), FILE_ATTRIBUTE_DIRECTORY});
    return record;
  }
  // The default name is the package SetUp put into the run settings. A test that writes under
  // another name has to change m_strRestorePackage too.
  void Craft(const pag::SOriginalData& record, const std::vector<craftedtest::Packet>& packets,
             const std::string& name = "packages/crafted.rkpag") {
    craftedtest::Write(W(name), &record, packets);
  }
  bool Run() {
    // The restore runs on this thread and its notices wait in the window's queue until they are
    // pumped afterwards. Clearing first keeps notices of an earlier run in the same test out of
    // m_notices.
    ClearNotices();
    const bool result = m_engine->RestorePackage();
    m_notices = PumpNoticesUntil(RestoreEnded);
    return result;
  }
  databasetest::Lines Protocol() {
    // The file is closed before it is read, so the engine can log nothing more to it. A test that
    // runs again has to create the protocol anew, as the loops over cases do.
    m_protocol.Close();
    return databasetest::ProtocolLines(m_dir.Posix("protocol.txt"));
  }
  static bool HasLine(const databasetest::Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static bool HasLineStarting(const databasetest::Lines& lines, const std::string& start) {
    // rfind with position 0 can match at the start alone, which makes this a prefix test. It
    // serves lines whose end varies from run to run and checks that no line of a sort was written.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  std::vector<LPARAM> Values(int notice) const {
    std::vector<LPARAM> values;
    for (const Notice& n : m_notices)
      if (static_cast<int>(n.first) == notice) values.push_back(n.second);
    return values;
  }
  // Reduces the notices to the wanted kinds and folds direct repeats into one: 20, 20, 21, 3, 3
  // becomes 20, 21, 3. A kind that comes back after another one is kept a second time, so an equal
  // result also proves that the phases did not interleave.
  std::vector<int> Order(std::initializer_list<int> wanted) const {
    std::vector<int> kept;
    for (const Notice& n : m_notices)
      if (std::find(wanted.begin(), wanted.end(), static_cast<int>(n.first)) != wanted.end())
        if (kept.empty() || kept.back() != static_cast<int>(n.first)) kept.push_back(static_cast<int>(n.first));
    return kept;
  }
  // Builds the expected message from the same resource string the engine uses, so the tests don't
  // depend on its wording. An empty path removes the placeholder.
  std::string Text(const char16_t* id, const CString& path) const {
    CString text = CPAGResManager::Instance()->GetString(id);
    text.Replace(u"{0}", path);
    return plat::ToUtf8(text.GetString());
  }

  // Declared first and therefore destroyed last: the folder outlives the protocol file and the
  // engine that work inside it.
  testsupport::TestFolder m_dir;
  std::unique_ptr<NoticeWindow> m_window = std::make_unique<NoticeWindow>();
  CRKFile m_protocol;
  std::unique_ptr<RestoreEngine> m_engine;
  std::vector<Notice> m_notices;
};

TEST_F(RestorePackage, APackedInstallationLandsInTheFoldersOfAnotherComputer) {
  // The returned id names the database's subfolder in the cache folder, which is how p1.jpg below
  // comes to belong to this database.
  const std::u16string id = databasetest::CreateEngineDatabase(W("m1/dbs/D.rkd5"), W("m1/cache/"), W("no-tool"));
  // The backup is not among the scan items. It is expected in the package because it lies beside
  // the database and shares its name.
  m_dir.Write("m1/dbs/D.rkd5.bak", "backup of D");
  fs::create_directories(m_dir.Posix("m1/config/scripts"));
  // No file lies in this folder, so just the recorded folder list can bring it back on the other
  // computer.
  fs::create_directories(m_dir.Posix("m1/config/empty"));
  m_dir.Write("m1/config/b.xml", "<b/>");
  m_dir.Write("m1/config/scripts/a.txt", packagetest::Compressible(300000));
  m_dir.Write("m1/settings/orvida5.pts", "settings database");
  const std::string cache = "m1/cache/" + plat::ToUtf8(id);
  fs::create_directories(m_dir.Posix(cache));
  m_dir.Write(cache + "/p1.jpg", packagetest::Incompressible(3000));
  {
    CRKFile packProtocol;
    ASSERT_TRUE(packProtocol.Create(m_dir.Win(u"pack.txt"), 0, 0));
    // The packer gets no window, so its notices cannot mix with those of the restore that are
    // checked below.
    CRKPaG packer(&packProtocol, nullptr, nullptr);
    CRKPaG::SDatabaseSetup setup;
    setup.m_strCacheFolder = Win("m1/cache/");
    setup.m_strConfigFolder = Win("m1/config/");
    setup.m_strLanguage = u"en";
    setup.m_strExifTool = Win("no-tool");
    packer.SetDatabaseSetup(setup);
    packer.SetApplicationFolders(Machine("m1"));
    // A fixed date makes the package name predictable: "Orvida5.rkpag" packed on 31 January 2024
    // is opened below as Orvida5_20240131.rkpag.
    packer.SetNowForTesting(COleDateTime(2024, 1, 31, 12, 0, 0));
    auto& settings = packer.GetRunSettings();
    // Without this flag the cache picture would not be packed, and the packet count and total size
    // below would not hold.
    settings.m_dwFlags = pag::eRunIncludeCacheFolders;
    settings.m_strPackageFolder = Win("packages");
    settings.m_strPackageName = u"Orvida5.rkpag";
    settings.m_ScanItems = {{pag::etFolderConfig, 0, Win("m1/config")},
                            {pag::etFileSettingsDB, 0, Win("m1/settings/orvida5.pts")},
                            {pag::etFileDatabase, 0, Win("m1/dbs/D.rkd5")}};
    ASSERT_TRUE(packer.CreatePackage()) << plat::ToUtf8(packer.GetLastErrorText().GetString());
  }
  // What packing read (opening the database for its cache may have changed it).
  std::map<std::string, std::string> expected;
  // Pairs the place a file was packed from with the place it must land. Configuration, settings
  // and cache files move from m1 to m2. The database and its backup return to their recorded path,
  // as there is no folder of their kind on m2 to map them to.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"m1/dbs/D.rkd5", "m1/dbs/D.rkd5"},
           {"m1/dbs/D.rkd5.bak", "m1/dbs/D.rkd5.bak"},
           {"m1/config/b.xml", "m2/config/b.xml"},
           {"m1/config/scripts/a.txt", "m2/config/scripts/a.txt"},
           {"m1/settings/orvida5.pts", "m2/settings/orvida5.pts"},
           {cache + "/p1.jpg", "m2/cache/" + plat::ToUtf8(id) + "/p1.jpg"}})
    expected[to] = m_dir.Read(from);
  // The other computer has none of it.
  fs::remove_all(m_dir.Posix("m1"));
  m_engine->GetRunSettings().m_strRestorePackage = Win("packages/Orvida5_20240131.rkpag");
  // Nothing exists at the destinations yet, so keeping newer files must not skip anything; the
  // summary's skipped count confirms it.
  m_engine->GetRunSettings().m_dwFlags = pag::eRunKeepNewerFiles;

  ASSERT_TRUE(Run()) << plat::ToUtf8(m_engine->GetLastErrorText().GetString());
  for (const auto& [path, bytes] : expected) EXPECT_TRUE(m_dir.Read(path) == bytes) << path;
  EXPECT_TRUE(fs::is_directory(m_dir.Posix("m2/config/empty")));
  // The settings database has its own folder and must not end up among the configuration files.
  EXPECT_FALSE(fs::exists(m_dir.Posix("m2/config/orvida5.pts")));
  const auto lines = Protocol();
  EXPECT_TRUE(HasLine(lines, "Restore successfully completed.")) << ::testing::PrintToString(lines);
  // These two lines belong to a restore into a target folder and must be absent when files go to
  // the application folders.
  EXPECT_FALSE(HasLineStarting(lines, "Restoring to"));
  EXPECT_FALSE(HasLineStarting(lines, "    Mapping"));
  // The restored database passed its check: nothing was set and the run succeeded.
  EXPECT_FALSE(m_engine->HasError());
  const auto& summary = m_engine->GetRunSummary();
  const size_t packets = m_engine->GetPackage().GetPackets().size();
  // Six files plus the original-data packet: the database, its backup, b.xml, a.txt, orvida5.pts
  // and p1.jpg.
  EXPECT_EQ(summary.m_dwPacketCount, 7u);
  EXPECT_EQ(summary.m_dwSkippedFiles, 0u);
  // The total counts the unpacked bytes of the six files; the original-data packet adds nothing to
  // it.
  ULONGLONG total = 0;
  for (const auto& [path, bytes] : expected) total += bytes.size();
  EXPECT_EQ(summary.m_nTotalSize, total);
  EXPECT_EQ(packets, 0u);  // closed
  // Equality with the full list shows that each phase began after the one before it had ended. The
  // closing 0 is the ended notice.
  EXPECT_EQ(Order({6, 20, 21, 3, 22, 4, 0}), (std::vector<int>{6, 20, 21, 3, 22, 4, 0}));
  EXPECT_EQ(Values(CRKPaG::eNoticeOverallCount), std::vector<LPARAM>{7});
  // The original-data packet (index 0) never moves the main bar.
  EXPECT_EQ(Values(CRKPaG::eNoticeOverallProgress), (std::vector<LPARAM>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Values(CRKPaG::eNoticeEnded), std::vector<LPARAM>{1});
}

TEST_F(RestorePackage, IntoATargetFolderEachPathGoesBelowTheRestoreRootWithItsMappingLine) {
  // E: stands for a folder inside the test folder while this object lives, so it has to stay in
  // scope until the last path check.
  testsupport::ScopedDriveTable drives(u"E:=" + plat::FromUtf8(m_dir.Posix("drive-e")));
  ASSERT_TRUE(drives.ok());
  fs::create_directories(m_dir.Posix("drive-e/Target"));
  pag::SOriginalData record;
  // The first folder would be made for a.jpg anyway. The second holds no file, so finding it
  // afterwards proves that recorded folders are made in target mode too. The record has no folder
  // map, which this mode does not need.
  record.m_Folders = {{0, u"C:\\Photos\\2016\\", FILE_ATTRIBUTE_DIRECTORY}, {1, u"C:\\Photos\\Empty\\", 0x10}};
  Craft(record, {{u"C:\\Photos\\2016\\a.jpg", 140, "jpeg bytes"}}, "packages/p1.rkpag");
  auto& settings = m_engine->GetRunSettings();
  settings.m_dwFlags = pag::eRunRestoreToTargetFolder;
  settings.m_strRestorePackage = Win("packages/p1.rkpag");
  settings.m_strTargetFolder = u"E:\\Target";

  ASSERT_TRUE(Run()) << plat::ToUtf8(m_engine->GetLastErrorText().GetString());
  // The restore root is the target folder plus the package name without its extension, and the
  // drive letter of the packed path is dropped: C:\Photos\2016\a.jpg lands at
  // E:\Target\p1\Photos\2016\a.jpg.
  EXPECT_EQ(m_dir.Read("drive-e/Target/p1/Photos/2016/a.jpg"), "jpeg bytes");
  EXPECT_TRUE(fs::is_directory(m_dir.Posix("drive-e/Target/p1/Photos/Empty")));
  // The protocol names the paths as the person's other programs do.
  const auto lines = Protocol();
  const std::string target = m_dir.Posix("drive-e/Target/p1");
  EXPECT_TRUE(HasLine(lines, "Restoring to '" + target + "'")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(HasLine(lines, "    Mapping /Photos/2016/a.jpg to " + target + "/Photos/2016/a.jpg"));
  // The text after the opening bracket is left out of the comparison, so just the start of the
  // line is fixed.
  EXPECT_TRUE(HasLineStarting(lines, "Restored '/Photos/2016/a.jpg' to '" + target + "/Photos/2016/a.jpg' ("));
  EXPECT_EQ(std::u16string(m_engine->GetRunSummary().m_strRestoreRoot.GetString()), u"E:\\Target\\p1");
  // Takes the path of a file and gives back its folder with a closing backslash. It still answers
  // after the run, so the engine keeps its restore root.
  EXPECT_EQ(std::u16string(m_engine->MapRestoreFolder(u"C:\\Photos\\2016\\a.jpg").GetString()),
            u"E:\\Target\\p1\\Photos\\2016\\");
}

// Each case restores "x.txt" (kind 100) from the first computer's
// configuration folder into this one's, after its own preparation.
TEST_F(RestorePackage, EdgeCases) {
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<craftedtest::Packet> packets;  // paths relative to the test folder
    std::function<void(RestorePackage&)> prepare;
    bool result;
    std::string finalLine;
    std::map<std::string, std::string> files;  // expected bytes afterwards ("" for none)
    DWORD skipped;
  };
  // The modification time the crafted packets carry. The cases below place existing files around
  // it: t - 1 s plus 600,000,000 ns is 0.4 s before it, t - 1 s plus 400,000,000 ns is 0.6 s
  // before it.
  const time_t t = craftedtest::PacketTimeSeconds();
  auto existing = [](const char* bytes, time_t seconds, long nanoseconds) {
    // Captures by value because the preparation runs long after existing() has returned. The time
    // is set after the write, which would otherwise leave the current time on the file.
    return [=](RestorePackage& test) {
      test.m_dir.Write("m2/config/x.txt", bytes);
      const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
      ::utimensat(AT_FDCWD, test.m_dir.Posix("m2/config/x.txt").c_str(), times, 0);
    };
  };
  const std::string ok = "Restore successfully completed.";
  const std::string failed = "Restore completed with errors. Please see the application log file for additional details.";
  // Shared with the case that holds its target open. The handle must stay open throughout the run,
  // so the loop closes it, not the preparation.
  HANDLE held = INVALID_HANDLE_VALUE;
  // The cases share one engine. A case that expects 0 skipped files after one that skipped a file
  // also shows that the summary starts afresh with each run.
  const Case cases[] = {
      {"no recorded folders, straight to the packets", 0, {{u"m1/config/x.txt", 100, "new"}}, nullptr, true, ok,
       {{"m2/config/x.txt", "new"}}, 0},
      {"a newer-kept file within 0.4 s after the packed time is skipped", pag::eRunKeepNewerFiles,
       {{u"m1/config/x.txt", 100, "new"}}, existing("old", t, 400000000), true, ok, {{"m2/config/x.txt", "old"}}, 1},
      {"and one 0.4 s before it", pag::eRunKeepNewerFiles, {{u"m1/config/x.txt", 100, "new"}},
       existing("old", t - 1, 600000000), true, ok, {{"m2/config/x.txt", "old"}}, 1},
      {"one 0.6 s older is replaced", pag::eRunKeepNewerFiles, {{u"m1/config/x.txt", 100, "new"}},
       existing("old", t - 1, 400000000), true, ok, {{"m2/config/x.txt", "new"}}, 0},
      {"without the flag a newer file is replaced", 0, {{u"m1/config/x.txt", 100, "new"}},
       existing("old", t + 100, 0), true, ok, {{"m2/config/x.txt", "new"}}, 0},
      {"a read-only target is made writable and overwritten", 0, {{u"m1/config/x.txt", 100, "new"}},
       [](RestorePackage& test) {
         test.m_dir.Write("m2/config/x.txt", "old");
         ::chmod(test.m_dir.Posix("m2/config/x.txt").c_str(), 0444);
       },
       true, ok, {{"m2/config/x.txt", "new"}}, 0},
      {"a target in use is skipped with a warning, the others restored", 0,
       {{u"m1/config/x.txt", 100, "new"}, {u"m1/config/y.txt", 100, "other"}},
       [&held](RestorePackage& test) {
         test.m_dir.Write("m2/config/x.txt", "old");
         // A share mode of 0 refuses any further opening of the file through the file API until
         // the handle is closed, which is what makes the target count as in use.
         held = CreateFileW(test.W("m2/config/x.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       true, ok, {{"m2/config/x.txt", "old"}, {"m2/config/y.txt", "other"}}, 1},
      {"a checksum error stops after its packet and keeps the existing file", 0,
       {{u"m1/config/x.txt", 100, "new", true}, {u"m1/config/y.txt", 100, "other"}}, existing("old", t, 0), false,
       failed, {{"m2/config/x.txt", "old"}, {"m2/config/y.txt", ""}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole folder goes, so neither a file nor its time or read-only mode carries over into
    // the next case.
    fs::remove_all(m_dir.Posix("m2/config"));
    fs::create_directories(m_dir.Posix("m2/config"));
    std::vector<craftedtest::Packet> packets = c.packets;
    // The table can't know the test folder, so its relative paths become full ones here, on a copy
    // because the cases are const.
    for (craftedtest::Packet& p : packets) p.path = W(plat::ToUtf8(p.path));
    Craft(Record(), packets);
    if (c.prepare) c.prepare(*this);
    m_engine->GetRunSettings().m_dwFlags = c.flags;
    // Each case needs an empty protocol, since its closing lines are checked by their distance
    // from the end.
    m_protocol.Close();
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    EXPECT_EQ(Run(), c.result);
    // Just one case leaves a handle here. Resetting it keeps the later cases from expecting a
    // warning.
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
      EXPECT_FALSE(m_engine->GetRunSummary().m_Warnings.empty());
    }
    for (const auto& [path, bytes] : c.files) {
      // Empty bytes in the table mean the file must not exist, so a case can't use the table to
      // expect an empty file.
      if (bytes.empty()) EXPECT_FALSE(fs::exists(m_dir.Posix(path))) << path;
      else EXPECT_EQ(m_dir.Read(path), bytes) << path;
    }
    EXPECT_EQ(m_engine->GetRunSummary().m_dwSkippedFiles, c.skipped);
    const auto lines = Protocol();
    // The outcome is followed by the duration line and an empty one, which puts it third from the
    // end. The size check keeps the unsigned subtraction from wrapping when the protocol is
    // shorter.
    EXPECT_EQ(lines.size() >= 3 ? lines[lines.size() - 3] : "", c.finalLine) << ::testing::PrintToString(lines);
    EXPECT_EQ(Values(CRKPaG::eNoticeEnded), std::vector<LPARAM>{c.result ? 1 : 0});
    // The original-data packet (index 0) never moves the main bar.
    const auto progress = Values(CRKPaG::eNoticeOverallProgress);
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 0) == progress.end());
  }
}

TEST_F(RestorePackage, AChecksumErrorNamesThePacketInTheLastError) {
  m_dir.Write("m2/config/x.txt", "old");
  // The packet's fourth field spoils its checksum. The failure is then reported twice: in the
  // protocol with the fixed English text and the code, and in the last error with the resource
  // texts joined by a space.
  Craft(Record(), {{W("m1/config/x.txt"), 100, "new", true}});
  EXPECT_FALSE(Run());
  const auto lines = Protocol();
  CString target = Win("m2/config/x.txt");
  EXPECT_TRUE(HasLine(lines, "Failed to extract the file " + plat::ToUtf8(plat::DisplayPath(target.view())) +
                                 ": 100. Check-sum error."))
      << ::testing::PrintToString(lines);
  EXPECT_EQ(plat::ToUtf8(m_engine->GetLastErrorText().GetString()),
            Text(u"VXR_ERRMSG_FRM_EXTRACTFILEFAILED", target) + " " +
                Text(u"VXR_ERRMSG_FRM_CHECKSUMERROR", CString()));
}

// The header claims an empty file over the bytes and digest of "hello".
TEST_F(RestorePackage, APacketWhoseSizesDisagreeIsRefusedAndLeavesTheExistingFile) {
  m_dir.Write("m2/config/x.txt", "OLD CONTENT");
  Craft(Record(), {{W("m1/config/x.txt"), 100, "hello", false, 0, 0}});
  EXPECT_FALSE(Run());
  EXPECT_EQ(m_dir.Read("m2/config/x.txt"), "OLD CONTENT");
  // The tree must hold the old file alone: no partly written file may stay behind when a packet is
  // refused.
  EXPECT_EQ(craftedtest::Tree(m_dir.Posix("m2/config")), std::vector<std::string>{"x.txt"});
  const auto lines = Protocol();
  const CString target = Win("m2/config/x.txt");
  EXPECT_TRUE(HasLine(lines, "Failed to extract the file " + plat::ToUtf8(plat::DisplayPath(target.view())) + ": 30"))
      << ::testing::PrintToString(lines);
  EXPECT_FALSE(HasLineStarting(lines, "Restored "));
}

TEST_F(RestorePackage, AnAbortInsideALargeFileLeavesTheExistingFileAndNoFailureLine) {
  m_dir.Write("m2/config/big.bin", "old");
  // 200 << 20 makes 209,715,200 bytes, enough for progress to be reported while the file is still
  // being extracted. That is where the package installed below aborts the run.
  Craft(Record(), {{W("m1/config/big.bin"), 100, "", false, 200ull << 20}});
  m_engine->AbortInsideFiles();
  EXPECT_FALSE(Run());
  EXPECT_EQ(m_dir.Read("m2/config/big.bin"), "old");
  const auto lines = Protocol();
  EXPECT_TRUE(HasLine(lines, "Restore aborted by user.")) << ::testing::PrintToString(lines);
  // A stop by the user also breaks off the extraction, but it must not be logged as a failed file.
  EXPECT_FALSE(HasLineStarting(lines, "Failed to extract"));
  // Nothing of the file stays beside it.
  EXPECT_EQ(craftedtest::Tree(m_dir.Posix("m2/config")), std::vector<std::string>{"big.bin"});
}

// Each crafted package holds a packet or a recorded folder that would land
// outside the folders it is meant for: it is refused before anything is made.
TEST_F(RestorePackage, PathsThatWouldLeaveTheirFoldersAreRefusedBeforeAnythingIsMade) {
  // Every case is one package that must be refused, so there is no field for the result. An empty
  // packedFolders stands for m1's map, which means a case can't ask for an empty map.
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<std::string> folders;  // recorded, relative to the test folder
    std::vector<craftedtest::Packet> packets;       // paths relative to the test folder unless absolute
    std::string refused;               // the path named, relative unless absolute
    std::function<void(RestorePackage&)> prepare = nullptr;
    std::map<CString, CString> packedFolders = {};  // in place of the first computer's, when given
  };
  // Traced with target\crafted as root, C:\Photos\..\..\..\evil.txt climbs from Photos past
  // crafted and target into the test folder. In recorded mode m1/config becomes m2/config, and
  // ../../outside leads from there into outside. The kind with an upper half would pass for 100 if
  // it were cut to 32 bits. Some cases put an acceptable packet before the refused one, to show
  // that the whole package is checked before the first file is written.
  const Case cases[] = {
      {"a parent step in target mode", pag::eRunRestoreToTargetFolder, {},
       {{u"C:\\Photos\\a.jpg", 140, "fine"}, {u"C:\\Photos\\..\\..\\..\\evil.txt", 140, "evil"}},
       "C:\\Photos\\..\\..\\..\\evil.txt"},
      {"a parent step in recorded mode", 0, {}, {{u"m1/config/../../outside/evil.txt", 100, "evil"}},
       "m1/config/../../outside/evil.txt"},
      {"a recorded folder with a parent step in target mode", pag::eRunRestoreToTargetFolder,
       {"m1/config/../../../outside/"}, {}, "m1/config/../../../outside/"},
      {"a database path to a file that is no database", 0, {}, {{u"outside/evil.txt", 300, "evil"}},
       "outside/evil.txt"},
      {"a companion outside every database's folder", 0, {},
       {{u"m1/dbs/D.rkd5", 300, "db"}, {u"outside/D.rkd5-wal", 200, "evil"}}, "outside/D.rkd5-wal"},
      {"a companion whose name is not its database's", 0, {},
       {{u"m1/dbs/D.rkd5", 300, "db"}, {u"m1/dbs/evil.txt", 200, "evil"}}, "m1/dbs/evil.txt"},
      {"the kind of other folders", 0, {}, {{u"m1/config/a.txt", 10, "evil"}}, "m1/config/a.txt"},
      {"an unknown kind", 0, {}, {{u"m1/config/a.txt", 999, "evil"}}, "m1/config/a.txt"},
      {"a kind with an upper half", 0, {}, {{u"m1/config/a.txt", (1ull << 32) | 100, "evil"}}, "m1/config/a.txt"},
      {"a folder kind whose packed folder is met only inside the path", 0, {},
       {{u"outside/Orvida/config/a.txt", 100, "evil"}}, "outside/Orvida/config/a.txt", nullptr,
       {{u"etFolderConfig", u"Orvida\\config\\"}}},
      {"a recorded folder that matches no key", 0, {"outside/made/"}, {}, "outside/made/"},
      {"a forbidden character", 0, {}, {{u"m1/config/a?b.txt", 100, "evil"}}, "m1/config/a?b.txt"},
      {"a control character in target mode", pag::eRunRestoreToTargetFolder, {},
       {{u"C:\\Photos\\a\x01.jpg", 140, "evil"}}, "C:\\Photos\\a\x01.jpg"},
      {"a link inside the restore root pointing outside", pag::eRunRestoreToTargetFolder, {},
       {{u"C:\\Photos\\a.jpg", 140, "evil"}}, "C:\\Photos\\a.jpg",
       [](RestorePackage& test) {
         // Photos already exists under the restore root as a link, so the harmless-looking
         // C:\Photos\a.jpg would be written into outside.
         fs::create_directories(test.m_dir.Posix("target/crafted"));
         fs::create_directory_symlink(test.m_dir.Posix("outside"), test.m_dir.Posix("target/crafted/Photos"));
       }},
      {"a target that is a link", 0, {}, {{u"m1/config/x.txt", 100, "evil"}}, "m1/config/x.txt",
       [](RestorePackage& test) {
         test.m_dir.Write("outside/far.txt", "far");
         // The mapped target itself is a link, and writing through it would change far.txt in
         // outside.
         fs::create_symlink(test.m_dir.Posix("outside/far.txt"), test.m_dir.Posix("m2/config/x.txt"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleting a link removes the link and not what it points to, so the links of earlier cases
    // disappear without harm and every case starts from the same folders.
    for (const char* folder : {"m2", "target", "outside", "m1/dbs"}) {
      fs::remove_all(m_dir.Posix(folder));
      fs::create_directories(m_dir.Posix(folder));
    }
    fs::create_directories(m_dir.Posix("m2/config"));
    // A path with a drive letter stays as written; any other is placed under the test folder.
    // Packets and the expected refused path both go through here, so they can be compared as text.
    auto absolute = [&](const std::u16string& path) {
      return path.size() > 1 && path[1] == u':' ? path : W(plat::ToUtf8(path));
    };
    pag::SOriginalData record = Record(c.folders);
    if (!c.packedFolders.empty()) record.m_FolderMap = c.packedFolders;
    std::vector<craftedtest::Packet> packets = c.packets;
    for (craftedtest::Packet& p : packets) p.path = absolute(p.path);
    Craft(record, packets);
    if (c.prepare) c.prepare(*this);
    m_engine->GetRunSettings().m_dwFlags = c.flags;
    m_protocol.Close();
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    // Taken after crafting and preparing, so the package and the links count as already there. The
    // protocol is left out because the run itself writes to it.
    const auto before = craftedtest::Tree(m_dir.Posix(), {"protocol.txt"});

    EXPECT_FALSE(Run());
    EXPECT_EQ(craftedtest::Tree(m_dir.Posix(), {"protocol.txt"}), before);
    const CString refused = absolute(plat::FromUtf8(c.refused)).c_str();
    const auto lines = Protocol();
    // The path is named as the package has it, parent steps included, and not as the place it
    // would have led to.
    EXPECT_TRUE(HasLine(lines, "Error: Refused packet path " + plat::ToUtf8(plat::DisplayPath(refused.view())) + "."))
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(HasLineStarting(lines, "Restored "));
    EXPECT_TRUE(m_engine->HasError());
    EXPECT_EQ(plat::ToUtf8(m_engine->GetLastErrorText().GetString()), Text(u"VXR_ERRMSG_FRM_EXTRACTFILEFAILED", refused));
  }
}

TEST_F(RestorePackage, APackageCutShortRestoresNothing) {
  // The recorded folder is there to show that a damaged package does not even get its folders
  // made.
  Craft(Record({"m1/config/sub/"}), {{W("m1/config/x.txt"), 100, "first"}, {W("m1/config/y.txt"), 100, "second"}});
  const std::string package = m_dir.Posix("packages/crafted.rkpag");
  // Three missing bytes at the end are enough for the opening to fail, although both packets come
  // before the cut.
  fs::resize_file(package, fs::file_size(package) - 3);
  const auto before = craftedtest::Tree(m_dir.Posix(), {"protocol.txt"});
  EXPECT_FALSE(Run());
  EXPECT_EQ(craftedtest::Tree(m_dir.Posix(), {"protocol.txt"}), before);
  const auto lines = Protocol();
  EXPECT_TRUE(HasLine(lines, "Error: Cannot open package file " + m_dir.Posix("packages/crafted.rkpag") + "."))
      << ::testing::PrintToString(lines);
  EXPECT_EQ(Values(CRKPaG::eNoticeEnded), std::vector<LPARAM>{0});
}

TEST_F(RestorePackage, AnEmptyTargetFolderEndsAtOnceWithNoticeZero) {
  m_engine->GetRunSettings().m_dwFlags = pag::eRunRestoreToTargetFolder;
  // On a CString this clears the text; it is not a question whether the text is empty.
  m_engine->GetRunSettings().m_strTargetFolder.Empty();
  EXPECT_FALSE(Run());
  // The full comparison shows that this early end writes neither an outcome line nor a duration.
  EXPECT_EQ(Protocol(), (databasetest::Lines{"Restore started.", "Error: Empty target folder."}));
  EXPECT_EQ(Values(CRKPaG::eNoticeEnded), std::vector<LPARAM>{0});
}

}  // namespace
