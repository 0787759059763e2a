// A filter panel in a container stand-in of the test (a host window with
// the container's palette, query and notices), on the offscreen platform:
// - several changes within 200 ms reach the container once;
// - the check box: checking a collapsed panel expands it, unchecking leaves
//   it expanded unless Ctrl is held; the container hears enabled/disabled;
// - clicks on the arrow and the space left of the check box toggle the
//   panel, a click on the caption text does not;
// - SetChecked (from the query) runs nothing, SetEnabled does;
// - the caption's picture: the checked colour and the arrow; a long title
//   ends in dots inside the caption;
// - blinking ends on its own in the caption's colour, and blinks again when
//   asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/query/RKQuery.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace {

// The container as the panels see it: it records what they tell it.
class PanelTestsContainer : public CWnd, public CFilterContainerBase {
 public:
  // Codes stay in the order they arrive, so a test can compare the whole sequence, such as
  // Expanded before Enabled.
  std::vector<int> codes;
  // The counters come from direct virtual calls and codes from window messages, so a test can
  // check the two ways a panel reports separately.
  int changed = 0;
  int enabled = 0;
  // Handed out by reference, so a colour a test sets here is what GetPalette returns from then on.
  SFilterContainerPalette palette;
  CRKQuery query{nullptr};
  CBitVector files;

  CWnd* GetContainerWnd() override { return this; }
  const SFilterContainerPalette& GetPalette() const override { return palette; }
  CRKQuery* GetActiveQuery() override { return &query; }
  CRKQueryStack& GetSavedFilterSets() override { return saved_; }
  const CBitVector& GetOriginals() const override { return files; }
  const CBitVector& GetScope() const override { return files; }
  bool IsPaused() const override { return false; }
  CString GetSettingsKey(const CString& key) const override { return key; }
  ULONG GetEventSender() const override { return 1; }
  void OnPanelChanged(CFilterContainerPanel*) override { ++changed; }
  void OnPanelEnabled(CFilterContainerPanel*) override { ++enabled; }
  void RecalcLayout(bool) override {}

 protected:
  // Records the Code of each panel message and keeps no pointer to the struct behind lParam, which
  // belongs to the sender. Other messages must go on to CWnd, or the host would not work as a
  // window.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerPanelMsg)) {
      codes.push_back(reinterpret_cast<const CFilterContainerPanel::SNotify*>(lParam)->Code);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CRKQueryStack saved_;
};

// In a process that is not the fresh one SetUp returns early and panel_ stays null, so each test
// body has to ask InFreshProcess before it touches the panel.
class FilterContainerPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    ASSERT_TRUE(testsupport::StartOffscreenGui("app_filterpanel_tests"));
    ASSERT_TRUE(container_.CreateEx(0, nullptr, u"container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 400),
                                    nullptr, 0));
    const SFilterPanelKind* kind = CFilterContainerPanel::FindPanelKind(500);
    ASSERT_TRUE(kind);
    panel_ = std::make_unique<CFilterContainerPanel>(kind->PanelId, kind->FilterId, &container_, kind->KeyText);
    // The panel starts with an empty rectangle. The MoveWindow after it gives the width of 240 on
    // which the tests' fixed points at x = 200 and x = 230 and the caption width check depend.
    ASSERT_TRUE(panel_->Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 10));
    panel_->MoveWindow(0, 0, 240, 100);
    // Drops what creating and sizing the panel may have sent, so a test can expect an exact list.
    // The counters are not reset here; a test that compares them after a step sets them to 0
    // itself.
    container_.codes.clear();
  }
  void TearDown() override {
    // The panel holds the container's address and is its child window, so it goes first. Where
    // SetUp built nothing, the reset does nothing and the handle check skips DestroyWindow.
    panel_.reset();
    if (container_.GetSafeHwnd()) container_.DestroyWindow();
  }

  CFCPanelBaseCaptionWnd& Caption() { return *panel_->GetCaptionWnd(); }
  // Plays a user's click: the box takes its new state first, because SetCheck sends no BN_CLICKED,
  // and then the caption gets the command as if from the button.
  void ClickCheck(bool checked, bool ctrl) {
    BYTE keys[256] = {};
    // The high bit of a key's byte means that the key is down.
    if (ctrl) keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    Caption().Check().SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    // Sent and not posted, so the handler has finished while Ctrl still counts as held; the keys
    // are released only after it.
    Caption().SendMessage(WM_COMMAND, MAKEWPARAM(CFCPanelBaseCaptionWnd::kCheckId, BN_CLICKED),
                          reinterpret_cast<LPARAM>(Caption().Check().GetSafeHwnd()));
    BYTE none[256] = {};
    ::SetKeyboardState(none);
  }

  testsupport::TestFolder folder_;
  PanelTestsContainer container_;
  // Declared after the container, so it is also destroyed before it.
  std::unique_ptr<CFilterContainerPanel> panel_;
};

}  // namespace

TEST(FilterPanelKinds, EveryKindNamesItsKeyTextAndFilter) {
  size_t count = 0;
  const SFilterPanelKind* kinds = CFilterContainerPanel::PanelKinds(count);
  ASSERT_EQ(count, 20u);
  // Strictly ascending ids also rule out duplicates.
  for (size_t i = 1; i < count; ++i) EXPECT_LT(kinds[i - 1].PanelId, kinds[i].PanelId);
  const SFilterPanelKind* values = CFilterContainerPanel::FindPanelKind(1303);
  ASSERT_TRUE(values);
  EXPECT_EQ(values->FilterId, 1703);
  EXPECT_EQ(CString(values->KeyText), u"MDVAL");
  // Id 0 has a row of its own, with filter 0; an id without a row, such as 1305 below, gives null.
  EXPECT_EQ(CFilterContainerPanel::FindPanelKind(0)->FilterId, 0);
  EXPECT_EQ(CFilterContainerPanel::FindPanelKind(1305), nullptr);
}

TEST_F(FilterContainerPanelTest, SeveralChangesWithin200msReachTheContainerOnce) {
  if (!testsupport::InFreshProcess()) return;
  // No messages are pumped between the three calls, so they form one burst.
  for (int i = 0; i < 3; ++i) panel_->SetModified(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_.changed >= 1; }));
  EXPECT_EQ(container_.changed, 1);
  // A later change is heard on its own; no second notice of the first burst came before it.
  panel_->SetModified(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return container_.changed >= 2; }));
  EXPECT_EQ(container_.changed, 2);
}

TEST_F(FilterContainerPanelTest, TheCheckBoxSwitchesTheFilterAndExpandsACollapsedPanel) {
  if (!testsupport::InFreshProcess()) return;
  using N = CFilterContainerPanel::ENotify;
  struct Case {
    const char* name;
    bool startCollapsed;
    bool check;
    bool ctrl;
    bool collapsedAfter;
    std::vector<int> codes;
  };
  // The cases share one panel and build on each other. The third unchecks a filter the second has
  // already switched off and still expects a Disabled notice. The codes also fix the order: the
  // change of size comes before the change of the filter.
  const Case cases[] = {
      {"checking a collapsed panel expands it", true, true, false, false, {N::eNotifyExpanded, N::eNotifyEnabled}},
      {"unchecking leaves it expanded", false, false, false, false, {N::eNotifyDisabled}},
      {"unchecking with Ctrl collapses it", false, false, true, true, {N::eNotifyCollapsed, N::eNotifyDisabled}},
      {"checking an expanded panel keeps it", false, true, true, false, {N::eNotifyEnabled}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the starting state may send a code itself, so the records are cleared after it and
    // not before.
    panel_->SetExpanded(!c.startCollapsed);
    container_.codes.clear();
    container_.enabled = 0;
    ClickCheck(c.check, c.ctrl);
    EXPECT_EQ(panel_->IsCollapsed(), c.collapsedAfter);
    EXPECT_EQ(panel_->IsEnabled(), c.check);
    EXPECT_EQ(container_.codes, c.codes);
    EXPECT_EQ(container_.enabled, 1);
  }
}

TEST_F(FilterContainerPanelTest, TheArrowAndTheSpaceLeftOfTheCheckBoxToggleButTheTextDoesNot) {
  if (!testsupport::InFreshProcess()) return;
  // Both rectangles are in the caption's client coordinates, as the mouse messages below need.
  // They are read once, so the test counts on them staying put while the panel toggles.
  const CRect arrow = Caption().ArrowRect();
  const CRect check = Caption().CheckRect();
  ASSERT_GT(check.left, arrow.right);
  struct Case {
    const char* name;
    CPoint at;
    bool toggles;
  };
  const Case cases[] = {
      {"the arrow", arrow.CenterPoint(), true},
      {"between the arrow and the check box", CPoint(check.left - 3, check.CenterPoint().y), true},
      {"the caption text", CPoint(check.right + 40, check.CenterPoint().y), false},
      {"the far right of the caption", CPoint(230, check.CenterPoint().y), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that toggles leaves the panel flipped for the next one, so each is measured against
    // the state just before its own click.
    const bool before = panel_->IsCollapsed();
    Caption().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.at.x, c.at.y));
    Caption().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.at.x, c.at.y));
    EXPECT_EQ(panel_->IsCollapsed() != before, c.toggles);
  }
}

TEST_F(FilterContainerPanelTest, CheckedFromTheQueryRunsNothingButSwitchedOnItDoes) {
  if (!testsupport::InFreshProcess()) return;
  // The panel made in SetUp shows this part of the query, so loading must tick its box.
  container_.query.EnableQuery(CRKQueryBase::eQueryDateTime, true);
  container_.enabled = 0;
  panel_->LoadFromQuery();
  EXPECT_TRUE(panel_->IsEnabled());
  EXPECT_EQ(Caption().Check().GetCheck(), BST_CHECKED);
  EXPECT_EQ(container_.enabled, 0);
  EXPECT_TRUE(container_.codes.empty());
  panel_->SetEnabled(false);
  EXPECT_EQ(container_.enabled, 1);
  // One code and no Collapsed: switching off from code leaves the panel's size alone.
  EXPECT_EQ(container_.codes, std::vector<int>{CFilterContainerPanel::eNotifyDisabled});
}

TEST_F(FilterContainerPanelTest, ACollapsedPanelIsItsCaptionAndAnExpandedOneAtLeast32Wide) {
  if (!testsupport::InFreshProcess()) return;
  const TEXTMETRICW* bold = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  ASSERT_TRUE(bold);
  EXPECT_EQ(panel_->GetCaptionHeight(), bold->tmHeight + 8);
  // Collapsed, the panel asks for no width; the height is the bold font's plus 8, so a font of 16
  // gives 24.
  EXPECT_EQ(panel_->GetSize(), CSize(0, bold->tmHeight + 8));
  panel_->SetExpanded(true);
  EXPECT_EQ(panel_->GetSize(), CSize(32, bold->tmHeight + 8));
  CRect caption;
  Caption().GetWindowRect(&caption);
  EXPECT_EQ(caption.Height(), bold->tmHeight + 8);
  // The caption fills the panel's real width of 240; the 32 above is just what the panel asks for.
  EXPECT_EQ(caption.Width(), 240);
}

TEST_F(FilterContainerPanelTest, TheCaptionShowsTheCheckedColourAndTheArrowInTheTextColour) {
  if (!testsupport::InFreshProcess()) return;
  container_.palette.CaptionBack = RGB(100, 40, 40);
  container_.palette.CaptionCheckedBack = RGB(20, 60, 160);
  container_.palette.CaptionText = RGB(250, 250, 250);
  panel_->SetCaption(u"Date and time");
  const CRect arrow = Caption().ArrowRect();
  const auto unchecked = smallcontrolstest::Grab(Caption(), folder_, "unchecked.png");
  const int midY = unchecked.height / 2;
  // The gradient runs from the colour lightened by 16 to darkened by 16: its middle is near the colour
  // (the two steps are not quite symmetric).
  EXPECT_TRUE(smallcontrolstest::Near(unchecked.At(200, midY), RGB(100, 40, 40), 8));
  // Counted inside the arrow's rectangle, so the title in the same colour cannot stand in for a
  // missing arrow.
  EXPECT_GT(unchecked.Count(arrow, RGB(250, 250, 250)), 0);
  panel_->SetChecked(true);
  const auto checked = smallcontrolstest::Grab(Caption(), folder_, "checked.png");
  // The two backgrounds differ by 80 in red and 120 in blue, so a tolerance of 8 cannot take one
  // for the other.
  EXPECT_TRUE(smallcontrolstest::Near(checked.At(200, midY), RGB(20, 60, 160), 8));
}

TEST_F(FilterContainerPanelTest, ALongTitleEndsInDotsInsideTheCaption) {
  if (!testsupport::InFreshProcess()) return;
  container_.palette.CaptionBack = RGB(100, 40, 40);
  container_.palette.CaptionText = RGB(250, 250, 250);
  // To fit into 240 pixels, each of the 80 letters could be at most 3 pixels wide, so the title
  // has to be cut.
  panel_->SetCaption(CString(u'W', 80));
  const auto picture = smallcontrolstest::Grab(Caption(), folder_, "long.png");
  // The wide tolerance takes in the softened edges of letters, while the background, 150 lower in
  // red, stays out.
  const auto isText = [](COLORREF c) { return smallcontrolstest::Near(c, RGB(250, 250, 250), 60); };
  const CRect text = picture.Bounds(isText);
  ASSERT_FALSE(text.IsRectEmpty());
  EXPECT_LT(text.right, picture.width - 2);
  // The last pixels are the dots on the base line, not the cut half of a letter.
  int top = picture.height, bottom = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = std::max<int>(0, text.right - 6); x < text.right; ++x)
      if (isText(picture.At(x, y))) top = std::min(top, y), bottom = std::max(bottom, y + 1);
  // A cut W would reach much higher than 4 pixels in these last six columns.
  EXPECT_LE(bottom - top, 4) << "the text's end is " << bottom - top << " pixels high";
  EXPECT_GT(bottom - top, 0);
  EXPECT_GE(bottom, text.bottom - 3) << "the dots sit on the base line";
}

TEST_F(FilterContainerPanelTest, BlinkingEndsOnItsOwnInTheCaptionsColourAndALaterRequestBlinksAgain) {
  if (!testsupport::InFreshProcess()) return;
  container_.palette.CaptionBack = RGB(100, 40, 40);
  container_.palette.CaptionCheckedBack = RGB(20, 60, 160);
  panel_->SetCaption(u"Date and time");
  panel_->StartBlink();
  EXPECT_TRUE(Caption().IsBlinking());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !Caption().IsBlinking(); }));
  const auto after = smallcontrolstest::Grab(Caption(), folder_, "after.png");
  // The panel is unchecked, so a blink that stopped on the checked colour would fail here.
  EXPECT_TRUE(smallcontrolstest::Near(after.At(200, after.height / 2), RGB(100, 40, 40), 8));
  // A second round shows that the end of the first left nothing behind that blocks a new start.
  panel_->StartBlink();
  EXPECT_TRUE(Caption().IsBlinking());
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !Caption().IsBlinking(); }));
}
