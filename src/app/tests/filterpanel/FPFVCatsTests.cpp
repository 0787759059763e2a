// The categories and collections filter forms in the filter panel of a
// real file window container over a real catalogue (TreeFormsTestSupport.h):
// - a stored category or collection the tree does not hold is not shown,
//   and the next apply leaves it out;
// - loading a filter shows its join (AND after the user chose OR) and
//   marks the panel modified for nothing it did itself, while a click does;
// - ticking the selected files' categories, and the beep without a selection;
// - the search: an empty text and a text without a match change nothing,
//   a match is selected even in a branch not loaded yet, typing searches
//   once the typing stops.
#include <gtest/gtest.h>

#include <vector>

#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/tests/filterpanel/TreeFormsTestSupport.h"

namespace {

using namespace treeformstest;

class FPFVCatsTest : public TreeFormsTest {};

constexpr UINT kCatsTestGone = 4242;

}  // namespace

TEST_F(FPFVCatsTest, StoredItemsTheTreeDoesNotHoldAreNotShownAndLeaveAtTheNextApply) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFPFVCats* cats = PanelOf<CFCPCats>(rig)->GetCatsForm();
  CFPFVCols* cols = PanelOf<CFCPCols>(rig)->GetColsForm();
  ASSERT_TRUE(cats && cols);
  auto* catFilter = FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats);
  auto* colFilter = FilterOf<CRKQueryCols>(rig, CRKQueryBase::eQueryCols);
  ASSERT_TRUE(catFilter && colFilter);
  CRKQueryCats::SParams catParams;
  catParams.Items = {{kCatsTestGone, CRKQueryCats::eKindEvaluated}, {kBirds, CRKQueryCats::eKindExcludeEvaluated}};
  catFilter->SetParams(catParams);
  CRKQueryCols::SParams colParams;
  colParams.Items = {{static_cast<int>(kCatsTestGone), true}, {kRed, false}};
  colFilter->SetParams(colParams);
  rig.Panel()->LoadPanelsFromQuery();
  CRKGroupTreeCtrl& catTree = *cats->GetTree();
  EXPECT_EQ(catTree.FindItemById(kCatsTestGone), nullptr);
  ASSERT_TRUE(CategoryItem(catTree, kBirds, kAnimals));
  EXPECT_EQ(catTree.GetCheckState(catTree.FindItemById(kBirds)), CRKObjectTreeBase::eStateExcluded);
  EXPECT_EQ(cols->GetTree()->ItemOfCollection(static_cast<int>(kCatsTestGone)), nullptr);
  EXPECT_EQ(cols->GetTree()->GetCheckState(cols->GetTree()->ItemOfCollection(kRed)), CRKObjectTreeBase::eStateExcluded);
  rig.Panel()->ApplyPanelsToQuery();
  const std::vector<CRKQueryCats::SItem> catsLeft{{kBirds, CRKQueryCats::eKindExcludeEvaluated}};
  EXPECT_EQ(catFilter->Params().Items, catsLeft);
  const std::vector<CRKQueryCols::SItem> colsLeft{{kRed, false}};
  EXPECT_EQ(colFilter->Params().Items, colsLeft);
}

TEST_F(FPFVCatsTest, LoadingShowsTheFiltersJoinAndMarksNothingModifiedWhileAClickDoes) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFCPCats* catsPanel = PanelOf<CFCPCats>(rig);
  CFCPCols* colsPanel = PanelOf<CFCPCols>(rig);
  CFPFVCats* cats = catsPanel->GetCatsForm();
  CFPFVCols* cols = colsPanel->GetColsForm();
  ASSERT_TRUE(cats && cols);
  ASSERT_TRUE(CategoryItem(*cats->GetTree(), kCats, kAnimals));
  // The user chooses OR in both forms, as a click does.
  for (CFilterContainerFormView* form : {static_cast<CFilterContainerFormView*>(cats), static_cast<CFilterContainerFormView*>(cols)}) {
    form->CheckRadioButton(CFPFVCats::eCtrlModeOr, CFPFVCats::eCtrlModeAnd, CFPFVCats::eCtrlModeOr);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVCats::eCtrlModeOr, BN_CLICKED), 0);
  }
  EXPECT_TRUE(catsPanel->IsModified());
  EXPECT_TRUE(colsPanel->IsModified());
  // The panels report the change once their wait is over.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return !sidepanetest::SidePaneTest::TimerOf(*catsPanel, CFilterContainerPanel::kModifiedTimer) &&
           !sidepanetest::SidePaneTest::TimerOf(*colsPanel, CFilterContainerPanel::kModifiedTimer);
  }));
  ASSERT_TRUE(RunSettles(rig));
  // The marks are taken back, so that whatever the load marks shows.
  catsPanel->SetModified(false);
  colsPanel->SetModified(false);
  // A stored AND filter with marks loads: AND shows, the marks show, and nothing is modified.
  CRKQueryCats::SParams catParams;
  catParams.Mode = CRKQueryCats::eModeAll;
  catParams.Items = {{kBirds, CRKQueryCats::eKindEvaluated}, {kCats, CRKQueryCats::eKindCalculated}};
  FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats)->SetParams(catParams);
  CRKQueryCols::SParams colParams;
  colParams.Mode = CRKQueryCols::eModeAll;
  colParams.Invert = true;
  colParams.Items = {{kBookmarks, true}};
  FilterOf<CRKQueryCols>(rig, CRKQueryBase::eQueryCols)->SetParams(colParams);
  rig.TakeCodes();
  rig.Panel()->LoadPanelsFromQuery();
  for (CFilterContainerFormView* form : {static_cast<CFilterContainerFormView*>(cats), static_cast<CFilterContainerFormView*>(cols)}) {
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVCats::eCtrlModeAnd), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(form->IsDlgButtonChecked(CFPFVCats::eCtrlModeOr), static_cast<UINT>(BST_UNCHECKED));
  }
  EXPECT_EQ(cols->IsDlgButtonChecked(CFPFVCols::eCtrlInvert), static_cast<UINT>(BST_CHECKED));
  CRKGroupTreeCtrl& catTree = *cats->GetTree();
  EXPECT_EQ(catTree.GetCheckState(catTree.FindItemById(kBirds)), CRKObjectTreeBase::eStateIncluded);
  EXPECT_EQ(catTree.GetCheckState(catTree.FindItemById(kCats)), CRKObjectTreeBase::eStateIncludedBelow);
  EXPECT_EQ(cols->GetTree()->GetCheckState(cols->GetTree()->ItemOfCollection(kBookmarks)),
            CRKObjectTreeBase::eStateIncluded);
  EXPECT_FALSE(catsPanel->IsModified());
  EXPECT_FALSE(colsPanel->IsModified());
  // No run is on its way: neither panel waits to report a change.
  EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*catsPanel, CFilterContainerPanel::kModifiedTimer));
  EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*colsPanel, CFilterContainerPanel::kModifiedTimer));
  // What the forms write back is what was loaded.
  rig.Panel()->ApplyPanelsToQuery();
  EXPECT_TRUE(FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats)->Params() == catParams);
  EXPECT_TRUE(FilterOf<CRKQueryCols>(rig, CRKQueryBase::eQueryCols)->Params() == colParams);
  // A click on a tree's box is the user's change.
  catTree.ToggleCheck(catTree.FindItemById(kPlaces));
  EXPECT_TRUE(catsPanel->IsModified());
  cols->GetTree()->CycleCheck(cols->GetTree()->ItemOfCollection(kRed));
  EXPECT_TRUE(colsPanel->IsModified());
}

TEST_F(FPFVCatsTest, TheSelectedFilesCategoriesAreTickedAndWithoutASelectionOnlyABeep) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFCPCats* panel = PanelOf<CFCPCats>(rig);
  CFPFVCats* cats = panel->GetCatsForm();
  ASSERT_TRUE(cats);
  CRKGroupTreeCtrl& tree = *cats->GetTree();
  ASSERT_TRUE(CategoryItem(tree, kCats, kAnimals));
  tree.SetCheckState(kCats, CRKObjectTreeBase::eStateExcluded);
  // No file selected: a beep, the marks as they were, nothing modified.
  panel->SetModified(false);
  CBitVector none, all(AllFiles());
  rig.Panel()->SetOriginalsAndScope(&none, &all);
  cats->SendMessage(WM_COMMAND, CFPFVCats::kCmdSetFromFiles, 0);
  EXPECT_EQ(cats->GetBeepCountForTesting(), 1);
  EXPECT_EQ(tree.GetCheckState(tree.FindItemById(kCats)), CRKObjectTreeBase::eStateExcluded);
  EXPECT_FALSE(panel->IsModified());
  // Files 3 (Birds) and 11 (Places) selected: exactly those two ticked.
  CBitVector chosen(std::vector<UINT>{3, 11});
  rig.Panel()->SetOriginalsAndScope(&chosen, &all);
  cats->SendMessage(WM_COMMAND, CFPFVCats::kCmdSetFromFiles, 0);
  EXPECT_EQ(cats->GetBeepCountForTesting(), 1);
  EXPECT_TRUE(panel->IsModified());
  for (UINT id : {kAnimals, kBirds, kCats, kPlaces})
    EXPECT_EQ(tree.GetCheckState(tree.FindItemById(id)),
              id == kBirds || id == kPlaces ? CRKObjectTreeBase::eStateIncluded
              : id == kAnimals              ? CRKObjectTreeBase::eStateMarkedBelow
                                            : CRKObjectTreeBase::eStateUnchecked)
        << id;
  panel->ApplyToQuery();
  const std::vector<CRKQueryCats::SItem> ticked{{kBirds, CRKQueryCats::eKindEvaluated},
                                               {kPlaces, CRKQueryCats::eKindEvaluated}};
  EXPECT_EQ(FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats)->Params().Items, ticked);
}

TEST_F(FPFVCatsTest, SearchingSelectsAMatchAndOtherwiseChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFPFVCats* cats = PanelOf<CFCPCats>(rig)->GetCatsForm();
  ASSERT_TRUE(cats);
  CRKGroupTreeCtrl& tree = *cats->GetTree();
  ASSERT_TRUE(CategoryItem(tree, kPlaces));
  tree.SelectItem(tree.FindItemById(kPlaces));
  const auto find = [&](const char16_t* text, UINT button) {
    cats->SetDlgItemTextW(CFPFVCats::eCtrlSearch, text);
    ::KillTimer(cats->GetSafeHwnd(), CFPFVCats::kSearchTimer);
    cats->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  };
  // Cats lies in a branch not loaded yet; the search finds it there, without regard to case.
  EXPECT_EQ(tree.FindItemById(kCats), nullptr);
  find(u"cAtS", CFPFVCats::eCtrlFindNext);
  ASSERT_NE(tree.FindItemById(kCats), nullptr);
  EXPECT_EQ(tree.GetSelectedItem(), tree.FindItemById(kCats));
  // Backwards from Cats, wrapping round: Birds is the one before it.
  find(u"bir", CFPFVCats::eCtrlFindPrev);
  EXPECT_EQ(tree.GetSelectedItem(), tree.FindItemById(kBirds));
  tree.SelectItem(tree.FindItemById(kPlaces));
  struct Case {
    const char16_t* text;
    UINT button;
  } unchanged[] = {{u"", CFPFVCats::eCtrlFindNext}, {u"", CFPFVCats::eCtrlFindPrev},
                   {u"Zebra", CFPFVCats::eCtrlFindNext}, {u"Zebra", CFPFVCats::eCtrlFindPrev}};
  for (const Case& c : unchanged) {
    find(c.text, c.button);
    EXPECT_EQ(tree.GetSelectedItem(), tree.FindItemById(kPlaces)) << plat::ToUtf8(c.text) << " " << c.button;
  }
  // Typing searches once it stops.
  cats->SetDlgItemTextW(CFPFVCats::eCtrlSearch, u"Places");
  cats->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVCats::eCtrlSearch, EN_CHANGE),
                    reinterpret_cast<LPARAM>(cats->GetDlgItem(CFPFVCats::eCtrlSearch)->GetSafeHwnd()));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return tree.GetSelectedItem() == tree.FindItemById(kPlaces); }));
}

TEST_F(FPFVCatsTest, ACategoryTheCatalogueLosesLeavesTheReloadedTreeAndTheFilter) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFPFVCats* cats = PanelOf<CFCPCats>(rig)->GetCatsForm();
  ASSERT_TRUE(cats);
  CRKGroupTreeCtrl& tree = *cats->GetTree();
  ASSERT_TRUE(CategoryItem(tree, kCats, kAnimals));
  tree.SetCheckState(kCats, CRKObjectTreeBase::eStateExcluded);
  tree.SetCheckState(kPlaces, CRKObjectTreeBase::eStateIncluded);
  rig.Panel()->ApplyPanelsToQuery();
  ASSERT_EQ(FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats)->Params().Items.size(), 2u);
  // The category goes; the model reloads and tells its listeners, as the main frame hands it on.
  ASSERT_EQ(engine_->RemoveGroup(kCats), 10001u);
  app_.GetGroupTree()->LoadFromDB();
  const int loads = tree.GetLoadCountForTesting();
  rig.pane->OnAppEvent(SAppEvent(eGroupTreeRebuild, 0, 0));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_EQ(tree.FindItemById(kCats), nullptr);
  EXPECT_EQ(tree.GetCheckState(tree.FindItemById(kPlaces)), CRKObjectTreeBase::eStateIncluded);
  rig.Panel()->ApplyPanelsToQuery();
  const std::vector<CRKQueryCats::SItem> left{{kPlaces, CRKQueryCats::eKindEvaluated}};
  EXPECT_EQ(FilterOf<CRKQueryCats>(rig, CRKQueryBase::eQueryCats)->Params().Items, left);
}

TEST_F(FPFVCatsTest, TheFormsShowTheirResourceTextsAndPicturedButtons) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  struct Case {
    CFilterContainerFormPanel* panel;
    const char* caption;
    std::vector<int> texts;    // controls with a text of the resources
    std::vector<int> buttons;  // image buttons, sized to their 16-pixel picture and a margin of 8
  } cases[] = {
      {PanelOf<CFCPCats>(rig), "Categories", {CFPFVCats::eCtrlModeOr, CFPFVCats::eCtrlModeAnd},
       {CFPFVCats::eCtrlReset}},
      {PanelOf<CFCPCols>(rig), "Collections", {CFPFVCols::eCtrlModeOr, CFPFVCols::eCtrlModeAnd, CFPFVCols::eCtrlInvert},
       {CFPFVCols::eCtrlReset}},
      {PanelOf<CFCPFolders>(rig), "Folders", {}, {CFPFVolders::eCtrlReset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ASSERT_TRUE(c.panel && c.panel->GetForm());
    EXPECT_EQ(plat::ToUtf8(c.panel->GetCaption().GetString()), c.caption);
    for (int id : c.texts) {
      CString text;
      c.panel->GetForm()->GetDlgItemTextW(id, text);
      EXPECT_FALSE(text.IsEmpty() || text.Left(1) == u"#") << id;
    }
    for (int id : c.buttons) {
      CRect r;
      c.panel->GetForm()->GetDlgItem(id)->GetWindowRect(&r);
      EXPECT_EQ(r.Width(), 24) << id;
      EXPECT_EQ(r.Height(), 24) << id;
    }
    // The tree starts where the placeholder does (it grows with the form,
    // the placeholder does not), and the placeholder stays hidden.
    CWnd* place = c.panel->GetForm()->GetDlgItem(1004);
    CWnd* tree = c.panel->GetForm()->GetDlgItem(1001);
    ASSERT_TRUE(place && tree);
    EXPECT_FALSE(place->IsWindowVisible());
    EXPECT_TRUE(tree->IsWindowVisible());
    CRect placed, shown;
    place->GetWindowRect(&placed);
    tree->GetWindowRect(&shown);
    EXPECT_EQ(shown.TopLeft(), placed.TopLeft());
    EXPECT_GE(shown.Width(), placed.Width());
  }
}
