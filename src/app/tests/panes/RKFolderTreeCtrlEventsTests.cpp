// The folder tree's settings and its online worker, in processes of their
// own on the offscreen platform over a real catalogue: storing one tree's
// settings reaches a second tree through the main frame's posted event 39,
// which reloads its settings and, at the reload timer (never before its
// 500 ms), its items with expansion, selection and marks kept; the settings' defaults and keys; a folder the engine removes
// leaving the tree at the timer, with the rest's view state kept; colour
// and rename events recolouring and reordering at once; and a folder whose online test
// does not answer (held for 5 s) leaves the tree answering a message sent
// from another thread before the worker's limit of a second has passed,
// its icon turning offline once it has.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FolderTreeTestSupport.h"
#include "base/VXProperty.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/panes/FolderOnlineProbe.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

using FolderEventsProps = CRKFolderTreeCtrl::CProperties;
using FolderEventsClock = std::chrono::steady_clock;

double FolderEventsMillis(FolderEventsClock::time_point since) {
  return std::chrono::duration<double, std::milli>(FolderEventsClock::now() - since).count();
}

}  // namespace

TEST(FolderTreeCtrlSettings, StoringOneTreesSettingsReloadsEveryFolderTreeKeepingItsViewState) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  foldertreetest::Database db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl first(u"shared"), second(u"shared");
  ASSERT_TRUE(CreateTree(first, framed.frame, 1000));
  ASSERT_TRUE(CreateTree(second, framed.frame, 1001));
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, [&](const SAppEvent& e) {
    first.OnAppEvent(e);
    second.OnAppEvent(e);
  });
  first.Load(false, nullptr);
  second.Load(false, nullptr);
  second.Expand(db.Item(second, kHolidays), TVE_EXPAND);
  second.SelectItem(db.Item(second, kBeach));
  second.CycleCheck(db.Item(second, kMisc));
  ASSERT_EQ(treemodelstest::Utf8(second.GetDisplayText(db.Item(second, kHolidays))), "2019 Holidays (12 / 42)");

  first.Properties().SetBool(FolderEventsProps::ePropShowCounts, false);
  const int loads = second.GetLoadCountForTesting();
  const auto stored = FolderEventsClock::now();
  CRKFolderTreeCtrl::StoreSettings(first.Properties(), u"shared");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return second.GetLoadCountForTesting() > loads; }));
  // Only the lower bound is the tree's: a busy machine may run the timer late.
  const double millis = FolderEventsMillis(stored);
  EXPECT_GE(millis, 400.0) << "the reload comes through the timer, not at once";

  EXPECT_EQ(treemodelstest::Utf8(second.GetDisplayText(db.Item(second, kHolidays))), "2019 Holidays");
  EXPECT_TRUE(second.GetItemState(db.Item(second, kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(second.GetSelectedItem(), db.Item(second, kBeach));
  EXPECT_EQ(second.GetCheckState(db.Item(second, kMisc)), 4);
  EXPECT_EQ(second.GetCheckState(db.Item(second, kPhotos)), 3);

  // The container is stored per user under the tree's name and index.
  CRKFolderTreeCtrl::CProperties read;
  CRKFolderTreeCtrl::AddPropertyTemplates(read);
  EXPECT_TRUE(read.GetBool(FolderEventsProps::ePropShowCounts));
  ASSERT_TRUE(VXSettingsStore::Instance()->GetU(u"fldtree.settings.shared.0", *read.VXPGetPropertyContainer(0),
                                                read.VXPGetSchemaContainer()));
  EXPECT_FALSE(read.GetBool(FolderEventsProps::ePropShowCounts));
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, nullptr);
  first.DestroyWindow();
  second.DestroyWindow();
  framed.frame.DestroyWindow();
}

TEST(FolderTreeCtrlSettings, DefaultsFollowTheTableAndThePanelColours) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  program.Setting(CAppSettings::ePrefPanelHighlightDark)->SetColor(static_cast<DWORD>(RGB(1, 2, 3)));
  program.Setting(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(40, 40, 40)));
  CRKFolderTreeCtrl tree(u"defaults");
  const FolderEventsProps& p = tree.Properties();
  EXPECT_FALSE(p.GetBool(FolderEventsProps::ePropFriendlyNames));
  EXPECT_FALSE(p.GetBool(FolderEventsProps::ePropShowSize));
  EXPECT_TRUE(p.GetBool(FolderEventsProps::ePropShowCounts));
  EXPECT_FALSE(p.GetBool(FolderEventsProps::ePropTopLevelFullPath));
  EXPECT_EQ(p.GetColor(FolderEventsProps::ePropFriendlyNamesColor), RGB(1, 2, 3));
  EXPECT_EQ(p.GetColor(FolderEventsProps::ePropThumbnailFillColor), CRKPaintManager::LightenColor(RGB(40, 40, 40), 8));
  EXPECT_EQ(p.GetColor(FolderEventsProps::ePropThumbnailFrameColor), CRKPaintManager::LightenColor(RGB(40, 40, 40), 16));
  EXPECT_EQ(tree.Style, CRKFolderTreeCtrl::kDefaultStyle);
  EXPECT_EQ(tree.FilterMode, static_cast<DWORD>(CRKFolderTreeCtrl::eFilterContains));
}

TEST(FolderTreeCtrlOnline, AFolderWhoseTestDoesNotAnswerLeavesTheTreeResponsiveAndTurnsOffline) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  foldertreetest::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"online");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  const HTREEITEM holidays = db.Item(tree, kHolidays);
  tree.GetOnlineProbe()->HoldProbesForTesting(5000);
  const auto asked = FolderEventsClock::now();
  // What is known shows at once: nothing yet, so the folder counts as online.
  EXPECT_EQ(tree.GetDisplayIcon(holidays, false), CRKFolderTreeCtrl::eIconFolder);

  std::atomic<bool> answered{false};
  std::atomic<double> sendMillis{-1};
  std::thread sender([&] {
    const auto sent = FolderEventsClock::now();
    ::SendMessageW(tree.GetSafeHwnd(), TVM_GETCOUNT, 0, 0);
    sendMillis = FolderEventsMillis(sent);
    answered = true;
  });
  EXPECT_TRUE(testsupport::PumpUntil([&] { return answered.load(); }));
  sender.join();
  // Answered well inside the held test's 5 s: the GUI thread never waits on it.
  EXPECT_LT(sendMillis.load(), static_cast<double>(CRKFolderOnlineProbe::kProbeLimit))
      << "a message sent while the test is held waited " << sendMillis.load() << " ms";

  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return tree.GetDisplayIcon(holidays, false) == CRKFolderTreeCtrl::eIconFolderOffline; }));
  const double offline = FolderEventsMillis(asked);
  EXPECT_GE(offline, static_cast<double>(CRKFolderOnlineProbe::kProbeLimit));
  EXPECT_LT(offline, 5000.0) << "the icon turned offline only when the held test ended";
  tree.DestroyWindow();
}

TEST(FolderTreeCtrlEvents, AFolderTheEngineRemovesLeavesTheTreeAtTheTimerKeepingTheRest) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  foldertreetest::Database db(framed.program.App(), framed.folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"events");
  ASSERT_TRUE(CreateTree(tree, framed.frame, 1000));
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate,
                                             [&](const SAppEvent& e) { tree.OnAppEvent(e); });
  tree.Load(false, nullptr);
  tree.Expand(db.Item(tree, kHolidays), TVE_EXPAND);
  tree.CycleCheck(db.Item(tree, kMisc));
  const int loads = tree.GetLoadCountForTesting();

  treemodelstest::EngineEvents events(*db.engine);
  events.Take();
  ASSERT_EQ(db.engine->RemoveFolder(kPhotos2019, false), 10001u);
  for (VXEvent& e : events.Take())
    framed.program.App().DispatchAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e), false);
  // The model's event 25 only starts the timer: the item is still there.
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return tree.GetLoadCountForTesting() > loads; }));
  EXPECT_FALSE(db.Item(tree, kPhotos2019));
  EXPECT_TRUE(tree.GetItemState(db.Item(tree, kHolidays), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(tree.GetCheckState(db.Item(tree, kMisc)), 4);
  framed.frame.SetAppEventListenerForTesting(appevents::Place::eIDPlate, nullptr);
  tree.DestroyWindow();
  framed.frame.DestroyWindow();
}

TEST(FolderTreeCtrlEvents, ColourAndRenameEventsRecolourAndReorderTheirItemsAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  panetest::Program program(folder);
  ASSERT_TRUE(program.Started());
  foldertreetest::Database db(program.App(), folder);
  ASSERT_TRUE(db.ready);
  using namespace foldertreetest;
  CRKFolderTreeCtrl tree(u"colours");
  ASSERT_TRUE(CreateTree(tree, program.HostWindow()));
  tree.Load(false, nullptr);
  const int loads = tree.GetLoadCountForTesting();

  // Event 23: the node and the folders below it take their colours again.
  CDBFolderTree::NodePtr misc = db.Model().SearchFolder(kMisc), sub = db.Model().SearchFolder(kSub);
  for (const CDBFolderTree::NodePtr& node : {misc, sub}) {
    node->Flags |= CDBFolderTree::SNode::eFlagTextColor | CDBFolderTree::SNode::eFlagBackColor;
    node->TextColor = RGB(200, 10, 10);
    node->BackColor = RGB(10, 10, 200);
  }
  tree.OnAppEvent(SAppEvent(eFolderTreeNodeColors, &misc, 0, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(tree.GetItemColor(db.Item(tree, kSub)), RGB(200, 10, 10));
  EXPECT_EQ(tree.GetItemBackColor(db.Item(tree, kMisc)), RGB(10, 10, 200));
  EXPECT_EQ(tree.GetItemColor(db.Item(tree, kEmpty)), CLR_DEFAULT);

  // Event 26: the renamed folder's siblings are ordered again.
  misc->Name = u"0 First";
  tree.OnAppEvent(SAppEvent(eFolderTreeNodeRenamed, &misc, 0, 0, nullptr, nullptr, nullptr));
  const HTREEITEM first = tree.GetChildItem(db.Item(tree, kPhotos));
  EXPECT_EQ(first, db.Item(tree, kMisc));
  EXPECT_EQ(tree.GetLoadCountForTesting(), loads) << "neither event reloads the tree";
  tree.DestroyWindow();
}
