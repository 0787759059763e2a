// The metadata panel container's keyboard, find and scrolling over a real
// catalogue and store, on the offscreen platform, with three sections of
// tag rows: Tab, Shift+Tab, Home and End as one table of key presses and
// the row that edits afterwards (inside a section, a lone editable row, a
// section of one row, wrapping after the last section, collapsed sections
// skipped); find over the sections (collapsed ones skipped, a first search
// without a hit reset, the hit scrolled into view); the scroll bar and
// the wheel within the range.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "gui/RKPaintManager.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Mouse.h"

namespace {

using containertest::kHeadline;
using containertest::kSubject;
using containertest::kTitle;

// Section 1: Title, a read-only Headline, Subject. Section 2: Title and a
// read-only Headline, a lone editable row. Section 3: Headline alone.
struct KeysSection {
  // Serves as ID, name and caption of the panel record, so a failure message that prints the
  // panel's name shows this text.
  const char16_t* id;
  std::vector<UINT> tags;
  // Row indexes into tags, counted from 0: {1} in S1 means its second row, the Headline.
  std::set<int> readOnlyRows;
};
const KeysSection kKeysSections[] = {
    {u"S1", {kTitle, kHeadline, kSubject}, {1}},
    {u"S2", {kTitle, kHeadline}, {1}},
    {u"S3", {kHeadline}, {}},
};

// Builds one panel record for each entry of kKeysSections, in order, so section s of the container
// and kKeysSections[s] describe the same rows. SetUp relies on that pairing when it checks the row
// counts and marks the read-only rows.
std::unique_ptr<CRKPanelLayout> KeysLayout(VXMetabase* store) {
  auto layout = std::make_unique<CRKPanelLayout>(store);
  layout->m_strName = u"Keys";
  for (const KeysSection& section : kKeysSections) {
    auto record = std::make_unique<SPanelRecord>();
    record->strID = record->strName = record->strCaption = section.id;
    for (UINT tag : section.tags) {
      SControlDef def;
      def.nTagID = tag;
      // The key is stored next to the ID because a layout read under another database's ID finds
      // its tags by key, as the stream test in the layout tests shows.
      def.strTagKey = store->GetTagKey(tag);
      record->controls.push_back(def);
    }
    layout->m_panels.push_back(std::move(record));
  }
  return layout;
}

class ContainerKeys : public ::testing::Test {
 protected:
  // Without a fresh process program_ and container_ stay empty, so a test body has to leave
  // through its own InFreshProcess check before it touches them. A failed ASSERT in here also
  // keeps the body from running, while TearDown still runs and must cope with a null container_.
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(1);
    ASSERT_TRUE(program_->ready);
    // Title and Headline both contain "Harbour" and Subject gets no value. The three sections
    // therefore offer the find test five hits: two in S1, two in S2 and one in S3.
    containertest::Put(program_->Store(), 1, kTitle, {u"Harbour"});
    containertest::Put(program_->Store(), 1, kHeadline, {u"Harbour news"});
    container_ = containertest::MakeContainer(*program_, 0, &program_->framed.frame, false);
    ASSERT_NE(container_, nullptr);
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(KeysLayout(&program_->Store()));
    ASSERT_TRUE(container_->SaveLayouts(layouts));
    ASSERT_TRUE(container_->SelectLayout(u"Keys"));
    container_->InnerSetValues({1}, 1);
    ASSERT_EQ(container_->GetPanelCount(), 3);
    // The rows the store would lock: the flag the navigation reads.
    for (int s = 0; s < 3; ++s) ASSERT_EQ(container_->GetPanel(s)->GetControlCount(), static_cast<int>(kKeysSections[s].tags.size())) << plat::ToUtf8(std::u16string(container_->GetPanel(s)->GetName().GetString()));
    for (int s = 0; s < 3; ++s)
      for (int row : kKeysSections[s].readOnlyRows)
        container_->GetPanel(s)->GetControl(row)->ModifyFlags(0, CRKControlBase::eFlagReadOnly);
  }
  void TearDown() override {
    // Released first and without a condition: an ASSERT can leave a test body while Shift is still
    // held.
    SetShift(false);
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
    container_.reset();
  }
  static void SetShift(bool down) {
    // The whole key table is replaced, so all other keys count as released too. The high bit,
    // 0x80, marks a key as down.
    BYTE keys[256] = {};
    if (down) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    ::SetKeyboardState(keys);
  }
  // "section/row" of the control with the focus mark, "-" for none.
  std::string Active() const {
    CRKMBControl* active = container_->GetActiveControl();
    if (!active) return "-";
    for (int s = 0; s < container_->GetPanelCount(); ++s)
      for (int r = 0; r < container_->GetPanel(s)->GetControlCount(); ++r)
        if (container_->GetPanel(s)->GetControl(r) == active) return std::to_string(s) + "/" + std::to_string(r);
    // An active control found in none of the panels gets a text of its own. It equals no expected
    // value, so such a state fails the comparison and is not mistaken for "no row active".
    return "?";
  }
  // Which sections are collapsed; the container laid out as a click would.
  void Collapse(const std::set<int>& collapsed) {
    // The set names the complete wanted state, not a change: a section missing from it is expanded
    // again. Going from {2} to {0} expands section 2 and collapses section 0, and leaves section 1
    // untouched.
    for (int s = 0; s < container_->GetPanelCount(); ++s) {
      CRKControlPanel* panel = container_->GetPanel(s);
      const bool want = collapsed.count(s) != 0;
      if (panel->IsCollapsed() != want) panel->Expand(!want);
    }
    container_->RecalcLayout(true);
  }
  int ScrollPos() const { return ::GetScrollPos(container_->GetSafeHwnd(), SB_VERT); }

  // Declared before container_ and thus destroyed after it, since the container works on this
  // program's store and has its frame as parent.
  std::optional<containertest::Program> program_;
  std::unique_ptr<CRKControlContainerWnd> container_;
};

}  // namespace

// The steps run on one container, and each starts from the row where the step before ended, so
// their order is part of the test. S2 and S3 differ on purpose: S2 has two rows of which one is
// editable, and Tab stays there, while S3 has a single row, and Tab leaves for a neighbouring
// section. The choice thus follows the number of rows, not the number of editable ones.
TEST_F(ContainerKeys, TabHomeAndEndMoveTheEditThroughTheExpandedSections) {
  if (!testsupport::InFreshProcess()) return;
  const struct Step {
    const char* what;
    std::set<int> collapsed;
    // 0 stands for no key of its own: the loop then ends the editing first and sends Tab, to test
    // the start from no active row.
    UINT key;
    bool shift;
    const char* active;
  } steps[] = {
      {"Tab with no row active takes the first editable row", {}, VK_TAB, false, "0/0"},
      {"Tab passes the read-only row inside the section", {}, VK_TAB, false, "0/2"},
      {"Tab after the section's last editable row wraps inside it", {}, VK_TAB, false, "0/0"},
      {"Shift+Tab wraps backwards inside the section", {}, VK_TAB, true, "0/2"},
      {"End takes the last editable row of the last section", {}, VK_END, false, "2/0"},
      {"Tab in a section of one row wraps after the last section to the first", {}, VK_TAB, false, "0/0"},
      {"End again", {}, VK_END, false, "2/0"},
      {"Shift+Tab in a section of one row takes the previous section's last editable row", {}, VK_TAB, true, "1/0"},
      {"Tab on a lone editable row stays on it", {}, VK_TAB, false, "1/0"},
      {"Shift+Tab on a lone editable row stays on it", {}, VK_TAB, true, "1/0"},
      {"Home takes the first editable row", {}, VK_HOME, false, "0/0"},
      {"End passes a collapsed last section", {2}, VK_END, false, "1/0"},
      {"Home passes a collapsed first section", {0}, VK_HOME, false, "1/0"},
      {"End with the first section collapsed", {0}, VK_END, false, "2/0"},
      {"Tab wraps past a collapsed first section", {0}, VK_TAB, false, "1/0"},
      {"End with the middle section collapsed", {1}, VK_END, false, "2/0"},
      {"Shift+Tab passes a collapsed middle section", {1}, VK_TAB, true, "0/2"},
      {"Shift+Tab with no row active takes the last editable row", {}, 0, true, "2/0"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Collapse(s.collapsed);
    // WM_KEYDOWN carries no Shift state in its parameters, so the keyboard state has to be set
    // before the message is sent. SendMessage returns after the key was handled, and Shift can be
    // released right after it.
    SetShift(s.shift);
    if (s.key == 0) {
      container_->EndEditing(true);
      ASSERT_EQ(Active(), "-");
      container_->SendMessage(WM_KEYDOWN, VK_TAB, 0);
    } else {
      container_->SendMessage(WM_KEYDOWN, s.key, 0);
    }
    SetShift(false);
    EXPECT_EQ(Active(), s.active);
    // The row edits in place and is the only one that does.
    CRKMBControl* active = container_->GetActiveControl();
    ASSERT_NE(active, nullptr);
    // Each panel reports an active control of its own. The owner of the active row must name
    // exactly that row and the others null, otherwise two rows would be edited at once.
    for (int p = 0; p < container_->GetPanelCount(); ++p) {
      CRKControlPanel* panel = container_->GetPanel(p);
      EXPECT_EQ(panel->GetActiveControl(), active->GetPanel() == panel ? active : nullptr) << p;
    }
  }
}

// The edit box of the row edited in place hands Tab to the container:
// the next row edits, the box of the row before is gone.
TEST_F(ContainerKeys, TabInTheEditBoxMovesToTheNextRow) {
  if (!testsupport::InFreshProcess()) return;
  // Puts the edit in row 0/0, the place from which the first Tab is expected to reach 0/2, past
  // the read-only row 1.
  ASSERT_TRUE(container_->MoveFocus(0));
  const struct {
    const char* what;
    UINT key;
    bool shift;
    const char* active;
  } steps[] = {
      {"Tab", VK_TAB, false, "0/2"},
      {"Shift+Tab", VK_TAB, true, "0/0"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Fetched anew in each round, since the move to another row destroys the former box. Focus on
    // the container itself would mean that no row is being edited.
    HWND box = ::GetFocus();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box, container_->GetSafeHwnd());
    SetShift(s.shift);
    // Through the pump, as a key press comes: pre-translation first.
    ASSERT_TRUE(::PostMessageW(box, WM_KEYDOWN, s.key, 0));
    // The key was posted, not sent, so it is handled only while the pump runs. Shift must stay
    // down until then; released earlier, the second step would arrive as a plain Tab.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Active() == s.active; })) << Active();
    SetShift(false);
    EXPECT_FALSE(::IsWindow(box)) << "the former row's box is gone";
  }
}

// The host's start of editing: the first editable row of the first
// section that takes part, scrolled into view from far down.
TEST_F(ContainerKeys, ActivatingTheFirstControlEditsItAndShowsIt) {
  if (!testsupport::InFreshProcess()) return;
  // 60 pixels are too low for the three sections, which gives the container something to scroll.
  // The layout is redone by hand because a resize alone is laid out later, through the message
  // pump.
  container_->MoveWindow(0, 0, 400, 60, FALSE);
  container_->RecalcLayout(true);
  container_->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(ScrollPos(), 0);
  container_->FocusFirstEditable();
  EXPECT_EQ(Active(), "0/0");
  CRKControlPanel* panel = container_->GetPanel(0);
  EXPECT_EQ(panel->GetActiveControl(), panel->GetControl(0));
  CRect window;
  panel->GetWindowRect(&window);
  container_->ScreenToClient(&window);
  // The section's top in client coordinates is negative once scrolled, and the row's top counts
  // from the section. If the row began 30 pixels down its section, the position would be 22, and
  // -22 + 30 gives the margin of 8.
  EXPECT_EQ(window.top + panel->GetControl(0)->GetRect().top, CRKControlContainerWnd::kScrollMargin)
      << "the row 8 pixels below the top";
}

// FindNext continues from the hit of the step before, so the table is one walk: two hits in
// section 0, two in section 1, one in section 2, then a miss. After the miss the next step starts
// over with FindFirst. The lower-case text has to match "Harbour", so the search ignores case.
TEST_F(ContainerKeys, FindWalksTheExpandedSectionsAndStartsAgainAfterAMiss) {
  if (!testsupport::InFreshProcess()) return;
  const struct Step {
    const char* what;
    std::set<int> collapsed;
    bool first;
    bool forward;
    const char16_t* text;
    bool found;
    int panel;  // of the hit, -1 none
  } steps[] = {
      {"a first search takes the first section's first hit", {}, true, true, u"harbour", true, 0},
      {"then its read-only row", {}, false, true, u"harbour", true, 0},
      {"then the next section", {}, false, true, u"harbour", true, 1},
      {"its second row", {}, false, true, u"harbour", true, 1},
      {"the last section", {}, false, true, u"harbour", true, 2},
      {"past the last hit nothing, the find state reset", {}, false, true, u"harbour", false, -1},
      {"a collapsed first section is passed", {0}, true, true, u"harbour", true, 1},
      {"backwards from the last section", {}, true, false, u"harbour", true, 2},
      {"backwards a collapsed middle section is passed", {1}, false, false, u"harbour", true, 0},
      {"a first search without a hit", {}, true, true, u"lighthouse", false, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Collapse(s.collapsed);
    const bool found = s.first ? container_->FindFirst(s.forward, s.text) : container_->FindNext(s.forward, s.text);
    EXPECT_EQ(found, s.found);
    CRKControlPanel* expected = s.panel < 0 ? nullptr : container_->GetPanel(s.panel);
    EXPECT_EQ(container_->GetFindPanel(), expected);
    // A miss leaves -1 here, whereas EndFind after the loop leaves 0; the two states are told
    // apart.
    if (!s.found) EXPECT_EQ(container_->GetFindPosition(), -1);
    // Counts the marks over all sections: a hit leaves exactly one, in the expected section, and a
    // miss none. A mark left behind on the former hit would raise the count to 2.
    int marked = 0;
    for (int p = 0; p < container_->GetPanelCount(); ++p)
      for (int r = 0; r < container_->GetPanel(p)->GetControlCount(); ++r)
        if (container_->GetPanel(p)->GetControl(r)->GetFlags() & CRKControlBase::eFlagFindMark) {
          ++marked;
          EXPECT_EQ(p, s.panel);
        }
    EXPECT_EQ(marked, s.found ? 1 : 0);
  }
  container_->EndFind();
  EXPECT_EQ(container_->GetFindPosition(), 0);
  for (int p = 0; p < container_->GetPanelCount(); ++p)
    for (int r = 0; r < container_->GetPanel(p)->GetControlCount(); ++r)
      EXPECT_FALSE(container_->GetPanel(p)->GetControl(r)->GetFlags() & CRKControlBase::eFlagFindMark);
}

// A hit below the shown part comes to 8 pixels below the top; a hit shown
// leaves the position alone.
TEST_F(ContainerKeys, AFindHitOutOfViewIsScrolledIn) {
  if (!testsupport::InFreshProcess()) return;
  container_->MoveWindow(0, 0, 400, 60, FALSE);
  container_->RecalcLayout(true);
  container_->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  // From the bottom, the first hit, row 0 of the first section, lies above the shown part, so the
  // search has to scroll up to it. The check for a position above 0 makes sure that there is a way
  // to go.
  const int bottom = ScrollPos();
  ASSERT_GT(bottom, 0);
  ASSERT_TRUE(container_->FindFirst(true, u"harbour"));
  CRKControlPanel* first = container_->GetPanel(0);
  // Measures afresh on each call, because scrolling moves the section's window while the row's
  // place inside the section stays the same.
  const auto rowTop = [&](int row) {
    CRect window;
    first->GetWindowRect(&window);
    container_->ScreenToClient(&window);
    return window.top + first->GetControl(row)->GetRect().top;
  };
  EXPECT_LT(ScrollPos(), bottom);
  EXPECT_EQ(rowTop(0), CRKControlContainerWnd::kScrollMargin) << "the hit 8 pixels below the top";
  const int shown = ScrollPos();
  ASSERT_TRUE(container_->FindNext(true, u"harbour"));
  // The second hit is row 1 of the same section, right below the first; rowTop measures in that
  // section only.
  ASSERT_EQ(container_->GetFindPanel(), first);
  EXPECT_EQ(ScrollPos(), shown) << "the next row is shown already";
  EXPECT_GT(rowTop(1), rowTop(0));
}

TEST_F(ContainerKeys, ScrollBarAndWheelStayWithinTheRange) {
  if (!testsupport::InFreshProcess()) return;
  container_->MoveWindow(0, 0, 400, 40, FALSE);
  container_->RecalcLayout(true);
  CRect client;
  container_->GetClientRect(&client);
  int total = 0;
  for (int p = 0; p < container_->GetPanelCount(); ++p) total += container_->GetPanel(p)->GetIdealSize().cy;
  // The largest position: all sections' heights less what the client shows. It has to exceed two
  // client heights so that a page down from the top moves a full page and is not cut off at the
  // end.
  const int end = total - client.Height();
  ASSERT_GT(end, 2 * client.Height()) << "three pages at least";
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontBold);
  ASSERT_NE(tm, nullptr);
  // The wheel's line is the bold font's height plus 8, unlike the scroll bar's line of 8 pixels.
  // With a font height of 16, a notch would be (16 + 8) * 3 = 72.
  const int notch = (tm->tmHeight + 8) * 3;
  const auto bar = [&](int code) { container_->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0); };
  const auto wheel = [&](int delta) {
    // The high word carries the signed delta. Going through short to WORD keeps the bits of a
    // negative value, so -120 travels as 0xFF88 and does not spill into the low word, which holds
    // the key flags.
    container_->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
  };
  // Each position builds on the step before it. A single notch may already reach past the end,
  // hence the smaller of end and notch as the expected value.
  const struct Step {
    const char* what;
    std::function<void()> act;
    int position;
  } steps[] = {
      {"a line down", [&] { bar(SB_LINEDOWN); }, 8},
      {"a line up", [&] { bar(SB_LINEUP); }, 0},
      {"a line up at the top stays", [&] { bar(SB_LINEUP); }, 0},
      {"a page down", [&] { bar(SB_PAGEDOWN); }, client.Height()},
      {"the bottom", [&] { bar(SB_BOTTOM); }, end},
      {"a page down at the end stays at the end", [&] { bar(SB_PAGEDOWN); }, end},
      {"the top", [&] { bar(SB_TOP); }, 0},
      {"the wheel up at the top stays at 0", [&] { wheel(WHEEL_DELTA); }, 0},
      {"a notch down: three lines of the bold font and 8", [&] { wheel(-WHEEL_DELTA); }, std::min(end, notch)},
      {"half a notch scrolls nothing", [&] { wheel(-WHEEL_DELTA / 2); }, std::min(end, notch)},
      {"ten notches up never above 0", [&] { wheel(10 * WHEEL_DELTA); }, 0},
      {"ten notches down at most to the end", [&] { wheel(-10 * WHEEL_DELTA); }, end},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(ScrollPos(), s.position);
    // The sections follow the position.
    CRect first;
    container_->GetPanel(0)->GetWindowRect(&first);
    container_->ScreenToClient(&first);
    // The first section starts at the top of the content, so at position 8 its window must lie at
    // -8. This catches a bar that moves without the panels.
    EXPECT_EQ(first.top, -s.position);
  }
}
