// The keyword lists and the tab area of the keywords section over a real
// catalogue and store, on the offscreen platform: the Top and Suggestions
// lists filled by their workers (only the run started last counts, a list
// without a focused file suggests nothing), the tab image of a filtered
// list from the resource strip (its pixels), and the caption menu's
// commands; the Recent list's order; category events that refresh the
// lists only for keyword categories; a keyword's menu on a right click.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mdpanel/RKControlKWList.h"
#include "src/app/mdpanel/RKControlKWListDelegates.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "src/app/tests/mdpanel/KeywordCatalogueTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"

namespace {

constexpr int kListsStripPictures = 35;
// Inside the first hyperlink of a list's page.
const CPoint kListsFirstLink(10, 8);

// The caption menu, its commands and bitmap 51 (the small markup strip)
// join the test's resource file.
void ListsResources(testsupport::ResourceFile& file) {
  file.Set("id_map", file.Section("id_map") + testsupport::ResourceIDSection("", {{"ID_MENU_MDCONTAINER_PANEL_KW_CONTEXT", 40126},
                                                                             {"ID_MDCONTAINER_PANEL_KW_CLEAR", 45900},
                                                                             {"ID_MDCONTAINER_PANEL_KW_HIST_RESET", 45901},
                                                                             {"ID_MDCONTAINER_PANEL_KW_SORT", 45902},
                                                                             {"IDB_MARKUP_MIN", 51},
                                                                             {"ID_MENU_MDCONTAINER_PANEL_KW_FAVLIST", 40127},
                                                                             {"ID_MDCONTAINER_PANEL_KW_FAVADD", 45903},
                                                                             {"ID_MDCONTAINER_PANEL_KW_FAVDEL", 45904},
                                                                             {"ID_MDCONTAINER_PANEL_KW_FAVASSIGN", 45905},
                                                                             {"ID_MDCONTAINER_PANEL_KW_SHOWINTHESAURUS", 45906}}));
  std::string commands = file.Section("command_table");
  const size_t end = commands.rfind("</command_group>");
  const std::string mine = "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_CLEAR\"><c xml:lang=\"x-default\">Remove &amp;All</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_HIST_RESET\"><c xml:lang=\"x-default\">&amp;Clear Recent</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_SORT\"><c xml:lang=\"x-default\">&amp;Sort</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_FAVADD\"><c xml:lang=\"x-default\">Add to &amp;Favourites</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_FAVDEL\"><c xml:lang=\"x-default\">&amp;Remove</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_FAVASSIGN\"><c xml:lang=\"x-default\">&amp;Assign</c></cmd>"
                           "<cmd resid=\"ID_MDCONTAINER_PANEL_KW_SHOWINTHESAURUS\"><c xml:lang=\"x-default\">&amp;Show</c></cmd>";
  file.Set("command_table", end == std::string::npos ? "<command_group>" + mine + "</command_group>"
                                                     : commands.insert(end, mine));
  file.Set("menu_table", file.Section("menu_table") +
                             "<menu resid=\"ID_MENU_MDCONTAINER_PANEL_KW_CONTEXT\"><name><n xml:lang=\"x-default\">Keywords</n>"
                             "</name><item>ID_MDCONTAINER_PANEL_KW_CLEAR</item><separator/>"
                             "<item>ID_MDCONTAINER_PANEL_KW_HIST_RESET</item><item>ID_MDCONTAINER_PANEL_KW_SORT</item></menu>"
                             "<menu resid=\"ID_MENU_MDCONTAINER_PANEL_KW_FAVLIST\"><name><n xml:lang=\"x-default\">Keyword</n>"
                             "</name><item>ID_MDCONTAINER_PANEL_KW_FAVASSIGN</item><item>ID_MDCONTAINER_PANEL_KW_SHOWINTHESAURUS</item>"
                             "<item>ID_MDCONTAINER_PANEL_KW_FAVADD</item><item>ID_MDCONTAINER_PANEL_KW_FAVDEL</item></menu>");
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

// The keywords window over the shared catalogue of 2,000 files, showing
// the keywords of the focused one.
struct ListsCatalogueRig {
  explicit ListsCatalogueRig(UINT focused)
      : program(kwcatalogue::KeywordCatalogueFolders(kwcatalogue::SharedKeywordCatalogue()), ListsResources) {
    if (!program.ready) return;
    stored = kwcatalogue::PutKeywordCatalogueValues(program.Engine().DB());
    container = containertest::MakeContainer(program, 10, &program.framed.frame, false);
    if (container) Focus(focused);
  }
  bool Ready() { return program.ready && stored && container && Panel(); }
  void Focus(UINT file) {
    if (file)
      container->InnerSetValues({file}, file);
    else
      container->SetFocusedFile(0);
  }
  CRKControlPanelKW* Panel() {
    return container && container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
  }
  CRKControlKWList& List(int index) { return *Panel()->GetKeywords()->GetWnd()->GetList(index); }
  // Shows the list and waits for its worker's result.
  CRKControlKWList& Shown(int index) {
    Panel()->GetKeywords()->GetWnd()->GetTab().SetCurSel(index);
    EXPECT_TRUE(ListsDone(List(index)));
    return List(index);
  }
  containertest::Program program;
  bool stored = false;
  std::unique_ptr<CRKControlContainerWnd> container;
};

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
  // The entries' states come from their update handlers as the menu opens.
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[3].checked, sorted);
  EXPECT_EQ(choose(CRKControlKeywordsWnd::kCmdSort, [&] { return wnd.IsSorted() == sorted; })[3].checked, !sorted);
  rig.container->SetReadOnly(true);
  const auto readOnly = choose(0, [] { return true; });
  ASSERT_EQ(readOnly.size(), 4u);
  EXPECT_FALSE(readOnly[0].enabled) << "nothing to clear in read-only files";
  rig.container->SetReadOnly(false);

  std::vector<CString> kept;
  choose(CRKControlPanelKW::kCmdClear, [&] {
    wnd.GetKeywords(kept);
    return kept.empty();
  });
  EXPECT_EQ(rig.Panel()->GetKeywords()->GetEditState(), CRKControlBase::eEditChanged);
}

// The Recent list shows the ten newest keywords in their order, then the
// whole history alphabetically.
TEST(KeywordLists, RecentShowsTheTenNewestThenAllAlphabetically) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKWList& recent = *rig.Wnd().GetList(CRKControlKWList::eRecent);
  const auto items = [](std::initializer_list<const char16_t*> texts) {
    std::vector<VXThesaurus::SHistoryItem> out;
    int order = 0;
    for (const char16_t* text : texts) out.emplace_back(VXLangString(CString(), text), 0, order++);
    return out;
  };
  struct Case {
    const char* what;
    std::vector<VXThesaurus::SHistoryItem> given;
    containertest::Strings shown;
  };
  const Case cases[] = {
      {"three items: the newest three, then the same three sorted", items({u"Sea", u"Boat", u"Kite"}),
       {"Sea", "Boat", "Kite", "Boat", "Kite", "Sea"}},
      {"twelve items: only ten come first",
       items({u"l", u"k", u"j", u"i", u"h", u"g", u"f", u"e", u"d", u"c", u"b", u"a"}),
       {"l", "k", "j", "i", "h", "g", "f", "e", "d", "c", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      {"an empty history", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recent.SetItems(c.given);
    EXPECT_EQ(ListsShown(recent), c.shown);
  }
}

// Added or changed categories refresh the shown lists only when they stand
// for keywords (a keyword root or child); values set refresh Top and
// Suggestions.
TEST(KeywordLists, CategoryEventsRefreshTheListsOnlyForKeywordCategories) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKEngine5& engine = rig.program.Engine();
  const auto category = [&](const char16_t* name, DWORD flags) {
    CRKGroup5 group;
    group.Name() = name;
    group.Flags() = flags;
    EXPECT_EQ(engine.AddGroup(&group, false), 10001u);
    return group.Oid();
  };
  const UINT root = category(u"Keywords", CRKGroup5::eFlagKeywordRoot);
  const UINT child = category(u"Sea", CRKGroup5::eFlagKeywordChild);
  const UINT plain = category(u"Holidays", 0);
  struct Case {
    const char* what;
    UINT code;
    UINT group;
    int list;
    bool armed;
  };
  const Case cases[] = {
      {"a keyword root added, Top", 500, root, CRKControlKWList::eTop, true},
      {"a keyword child changed, Suggestions", 501, child, CRKControlKWList::eSuggestions, true},
      {"a keyword child changed, Recent", 501, child, CRKControlKWList::eRecent, true},
      {"a keyword root changed, Favourites", 501, root, CRKControlKWList::eFavorites, true},
      {"a plain category, Top", 500, plain, CRKControlKWList::eTop, false},
      {"a plain category, Recent", 501, plain, CRKControlKWList::eRecent, false},
      {"a category that is gone, Suggestions", 501, 999999, CRKControlKWList::eSuggestions, false},
      {"values set, Top", 600, 0, CRKControlKWList::eTop, true},
      {"values deleted, Recent", 601, 0, CRKControlKWList::eRecent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKControlKWList& list = *wnd.GetList(c.list);
    wnd.GetTab().SetCurSel(c.list);
    ASSERT_TRUE(list.IsActive());
    ASSERT_TRUE(ListsDone(list));
    VXEvent engineEvent(SEventID{10000, c.code}, c.group, 0, nullptr, nullptr, nullptr, 0, 0);
    list.OnAppEvent(SAppEvent(15, nullptr, 0, 0, nullptr, nullptr, &engineEvent));
    EXPECT_EQ(list.IsRefreshArmedForTesting(), c.armed);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !list.IsRefreshArmedForTesting(); }));
    ASSERT_TRUE(ListsDone(list));
  }
  // A hidden list waits for its next showing.
  CRKControlKWList& top = *wnd.GetList(CRKControlKWList::eTop);
  ASSERT_FALSE(top.IsActive());
  VXEvent engineEvent(SEventID{10000, 500}, root, 0, nullptr, nullptr, nullptr, 0, 0);
  top.OnAppEvent(SAppEvent(15, nullptr, 0, 0, nullptr, nullptr, &engineEvent));
  EXPECT_FALSE(top.IsRefreshArmedForTesting());
}

// A right click on a keyword opens its menu: assigning adds it to the chosen
// files, the favourites list offers removing instead of adding, and the
// removal leaves the keyword history.
TEST(KeywordLists, AKeywordsMenuAssignsAndRemovesAFavourite) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  VXThesaurus thesaurus(&rig.program.Engine());
  rig.container->SetThesaurus(&thesaurus);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  VXThesaurus::SHistory history;
  ASSERT_TRUE(thesaurus.GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, history, CString(), true));
  for (const char16_t* text : {u"Kite", u"Boat"})
    history.AddFavorite(VXThesaurus::SHistoryItem(VXLangString(CString(), text), 0, 0));
  thesaurus.SetHistory(history);

  // On the first keyword's hyperlink.
  const auto rightClick = [&wnd](CRKControlKWList& list, UINT command) {
    // The page is laid out as it is shown.
    wnd.GetTab().SetCurSel(list.GetIndex());
    list.Invalidate(FALSE);
    list.UpdateWindow();
    plat::ui::PopupMenuAnswerForTesting answer(command);
    const LPARAM at = MAKELPARAM(kListsFirstLink.x, kListsFirstLink.y);
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    list.SendMessage(WM_RBUTTONUP, 0, at);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !answer.Shown().empty(); })) << "the menu opened";
    std::vector<std::string> texts;
    for (const auto& entry : answer.Shown().empty() ? std::vector<plat::ui::MenuEntryForTesting>() : answer.Shown()[0])
      texts.push_back(plat::ToUtf8(entry.text) + (entry.enabled ? "" : " (off)"));
    return texts;
  };
  CRKControlKWList& recent = *wnd.GetList(CRKControlKWList::eRecent);
  recent.SetItems({VXThesaurus::SHistoryItem(VXLangString(CString(), u"Boat"), 0, 0)});
  using Texts = std::vector<std::string>;
  EXPECT_EQ(rightClick(recent, CRKControlKWList::kCmdFavAssign),
            (Texts{"&Assign", "&Show", "Add to &Favourites", "&Remove (off)"}));
  EXPECT_EQ(plat::ToUtf8(recent.GetClickedKeyword().GetString()), "Boat");
  std::vector<CString> kept;
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    wnd.GetKeywords(kept);
    return std::find(kept.begin(), kept.end(), CString(u"Boat")) != kept.end();
  })) << "the keyword went to the chosen files";

  CRKControlKWList& favourites = *wnd.GetList(CRKControlKWList::eFavorites);
  favourites.SetItems(history.Items[VXThesaurus::SHistory::eItemFavorite]);
  ASSERT_EQ(ListsShown(favourites), (containertest::Strings{"Boat", "Kite"}));
  EXPECT_EQ(rightClick(favourites, CRKControlKWList::kCmdFavDel), (Texts{"&Assign", "&Show", "&Remove"}));
  const auto favouriteTexts = [&] {
    containertest::Strings out;
    VXThesaurus::SHistory now;
    if (thesaurus.GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, now, CString(), false))
      for (const auto& item : now.Items[VXThesaurus::SHistory::eItemFavorite])
        out.push_back(plat::ToUtf8(item.Keyword.Value().GetString()));
    return out;
  };
  EXPECT_TRUE(testsupport::PumpUntil([&] { return favouriteTexts() == containertest::Strings{"Kite"}; }));

  // Below the last keyword there is no keyword for a menu.
  CRect client;
  recent.GetClientRect(&client);
  recent.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, client.bottom - 3));
  recent.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, client.bottom - 3));
  EXPECT_TRUE(recent.GetClickedKeyword().IsEmpty());
  rig.container->SetThesaurus(nullptr);
}

// What each list's page shows of its items, as one table: keywords of
// another language are left out; a filter keeps the keywords that hold it,
// ignoring case; quotes, ampersands and angle brackets are escaped in every
// text, the tool tip and the tag included, and the page still parses; a
// number of 100 makes the largest font, 0 the base one; the recent list
// with three items shows six hyperlinks.
TEST(KeywordLists, EachListsPageShowsItsItemsEscapedSizedAndFiltered) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  const CString language = rig.container->GetDisplayLanguage();
  using Item = VXThesaurus::SHistoryItem;
  struct Case {
    const char* what;
    int list;
    std::vector<Item> items;
    const char16_t* filter;
    DWORD flags;
    containertest::Strings shown;
    std::vector<std::string> inPage;
    int links;
  };
  const Case cases[] = {
      {"another language left out", CRKControlKWList::eFavorites,
       {Item(VXLangString(u"xx", u"Mer"), 0, 0), Item(VXLangString(CString(), u"Sea"), 0, 0),
        Item(VXLangString(language, u"Boat"), 0, 0)},
       u"", 0, {"Sea", "Boat"}, {}, 2},
      {"a filter ignoring case", CRKControlKWList::eFavorites,
       {Item(VXLangString(CString(), u"Seagull"), 0, 0), Item(VXLangString(CString(), u"Boat"), 0, 0),
        Item(VXLangString(CString(), u"Chelsea"), 0, 0)},
       u" sEA ", 0, {"Seagull", "Chelsea"}, {}, 2},
      {"every text escaped", CRKControlKWList::eFavorites,
       {Item(VXLangString(CString(), u"a<b&c\"d"), 0, 0, u"id<&\"")},
       u"", 0, {"a<b&c\"d"},
       {"Tag=\"id&lt;&amp;&quot;\"", "ToolTip=\"a&lt;b&amp;c&quot;d\"", ">a&lt;b&amp;c&quot;d;</Run>"}, 1},
      {"every text escaped, the path shown in its run", CRKControlKWList::eFavorites,
       {Item(VXLangString(CString(), u"<p>|a&b"), 0, 0)},
       u"", CRKControlKWList::kPanelHistoryPaths, {"<p>|a&b"}, {">&lt;p&gt;|</Run> ", ">a&amp;b;</Run>"}, 1},
      {"a single column, the path shown", CRKControlKWList::eFavorites,
       {Item(VXLangString(CString(), u"<p>|a&b"), 0, 0)},
       u"", CRKControlKWList::kPanelHistoryPaths | CRKControlKWList::kPanelHistorySingleColumn, {"<p>|a&b"},
       {"<StackPanel><TextBlock><Hyperlink", ">&lt;p&gt;|a&amp;b</Run></Hyperlink>&#160;&#160; </TextBlock>"}, 1},
      {"three recent items give six links", CRKControlKWList::eRecent,
       {Item(VXLangString(CString(), u"Sea"), 0, 0), Item(VXLangString(CString(), u"Boat"), 0, 1),
        Item(VXLangString(CString(), u"Kite"), 0, 2)},
       u"", 0, {"Sea", "Boat", "Kite", "Boat", "Kite", "Sea"}, {}, 6},
  };
  SPanelRecord* record = nullptr;
  ASSERT_TRUE(rig.container->GetWorkingLayout()->FindPanel(rig.Panel()->GetName(), record));
  const DWORD layoutBits = CRKControlKWList::kPanelHistoryPaths | CRKControlKWList::kPanelHistorySingleColumn |
                           CRKControlKWList::kPanelGroupColors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKControlKWList& list = *wnd.GetList(c.list);
    record->nFlags = (record->nFlags & ~layoutBits) | c.flags;
    list.SetFilterText(c.filter);
    list.SetItems(c.items);
    EXPECT_EQ(ListsShown(list), c.shown);
    const std::string page = plat::ToUtf8(list.GetMarkup().GetString());
    for (const std::string& part : c.inPage) EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
    size_t links = 0;
    for (size_t at = page.find("<Hyperlink"); at != std::string::npos; at = page.find("<Hyperlink", at + 1)) ++links;
    EXPECT_EQ(links, static_cast<size_t>(c.links));
    EXPECT_NE(list.GetRoot(), nullptr) << "the page parses";
    list.SetFilterText(u"");
  }

  // The size grows with the number: 100 gives 1.65 times the base size.
  CRKControlKWList& favourites = *wnd.GetList(CRKControlKWList::eFavorites);
  favourites.SetItems({Item(VXLangString(CString(), u"Most"), 100, 0), Item(VXLangString(CString(), u"None"), 0, 0)});
  const double base = favourites.FontPointSize();
  const auto sizeOf = [&](const char* keyword) {
    const std::string page = plat::ToUtf8(favourites.GetMarkup().GetString());
    const size_t link = page.find(std::string("ToolTip=\"") + keyword + "\"");
    const size_t size = page.find("FontSize=\"", link);
    return link == std::string::npos || size == std::string::npos ? -1.0 : std::stod(page.substr(size + 10));
  };
  EXPECT_NEAR(sizeOf("Most"), base * 1.65, 0.01);
  EXPECT_NEAR(sizeOf("None"), base, 0.01);
}

// A worker's result is taken only for the run the list waits for: after
// the list was hidden, or reset for other files, the run's end changes
// nothing; the Top list shown again without a change of the store keeps
// its result, and recomputes after a metadata write, once.
TEST(KeywordLists, AResultAfterHidingOrResetIsDroppedAndOnlyAChangedStoreRecomputes) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWList& top = *wnd.GetList(CRKControlKWList::eTop);
  wnd.GetTab().SetCurSel(CRKControlKWList::eTop);
  ASSERT_TRUE(ListsDone(top));
  const ULONG first = top.GetTopWorker()->LastRun();
  ASSERT_EQ(ListsShown(top), (containertest::Strings{"Boat", "Kite", "Paris", "Sea"}));

  // Shown again with the store unchanged: the same result, no new run.
  wnd.GetTab().SetCurSel(CRKControlKWList::eRecent);
  wnd.GetTab().SetCurSel(CRKControlKWList::eTop);
  EXPECT_FALSE(top.IsBusy());
  EXPECT_EQ(top.GetTopWorker()->LastRun(), first);
  EXPECT_EQ(ListsShown(top), (containertest::Strings{"Boat", "Kite", "Paris", "Sea"}));

  // A run's end that comes after the list was hidden is not taken.
  top.RefreshTop(true);
  const ULONG dropped = top.GetTopWorker()->LastRun();
  wnd.GetTab().SetCurSel(CRKControlKWList::eRecent);
  top.SetItems({});
  top.SendMessage(CRKControlKWListTopNDelegate::kMessage, 0, static_cast<LPARAM>(dropped));
  EXPECT_TRUE(top.Shown().empty()) << "the hidden list's run was dropped";

  // So is one that comes after the suggestions were reset for other files.
  CRKControlKWList& suggested = *wnd.GetList(CRKControlKWList::eSuggestions);
  wnd.GetTab().SetCurSel(CRKControlKWList::eSuggestions);
  ASSERT_TRUE(ListsDone(suggested));
  suggested.RefreshSuggestions(true);
  const ULONG stale = suggested.GetSuggestionWorker()->LastRun();
  suggested.Reset();
  suggested.SendMessage(CRKControlKWListSuggDelegate::kMessage, 0, static_cast<LPARAM>(stale));
  EXPECT_TRUE(suggested.Shown().empty()) << "computed for the files before";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return suggested.GetSuggestionWorker()->LastRun() > stale; }));
  ASSERT_TRUE(ListsDone(suggested));

  // A metadata write by the engine: one new run 250 ms later.
  wnd.GetTab().SetCurSel(CRKControlKWList::eTop);
  ASSERT_TRUE(ListsDone(top));
  const ULONG before = top.GetTopWorker()->LastRun();
  containertest::Put(rig.program.Store(), 2, containertest::kSubject, {u"Sea", u"Boat", u"Harbour"});
  VXEvent written(SEventID{10000, 600}, 2, 0, nullptr, nullptr, nullptr, 0, 0);
  for (int k = 0; k < 3; ++k) top.OnAppEvent(SAppEvent(15, nullptr, 0, 0, nullptr, nullptr, &written));
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(top.GetSafeHwnd(), CRKControlKWList::eTimerTop, &timer));
  EXPECT_EQ(timer.elapse, CRKControlKWList::kRefreshDelay);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !top.IsRefreshArmedForTesting(); }));
  ASSERT_TRUE(ListsDone(top));
  EXPECT_EQ(top.GetTopWorker()->LastRun(), before + 1) << "a burst of writes, one run";
  EXPECT_EQ(ListsShown(top), (containertest::Strings{"Boat", "Harbour", "Kite", "Paris", "Sea"}));
}

// Stopping the Top list's worker while it counts 1,000,000 keyword values
// returns within 100 ms on the user-interface thread: the query is
// interrupted, not waited for.
TEST(KeywordLists, StoppingATopQueryOverAMillionValuesReturnsAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  ListsRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.Panel(), nullptr);
  CString sql;
  sql.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1000000) "
             u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
             u"SELECT 10 + i %% 2000, %u, 'keyword ' || ((i * 7919) %% 5000), NULL, NULL, 0 FROM n",
             static_cast<UINT>(containertest::kSubject));
  ASSERT_EQ(rig.program.Engine().DB().Execute(sql.GetString()), 0);
  CRKControlKeywordsWnd& wnd = rig.Wnd();
  CRKControlKWList& top = *wnd.GetList(CRKControlKWList::eTop);
  const size_t connections = rig.program.Engine().DB().InstanceCountForTesting();
  wnd.GetTab().SetCurSel(CRKControlKWList::eTop);
  ASSERT_TRUE(top.IsBusy());
  // The worker's own connection is open: its query runs.
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return rig.program.Engine().DB().InstanceCountForTesting() > connections || !top.IsBusy(); }));
  ASSERT_TRUE(top.IsBusy()) << "the count ended before it could be stopped";
  const auto start = std::chrono::steady_clock::now();
  wnd.GetTab().SetCurSel(CRKControlKWList::eRecent);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(took.count(), 100);
  EXPECT_FALSE(top.IsBusy());
  EXPECT_EQ(rig.program.Engine().DB().InstanceCountForTesting(), connections) << "the worker's connection went";
}

// Suggestions over 2,000 files in 20 folders whose keywords the tool wrote,
// as one table: none without a focused file; at most 30, only from the
// focused file's folder, never one of the file's own keywords; the keyword
// the most files around carry comes first (each further file lowers its
// score), then those carried by fewer.
TEST(KeywordListsOnACatalogue, SuggestionsComeFromTheFilesAroundTheMostCarriedFirst) {
  ASSERT_FALSE(kwcatalogue::SharedKeywordCatalogue().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  ListsCatalogueRig rig(kwcatalogue::FileId(3, 0));
  ASSERT_TRUE(rig.Ready());
  CRKControlKWList& suggested = rig.Shown(CRKControlKWList::eSuggestions);
  struct Case {
    const char* what;
    UINT folder, index;
    bool focused;
    containertest::Strings first;
    size_t count;
  };
  const Case cases[] = {
      {"no focused file: nothing suggested", 3, 0, false, {}, 0},
      {"Common, carried by half the folder, before the themes a fifth carry", 3, 0, true,
       {"Common", "Theme 1", "Theme 2", "Theme 3", "Theme 4"}, CRKControlKWListSuggDelegate::kMaxItems},
      {"a file carrying Common: the themes it lacks first", 7, 1, true, {"Theme 0", "Theme 2", "Theme 3", "Theme 4"},
       CRKControlKWListSuggDelegate::kMaxItems},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UINT file = kwcatalogue::FileId(c.folder, c.index);
    rig.Focus(file);
    if (!c.focused) rig.Focus(0);
    suggested.RefreshSuggestions();
    ASSERT_TRUE(ListsDone(suggested));
    const containertest::Strings shown = ListsShown(suggested);
    ASSERT_EQ(shown.size(), c.count);
    EXPECT_EQ(containertest::Strings(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
              c.first);
    for (const std::string& own : kwcatalogue::Keywords(c.folder, c.index))
      EXPECT_EQ(std::find(shown.begin(), shown.end(), own), shown.end()) << own << " is the file's own";
    const std::string ofFolder = "Item " + std::to_string(c.folder) + "-";
    for (const std::string& keyword : shown)
      if (keyword.rfind("Item ", 0) == 0) {
        EXPECT_EQ(keyword.rfind(ofFolder, 0), 0u) << keyword << " is not of its folder";
      }
  }
}

// The Top list over the same catalogue: the 50 most used keywords of 2,026,
// alphabetical, each number its count scaled so that the most used one
// (Common, 1,000 files) is 100: the themes' 400 give 40, the places' 100
// give 10, a single file's item rounds to 0.
TEST(KeywordListsOnACatalogue, TopShowsTheFiftyMostUsedScaledToTheMostUsed) {
  ASSERT_FALSE(kwcatalogue::SharedKeywordCatalogue().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  ListsCatalogueRig rig(kwcatalogue::FileId(1, 0));
  ASSERT_TRUE(rig.Ready());
  CRKControlKWList& top = rig.Shown(CRKControlKWList::eTop);
  ASSERT_EQ(top.GetItems().size(), CRKControlKWListTopNDelegate::kMaxValues);
  std::map<std::string, int> numbers;
  size_t items = 0;
  for (const VXThesaurus::SHistoryItem& item : top.GetItems()) {
    const std::string text = plat::ToUtf8(item.Keyword.Value().GetString());
    numbers[text] = item.Number;
    if (text.rfind("Item ", 0) == 0) {
      ++items;
      EXPECT_EQ(item.Number, 0) << text;
    }
  }
  EXPECT_EQ(numbers["Common"], 100);
  for (int theme = 0; theme < 5; ++theme) EXPECT_EQ(numbers["Theme " + std::to_string(theme)], 40) << theme;
  for (UINT place = 1; place <= kwcatalogue::kFolders; ++place)
    EXPECT_EQ(numbers["Place " + std::to_string(place)], 10) << place;
  EXPECT_EQ(items, CRKControlKWListTopNDelegate::kMaxValues - 1 - 5 - kwcatalogue::kFolders);
  const containertest::Strings shown = ListsShown(top);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

// A burst of changes of a keyword category refreshes the shown suggestions
// once, 1000 ms after the last, though the store is unchanged (the files
// the categories hold are what changed); the new run's result is shown.
TEST(KeywordListsOnACatalogue, ACategoryChangeRefreshesTheSuggestionsOnceAfterASecond) {
  ASSERT_FALSE(kwcatalogue::SharedKeywordCatalogue().empty()) << "the shared files were not made";
  if (!testsupport::InFreshProcess()) return;
  ListsCatalogueRig rig(kwcatalogue::FileId(3, 0));
  ASSERT_TRUE(rig.Ready());
  CRKGroup5 category;
  category.Name() = u"Common";
  category.Flags() = CRKGroup5::eFlagKeywordChild;
  ASSERT_EQ(rig.program.Engine().AddGroup(&category, false), 10001u);
  CRKControlKWList& suggested = rig.Shown(CRKControlKWList::eSuggestions);
  const ULONG before = suggested.GetSuggestionWorker()->LastRun();
  ASSERT_GT(before, 0u);
  VXEvent changed(SEventID{10000, 501}, category.Oid(), 0, nullptr, nullptr, nullptr, 0, 0);
  for (int k = 0; k < 3; ++k) suggested.OnAppEvent(SAppEvent(15, nullptr, 0, 0, nullptr, nullptr, &changed));
  plat::ui::WindowTimerStateForTesting timer;
  ASSERT_TRUE(
      plat::ui::WindowTimerForTesting(suggested.GetSafeHwnd(), CRKControlKWList::eTimerSuggestReset, &timer));
  EXPECT_EQ(timer.elapse, CRKControlKWList::kCategoryDelay);
  EXPECT_EQ(suggested.GetSuggestionWorker()->LastRun(), before) << "nothing runs before the delay";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !suggested.IsRefreshArmedForTesting(); }));
  ASSERT_TRUE(ListsDone(suggested));
  EXPECT_EQ(suggested.GetSuggestionWorker()->LastRun(), before + 1) << "a burst of changes, one run";
  EXPECT_FALSE(
      plat::ui::WindowTimerForTesting(suggested.GetSafeHwnd(), CRKControlKWList::eTimerSuggestReset, &timer));
  ASSERT_FALSE(suggested.Shown().empty());
  EXPECT_EQ(plat::ToUtf8(suggested.Shown().front().GetString()), "Common");
}
