// The custom panel page inside the layout editor, on the offscreen platform
// over a real database, the sheet run modally with its steps played inside
// its loop and the tag selector's inside the selector's. The table of edge
// cases: a tag added again moves to the end with the default options;
// removing the last of three selects the new last, removing the only one
// leaves no selection and stores nothing of the details shown; moving past
// the ends does nothing; Ctrl+Down on the second of three moves it to the
// end and the stored order follows; bounds 10 and 5 are stored as 10 and 10,
// a bound that is no number is not set; an empty caption keeps the panel's;
// a condition whose operator entry has item data 0 is stored without its
// tag. Then, after OK, the metadata panel shows the panel's tags, a value
// that matches the text rule drawn in the highlight colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/mdpanel/PPMDPanelCustom.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "src/app/tests/mdpanel/TagSelectorTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxPropSheet.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"

namespace {

using Page = CPPMDPanelCustom;
using CustomIds = std::vector<UINT>;
using containertest::kHeadline;
using containertest::kSubject;
using containertest::kTitle;

std::string CustomUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The page's texts and its list of operators, as the program's file has them.
void CustomShape(testsupport::ResourceFile& file) {
  using appevents::String;
  // The section the file already has is kept and a second string group is added behind it. Setting
  // the new group alone would drop the strings the rest of the program's resources bring.
  file.Set("string_table", file.Section("string_table") + "<string_group>" +
                               String("VXR_MDCONTAINER_PANEL_CAPTION_DEFAULT", "New panel") +
                               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_ALWAYS", "Always") +
                               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_HIDE", "Hidden") +
                               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_FILEMASK", "Extensions") +
                               String("VXR_MDCONTAINER_LAYOUT_SHOWTYPE_CLASS", "Kind {0}") + "</string_group>");
  // The listid numbers are what the tests later choose operators by: they become the item data of
  // the combo entries, and the chosen one is stored as the compare code. Choosing 20, "contains",
  // for a condition ends as nCompare 20. Changing a number here means changing it in
  // CustomChoose's callers and in the checks as well.
  file.Set("dialog_table",
           file.Section("dialog_table") +
               "<dialog resid=\"VXRMDLG_MDPANEL_CONFIG_CUSTOM\"><ctrl text=\"#l_tag_height\"><c xml:lang=\"x-default\">"
               "Lines:</c></ctrl><ctrl text=\"#l_tag_height_fittocontent\"><c xml:lang=\"x-default\">At most:</c>"
               "</ctrl><listdata text=\"IDC_COMBO_TAG_TEXTCOMPTYPE\">"
               "<ld listid=\"0\"><l xml:lang=\"x-default\">(none)</l></ld>"
               "<ld listid=\"10\"><l xml:lang=\"x-default\">is</l></ld>"
               "<ld listid=\"20\"><l xml:lang=\"x-default\">contains</l></ld></listdata></dialog>");
}

// One layout "Alpha" with the standard panels and the custom panel "Tags" of
// the given tags; the first tag's control has options of its own.
CRKPanelLayoutList CustomLayouts(VXMetabase* store, const CustomIds& tags) {
  // Each call builds a new list that owns its layout and panels, so one case's edits cannot reach
  // the next. An empty tag list gives a custom panel without controls, since tags.front() is read
  // only inside the loop.
  CRKPanelLayoutList list;
  std::unique_ptr<CRKPanelLayout> alpha = RKCreatePanelLayout(store, true, false);
  alpha->m_strName = u"Alpha";
  alpha->m_nFlags = CRKPanelLayout::eFlagDefault;
  std::unique_ptr<SPanelRecord> custom = SPanelRecord::CreateNew();
  custom->strCaption = u"Tags";
  for (UINT tag : tags) {
    SControlDef def;
    def.nTagID = tag;
    def.strTagKey = store->GetTagKey(tag);
    // A caption that is not the tag's own name, so a control made anew by the page, which takes
    // the name, can be told from one that was merely moved.
    def.strCaption = u"Mine";
    if (tag == tags.front()) {
      // These values differ from a new SControlDef's on purpose of the checks: after a move the
      // first control must still have 7 lines and both flags, after being added again it must be
      // back at 1 line and the default flags.
      def.nFlags = SControlDef::eFlagHideEmpty | SControlDef::eFlagVScroll;
      def.nLines = 7;
    }
    custom->controls.push_back(def);
  }
  alpha->m_panels.push_back(std::move(custom));
  PanelLayoutSortAndNumber(*alpha);
  list.push_back(std::move(alpha));
  return list;
}

// Gives the first panel of the tag kind that has a caption, in layout order, or null when there is
// none. The pointer goes into the list passed in, so it must not be used after that list or its
// panel is gone. The caption's wording is not compared, so a second captioned tag panel placed
// earlier would be picked instead.
SPanelDef* CustomPanel(CRKPanelLayoutList& layouts) {
  for (auto& layout : layouts)
    for (auto& panel : layout->m_panels)
      if (panel->nKind == SPanelRecord::eKindTags && panel->strCaption != u"") return panel.get();
  return nullptr;
}

// The order of the controls is kept, because several cases check the order alone.
CustomIds CustomTags(const SPanelDef& panel) {
  CustomIds tags;
  for (const SControlDef& control : panel.controls) tags.push_back(control.nTagID);
  return tags;
}

// Null while the sheet has no active page or shows a page of another type; callers test for it
// before they use the page.
Page* CustomPage(CPSMDPanelLayout& sheet) { return dynamic_cast<Page*>(sheet.GetActivePage()); }

// The custom panel's node selected, its page up.
bool CustomShown(CPSMDPanelLayout& sheet) {
  // The script asks this from its timer, perhaps before the sheet's window and tree exist. False
  // therefore means "not yet", and the script tries again at its next tick.
  if (!sheet.m_hWnd || !sheet.GetTree() || !sheet.GetTree()->m_hWnd) return false;
  SPanelDef* panel = CustomPanel(sheet.GetLayouts());
  if (!panel) return false;
  const HTREEITEM node =
      sheet.GetTree()->FindNode(eLayoutNodeCustom, sheet.GetLayouts().front().get(), panel->strID);
  if (!node) return false;
  // Selected only when it is not selected already, so a repeated call does not set off another
  // page change.
  if (sheet.GetTree()->GetSelectedItem() != node) sheet.GetTree()->SelectItem(node);
  return CustomPage(sheet) != nullptr;
}

void CustomSelect(Page& page, int index) {
  // Setting the selection from code sends the parent no change notice, so the page's handler is
  // called by hand. That handler also carries the details over: what was typed goes to the control
  // left, and the newly selected control's details are loaded. The numeric highlight case depends
  // on it.
  page.GetTagList().SetCurSel(index);
  page.OnTagSelChange();
}

CString CustomText(Page& page, int id) {
  CString text;
  page.GetDlgItemTextW(id, text);
  return text;
}

// The combo's entry of the item data selected.
void CustomChoose(Page& page, int id, int data) {
  // The entry is found by its item data, not by its position or text. When no entry has that data
  // the combo is left as it was and nothing reports it, so a wrong number shows up only in the
  // checks on the stored panel. CB_SETCURSEL sends no CBN_SELCHANGE either.
  const HWND combo = ::GetDlgItem(page.m_hWnd, id);
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)) == data)
      ::SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
}

using Stage = std::function<bool(Page&)>;

// The page's call from a timer step of its own, so that the selector it
// opens has its loop; the selector then takes the tags and says OK. The
// stage is done once the call has come back.
Stage CustomThrough(std::function<void(Page&)> open, CustomIds tags) {
  // Two timers and two flags that must outlive the call that starts them. They sit behind a shared
  // pointer because the stage is copied into std::function and into the vector of stages, and the
  // copies have to see the same flags.
  struct State {
    tagseltest::TimerSteps call, chooser;
    bool opened = false, finished = false;
  };
  auto state = std::make_shared<State>();
  return [state, open, tags](Page& page) {
    // The script calls an unfinished stage again at each tick, also while the selector's own loop
    // is running. Only the first call opens the selector; later ones just report whether it has
    // come back.
    if (state->opened) return state->finished;
    state->opened = true;
    // Polls until a selector is running, since the first ticks can come before it is up. It then
    // adds the tags in the order given and closes the selector, which lets the blocked call below
    // return.
    state->chooser.step = [tags] {
      CDlgMetabaseTagSelector* selector = CDlgMetabaseTagSelector::RunningForTesting();
      if (!selector) return false;
      for (UINT tag : tags) selector->AddToSelection(tag);
      selector->OnOK();
      return true;
    };
    // Started before the call that opens the selector. That call does not return until the
    // selector closes, so nothing after it could start the timer that closes it.
    state->chooser.Start();
    Page* target = &page;
    // A plain pointer, because a shared one held by the state's own timer step would make the
    // state own itself and never be freed. It stays valid as long as a copy of the stage exists;
    // the tests keep their stages in a vector that outlives DoModal.
    State* raw = state.get();
    state->call.step = [raw, target, open] {
      open(*target);
      raw->finished = true;
      return true;
    };
    state->call.Start();
    // False at the first call, even though everything is set going: the script's tick has to end
    // so that the loop can run the timer that opens the selector.
    return false;
  };
}

}  // namespace

TEST(CustomPanelPage, TheEdgeCasesOfTheTagListTheDetailsAndTheConditions) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, CustomShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();
  CString titleName;
  ASSERT_TRUE(store->GetFormattedTagName(kTitle, 1, titleName));
  // The caption expected for a new control is the part after the last backslash, so "A\B" gives
  // "B". A name without a backslash (-1), or with its only one at position 0, is taken whole.
  const int slash = titleName.ReverseFind(u'\\');
  const CString titleCaption = slash > 0 ? titleName.Mid(slash + 1) : titleName;

  // The stages come from a function and not as a ready vector because a CustomThrough stage can be
  // played only once: its flags stay set afterwards. The check gets the panel as stored, after the
  // sheet has closed with OK.
  struct Case {
    const char* name;
    CustomIds tags;
    std::function<std::vector<Stage>()> stages;
    std::function<void(const SPanelDef&)> check;
  };
  const auto select = [](int index) {
    return [index](Page& page) {
      CustomSelect(page, index);
      return true;
    };
  };
  const std::vector<Case> cases = {
      {"a tag added again moves to the end with the default options",
       {kTitle, kHeadline},
       []() {
         // Title is already at position 0 and the selector hands it over again. The list must not
         // show it twice: it leaves its place and ends at index 1, selected.
         return std::vector<Stage>{CustomThrough([](Page& page) { page.OnAddTags(); }, {kTitle}), [](Page& page) {
                                     EXPECT_EQ(page.ListedTags(), (CustomIds{kHeadline, kTitle}));
                                     EXPECT_EQ(page.GetCurrentTag(), kTitle);
                                     EXPECT_EQ(page.GetTagList().GetCurSel(), 1);
                                     return true;
                                   }};
       },
       [&](const SPanelDef& panel) {
         // Asserted, not expected, because the next line indexes the second control.
         ASSERT_EQ(CustomTags(panel), (CustomIds{kHeadline, kTitle}));
         const SControlDef& title = panel.controls[1];
         // The control had the caption "Mine", 7 lines and two flags before. Finding the tag's own
         // name, the default flags and 1 line shows that it was made anew and not moved.
         EXPECT_EQ(CustomUtf8(title.strCaption), CustomUtf8(titleCaption));
         EXPECT_EQ(title.nFlags, SControlDef().nFlags);
         EXPECT_EQ(title.nLines, 1);
         EXPECT_EQ(CustomUtf8(title.strTagKey), CustomUtf8(store->GetTagKey(kTitle)));
       }},
      {"removing the last of three selects the new last",
       {kTitle, kHeadline, kSubject},
       [&]() {
         return std::vector<Stage>{select(2), [](Page& page) {
                                     page.OnRemoveTag();
                                     EXPECT_EQ(page.GetTagList().GetCurSel(), 1);
                                     EXPECT_EQ(page.GetCurrentTag(), kHeadline);
                                     return true;
                                   }};
       },
       [](const SPanelDef& panel) { EXPECT_EQ(CustomTags(panel), (CustomIds{kTitle, kHeadline})); }},
      {"removing the only one leaves no selection and stores nothing of its details",
       {kTitle},
       [&]() {
         return std::vector<Stage>{select(0), [](Page& page) {
                                     // Typed before the removal, so the page holds an unsaved
                                     // detail of a control that is about to go. The text stays in
                                     // the box, yet with no current tag (0) there is no control to
                                     // store it in.
                                     page.SetDlgItemTextW(Page::kIDTagCaption, u"Gone");
                                     page.OnRemoveTag();
                                     EXPECT_EQ(page.GetTagList().GetCurSel(), -1);
                                     EXPECT_EQ(page.GetCurrentTag(), 0u);
                                     EXPECT_EQ(CustomUtf8(CustomText(page, Page::kIDTagCaption)), "Gone");
                                     return true;
                                   }};
       },
       [](const SPanelDef& panel) { EXPECT_TRUE(panel.controls.empty()); }},
      {"moving past the ends does nothing",
       {kTitle, kHeadline, kSubject},
       [&]() {
         // Up is tried at index 0 and Down at index 2 of three, the two places where there is no
         // neighbour to change with.
         return std::vector<Stage>{select(0), [](Page& page) {
                                     page.OnMoveTagUp();
                                     CustomSelect(page, 2);
                                     page.OnMoveTagDown();
                                     EXPECT_EQ(page.ListedTags(), (CustomIds{kTitle, kHeadline, kSubject}));
                                     EXPECT_EQ(page.GetTagList().GetCurSel(), 2);
                                     return true;
                                   }};
       },
       [](const SPanelDef& panel) { EXPECT_EQ(CustomTags(panel), (CustomIds{kTitle, kHeadline, kSubject})); }},
      {"Ctrl+Down on the second of three moves it to the end and the stored order follows",
       {kTitle, kHeadline, kSubject},
       [&]() {
         return std::vector<Stage>{select(1), [](Page& page) {
                                     BYTE keys[256] = {};
                                     // The message carries no modifier, so the Control key has to
                                     // be down in the keyboard state; 0x80 is the bit for a
                                     // pressed key. SendMessage returns after the key is handled,
                                     // so the state can be cleared right behind it. Left set, it
                                     // would make later keys look like Ctrl combinations.
                                     keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
                                     ::SetKeyboardState(keys);
                                     page.GetTagList().SendMessage(WM_KEYDOWN, VK_DOWN, 0);
                                     BYTE none[256] = {};
                                     ::SetKeyboardState(none);
                                     EXPECT_EQ(page.ListedTags(), (CustomIds{kTitle, kSubject, kHeadline}));
                                     // The details shown stay with their control.
                                     EXPECT_EQ(page.GetCurrentTag(), kHeadline);
                                     return true;
                                   }};
       },
       [](const SPanelDef& panel) {
         ASSERT_EQ(CustomTags(panel), (CustomIds{kTitle, kSubject, kHeadline}));
         // The first control's own options went with it.
         EXPECT_EQ(panel.controls[0].nLines, 7);
         EXPECT_EQ(panel.controls[0].nFlags, DWORD(SControlDef::eFlagHideEmpty | SControlDef::eFlagVScroll));
       }},
      {"a numeric highlight from 10 to 5 is stored from 10 to 10, a bound that is no number not at all",
       {kTitle, kHeadline},
       [&]() {
         const auto bounds = [](const char16_t* low, const char16_t* high) {
           return [=](Page& page) {
             // CheckDlgButton changes just the one button it names and does not clear the others
             // of its group, so the old choice is taken off by hand. Without this two highlight
             // kinds would be checked at once.
             page.CheckDlgButton(Page::kIDHighlightNone, BST_UNCHECKED);
             page.CheckDlgButton(Page::kIDHighlightNumber, BST_CHECKED);
             page.SetDlgItemTextW(Page::kIDLowBound, low);
             page.SetDlgItemTextW(Page::kIDHighBound, high);
             return true;
           };
         };
         // The selection changes do the storing. Leaving the first tag stores 10 and 5, where the
         // high bound below the low one is raised to 10; leaving the second stores "ten" and 5,
         // where only the 5 is a number. Coming back to the first loads what was stored, which the
         // last stage reads.
         return std::vector<Stage>{select(0), bounds(u"10", u"5"), select(1), bounds(u"ten", u"5"), select(0),
                                   [](Page& page) {
                                     // Loaded back as stored.
                                     EXPECT_EQ(CustomUtf8(CustomText(page, Page::kIDLowBound)), "10");
                                     EXPECT_EQ(CustomUtf8(CustomText(page, Page::kIDHighBound)), "10");
                                     EXPECT_EQ(page.IsDlgButtonChecked(Page::kIDHighlightNumber), UINT(BST_CHECKED));
                                     return true;
                                   }};
       },
       [](const SPanelDef& panel) {
         ASSERT_EQ(panel.controls.size(), 2u);
         const SControlDef& first = panel.controls[0];
         // Masked to the two bound flags, because this control also has the hide-empty and scroll
         // flags from CustomLayouts.
         EXPECT_EQ(first.nFlags & (SControlDef::eFlagLowBound | SControlDef::eFlagHighBound),
                   DWORD(SControlDef::eFlagLowBound | SControlDef::eFlagHighBound));
         EXPECT_EQ(first.nLowBound, 10);
         EXPECT_EQ(first.nHighBound, 10);
         const SControlDef& second = panel.controls[1];
         // A bound that was not set is known by its missing flag, not by its value, so nLowBound
         // is not looked at here.
         EXPECT_EQ(second.nFlags & (SControlDef::eFlagLowBound | SControlDef::eFlagHighBound),
                   DWORD(SControlDef::eFlagHighBound));
         EXPECT_EQ(second.nHighBound, 5);
       }},
      {"an empty caption keeps the one the panel had",
       {kTitle},
       [&]() {
         return std::vector<Stage>{[](Page& page) {
           // Two blanks rather than no text at all: a caption of blanks alone counts as empty too.
           page.SetDlgItemTextW(Page::kIDCaption, u"  ");
           return true;
         }};
       },
       [](const SPanelDef& panel) { EXPECT_EQ(CustomUtf8(panel.strCaption), "Tags"); }},
      {"a condition whose operator has item data 0 is stored without its tag",
       {kTitle, kHeadline},
       [&]() {
         return std::vector<Stage>{
             select(0), CustomThrough([](Page& page) { page.BrowseConditionTag(0); }, {kHeadline}),
             [](Page& page) {
               // Makes sure the selector did put a tag into the row. Otherwise the empty condition
               // checked at the end would prove nothing about the operator.
               EXPECT_FALSE(CustomText(page, Page::kConditionIDs[0].tag).IsEmpty());
               CustomChoose(page, Page::kConditionIDs[0].op, 0);
               page.SetDlgItemTextW(Page::kConditionIDs[0].value, u"kept?");
               return true;
             },
             // The second row: a tag with a real operator, linked by "or".
             CustomThrough([](Page& page) { page.BrowseConditionTag(1); }, {kSubject}),
             [](Page& page) {
               CustomChoose(page, Page::kConditionIDs[1].op, 20);
               page.SetDlgItemTextW(Page::kConditionIDs[1].value, u"sea");
               page.CheckDlgButton(Page::kConditionIDs[1].andRadio, BST_UNCHECKED);
               page.CheckDlgButton(Page::kConditionIDs[1].orRadio, BST_CHECKED);
               return true;
             }};
       },
       [](const SPanelDef& panel) {
         ASSERT_EQ(panel.controls.size(), 2u);
         const SControlCondition* conditions = panel.controls[0].conditions;
         // The first condition is dropped whole, the typed "kept?" with it, but its place stays:
         // the second row is still stored at index 1 and does not move up.
         EXPECT_EQ(conditions[0].nTagID, 0u);
         EXPECT_EQ(conditions[0].nCompare, 0);
         EXPECT_TRUE(conditions[0].strCompare.IsEmpty());
         EXPECT_EQ(conditions[1].nTagID, UINT(kSubject));
         EXPECT_EQ(conditions[1].nCompare, 20);
         EXPECT_EQ(CustomUtf8(conditions[1].strCompare), "sea");
         EXPECT_EQ(conditions[1].nLink, int(SControlCondition::eLinkOr));
         EXPECT_EQ(conditions[2].nTagID, 0u);
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPanelLayoutList caller = CustomLayouts(store, c.tags);
    CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
    std::vector<Stage> stages = c.stages();
    tagseltest::TimerSteps script;
    size_t at = 0;
    bool up = false;
    script.step = [&] {
      // The page is brought up once. After that the script leaves the tree alone and only plays
      // stages.
      if (!up) {
        if (!CustomShown(sheet)) return false;
        up = true;
      }
      Page* page = CustomPage(sheet);
      // Stages that finish at once run one after another in the same tick. One that returns false
      // keeps its index and is called again at the next tick. The page is fetched anew per tick;
      // should it be missing, the loop is skipped and OK is pressed, and the count of stages
      // played, compared after DoModal, shows what was left out.
      while (page && at < stages.size()) {
        if (!stages[at](*page)) return false;
        ++at;
      }
      sheet.PressButton(PSBTN_OK);
      return true;
    };
    // Must come before DoModal, which returns only when the script has pressed OK.
    script.Start();
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(at, stages.size());
    SPanelDef* stored = CustomPanel(sheet.GetLayouts());
    ASSERT_NE(stored, nullptr);
    c.check(*stored);
  }
}

TEST(CustomPanelPage, AfterOkTheMetadataPanelShowsTheTagsAndDrawsAMatchingValueInTheHighlightColours) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1, {}, CustomShape);
  ASSERT_TRUE(program.ready);
  VXMetabase* store = &program.Store();
  const COLORREF highlight = RGB(220, 20, 30);
  // The rule looks for "urg": "urgent news" contains it and "calm day" does not. Both tags get the
  // same rule, so the second row tests a value that fails it, not a tag without one.
  containertest::Put(*store, 1, kTitle, {u"urgent news"});
  containertest::Put(*store, 1, kHeadline, {u"calm day"});

  // A layout of the one custom panel, which starts without tags.
  CRKPanelLayoutList caller;
  caller.push_back(std::make_unique<CRKPanelLayout>(store));
  caller.front()->m_strName = u"Alpha";
  caller.front()->m_nFlags = CRKPanelLayout::eFlagDefault;
  std::unique_ptr<SPanelRecord> custom = SPanelRecord::CreateNew();
  custom->strCaption = u"Tags";
  caller.front()->m_panels.push_back(std::move(custom));
  PanelLayoutSortAndNumber(*caller.front());

  // Both tags get the rule "contains urg" with the highlight background.
  const auto rule = [highlight](Page& page) {
    page.CheckDlgButton(Page::kIDHighlightNone, BST_UNCHECKED);
    page.CheckDlgButton(Page::kIDHighlightText, BST_CHECKED);
    CustomChoose(page, Page::kIDRuleOperator, 20);
    page.SetDlgItemTextW(Page::kIDRuleText, u"urg");
    page.CheckDlgButton(Page::kIDHighlightBackColourOn, BST_CHECKED);
    // FromHandlePermanent gives only an object already tied to the handle and never makes a
    // temporary CWnd, so the cast finds the page's real picker or gives null.
    auto* picker = dynamic_cast<CXTPColorPicker*>(
        CWnd::FromHandlePermanent(::GetDlgItem(page.m_hWnd, Page::kIDHighlightBackColour)));
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded and
    // the pointer tested once more.
    EXPECT_NE(picker, nullptr);
    if (picker) picker->SetColor(highlight);
    return true;
  };
  std::vector<Stage> stages = {CustomThrough([](Page& page) { page.OnAddTags(); }, {kTitle, kHeadline}),
                               [](Page& page) {
                                 CustomSelect(page, 0);
                                 return true;
                               },
                               rule,
                               [](Page& page) {
                                 CustomSelect(page, 1);
                                 return true;
                               },
                               rule};
  CPSMDPanelLayout sheet(CRKResManager::Instance(), caller);
  tagseltest::TimerSteps script;
  size_t at = 0;
  bool up = false;
  script.step = [&] {
    if (!up) {
      if (!CustomShown(sheet)) return false;
      up = true;
    }
    Page* page = CustomPage(sheet);
    while (page && at < stages.size()) {
      if (!stages[at](*page)) return false;
      ++at;
    }
    sheet.PressButton(PSBTN_OK);
    return true;
  };
  script.Start();
  // Asserted, because everything below works on the layouts that the sheet leaves after OK.
  ASSERT_EQ(sheet.DoModal(), IDOK);
  ASSERT_EQ(at, stages.size());

  auto container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(container->SaveLayouts(sheet.GetLayouts()));
  ASSERT_TRUE(container->SelectLayout(u"Alpha"));
  container->SetFiles({1}, 1, true);
  container->InnerSetValues({1}, 1);
  ASSERT_EQ(container->GetPanelCount(), 1);
  CRKControlPanel* panel = container->GetPanel(0);
  CustomIds shown;
  for (int k = 0; k < panel->GetControlCount(); ++k) shown.push_back(panel->GetControl(k)->GetTagID());
  EXPECT_EQ(shown, (CustomIds{kTitle, kHeadline}));

  // Has pending painting done before the picture is taken.
  panel->UpdateWindow();
  testsupport::TestFolder grabs;
  const mdpaneltest::Grab grab(panel->GetSafeHwnd(), grabs.Posix("custom.png"));
  ASSERT_TRUE(grab.Valid());
  const struct {
    UINT tag;
    bool highlighted;
  } rows[] = {{kTitle, true}, {kHeadline, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tag);
    CRKControlEditor* editor = containertest::Row(*container, row.tag);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->IsHighlighted(), row.highlighted);
    // Right of the value's text the row shows its background.
    const CRect rect = editor->GetRect();
    // The point is 8 pixels in from the right edge at half the row's height, clear of these short
    // texts. Near allows each channel to be off by 3, so a red of 217 to 223 passes for 220. On
    // failure the colour is printed as a COLORREF with blue first: the highlight itself would read
    // 1e14dc.
    const COLORREF pixel = grab.At(rect.right - 8, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(mdpaneltest::Near(pixel, highlight), row.highlighted)
        << std::hex << static_cast<unsigned>(pixel);
  }
}
