#pragma once
// The categories, collections and folders filter forms in the filter panel
// of a real file window container, over a real catalogue written by the
// test, its category and folder models loaded as the main frame loads them:
//
// Folders, on two volumes: C: (the test's folder "c", any medium) with
// 1 Pictures (files 1-4) > 2 Trips (5-8) > 3 Alps (9-10); D: (the test's
// folder "d" through the drive table, medium 777 "ARCHIVE", the drive's only
// medium) with 4 Archive (11-14) > 5 Old (15-16) and 6 Scans (17-20).
// Categories: 4 Animals (files 1, 2) with 5 Birds (3, 4, 5) and 6 Cats (5,
// 6); 7 Places (11, 12). Collections: bookmarks on 1-3, red dots on 3 and
// 4, flags on 5. The file window shows files 1 to 20.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/query/RKQueryCollections.h"
#include "src/app/filterpanel/FPFVCats.h"
#include "src/app/filterpanel/FPFVCols.h"
#include "src/app/filterpanel/FPFVolders.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/DriveTable.h"

namespace treeformstest {

constexpr UINT kPictures = 1, kTrips = 2, kAlps = 3, kArchive = 4, kOld = 5, kScans = 6;
constexpr UINT kAnimals = 4, kBirds = 5, kCats = 6, kPlaces = 7;
constexpr int kBookmarks = CRKCollectionManager::eTypeBookmarks, kRed = CRKCollectionManager::eTypeDotRed,
              kFlagged = CRKCollectionManager::eTypeFlagOn;
constexpr DWORD kArchiveSerial = 777;
constexpr UINT kFiles = 20;

// The folder's location as the catalogue keeps it: a file URI with a closing slash.
inline std::u16string TreeFormsLocation(const std::u16string& windowsPath) {
  std::u16string path = windowsPath;
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  if (path.empty() || path.back() != u'/') path += u'/';
  return u"file://" + path;
}

inline bool TreeFormsWrite(testsupport::CatalogTables& tables, const testsupport::TestFolder& folder) {
  const std::u16string c = folder.Win(u"c");
  struct Place {
    UINT id, parent, first, last;
    std::u16string location;
    const char16_t* serial;
    const char16_t* label;
    std::vector<UINT> children;
  } places[] = {
      {kPictures, 0, 1, 4, c + u"\\Pictures", u"", u"SYSTEM", {kTrips}},
      {kTrips, kPictures, 5, 8, c + u"\\Pictures\\Trips", u"", u"SYSTEM", {kAlps}},
      {kAlps, kTrips, 9, 10, c + u"\\Pictures\\Trips\\Alps", u"", u"SYSTEM", {}},
      {kArchive, 0, 11, 14, u"D:\\Archive", u"777", u"ARCHIVE", {kOld}},
      {kOld, kArchive, 15, 16, u"D:\\Archive\\Old", u"777", u"ARCHIVE", {}},
      {kScans, 0, 17, 20, u"D:\\Scans", u"777", u"ARCHIVE", {}},
  };
  for (const Place& p : places) {
    CRKFolder5 record = treemodelstest::Folder(p.id, TreeFormsLocation(p.location).c_str(), p.parent, p.serial, p.label,
                                               p.children);
    std::vector<UINT> files;
    for (UINT id = p.first; id <= p.last; ++id) {
      CRKCatFile5 file(u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", id, p.id);
      file.Properties().Size = 1000 * id;
      if (tables.Put(file) != 0) return false;
      files.push_back(id);
    }
    record.SetFiles(std::move(files));
    if (tables.Put(record) != 0) return false;
  }
  testsupport::PutSpecialGroups(tables);
  const auto group = [&](UINT id, const char16_t* name, UINT parent, std::vector<UINT> files,
                         std::vector<UINT> children = {}) {
    CRKGroup5 record = testsupport::CatalogFixtureGroup(id, name, 0, 0, parent);
    for (UINT file : files) record.Files().Set(file, 1024);
    record.Children() = std::move(children);
    return tables.Put(record) == 0;
  };
  return group(kAnimals, u"Animals", 0, {1, 2}, {kBirds, kCats}) && group(kBirds, u"Birds", kAnimals, {3, 4, 5}) &&
         group(kCats, u"Cats", kAnimals, {5, 6}) && group(kPlaces, u"Places", 0, {11, 12}) &&
         tables.PutHeader(kScans, kFiles, kPlaces) == 0;
}

inline std::vector<UINT> AllFiles() { return filtertest::Range(1, kFiles); }

inline std::vector<UINT> Without(std::vector<UINT> dropped) {
  std::vector<UINT> kept;
  for (UINT id : AllFiles())
    if (std::find(dropped.begin(), dropped.end(), id) == dropped.end()) kept.push_back(id);
  return kept;
}

inline std::vector<UINT> Join(std::vector<UINT> a, const std::vector<UINT>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

class TreeFormsTest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    std::filesystem::create_directories(folder_.Posix("c/Pictures/Trips/Alps"));
    std::filesystem::create_directories(folder_.Posix("d/Archive/Old"));
    std::filesystem::create_directories(folder_.Posix("d/Scans"));
    drives_ = std::make_unique<testsupport::ScopedDriveTable>(DriveTable());
    ASSERT_TRUE(drives_->ok());
    engine_ = treemodelstest::OpenWrittenCatalogue(app_.GetLog(), &files_, folder_, u"forms", [&](CRKSQLite& db) {
      testsupport::CatalogTables tables(db);
      return TreeFormsWrite(tables, folder_);
    });
    ASSERT_TRUE(engine_);
    CRKCollectionManager& collections = engine_->CollectionManager();
    ASSERT_TRUE(collections.SetBookmark({1, 2, 3}, true, false));
    ASSERT_TRUE(collections.SetDot({3, 4}, CRKCollectionManager::eTypeDotRed, false));
    ASSERT_TRUE(collections.SetFlag({5}, CRKCollectionManager::eTypeFlagOn, false));
    collections.InvalidateCollections(false);
    UseEngine(engine_.get());
    ASSERT_TRUE(app_.CreateTreeModelsForTesting());
    ASSERT_TRUE(app_.GetGroupTree() && app_.GetFolderTree());
    app_.GetGroupTree()->LoadFromDB();
    app_.GetFolderTree()->InnerLoadFromDB();
  }
  void TearDown() override {
    FilterTest::TearDown();
    if (engine_) engine_->Close(nullptr, 0);
    engine_.reset();
    drives_.reset();
  }

  std::u16string DriveTable() const { return u"D:=" + plat::FromUtf8(folder_.Posix("d")); }

  // The container with the file window showing every file and the three
  // panels shown (they are hidden at first).
  filtertest::Rig& ShowAll() {
    filtertest::Rig& rig = MakeRig();
    Load(rig, AllFiles());
    EXPECT_EQ(rig.Shown(), AllFiles());
    for (int panelId : {CFCPCats::kPanelId, CFCPCols::kPanelId, CFCPFolders::kPanelId}) rig.Panel()->ShowPanel(panelId, true);
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return PanelOf<CFCPCats>(rig) && PanelOf<CFCPCols>(rig) && PanelOf<CFCPFolders>(rig); }));
    return rig;
  }

  template <typename Panel>
  static Panel* PanelOf(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* found = dynamic_cast<Panel*>(panel)) return found;
    return nullptr;
  }

  template <typename Filter>
  static Filter* FilterOf(filtertest::Rig& rig, CRKQueryBase::EQueryID id) {
    return dynamic_cast<Filter*>(rig.Panel()->GetActiveQuery()->GetQuery(id));
  }

  // The change reported as a user's is followed by a run; the file window
  // then shows its result.
  static bool RunsAfterChange(filtertest::Rig& rig, CFilterContainerPanel* panel) {
    panel->SetModified(true);
    if (!testsupport::PumpUntil([&] {
          return std::count(rig.container->codes.begin(), rig.container->codes.end(),
                            CFilterContainerWnd::eCodeRunEnded) > 0;
        }))
      return false;
    return RunSettles(rig);
  }

  // The category's item, its parent opened first when it has one (the tree
  // loads a branch when it is first opened).
  static HTREEITEM CategoryItem(CRKGroupTreeCtrl& tree, UINT id, UINT parent = 0) {
    if (parent && tree.FindItemById(parent)) tree.Expand(tree.FindItemById(parent), TVE_EXPAND);
    if (!testsupport::PumpUntil([&] { return tree.FindItemById(id) != nullptr; })) return nullptr;
    return tree.FindItemById(id);
  }

  // The folder's item (null when the tree shows none).
  HTREEITEM FolderItem(CRKFolderTreeCtrl& tree, UINT folderId) {
    CDBFolderTree::NodePtr node = app_.GetFolderTree()->SearchFolder(folderId);
    return node ? tree.ItemOfNode(node->Id) : nullptr;
  }
  HTREEITEM DriveItem(CRKFolderTreeCtrl& tree, const CString& name) {
    CDBFolderTree::NodePtr node = app_.GetFolderTree()->FindDrive(name);
    return node ? tree.ItemOfNode(node->Id) : nullptr;
  }

  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<testsupport::ScopedDriveTable> drives_;
};

}  // namespace treeformstest
