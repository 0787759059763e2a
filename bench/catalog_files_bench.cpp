// Adding 100,000 file records to 1,000 folders of a catalogue in one outer
// transaction (BM_CatalogAddFiles: each AddFile stores the file and its
// folder, as a scan does), beside the same blobs (each file record, and its
// folder's record as it stands after the file joined it) inserted with
// plain SQLite calls, one transaction per table (BM_BareAddFiles), in the
// same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/BareSqliteAnchor.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kFilesBenchFolders = 1000;
constexpr UINT kFilesBenchFiles = 100000;

testsupport::TestFolder& FilesBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

CRKFolder5 FilesBenchFolderRecord(UINT id) {
  CString location;
  location.Format(u"file://C:/Bench/Scan/F%04u/", id);
  return testsupport::CatalogFixtureFolder(id, location.GetString(), u"M1", u"100", {});
}

CRKCatFile5 FilesBenchFileRecord(UINT id) {
  CString name;
  name.Format(u"IMG_%06u.jpg", id);
  CRKCatFile5 file(name, id, 0);
  file.Properties().Size = 1000 + id;
  file.Properties().CRC = id * 2654435761u;
  file.Properties().Width = 4000;
  file.Properties().Height = 3000;
  return file;
}

// File i goes to folder 1 + i % folders.
UINT FilesBenchFolderOf(UINT file) { return 1 + (file - 1) % kFilesBenchFolders; }

template <typename Record>
std::string FilesBenchBlob(const Record& record) {
  CRKMemFile file(false, 4096, 4096);
  file << record;
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
}

void BM_CatalogAddFiles(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "add" + std::to_string(run++) + ".db";
    const std::u16string path = FilesBenchFolder().Win(std::u16string(name.begin(), name.end()));
    CRKEngine5 engine;
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) {
      state.SkipWithError("cannot create the database");
      return;
    }
    CRKCatalog& catalog = engine.Catalog();
    catalog.Create();
    for (UINT id = 1; id <= kFilesBenchFolders; ++id) catalog.AddFolder(FilesBenchFolderRecord(id));
    std::vector<CRKCatFile5> files;
    files.reserve(kFilesBenchFiles);
    for (UINT id = 1; id <= kFilesBenchFiles; ++id) files.push_back(FilesBenchFileRecord(id));
    state.ResumeTiming();
    {
      CSQLiteTransaction outer(&engine.DB(), true, u"bench", __LINE__);
      outer.BeginTrans(false, false);
      for (const CRKCatFile5& file : files)
        if (catalog.AddFile(FilesBenchFolderOf(file.Oid()), file) != 10001u) state.SkipWithError("AddFile failed");
    }
    state.PauseTiming();
    if (catalog.NumberOfFiles() != kFilesBenchFiles) state.SkipWithError("files missing");
    catalog.Close();
    engine.DB().Close();
    std::filesystem::remove(FilesBenchFolder().Posix(name));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFilesBenchFiles);
}

void BM_BareAddFiles(benchmark::State& state) {
  // The blobs the catalogue stores, made once: each file, then its folder with the file joined.
  std::vector<std::string> fileBlobs;
  std::vector<std::string> folderBlobs;
  std::vector<CRKFolder5> folders;
  for (UINT id = 1; id <= kFilesBenchFolders; ++id) folders.push_back(FilesBenchFolderRecord(id));
  for (UINT id = 1; id <= kFilesBenchFiles; ++id) {
    CRKCatFile5 file = FilesBenchFileRecord(id);
    CRKFolder5& folder = folders[FilesBenchFolderOf(id) - 1];
    file.Properties().FolderId = folder.Oid();
    fileBlobs.push_back(FilesBenchBlob(file));
    folder.AddFile(id);
    folderBlobs.push_back(FilesBenchBlob(folder));
  }
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Two tables of one file would need one connection: each table has a
    // file of its own, so both transactions stay open side by side.
    const std::string filesPath = FilesBenchFolder().Posix("bare-files" + std::to_string(run) + ".db");
    const std::string foldersPath = FilesBenchFolder().Posix("bare-folders" + std::to_string(run++) + ".db");
    {
      plat::sq::BareBlobTable filesTable;
      plat::sq::BareBlobTable foldersTable;
      if (!filesTable.Open(filesPath, "b4trkc3", true) || !foldersTable.Open(foldersPath, "b4trkc2", true)) {
        state.SkipWithError("cannot open the tables");
        return;
      }
      state.ResumeTiming();
      if (!filesTable.Begin() || !foldersTable.Begin()) state.SkipWithError("cannot begin");
      for (UINT i = 0; i < kFilesBenchFiles; ++i) {
        const std::string& file = fileBlobs[i];
        const std::string& folder = folderBlobs[i];
        filesTable.Set(i + 1, file.data(), static_cast<uint32_t>(file.size()));
        foldersTable.Set(FilesBenchFolderOf(i + 1), folder.data(), static_cast<uint32_t>(folder.size()));
      }
      if (!filesTable.Commit() || !foldersTable.Commit()) state.SkipWithError("cannot commit");
      state.PauseTiming();
    }
    std::filesystem::remove(filesPath);
    std::filesystem::remove(foldersPath);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(fileBlobs.size());
  state.SetItemsProcessed(state.iterations() * kFilesBenchFiles);
}

}  // namespace

BENCHMARK(BM_CatalogAddFiles)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareAddFiles)->Unit(benchmark::kMillisecond)->Iterations(2);
