// Copies and moves of RAW files with their JPEG buddies that a killed
// process or a full disk cuts short: afterwards every file is whole in one
// place, with one record at that place that keeps its id and its rating,
// and no copy is left without a record. Each test runs in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileFaults.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ThisTestAgain.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

std::string FileOpCrashName(int pair, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "IMG_%04d%s", pair, ext);
  return name;
}

// A file's bytes tell its name, so a file found anywhere can be checked whole.
std::string FileOpCrashContent(const std::string& name) {
  return name + std::string(1024 + name.size() * 7 % 101, 'p');
}

// Read in one call: the checks read every file of thousands after each round.
std::optional<std::string> FileOpCrashRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The files below the folders, by path relative to the test's folder, with their bytes.
std::map<std::string, std::string> FileOpCrashTree(const std::filesystem::path& base,
                                                   const std::vector<std::string>& folders) {
  std::map<std::string, std::string> tree;
  for (const std::string& folder : folders) {
    if (!std::filesystem::exists(base / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(base / folder))
      tree[folder + "/" + entry.path().filename().string()] = FileOpCrashRead(entry.path()).value_or("?");
  }
  return tree;
}

int FileOpCrashCount(const std::filesystem::path& folder) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

CString FileOpCrashWindows(const std::filesystem::path& posix) {
  return CString(plat::ToWindowsPath(posix.string()).value_or(u"").c_str());
}

// A child's engine on the database the parent closed, opened as the program
// opens it (background work deferred); the child ends with code 3 when it cannot.
struct FileOpCrashEngine {
  explicit FileOpCrashEngine(const char* database) : base(std::filesystem::path(database).parent_path()) {
    engine.VXPGetProperty(1100)->SetString(FileOpCrashWindows(base / "cache"));
    engine.VXPGetProperty(35)->SetString(u"tester");
    engine.VXPGetProperty(CRKEngine5::eOptETPath)->SetString(u"no-tool");
    if (engine.Open(FileOpCrashWindows(database), nullptr, 0, false, true, false) != 10001u) ::_exit(3);
  }
  CTZLLogfile log;
  VXFileSystem fs;
  CRKEngine5 engine{&log, nullptr, &fs};
  const std::filesystem::path base;
};

// The child's side: opens the database the parent closed and moves every
// RAW file of "a" and "b" to the target folder, or copies the first pairs
// into a new catalogued folder, until it is killed.
void FileOpCrashChild(const char* database) {
  FileOpCrashEngine opened(database);
  CRKEngine5& engine = opened.engine;
  const std::filesystem::path base = opened.base;
  auto windows = FileOpCrashWindows;
  const std::string op = ::getenv("ORVIDA_FILEOP_CRASH_OP");
  const std::string target = ::getenv("ORVIDA_FILEOP_CRASH_TARGET");
  const CString targetPath = windows(base / target);
  std::vector<UINT> all, raws;
  engine.Catalog().GetFiles(all);
  std::sort(all.begin(), all.end());
  for (UINT id : all) {
    CRKURI location;
    if (engine.Catalog().GetFileURI(id, location) != 10001u) continue;
    const std::filesystem::path file(plat::ToPosixPath(location.WindowsPath()).value_or(""));
    const std::string folder = file.parent_path().filename().string();
    if (file.extension() == ".CR2" && (folder == "a" || folder == "b")) raws.push_back(id);
  }
  if (op == "copy") {
    std::filesystem::create_directories(base / target);
    UINT folder = 0;
    CString folderPath = targetPath;
    VXFileSystem::AppendBackslash(folderPath);
    if (engine.AddFolder(folderPath, folder) != 10001u) ::_exit(4);
    raws.resize(std::min<size_t>(raws.size(), std::atoi(::getenv("ORVIDA_FILEOP_CRASH_COPIES"))));
    engine.FileOpCopyFiles(raws, targetPath, nullptr, 0, 0, nullptr, nullptr);
  } else {
    engine.FileOpMoveFiles(raws, targetPath, nullptr, 0, 0, nullptr, nullptr);
  }
  engine.Close(nullptr, 0);
  ::_exit(0);
}

// What the checks found wrong, with the first few cases told.
struct FileOpCrashFaults {
  int count = 0;
  std::string told;
  void Add(const std::string& what) {
    if (++count <= 8) told += what + "\n";
  }
};

// The kill of the cross-device test's child: at the given occurrence of a step.
rk::EFileOpVolumeStep g_fileOpCrashKillStep = rk::EFileOpVolumeStep::eCopied;
int g_fileOpCrashKillLeft = 0;

void FileOpCrashKillAtStep(rk::EFileOpVolumeStep step) {
  if (step == g_fileOpCrashKillStep && --g_fileOpCrashKillLeft == 0) ::raise(SIGKILL);
}

// The child's side of the cross-device test: moves every file of "a" to the
// target folder on the other file system and is killed at its step.
void FileOpCrashAcrossChild(const char* database) {
  FileOpCrashEngine opened(database);
  CRKEngine5& engine = opened.engine;
  std::vector<UINT> files;
  engine.Catalog().GetFiles(files);
  std::sort(files.begin(), files.end());
  g_fileOpCrashKillStep = static_cast<rk::EFileOpVolumeStep>(std::atoi(::getenv("ORVIDA_FILEOP_CRASH_STEP")));
  g_fileOpCrashKillLeft = std::atoi(::getenv("ORVIDA_FILEOP_CRASH_COPIES"));
  rk::FileOpVolumeStepHookForTesting kill(FileOpCrashKillAtStep);
  const DWORD moved = engine.FileOpMoveFiles(files, FileOpCrashWindows(::getenv("ORVIDA_FILEOP_CRASH_TARGET")), nullptr,
                                             0, 0, nullptr, nullptr);
  engine.Close(nullptr, 0);
  ::_exit(moved == 10001u ? 0 : 5);
}

// Starts the test program again, running only this test's child side.
pid_t FileOpCrashStart(const fileoptest::FileOpDatabase& db, const std::string& op, const std::string& target,
                       int copies, const char* step = nullptr) {
  std::vector<std::pair<std::string, std::string>> variables{{"ORVIDA_FILEOP_CRASH_DB", db.Folder().Posix("db.rkd5")},
                                                             {"ORVIDA_FILEOP_CRASH_OP", op},
                                                             {"ORVIDA_FILEOP_CRASH_TARGET", target},
                                                             {"ORVIDA_FILEOP_CRASH_COPIES", std::to_string(copies)}};
  if (step) variables.emplace_back("ORVIDA_FILEOP_CRASH_STEP", step);
  return testsupport::StartThisTestAgain(variables);
}

// A child moves all pairs between "a" and "b" or copies some into a new
// folder, and is killed once a random share of its files has arrived (or
// when it ends first). After each round the reopened catalogue and the disk
// agree: each pair is whole once in "a" or "b", side by side, under the id
// it had and with its rating; each record's file is where it says and
// whole; no file of the folders lacks a record, a copy's RAW file and JPEG
// are there together or not at all; and a scan of the folders changes no id.
TEST(FileOpCrash, MovesAndCopiesKilledAtRandomMomentsLeaveEveryFileOnceWithItsRecord) {
  if (const char* database = ::getenv("ORVIDA_FILEOP_CRASH_DB")) {
    FileOpCrashChild(database);
    return;
  }
  if (!testsupport::InFreshProcess()) return;
  constexpr int kPairs = 200;
  constexpr int kRated = 50;
  constexpr int kCopies = 60;
  constexpr int kRounds = 20;
  fileoptest::FileOpDatabase db;
  db.AddRawBuddyRule();
  const UINT a = db.AddFolder("a");
  db.AddFolder("b");
  std::map<std::string, UINT> ids;  // every pair's files by name
  {
    CSQLiteTransaction transaction(&db.Engine().DB(), false, u"FileOpCrash", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    for (int pair = 0; pair < kPairs; ++pair)
      for (const char* ext : {".CR2", ".JPG"}) {
        const std::string name = FileOpCrashName(pair, ext);
        db.Folder().Write("a/" + name, FileOpCrashContent(name));
        const UINT id = db.Engine().Catalog().GenerateFileOID();
        ASSERT_EQ(db.Engine().Catalog().AddFile(a, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, a)), 10001u);
        ids[name] = id;
      }
    ASSERT_TRUE(transaction.Commit());
  }
  // The ratings' rows, as the store keeps them by file id, under a tag of the test's own.
  std::map<UINT, std::string> ratings;
  CString rows(u"INSERT INTO md_tag (oid) VALUES (9100); INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES ");
  for (int pair = 0; pair < kRated; ++pair) {
    const UINT raw = ids[FileOpCrashName(pair * (kPairs / kRated), ".CR2")];
    ratings[raw] = std::to_string(1 + pair % 5);
    CString row;
    row.Format(u"%s(%u,9100,'%s')", pair ? u"," : u"", raw, CString(plat::FromUtf8(ratings[raw]).c_str()).GetString());
    rows += row;
  }
  ASSERT_EQ(db.Engine().DB().Execute(rows), 0);
  db.Close();

  const std::filesystem::path base = db.Folder().Posix();
  const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::vector<std::string> folders{"a", "b"};
  int cutShort = 0;
  std::string into = "b";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool copy = round % 3 == 2;
    const std::string target = copy ? "c" + std::to_string(round) : into;
    if (!copy) into = into == "a" ? "b" : "a";
    const int before = FileOpCrashCount(base / target);
    const int arriving = copy ? 2 * kCopies : 2 * kPairs - before;
    const int killAt = std::uniform_int_distribution<int>(1, std::max(arriving, 1))(random);
    const pid_t child = FileOpCrashStart(db, copy ? "copy" : "move", target, kCopies);
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(testsupport::Eventually([&] {
      if (::waitpid(child, &status, WNOHANG) == child) return ended = true;
      return FileOpCrashCount(base / target) - before >= killAt;
    }));
    if (!ended) {
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ++cutShort;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    if (copy) folders.push_back(target);

    db.Reopen();
    FileOpCrashFaults faults;
    std::map<std::string, UINT> records;  // path relative to the test's folder
    std::vector<UINT> all;
    db.Engine().Catalog().GetFiles(all);
    std::map<UINT, std::string> pathOf;
    for (UINT id : all) {
      CRKURI location;
      if (db.Engine().Catalog().GetFileURI(id, location) != 10001u) continue;
      const std::filesystem::path file(plat::ToPosixPath(location.WindowsPath()).value_or(""));
      const std::string relative = std::filesystem::relative(file, base).string();
      pathOf[id] = relative;
      if (!records.emplace(relative, id).second) faults.Add("two records at " + relative);
      const auto held = FileOpCrashRead(file);
      if (!held)
        faults.Add("record " + std::to_string(id) + " names a missing " + relative);
      else if (*held != FileOpCrashContent(file.filename().string()))
        faults.Add("not whole: " + relative);
    }
    const std::map<std::string, std::string> tree = FileOpCrashTree(base, folders);
    std::map<std::string, std::string> placeOf;  // a pair's name: its folder in "a" or "b"
    for (const auto& [relative, content] : tree) {
      if (!records.count(relative)) faults.Add("no record: " + relative);
      const std::filesystem::path file(relative);
      const std::string folder = file.parent_path().string(), name = file.filename().string();
      if (folder != "a" && folder != "b") {
        const std::string buddy = name.substr(0, name.size() - 4) + (file.extension() == ".CR2" ? ".JPG" : ".CR2");
        if (!tree.count(folder + "/" + buddy)) faults.Add("a copy without its buddy: " + relative);
        continue;
      }
      if (!placeOf.emplace(name, folder).second) faults.Add("twice: " + name);
    }
    for (const auto& [name, id] : ids) {
      const auto at = placeOf.find(name);
      if (at == placeOf.end()) {
        faults.Add("lost: " + name);
        continue;
      }
      if (!pathOf.count(id) || pathOf[id] != at->second + "/" + name)
        faults.Add(name + " has not its id " + std::to_string(id) + " at " + at->second);
      const std::string buddy = name.substr(0, name.size() - 4) + ".JPG";
      if (name.find(".CR2") != std::string::npos && placeOf[buddy] != at->second) faults.Add("apart: " + name);
    }
    for (const auto& [raw, rating] : ratings) {
      CRKSQLite::CStatement read(&db.Engine().DB());
      std::string held = "none";
      if (read.Prepare(u"SELECT tdata FROM md_tag_data WHERE tag_oid = 9100 AND oid = ?") == 0 &&
          read.BindInt(1, raw) == 0 && read.Step() == 100)
        held = fileoptest::U8(read.GetString(0));
      if (held != rating || !pathOf.count(raw)) faults.Add("rating of " + std::to_string(raw) + ": " + held);
    }
    EXPECT_EQ(faults.count, 0) << faults.told;

    const std::vector<std::string> catalogue = db.Catalogue();
    std::vector<CString> scanned;
    for (const std::string& folder : folders) scanned.emplace_back(db.Win(folder));
    EXPECT_EQ(db.Engine().ScanFolders(scanned, true, nullptr, nullptr, nullptr, 0), 10001u);
    EXPECT_EQ(db.Catalogue(), catalogue);
    db.Close();
    if (faults.count != 0) break;
  }
  // Most rounds are cut short; a child that always ended first tested nothing.
  EXPECT_GT(cutShort, kRounds / 2);
}

// A move of 2,000 files to another file system, killed at each kind of its
// steps (a file copied, a commit about to be made and made, a source
// removed, the journal emptied) early, late and at a group's edge: after the
// next opening every file is once on disk and has one record there, so the
// disk and the catalogue count the same files, and a scan changes nothing.
TEST(FileOpCrash, AMoveToAnotherFileSystemKilledAtEachStepLeavesEveryFileOnceWithItsRecord) {
  if (const char* database = ::getenv("ORVIDA_FILEOP_CRASH_DB")) {
    FileOpCrashAcrossChild(database);
    return;
  }
  if (!testsupport::InFreshProcess()) return;
  const std::optional<std::filesystem::path> other =
      testsupport::OtherFileSystem(std::filesystem::temp_directory_path());
  if (!other) GTEST_SKIP() << "no second file system: /dev/shm is missing, not writable or on the same device as "
                           << std::filesystem::temp_directory_path();
  constexpr int kFiles = 2000;
  using Step = rk::EFileOpVolumeStep;
  // The commits: the first group's steps, one per later group of 256, the last.
  constexpr int kCommits = 1 + (kFiles - 1) / 256 + 1;
  const struct {
    const char* what;
    Step step;
    int occurrence;
  } cases[] = {
      {"at the first copy", Step::eCopied, 1},
      {"at the last copy of the first group", Step::eCopied, 256},
      {"at a copy halfway", Step::eCopied, kFiles / 2},
      {"before the commit that records the first group", Step::eCommitting, 2},
      {"after the commit that records the first group", Step::eCommitted, 2},
      {"at the first source removed", Step::eSourceRemoved, 1},
      {"halfway through the first group's removals", Step::eSourceRemoved, 128},
      {"at the first group's last removal", Step::eSourceRemoved, 256},
      {"before the last commit", Step::eCommitting, kCommits},
      {"after the last commit", Step::eCommitted, kCommits},
      {"halfway through the last group's removals", Step::eSourceRemoved, kFiles - 100},
      {"at the last source removed", Step::eSourceRemoved, kFiles},
      {"once the journal is emptied", Step::eJournalEmptied, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fileoptest::FileOpDatabase db;
    const UINT a = db.AddFolder("a");
    testsupport::TestFolder away(*other);
    db.AddFolderAt(CString(away.Win().c_str()));
    {
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"FileOpCrash", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      for (int file = 0; file < kFiles; ++file) {
        const std::string name = FileOpCrashName(file, ".JPG");
        db.Folder().Write("a/" + name, FileOpCrashContent(name));
        const UINT id = db.Engine().Catalog().GenerateFileOID();
        ASSERT_EQ(db.Engine().Catalog().AddFile(a, CRKCatFile5(CString(plat::FromUtf8(name).c_str()), id, a)), 10001u);
      }
      ASSERT_TRUE(transaction.Commit());
    }
    db.Close();
    const std::string step = std::to_string(static_cast<int>(c.step));
    const pid_t child = FileOpCrashStart(db, "move", away.Posix(), c.occurrence, step.c_str());
    ASSERT_GT(child, 0);
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(testsupport::Eventually([&] { return ended = ::waitpid(child, &status, WNOHANG) == child; }));
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    // A child that ended by itself never reached its step.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    db.Reopen();
    FileOpCrashFaults faults;
    std::vector<UINT> all;
    db.Engine().Catalog().GetFiles(all);
    std::set<std::string> recorded;
    for (UINT id : all) {
      CRKURI location;
      if (db.Engine().Catalog().GetFileURI(id, location) != 10001u) continue;
      const std::filesystem::path file(plat::ToPosixPath(location.WindowsPath()).value_or(""));
      recorded.insert(file.string());
      const auto held = FileOpCrashRead(file);
      if (!held || *held != FileOpCrashContent(file.filename().string()))
        faults.Add("record " + std::to_string(id) + " names no whole file at " + file.string());
    }
    std::set<std::string> names;
    for (const std::filesystem::path& folder : {std::filesystem::path(db.Folder().Posix("a")), away.Posix()})
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!recorded.count(entry.path().string())) faults.Add("no record: " + entry.path().string());
        if (!names.insert(entry.path().filename().string()).second)
          faults.Add("twice: " + entry.path().filename().string());
      }
    const int onDisk = FileOpCrashCount(db.Folder().Posix("a")) + FileOpCrashCount(away.Posix());
    EXPECT_EQ(onDisk, kFiles);
    EXPECT_EQ(static_cast<int>(all.size()), kFiles);
    EXPECT_EQ(faults.count, 0) << faults.told;

    const std::vector<std::string> catalogue = db.Catalogue();
    EXPECT_EQ(db.Engine().ScanFolders(std::vector<CString>{db.Win("a"), CString(away.Win().c_str())}, true, nullptr,
                                      nullptr, nullptr, 0),
              10001u);
    EXPECT_EQ(db.Catalogue(), catalogue);
  }
}

// A disk that fills at a commit of a move or a copy (the journal's first,
// before any file, or the last, after all of them; on one file system and
// onto another): the operation gives 10000, every file is back where it
// was and nothing is left at the target, the catalogue is as before, and the
// log tells why. Without the fault the same call then succeeds.
TEST(FileOpCrash, AFullDiskAtACommitFailsTheMoveOrCopyAndPutsTheDiskBack) {
  if (!testsupport::InFreshProcess()) return;
  const std::optional<std::filesystem::path> other =
      testsupport::OtherFileSystem(std::filesystem::temp_directory_path());
  const struct {
    const char* what;
    bool copy;
    bool across;
    int commitsBefore;
  } cases[] = {
      {"a move, at the journal's commit", false, false, 0}, {"a move, at the last commit", false, false, 1},
      {"a copy, at the journal's commit", true, false, 0},  {"a copy, at the last commit", true, false, 1},
      {"a move to another file system", false, true, 1},    {"a copy to another file system", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.across && !other) continue;
    fileoptest::FileOpDatabase db;
    db.AddRawBuddyRule();
    const UINT shoot = db.AddFolder("shoot");
    std::vector<UINT> raws;
    for (int pair = 0; pair < 3; ++pair) {
      const std::string raw = FileOpCrashName(pair, ".CR2"), jpeg = FileOpCrashName(pair, ".JPG");
      raws.push_back(db.AddFile(shoot, "shoot/" + raw, FileOpCrashContent(raw)));
      db.AddFile(shoot, "shoot/" + jpeg, FileOpCrashContent(jpeg));
    }
    std::optional<testsupport::TestFolder> away;
    CString target;
    std::filesystem::path targetPosix;
    if (c.across) {
      away.emplace(*other);
      target = CString(away->Win().c_str());
      targetPosix = away->Posix();
      db.AddFolderAt(target);
    } else {
      db.AddFolder("target");
      target = db.Win("target");
      targetPosix = db.Folder().Posix("target");
    }
    const std::vector<std::string> catalogue = db.Catalogue();
    const auto shootBefore = FileOpCrashTree(db.Folder().Posix(), {"shoot"});
    fileoptest::RecordingUI ui(&db.Engine());
    db.Engine().DB().FailCommitForTesting(c.commitsBefore);
    const DWORD result = c.copy ? db.Engine().FileOpCopyFiles(raws, target, &ui, 0, 0, nullptr, nullptr)
                                : db.Engine().FileOpMoveFiles(raws, target, &ui, 0, 0, nullptr, nullptr);
    EXPECT_EQ(result, 10000u);
    EXPECT_EQ(FileOpCrashTree(db.Folder().Posix(), {"shoot"}), shootBefore);
    EXPECT_EQ(FileOpCrashCount(targetPosix), 0);
    const std::string log = db.LogText();
    EXPECT_NE(log.find("database or disk is full"), std::string::npos) << log;
    EXPECT_NE(log.find("The file operation's catalogue"), std::string::npos) << log;
    EXPECT_EQ(db.CatalogueAsStored(), catalogue);

    fileoptest::RecordingUI again(&db.Engine());
    EXPECT_EQ(c.copy ? db.Engine().FileOpCopyFiles(raws, target, &again, 0, 0, nullptr, nullptr)
                     : db.Engine().FileOpMoveFiles(raws, target, &again, 0, 0, nullptr, nullptr),
              10001u);
    EXPECT_EQ(FileOpCrashCount(targetPosix), 6);
    EXPECT_EQ(db.Catalogue().size(), catalogue.size() + (c.copy ? 6 : 0));
  }
}

}  // namespace
