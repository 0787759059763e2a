// The thesaurus picker of the keywords section over a real catalogue and
// thesaurus, on the offscreen platform: its panels per level, filled by
// clicks; check marks of the chosen files' keywords on all or some of the
// files that clicks on the boxes change; showing an element; the wheel; a
// rebuild after a thesaurus change; the stored panel state; the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/VXEvent.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/mdpanel/RKThesHierWnd.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Dialogs.h"
#include "ui/PopupMenusTesting.h"

namespace {

VXThesaurus::SElement HierElement(const CString& id, const CString& language, const CString& name) {
  VXThesaurus::SElement element;
  element.ID = element.Key = id;
  // As a stored thesaurus gives it: renaming looks the entry up through it.
  element.EntryID = VXThesaurus::VIRTUAL_KEYWORDS;
  element.Names.emplace_back(language, name, u"");
  return element;
}

// "Places" (Paris, Rome) and "Animals" under the keywords' entry.
bool HierThesaurus(VXThesaurus& thesaurus, const CString& language) {
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SElement places = HierElement(u"PLACES", language, u"Places");
  VXThesaurus::SElement paris = HierElement(u"PARIS", language, u"Paris");
  VXThesaurus::SElement rome = HierElement(u"ROME", language, u"Rome");
  paris.ParentID = rome.ParentID = places.ID;
  places.Elements = {paris, rome};
  entry.Elements = {places, HierElement(u"ANIMALS", language, u"Animals")};
  return thesaurus.AddEntry(entry) == VXThesaurus::Ok;
}

// "text:check" per entry of a panel's list.
std::vector<std::string> HierEntries(CRKThesHierWnd& picker, int level) {
  std::vector<std::string> out;
  CRKControlCheckListBox& list = picker.GetPanel(level)->GetList();
  for (int k = 0; k < list.GetCount(); ++k) {
    CString text;
    list.GetText(k, text);
    out.push_back(plat::ToUtf8(text.GetString()) + ":" + std::to_string(list.GetCheck(k)));
  }
  return out;
}

int HierEntry(CRKThesHierWnd& picker, int level, const CString& id) {
  CRKThesHierWndPanel& panel = *picker.GetPanel(level);
  for (int k = 0; k < panel.GetList().GetCount(); ++k)
    if (panel.ElementOf(k) && panel.ElementOf(k)->ID == id) return k;
  return -1;
}

// What a click on an entry of a panel's list does as the list tells it: on
// its check box the box goes round in the list's style (none, all, some)
// and the panel hears of the change, on its text the entry is selected and
// the panel hears of the selection (the toolkit's own clicks on its list
// are the toolkit layer's tests).
void HierClick(CRKThesHierWnd& picker, int level, const CString& id, bool onCheck) {
  CRKThesHierWndPanel& panel = *picker.GetPanel(level);
  CRKControlCheckListBox& list = panel.GetList();
  const int entry = HierEntry(picker, level, id);
  ASSERT_GE(entry, 0);
  const LPARAM from = reinterpret_cast<LPARAM>(list.GetSafeHwnd());
  if (onCheck) {
    const UINT style = list.GetCheckStyle();
    const int check = list.GetCheck(entry);
    if (style == BS_AUTOCHECKBOX) list.SetCheck(entry, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    if (style == BS_AUTO3STATE) list.SetCheck(entry, (check + 1) % 3);
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(CRKThesHierWndPanel::kIDList, CLBN_CHKCHANGE), from);
  }
  list.SetCurSel(entry);
  panel.SendMessage(WM_COMMAND, MAKEWPARAM(CRKThesHierWndPanel::kIDList, LBN_SELCHANGE), from);
}

// A program with two files, a metadata container over them and a
// thesaurus of its own, the keywords section's window found.
struct HierRig {
  explicit HierRig(const std::function<void(testsupport::ResourceFile&)>& shape = {})
      : program(2, {}, shape), thesaurus(&program.Engine()) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 10, &program.framed.frame, false);
    if (container) container->SetThesaurus(&thesaurus);
  }
  ~HierRig() {
    if (container) container->SetThesaurus(nullptr);
  }
  // The section's window once the files are chosen; null when missing.
  CRKControlKeywordsWnd* Choose() {
    if (!container) return nullptr;
    container->InnerSetValues({1, 2}, 1);
    auto* panel = container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
    return panel ? panel->GetKeywords()->GetWnd() : nullptr;
  }
  containertest::Program program{2};
  VXThesaurus thesaurus;
  std::unique_ptr<CRKControlContainerWnd> container;
};

// The element list's menu and the result list's, with their commands,
// join the test's resource file.
void HierMenuResources(testsupport::ResourceFile& file) {
  using Panel = CRKThesHierWndPanel;
  using Result = CRKThesHierWndFilterResultWnd;
  const std::vector<std::pair<std::string, long long>> commands = {
      {"ID_MDCONTAINER_PANEL_KW_FAVADD", Panel::kCmdFavAdd},
      {"ID_MDCONTAINER_PANEL_HIER_THES_ADDSIBLING", Panel::kCmdAddSibling},
      {"ID_MDCONTAINER_PANEL_HIER_THES_ADDCHILD", Panel::kCmdAddChild},
      {"ID_MDCONTAINER_PANEL_HIER_THES_REMOVE", Panel::kCmdRemove},
      {"ID_MDCONTAINER_PANEL_KW_QUERY", Panel::kCmdQuery},
      {"ID_MDCONTAINER_PANEL_HIER_THES_RESULT_GOTO", Result::kCmdGoto},
      {"ID_MDCONTAINER_PANEL_HIER_THES_RESULT_CLOSE", Result::kCmdClose},
      {"ID_MDCONTAINER_PANEL_HIER_THES_ADDSYNONYM", Panel::kCmdAddSynonym},
      {"ID_MDCONTAINER_PANEL_HIER_THES_REMOVESYNONYM", Panel::kCmdRemoveSynonym}};
  std::vector<std::pair<std::string, long long>> ids = commands;
  ids.emplace_back("ID_MENU_MDCONTAINER_PANEL_HIER_CONTEXTMENU", Panel::kMenu);
  ids.emplace_back("ID_MENU_MDCONTAINER_PANEL_HIER_RESULT_CONTEXTMENU", Result::kMenu);
  ids.emplace_back("ID_MENU_MDCONTAINER_PANEL_HIER_SYNONYM_CONTEXTMENU", Panel::kSynonymMenu);
  file.Set("id_map", file.Section("id_map") + testsupport::ResourceIDSection("", ids));
  std::string mine;
  for (const auto& [name, id] : commands)
    mine += "<cmd resid=\"" + name + "\"><c xml:lang=\"x-default\">" + name.substr(name.rfind('_') + 1) + "</c></cmd>";
  std::string table = file.Section("command_table");
  const size_t end = table.rfind("</command_group>");
  file.Set("command_table", end == std::string::npos ? "<command_group>" + mine + "</command_group>"
                                                     : table.insert(end, mine));
  file.Set("menu_table", file.Section("menu_table") +
                             "<menu resid=\"ID_MENU_MDCONTAINER_PANEL_HIER_CONTEXTMENU\"><name><n xml:lang=\"x-default\">"
                             "Keyword</n></name><item>ID_MDCONTAINER_PANEL_KW_FAVADD</item><separator/>"
                             "<item>ID_MDCONTAINER_PANEL_HIER_THES_ADDSIBLING</item>"
                             "<item>ID_MDCONTAINER_PANEL_HIER_THES_ADDCHILD</item>"
                             "<item>ID_MDCONTAINER_PANEL_HIER_THES_REMOVE</item><item>ID_MDCONTAINER_PANEL_KW_QUERY</item>"
                             "</menu><menu resid=\"ID_MENU_MDCONTAINER_PANEL_HIER_RESULT_CONTEXTMENU\"><name>"
                             "<n xml:lang=\"x-default\">Found</n></name><item>ID_MDCONTAINER_PANEL_HIER_THES_RESULT_GOTO"
                             "</item><separator/><item>ID_MDCONTAINER_PANEL_HIER_THES_RESULT_CLOSE</item></menu>"
                             "<menu resid=\"ID_MENU_MDCONTAINER_PANEL_HIER_SYNONYM_CONTEXTMENU\"><name>"
                             "<n xml:lang=\"x-default\">Synonym</n></name><item>ID_MDCONTAINER_PANEL_HIER_THES_ADDSYNONYM"
                             "</item><item>ID_MDCONTAINER_PANEL_HIER_THES_REMOVESYNONYM</item></menu>");
}

// A right click on the list at the entry (below the last one for -1): the
// menu's entries as "text" or "text (off)", the command chosen.
std::vector<std::string> HierMenu(CListBox& list, int entry, UINT command) {
  CRect item;
  if (entry >= 0) {
    // The list's items are laid out once the toolkit has shown it.
    // The toolkit lays the list's items out once its top window shows.
    CWnd* top = &list;
    while (top->GetParent()) top = top->GetParent();
    top->ShowWindow(SW_SHOW);
    list.SetTopIndex(entry);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return list.GetItemRect(entry, &item) != LB_ERR && item.Width() > 0; }));
  } else {
    list.GetClientRect(&item);
    item.top = item.bottom - 4;
  }
  CRect client;
  list.GetClientRect(&client);
  CPoint at = item.CenterPoint();
  list.ClientToScreen(&at);
  plat::ui::PopupMenuAnswerForTesting answer(command);
  list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()), MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !answer.Shown().empty(); })) << "the menu opened";
  std::vector<std::string> texts;
  for (const auto& shown : answer.Shown().empty() ? std::vector<plat::ui::MenuEntryForTesting>() : answer.Shown()[0])
    texts.push_back(shown.separator ? "-" : plat::ToUtf8(shown.text) + (shown.enabled ? "" : " (off)"));
  return texts;
}

// The keyword texts of the favourites.
std::vector<std::string> HierFavourites(VXThesaurus& thesaurus) {
  std::vector<std::string> out;
  VXThesaurus::SHistory history;
  if (thesaurus.GetHistory(VXThesaurus::VIRTUAL_KEYWORDS, history, CString(), false))
    for (const auto& item : history.Items[VXThesaurus::SHistory::eItemFavorite])
      out.push_back(plat::ToUtf8(item.Keyword.Value().GetString()));
  return out;
}

// The window's own visibility (the test's parents may be hidden).
bool HierShown(const CWnd* wnd) { return wnd && wnd->GetSafeHwnd() && (wnd->GetStyle() & WS_VISIBLE); }

std::string HierSelected(const CRKThesHierWnd& picker) {
  CString id;
  return picker.GetSelectedElem(id) ? plat::ToUtf8(id.GetString()) : "";
}

}  // namespace

// "Parish" on top, and "Places" with "Rome" (holding a "Paris" of its own)
// before "Paris".
bool HierTwinThesaurus(VXThesaurus& thesaurus, const CString& language) {
  VXThesaurus::STEntry entry;
  entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  VXThesaurus::SElement places = HierElement(u"PLACES", language, u"Places");
  VXThesaurus::SElement rome = HierElement(u"ROME", language, u"Rome");
  VXThesaurus::SElement deep = HierElement(u"ROMEPARIS", language, u"Paris");
  VXThesaurus::SElement paris = HierElement(u"PARIS", language, u"Paris");
  deep.ParentID = rome.ID;
  rome.Elements = {deep};
  rome.ParentID = paris.ParentID = places.ID;
  places.Elements = {rome, paris};
  entry.Elements = {HierElement(u"PARISH", language, u"Parish"), places};
  return thesaurus.AddEntry(entry) == VXThesaurus::Ok;
}

// The picker's panels, one per level: the first lists the top elements,
// a click on an entry fills the next with its children; the checks of the
// chosen files' keywords (all, some, none), changed by the boxes (a beep
// and no change in a read-only container); showing an element
// opens its path (the selection's colours); the wheel scrolls a row wider than the window; a
// thesaurus change rebuilds the panels keeping the selection, and a
// deleted element's selection falls back to its saved index; the panels'
// state outlives the window.
TEST(ThesaurusPicker, PanelsPerLevelCheckSelectScrollAndKeepTheirState) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  // Paris on one of the two files, Rome on none.
  containertest::Put(rig.program.Store(), 1, containertest::kSubject, {u"Places|Paris"});
  CRKControlKeywordsWnd* keywordsWnd = rig.Choose();
  ASSERT_NE(keywordsWnd, nullptr);
  CRKControlKeywordsWnd& wnd = *keywordsWnd;
  CRKThesHierWnd& picker = *wnd.GetPicker();
  ASSERT_NE(picker.GetSafeHwnd(), nullptr);
  // The thesaurus came after the window: its change builds the panels.
  picker.BuildPanels();
  using Entries = std::vector<std::string>;
  ASSERT_EQ(picker.GetPanelCount(), 2) << "one panel per level";
  EXPECT_EQ(HierEntries(picker, 0), (Entries{"Places \u00b7:0", "Animals :0"})) << "children marked";
  EXPECT_TRUE(HierEntries(picker, 1).empty());
  EXPECT_GT(picker.GetPanel(1)->GetPosition(), picker.GetPanel(0)->GetPosition());

  HierClick(picker, 0, u"PLACES", false);
  EXPECT_EQ(HierSelected(picker), "PLACES");
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :2", "Rome :0"})) << "Paris on some of the files";
  EXPECT_EQ(picker.GetPanel(1)->GetList().GetCheckStyle(), static_cast<UINT>(BS_AUTO3STATE));

  std::vector<CString> kept;
  const auto keywords = [&] {
    wnd.GetKeywords(kept);
    std::vector<std::string> out;
    for (const CString& text : kept) out.push_back(plat::ToUtf8(text.GetString()));
    return out;
  };
  // The box goes round: some, none (removed), all.
  HierClick(picker, 1, u"PARIS", true);
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :0", "Rome :0"}));
  EXPECT_TRUE(keywords().empty()) << "removed from the files";
  HierClick(picker, 1, u"PARIS", true);
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :1", "Rome :0"}));
  HierClick(picker, 1, u"ROME", true);
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :1", "Rome :1"}));
  EXPECT_EQ(keywords(), (std::vector<std::string>{"Places|Paris", "Places|Rome"}));
  EXPECT_EQ(picker.GetPanel(1)->GetList().GetCheckStyle(), static_cast<UINT>(BS_AUTOCHECKBOX)) << "no partial left";

  // Read-only: the boxes do not toggle, a check change beeps and changes nothing.
  rig.container->SetReadOnly(true);
  picker.GetPanel(1)->UpdateChecks();
  EXPECT_EQ(picker.GetPanel(1)->GetList().GetCheckStyle(), static_cast<UINT>(BS_CHECKBOX));
  // A change that arrives all the same.
  picker.GetPanel(1)->GetList().SetCheck(HierEntry(picker, 1, u"ROME"), BST_UNCHECKED);
  picker.GetPanel(1)->SendMessage(WM_COMMAND, MAKEWPARAM(CRKThesHierWndPanel::kIDList, CLBN_CHKCHANGE),
                                  reinterpret_cast<LPARAM>(picker.GetPanel(1)->GetList().GetSafeHwnd()));
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :1", "Rome :1"}));
  EXPECT_EQ(keywords(), (std::vector<std::string>{"Places|Paris", "Places|Rome"}));
  rig.container->SetReadOnly(false);

  // Showing an element opens its path; an unknown one is refused.
  HierClick(picker, 0, u"ANIMALS", false);
  EXPECT_TRUE(HierEntries(picker, 1).empty());
  EXPECT_EQ(HierSelected(picker), "ANIMALS");
  EXPECT_TRUE(wnd.ShowInThesaurus(u"Places|Rome"));
  EXPECT_EQ(HierSelected(picker), "ROME");
  EXPECT_EQ(picker.GetPanel(0)->GetList().GetCurSel(), HierEntry(picker, 0, u"PLACES"));
  EXPECT_EQ(picker.GetScrollPosition(), 0) << "a row narrower than the window does not scroll";
  {
    // The selected entry in the light background, the others in the control's.
    const CRKControlContainerWnd::SPalette& palette = rig.container->GetPalette();
    CRKControlCheckListBox& list = picker.GetPanel(1)->GetList();
    list.Invalidate(FALSE);
    list.UpdateWindow();
    const mdpaneltest::Grab grab(list.GetSafeHwnd(), rig.program.framed.folder.Posix("rome-selected.png"));
    CRect rome, paris;
    list.GetItemRect(HierEntry(picker, 1, u"ROME"), &rome);
    list.GetItemRect(HierEntry(picker, 1, u"PARIS"), &paris);
    EXPECT_TRUE(mdpaneltest::Near(grab.At(100, rome.CenterPoint().y), palette.crBackgroundLight));
    EXPECT_TRUE(mdpaneltest::Near(grab.At(100, paris.CenterPoint().y), palette.crControlBackground));
  }
  EXPECT_FALSE(picker.SelectElem(u"NOWHERE", 0));

  // A row wider than the window scrolls with the wheel, not past its ends.
  CRect client;
  picker.GetClientRect(&client);
  picker.MoveWindow(0, 0, picker.GetPanel(0)->GetWidth() / 2, client.Height() + 40, TRUE);
  picker.GetPanel(0)->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  const int scrolled = picker.GetScrollPosition();
  EXPECT_GT(scrolled, 0);
  picker.GetPanel(0)->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(picker.GetScrollPosition(), 0);
  picker.GetPanel(0)->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(picker.GetScrollPosition(), 0);
  picker.MoveWindow(0, 0, client.Width(), client.Height() + 40, TRUE);

  // A thesaurus change rebuilds the panels with their selections; the
  // deleted selection falls back to its saved index (Paris).
  ASSERT_TRUE(rig.thesaurus.DeleteElem(u"ROME", 0));
  VXEvent changed(SEventID{5000, 200}, 0, 0, nullptr, nullptr, nullptr, 0, 0);
  picker.OnAppEvent(SAppEvent(15, nullptr, 0, 0, nullptr, nullptr, &changed));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return HierEntries(picker, 1).size() == 1u; }));
  EXPECT_EQ(HierEntries(picker, 1), (Entries{"Paris :1"}));
  EXPECT_EQ(HierSelected(picker), "PARIS");

  // The state is stored as the window goes and read by the next one.
  const CString stored = picker.StateKey();
  picker.DestroyWindow();
  CRKThesHierWnd again(&wnd);
  ASSERT_TRUE(again.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &wnd, 1099));
  again.BuildPanels();
  EXPECT_EQ(HierSelected(again), "PARIS") << plat::ToUtf8(stored.GetString());
  EXPECT_EQ(again.GetPanel(0)->GetList().GetCurSel(), HierEntry(again, 0, u"PLACES"));
  again.DestroyWindow();
}

// Without the keywords' entry the picker has no panels, shows its empty
// text and no filter; a filter text matching one element opens it.
TEST(ThesaurusPicker, NoEntryNoPanelsAndTheFilterOpensItsOnlyMatch) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig;
  ASSERT_TRUE(rig.program.ready);
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  picker.BuildPanels();
  EXPECT_EQ(picker.GetPanelCount(), 0);
  EXPECT_FALSE(picker.GetFilterBar().GetStyle() & WS_VISIBLE);

  ASSERT_TRUE(HierThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  picker.BuildPanels();
  ASSERT_EQ(picker.GetPanelCount(), 2);
  EXPECT_TRUE(picker.GetFilterBar().GetStyle() & WS_VISIBLE);
  struct Case {
    const char16_t* typed;
    std::string selected;
  };
  const Case cases[] = {
      {u"rom", "ROME"},     // one match, ignoring case: opened
      {u"a", "ROME"},       // several: the panels stay
      {u"zzz", "ROME"},     // none: nothing changes
      {u"anima", "ANIMALS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.typed));
    picker.GetFilterEdit().SetWindowText(c.typed);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return HierSelected(picker) == c.selected; }));
  }
}

// Several matches are listed with their full paths in the result window,
// which covers the panels; of the names equal to the text the shortest path
// is preselected. A check in the list assigns the keyword to the chosen
// files; Enter neither searches nor clears; going to an entry closes the
// list and opens the element; Escape clears the filter 100 ms later, closes
// the list and gives the first panel the focus.
TEST(ThesaurusPicker, SeveralMatchesAreListedAndEscapeClearsTheFilter) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierTwinThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  CRKControlKeywordsWnd* keywordsWnd = rig.Choose();
  ASSERT_NE(keywordsWnd, nullptr);
  CRKThesHierWnd& picker = *keywordsWnd->GetPicker();
  picker.BuildPanels();
  ASSERT_EQ(picker.GetPanelCount(), 3);
  CRKThesHierWndFilterBar::CInnerEdit& edit = picker.GetFilterBar().GetEdit();

  edit.SetWindowText(u"paris");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return HierShown(picker.GetResultWnd()); }));
  CRKThesHierWndFilterResultWnd& result = *picker.GetResultWnd();
  std::vector<std::string> paths;
  for (int k = 0; k < result.GetList().GetCount(); ++k) {
    CString text;
    result.GetList().GetText(k, text);
    paths.push_back(plat::ToUtf8(text.GetString()));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"Parish", "Places|Rome|Paris", "Places|Paris"}));
  EXPECT_EQ(result.GetList().GetCurSel(), 2) << "the shortest of the paths named as typed";
  EXPECT_FALSE(HierShown(picker.GetPanel(0))) << "the list covers the panels";

  // A check in the list assigns the keyword.
  result.GetList().SetCheck(2, BST_CHECKED);
  result.SendMessage(WM_COMMAND, MAKEWPARAM(CRKThesHierWndFilterResultWnd::kIDList, CLBN_CHKCHANGE),
                     reinterpret_cast<LPARAM>(result.GetList().GetSafeHwnd()));
  std::vector<CString> kept;
  keywordsWnd->GetKeywords(kept);
  EXPECT_EQ(kept, (std::vector<CString>{u"Places|Paris"}));

  // Enter is taken by the edit and does nothing.
  MSG enter{edit.GetSafeHwnd(), WM_KEYDOWN, 0x0D, 0, 0, {}};
  EXPECT_TRUE(edit.PreTranslateMessage(&enter));
  EXPECT_TRUE(HierShown(picker.GetResultWnd()));

  // Going to the deep entry opens its path in the panels.
  result.GetList().SetCurSel(1);
  result.GetList().SendMessage(WM_COMMAND, CRKThesHierWndFilterResultWnd::kCmdGoto, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return picker.GetResultWnd() == nullptr; }));
  EXPECT_EQ(HierSelected(picker), "ROMEPARIS");
  EXPECT_TRUE(HierShown(picker.GetPanel(0)));

  edit.SetWindowText(u"pari");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return HierShown(picker.GetResultWnd()); }));
  MSG escape{edit.GetSafeHwnd(), WM_KEYDOWN, 0x1B, 0, 0, {}};
  EXPECT_TRUE(edit.PreTranslateMessage(&escape));
  EXPECT_EQ(edit.GetWindowTextLength(), 4) << "cleared only 100 ms later";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return picker.GetResultWnd() == nullptr; }));
  EXPECT_EQ(edit.GetWindowTextLength(), 0);
  EXPECT_FALSE(picker.GetFilterBar().HasText());
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ::GetFocus() == picker.GetPanel(0)->GetList().GetSafeHwnd(); }));
}

// Panels tell the picker through the message "CRKThesHierWndPanelMsg": a
// selection notice sent under that name opens the element's children in the
// next panel; one from a panel that is not the picker's changes nothing.
// The picker asks a dialog for every key.
TEST(ThesaurusPicker, PanelNoticesComeByTheirMessageAndThePickerWantsEveryKey) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig;
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  picker.BuildPanels();
  ASSERT_EQ(picker.GetPanelCount(), 2);
  const UINT message = ::RegisterWindowMessageW(u"CRKThesHierWndPanelMsg");
  CRKThesHierWndPanel stranger(&picker, 0);
  struct Case {
    const char* what;
    CWnd* sender;
    const char16_t* element;
    std::vector<std::string> next;
  };
  const Case cases[] = {
      {"Places selected: its children", picker.GetPanel(0), u"PLACES", {"Paris :0", "Rome :0"}},
      {"Animals selected: none", picker.GetPanel(0), u"ANIMALS", {}},
      {"a panel not the picker's", &stranger, u"PLACES", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRKThesHierWnd::SHierNotify notify;
    notify.nCtrlID = CRKThesHierWnd::kIDFirstPanel;
    notify.strElemID = c.element;
    notify.nIndex = HierEntry(picker, 0, c.element);
    notify.pSender = c.sender;
    picker.SendMessage(message, CRKThesHierWnd::eNotifySelChange, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(HierEntries(picker, 1), c.next);
  }
  EXPECT_EQ(picker.SendMessage(WM_GETDLGCODE, 0, 0),
            static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS));
}

// The filter bar's icon is the first picture of bitmap 10 without a filter
// and the second once a typed filter has settled, the first again once it
// is cleared; the empty edit shows its cue text while it lacks the focus.
TEST(ThesaurusPicker, TheFilterBarsIconShowsAFilterAndTheEmptyEditItsCue) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig([](testsupport::ResourceFile& file) {
    file.Set("id_map", file.Section("id_map") + testsupport::ResourceIDSection("", {{"IDB_FILTERPANEL_BUTTONS", 10}}));
    file.Set("bitmap_table", file.Section("bitmap_table") +
                                 "<bitmap resid=\"IDB_FILTERPANEL_BUTTONS\" itemwidth=\"16\">"
                                 "<bm xml:lang=\"x-default\">filter.png</bm></bitmap>");
    file.pictures.emplace_back("filter.png", testsupport::ResourceStripPng(2, 16));
  });
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  picker.BuildPanels();
  CRKThesHierWndFilterBar& bar = picker.GetFilterBar();
  const auto colour = [](int picture) {
    const uint32_t argb = testsupport::ResourcePictureColour(picture);
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  };
  const auto icon = [&](const char* png) {
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    CRect client;
    bar.GetClientRect(&client);
    const mdpaneltest::Grab grab(bar.GetSafeHwnd(), png);
    return grab.At(CRKThesHierWndFilterBar::kIconLeft + 8, client.Height() / 2);
  };
  EXPECT_TRUE(mdpaneltest::Near(icon("bar-empty.png"), colour(0)));
  bar.GetEdit().SetWindowText(u"rom");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return bar.HasText(); }));
  EXPECT_TRUE(mdpaneltest::Near(icon("bar-filtered.png"), colour(1)));
  bar.ClearFilter();
  EXPECT_TRUE(mdpaneltest::Near(icon("bar-cleared.png"), colour(0)));

  // The ink of the edit's left half: the cue's letters.
  CRKThesHierWndFilterBar::CInnerEdit& edit = bar.GetEdit();
  const auto ink = [&](const char* png) {
    edit.Invalidate(FALSE);
    edit.UpdateWindow();
    const mdpaneltest::Grab grab(edit.GetSafeHwnd(), png);
    const COLORREF back = grab.At(grab.Width() - 4, grab.Height() / 2);
    int count = 0;
    for (int y = 3; y < grab.Height() - 3; ++y)
      for (int x = 3; x < grab.Width() / 2; ++x)
        if (!mdpaneltest::Near(grab.At(x, y), back, 40)) ++count;
    return count;
  };
  picker.GetPanel(0)->SetFocus();
  edit.SetCueText(u"");
  EXPECT_EQ(ink("edit-nocue.png"), 0);
  edit.SetCueText(u"Find keywords");
  EXPECT_GT(ink("edit-cue.png"), 0) << "the cue shows in the empty edit";
  edit.SetFocus();
  ASSERT_EQ(::GetFocus(), edit.GetSafeHwnd());
  EXPECT_EQ(ink("edit-focused.png"), 0) << "not while the edit has the focus";
  picker.GetPanel(0)->SetFocus();
  EXPECT_GT(ink("edit-left.png"), 0) << "back once the focus left";
}

// A right click on an element list selects the entry under it and opens
// the panel's menu, whose commands act on that entry (adding a favourite);
// in an empty panel only adding a keyword is offered. A command sent to the
// keywords window reaches the panel holding the focus.
TEST(ThesaurusPicker, TheElementListsMenuActsOnTheEntryUnderTheClick) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig(HierMenuResources);
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  picker.BuildPanels();
  ASSERT_EQ(picker.GetPanelCount(), 2);
  using Texts = std::vector<std::string>;
  CRKControlCheckListBox& first = picker.GetPanel(0)->GetList();
  picker.Invalidate(FALSE);
  picker.UpdateWindow();
  EXPECT_EQ(HierMenu(first, HierEntry(picker, 0, u"ANIMALS"), CRKThesHierWndPanel::kCmdFavAdd),
            (Texts{"FAVADD", "-", "ADDSIBLING", "ADDCHILD", "REMOVE", "QUERY"}));
  EXPECT_EQ(HierSelected(picker), "ANIMALS");
  EXPECT_TRUE(testsupport::PumpUntil([&] { return HierFavourites(rig.thesaurus) == Texts{"Animals"}; }));

  // Animals has no children: the second panel is empty.
  CRKControlCheckListBox& second = picker.GetPanel(1)->GetList();
  ASSERT_EQ(second.GetCount(), 0);
  EXPECT_EQ(HierMenu(second, -1, 0),
            (Texts{"FAVADD (off)", "-", "ADDSIBLING", "ADDCHILD (off)", "REMOVE (off)", "QUERY (off)"}));

  HierClick(picker, 0, u"PLACES", false);
  first.SetFocus();
  wnd->SendMessage(WM_COMMAND, CRKThesHierWndPanel::kCmdFavAdd, 0);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return HierFavourites(rig.thesaurus) == Texts{"Animals", "Places"}; }))
      << "through the keywords window to the panel with the focus";
}

// The result list's menu goes to the entry under the click or closes the
// list.
TEST(ThesaurusPicker, TheResultListsMenuGoesToTheEntryOrCloses) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig(HierMenuResources);
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  ASSERT_TRUE(HierTwinThesaurus(rig.thesaurus, rig.container->GetDisplayLanguage()));
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  picker.BuildPanels();
  using Texts = std::vector<std::string>;
  for (const UINT command : {CRKThesHierWndFilterResultWnd::kCmdGoto, CRKThesHierWndFilterResultWnd::kCmdClose}) {
    SCOPED_TRACE(command);
    picker.GetFilterEdit().SetWindowText(u"");
    picker.GetFilterEdit().SetWindowText(u"paris");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return HierShown(picker.GetResultWnd()); }));
    CRKThesHierWndFilterResultWnd& result = *picker.GetResultWnd();
    result.UpdateWindow();
    EXPECT_EQ(HierMenu(result.GetList(), 1, command), (Texts{"GOTO", "-", "CLOSE"}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return picker.GetResultWnd() == nullptr; }));
    EXPECT_TRUE(HierShown(picker.GetPanel(0)));
    if (command == CRKThesHierWndFilterResultWnd::kCmdGoto) EXPECT_EQ(HierSelected(picker), "ROMEPARIS");
  }
}

// With the keywords panel's synonym flag a panel's lower third lists the
// synonyms of its selected element in the container's language only; the
// synonym list's menu deletes the synonym under the click, and without one
// selected only adding is offered. Without the flag the element list fills
// the panel.
TEST(ThesaurusPicker, TheSynonymListShowsTheSelectedElementsSynonymsAndItsMenuDeletesOne) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig(HierMenuResources);
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  const CString language = rig.container->GetDisplayLanguage();
  const CString other = language == u"de" ? u"fr" : u"de";
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, language));
  ASSERT_EQ(rig.thesaurus.AddSynonym(u"PLACES", VXLangString(language, u"Locations"), 0), VXThesaurus::Ok);
  ASSERT_EQ(rig.thesaurus.AddSynonym(u"PLACES", VXLangString(language, u"Sites"), 0), VXThesaurus::Ok);
  ASSERT_EQ(rig.thesaurus.AddSynonym(u"PLACES", VXLangString(other, u"Orte"), 0), VXThesaurus::Ok);
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  SPanelRecord* record = nullptr;
  auto* section = dynamic_cast<CRKControlPanelKW*>(rig.container->GetPanel(0));
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(rig.container->GetWorkingLayout()->FindPanel(section->GetName(), record));
  using Texts = std::vector<std::string>;
  const auto synonyms = [&](int level) {
    Texts out;
    CListBox& list = picker.GetPanel(level)->GetSynonymList();
    for (int k = 0; k < list.GetCount(); ++k) {
      CString text;
      list.GetText(k, text);
      out.push_back(plat::ToUtf8(text.GetString()));
    }
    return out;
  };
  const auto thesaurusSynonyms = [&] {
    Texts out;
    VXThesaurus::SElement* places = nullptr;
    if (rig.thesaurus.GetElem(u"PLACES", places) && places)
      for (const VXLangString& synonym : places->Synonyms)
        out.push_back(plat::ToUtf8((synonym.LangID() + u":" + synonym.Value()).GetString()));
    return out;
  };

  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "synonyms shown" : "no synonyms");
    record->nFlags = shown ? (record->nFlags | CRKThesHierWndPanel::kPanelShowSynonyms)
                           : (record->nFlags & ~CRKThesHierWndPanel::kPanelShowSynonyms);
    picker.BuildPanels();
    ASSERT_EQ(picker.GetPanelCount(), 2);
    CRKThesHierWndPanel& panel = *picker.GetPanel(0);
    EXPECT_EQ(panel.ShowsSynonyms(), shown);
    EXPECT_EQ(HierShown(&panel.GetSynonymList()), shown);
    CRect area, list;
    panel.GetClientRect(&area);
    panel.GetList().GetWindowRect(&list);
    panel.ScreenToClient(&list);
    EXPECT_EQ(list.Height(), shown ? area.Height() / 3 * 2 : area.Height());
    HierClick(picker, 0, u"PLACES", false);
    EXPECT_EQ(synonyms(0), (Texts{"Locations", "Sites"})) << "the language's own only";
    HierClick(picker, 0, u"ANIMALS", false);
    EXPECT_TRUE(synonyms(0).empty());
  }

  // Showing an element fills its panel's synonyms too.
  ASSERT_TRUE(picker.SelectElem(u"PLACES", 0));
  EXPECT_EQ(synonyms(0), (Texts{"Locations", "Sites"}));
  CRKThesHierWndPanelSynLB& list = picker.GetPanel(0)->GetSynonymList();
  list.SetCurSel(-1);
  EXPECT_EQ(HierMenu(list, -1, 0), (Texts{"ADDSYNONYM", "REMOVESYNONYM (off)"}));
  EXPECT_EQ(HierMenu(list, 1, CRKThesHierWndPanel::kCmdRemoveSynonym), (Texts{"ADDSYNONYM", "REMOVESYNONYM"}));
  Texts kept{plat::ToUtf8((language + u":Locations").GetString()), plat::ToUtf8((other + u":Orte").GetString())};
  std::sort(kept.begin(), kept.end());
  const auto sortedSynonyms = [&] {
    Texts now = thesaurusSynonyms();
    std::sort(now.begin(), now.end());
    return now;
  };
  EXPECT_TRUE(testsupport::PumpUntil([&] { return sortedSynonyms() == kept; }))
      << "Sites deleted in the container's language, the rest kept: " << testing::PrintToString(sortedSynonyms());
}

// The element list's thesaurus commands run the keywords window's dialogs
// and change the thesaurus: each case selects its element, answers the
// dialog as a user types (none for deleting) and finds the thesaurus
// changed; Cancel changes nothing.
TEST(ThesaurusPicker, TheElementListsThesaurusCommandsRunTheirDialogsAndChangeTheThesaurus) {
  if (!testsupport::InFreshProcess()) return;
  HierRig rig(HierMenuResources);
  ASSERT_TRUE(rig.program.ready);
  ASSERT_NE(rig.container, nullptr);
  const CString language = rig.container->GetDisplayLanguage();
  ASSERT_TRUE(HierThesaurus(rig.thesaurus, language));
  CRKControlKeywordsWnd* wnd = rig.Choose();
  ASSERT_NE(wnd, nullptr);
  CRKThesHierWnd& picker = *wnd->GetPicker();
  // The names under the element (the top level for an empty id), sorted.
  const auto names = [&](const CString& parent) {
    std::vector<std::string> out;
    VXThesaurus::STEntry* entry = nullptr;
    VXThesaurus::SElement* element = nullptr;
    const std::vector<VXThesaurus::SElement>* list = nullptr;
    if (parent.IsEmpty() && rig.thesaurus.GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry) && entry)
      list = &entry->Elements;
    else if (!parent.IsEmpty() && rig.thesaurus.GetElem(parent, element) && element)
      list = &element->Elements;
    if (list)
      for (const VXThesaurus::SElement& child : *list)
        for (const VXThesaurus::SValue& name : child.Names) out.push_back(plat::ToUtf8(name.Value().GetString()));
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto synonyms = [&](const CString& id) {
    std::vector<std::string> out;
    VXThesaurus::SElement* element = nullptr;
    if (rig.thesaurus.GetElem(id, element) && element)
      for (const VXLangString& synonym : element->Synonyms) out.push_back(plat::ToUtf8(synonym.Value().GetString()));
    return out;
  };
  using Texts = std::vector<std::string>;
  const struct {
    const char* what;
    int level;
    const char16_t* element;
    UINT command;
    std::u16string typed;  // empty: no dialog
    bool ok;
    std::function<bool()> done;
  } cases[] = {
      {"children, an empty part passed over", 0, u"PLACES", CRKThesHierWndPanel::kCmdAddChild, u"Lyon;;Nice", true,
       [&] { return names(u"PLACES") == Texts{"Lyon", "Nice", "Paris", "Rome"}; }},
      {"a sibling", 0, u"ANIMALS", CRKThesHierWndPanel::kCmdAddSibling, u"Plants", true,
       [&] { return names(CString()) == Texts{"Animals", "Places", "Plants"}; }},
      {"cancelled", 0, u"ANIMALS", CRKThesHierWndPanel::kCmdAddSibling, u"Stones", false,
       [&] { return names(CString()) == Texts{"Animals", "Places", "Plants"}; }},
      {"renamed", 1, u"ROME", CRKThesHierWndPanel::kCmdRename, u"Roma", true,
       [&] { return names(u"PLACES") == Texts{"Lyon", "Nice", "Paris", "Roma"}; }},
      {"synonyms", 1, u"PARIS", CRKThesHierWndPanel::kCmdAddSynonym, u"Lutetia;Paname", true,
       [&] { return synonyms(u"PARIS") == Texts{"Lutetia", "Paname"}; }},
      {"deleted without a question", 0, u"ANIMALS", CRKThesHierWndPanel::kCmdRemove, u"", true,
       [&] { return names(CString()) == Texts{"Places", "Plants"}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    picker.BuildPanels();
    if (c.level > 0) HierClick(picker, 0, u"PLACES", false);
    HierClick(picker, c.level, c.element, false);
    CRKThesHierWndPanel& panel = *picker.GetPanel(c.level);
    testsupport::ModalScript script;
    bool answered = false, okEnabled = false;
    if (!c.typed.empty()) {
      script.step = [&] {
        const HWND active = ::GetActiveWindow();
        if (!active || !::GetDlgItem(active, CDlgRKTextinput::kIDEdit)) return false;
        CWnd* dialog = CWnd::FromHandle(active);
        textinputtest::Type(*dialog, c.typed);
        okEnabled = textinputtest::OKEnabled(*dialog);
        textinputtest::Press(*dialog, c.ok ? IDOK : IDCANCEL);
        answered = true;
        return true;
      };
      script.Start();
    }
    panel.SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(answered, !c.typed.empty());
    EXPECT_EQ(okEnabled, !c.typed.empty()) << "the typed text may be taken";
    EXPECT_TRUE(testsupport::PumpUntil(c.done)) << testing::PrintToString(names(CString())) << " "
                                                << testing::PrintToString(names(u"PLACES")) << " "
                                                << testing::PrintToString(synonyms(u"PARIS"));
  }
}
