// The folders filter form in the filter panel of a real file window
// container over a real catalogue of two volumes (TreeFormsTestSupport.h):
// - the marks of a stored filter show in the tree and go back unchanged,
//   without marking the panel modified; a click does;
// - a mark the tree cannot show (a medium of a drive shown without its
//   media level) stays in the filter and in the caption's tip, while marks
//   of folders and media the catalogue no longer holds leave;
// - a mark on a volume that is unmounted stays in the filter and shows
//   again once the volume is back;
// - the search: an empty text and a text without a match change nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/tests/filterpanel/TreeFormsTestSupport.h"

namespace {

using namespace treeformstest;
using FoldersTestItem = CRKQueryFolders::SItem;

class FPFVoldersTest : public TreeFormsTest {
 protected:
  static CRKQueryFolders* Filter(filtertest::Rig& rig) {
    return FilterOf<CRKQueryFolders>(rig, CRKQueryBase::eQueryFolders);
  }
};

}  // namespace

TEST_F(FPFVoldersTest, StoredMarksShowAndGoBackUnchangedWhileOnlyAClickMarksModified) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFCPFolders* panel = PanelOf<CFCPFolders>(rig);
  CFPFVolders* form = panel->GetFoldersForm();
  ASSERT_TRUE(form);
  CRKFolderTreeCtrl& tree = *form->GetTree();
  CRKQueryFolders::SParams params;
  params.Items = {
      {CRKQueryFolders::eKindServer, CRKQueryFolders::eModeIncludeTree, 0, u"D:"},
      {CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeExcludeTree, kArchive},
      {CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeInclude, kTrips},
      {CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeExclude, kAlps},
  };
  Filter(rig)->SetParams(params);
  panel->SetModified(false);
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(tree.GetCheckState(DriveItem(tree, u"D:")), CRKObjectTreeBase::eStateIncludedBelow);
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kArchive)), CRKObjectTreeBase::eStateExcludedBelow);
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kTrips)), CRKObjectTreeBase::eStateIncluded);
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kAlps)), CRKObjectTreeBase::eStateExcluded);
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kPictures)), CRKObjectTreeBase::eStateMarkedBelow);
  EXPECT_TRUE(form->GetKeptMarks().empty());
  EXPECT_EQ(filtertest::CaptionTip(*panel), "");
  EXPECT_FALSE(panel->IsModified());
  EXPECT_FALSE(sidepanetest::SidePaneTest::TimerOf(*panel, CFilterContainerPanel::kModifiedTimer));
  Filter(rig)->SetParams(CRKQueryFolders::SParams());
  rig.Panel()->ApplyPanelsToQuery();
  // The tree's order: C: before D:, parents before their children.
  const std::vector<FoldersTestItem> back{params.Items[2], params.Items[3], params.Items[0], params.Items[1]};
  EXPECT_EQ(Filter(rig)->Params().Items, back);
  tree.CycleCheck(FolderItem(tree, kScans));
  EXPECT_TRUE(panel->IsModified());
  // Reset clears every mark and is a change.
  panel->SetModified(false);
  form->SendMessage(WM_COMMAND, MAKEWPARAM(CFPFVolders::eCtrlReset, BN_CLICKED), 0);
  EXPECT_TRUE(panel->IsModified());
  rig.Panel()->ApplyPanelsToQuery();
  EXPECT_TRUE(Filter(rig)->Params().Items.empty());
}

TEST_F(FPFVoldersTest, MarksTheTreeCannotShowStayUnlessTheCatalogueLostThem) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFCPFolders* panel = PanelOf<CFCPFolders>(rig);
  CFPFVolders* form = panel->GetFoldersForm();
  ASSERT_TRUE(form);
  // D: holds one medium, so the tree shows its folders without a medium item.
  const FoldersTestItem medium{CRKQueryFolders::eKindMedium, CRKQueryFolders::eModeIncludeTree, 0, u"D:", kArchiveSerial};
  const FoldersTestItem goneMedium{CRKQueryFolders::eKindMedium, CRKQueryFolders::eModeInclude, 0, u"D:", 999};
  const FoldersTestItem goneFolder{CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeInclude, 4242};
  const FoldersTestItem alps{CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeExclude, kAlps};
  const FoldersTestItem unknownMode{CRKQueryFolders::eKindFolder, 9, kTrips};
  CRKQueryFolders::SParams params;
  params.Items = {medium, goneMedium, goneFolder, alps, unknownMode};
  Filter(rig)->SetParams(params);
  rig.Panel()->LoadPanelsFromQuery();
  // An unknown mode marks nothing and leaves the folder free to be marked.
  CRKFolderTreeCtrl& tree = *form->GetTree();
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kTrips)), CRKObjectTreeBase::eStateMarkedBelow);
  EXPECT_EQ(form->GetKeptMarks().size(), 3u);
  EXPECT_EQ(filtertest::CaptionTip(*panel), "Kept, though the tree cannot show them now:\nD: " +
                                               plat::ToUtf8(VXFileSystem::FormatVolumeSerialNumber(kArchiveSerial).GetString()) +
                                               "\nD: " + plat::ToUtf8(VXFileSystem::FormatVolumeSerialNumber(999).GetString()) +
                                               "\n4242");
  rig.Panel()->ApplyPanelsToQuery();
  const std::vector<FoldersTestItem> kept{alps, medium};
  EXPECT_EQ(Filter(rig)->Params().Items, kept);
  EXPECT_EQ(form->GetKeptMarks().size(), 1u);
  EXPECT_EQ(filtertest::CaptionTip(*panel), "Kept, though the tree cannot show them now:\nD: " +
                                               plat::ToUtf8(VXFileSystem::FormatVolumeSerialNumber(kArchiveSerial).GetString()));
  // And the kept medium still filters: D:'s files but for nothing excluded there.
  panel->SetEnabled(true);
  ASSERT_TRUE(RunsAfterChange(rig, panel));
  EXPECT_EQ(rig.Shown(), filtertest::Range(11, 20));
}

TEST_F(FPFVoldersTest, AMarkOnAnUnmountedVolumeStaysAndShowsAgainOnceItIsBack) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFCPFolders* panel = PanelOf<CFCPFolders>(rig);
  CFPFVolders* form = panel->GetFoldersForm();
  ASSERT_TRUE(form);
  CRKFolderTreeCtrl& tree = *form->GetTree();
  ASSERT_TRUE(tree.SetCheckState(CDBFolderTree::SNode::eFolder, CRKObjectTreeBase::eStateIncluded, kScans, u"", 0));
  rig.Panel()->ApplyPanelsToQuery();
  const std::vector<FoldersTestItem> saved{{CRKQueryFolders::eKindFolder, CRKQueryFolders::eModeInclude, kScans}};
  ASSERT_EQ(Filter(rig)->Params().Items, saved);
  // D: goes: its folder leaves the drive table and the disk; the models and the tree load anew.
  plat::SetDriveTableForTesting(u"");
  std::filesystem::rename(folder_.Posix("d"), folder_.Posix("d-away"));
  const auto reload = [&] {
    const int loads = tree.GetLoadCountForTesting();
    app_.GetFolderTree()->InnerLoadFromDB();
    rig.pane->OnAppEvent(SAppEvent(eFolderTreeRebuild, 0, 0));
    return testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; });
  };
  ASSERT_TRUE(reload());
  rig.Panel()->LoadPanelsFromQuery();
  rig.Panel()->ApplyPanelsToQuery();
  EXPECT_EQ(Filter(rig)->Params().Items, saved);
  // D: is back: the stored mark shows on its folder.
  std::filesystem::rename(folder_.Posix("d-away"), folder_.Posix("d"));
  ASSERT_TRUE(plat::SetDriveTableForTesting(DriveTable()));
  ASSERT_TRUE(reload());
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(tree.GetCheckState(FolderItem(tree, kScans)), CRKObjectTreeBase::eStateIncluded);
  EXPECT_TRUE(form->GetKeptMarks().empty());
  rig.Panel()->ApplyPanelsToQuery();
  EXPECT_EQ(Filter(rig)->Params().Items, saved);
}

TEST_F(FPFVoldersTest, SearchingSelectsAMatchAndOtherwiseChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = ShowAll();
  CFPFVolders* form = PanelOf<CFCPFolders>(rig)->GetFoldersForm();
  ASSERT_TRUE(form);
  CRKFolderTreeCtrl& tree = *form->GetTree();
  tree.SelectItem(FolderItem(tree, kScans));
  ASSERT_EQ(tree.GetSelectedItem(), FolderItem(tree, kScans));
  const auto find = [&](const char16_t* text, bool next) {
    form->SetDlgItemTextW(CFPFVolders::eCtrlSearch, text);
    ::KillTimer(form->GetSafeHwnd(), CFPFVolders::kSearchTimer);
    next ? form->OnFindNext() : form->OnFindPrev();
  };
  for (const char16_t* text : {u"", u"Nowhere"})
    for (bool next : {true, false}) {
      find(text, next);
      EXPECT_EQ(tree.GetSelectedItem(), FolderItem(tree, kScans)) << plat::ToUtf8(text) << next;
    }
  find(u"alps", true);
  EXPECT_EQ(tree.GetSelectedItem(), FolderItem(tree, kAlps));
  find(u"ARCH", false);
  EXPECT_EQ(tree.GetSelectedItem(), FolderItem(tree, kArchive));
}
