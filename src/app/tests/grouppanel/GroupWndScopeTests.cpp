// The scope page over a real catalogue of 3 files and the program's task
// manager, on the offscreen platform: the checks as a table of panel file
// lists (a file listed twice and a file the catalogue lacks among them), a
// formula category counted by the files its formula finds,
// clicks on a check marking an assignment and then a removal that the
// panel commits into the catalogue, a click on a disabled row, the keyword
// and data-driven children by their show flags with the system category
// listed disabled, the search wrapping both ways, the show flag shared
// by the scope pages of the workspace, and the extent over fills.
#include "src/app/grouppanel/GroupWndScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/ToolkitControls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"
#include "win32/TextConv.h"

namespace {

CGroupWndScope& ScopeOf(CGroupWnd& panel) { return *static_cast<CGroupWndScope*>(panel.GetScopePage()); }

// The rows as "path:check" with "(off)" after a disabled one, in list order.
std::string ScopeRows(CGroupWndScope& page) {
  CGroupWndScope::CCheckLB& list = page.GetList();
  std::string rows;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    rows += (i ? " " : "") + plat::ToUtf8(text.GetString()) + ":" + std::to_string(list.GetCheck(i));
    if (!list.IsEnabled(i)) rows += "(off)";
  }
  return rows;
}

int ScopeRowOf(CGroupWndScope& page, UINT category) {
  CGroupWndScope::CCheckLB& list = page.GetList();
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItemData(i) == category) return i;
  return -1;
}

// The row's rectangle once the list's view has been laid out.
CRect ScopeItemRect(CGroupWndScope& page, int row) {
  CRect rect;
  EXPECT_TRUE(testsupport::PumpUntil(
      [&] { return page.GetList().GetItemRect(row, &rect) != LB_ERR && rect.Width() > 0; }));
  return rect;
}

// A left click on the row's check box, as the list window gets it.
void ScopeClickCheck(CGroupWndScope& page, int row) {
  const CRect rect = ScopeItemRect(page, row);
  const LPARAM at = MAKELPARAM(rect.left + 3, rect.CenterPoint().y);
  ::SendMessageW(page.GetList().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(page.GetList().m_hWnd, WM_LBUTTONUP, 0, at);
}

// C1 on files 1 and 2, C2 on file 1.
void ScopeAssignAB(grouppaneltest::Program& program) {
  const auto& c = program.categories;
  ASSERT_EQ(program.Engine().AddGroupFiles(c[0], std::vector<UINT>{1, 2}, true, 0), 10001u);
  ASSERT_EQ(program.Engine().AddGroupFiles(c[1], std::vector<UINT>{1}, true, 0), 10001u);
}

void ScopeCommand(CGroupWndScope& page, UINT command) { ::SendMessageW(page.m_hWnd, WM_COMMAND, command, 0); }

TEST(GroupWndScope, AFullCheckMeansEveryDistinctFileOfThePanelCarriesTheCategory) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  ScopeAssignAB(program);
  struct Case {
    const char* what;
    std::vector<UINT> files;
    std::string rows;
  };
  const Case cases[] = {
      {"two files: C1 on both, C2 on one", {1, 2}, "C1:1 C2:2"},
      {"the same file twice", {1, 2, 2}, "C1:1 C2:2"},
      {"a file the catalogue does not hold", {1, 2, 77}, "C1:1 C2:2"},
      {"one file", {1}, "C1:1 C2:1"},
      {"a file without categories", {1, 3}, "C1:2 C2:2"},
      {"no category at all", {3}, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
    ASSERT_TRUE(program.Create(panel));
    CGroupWndScope& page = ScopeOf(panel);
    panel.SetFiles(row.files, row.files.front());
    page.Refresh();
    EXPECT_EQ(ScopeRows(page), row.rows);
    EXPECT_FALSE(page.IsStale());
    panel.DestroyWindow();
  }
}

// The widths of the paths are kept from fill to fill: the extent still
// follows the widest path of each fill, a renamed category's new one too.
TEST(GroupWndScope, TheExtentIsTheWidestPathOfEachFillPlus32) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  ScopeAssignAB(program);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  CGroupWndScope& page = ScopeOf(panel);
  panel.SetFiles({1, 2}, 1);
  const auto width = [](const char16_t* text) {
    return static_cast<int>(
        CRKPaintManager::Instance()
            .GetTextWidth(text, CRKPaintManager::FontNormal, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX)
            .cx);
  };
  const auto rename = [&](const char16_t* name) {
    CRKGroup5 group;
    ASSERT_EQ(program.Engine().GetGroup(program.categories[1], &group), 10001u);
    group.Name() = name;
    ASSERT_EQ(program.Engine().SetGroup(&group, 1, 0), 10001u);
  };
  const char16_t* const longName = u"C2 with a name much longer than the others";
  const struct {
    const char16_t* name;
    const char* rows;
  } fills[] = {{u"C2", "C1:1 C2:2"}, {longName, "C1:1 C2 with a name much longer than the others:2"}, {u"C2", "C1:1 C2:2"}};
  for (const auto& fill : fills) {
    SCOPED_TRACE(plat::ToUtf8(fill.name));
    rename(fill.name);
    page.FillList();
    EXPECT_EQ(ScopeRows(page), fill.rows);
    EXPECT_EQ(page.GetListExtent(), std::max(width(u"C1"), width(fill.name)) + 32);
  }
  EXPECT_GT(width(longName), width(u"C2"));
  panel.DestroyWindow();
}

TEST(GroupWndScope, AFormulaCategoryCountsTheFilesItsFormulaFinds) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  ScopeAssignAB(program);
  CRKEngine5& engine = program.Engine();
  // F holds file 1 by hand and finds C1's files 1 and 2 by its formula.
  CRKGroup5 formula = grouptaskstest::Record(engine, program.categories[2]);
  ASSERT_EQ(formula.SetExpression(engine.Catalog(), u"\"C1\"").Code, 10001);
  ASSERT_EQ(engine.SetGroup(&formula, 8, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(formula.Oid(), std::vector<UINT>{1}, true, 0), 10001u);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  CGroupWndScope& page = ScopeOf(panel);
  panel.SetFiles({1, 2}, 1);
  page.Refresh();
  EXPECT_EQ(ScopeRows(page), "C1:1 C2:2 C3:1");
  panel.DestroyWindow();
}

TEST(GroupWndScope, ClicksOnACheckMarkAnAssignmentThenARemovalForEveryFile) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  ScopeAssignAB(program);
  // Shown, so that the list's rows have their places.
  program.Frame().ShowWindow(SW_SHOW);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  CGroupWndScope& page = ScopeOf(panel);
  panel.SetFiles({1, 2}, 1);
  page.Refresh();
  const int b = ScopeRowOf(page, c[1]);
  ASSERT_GE(b, 0) << ScopeRows(page);
  ScopeClickCheck(page, b);
  EXPECT_EQ(page.GetList().GetCheck(b), CGroupWndScope::eChecked);
  EXPECT_EQ(page.GetList().GetCurSel(), b) << "the click selects the row";
  EXPECT_TRUE(panel.GetPendingAssignments().Test(c[1]));
  EXPECT_TRUE(panel.GetPendingRemovals().IsEmpty());
  panel.CommitAssignments();
  EXPECT_EQ(program.FilesOf(c[1]), (std::vector<UINT>{1, 2}));

  ScopeClickCheck(page, b);
  EXPECT_EQ(page.GetList().GetCheck(b), CGroupWndScope::eUnchecked);
  EXPECT_TRUE(panel.GetPendingRemovals().Test(c[1]));
  EXPECT_FALSE(panel.GetPendingAssignments().Test(c[1]));
  EXPECT_EQ(ScopeRowOf(page, c[1]), b) << "an unchecked row stays until the next fill";
  panel.CommitAssignments();
  EXPECT_TRUE(program.FilesOf(c[1]).empty());
  EXPECT_EQ(program.FilesOf(c[0]), (std::vector<UINT>{1, 2})) << "the other category is untouched";

  // Right of the check the click only selects.
  const int a = ScopeRowOf(page, c[0]);
  const CRect rect = ScopeItemRect(page, a);
  ::SendMessageW(page.GetList().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.right - 4, rect.CenterPoint().y));
  EXPECT_EQ(page.GetList().GetCheck(a), CGroupWndScope::eChecked);
  EXPECT_TRUE(panel.GetPendingAssignments().IsEmpty() && panel.GetPendingRemovals().IsEmpty());
  panel.DestroyWindow();
}

TEST(GroupWndScope, KeywordAndDataDrivenChildrenShowOnlyWithTheirFlagsAndSystemCategoriesAreDisabled) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  const UINT plain = program.categories[0];
  const UINT keyword = grouptaskstest::Add(engine, u"Kw", 0, CRKGroup5::eFlagKeywordChild);
  const UINT dataDriven = grouptaskstest::Add(engine, u"Dd", 0, CRKGroup5::eFlagDDChild);
  const UINT system = grouptaskstest::Add(engine, u"Sys", 0, CRKGroup5::eFlagSystem);
  for (UINT id : {plain, keyword, dataDriven, system})
    ASSERT_EQ(engine.AddGroupFiles(id, std::vector<UINT>{1}, true, 0), 10001u) << id;
  VXSettingsStore::Instance()->SetBoolUM(CGroupWndScope::ShowDDKey(), false);
  VXSettingsStore::Instance()->SetBoolUM(CGroupWndScope::ShowKeywordsKey(), false);
  program.Frame().ShowWindow(SW_SHOW);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  CGroupWndScope& page = ScopeOf(panel);
  panel.SetFiles({1}, 1);
  page.Refresh();
  struct Step {
    UINT toggle;  // the command given before the rows are read; 0 none
    bool dd, keywords;
    std::string rows;
  };
  const Step steps[] = {
      {0, false, false, "C1:1 Sys:1(off)"},
      {CGroupWndScope::kCmdToggleKeywords, false, true, "C1:1 Kw:1 Sys:1(off)"},
      {CGroupWndScope::kCmdToggleDD, true, true, "C1:1 Dd:1 Kw:1 Sys:1(off)"},
      {CGroupWndScope::kCmdToggleKeywords, true, false, "C1:1 Dd:1 Sys:1(off)"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.rows);
    if (step.toggle) {
      ScopeCommand(page, step.toggle);
      // The list fills from timer 2: wait until it did.
      ASSERT_TRUE(testsupport::PumpUntil([&] { return ScopeRows(page) == step.rows; })) << ScopeRows(page);
    }
    EXPECT_EQ(ScopeRows(page), step.rows);
    EXPECT_EQ(page.ShowsDataDriven(), step.dd);
    EXPECT_EQ(page.ShowsKeywords(), step.keywords);
  }
  // A click on the disabled row's check changes nothing.
  ScopeClickCheck(page, ScopeRowOf(page, system));
  EXPECT_EQ(page.GetList().GetCheck(ScopeRowOf(page, system)), CGroupWndScope::eChecked);
  EXPECT_TRUE(panel.GetPendingRemovals().IsEmpty());
  panel.DestroyWindow();
}

TEST(GroupWndScope, SearchingWrapsRoundBothWays) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = program.Engine();
  for (UINT id : program.categories) ASSERT_EQ(engine.AddGroupFiles(id, std::vector<UINT>{1}, true, 0), 10001u);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  CGroupWndScope& page = ScopeOf(panel);
  panel.SetFiles({1}, 1);
  page.Refresh();
  ASSERT_EQ(page.GetList().GetCount(), 5);
  ASSERT_NE(page.GetSearchCombo(), nullptr);
  struct Step {
    const char16_t* text;
    UINT command;
    int row;  // where the search stands afterwards
  };
  const Step steps[] = {
      {u"c", CGroupWndBase::kCmdSearchBarNext, 0},     {u"c", CGroupWndBase::kCmdSearchBarNext, 1},
      {u"c", CGroupWndBase::kCmdSearchBarPrevious, 0}, {u"c", CGroupWndBase::kCmdSearchBarPrevious, 4},
      {u"c", CGroupWndBase::kCmdSearchBarNext, 0},     {u"c2", CGroupWndBase::kCmdSearchBarNext, 1},
      {u"c2", CGroupWndBase::kCmdSearchBarNext, 1},    {u"C4", CGroupWndBase::kCmdSearchBarPrevious, 3},
      {u"C5", CGroupWndBase::kCmdSearchBarNext, 4},    {u"c1", CGroupWndBase::kCmdSearchBarNext, 0},
      {u"none", CGroupWndBase::kCmdSearchBarNext, 0},  {u"c5", CGroupWndBase::kCmdSearchBarPrevious, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(plat::ToUtf8(step.text) + (step.command == CGroupWndBase::kCmdSearchBarNext ? " next" : " back"));
    page.GetSearchCombo()->SetEditText(step.text);
    ScopeCommand(page, step.command);
    EXPECT_EQ(page.GetSearchPos(), step.row);
    EXPECT_EQ(page.GetList().GetCurSel(), step.row);
  }
  panel.DestroyWindow();
}

TEST(GroupWndScope, ToggledFlagsAreSharedByTheScopePagesOfTheWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program;
  ASSERT_TRUE(program.ready);
  VXSettingsStore* store = VXSettingsStore::Instance();
  EXPECT_NE(CGroupWndScope::ShowDDKey().Find(u"grouppanel.st.showdd.%s"), -1) << "the %s is part of the key";
  CGroupWnd side(CGroupWnd::kPanelSidePane, 1);
  CGroupWnd viewer(CGroupWnd::kPanelViewer, 0);
  ASSERT_TRUE(program.Create(side, 4000));
  ASSERT_TRUE(program.Create(viewer, 4001));
  EXPECT_FALSE(ScopeOf(viewer).ShowsDataDriven());
  ScopeCommand(ScopeOf(side), CGroupWndScope::kCmdToggleDD);
  EXPECT_TRUE(store->GetBoolUM(CGroupWndScope::ShowDDKey(), false));
  EXPECT_FALSE(store->GetBoolUM(CGroupWndScope::ShowKeywordsKey(), false));
  // A page made now, for any panel of the workspace, starts with the flag.
  viewer.RebuildPages();
  EXPECT_TRUE(ScopeOf(viewer).ShowsDataDriven());
  ScopeCommand(ScopeOf(viewer), CGroupWndScope::kCmdToggleKeywords);
  viewer.StoreLayout();
  EXPECT_TRUE(store->GetBoolUM(CGroupWndScope::ShowKeywordsKey(), false));
  EXPECT_TRUE(store->GetBoolUM(CGroupWndScope::ShowDDKey(), false));
  side.DestroyWindow();
  viewer.DestroyWindow();
}

}  // namespace
