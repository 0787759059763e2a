// The reusable folder tree over a real engine catalogue on the offscreen
// platform: the filters as one table (text in its three modes and as a
// pattern, ignoring case; the offline and emptiness flags; a drive whose
// folders are all hidden removed, kept without a filter; every item open
// under a text filter); the texts with counts and sizes, also counted
// within a file set; the icons of online and offline folders and drives;
// the check cycles as one table over style, sub-folders and Ctrl, with
// the marks of the ancestors, single marking, reset and stored marks, the
// space bar and a click on the state icon; the view state kept across a
// reload; the icons, root text and sort choices of the shipped resources.
#include "src/app/panes/RKFolderTreeCtrl.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FolderTreeTestSupport.h"
#include "base/BitVector.h"
#include "base/VXNLSLocale.h"
#include "gdi/AfxImageList.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

using foldertreetest::Database;

// What the tree shows: the folder ids of its folder items, and its drives.
std::set<UINT> FolderTreeShown(const CRKFolderTreeCtrl& tree, Database& db, std::initializer_list<UINT> ids) {
  std::set<UINT> shown;
  for (UINT id : ids)
    if (db.Item(tree, id)) shown.insert(id);
  return shown;
}

std::string FolderTreeText(CRKFolderTreeCtrl& tree, HTREEITEM item) {
  return item ? treemodelstest::Utf8(tree.GetDisplayText(item)) : std::string("(none)");
}

void FolderTreeSetCtrl(bool down) {
  BYTE keys[256] = {};
  if (down) keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
}

}  // namespace

TEST(FolderTreeCtrl, FiltersByTextModeAndFlagsAndDropsDrivesLeftEmpty) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  const struct Case {
    const char16_t* text;
    DWORD mode, flags;
    std::set<UINT> shown;  // among the fixture's named folders
    bool driveD;
    bool allOpen;
  } cases[] = {
      {u"", 1, 0, {kPhotos, kHolidays, kBeach, kPhotos2019, kEmpty, kMisc, kSub, kBulk, kTrip, kArchive}, true, false},
      {u"2019", 0, 0, {kPhotos, kHolidays}, false, true},
      {u"2019", 1, 0, {kPhotos, kHolidays, kPhotos2019}, false, true},
      {u"2019", 2, 0, {kPhotos, kPhotos2019}, false, true},
      {u"HOLIDAYS", 1, 0, {kPhotos, kHolidays}, false, true},
      {u"^photos 20[0-9]+$", 3, 0, {kPhotos, kPhotos2019}, false, true},
      {u"", 1, 0x20, {kPhotos, kEmpty, kMisc, kSub, kBulk, kArchive}, true, false},
      {u"", 1, 0x08, {kPhotos, kHolidays, kBeach, kPhotos2019, kMisc, kBulk, kTrip}, true, false},
      {u"", 1, 0x01, {kPhotos, kHolidays, kBeach}, false, false},
      {u"nothing like it", 1, 0, {}, false, true},
  };
  CRKFolderTreeCtrl tree(u"filters");
  ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
  for (const Case& c : cases) {
    const std::string name = treemodelstest::Utf8(c.text) + " mode " + std::to_string(c.mode) + " flags " +
                             std::to_string(c.flags);
    tree.FilterText = c.text;
    tree.FilterMode = c.mode;
    tree.FilterFlags = c.flags;
    tree.Load(false, nullptr);
    EXPECT_EQ(FolderTreeShown(tree, db, {kPhotos, kHolidays, kBeach, kPhotos2019, kEmpty, kMisc, kSub, kBulk, kTrip,
                                         kArchive}),
              c.shown)
        << name;
    EXPECT_EQ(db.Drive(tree, u"D:") != nullptr, c.driveD) << name;
    EXPECT_EQ(db.Drive(tree, db.Model().SearchFolder(kPhotos)->GetDrive()->Name) != nullptr, !c.shown.empty()) << name;
    if (c.allOpen && !c.shown.empty()) {
      EXPECT_TRUE(tree.GetItemState(db.Item(tree, kPhotos), TVIS_EXPANDED) & TVIS_EXPANDED) << name;
    }
    if (!c.allOpen && c.shown.count(kHolidays)) {
      EXPECT_FALSE(tree.GetItemState(db.Item(tree, kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED) << name;
    }
  }
  // The root alone is selected and open after a load.
  EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), CRKObjectTreeBase::eStateNotCheckable);
  tree.DestroyWindow();
}

TEST(FolderTreeCtrl, TextsShowCountsOrSizesOwnAndWithSubFolders) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"texts");
  ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kPhotos2019)), "Photos 2019 (5)");
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kHolidays)), "2019 Holidays (12 / 42)");
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kEmpty)), "Empty (0)");
  EXPECT_EQ(FolderTreeText(tree, db.Drive(tree, u"D:")), "D:");
  const HTREEITEM disc = tree.GetChildItem(db.Drive(tree, u"D:"));
  EXPECT_EQ(FolderTreeText(tree, disc), "DISC1 [0-6F]");
  // The type-ahead search compares the same text.
  EXPECT_EQ(treemodelstest::Utf8(tree.GetItemText(db.Item(tree, kHolidays))), "2019 Holidays (12 / 42)");

  // Within a file set: the files 1 to 12 are 2019 Holidays' own, 13 to 42 Beach's.
  CBitVector only;
  for (UINT file : {1u, 2u, 3u, 20u, 21u}) only.Set(file, 64);
  tree.SetCountFilter(&only);
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kHolidays)), "2019 Holidays (3 / 5)");
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kPhotos2019)), "Photos 2019 (0)");
  tree.SetCountFilter(nullptr);

  // Sizes in the user's locale: 2019 Holidays' files are 1000 to 12000 bytes, Beach's 13000 to 42000.
  tree.Properties().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowSize, true);
  VXNLSLocale locale;
  const std::string own = treemodelstest::Utf8(locale.FileSize(78000)), total = treemodelstest::Utf8(locale.FileSize(903000));
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kHolidays)), "2019 Holidays (" + own + " / " + total + ")");
  tree.Properties().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowSize, false);
  tree.Properties().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowCounts, false);
  tree.Properties().SetBool(CRKFolderTreeCtrl::CProperties::ePropTopLevelFullPath, true);
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kHolidays)), "2019 Holidays");
  const CDBFolderTree::NodePtr photos = db.Model().SearchFolder(kPhotos);
  // The top folder's path below its drive, as the person reads it.
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kPhotos)), plat::ToUtf8(plat::DisplayPath(photos->Path.view())));
  EXPECT_EQ(FolderTreeText(tree, db.Item(tree, kPhotos)).find('\\'), std::string::npos);
  EXPECT_NE(photos->Path, photos->Name);
  tree.DestroyWindow();
}

TEST(FolderTreeCtrl, IconsShowKindAndOnlineState) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"icons");
  ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  using T = CRKFolderTreeCtrl;
  // The first look shows what is known and asks the worker; its answers repaint.
  const auto settled = [&](HTREEITEM item, bool expanded, int expected) {
    return testsupport::PumpUntil([&] { return tree.GetDisplayIcon(item, expanded) == expected; });
  };
  EXPECT_TRUE(settled(db.Item(tree, kHolidays), false, T::eIconFolder));
  EXPECT_TRUE(settled(db.Item(tree, kHolidays), true, T::eIconFolderOpen));
  EXPECT_TRUE(settled(db.Item(tree, kPhotos2019), false, T::eIconFolderOffline));
  EXPECT_TRUE(settled(db.Item(tree, kPhotos2019), true, T::eIconFolderOpenOffline));
  EXPECT_TRUE(settled(db.Drive(tree, u"D:"), false, T::eIconDrive + 1));
  EXPECT_TRUE(settled(tree.GetChildItem(db.Drive(tree, u"D:")), false, T::eIconMediumOffline));
  EXPECT_EQ(tree.GetDisplayIcon(tree.GetRootItem(), false), T::eIconDatabase);
  tree.DestroyWindow();
}

TEST(FolderTreeCtrl, CheckCyclesFollowStyleSubFoldersAndCtrl) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  const struct Case {
    const char* name;
    DWORD style;
    UINT folder;
    UINT markedBelow;  // a folder marked first (0: none)
    bool ctrl;
    std::vector<int> states;  // after each click
  } cases[] = {
      {"sub-folders, default style", 0x1E1, kHolidays, 0, false, {4, 5, 6, 7, 2, 4}},
      {"no sub-folders, default style", 0x1E1, kPhotos2019, 0, false, {4, 6, 2, 4}},
      {"without the sub-folder states", 0x1C1, kHolidays, 0, false, {4, 6, 2}},
      {"without exclusion", 0x1A1, kHolidays, 0, false, {4, 5, 2}},
      {"without either", 0x181, kHolidays, 0, false, {4, 2, 4}},
      {"Ctrl", 0x1E1, kHolidays, 0, true, {2, 2}},
      {"Ctrl with a mark below", 0x1E1, kHolidays, kBeach, true, {3, 3}},
      {"a mark below, then marked", 0x1E1, kHolidays, kBeach, false, {4, 5, 6, 7, 3}},
  };
  for (const Case& c : cases) {
    CRKFolderTreeCtrl tree(u"checks");
    tree.Style = c.style;
    ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow())) << c.name;
    tree.Load(false, nullptr);
    if (c.markedBelow) tree.CycleCheck(db.Item(tree, c.markedBelow));
    FolderTreeSetCtrl(c.ctrl);
    std::vector<int> states;
    for (size_t i = 0; i < c.states.size(); ++i) {
      tree.CycleCheck(db.Item(tree, c.folder));
      states.push_back(tree.GetCheckState(db.Item(tree, c.folder)));
    }
    FolderTreeSetCtrl(false);
    EXPECT_EQ(states, c.states) << c.name;
    tree.DestroyWindow();
  }
}

TEST(FolderTreeCtrl, MarksShowOnAncestorsAndReset) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"marks");
  ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  const auto state = [&](UINT id) { return tree.GetCheckState(db.Item(tree, id)); };
  tree.CycleCheck(db.Item(tree, kBeach));
  EXPECT_EQ(state(kBeach), 4);
  EXPECT_EQ(state(kHolidays), 3);
  EXPECT_EQ(state(kPhotos), 3);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 1);
  // The item's own state image follows its record.
  EXPECT_EQ(tree.GetItemState(db.Item(tree, kBeach), TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(4));
  tree.CycleCheck(db.Item(tree, kPhotos2019));
  for (int i = 0; i < 2; ++i) tree.CycleCheck(db.Item(tree, kBeach));  // 6, then back to 2
  EXPECT_EQ(state(kBeach), 2);
  EXPECT_EQ(state(kHolidays), 2);
  EXPECT_EQ(state(kPhotos), 3);  // Photos 2019 is still marked

  // The root and, without their styles, drives only beep.
  const int beeps = tree.GetBeepCountForTesting();
  tree.CycleCheck(tree.GetRootItem());
  EXPECT_EQ(tree.GetBeepCountForTesting(), beeps + 1);
  EXPECT_EQ(tree.GetCheckState(tree.GetRootItem()), 1);

  tree.ResetChecks();
  for (UINT id : {kPhotos, kHolidays, kBeach, kPhotos2019}) EXPECT_EQ(state(id), 2) << id;

  // The space bar marks the focused item; a click on the state icon marks the clicked one.
  tree.SelectItem(db.Item(tree, kEmpty));
  tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(state(kEmpty), 4);
  const HTREEITEM misc = db.Item(tree, kMisc);
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(misc, &label, TRUE));
  CPoint on(-1, label.CenterPoint().y);
  for (int x = 0; x < label.left && on.x < 0; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, on.y), &flags) == misc && (flags & TVHT_ONITEMSTATEICON)) on.x = x;
  }
  ASSERT_GE(on.x, 0) << "no state icon left of the label";
  CPoint screen(on);
  tree.ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(on.x, on.y));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return state(kMisc) == 4; }));
  tree.ResetChecks();

  // A stored mark of a folder or of a medium.
  tree.SetCheckState(CDBFolderTree::SNode::eFolder, 5, kMisc, u"", 0);
  EXPECT_EQ(state(kMisc), 5);
  EXPECT_EQ(state(kPhotos), 3);
  tree.SetCheckState(CDBFolderTree::SNode::eMedium, 4, 0, u"d:", 222);
  EXPECT_EQ(tree.GetCheckState(tree.GetNextSiblingItem(tree.GetChildItem(db.Drive(tree, u"D:")))), 4);
  EXPECT_EQ(tree.GetCheckState(db.Drive(tree, u"D:")), 3);
  tree.DestroyWindow();

  // Single marking: marking a second folder takes the first mark away; a
  // drive cannot be marked without its style.
  CRKFolderTreeCtrl single(u"single");
  single.Style = 0x163;
  ASSERT_TRUE(foldertreetest::CreateTree(single, program.HostWindow()));
  single.Load(false, nullptr);
  single.CycleCheck(db.Item(single, kPhotos2019));
  single.CycleCheck(db.Item(single, kMisc));
  EXPECT_EQ(single.GetCheckState(db.Item(single, kPhotos2019)), 2);
  EXPECT_EQ(single.GetCheckState(db.Item(single, kMisc)), 4);
  const int before = single.GetBeepCountForTesting();
  single.CycleCheck(db.Drive(single, u"D:"));
  EXPECT_EQ(single.GetBeepCountForTesting(), before + 1);
  EXPECT_EQ(single.GetCheckState(db.Drive(single, u"D:")), 1);
  single.DestroyWindow();
}

TEST(FolderTreeCtrl, AReloadKeepsExpansionSelectionAndMarks) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"state");
  ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  tree.Expand(db.Item(tree, kHolidays), TVE_EXPAND);
  tree.SelectItem(db.Item(tree, kBeach));
  tree.CycleCheck(db.Item(tree, kMisc));
  CTreeItemStateMap saved;
  tree.SaveViewState(saved);
  EXPECT_EQ(saved[u"fld2"].m_dwFlags, STreeItemState::eExpanded);
  EXPECT_EQ(saved[u"fld4"].m_dwFlags, STreeItemState::eSelected | STreeItemState::eFocused);
  EXPECT_EQ(saved[u"fld6"].m_nValue2, 4);

  tree.Load(true, nullptr);
  EXPECT_TRUE(tree.GetItemState(db.Item(tree, kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetSelectedItem(), db.Item(tree, kBeach));
  EXPECT_EQ(tree.GetCheckState(db.Item(tree, kMisc)), 4);
  EXPECT_EQ(tree.GetCheckState(db.Item(tree, kPhotos)), 3);
  tree.Load(false, nullptr);
  EXPECT_FALSE(tree.GetItemState(db.Item(tree, kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetCheckState(db.Item(tree, kMisc)), 2);
  tree.DestroyWindow();
}

TEST(FolderTreeCtrl, TheShippedResourcesGiveItsIconsRootTextAndSortChoices) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  const auto shipped =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(shipped);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false)) << treemodelstest::Utf8(error);
  Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  for (int iconSize : {16, 24}) {
    VXPropertySchema::SStringChoiceItem choice;
    choice.Data = static_cast<DWORD>(iconSize);
    program.Setting(CAppSettings::ePrefTreeIconSize)->SetStringChoice(choice);
    CRKFolderTreeCtrl tree(u"shipped");
    ASSERT_TRUE(foldertreetest::CreateTree(tree, program.HostWindow()));
    tree.Load(false, nullptr);
    CImageList* icons = tree.GetImageList(TVSIL_NORMAL);
    ASSERT_TRUE(icons) << iconSize;
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(*icons, &cx, &cy)) << iconSize;
    EXPECT_EQ(cx, iconSize);
    // The large strip also holds 22 (unused) and 23, the mark of an unreachable folder's thumbnail.
    EXPECT_EQ(icons->GetImageCount(), iconSize > 16 ? 24 : CRKFolderTreeCtrl::eIconMediumOffline + 1) << iconSize;
    EXPECT_TRUE(tree.GetImageList(TVSIL_STATE)) << iconSize;
    EXPECT_EQ(treemodelstest::Utf8(tree.GetDisplayText(tree.GetRootItem())), "Database");
    // The natural order is the default: F100 before F1000 would not hold by character code alone.
    EXPECT_EQ(tree.GetSortMode(), 8u);
    tree.DestroyWindow();
  }
}
