// The rating and label filter through the filter panel of a real file window
// container, over the real catalogue of QueryStatesTestSupport.h (files of
// every rating, two labels, flags, red and green dots, red and blue pins,
// bookmarks) with a blue dot, a green pin and two label definitions added:
// - the marks, "All", "Any" and "Invert" clicked as the user clicks them,
//   as the files the file window keeps;
// - the layout read from the buttons' rectangles: the column steps, the
//   rows, and a full last label row that adds no empty row;
// - the label row without definitions, and rebuilt when they change;
// - a stored filter: what it checks (a rating 7 and a deleted label check
//   nothing, flags 0 load as "Any") and what the next apply writes back;
// - the reset button, the clicks that toggle (a release without a press on
//   the button does not) and the notices to the owner;
// - the buttons' looks (unchecked, checked, hot), pictures and rating
//   numbers, and new panel colours from the settings;
// - one filter after another in a folder, then in other folders and over
//   every file: the files kept and the caption's count of them each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "engine/query/RKQueryRLI.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FCPRLI.h"
#include "src/app/filterpanel/FilterRLIWnd.h"
#include "src/app/filewnd/VXFileWndCaption.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/filterpanel/FilterContainerTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"

namespace {

using RLIIds = std::vector<UINT>;
typedef CRKQueryRLI R;
typedef CFilterRLIWnd W;

constexpr COLORREF kRLIAlphaColor = RGB(220, 30, 30);

// The file window's group: every file on a known medium (55 is missing on disk).
RLIIds RLIGroup() {
  RLIIds ids = filtertest::Range(1, 54);
  for (UINT id : {56u, 57u, 58u}) ids.push_back(id);
  return ids;
}

RLIIds RLIWhere(const std::function<bool(UINT)>& take) {
  RLIIds kept;
  for (UINT id : RLIGroup())
    if (take(id)) kept.push_back(id);
  return kept;
}

bool RLIPinned(UINT id) { return id >= 2 && id <= 7; }

class FCPRLITest : public filtertest::FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    if (!testsupport::IsFreshProcess() || HasFatalFailure()) return;
    db_ = std::make_unique<querystatestest::StatesCatalogue>();
    CRKCollectionManager& m = db_->Engine().CollectionManager();
    ASSERT_TRUE(m.SetDot(querystatestest::Where([](UINT id) { return id % 5 == 3; }),
                         CRKCollectionManager::eTypeDotBlue, false));
    ASSERT_TRUE(m.SetPin({6, 7}, CRKCollectionManager::ePinsGreen, false, false));
    SetLabels({{u"Alpha", kRLIAlphaColor, 1}, {u"Beta", RGB(0, 0, 0), 0}});
    UseEngine(&db_->Engine());
  }
  void TearDown() override {
    own_.reset();
    owner_.reset();
    FilterTest::TearDown();
    db_.reset();
  }
  void SetLabels(const std::vector<CRKEngine5::SLabelDef>& labels) { db_->Engine().XMPSetLabelDefs(labels); }
  static CFCPRLI* Panel(filtertest::Rig& rig) {
    for (CFilterContainerPanel* panel : rig.Panel()->GetPanels())
      if (auto* rli = dynamic_cast<CFCPRLI*>(panel)) return rli;
    return nullptr;
  }
  static CRKQueryRLI* Filter(filtertest::Rig& rig) {
    return static_cast<CRKQueryRLI*>(rig.Panel()->GetActiveQuery()->GetQuery(CRKQueryBase::eQueryRLI));
  }
  // A press and a release in the button's middle, as the mouse gives them.
  static void Click(CFilterRLIWndCBtn& button) {
    CRect client;
    button.GetClientRect(&client);
    const LPARAM middle = MAKELPARAM(client.Width() / 2, client.Height() / 2);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
    button.SendMessage(WM_LBUTTONUP, 0, middle);
  }
  static CFilterRLIWndCBtn& Button(W& wnd, UINT kind, const CString* text = nullptr) {
    W::SRLIButton* record = wnd.FindButton(kind, text);
    EXPECT_NE(record, nullptr) << kind;
    return *record->Button;
  }
  // The rectangle of a button in its window's client coordinates.
  static CRect Place(CWnd& button) {
    CRect r;
    button.GetWindowRect(&r);
    button.GetParent()->ScreenToClient(&r);
    return r;
  }
  // Every button, state and label, unchecked.
  static bool NoneChecked(W& wnd) {
    for (std::vector<W::SRLIButton>* list : {&wnd.StateButtons(), &wnd.LabelButtons()})
      for (W::SRLIButton& record : *list)
        if (record.Button->IsChecked()) return false;
    return true;
  }
  // A window of its own under an owner that records its notices.
  void MakeOwnWindow(int width) {
    owner_ = std::make_unique<smallcontrolstest::Owner>();
    ASSERT_TRUE(owner_->CreateEx(0, nullptr, u"owner", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_, 77));
    own_ = std::make_unique<W>();
    own_->SetColors(RGB(60, 60, 60), RGB(230, 230, 230), RGB(240, 140, 40));
    ASSERT_TRUE(own_->Create(owner_.get(), 1000));
    own_->MoveWindow(0, 0, width, 300);
  }
  // The width that fits exactly n buttons.
  int WidthFitting(int n) const { return n * (W::kHSpace / 2 + own_->GetButtonWidth()) + 1; }

  std::unique_ptr<querystatestest::StatesCatalogue> db_;
  std::unique_ptr<smallcontrolstest::Owner> owner_;
  std::unique_ptr<W> own_;
};

}  // namespace

TEST_F(FCPRLITest, EachMarkWithAllAnyAndInvertKeepsItsFiles) {
  if (!testsupport::InFreshProcess()) return;
  const filtertest::ShortRests rests;
  const CString alpha(u"Alpha"), beta(u"Beta");
  enum EJoin { eAll, eAny };
  struct Case {
    const char* name;
    std::vector<UINT> kinds;  // state buttons by kind
    std::vector<const CString*> labels;  // label buttons; null: the no-label button
    EJoin join;
    bool invert;
    std::function<bool(UINT)> kept;
  } cases[] = {
      {"five stars", {4}, {}, eAll, false, [](UINT id) { return id % 7 == 5; }},
      {"four or five stars", {3, 4}, {}, eAll, false, [](UINT id) { return id % 7 == 4 || id % 7 == 5; }},
      {"no rating", {5}, {}, eAll, false, [](UINT id) { return id % 7 == 0; }},
      {"rejected", {6}, {}, eAll, false, [](UINT id) { return id % 7 == 6; }},
      {"five stars with the red label", {4}, {&alpha}, eAll, false,
       [](UINT id) { return id % 7 == 5 && id % 3 == 1; }},
      {"five stars or the red label", {4}, {&alpha}, eAny, false, [](UINT id) { return id % 7 == 5 || id % 3 == 1; }},
      {"not five stars with the red label", {4}, {&alpha}, eAll, true,
       [](UINT id) { return !(id % 7 == 5 && id % 3 == 1); }},
      {"the label without a colour", {}, {&beta}, eAll, false, [](UINT id) { return id % 3 == 2; }},
      {"no label", {}, {nullptr}, eAll, false, [](UINT id) { return id % 3 == 0; }},
      {"flag 1", {7}, {}, eAll, false, [](UINT id) { return id % 4 == 1; }},
      {"flag 2", {8}, {}, eAll, false, [](UINT id) { return id % 4 == 2; }},
      {"no flag", {9}, {}, eAll, false, [](UINT id) { return id % 4 == 0 || id % 4 == 3; }},
      {"dot 1", {10}, {}, eAll, false, [](UINT id) { return id % 5 == 0; }},
      {"dot 2", {11}, {}, eAll, false, [](UINT id) { return id % 5 == 1; }},
      {"dot 3", {12}, {}, eAll, false, [](UINT id) { return id % 5 == 3; }},
      {"no dot", {13}, {}, eAll, false, [](UINT id) { return id % 5 == 2 || id % 5 == 4; }},
      {"pin 1", {14}, {}, eAll, false, [](UINT id) { return id >= 2 && id <= 4; }},
      {"pin 2", {15}, {}, eAll, false, [](UINT id) { return id == 6 || id == 7; }},
      {"pin 3", {16}, {}, eAll, false, [](UINT id) { return id == 4 || id == 5; }},
      {"no pin", {17}, {}, eAll, false, [](UINT id) { return !RLIPinned(id); }},
      {"bookmarked", {18}, {}, eAll, false, [](UINT id) { return id % 6 == 0; }},
      {"not bookmarked", {19}, {}, eAll, false, [](UINT id) { return id % 6 != 0; }},
      {"not bookmarked, inverted", {19}, {}, eAny, true, [](UINT id) { return id % 6 == 0; }},
  };
  filtertest::Rig& rig = MakeRig();
  Load(rig, RLIGroup());
  ASSERT_EQ(rig.Shown(), RLIGroup());
  CFCPRLI* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  W& wnd = *panel->GetRLIWnd();
  ASSERT_EQ(wnd.StateButtons().size(), 21u);
  ASSERT_EQ(wnd.LabelButtons().size(), 3u);
  panel->SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RunSettles(rig));
    Click(Button(wnd, W::eKindReset));
    for (UINT kind : c.kinds) Click(Button(wnd, kind));
    for (const CString* label : c.labels) Click(label ? Button(wnd, W::eKindLabel, label) : Button(wnd, W::eKindNoLabel));
    (c.join == eAll ? wnd.AllButton() : wnd.AnyButton()).SendMessage(BM_CLICK);
    if ((wnd.InvertButton().GetCheck() == BST_CHECKED) != c.invert) wnd.InvertButton().SendMessage(BM_CLICK);
    rig.TakeCodes();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
    EXPECT_EQ(rig.Shown(), RLIWhere(c.kept));
    EXPECT_EQ(Filter(rig)->Params().Flags, DWORD(c.join == eAll ? 1 : 2) | (c.invert ? 4 : 0));
  }
}

TEST_F(FCPRLITest, TheLayoutStepsColumnsAndEndsBelowTheLastRow) {
  if (!testsupport::InFreshProcess()) return;
  MakeOwnWindow(400);
  const int bw = own_->GetButtonWidth(), bh = own_->GetButtonHeight();
  EXPECT_EQ(bw, 24);
  EXPECT_EQ(bh, 24);
  // The number of buttons that fit, the columns laid out; three label buttons.
  const struct {
    int fit, columns;
  } cases[] = {{4, 4}, {5, 5}, {6, 5}, {8, 7}, {11, 9}, {13, 12}, {15, 12}, {19, 16}, {20, 20}, {25, 25}, {3, 3}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fit);
    own_->MoveWindow(0, 0, WidthFitting(c.fit), 300);
    std::vector<CRect> states, labels;
    for (W::SRLIButton& record : own_->StateButtons()) states.push_back(Place(*record.Button));
    for (W::SRLIButton& record : own_->LabelButtons()) labels.push_back(Place(*record.Button));
    const int firstRow = static_cast<int>(
        std::count_if(states.begin(), states.end(), [&](const CRect& r) { return r.top == states[0].top; }));
    EXPECT_EQ(firstRow, std::min(c.columns, 21));
    EXPECT_EQ(states[1].left - states[0].left, W::kHSpace / 2 + bw);
    EXPECT_EQ(states[0].Width(), bw);
    // State rows are half a space apart, the label rows a space, and a space more between the lists.
    const int stateRows = (21 + c.columns - 1) / c.columns, labelRows = (3 + c.columns - 1) / c.columns;
    EXPECT_EQ(states.back().top, states[0].top + (stateRows - 1) * (W::kVSpace / 2 + bh));
    EXPECT_EQ(labels[0].top, states.back().top + W::kVSpace / 2 + bh + W::kVSpace);
    EXPECT_EQ(labels.back().top, labels[0].top + (labelRows - 1) * (W::kVSpace + bh));
    // A full last row (three columns) adds no row: the height ends below the last button.
    EXPECT_EQ(own_->GetNeededHeight(), labels.back().bottom + W::kVSpace);
  }
  // With the three label buttons in one full row, the needed height is one label row.
  own_->MoveWindow(0, 0, WidthFitting(3), 300);
  EXPECT_EQ(Place(*own_->LabelButtons().back().Button).top, Place(*own_->LabelButtons().front().Button).top);
  // Tooltips: the texts of the resources for the "no" buttons and the reset, the names for labels, none for ratings.
  EXPECT_EQ(Button(*own_, 5).GetToolTipText(), CString(u"No rating"));
  EXPECT_EQ(Button(*own_, W::eKindReset).GetToolTipText(), CString(u"Clear every mark"));
  EXPECT_EQ(Button(*own_, W::eKindNoLabel).GetToolTipText(), CString(u"No label"));
  EXPECT_EQ(own_->LabelButtons()[0].Button->GetToolTipText(), CString(u"Alpha"));
  EXPECT_TRUE(Button(*own_, 0).GetToolTipText().IsEmpty());
  CString caption;
  own_->AllButton().GetWindowText(caption);
  EXPECT_EQ(caption, CString(u"All"));
}

TEST_F(FCPRLITest, TheLabelRowFollowsTheDefinitions) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPRLI* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  W& wnd = *panel->GetRLIWnd();
  ASSERT_EQ(wnd.LabelButtons().size(), 3u);
  EXPECT_TRUE(wnd.LabelButtons()[0].HasColor);
  EXPECT_EQ(wnd.LabelButtons()[0].LabelColor, kRLIAlphaColor);
  EXPECT_FALSE(wnd.LabelButtons()[1].HasColor);
  // The strip: one cell per label and the no-label cell, each opaque only inside its inset.
  EXPECT_EQ(wnd.LabelStrip().Width(), 3 * wnd.GetButtonWidth());
  COLORREF colour{};
  ASSERT_TRUE(wnd.LabelStrip().GetPixelColor(CPoint(wnd.GetButtonWidth() / 2, wnd.GetButtonHeight() / 2), colour));
  EXPECT_EQ(colour, kRLIAlphaColor);
  // A stored Beta is checked; Beta's definition goes: the row is rebuilt and the filter drops it.
  auto* filter = Filter(rig);
  filter->SetParams({1, {{R::eItemLabel, 0, u"Beta"}, {R::eItemFlagOn, 0}}});
  rig.Panel()->LoadPanelsFromQuery();
  const CString beta(u"Beta");
  ASSERT_TRUE(Button(wnd, W::eKindLabel, &beta).IsChecked());
  SetLabels({{u"Alpha", kRLIAlphaColor, 1}});
  VXEvent event(SEventID{CRKEngine5::kEventGroup, CRKEngine5::kEventLabelDefs}, 0, 0, u"", u"", nullptr, 0, 0);
  SAppEvent appEvent(eAppEventEngine, 0, 0);
  appEvent.m_pEvent = &event;
  rig.pane->OnAppEvent(appEvent);
  ASSERT_EQ(wnd.LabelButtons().size(), 2u);
  EXPECT_TRUE(Button(wnd, 7).IsChecked());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return filter->Params().Items.size() == 1; }));
  EXPECT_EQ(filter->Params().Items[0], R::SItem(R::eItemFlagOn, 0));
  // New panel colours reach the window when the settings change.
  app_.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefPanelTextDark)->SetColor(RGB(10, 200, 10));
  SAppEvent settings(eAppEventSettingsChanged, 0, 0);
  rig.pane->OnAppEvent(settings);
  EXPECT_EQ(wnd.GetTextColor(), rig.Panel()->GetPalette().Text);
  EXPECT_EQ(wnd.GetTextColor(), CRKPaintManager::LightenColor(RGB(10, 200, 10), 16));
  // No definitions at all: the no-label button alone.
  SetLabels({});
  rig.pane->OnAppEvent(appEvent);
  ASSERT_EQ(wnd.LabelButtons().size(), 1u);
  EXPECT_EQ(wnd.LabelButtons()[0].Kind, W::eKindNoLabel);
  EXPECT_EQ(wnd.LabelButtons()[0].ImageIndex, 0);
}

TEST_F(FCPRLITest, AStoredFilterChecksOnlyWhatHasAButtonAndTheNextApplyDropsTheRest) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  CFCPRLI* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  W& wnd = *panel->GetRLIWnd();
  auto* filter = Filter(rig);
  // Flags 0: "Any". A rating 7 and the label "Gamma" (no definition) have no button.
  filter->SetParams({0,
                     {{R::eItemRating, 7},
                      {R::eItemRating, 4.5},
                      {R::eItemLabel, 0, u"Gamma"},
                      {R::eItemLabel, 0, u"Alpha"},
                      {R::eItemLabel, 0, u""},
                      {R::eItemPinNone, 0},
                      {R::eItemProtected, 0}}});
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(wnd.AnyButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(wnd.AllButton().GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(wnd.InvertButton().GetCheck(), BST_UNCHECKED);
  std::vector<UINT> checked;
  for (W::SRLIButton& record : wnd.StateButtons())
    if (record.Button->IsChecked()) checked.push_back(record.Kind);
  EXPECT_EQ(checked, (std::vector<UINT>{3, 17}));
  EXPECT_TRUE(wnd.LabelButtons()[0].Button->IsChecked());
  EXPECT_FALSE(wnd.LabelButtons()[1].Button->IsChecked());
  EXPECT_TRUE(wnd.LabelButtons()[2].Button->IsChecked());
  panel->ApplyToQuery();
  const R::SParams written = filter->Params();
  // Neither "All": the engine joins the groups with OR.
  EXPECT_EQ(written.Flags, 0u);
  EXPECT_EQ(written.Items, (std::vector<R::SItem>{{R::eItemRating, 4}, {R::eItemPinNone, 0}, {R::eItemLabel, 0, u"Alpha"},
                                                  {R::eItemLabel, 0, u""}}));
  // "All" and "Invert" stored: both checked; the marks of the last load are cleared first.
  filter->SetParams({5, {{R::eItemBookmark, 0}}});
  rig.Panel()->LoadPanelsFromQuery();
  EXPECT_EQ(wnd.AllButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(wnd.AnyButton().GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(wnd.InvertButton().GetCheck(), BST_CHECKED);
  panel->ApplyToQuery();
  EXPECT_TRUE(filter->Params() == (R::SParams{5, {{R::eItemBookmark, 0}}}));
}

TEST_F(FCPRLITest, ResetUnchecksEveryButtonKeepsTheOptionsAndTellsTheOwner) {
  if (!testsupport::InFreshProcess()) return;
  MakeOwnWindow(400);
  own_->MoveWindow(0, 0, WidthFitting(12), 300);
  const UINT notice = OrvidaRegisteredMessage(EOrvidaMessage::eCFilterRLIWndMsg);
  Click(Button(*own_, 0));
  Click(Button(*own_, 13));
  Click(*own_->LabelButtons()[1].Button);
  EXPECT_EQ(owner_->Count(notice, W::eNotifyToggled), 3);
  // A second click inside the same button unchecks it again.
  Click(Button(*own_, 13));
  EXPECT_FALSE(Button(*own_, 13).IsChecked());
  EXPECT_EQ(owner_->Count(notice, W::eNotifyToggled), 4);
  // A release outside the button toggles nothing, nor does a release without a press on it.
  CFilterRLIWndCBtn& pin = Button(*own_, 14);
  pin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  pin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
  EXPECT_FALSE(pin.IsChecked());
  pin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(pin.IsChecked());
  // A double click (press, release, double-click press, release) toggles twice.
  pin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  pin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  pin.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  pin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_FALSE(pin.IsChecked());
  EXPECT_EQ(owner_->Count(notice, W::eNotifyToggled), 6);
  // The toolkit's own press and release reach the button as the mouse gives them.
  CFilterRLIWndCBtn& noLabel = Button(*own_, W::eKindNoLabel);
  CPoint middle(own_->GetButtonWidth() / 2, own_->GetButtonHeight() / 2);
  noLabel.ClientToScreen(&middle);
  ASSERT_TRUE(plat::ui::SendLeftButtonForTesting(noLabel.GetSafeHwnd(), 2, middle));
  ASSERT_TRUE(plat::ui::SendLeftButtonForTesting(noLabel.GetSafeHwnd(), 3, middle));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return noLabel.IsChecked(); }));
  EXPECT_EQ(owner_->Count(notice, W::eNotifyToggled), 7);
  own_->InvertButton().SendMessage(BM_CLICK);
  own_->AnyButton().SendMessage(BM_CLICK);
  EXPECT_EQ(owner_->Count(notice, W::eNotifyOptions), 2);
  EXPECT_EQ(own_->GetFlags(), DWORD(W::eFlagAny | W::eFlagInvert));
  own_->AllButton().SendMessage(BM_CLICK);
  EXPECT_EQ(own_->GetFlags(), DWORD(W::eFlagAll | W::eFlagInvert));
  Click(Button(*own_, W::eKindReset));
  EXPECT_TRUE(NoneChecked(*own_));
  EXPECT_EQ(owner_->Count(notice, W::eNotifyReset), 1);
  EXPECT_EQ(own_->GetFlags(), DWORD(W::eFlagAll | W::eFlagInvert));
  EXPECT_EQ(own_->InvertButton().GetCheck(), BST_CHECKED);
  EXPECT_EQ(own_->AllButton().GetCheck(), BST_CHECKED);
}

TEST_F(FCPRLITest, ButtonsShowTheirLookAndPicture) {
  if (!testsupport::InFreshProcess()) return;
  MakeOwnWindow(400);
  own_->MoveWindow(0, 0, WidthFitting(12), 300);
  const COLORREF back = own_->GetBackColor(), highlight = own_->GetHighlightColor();
  typedef CRKPaintManager P;
  CFilterRLIWndCBtn& star = Button(*own_, 4);
  // A face pixel of the first row inside the frame, and the frame's top-left pixel.
  auto look = [&](const char* name) {
    const smallcontrolstest::Picture picture = smallcontrolstest::Grab(star, folder_, name);
    return std::make_pair(picture.At(picture.width / 2, 1), picture.At(0, 0));
  };
  const auto normal = look("normal.png");
  EXPECT_TRUE(smallcontrolstest::Near(normal.first, P::LightenColor(back, 16), 6));
  EXPECT_TRUE(smallcontrolstest::Near(normal.second, P::LightenColor(back, 32), 2));
  Click(star);
  ASSERT_TRUE(star.IsChecked());
  const auto checked = look("checked.png");
  EXPECT_TRUE(smallcontrolstest::Near(checked.first, P::LightenColor(highlight, 32), 6));
  EXPECT_TRUE(smallcontrolstest::Near(checked.second, P::DarkenColor(highlight, 32), 2));
  star.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  ASSERT_TRUE(star.IsHot());
  const auto hot = look("hot.png");
  EXPECT_TRUE(smallcontrolstest::Near(hot.second, P::LightenColor(highlight, 75), 2));
  star.SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(star.IsHot());
  // The picture: the middle of a label button shows its colour, a state button its icon.
  // The rating buttons carry their numbers in the bottom-right corner, in the text colour.
  for (UINT kind = 0; kind < 5; ++kind) EXPECT_EQ(Button(*own_, kind).GetBadge(), CString(std::to_string(kind + 1).c_str()));
  EXPECT_TRUE(Button(*own_, 5).GetBadge().IsEmpty());
  {
    const smallcontrolstest::Picture badged = smallcontrolstest::Grab(Button(*own_, 2), folder_, "badge.png");
    const CRect corner(badged.width / 2, badged.height / 2, badged.width, badged.height);
    EXPECT_GT(badged.Count(corner, [&](COLORREF c) { return smallcontrolstest::Near(c, own_->GetTextColor(), 24); }), 0);
  }
  const smallcontrolstest::Picture label = smallcontrolstest::Grab(*own_->LabelButtons()[0].Button, folder_, "label.png");
  EXPECT_EQ(label.At(label.width / 2, label.height / 2), kRLIAlphaColor);
  // The state pictures in their marks' colours: gold stars, a blue third pin, the reset in the text colour.
  const struct {
    UINT kind;
    COLORREF colour;
  } tints[] = {{0, RGB(250, 200, 40)}, {16, RGB(80, 140, 240)}, {W::eKindReset, own_->GetTextColor()}};
  for (const auto& t : tints) {
    CFilterRLIWndCBtn& button = Button(*own_, t.kind);
    const smallcontrolstest::Picture picture = smallcontrolstest::Grab(button, folder_, "state.png");
    EXPECT_GT(picture.Count(CRect(0, 0, picture.width, picture.height),
                            [&](COLORREF c) { return smallcontrolstest::Near(c, t.colour, 8); }),
              8)
        << t.kind;
  }
}

// Each change of the filter, and each folder loaded under it, shows the
// files it keeps and counts them in the caption against the folder's.
TEST_F(FCPRLITest, EveryFilterAndEveryFolderShowsAndCountsItsOwnFiles) {
  if (!testsupport::InFreshProcess()) return;
  filtertest::Rig& rig = MakeRig();
  const auto load = [&](const RLIIds& ids, UINT folder) { LoadFolder(rig, ids, folder); };
  CFCPRLI* panel = Panel(rig);
  ASSERT_NE(panel, nullptr);
  W& wnd = *panel->GetRLIWnd();
  panel->SetEnabled(true);
  const auto choose = [&](UINT kind) {
    ASSERT_TRUE(RunSettles(rig));
    Click(Button(wnd, W::eKindReset));
    Click(Button(wnd, kind));
    rig.TakeCodes();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      return std::count(rig.container->codes.begin(), rig.container->codes.end(), CFilterContainerWnd::eCodeRunEnded) > 0;
    }));
    ASSERT_TRUE(RunSettles(rig));
  };
  const auto counts = [&](const std::string& want) {
    std::string line;
    const bool seen = testsupport::PumpUntil([&] {
      line = plat::ToUtf8(std::u16string(rig.Window().GetCaption()->GetCountLine().GetString()));
      return line.rfind(want, 0) == 0;
    });
    EXPECT_TRUE(seen) << line;
  };
  const auto rated = [](const RLIIds& ids, UINT rest) {
    RLIIds kept;
    for (UINT id : ids)
      if (id % 7 == rest) kept.push_back(id);
    return kept;
  };
  const RLIIds lib = filtertest::Range(1, 30), other = filtertest::Range(46, 55);
  load(lib, 1);
  ASSERT_TRUE(RunSettles(rig));
  // Rejected (kind 6) then five stars (kind 4) in one folder.
  choose(6);
  EXPECT_EQ(rig.Shown(), rated(lib, 6));
  counts("4 of 30 ");
  choose(4);
  EXPECT_EQ(rig.Shown(), rated(lib, 5));
  counts("4 of 30 ");
  // The same filter in another folder and over every file.
  load(other, 4);
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_EQ(rig.Shown(), rated(other, 5));
  counts("2 of 10 ");
  load(RLIGroup(), 1000);  // every file on a known medium, as one more group
  ASSERT_TRUE(RunSettles(rig));
  EXPECT_EQ(rig.Shown(), rated(RLIGroup(), 5));
  counts(std::to_string(rated(RLIGroup(), 5).size()) + " of " + std::to_string(RLIGroup().size()) + " ");
  // Three stars (kind 2) back in the second folder.
  load(other, 4);
  choose(2);
  EXPECT_EQ(rig.Shown(), rated(other, 3));
  counts("1 of 10 ");
}
