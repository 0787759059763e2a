// The category import of a category schema file of 20,000 categories (200
// top-level ones with 99 sub-categories each) and 200,000 file assignments
// (10 files a category, of 10,000 catalogued files mapped by folder and
// name) into a database without categories of its own, through the import
// module's run without a window. Anchor, in the same run: the same number
// of category rows (the stored bytes of a category record) and assignment
// rows written with one prepared statement per row in one SQLite
// transaction into a fresh file. Goal: the import within 4 times the
// anchor. A whole-process program: each round imports into a new copy of
// the catalogue, settled before the clock starts; it prints the best of its
// rounds of each and the ratio.
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr int kImportBenchRounds = 3;
constexpr UINT kImportBenchFiles = 10000;
constexpr UINT kImportBenchTop = 200;
constexpr UINT kImportBenchPerTop = 100;  // the top-level one and its 99 sub-categories
constexpr UINT kImportBenchFilesPerCategory = 10;
constexpr UINT kImportBenchCategories = kImportBenchTop * kImportBenchPerTop;

// The schema file: the fixture's folder as its catalogue holds it, its files by name, the categories.
std::string ImportBenchSchema(CRKEngine5& engine, std::vector<UINT>& fileIds) {
  fileIds.clear();
  std::vector<UINT> folders;
  UINT folderId = 0;
  for (UINT id = 1; id <= kImportBenchFiles * 2 && fileIds.size() < kImportBenchFiles; ++id)
    if (const UINT folder = engine.GetFileFolder(id)) {
      fileIds.push_back(id);
      folderId = folder;
    }
  CRKFolder5 folder;
  engine.GetFolder(folderId, &folder);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<category_schema><categories>\n";
  UINT oid = 1;
  size_t next = 0;
  for (UINT top = 0; top < kImportBenchTop; ++top) {
    const UINT parentOid = oid;
    for (UINT k = 0; k < kImportBenchPerTop; ++k, ++oid) {
      text += "<cat oid='" + std::to_string(oid) + "'><parent>" + std::to_string(k ? parentOid : 0) + "</parent><name>C" +
              std::to_string(oid) + "</name><desc>category " + std::to_string(oid) + "</desc><files>";
      for (UINT f = 0; f < kImportBenchFilesPerCategory; ++f) {
        text += (f ? ";" : "") + std::to_string(fileIds[next % fileIds.size()]);
        ++next;
      }
      text += "</files></cat>\n";
    }
  }
  text += "</categories>\n<folders><folder oid='" + std::to_string(folderId) + "' mediaid='" +
          plat::ToUtf8(folder.MediaID().view()) + "' mediaserial='" + std::to_string(folder.MediaSerialDW()) + "'>" +
          plat::ToUtf8(std::u16string(folder.URI().WindowsPath())) + "</folder></folders>\n<files>\n";
  for (const UINT id : fileIds) {
    CRKCatFile5 file;
    engine.GetFile(id, &file);
    text += "<file oid='" + std::to_string(id) + "' folder='" + std::to_string(folderId) + "' csum='0x1'>" +
            plat::ToUtf8(file.Properties().Name.view()) + "</file>\n";
  }
  return text + "</files></category_schema>\n";
}

}  // namespace

int main() {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  std::unique_ptr<CRKEngine5> engine =
      apptest::OpenFixtureCatalogue(&log, &files, folder, u"base", kImportBenchFiles, 1, {}, 0);
  if (!engine) {
    std::fprintf(stderr, "the catalogue does not open\n");
    return 1;
  }
  std::vector<UINT> fileIds;
  {
    std::ofstream out(folder.Posix("cats.rkcsx"), std::ios::binary);
    out << ImportBenchSchema(*engine, fileIds);
  }
  // The bytes of one stored category record, for the anchor's rows.
  CRKGroup5 sample;
  sample.Name() = u"C12345";
  sample.Description() = u"category 12345";
  for (UINT f = 0; f < kImportBenchFilesPerCategory; ++f) sample.Files().Set(fileIds[f]);
  CRKMemFile record(false, 4096, 4096);
  record << sample;
  std::vector<unsigned char> recordBytes(static_cast<size_t>(record.GetFileSize()));
  record.Rewind();
  record.Read(recordBytes.data(), static_cast<UINT>(recordBytes.size()));
  engine->Close(nullptr, 0);
  engine.reset();

  double bestImport = 1e300, bestAnchor = 1e300;
  UINT created = 0, mapped = 0;
  bool imported = true;
  for (int round = 0; round < kImportBenchRounds; ++round) {
    const std::string copy = "round" + std::to_string(round);
    std::filesystem::copy_file(folder.Posix("base.rkd5"), folder.Posix(copy + ".rkd5"));
    auto target = std::make_unique<CRKEngine5>(&log, nullptr, &files);
    target->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    target->Metabase().SetCreateLoadsToolListForTesting(false);
    if (target->Open(CString(folder.Win(plat::FromUtf8(copy) + u".rkd5").c_str()), nullptr, 0, false, true, false) !=
        10001u) {
      std::fprintf(stderr, "the copy does not open\n");
      return 1;
    }
    app.LendEngineForTesting(target.get());
    // The copy settles first, as it would before anyone imports: its tag
    // store's load ends and the keywords category, pending since the
    // fixture was made, is computed. The import's own refresh then covers
    // what the import marked.
    target->Metabase().IsReady(true);
    if (VXDataGrouperManager* definitions = target->DataGrouperManager()) {
      std::vector<UINT> pending;
      definitions->GetGroups(pending, true, false);
      for (const UINT id : pending) definitions->RefreshGroup(id, nullptr, 0, nullptr);
    }
    {
      CRKIEManager manager;
      CRKIEGroupsImport module;
      module.GetInfo();
      std::unique_ptr<CRKImportExport::SPreset> made(module.CreatePreset());
      auto& preset = static_cast<CRKIEGroupsImport::SMyPreset&>(*made);
      preset.File = CString(folder.Win(u"cats.rkcsx").c_str());
      preset.Options = CRKIEGroupsImport::SMyPreset::ImportFiles;
      bestImport = std::min(bestImport, bench_tools::TimeMs([&] {
        imported = module.Run(&manager, nullptr, nullptr, &preset, nullptr, u"") && imported;
      }));
      created = module.CreatedCount();
      mapped = module.MappedCount();
    }
    app.LendEngineForTesting(nullptr);
    target->Close(nullptr, 0);

    plat::sq::BareBlobTable anchor;
    if (!anchor.Open(folder.Posix("anchor" + std::to_string(round) + ".db"), "b4trkc4", true)) return 1;
    const unsigned char assignment[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    bestAnchor = std::min(bestAnchor, bench_tools::TimeMs([&] {
      anchor.Begin();
      uint32_t oid = 1;
      for (UINT c = 0; c < kImportBenchCategories; ++c)
        anchor.Set(oid++, recordBytes.data(), static_cast<uint32_t>(recordBytes.size()));
      for (UINT a = 0; a < kImportBenchCategories * kImportBenchFilesPerCategory; ++a) anchor.Set(oid++, assignment, 8);
      anchor.Commit();
    }));
    anchor.Close();
  }

  printf("Category import of %u categories with %u assignments\n", kImportBenchCategories,
         kImportBenchCategories * kImportBenchFilesPerCategory);
  printf("  the import module's run: %.1f ms (%u created, %u files mapped)\n", bestImport, created, mapped);
  printf("  anchor, one prepared statement per row in one transaction: %.1f ms (%u rows)\n", bestAnchor,
         kImportBenchCategories * (1 + kImportBenchFilesPerCategory));
  printf("  ratio import / anchor: %.2f (goal at most 4)\n", bestImport / bestAnchor);
  const bool whole = imported && created == kImportBenchCategories && mapped == fileIds.size();
  if (!whole) std::fprintf(stderr, "the import did not bring every category and file\n");
  return whole ? 0 : 1;
}
