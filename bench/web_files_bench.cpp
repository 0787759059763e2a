// The web services' file list as a whole process under load: a catalogue of
// 100,000 files (ORVIDA_WEB_BENCH_FILES sets the count) in 1,000 folders,
// with names, sizes, capture dates and dimensions, a label on every tenth
// file, a rating on every fourth, a keyword on every third and GPS data on
// every seventh, a history for every file (added; every third also had its
// metadata changed, every 25th was viewed by a second user), and in every
// folder a stack of five, a master with two versions and a pair of buddies,
// served read-only by orvida-web (built beside this program) on 127.0.0.1
// with a configuration written here. One user logs in; then Debian's wrk (4
// threads, 100 connections, 30 seconds (ORVIDA_WEB_BENCH_SECONDS), latency
// statistics) walks the pages of 100 files (0 to 999) of GET /v1/files
// sorted by name, asking for gzip: with the fields id, name, size,
// datetime, width and height; with id and name; and with the default
// fields (no "fields": every key, the history, the relation states, the
// rating and the label among them). Then GET /v1/files/query with the files
// of the first two folders that carry the keyword (one JSON query, mode
// AND), paged and sorted alike. ORVIDA_WEB_BENCH_CATALOGUE names a folder
// where the catalogue of that count is made once and kept for later runs.
//
// In the same run and with the same wrk settings, two anchors answer the
// same requests over plain civetweb with as many worker threads:
// - recorded: one handler that writes the service's own replies, recorded
//   before the load and kept byte for byte with their headers, by query;
// - catalogue: one handler that reads the page's rows by key from the
//   catalogue's own SQLite file and builds the same JSON with nlohmann,
//   gzip-compressed as the service compresses its replies (at its level). For the list it
//   pages the name order of the ids, made once from the file table as the
//   service's sort cache is (keyset paging: the page's ids are the keys),
//   and reads each file record by its id; for the query it reads the two
//   folders' records by id, tests each of their files for the keyword by
//   (file, tag) in the tag value table, reads the records of those that
//   have it, sorts them by name and takes the page. To each record it adds
//   what the service adds from the same sources: the path from its folder's
//   record (the folders' paths made once, as the service caches its
//   folders), whether it is on disk and writable (its folder asked once, the
//   file only when that is there), and, each read for the whole page with
//   one statement prepared once on the thread's connection, its label,
//   rating and position from the tag value table, its stack and version
//   words from the relation tables and its history with its users' names;
//   the format of each extension and the label colours it takes from tables
//   made once at the start, as the service holds its plug-ins' formats and
//   label definitions. No file is protected.
// Before the load every recorded page is compared field by field with the
// catalogue anchor's page. It prints p50, p90, p99, requests per second,
// the serving process's processor time a request and its resident memory
// for the three (the service's process; the anchors share this one; pages
// of mapped files left out), and the ratios (goal: the service's p99 at
// most 20 ms and at least 0.5 of the catalogue anchor's throughput).
//
// Then, on three new starts of the service for each endpoint run, its
// first request against the same request again.
//
// Last, on a new start of the service, its resident memory: at its start,
// after the first listing, with 100 sessions open that each listed a page,
// after they logged off, and the same again for 100 sessions that list the
// same pages (the first round also fills the catalogue's caches with those
// pages); beside it this process's, which holds the catalogue anchor's name
// order. ORVIDA_WEB_BENCH_MODE=memory prints this
// table alone; ORVIDA_WEB_BENCH_ENDPOINTS (a comma list of fields, idname,
// default, query, memory) runs those parts alone.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "BenchTools.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/TestFolder.h"
#include "web/BareHttpAnchor.h"
#include "web/BareJsonAnchor.h"
#include "web/JsonReader.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/http/RKWSRequestInfoCW.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr int kWebBenchPageSize = 100;
constexpr int kWebBenchMaxPages = 1000;
constexpr int kWebBenchFilesPerFolder = 100;
// Worker threads of each server: more than wrk's connections, since a kept-alive
// connection holds its thread between requests.
constexpr int kWebBenchThreads = 128;
constexpr const char* kWebBenchAgent = "orvida-web-bench/1.0";
constexpr const char* kWebBenchUser = "bench";
constexpr const char* kWebBenchFields = "id,name,size,datetime,width,height";
constexpr int kWebBenchMemorySessions = 100;
constexpr int64_t kWebBenchMappedBytes = int64_t{1} << 31;
constexpr const char16_t* kWebBenchKeyword = u"Bench";

// ---- the catalogue

// The generated values of one file, as the catalogue stores them and as the
// plain table holds them.
struct WebBenchFile {
  UINT id = 0;
  std::string name;
  ULONGLONG size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  UINT width = 0, height = 0;

  std::string DateTimeText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
  }
};

// Names in an order of their own (not the ids'), alike under every name
// comparison the sorter might make: lower case, numbers of one width.
WebBenchFile WebBenchFileOf(UINT id) {
  static constexpr const char* kExtensions[] = {".jpg", ".nef", ".tif"};
  WebBenchFile f;
  f.id = id;
  char name[32];
  std::snprintf(name, sizeof name, "img-%06u%s", (id * 7919u) % 1000000u, kExtensions[id % 3]);
  f.name = name;
  f.size = 100000 + (static_cast<ULONGLONG>(id) * 7717u) % 50000000u;
  f.year = 2000 + static_cast<int>(id % 25);
  f.month = 1 + static_cast<int>(id % 12);
  f.day = 1 + static_cast<int>(id % 28);
  f.hour = static_cast<int>(id % 24);
  f.minute = static_cast<int>(id % 60);
  f.second = static_cast<int>((id * 7) % 60);
  f.width = id % 5 == 0 ? 3000 : 1000 + (id * 37) % 5000;
  f.height = id % 5 == 0 ? 3000 : 1000 + (id * 53) % 5000;
  return f;
}

CRKCatFile5 WebBenchRecord(const WebBenchFile& f, UINT folder, bool gps) {
  CRKCatFile5 file(CString(plat::FromUtf8(f.name).c_str()), f.id, folder);
  auto& p = file.Properties();
  p.Size = f.size;
  p.CRC = f.id % 97;
  p.Format = 1 + f.id % 3;
  p.Width = f.width;
  p.Height = f.height;
  p.Bpp = 24;
  p.DateTime = static_cast<DATE>(COleDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second));
  p.StateFlags |= CRKCatFile5::eStateDateTime;
  file.SetGPSData(gps);
  return file;
}

bool WebBenchGps(UINT id) { return id % 7 == 0; }
bool WebBenchKeyworded(UINT id) { return id % 3 == 0; }
UINT WebBenchFolderOf(UINT id) { return 2 + (id - 1) / kWebBenchFilesPerFolder; }
// A rating of 1 to 5 on every fourth file; 0: none.
int WebBenchRating(UINT id) { return id % 4 == 1 ? 1 + static_cast<int>(id / 4 % 5) : 0; }

// The relations of each folder's files, by their place in the folder: a
// stack of five from the tenth (collapsed in every other folder, coloured
// in every third), a master at the fiftieth with two versions (linked by
// hand in every fourth folder, its version stack collapsed in every other),
// a buddy pair at the sixtieth. One catalogued file in twelve is in one.
constexpr UINT kWebBenchStackAt = 10, kWebBenchStackFiles = 5;
constexpr UINT kWebBenchMasterAt = 50, kWebBenchVersions = 2;
constexpr UINT kWebBenchBuddyAt = 60;
constexpr int kWebBenchRelationVersion = 20, kWebBenchRelationStack = 30, kWebBenchRelationBuddy = 10;

// History: every file was added (by the catalogue's user), every third had
// its metadata changed, every 25th was viewed by a second user.
constexpr int kWebBenchHistoryAdded = 1, kWebBenchHistoryMetadata = 60, kWebBenchHistoryViewed = 100;
constexpr const char16_t* kWebBenchViewer = u"ann";

// The files, their folders below one root, the special categories and the
// header, in one transaction.
bool WebBenchWriteCatalogue(CRKSQLite& db, int files) {
  const UINT folderCount = static_cast<UINT>((files + kWebBenchFilesPerFolder - 1) / kWebBenchFilesPerFolder);
  CSQLiteTransaction transaction(&db, true, u"WebBenchWriteCatalogue", __LINE__);
  if (!transaction.BeginTrans()) return false;
  testsupport::CatalogTables tables(db);
  std::vector<CRKFolder5> folders;
  folders.emplace_back(CRKURI(u"file://C:/Bench/", true), 1, 0);
  for (UINT i = 0; i < folderCount; ++i) {
    const UINT id = 2 + i;
    folders.emplace_back(CRKURI(u"file://C:/Bench/F" + plat::FromUtf8(std::to_string(id)) + u"/", true), id, 1);
    folders.front().Children().push_back(id);
  }
  for (CRKFolder5& folder : folders) {
    folder.MediaID() = u"BENCH";
    folder.MediaSerial() = u"1234";
  }
  for (UINT id = 1; id <= static_cast<UINT>(files); ++id) {
    const UINT folder = WebBenchFolderOf(id);
    folders[folder - 1].InsertFileAt(folders[folder - 1].Files().size(), id);
    if (tables.Put(WebBenchRecord(WebBenchFileOf(id), folder, WebBenchGps(id))) != 0) return false;
  }
  for (const CRKFolder5& folder : folders)
    if (tables.Put(folder) != 0) return false;
  testsupport::PutSpecialGroups(tables);
  if (tables.PutHeader(folderCount + 1, static_cast<UINT>(files), 3) != 0) return false;
  return transaction.Commit();
}

// The id of the tag the tool's list defined under that group, id and name; 0 when none.
UINT WebBenchTagOid(CRKSQLite& db, const char16_t* group, const char16_t* id, const char16_t* name) {
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(u"SELECT t.oid FROM md_tag t JOIN md_tag_group g ON g.oid = t.group_oid WHERE g.id = ?1 "
                        u"AND t.id = ?2 AND t.tag = ?3 AND t.idx = 0") != 0)
    return 0;
  statement.BindString(1, group);
  statement.BindString(2, id);
  statement.BindString(3, name);
  return statement.Execute() == 100 ? static_cast<UINT>(statement.GetInt(0)) : 0;
}

// A label on every tenth file, a position on every seventh.
bool WebBenchWriteTagValues(CRKSQLite& db, int files) {
  const UINT label = WebBenchTagOid(db, u"XMP::xmp", u"Label", u"Label");
  const UINT latitude = WebBenchTagOid(db, u"XMP::exif", u"GPSLatitude", u"GPSLatitude");
  const UINT longitude = WebBenchTagOid(db, u"XMP::exif", u"GPSLongitude", u"GPSLongitude");
  const UINT altitude = WebBenchTagOid(db, u"XMP::exif", u"GPSAltitude", u"GPSAltitude");
  if (!label || !latitude || !longitude || !altitude) {
    std::fprintf(stderr, "the tool's tag list lacks the label or GPS tags\n");
    return false;
  }
  const UINT keywords = WebBenchTagOid(db, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject");
  if (!keywords) {
    std::fprintf(stderr, "the tool's tag list lacks the hierarchical keywords\n");
    return false;
  }
  const UINT rating = WebBenchTagOid(db, u"XMP::xmp", u"Rating", u"Rating");
  if (!rating) {
    std::fprintf(stderr, "the tool's tag list lacks the rating\n");
    return false;
  }
  // "Unsorted" has no definition, so its files carry no label colour.
  static constexpr const char16_t* kLabels[] = {u"Red", u"Green", u"Blue", u"Approved", u"Unsorted"};
  std::vector<testsupport::TagRow> rows;
  for (UINT id = 1; id <= static_cast<UINT>(files); ++id) {
    if (id % 10 == 0) rows.push_back({id, label, kLabels[(id / 10) % 5], std::nullopt, u""});
    if (const int stars = WebBenchRating(id)) {
      const std::u16string text = plat::FromUtf8(std::to_string(stars));
      rows.push_back({id, rating, text, text, u""});
    }
    if (WebBenchKeyworded(id)) rows.push_back({id, keywords, kWebBenchKeyword, kWebBenchKeyword, u""});
    if (!WebBenchGps(id)) continue;
    const std::u16string lat = plat::FromUtf8(std::to_string(40.0 + (id % 1000) / 100.0));
    const std::u16string lon = plat::FromUtf8(std::to_string(-3.0 + (id % 700) / 100.0));
    const std::u16string alt = plat::FromUtf8(std::to_string(100 + id % 900));
    rows.push_back({id, latitude, lat, lat, u""});
    rows.push_back({id, longitude, lon, lon, u""});
    rows.push_back({id, altitude, alt + u" m", alt, u""});
  }
  return testsupport::WriteTagData(db, {}, rows);
}

// The catalogue's user (who added the files) and the second one, as the
// program registers a user: row ids 1 and 2.
bool WebBenchWriteUsers(CRKSQLite& db) {
  CRKSQLite::CStatement insert(&db);
  if (insert.Prepare(u"INSERT INTO user (name,password) VALUES (?1,NULL)") != 0) return false;
  for (const CString& name : {VXSettingsStore::GetWindowsUserName(), CString(kWebBenchViewer)}) {
    insert.BindString(1, name.GetString());
    if (insert.Execute() != 0) return false;
  }
  return true;
}

// Each file's events in the history table, in its stored form (times in UTC).
bool WebBenchWriteHistory(CRKSQLite& db, int files) {
  CSQLiteTransaction transaction(&db, true, u"WebBenchWriteHistory", __LINE__);
  if (!transaction.BeginTrans() || !WebBenchWriteUsers(db)) return false;
  CRKSQLite::CStatement insert(&db);
  if (insert.Prepare(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags,title,tdata,bdata) "
                     u"VALUES (?1,?2,?3,?4,0,0,?5,?6,NULL)") != 0)
    return false;
  const DATE start = static_cast<DATE>(COleDateTime(2024, 1, 1, 8, 0, 0));
  const auto add = [&](UINT id, DATE ts, int type, int user, const char16_t* title, const char16_t* text) {
    insert.BindInt(1, id);
    insert.BindDouble(2, ts);
    insert.BindInt(3, type);
    insert.BindInt(4, user);
    // No title or text is stored as NULL, as the history writes an event without them.
    for (const auto& [index, value] : {std::pair{5, title}, std::pair{6, text}})
      value ? insert.BindString(index, value) : insert.BindNull(index);
    return insert.Execute() == 0;
  };
  for (UINT id = 1; id <= static_cast<UINT>(files); ++id) {
    const DATE added = start + (id % 50000) / 1440.0;
    if (!add(id, added, kWebBenchHistoryAdded, 1, nullptr, nullptr)) return false;
    if (id % 3 == 0 && !add(id, added + 1, kWebBenchHistoryMetadata, 1, u"Keywords", kWebBenchKeyword)) return false;
    if (id % 25 == 0 && !add(id, added + 2, kWebBenchHistoryViewed, 2, nullptr, nullptr)) return false;
  }
  return transaction.Commit();
}

// The relations of the files in the tables' stored form, as the relation
// manager writes them: a stack's row holds its top and its state (bit 0
// collapsed) and lists every file, the top too; a version link names its
// master and version, and the master's version stack holds its state.
bool WebBenchWriteRelations(CRKSQLite& db, int files) {
  CSQLiteTransaction transaction(&db, true, u"WebBenchWriteRelations", __LINE__);
  if (!transaction.BeginTrans()) return false;
  UINT definition = 0;
  {
    CRKSQLite::CStatement first(&db);
    if (first.Prepare(u"SELECT oid FROM rel_def ORDER BY oid LIMIT 1") != 0 || first.Execute() != 100) return false;
    definition = static_cast<UINT>(first.GetInt(0));
  }
  CRKSQLite::CStatement stack(&db), element(&db), link(&db);
  if (stack.Prepare(u"INSERT INTO rel_stack (rtype,toid,state,color) VALUES (?1,?2,?3,?4)") != 0 ||
      element.Prepare(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (?1,?2)") != 0 ||
      link.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man,flags) VALUES (?1,?2,?3,?4,?5,0)") != 0)
    return false;
  const auto addStack = [&](int type, UINT top, int state, std::optional<UINT> color) {
    stack.BindInt(1, type);
    stack.BindInt(2, top);
    stack.BindInt(3, state);
    if (color)
      stack.BindInt(4, *color);
    else
      stack.BindNull(4);
    return stack.Execute() == 0;
  };
  const auto addLink = [&](UINT master, UINT linked, int type, bool manual) {
    link.BindInt(1, master);
    link.BindInt(2, linked);
    link.BindInt(3, definition);
    link.BindInt(4, type);
    link.BindInt(5, manual ? 1 : 0);
    return link.Execute() == 0;
  };
  const UINT last = static_cast<UINT>(files);
  for (UINT first = 1, k = 0; first <= last; first += kWebBenchFilesPerFolder, ++k) {
    if (first + kWebBenchStackAt + kWebBenchStackFiles - 1 <= last) {
      const UINT top = first + kWebBenchStackAt;
      if (!addStack(kWebBenchRelationStack, top, k % 2 == 0 ? 1 : 0,
                    k % 3 == 0 ? std::optional<UINT>(0x3366cc) : std::nullopt))
        return false;
      const UINT id = static_cast<UINT>(db.GetLastInsertedRowID());
      for (UINT f = top; f < top + kWebBenchStackFiles; ++f) {
        element.BindInt(1, id);
        element.BindInt(2, f);
        if (element.Execute() != 0) return false;
      }
    }
    if (first + kWebBenchMasterAt + kWebBenchVersions <= last) {
      const UINT master = first + kWebBenchMasterAt;
      for (UINT v = 1; v <= kWebBenchVersions; ++v)
        if (!addLink(master, master + v, kWebBenchRelationVersion, k % 4 == 0)) return false;
      if (!addStack(kWebBenchRelationVersion, master, k % 2 == 1 ? 1 : 0, std::nullopt)) return false;
    }
    if (first + kWebBenchBuddyAt + 1 <= last &&
        !addLink(first + kWebBenchBuddyAt, first + kWebBenchBuddyAt + 1, kWebBenchRelationBuddy, false))
      return false;
  }
  return transaction.Commit();
}

// The catalogue's POSIX path, set once by main before anything reads it.
std::string& WebBenchCatalogue() {
  static std::string path;
  return path;
}

// The generator's version: a kept catalogue of another one is made anew
// (3: made by an engine whose writable open adds the history's page index,
// which the service, opening it read-only, would not find in an older one).
constexpr int kWebBenchCatalogueVersion = 3;

// The database as the program makes it (the build's tool folder beside this
// program, so Create stores the tool's tag list), then its records, values,
// history and relations. Kept in a folder ORVIDA_WEB_BENCH_CATALOGUE names
// (made there once for the count, reused by later runs: the service opens
// it read-only), else in the run's folder. Its path, empty when it failed.
std::string WebBenchMakeDatabase(const testsupport::TestFolder& folder, int files) {
  const char* kept = std::getenv("ORVIDA_WEB_BENCH_CATALOGUE");
  const std::string home = kept && *kept ? std::string(kept) : folder.Posix().string();
  const std::string name = "web-bench-v" + std::to_string(kWebBenchCatalogueVersion) + "-" + std::to_string(files);
  const std::string posix = home + "/" + name + ".rkd5";
  const std::string done = home + "/" + name + ".made";
  if (std::filesystem::exists(done) && std::filesystem::exists(posix)) {
    std::printf("the catalogue kept in %s\n", posix.c_str());
    return posix;
  }
  std::error_code ignored;
  std::filesystem::create_directories(home, ignored);
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(posix + end, ignored);
  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  VXFileSystem fs;
  const std::u16string path = plat::ToWindowsPath(posix).value_or(u"");
  auto engine = std::make_unique<CRKEngine5>(&log, nullptr, &fs);
  const std::string tool = testsupport::OwnProgramFolder() + "/exiftool/exiftool";
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(plat::ToWindowsPath(tool).value_or(u"").c_str()));
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"engine-cache").c_str()));
  if (path.empty() || engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u)
    return std::string();
  CRKSQLite db;
  const bool written = db.Open(path.c_str(), 1, false, true, true, 10) == 0 && WebBenchWriteCatalogue(db, files) &&
                       WebBenchWriteTagValues(db, files) && WebBenchWriteHistory(db, files) &&
                       WebBenchWriteRelations(db, files);
  db.Close();
  if (!written) return std::string();
  // One writable Open and Close, as the program leaves a catalogue it made:
  // the timeline of the files written, the log checkpointed.
  const bool opened = engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) == 10001u;
  engine->Close(nullptr, 0);
  if (!opened) return std::string();
  if (kept && *kept) std::ofstream(done) << files << "\n";
  return posix;
}

// ---- the service's configuration and process

std::string WebBenchPassword() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string password;
  for (int i = 0; i < 24; ++i) password += kAlphabet[random() % 36];
  return password;
}

// Read-only, authentication on, one user, as many worker threads as the anchors.
bool WebBenchWriteConfig(const testsupport::TestFolder& folder, const std::string& password) {
  for (const char* sub : {"web-root", "web-cache"}) std::filesystem::create_directories(folder.Posix(sub));
  CTZLLogfile log;
  log.Open(folder.Win(u"config.log"), 1);
  COrvidaWebServices::SSettings s;
  s.ListenAddress = u"127.0.0.1";
  s.Port = 8081;  // the command line names the port of the run
  s.Flags |= COrvidaWebServices::SSettings::eFlagAuthentication;
  s.MaxConnections = kWebBenchThreads;
  s.RequestTimeout = 60;
  s.LogLevel = 1;
  s.DefaultUser = COrvidaWebServices::DefaultUserName();
  COrvidaWebServices::SSettings::SGroup group;
  group.Name = u"everything";
  group.Flags = 3;
  s.Groups.push_back(group);
  const CString user(plat::FromUtf8(kWebBenchUser).c_str());
  COrvidaWebServices::SSettings::SUser bench(user, CRKWSConfig::HashPassword(user, CString(plat::FromUtf8(password).c_str())));
  bench.Role = rkws::RoleUser;
  bench.GroupNames.push_back(u"everything");
  s.Users.push_back(bench);
  s.DBFileName = CString(plat::ToWindowsPath(WebBenchCatalogue()).value_or(u"").c_str());
  s.DBReadOnly = true;
  // The user the writable Open registered: a read-only one cannot add it.
  s.DBUser = VXSettingsStore::GetWindowsUserName();
  s.CacheFolder = CString(folder.Win(u"web-cache").c_str());
  s.StorageDBFileName = CString(folder.Win(u"rkws5.pts").c_str());
  s.DocumentRoot = CString(folder.Win(u"web-root").c_str());
  CRKWSConfig config(&log);
  return config.Save(CString(folder.Win(u"rkws_config.xml").c_str()), s);
}

// orvida-web started on the configuration; it is listening once its line
// says so. Its standard error is read on to its end, so that it never blocks.
class WebBenchHost {
 public:
  ~WebBenchHost() { Stop(); }

  bool Start(const testsupport::TestFolder& folder, int port) {
    std::vector<std::string> args{testsupport::OwnProgramFolder() + "/orvida-web",
                                  "--database",
                                  WebBenchCatalogue(),
                                  "--config",
                                  folder.Posix("rkws_config.xml"),
                                  "--port",
                                  std::to_string(port)};
    if (!bench_tools::SpawnWithOutputPipe(std::move(args), 2, m_pid, m_stderr)) {
      m_pid = -1;
      return false;
    }
    return WaitForListening();
  }
  pid_t Pid() const { return m_pid; }
  void Stop() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    m_stopping.store(true);
    if (m_drain.joinable()) m_drain.join();
    if (m_stderr >= 0) close(m_stderr);
    m_stderr = -1;
  }

 private:
  // Lines until the one that names the listening address; false at the end of the output.
  bool WaitForListening() {
    std::string line;
    char c;
    for (ssize_t n; (n = read(m_stderr, &c, 1)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (c != '\n') {
        line += c;
        continue;
      }
      std::fprintf(stderr, "  %s\n", line.c_str());
      if (line.find(" listen on ") != std::string::npos) {
        m_drain = std::thread([this] { Drain(); });
        return true;
      }
      line.clear();
    }
    return false;
  }

  // Until the output ends or Stop asks: tools the host started may hold
  // the pipe open after it has ended. The poll's limit only paces the look
  // at the flag.
  void Drain() {
    char buffer[4096];
    while (!m_stopping.load()) {
      pollfd ready{m_stderr, POLLIN, 0};
      const int polled = ::poll(&ready, 1, 200);
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) return;
      if (polled == 0) continue;
      const ssize_t n = read(m_stderr, buffer, sizeof buffer);
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }

  pid_t m_pid = -1;
  int m_stderr = -1;
  std::atomic<bool> m_stopping{false};
  std::thread m_drain;
};

// ---- a plain HTTP/1.1 client on one kept-alive connection

class WebBenchClient {
 public:
  explicit WebBenchClient(int port) : m_port(port) {}
  ~WebBenchClient() {
    if (m_fd >= 0) close(m_fd);
  }

  // The whole reply (head and body) and its parts; false on a connection error.
  bool Send(const std::string& request, std::string& raw, std::string& head, std::string& body) {
    if (m_fd < 0 && !Connect()) return false;
    if (!WriteAll(request)) return false;
    raw.clear();
    size_t end = std::string::npos;
    while ((end = raw.find("\r\n\r\n")) == std::string::npos)
      if (!ReadSome(raw)) return false;
    head = raw.substr(0, end + 4);
    const size_t length = ContentLength(head);
    while (raw.size() < end + 4 + length)
      if (!ReadSome(raw)) return false;
    raw.resize(end + 4 + length);
    body = raw.substr(end + 4);
    return true;
  }

  WebBenchClient& Reconnect() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    return *this;
  }

  static std::string HeaderValue(const std::string& head, const std::string& lowerName) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\n" + lowerName + ":");
    if (at == std::string::npos) return std::string();
    const size_t from = head.find_first_not_of(' ', at + 3 + lowerName.size());
    return head.substr(from, head.find("\r\n", from) - from);
  }

 private:
  static size_t ContentLength(const std::string& head) {
    return static_cast<size_t>(std::strtoull(HeaderValue(head, "content-length").c_str(), nullptr, 10));
  }
  bool Connect() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool WriteAll(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool ReadSome(std::string& into) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      into.append(buffer, static_cast<size_t>(n));
      return true;
    }
  }

  int m_port;
  int m_fd = -1;
};

std::string WebBenchUrlEncoded(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

const web::JsonValue* WebBenchMember(const web::JsonValue& object, const std::string& name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

// The session token of a log-in; empty when it failed.
std::string WebBenchLogIn(int port, const std::string& password) {
  const std::string form = "id=" + std::string(kWebBenchUser) + "&password=" + WebBenchUrlEncoded(password);
  const std::string request = "POST /v1/authenticate HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " +
                              std::string(kWebBenchAgent) +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(form.size()) + "\r\n\r\n" + form;
  WebBenchClient client(port);
  std::string raw, head, body, error;
  web::JsonValue reply;
  if (!client.Send(request, raw, head, body)) return std::string();
  const web::JsonValue* token = web::ParseJson(body, reply, error) ? WebBenchMember(reply, "auth_token") : nullptr;
  if (!token) std::fprintf(stderr, "the log-in is answered %s: %s\n", head.substr(0, head.find("\r\n")).c_str(), body.c_str());
  return token ? token->String() : std::string();
}

// One endpoint under load: its path, the fields it asks for (none: the
// default ones), the parameters it adds to every page's and whether the
// catalogue anchor answers it as the list or as the query.
struct WebBenchEndpoint {
  const char* key;  // its name in ORVIDA_WEB_BENCH_ENDPOINTS
  const char* name;
  const char* path;
  const char* fields;      // null: no "fields" parameter
  std::string parameters;  // URL-encoded, each after "&"
  bool query = false;
  int pages = 0;
};

std::string WebBenchFieldsParameter(const WebBenchEndpoint& endpoint) {
  return endpoint.fields ? "fields=" + std::string(endpoint.fields) + "&" : std::string();
}

std::string WebBenchQuery(const WebBenchEndpoint& endpoint, int page, const std::string& token) {
  return WebBenchFieldsParameter(endpoint) + "sortby=filename&page=" + std::to_string(page) +
         "&pagesize=" + std::to_string(kWebBenchPageSize) + endpoint.parameters +
         "&auth_token=" + WebBenchUrlEncoded(token);
}

std::string WebBenchRequest(const WebBenchEndpoint& endpoint, const std::string& query) {
  return "GET " + std::string(endpoint.path) + "?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " +
         std::string(kWebBenchAgent) + "\r\nAccept-Encoding: gzip\r\n\r\n";
}

// ---- the catalogue anchor: the page's rows read by key from the catalogue's file

// The number of the query parameter; the fallback when it is missing.
int64_t WebBenchQueryNumber(const std::string& query, const std::string& name, int64_t fallback) {
  for (size_t at = 0; at < query.size();) {
    const size_t end = std::min(query.find('&', at), query.size());
    if (query.compare(at, name.size() + 1, name + "=") == 0)
      return std::strtoll(query.c_str() + at + name.size() + 1, nullptr, 10);
    at = end + 1;
  }
  return fallback;
}

// The names of the "fields" parameter (commas as the bench sends them); empty without one.
std::vector<std::string> WebBenchQueryFields(const std::string& query) {
  std::vector<std::string> fields;
  const size_t at = query.rfind("fields=", 0) == 0 ? 0 : query.find("&fields=");
  if (at == std::string::npos) return fields;
  const size_t from = query.find('=', at) + 1;
  const std::string list = query.substr(from, query.find('&', from) - from);
  for (size_t p = 0; p <= list.size();) {
    const size_t comma = std::min(list.find(',', p), list.size());
    fields.push_back(list.substr(p, comma - p));
    p = comma + 1;
  }
  return fields;
}

std::string WebBenchDateText(DATE date) {
  const COleDateTime time(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.GetYear(), time.GetMonth(), time.GetDay(),
                time.GetHour(), time.GetMinute(), time.GetSecond());
  return text;
}

// The file record of the blob stored under the id; false when there is none.
bool WebBenchReadRecord(plat::sq::BareBlobTable& files, UINT id, std::vector<unsigned char>& bytes,
                        CRKCatFile5& record) {
  return files.Get(id, bytes) && record.ReadStoredBytes(bytes.data(), bytes.size());
}

// One event of a file's history as the anchor reads it.
struct WebBenchEvent {
  int64_t type = 0, id = 0, id2 = 0;
  std::string dateTime, title, text, user;
};

// What a page's record carries beside its catalogue record: its place in
// the list, its path as a client sees it, whether it is on disk and
// writable, its label, rating and position from the tag value table, its
// stack and version words from the relation tables and its history.
struct WebBenchRecordExtras {
  size_t index = 0;
  std::string fileName;
  bool online = false, writable = false;
  std::string label;
  bool hasLabel = false, hasRating = false;
  int64_t rating = 0;
  bool gps = false;
  double lat = 0, lon = 0, alt = 0;
  uint64_t stackState = 0, versionState = 0;
  std::vector<WebBenchEvent> history;
};

std::string WebBenchGuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(g.Data1),
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

// The names of the history's event types, as the file list writes them.
const char* WebBenchEventName(int64_t type) {
  static constexpr std::pair<int, const char*> kNames[] = {{1, "added"},
                                                           {2, "updated"},
                                                           {20, "moved"},
                                                           {21, "copied"},
                                                           {22, "renamed"},
                                                           {50, "categories changed"},
                                                           {60, "metadata changed"},
                                                           {70, "annotations changed"},
                                                           {100, "viewed"},
                                                           {101, "printed"},
                                                           {102, "emailed"},
                                                           {103, "edited"},
                                                           {1000, "user-defined event"}};
  for (const auto& [value, name] : kNames)
    if (value == type) return name;
  return "unknown";
}

// A stored time (UTC, days since 1899-12-30) as local time text: the
// C library's offset, asked once an hour of UTC on each thread.
std::string WebBenchLocalDateText(double utc) {
  const int64_t seconds = std::llround((utc - 25569.0) * 86400.0);
  thread_local int64_t hour = INT64_MIN, offset = 0;
  if (seconds / 3600 != hour) {
    hour = seconds / 3600;
    const time_t at = static_cast<time_t>(hour * 3600);
    std::tm local{};
    localtime_r(&at, &local);
    offset = local.tm_gmtoff;
  }
  const time_t shifted = static_cast<time_t>(seconds + offset);
  std::tm t{};
  gmtime_r(&shifted, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// What the records write beside their catalogue values and made once: each
// extension's format class and tag from the plug-ins' formats, and each
// label's colour from the catalogue's label definitions.
struct WebBenchConstants {
  std::map<std::string, std::pair<std::string, std::string>> formats;  // by extension with its dot
  std::map<std::string, std::string> labelColors;                      // "#rrggbb" by label, empty: no colour
};

// One record as the file list writes the fields asked for (without any:
// every key but the image sizes; no file of the catalogue is protected).
void WebBenchRecordJson(UINT id, const CRKCatFile5& record, const WebBenchRecordExtras& extras,
                        const WebBenchConstants& constants, const std::vector<std::string>& fields,
                        web::BareJsonPage& json) {
  const CRKCatFile5::SData& p = record.Properties();
  const auto wants = [&fields](const char* name) {
    return fields.empty() || std::find(fields.begin(), fields.end(), name) != fields.end();
  };
  const UINT width = p.Width, height = p.Height;
  const std::string name = plat::ToUtf8(p.Name.GetString());
  json.BeginRecord();
  if (wants("id")) json.Add("id", id);
  if (wants("index")) json.Add("index", static_cast<uint64_t>(extras.index));
  if (wants("folderid")) json.Add("folderId", p.FolderId);
  if (wants("name")) json.Add("name", name);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (wants("namene")) json.Add("namene", name.substr(0, dot));
  if (wants("ext")) json.Add("ext", extension);
  if (wants("filename")) json.Add("fileName", extras.fileName);
  if (wants("size")) json.Add("size", static_cast<uint64_t>(p.Size));
  if (wants("crc")) json.Add("crc", static_cast<uint64_t>(p.CRC));
  if (wants("ltid")) json.Add("ltid", WebBenchGuidText(p.Ltid));
  if (wants("class") || wants("format")) {
    static const std::pair<std::string, std::string> kNone;
    const auto known = constants.formats.find(extension);
    const auto& format = extras.fileName.empty() || known == constants.formats.end() ? kNone : known->second;
    if (wants("class")) json.Add("class", format.first);
    if (wants("format")) json.Add("format", format.second);
  }
  if (wants("lastupdated")) json.Add("lastUpdated", WebBenchDateText(p.LastUpdated));
  if (wants("datetime")) json.Add("dateTime", WebBenchDateText(record.GetEffectiveDate()));
  if (wants("offline")) json.AddBool("offline", !extras.online);
  if (wants("protected")) json.AddBool("protected", false);
  if (wants("readonly")) json.AddBool("readOnly", !extras.writable);
  if (wants("width")) json.Add("width", width);
  if (wants("height")) json.Add("height", height);
  if (wants("longedge")) json.Add("longEdge", std::max(width, height));
  if (wants("shortedge")) json.Add("shortEdge", std::min(width, height));
  if (wants("portrait")) json.AddBool("portrait", width <= height);
  if (wants("bpp")) json.Add("bpp", static_cast<uint64_t>(p.Bpp));
  if (wants("rating")) json.AddSigned("rating", extras.rating);
  if (wants("label")) json.Add("label", extras.label);
  if (wants("labelcolor") && !extras.label.empty()) {
    // The first definition of the name decides, coloured or not.
    const auto color = constants.labelColors.find(extras.label);
    if (color != constants.labelColors.end() && !color->second.empty()) json.Add("labelColor", color->second);
  }
  if (wants("stackstate")) json.Add("stackState", extras.stackState);
  if (wants("versionstate")) json.Add("versionState", extras.versionState);
  if (wants("history")) {
    json.BeginArray("history");
    for (const WebBenchEvent& event : extras.history) {
      json.BeginObject();
      json.BeginObject("event");
      json.AddSigned("type", event.type);
      json.Add("name", std::string(WebBenchEventName(event.type)));
      json.AddSigned("id", event.id);
      json.AddSigned("id2", event.id2);
      json.Add("dateTime", event.dateTime);
      json.Add("title", event.title);
      json.Add("text", event.text);
      json.Add("user", event.user);
      json.End();
      json.End();
    }
    json.End();
  }
  if (wants("gps") && extras.gps) json.AddNumbers("gps", {{"lat", extras.lat}, {"lon", extras.lon}, {"alt", extras.alt}});
}

// The tags of the page's values, read from the tag value table.
struct WebBenchValueTags {
  UINT label = 0, rating = 0, latitude = 0, longitude = 0, altitude = 0;
};

// The page's reads, each one statement prepared once on the thread's
// connection with the page's ids bound as one JSON array.
// The label, rating and position rows of each file, in the order of the
// (file, tag) index ("+" keeps the planner off the tag index, which would
// walk every row of those tags): a file's first row of a tag is its value.
std::string WebBenchValuesSql(const WebBenchValueTags& t) {
  const std::string gps =
      std::to_string(t.latitude) + "," + std::to_string(t.longitude) + "," + std::to_string(t.altitude);
  return "SELECT oid, tag_oid, CASE WHEN tag_oid IN (" + gps +
         ") THEN rdata ELSE tdata END FROM md_tag_data "
         "WHERE oid IN (SELECT value FROM json_each(?1)) AND +tag_oid IN (" +
         std::to_string(t.label) + "," + std::to_string(t.rating) + "," + gps + ") ORDER BY oid, tag_oid, rowid";
}
// The events of each file, oldest first, with their user's name.
constexpr const char* kWebBenchHistorySql =
    "SELECT h.oid, h.ts, h.type, h.oid2, h.title, h.tdata, u.name FROM filehist h LEFT JOIN user u ON u.rowid = "
    "h.userid WHERE h.oid IN (SELECT value FROM json_each(?1)) ORDER BY h.oid, h.ts, h.rowid";
// Each file's stack word (top 2 or element 1 of a regular stack, collapsed
// 4, coloured 8: its first stack as the top, else its first stack), its
// version word (master 1 and by hand 4, version 2 and by hand 8) and, for a
// master, whether its first version stack is expanded.
constexpr const char* kWebBenchRelationsSql =
    "SELECT j.value, "
    "coalesce((SELECT 2 | (s.state & 1) * 4 | (s.color IS NOT NULL) * 8 FROM rel_stack s WHERE s.toid = j.value "
    "AND s.rtype = 30 ORDER BY s.oid LIMIT 1), (SELECT 1 | (s.state & 1) * 4 | (s.color IS NOT NULL) * 8 FROM "
    "rel_stack_elem e JOIN rel_stack s ON s.oid = e.soid WHERE e.oid = j.value ORDER BY e.rowid LIMIT 1), 0), "
    "coalesce((SELECT 1 | max(man = 1) * 4 FROM rel_rel WHERE moid = j.value AND rtype = 20 HAVING count(*) > 0), 0) "
    "| coalesce((SELECT 2 | max(man = 1) * 8 FROM rel_rel WHERE loid = j.value AND rtype = 20 HAVING count(*) > 0), "
    "0), "
    "coalesce((SELECT (s.state & 1) = 0 FROM rel_stack s WHERE s.toid = j.value AND s.rtype = 20 ORDER BY s.oid "
    "LIMIT 1), 0) "
    "FROM json_each(?1) j";

// What one worker thread of the anchor holds open: SQLite wants a
// connection and statement per thread.
struct WebBenchAnchorThread {
  plat::sq::BareBlobTable files, folders;
  plat::sq::BareQuery keywords;
  plat::sq::BarePagedRows values, history, relations;
  web::BareJsonPage json;
  bool open = false;
};

class WebBenchCatalogueAnchor {
 public:
  // The name order of every file id, read once from the file table; the
  // keyword's tag id for the query, the tags of the records' values and
  // what the records write from outside the file. False when the file
  // cannot be read.
  bool Open(const std::string& catalogue, UINT keywordTag, const WebBenchValueTags& tags, WebBenchConstants constants) {
    m_path = catalogue;
    m_keywordTag = keywordTag;
    m_tags = tags;
    m_constants = std::move(constants);
    plat::sq::BareBlobTable files;
    if (!files.Open(catalogue, "b4trkc3", false)) return false;
    std::vector<std::pair<std::string, UINT>> names;
    uint32_t oid = 0;
    std::vector<unsigned char> bytes;
    CRKCatFile5 record;
    for (bool first = true; files.Iterate(first, oid, bytes); first = false)
      if (record.ReadStoredBytes(bytes.data(), bytes.size())) names.emplace_back(plat::ToUtf8(record.Properties().Name.GetString()), oid);
    std::sort(names.begin(), names.end());
    // Each folder's path as a client sees it, as the service's folder cache
    // holds its folders (made without looking at the disk).
    plat::sq::BareBlobTable folders;
    if (!folders.Open(catalogue, "b4trkc2", false)) return false;
    m_folderPaths.clear();
    for (bool first = true; folders.Iterate(first, oid, bytes); first = false) {
      CRKMemFile stream;
      stream.Attach(bytes.data(), static_cast<UINT>(bytes.size()));
      CRKFolder5 folder;
      stream >> folder;
      std::string path = plat::ToUtf8(plat::DisplayPath(folder.URI().WindowsPath()));
      if (!path.empty() && path.back() != '/') path += '/';
      m_folderPaths.emplace(oid, std::move(path));
    }
    m_byName.clear();
    m_byName.reserve(names.size());
    for (const auto& entry : names) m_byName.push_back(entry.second);
    return !m_byName.empty();
  }

  // The page's JSON of the list or the query; false on a read error.
  bool Page(bool query, const std::string& queryString, std::string& json) const {
    WebBenchAnchorThread* thread = Thread();
    if (!thread) return false;
    const int64_t size = std::clamp<int64_t>(WebBenchQueryNumber(queryString, "pagesize", 1), 1, 100000);
    const int64_t page = std::max<int64_t>(WebBenchQueryNumber(queryString, "page", 0), 0);
    const std::vector<std::string> fields = WebBenchQueryFields(queryString);
    // The page's reads in one read transaction, as one look at the file.
    if (!thread->files.BeginRead()) return false;
    const bool read = Rows(*thread, query, page, size, fields);
    thread->files.Commit();
    json = thread->json.Finish(0);
    return read;
  }

  void Answer(bool query, const std::string& queryString, web::BareHttpReply& reply) const {
    if (!Page(query, queryString, reply.body)) {
      reply.raw = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
      return;
    }
    reply.contentType = "application/json;charset=UTF-8";
    reply.gzipLevel = CRKWSRequestInfoCW::kGzipLevel;
  }

  size_t Files() const { return m_byName.size(); }

 private:
  // The records of the page, read by key.
  bool Rows(WebBenchAnchorThread& thread, bool query, int64_t page, int64_t size,
            const std::vector<std::string>& fields) const {
    std::vector<unsigned char> bytes;
    if (!query) {
      const size_t from = page > static_cast<int64_t>(m_byName.size()) / size ? m_byName.size() : static_cast<size_t>(page * size);
      const size_t to = std::min(m_byName.size(), from + static_cast<size_t>(size));
      std::vector<std::pair<UINT, CRKCatFile5>> records(to - from);
      for (size_t i = from; i < to; ++i) {
        records[i - from].first = m_byName[i];
        if (!WebBenchReadRecord(thread.files, m_byName[i], bytes, records[i - from].second)) return false;
      }
      return Write(thread, from, records, fields);
    } else {
      // The folders' files by the folders' ids, those with the keyword by
      // (file, tag) in one statement, their records by their ids.
      std::string in;
      for (const UINT folderId : {2u, 3u}) {
        if (!thread.folders.Get(folderId, bytes)) return false;
        CRKMemFile stream;
        stream.Attach(bytes.data(), static_cast<UINT>(bytes.size()));
        CRKFolder5 folder;
        stream >> folder;
        for (const UINT id : folder.Files()) in += (in.empty() ? "" : ",") + std::to_string(id);
      }
      std::vector<std::pair<std::u16string, int64_t>> keyworded;
      if (!in.empty() &&
          !thread.keywords.Read("SELECT tdata, oid FROM md_tag_data WHERE oid IN (" + in + ") AND tag_oid = " +
                                    std::to_string(m_keywordTag) + " AND tdata = '" +
                                    plat::ToUtf8(kWebBenchKeyword) + "' AND ?1 = ?1",
                                0, keyworded))
        return false;
      std::vector<std::tuple<std::string, UINT, CRKCatFile5>> found;
      for (const auto& [text, id] : keyworded) {
        CRKCatFile5 record;
        if (!WebBenchReadRecord(thread.files, static_cast<UINT>(id), bytes, record)) return false;
        found.emplace_back(plat::ToUtf8(record.Properties().Name.GetString()), static_cast<UINT>(id), record);
      }
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
      const size_t from = page > static_cast<int64_t>(found.size()) / size ? found.size() : static_cast<size_t>(page * size);
      const size_t to = std::min(found.size(), from + static_cast<size_t>(size));
      std::vector<std::pair<UINT, CRKCatFile5>> records;
      for (size_t i = from; i < to; ++i) records.emplace_back(std::get<1>(found[i]), std::move(std::get<2>(found[i])));
      return Write(thread, from, records, fields);
    }
  }

  // The page's records with what their folders, the disk and the tables
  // add: each folder asked on disk once, its files only when it is there;
  // the page's values, relations and histories in one statement each.
  bool Write(WebBenchAnchorThread& thread, size_t first, const std::vector<std::pair<UINT, CRKCatFile5>>& records,
             const std::vector<std::string>& fields) const {
    const auto wants = [&fields](std::initializer_list<const char*> names) {
      if (fields.empty()) return true;
      for (const char* name : names)
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) return true;
      return false;
    };
    std::vector<WebBenchRecordExtras> extras(records.size());
    for (size_t i = 0; i < records.size(); ++i) extras[i].index = first + i;
    if (wants({"filename", "offline", "readonly", "class", "format"})) {
      std::map<UINT, std::pair<std::string, bool>> folders;  // the path, whether it is there
      for (size_t i = 0; i < records.size(); ++i) {
        const UINT folderId = records[i].second.Properties().FolderId;
        auto folder = folders.find(folderId);
        if (folder == folders.end()) {
          const auto known = m_folderPaths.find(folderId);
          const std::string path = known != m_folderPaths.end() ? known->second : std::string();
          struct stat st {};
          const bool there = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
          folder = folders.emplace(folderId, std::make_pair(path, there)).first;
        }
        if (folder->second.first.empty()) continue;
        extras[i].fileName = folder->second.first + plat::ToUtf8(records[i].second.Properties().Name.GetString());
        struct stat st {};
        extras[i].online = folder->second.second && ::stat(extras[i].fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        extras[i].writable = extras[i].online && (st.st_mode & S_IWUSR) != 0;
      }
    }
    if (records.empty()) return true;
    std::string ids = "[";
    std::map<int64_t, size_t> at;
    for (size_t i = 0; i < records.size(); ++i) {
      ids += (i ? "," : "") + std::to_string(records[i].first);
      at[records[i].first] = i;
    }
    ids += "]";
    const auto extrasOf = [&](int64_t id) {
      const auto found = at.find(id);
      return found == at.end() ? nullptr : &extras[found->second];
    };
    if (wants({"label", "labelcolor", "rating", "gps"})) {
      const WebBenchValueTags& t = m_tags;
      const bool read = thread.values.Rows(ids, [&](const std::vector<plat::sq::BareValue>& row) {
        WebBenchRecordExtras* e = extrasOf(row[0].number);
        if (!e) return;
        const int64_t tag = row[1].number;
        const std::string& value = row[2].text;
        // A file's first row of the tag is its value.
        if (tag == t.label && !e->hasLabel) {
          e->label = value;
          e->hasLabel = true;
        }
        if (tag == t.rating && !e->hasRating) {
          e->rating = static_cast<int64_t>(std::strtod(value.c_str(), nullptr));
          e->hasRating = true;
        }
        if (tag == t.latitude) e->lat = std::strtod(value.c_str(), nullptr);
        if (tag == t.longitude) e->lon = std::strtod(value.c_str(), nullptr);
        if (tag == t.altitude) e->alt = std::strtod(value.c_str(), nullptr);
        if (tag == t.latitude || tag == t.longitude) e->gps = true;
      });
      if (!read) return false;
    }
    if (wants({"stackstate", "versionstate"})) {
      const bool read = thread.relations.Rows(ids, [&](const std::vector<plat::sq::BareValue>& row) {
        WebBenchRecordExtras* e = extrasOf(row[0].number);
        if (!e) return;
        e->stackState = static_cast<uint64_t>(row[1].number);
        e->versionState = static_cast<uint64_t>(row[2].number);
        // A master whose version stack is not expanded.
        if ((e->versionState & 1) != 0 && row[3].number == 0) e->versionState += 0x400;
      });
      if (!read) return false;
    }
    if (wants({"history"})) {
      const bool read = thread.history.Rows(ids, [&](const std::vector<plat::sq::BareValue>& row) {
        WebBenchRecordExtras* e = extrasOf(row[0].number);
        if (!e) return;
        WebBenchEvent& event = e->history.emplace_back();
        event.id = row[0].number;
        event.dateTime = WebBenchLocalDateText(row[1].isReal ? row[1].real : static_cast<double>(row[1].number));
        event.type = row[2].number;
        event.id2 = row[3].number;
        event.title = row[4].text;
        event.text = row[5].text;
        event.user = row[6].text;
      });
      if (!read) return false;
    }
    for (size_t i = 0; i < records.size(); ++i)
      WebBenchRecordJson(records[i].first, records[i].second, extras[i], m_constants, fields, thread.json);
    return true;
  }

  WebBenchAnchorThread* Thread() const {
    thread_local std::map<const WebBenchCatalogueAnchor*, std::unique_ptr<WebBenchAnchorThread>> threads;
    std::unique_ptr<WebBenchAnchorThread>& thread = threads[this];
    if (!thread) {
      thread = std::make_unique<WebBenchAnchorThread>();
      // The tables mapped: their pages shared by every thread's connection, not copied into each.
      const std::string mapped = "PRAGMA mmap_size=" + std::to_string(kWebBenchMappedBytes);
      const auto open = [&](plat::sq::BarePagedRows& rows, const std::string& sql) {
        return rows.Open(m_path, sql) && rows.Execute(mapped);
      };
      thread->open = thread->files.Open(m_path, "b4trkc3", false) && thread->files.Execute(mapped) &&
                     thread->folders.Open(m_path, "b4trkc2", false) && thread->keywords.Open(m_path) &&
                     open(thread->values, WebBenchValuesSql(m_tags)) && open(thread->history, kWebBenchHistorySql) &&
                     open(thread->relations, kWebBenchRelationsSql);
    }
    return thread->open ? thread.get() : nullptr;
  }

  std::string m_path;
  UINT m_keywordTag = 0;
  WebBenchValueTags m_tags;
  WebBenchConstants m_constants;
  std::map<UINT, std::string> m_folderPaths;
  std::vector<UINT> m_byName;  // every file id in name order
};

// ---- checking the recorded replies

bool WebBenchSameValue(const web::JsonValue& a, const web::JsonValue& b) {
  using Kind = web::JsonValue::Kind;
  const auto number = [](const web::JsonValue& v, int64_t& out) {
    if (v.GetKind() == Kind::Signed) out = v.Signed();
    else if (v.GetKind() == Kind::Unsigned) out = static_cast<int64_t>(v.Unsigned());
    else return false;
    return true;
  };
  int64_t x = 0, y = 0;
  if (number(a, x) && number(b, y)) return x == y;
  const auto real = [&number](const web::JsonValue& v, double& out) {
    int64_t whole = 0;
    if (v.GetKind() == Kind::Double) out = v.Double();
    else if (number(v, whole)) out = static_cast<double>(whole);
    else return false;
    return true;
  };
  double r = 0, q = 0;
  if (real(a, r) && real(b, q)) return std::abs(r - q) <= 1e-6 * std::max(1.0, std::abs(q));
  if (a.GetKind() == Kind::Object && b.GetKind() == Kind::Object) {
    for (const auto& [key, value] : b.Members()) {
      const web::JsonValue* other = WebBenchMember(a, key);
      if (!other || !WebBenchSameValue(*other, value)) return false;
    }
    return true;
  }
  if (a.GetKind() == Kind::Array && b.GetKind() == Kind::Array) {
    if (a.Elements().size() != b.Elements().size()) return false;
    for (size_t i = 0; i < b.Elements().size(); ++i)
      if (!WebBenchSameValue(a.Elements()[i], b.Elements()[i])) return false;
    return true;
  }
  if (a.GetKind() == Kind::Boolean && b.GetKind() == Kind::Boolean) return a.Boolean() == b.Boolean();
  return a.GetKind() == Kind::String && b.GetKind() == Kind::String && a.String() == b.String();
}

// Whether the service's page holds the bare query's files with the same values; why not when it does not.
bool WebBenchSamePage(const std::string& serviceJson, const std::string& bareJson, std::string& why) {
  web::JsonValue service, bare;
  std::string error;
  if (!web::ParseJson(serviceJson, service, error) || !web::ParseJson(bareJson, bare, error)) {
    why = "not JSON: " + error;
    return false;
  }
  const web::JsonValue* got = WebBenchMember(service, "files");
  const web::JsonValue* want = WebBenchMember(bare, "files");
  if (!got || got->Elements().size() != want->Elements().size()) {
    why = "another number of files";
    return false;
  }
  for (size_t i = 0; i < want->Elements().size(); ++i)
    for (const auto& [key, value] : want->Elements()[i].Members()) {
      const web::JsonValue* other = WebBenchMember(got->Elements()[i], key);
      if (!other || !WebBenchSameValue(*other, value)) {
        why = "file " + std::to_string(i) + ": \"" + key + "\" differs";
        return false;
      }
    }
  return true;
}

// The recording of every step-th page from the first on one connection.
struct WebBenchRecorder {
  const WebBenchEndpoint* endpoint = nullptr;
  int first = 0, step = 1;
  std::vector<std::string> raw;  // by page
  std::string firstStatus;       // the status line of page 0
  std::vector<std::string> differences;
  bool failed = false;

  void Run(int port, const std::string& token, const WebBenchCatalogueAnchor& anchor) {
    WebBenchClient client(port);
    for (int page = first; !failed && page < static_cast<int>(raw.size()); page += step) {
      const std::string query = WebBenchQuery(*endpoint, page, token);
      std::string head, body, json, bare, why;
      // A server may close a kept-alive connection between requests: the
      // request goes once more on a new one.
      if (!client.Send(WebBenchRequest(*endpoint, query), raw[page], head, body) &&
          !client.Reconnect().Send(WebBenchRequest(*endpoint, query), raw[page], head, body)) {
        std::fprintf(stderr, "page %d: no reply from the service\n", page);
        failed = true;
        break;
      }
      if (page == 0) firstStatus = head.substr(0, head.find("\r\n"));
      const bool gzip = !WebBenchClient::HeaderValue(head, "content-encoding").empty();
      if (gzip && !web::BareGunzip(body, json))
        why = "not a gzip stream";
      else if (!anchor.Page(endpoint->query, query, bare))
        why = "the catalogue anchor's read failed";
      else
        WebBenchSamePage(gzip ? json : body, bare, why);
      if (!why.empty()) differences.push_back("page " + std::to_string(page) + ": " + why);
    }
  }
};

// The service's replies to every page, by query, fetched on four
// connections at once; every page checked against the catalogue anchor's.
// False when a request failed.
bool WebBenchRecord(const WebBenchEndpoint& endpoint, int port, const std::string& token,
                    const WebBenchCatalogueAnchor& anchor, std::map<std::string, std::string>& recorded) {
  const int pages = endpoint.pages;
  constexpr int kConnections = 4;
  std::vector<WebBenchRecorder> recorders(kConnections);
  std::vector<std::thread> threads;
  for (int i = 0; i < kConnections; ++i) {
    recorders[i].endpoint = &endpoint;
    recorders[i].first = i;
    recorders[i].step = kConnections;
    recorders[i].raw.resize(static_cast<size_t>(pages));
    threads.emplace_back([&, i] { recorders[i].Run(port, token, anchor); });
  }
  for (std::thread& t : threads) t.join();
  size_t differing = 0;
  for (const WebBenchRecorder& r : recorders) {
    if (r.failed) return false;
    for (const std::string& d : r.differences)
      if (differing++ < 3) std::fprintf(stderr, "the service's reply differs: %s\n", d.c_str());
    for (int page = r.first; page < pages; page += r.step) recorded[WebBenchQuery(endpoint, page, token)] = r.raw[page];
  }
  std::printf("recorded %d pages (%s), %zu differing from the catalogue anchor's\n", pages,
              recorders.front().firstStatus.c_str(), differing);
  return true;
}

// ---- wrk

struct WebBenchFigures {
  double p50 = 0, p90 = 0, p99 = 0, requestsPerSecond = 0;  // milliseconds, requests
  std::string errors;                                        // wrk's lines on failed requests
  size_t resident = 0;                              // the serving process's bytes after the run
  double cpuMs = 0;                                 // the serving process's processor time a request
};

// The processor milliseconds a request of the run took the serving
// process: a measure that a machine busy with other work moves less than
// the requests a second.
double WebBenchCpuMs(double cpuSeconds, const WebBenchFigures& f, int seconds) {
  const double requests = f.requestsPerSecond * seconds;
  return requests > 0 ? cpuSeconds * 1000.0 / requests : 0;
}

// The resident bytes of a process (0 for this one) that are its own, not
// pages of files it maps: the catalogue anchor maps the catalogue on every
// worker's connection, and each mapping would count the file's cached
// pages again. 0 when they cannot be read.
size_t WebBenchResidentOf(pid_t pid) {
  long pages = 0, resident = 0, shared = 0;
  const std::string path = pid ? "/proc/" + std::to_string(pid) + "/statm" : std::string("/proc/self/statm");
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(f, "%ld %ld %ld", &pages, &resident, &shared) != 3) resident = shared = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(std::max(0L, resident - shared)) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

double WebBenchMegabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// wrk's latency text ("812.00us", "1.20ms", "2.00s", "1.00m") in milliseconds.
double WebBenchMilliseconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const std::string unit = end ? std::string(end) : std::string();
  if (unit.starts_with("us")) return value / 1000;
  if (unit.starts_with("ms")) return value;
  if (unit.starts_with("s")) return value * 1000;
  if (unit.starts_with("m")) return value * 60000;
  return value;
}

WebBenchFigures WebBenchParseWrk(const std::string& output) {
  WebBenchFigures figures;
  size_t from = 0;
  for (size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = output.substr(from, end - from);
    char first[64] = "", second[64] = "";
    if (std::sscanf(line.c_str(), " %63s %63s", first, second) != 2) continue;
    const std::string label = first;
    if (label == "50%") figures.p50 = WebBenchMilliseconds(second);
    if (label == "90%") figures.p90 = WebBenchMilliseconds(second);
    if (label == "99%") figures.p99 = WebBenchMilliseconds(second);
    if (label == "Requests/sec:") figures.requestsPerSecond = std::strtod(second, nullptr);
    if (line.find("Non-2xx") != std::string::npos || line.find("Socket errors") != std::string::npos)
      figures.errors += (figures.errors.empty() ? "" : "; ") + line.substr(line.find_first_not_of(' '));
  }
  return figures;
}

// The script that walks the pages in turn on each of wrk's threads.
void WebBenchWriteScript(const std::string& path, const WebBenchEndpoint& endpoint, const std::string& token) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return;
  std::fprintf(file,
               "local page = 0\n"
               "local headers = { [\"Accept-Encoding\"] = \"gzip\", [\"User-Agent\"] = \"%s\" }\n"
               "request = function()\n"
               "  local path = \"%s?%ssortby=filename&page=\" .. page .. \"&pagesize=%d%s&auth_token=%s\"\n"
               "  page = (page + 1) %% %d\n"
               "  return wrk.format(\"GET\", path, headers)\n"
               "end\n",
               kWebBenchAgent, endpoint.path, WebBenchFieldsParameter(endpoint).c_str(), kWebBenchPageSize,
               endpoint.parameters.c_str(),
               WebBenchUrlEncoded(token).c_str(), endpoint.pages);
  std::fclose(file);
}

WebBenchFigures WebBenchRunWrk(const std::string& script, int port, int seconds) {
  std::string output;
  // A reply is awaited as long as the service's request time-out, so that
  // slow replies count with their latency instead of as wrk's time-outs.
  if (!bench_tools::RunCaptured({"wrk", "-t4", "-c100", "-d" + std::to_string(seconds) + "s", "--timeout", "60s",
                                 "--latency", "-s", script,
                                 "http://127.0.0.1:" + std::to_string(port)},
                                output))
    std::fprintf(stderr, "wrk failed on port %d\n", port);
  return WebBenchParseWrk(output);
}

std::vector<std::pair<std::string, std::string>> WebBenchCivetOptions(int port) {
  return {{"listening_ports", "127.0.0.1:" + std::to_string(port)},
          {"enable_keep_alive", "yes"},
          {"num_threads", std::to_string(kWebBenchThreads)},
          {"request_timeout_ms", "60000"}};
}

void WebBenchPrint(const char* name, const WebBenchFigures& f) {
  if (f.requestsPerSecond <= 0) {
    std::printf("%-12s no reply within the run   %s\n", name, f.errors.c_str());
    return;
  }
  std::printf(
      "%-12s p50 %8.2f ms   p90 %8.2f ms   p99 %8.2f ms   %10.0f requests/s   processor %6.3f ms a request"
      "   resident %7.1f MB%s%s\n",
      name, f.p50, f.p90, f.p99, f.requestsPerSecond, f.cpuMs, WebBenchMegabytes(f.resident),
      f.errors.empty() ? "" : "   ", f.errors.c_str());
}

double WebBenchRatio(double a, double b) { return b > 0 ? a / b : 0; }

void WebBenchSetDataFolders(const testsupport::TestFolder& folder) {
  for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "xdg/config"}, std::pair{"XDG_DATA_HOME", "xdg/data"},
                                  std::pair{"XDG_CACHE_HOME", "xdg/cache"}, std::pair{"XDG_STATE_HOME", "xdg/state"}}) {
    std::filesystem::create_directories(folder.Posix(sub));
    ::setenv(name, folder.Posix(sub).c_str(), 1);
  }
}

// What the anchor writes from outside the catalogue's tables, made once as
// the service makes it at its start: the format class and tag of each of
// the catalogue's extensions from the plug-ins' formats (the build's
// plug-in folder beside this program), and the colour of each label from
// the catalogue's label definitions (read through the engine, opened
// read-only). False when the catalogue cannot be opened.
bool WebBenchReadConstants(const testsupport::TestFolder& folder, WebBenchConstants& constants) {
  // The plug-ins' manager keeps the log until it ends at the process's
  // exit; made before the manager, the log ends after it.
  static CTZLLogfile log;
  log.Open(folder.Win(u"constants.log"), 1);
  VXPlugInManager* plugIns = VXPlugInManager::Instance();
  const std::string plugInFolder = testsupport::OwnProgramFolder() + "/plugins";
  plugIns->Startup(&log, CString(plat::ToWindowsPath(plugInFolder).value_or(u"").c_str()), nullptr);
  for (const char* extension : {".jpg", ".nef", ".tif"}) {
    UINT id = 0;
    CString tag, formatClass;
    if (plugIns->GetFormatTagFromExtension(CString(plat::FromUtf8(extension).c_str()), id, tag, formatClass))
      constants.formats[extension] = {plat::ToUtf8(formatClass.GetString()), plat::ToUtf8(tag.GetString())};
  }
  VXFileSystem fs;
  CRKEngine5 engine(&log, nullptr, &fs);
  engine.VXPGetProperty(1100)->SetString(CString(folder.Win(u"engine-cache").c_str()));
  const CString path(plat::ToWindowsPath(WebBenchCatalogue()).value_or(u"").c_str());
  if (engine.Open(path, nullptr, 0, true, true, false) != 10001u) return false;
  for (const CRKEngine5::SLabelDef& definition : engine.XMPGetLabelDefs()) {
    const uint32_t color = static_cast<uint32_t>(definition.Color);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
    constants.labelColors.emplace(plat::ToUtf8(definition.Name.GetString()), (definition.Flags & 1) != 0 ? text : "");
  }
  engine.Close(nullptr, 0);
  return true;
}

// orvida-web started on a free port with a session logged in; false (said) when either failed.
bool WebBenchStartAndLogIn(const testsupport::TestFolder& folder, const std::string& password, WebBenchHost& host,
                           int& port, std::string& token) {
  port = testsupport::FreeLoopbackPort();
  if (!host.Start(folder, port)) {
    std::fprintf(stderr, "orvida-web did not start\n");
    return false;
  }
  token = WebBenchLogIn(port, password);
  if (token.empty()) std::fprintf(stderr, "the log-in failed\n");
  return !token.empty();
}

// The service under load, after the log-in and the recording of its
// replies; false when it did not start or answer.
bool WebBenchServiceRun(const testsupport::TestFolder& folder, const WebBenchEndpoint& endpoint,
                        const std::string& password, int seconds, const WebBenchCatalogueAnchor& anchor,
                        std::map<std::string, std::string>& recorded, WebBenchFigures& figures) {
  WebBenchHost host;
  int port = 0;
  std::string token;
  if (!WebBenchStartAndLogIn(folder, password, host, port, token)) return false;
  if (!WebBenchRecord(endpoint, port, token, anchor, recorded)) {
    std::fprintf(stderr, "a request of the service failed\n");
    return false;
  }
  WebBenchWriteScript(folder.Posix("pages.lua"), endpoint, token);
  const double cpu = bench_tools::StatCpuSeconds(host.Pid());
  figures = WebBenchRunWrk(folder.Posix("pages.lua"), port, seconds);
  figures.cpuMs = WebBenchCpuMs(bench_tools::StatCpuSeconds(host.Pid()) - cpu, figures, seconds);
  figures.resident = WebBenchResidentOf(host.Pid());
  return true;
}

// An anchor's server under the same load; false when it did not start.
bool WebBenchAnchorRun(const char* name, const WebBenchEndpoint& endpoint, web::BareHttpHandler handler,
                       const std::string& script, int seconds, WebBenchFigures& figures) {
  web::BareHttpServer server;
  std::string failure;
  if (!server.Start(WebBenchCivetOptions(testsupport::FreeLoopbackPort()), endpoint.path, std::move(handler),
                    failure)) {
    std::fprintf(stderr, "the %s server did not start: %s\n", name, failure.c_str());
    return false;
  }
  const double cpu = bench_tools::ProcessSeconds();
  figures = WebBenchRunWrk(script, server.Port(), seconds);
  figures.cpuMs = WebBenchCpuMs(bench_tools::ProcessSeconds() - cpu, figures, seconds);
  figures.resident = WebBenchResidentOf(0);
  return true;
}

void WebBenchReplayRecorded(const std::map<std::string, std::string>& recorded, const std::string& query,
                            web::BareHttpReply& reply) {
  const auto found = recorded.find(query);
  reply.raw = found != recorded.end() ? found->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

void WebBenchReport(const WebBenchEndpoint& endpoint, const WebBenchFigures& service, const WebBenchFigures& replay,
                    const WebBenchFigures& bare) {
  std::printf("%s (%s, %s):\n", endpoint.name, endpoint.path, endpoint.fields ? endpoint.fields : "default fields");
  WebBenchPrint("service", service);
  WebBenchPrint("recorded", replay);
  WebBenchPrint("catalogue", bare);
  std::printf("service / recorded:    p50 %.2f x   p90 %.2f x   p99 %.2f x   throughput %.3f x\n",
              WebBenchRatio(service.p50, replay.p50), WebBenchRatio(service.p90, replay.p90),
              WebBenchRatio(service.p99, replay.p99),
              WebBenchRatio(service.requestsPerSecond, replay.requestsPerSecond));
  std::printf(
      "service / catalogue:   p50 %.2f x   p90 %.2f x   p99 %.2f x   throughput %.3f x   (goal: at least 0.5)"
      "   processor a request %.2f x\n",
      WebBenchRatio(service.p50, bare.p50), WebBenchRatio(service.p90, bare.p90), WebBenchRatio(service.p99, bare.p99),
      WebBenchRatio(service.requestsPerSecond, bare.requestsPerSecond), WebBenchRatio(service.cpuMs, bare.cpuMs));
  std::printf("service p99 %.2f ms   (goal: at most 20 ms)\n", service.p99);
}

// One request of a session on a connection of its own; false without a 2xx reply.
bool WebBenchSend(int port, const std::string& request) {
  WebBenchClient client(port);
  std::string raw, head, body;
  return client.Send(request, raw, head, body) && head.compare(0, 10, "HTTP/1.1 2") == 0;
}

std::string WebBenchLogOffRequest(const std::string& token) {
  const std::string form = "auth_token=" + WebBenchUrlEncoded(token);
  return "POST /v1/logoff HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: " + std::string(kWebBenchAgent) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
         "\r\n\r\n" + form;
}

// On a new start of the service, its first request of the endpoint against
// the same request again, a few starts over; false when the service failed.
bool WebBenchFirstRequests(const testsupport::TestFolder& folder, const WebBenchEndpoint& endpoint,
                           const std::string& password, int starts) {
  std::printf("first %s (%s, %s) after a start against the same request again:", endpoint.name, endpoint.path,
              endpoint.fields ? endpoint.fields : "default fields");
  for (int start = 0; start < starts; ++start) {
    WebBenchHost host;
    int port = 0;
    std::string token;
    if (!WebBenchStartAndLogIn(folder, password, host, port, token)) return false;
    double ms[2] = {0, 0};
    for (double& each : ms) {
      const auto began = std::chrono::steady_clock::now();
      if (!WebBenchSend(port, WebBenchRequest(endpoint, WebBenchQuery(endpoint, 0, token)))) {
        std::fprintf(stderr, "the first request failed\n");
        return false;
      }
      each = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
    std::printf("%s %.2f / %.2f ms (%.1f x)", start ? "," : "", ms[0], ms[1], WebBenchRatio(ms[0], ms[1]));
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

// The service's resident memory at its start, after the first listing,
// with the sessions open that each listed a page, and after they logged
// off; this process's beside it. False when the service failed.
bool WebBenchMemoryTable(const testsupport::TestFolder& folder, const WebBenchEndpoint& endpoint,
                         const std::string& password, int files) {
  WebBenchHost host;
  const int port = testsupport::FreeLoopbackPort();
  if (!host.Start(folder, port)) {
    std::fprintf(stderr, "orvida-web did not start\n");
    return false;
  }
  std::vector<std::pair<const char*, std::pair<size_t, size_t>>> rows;
  const auto note = [&](const char* what) {
    rows.push_back({what, {WebBenchResidentOf(host.Pid()), WebBenchResidentOf(0)}});
  };
  note("at start");
  const std::string first = WebBenchLogIn(port, password);
  // The first listing after the start against the same request once more, and a page not listed yet.
  const auto timed = [&](int page, double& ms) {
    const auto start = std::chrono::steady_clock::now();
    const bool sent = WebBenchSend(port, WebBenchRequest(endpoint, WebBenchQuery(endpoint, page, first)));
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return sent;
  };
  double firstMs = 0, againMs = 0, otherMs = 0;
  if (first.empty() || !timed(0, firstMs) || !timed(0, againMs) || !timed(endpoint.pages / 2, otherMs) ||
      !WebBenchSend(port, WebBenchLogOffRequest(first))) {
    std::fprintf(stderr, "the first listing failed\n");
    return false;
  }
  std::printf("first listing after the start: %.2f ms; the same page again %.2f ms (%.1f x); another page %.2f ms\n",
              firstMs, againMs, WebBenchRatio(firstMs, againMs), otherMs);
  note("after the first listing");
  std::atomic<int> failed{0};
  // 100 sessions that each log in and list a page, on ten connections at once; then each logs off.
  const auto round = [&](const char* open, const char* ended) {
    std::vector<std::string> tokens(kWebBenchMemorySessions);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t)
      threads.emplace_back([&] {
        for (int i; (i = next.fetch_add(1)) < kWebBenchMemorySessions;) {
          tokens[i] = WebBenchLogIn(port, password);
          if (tokens[i].empty() ||
              !WebBenchSend(port, WebBenchRequest(endpoint, WebBenchQuery(endpoint, i * 7 % endpoint.pages, tokens[i]))))
            failed.fetch_add(1);
        }
      });
    for (std::thread& thread : threads) thread.join();
    note(open);
    for (const std::string& token : tokens)
      if (!token.empty() && !WebBenchSend(port, WebBenchLogOffRequest(token))) failed.fetch_add(1);
    note(ended);
  };
  // The first round also fills what the catalogue caches of the pages it
  // reads; the second lists the same pages, so what it keeps is the sessions'.
  round("with 100 sessions open", "after they logged off");
  round("100 sessions again", "after they logged off");
  if (failed.load() > 0) std::fprintf(stderr, "%d requests of the sessions failed\n", failed.load());
  std::printf("resident memory (%s, %s):\n", endpoint.path, endpoint.fields ? endpoint.fields : "default fields");
  std::printf("  %-26s %12s %12s\n", "", "orvida-web", "anchor");
  for (const auto& [what, bytes] : rows)
    std::printf("  %-26s %9.1f MB %9.1f MB\n", what, WebBenchMegabytes(bytes.first), WebBenchMegabytes(bytes.second));
  // The second round against the level the first one left.
  const double growth = WebBenchMegabytes(rows[4].second.first) - WebBenchMegabytes(rows[3].second.first);
  const double left = WebBenchMegabytes(rows[5].second.first) - WebBenchMegabytes(rows[3].second.first);
  std::printf("  second round: %.1f KB a session open (%.3f bytes a catalogued file), %.1f MB left after they ended "
              "(%.1f %% of the level before)\n",
              growth * 1024 / kWebBenchMemorySessions, growth * 1024 * 1024 / kWebBenchMemorySessions / files,
              left, 100 * left / std::max(1.0, WebBenchMegabytes(rows[3].second.first)));
  return failed.load() == 0;
}

}  // namespace

int main() {
  const int files = bench_tools::CountFromEnv("ORVIDA_WEB_BENCH_FILES", 100000);
  const int seconds = bench_tools::CountFromEnv("ORVIDA_WEB_BENCH_SECONDS", 30);
  const char* mode = std::getenv("ORVIDA_WEB_BENCH_MODE");
  const bool memory = mode && std::string(mode) == "memory";
  const int pages = std::min(kWebBenchMaxPages, (files + kWebBenchPageSize - 1) / kWebBenchPageSize);
  testsupport::TestFolder folder;
  WebBenchSetDataFolders(folder);
  const std::string password = WebBenchPassword();
  WebBenchCatalogue() = WebBenchMakeDatabase(folder, files);
  if (WebBenchCatalogue().empty() || !WebBenchWriteConfig(folder, password)) {
    std::fprintf(stderr, "the catalogue or the configuration cannot be written\n");
    return 1;
  }
  UINT keywordTag = 0;
  WebBenchValueTags tags;
  {
    CRKSQLite db;
    if (db.Open(plat::ToWindowsPath(WebBenchCatalogue()).value_or(u"").c_str(), 1, true, true, true, 10) == 0) {
      keywordTag = WebBenchTagOid(db, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject");
      tags.label = WebBenchTagOid(db, u"XMP::xmp", u"Label", u"Label");
      tags.rating = WebBenchTagOid(db, u"XMP::xmp", u"Rating", u"Rating");
      tags.latitude = WebBenchTagOid(db, u"XMP::exif", u"GPSLatitude", u"GPSLatitude");
      tags.longitude = WebBenchTagOid(db, u"XMP::exif", u"GPSLongitude", u"GPSLongitude");
      tags.altitude = WebBenchTagOid(db, u"XMP::exif", u"GPSAltitude", u"GPSAltitude");
    }
    db.Close();
  }
  WebBenchCatalogueAnchor anchor;
  WebBenchConstants constants;
  if (!keywordTag || !tags.rating || !WebBenchReadConstants(folder, constants) ||
      !anchor.Open(WebBenchCatalogue(), keywordTag, tags, std::move(constants))) {
    std::fprintf(stderr, "the catalogue anchor cannot read the catalogue\n");
    return 1;
  }
  int queried = 0;
  for (UINT id = 1; id <= static_cast<UINT>(std::min(files, 2 * kWebBenchFilesPerFolder)); ++id)
    if (WebBenchKeyworded(id)) ++queried;
  const std::string query =
      "{\"mode\":\"AND\",\"folders\":{\"id\":[2,3]},\"keywords\":[\"" + plat::ToUtf8(kWebBenchKeyword) + "\"]}";
  const WebBenchEndpoint endpoints[] = {
      {"fields", "file list", "/v1/files", kWebBenchFields, "", false, pages},
      {"idname", "file list", "/v1/files", "id,name", "", false, pages},
      {"default", "file list", "/v1/files", nullptr, "", false, pages},
      {"query", "file query", "/v1/files/query", kWebBenchFields, "&query=" + WebBenchUrlEncoded(query), true,
       std::max(1, (queried + kWebBenchPageSize - 1) / kWebBenchPageSize)},
  };
  std::printf("web_files_bench: %d files, pages 0 to %d of %d, wrk 4 threads, 100 connections, %d s\n", files,
              pages - 1, kWebBenchPageSize, seconds);
  std::fflush(stdout);
  // ORVIDA_WEB_BENCH_ENDPOINTS (say "default,query") runs those alone.
  const char* chosen = std::getenv("ORVIDA_WEB_BENCH_ENDPOINTS");
  const auto runs = [chosen](const WebBenchEndpoint& endpoint) {
    if (!chosen || !*chosen) return true;
    const std::string list = "," + std::string(chosen) + ",";
    return list.find("," + std::string(endpoint.key) + ",") != std::string::npos;
  };
  for (const WebBenchEndpoint& endpoint : endpoints) {
    if (memory) break;
    if (!runs(endpoint)) continue;
    std::map<std::string, std::string> recorded;
    WebBenchFigures service, replay, bare;
    const std::string script = folder.Posix("pages.lua");
    if (!WebBenchServiceRun(folder, endpoint, password, seconds, anchor, recorded, service) ||
        !WebBenchAnchorRun(
            "recorded replies'", endpoint,
            [&recorded](const std::string& query, web::BareHttpReply& reply) {
              WebBenchReplayRecorded(recorded, query, reply);
            },
            script, seconds, replay) ||
        !WebBenchAnchorRun(
            "catalogue anchor's", endpoint,
            [&anchor, &endpoint](const std::string& query, web::BareHttpReply& reply) {
              anchor.Answer(endpoint.query, query, reply);
            },
            script, seconds, bare))
      return 1;
    WebBenchReport(endpoint, service, replay, bare);
    std::fflush(stdout);
  }
  const WebBenchEndpoint memoryTable{"memory", "", "", nullptr, "", false, 0};
  if (!memory && !runs(memoryTable)) return 0;
  for (const WebBenchEndpoint& endpoint : endpoints)
    if ((memory || runs(endpoint)) && !WebBenchFirstRequests(folder, endpoint, password, 3)) return 1;
  return WebBenchMemoryTable(folder, endpoints[0], password, files) ? 0 : 1;
}
