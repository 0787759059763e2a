// The categories, collections and folders filter forms together, through
// the filter panel of a real file window container over a real catalogue
// (TreeFormsTestSupport.h): one table of marks and modes, each row the
// files the file window keeps once the panel's change has run; and the
// counts the three trees show, of the files the file window shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/tests/filterpanel/TreeFormsTestSupport.h"

namespace {

using namespace treeformstest;

// Marks set on the category, collection and folder trees are turned into filter runs, and the
// trees' item texts are read back as counts. In the first test all rows share one rig, so each row
// clears the three trees, places its marks, sets the modes and leaves only one panel enabled
// before it compares the files kept. The second test changes the files shown instead and leaves
// the filters alone. The enum names the form a row's marks are meant for.
enum ETreeFormsForm { eCats, eCols, eFolders };

// With a drive set, the mark goes to the drive's node by name, and the id serves only the failure
// message; otherwise the id alone finds the item.
struct TreeFormsMark {
  UINT id;  // category, collection or folder; 0 with a drive
  int state;
  const char16_t* drive = nullptr;
};

class FPFVTreeFormsTest : public TreeFormsTest {};

}  // namespace

TEST_F(FPFVTreeFormsTest, MarksAndModesKeepTheirFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  // The check states as the three trees take them: included alone, included with everything below,
  // excluded alone, excluded with everything below. For Animals, 4 keeps files 1 and 2, while 5
  // keeps 1 to 6.
  const int in = 4, inBelow = 5, out = 6, outBelow = 7;
  // The forms treat a lone exclusion differently: categories keep all other files even with OR,
  // collections keep none with OR and the rest only with AND. For folders, 6 on Archive drops its
  // own files 11 to 14 and keeps 15 and 16 below it, while 7 drops all six. The field "all"
  // reaches categories and collections, "invert" only collections; folder rows leave both false.
  struct Case {
    const char* name;
    ETreeFormsForm form;
    std::vector<TreeFormsMark> marks;
    bool all;  // AND
    bool invert;
    std::vector<UINT> kept;
  } cases[] = {
      {"categories: Birds", eCats, {{kBirds, in}}, false, false, {3, 4, 5}},
      {"categories: Birds or Cats", eCats, {{kBirds, in}, {kCats, in}}, false, false, {3, 4, 5, 6}},
      {"categories: Birds and Cats", eCats, {{kBirds, in}, {kCats, in}}, true, false, {5}},
      {"categories: Animals alone", eCats, {{kAnimals, in}}, false, false, {1, 2}},
      {"categories: Animals with its sub-categories", eCats, {{kAnimals, inBelow}}, false, false, {1, 2, 3, 4, 5, 6}},
      {"categories: all but Cats", eCats, {{kCats, out}}, false, false, Without({5, 6})},
      {"categories: Animals and below but Cats", eCats, {{kAnimals, inBelow}, {kCats, out}}, false, false, {1, 2, 3, 4}},
      {"categories: all but Animals and below", eCats, {{kAnimals, outBelow}}, false, false, Without({1, 2, 3, 4, 5, 6})},
      {"categories: Animals and below and Places", eCats, {{kAnimals, inBelow}, {kPlaces, in}}, true, false, {}},
      {"collections: bookmarks", eCols, {{kBookmarks, in}}, false, false, {1, 2, 3}},
      {"collections: bookmarks or red", eCols, {{kBookmarks, in}, {kRed, in}}, false, false, {1, 2, 3, 4}},
      {"collections: bookmarks and red", eCols, {{kBookmarks, in}, {kRed, in}}, true, false, {3}},
      {"collections: only an exclusion, OR", eCols, {{kRed, out}}, false, false, {}},
      {"collections: all but red, AND", eCols, {{kRed, out}}, true, false, Without({3, 4})},
      {"collections: red but bookmarks (shown above it)", eCols, {{kRed, in}, {kBookmarks, out}}, false, false, {4}},
      {"collections: bookmarks but red", eCols, {{kBookmarks, in}, {kRed, out}}, false, false, {1, 2}},
      {"collections: bookmarks inverted", eCols, {{kBookmarks, in}}, false, true, Without({1, 2, 3})},
      {"collections: flagged", eCols, {{kFlagged, in}}, false, false, {5}},
      {"folders: no mark", eFolders, {}, false, false, {}},
      {"folders: Trips without sub-folders", eFolders, {{kTrips, in}}, false, false, {5, 6, 7, 8}},
      {"folders: Trips with sub-folders", eFolders, {{kTrips, inBelow}}, false, false, {5, 6, 7, 8, 9, 10}},
      {"folders: drive C: without sub-folders", eFolders, {{0, in, u"C:"}}, false, false, {1, 2, 3, 4}},
      {"folders: drive D: with sub-folders", eFolders, {{0, inBelow, u"D:"}}, false, false, filtertest::Range(11, 20)},
      {"folders: D: with sub-folders but Archive and below",
       eFolders,
       {{0, inBelow, u"D:"}, {kArchive, outBelow}},
       false,
       false,
       {17, 18, 19, 20}},
      {"folders: D: with sub-folders but Archive alone",
       eFolders,
       {{0, inBelow, u"D:"}, {kArchive, out}},
       false,
       false,
       Join(filtertest::Range(15, 16), filtertest::Range(17, 20))},
      {"folders: Pictures and below but Alps", eFolders, {{kPictures, inBelow}, {kAlps, out}}, false, false,
       filtertest::Range(1, 8)},
      {"folders: all but Pictures and below", eFolders, {{kPictures, outBelow}}, false, false, filtertest::Range(11, 20)},
  };
  filtertest::Rig& rig = ShowAll();
  CFCPCats* cats = PanelOf<CFCPCats>(rig);
  CFCPCols* cols = PanelOf<CFCPCols>(rig);
  CFCPFolders* folders = PanelOf<CFCPFolders>(rig);
  ASSERT_TRUE(cats && cols && folders);
  CFPFVCats* catsForm = cats->GetCatsForm();
  CFPFVCols* colsForm = cols->GetColsForm();
  CFPFVolders* foldersForm = folders->GetFoldersForm();
  ASSERT_TRUE(catsForm && colsForm && foldersForm);
  CRKGroupTreeCtrl& catTree = *catsForm->GetTree();
  CRKCollectionTreeCtrl& colTree = *colsForm->GetTree();
  CRKFolderTreeCtrl& folderTree = *foldersForm->GetTree();
  // Every category item loaded once, so that marks show on items.
  for (UINT id : {kBirds, kCats}) ASSERT_TRUE(CategoryItem(catTree, id, kAnimals));
  ASSERT_TRUE(CategoryItem(catTree, kPlaces));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Waits out the run of the row before, since changing marks and panels during it would mix two
    // rows.
    ASSERT_TRUE(RunSettles(rig));
    rig.TakeCodes();
    CFilterContainerPanel* target = c.form == eCats ? static_cast<CFilterContainerPanel*>(cats)
                                    : c.form == eCols ? static_cast<CFilterContainerPanel*>(cols)
                                                      : folders;
    // All three trees are cleared, not only the row's own, so that no mark outlives its row.
    catTree.ResetCheckStates();
    colTree.ResetChecks();
    folderTree.ResetChecks();
    for (const TreeFormsMark& m : c.marks) {
      if (c.form == eCats) catTree.SetCheckState(m.id, m.state);
      if (c.form == eCols) colTree.SetCheckState(static_cast<int>(m.id), m.state);
      if (c.form == eFolders) {
        // A drive is addressed by its name with id 0, a folder by its id with an empty name. A
        // mark that cannot be placed ends the test here, because the files compared later would
        // say nothing about the row.
        const bool placed = m.drive ? folderTree.SetCheckState(CDBFolderTree::SNode::eDrive, m.state, 0, m.drive, 0)
                                    : folderTree.SetCheckState(CDBFolderTree::SNode::eFolder, m.state, m.id, u"", 0);
        ASSERT_TRUE(placed) << m.id;
      }
    }
    // One value serves both forms, so the mode buttons of CFPFVCats and CFPFVCols have to keep the
    // same ids.
    const int mode = c.all ? CFPFVCats::eCtrlModeAnd : CFPFVCats::eCtrlModeOr;
    catsForm->CheckRadioButton(CFPFVCats::eCtrlModeOr, CFPFVCats::eCtrlModeAnd, mode);
    colsForm->CheckRadioButton(CFPFVCols::eCtrlModeOr, CFPFVCols::eCtrlModeAnd, mode);
    colsForm->CheckDlgButton(CFPFVCols::eCtrlInvert, c.invert ? BST_CHECKED : BST_UNCHECKED);
    // Exactly one panel stays enabled, because an enabled form without marks would filter too: the
    // row "folders: no mark" keeps no file at all. Panels already in the right state are not
    // touched.
    for (CFilterContainerPanel* panel : {static_cast<CFilterContainerPanel*>(cats), static_cast<CFilterContainerPanel*>(cols),
                                         static_cast<CFilterContainerPanel*>(folders)})
      if (panel->IsEnabled() != (panel == target)) panel->SetEnabled(panel == target);
    ASSERT_TRUE(RunsAfterChange(rig, target));
    EXPECT_EQ(rig.Shown(), c.kept);
  }
}

TEST_F(FPFVTreeFormsTest, TheTreesCountOnlyTheFilesTheFileWindowShows) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CRKGroupTreeCtrl& cats = *PanelOf<CFCPCats>(rig)->GetCatsForm()->GetTree();
  CRKCollectionTreeCtrl& cols = *PanelOf<CFCPCols>(rig)->GetColsForm()->GetTree();
  CRKFolderTreeCtrl& folders = *PanelOf<CFCPFolders>(rig)->GetFoldersForm()->GetTree();
  for (UINT id : {kBirds, kCats}) ASSERT_TRUE(CategoryItem(cats, id, kAnimals));
  const CString bookmarks = engine_->CollectionManager().GetCollectionName(kBookmarks, false);
  // Turns the text into UTF-8, so that it compares by content with the narrow literals and prints
  // readably on a failure.
  const auto text = [](CString shown) { return plat::ToUtf8(shown.GetString()); };
  // In "(2 / 6)" the first number counts the item's own files, the second those with everything
  // below. For files 1 to 6, Animals has 1 and 2 itself and all six with its sub-categories; file
  // 5 is in both Birds and Cats but counts once. For files 5 to 20, Trips has 5 to 8 itself and 5
  // to 10 with its sub-folders, hence "(4 / 6)".
  struct Case {
    std::vector<UINT> shown;
    const char *animals, *birds, *places, *trips, *archive;
    int bookmarked;
  } cases[] = {
      {filtertest::Range(1, 6), "Animals (2 / 6)", "Birds (3)", "Places (0)", "Trips (2 / 2)", "Archive (0 / 0)", 3},
      {filtertest::Range(5, 20), "Animals (0 / 2)", "Birds (1)", "Places (2)", "Trips (4 / 6)", "Archive (4 / 6)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.birds);
    Load(rig, c.shown);
    // The size is enough to tell that the new files have arrived, because the rows differ in it: 6
    // and 16. A row with the same size as the one before would pass this wait too early.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Panel()->GetScope().Count() == c.shown.size(); }));
    EXPECT_EQ(text(cats.GetDisplayText(cats.FindItemById(kAnimals))), c.animals);
    EXPECT_EQ(text(cats.GetDisplayText(cats.FindItemById(kBirds))), c.birds);
    EXPECT_EQ(text(cats.GetDisplayText(cats.FindItemById(kPlaces))), c.places);
    EXPECT_EQ(text(folders.GetDisplayText(FolderItem(folders, kTrips))), c.trips);
    EXPECT_EQ(text(folders.GetDisplayText(FolderItem(folders, kArchive))), c.archive);
    const HTREEITEM item = cols.ItemOfCollection(kBookmarks);
    // The collection's count may not be known at the first request. Asking for the text sets the
    // count going, so it is asked for on each try until the record says CountKnown; only then is
    // the text compared.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      cols.GetDisplayText(item);
      const CRKCollectionTreeCtrl::SItemData* record = cols.GetItemRecord(item);
      return record && record->CountKnown;
    }));
    EXPECT_EQ(text(cols.GetDisplayText(item)), text(bookmarks) + " (" + std::to_string(c.bookmarked) + ")");
  }
}
