// The docking panes' stored layouts on the offscreen GUI: a layout stored
// after a sequence of changes, loaded into a manager rebuilt from scratch,
// gives the same geometry, states and strips; layouts that name a pane the
// manager has not, name a pane again, or are cut short at any length
// restore what is sound, leave every pane in exactly one container and
// read nothing past their end; a blob that is no layout of ours changes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/LayoutBytes.h"
#include "qt/DockingPaneTestFrame.h"
#include "qt/GuiProcess.h"

using dockingtest::DescribeRect;
using dockingtest::DockingSetup;
using dockingtest::kFivePaneIds;
using dockingtest::Snapshot;
using uiqttest::GuiProcess;

namespace {

// The snapshot with each pane's state and the strips' tabs.
std::string DockingLayoutState(DockingSetup& s) {
  std::ostringstream out;
  out << Snapshot(s.manager, s.view, kFivePaneIds);
  for (int id : kFivePaneIds) {
    CXTPDockingPane* pane = s.Pane(id);
    out << " " << id << (pane->IsClosed() ? "c" : "") << (pane->IsHidden() ? "h" : "")
        << (pane->IsFloating() ? "f" : "") << (pane->IsSelected() ? "s" : "");
  }
  for (auto side : {xtpPaneDockLeft, xtpPaneDockRight, xtpPaneDockTop, xtpPaneDockBottom}) {
    out << " strip" << side << DescribeRect(s.manager.GetAutoHideStripRect(side));
    for (const auto& [pane, rc] : s.manager.GetAutoHideTabs(side)) out << pane->GetID() << DescribeRect(rc);
  }
  return out.str();
}

// The panes of each container, in the order of the manager's pane list.
std::vector<std::vector<int>> DockingLayoutGroups(CXTPDockingPaneManager& manager) {
  std::vector<std::vector<int>> groups;
  std::set<CXTPDockingPaneTabbedContainer*> seen;
  for (CXTPDockingPane* pane : manager.GetPaneList()) {
    CXTPDockingPaneTabbedContainer* tabs = pane->GetParentContainer();
    if (!tabs || !seen.insert(tabs).second) continue;
    groups.emplace_back();
    for (CXTPDockingPane* held : tabs->GetPanes()) groups.back().push_back(held->GetID());
  }
  return groups;
}

// Every pane in exactly one container, once; no pane's window shows twice.
void DockingLayoutExpectSound(CXTPDockingPaneManager& manager, const std::string& what) {
  std::multiset<int> held;
  for (const auto& group : DockingLayoutGroups(manager)) held.insert(group.begin(), group.end());
  for (CXTPDockingPane* pane : manager.GetPaneList()) {
    EXPECT_NE(pane->GetParentContainer(), nullptr) << what << ": pane " << pane->GetID();
    EXPECT_EQ(held.count(pane->GetID()), 1u) << what << ": pane " << pane->GetID();
  }
  EXPECT_EQ(held.size(), manager.GetPaneList().size()) << what;
}

// The changes the stored layout is made after.
void DockingLayoutChange(DockingSetup& s) {
  s.manager.AttachPane(s.Pane(5), s.Pane(1));
  s.manager.HidePane(2);
  s.manager.FloatPane(s.Pane(3), CRect(120, 90, 420, 290));
  s.manager.ClosePane(4);
  s.manager.ShowPane(1);
}

using DockingLayoutWriter = plat::ui::layouts::LayoutBytesWriter;

void DockingLayoutHead(DockingLayoutWriter& out) {
  for (char c : {'O', 'D', 'P', 'L'}) out.Byte(static_cast<BYTE>(c));
  out.Word(1);
}

// The pane records: open, no stored sizes.
void DockingLayoutPanes(DockingLayoutWriter& out, const std::vector<int>& ids) {
  out.Word(static_cast<WORD>(ids.size()));
  for (int id : ids) {
    out.Dword(static_cast<DWORD>(id));
    out.Byte(0);
    out.Word(0);
    out.Word(0);
  }
}

// A tab node of the panes (docked, none selected, no stored sizes).
void DockingLayoutTabs(DockingLayoutWriter& out, DWORD size, const std::vector<int>& ids) {
  out.Byte(2);
  out.Dword(size);
  out.Byte(0xFF);
  out.Word(0);
  out.Dword(0);
  DockingLayoutPanes(out, ids);
}

// A horizontal split of tab nodes and the client in the middle, then the
// floating panes (one mini window) and the client flag.
std::vector<BYTE> DockingLayoutBlob(const std::vector<std::vector<int>>& left, const std::vector<int>& floating) {
  DockingLayoutWriter out;
  DockingLayoutHead(out);
  out.Byte(1);
  out.Dword(0);
  out.Byte(1);
  out.Word(static_cast<WORD>(left.size() + 1));
  for (const auto& ids : left) DockingLayoutTabs(out, 150, ids);
  out.Byte(0);
  out.Dword(0);
  out.Word(floating.empty() ? 0 : 1);
  if (!floating.empty()) {
    for (LONG v : {300, 300, 500, 450}) out.Dword(static_cast<DWORD>(v));
    out.Dword(0);
    DockingLayoutPanes(out, floating);
  }
  out.Byte(0);
  return out.Take();
}

BOOL DockingLayoutApply(CXTPDockingPaneManager& manager, const std::vector<BYTE>& blob) {
  std::unique_ptr<CXTPDockingPaneLayout> layout(manager.CreateLayout());
  layout->LoadFromBlob(blob.data(), blob.size());
  return manager.SetLayout(layout.get());
}

}  // namespace

TEST_F(GuiProcess, ALayoutStoredAfterChangesGivesTheSameGeometryInAManagerBuiltAfresh) {
  if (!StartGuiProcess()) return;
  std::vector<BYTE> blob;
  std::string stored;
  {
    DockingSetup s;
    dockingtest::CreateFivePanes(s);
    DockingLayoutChange(s);
    stored = DockingLayoutState(s);
    std::unique_ptr<CXTPDockingPaneLayout> layout(s.manager.CreateLayout());
    s.manager.GetLayout(layout.get());
    blob = layout->SaveToBlob();
  }
  ASSERT_GT(blob.size(), 6u);
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  const std::string fresh = DockingLayoutState(s);
  EXPECT_NE(fresh, stored);
  s.frame.owner.Take();
  ASSERT_TRUE(DockingLayoutApply(s.manager, blob));
  EXPECT_EQ(DockingLayoutState(s), stored);
  DockingLayoutExpectSound(s.manager, "restored");
  // Stored again, the layout is the same bytes.
  std::unique_ptr<CXTPDockingPaneLayout> again(s.manager.CreateLayout());
  s.manager.GetLayout(again.get());
  EXPECT_EQ(again->SaveToBlob(), blob);
  // No pane that kept its window was asked for one again.
  for (const auto& heard : s.frame.owner.Take()) EXPECT_NE(heard.code, UINT{XTP_DPN_SHOWWINDOW}) << heard.pane;
}

TEST_F(GuiProcess, LayoutsNamingUnknownOrRepeatedPanesRestoreWhatIsSound) {
  if (!StartGuiProcess()) return;
  struct Case {
    const char* what;
    std::vector<std::vector<int>> docked;
    std::vector<int> floating;
    // The containers after loading, in the order of the pane list.
    std::vector<std::vector<int>> groups;
  } const cases[] = {
      {"all named", {{1, 2}, {3}}, {4, 5}, {{1, 2}, {3}, {4, 5}}},
      {"an unknown pane", {{1, 99}, {2}}, {}, {{1}, {2}, {3}, {4}, {5}}},
      {"a pane repeated in its node", {{1, 2, 1}, {3, 4}}, {}, {{1, 2}, {3, 4}, {5}}},
      {"a pane repeated in another node", {{1}, {1}, {2}}, {}, {{1}, {2}, {3}, {4}, {5}}},
      {"a docked pane floating again", {{1, 2}}, {2, 3}, {{1, 2}, {3}, {4}, {5}}},
      {"only unknown panes", {{98, 99}}, {97}, {{1}, {2}, {3}, {4}, {5}}},
  };
  for (const Case& c : cases) {
    DockingSetup s;
    dockingtest::CreateFivePanes(s);
    ASSERT_TRUE(DockingLayoutApply(s.manager, DockingLayoutBlob(c.docked, c.floating))) << c.what;
    EXPECT_EQ(DockingLayoutGroups(s.manager), c.groups) << c.what;
    EXPECT_EQ(s.manager.FindPane(99), nullptr) << c.what;
    DockingLayoutExpectSound(s.manager, c.what);
  }
  // The named panes take the stored places: pane 1 at the left at its
  // stored width, the client right of the named ones.
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  ASSERT_TRUE(DockingLayoutApply(s.manager, DockingLayoutBlob({{1}, {2}}, {})));
  CRect one, client;
  s.Pane(1)->GetParentContainer()->GetWindowRect(&one);
  s.view->GetWindowRect(&client);
  EXPECT_EQ(one.Width(), 150);
  EXPECT_GT(client.left, one.right);
}

TEST_F(GuiProcess, ALayoutCutShortAtAnyLengthRestoresTheRestAndReadsNothingPastItsEnd) {
  if (!StartGuiProcess()) return;
  std::vector<BYTE> blob;
  {
    DockingSetup s;
    dockingtest::CreateFivePanes(s);
    DockingLayoutChange(s);
    std::unique_ptr<CXTPDockingPaneLayout> layout(s.manager.CreateLayout());
    s.manager.GetLayout(layout.get());
    blob = layout->SaveToBlob();
  }
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  for (size_t length = 0; length < blob.size(); ++length) {
    // The cut copy lives on the heap at its own length, so a read past its
    // end is the sanitizer's to see.
    const std::vector<BYTE> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string what = "cut at " + std::to_string(length);
    EXPECT_EQ(DockingLayoutApply(s.manager, cut), length >= 6) << what;
    DockingLayoutExpectSound(s.manager, what);
  }
  // The whole blob after all the cuts still restores the stored groups.
  ASSERT_TRUE(DockingLayoutApply(s.manager, blob));
  EXPECT_EQ(DockingLayoutGroups(s.manager), (std::vector<std::vector<int>>{{1, 5}, {2}, {3}, {4}}));
  EXPECT_TRUE(s.Pane(2)->IsHidden());
  EXPECT_TRUE(s.Pane(3)->IsFloating());
  EXPECT_TRUE(s.Pane(4)->IsClosed());
}

TEST_F(GuiProcess, ABlobThatIsNoLayoutChangesNothing) {
  if (!StartGuiProcess()) return;
  DockingSetup s;
  dockingtest::CreateFivePanes(s);
  const std::string before = DockingLayoutState(s);
  struct Case {
    const char* what;
    std::vector<BYTE> blob;
  } const cases[] = {
      {"empty", {}},
      {"the command bars' form", {'O', 'C', 'B', 'L', 1, 0, 0, 0}},
      {"a later version", {'O', 'D', 'P', 'L', 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DockingLayoutApply(s.manager, c.blob)) << c.what;
    EXPECT_EQ(DockingLayoutState(s), before) << c.what;
  }
}

TEST_F(GuiProcess, OnlyAWholeLayoutCountsAsComplete) {
  if (!StartGuiProcess()) return;
  std::vector<BYTE> blob;
  {
    DockingSetup s;
    dockingtest::CreateFivePanes(s);
    DockingLayoutChange(s);
    std::unique_ptr<CXTPDockingPaneLayout> layout(s.manager.CreateLayout());
    s.manager.GetLayout(layout.get());
    blob = layout->SaveToBlob();
  }
  DockingSetup s;
  auto complete = [&s](const std::vector<BYTE>& bytes) {
    std::unique_ptr<CXTPDockingPaneLayout> layout(s.manager.CreateLayout());
    layout->LoadFromBlob(bytes.data(), bytes.size());
    return layout->IsComplete() != FALSE;
  };
  EXPECT_TRUE(complete(blob));
  for (size_t length = 0; length < blob.size(); ++length)
    EXPECT_FALSE(complete(std::vector<BYTE>(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length))))
        << "cut at " << length;
  std::vector<BYTE> longer = blob;
  longer.push_back(0);
  EXPECT_FALSE(complete(longer)) << "a byte left over";
  std::vector<BYTE> damaged = blob;
  damaged[6] = 7;  // the root node's kind
  EXPECT_FALSE(complete(damaged)) << "an unknown node kind";
}
