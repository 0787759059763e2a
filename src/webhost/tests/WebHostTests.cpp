// orvida-web, the real program built beside this test, run as a child with
// its home and XDG folders in the test's folder:
// - a first run makes a private configuration and a private password file,
//   says the password once, and the password checks against the stored
//   text; a second run says nothing of it and changes nothing;
// - a scan of 20 JPEGs and 2 PNGs shows its progress, leaves 22 files with
//   thumbnails, and SIGTERM ends the program with 0 and a database that
//   another engine opens writable;
// - its import workers store the metadata of the files it scanned (each
//   file's own comment) until no import is left queued;
// - every refusal ends with its exit code and its line; SIGINT during a
//   scan keeps what was scanned;
// - --set-password changes the one stored text and nothing else, also when
//   another run holds the service log: it waits for that run's end;
// - it listens on the loopback port asked for, answers an unknown route with
//   the error body, and a port in use ends it with 6 and the address;
// - the first catalogue made with the built programs copies the tag list
//   kept beside their tool; with a tool that keeps none, the first catalogue
//   says that it reads the tool's tag list, before the list's seconds pass,
//   and the next one made takes the list the first kept and says nothing of
//   it; both have the same tag tables;
// - the catalogue it makes, and opens again, reads the shipped metadata
//   configuration: no configuration error in the log, its date recorded;
// - files named as Windows never would (its forbidden characters, a trailing
//   dot, a byte that is not UTF-8) are all catalogued and served, each by its
//   POSIX path and with its own bytes, and a rename on disk is found by the
//   next run; a folder whose entries cannot be read is counted at the end of
//   the scan and named in the log by its POSIX path, and its records are kept;
// - the curl session of docs/web-services.md, read from the document the
//   build copies beside the programs, answers each of its steps as the
//   document says, over a folder of three JPEGs;
// - pictures dated by the camera alone lie on their days of the timeline
//   (an undated one on its file's day), and a keyword edit of two leaves
//   them on their day, also in the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/WebHostChild.h"
#include "testsupport/LogFile.h"
#include "web/JsonReader.h"
#include "webservices/config/RKWSConfig.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testsupport::WebHostChild;
using testsupport::kWebHostServing;

class WebHostPlugIns : public VXPlugInManager {
 public:
  WebHostPlugIns() = default;
};

// The catalogue opened writable by an engine of this process, closed with it.
struct WebHostEngine {
  WebHostEngine(const testsupport::TestFolder& dir, const CString& database) : engine(&log, &plugIns, &files) {
    log.Open(dir.Win(u"engine.log"), 1);
    open = engine.Open(database, nullptr, 0, false, true, false) == 10001u;
  }
  ~WebHostEngine() {
    if (open) engine.Close(nullptr, 0);
  }
  CTZLLogfile log;
  WebHostPlugIns plugIns;
  VXFileSystem files;
  CRKEngine5 engine;
  bool open = false;
};

class WebHost : public ::testing::Test {
 protected:
  std::string Home(const std::string& relative) const { return dir_.Posix("home/" + relative); }
  std::string ConfigPath() const { return Home("config/orvida/rkws_config.xml"); }
  std::string PasswordPath() const { return Home("config/orvida/admin-password"); }
  CString Win(const std::string& posix) const { return CString(plat::ToWindowsPath(posix).value().c_str()); }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 07777u;
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  COrvidaWebServices::SSettings LoadConfig() const {
    COrvidaWebServices::SSettings settings;
    CRKWSConfig config;
    EXPECT_TRUE(config.Load(Win(ConfigPath()), settings));
    return settings;
  }
  // Runs until it serves, then SIGTERM: the exit code, and its standard error.
  int ServeOnce(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), {"--port", std::to_string(testsupport::FreeLoopbackPort())});
    WebHostChild child(dir_, std::move(args));
    EXPECT_TRUE(child.Started());
    EXPECT_TRUE(child.WaitForErr(kWebHostServing)) << child.Err();
    child.Signal(SIGTERM);
    const int code = child.Wait();
    if (err) *err = child.Err();
    return code;
  }
  void WritePictures(const std::string& folder, int jpegs, int pngs, int perFolder = 1000) const {
    static const std::string jpeg = Encode(VXPIP::eFormatJPG), png = Encode(static_cast<VXPIP::EFormat>(301));
    for (int i = 0; i < jpegs + pngs; ++i) {
      const std::string sub = folder + "/part" + std::to_string(i / perFolder);
      fs::create_directories(sub);
      std::ofstream(sub + "/picture" + std::to_string(i) + (i < jpegs ? ".jpg" : ".png"), std::ios::binary)
          << (i < jpegs ? jpeg : png);
    }
  }
  static std::string Encode(VXPIP::EFormat format) {
    VXPIP pattern;
    EXPECT_TRUE(vxpiptest::MakePattern(pattern, 64, 48));
    VXBlob blob;
    EXPECT_TRUE(pattern.SaveToMemory(blob, format, 24, 80, 0.1, true));
    return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
  }
  int StoredFiles(const std::string& db) const { return Count(db, u"SELECT COUNT(*) FROM b4trkc3"); }
  // The metadata imports still queued; -1 before the queue's table exists.
  int QueuedImports(const std::string& db) const { return Count(db, u"SELECT COUNT(*) FROM updqueue WHERE type = 4"); }
  int Count(const std::string& db, const char16_t* sql) const {
    CRKSQLite other;
    if (other.Open(Win(db).GetString(), 1, true, true, true, 10) != 0) return -1;
    CRKSQLite::CStatement statement(&other);
    const int count = statement.Prepare(sql) == 0 && statement.Step() == 100 ? statement.GetInt(0) : -1;
    statement.Finalize();
    other.Close();
    return count;
  }

  // The end of the service's log, where the engine says why it stopped.
  std::string ServiceLogTail() const {
    const std::string log = testsupport::LogFileAsUtf8(Home("state/orvida/orvida-web.log"));
    return log.substr(log.size() > 8000 ? log.size() - 8000 : 0);
  }

  testsupport::TestFolder dir_;
};

TEST_F(WebHost, TheFirstRunMakesAPrivateConfigurationAndSaysThePasswordOnce) {
  std::string err;
  ASSERT_EQ(ServeOnce({}, &err), 0) << err;
  EXPECT_EQ(Mode(ConfigPath()), 0600u);
  EXPECT_EQ(Mode(PasswordPath()), 0600u);
  std::smatch said;
  ASSERT_TRUE(std::regex_search(err, said, std::regex("password of the user admin is ([A-Za-z0-9]{20}) ")))
      << err;
  const std::string password = said[1];
  EXPECT_EQ(Read(PasswordPath()), password + "\n");
  EXPECT_NE(err.find(PasswordPath()), std::string::npos) << err;
  EXPECT_NE(err.find("stopping"), std::string::npos) << err;
  const COrvidaWebServices::SSettings s = LoadConfig();
  ASSERT_EQ(s.Users.size(), 1u);
  EXPECT_EQ(plat::ToUtf8(s.Users[0].UserId.GetString()), "admin");
  EXPECT_EQ(s.Users[0].Role, rkws::RoleAdmin);
  EXPECT_TRUE(CRKWSConfig::CheckPassword(CString(plat::FromUtf8(password).c_str()), s.Users[0].PasswordHash));
  EXPECT_TRUE(s.RequiresAuthentication());
  EXPECT_EQ(plat::ToUtf8(s.ListenAddress.GetString()), "127.0.0.1");
  EXPECT_EQ(s.Port, 8081);
  EXPECT_TRUE(s.DBReadOnly);
  EXPECT_EQ(plat::ToUtf8(s.DBFileName.GetString()), plat::ToUtf8(Win(Home("data/orvida/orvida.rkd5")).GetString()));
  EXPECT_TRUE(fs::exists(Home("data/orvida/orvida.rkd5")));
  EXPECT_TRUE(fs::exists(Home("state/orvida/orvida-web.log")));

  const std::string config = Read(ConfigPath());
  std::string again;
  ASSERT_EQ(ServeOnce({}, &again), 0) << again;
  EXPECT_EQ(again.find("password"), std::string::npos) << again;
  EXPECT_EQ(again.find(password), std::string::npos) << again;
  EXPECT_EQ(Read(ConfigPath()), config);
  EXPECT_EQ(Read(PasswordPath()), password + "\n");
}

// The programs' folder as the build lays it out, but with a tool folder that
// keeps no tag list: orvida-web copied (it names its folders from its own
// place), the rest linked to the build's.
std::string WebHostProgramsWithoutTagList(const testsupport::TestFolder& dir) {
  const fs::path built = testsupport::OwnProgramFolder();
  const fs::path root = dir.Posix("programs"), bin = root / "bin";
  fs::create_directories(bin / "exiftool");
  fs::copy_file(built / "orvida-web", bin / "orvida-web");
  fs::create_directory_symlink(built / "plugins", bin / "plugins");
  fs::create_directory_symlink(built.parent_path() / "share", root / "share");
  for (const auto& entry : fs::directory_iterator(built / "exiftool"))
    if (entry.path().filename() != "taglists") fs::create_symlink(entry.path(), bin / "exiftool" / entry.path().filename());
  return bin.string();
}

TEST_F(WebHost, AFirstCatalogueCopiesTheToolsKeptTagListOrSaysItReadsTheList) {
  const std::string reading = "reading ExifTool's tag list (once per tool version)";
  const std::string made = "made the database ";
  const std::string taken = "the tool's tag list taken from the cache ";
  const std::string withoutList = WebHostProgramsWithoutTagList(dir_);
  struct Run {
    const char* database;
    bool builtPrograms;  // else those whose tool keeps no list
    const char* takenFrom;  // where the copied list lies; null when the tool's list is read
  };
  // Each with the same cache of its own: the run's shared lists would serve the first catalogue.
  for (const Run& run : {Run{"installed.rkd5", true, "/exiftool/taglists/exiftool-"},
                         Run{"first.rkd5", false, nullptr}, Run{"second.rkd5", false, "/cache/orvida/taglists/"}}) {
    SCOPED_TRACE(run.database);
    WebHostChild child(dir_,
                       {"--port", std::to_string(testsupport::FreeLoopbackPort()), "--database",
                        dir_.Posix(run.database)},
                       {}, WebHostChild::kOwnTagLists,
                       run.builtPrograms ? testsupport::OwnProgramFolder() : withoutList);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitForErr(kWebHostServing)) << child.Err();
    child.Signal(SIGTERM);
    ASSERT_EQ(child.Wait(), 0) << child.Err();
    const std::string err = child.Err();
    const size_t said = err.find(reading);
    ASSERT_NE(err.find(made), std::string::npos) << err;
    EXPECT_EQ(said != std::string::npos, run.takenFrom == nullptr) << err;
    if (!run.takenFrom) EXPECT_LT(said, err.find(made)) << err;
    // Each run begins the service log anew.
    const std::string log = testsupport::LogFileAsUtf8(Home("state/orvida/orvida-web.log"));
    const size_t copied = log.find(taken);
    EXPECT_EQ(copied != std::string::npos, run.takenFrom != nullptr) << log;
    if (run.takenFrom && copied != std::string::npos)
      EXPECT_NE(log.substr(copied, log.find('\n', copied) - copied).find(run.takenFrom), std::string::npos) << log;
    // The list beside the tool is not copied again into the user's cache.
    if (run.builtPrograms) EXPECT_FALSE(fs::exists(Home("cache/orvida/taglists")) &&
                                        !fs::is_empty(Home("cache/orvida/taglists")));
  }
  // The two catalogues' tag tables are the same, however each got them.
  for (const char16_t* sql : {u"SELECT count(*) FROM md_tag", u"SELECT sum(oid * group_oid) % 1000000007 FROM md_tag",
                              u"SELECT count(*) FROM md_tag_group", u"SELECT count(*) FROM md_tag_value"}) {
    EXPECT_GT(Count(dir_.Posix("first.rkd5"), sql), 0) << plat::ToUtf8(sql);
    EXPECT_EQ(Count(dir_.Posix("installed.rkd5"), sql), Count(dir_.Posix("first.rkd5"), sql)) << plat::ToUtf8(sql);
  }
}

TEST_F(WebHost, TheCatalogueItMakesAndOpensReadsTheShippedMetadataConfiguration) {
  const std::string db = Home("data/orvida/orvida.rkd5");
  for (const char* run : {"made", "opened"}) {
    std::string err;
    ASSERT_EQ(ServeOnce({}, &err), 0) << run << "\n" << err;
    const std::string log = testsupport::LogFileAsUtf8(Home("state/orvida/orvida-web.log"));
    EXPECT_EQ(log.find("Error in configuration file"), std::string::npos) << run << "\n" << log;
    EXPECT_EQ(log.find("rkmbcfg.xml, line"), std::string::npos) << run << "\n" << log;
  }
  // The file's date is recorded only once it was read.
  EXPECT_EQ(Count(db, u"SELECT COUNT(*) FROM md_system WHERE sname = 'cfgfiledate' AND nvalue > 36526"), 1);
}

TEST_F(WebHost, AScannedFolderHasItsFilesWithThumbnailsAndTheDatabaseIsFreeAfterSigterm) {
  WritePictures(dir_.Posix("pictures"), 20, 2, 11);
  std::string err;
  ASSERT_EQ(ServeOnce({dir_.Posix("pictures")}, &err), 0) << err;
  EXPECT_NE(err.find("scanning: "), std::string::npos) << err;
  EXPECT_NE(err.find("scanned 22 files"), std::string::npos) << err;

  CTZLLogfile log;
  log.Open(dir_.Win(u"engine.log"), 1);
  WebHostPlugIns plugIns;
  VXFileSystem files;
  CRKEngine5 engine(&log, &plugIns, &files);
  ASSERT_EQ(engine.Open(Win(Home("data/orvida/orvida.rkd5")), nullptr, 0, false, true, false), 10001u);
  EXPECT_EQ(engine.Catalog().NumberOfFiles(), 22u);
  for (int i = 0; i < 22; ++i) {
    const std::string path = dir_.Posix("pictures/part" + std::to_string(i / 11) + "/picture" + std::to_string(i) +
                                        (i < 20 ? ".jpg" : ".png"));
    const UINT id = engine.GetFile(Win(path), 0);
    EXPECT_NE(id, 0u) << path;
    EXPECT_TRUE(id != 0 && engine.HasThumb(id)) << path;
  }
  engine.Close(nullptr, 0);
}

TEST_F(WebHost, ItsImportWorkersStoreTheMetadataOfTheScannedFilesUntilNoImportIsQueued) {
  WritePictures(dir_.Posix("pictures"), 30, 0, 30);
  // One tool run gives every picture its own name as its comment.
  testsupport::ToolOutput({"exiftool", "-q", "-r", "-overwrite_original", "-Comment<FileName", dir_.Posix("pictures")});
  const std::string db = Home("data/orvida/orvida.rkd5");
  WebHostChild child(dir_, {"--port", std::to_string(testsupport::FreeLoopbackPort()), dir_.Posix("pictures")});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitForErr(kWebHostServing)) << child.Err();
  // The background work is not deferred: the imports run from the scan on.
  ASSERT_TRUE(testsupport::Eventually([&] { return QueuedImports(db) == 0; })) << child.Err() << ServiceLogTail();
  child.Signal(SIGTERM);
  ASSERT_EQ(child.Wait(), 0) << child.Err();

  CTZLLogfile log;
  log.Open(dir_.Win(u"engine.log"), 1);
  WebHostPlugIns plugIns;
  VXFileSystem files;
  CRKEngine5 engine(&log, &plugIns, &files);
  ASSERT_EQ(engine.Open(Win(db), nullptr, 0, true, true, false), 10001u);
  std::vector<std::pair<UINT, std::string>> pictures;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "picture" + std::to_string(i) + ".jpg";
    pictures.emplace_back(engine.GetFile(Win(dir_.Posix("pictures/part0/" + name)), 0), name);
  }
  engine.Close(nullptr, 0);
  for (const auto& [id, name] : pictures) {
    ASSERT_NE(id, 0u) << name;
    EXPECT_EQ(testsupport::StoredTagText(Win(db).GetString(), id, u"Comment"), name);
  }
}

TEST_F(WebHost, EachRefusalEndsWithItsCodeAndItsLine) {
  fs::create_directories(dir_.Posix("pictures"));
  // The configuration of the first run, changed row by row.
  ASSERT_EQ(ServeOnce({}), 0);
  const std::string good = Read(ConfigPath());
  const std::string db = Home("data/orvida/orvida.rkd5");
  fs::create_directories(dir_.Posix("closed"));
  ::chmod(dir_.Posix("closed").c_str(), 0500);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string config;  // the file's text; empty keeps the good one
    unsigned mode;
    int code;
    std::string said;
    std::function<void()> during = {};
  };
  std::string noDb = good;
  noDb.erase(noDb.find("\t<db>"), noDb.find("</db>") + 6 - noDb.find("\t<db>"));
  std::unique_ptr<CRKEngine5> holder;
  CTZLLogfile log;
  log.Open(dir_.Win(u"holder.log"), 1);
  WebHostPlugIns plugIns;
  VXFileSystem files;
  testsupport::HeldLoopbackPort held;
  const int heldPort = held.Port();
  ASSERT_NE(heldPort, 0);
  const Case cases[] = {
      {"an unknown option", {"--colour"}, "", 0600, 2, "unknown option '--colour'"},
      {"a configuration nobody may read", {}, "", 0000, 3, "the configuration cannot be used"},
      {"a configuration that is not well-formed", {}, "<rkws_config><port>", 0600, 3, "at line"},
      {"a configuration without db", {}, noDb, 0600, 3, "<db> : missing."},
      {"a database another engine writes", {dir_.Posix("pictures")}, "", 0600, 4, "in use by another program",
       [&] {
         holder = std::make_unique<CRKEngine5>(&log, &plugIns, &files);
         ASSERT_EQ(holder->Open(Win(db), nullptr, 0, false, true, false), 10001u);
       }},
      {"a database in a closed folder", {"--database", dir_.Posix("closed/new.rkd5")}, "", 0600, 5,
       "the database cannot be made"},
      {"a port that is no port", {"--port", "65536"}, "", 0600, 2, "the port must be a number from 1 to 65535"},
      {"a port another program listens on", {"--port", std::to_string(heldPort)}, "", 0600, 6,
       "the listening address is in use: 127.0.0.1:" + std::to_string(heldPort)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << (c.config.empty() ? good : c.config);
    ::chmod(ConfigPath().c_str(), c.mode);
    if (c.during) c.during();
    WebHostChild child(dir_, c.args);
    EXPECT_EQ(child.Wait(), c.code) << child.Err();
    EXPECT_NE(child.Err().find(c.said), std::string::npos) << child.Err();
    if (holder) holder->Close(nullptr, 0);
    holder.reset();
  }
  ::chmod(ConfigPath().c_str(), 0600);
}

TEST_F(WebHost, SigintDuringAScanKeepsTheFilesScannedSoFar) {
  WritePictures(dir_.Posix("many"), 2000, 0, 100);
  const std::string db = Home("data/orvida/orvida.rkd5");
  WebHostChild child(dir_, {dir_.Posix("many")});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(db) && StoredFiles(db) > 0; }))
      << child.Err() << ServiceLogTail();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 130) << child.Err();
  EXPECT_NE(child.Err().find("interrupted"), std::string::npos) << child.Err();
  const int kept = StoredFiles(db);
  EXPECT_GT(kept, 0);
  EXPECT_LE(kept, 2000);
}

TEST_F(WebHost, SetPasswordChangesTheStoredTextAndNothingElse) {
  ASSERT_EQ(ServeOnce({}), 0);
  const std::string old = Read(PasswordPath());
  const std::string before = Read(ConfigPath());
  WebHostChild child(dir_, {"--set-password", "admin"}, "n3w-secret pässword\n");
  ASSERT_EQ(child.Wait(), 0) << child.Err();
  const COrvidaWebServices::SSettings s = LoadConfig();
  ASSERT_EQ(s.Users.size(), 1u);
  EXPECT_FALSE(CRKWSConfig::CheckPassword(CString(plat::FromUtf8(old.substr(0, 20)).c_str()), s.Users[0].PasswordHash));
  EXPECT_TRUE(CRKWSConfig::CheckPassword(u"n3w-secret pässword", s.Users[0].PasswordHash));
  const std::regex hash("<password-hash>[^<]*</password-hash>");
  const std::string after = Read(ConfigPath());
  EXPECT_NE(after, before);
  EXPECT_EQ(std::regex_replace(after, hash, "HASH"), std::regex_replace(before, hash, "HASH"));
  EXPECT_EQ(Mode(ConfigPath()), 0600u);

  WebHostChild nobody(dir_, {"--set-password", "nobody"}, "x\n");
  EXPECT_EQ(nobody.Wait(), 3) << nobody.Err();
  EXPECT_EQ(Read(ConfigPath()), after);
}

TEST_F(WebHost, SetPasswordBesideARunThatHoldsTheLogWaitsForItsEndThenChangesThePassword) {
  ASSERT_EQ(ServeOnce({}), 0);
  WritePictures(dir_.Posix("pictures"), 4, 0);
  WebHostChild serving(dir_, {"--port", std::to_string(testsupport::FreeLoopbackPort()), dir_.Posix("pictures")});
  ASSERT_TRUE(serving.WaitForErr(kWebHostServing)) << serving.Err();
  WebHostChild setter(dir_, {"--set-password", "admin"}, "an0ther secret\n");
  ASSERT_TRUE(setter.WaitForErr("waiting for the orvida-web that holds the service log to end")) << setter.Err();
  serving.Signal(SIGTERM);
  EXPECT_EQ(serving.Wait(), 0) << serving.Err();
  ASSERT_EQ(setter.Wait(), 0) << setter.Err();
  EXPECT_TRUE(CRKWSConfig::CheckPassword(u"an0ther secret", LoadConfig().Users.at(0).PasswordHash));
}

}  // namespace

TEST_F(WebHost, ADatabaseTheConfigurationNamesByItsPosixPathIsTheOneServedAndShown) {
  ASSERT_EQ(ServeOnce({}), 0);  // the first run's configuration
  const std::string database = dir_.Posix("elsewhere/db 12:30.rkd5");
  COrvidaWebServices::SSettings settings = LoadConfig();
  settings.DBFileName = CString(plat::FromUtf8(database).c_str());
  ASSERT_TRUE(CRKWSConfig().Save(Win(ConfigPath()), settings));
  std::string err;
  ASSERT_EQ(ServeOnce({}, &err), 0) << err;
  EXPECT_NE(err.find("the web services over " + database + " ("), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(database)) << err;
}

TEST_F(WebHost, ItListensOnLoopbackAnswersAnUnknownRouteWithItsErrorAndStopsOnSigterm) {
  ASSERT_EQ(ServeOnce({}), 0);  // the first run's configuration
  const int port = testsupport::FreeLoopbackPort();
  WebHostChild child(dir_, {"--port", std::to_string(port)});
  ASSERT_TRUE(child.Started());
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  ASSERT_TRUE(child.WaitForErr(" listen on " + url + "\n")) << child.Err();
  const std::string reply =
      testsupport::ToolOutput({"curl", "-s", "-S", "-D", "-", "--max-time", "120", url + "v1/nothing"});
  EXPECT_EQ(reply.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find("Content-Type: application/json;charset=UTF-8\r\n"), std::string::npos) << reply;
  const std::string body = reply.substr(reply.find("\r\n\r\n") + 4);
  EXPECT_EQ(std::regex_replace(body, std::regex("\\s+"), ""),
            "{\"error\":{\"code\":1101,\"message\":\"Unknownorunsupportedmethod.\"}}")
      << body;
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(), 0) << child.Err();
  EXPECT_NE(child.Err().find("stopping"), std::string::npos) << child.Err();
}

namespace {

// The names a scan used to leave out, and one it always took; each file's
// bytes are a picture of its own size, so that no two are alike.
const std::vector<std::string> kWebHostOddNames = {
    "colon 12:30.jpg", "what?.jpg", "star*.jpg", "quote\"s.jpg", "back\\slash.jpg",
    "pipe|.jpg",       "lt<gt>.jpg", "trail.jpg.", "caf\xE9.jpg",  "plain.jpg"};

// The POSIX path as a client is shown it: a byte that is not UTF-8 as U+FFFD.
std::string WebHostShownPath(const std::string& posix) {
  const size_t latin = posix.find('\xE9');
  return latin == std::string::npos ? posix : posix.substr(0, latin) + "\xEF\xBF\xBD" + posix.substr(latin + 1);
}

// A served name in the form the files are keyed by here, the POSIX form.
std::string WebHostPosixKey(const std::string& served) {
  if (served.rfind("C:\\", 0) != 0) return served;
  return plat::ToUtf8(plat::DisplayPath(plat::FromUtf8(served)));
}

const web::JsonValue* WebHostMember(const web::JsonValue& object, const std::string& name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

// A served orvida-web, asked through curl with the first run's administrator.
class WebHostServed {
 public:
  WebHostServed(const testsupport::TestFolder& dir, std::vector<std::string> args) : port_(testsupport::FreeLoopbackPort()) {
    args.insert(args.begin(), {"--port", std::to_string(port_)});
    child_ = std::make_unique<WebHostChild>(dir, std::move(args));
  }
  ~WebHostServed() {
    child_->Signal(SIGTERM);
    child_->Wait();
  }
  WebHostChild& Child() { return *child_; }
  int Port() const { return port_; }
  bool LogIn(const std::string& password) {
    const std::string reply = Curl({"-X", "POST", "--data-urlencode", "id=admin", "--data-urlencode",
                                    "password=" + password},
                                   "/v1/authenticate");
    web::JsonValue json;
    std::string error;
    if (!web::ParseJson(reply, json, error)) return false;
    const web::JsonValue* token = WebHostMember(json, "auth_token");
    if (token) token_ = token->String();
    return token != nullptr;
  }
  std::string Get(const std::string& path, const std::vector<std::pair<std::string, std::string>>& query) const {
    std::vector<std::string> args{"-G", "--data-urlencode", "auth_token=" + token_};
    for (const auto& [name, value] : query) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
    return Curl(args, path);
  }
  // Each record's fileName by its id.
  std::map<std::string, UINT> FileNames() const {
    std::map<std::string, UINT> names;
    const std::string body = Get("/v1/files", {{"fields", "id,filename"}});
    web::JsonValue json;
    std::string error;
    EXPECT_TRUE(web::ParseJson(body, json, error)) << error << body;
    const web::JsonValue* files = WebHostMember(json, "files");
    EXPECT_NE(files, nullptr) << body;
    if (!files) return names;
    for (const web::JsonValue& record : files->Elements()) {
      const web::JsonValue* id = WebHostMember(record, "id");
      const web::JsonValue* name = WebHostMember(record, "fileName");
      if (id && name)
        names[name->String()] = static_cast<UINT>(id->GetKind() == web::JsonValue::Kind::Unsigned ? id->Unsigned()
                                                                                                  : id->Signed());
    }
    return names;
  }

 private:
  std::string Curl(std::vector<std::string> args, const std::string& path) const {
    args.insert(args.begin(), {"curl", "-s", "-S", "--max-time", "120", "-H", "Accept-Encoding:"});
    args.push_back("http://127.0.0.1:" + std::to_string(port_) + path);
    return testsupport::ToolOutput(args);
  }

  int port_;
  std::unique_ptr<WebHostChild> child_;
  std::string token_;
};

}  // namespace

TEST_F(WebHost, FilesWithNamesWindowsRefusesAreCataloguedAndServedByTheirPosixPaths) {
  const std::string folder = dir_.Posix("odd");
  fs::create_directories(folder);
  std::map<std::string, std::string> bytes;  // by the shown path
  for (size_t i = 0; i < kWebHostOddNames.size(); ++i) {
    VXPIP pattern;
    ASSERT_TRUE(vxpiptest::MakePattern(pattern, 40 + static_cast<int>(i), 30));
    VXBlob blob;
    ASSERT_TRUE(pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true));
    const std::string data(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    const std::string path = folder + "/" + kWebHostOddNames[i];
    std::ofstream(path, std::ios::binary) << data;
    bytes[WebHostShownPath(path)] = data;
  }
  std::string password;
  {
    WebHostServed served(dir_, {folder});
    ASSERT_TRUE(served.Child().WaitForErr(kWebHostServing)) << served.Child().Err() << ServiceLogTail();
    const std::string err = served.Child().Err();
    EXPECT_NE(err.find("scanned 10 files\n"), std::string::npos) << err;
    std::smatch said;
    ASSERT_TRUE(std::regex_search(err, said, std::regex("password of the user admin is ([A-Za-z0-9]{20}) "))) << err;
    password = said[1];
    ASSERT_TRUE(served.LogIn(password));
    const std::map<std::string, UINT> names = served.FileNames();
    std::vector<std::string> shown, expected;
    for (const auto& [name, id] : names) shown.push_back(name);
    for (const auto& [name, data] : bytes) expected.push_back(name);
    EXPECT_EQ(shown, expected);
    for (const auto& [name, id] : names) {
      SCOPED_TRACE(name);
      // The bytes are checked whatever form the name is served in (checked above).
      const std::string key = WebHostPosixKey(name);
      ASSERT_EQ(bytes.count(key), 1u);
      EXPECT_EQ(served.Get("/v1/files/image", {{"id", std::to_string(id)}, {"imagesize", "original"}}), bytes[key]);
      EXPECT_EQ(served.Get("/v1/download/file", {{"id", std::to_string(id)}}), bytes[key]);
    }
  }

  fs::rename(folder + "/colon 12:30.jpg", folder + "/colon 12:31?.jpg");
  WebHostServed again(dir_, {folder});
  ASSERT_TRUE(again.Child().WaitForErr(kWebHostServing)) << again.Child().Err() << ServiceLogTail();
  ASSERT_TRUE(again.LogIn(password));
  const std::map<std::string, UINT> names = again.FileNames();
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(names.count(folder + "/colon 12:31?.jpg"), 1u);
  EXPECT_EQ(names.count(folder + "/colon 12:30.jpg"), 0u);
  EXPECT_EQ(names.count(WebHostShownPath(folder + "/caf\xE9.jpg")), 1u);
}

// Names that would add arguments to the metadata tool if their line breaks
// reached it, beside plain files and a victim: all are catalogued and
// served, the crafted ones are not read, each is named once in the service
// log and serves its reason as its error; no other file changes and the
// Perl expression one name carries never runs.
TEST_F(WebHost, FilesWhoseNamesWouldAddToolArgumentsAreServedUnreadAndChangeNoOtherFile) {
  const std::string folder = dir_.Posix("crafted");
  const std::string marker = dir_.Posix("marker");
  std::string perl = "open(F, \">";
  for (const char c : marker) perl += c == '/' ? std::string("\\x2f") : std::string(1, c);
  perl += "\")";
  const std::vector<std::string> crafted = {"a\n-Comment=INJECTED.jpg", "b\n-if\n" + perl + ".jpg",
                                            "c\r\n-Artist=X.jpg"};
  const std::vector<std::string> plain = {"a.jpg", "b.jpg", "c.jpg", "victim.jpg"};
  fs::create_directories(folder);
  const std::string jpeg = Encode(VXPIP::eFormatJPG);
  for (const std::string& name : plain) {
    std::ofstream(folder + "/" + name, std::ios::binary) << jpeg;
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-Comment=plain " + name, folder + "/" + name});
  }
  for (const std::string& name : crafted) std::ofstream(folder + "/" + name, std::ios::binary) << jpeg;
  std::map<std::string, std::string> bytes;
  for (const std::string& name : plain) bytes[name] = Read(folder + "/" + name);
  const std::string db = Home("data/orvida/orvida.rkd5");
  {
    WebHostServed served(dir_, {folder});
    ASSERT_TRUE(served.Child().WaitForErr(kWebHostServing)) << served.Child().Err() << ServiceLogTail();
    ASSERT_TRUE(testsupport::Eventually([&] { return QueuedImports(db) == 0; })) << ServiceLogTail();
    std::smatch said;
    const std::string err = served.Child().Err();
    EXPECT_NE(err.find("scanned 7 files"), std::string::npos) << err;
    ASSERT_TRUE(std::regex_search(err, said, std::regex("password of the user admin is ([A-Za-z0-9]{20}) "))) << err;
    ASSERT_TRUE(served.LogIn(said[1]));
    std::map<std::string, UINT> names;
    for (const auto& [name, id] : served.FileNames()) names[WebHostPosixKey(name)] = id;
    for (const std::string& name : crafted) {
      SCOPED_TRACE(name);
      const auto found = names.find(folder + "/" + name);
      ASSERT_NE(found, names.end());
      const std::string metadata = served.Get("/v1/files/metadata", {{"id", std::to_string(found->second)}});
      EXPECT_NE(metadata.find("ExifTool cannot be given this file's name (it holds a control character)"),
                std::string::npos)
          << metadata;
      EXPECT_EQ(metadata.find("INJECTED"), std::string::npos) << metadata;
    }
    for (const std::string& name : plain) EXPECT_EQ(names.count(folder + "/" + name), 1u) << name;
  }
  EXPECT_FALSE(fs::exists(marker));
  for (const std::string& name : plain) EXPECT_EQ(Read(folder + "/" + name), bytes[name]) << name;
  for (const std::string& name : crafted) EXPECT_EQ(Read(folder + "/" + name), jpeg) << name;
  const std::string log = testsupport::LogFileAsUtf8(Home("state/orvida/orvida-web.log"));
  for (std::string shown : crafted) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n", "\\n"}, {"\r", "\\r"}})
      for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size()))
        shown.replace(at, from.size(), to);
    const std::string refusal = "Metadata not read: ExifTool cannot be given the file's name (it holds a control "
                                "character): " + folder + "/" + shown;
    size_t times = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) times += line.find(refusal) != std::string::npos;
    EXPECT_EQ(times, 1u) << refusal << "\n" << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
  }
}

TEST_F(WebHost, AFolderWhoseEntriesCannotBeReadIsCountedLoggedAndKeepsItsRecords) {
  const std::string folder = dir_.Posix("pictures");
  WritePictures(folder, 3, 0, 2);  // part0 with two files, part1 with one
  std::string err;
  ASSERT_EQ(ServeOnce({folder}, &err), 0) << err;
  EXPECT_NE(err.find("scanned 3 files\n"), std::string::npos) << err;

  const std::string closed = folder + "/part0";
  ::chmod(closed.c_str(), 0);
  WritePictures(dir_.Posix("more"), 1, 0);
  fs::rename(dir_.Posix("more/part0/picture0.jpg"), folder + "/part1/new:one.jpg");
  const int code = ServeOnce({folder}, &err);
  ::chmod(closed.c_str(), 0700);
  ASSERT_EQ(code, 0) << err;
  EXPECT_NE(err.find("scanned 2 files; 1 could not be catalogued, see the log\n"), std::string::npos) << err;
  const std::string log = testsupport::LogFileAsUtf8(Home("state/orvida/orvida-web.log"));
  EXPECT_NE(log.find("Not catalogued: " + closed + "/ (its entries cannot be read)"), std::string::npos) << log;
  EXPECT_EQ(StoredFiles(Home("data/orvida/orvida.rkd5")), 4);
}

namespace {

// One step of the document's session: a curl command and what its reply
// holds (JSON members, or a content type: a word with a slash).
struct WebHostSessionStep {
  std::string command;
  std::vector<std::string> answers;
};

// The commands of the ```sh block whose first line marks the worked session.
std::vector<WebHostSessionStep> WebHostDocumentedSession(const std::string& document) {
  std::ifstream in(document);
  std::vector<WebHostSessionStep> steps;
  bool inBlock = false, marked = false;
  for (std::string line; std::getline(in, line);) {
    if (!inBlock) {
      inBlock = line == "```sh";
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      if (marked) break;
      inBlock = false;
      continue;
    }
    if (line.rfind("# worked session", 0) == 0) {
      marked = true;
    } else if (marked && line.rfind("curl ", 0) == 0) {
      steps.push_back({line, {}});
    } else if (marked && line.rfind("# answers:", 0) == 0 && !steps.empty()) {
      std::istringstream words(line.substr(10));
      for (std::string word; words >> word;) steps.back().answers.push_back(word);
    }
  }
  return steps;
}

void WebHostReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string WebHostJsonId(const web::JsonValue& value) {
  return value.GetKind() == web::JsonValue::Kind::Unsigned ? std::to_string(value.Unsigned())
                                                           : std::to_string(value.Signed());
}

}  // namespace

TEST_F(WebHost, TheCurlSessionOfItsDocumentAnswersEachStepAsTheDocumentSays) {
  const std::string document = testsupport::OwnProgramFolder() + "/../share/doc/orvida/web-services.md";
  const std::vector<WebHostSessionStep> steps = WebHostDocumentedSession(document);
  ASSERT_EQ(steps.size(), 5u) << document << ": log-in, folders, query, thumbnail, log-off";
  const std::string folder = dir_.Posix("pictures");
  WritePictures(folder, 3, 0);
  WebHostServed served(dir_, {folder});
  ASSERT_TRUE(served.Child().WaitForErr(kWebHostServing)) << served.Child().Err() << ServiceLogTail();
  std::smatch said;
  const std::string err = served.Child().Err();
  ASSERT_TRUE(std::regex_search(err, said, std::regex("password of the user admin is ([A-Za-z0-9]{20}) "))) << err;

  // The document's capital words, filled from the replies as a reader would.
  std::map<std::string, std::string> words{{"PASSWORD", said[1]}};
  const std::vector<std::string> capitals{"PASSWORD", "TOKEN", "FOLDER", "FILE"};
  for (const WebHostSessionStep& step : steps) {
    SCOPED_TRACE(step.command);
    std::string command = step.command;
    WebHostReplaceAll(command, "127.0.0.1:8081", "127.0.0.1:" + std::to_string(served.Port()));
    for (const std::string& capital : capitals) {
      if (command.find(capital) == std::string::npos) continue;
      ASSERT_EQ(words.count(capital), 1u) << capital << " is used before a reply gave it";
      WebHostReplaceAll(command, capital, words[capital]);
    }
    const std::string out = testsupport::ToolOutput(
        {"bash", "-c", "cd '" + dir_.Posix().string() + "' && " + command + " --max-time 120 -w '\\n%{http_code} %{content_type}'"});
    const size_t last = out.rfind('\n');
    ASSERT_NE(last, std::string::npos) << "the command failed: " << command;
    const std::string body = out.substr(0, last);
    std::istringstream status(out.substr(last + 1));
    int code = 0;
    std::string type;
    status >> code >> type;
    EXPECT_GE(code, 200) << out;
    EXPECT_LT(code, 300) << out;
    ASSERT_FALSE(step.answers.empty()) << "the document says nothing of this reply";
    web::JsonValue json;
    std::string error;
    const bool isJson = web::ParseJson(body, json, error);
    for (const std::string& answer : step.answers) {
      if (answer.find('/') != std::string::npos) {
        EXPECT_EQ(type.rfind(answer, 0), 0u) << type;
        continue;
      }
      ASSERT_TRUE(isJson) << error << body;
      EXPECT_NE(WebHostMember(json, answer), nullptr) << answer << " missing from " << body;
    }
    if (!isJson) continue;
    if (const web::JsonValue* token = WebHostMember(json, "auth_token")) words["TOKEN"] = token->String();
    for (const auto& [list, capital] : {std::pair{"folders", "FOLDER"}, std::pair{"files", "FILE"}}) {
      const web::JsonValue* records = WebHostMember(json, list);
      if (!records || records->Elements().empty()) continue;
      if (const web::JsonValue* id = WebHostMember(records->Elements().front(), "id"))
        words[capital] = WebHostJsonId(*id);
    }
  }
  EXPECT_TRUE(fs::exists(dir_.Posix("thumbnail.jpg")));
}

// Pictures dated by the camera alone (EXIF DateTimeOriginal) lie on their
// days of the timeline once catalogued, an undated one on its file's day;
// a keyword edit of the two of one day, stored as the metadata panel stores
// it (only the keywords, to be written back), leaves both on their day and
// with their date, also in the next run, which scans the folder again.
TEST_F(WebHost, CataloguedPicturesLieOnTheirCameraDaysAndAKeywordEditKeepsThemThere) {
  const std::string folder = dir_.Posix("pictures");
  WritePictures(folder, 4, 0);
  const std::string part = folder + "/part0/";
  const std::vector<std::string> june{part + "picture0.jpg", part + "picture1.jpg"};
  testsupport::ToolOutput(
      {"exiftool", "-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2024:06:01 09:15:00", june[0], june[1]});
  testsupport::ToolOutput(
      {"exiftool", "-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2023:05:20 11:00:00", part + "picture2.jpg"});
  // The undated picture's day is that of its last write, in local time.
  struct stat undated {};
  ASSERT_EQ(::stat((part + "picture3.jpg").c_str(), &undated), 0);
  std::tm written{};
  ::localtime_r(&undated.st_mtime, &written);
  const std::string writtenYear = std::to_string(written.tm_year + 1900);

  const auto years = [](WebHostServed& served) {
    std::map<std::string, int> counts;
    web::JsonValue json;
    std::string error;
    const std::string body = served.Get("/v1/timelinenodes", {{"id", "root"}});
    EXPECT_TRUE(web::ParseJson(body, json, error)) << error << body;
    if (const web::JsonValue* nodes = WebHostMember(json, "nodes"))
      for (const web::JsonValue& node : nodes->Elements())
        if (const web::JsonValue* name = WebHostMember(node, "name"))
          if (const web::JsonValue* files = WebHostMember(node, "filesCount"))
            counts[name->String()] = static_cast<int>(files->GetKind() == web::JsonValue::Kind::Unsigned
                                                          ? files->Unsigned()
                                                          : files->Signed());
    return counts;
  };
  const auto dayFiles = [](WebHostServed& served, const std::string& day) {
    std::vector<std::string> names;
    web::JsonValue json;
    std::string error;
    const std::string body = served.Get("/v1/timelinenodes/files", {{"path", day}});
    EXPECT_TRUE(web::ParseJson(body, json, error)) << error << body;
    if (const web::JsonValue* nodes = WebHostMember(json, "nodes"))
      for (const web::JsonValue& node : nodes->Elements())
        if (const web::JsonValue* files = WebHostMember(node, "files"))
          for (const web::JsonValue& file : files->Elements())
            if (const web::JsonValue* name = WebHostMember(file, "fileName")) names.push_back(name->String());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::map<std::string, int> expectedYears{{"2023", 1}, {"2024", 2}, {writtenYear, 1}};

  std::string password;
  {
    WebHostServed served(dir_, {folder});
    ASSERT_TRUE(served.Child().WaitForErr(kWebHostServing)) << served.Child().Err() << ServiceLogTail();
    std::smatch said;
    const std::string err = served.Child().Err();
    ASSERT_TRUE(std::regex_search(err, said, std::regex("password of the user admin is ([A-Za-z0-9]{20}) "))) << err;
    password = said[1];
    ASSERT_TRUE(served.LogIn(password));
    EXPECT_EQ(years(served), expectedYears);
    EXPECT_EQ(dayFiles(served, "2024-06-01"), june);
    EXPECT_EQ(dayFiles(served, "2023-05-20"), std::vector<std::string>{part + "picture2.jpg"});
  }

  // The edit, on a connection of this process while the service is ended.
  const std::string db = Home("data/orvida/orvida.rkd5");
  {
    WebHostEngine opened(dir_, Win(db));
    ASSERT_TRUE(opened.open);
    CRKEngine5& engine = opened.engine;
    VXMetabase& store = engine.Metabase();
    const UINT keywords = store.GetTagOid(mbslot::kIPTCKeywords);
    ASSERT_NE(keywords, 0u);
    for (const std::string& path : june) {
      SCOPED_TRACE(path);
      const UINT id = engine.GetFile(Win(path), 0);
      ASSERT_NE(id, 0u);
      VXMetabase::CTagValues edit(&store);
      for (const char16_t* word : {u"beach", u"sunset"}) {
        VXMetabase::STagValue value(keywords);
        value.value = VXLangString(CString(), word);
        value.flags = VXMetabase::eValueUpdate;
        edit.AddValue(value, false, false);
      }
      // Changed tags only, promoted to the flat keywords, to be written back.
      ASSERT_TRUE(store.SetFileValues(id, edit, VXMetabase::eSFVPromoteKeywords | VXMetabase::eSFVPending, 0));
      CRKCatFile5 record;
      ASSERT_EQ(engine.Catalog().LookupFile(id, record), 10001u);
      EXPECT_EQ(COleDateTime(record.GetEffectiveDate()), COleDateTime(2024, 6, 1, 9, 15, 0));
      const CRKTimelineNode* day = engine.Timeline() ? engine.Timeline()->GetFileNode(id) : nullptr;
      ASSERT_NE(day, nullptr) << "on its day";
      EXPECT_EQ(day->Data().key.year, 2024);
      EXPECT_EQ(day->Data().key.value, 153) << "the 1st of June";
      EXPECT_TRUE(store.NeedsWriteBackFile(id, nullptr)) << "the keywords wait to be written";
    }
  }
  // The next run, which scans the folder again, keeps them there.
  WebHostServed again(dir_, {folder});
  ASSERT_TRUE(again.Child().WaitForErr(kWebHostServing)) << again.Child().Err() << ServiceLogTail();
  ASSERT_TRUE(again.LogIn(password));
  EXPECT_EQ(years(again), expectedYears);
  EXPECT_EQ(dayFiles(again, "2024-06-01"), june);
}
