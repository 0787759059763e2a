// The engine as a whole process over a generated tree of 100,000 files in
// 1,000 folders (ORVIDA_SCAN_BENCH_FILES sets the count; 100 files a folder):
// - the first scan into a new database, against the anchor of reading the
//   same tree with `find <tree> -printf '%p %s %T@\n'` and inserting the
//   same file and folder records (the scanned database's own rows, copied out
//   beforehand) into a new file with bare SQLite statements, one transaction
//   a table (goal: at most 3x); and against a second anchor, the floor of
//   what the scan stores: that `find` and every row of every table the
//   scanned database holds afterwards (the catalogue, its queue, history,
//   tags, relations and the rest, copied out beforehand) inserted into a
//   new file of the same tables and indexes with bare SQLite statements,
//   one transaction a table;
// - a rescan of the unchanged tree (opened with the background work
//   deferred, so no worker runs) against that `find` alone (goal: at most
//   1.25x); both anchors are run in the same process run;
// - Open of the resulting database against the anchor of a bare read of the
//   same catalogue blob rows through the SQLite library, each the fastest of
//   three in turn, as the machine may be busy with other work (goal: within
//   2x; the update queue's entries the first scan left, two a file, load
//   behind it, and a first question to the queue waits for them: printed
//   beside, from the end of the Open);
// - resident memory per catalogued file after Open, less an engine with an
//   empty database (goal: at most 1 KiB).
// - scans of trees of one-file folders (ORVIDA_SCAN_BENCH_FOLDERS, a comma
//   list, 10,000 and 50,000 by default; 100 folders under each of the tree's
//   top folders): the first scan and a rescan of the unchanged tree, each
//   against find over the same tree (goal: the time grows at most linearly,
//   the largest count at most its share of folders times the smallest's;
//   the processor time of every thread is printed beside each);
// - CRKCatalog::AddFolder of as many folders (ORVIDA_ADDFOLDER_BENCH_FOLDERS,
//   the same defaults) in the same shape, once with each record's parent set
//   (top-down) and once without (bottom-up, so that every add connects the
//   folders already lying inside it), against the anchor of the same number
//   of folder rows written each in its own transaction with plain SQLite
//   (goal: 50,000 in under 2 s, growing at most linearly); and against its
//   floor, the rows each add must store written with plain SQLite in one
//   transaction an add: with parents the new record and its parent's grown
//   record, without them the new record, each folder already added that lies
//   directly inside it with its parent set, and the new record again with
//   those children; and, with parents, the adds a transaction per 500 as a
//   scan now makes them.
// ORVIDA_SCAN_BENCH_RESCANS repeats the unchanged rescan (the fastest counts),
// so that a profiler sees mostly the rescan.
// ORVIDA_SCAN_BENCH_PARTS picks the parts to run ("files,folders,parents,
// orphans": the many-file folders, the one-file folders, AddFolder with and
// without parents; all by default).
// Every figure is printed as a ratio to its anchor, with the raw times beside.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchCatalogRead.h"
#include "BenchPlugInConfig.h"
#include "BenchTools.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// A manager of the bench's own formats, apart from the process's one.
class ScanBenchPlugIns : public VXPlugInManager {
 public:
  ScanBenchPlugIns() = default;
};

// The record rows of a catalogue table, as the store keeps them.
using ScanBenchRows = std::vector<std::pair<uint32_t, std::vector<unsigned char>>>;

ScanBenchRows ScanBenchReadRows(const std::string& posixPath, const char* table) {
  ScanBenchRows rows;
  plat::sq::BareBlobTable bare;
  if (!bare.Open(posixPath, table, false)) return rows;
  uint32_t oid = 0;
  std::vector<unsigned char> bytes;
  for (bool first = true; bare.Iterate(first, oid, bytes); first = false) rows.emplace_back(oid, bytes);
  return rows;
}

// The rows inserted into the table of a new file in one transaction; false when any fails.
bool ScanBenchInsertRows(const std::string& posixPath, const char* table, const ScanBenchRows& rows) {
  plat::sq::BareBlobTable bare;
  if (!bare.Open(posixPath, table, true) || !bare.Begin()) return false;
  for (const auto& [oid, bytes] : rows)
    if (!bare.Set(oid, bytes.data(), static_cast<uint32_t>(bytes.size()))) return false;
  return bare.Commit();
}

size_t ScanBenchResidentBytes() {
  ::malloc_trim(0);
  return benchcatalog::ResidentBytes();
}

// The engine as the program makes it, with the database's options it needs
// here: a cache folder in the bench's folder and no metadata tool (the scan
// queues metadata work, but nothing imports it).
std::unique_ptr<CRKEngine5> ScanBenchEngine(CTZLLogfile* log, VXPlugInManager* manager, VXFileSystem* fs,
                                            const testsupport::TestFolder& folder) {
  auto engine = std::make_unique<CRKEngine5>(log, manager, fs);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->VXPGetProperty(35)->SetString(u"bench");
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  return engine;
}

bool ScanBenchCreate(CRKEngine5& engine, const CString& path) {
  CRKEngine5::SCreateInfo info;
  return engine.Create(path, nullptr, 0, info) == 10001;
}

bool ScanBenchOpen(CRKEngine5& engine, const CString& path) {
  return engine.Open(path, nullptr, 0, false, true, false) == 10001;
}

// The comma-separated positive counts of the variable, else the fallback.
std::vector<int> ScanBenchCounts(const char* name, std::vector<int> fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  std::vector<int> counts;
  for (const char* p = text; *p;) {
    const int n = std::atoi(p);
    if (n > 0) counts.push_back(n);
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return counts.empty() ? fallback : counts;
}

bool ScanBenchPart(const char* part) {
  const char* parts = std::getenv("ORVIDA_SCAN_BENCH_PARTS");
  return !parts || !*parts || std::string(parts).find(part) != std::string::npos;
}

// The place of the i-th of the generated folders below the tree: 100 under
// each top folder t<i/100>, the top folders themselves after them.
std::string ScanBenchFolderName(int i) {
  std::string name = "t";
  name += std::to_string(i / 100);
  name += "/f";
  name += std::to_string(i);
  return name;
}

// A tree of that many folders holding one small file each, the first scan
// of it into a new database and a rescan, each beside find over the tree.
void ScanBenchOneFileFolders(CTZLLogfile& log, VXPlugInManager& manager, VXFileSystem& fs, int count) {
  testsupport::TestFolder folder;
  const std::string tree = folder.Posix("tree");
  const std::string bytes(2048, 'x');
  for (int i = 0; i < count; ++i) {
    const std::string dir = tree + "/" + ScanBenchFolderName(i);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/img.jpg", std::ios::binary) << bytes;
  }
  auto find = [&] {
    if (!bench_tools::RunQuietly({"find", tree, "-printf", "%p %s %T@\\n"})) std::fprintf(stderr, "find failed\n");
  };
  find();
  const double findFirst = bench_tools::WallSeconds(find);
  const std::vector<CString> paths{CString(folder.Win(u"tree").c_str())};
  const CString dbPath(folder.Win(u"folders.rkd5").c_str());
  double first = 0, rescan = 0, firstProcessor = 0, rescanProcessor = 0;
  DWORD result = 0;
  size_t folders = 0;
  {
    auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
    if (!ScanBenchCreate(*engine, dbPath) || !ScanBenchOpen(*engine, dbPath)) {
      std::fprintf(stderr, "cannot create and open the database\n");
      return;
    }
    double processBefore = bench_tools::ProcessSeconds();
    first = bench_tools::WallSeconds([&] { result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0); });
    firstProcessor = bench_tools::ProcessSeconds() - processBefore;
    if (result != 10001 || engine->GetNumberOfFiles() != static_cast<size_t>(count))
      std::fprintf(stderr, "first scan: result %u, %zu files\n", static_cast<unsigned>(result),
                   static_cast<size_t>(engine->GetNumberOfFiles()));
    processBefore = bench_tools::ProcessSeconds();
    rescan = bench_tools::WallSeconds([&] { result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0); });
    rescanProcessor = bench_tools::ProcessSeconds() - processBefore;
    folders = engine->Catalog().NumberOfFolders();
    if (result != 10001 || engine->GetNumberOfFiles() != static_cast<size_t>(count))
      std::fprintf(stderr, "rescan: result %u\n", static_cast<unsigned>(result));
    engine->Close(nullptr, 0);
  }
  const double findSeconds = (findFirst + bench_tools::WallSeconds(find)) / 2;
  std::printf("one-file folders: %d (%zu catalogued folders)\n", count, folders);
  std::printf("  anchor find        %8.3f s\n", findSeconds);
  std::printf("  first scan         %8.3f s   %.1f x find's time   (processor time %.3f s, every thread)\n", first,
              first / findSeconds, firstProcessor);
  std::printf("  rescan             %8.3f s   %.1f x find's time   (processor time %.3f s, every thread)\n", rescan,
              rescan / findSeconds, rescanProcessor);
}

// The folder records of the generated shape on one medium: the tree's
// root, its top folders, then the folders below them, each with the id of
// its position from 1 and, when asked, its parent's id.
std::vector<CRKFolder5> ScanBenchFolderRecords(int count, bool withParents) {
  const int tops = (count + 99) / 100;
  std::vector<CRKFolder5> records;
  auto add = [&](const std::u16string& location, UINT parent) {
    CRKFolder5 record(CRKURI(location, true), static_cast<UINT>(records.size() + 1), withParents ? parent : 0);
    record.MediaID() = u"BENCH";
    record.MediaSerial() = u"1234";
    records.push_back(record);
  };
  add(u"file://C:/bench/", 0);
  for (int t = 0; t < tops; ++t) add(u"file://C:/bench/t" + plat::FromUtf8(std::to_string(t)) + u"/", 1);
  for (int i = 0; i < count; ++i)
    add(u"file://C:/bench/" + plat::FromUtf8(ScanBenchFolderName(i)) + u"/", static_cast<UINT>(2 + i / 100));
  return records;
}

// The anchor of AddFolder: each record's row written in its own
// transaction through plain SQLite.
double ScanBenchBareFolderRows(const std::vector<CRKFolder5>& records, const std::string& path) {
  plat::sq::BareBlobTable bare;
  if (!bare.Open(path, "b4trkc2", true)) return 0;
  return bench_tools::WallSeconds([&] {
    for (const CRKFolder5& record : records) {
      CRKMemFile file(false, 4096, 4096);
      file << record;
      if (!bare.Begin() || !bare.Set(record.Oid(), file.GetBuffer(), static_cast<uint32_t>(file.GetFileSize())) ||
          !bare.Commit())
        std::fprintf(stderr, "the bare folder rows failed\n");
    }
  });
}

// The floor of AddFolder: for each add in the given order (records of the
// tree with their parents set), the rows that add stores, in one
// transaction; with parents given, the record and its parent, else the
// record, the folders added before it that lie directly inside it, each now
// with its parent, and the record again with them as its children.
double ScanBenchFolderFloor(const std::vector<CRKFolder5>& tree, bool withParents, const std::string& path) {
  plat::sq::BareBlobTable bare;
  if (!bare.Open(path, "b4trkc2", true)) return 0;
  std::vector<size_t> order(tree.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = withParents ? i : order.size() - 1 - i;
  // What each record is once added, and the children each waits for.
  std::vector<CRKFolder5> stored(tree.size());
  std::vector<std::vector<UINT>> inside(tree.size() + 1);
  for (const CRKFolder5& record : tree)
    if (record.ParentFolder() != 0) inside[record.ParentFolder()].push_back(record.Oid());
  bool ok = true;
  auto put = [&](const CRKFolder5& record) {
    CRKMemFile file(false, 4096, 4096);
    file << record;
    ok = ok && bare.Set(record.Oid(), file.GetBuffer(), static_cast<uint32_t>(file.GetFileSize()));
  };
  const double seconds = bench_tools::WallSeconds([&] {
    for (size_t i : order) {
      const CRKFolder5& given = tree[i];
      CRKFolder5& record = stored[given.Oid() - 1];
      record = given;
      if (!withParents) record.ParentFolder() = 0;
      ok = ok && bare.Begin();
      put(record);
      if (withParents) {
        if (record.ParentFolder() != 0) {
          CRKFolder5& parent = stored[record.ParentFolder() - 1];
          parent.AddChild(record.Oid());
          put(parent);
        }
      } else if (!inside[record.Oid()].empty()) {
        for (UINT child : inside[record.Oid()]) {
          stored[child - 1].ParentFolder() = record.Oid();
          put(stored[child - 1]);
          record.AddChild(child);
        }
        put(record);
      }
      ok = ok && bare.Commit();
    }
  });
  if (!ok) std::fprintf(stderr, "the floor's folder rows failed\n");
  return seconds;
}

// The same adds with their parents set as a scan makes them: many in one
// transaction, cut every 500 folders, each add in its own scope inside it.
void ScanBenchAddFoldersInSlices(CTZLLogfile& log, VXPlugInManager& manager, VXFileSystem& fs,
                                 const testsupport::TestFolder& folder, int count, double bare) {
  const std::vector<CRKFolder5> records = ScanBenchFolderRecords(count, true);
  const CString dbPath(folder.Win(u"slices.rkd5").c_str());
  auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
  if (!ScanBenchCreate(*engine, dbPath) || !ScanBenchOpen(*engine, dbPath)) return;
  CRKCatalog& catalog = engine->Catalog();
  size_t failed = 0;
  const double seconds = bench_tools::WallSeconds([&] {
    for (size_t first = 0; first < records.size(); first += 500) {
      CSQLiteTransaction slice(&engine->DB(), false, u"scan_bench", __LINE__);
      if (!slice.BeginTrans()) ++failed;
      for (size_t i = first; i < std::min(records.size(), first + 500); ++i)
        if (catalog.AddFolder(records[i]) != 10001) ++failed;
      if (!slice.Commit()) ++failed;
    }
  });
  if (failed != 0) std::fprintf(stderr, "AddFolder in slices: %zu failed\n", failed);
  std::printf("  %-18s %8.3f s   %.1f x the bare rows   (a transaction per 500 adds, as a scan makes them)\n",
              "in slices", seconds, seconds / bare);
  engine->Close(nullptr, 0);
}

void ScanBenchAddFolders(CTZLLogfile& log, VXPlugInManager& manager, VXFileSystem& fs, int count) {
  testsupport::TestFolder folder;
  std::printf("AddFolder: %d folders below %d top folders\n", count, (count + 99) / 100);
  const double bare = ScanBenchBareFolderRows(ScanBenchFolderRecords(count, true), folder.Posix("bare.db"));
  std::printf("  anchor bare rows   %8.3f s\n", bare);
  for (const bool withParents : {true, false}) {
    if (!ScanBenchPart(withParents ? "parents" : "orphans")) continue;
    const double floor = ScanBenchFolderFloor(ScanBenchFolderRecords(count, true), withParents,
                                              folder.Posix(withParents ? "floor-parents.db" : "floor-orphans.db"));
    std::vector<CRKFolder5> records = ScanBenchFolderRecords(count, withParents);
    // Without parents the deepest come first: each add connects those inside it.
    if (!withParents) std::reverse(records.begin(), records.end());
    const CString dbPath(folder.Win(withParents ? u"parents.rkd5" : u"orphans.rkd5").c_str());
    auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
    if (!ScanBenchCreate(*engine, dbPath) || !ScanBenchOpen(*engine, dbPath)) return;
    CRKCatalog& catalog = engine->Catalog();
    size_t failed = 0;
    const double seconds = bench_tools::WallSeconds([&] {
      for (const CRKFolder5& record : records)
        if (catalog.AddFolder(record) != 10001) ++failed;
    });
    std::vector<UINT> roots;
    catalog.GetRootFolders(roots);
    if (failed != 0 || roots.size() != 1)
      std::fprintf(stderr, "AddFolder: %zu failed, %zu top-level folders\n", failed, roots.size());
    std::printf("  %-18s %8.3f s   %.1f x the bare rows\n", withParents ? "with parents" : "without parents",
                seconds, seconds / bare);
    std::printf("    against its floor         %.2f x the rows it stores (%.3f s)\n", seconds / floor, floor);
    engine->Close(nullptr, 0);
  }
  if (ScanBenchPart("parents")) ScanBenchAddFoldersInSlices(log, manager, fs, folder, count, bare);
}

// The floor of a scan's stored results: every row of the tables, inserted
// into a new file of the same tables and indexes (made before the clock
// starts), one transaction a table; the seconds, or a negative number on
// a failure.
double ScanBenchBareAllRows(const std::vector<plat::sq::BareTable>& tables, const std::string& posixPath) {
  plat::sq::BareRows bare;
  if (!bare.Open(posixPath)) return -1;
  for (const plat::sq::BareTable& table : tables) {
    if (!bare.Execute(table.create)) return -1;
    for (const std::string& index : table.indexes)
      if (!bare.Execute(index)) return -1;
  }
  bool ok = true;
  const double seconds = bench_tools::WallSeconds([&] {
    for (const plat::sq::BareTable& table : tables) {
      if (table.rows.empty()) continue;
      std::string insert = "INSERT INTO \"" + table.name + "\" VALUES (";
      for (size_t i = 0; i < table.columns; ++i) insert += i == 0 ? "?" : ", ?";
      insert += ")";
      ok = ok && bare.Execute("BEGIN") && bare.Insert(insert, table.rows) && bare.Execute("COMMIT");
    }
  });
  return ok ? seconds : -1;
}

// The first scan of many-file folders, its rescans, the tree read and Open.
int ScanBenchManyFiles(CTZLLogfile& log, VXPlugInManager& manager, VXFileSystem& fs,
                       const testsupport::TestFolder& folder) {
  const int files = bench_tools::CountFromEnv("ORVIDA_SCAN_BENCH_FILES", 100000);
  const int perFolder = 100;
  const int folders = (files + perFolder - 1) / perFolder;
  const std::string tree = folder.Posix("tree");
  std::string bytes(2048, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  for (int f = 0, written = 0; f < folders; ++f) {
    const std::string dir = tree + "/d" + std::to_string(f / 100) + "/f" + std::to_string(f);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < perFolder && written < files; ++i, ++written)
      std::ofstream(dir + "/img" + std::to_string(i) + ".jpg", std::ios::binary) << bytes;
  }
  const CString treePath(folder.Win(u"tree").c_str());
  const CString dbPath(folder.Win(u"scan.rkd5").c_str());
  const std::vector<CString> paths{treePath};
  auto find = [&] {
    if (!bench_tools::RunQuietly({"find", tree, "-printf", "%p %s %T@\\n"})) std::fprintf(stderr, "find failed\n");
  };
  find();  // the tree's folders in the page cache for both
  const double findFirst = bench_tools::WallSeconds(find);

  double firstScan = 0, firstScanProcessor = 0, rescanClearing = 0, rescan = 0, treeRead = 0, open = 0, bareInserts = 0, bareAll = 0;
  size_t catalogued = 0, insertedRows = 0, allRows = 0, allTables = 0;
  {
    auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
    if (!ScanBenchCreate(*engine, dbPath) || !ScanBenchOpen(*engine, dbPath)) {
      std::fprintf(stderr, "cannot create and open the database\n");
      return 1;
    }
    DWORD result = 0;
    const double processBefore = bench_tools::ProcessSeconds();
    firstScan = bench_tools::WallSeconds([&] { result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0); });
    firstScanProcessor = bench_tools::ProcessSeconds() - processBefore;
    catalogued = engine->GetNumberOfFiles();
    if (result != 10001 || catalogued != static_cast<size_t>(files))
      std::fprintf(stderr, "first scan: result %u, %zu files\n", static_cast<unsigned>(result), catalogued);
    engine->Close(nullptr, 0);
    // The anchor's inserts: the records the scan stored, into a file of their own.
    const std::string scanned = folder.Posix("scan.rkd5");
    const ScanBenchRows fileRows = ScanBenchReadRows(scanned, "b4trkc3");
    const ScanBenchRows folderRows = ScanBenchReadRows(scanned, "b4trkc2");
    bareInserts = bench_tools::WallSeconds([&] {
      const std::string anchor = folder.Posix("anchor.db");
      if (!ScanBenchInsertRows(anchor, "b4trkc3", fileRows) || !ScanBenchInsertRows(anchor, "b4trkc2", folderRows))
        std::fprintf(stderr, "the anchor's inserts failed\n");
    });
    insertedRows = fileRows.size() + folderRows.size();
    // The second anchor's inserts: every row of every table the scan left.
    {
      std::vector<plat::sq::BareTable> tables;
      if (!plat::sq::BareReadTables(scanned, tables)) std::fprintf(stderr, "cannot read the scanned tables\n");
      for (const plat::sq::BareTable& table : tables) {
        allRows += table.rows.size();
        if (!table.rows.empty()) ++allTables;
      }
      bareAll = ScanBenchBareAllRows(tables, folder.Posix("anchor-all.db"));
      if (bareAll < 0) std::fprintf(stderr, "the inserts of every row failed\n");
    }
    if (!ScanBenchOpen(*engine, dbPath)) return 1;
    // The first rescan also clears the pending marks the first scan set
    // (no worker ran in between); the second finds everything current.
    rescanClearing =
        bench_tools::WallSeconds([&] { result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0); });
    rescan = bench_tools::WallSeconds([&] { result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0); });
    // Further rescans, when asked, to give a profiler the rescan alone; the
    // figure stays the fastest one.
    for (int again = bench_tools::CountFromEnv("ORVIDA_SCAN_BENCH_RESCANS", 1); again > 1; --again)
      rescan = std::min(rescan, bench_tools::WallSeconds([&] {
                          result = engine->ScanFolders(paths, false, nullptr, nullptr, nullptr, 0);
                        }));
    if (result != 10001 || engine->GetNumberOfFiles() != catalogued)
      std::fprintf(stderr, "rescan: result %u\n", static_cast<unsigned>(result));
    // The tree read alone, as the scan reads it.
    std::vector<CString> extensions{u"*.JPG", u"*.JPEG"};
    treeRead = bench_tools::WallSeconds([&] {
      VXFSFolder tree;
      fs.ScanFolder(treePath, VXFSFolder::LoadRecursive | VXFSFolder::SkipHidden | VXFSFolder::SkipSystem, extensions,
                    false, tree, -1, &CRKEngine5::ScanCallback, nullptr);
    });
    engine->Close(nullptr, 0);
  }
  const double findSecond = bench_tools::WallSeconds(find);
  const double findSeconds = (findFirst + findSecond) / 2;

  // The anchor of Open: the catalogue's record rows, each blob copied out.
  const std::string dbPosix = folder.Posix("scan.rkd5");
  int64_t rows = 0;
  double bare = 0;

  // Memory: an engine on an empty database first, then one on the scanned one.
  const CString emptyPath(folder.Win(u"empty.rkd5").c_str());
  size_t emptyResident = 0, fullResident = 0, queued = 0;
  {
    auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
    if (!ScanBenchCreate(*engine, emptyPath) || !ScanBenchOpen(*engine, emptyPath)) return 1;
    emptyResident = ScanBenchResidentBytes();
    engine->Close(nullptr, 0);
  }
  double queueReady = 0;
  constexpr int kOpenRounds = 3;
  for (int round = 0; round < kOpenRounds; ++round) {
    const double read = bench_tools::WallSeconds([&] { rows = benchcatalog::BareReadRecords(dbPosix); });
    bare = round == 0 ? read : std::min(bare, read);
    auto engine = ScanBenchEngine(&log, &manager, &fs, folder);
    const double opened = bench_tools::WallSeconds([&] {
      if (!ScanBenchOpen(*engine, dbPath)) std::fprintf(stderr, "cannot open the scanned database\n");
    });
    open = round == 0 ? opened : std::min(open, opened);
    // The count waits for the queue's entries, which load behind the Open:
    // the memory is that of everything loaded.
    size_t counted = 0;
    const double ready = bench_tools::WallSeconds([&] {
      for (UINT type = CRKEngineUpdateQueue::eMetaWrite; type < CRKEngineUpdateQueue::eAll; ++type)
        counted += engine->UpdateQueue().Count(static_cast<CRKEngineUpdateQueue::EType>(type));
    });
    queueReady = round == 0 ? ready : std::min(queueReady, ready);
    // The memory of the first engine, as the one engine of a process holds it.
    if (round == 0) {
      queued = counted;
      fullResident = ScanBenchResidentBytes();
    }
    engine->Close(nullptr, 0);
  }

  const double perFile =
      fullResident > emptyResident ? double(fullResident - emptyResident) / double(catalogued ? catalogued : 1) : 0;
  std::printf("scan_bench: %d files in %d folders (%zu catalogued, %lld catalogue rows)\n", files, folders, catalogued,
              static_cast<long long>(rows));
  const double firstAnchor = findSeconds + bareInserts;
  std::printf("anchor find          %8.3f s\n", findSeconds);
  std::printf("anchor bare inserts  %8.3f s   (%zu file and folder records, one transaction a table)\n", bareInserts,
              insertedRows);
  const double floorAnchor = findSeconds + bareAll;
  std::printf("anchor every row     %8.3f s   (%zu rows of %zu tables the scan left, one transaction a table)\n",
              bareAll, allRows, allTables);
  std::printf("first scan           %8.3f s   %.2f x find and the bare inserts (%.3f s)   (goal: at most 3x)\n",
              firstScan, firstScan / firstAnchor, firstAnchor);
  std::printf("  against its floor               %.2f x find and every row inserted (%.3f s)\n",
              firstScan / floorAnchor, floorAnchor);
  std::printf("  its processor time %8.3f s   (every thread of the process)\n", firstScanProcessor);
  std::printf("rescan, marks cleared%8.3f s   %.2f x find\n", rescanClearing, rescanClearing / findSeconds);
  std::printf("rescan (unchanged)   %8.3f s   %.2f x find   (goal: at most 1.25x)\n", rescan, rescan / findSeconds);
  std::printf("  of which the tree  %8.3f s   %.2f x find\n", treeRead, treeRead / findSeconds);
  std::printf("anchor bare read     %8.3f s\n", bare);
  std::printf(
      "open                 %8.3f s   %.2f x the bare read   (goal: within 2x; %zu waiting queue entries load "
      "behind it)\n",
      open, open / bare, queued);
  std::printf("  the queue ready    %8.3f s   after the Open's end (its first question waits so long)\n", queueReady);
  std::printf("resident per file    %8.0f B   %.2f KiB   (goal: at most 1 KiB)\n", perFile, perFile / 1024);
  return 0;
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  benchplugins::WriteJpegPlugInConfig(folder);
  CTZLLogfile log;
  log.Open(folder.Win(u"engine.log"), 1);
  ScanBenchPlugIns manager;
  if (!manager.Startup(&log, CString(folder.Win(u"plugins").c_str()), nullptr)) {
    std::fprintf(stderr, "the plug-in manager did not start\n");
    return 1;
  }
  VXFileSystem fs;
  if (ScanBenchPart("files") && ScanBenchManyFiles(log, manager, fs, folder) != 0) return 1;
  if (ScanBenchPart("folders"))
    for (int count : ScanBenchCounts("ORVIDA_SCAN_BENCH_FOLDERS", {10000, 50000}))
      ScanBenchOneFileFolders(log, manager, fs, count);
  if (ScanBenchPart("parents") || ScanBenchPart("orphans"))
    for (int count : ScanBenchCounts("ORVIDA_ADDFOLDER_BENCH_FOLDERS", {10000, 50000}))
      ScanBenchAddFolders(log, manager, fs, count);
  return 0;
}
