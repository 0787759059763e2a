// The versions side pane and its relations strip on the offscreen platform
// over a real catalogue: master 1 (C:\Fixture\photo.cr2) with the versions
// 2 (beside it), 3 (in its sub-folder Edits), 4 (in D:\Other\) and 5 (in a
// folder that differs from the master's only in letter case). The set of
// the master and of a version, a version of two shown masters, a file
// without versions, focus changes that load once; the captions; tips built
// once, kept through a settings change and templates read again after
// it; a drag that the strip refuses; the strip's unlink of a version
// linked by hand under two definitions; and the strip's commands and
// settings with the pane bound to no container.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dialogs/DlgRelationUnlink.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/filewnd/ViewPaneFileWndContainerVersions.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"

namespace {

// The folders of the files: 1 the master's, 2 below it, 3 elsewhere, 4 the
// master's in other letter case.
const char16_t* const kVersionsPaneFolders[] = {u"file://C:/Fixture/", u"file://C:/Fixture/Edits/",
                                                u"file://D:/Other/", u"file://C:/FIXTURE/"};

// Each test gets a fresh catalogue, one container showing files 1 to 8 and one versions pane bound
// to it. SetUp builds them in the order they depend on each other: records and links in the
// catalogue, the engine lent to the application, the container, its files, then the pane. A test
// calls Load to show a file's set without waiting for the pane's delay, and Show to change which
// files the window holds.
class VersionsPaneTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    if (HasFatalFailure()) return;
    // Eight files over four folder records. Files 2 to 5 go to folder id - 1, so 2 lies in folder
    // 1 with the master, 3 in folder 2, 4 in folder 3 and 5 in folder 4; files 1, 6, 7 and 8 are
    // in folder 1.
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"versions", 8, 4, [](CRKCatFile5& file) {
      const UINT id = file.Oid();
      file.Properties().Name = id == 1 ? u"photo.cr2" : id <= 5 ? u"photo.jpg" : u"other.jpg";
      file.Properties().FolderId = id >= 2 && id <= 5 ? id - 1 : 1;
    });
    ASSERT_NE(engine_, nullptr);
    // Folder ids start at 1 and the array at 0, hence the folder - 1. The records must carry these
    // paths before a test loads a set, because the captions are derived from them.
    for (UINT folder = 1; folder <= 4; ++folder) {
      CRKFolder5 record;
      ASSERT_EQ(engine_->GetFolder(folder, &record), 10001u);
      record.URI() = CRKURI(kVersionsPaneFolders[folder - 1], true);
      ASSERT_EQ(engine_->SetFolder(&record, 0), 10001u);
    }
    // Each pair is master, then version. Files 6, 7 and 8 stay without links, so tests can use
    // them as files without versions or link them by hand.
    ASSERT_TRUE(versionedtest::LinkVersionPairs(*engine_, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}));
    app_.LendEngineForTesting(engine_.get());
    ASSERT_TRUE(client_.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 1));
    container_ = std::make_unique<VXFileWndContainer>(1);
    ASSERT_TRUE(container_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &client_,
                                   VXFileWndContainer::kIDFileWnd));
    client_.container = container_.get();
    Show({1, 2, 3, 4, 5, 6, 7, 8});
    pane_ = &Make<CViewPaneFileWndContainerVersions>();
    CXTPDockingPane* docked =
        manager_.CreatePane(VXFileWndPane::ePaneVersions, CRect(0, 0, 300, 400), xtpPaneDockRight);
    ASSERT_TRUE(docked && Attach(*pane_, docked, container_.get()));
  }
  // The panes let go of the container before it is destroyed, and the application gives up the
  // engine before the engine is closed. The checks on the window and the engine matter because a
  // failed ASSERT in SetUp leaves early, yet TearDown still runs.
  void TearDown() override {
    for (auto& window : panes_) window->SetFileWndContainer(nullptr);
    container_.reset();
    if (client_.m_hWnd) client_.DestroyWindow();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    SidePaneTest::TearDown();
  }
  // The files in the container's window, as one folder.
  void Show(const std::vector<UINT>& ids) {
    // The records are read from the catalogue in the order of ids, so both lists given to the
    // window match entry by entry. A failed ASSERT here returns from Show only; the calling test
    // goes on.
    std::vector<CRKCatFile5> files;
    for (UINT id : ids) {
      files.emplace_back();
      ASSERT_EQ(engine_->GetFile(id, &files.back()), 10001u);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    container_->GetFileWnd()->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
  }
  // The set of the file loaded as timer 1 loads it.
  void Load(UINT file) {
    // SendMessage runs the timer handler before it returns, so the strip, title and empty text can
    // be checked straight after Load.
    pane_->SetFileId(file);
    pane_->SendMessage(WM_TIMER, CViewPaneFileWndContainerBase::kTimer1, 0);
  }
  CString EmptyText() const {
    return pane_->GetStrip()->GetProperties().Text(VXThumbWnd::ePropEmptyText);
  }
  // Expected texts come from the same string resources by id, so a changed wording or language
  // does not break the tests.
  static CString Text(const char16_t* id) { return CRKResManager::Instance()->GetString(id); }
  CString Title() const { return pane_->GetPane()->GetTitle(); }

  // The catalogue is opened with the addresses of log_ and files_. Members are destroyed in
  // reverse order, so both outlive engine_, and container_ goes before client_ and engine_.
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  fwctest::RecordingClient client_;
  std::unique_ptr<VXFileWndContainer> container_;
  // Not owned here; it points at the object that Make returned in SetUp.
  CViewPaneFileWndContainerVersions* pane_ = nullptr;
};

TEST_F(VersionsPaneTest, TheMasterAndEachVersionShowOneSetMasterFirstAndSeveralShownMastersNone) {
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  const CString plain = Text(CViewPaneFileWndContainerVersions::kTitleID);
  const struct {
    const char* name;
    UINT focused;
    std::vector<UINT> shown;
    CString title;
    const char16_t* emptyText;
  } cases[] = {
      {"the master", 1, {1, 2, 3, 4, 5}, plain + u" (5)", CViewPaneFileWndContainerVersions::kNoSetTextID},
      {"a version", 3, {1, 2, 3, 4, 5}, plain + u" (5)", CViewPaneFileWndContainerVersions::kNoSetTextID},
      {"a file without versions", 7, {}, plain, CViewPaneFileWndContainerVersions::kNoSetTextID},
  };
  // The number in the title counts the master too: 1 with its versions 2, 3, 4 and 5 gives (5). An
  // empty set leaves the plain title without a number and a master id of 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.focused);
    EXPECT_EQ(strip.GetIds(), c.shown);
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(EmptyText(), Text(c.emptyText));
    EXPECT_EQ(pane_->GetMasterFileId(), c.shown.empty() ? 0u : 1u);
  }
  // 3 is a version of 6 too, under a second definition: both masters shown.
  const UINT second = versionedtest::AddVersionDefinition(*engine_, u"Edits", 2);
  ASSERT_NE(second, 0u);
  // The arguments are master, version, definition. File 3 now has the masters 1 and 6, both in the
  // window, so neither set is chosen: the strip is empty and its text tells why.
  ASSERT_TRUE(engine_->RelationManager().CreateManualRelation(6, 3, second));
  Load(3);
  EXPECT_TRUE(strip.GetIds().empty());
  EXPECT_EQ(Title(), plain);
  EXPECT_EQ(EmptyText(), Text(CViewPaneFileWndContainerVersions::kMultiMasterTextID));
  // Without 6 among the shown files the shown master's set comes.
  Show({1, 2, 3, 4, 5, 7, 8});
  // The link from 6 to 3 is still in the catalogue; only the window's files changed. With 1 as the
  // one shown master the choice is clear again.
  Load(3);
  EXPECT_EQ(strip.GetIds(), (std::vector<UINT>{1, 2, 3, 4, 5}));
}

TEST_F(VersionsPaneTest, FourFocusChangesWithinTheDelayLoadOnce) {
  // No messages are pumped between the calls, so the timer cannot fire and the load count is still
  // 0 afterwards. The last file counts: had 8 been kept, the strip would be empty, while 3 gives
  // the set of master 1.
  for (UINT file : {7u, 2u, 8u, 3u}) pane_->SetFileId(file);
  EXPECT_EQ(pane_->GetLoadsForTesting(), 0);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return pane_->GetLoadsForTesting() > 0; }));
  EXPECT_EQ(pane_->GetLoadsForTesting(), 1);
  EXPECT_FALSE(TimerOf(*pane_, CViewPaneFileWndContainerBase::kTimer1)) << "nothing more is due";
  EXPECT_EQ(pane_->GetStrip()->GetIds(), (std::vector<UINT>{1, 2, 3, 4, 5}));
}

TEST_F(VersionsPaneTest, CaptionsAreRelativeToTheMastersFolderWhereItHoldsThem) {
  Load(1);
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  std::vector<std::u16string> captions;
  // FillItemInfo writes the caption into m_strText, so the check needs no painting. The captions
  // are gathered in the strip's order, master first.
  for (const auto& item : strip.GetItems()) {
    strip.FillItemInfo(*item);
    captions.push_back(item->m_strText.GetString());
  }
  // Files 1 and 2 lie in the master's folder and show the bare name; 3 lies below it and gets a
  // path starting with a dot. File 4 is on another drive and shows its full path. So does 5: the
  // folder comparison heeds letter case, and FIXTURE is not Fixture.
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"photo.cr2", u"photo.jpg", u".\\Edits\\photo.jpg",
                                                   u"D:\\Other\\photo.jpg", u"C:\\FIXTURE\\photo.jpg"}));
}

TEST_F(VersionsPaneTest, AnItemsTipIsBuiltOnceAndASettingsChangeReloadsTheTemplatesForTheNext) {
  Load(1);
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  // The strip needs room to lay out its items, since the hit tests below aim at the middle of a
  // picture.
  strip.MoveWindow(0, 0, 600, 200);
  // The item's picture once painted; the strip may make its items anew.
  const auto painted = [&](int index) -> VXThumbWnd::SItem* {
    strip.Invalidate();
    strip.UpdateWindow();
    VXThumbWnd::SItem* item = nullptr;
    // The item is fetched anew on each round, so a pointer to a replaced item is never read. If
    // the wait runs out, the lambda returns null and the ASSERT after it stops the test.
    testsupport::PumpUntil([&] {
      item = strip.GetItem(index);
      return item && !item->m_rcImage.IsRectEmpty();
    });
    return item && !item->m_rcImage.IsRectEmpty() ? item : nullptr;
  };
  VXThumbWnd::SItem* first = painted(0);
  ASSERT_NE(first, nullptr);
  // The hit value is the item's index plus one, so item 0 gives 1 and item 1 gives 2.
  EXPECT_EQ(strip.OnToolHitTest(first->m_rcImage.CenterPoint(), nullptr), 1);
  EXPECT_EQ(strip.OnToolHitTest(first->m_rcImage.CenterPoint(), nullptr), 1);
  EXPECT_EQ(strip.GetTipBuildsForTesting(), 1) << "hovering again reads no variables";
  EXPECT_FALSE(first->m_strText2.IsEmpty());
  const CString built = first->m_strText2;
  // The event drops the templates but not the finished tips. They are read again only when a tip
  // has to be built, which the hover over the second item brings about.
  strip.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  EXPECT_FALSE(strip.GetTipTemplates().IsLoaded());
  ASSERT_NE(strip.GetItem(0), nullptr);
  EXPECT_EQ(strip.GetItem(0)->m_strText2, built) << "a built tip stays with its item";
  VXThumbWnd::SItem* second = painted(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(strip.OnToolHitTest(second->m_rcImage.CenterPoint(), nullptr), 2);
  EXPECT_TRUE(strip.GetTipTemplates().IsLoaded());
  EXPECT_EQ(strip.GetTipBuildsForTesting(), 2);
  first = painted(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(strip.OnToolHitTest(first->m_rcImage.CenterPoint(), nullptr), 1);
  EXPECT_EQ(strip.GetTipBuildsForTesting(), 2) << "the first item's tip is not built again";
}

TEST_F(VersionsPaneTest, TheStripRefusesDragsAndItsCommandsDoNothingWhileThePaneIsUnbound) {
  Load(1);
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  COleDataObject data;
  CRect cell = strip.GetCellRect(*strip.GetItem(0));
  EXPECT_EQ(strip.GetDropTarget()->OnDragOver(&strip, &data, 0, cell.CenterPoint()), DROPEFFECT_NONE);
  EXPECT_EQ(strip.GetDropItemIndex(), -1) << "no item is highlighted";
  EXPECT_FALSE(strip.SettingsKey().IsEmpty());
  pane_->SetFileWndContainer(nullptr);
  EXPECT_TRUE(strip.SettingsKey().IsEmpty());
  // File 3 is made current so that the go-to command has a target; without one, an unchanged focus
  // would prove nothing about the missing container.
  strip.SelectKey(3, false, false);
  VXFileWnd& window = *container_->GetFileWnd();
  const UINT focused = window.GetFocusedFileId();
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdGoto, 0);
  EXPECT_EQ(window.GetFocusedFileId(), focused);
  // With no container the settings key is empty, so neither this event nor storing has a key to
  // work with, and the strip's options must stay as they were.
  strip.OnAppEvent(SAppEvent(36, 0, 0));
  strip.StoreSettings();
  EXPECT_TRUE(strip.GetProperties().Bool(VXThumbWnd::ePropFirstCellFrame));
  // Bound again, going to a shown file selects it in the window.
  pane_->SetFileWndContainer(container_.get());
  // The strip kept 3 as its current file while unbound, so the same command now has both a target
  // and a window.
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdGoto, 0);
  EXPECT_EQ(window.GetFocusedFileId(), 3u);
}

TEST_F(VersionsPaneTest, ShowDetailsSwitchesItsFiveOptionsTogetherStoresThemAndKeepsTheCurrentFile) {
  Load(1);
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  strip.SelectKey(4, false, false);
  const int ids[] = {VXThumbWnd::ePropSubclass2, VXThumbWnd::ePropStatusRow, VXThumbWnd::ePropCaption,
                     VXThumbWnd::ePropLabelTint, VXThumbWnd::ePropColorBar};
  // The expected value is the opposite of what the first option held, so the test does not depend
  // on the defaults.
  const bool before = strip.GetProperties().Bool(VXThumbWnd::ePropSubclass2);
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdShowDetails, 0);
  for (int id : ids) EXPECT_EQ(strip.GetProperties().Bool(id), !before) << id;
  EXPECT_EQ(strip.GetCurrentKey(), 4u);
  // Another strip under the same key reads them on its next reset.
  CRelationsThumbWnd stacks(CRelationsThumbWnd::eModeStacks);
  // The second strip is a child of the same pane. It shows that the options were stored and not
  // just changed in the first strip. Its window is destroyed before the local object goes out of
  // scope.
  ASSERT_TRUE(stacks.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 100, 100), pane_, 1001));
  stacks.OnAppEvent(SAppEvent(36, 0, 0));
  for (int id : ids) EXPECT_EQ(stacks.GetProperties().Bool(id), !before) << id;
  stacks.DestroyWindow();
}

// The definitions under which 6 is linked to 1 by hand.
std::vector<UINT> VersionsPaneManualDefs(CRKEngine5& engine) {
  std::vector<SRelationLink> links;
  std::vector<UINT> defs;
  engine.RelationManager().GetLinkMasters(6, links, 0, eRelationVersion);
  for (const SRelationLink& link : links)
    if (link.Oid == 1 && link.Manual) defs.push_back(link.Def);
  // Sorted, so that two results can be compared as whole lists.
  std::sort(defs.begin(), defs.end());
  return defs;
}

TEST_F(VersionsPaneTest, TheStripUnlinksAVersionUnderTheDefinitionsTheUserChecksAndNeverTheMaster) {
  CRKRelationManager& relations = engine_->RelationManager();
  std::vector<SRelationLink> automatic;
  ASSERT_TRUE(relations.GetLinkMasters(2, automatic, 0, eRelationVersion));
  // The one link of file 2 supplies the id of the definition that SetUp's links use. File 6 is
  // then linked to 1 under that one and under Edits, before Load, so that the strip includes it.
  ASSERT_EQ(automatic.size(), 1u);
  const UINT edits = versionedtest::AddVersionDefinition(*engine_, u"Edits", 2);
  ASSERT_NE(edits, 0u);
  ASSERT_TRUE(relations.CreateManualRelation(1, 6, automatic.front().Def));
  ASSERT_TRUE(relations.CreateManualRelation(1, 6, edits));
  const std::vector<UINT> both = VersionsPaneManualDefs(*engine_);
  ASSERT_EQ(both.size(), 2u);
  Load(1);
  CRelationsThumbWnd& strip = *pane_->GetStrip();
  ASSERT_EQ(strip.GetIds().front(), 1u);
  // On the master nothing happens and no dialog opens.
  strip.SelectKey(1, false, false);
  // No script is running here, so a modal dialog would hold this call instead of letting it
  // return.
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdUnlink, 0);
  EXPECT_EQ(VersionsPaneManualDefs(*engine_), both);
  const struct {
    const char* name;
    bool checkFirst;  // "Edits", first by name
    int button;
    std::vector<UINT> left;
  } steps[] = {
      {"cancel deletes nothing", false, IDCANCEL, both},
      {"OK deletes the checked definition's link", true, IDOK, {automatic.front().Def}},
  };
  strip.SelectKey(6, false, false);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    bool answered = false;
    testsupport::ModalScript script;
    // The step returns false until the dialog exists and true once it has been answered.
    script.step = [&] {
      CDlgRelationUnlink* dialog = CDlgRelationUnlink::OpenForTesting();
      if (!dialog) return false;
      if (step.checkFirst) {
        dialog->GetList().SetCheck(0, BST_CHECKED);
        // Setting a check from code sends the parent no notice, so the one a user's click would
        // cause is sent by hand.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgRelationUnlink::kIDList, CLBN_CHKCHANGE), 0);
      }
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(step.button, BN_CLICKED), 0);
      return answered = true;
    };
    // Started before the command, because SendMessage does not return until the dialog has closed.
    script.Start();
    strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdUnlink, 0);
    EXPECT_TRUE(answered);
    // Cancel leaves both links. Checking Edits and pressing OK leaves only the link under the
    // definition taken from file 2.
    EXPECT_EQ(VersionsPaneManualDefs(*engine_), step.left);
  }
}

}  // namespace
