// A stack found from the file window and from the stacks pane's strip,
// and sent from the strip to the viewer, in the main frame's database view
// over a real catalogue on the offscreen platform: the stack of 3, 4, 5
// and 6 with 5 on top, collapsed. The file window offers the command on
// the top only; each find opens a new Result tab, selected, over the
// stack's files with the top named in its caption, expands the stack and
// focuses the top in the tab's file window; the viewer gets the files top
// first from the active container.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKQuery.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/filewnd/RelationsThumbWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kStackResultTop = 5;

// The caption's text, which names the stack's top.
std::string StackResultStrings() {
  return appevents::String("VXR_RELMAN_STACKRESULTWNDCAPTION", "Stack of {0}") +
         appevents::String("VXR_RELMAN_QUERY_FINDVERSIONS", "Versions") +
         appevents::String("VXR_VIEW_DBVIEW_TABNAME_RESULT", "Result");
}

struct StackResultRig {
  StackResultRig() : shown(12, false, StackResultStrings()) {
    if (!shown.ready) return;
    CRKRelationManager& relations = shown.engine->RelationManager();
    ready = relations.StackStackFiles({3, 4, 5, 6}, kStackResultTop, &stack) &&
            relations.StackExpand(stack, eRelationStack, false);
    CRKURI top;
    ready = ready && shown.engine->GetFileURI(kStackResultTop, top) == 10001u;
    topName = plat::ToUtf8(top.NamePart());
    // The first client's file window shows the files 1 to 8.
    std::vector<CRKCatFile5> files;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= 8; ++id) {
      files.emplace_back();
      ready = ready && shown.engine->GetFile(id, &files.back()) == 10001u;
      ids.push_back(id);
    }
    window = shown.FirstClient().GetFileWnd();
    ready = ready && window;
    if (!ready) return;
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window->LoadForTesting(group, files, VXFileWnd::eKindFolder, 1, CBitVector());
  }
  CViewWndDatabaseClient& Area() { return *shown.view->GetDatabaseClient(); }
  // The file focused, its relation state read as the engine's events make
  // the window read it.
  void Focus(UINT file) {
    for (int index = 0; VXFileWndItem* item = window->GetItem(index); ++index) {
      item->InvalidateRelations();
      item->LoadRelationState();
    }
    window->ClearSelection();
    window->SelectFileIds({file}, file);
  }
  bool Expanded() { return shown.engine->RelationManager().StackIsExpanded(stack, eRelationStack); }
  // The newest Result tab holds the stack's files, is selected and named
  // after the top, and its file window comes to focus the top.
  void ExpectStackTab(size_t tabs) {
    CViewWndDatabaseClient& area = Area();
    ASSERT_EQ(area.GetResults().size(), tabs);
    CViewWndClientResults& result = *area.GetResults().back();
    EXPECT_EQ(area.ResultOfTab(area.GetTabControl()->GetCurSel()), &result) << "the new tab is selected";
    EXPECT_EQ(plat::ToUtf8(std::u16string(result.GetQuery().Name().GetString())), "Stack of " + topName);
    CBitVector found;
    result.GetQuery().Result().GetMatches(found);
    std::vector<UINT> ids;
    found.Convert(ids);
    EXPECT_EQ(ids, (std::vector<UINT>{3, 4, 5, 6}));
    EXPECT_TRUE(Expanded());
    VXFileWndContainer* container = result.GetContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return container->GetFileWnd() && container->GetFileWnd()->GetFocusedFileId() == kStackResultTop; }));
  }

  dbviewframed::Shown shown;
  UINT stack = 0;
  std::string topName;
  VXFileWnd* window = nullptr;
  bool ready = false;
};

TEST(StackResultTab, TheFileWindowFindsTheStackOfItsFocusedTopInANewResultTab) {
  if (!testsupport::InFreshProcess()) return;
  StackResultRig rig;
  ASSERT_TRUE(rig.ready);
  rig.Focus(4);
  EXPECT_FALSE(rig.window->IsCommandEnabled(fwcmd::ID_CMD_STACK_FIND)) << "a member is no top";
  rig.Focus(7);
  EXPECT_FALSE(rig.window->IsCommandEnabled(fwcmd::ID_CMD_STACK_FIND)) << "a file in no stack";
  rig.Focus(kStackResultTop);
  ASSERT_TRUE(rig.window->IsCommandEnabled(fwcmd::ID_CMD_STACK_FIND));
  rig.window->SendMessage(WM_COMMAND, fwcmd::ID_CMD_STACK_FIND, 0);
  rig.ExpectStackTab(1);
}

TEST(StackResultTab, TheStacksStripShowsItsStackInTheViewerAndFindsItInANewResultTab) {
  if (!testsupport::InFreshProcess()) return;
  StackResultRig rig;
  ASSERT_TRUE(rig.ready);
  CViewPaneFileWndContainerStacks pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 200), nullptr, 0));
  CRelationsThumbWnd& strip = *pane.GetStrip();
  strip.SetReferenceFile(kStackResultTop);
  strip.SetItems({5, 3, 4, 6}, false);
  // Without a current item nothing opens.
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdStackFind, 0);
  EXPECT_TRUE(rig.Area().GetResults().empty());
  // The viewer gets the stack's files, the top first and focused, from the
  // active file window container; the stack stays collapsed.
  strip.SelectKey(4, false, false);
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdStackViewer, 0);
  using Viewed = std::pair<std::vector<UINT>, UINT>;
  EXPECT_EQ(rig.shown.FirstClient().container.viewed, (std::vector<Viewed>{{{5, 3, 4, 6}, kStackResultTop}}));
  EXPECT_FALSE(rig.Expanded());
  strip.SelectKey(kStackResultTop, false, false);
  strip.SendMessage(WM_COMMAND, CRelationsThumbWnd::kCmdStackFind, 0);
  rig.ExpectStackTab(1);
  pane.DestroyWindow();
}

// The versions found for the selected master open the same way.
TEST(StackResultTab, TheVersionsFoundFromTheFileWindowOpenInANewResultTab) {
  if (!testsupport::InFreshProcess()) return;
  StackResultRig rig;
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(versionedtest::LinkVersionPairs(*rig.shown.engine, {{1, 2}, {1, 7}}));
  rig.Focus(1);
  ASSERT_TRUE(rig.window->IsCommandEnabled(fwcmd::ID_CMD_VERSION_FIND));
  rig.window->SendMessage(WM_COMMAND, fwcmd::ID_CMD_VERSION_FIND, 0);
  CViewWndDatabaseClient& area = rig.Area();
  ASSERT_EQ(area.GetResults().size(), 1u);
  const CViewWndClientResults& result = *area.GetResults().back();
  EXPECT_EQ(area.ResultOfTab(area.GetTabControl()->GetCurSel()), &result);
  EXPECT_EQ(plat::ToUtf8(std::u16string(result.GetQuery().Name().GetString())), "Versions");
  CBitVector found;
  result.GetQuery().Result().GetMatches(found);
  EXPECT_TRUE(found.Test(2) && found.Test(7)) << "the master's versions";
}

}  // namespace
