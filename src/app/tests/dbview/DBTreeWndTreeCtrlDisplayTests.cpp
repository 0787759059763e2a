// What the database view's folder tree shows, on the offscreen platform
// over real catalogues whose folders the tests made: the icons as a table
// (the root, reachable and removed folders, the modified mark set and
// cleared, a drive on a tmpfs mount of the test's own mount namespace and
// its media before and after the unmount, the drive kinds) with the tips of
// the offline drive and medium; the labels as a table over friendly names,
// counts, sizes and top-level paths, the statistics asked once per node;
// with thumbnails on the folder's thumbnail, the padlock of a protected
// one while protected files are hidden and the overlay of an unreachable
// folder (PNG pixels of the items), the thumbnail size clamped; the prompt
// of an empty database centred and gone with the first folder; a paint of
// 1,000 items while the volume's test does not answer; and a folder's tip
// with three rows of thumbnails and its comment as written.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXPropertySchema.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "gui/RKPaintManager.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/DriveTable.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ReadOnlyMount.h"
#include "ui/WidgetTesting.h"
#include "win32/TextConv.h"

namespace {

using DBTreeDisplayProps = CRKFolderTreeCtrl::CProperties;
using DBTreeDisplayClock = std::chrono::steady_clock;

// Folders of the catalogues: below <test>\shots\ on C: (any medium) 1 shots
// with 2 Kept (3 files), 3 Gone (removed from disk), 4 Marked (2 files);
// on E: (a tmpfs of the test) 10 Trip on the medium there and 11 Archive on
// medium 222; 20 Bulk below shots with as many sub-folders as asked.
constexpr UINT kDTShots = 1, kDTKept = 2, kDTGone = 3, kDTMarked = 4, kDTTrip = 10, kDTArchive = 11, kDTBulk = 20;
constexpr UINT kDTBulkFirst = 100;
// 0xRRGGBB of the pictures: the strip's icons, the overlay, the lock and thumbnails.
constexpr uint32_t kDTIcon = 0x3070A0, kDTOverlay = 0xFF00FF, kDTLock = 0xFFD800;
constexpr uint32_t kDTRed = 0xC82020, kDTGreen = 0x20B020;

uint32_t DTRgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF DTColorRef(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
bool DTNear(uint32_t a, uint32_t b, int tolerance = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
uint32_t DTMix(uint32_t over, uint32_t under, int alpha) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const int o = int((over >> shift) & 0xFF), u = int((under >> shift) & 0xFF);
    out |= uint32_t((o * alpha + u * (255 - alpha)) / 255) << shift;
  }
  return out;
}

std::u16string DTLocation(const testsupport::TestFolder& folder, const std::u16string& relative) {
  std::u16string path = folder.Win(u"shots\\" + relative);
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  if (path.back() != u'/') path += u'/';
  return u"file://" + path;
}

// The strips of the folder tree (24 items, the 24th the overlay), the lock
// and the texts this family reads.
dbviewtest::MoreResources DTResources(const testsupport::TestFolder& folder) {
  dbviewtest::MoreResources more;
  more.strings = dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT", "Database") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_FM_ROOT_RO", "Database (read-only)") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_OFFLINE_DRIVE", "The drive is offline") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_OFFLINE_MEDIA", "The medium's drive is offline") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_OFFLINE_FOLDER", "The folder is offline") +
                 dbviewtest::Str("VXR_VIEW_DBVIEW_FM_EMPTYPROMPT", "NO FOLDERS YET. ADD ONE.");
  more.ids = "<rid resid=\"IDB_FOLDERTREE\">53</rid><rid resid=\"IDB_FOLDERTREE_16\">54</rid>";
  testsupport::Picture strip = testsupport::Picture::Filled(24 * 24, 24, 0xFF000000u | kDTIcon);
  for (int y = 0; y < 24; ++y)
    for (int x = 23 * 24; x < 24 * 24; ++x) strip.At(x, y) = 0xFF000000u | kDTOverlay;
  testsupport::Picture small = testsupport::Picture::Filled(24 * 16, 16, 0xFF000000u | kDTIcon);
  testsupport::Picture lock = testsupport::Picture::Filled(32, 32, 0xFF000000u | kDTLock);
  more.pictures = {{"ft.png", testsupport::PngBytes(strip)},
                   {"ft16.png", testsupport::PngBytes(small)},
                   {"lock.png", testsupport::PngBytes(lock)}};
  more.bitmaps = "<bitmap resid=\"IDB_FOLDERTREE\" itemwidth=\"24\"><bm xml:lang=\"x-default\">ft.png</bm></bitmap>"
                 "<bitmap resid=\"IDB_FOLDERTREE_16\" itemwidth=\"16\"><bm xml:lang=\"x-default\">ft16.png</bm></bitmap>"
                 "<bitmap resid=\"VXR_BM_PROTECTED_32x32\" itemwidth=\"32\"><bm xml:lang=\"x-default\">lock.png</bm>"
                 "</bitmap>";
  (void)folder;
  return more;
}

// What a catalogue of a test holds.
struct DTCatalogue {
  bool withDrive = false;        // E: with Trip and Archive
  CString driveSerial;           // the decimal serial of the medium on E:
  UINT bulk = 0;                 // sub-folders of Bulk
  UINT keptFiles = 3;            // files of Kept
  CString keptComment;
  bool noFolders = false;
};

bool DTWrite(testsupport::CatalogTables& tables, const testsupport::TestFolder& folder, const DTCatalogue& what) {
  if (what.noFolders) return tables.PutHeader(0, 0, 3) == 0;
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
  for (UINT i = 0; i < what.bulk; ++i) bulk.push_back(kDTBulkFirst + i);
  std::vector<UINT> children{kDTKept, kDTGone, kDTMarked};
  if (what.bulk) children.push_back(kDTBulk);
  CRKFolder5 kept = withFiles(treemodelstest::Folder(kDTKept, DTLocation(folder, u"Kept").c_str(), kDTShots, u"", u"SYSTEM"),
                              what.keptFiles);
  kept.Comment() = what.keptComment;
  std::vector<CRKFolder5> folders{
      treemodelstest::Folder(kDTShots, DTLocation(folder, u"").c_str(), 0, u"", u"SYSTEM", children), kept,
      withFiles(treemodelstest::Folder(kDTGone, DTLocation(folder, u"Gone").c_str(), kDTShots, u"", u"SYSTEM"), 1),
      withFiles(treemodelstest::Folder(kDTMarked, DTLocation(folder, u"Marked").c_str(), kDTShots, u"", u"SYSTEM"), 2),
  };
  if (what.bulk)
    folders.push_back(treemodelstest::Folder(kDTBulk, DTLocation(folder, u"Bulk").c_str(), kDTShots, u"", u"SYSTEM", bulk));
  for (UINT id : bulk)
    folders.push_back(treemodelstest::Folder(
        id, DTLocation(folder, u"Bulk\\F" + plat::FromUtf8(std::to_string(id))).c_str(), kDTBulk, u"", u"SYSTEM"));
  if (what.withDrive) {
    folders.push_back(withFiles(treemodelstest::Folder(kDTTrip, u"file://E:/Trip/", 0, what.driveSerial, u"DISC1"), 2));
    folders.push_back(treemodelstest::Folder(kDTArchive, u"file://E:/Archive/", 0, u"222", u"DISC2"));
  }
  for (CRKFolder5& record : folders) {
    // Kept and Marked show their first files as thumbnails.
    if (record.Oid() == kDTKept || record.Oid() == kDTMarked || record.Oid() == kDTGone)
      if (!record.Files().empty()) record.Thumbnail() = record.Files().front();
    if (record.Oid() == 0 || tables.Put(record) != 0) return false;
  }
  return tables.PutHeader(kDTBulkFirst + what.bulk, nextFile - 1, 3) == 0;
}

// The program with its catalogue and the tree in its window, as the
// folders pane holds it. Made after the test's mount namespace (the file
// system's device monitor starts with it).
struct DTRig {
  explicit DTRig(DTCatalogue what = {}) : program(folder, CSize(1200, 800), DTResources(folder)) {
    std::filesystem::create_directories(folder.Posix("shots/Kept"));
    std::filesystem::create_directories(folder.Posix("shots/Marked"));
    std::filesystem::create_directories(folder.Posix("shots/Gone"));
    if (!program.Started()) return;
    engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"display", [&](CRKSQLite& db) {
      testsupport::CatalogTables tables(db);
      return DTWrite(tables, folder, what);
    });
    if (!engine) return;
    program.App().LendEngineForTesting(engine.get());
    if (!program.App().CreateTreeModelsForTesting() || !program.App().GetFolderTree()) return;
    program.App().GetFolderTree()->InnerLoadFromDB();
    ready = MakeWindows();
  }
  ~DTRig() {
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (window.GetSafeHwnd()) window.DestroyWindow();
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  bool MakeWindows() {
    const bool made = window.Create(nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 760),
                                    &program.HostWindow(), 1) &&
                      tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                  CRect(0, 0, 500, 760), &window, 100);
    window.AttachTree(&tree);
    window.SetActive(true);
    return made;
  }
  CDBFolderTree& Model() { return *program.App().GetFolderTree(); }
  HTREEITEM Item(UINT folderId) { return tree.FindItemById(folderId); }
  CDBFolderTree::NodePtr Node(UINT folderId) { return Model().SearchFolder(folderId); }
  HTREEITEM DriveItem(const char16_t* name) { return tree.FindItemByNode(Model().FindDrive(name)); }
  HTREEITEM MediumItem(const char16_t* drive, DWORD serial) {
    return tree.FindItemByNode(Model().FindMedium(Model().FindDrive(drive), serial));
  }
  // The engine's events so far, handed to the tree as the frame relays them.
  void Deliver(treemodelstest::EngineEvents& events) {
    for (VXEvent& e : events.Take()) tree.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e));
  }
  // The tree's pixels as the screen shows them.
  std::vector<uint32_t> Grab(int* width, int* height) {
    tree.Invalidate();
    tree.UpdateWindow();
    return plat::ui::GrabWidgetForTesting(tree.GetSafeHwnd(), folder.Posix("tree.png"), width, height);
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  CDBTreeWnd window;
  CDBTreeWndTreeCtrl tree{u"TagDefault"};
  bool ready = false;
};

std::string DTTip(const CDBTreeWndTreeCtrl& tree, HTREEITEM item) {
  CRect label;
  if (!item || !tree.GetItemRect(item, &label, TRUE)) return "(no rectangle)";
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  const INT_PTR code = tree.OnToolHitTest(label.CenterPoint(), &info);
  std::string text;
  if (code != -1 && info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
    text = plat::ToUtf8(std::u16string(info.lpszText));
    free(info.lpszText);
  }
  return text;
}

// A tmpfs mounted where E: is mapped, in the test's own mount namespace.
struct DTMountedDrive {
  explicit DTMountedDrive(const testsupport::TestFolder& folder) : mount(folder.Posix("mnt")) {
    std::filesystem::create_directories(mount);
    ok = ::mount("orvida-display", mount.c_str(), "tmpfs", 0, "size=4m") == 0;
    if (!ok) return;
    std::filesystem::create_directories(mount + "/e/Trip");
    table = std::make_unique<testsupport::ScopedDriveTable>(u"E:=" + plat::FromUtf8(mount + "/e"));
    VXFileSystem::SVolumeInfo volume;
    ok = table->ok() && VXFileSystem::GetVolumeInfoStatic(u"E:\\", volume);
    serial.Format(u"%lu", static_cast<DWORD>(volume.m_dwSerialNumber));
    serialNumber = volume.m_dwSerialNumber;
  }
  ~DTMountedDrive() {
    if (mounted()) ::umount(mount.c_str());
  }
  bool mounted() const { return ok && std::filesystem::exists(mount + "/e"); }
  // Lazily: the folder monitor may still hold a watch inside.
  bool Unmount() { return ::umount2(mount.c_str(), MNT_DETACH) == 0; }

  std::string mount;
  bool ok = false;
  std::unique_ptr<testsupport::ScopedDriveTable> table;
  CString serial;
  DWORD serialNumber = 0;
};

}  // namespace

TEST(DBTreeWndTreeCtrlDisplay, IconsFollowTheKindTheReachabilityOfTheVolumeAndTheModifiedMark) {
  if (!testsupport::InFreshProcess()) return;
  if (!testsupport::OwnMountNamespace()) GTEST_SKIP() << "mounts cannot be made here";
  testsupport::TestFolder scratch;
  DTMountedDrive drive(scratch);
  ASSERT_TRUE(drive.ok);
  DTCatalogue what;
  what.withDrive = true;
  what.driveSerial = drive.serial;
  DTRig rig(what);
  ASSERT_TRUE(rig.ready);
  std::filesystem::remove_all(rig.folder.Posix("shots/Gone"));
  CDBTreeWndTreeCtrl& tree = rig.tree;
  treemodelstest::EngineEvents events(*rig.engine);
  tree.Load(false);
  ASSERT_EQ(rig.engine->SetFolderFlags(kDTMarked, 0x1, 0), 10001u);

  struct Row {
    const char* what;
    HTREEITEM item;
    bool expanded;
    int icon;
  };
  const auto check = [&](const std::vector<Row>& rows, const char* when) {
    // Each answer comes from the probe's worker: wait until all have come.
    const bool settled = testsupport::PumpUntil([&] {
      for (const Row& row : rows)
        if (tree.GetDisplayIcon(row.item, row.expanded) != row.icon) return false;
      return true;
    });
    for (const Row& row : rows)
      EXPECT_EQ(tree.GetDisplayIcon(row.item, row.expanded), row.icon) << when << ": " << row.what;
    return settled;
  };
  const HTREEITEM e = rig.DriveItem(u"E:"), trip = rig.MediumItem(u"E:", drive.serialNumber),
                  archive = rig.MediumItem(u"E:", 222);
  ASSERT_TRUE(e && trip && archive);
  check({{"the root", tree.GetRootItem(), false, 0},
         {"a reachable folder", rig.Item(kDTKept), false, 2},
         {"a reachable folder, expanded", rig.Item(kDTKept), true, 5},
         {"a removed folder", rig.Item(kDTGone), false, 3},
         {"a removed folder, expanded", rig.Item(kDTGone), true, 6},
         {"the modified mark", rig.Item(kDTMarked), false, 4},
         {"the modified mark, expanded", rig.Item(kDTMarked), true, 7},
         {"the mounted drive (a RAM disk)", e, false, 8},
         {"its medium", trip, false, 20},
         {"its other medium", archive, false, 20},
         {"a folder on its medium", rig.Item(kDTTrip), false, 2}},
        "mounted");
  EXPECT_EQ(DTTip(tree, e), "") << "a reachable drive has no tip";

  ASSERT_EQ(rig.engine->SetFolderFlags(kDTMarked, 0, 0x1), 10001u);
  ASSERT_TRUE(drive.Unmount());
  // The paint shows what is known until the volume's event arrives.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    rig.Deliver(events);
    return tree.GetDisplayIcon(e, false) == 9;
  })) << "the unmount reaches the tree as the file system's event";
  check({{"the mark cleared", rig.Item(kDTMarked), false, 2},
         {"the unmounted drive", e, false, 9},
         {"its medium", trip, false, 21},
         {"its other medium", archive, false, 21},
         {"a folder on its medium", rig.Item(kDTTrip), false, 3},
         {"a folder on its medium, expanded", rig.Item(kDTTrip), true, 6},
         {"a reachable folder", rig.Item(kDTKept), false, 2}},
        "unmounted");
  tree.Expand(e, TVE_EXPAND);
  tree.EnsureVisible(trip);
  EXPECT_EQ(DTTip(tree, e), "The drive is offline");
  EXPECT_EQ(DTTip(tree, trip), "The medium's drive is offline");

  // The drive's kind picks its pair of icons.
  const CDBFolderTree::NodePtr node = tree.GetNode(e);
  const struct {
    UINT type;
    int offline;
  } kinds[] = {{DRIVE_REMOVABLE, 18}, {DRIVE_REMOTE, 15}, {DRIVE_CDROM, 12}, {DRIVE_FIXED, 9}};
  for (const auto& kind : kinds) {
    node->DriveType = kind.type;
    EXPECT_EQ(tree.GetDisplayIcon(e, false), kind.offline) << "drive type " << kind.type;
  }
}

TEST(DBTreeWndTreeCtrlDisplay, LabelsFollowFriendlyNamesCountsSizesAndTopLevelPaths) {
  if (!testsupport::InFreshProcess()) return;
  DTCatalogue what;
  what.withDrive = true;
  what.driveSerial = u"111";
  DTRig rig(what);
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.tree;
  tree.Load(false);
  // A medium shows its label and serial, a drive its name, whatever the options.
  EXPECT_EQ(treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(rig.MediumItem(u"E:", 111))), "DISC1 [0-6F]");
  EXPECT_EQ(treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(rig.MediumItem(u"E:", 222))), "DISC2 [0-DE]");
  EXPECT_EQ(treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(rig.DriveItem(u"E:"))), "E:");
  rig.Node(kDTShots)->FriendlyName = u"My shots";
  rig.Node(kDTKept)->FriendlyName = u"Kept ones";
  // Kept holds files 1 to 3 (1,000 bytes times the id), Gone file 4, Marked 5 and 6.
  VXNLSLocale locale;
  const std::string keptSize = plat::ToUtf8(locale.FileSize(6000).view());
  const std::string allSize = plat::ToUtf8(locale.FileSize(21000).view());
  // A top folder's full path is what follows the drive's mount point "/".
  const std::string shotsPath = rig.folder.Posix("shots").substr(1);
  const struct {
    bool friendly, counts, sizes, fullPath;
    std::string shots, kept;
  } cases[] = {
      {false, false, false, false, "shots", "Kept"},
      {false, true, false, false, "shots (0 / 6)", "Kept (3)"},
      {false, false, true, false, "shots (" + plat::ToUtf8(locale.FileSize(0).view()) + " / " + allSize + ")",
       "Kept (" + keptSize + ")"},
      {false, true, true, false, "shots (" + plat::ToUtf8(locale.FileSize(0).view()) + " / " + allSize + ")",
       "Kept (" + keptSize + ")"},
      {true, true, false, false, "My shots (0 / 6)", "Kept ones (3)"},
      {false, false, false, true, shotsPath, "Kept"},
      {true, false, false, true, "My shots", "Kept ones"},
  };
  for (const auto& c : cases) {
    DBTreeDisplayProps& options = tree.Options();
    options.SetBool(DBTreeDisplayProps::ePropFriendlyNames, c.friendly);
    options.SetBool(DBTreeDisplayProps::ePropShowCounts, c.counts);
    options.SetBool(DBTreeDisplayProps::ePropShowSize, c.sizes);
    options.SetBool(DBTreeDisplayProps::ePropTopLevelFullPath, c.fullPath);
    const std::string label = "friendly " + std::to_string(c.friendly) + ", counts " + std::to_string(c.counts) +
                              ", sizes " + std::to_string(c.sizes) + ", paths " + std::to_string(c.fullPath);
    EXPECT_EQ(treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(rig.Item(kDTShots))), c.shots) << label;
    EXPECT_EQ(treemodelstest::Utf8(tree.CTreeCtrl::GetItemText(rig.Item(kDTKept))), c.kept) << label;
  }

  // The statistics are asked once per node, until the model forgets them.
  DBTreeDisplayProps& options = tree.Options();
  options.SetBool(DBTreeDisplayProps::ePropShowSize, false);
  options.SetBool(DBTreeDisplayProps::ePropShowCounts, true);
  options.SetBool(DBTreeDisplayProps::ePropFriendlyNames, false);
  options.SetBool(DBTreeDisplayProps::ePropTopLevelFullPath, false);
  const CDBFolderTree::NodePtr kept = rig.Node(kDTKept);
  kept->OwnFileCount = 99;
  EXPECT_EQ(treemodelstest::Utf8(tree.GetDisplayText(rig.Item(kDTKept))), "Kept (99)") << "known statistics kept";
  kept->Flags &= ~CDBFolderTree::SNode::eFlagSizes;
  EXPECT_EQ(treemodelstest::Utf8(tree.GetDisplayText(rig.Item(kDTKept))), "Kept (3)") << "forgotten ones asked again";
}

namespace {

// The item's thumbnail cell as the screen shows it: the box of the frame's
// pixels within the item's row, left of its label.
struct DTCell {
  CRect frame;
  bool found = false;
};

DTCell DTFindCell(const std::vector<uint32_t>& argb, int width, int height, const CRect& label, uint32_t frameRgb) {
  DTCell cell;
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = std::max(0, label.top); y < std::min(height, label.bottom); ++y)
    for (int x = std::max(0, label.left - 56); x < std::min(width, label.left); ++x)
      if ((argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) == frameRgb) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
      }
  if (right < 0) return cell;
  cell.frame = CRect(left, top, right + 1, bottom + 1);
  cell.found = true;
  return cell;
}

uint32_t DTPixel(const std::vector<uint32_t>& argb, int width, int x, int y) {
  return argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
}

void DTSetChoice(CRKFolderTreeCtrl::CProperties& options, int id, DWORD data) {
  VXPropertySchema::SStringChoiceItem choice;
  choice.Data = data;
  choice.Text.Format(u"%lu", data);
  options.VXPGetProperty(id)->SetStringChoice(choice);
}

}  // namespace

TEST(DBTreeWndTreeCtrlDisplay, ThumbnailsShowTheFoldersPictureThePadlockAndTheOfflineOverlay) {
  if (!testsupport::InFreshProcess()) return;
  DTRig rig;
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.tree;
  // Kept shows file 1 (red), Marked file 5 (green, protected), Gone file 4 (red, its folder removed).
  visualtest::GiveJpegThumb(*rig.engine, 1, DTColorRef(kDTRed), DTColorRef(kDTRed), 64, 64);
  visualtest::GiveJpegThumb(*rig.engine, 4, DTColorRef(kDTRed), DTColorRef(kDTRed), 64, 64);
  visualtest::GiveJpegThumb(*rig.engine, 5, DTColorRef(kDTGreen), DTColorRef(kDTGreen), 64, 64);
  ASSERT_TRUE(rig.engine->CollectionManager().SetProtection({5}, true, false));
  ASSERT_FALSE(rig.program.App().AreProtectedFilesShown());
  std::filesystem::remove_all(rig.folder.Posix("shots/Gone"));
  constexpr uint32_t back = 0x282828, fill = 0x000064, frame = 0x00FFFF;
  rig.program.Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(DTColorRef(back)));
  DBTreeDisplayProps& options = tree.Options();
  options.VXPGetProperty(DBTreeDisplayProps::ePropThumbnailFillColor)->SetColor(static_cast<DWORD>(DTColorRef(fill)));
  options.VXPGetProperty(DBTreeDisplayProps::ePropThumbnailFrameColor)->SetColor(static_cast<DWORD>(DTColorRef(frame)));

  // Without a choice the edge is 60; chosen ones are held to 32 .. 200.
  EXPECT_EQ(tree.GetThumbnailSize(), CSize(60, 60));
  for (const auto& [chosen, edge] : std::vector<std::pair<DWORD, int>>{{10, 32}, {32, 32}, {40, 40}, {200, 200}, {500, 200}}) {
    DTSetChoice(options, DBTreeDisplayProps::ePropThumbnailSize, chosen);
    EXPECT_EQ(tree.GetThumbnailSize(), CSize(edge, edge)) << "chosen " << chosen;
  }
  DTSetChoice(options, DBTreeDisplayProps::ePropThumbnailSize, 40);
  tree.Load(false);
  tree.ApplyColors();
  tree.SwitchFolderThumbs(true);
  ASSERT_TRUE(tree.GetThumbImages());
  EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), tree.GetThumbImages());
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(*tree.GetThumbImages(), &cx, &cy));
  EXPECT_EQ(cx, 48);
  EXPECT_EQ(cy, 48);
  tree.Expand(rig.Item(kDTShots), TVE_EXPAND);

  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  CRect kept, marked, gone;
  DTCell keptCell, markedCell, goneCell;
  // Gone's thumbnail is made again once its folder's answer has come.
  testsupport::PumpUntil([&] {
    argb = rig.Grab(&width, &height);
    if (!tree.GetItemRect(rig.Item(kDTKept), &kept, TRUE) || !tree.GetItemRect(rig.Item(kDTMarked), &marked, TRUE) ||
        !tree.GetItemRect(rig.Item(kDTGone), &gone, TRUE))
      return false;
    keptCell = DTFindCell(argb, width, height, kept, frame);
    markedCell = DTFindCell(argb, width, height, marked, frame);
    goneCell = DTFindCell(argb, width, height, gone, frame);
    if (!goneCell.found) return false;
    const CRect& g = goneCell.frame;
    return DTNear(DTPixel(argb, width, g.left + 4, g.bottom - 4), DTMix(kDTOverlay, kDTRed, 192));
  });
  ASSERT_TRUE(keptCell.found && markedCell.found && goneCell.found) << "see " << rig.folder.Posix("tree.png");
  const struct {
    const char* what;
    const DTCell& cell;
    uint32_t picture;
  } cells[] = {{"a thumbnail", keptCell, kDTRed}, {"a protected thumbnail", markedCell, kDTLock},
               {"an unreachable folder's thumbnail", goneCell, kDTRed}};
  for (const auto& c : cells) {
    const CRect& f = c.cell.frame;
    EXPECT_EQ(f.Width(), 44) << c.what << ": the frame is the cell inset by 2";
    EXPECT_EQ(f.Height(), 44) << c.what;
    // Above the overlay's place, inside the smallest picture (the lock's 32 pixels, centred).
    const CPoint spot(f.CenterPoint().x + 8, f.top + 10);
    EXPECT_TRUE(DTNear(DTPixel(argb, width, spot.x, spot.y), c.picture))
        << c.what << ": " << std::hex << DTPixel(argb, width, spot.x, spot.y);
    EXPECT_EQ(DTPixel(argb, width, f.left - 2, f.top - 2), back) << c.what << ": the list's background around it";
  }
  // The lock (32 pixels) leaves the fill colour around it; the thumbnail (40) is inset by 2.
  const CRect& m = markedCell.frame;
  EXPECT_EQ(DTPixel(argb, width, m.left + 3, m.top + 3), fill);
  EXPECT_FALSE(DTNear(DTPixel(argb, width, m.CenterPoint().x, m.CenterPoint().y), kDTGreen))
      << "a protected file's picture stays hidden";
  // The overlay sits at the lower left inside the frame, blended at 192; the upper right shows the picture.
  const CRect& g = goneCell.frame;
  EXPECT_TRUE(DTNear(DTPixel(argb, width, g.left + 4, g.bottom - 4), DTMix(kDTOverlay, kDTRed, 192)));
  EXPECT_TRUE(DTNear(DTPixel(argb, width, g.right - 6, g.top + 6), kDTRed));
  EXPECT_FALSE(DTNear(DTPixel(argb, width, keptCell.frame.left + 4, keptCell.frame.bottom - 4), kDTOverlay, 80))
      << "a reachable folder's thumbnail has no overlay";

  // Off again: the strip's icons, and items ask for plain icons.
  tree.SwitchFolderThumbs(false);
  EXPECT_FALSE(tree.GetThumbImages());
  EXPECT_NE(tree.GetImageList(TVSIL_NORMAL), nullptr);
  EXPECT_FALSE(tree.Options().GetBool(DBTreeDisplayProps::ePropShowThumbnails));
  // A plain folder icon of the strip (the engine may have marked Kept modified meanwhile).
  EXPECT_LT(tree.GetDisplayIcon(rig.Item(kDTKept), false), CRKFolderTreeCtrl::eIconDrive);
}

TEST(DBTreeWndTreeCtrlDisplay, AnEmptyDatabaseShowsThePromptCentredUntilItsFirstFolder) {
  if (!testsupport::InFreshProcess()) return;
  DTCatalogue what;
  what.noFolders = true;
  DTRig rig(what);
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.tree;
  rig.program.Setting(CAppSettings::ePrefPanelTextDark)->SetColor(static_cast<DWORD>(RGB(255, 255, 255)));
  rig.program.Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(0, 0, 0)));
  tree.Load(false);
  ASSERT_EQ(tree.GetCount(), 1u);
  const uint32_t prompt = DTRgb(CRKPaintManager::DarkenColor(RGB(255, 255, 255), 32));
  CRect root;
  ASSERT_TRUE(tree.GetItemRect(tree.GetRootItem(), &root, FALSE));
  // The rows below the items that hold the prompt's colour.
  const auto promptRows = [&](int below, int* first, int* last) {
    int width = 0, height = 0;
    const std::vector<uint32_t> argb = rig.Grab(&width, &height);
    *first = INT_MAX, *last = -1;
    for (int y = below; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (DTNear(DTPixel(argb, width, x, y), prompt, 6)) {
          *first = std::min(*first, y), *last = std::max(*last, y);
          break;
        }
    return height;
  };
  int first = 0, last = 0;
  const int height = promptRows(root.bottom + 2, &first, &last);
  ASSERT_GE(last, 0) << "no prompt; see " << rig.folder.Posix("tree.png");
  EXPECT_NEAR((first + last) / 2.0, height / 2.0, 14.0) << "the prompt is centred vertically";

  std::filesystem::create_directories(rig.folder.Posix("shots"));
  CRKFolder5 added = treemodelstest::Folder(0, DTLocation(rig.folder, u"").c_str(), 0, u"", u"SYSTEM");
  ASSERT_EQ(rig.engine->AddFolder(&added), 10001u);
  rig.Model().InnerLoadFromDB();
  tree.Load(false);
  ASSERT_GT(tree.GetCount(), 1u);
  CRect lastItem;
  HTREEITEM shown = tree.GetFirstVisibleItem();
  while (tree.GetNextVisibleItem(shown)) shown = tree.GetNextVisibleItem(shown);
  ASSERT_TRUE(tree.GetItemRect(shown, &lastItem, FALSE));
  promptRows(lastItem.bottom + 2, &first, &last);
  EXPECT_EQ(last, -1) << "the prompt is gone with the first folder";
}

TEST(DBTreeWndTreeCtrlDisplay, AFoldersTipShowsThreeRowsOfItsFilesAndItsCommentAsWritten) {
  if (!testsupport::InFreshProcess()) return;
  DTCatalogue what;
  what.keptFiles = 1005;
  what.keptComment = u"a <b> & c";
  DTRig rig(what);
  ASSERT_TRUE(rig.ready);
  std::filesystem::remove_all(rig.folder.Posix("shots/Gone"));
  CDBTreeWndTreeCtrl& tree = rig.tree;
  tree.Load(false);
  tree.Expand(rig.Item(kDTShots), TVE_EXPAND);
  VXProperty* thumbTips = rig.program.Setting(CAppSettings::ePrefThumbTips);
  // Gone's answer comes from the probe's worker first.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetDisplayIcon(rig.Item(kDTGone), false) == 3; }));

  thumbTips->SetBool(false);
  EXPECT_EQ(DTTip(tree, rig.Item(kDTKept)), "") << "a reachable folder without thumbnail tips";
  EXPECT_EQ(DTTip(tree, rig.Item(kDTGone)), "The folder is offline");

  thumbTips->SetBool(true);
  const std::string tip = DTTip(tree, rig.Item(kDTKept));
  const CRKThumbTip& thumbs = tree.ThumbTip();
  const size_t columns = std::max<UINT>(1, thumbs.Layout().nMaxColumns);
  ASSERT_EQ(thumbs.GetFileIds().size(), columns * 3) << "three rows of thumbnails";
  for (UINT id : thumbs.GetFileIds()) EXPECT_LE(id, 1000u) << "taken from the first 1000 files";
  EXPECT_NE(tip.find("a &lt;b&gt; &amp; c"), std::string::npos) << tip;
  EXPECT_EQ(tip.find("<b>"), std::string::npos) << "the comment is text, never markup";
  EXPECT_EQ(DTTip(tree, rig.Item(kDTKept)), tip) << "the folder hovered again keeps its tip";
  EXPECT_NE(DTTip(tree, rig.Item(kDTGone)).find("The folder is offline"), std::string::npos);
}

TEST(DBTreeWndTreeCtrlDisplay, PaintingAThousandItemsNeverWaitsForAVolumeThatDoesNotAnswer) {
  if (!testsupport::InFreshProcess()) return;
  if (!testsupport::OwnMountNamespace()) GTEST_SKIP() << "mounts cannot be made here";
  testsupport::TestFolder scratch;
  DTMountedDrive drive(scratch);
  ASSERT_TRUE(drive.ok);
  DTCatalogue what;
  what.withDrive = true;
  what.driveSerial = drive.serial;
  what.bulk = 1000;
  DTRig rig(what);
  ASSERT_TRUE(rig.ready);
  CDBTreeWndTreeCtrl& tree = rig.tree;
  treemodelstest::EngineEvents events(*rig.engine);
  tree.Load(false);
  tree.Expand(rig.Item(kDTShots), TVE_EXPAND);
  tree.Expand(rig.Item(kDTBulk), TVE_EXPAND);
  tree.Expand(rig.DriveItem(u"E:"), TVE_EXPAND);
  ASSERT_GE(tree.GetCount(), 1000u);
  const HTREEITEM trip = rig.Item(kDTTrip);
  // Every item shown and Trip answered before the volume hangs.
  tree.UpdateWindow();
  tree.GetDisplayIcon(trip, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    tree.UpdateWindow();
    return tree.GetOnlineProbe()->PendingForTesting() == 0 && tree.GetDisplayIcon(trip, false) == 2 &&
           tree.GetOnlineProbe()->PendingForTesting() == 0;
  }));

  // Every test of the volume from now on hangs as on a server that is gone.
  tree.GetOnlineProbe()->HoldProbesForTesting(5000);
  ASSERT_TRUE(drive.Unmount());
  const auto asked = DBTreeDisplayClock::now();
  bool delivered = false;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    for (VXEvent& e : events.Take()) {
      delivered = delivered || (e.Major() == 300 && (e.Minor() == 1 || e.Minor() == 2));
      tree.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e));
    }
    return delivered;
  })) << "the unmount reaches the tree";
  const auto painted = DBTreeDisplayClock::now();
  tree.Invalidate();
  tree.UpdateWindow();
  const double paintMillis = std::chrono::duration<double, std::milli>(DBTreeDisplayClock::now() - painted).count();
  EXPECT_LT(paintMillis, static_cast<double>(CRKFolderOnlineProbe::kProbeLimit))
      << "the paint waited " << paintMillis << " ms on the held test";
  EXPECT_EQ(tree.GetDisplayIcon(trip, false), 2) << "what was known shows until the answer comes";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetDisplayIcon(trip, false) == 3; }));
  const double offline = std::chrono::duration<double, std::milli>(DBTreeDisplayClock::now() - asked).count();
  EXPECT_LT(offline, 5000.0) << "offline once the probe's limit passed, not when the held test ended";
}
