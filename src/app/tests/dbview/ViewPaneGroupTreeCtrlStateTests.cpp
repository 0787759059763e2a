// The database view's category tree over time, over a real catalogue
// (ViewPaneGroupTreeCtrlTestSupport.h): the selection announced to the pane
// once per burst and only when it changed (also after a change that
// affects the announced categories); the view state through the stored
// layout across a program restart, a damaged record refused; the filter as
// a table over its modes and flags, building the whole matching tree at
// once, and its removal restoring the view state with the user's pick
// selected; the thumbnail tip of a category with 5,000 files, reused when
// hovered again, and the tip of a category waiting for its recalculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {


bool GroupStateAnnounceArmed(CViewPaneGroupTreeCtrl& tree, UINT* elapse = nullptr) {
  plat::ui::WindowTimerStateForTesting state;
  const bool armed = plat::ui::WindowTimerForTesting(tree.m_hWnd, CViewPaneGroupTreeCtrl::eTimerAnnounce, &state);
  if (elapse) *elapse = state.elapse;
  return armed;
}

// Waits until the announcement timer has run (whether it sent or not).
bool GroupStateSettled(grouptreeviewtest::Rig& rig) {
  return testsupport::PumpUntil([&] { return !GroupStateAnnounceArmed(rig.tree) && !rig.tree.GetExpandItemForTesting(); });
}

std::vector<UINT> GroupStateSelected(const CViewPaneGroupTreeCtrl& tree) {
  std::vector<UINT> ids;
  tree.GetSelectedIds(ids, false, 0);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The stored flags by key; the node keys of a model that was loaded again differ.
std::map<std::string, DWORD> GroupStateFlags(const CViewPaneGroupTreeCtrl& tree) {
  CTreeItemStateMap states;
  tree.SaveViewState(states);
  std::map<std::string, DWORD> flags;
  for (const auto& [key, state] : states)
    if (state.m_dwFlags) flags[grouptreeviewtest::Utf8(key)] = state.m_dwFlags;
  return flags;
}

std::string GroupStateTip(const CViewPaneGroupTreeCtrl& tree, HTREEITEM item, INT_PTR* hit = nullptr) {
  CRect label;
  if (!tree.GetItemRect(item, &label, TRUE)) return "(no rectangle)";
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  const INT_PTR code = tree.OnToolHitTest(label.CenterPoint(), &info);
  if (hit) *hit = code;
  std::string text;
  if (code != -1 && info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
    text = plat::ToUtf8(std::u16string(info.lpszText));
    free(info.lpszText);
  }
  return text;
}

}  // namespace

TEST(ViewPaneGroupTreeCtrlState, TheSelectionIsAnnouncedOncePerBurstAndOnlyWhenItChanged) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.host.announced.size() == 1; })) << "the root, selected by the load";
  tree.SelectGroups({ids.blackbird, ids.cats});
  ASSERT_TRUE(GroupStateSettled(rig));
  const size_t start = rig.host.announced.size();

  // Three changes in a row: one announcement, 250 ms after the last.
  tree.SelectItem(rig.Item(ids.robin));
  tree.SelectItem(rig.Item(ids.cats));
  UINT elapse = 0;
  ASSERT_TRUE(GroupStateAnnounceArmed(tree, &elapse));
  EXPECT_EQ(elapse, 250u);
  tree.SelectItem(rig.Item(ids.blackbird));
  ASSERT_TRUE(GroupStateSettled(rig));
  EXPECT_EQ(rig.host.announced.size(), start + 1);
  EXPECT_EQ(tree.GetNotifiedItems(), std::vector<HTREEITEM>{rig.Item(ids.blackbird)});

  // Away and back within a burst: the same selection, nothing announced.
  tree.SelectItem(rig.Item(ids.robin));
  tree.SelectItem(rig.Item(ids.blackbird));
  ASSERT_TRUE(GroupStateSettled(rig));
  EXPECT_EQ(rig.host.announced.size(), start + 1);

  // A change of kind 2 to an announced category: announced again, 500 ms later.
  auto blackbird = rig.db.Node(ids.blackbird);
  VXEvent changed(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupChanged}, ids.blackbird, 2, nullptr, nullptr,
                  nullptr, 0, 0);
  tree.OnAppEvent(SAppEvent(eGroupTreeNodeChanged, &blackbird, 0, 0, nullptr, nullptr, &changed));
  ASSERT_TRUE(GroupStateAnnounceArmed(tree, &elapse));
  EXPECT_EQ(elapse, 500u);
  EXPECT_TRUE(tree.GetNotifiedItems().empty());
  ASSERT_TRUE(GroupStateSettled(rig));
  EXPECT_EQ(rig.host.announced.size(), start + 2);
  // The same kind for a category nobody shows: nothing to announce.
  auto robin = rig.db.Node(ids.robin);
  VXEvent other(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupChanged}, ids.robin, 2, nullptr, nullptr, nullptr,
                0, 0);
  tree.OnAppEvent(SAppEvent(eGroupTreeNodeChanged, &robin, 0, 0, nullptr, nullptr, &other));
  EXPECT_FALSE(GroupStateAnnounceArmed(tree));
  EXPECT_EQ(tree.GetNotifiedItems(), std::vector<HTREEITEM>{rig.Item(ids.blackbird)});
}

TEST(ViewPaneGroupTreeCtrlState, OpenSelectedAndFocusedCategoriesComeBackAfterARestart) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  const auto& ids = rig.db.ids;
  rig.tree.SelectGroups({ids.bigAt({2, 3, 4}), ids.blackbird, ids.sortedChildren[0]});
  ASSERT_TRUE(GroupStateSettled(rig));
  ASSERT_TRUE(rig.Open(rig.Item(ids.sorted)));
  ASSERT_TRUE(rig.Open(rig.Item(ids.bigAt({2, 3, 4}))));
  const auto stored = GroupStateFlags(rig.tree);
  ASSERT_EQ(stored.at("cat" + std::to_string(ids.bigAt({2, 3, 4}))), STreeItemState::eExpanded | STreeItemState::eSelected | STreeItemState::eFocused);
  ASSERT_EQ(stored.at("cat" + std::to_string(ids.birds)), STreeItemState::eExpanded);
  CRKMemFile layout(false, 1024, 1024);
  rig.tree.StoreLayout(layout);
  rig.tree.DestroyWindow();

  // The next run: the model read afresh (new node keys), a new tree from a plain reload.
  rig.db.Model().LoadFromDB();
  CViewPaneGroupTreeCtrl next(u"shared");
  ASSERT_TRUE(next.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 400, 700), &rig.host, 1000));
  layout.Rewind();
  next.LoadLayout(layout);
  EXPECT_EQ(GroupStateFlags(next), stored);
  std::vector<UINT> selected;
  next.GetSelectedIds(selected, false, 0);
  std::sort(selected.begin(), selected.end());
  std::vector<UINT> wanted{ids.bigAt({2, 3, 4}), ids.blackbird, ids.sortedChildren[0]};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(selected, wanted);
  EXPECT_EQ(next.GetFocusedNode()->CategoryId, ids.bigAt({2, 3, 4}));
  EXPECT_TRUE(next.FindItemById(ids.bigAt({2, 3, 4, 0}))) << "the open branch's leaves";
  plat::ui::WindowTimerStateForTesting announce;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(next.m_hWnd, CViewPaneGroupTreeCtrl::eTimerAnnounce, &announce));
  EXPECT_EQ(announce.elapse, 500u) << "the restored selection is announced";

  // A damaged record (a count of 2^31 with ten bytes behind it) leaves the tree as loaded.
  next.Reload(false);
  const size_t loaded = next.GetCount();
  CRKMemFile damaged(false, 64, 64);
  damaged << CViewPaneGroupTreeCtrl::kLayoutVersion << static_cast<unsigned short>(1) << static_cast<unsigned int>(0x80000000u);
  const BYTE tail[10] = {1, 0, 0, 0, 'a', 0, 2, 0, 7, 0};
  damaged.Write(tail, sizeof tail);
  damaged.Rewind();
  next.LoadLayout(damaged);
  EXPECT_EQ(next.GetCount(), loaded);
  EXPECT_EQ(next.GetSelectedCount(), 1u);
  next.DestroyWindow();
}

TEST(ViewPaneGroupTreeCtrlState, AFilterBuildsTheWholeMatchingTreeAndItsRemovalRestoresTheViewState) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  using Filter = CViewPaneGroupTreeCtrl::SFilter;
  struct Case {
    const char16_t* text;
    int mode;
    DWORD flags;
    std::vector<UINT> shown, hidden;
    const char* what;
  };
  const UINT b123 = ids.bigAt({1, 2, 3});
  const Case cases[] = {
      {u"bird", STreeFilter::eStartsWith, 0, {ids.birds, ids.alias, ids.animals}, {ids.blackbird, ids.robin, ids.big},
       "starts with, case ignored; Animals stays as the path"},
      {u"bird", STreeFilter::eEndsWith, 0, {ids.blackbird, ids.birds}, {ids.alias, ids.robin}, "ends with"},
      {u"bird", STreeFilter::eContains, 0, {ids.blackbird, ids.alias}, {ids.robin, ids.cats}, "contains"},
      // The search that picks the first match looks for the text itself: a
      // pattern finds no label, so nothing is selected.
      {u"^b.*d$", STreeFilter::eRegExp, 0, {ids.blackbird}, {ids.alias, ids.robin}, "a pattern"},
      {u"Birds", STreeFilter::eContains, CViewPaneGroupTreeCtrl::eFilterWithDescendants, {ids.blackbird, ids.robin}, {ids.cats},
       "below a match nothing is tested by text"},
      {u"Birds", STreeFilter::eContains,
       CViewPaneGroupTreeCtrl::eFilterWithDescendants | CViewPaneGroupTreeCtrl::eFilterWithFiles, {ids.blackbird},
       {ids.robin}, "categories without files go, below a match too"},
      {u"every", STreeFilter::eContains, CViewPaneGroupTreeCtrl::eFilterDescription, {ids.many}, {ids.animals},
       "the description matched"},
      {u"B-1-2-3", STreeFilter::eStartsWith, 0, {b123, ids.bigAt({1, 2, 3, 0}), ids.bigAt({1, 2, 3, 11})}, {ids.bigAt({1, 2, 4})},
       "a deep match, its whole branch built at once"},
      {u"", STreeFilter::eContains, CViewPaneGroupTreeCtrl::eFilterWithFiles, {ids.blackbird, ids.many}, {ids.robin, ids.big},
       "options only"},
  };
  tree.SelectGroups({ids.bigAt({2, 3}), ids.cats});
  tree.Expand(rig.Item(ids.sorted), TVE_EXPAND);
  ASSERT_TRUE(GroupStateSettled(rig));
  const auto before = GroupStateFlags(tree);
  for (const Case& test : cases) {
    Filter filter;
    filter.m_strText = test.text;
    filter.m_nMode = test.mode;
    filter.m_dwFlags = test.flags;
    tree.ApplyFilter(&filter);
    EXPECT_TRUE(tree.Filter().IsActive()) << test.what;
    for (UINT id : test.shown) {
      const HTREEITEM item = rig.Item(id);
      EXPECT_TRUE(item) << test.what << ": " << id;
      for (HTREEITEM up = item ? tree.GetParentItem(item) : nullptr; up; up = tree.GetParentItem(up))
        EXPECT_TRUE(tree.GetItemState(up, TVIS_EXPANDED) & TVIS_EXPANDED) << test.what;
    }
    for (UINT id : test.hidden) EXPECT_FALSE(rig.Item(id)) << test.what << ": " << id;
    EXPECT_FALSE(tree.GetExpandItemForTesting()) << "nothing left to load: " << test.what;
    if (*test.text && test.mode != STreeFilter::eRegExp) {
      const auto match = tree.GetFocusedNode();
      ASSERT_TRUE(match) << test.what;
      EXPECT_EQ(tree.GetFirstMatchId(), match->CategoryId) << test.what;
      EXPECT_EQ(tree.GetSelectedCount(), 1u) << test.what;
    } else {
      EXPECT_EQ(tree.GetFirstMatchId(), 0u) << "an empty text selects nothing";
    }
  }
  EXPECT_EQ(tree.GetIdBeforeFilter(), ids.bigAt({2, 3})) << "the focus when the filter began";
  // The user's own pick while filtering is the one to come back to.
  tree.SelectItem(rig.Item(ids.many));
  EXPECT_EQ(tree.GetIdBeforeFilter(), ids.many);

  tree.ApplyFilter(nullptr);
  EXPECT_FALSE(tree.Filter().IsActive());
  EXPECT_EQ(GroupStateSelected(tree), std::vector<UINT>{ids.many});
  auto after = GroupStateFlags(tree);
  for (auto* flags : {&after}) {
    for (auto& [key, bits] : *flags) bits &= STreeItemState::eExpanded;
    std::erase_if(*flags, [](const auto& entry) { return entry.second == 0; });
  }
  auto opened = before;
  for (auto& [key, bits] : opened) bits &= STreeItemState::eExpanded;
  std::erase_if(opened, [](const auto& entry) { return entry.second == 0; });
  EXPECT_EQ(after, opened) << "the branches open before the filter";
  EXPECT_FALSE(rig.Item(ids.bigAt({1, 2, 3}))) << "the unfiltered tree loads on demand again";
}

TEST(ViewPaneGroupTreeCtrlState, AThumbnailTipShowsThreeRowsAndTheEscapedTextAndIsReusedOnTheSameCategory) {
  if (!testsupport::InFreshProcess()) return;
  grouptreeviewtest::Rig rig;
  ASSERT_TRUE(rig.ready) << rig.db.failure;
  CViewPaneGroupTreeCtrl& tree = rig.tree;
  const auto& ids = rig.db.ids;
  rig.program.Setting(CAppSettings::ePrefThumbTips)->SetBool(true);
  tree.SelectGroups({ids.many, ids.blackbird, ids.sunset});
  ASSERT_TRUE(GroupStateSettled(rig));
  tree.EnsureVisible(rig.Item(ids.many));

  INT_PTR hit = -1;
  const std::string tip = GroupStateTip(tree, rig.Item(ids.many), &hit);
  EXPECT_EQ(hit, reinterpret_cast<INT_PTR>(rig.Item(ids.many)));
  EXPECT_NE(tip.find("Every file &lt;all of them&gt;"), std::string::npos) << tip;
  CRKThumbTip& thumbs = *tree.GetThumbTip();
  EXPECT_EQ(thumbs.GetFileIds().size(), 3 * thumbs.Layout().nMaxColumns) << "three rows of the 5,000 files";
  EXPECT_EQ(thumbs.GetRowCount(), 3u);
  EXPECT_EQ(tree.GetTipQueriesForTesting(), 1);
  EXPECT_EQ(GroupStateTip(tree, rig.Item(ids.many)), tip);
  EXPECT_EQ(tree.GetTipQueriesForTesting(), 1) << "the same category again asks the engine nothing";
  EXPECT_NE(GroupStateTip(tree, rig.Item(ids.blackbird)), "");
  EXPECT_EQ(thumbs.GetFileIds().size(), 5u);
  EXPECT_EQ(tree.GetTipQueriesForTesting(), 2);

  // The keywords root waits for its recalculation: the command that does it, escaped.
  tree.EnsureVisible(rig.Item(ids.keywords));
  const std::string pending = GroupStateTip(tree, rig.Item(ids.keywords));
  EXPECT_NE(pending.find("Ctrl+Shift+F5"), std::string::npos) << pending;
  EXPECT_NE(pending.find("Refresh Data-Driven Categories"), std::string::npos) << pending;
  EXPECT_EQ(pending.find("{fg}"), std::string::npos) << pending;
  // The root and the tips switched off: none.
  EXPECT_EQ(GroupStateTip(tree, tree.GetRootItem(), &hit), "");
  EXPECT_EQ(hit, -1);
  rig.program.Setting(CAppSettings::ePrefThumbTips)->SetBool(false);
  EXPECT_EQ(GroupStateTip(tree, rig.Item(ids.cats), &hit), "");
  EXPECT_EQ(hit, -1);
}
