// The folder model over real engine catalogues: the shape of a full load
// (drives in upper case, shares as stored, a medium level only on the drive
// with two media, drive-relative paths, the fixed-location flag), colours of
// a folder's own and taken from its parent, and a colour change after the
// load; the lookups as one table of hits and misses, ids restarting with each load; a
// damaged folder record and a read that throws leave out only that folder,
// a load that throws leaves the model empty with event 21; the engine's
// folder events driven through the real engine as one table of the events
// the model raises, in order, with the node each carries; a folder renamed
// on disk reaches the model through the real folder monitor.
#include "src/app/panes/DBFolderTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "base/VXFileSystemMonitor.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"

namespace {

using FolderNode = CDBFolderTree::SNode;
using FolderNodePtr = CDBFolderTree::NodePtr;

constexpr UINT kFolderTreeBulkFirst = 100, kFolderTreeBulkCount = 1990;
// A folder record's colour coding: its own mode, the one that takes the
// parent's, and the switch of its background colour (a bit of its flags).
constexpr DWORD kFolderTreeOwnColors = 1, kFolderTreeParentColors = 2, kFolderTreeBackSwitch = 0x8;
constexpr COLORREF kFolderTreeBack = COLORREF(0x203040);

CRKFolder5 FolderTreeColored(CRKFolder5 folder, DWORD mode, COLORREF back) {
  folder.ColorCodeSettings() = mode;
  folder.Flags() |= kFolderTreeBackSwitch;
  folder.BackColor() = back;
  return folder;
}

// c:\Photos with 2020\Summer (2020 with a background colour of its own, which
// Summer takes), 2021 (whose child 50 is damaged) and Bulk with
// its many sub-folders on one medium; D:\ with Trip on medium 111 and
// D:\Archive on medium 222; the share \\Nas\Photos with Family.
bool WriteFolderTreeFixture(testsupport::CatalogTables& tables, bool bulk) {
  std::vector<UINT> bulkIds;
  for (UINT i = 0; bulk && i < kFolderTreeBulkCount; ++i) bulkIds.push_back(kFolderTreeBulkFirst + i);
  std::vector<UINT> photos{2, 3};
  if (bulk) photos.push_back(9);
  const std::vector<CRKFolder5> folders{
      treemodelstest::Folder(1, u"file://c:/Photos/", 0, u"1234", u"SYSTEM", photos),
      FolderTreeColored(treemodelstest::Folder(2, u"file://c:/Photos/2020/", 1, u"1234", u"SYSTEM", {4}),
                        kFolderTreeOwnColors, kFolderTreeBack),
      treemodelstest::Folder(3, u"file://c:/Photos/2021/", 1, u"1234", u"SYSTEM", {50}),
      FolderTreeColored(treemodelstest::Folder(4, u"file://c:/Photos/2020/Summer/", 2, u"1234", u"SYSTEM"),
                        kFolderTreeParentColors, COLORREF(0x999999)),
      treemodelstest::Folder(5, u"file://D:/", 0, u"111", u"DISC1", {6}),
      treemodelstest::Folder(6, u"file://D:/Trip/", 5, u"111", u"DISC1"),
      treemodelstest::Folder(7, u"file://D:/Archive/", 0, u"222", u"DISC2"),
      treemodelstest::Folder(8, u"file:////Nas/Photos/Family/", 0, u"333", u"NAS"),
  };
  for (const CRKFolder5& folder : folders)
    if (tables.Put(folder) != 0) return false;
  if (bulk) {
    if (tables.Put(treemodelstest::Folder(9, u"file://c:/Photos/Bulk/", 1, u"1234", u"SYSTEM", bulkIds)) != 0) return false;
    for (UINT id : bulkIds) {
      const std::u16string location = u"file://c:/Photos/Bulk/F" + plat::FromUtf8(std::to_string(id)) + u"/";
      if (tables.Put(treemodelstest::Folder(id, location.c_str(), 9, u"1234", u"SYSTEM")) != 0) return false;
    }
  }
  if (tables.PutDamaged(tables.folders, 50) != 0) return false;
  // A folder added later takes the id after the highest: 51 without the bulk.
  return tables.PutHeader(bulk ? kFolderTreeBulkFirst + kFolderTreeBulkCount : 50, 0, 3) == 0;
}

// A catalogue of the fixture opened in the test's folder, its log beside it.
struct FolderTreeDatabase {
  explicit FolderTreeDatabase(bool bulk) {
    log.Open(folder.Win(u"engine.log"), 10);
    engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"folders",
                                                  [&](CRKSQLite& c) {
                                                    testsupport::CatalogTables tables(c);
                                                    return WriteFolderTreeFixture(tables, bulk);
                                                  });
  }
  ~FolderTreeDatabase() {
    if (engine) engine->Close(nullptr, 0);
    engine.reset();
    log.Close();
  }
  std::string LogText() {
    log.Flush();
    return testsupport::LogFileAsUtf8(folder.Posix("engine.log"));
  }

  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
};

std::string FolderTreeKeys(const std::vector<FolderNodePtr>& nodes) {
  std::string keys;
  for (const FolderNodePtr& node : nodes) keys += treemodelstest::Utf8(node->GetKey()) + " ";
  return keys;
}

size_t FolderNodesBelow(const FolderNodePtr& node) {
  size_t count = 0;
  for (const FolderNodePtr& child : node->Children) count += (child->Type == FolderNode::eFolder) + FolderNodesBelow(child);
  return count;
}

}  // namespace

TEST(DBFolderTree, AFullLoadHasTheDrivesMediaAndFoldersOfTheDatabase) {
  FolderTreeDatabase db(true);
  ASSERT_TRUE(db.engine);
  CDBFolderTree tree(db.engine.get(), [](const SAppEvent&) {});
  tree.InnerLoadFromDB();
  const FolderNodePtr root = tree.GetRoot();
  EXPECT_EQ(root->Type, FolderNode::eDatabase);
  EXPECT_EQ(treemodelstest::Utf8(root->Name), treemodelstest::Utf8(db.engine->DB().GetFileName()));
  ASSERT_EQ(FolderTreeKeys(root->Children), "drvC: drvD: drv\\\\Nas\\Photos\\ ");
  const FolderNodePtr c = root->Children[0], d = root->Children[1], share = root->Children[2];
  // One medium on C: and on the share: no medium level there.
  EXPECT_EQ(FolderTreeKeys(c->Children), "fld1 ");
  EXPECT_EQ(FolderTreeKeys(share->Children), "fld8 ");
  ASSERT_EQ(FolderTreeKeys(d->Children), "med111 med222 ");
  EXPECT_EQ(treemodelstest::Utf8(d->Children[0]->Name), "0-6F");
  EXPECT_EQ(FolderTreeKeys(d->Children[0]->Children), "fld5 ");
  EXPECT_EQ(FolderTreeKeys(d->Children[1]->Children), "fld7 ");
  EXPECT_EQ(treemodelstest::Utf8(c->Path), "C:");
  EXPECT_EQ(c->MediumSerial, 1234u);

  struct Case {
    UINT folder;
    const char* name;
    const char* path;
    bool fixed;
    const char* volume;
  } cases[] = {
      {1, "Photos", "Photos", false, "drvC:"},
      {4, "Summer", "Photos\\2020\\Summer", false, "drvC:"},
      {5, "D:\\", "", true, "med111"},
      {6, "Trip", "Trip", false, "med111"},
      {8, "Family", "\\\\Nas\\Photos\\Family", false, "drv\\\\Nas\\Photos\\"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.folder);
    const FolderNodePtr node = tree.SearchFolder(k.folder);
    ASSERT_TRUE(node);
    EXPECT_EQ(treemodelstest::Utf8(node->Name), k.name);
    EXPECT_EQ(treemodelstest::Utf8(node->Path), k.path);
    EXPECT_EQ((node->Flags & FolderNode::eFlagFixedLocation) != 0, k.fixed);
    ASSERT_TRUE(node->GetVolume());
    EXPECT_EQ(treemodelstest::Utf8(node->GetVolume()->GetKey()), k.volume);
  }
  // Every folder but the damaged one.
  EXPECT_EQ(FolderNodesBelow(root), 9u + kFolderTreeBulkCount);
  EXPECT_FALSE(tree.SearchFolder(50));
}

TEST(DBFolderTree, LookupsFindWhatIsThereAndNothingElse) {
  FolderTreeDatabase db(false);
  ASSERT_TRUE(db.engine);
  CDBFolderTree tree(db.engine.get(), [](const SAppEvent&) {});
  tree.InnerLoadFromDB();
  const FolderNodePtr d = tree.FindDrive(u"D:\\");
  ASSERT_TRUE(d);
  FolderNodePtr byId;
  const FolderNodePtr summer = tree.SearchFolder(4);
  ASSERT_TRUE(summer);
  struct Case {
    const char* what;
    FolderNodePtr found;
    const char* key;  // "" for none
  } cases[] = {
      {"the drive of a path, any case", tree.FindDrive(u"c:\\Photos\\x.jpg"), "drvC:"},
      {"a share, any case", tree.FindDrive(u"\\\\nas\\PHOTOS\\Family\\"), "drv\\\\Nas\\Photos\\"},
      {"a drive not in the database", tree.FindDrive(u"E:\\"), ""},
      {"a medium of the drive", tree.FindMedium(d, 222), "med222"},
      {"a serial of another drive", tree.FindMedium(d, 1234), ""},
      {"no medium level on a drive with one", tree.FindMedium(tree.FindDrive(u"C:"), 1234), ""},
      {"a folder deep down", tree.SearchFolder(4), "fld4"},
      {"a folder whose record is damaged", tree.SearchFolder(50), ""},
      {"a folder not in the database", tree.SearchFolder(9999), ""},
      {"a node by its id", tree.FindNode(summer->Id, byId) ? byId : nullptr, "fld4"},
      {"an id no node has", tree.FindNode(100000, byId) ? byId : nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.found ? treemodelstest::Utf8(c.found->GetKey()) : "", c.key) << c.what;
  }
  EXPECT_EQ(tree.FindNode(0, byId) ? byId : nullptr, tree.GetRoot());
  EXPECT_EQ(treemodelstest::Utf8(summer->GetDrive()->GetKey()), "drvC:");
  EXPECT_FALSE(summer->GetMedium());
  EXPECT_EQ(treemodelstest::Utf8(tree.SearchFolder(6)->GetMedium()->GetKey()), "med111");

  // Ids restart with each load: the same database gives the same ids.
  const UINT before = summer->Id;
  const size_t count = tree.NodeCount();
  tree.InnerLoadFromDB();
  EXPECT_EQ(tree.NodeCount(), count);
  EXPECT_EQ(tree.SearchFolder(4)->Id, before);
  EXPECT_NE(tree.SearchFolder(4), summer);
  EXPECT_TRUE(tree.FindNode(static_cast<UINT>(count), byId));
  EXPECT_FALSE(tree.FindNode(static_cast<UINT>(count) + 1, byId));
  // Closing the database empties the model.
  tree.OnAppEvent(SAppEvent(eAppEventDatabaseClosed, 0, 0));
  EXPECT_TRUE(tree.GetRoot()->Children.empty());
  EXPECT_EQ(tree.NodeCount(), 0u);
  EXPECT_FALSE(tree.FindNode(summer->Id, byId));
}

TEST(DBFolderTree, SizesAreAskedOnceAndARefreshForgetsThoseAbove) {
  FolderTreeDatabase db(false);
  ASSERT_TRUE(db.engine);
  CDBFolderTree tree(db.engine.get(), [](const SAppEvent&) {});
  tree.InnerLoadFromDB();
  const FolderNodePtr photos = tree.SearchFolder(1), summer = tree.SearchFolder(4);
  for (const FolderNodePtr& node : {photos, tree.SearchFolder(2)}) {
    EXPECT_FALSE(node->Flags & FolderNode::eFlagSizes);
    tree.CalcSizes(node);
    EXPECT_TRUE(node->Flags & FolderNode::eFlagSizes);
    EXPECT_EQ(node->TotalFileCount, 0);
  }
  tree.CalcSizes(tree.FindDrive(u"C:"));
  EXPECT_FALSE(tree.FindDrive(u"C:")->Flags & FolderNode::eFlagSizes);
  // The engine refreshes Summer: the totals of its ancestors are stale.
  CRKFolder5 record;
  ASSERT_EQ(db.engine->GetFolder(4, &record), 10001u);
  treemodelstest::EngineEvents events(*db.engine);
  ASSERT_EQ(db.engine->SetFolder(&record, CRKEngine5::eFolderUpdateComment), 10001u);
  events.HandTo(tree);
  EXPECT_FALSE(photos->Flags & FolderNode::eFlagSizes);
  EXPECT_FALSE(tree.SearchFolder(2)->Flags & FolderNode::eFlagSizes);
}

// Read once per folder as the tree is built; a change after the load updates
// the folder and, below it, each folder whose colours changed.
TEST(DBFolderTree, ColoursAreTheFoldersOwnOrTheirParentsAndFollowAChange) {
  FolderTreeDatabase db(false);
  ASSERT_TRUE(db.engine);
  std::vector<treemodelstest::Raised> raised;
  CDBFolderTree tree(db.engine.get(), treemodelstest::Recorder<FolderNodePtr>(raised));
  tree.InnerLoadFromDB();
  const DWORD colorFlags = FolderNode::eFlagTextColor | FolderNode::eFlagBackColor;
  EXPECT_EQ(tree.SearchFolder(1)->Flags & colorFlags, 0u);
  for (UINT id : {2u, 4u}) {
    SCOPED_TRACE(id);
    const FolderNodePtr node = tree.SearchFolder(id);
    EXPECT_EQ(node->Flags & colorFlags, DWORD(FolderNode::eFlagBackColor));
    EXPECT_EQ(node->BackColor, kFolderTreeBack);
    // A background alone: the text is its inverse.
    EXPECT_EQ(node->TextColor, COLORREF(0xDFCFBF));
  }
  EXPECT_TRUE(raised.empty()) << treemodelstest::Text(raised);
  CRKFolder5 record;
  ASSERT_EQ(db.engine->GetFolder(2, &record), 10001u);
  record.BackColor() = COLORREF(0x000080);
  treemodelstest::EngineEvents events(*db.engine);
  ASSERT_EQ(db.engine->SetFolder(&record, CRKEngine5::eFolderUpdateColor), 10001u);
  events.HandTo(tree);
  EXPECT_EQ(treemodelstest::Text(raised), "23 fld4 (10000/101); 22 fld2 (10000/101); 23 fld2 (10000/101); ");
  EXPECT_EQ(tree.SearchFolder(4)->BackColor, COLORREF(0x000080));
  EXPECT_EQ(tree.SearchFolder(4)->TextColor, COLORREF(0xFFFF7F));
}

TEST(DBFolderTree, AFolderThatCannotBeReadIsLeftOutAndALoadThatFailsLeavesNothing) {
  FolderTreeDatabase db(false);
  ASSERT_TRUE(db.engine);
  std::vector<treemodelstest::Raised> raised;
  CDBFolderTree tree(db.engine.get(), treemodelstest::Recorder<FolderNodePtr>(raised));
  // A read that throws for folder 2: it and Summer below it are left out.
  tree.SetReadFaultForTesting([](UINT id) {
    if (id == 2) throw std::runtime_error("folder 2 could not be read");
  });
  tree.InnerLoadFromDB();
  EXPECT_FALSE(tree.SearchFolder(2));
  EXPECT_FALSE(tree.SearchFolder(4));
  EXPECT_TRUE(tree.SearchFolder(3));
  EXPECT_TRUE(tree.SearchFolder(8));
  EXPECT_TRUE(raised.empty()) << treemodelstest::Text(raised);
  EXPECT_NE(db.LogText().find("folder 2 could not be read"), std::string::npos);
  // A failure before any folder: nothing is shown, and the trees are told.
  tree.SetReadFaultForTesting([](UINT id) {
    if (id == 0) throw std::runtime_error("no root folders");
  });
  tree.InnerLoadFromDB();
  EXPECT_TRUE(tree.GetRoot()->Children.empty());
  EXPECT_EQ(tree.NodeCount(), 0u);
  EXPECT_EQ(treemodelstest::Text(raised), "21; ");
  EXPECT_NE(db.LogText().find("no root folders"), std::string::npos);
}

TEST(DBFolderTree, EngineEventsChangeTheModelAndRaiseTheirEventsInOrder) {
  struct Case {
    const char* what;
    std::function<void(CRKEngine5&)> change;
    const char* raised;
    std::function<void(CDBFolderTree&)> check;
    UINT gone = 0;  // a folder whose node id of the load is unknown afterwards
  } cases[] = {
      {"a folder added below a folder",
       [](CRKEngine5& e) {
         CRKFolder5 added = treemodelstest::Folder(0, u"file://c:/Photos/2021/New/", 3, u"1234", u"SYSTEM");
         ASSERT_EQ(e.AddFolder(&added), 10001u);
       },
       "24 fld51; ",
       [](CDBFolderTree& t) {
         ASSERT_TRUE(t.SearchFolder(51));
         EXPECT_EQ(t.SearchFolder(51)->Parent.lock(), t.SearchFolder(3));
       }},
      {"a folder renamed where it is",
       [](CRKEngine5& e) {
         ASSERT_EQ(e.MoveFolder(4, CRKURI(u"file://c:/Photos/2020/Winter/", true), u"Winter", 1234), 10001u);
       },
       "26 fld4; ",
       [](CDBFolderTree& t) {
         EXPECT_EQ(treemodelstest::Utf8(t.SearchFolder(4)->Name), "Winter");
         EXPECT_EQ(treemodelstest::Utf8(t.SearchFolder(4)->Path), "Photos\\2020\\Winter");
       }},
      {"a folder moved to another drive",
       [](CRKEngine5& e) {
         ASSERT_EQ(e.MoveFolder(6, CRKURI(u"file://c:/Photos/Trip/", true), u"Trip", 1234), 10001u);
       },
       // It becomes a root folder of C: (the engine links it to a parent later).
       "25 fld6; 21; 21; ",
       [](CDBFolderTree& t) {
         ASSERT_TRUE(t.SearchFolder(6));
         EXPECT_EQ(treemodelstest::Utf8(t.SearchFolder(6)->Path), "Photos\\Trip");
       }},
      {"the last folder of a medium removed",
       [](CRKEngine5& e) { ASSERT_EQ(e.RemoveFolder(7, false), 10001u); },
       "25 med222; ",
       [](CDBFolderTree& t) { EXPECT_EQ(FolderTreeKeys(t.FindDrive(u"D:")->Children), "med111 "); }, 7},
      {"the last folder of a drive removed",
       [](CRKEngine5& e) { ASSERT_EQ(e.RemoveFolder(8, false), 10001u); },
       "25 drv\\\\Nas\\Photos\\; ",
       [](CDBFolderTree& t) { EXPECT_EQ(FolderTreeKeys(t.GetRoot()->Children), "drvC: drvD: "); }, 8},
      {"an update with hint 16",
       [](CRKEngine5& e) {
         CRKFolder5 record;
         ASSERT_EQ(e.GetFolder(3, &record), 10001u);
         record.Comment() = u"kept";
         ASSERT_EQ(e.SetFolder(&record, CRKEngine5::eFolderUpdateChildren), 10001u);
       },
       "22 fld3 (10000/101); 23 fld3 (10000/101); ",
       [](CDBFolderTree& t) { EXPECT_EQ(treemodelstest::Utf8(t.SearchFolder(3)->Comment), "kept"); }},
      {"an update with hint 256 rebuilds the node",
       [](CRKEngine5& e) {
         CRKFolder5 record;
         ASSERT_EQ(e.GetFolder(2, &record), 10001u);
         ASSERT_EQ(e.SetFolder(&record, CRKEngine5::eFolderUpdateParent), 10001u);
       },
       "22 fld2 (10000/101); 23 fld2 (10000/101); 25 fld2; 24 fld2; 21; ",
       [](CDBFolderTree& t) {
         ASSERT_TRUE(t.SearchFolder(4));
         EXPECT_EQ(t.SearchFolder(4)->Parent.lock(), t.SearchFolder(2));
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FolderTreeDatabase db(false);
    ASSERT_TRUE(db.engine);
    std::vector<treemodelstest::Raised> raised;
    CDBFolderTree tree(db.engine.get(), treemodelstest::Recorder<FolderNodePtr>(raised));
    tree.InnerLoadFromDB();
    const UINT goneId = c.gone ? tree.SearchFolder(c.gone)->Id : 0;
    treemodelstest::EngineEvents events(*db.engine);
    c.change(*db.engine);
    events.HandTo(tree);
    EXPECT_EQ(treemodelstest::Text(raised), c.raised);
    c.check(tree);
    FolderNodePtr found;
    if (goneId) {
      EXPECT_FALSE(tree.FindNode(goneId, found));
    }
  }
}

TEST(DBFolderTree, AFolderRenamedOnDiskTellsItsNodesListeners) {
  testsupport::TestFolder disk;
  std::filesystem::create_directories(disk.Posix("pics/old"));
  FolderTreeDatabase db(false);
  ASSERT_TRUE(db.engine);
  UINT id = 0;
  const CString old(disk.Win(u"pics\\old\\").c_str());
  treemodelstest::EngineEvents events(*db.engine);
  ASSERT_EQ(db.engine->AddFolder(old, id), 10001u);
  events.Take();
  std::vector<treemodelstest::Raised> raised;
  CDBFolderTree tree(db.engine.get(), treemodelstest::Recorder<FolderNodePtr>(raised));
  tree.InnerLoadFromDB();
  ASSERT_TRUE(tree.SearchFolder(id));
  VXFSMonitorTimings timings = db.files.FolderMonitorForTesting()->Timings();
  timings.WatcherWait = 20;
  timings.QuietPeriod = 150;
  timings.RenamePause = 0;
  db.files.FolderMonitorForTesting()->SetTimings(timings);
  const CString watched(disk.Win(u"pics").c_str());
  ASSERT_TRUE(db.files.BeginMonitorFolder(watched, true, 23));
  ASSERT_TRUE(testsupport::Eventually([&] { return db.files.FolderMonitorForTesting()->WatchingForTesting(watched); }));
  std::filesystem::rename(disk.Posix("pics/old"), disk.Posix("pics/new"));
  VXEventArray seen;
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (VXEvent& e : events.Take()) seen.push_back(e);
    for (const VXEvent& e : seen)
      if (e.Major() == 300 && e.Minor() == 23) return true;
    return false;
  }));
  for (VXEvent& e : seen) treemodelstest::EngineEvents::Hand(tree, e);
  EXPECT_EQ(treemodelstest::Text(raised), "22 fld" + std::to_string(id) + " (300/23); ");
  db.files.EndMonitorFolder(watched);
}
