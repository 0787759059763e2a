// The keyword lists and the tab area of the keywords section over a real
// catalogue and store, on the offscreen platform: the Top and Suggestions
// lists filled by their workers (only the run started last counts, a list
// without a focused file suggests nothing), the tab image of a filtered
// list from the resource strip (its pixels), and the caption menu's
// commands.
#include <gtest/gtest.h>

#include <functional>

#include "src/app/mdpanel/RKControlKWList.h"
#include "src/app/mdpanel/RKControlKWListDelegates.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "ui/PopupMenusTesting.h"

namespace {

constexpr int kListsStripPictures = 35;

// The caption menu, its commands and bitmap 51 (the small markup strip)
// join the test's resource file.
void ListsResources(testsupport::ResourceFile& file) {
  file.Set("id_map", file.Section("id_map") + testsupport::ResourceIDSection("", {{"ID_MENU_MDCONTAINER_PANEL_KW_CONTEXT", 40126},
                                                                             {"ID_MDCONTAINER_PANEL_KW_CLEAR", 45900},
                                                                             {"ID_MDCONTAINER_PANEL_KW_HIST_RESET", 45901},
                                                                             {"ID_MDCONTAINER_PANEL_KW_SORT", 45902},
                                                                             {"IDB_MARKUP_MIN", 51}}));
  std::string commands = file.Section("command_table");
  const size_t end = commands.rfind("</command_group>");
  const std::string mine = "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_CLEAR\"><c xml:lang=\"x-default\">Remove &amp;All</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_HIST_RESET\"><c xml:lang=\"x-default\">&amp;Clear Recent</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_SORT\"><c xml:lang=\"x-default\">&amp;Sort</c></cmd>";
  file.Set("command_table", end == std::string::npos ? "<command_group>" + mine + "</command_group>"
                                                     : commands.insert(end, mine));
  file.Set("menu_table", file.Section("menu_table") +
                             "<menu resid=\"ID_MENU_MDCONTAINER_PANEL_KW_CONTEXT\"><name><n xml:lang=\"x-default\">Keywords</n>"
                             "</name><item>ID_MDCONTAINER_PANEL_KW_CLEAR</item><separator/>"
                             "<item>ID_MDCONTAINER_PANEL_KW_HIST_RESET</item><item>ID_MDCONTAINER_PANEL_KW_SORT</item></menu>");
  file.Set("bitmap_table", file.Section("bitmap_table") +
                               "<bitmap resid=\"IDB_MARKUP_MIN\" itemwidth=\"16\"><bm xml:lang=\"x-default\">min.png</bm></bitmap>");
  file.pictures.emplace_back("min.png", testsupport::ResourceStripPng(kListsStripPictures, 16));
}

struct ListsRig {
  ListsRig() : program(3, {}, ListsResources) {
    if (!program.ready) return;
    containertest::Put(program.Store(), 1, containertest::kSubject, {u"Sea", u"Paris"});
    containertest::Put(program.Store(), 2, containertest::kSubject, {u"Sea", u"Boat"});
    containertest::Put(program.Store(), 3, containertest::kSubject, {u"Sea", u"Boat", u"Kite"});
    container = containertest::MakeContainer(program, 10, &program.framed.frame, false);
    if (container) container->InnerSetValues({1}, 1);
  }
  CRKControlPanelKW* Panel() {
    return container && container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
  }
  CRKControlKeywordsWnd& Wnd() { return *Panel()->GetKeywords()->GetWnd(); }
  containertest::Program program;
  std::unique_ptr<CRKControlContainerWnd> container;
};

containertest::Strings ListsShown(const CRKControlKWList& list) {
  containertest::Strings out;
  for (const CString& text : list.Shown()) out.push_back(plat::ToUtf8(text.GetString()));
  return out;
}

bool ListsDone(CRKControlKWList& list) {
  return testsupport::PumpUntil([&] { return !list.IsBusy(); });
}

}  // namespace

// The Top list counts the catalogue's keywords on its worker (percentages
// of the most used one, alphabetical); a run's end message that is not the
// last started run's is not taken. Suggestions come from the focused file's
// neighbours, never one of its own keywords, the more often carried first;
// without a focused file there are none.
TEST(KeywordLists, TopAndSuggestionsComeFromTheirWorkersAndOnlyTheLastRunCounts) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWList& top = *wnd.GetList(CRKControlKWList::eTop);
  ASSERT_NE(top.GetTopWorker(), nullptr);
  EXPECT_EQ(wnd.GetList(CRKControlKWList::eRecent)->GetTopWorker(), nullptr) << "only the Top list counts";

  wnd.GetTab().SetCurSel(CRKControlKWList::eTop);
  EXPECT_TRUE(top.IsBusy()) << "shown, the list starts its worker";
  ASSERT_TRUE(ListsDone(top));
  EXPECT_EQ(ListsShown(top), (containertest::Strings{"Boat", "Kite", "Paris", "Sea"}));
  std::vector<int> numbers;
  for (const auto& item : top.GetItems()) numbers.push_back(item.Number);
  EXPECT_EQ(numbers, (std::vector<int>{67, 33, 33, 100}));

  top.RefreshTop();
  const ULONG stale = top.GetTopWorker()->LastRun();
  top.RefreshTop();
  top.SendMessage(CRKControlKWListTopNDelegate::kMessage, 0, static_cast<LPARAM>(stale));
  EXPECT_TRUE(top.IsBusy()) << "an earlier run's end is not the list's result";
  ASSERT_TRUE(ListsDone(top));
  EXPECT_EQ(ListsShown(top), (containertest::Strings{"Boat", "Kite", "Paris", "Sea"}));

  CRKControlKWList& suggested = *wnd.GetList(CRKControlKWList::eSuggestions);
  wnd.GetTab().SetCurSel(CRKControlKWList::eSuggestions);
  EXPECT_FALSE(top.IsActive());
  ASSERT_TRUE(ListsDone(suggested));
  // Boat is carried by two of the files around, Kite by one.
  EXPECT_EQ(ListsShown(suggested), (containertest::Strings{"Boat", "Kite"}));
  EXPECT_LT(suggested.GetItems()[0].Order, suggested.GetItems()[1].Order);

  rig.container->SetFocusedFile(0);
  suggested.RefreshSuggestions();
  ASSERT_TRUE(ListsDone(suggested));
  EXPECT_TRUE(suggested.Shown().empty());

  // A run under way goes with the window.
  rig.container->SetFocusedFile(1);
  suggested.RefreshSuggestions();
  rig.container->DestroyWindow();
}

// A filter text puts image 19 of the small strip beside every tab; the
// caption menu shows its three commands, which clear the keywords, the
// recent keywords and switch sorting.
TEST(KeywordLists, FilteredTabsShowTheStripImageAndTheCaptionMenuRunsItsCommands) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CKWTab& tab = wnd.GetTab();
  const CRect first = tab.TabRect(0);
  const uint32_t picture = testsupport::ResourcePictureColour(19);
  const COLORREF wanted = RGB((picture >> 16) & 0xFF, (picture >> 8) & 0xFF, picture & 0xFF);
  const auto imagePixel = [&](const char* png) {
    tab.Invalidate(FALSE);
    tab.UpdateWindow();
    const mdpaneltest::Grab grab(tab.GetSafeHwnd(), png);
    return grab.At(first.left + 3 + 8, first.CenterPoint().y);
  };
  EXPECT_FALSE(mdpaneltest::Near(imagePixel("tab-plain.png"), wanted));
  wnd.GetEditor()->SetWindowText(u"Se");
  ASSERT_TRUE(tab.HasFilterMarks());
  ASSERT_NE(tab.GetFilterImage(), nullptr);
  EXPECT_TRUE(mdpaneltest::Near(imagePixel("tab-filtered.png"), wanted));
  wnd.GetEditor()->SetWindowText(u"");
  EXPECT_FALSE(tab.HasFilterMarks());
  EXPECT_FALSE(mdpaneltest::Near(imagePixel("tab-cleared.png"), wanted));

  CRKControlPanelCaptionWnd* caption = rig.Panel()->GetCaptionWnd();
  ASSERT_NE(caption, nullptr);
  const CPoint button = caption->GetMenuButtonRect().CenterPoint();
  // The chosen command is posted to the section, which hands it to the window.
  const auto choose = [&](UINT command, const std::function<bool()>& done) {
    plat::ui::PopupMenuAnswerForTesting answer(command);
    caption->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    caption->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
    EXPECT_EQ(answer.Shown().size(), 1u) << "the menu opened once";
    EXPECT_TRUE(testsupport::PumpUntil(done)) << command;
    return answer.Shown().empty() ? std::vector<plat::ui::MenuEntryForTesting>() : answer.Shown().front();
  };
  const bool sorted = wnd.IsSorted();
  const auto entries = choose(CRKControlKeywordsWnd::kCmdSort, [&] { return wnd.IsSorted() != sorted; });
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(entries[1].separator);
  EXPECT_EQ(plat::ToUtf8(entries[3].text), "&Sort");
  choose(CRKControlKeywordsWnd::kCmdSort, [&] { return wnd.IsSorted() == sorted; });

  std::vector<CString> kept;
  choose(CRKControlPanelKW::kCmdClear, [&] {
    wnd.GetKeywords(kept);
    return kept.empty();
  });
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
}
