#pragma once
// The folder tree control's tests over a real engine catalogue: drive C:
// with the folders below the test's own folder (those that exist on disk
// are online), drive D: with two media, 300 folders in all, files with
// sizes for the counts; the application's folder model loaded from it and
// a tree control shown in a host window.
//
// Below <test>\photos\ (serial empty: any medium): 1 photos with 2 "2019
// Holidays" (12 files) and its child 4 Beach (30 files), 3 "Photos 2019"
// (5 files), 5 Empty, 6 Misc (2 files) with its empty child 7 Sub, and 9
// Bulk with the empty folders 100 to 389. On D:, 10 Trip (3 files) on
// medium 111 and 11 Archive on medium 222. On disk: photos, 2019 Holidays
// and Beach.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/RKFolderTreeCtrl.h"

namespace foldertreetest {

constexpr UINT kPhotos = 1, kHolidays = 2, kPhotos2019 = 3, kBeach = 4, kEmpty = 5, kMisc = 6, kSub = 7, kBulk = 9;
constexpr UINT kTrip = 10, kArchive = 11, kBulkFirst = 100, kBulkCount = 290;

inline std::u16string Location(const testsupport::TestFolder& folder, const std::u16string& relative) {
  std::u16string path = folder.Win(u"photos\\" + relative);
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  if (path.empty() || path.back() != u'/') path += u'/';
  return u"file://" + path;
}

inline bool WriteFixture(testsupport::CatalogTables& tables, const testsupport::TestFolder& folder) {
  UINT nextFile = 1;
  const auto withFiles = [&](CRKFolder5 record, UINT count) {
    std::vector<UINT> files;
    for (UINT i = 0; i < count; ++i) {
      const UINT id = nextFile++;
      CRKCatFile5 file(u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", id, record.Oid());
      file.Properties().Size = 1000 * id;
      if (tables.Put(file) != 0) return CRKFolder5();
      files.push_back(id);
    }
    record.SetFiles(std::move(files));
    return record;
  };
  std::vector<UINT> bulk;
  for (UINT i = 0; i < kBulkCount; ++i) bulk.push_back(kBulkFirst + i);
  std::vector<CRKFolder5> folders{
      treemodelstest::Folder(kPhotos, Location(folder, u"").c_str(), 0, u"", u"SYSTEM",
                             {kHolidays, kPhotos2019, kEmpty, kMisc, kBulk}),
      withFiles(treemodelstest::Folder(kHolidays, Location(folder, u"2019 Holidays").c_str(), kPhotos, u"", u"SYSTEM",
                                       {kBeach}), 12),
      withFiles(treemodelstest::Folder(kBeach, Location(folder, u"2019 Holidays\\Beach").c_str(), kHolidays, u"",
                                       u"SYSTEM"), 30),
      withFiles(treemodelstest::Folder(kPhotos2019, Location(folder, u"Photos 2019").c_str(), kPhotos, u"", u"SYSTEM"), 5),
      treemodelstest::Folder(kEmpty, Location(folder, u"Empty").c_str(), kPhotos, u"", u"SYSTEM"),
      withFiles(treemodelstest::Folder(kMisc, Location(folder, u"Misc").c_str(), kPhotos, u"", u"SYSTEM", {kSub}), 2),
      treemodelstest::Folder(kSub, Location(folder, u"Misc\\Sub").c_str(), kMisc, u"", u"SYSTEM"),
      treemodelstest::Folder(kBulk, Location(folder, u"Bulk").c_str(), kPhotos, u"", u"SYSTEM", bulk),
      withFiles(treemodelstest::Folder(kTrip, u"file://D:/Trip/", 0, u"111", u"DISC1"), 3),
      treemodelstest::Folder(kArchive, u"file://D:/Archive/", 0, u"222", u"DISC2"),
  };
  for (UINT id : bulk)
    folders.push_back(treemodelstest::Folder(
        id, Location(folder, u"Bulk\\F" + plat::FromUtf8(std::to_string(id))).c_str(), kBulk, u"", u"SYSTEM"));
  for (const CRKFolder5& record : folders)
    if (record.Oid() == 0 || tables.Put(record) != 0) return false;
  return tables.PutHeader(kBulkFirst + kBulkCount, nextFile - 1, 3) == 0;
}

// The catalogue opened and lent to the application, its folder model loaded.
struct Database {
  Database(COrvidaApp& app, const testsupport::TestFolder& folder) : app(app) {
    std::filesystem::create_directories(folder.Posix("photos/2019 Holidays/Beach"));
    engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"folders", [&](CRKSQLite& db) {
      testsupport::CatalogTables tables(db);
      return WriteFixture(tables, folder);
    });
    if (!engine) return;
    app.LendEngineForTesting(engine.get());
    ready = app.CreateTreeModelsForTesting() && app.GetFolderTree();
    if (ready) app.GetFolderTree()->InnerLoadFromDB();
  }
  ~Database() {
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  CDBFolderTree& Model() { return *app.GetFolderTree(); }
  // The item of the folder (null when the tree shows none).
  HTREEITEM Item(const CRKFolderTreeCtrl& tree, UINT folderId) {
    CDBFolderTree::NodePtr node = Model().SearchFolder(folderId);
    return node ? tree.ItemOfNode(node->Id) : nullptr;
  }
  HTREEITEM Drive(const CRKFolderTreeCtrl& tree, const CString& name) {
    CDBFolderTree::NodePtr node = Model().FindDrive(name);
    return node ? tree.ItemOfNode(node->Id) : nullptr;
  }

  COrvidaApp& app;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

// The tree as a shown child of the parent.
inline bool CreateTree(CRKFolderTreeCtrl& tree, CWnd& parent, UINT id = 1000) {
  return tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, CRect(0, 0, 400, 500),
                     &parent, id) != FALSE;
}

}  // namespace foldertreetest
