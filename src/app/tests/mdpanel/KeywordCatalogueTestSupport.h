#pragma once
// A catalogue of 2,000 JPEG files in 20 folders of 100 whose keywords the
// real tool wrote, for the tests of the keyword lists. Writing the files is
// the expensive part, so they are made once per run of the test program and
// shared with its fresh processes (SharedRunFiles.h); each test then opens a
// catalogue and store of its own over them. Tests only read the shared files.
//
// File j (0-99) of folder f (1-20) is catalogue file (f - 1) * 100 + j + 1
// and carries "Place f", "Theme j%5", "Item f-j" and, when j is odd,
// "Common".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/SharedRunFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace kwcatalogue {

constexpr UINT kFolders = 20, kFilesPerFolder = 100, kFiles = kFolders * kFilesPerFolder;

inline UINT FileId(UINT folder, UINT index) { return (folder - 1) * kFilesPerFolder + index + 1; }

inline std::vector<std::string> Keywords(UINT folder, UINT index) {
  std::vector<std::string> out = {"Place " + std::to_string(folder), "Theme " + std::to_string(index % 5),
                                  "Item " + std::to_string(folder) + "-" + std::to_string(index)};
  if (index % 2) out.emplace_back("Common");
  return out;
}

inline std::string FolderName(UINT folder) { return "d" + std::to_string(100 + folder).substr(1); }

// Writes the files into the folder: one blank JPEG copied, then every
// file's keywords in one run of the tool. True when all are there.
inline bool MakeKeywordCatalogueFiles(const std::filesystem::path& root) {
  const testsupport::FixtureTimer timer(testsupport::fixturekind::kCatalogue);
  std::error_code error;
  const std::string blank = (root / "blank.jpg").string();
  wbtest::WriteBackDatabase::MakeJpegAt(blank);
  std::ofstream arguments(root / "keywords.args");
  for (UINT folder = 1; folder <= kFolders; ++folder) {
    std::filesystem::create_directories(root / FolderName(folder), error);
    for (UINT index = 0; index < kFilesPerFolder; ++index) {
      const std::filesystem::path file = root / FolderName(folder) / ("f" + std::to_string(index) + ".jpg");
      std::filesystem::copy_file(blank, file, std::filesystem::copy_options::overwrite_existing, error);
      for (const std::string& keyword : Keywords(folder, index)) arguments << "-XMP-dc:Subject=" << keyword << "\n";
      arguments << file.string() << "\n-execute\n";
    }
  }
  arguments.close();
  testsupport::ToolOutput({"exiftool", "-q", "-q", "-overwrite_original", "-@", (root / "keywords.args").string()});
  const std::string last = (root / FolderName(kFolders) / ("f" + std::to_string(kFilesPerFolder - 1) + ".jpg")).string();
  return wbtest::WriteBackDatabase::Read(last, "XMP-dc:Subject").find("Common") != std::string::npos;
}

// The shared files' folder (SharedRunFiles.h); empty when they cannot be
// made.
inline std::filesystem::path SharedKeywordCatalogue() {
  return testsupport::SharedRunFiles("keyword-catalogue", MakeKeywordCatalogueFiles);
}

// The 20 folders of the shared files as catalogue folders.
inline std::vector<wbtest::WriteBackDatabase::SFolder> KeywordCatalogueFolders(const std::filesystem::path& root) {
  std::vector<wbtest::WriteBackDatabase::SFolder> folders;
  for (UINT folder = 1; folder <= kFolders; ++folder) {
    wbtest::WriteBackDatabase::SFolder entry;
    entry.posix = (root / FolderName(folder)).string();
    entry.win = plat::ToWindowsPath(entry.posix).value_or(u"");
    for (UINT index = 0; index < kFilesPerFolder; ++index)
      entry.names.push_back(plat::FromUtf8("f" + std::to_string(index) + ".jpg"));
    folders.push_back(std::move(entry));
  }
  return folders;
}

// The files' keywords into the store, as an import of them writes them.
inline bool PutKeywordCatalogueValues(CRKSQLite& db) {
  if (db.Execute(u"BEGIN") != 0) return false;
  CRKSQLite::CStatement statement(&db);
  bool ok = statement.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
                              u"VALUES (?1,?2,?3,NULL,NULL,0)") == 0;
  for (UINT folder = 1; ok && folder <= kFolders; ++folder)
    for (UINT index = 0; ok && index < kFilesPerFolder; ++index)
      for (const std::string& keyword : Keywords(folder, index)) {
        statement.BindInt(1, static_cast<int>(FileId(folder, index)));
        statement.BindInt(2, containertest::kSubject);
        statement.BindString(3, plat::FromUtf8(keyword).c_str());
        ok = statement.Execute() == 0;
      }
  statement.Finalize();
  return db.Execute(ok ? u"COMMIT" : u"ROLLBACK") == 0 && ok;
}

}  // namespace kwcatalogue
