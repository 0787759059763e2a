// The progress bar, the trackbar and the up-down control, headless: each
// message's answer and the state it leaves (16- and 32-bit ranges, the
// position kept inside them, StepIt starting over past the end, the marquee
// and bar colour); the trackbar's keys moving it by line, page and to its
// ends with the TB_ codes its parent hears, and the thumb's drag; the
// up-down control asking UDN_DELTAPOS (vetoed, its delta changed), writing
// its position into a buddy edit it aligns itself to and reading the
// user's number back, wrapping, and stepping faster while an arrow is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/CommonControlsProbe.h"
#include "testsupport/Eventually.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "controls/ControlViews.h"

using controltest::CommonControlsParent;
using controltest::CommonHeard;

namespace {
CString CommonControlsText(const CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return text;
}
}  // namespace

TEST(CommonControls, AProgressBarAnswersItsMessagesAndKeepsItsPositionInItsRange) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(0, 0, 200, 20), &parent, 50));
  struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int pos;
  };
  const Step steps[] = {
      {PBM_SETPOS, 40, 0, 0, 40},
      {PBM_SETPOS, 250, 0, 40, 100},                          // kept inside 0..100
      {PBM_SETRANGE, 0, MAKELPARAM(10, 60), MAKELPARAM(0, 100), 60},
      {PBM_SETRANGE32, 0, 3'000'000, MAKELPARAM(10, 60), 60},  // 32 bits whole
      {PBM_SETPOS, 2'999'990, 0, 60, 2'999'990},
      {PBM_SETSTEP, 20, 0, 10, 2'999'990},
      {PBM_STEPIT, 0, 0, 2'999'990, 10},                     // past the end: over again by what is left
      {PBM_DELTAPOS, 5, 0, 10, 15},
      {PBM_GETPOS, 0, 0, 15, 15},
      {PBM_GETRANGE, TRUE, 0, 0, 15},
      {PBM_GETRANGE, FALSE, 0, 3'000'000, 15},
      {PBM_SETMARQUEE, TRUE, 30, TRUE, 15},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SendMessageW(bar, s.message, s.wParam, s.lParam), s.answer) << std::hex << s.message << " " << s.wParam;
    EXPECT_EQ(bar.GetPos(), s.pos) << std::hex << s.message << " " << s.wParam;
  }
  plat::ui::controls::ProgressView view;
  ASSERT_TRUE(plat::ui::controls::GetProgressView(bar, &view));
  EXPECT_TRUE(view.marquee);
  bar.SetMarquee(FALSE, 0);
  ASSERT_TRUE(plat::ui::controls::GetProgressView(bar, &view));
  EXPECT_FALSE(view.marquee);
  EXPECT_EQ(bar.SetBarColor(RGB(1, 2, 3)), CLR_DEFAULT);
  EXPECT_EQ(bar.SetBarColor(CLR_DEFAULT), RGB(1, 2, 3));
  // The background colour: the previous one back.
  const auto colourParam = [](COLORREF c) { return static_cast<LPARAM>(static_cast<uint32_t>(c)); };
  EXPECT_EQ(SendMessageW(bar, CCM_SETBKCOLOR, 0, colourParam(RGB(4, 5, 6))), colourParam(CLR_DEFAULT));
  ASSERT_TRUE(plat::ui::controls::GetProgressView(bar, &view));
  EXPECT_EQ(view.bkColor, RGB(4, 5, 6));
  EXPECT_EQ(SendMessageW(bar, PBM_SETBKCOLOR, 0, colourParam(CLR_DEFAULT)), colourParam(RGB(4, 5, 6)));
  int low = 0, high = 0;
  bar.GetRange(low, high);
  EXPECT_EQ(high, 3'000'000);
  EXPECT_EQ(bar.OffsetPos(-100), 15);
  EXPECT_EQ(bar.GetPos(), 0);
}

TEST(CommonControls, ATrackbarMovesByItsKeysAndTellsItsParentTheCodes) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CSliderCtrl across, down;
  ASSERT_TRUE(across.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, 200, 30), &parent, 60));
  ASSERT_TRUE(down.Create(WS_CHILD | WS_VISIBLE | TBS_VERT, CRect(220, 0, 250, 150), &parent, 61));
  across.SetRange(-50, 450);
  EXPECT_EQ(across.GetRangeMin(), -50);
  EXPECT_EQ(across.GetRangeMax(), 450);
  // The page is a fifth of the range until set.
  EXPECT_EQ(across.GetPageSize(), 100);
  EXPECT_EQ(across.SetPageSize(40), 100);
  EXPECT_EQ(across.SetLineSize(3), 1);
  across.SetTicFreq(50);
  across.SetPos(1000);
  EXPECT_EQ(across.GetPos(), 450);
  across.SetPos(0);
  struct Case {
    CSliderCtrl* bar;
    WPARAM key;
    UINT message;
    UINT code;
    int pos;
  };
  const Case cases[] = {
      {&across, VK_RIGHT, WM_HSCROLL, TB_LINEDOWN, 3},  {&across, VK_NEXT, WM_HSCROLL, TB_PAGEDOWN, 43},
      {&across, VK_LEFT, WM_HSCROLL, TB_LINEUP, 40},    {&across, VK_PRIOR, WM_HSCROLL, TB_PAGEUP, 0},
      {&across, VK_END, WM_HSCROLL, TB_BOTTOM, 450},    {&across, VK_HOME, WM_HSCROLL, TB_TOP, -50},
      {&down, VK_DOWN, WM_VSCROLL, TB_LINEDOWN, 1},
  };
  for (const Case& c : cases) {
    parent.heard.clear();
    SendMessageW(*c.bar, WM_KEYDOWN, c.key, 0);
    SendMessageW(*c.bar, WM_KEYUP, c.key, 0);
    EXPECT_EQ(c.bar->GetPos(), c.pos) << c.key;
    EXPECT_EQ(parent.heard, (std::vector<CommonHeard>{{c.message, c.code, 0, *c.bar}, {c.message, TB_ENDTRACK, 0, *c.bar}}))
        << c.key;
  }
  // The thumb's drag: the position follows and the word carries it.
  parent.heard.clear();
  plat::ui::controls::TrackbarUserMoved(across, TB_THUMBTRACK, 120);
  plat::ui::controls::TrackbarUserMoved(across, TB_THUMBPOSITION, 125);
  EXPECT_EQ(across.GetPos(), 125);
  EXPECT_EQ(parent.heard, (std::vector<CommonHeard>{{WM_HSCROLL, TB_THUMBTRACK, 120, across},
                                                    {WM_HSCROLL, TB_THUMBPOSITION, 125, across},
                                                    {WM_HSCROLL, TB_ENDTRACK, 0, across}}));
}

// The marks between the ends: automatic ones every frequency from the
// minimum, one set by hand inside the range (twice where an automatic one
// stands), none outside it; no marks at all with TBS_NOTICKS.
TEST(CommonControls, ATrackbarCountsItsAutomaticAndItsOwnTickMarks) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CSliderCtrl marked, plain;
  ASSERT_TRUE(marked.Create(WS_CHILD | TBS_AUTOTICKS, CRect(0, 0, 200, 30), &parent, 62));
  ASSERT_TRUE(plain.Create(WS_CHILD | TBS_NOTICKS, CRect(0, 40, 200, 70), &parent, 63));
  marked.SetRange(1, 100);
  marked.SetTicFreq(99 / 10);
  EXPECT_EQ(marked.GetNumTics(), 12u);
  EXPECT_TRUE(marked.SetTic(28));
  EXPECT_FALSE(marked.SetTic(101));
  std::vector<int> tics;
  for (int i = 0; marked.GetTic(i) != -1; ++i) tics.push_back(marked.GetTic(i));
  EXPECT_EQ(tics, (std::vector<int>{10, 19, 28, 28, 37, 46, 55, 64, 73, 82, 91}));
  EXPECT_EQ(marked.GetNumTics(), 13u);
  marked.ClearTics();
  EXPECT_EQ(marked.GetNumTics(), 12u);
  EXPECT_TRUE(plain.SetTic(5));
  EXPECT_EQ(plain.GetNumTics(), 0u);
  EXPECT_EQ(plain.GetTic(0), -1);
}

// A class's style changes for every window of the class; another index is refused.
TEST(CommonControls, TheTrackbarClassTakesTheDoubleClickStyle) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CSliderCtrl first, second;
  ASSERT_TRUE(first.Create(WS_CHILD, CRect(0, 0, 200, 30), &parent, 64));
  ASSERT_TRUE(second.Create(WS_CHILD, CRect(0, 40, 200, 70), &parent, 65));
  const LONG_PTR before = GetClassLongPtrW(first, GCL_STYLE);
  EXPECT_EQ(SetClassLongPtrW(first, GCL_STYLE, before | CS_DBLCLKS), before);
  EXPECT_EQ(GetClassLongPtrW(second, GCL_STYLE), before | CS_DBLCLKS);
  EXPECT_EQ(SetClassLongPtrW(first, GCLP_HCURSOR, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  SetClassLongPtrW(first, GCL_STYLE, before);
}

TEST(CommonControls, AnUpDownControlAsksItsParentAndWritesItsBuddy) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 32), &parent, 70));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS | UDS_ARROWKEYS,
                          CRect(0, 0, 16, 10), &parent, 71));
  EXPECT_EQ(spin.SetBuddy(&buddy), nullptr);
  EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
  // It sits on the buddy's right edge, the buddy giving up the room.
  CRect b, s;
  buddy.GetWindowRect(&b);
  spin.GetWindowRect(&s);
  EXPECT_EQ(s.left, b.right);
  EXPECT_EQ(s.Height(), b.Height());
  EXPECT_EQ(b.Width() + s.Width(), 100);
  spin.SetRange32(0, 2'000'000);
  EXPECT_EQ(spin.SetPos32(1'999'999), 0);
  EXPECT_EQ(CommonControlsText(buddy), CString(u"1999999"));
  // Each step asks first: the answer may change the step or keep the position.
  struct Step {
    bool up;
    bool veto;
    std::optional<int> delta;
    int askedPos;
    int askedDelta;
    int pos;
  };
  const Step steps[] = {
      {true, false, std::nullopt, 1'999'999, 1, 2'000'000},
      {true, false, std::nullopt, 2'000'000, 1, 2'000'000},  // held at the top
      {false, true, std::nullopt, 2'000'000, -1, 2'000'000},
      {false, false, -500'000, 2'000'000, -1, 1'500'000},
  };
  for (const Step& st : steps) {
    parent.heard.clear();
    parent.veto = st.veto;
    parent.delta = st.delta;
    plat::ui::controls::UpDownUserArrow(spin, st.up, true);
    plat::ui::controls::UpDownUserArrow(spin, st.up, false);
    ASSERT_FALSE(parent.heard.empty());
    EXPECT_EQ(parent.heard[0], (CommonHeard{WM_NOTIFY, UDN_DELTAPOS, 0, spin, st.askedPos, st.askedDelta}));
    const std::vector<CommonHeard> told(parent.heard.begin() + 1, parent.heard.end());
    const std::vector<CommonHeard> expected =
        st.veto ? std::vector<CommonHeard>{{WM_VSCROLL, SB_ENDSCROLL, 0, spin}}
                : std::vector<CommonHeard>{{WM_VSCROLL, SB_THUMBPOSITION, static_cast<short>(st.pos & 0xFFFF), spin},
                                           {WM_VSCROLL, SB_ENDSCROLL, 0, spin}};
    EXPECT_EQ(told, expected) << st.askedPos;
    EXPECT_EQ(spin.GetPos32(), st.pos);
  }
  parent.veto = false;
  parent.delta.reset();
  // What the user typed into the buddy is the position; text that is no
  // number says so.
  buddy.SetWindowText(u"1234");
  BOOL failed = TRUE;
  EXPECT_EQ(spin.GetPos32(&failed), 1234);
  EXPECT_FALSE(failed);
  buddy.SetWindowText(u"12a");
  EXPECT_EQ(spin.GetPos32(&failed), 1234);
  EXPECT_TRUE(failed);
  // Hexadecimal, and the arrow keys.
  EXPECT_EQ(spin.SetBase(16), 10);
  EXPECT_EQ(CommonControlsText(buddy), CString(u"0x04D2"));
  SendMessageW(spin, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(CommonControlsText(buddy), CString(u"0x04D3"));
}

TEST(CommonControls, AnUpDownControlWrapsAndStepsFasterWhileHeld) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 300, 200), nullptr, 0));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_WRAP, CRect(0, 0, 16, 20), &parent, 72));
  // A new control runs from 100 (lower) to 0 (upper): up goes down.
  int lower = 0, upper = 0;
  spin.GetRange32(lower, upper);
  EXPECT_EQ(lower, 100);
  EXPECT_EQ(upper, 0);
  spin.SetRange32(0, 9);
  spin.SetPos32(9);
  plat::ui::controls::UpDownUserArrow(spin, true, true);
  plat::ui::controls::UpDownUserArrow(spin, true, false);
  EXPECT_EQ(spin.GetPos32(), 0);
  spin.SetRange32(0, 1'000'000);
  UDACCEL accel[] = {{0, 1}, {1, 1000}};
  ASSERT_TRUE(spin.SetAccel(2, accel));
  UDACCEL back[2]{};
  EXPECT_EQ(spin.GetAccel(2, back), 2u);
  EXPECT_EQ(back[1].nInc, 1000u);
  parent.heard.clear();
  plat::ui::controls::UpDownUserArrow(spin, true, true);
  // The held arrow repeats on the control's timer; after a second its step
  // is the second entry's.
  const bool faster = testsupport::Eventually([&] {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    for (const CommonHeard& h : parent.heard)
      if (h.message == WM_NOTIFY && h.delta == 1000) return true;
    return false;
  });
  plat::ui::controls::UpDownUserArrow(spin, true, false);
  EXPECT_TRUE(faster);
  ASSERT_FALSE(parent.heard.empty());
  EXPECT_EQ(parent.heard[0].delta, 1);
  EXPECT_EQ(parent.heard.back().code, static_cast<UINT>(SB_ENDSCROLL));
  EXPECT_GE(spin.GetPos32(), 1001);
}

TEST(CommonControls, ATabControlKeepsItsTabsAndAsksBeforeTheUserChangesTab) {
  CommonControlsParent parent;
  ASSERT_TRUE(parent.Create(nullptr, u"", 0, CRect(0, 0, 400, 300), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 310, 210), &parent, 80));
  EXPECT_EQ(tabs.GetCurSel(), -1);
  // Inserted anywhere: the first becomes the current tab, which keeps its
  // tab as others come before it.
  struct Insert {
    int at;
    const char16_t* text;
    LONG index;
    int current;
  };
  const Insert inserts[] = {{0, u"General", 0, 0}, {5, u"Metadata", 1, 0}, {0, u"Files", 0, 1}};
  for (const Insert& i : inserts) {
    EXPECT_EQ(tabs.InsertItem(i.at, i.text), i.index);
    EXPECT_EQ(tabs.GetCurSel(), i.current);
  }
  EXPECT_EQ(tabs.GetItemCount(), 3);
  // The text read back is cut to the buffer with its terminator.
  char16_t tags[] = u"Tags";
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = tags;
  item.lParam = 77;
  EXPECT_TRUE(tabs.SetItem(2, &item));
  char16_t text[4]{};
  item = TCITEMW{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = text;
  item.cchTextMax = 4;
  EXPECT_TRUE(tabs.GetItem(2, &item));
  EXPECT_EQ(std::u16string(text), u"Tag");
  EXPECT_EQ(item.lParam, 77);
  EXPECT_FALSE(tabs.GetItem(3, &item));
  // SetCurSel tells nothing; the user's choice asks and tells.
  EXPECT_EQ(tabs.SetCurSel(0), 1);
  EXPECT_EQ(tabs.SetCurSel(9), -1);
  EXPECT_TRUE(parent.heard.empty());
  struct Choice {
    bool veto;
    int current;
    std::vector<UINT> codes;
  };
  const Choice choices[] = {{true, 0, {TCN_SELCHANGING}}, {false, 1, {TCN_SELCHANGING, TCN_SELCHANGE}}};
  for (const Choice& c : choices) {
    parent.heard.clear();
    parent.veto = c.veto;
    SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(tabs.GetCurSel(), c.current) << c.veto;
    std::vector<UINT> codes;
    for (const CommonHeard& h : parent.heard) codes.push_back(h.code);
    EXPECT_EQ(codes, c.codes) << c.veto;
  }
  parent.veto = false;
  // The page area and back.
  CRect page(0, 0, 300, 200);
  tabs.AdjustRect(FALSE, &page);
  EXPECT_GT(page.top, 10);
  EXPECT_LT(page.Width(), 300);
  tabs.AdjustRect(TRUE, &page);
  EXPECT_EQ(page, CRect(0, 0, 300, 200));
  // Deleting before the current tab keeps it; deleting it leaves none.
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetCurSel(), -1);
  EXPECT_FALSE(tabs.DeleteItem(5));
  EXPECT_TRUE(tabs.DeleteAllItems());
  EXPECT_EQ(tabs.GetItemCount(), 0);
}
