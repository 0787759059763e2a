// The folder properties pane inside the real Media & Folders tree pane
// over the catalogue of tests/panes/FolderTreeTestSupport.h (drive C: with
// the test's folders, drive D: with two media and not reachable), on the
// offscreen platform with the shipped resource file: the rows of each kind
// of node as one table (the database's statistics, an online drive's volume
// data and percentages, an offline drive's name with the offline text, a
// medium's label and serial, a folder's counts and sizes equal to the
// engine's own); the percentages of a drive of size 0; the edits as one
// table (rename on disk, friendly name, comment, thumbnail, colour mode,
// text and background colour) read back from the engine and undone; a
// rename the engine refuses shows its message, the stored name and leaves
// no undo step; the second of two drives shown again after an engine
// event; twenty events merged into one refresh a second after the last,
// none during a batch and one at its end; the statistics worker's rounds
// while the root is shown, its stop within the wait and its connection
// released.
#include "src/app/dbview/ViewPaneFoldersTreeProps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using namespace foldertreetest;
using FolderProps = CViewPaneFoldersTreeProps;

std::string FolderPropsUtf8(const CString& text) { return treemodelstest::Utf8(text); }

// Counts are expected in the locale's own formatting, not as plain digits, so the comparison
// follows whatever grouping the locale applies.
CString FolderPropsNumber(unsigned value) { return VXNLSLocale().Number(value, 1024, 0, nullptr); }

// This rig goes one step further than a loaded folders pane: it also opens the properties tab and
// keeps a pointer to its pane. Tests then drive that pane by ShowNode or ShowFolder, read it by
// Rows and Value, change it by Edit, and compare with the engine's record from Stored. Engine()
// feeds it events without the engine having changed anything.
struct FolderPropsRig {
  FolderPropsRig()
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()), db(program.App(), folder) {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    // The task manager is started before the pane is created, as the edit tests count and run undo
    // steps through it.
    ready = program.Started() && db.ready && program.App().StartTaskManagerForTesting() &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 760),
                            &program.HostWindow(), 1) != FALSE &&
            pane.CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 760), &client,
                          CViewPaneFoldersTree::kPaneId) != FALSE;
    // On a failed start props stays null and ready false; the pane must not be loaded without its
    // window.
    if (!ready) return;
    pane.Load();
    props = Show();
    // Ready is decided a second time, since the pane may exist while its properties sub-pane or
    // that sub-pane's window does not.
    ready = props && props->m_hWnd;
  }
  // The props pointer is only borrowed from the pane, so nothing is deleted through it here.
  ~FolderPropsRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // The sub-pane is made on its first show, hence the wait; the cast gives null if it never came
  // or is of another class.
  FolderProps* Show() {
    pane.GetPaneManager()->ShowPane(FolderProps::kPaneId, FALSE);
    testsupport::PumpUntil([&] { return pane.GetSubPane(FolderProps::kPaneId) != nullptr; });
    return dynamic_cast<FolderProps*>(pane.GetSubPane(FolderProps::kPaneId));
  }
  CDBTreeWndTreeCtrl& Tree() { return *pane.GetTreeWnd()->GetTree(); }
  CDBFolderTree::NodePtr Drive(const char16_t* name) { return db.Model().FindDrive(name); }
  CDBFolderTree::NodePtr Medium(const char16_t* drive, DWORD serial) {
    return db.Model().FindMedium(Drive(drive), serial);
  }
  // The folder selected in the tree and shown as the tree pane shows it.
  bool ShowFolder(UINT id) {
    // False here means the tree could not select the folder. After a selection the focused node is
    // handed over directly, so a test need not wait for the selection message, and the final
    // comparison catches a pane that shows some other folder.
    if (!Tree().SelectFolder(id)) return false;
    props->ShowNode(pane.GetTreeWnd()->GetFocusedNode());
    return props->GetShownFolderId() == id;
  }
  // Collects ids into a set, so tests compare which rows exist and not their order.
  std::set<int> Rows() {
    std::set<int> rows;
    VXPropertyXTPGrid& grid = props->Grid();
    // The property rows: categories and the schemas' group headings left out.
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
      // The cast gives null for grid items of other classes, and a row without a property is
      // skipped as well.
      const auto* row = dynamic_cast<VXPropertyXTPGridItem*>(grid.GetGridView().GetItem(i));
      if (row && row->GetProperty()) rows.insert(static_cast<int>(row->GetID()));
    }
    return rows;
  }
  std::string Value(int id) {
    VXPropertyXTPGridItem* row = props->Grid().FindItemByID(id);
    // A missing row reads as "(no row)", so an expected empty string proves that the row is there
    // and has no value.
    return row ? FolderPropsUtf8(row->GetValue()) : "(no row)";
  }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) {
    // Returns false when the row is missing or refuses its editor; true says only that the text
    // was committed, not that the engine took it.
    VXPropertyXTPGridItem* row = props->Grid().FindItemByID(id);
    if (!row) return false;
    // The grid opens the editor of its selected item, so the row has to be selected first.
    row->Select();
    if (!props->Grid().EditSelectedItem()) return false;
    props->Grid().GetInplaceEdit()->SetWindowText(text);
    props->Grid().EndEditItem(TRUE);
    return true;
  }
  // Fetches the record anew on each call, so a check sees what the engine holds and not what the
  // grid displays.
  CRKFolder5 Stored(UINT id) {
    CRKFolder5 record;
    db.engine->GetFolder(id, &record);
    return record;
  }
  CRKTaskManager& Tasks() { return *program.App().GetTaskManager(); }
  // Hands the event straight to the pane, past the application's dispatcher. The event lives on
  // this stack frame and is passed by address, so it is valid only until the call returns.
  void Engine(UINT code, UINT id) {
    VXEvent event(SEventID{CRKEngine5::kEventGroup, code}, id, 0, nullptr, nullptr, nullptr, 0, 0);
    pane.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }

  // The order matters for construction and, reversed, for destruction: the catalogue needs the
  // program and folder, the pane needs the client's address.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  dbviewtest::Client client;
  CViewPaneFoldersTree pane{&client};
  FolderProps* props = nullptr;
  bool ready = false;
};

}  // namespace

TEST(ViewPaneFoldersTreeProps, EachKindOfNodeShowsItsRowsAndValues) {
  if (!testsupport::InFreshProcess()) return;
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  CRKEngine5& engine = *rig.db.engine;
  CRKEngine5::SStats stats;
  // The expected statistics come from the engine itself, so the table stays right when the test
  // catalogue changes.
  engine.GetStats(stats);
  __int64 ownSize = 0, totalSize = 0, count = 0;
  // The flag chooses between the folder's own files and the total with subfolders. The count is
  // overwritten by the second call and not used; only the two sizes go into the expected "own
  // (total)" text.
  engine.CalculateFolderFileSize(kHolidays, false, ownSize, count, nullptr, nullptr);
  engine.CalculateFolderFileSize(kHolidays, true, totalSize, count, nullptr, nullptr);
  const VXNLSLocale locale;
  const std::string sizes =
      FolderPropsUtf8(locale.FileSize(ownSize)) + " (" + FolderPropsUtf8(locale.FileSize(totalSize)) + ")";
  // Looked up once and captured by the table, so the model must not be reloaded before the loop
  // has run.
  const CDBFolderTree::NodePtr medium = rig.Medium(u"D:", 111);
  ASSERT_TRUE(medium);
  struct Case {
    const char* what;
    std::function<void()> show;
    int kind;
    std::set<int> rows;
    std::vector<std::pair<int, std::string>> values;
  };
  // A drive and a medium in it show the same set of rows and differ only in the values.
  const std::set<int> driveRows = {1000, 1010, 1020, 1030, 1040, 1050, 1060, 1070};
  // Row sets are compared whole, so an extra row fails just as a missing one does, while values
  // lists only selected rows. The folder without files differs from the other folder by having no
  // row 60.
  const Case cases[] = {
      {"the database", [&] { rig.props->ShowNode(rig.db.Model().GetRoot()); }, FolderProps::eKindDatabase,
       {2000, 2010, 2020, 2030, 2040, 2050},
       // The catalogue's file by its POSIX path.
       {{2000, plat::ToUtf8(plat::DisplayPath(engine.DB().GetFileName().view()))},
        {2020, FolderPropsUtf8(FolderPropsNumber(stats.Folders))},
        {2030, FolderPropsUtf8(FolderPropsNumber(stats.Files))},
        {2040, FolderPropsUtf8(FolderPropsNumber(stats.Groups))},
        {2050, FolderPropsUtf8(locale.FileSize(static_cast<__int64>(stats.TotalFileSize)))}}},
      {"an offline drive", [&] { rig.props->ShowNode(rig.Drive(u"D:")); }, FolderProps::eKindDrive, driveRows,
       {{1000, "D: (offline)"}, {1020, ""}, {1030, ""}, {1040, ""}, {1050, "0"}, {1060, ""}}},
      {"a medium in an offline drive", [&] { rig.props->ShowNode(medium); }, FolderProps::eKindMedium, driveRows,
       {{1000, "D: (offline)"}, {1060, FolderPropsUtf8(medium->MediumLabel)},
        {1070, FolderPropsUtf8(VXFileSystem::FormatVolumeSerialNumber(111))}}},
      {"a folder", [&] { ASSERT_TRUE(rig.ShowFolder(kHolidays)); }, FolderProps::eKindFolder,
       {10, 20, 30, 40, 60, 65, 66, 67, 70, 80, 90, 100, 110, 120},
       {{20, "2019 Holidays"}, {70, "12 (42)"}, {80, sizes}, {90, "1"}, {110, "Yes"}}},
      {"a folder without files", [&] { ASSERT_TRUE(rig.ShowFolder(kEmpty)); }, FolderProps::eKindFolder,
       {10, 20, 30, 40, 65, 66, 67, 70, 80, 90, 100, 110, 120}, {{70, "0 (0)"}, {110, "No"}}},
  };
  // The cases share one pane and run in order, so each also tests the change from the kind shown
  // before it.
  for (const Case& c : cases) {
    // An ASSERT inside one of the show lambdas leaves only that lambda; the checks below still run
    // and report the case.
    c.show();
    EXPECT_EQ(rig.props->GetShownKind(), c.kind) << c.what;
    EXPECT_TRUE(rig.props->Grid().IsWindowVisible()) << c.what;
    EXPECT_EQ(rig.Rows(), c.rows) << c.what;
    for (const auto& [id, value] : c.values) EXPECT_EQ(rig.Value(id), value) << c.what << ", row " << id;
  }

  // An online drive: its volume, sizes and the free share as a bar.
  rig.props->ShowNode(rig.Drive(u"C:"));
  // The drive by its mount point.
  EXPECT_EQ(rig.Value(1000), "/");
  // The drive is the machine's own, so only the presence and form of its values can be checked,
  // not exact figures.
  EXPECT_NE(rig.Value(1010), "") << "the file system";
  EXPECT_NE(rig.Value(1020), "");
  EXPECT_NE(rig.Value(1030).find("%)"), std::string::npos) << rig.Value(1030);
  // Reads the leading digits of the bar's value; text that does not begin with a number would
  // throw and end the test.
  const int available = std::stoi(rig.Value(1050));
  EXPECT_TRUE(available >= 0 && available <= 100) << available;

  // A folder on a medium that is not in its drive: offline, its texts not editable.
  ASSERT_TRUE(rig.ShowFolder(kTrip));
  EXPECT_EQ(rig.Value(FolderProps::ePropOffline), "No");
  for (int id : {FolderProps::ePropName, FolderProps::ePropFriendlyName, FolderProps::ePropComment})
    EXPECT_FALSE(rig.props->CanEditRow(rig.props->Grid().FindItemByID(id))) << "row " << id;
  // The contrast to the folder before: here the drive is reachable, so the name may be edited.
  ASSERT_TRUE(rig.ShowFolder(kHolidays));
  EXPECT_TRUE(rig.props->CanEditRow(rig.props->Grid().FindItemByID(FolderProps::ePropName)));
  EXPECT_FALSE(rig.props->CanEditRow(rig.props->Grid().FindItemByID(FolderProps::ePropNeedsRescan)))
      << "the rescan row only through its button";

  // A null node is a valid argument and means that nothing is selected.
  rig.props->ShowNode(nullptr);
  EXPECT_EQ(rig.props->GetShownKind(), FolderProps::eKindNone);
  EXPECT_FALSE(rig.props->Grid().IsWindowVisible()) << "nothing shown, the pane paints itself";
}

// Needs neither a rig nor a fresh process, as the calculation is a static function of two numbers.
TEST(ViewPaneFoldersTreeProps, TheSharesOfADiskOfSizeZeroAreZero) {
  struct Case {
    ULONGLONG total, free;
    double used, freeShare;
  };
  // With 200 in all and 50 free, 150 are used, which gives 75 and 25 percent. The shares add up to
  // 100 except for a total of 0, where a division is impossible and both are 0.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{200, 50, 75, 25}, Case{1000, 1000, 0, 100}}) {
    // Both start at -1, which no case expects, so an output left unwritten fails.
    double used = -1, freeShare = -1;
    FolderProps::DrivePercents(c.total, c.free, used, freeShare);
    EXPECT_DOUBLE_EQ(used, c.used) << c.total << "/" << c.free;
    EXPECT_DOUBLE_EQ(freeShare, c.freeShare) << c.total << "/" << c.free;
  }
}

TEST(ViewPaneFoldersTreeProps, EditsLandInTheFolderRecordAndUndoGivesBackWhatWasStored) {
  if (!testsupport::InFreshProcess()) return;
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  CRKEngine5& engine = *rig.db.engine;
  // Writes the colour mode through the engine and not through the pane, reading the record anew so
  // that the other fields keep their stored values. The ASSERT inside ends only this lambda, not
  // the test.
  const auto colors = [&](DWORD mode) {
    CRKFolder5 folder = rig.Stored(kBeach);
    folder.ColorCodeSettings() = mode;
    ASSERT_EQ(engine.SetFolder(&folder, CRKEngine5::eFolderUpdateColor), 10001u);
  };
  // The flag tells whether a colour is set at all. Undo therefore has to clear the flag, not
  // merely put an old colour value back, to read as "none" again.
  const auto text = [](const CRKFolder5& f) {
    return (f.Flags() & FolderProps::eFolderFlagTextColor) ? std::to_string(static_cast<DWORD>(f.TextColor())) : "none";
  };
  const auto back = [](const CRKFolder5& f) {
    return (f.Flags() & FolderProps::eFolderFlagBackColor) ? std::to_string(static_cast<DWORD>(f.BackColor())) : "none";
  };
  CRKFolder5 beach = rig.Stored(kBeach);
  // The thumbnail case picks the file at index 1, so the folder must hold at least two.
  ASSERT_GE(beach.Files().size(), 2u);
  // Storing the first file as the thumbnail gives that case a known value to return to: typing "1"
  // selects Files()[1], and undo has to bring back Files()[0].
  beach.Thumbnail() = beach.Files()[0];
  ASSERT_EQ(engine.SetFolder(&beach, CRKEngine5::eFolderUpdateThumb), 10001u);
  struct Case {
    const char* what;
    int property;
    std::u16string typed;
    std::function<std::string(const CRKFolder5&)> stored;
    std::string after, before;
    DWORD mode;  // the colour mode stored before the edit
  };
  // Each case names the typed text, how to read the result from a record, and the value after the
  // edit and after undo. RGB keeps red in the lowest byte, so #102030 is stored as 0x302010 and
  // compared as "3153936". The two colour cases start from mode 1, the others from 0.
  const Case cases[] = {
      {"a rename", FolderProps::ePropName, u"Beach Day",
       [](const CRKFolder5& f) { return FolderPropsUtf8(CString(f.URI().LastName().c_str())); }, "Beach Day", "Beach", 0},
      {"a friendly name", FolderProps::ePropFriendlyName, u"Seaside",
       [](const CRKFolder5& f) { return FolderPropsUtf8(f.FriendlyNameText()); }, "Seaside", "", 0},
      {"a comment", FolderProps::ePropComment, u"Sand <and> sea",
       [](const CRKFolder5& f) { return FolderPropsUtf8(f.Comment()); }, "Sand <and> sea", "", 0},
      {"the thumbnail", FolderProps::ePropThumbnail, u"1",
       [](const CRKFolder5& f) { return std::to_string(f.Thumbnail()); }, std::to_string(beach.Files()[1]),
       std::to_string(beach.Thumbnail()), 0},
      {"the colour mode", FolderProps::ePropColorCoded, u"Own colours",
       [](const CRKFolder5& f) { return std::to_string(f.ColorCodeSettings()); }, "1", "0", 0},
      {"a text colour", FolderProps::ePropTextColor, u"#102030", text,
       std::to_string(static_cast<DWORD>(RGB(0x10, 0x20, 0x30))), "none", 1},
      {"a background colour", FolderProps::ePropBackColor, u"#A0B0C0", back,
       std::to_string(static_cast<DWORD>(RGB(0xA0, 0xB0, 0xC0))), "none", 1},
  };
  // Every case works on the same folder and relies on the undo of the one before to have restored
  // it; the rename, for example, has to be reversed before the friendly name is tried.
  for (const Case& c : cases) {
    // The mode is stored before the folder is shown, so the pane builds its rows from the right
    // mode.
    colors(c.mode);
    ASSERT_TRUE(rig.ShowFolder(kBeach)) << c.what;
    // Empties the queue after the preparation, so that the single step counted below can only come
    // from the edit.
    rig.Tasks().Clear();
    ASSERT_TRUE(rig.Edit(c.property, c.typed.c_str())) << c.what;
    EXPECT_EQ(c.stored(rig.Stored(kBeach)), c.after) << c.what;
    EXPECT_EQ(rig.Tasks().UndoQueueLength(), 1u) << c.what << ": one undo step";
    ASSERT_TRUE(rig.Tasks().Undo()) << c.what;
    EXPECT_EQ(c.stored(rig.Stored(kBeach)), c.before) << c.what << ", undone";
  }
  // The rename moved a real directory, so undoing the record alone would not be enough.
  EXPECT_TRUE(std::filesystem::is_directory(rig.folder.Posix("photos/2019 Holidays/Beach"))) << "renamed back on disk";
}

TEST(ViewPaneFoldersTreeProps, ARefusedRenameShowsItsMessageAndTheStoredNameAndLeavesNoUndoStep) {
  if (!testsupport::InFreshProcess()) return;
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  // A directory of the wanted name already lies beside Beach, which gives the engine a reason to
  // refuse.
  std::filesystem::create_directories(rig.folder.Posix("photos/2019 Holidays/Taken"));
  ASSERT_TRUE(rig.ShowFolder(kBeach));
  rig.Tasks().Clear();
  // The answers are set up before the edit, because the message is modal and would otherwise wait
  // for a user inside Edit().
  testsupport::ModalScript script;
  std::vector<std::string> shown;
  dbviewtest::AnswerTaskDialogs(script, shown);
  // Edit() still returns true: the text was committed to the row, and the refusal comes from the
  // engine behind it.
  ASSERT_TRUE(rig.Edit(FolderProps::ePropName, u"Taken"));
  EXPECT_EQ(shown.size(), 1u) << "the engine's message";
  EXPECT_EQ(FolderPropsUtf8(CString(rig.Stored(kBeach).URI().LastName().c_str())), "Beach");
  // The row may be set back after the edit has returned, hence the wait instead of a direct
  // comparison.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Value(FolderProps::ePropName) == "Beach"; }))
      << "the stored name shown again: " << rig.Value(FolderProps::ePropName);
  EXPECT_EQ(rig.Tasks().UndoQueueLength(), 0u);
}

TEST(ViewPaneFoldersTreeProps, TheSecondOfTwoDrivesIsShownAgainAfterAnEngineEvent) {
  if (!testsupport::InFreshProcess()) return;
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Drive(u"C:") && rig.Drive(u"D:"));
  rig.props->ShowNode(rig.Drive(u"D:"));
  ASSERT_EQ(rig.Value(FolderProps::ePropDriveName), "D: (offline)");
  // Taken before the event, so that the wait below can tell a new refresh from earlier ones.
  const unsigned before = rig.props->GetReshowsForTesting();
  // The event concerns a folder, not the drive on show; the refresh still has to find its way back
  // to D: and not stop at the first drive.
  rig.Engine(CRKEngine5::eEventFolderChanged, kMisc);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.props->GetReshowsForTesting() > before; }));
  EXPECT_EQ(rig.props->GetShownKind(), FolderProps::eKindDrive);
  EXPECT_EQ(rig.Value(FolderProps::ePropDriveName), "D: (offline)") << "the same drive, not the first";

  // A model rebuilt without the node: nothing to show.
  rig.db.Model().InnerLoadFromDB();
  // The node is looked up after the reload, as a node taken from the model before it may no longer
  // belong to the tree.
  rig.props->ShowNode(rig.Medium(u"D:", 222));
  ASSERT_EQ(rig.props->GetShownKind(), FolderProps::eKindMedium);
  // Removing this folder takes medium 222 out of the model at the next load, which leaves the pane
  // showing a node that cannot be found again.
  ASSERT_EQ(rig.db.engine->RemoveFolder(kArchive, false), 10001u);
  rig.db.Model().InnerLoadFromDB();
  // Called directly, so the result can be checked without waiting for the delayed refresh.
  rig.props->Reshow();
  EXPECT_EQ(rig.props->GetShownKind(), FolderProps::eKindNone);
  EXPECT_FALSE(rig.props->Grid().IsWindowVisible());
}

TEST(ViewPaneFoldersTreeProps, EngineEventsGiveOneRefreshASecondAfterTheLastAndNoneDuringABatch) {
  if (!testsupport::InFreshProcess()) return;
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.ShowFolder(kMisc));
  const unsigned before = rig.props->GetReshowsForTesting();
  ULONGLONG last = 0;
  for (int i = 0; i < 20; ++i) {
    rig.Engine(CRKEngine5::eEventFolderChanged, kMisc);
    // Noted anew after each event, since the delay is measured from the last one and not from the
    // first.
    last = ::GetTickCount64();
  }
  EXPECT_EQ(rig.props->GetReshowsForTesting(), before) << "none at once";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.props->GetReshowsForTesting() > before; }));
  // The limit is 990 and not 1000 because GetTickCount64 advances in steps of several
  // milliseconds, so a full second can measure slightly short.
  EXPECT_GE(::GetTickCount64() - last, 990u) << "a second after the last event";
  // Twenty events raise the counter by exactly one; a refresh for each would have given before +
  // 20.
  EXPECT_EQ(rig.props->GetReshowsForTesting(), before + 1) << "one refresh for all twenty";

  COrvidaApp& app = rig.program.App();
  // The application and the pane are told separately, first the application, both here and at the
  // batch's end, as this test passes events to the pane by direct calls.
  app.DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 1, 0), false);
  rig.pane.OnAppEvent(SAppEvent(eAppEventBatchBegin, 1, 0));
  for (int i = 0; i < 20; ++i) rig.Engine(CRKEngine5::eEventFolderChanged, kMisc);
  EXPECT_EQ(rig.props->GetReshowsForTesting(), before + 1);
  app.DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
  rig.pane.OnAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0));
  // No messages are pumped before this check, so the pending refresh has to run while the batch's
  // end is being handled and not a second later.
  EXPECT_EQ(rig.props->GetReshowsForTesting(), before + 2) << "one refresh as the batch ends";
  // A second end without new events finds nothing pending, so the counter stays at before + 2.
  rig.pane.OnAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0));
  EXPECT_EQ(rig.props->GetReshowsForTesting(), before + 2) << "nothing pending any more";
}

TEST(ViewPaneFoldersTreePropsThreads, TheStatisticsWorkerRefreshesTheRootAndStopsWithItsConnectionReleased) {
  if (!testsupport::InFreshProcess()) return;
  // Declared before the rig, so the period is in place when the pane starts its worker and is
  // given up only after the rig is gone.
  VXVPFTPStatsDelegate::PeriodForTesting period(40);
  FolderPropsRig rig;
  ASSERT_TRUE(rig.ready);
  // A borrowed pointer that is read again after the pane's window is destroyed, so the worker
  // object has to outlive that window.
  VXVPFTPStatsDelegate* worker = rig.props->GetStatsWorker();
  ASSERT_TRUE(worker);
  EXPECT_EQ(worker->Name(), CString(u"StatsDelegate"));
  // The root has to be on show, as the worker's rounds refresh the database's statistics.
  rig.props->ShowNode(rig.db.Model().GetRoot());
  // Counted after the root is shown, so that this first display is not taken for a refresh by the
  // worker.
  const unsigned reshows = rig.props->GetReshowsForTesting();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return worker->RoundsForTesting() >= 2; }));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.props->GetReshowsForTesting() >= reshows + 2; }))
      << "each round re-shows the root";
  EXPECT_EQ(rig.props->GetShownKind(), FolderProps::eKindDatabase);

  // The time covers the whole destruction of the window, including the wait for the worker to end.
  const ULONGLONG start = ::GetTickCount64();
  rig.props->DestroyWindow();
  EXPECT_LT(::GetTickCount64() - start, FolderProps::kStopWait) << "stopped within its wait";
  // DestroyWindow must not return with the thread still running; the result has to be complete at
  // this point without any further pumping.
  EXPECT_TRUE(worker->AsynchResult().IsComplete());
  EXPECT_TRUE(VXVPFTPStatsDelegate::LastReleasedForTesting()) << "its connection released";
}
