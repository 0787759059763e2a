// Packing on application folders, databases and cache folders the test
// writes, the package read back through the package object:
// - everything found is packed in order (the original-data packet first,
//   each database with its companion files, the settings database once,
//   the folders' files, the cache files), each file's bytes come back, the
//   record holds the folder map and every scanned folder with its empty
//   flag; folder links are not entered, a link to a file packs its content;
// - the package's name by date with the first free counter;
// - without databases no checks run whatever the flags, and a total size
//   of 0 gives the ratio 0;
// - every failure deletes the package and leaves the old packages a purge
//   would have deleted;
// - Stop while a large file is compressed ends the run within one chunk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "src/packandgo/RKPaG.h"
#include "src/packandgo/tests/DatabaseTestSupport.h"
#include "src/packandgo/tests/EngineTestSupport.h"
#include "src/packandgo/tests/PackageTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

// The engine with packing its own; restoring and verifying are not asked for here.
class PackingEngine : public CRKPaG {
 public:
  using CRKPaG::CRKPaG;
  bool RestorePackage() override { return false; }
  bool VerifyPackage() override { return false; }
};

// Armed by the stop test and emptied by the first progress notice, so one arming leads to one
// Abort. While it is null, CreateStoppingProc just passes messages on.
std::atomic<CRKPaG*> g_createStopTarget{nullptr};

// Presses Stop at the first progress inside a file, as the dialog's button would.
LRESULT CALLBACK CreateStoppingProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  // One message number carries all the notices and wParam tells them apart. exchange hands out the
  // pointer a single time: the first progress notice gets the engine, the following ones get null.
  if (message == CRKPaG::NoticeMessage() && w == CRKPaG::eNoticeItemProgress)
    if (CRKPaG* engine = g_createStopTarget.exchange(nullptr)) engine->Abort();
  return NoticeProc(hwnd, message, w, l);
}

// The condition Run and the stop test pump for. It looks through the whole list, so it holds once
// the ended notice has arrived, on success and on failure alike.
bool CreateEnded(const std::vector<Notice>& seen) {
  return std::any_of(seen.begin(), seen.end(), [](const Notice& n) { return n.first == CRKPaG::eNoticeEnded; });
}

// Works in a fixed order: SetUp builds an engine with no scan items, Item adds them, Run packs and
// collects the notices, then Packages, Notices and Protocol examine the outcome. Protocol closes
// the file the engine writes to, so it belongs after the last run of an engine.
class CreatePackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProgramResources(); }

  void SetUp() override {
    ASSERT_TRUE(m_window->IsMade());
    // create_directories accepts folders that already exist. SetUp can therefore run again within
    // a test, as the failure test does after removing just some of these folders.
    for (const char* folder : {"packages", "config", "cacheroot", "dbs"}) fs::create_directories(m_dir.Posix(folder));
    ASSERT_TRUE(m_protocol.Create(m_dir.Win(u"protocol.txt"), 0, 0));
    m_engine = std::make_unique<PackingEngine>(&m_protocol, nullptr, m_window->Window());
    CRKPaG::SDatabaseSetup setup;
    setup.m_strCacheFolder = Win("cacheroot\\");
    setup.m_strConfigFolder = Win("config\\");
    setup.m_strLanguage = u"en";
    setup.m_strExifTool = Win("no-tool");
    m_engine->SetDatabaseSetup(setup);
    m_engine->SetApplicationFolders({{u"etFolderConfig", Win("config\\")}, {u"etFolderCache", Win("cacheroot\\")}});
    m_engine->SetVersionText(u"5.0.1");
    // A fixed clock makes the package name predictable: 31 January 2024 turns "Orvida5.rkpag" into
    // "Orvida5_20240131.rkpag".
    m_engine->SetNowForTesting(COleDateTime(2024, 1, 31, 12, 0, 0));
    auto& settings = m_engine->GetRunSettings();
    // Flags and scan items start out empty, so a test gets the steps and files it asks for and
    // nothing from the engine's defaults.
    settings.m_dwFlags = 0;
    settings.m_strPackageFolder = Win("packages");
    settings.m_strPackageName = u"Orvida5.rkpag";
    settings.m_ScanItems.clear();
  }
  // The engine holds the protocol's address and the window's handle, so it goes before either is
  // closed or replaced. Calling this by hand and again at the end of the test does no harm, since
  // resetting an empty pointer does nothing.
  void TearDown() override { m_engine.reset(); }

  // Turns a path like "config/a.txt" into the backslash form under the temporary folder.
  // Backslashes already present stay, so "config\\" keeps its trailing separator.
  CString Win(const std::string& relative) const {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return CString(m_dir.Win(plat::FromUtf8(path)).c_str());
  }
  // The order of these calls is not the order of the packets: the main test adds the folder first
  // and still expects the database at the front.
  void Item(int kind, const std::string& relative) {
    m_engine->GetRunSettings().m_ScanItems.push_back({kind, 0, Win(relative)});
  }
  // Returns the database's unique id, which is also the name of its folder below cacheroot.
  std::u16string MakeDatabase(const std::string& relative) {
    return databasetest::CreateEngineDatabase(Win(relative).GetString(), Win("cacheroot\\").GetString(),
                                              Win("no-tool").GetString());
  }
  bool Run() {
    // Notices of an earlier run must go first, or its ended notice would satisfy CreateEnded at
    // once and the list would mix two runs.
    ClearNotices();
    const bool result = m_engine->CreatePackage();
    m_notices = PumpNoticesUntil(CreateEnded);
    return result;
  }
  // Closing comes before reading so that the complete text is in the file. The engine cannot log
  // there again until SetUp has created the file anew.
  databasetest::Lines Protocol() {
    m_protocol.Close();
    return databasetest::ProtocolLines(m_dir.Posix("protocol.txt"));
  }
  // A directory listing has no fixed order, hence the sort. The iterator throws if "packages" is
  // not a folder, so callers must know that it is one.
  std::vector<std::string> Packages() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir.Posix("packages"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Keeps arrival order and repeats. With 6 and 9 wanted, the arrivals 6, 8, 9, 9 give 6, 9, 9, so
  // a comparison also catches a notice sent twice.
  std::vector<int> Notices(std::initializer_list<int> wanted) const {
    std::vector<int> kept;
    for (const Notice& n : m_notices)
      if (std::find(wanted.begin(), wanted.end(), static_cast<int>(n.first)) != wanted.end())
        kept.push_back(static_cast<int>(n.first));
    return kept;
  }

  // Members are destroyed from the last to the first: the engine goes before the protocol and the
  // window it refers to, and the folder goes after the file inside it.
  testsupport::TestFolder m_dir;
  std::unique_ptr<NoticeWindow> m_window = std::make_unique<NoticeWindow>();
  CRKFile m_protocol;
  std::unique_ptr<PackingEngine> m_engine;
  std::vector<Notice> m_notices;
};

bool CreateHasLine(const databasetest::Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(CreatePackage, EverythingFoundIsPackedInOrderAndComesBack) {
  const std::u16string id = MakeDatabase("dbs/D.rkd5");
  // Not a write-ahead log: the cache lookup's own open would take it into the database.
  m_dir.Write("dbs/D.rkd5-old", "older copy");
  m_dir.Write("dbs/D.rkd5.bak", "backup of D");
  // Lies beside D but does not carry its name, so it must stay out; the count of 8 files below
  // would expose it.
  m_dir.Write("dbs/E.rkd5", "another database");
  fs::create_directories(m_dir.Posix("config/scripts"));
  fs::create_directories(m_dir.Posix("config/empty"));
  // Found in two ways, as an item of its own and inside the scanned config folder. It must appear
  // once, with kind 400 and not again with 100.
  m_dir.Write("config/orvida5.pts", "settings database");
  m_dir.Write("config/b.xml", "<b/>");
  m_dir.Write("config/scripts/a.txt", packagetest::Compressible(100000));
  fs::create_directories(m_dir.Posix("outside"));
  m_dir.Write("outside/far.txt", "must not be packed");
  // The two links lead to the same outside file. The folder link must add neither files nor a
  // folder record, while the file link is packed under its own path with the target's bytes.
  fs::create_directory_symlink(m_dir.Posix("outside"), m_dir.Posix("config/linked"));
  fs::create_symlink(m_dir.Posix("outside/far.txt"), m_dir.Posix("config/filelink.txt"));
  const std::string cache = "cacheroot/" + plat::ToUtf8(id);
  fs::create_directories(m_dir.Posix(cache));
  m_dir.Write(cache + "/p1.jpg", packagetest::Incompressible(3000));
  Item(pag::etFolderConfig, "config");
  Item(pag::etFileSettingsDB, "config/orvida5.pts");
  Item(pag::etFileDatabase, "dbs/D.rkd5");
  m_engine->GetRunSettings().m_dwFlags = pag::eRunIncludeCacheFolders;

  ASSERT_TRUE(Run()) << plat::ToUtf8(m_engine->GetLastErrorText().GetString());
  ASSERT_EQ(Packages(), std::vector<std::string>{"Orvida5_20240131.rkpag"});

  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(Win("packages/Orvida5_20240131.rkpag"), true));
  EXPECT_EQ(std::u16string(package.GetPackageHeader().strCreator.GetString()), u"Quelltar Pack & Go 5.0.1");
  const auto& packets = package.GetPackets();
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0].nType, SPacketHeader::eData);
  EXPECT_EQ(std::u16string(packets[0].strPath.GetString()), CRKPaG::kOriginalDataPacket);
  std::vector<std::pair<ULONGLONG, std::string>> files;
  // Packet 0 is the original-data record, checked above; from 1 on the packets are files.
  for (size_t i = 1; i < packets.size(); ++i) {
    files.emplace_back(packets[i].ullKind, plat::ToUtf8(packets[i].strPath.GetString()));
    CRKMemFile bytes(false, 4096, 4096);
    bytes.Create(u"", false, 4096, 4096);
    ASSERT_TRUE(package.GetPacket(packets[i], &bytes)) << files.back().second;
    // Packets store full paths. Cutting the temporary folder's length plus one separator leaves
    // "config\\b.xml", which becomes "config/b.xml" for reading the source file.
    std::string relative = files.back().second.substr(plat::ToUtf8(m_dir.Win()).size() + 1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string expected = m_dir.Read(relative);
    // Sizes are compared first because the buffer below is sized from the expected bytes; a longer
    // packet would otherwise be read in part and could pass.
    ASSERT_EQ(bytes.GetFileSize(), static_cast<LONGLONG>(expected.size())) << relative;
    std::string got(expected.size(), '\0');
    bytes.Rewind();
    bytes.Read(got.data(), static_cast<UINT>(got.size()));
    // Comparing through a bool keeps a mismatch from printing 100000 bytes; the path is enough to
    // identify the file.
    EXPECT_TRUE(got == expected) << relative;
  }
  auto at = [&](const std::string& relative) { return plat::ToUtf8(Win(relative).GetString()); };
  // The companions in listing order; everything else in the order found.
  ASSERT_EQ(files.size(), 8u) << ::testing::PrintToString(files);
  // With 8 entries assured, the layout is: 0 the database, 1 and 2 its companions, 3 the settings
  // database, 4 to 6 the folder's files, 7 the cache file.
  std::vector<std::string> companions{files[1].second, files[2].second};
  std::sort(companions.begin(), companions.end());
  EXPECT_EQ(companions, (std::vector<std::string>{at("dbs/D.rkd5-old"), at("dbs/D.rkd5.bak")}));
  // Just the paths are put into a fixed order. The kinds at 1 and 2 stay as read, so the
  // comparison below still checks that both are 200.
  files[1].second = at("dbs/D.rkd5-old");
  files[2].second = at("dbs/D.rkd5.bak");
  std::vector<std::pair<ULONGLONG, std::string>> folderFiles(files.begin() + 4, files.end() - 1);
  std::sort(folderFiles.begin(), folderFiles.end());
  const decltype(files) expected{{300, at("dbs/D.rkd5")},
                                 {200, at("dbs/D.rkd5-old")},
                                 {200, at("dbs/D.rkd5.bak")},
                                 {400, at("config/orvida5.pts")},
                                 {100, at("config/b.xml")},
                                 {100, at("config/filelink.txt")},
                                 {100, at("config/scripts/a.txt")},
                                 {20, at(cache + "/p1.jpg")}};
  // Puts the list together again from the 4 leading entries, the 3 sorted folder files and the
  // cache file. Order inside the folder is left open, but the order of the groups is still tested.
  decltype(files) sortedMiddle(files.begin(), files.begin() + 4);
  sortedMiddle.insert(sortedMiddle.end(), folderFiles.begin(), folderFiles.end());
  sortedMiddle.push_back(files.back());
  EXPECT_EQ(sortedMiddle, expected);

  CRKPaG::SOriginalData record;
  {
    CRKMemFile stream(false, 4096, 4096);
    stream.Create(u"", false, 4096, 4096);
    ASSERT_TRUE(package.GetPacket(packets[0], &stream));
    stream.Rewind();
    record.Load(stream);
  }
  EXPECT_EQ(record.m_FolderMap.size(), 2u);
  EXPECT_EQ(std::u16string(record.m_FolderMap[u"etFolderConfig"].GetString()), Win("config\\").GetString());
  std::vector<std::pair<std::string, DWORD>> folders;
  // The flag is 1 just for folders with nothing in them. The cache's temp folder holds no file but
  // has the subfolder root, so it counts as 0.
  for (const auto& folder : record.m_Folders) folders.emplace_back(plat::ToUtf8(folder.m_strPath.GetString()), folder.m_dwEmpty);
  std::sort(folders.begin(), folders.end());
  // The engine keeps an empty working folder of its own in the cache.
  EXPECT_EQ(folders, (std::vector<std::pair<std::string, DWORD>>{{at(cache + "/"), 0},
                                                                 {at(cache + "/temp/"), 0},
                                                                 {at(cache + "/temp/root/"), 1},
                                                                 {at("config/"), 0},
                                                                 {at("config/empty/"), 1},
                                                                 {at("config/scripts/"), 0}}));
  for (const auto& folder : record.m_Folders) EXPECT_NE(folder.m_nAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // The order of the wanted numbers has no effect on the filter; the expected list is the order of
  // arrival.
  EXPECT_EQ(Notices({0, 6, 9, 12, 13, 14, 15, 3}), (std::vector<int>{6, 9, 12, 13, 14, 15, 3, 0}));
  // The protocol names the files by their POSIX paths.
  const databasetest::Lines lines = Protocol();
  const auto shown = [&](const std::string& relative) { return m_dir.Posix(relative); };
  const std::vector<std::string> inOrder{
      "Settings database: " + shown("config/orvida5.pts"),
      "  Scanning folder [Type 100] " + shown("config"),
      "Database cache folders:",
      "  " + shown("dbs/D.rkd5") + ": " + shown(cache),
      "Total number of folders to process: 4",
      "Total number of files to process: 8",
      "Successfully completed.",
      "Duration",
  };
  auto from = lines.begin();
  // The search goes on from the previous hit, so other lines may stand between these, but a line
  // that appears too early counts as missing.
  for (const std::string& line : inOrder) {
    from = std::find(from, lines.end(), line);
    EXPECT_NE(from, lines.end()) << "missing or out of order: " << line;
    if (from == lines.end()) break;
  }
}

TEST_F(CreatePackage, ADatabaseBringsTheFilesNamedAfterItAlone) {
  // Names are matched from their start and without regard to case: "d.RKD5.bak" belongs to D.rkd5,
  // while "xD.rkd5" merely contains the name. The contents are no databases, which is fine here
  // because with flags 0 no check or cache lookup is asked for.
  for (const char* name : {"dbs/D.rkd5", "dbs/D.rkd5-wal", "dbs/d.RKD5.bak", "dbs/E.rkd5", "dbs/xD.rkd5"})
    m_dir.Write(name, name);
  Item(pag::etFileDatabase, "dbs/D.rkd5");
  ASSERT_TRUE(Run());
  VXPackage package(nullptr);
  ASSERT_TRUE(package.Open(m_engine->GetRunSummary().m_strPackageFile, true));
  std::vector<std::pair<ULONGLONG, std::string>> files;
  for (const SPacketHeader& packet : package.GetPackets())
    if (packet.nType == SPacketHeader::eFile) files.emplace_back(packet.ullKind, plat::ToUtf8(packet.strPath.GetString()));
  ASSERT_EQ(files.size(), 3u) << ::testing::PrintToString(files);
  EXPECT_EQ(files[0], std::make_pair(ULONGLONG{300}, plat::ToUtf8(Win("dbs/D.rkd5").GetString())));
  // The database has to come first, so sorting starts behind it. Both companions have kind 200,
  // and "D" sorts before "d", which fixes the indexes below.
  std::sort(files.begin() + 1, files.end());
  EXPECT_EQ(files[1], std::make_pair(ULONGLONG{200}, plat::ToUtf8(Win("dbs/D.rkd5-wal").GetString())));
  EXPECT_EQ(files[2], std::make_pair(ULONGLONG{200}, plat::ToUtf8(Win("dbs/d.RKD5.bak").GetString())));
}

TEST_F(CreatePackage, ThePackageIsNamedByDateWithTheFirstFreeCounter) {
  // The three runs share one engine and one date. The first takes the plain name, the second finds
  // it in use and takes -1, the third takes -2. They have no scan items, so a package without
  // files counts as a success too.
  for (const char* expected : {"Orvida5_20240131.rkpag", "Orvida5_20240131-1.rkpag", "Orvida5_20240131-2.rkpag"}) {
    ASSERT_TRUE(Run());
    EXPECT_EQ(plat::ToUtf8(m_engine->GetRunSummary().m_strPackageFile.GetString()),
              plat::ToUtf8(Win(std::string("packages/") + expected).GetString()));
    EXPECT_TRUE(m_dir.Exists(std::string("packages/") + expected));
  }
}

TEST_F(CreatePackage, WithoutDatabasesNoChecksRunAndAnEmptyTotalGivesNoRatio) {
  m_dir.Write("config/empty.txt", "");
  Item(pag::etFileCompanion, "config/empty.txt");
  m_engine->GetRunSettings().m_dwFlags =
      pag::eRunDiagnoseDatabases | pag::eRunCompactDatabases | pag::eRunIncludeCacheFolders;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Notices({CRKPaG::eNoticeDatabases, CRKPaG::eNoticeDiagnosing}).empty());
  EXPECT_TRUE(m_engine->GetDatabaseCaches().empty());
  EXPECT_EQ(m_engine->GetRunSummary().m_nTotalSize, 0u);
  // The package still has its own header and the original-data packet, so its size is above 0
  // while the files add up to 0 bytes. The ratio has to be 0 rather than a division by that total.
  EXPECT_GT(m_engine->GetRunSummary().m_nPackageSize, 0u);
  EXPECT_EQ(m_engine->GetRunSummary().m_dCompressionRatio, 0.0);
}

TEST_F(CreatePackage, AFailedPackIsDeletedAndPurgesNothing) {
  const struct Case {
    const char* what;
    int fault;  // 0 the package folder is a file, 1 a locked file, 2 a missing database, 3 a database the lookup cannot open
    const char* line;
  } kCases[] = {
      {"the package folder blocked by a file", 0, "Error: Cannot create or access the output folder"},
      {"a locked file in a scanned folder", 1, "Error: Failed to add file"},
      {"a database that does not exist", 2, "Warning: Failed to retrieve file system info for file"},
      {"a database the cache lookup cannot open", 3, "Error: Failed to open database"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Gives the case a new engine, protocol and folders. "packages" is removed because the first
    // case leaves a file of that name, on which SetUp's create_directories would fail.
    TearDown();
    m_protocol.Close();
    fs::remove_all(m_dir.Posix("packages"));
    fs::remove_all(m_dir.Posix("config"));
    fs::create_directories(m_dir.Posix("config"));
    SetUp();
    auto& settings = m_engine->GetRunSettings();
    // With this flag and mode a successful run deletes the old packages, as the next test shows.
    // Finding all three afterwards therefore proves that the purge was skipped.
    settings.m_dwFlags = pag::eRunPurgeOldPackages;
    settings.m_nPurgeMode = 0;
    for (const char* old : {"old1.rkpag", "old2.rkpag", "old3.rkpag"}) m_dir.Write(std::string("packages/") + old, "old");
    m_dir.Write("config/a.txt", "first");
    fs::create_directories(m_dir.Posix("config/sub"));
    m_dir.Write("config/sub/z.txt", packagetest::Compressible(50000));
    Item(pag::etFolderConfig, "config");
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.fault == 0) {
      fs::remove_all(m_dir.Posix("packages"));
      m_dir.Write("packages", "a file where the folder should be");
    } else if (c.fault == 1) {
      // A subfolder's files come after the folder's own: the pack fails at its last packet.
      holder = ::CreateFileW(Win("config/sub/z.txt"), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      // Share mode 0 refuses other opens of z.txt while the handle is open. Without a valid handle
      // the file would not be locked and the case would test nothing.
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    } else if (c.fault == 2) {
      // No test step writes this file, so the item points to nothing.
      Item(pag::etFileDatabase, "dbs/missing.rkd5");
      settings.m_dwFlags |= pag::eRunCompactDatabases;
    } else {
      m_dir.Write("dbs/broken.rkd5", "no database at all");
      Item(pag::etFileDatabase, "dbs/broken.rkd5");
      settings.m_dwFlags |= pag::eRunIncludeCacheFolders;
    }
    EXPECT_FALSE(Run());
    if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);
    EXPECT_TRUE(m_engine->HasError());
    if (c.fault != 3) {
      EXPECT_FALSE(m_engine->GetLastErrorText().IsEmpty());
    }
    if (c.fault == 1) {
      // The text is searched for inside the message, since the message may say more than the
      // reason alone.
      const CString sharing = CRKPaG::GetPackageErrorText(VXPackage::eSharingViolation);
      EXPECT_GE(m_engine->GetLastErrorText().Find(sharing), 0) << plat::ToUtf8(m_engine->GetLastErrorText().GetString());
    }
    // In case 0 "packages" is a file, and listing it would throw.
    if (c.fault != 0) {
      EXPECT_EQ(Packages(), (std::vector<std::string>{"old1.rkpag", "old2.rkpag", "old3.rkpag"}));
    }
    const databasetest::Lines lines = Protocol();
    // A prefix match, because the protocol line may go on with details such as a path.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(c.line, 0) == 0; }));
    EXPECT_TRUE(CreateHasLine(lines, "Failed or aborted by user."));
    EXPECT_FALSE(CreateHasLine(lines, "Successfully completed."));
    EXPECT_EQ(m_notices.back(), Notice(CRKPaG::eNoticeEnded, 0));
  }
}

TEST_F(CreatePackage, APackThatSucceedsPurgesTheOldPackagesButNotItself) {
  auto& settings = m_engine->GetRunSettings();
  settings.m_dwFlags = pag::eRunPurgeOldPackages;
  settings.m_nPurgeMode = 0;
  for (const char* old : {"old1.rkpag", "old2.rkpag"}) m_dir.Write(std::string("packages/") + old, "old");
  // The counterpart to the failure test: same flag and mode, but a run that succeeds, so the old
  // packages go and the new one stays.
  ASSERT_TRUE(Run());
  EXPECT_EQ(Packages(), std::vector<std::string>{"Orvida5_20240131.rkpag"});
}

TEST_F(CreatePackage, StopDuringALargeFileEndsWithinOneChunk) {
  // The engine goes before its window is replaced. The new engine knows nothing of SetUp's
  // settings, so date, flags, folder and name are set again below.
  m_engine.reset();
  m_window = std::make_unique<NoticeWindow>(&CreateStoppingProc);
  m_engine = std::make_unique<PackingEngine>(&m_protocol, nullptr, m_window->Window());
  m_engine->SetNowForTesting(COleDateTime(2024, 1, 31, 12, 0, 0));
  auto& settings = m_engine->GetRunSettings();
  settings.m_dwFlags = 0;
  settings.m_strPackageFolder = Win("packages");
  settings.m_strPackageName = u"Orvida5.rkpag";
  m_dir.Write("big.bin", "");
  // Lengthening the empty file gives 209715200 zero bytes without writing them, enough for many
  // chunks, so Stop arrives with most of the file still ahead.
  ASSERT_EQ(::truncate(m_dir.Posix("big.bin").c_str(), 200LL * 1024 * 1024), 0);
  Item(pag::etFileCompanion, "big.bin");
  // Armed before the worker starts, so the first progress notice cannot slip past.
  g_createStopTarget = m_engine.get();
  bool result = true;
  // Packing runs on a thread of its own so that this one can pump the window meanwhile and Stop
  // takes effect in the middle of the file. result is read after join, when the worker can no
  // longer write it.
  std::thread worker([&] { result = m_engine->CreatePackage(); });
  m_notices = PumpNoticesUntil(CreateEnded);
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_TRUE(Packages().empty());
  // After Stop, at most the chunk under way reports progress.
  const auto stop = std::find_if(m_notices.begin(), m_notices.end(),
                                 [](const Notice& n) { return n.first == CRKPaG::eNoticeAbortRequested; });
  // Without this check a missing abort notice would let the count below run over an empty range,
  // give 0 and pass.
  ASSERT_NE(stop, m_notices.end());
  EXPECT_LE(std::count_if(stop, m_notices.end(), [](const Notice& n) { return n.first == CRKPaG::eNoticeItemProgress; }),
            1);
  EXPECT_TRUE(CreateHasLine(Protocol(), "Failed or aborted by user."));
}

}  // namespace
