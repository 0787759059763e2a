// The Media & Folders client on the offscreen platform over a real
// catalogue (FoldersClientTestSupport.h: drive C: with three levels of five
// folders of 20 files each, media DISC1 and DISC2 on D: with two folders
// and one) and the
// program's own resource file: every node kind loads its tree of groups
// (one table over group levels 0, 1 and 2, groups shown and hidden); three
// selected folders load one root with three children, a folder removed
// from the catalogue is left out of several and, alone, loads nothing and
// keeps what the file window shows; a burst of five selection changes gives
// one reload 250 ms after the last, SelectFolder reloads at once and only
// once, a selection made while the Collections tab is shown loads when the
// tab comes back; relocating a drive and a medium into folders the test
// made (read back from the database file), a target whose volume cannot be
// read moving nothing with one message, and a read-only database disabling
// the five commands that change it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dialogs/DlgRelocateDriveMedia.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/dbview/FoldersClientTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"

namespace {

using Client = CViewWndClientFolders;
using foldersclienttest::Written;

std::string FoldersUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

// What one load handed to the container: the kind, object id and flat
// switch, and the tree of groups in short.
struct FoldersLoad {
  int kind = 0;
  UINT oid = 0;
  bool flat = false;
  int type = 0, id = 0;
  std::string name;
  std::vector<std::string> children;
  size_t groups = 0, files = 0, levels = 0;
  ULONGLONG tick = 0;
  // The set handed with the tree holds exactly the tree's files (none
  // handed where it has none).
  bool handedIsTheTrees = false;
};

void FoldersCount(const VXGroupBase& group, size_t depth, FoldersLoad& load) {
  ++load.groups;
  load.files += static_cast<const CRKFileGroup&>(group).Data().size();
  load.levels = std::max(load.levels, depth + 1);
  for (const VXGroupBase* child : group.Children()) FoldersCount(*child, depth + 1, load);
}

// A real container that notes every load and clear, with the group levels
// and group display the test sets.
class FoldersContainer : public VXFileWndContainer {
 public:
  using VXFileWndContainer::VXFileWndContainer;
  int GetGroupLevels() override { return levels; }
  bool GetShowGroups() override { return showGroups; }
  void LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT oid,
                 CBitVector* handed = nullptr) override {
    FoldersLoad load;
    load.kind = kind;
    load.oid = oid;
    load.flat = flat;
    load.type = group->Type();
    load.id = group->ID();
    load.name = FoldersUtf8(group->Name());
    for (const VXGroupBase* child : group->Children()) load.children.push_back(FoldersUtf8(child->Name()));
    FoldersCount(*group, 0, load);
    CBitVector gathered;
    group->GetFiles(gathered, true);
    load.handedIsTheTrees = handed ? gathered.Count() == handed->Count() && gathered.Count() != 0 && gathered == *handed
                                   : gathered.Count() == 0;
    load.tick = ::GetTickCount64();
    loads.push_back(load);
    VXFileWndContainer::LoadGroup(std::move(group), kind, flat, oid, handed);
  }
  void Clear() override {
    ++clears;
    VXFileWndContainer::Clear();
  }
  size_t Shown() {
    CBitVector files;
    GetAllFiles(files, false);
    return files.Count();
  }

  int levels = 0;
  bool showGroups = true;
  std::vector<FoldersLoad> loads;
  int clears = 0;
};

// The client over that container; it notes when the tree's messages come.
class FoldersClient : public Client {
 public:
  using Client::Client;
  FoldersContainer& Container() { return *static_cast<FoldersContainer*>(GetContainer()); }
  std::vector<ULONGLONG> messages;

 protected:
  std::unique_ptr<VXFileWndContainer> MakeContainer(int number) override {
    return std::make_unique<FoldersContainer>(number);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg)) messages.push_back(::GetTickCount64());
    return Client::WindowProc(message, wParam, lParam);
  }
};

std::u16string FoldersResourceFile() {
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  return file ? *file : std::u16string();
}

bool FoldersTimerArmed(HWND window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window && plat::ui::WindowTimerForTesting(window, id, &state);
}

// The program, the catalogue lent to it with the folder model loaded, and
// either a client of its own or a database client whose Media & Folders
// tab holds one.
class FoldersRig {
 public:
  explicit FoldersRig(const foldersclienttest::Layout& layout = {{5, 5, 5}, 20, 1, 20})
      : program(folder, CSize(1200, 800), {}, FoldersResourceFile()), catalogue(folder, layout) {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = program.Started() && OpenEngine(false);
  }
  ~FoldersRig() {
    area.reset();
    own.reset();
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }

  bool OpenEngine(bool readOnly) {
    // The clients' file windows read the engine from threads of their own.
    area.reset();
    own.reset();
    program.App().LendEngineForTesting(nullptr);
    if (engine) {
      engine->Close(nullptr, 0);
      engine.reset();
      engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
      engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
      engine->Metabase().SetCreateLoadsToolListForTesting(false);
      engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
      if (engine->Open(CString(DatabasePath().c_str()), nullptr, 0, readOnly, true, false) != 10001u) return false;
    } else {
      std::filesystem::create_directories(folder.Posix("photos"));
      engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"folders", [&](CRKSQLite& db) {
        testsupport::CatalogTables tables(db);
        return catalogue.Write(tables);
      });
      if (!engine) return false;
    }
    program.App().LendEngineForTesting(engine.get());
    if (!program.App().GetFolderTree() && !program.App().CreateTreeModelsForTesting()) return false;
    program.App().GetFolderTree()->InnerLoadFromDB();
    return true;
  }
  std::u16string DatabasePath() const { return folder.Win(u"folders.rkd5"); }

  // A client of its own (no database client around it), its tree loaded.
  FoldersClient& Own() {
    own = std::make_unique<FoldersClient>(nullptr);
    EXPECT_TRUE(own->CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 760),
                              &program.HostWindow(), 1));
    EXPECT_TRUE(WaitForTree(*own));
    return *own;
  }
  // A database client filling the main window, a recording client in its first tab.
  FoldersClient& InArea() {
    area = std::make_unique<CViewWndDatabaseClient>();
    CRect client;
    program.HostWindow().GetClientRect(&client);
    EXPECT_TRUE(area->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program.HostWindow(), 1, nullptr));
    auto* made = dynamic_cast<FoldersClient*>(area->GetClient(CViewWndDatabaseClient::eTabFolders));
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(made && WaitForTree(*made));
    return *made;
  }
  static bool WaitForTree(FoldersClient& client) {
    return testsupport::PumpUntil([&] { return client.Tree() && client.Tree()->GetNodeItemCount() > 0; });
  }

  CDBFolderTree& Model() { return *program.App().GetFolderTree(); }
  CDBFolderTree::NodePtr Node(const std::u16string& name) {
    return Model().SearchFolder(catalogue.ByName(name).id);
  }
  CDBFolderTree::NodePtr Drive(const char16_t* name) { return Model().FindDrive(name); }
  CDBFolderTree::NodePtr Medium() {
    CDBFolderTree::NodePtr drive = Drive(u"D:");
    return drive && !drive->Children.empty() ? drive->Children.front() : nullptr;
  }
  // The node's item, its ancestors opened so that it can be clicked.
  HTREEITEM Reveal(FoldersClient& client, const CDBFolderTree::NodePtr& node) {
    CDBTreeWndTreeCtrl& tree = *client.Tree();
    const HTREEITEM item = node ? tree.FindItemByNode(node) : nullptr;
    for (HTREEITEM up = item ? tree.GetParentItem(item) : nullptr; up; up = tree.GetParentItem(up))
      tree.Expand(up, TVE_EXPAND);
    if (item) tree.EnsureVisible(item);
    return item;
  }
  void Click(FoldersClient& client, const CDBFolderTree::NodePtr& node, UINT flags) {
    CDBTreeWndTreeCtrl& tree = *client.Tree();
    const HTREEITEM item = Reveal(client, node);
    CRect label;
    ASSERT_TRUE(item && tree.GetItemRect(item, &label, TRUE));
    const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | flags, at);
    tree.SendMessage(WM_LBUTTONUP, flags, at);
  }
  // Nothing more will reach the client: neither the tree's announcement
  // nor the client's own reload is pending.
  static bool Settled(FoldersClient& client) {
    return testsupport::PumpUntil([&] {
      return !FoldersTimerArmed(client.Tree()->m_hWnd, CDBTreeWndTreeCtrl::eTimerAnnounce) &&
             !FoldersTimerArmed(client.m_hWnd, Client::kTimerReload);
    });
  }
  // The folder's location as the database file holds it.
  std::string StoredLocation(UINT id) {
    CRKSQLite db;
    if (db.Open(DatabasePath().c_str(), 1, true, true, true, 10) != 0) return "(no database)";
    testsupport::CatalogTables tables(db);
    CRKMemFile file(false, 4096, 4096);
    if (tables.folders.Get(id, file) != 0) return "(no folder)";
    file.Rewind();
    CRKFolder5 record;
    file >> record;
    return plat::ToUtf8(record.URI().WindowsPath());
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  foldersclienttest::Catalogue catalogue;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<FoldersClient> own;
  std::unique_ptr<CViewWndDatabaseClient> area;
  CViewWndDatabaseClient::FixedClientsForTesting fixed{
      [](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index != CViewWndDatabaseClient::eTabFolders) return nullptr;
        return std::make_unique<FoldersClient>(owner);
      }};
  bool ready = false;
};

}  // namespace

TEST(ViewWndClientFolders, EachNodeKindLoadsItsTreeOfGroupsDownToTheGroupLevels) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  FoldersContainer& container = client.Container();
  const CDBFolderTree::NodePtr database = rig.Model().GetRoot();
  // The drive C:'s group is named by its mount point; D: has none here.
  const std::string root = dbviewtest::RootDriveText();
  struct Case {
    const char* what;
    CDBFolderTree::NodePtr node;
    int levels;
    bool showGroups;
    int kind;
    UINT oid;
    bool flat;
    int type, id;
    std::string name;
    std::vector<std::string> children;
    size_t groups, files, depth;
  };
  const UINT t1 = rig.catalogue.ByName(u"T1").id;
  const std::vector<std::string> tops{"T1", "T2", "T3", "T4", "T5"};
  const std::vector<std::string> underT1{"T1-1", "T1-2", "T1-3", "T1-4", "T1-5"};
  const Case cases[] = {
      {"the database builds every level whatever the levels", database, 1, true, 1, 0, false, 1, 0, "Database",
       {root, "D:"}, 1 + 1 + 155 + 1 + 2 + 3, 3160, 5},
      {"the drive, all levels", rig.Drive(u"C:"), 0, true, 2, 0, false, 2, 20000000, root, tops, 156, 3100, 4},
      {"the drive, one level", rig.Drive(u"C:"), 1, true, 2, 0, false, 2, 20000000, root, tops, 6, 100, 2},
      {"the drive, two levels", rig.Drive(u"C:"), 2, true, 2, 0, false, 2, 20000000, root, tops, 31, 600, 3},
      {"the drive with groups hidden is flat", rig.Drive(u"C:"), 1, false, 2, 0, true, 2, 20000000, root, tops, 6,
       100, 2},
      {"the medium", rig.Medium(), 0, true, 3, 0, false, 3, 30000000, "DISC1 [0-6F]", {"Archive", "Trip"}, 3, 40, 2},
      {"a medium below a drive builds its own id", rig.Drive(u"D:"), 0, true, 2, 0, false, 2, 20000000, "D:",
       {"DISC1 [0-6F]", "DISC2 [0-DE]"}, 6, 60, 3},
      {"a folder, all levels", rig.Node(u"T1"), 0, true, 4, t1, false, 4, static_cast<int>(t1), "T1", underT1, 31,
       620, 3},
      {"a folder, one level", rig.Node(u"T1"), 1, true, 4, t1, false, 4, static_cast<int>(t1), "T1", underT1, 6,
       120, 2},
      {"a folder, two levels", rig.Node(u"T1"), 2, true, 4, t1, false, 4, static_cast<int>(t1), "T1", underT1, 31,
       620, 3},
      {"a folder with groups hidden has only its own files", rig.Node(u"T1"), 0, false, 4, t1, true, 4,
       static_cast<int>(t1), "T1", {}, 1, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.node);
    const HTREEITEM item = rig.Reveal(client, c.node);
    ASSERT_TRUE(item);
    client.Tree()->SelectAll(FALSE);
    client.Tree()->SelectItem(item);
    ASSERT_EQ(client.TreeWnd()->GetFocusedNode(), c.node);
    container.levels = c.levels;
    container.showGroups = c.showGroups;
    const size_t before = container.loads.size();
    client.ReloadFileWnd(false);
    ASSERT_EQ(container.loads.size(), before + 1) << "one load, at once";
    const FoldersLoad& load = container.loads.back();
    EXPECT_EQ(load.kind, c.kind);
    EXPECT_EQ(load.oid, c.oid);
    EXPECT_EQ(load.flat, c.flat);
    EXPECT_EQ(load.type, c.type);
    EXPECT_EQ(load.id, c.id);
    EXPECT_EQ(load.name, c.name);
    EXPECT_EQ(load.children, c.children);
    EXPECT_EQ(load.groups, c.groups);
    EXPECT_EQ(load.files, c.files);
    EXPECT_EQ(load.levels, c.depth);
    EXPECT_TRUE(load.handedIsTheTrees);
    // Above its pause threshold the file window waits; below it, it shows exactly those files.
    const size_t threshold = static_cast<size_t>(container.GetAutoPauseThreshold());
    if (threshold == 0 || c.files <= threshold) {
      EXPECT_EQ(container.Shown(), c.files);
    }
  }
  // Two drives below the database: the second's id counts on from the
  // first's; so does the second medium's below its drive.
  std::unique_ptr<CRKFileGroup> built(client.BuildFileGroup(nullptr, database, 0, true, 0, 0, nullptr));
  ASSERT_TRUE(built && built->Children().size() == 2);
  EXPECT_EQ(built->Children()[0]->ID(), 20000000);
  EXPECT_EQ(built->Children()[1]->ID(), 40000000);
  ASSERT_EQ(built->Children()[1]->Children().size(), 2u);
  EXPECT_EQ(built->Children()[1]->Children()[0]->ID(), 30000000);
  EXPECT_EQ(built->Children()[1]->Children()[1]->ID(), 60000000);
  // Nothing focused clears the file window.
  client.Tree()->SelectAll(FALSE);
  client.Tree()->SelectItem(nullptr);
  const int clears = container.clears;
  client.ReloadFileWnd(false);
  EXPECT_EQ(container.clears, clears + 1);
}

// The tree of groups follows what the tree shows: its sibling order and
// its filter (a branch the filter took out has no group, a folder kept as
// the path to a match has its own).
TEST(ViewWndClientFolders, TheTreeOfGroupsFollowsTheTreesOrderAndFilter) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  FoldersContainer& container = client.Container();
  CDBTreeWndTreeCtrl& tree = *client.Tree();
  struct Case {
    const char* what;
    bool reverse;
    const char16_t* filter;
    std::vector<std::string> children;
    size_t groups, files;
  } const cases[] = {
      {"the tree's order", false, u"", {"T1", "T2", "T3", "T4", "T5"}, 156, 3100},
      {"reversed", true, u"", {"T5", "T4", "T3", "T2", "T1"}, 156, 3100},
      {"filtered: the path and the match with its sub-folders", false, u"T1-3", {"T1"}, 1 + 1 + 1 + 5, 140},
      {"filtered and reversed", true, u"T2-", {"T2"}, 1 + 1 + 5 + 25, 620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropReverseSortOrder, c.reverse);
    tree.Filter().m_strText = c.filter;
    tree.Filter().m_nMode = STreeFilter::eContains;
    tree.Load(true);
    const HTREEITEM drive = rig.Reveal(client, rig.Drive(u"C:"));
    ASSERT_TRUE(drive);
    tree.SelectAll(FALSE);
    tree.SelectItem(drive);
    container.levels = 0;
    container.showGroups = true;
    const size_t before = container.loads.size();
    client.ReloadFileWnd(false);
    ASSERT_EQ(container.loads.size(), before + 1);
    const FoldersLoad& load = container.loads.back();
    EXPECT_EQ(load.children, c.children);
    EXPECT_EQ(load.groups, c.groups);
    EXPECT_EQ(load.files, c.files);
  }
}

// Every folder's group of a built tree is that folder as the catalogue
// holds it: kind 4, its id, its last name, its files in the record's order
// with the client's value, and the groups of exactly its sub-folders, in
// order, down to the group levels; a folder below them has none.
TEST(ViewWndClientFolders, EveryFoldersGroupIsItsRecordWithItsSubFoldersDownToTheLevels) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  const struct {
    const char* what;
    CDBFolderTree::NodePtr node;
    int levels;
    size_t folders;  // folder groups in the tree
  } cases[] = {
      {"the drive, all levels", rig.Drive(u"C:"), 0, 155},
      {"the drive, two levels", rig.Drive(u"C:"), 2, 30},
      {"a folder, one level", rig.Node(u"T2"), 1, 6},
      {"a folder at the last level", rig.Node(u"T3-4-5"), 0, 1},
      {"the medium", rig.Medium(), 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.node);
    std::unique_ptr<CRKFileGroup> built(
        client.BuildFileGroup(nullptr, c.node, c.node->FolderId, true, 0, c.levels, nullptr));
    ASSERT_TRUE(built);
    size_t folders = 0;
    std::function<void(const CRKFileGroup&, int)> check = [&](const CRKFileGroup& group, int depth) {
      if (group.Type() != CDBFolderTree::SNode::eFolder) {
        for (const VXGroupBase* child : group.Children()) check(*static_cast<const CRKFileGroup*>(child), depth + 1);
        return;
      }
      ++folders;
      const Written* written = nullptr;
      for (const Written& w : rig.catalogue.Folders())
        if (w.id == group.Oid()) written = &w;
      ASSERT_NE(written, nullptr) << group.Oid();
      SCOPED_TRACE(plat::ToUtf8(written->name));
      EXPECT_EQ(group.ID(), static_cast<int>(written->id));
      EXPECT_EQ(FoldersUtf8(group.Name()), plat::ToUtf8(written->name));
      std::vector<UINT> files;
      for (const CRKFileGroup::SData& entry : group.Data()) {
        files.push_back(entry.m_nFileID);
        EXPECT_EQ(entry.m_dValue, Client::kFileValue);
      }
      EXPECT_EQ(files, written->files);
      std::vector<UINT> children;
      for (const VXGroupBase* child : group.Children()) children.push_back(static_cast<const CRKFileGroup*>(child)->Oid());
      const bool below = c.levels != 0 && depth >= c.levels;
      EXPECT_EQ(children, below ? std::vector<UINT>() : written->children);
      for (const VXGroupBase* child : group.Children()) check(*static_cast<const CRKFileGroup*>(child), depth + 1);
    };
    check(*built, 0);
    EXPECT_EQ(folders, c.folders);
  }
}

TEST(ViewWndClientFolders, SeveralFoldersLoadOneRootAndAFolderTheCatalogueLostIsLeftOut) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  FoldersContainer& container = client.Container();
  container.levels = 0;
  rig.Click(client, rig.Node(u"T1"), 0);
  rig.Click(client, rig.Node(u"T2"), MK_CONTROL);
  rig.Click(client, rig.Node(u"T3"), MK_CONTROL);
  std::vector<UINT> selected;
  client.GetSelectedFolderIds(selected);
  ASSERT_EQ(selected.size(), 3u);
  const struct {
    const char* what;
    bool showGroups;
    size_t groups, files;
  } cases[] = {{"groups shown: each folder's tree", true, 1 + 3 * 31, 3 * 620}, {"groups hidden", false, 4, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    container.showGroups = c.showGroups;
    client.ReloadFileWnd(false);
    ASSERT_FALSE(container.loads.empty());
    const FoldersLoad& load = container.loads.back();
    EXPECT_EQ(load.kind, 4);
    EXPECT_EQ(load.oid, 0u);
    EXPECT_FALSE(load.flat);
    EXPECT_TRUE(load.handedIsTheTrees);
    EXPECT_EQ(load.name, "Selected folders");
    EXPECT_EQ(load.children, (std::vector<std::string>{"T1", "T2", "T3"}));
    EXPECT_EQ(load.groups, c.groups);
    EXPECT_EQ(load.files, c.files);
  }
  // T2 leaves the catalogue; the tree has not heard of it yet.
  container.showGroups = false;
  ASSERT_EQ(rig.engine->RemoveFolder(rig.catalogue.ByName(u"T2").id, false), 10001u);
  client.ReloadFileWnd(false);
  EXPECT_EQ(container.loads.back().children, (std::vector<std::string>{"T1", "T3"}));
  const size_t shown = container.Shown();
  EXPECT_EQ(shown, 40u);
  // Alone it loads nothing: the file window keeps what it shows.
  rig.Click(client, rig.Node(u"T2"), 0);
  ASSERT_EQ(client.GetSelectedFolderId(), rig.catalogue.ByName(u"T2").id);
  const size_t loads = container.loads.size();
  const int clears = container.clears;
  client.ReloadFileWnd(false);
  EXPECT_EQ(container.loads.size(), loads);
  EXPECT_EQ(container.clears, clears);
  EXPECT_EQ(container.Shown(), shown);
}

TEST(ViewWndClientFolders, ASelectionLoadsAtOnceAndTheRestOfItsBurstOnce250MillisecondsAfterTheLast) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.InArea();
  FoldersContainer& container = client.Container();
  ASSERT_TRUE(client.IsActiveClient());
  ASSERT_TRUE(FoldersRig::Settled(client));
  // Past the burst of any announcement the rig's own start made.
  const ULONGLONG quietFrom = client.messages.empty() ? 0 : client.messages.back();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return ::GetTickCount64() > quietFrom + Client::kReloadDelay + 20; }));
  const size_t before = container.loads.size();
  client.messages.clear();
  // A single change, announced by the tree at once, loads at once: no timer stands before it.
  ASSERT_TRUE(client.Tree()->SelectFolder(rig.catalogue.ByName(u"T1").id));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.loads.size() > before; }));
  ASSERT_EQ(client.messages.size(), 1u);
  EXPECT_LT(container.loads.back().tick, client.messages.front() + Client::kReloadDelay / 2) << "at once";
  EXPECT_EQ(container.loads.back().oid, rig.catalogue.ByName(u"T1").id);
  // Four more right after it, each announced to the client at once: a burst.
  for (const char16_t* name : {u"T2", u"T3", u"T4", u"T5"}) {
    ASSERT_TRUE(client.Tree()->SelectFolder(rig.catalogue.ByName(name).id));
    client.TreeWnd()->NotifySelectionChanged();
  }
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.loads.size() > before + 1; }));
  ASSERT_TRUE(FoldersRig::Settled(client));
  ASSERT_EQ(container.loads.size(), before + 2) << "one reload for the rest of the burst";
  ASSERT_GE(client.messages.size(), 5u);
  EXPECT_GE(container.loads.back().tick, client.messages.back() + Client::kReloadDelay - 10)
      << "250 ms after the last change the client heard";
  EXPECT_EQ(container.loads.back().oid, rig.catalogue.ByName(u"T5").id);

  // SelectFolder loads at once, and its own selection's announcement adds no second load.
  const size_t beforeSelect = container.loads.size();
  const UINT t3 = rig.catalogue.ByName(u"T3-2").id;
  client.SelectFolder(t3, false);
  ASSERT_EQ(container.loads.size(), beforeSelect + 1) << "at once";
  EXPECT_EQ(container.loads.back().oid, t3);
  EXPECT_EQ(client.GetPendingFolderId(), 0u);
  ASSERT_TRUE(FoldersRig::Settled(client));
  EXPECT_EQ(container.loads.size(), beforeSelect + 1);
  // With noReload the tree's own announcement loads it later.
  const UINT t4 = rig.catalogue.ByName(u"T4").id;
  client.SelectFolder(t4, true);
  EXPECT_EQ(container.loads.size(), beforeSelect + 1);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.loads.size() > beforeSelect + 1; }));
  EXPECT_EQ(container.loads.back().oid, t4);
}

TEST(ViewWndClientFolders, ASelectionMadeWhileCollectionsIsShownLoadsWhenTheTabComesBack) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.InArea();
  FoldersContainer& container = client.Container();
  ASSERT_TRUE(FoldersRig::Settled(client));
  rig.area->SelectTab(CViewWndDatabaseClient::eTabCollections);
  ASSERT_FALSE(client.IsActiveClient());
  const size_t before = container.loads.size();
  const UINT t2 = rig.catalogue.ByName(u"T2").id;
  // Cleared first: the tree may announce a single change within the call.
  client.messages.clear();
  ASSERT_TRUE(client.Tree()->SelectFolder(t2));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !client.messages.empty(); })) << "the tree announced it";
  ASSERT_TRUE(FoldersRig::Settled(client));
  EXPECT_EQ(container.loads.size(), before) << "nothing while another tab is shown";
  rig.area->SelectTab(CViewWndDatabaseClient::eTabFolders);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container.loads.size() > before; }));
  EXPECT_EQ(container.loads.back().oid, t2);
}

namespace {

// Answers the next relocation dialog: the target typed, the folders of
// the given names left unchosen, then OK.
void FoldersRelocateAnswer(testsupport::ModalScript& script, std::vector<std::string>& listed,
                           const std::u16string& target, const std::vector<std::string>& leave) {
  script.step = [&listed, target, leave] {
    HWND dialog = dbviewtest::FindShownDialog(CDlgRelocateDriveMedia::kIDTarget);
    HWND list = dialog ? ::GetDlgItem(dialog, CDlgRelocateDriveMedia::kIDFolders) : nullptr;
    HWND edit = dialog ? ::GetDlgItem(dialog, CDlgRelocateDriveMedia::kIDTarget) : nullptr;
    if (!list || !edit) return false;
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t text[1024] = {};
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(plat::ToUtf8(std::u16string(text)));
      // The list names the folders by their POSIX paths.
      for (const std::string& name : leave)
        if (listed.back().find("/" + name + "/") != std::string::npos)
          ::SendMessageW(list, LB_SETSEL, FALSE, i);
    }
    ::SetWindowTextW(edit, target.c_str());
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  script.Start();
}

}  // namespace

TEST(ViewWndClientFolders, RelocatingADriveOrAMediumMovesTheChosenTopFoldersInTheCatalogue) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  std::filesystem::create_directories(rig.folder.Posix("moved"));
  std::filesystem::create_directories(rig.folder.Posix("disc"));
  const std::string testFolder = plat::ToUtf8(rig.folder.Win(u""));
  // The folder's directory after its drive, as relocation keeps it.
  const std::string photos = testFolder.substr(2) + (testFolder.back() == '\\' ? "" : "\\") + "photos\\";
  struct Case {
    const char* what;
    std::function<CDBFolderTree::NodePtr()> node;  // a relocation rebuilds the tree's model
    UINT command;
    std::u16string target;
    std::vector<std::string> leave;
    std::vector<std::pair<std::string, std::string>> stored;  // folder name, location afterwards
  };
  const std::string moved = plat::ToUtf8(rig.folder.Win(u"moved"));
  const std::string disc = plat::ToUtf8(rig.folder.Win(u"disc"));
  const Case cases[] = {
      {"the drive into a folder, T5 left where it was", [&] { return rig.Drive(u"C:"); }, Client::kCmdRelocateDrive,
       rig.folder.Win(u"moved\\"), {"T5"},
       {{"T1", moved + photos + "T1\\"}, {"T4", moved + photos + "T4\\"}, {"T1-2", moved + photos + "T1\\T1-2\\"},
        {"T5", plat::ToUtf8(rig.folder.Win(u"photos\\T5\\"))}}},
      {"the medium into another", [&] { return rig.Medium(); }, Client::kCmdRelocateMedia, rig.folder.Win(u"disc"), {},
       {{"Archive", disc + "\\Archive\\"}, {"Trip", disc + "\\Trip\\"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.node());
    client.Tree()->SelectAll(FALSE);
    client.Tree()->SelectItem(rig.Reveal(client, c.node()));
    EXPECT_EQ(apptest::UpdateCommand(client, c.command).enabled, 1);
    testsupport::ModalScript script, message;
    std::vector<std::string> listed, shown;
    FoldersRelocateAnswer(script, listed, c.target, c.leave);
    dbviewtest::AnswerTaskDialogs(message, shown);
    client.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_FALSE(listed.empty()) << "the dialog listed the top folders";
    EXPECT_EQ(shown, std::vector<std::string>{}) << "no error";
    message.DestroyWindow();
    for (const auto& [name, location] : c.stored)
      EXPECT_EQ(rig.StoredLocation(rig.catalogue.ByName(plat::FromUtf8(name)).id), location) << name;
    script.DestroyWindow();
  }
}

TEST(ViewWndClientFolders, ATargetWhoseVolumeCannotBeReadMovesNothingAndSaysSoOnce) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  FoldersClient& client = rig.Own();
  client.Tree()->SelectItem(rig.Reveal(client, rig.Medium()));
  const UINT archive = rig.catalogue.ByName(u"Archive").id, trip = rig.catalogue.ByName(u"Trip").id;
  const std::string archiveBefore = rig.StoredLocation(archive), tripBefore = rig.StoredLocation(trip);
  testsupport::ModalScript dialog, message;
  std::vector<std::string> listed, shown;
  FoldersRelocateAnswer(dialog, listed, u"Q:\\Elsewhere", {});
  dbviewtest::AnswerTaskDialogs(message, shown);
  client.SendMessage(WM_COMMAND, Client::kCmdRelocateMedia, 0);
  EXPECT_EQ(listed.size(), 2u);
  ASSERT_EQ(shown.size(), 1u) << "one message for the whole relocation";
  EXPECT_NE(shown[0].find("16000"), std::string::npos) << shown[0];
  EXPECT_EQ(rig.StoredLocation(archive), archiveBefore);
  EXPECT_EQ(rig.StoredLocation(trip), tripBefore);
  dialog.DestroyWindow();
  message.DestroyWindow();
}

TEST(ViewWndClientFolders, AReadOnlyDatabaseDisablesTheCommandsThatChangeIt) {
  if (!testsupport::InFreshProcess()) return;
  FoldersRig rig;
  ASSERT_TRUE(rig.ready);
  struct Case {
    const char* what;
    std::function<CDBFolderTree::NodePtr()> node;
    UINT command;
  };
  const Case cases[] = {
      {"rescan drive", [&] { return rig.Drive(u"C:"); }, Client::kCmdRescanDrive},
      {"relocate drive", [&] { return rig.Drive(u"C:"); }, Client::kCmdRelocateDrive},
      {"rescan medium", [&] { return rig.Medium(); }, Client::kCmdRescanMedia},
      {"relocate medium", [&] { return rig.Medium(); }, Client::kCmdRelocateMedia},
      {"relocate folder", [&] { return rig.Node(u"T1"); }, Client::kCmdRelocateFolder},
      {"friendly names", [&] { return rig.Node(u"T1"); }, Client::kCmdToggleFriendly},
  };
  for (bool readOnly : {false, true}) {
    ASSERT_TRUE(rig.OpenEngine(readOnly));
    FoldersClient& client = rig.Own();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (readOnly ? " read-only" : " writable"));
      client.Tree()->SelectAll(FALSE);
      client.Tree()->SelectItem(rig.Reveal(client, c.node()));
      EXPECT_EQ(apptest::UpdateCommand(client, c.command).enabled, readOnly ? 0 : 1);
    }
    EXPECT_EQ(apptest::UpdateCommand(client, Client::kCmdFolderFind).enabled, 1) << "the filter always opens";
    // A command of another node's kind stays off.
    client.Tree()->SelectItem(rig.Reveal(client, rig.Node(u"T1")));
    EXPECT_EQ(apptest::UpdateCommand(client, Client::kCmdRelocateDrive).enabled, 0);
    // The database's group says whether it can change.
    client.Tree()->SelectItem(client.Tree()->FindItemByNode(rig.Model().GetRoot()));
    client.ReloadFileWnd(false);
    ASSERT_FALSE(client.Container().loads.empty());
    EXPECT_EQ(client.Container().loads.back().name, readOnly ? "Database (read-only)" : "Database");
  }
}
