// The category panel's page base on the offscreen platform, with the
// program's settings store: the two bars as a table (title, id, controls in
// order, hidden at first); the most-recently-used lists read at creation,
// an entry added again moved to the end, stored when the page goes, an
// empty list removing its setting, the filter list cleared; at most one bar
// shown; the panel found through the owner, else the parent.
#include "src/app/grouppanel/GroupWndBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/TextConv.h"

namespace {


// A null combo gives an empty list, because the loop condition tests it first. Entries keep the
// order of the box, which the checks on moved entries rely on.
std::vector<std::string> BaseTestsEntries(CXTPControlComboBox* combo) {
  std::vector<std::string> texts;
  for (int i = 0; combo && i < combo->GetCount(); ++i) texts.push_back(plat::ToUtf8(combo->GetLBText(i).GetString()));
  return texts;
}

// A failed read and a stored empty list both come back as an empty vector, so a test that must
// tell a missing setting from an empty one asks HasU instead.
std::vector<std::string> BaseTestsStored(const CString& key) {
  std::vector<CString> stored;
  std::vector<std::string> texts;
  if (VXSettingsStore::Instance()->GetStringVectorU(key, stored))
    for (const CString& text : stored) texts.push_back(plat::ToUtf8(text.GetString()));
  return texts;
}

// Returns a bool instead of asserting, so that callers can stop their own test with ASSERT_TRUE.
// Pages that share a test pass different ids.
bool BaseTestsCreate(CGroupWndBase& page, CWnd& parent, UINT id = 200) {
  return page.CreateEx(0, nullptr, u"page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 400), &parent, id) != FALSE;
}

TEST(GroupWndBase, BuildsBothBarsHiddenWithTheirControlsInOrder) {
  // Comes before Program is constructed, so where this gives false no frame or page is made.
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(0);
  ASSERT_TRUE(program.ready);
  grouppaneltest::ProbePage page(u"grouppanel.scope.0");
  ASSERT_TRUE(BaseTestsCreate(page, program.Frame()));
  struct Case {
    const char* what;
    CXTPToolBar* bar;
    UINT id;
    std::vector<int> controls;
  };
  using B = CGroupWndBase;
  // The bar pointers are read when the table is built, so the page must already be created here.
  const Case cases[] = {
      {"SearchBar", page.GetSearchBar(), B::kSearchBarId,
       {B::kCmdSearchBarClose, B::kCmdSearchBarCombo, B::kCmdSearchBarPrevious, B::kCmdSearchBarNext}},
      {"FilterBar", page.GetFilterBar(), B::kFilterBarId,
       {B::kCmdFilterBarClose, B::kCmdFilterBarCombo, B::kCmdFilterBarOptions}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // Has to stop the test, since the lines below dereference the bar.
    ASSERT_NE(row.bar, nullptr);
    EXPECT_EQ(plat::ToUtf8(row.bar->GetTitle().GetString()), row.what);
    EXPECT_EQ(row.bar->GetBarID(), row.id);
    EXPECT_FALSE(row.bar->IsVisible());
    // Collecting the ids first lets one comparison catch a missing, extra or swapped control.
    std::vector<int> ids;
    for (int i = 0; i < row.bar->GetControls()->GetCount(); ++i) ids.push_back(row.bar->GetControls()->GetAt(i)->GetID());
    EXPECT_EQ(ids, row.controls);
  }
  EXPECT_EQ(page.GetSearchCombo()->GetWidth(), CGroupWndBase::kComboWidth);
  // Index 2 is kCmdFilterBarOptions, the third id in the FilterBar row above.
  EXPECT_EQ(page.GetFilterBar()->GetControls()->GetAt(2)->GetType(), xtpControlSplitButtonPopup);
  EXPECT_NE(page.GetBackgroundBrush(), nullptr);
  page.DestroyWindow();
}

TEST(GroupWndBase, TheListsMoveARepeatedEntryToTheEndAndAnEmptyListRemovesItsSetting) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(0);
  ASSERT_TRUE(program.ready);
  // The key names run crosswise: FindMRU holds the search bar's list, while SearchMRU holds the
  // filter bar's.
  const CString findKey = u"grouppanel.scope.0.FindMRU", filterKey = u"grouppanel.scope.0.SearchMRU";
  // Both settings are written before the page exists, because it fills its boxes from them on
  // creation.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringVectorU(findKey, {u"a", u"b"}));
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringVectorU(filterKey, {u"x"}));
  auto page = std::make_unique<grouppaneltest::ProbePage>(u"grouppanel.scope.0");
  ASSERT_TRUE(BaseTestsCreate(*page, program.Frame()));
  EXPECT_EQ(page->SearchMRUKey(), findKey);
  EXPECT_EQ(page->FilterMRUKey(), filterKey);
  EXPECT_EQ(BaseTestsEntries(page->GetSearchCombo()), (std::vector<std::string>{"a", "b"}));
  // From a, b, adding a gives b, a: the old entry goes and the count stays two. The new entry c
  // below is simply appended, giving b, a, c.
  page->AddSearchMRU(u"a");
  EXPECT_EQ(BaseTestsEntries(page->GetSearchCombo()), (std::vector<std::string>{"b", "a"}));
  page->AddSearchMRU(u"c");
  EXPECT_EQ(BaseTestsEntries(page->GetSearchCombo()), (std::vector<std::string>{"b", "a", "c"}));
  page->AddFilterMRU(u"y");
  // Emptied after y was added, so the box has nothing to store although the setting began with x.
  page->GetFilterCombo()->ResetContent();
  // Destroying the object must be enough to write the lists; no DestroyWindow or explicit save
  // comes first.
  page.reset();
  EXPECT_EQ(BaseTestsStored(findKey), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_FALSE(VXSettingsStore::Instance()->HasU(filterKey)) << "no empty list is stored";
  // Clearing the filter list removes its setting at once.
  ASSERT_TRUE(VXSettingsStore::Instance()->SetStringVectorU(filterKey, {u"x", u"z"}));
  // The second page is made after x and z are stored, so the count of 0 checked further down comes
  // from clearing and not from a box that started empty.
  page = std::make_unique<grouppaneltest::ProbePage>(u"grouppanel.scope.0");
  ASSERT_TRUE(BaseTestsCreate(*page, program.Frame()));
  // The typed text and the list are cleared by separate calls, ClearFilterBox and ClearFilterMRU,
  // and each is checked by itself.
  page->GetFilterCombo()->SetEditText(u"typed");
  CString text;
  page->GetFilterText(text);
  EXPECT_EQ(text, CString(u"typed"));
  page->ClearFilterBox();
  page->GetFilterText(text);
  EXPECT_TRUE(text.IsEmpty());
  page->ClearFilterMRU();
  EXPECT_EQ(page->GetFilterCombo()->GetCount(), 0);
  // Checked while the page still exists, so the removal cannot be the work of its teardown.
  EXPECT_FALSE(VXSettingsStore::Instance()->HasU(filterKey));
  EXPECT_EQ(BaseTestsStored(findKey), (std::vector<std::string>{"b", "a", "c"})) << "the other list stays";
  page.reset();
}

TEST(GroupWndBase, ShowingOneBarHidesTheOther) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(0);
  ASSERT_TRUE(program.ready);
  grouppaneltest::ProbePage page(u"grouppanel.recent.0");
  ASSERT_TRUE(BaseTestsCreate(page, program.Frame()));
  EXPECT_TRUE(page.ShowFilterBar(true));
  EXPECT_TRUE(page.GetFilterBar()->IsVisible());
  EXPECT_TRUE(page.ShowSearchBar(true));
  EXPECT_TRUE(page.GetSearchBar()->IsVisible());
  EXPECT_FALSE(page.GetFilterBar()->IsVisible());
  EXPECT_TRUE(page.ShowFilterBar(true));
  EXPECT_FALSE(page.GetSearchBar()->IsVisible());
  // The result is true for hiding as well, so it does not tell whether the bar is visible.
  EXPECT_TRUE(page.ShowFilterBar(false));
  EXPECT_FALSE(page.GetFilterBar()->IsVisible());
  // The focus messages the showing posted find the page still there.
  ASSERT_TRUE(testsupport::PumpUntil([] { return true; }));
  page.DestroyWindow();
}

TEST(GroupWndBase, APageWithoutAnOwnerTakesItsParentAsThePanel) {
  if (!testsupport::InFreshProcess()) return;
  grouppaneltest::Program program(0);
  ASSERT_TRUE(program.ready);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  ASSERT_TRUE(program.Create(panel));
  grouppaneltest::ProbePage child(u"a"), owned(u"b"), alone(u"c");
  ASSERT_TRUE(BaseTestsCreate(child, panel, 300));
  // The owner is set before creation. This page's parent is the frame, so only the owner can lead
  // it to the panel.
  owned.SetOwner(&panel);
  ASSERT_TRUE(BaseTestsCreate(owned, program.Frame(), 301));
  ASSERT_TRUE(BaseTestsCreate(alone, program.Frame(), 302));
  EXPECT_EQ(child.GetPanel(), &panel);
  EXPECT_EQ(owned.GetPanel(), &panel);
  // With no owner and a parent that is not a panel, the answer is null and not the frame.
  EXPECT_EQ(alone.GetPanel(), nullptr);
  // Settings changed: the page takes the panel's colour again.
  const HBRUSH before = owned.GetBackgroundBrush();
  // The event goes straight to the page, so this does not depend on the panel passing it on.
  owned.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0));
  EXPECT_NE(owned.GetBackgroundBrush(), nullptr);
  EXPECT_NE(owned.GetBackgroundBrush(), before) << "a new brush";
  // The pages' windows go first, while the panel and the frame they belong to still exist.
  child.DestroyWindow();
  owned.DestroyWindow();
  alone.DestroyWindow();
}

}  // namespace
