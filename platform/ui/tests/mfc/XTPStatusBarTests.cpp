// The toolkit's status bar in a frame, headless: the main window's eleven
// panes in their order with their widths, paddings and visibility, the
// message pane stretching over what the others leave, after the layout and
// after the frame is resized; panes added, found and removed by id and
// index; the status help of the menu item under the pointer in pane 0; the
// update handlers of the panes at idle time; the progress pane's range,
// position and steps.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "mfc/PromptTestFrame.h"
#include "ui/XTPStatusBar.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

constexpr UINT kStatusMessagePane = 0, kStatusFocusedFile = 509, kStatusRating = 510, kStatusProgress = 503,
               kStatusProtected = 512, kStatusBusy = 506, kStatusBusyData = 507, kStatusBusyScript = 505,
               kStatusEngine = 508, kStatusPrintQueue = 514, kStatusReadOnly = 511;
bool g_statusLocked = false;

// The main window's panes left to right: id, width (0: its text's),
// padding, shown at start.
struct StatusPaneRow {
  UINT id;
  int width;
  CRect padding;
  bool visible;
  bool progress;
};
const StatusPaneRow kStatusMainPanes[] = {
    {kStatusMessagePane, 0, CRect(8, 0, 4, 0), true, false}, {kStatusFocusedFile, 0, CRect(4, 0, 4, 0), true, false},
    {kStatusRating, 0, CRect(0, 0, 0, 0), true, false},      {kStatusProgress, 168, CRect(4, 0, 4, 0), false, true},
    {kStatusProtected, 24, CRect(4, 0, 4, 0), true, false},  {kStatusBusy, 24, CRect(4, 0, 4, 0), false, false},
    {kStatusBusyData, 24, CRect(4, 0, 4, 0), false, false},  {kStatusBusyScript, 32, CRect(8, 0, 4, 8), false, false},
    {kStatusEngine, 220, CRect(4, 0, 4, 0), false, false},   {kStatusPrintQueue, 220, CRect(4, 0, 4, 0), false, false},
    {kStatusReadOnly, 0, CRect(4, 0, 4, 0), false, false},
};
const char16_t kStatusFileText[] =
    u"<TextBlock><Run Foreground='#808080'>C:\\Pictures\\</Run>a.jpg | 1/2/2026</TextBlock>";
const char16_t kStatusRatingText[] = u"<StackPanel Orientation='Horizontal'><TextBlock>**</TextBlock></StackPanel>";

}  // namespace

class StatusTestFrame : public PromptTestFrame {
 public:
  CXTPStatusBar statusBar;

 protected:
  void OnUpdateRating(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!g_statusLocked);
    pCmdUI->SetText(g_statusLocked ? u"<TextBlock>locked</TextBlock>" : kStatusRatingText);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StatusTestFrame, PromptTestFrame)
ON_UPDATE_COMMAND_UI(kStatusRating, OnUpdateRating)
END_MESSAGE_MAP()

namespace {

// The frame with the bar built as the main window builds it: the message
// pane first, then the others in their order of creation, each put where
// the table has it (the read-only pane stays last).
struct StatusSetup {
  CWinApp app;
  StatusTestFrame frame;
  CWnd* mainBefore = AfxGetMainWnd();

  StatusSetup() {
    g_statusLocked = false;
    EXPECT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED, RECT{0, 0, 800, 400}));
    CXTPStatusBar& bar = frame.statusBar;
    // The main window's style: child, visible, clipping, at the bottom with a line on top.
    EXPECT_TRUE(bar.Create(&frame, 0x56008200, AFX_IDW_STATUS_BAR));
    const UINT message = kStatusMessagePane;
    EXPECT_TRUE(bar.SetIndicators(&message, 1));
    bar.EnableMarkup();
    bar.GetPane(0)->SetPadding(8, 0, 4, 0);
    for (const UINT id : {kStatusReadOnly, kStatusFocusedFile, kStatusRating, kStatusProgress, kStatusProtected,
                          kStatusBusy, kStatusBusyData, kStatusBusyScript, kStatusEngine, kStatusPrintQueue}) {
      const StatusPaneRow& row = Row(id);
      CXTPStatusBarPane* pane = row.progress ? new CXTPStatusBarProgressPane : new CXTPStatusBarPane;
      const int at = id == kStatusReadOnly ? -1 : bar.GetPaneCount() - 1;
      EXPECT_TRUE(bar.AddIndicator(pane, id, at)) << id;
      pane->SetPadding(row.padding.left, row.padding.top, row.padding.right, row.padding.bottom);
      pane->SetWidth(row.width);
      pane->SetVisible(row.visible);
    }
    bar.FindPane(kStatusReadOnly)->SetText(u"<TextBlock>Read-only</TextBlock>");
    bar.FindPane(kStatusFocusedFile)->SetText(kStatusFileText);
    bar.FindPane(kStatusRating)->SetText(kStatusRatingText);
    AfxSetMainWnd(&frame);
  }
  ~StatusSetup() {
    AfxSetMainWnd(mainBefore);
    frame.DestroyWindow();
  }
  static const StatusPaneRow& Row(UINT id) {
    for (const StatusPaneRow& row : kStatusMainPanes)
      if (row.id == id) return row;
    return kStatusMainPanes[0];
  }
};

// The width the markup engine lays the text out in, with no padding.
int StatusMarkupWidth(const CString& text) {
  CXTPMarkupContext context;
  CXTPMarkupUIElement* element = context.Parse(text);
  EXPECT_NE(element, nullptr) << plat::ToUtf8(text.GetString());
  const int width = element ? XTPMarkupMeasureElement(element).cx : 0;
  XTPMarkupReleaseElement(element);
  return width;
}

// The bar's panes' rectangles in order, checked against the table: hidden
// ones empty, the shown ones side by side from 0 to the bar's width, each
// as wide as the table says (its laid-out text's and padding for width 0), the message pane
// taking the rest.
void StatusExpectLayout(CXTPStatusBar& bar, int barWidth, const char* when) {
  ASSERT_EQ(bar.GetPaneCount(), 11) << when;
  int x = 0, fixed = 0;
  for (int i = 1; i < 11; ++i) {
    const CXTPStatusBarPane* pane = bar.GetPane(i);
    if (!pane->IsVisible()) continue;
    fixed += pane->GetRect().Width();
  }
  for (int i = 0; i < 11; ++i) {
    const StatusPaneRow& row = kStatusMainPanes[i];
    const CXTPStatusBarPane* pane = bar.GetPane(i);
    EXPECT_EQ(pane->GetID(), row.id) << when << " pane " << i;
    EXPECT_EQ(bar.CommandToIndex(row.id), i) << when;
    const CRect r = pane->GetRect();
    if (!pane->IsVisible()) {
      EXPECT_TRUE(r.IsRectEmpty()) << when << " hidden pane " << row.id;
      continue;
    }
    int width = row.width;
    if (row.id == kStatusMessagePane)
      width = barWidth - fixed;
    else if (width == 0)
      width = StatusMarkupWidth(pane->GetText()) + row.padding.left + row.padding.right;
    EXPECT_EQ(r.left, x) << when << " pane " << row.id;
    EXPECT_EQ(r.Width(), width) << when << " pane " << row.id;
    EXPECT_EQ(r.top, 0) << when;
    EXPECT_EQ(r.bottom, 22) << when;
    x = r.right;
  }
  EXPECT_EQ(x, barWidth) << when << ": the last shown pane ends at the bar's right edge";
}

RECT StatusRectInFrame(CFrameWnd& frame, CWnd& wnd) {
  RECT r{};
  wnd.GetWindowRect(&r);
  frame.ScreenToClient(&r);
  return r;
}

}  // namespace

TEST(XTPStatusBar, TheMainWindowsPanesLieInTheirOrderAndTheMessagePaneTakesTheRest) {
  StatusSetup s;
  CXTPStatusBar& bar = s.frame.statusBar;
  s.frame.RecalcLayout();
  const RECT strip = StatusRectInFrame(s.frame, bar);
  EXPECT_EQ(strip.top, 400 - 22);
  EXPECT_EQ(strip.bottom, 400);
  EXPECT_EQ(strip.right - strip.left, 800);
  StatusExpectLayout(bar, 800, "at start");
  EXPECT_GT(bar.FindPane(kStatusFocusedFile)->GetRect().Width(), 8 + 20) << "as wide as its laid-out text";

  // Shown panes take their place in the order and the message pane gives way.
  const int messageBefore = bar.GetPane(0)->GetRect().Width();
  bar.FindPane(kStatusProgress)->SetVisible(TRUE);
  bar.FindPane(kStatusEngine)->SetVisible(TRUE);
  bar.FindPane(kStatusReadOnly)->SetVisible(TRUE);
  StatusExpectLayout(bar, 800, "with three more panes");
  EXPECT_EQ(bar.GetPane(0)->GetRect().Width(),
            messageBefore - 168 - 220 - (StatusMarkupWidth(u"<TextBlock>Read-only</TextBlock>") + 8));

  // Resizing the frame gives the bar its new width; only the message pane changes.
  s.frame.MoveWindow(0, 0, 1000, 300);
  s.frame.RecalcLayout();
  EXPECT_EQ(StatusRectInFrame(s.frame, bar).top, 300 - 22);
  StatusExpectLayout(bar, 1000, "after resizing");

  // A text that sizes its pane moves the panes after it.
  const int protectedLeft = bar.FindPane(kStatusProtected)->GetRect().left;
  bar.FindPane(kStatusFocusedFile)->SetText(u"<TextBlock>x</TextBlock>");
  EXPECT_LT(bar.FindPane(kStatusFocusedFile)->GetRect().Width(), 8 + 20);
  EXPECT_EQ(bar.FindPane(kStatusProtected)->GetRect().left, protectedLeft) << "the message pane takes up the slack";
  StatusExpectLayout(bar, 1000, "after a shorter text");
}

TEST(XTPStatusBar, PanesAreAddedFoundAndRemovedByIdAndIndex) {
  StatusSetup s;
  CXTPStatusBar& bar = s.frame.statusBar;
  s.frame.RecalcLayout();
  struct Case {
    const char* what;
    UINT id;
    int index;
    bool added;
  };
  const Case cases[] = {
      {"an id on the bar already", kStatusRating, 2, false},
      {"an index past the end", 600, 12, false},
      {"at the end", 600, -1, true},
      {"at the front", 601, 0, true},
      {"before the one at the end", 602, 12, true},
  };
  for (const Case& c : cases) {
    const int before = bar.GetPaneCount();
    CXTPStatusBarPane* pane = bar.AddIndicator(c.id, c.index);
    EXPECT_EQ(pane != nullptr, c.added) << c.what;
    EXPECT_EQ(bar.GetPaneCount(), before + (c.added ? 1 : 0)) << c.what;
    if (!pane) continue;
    EXPECT_EQ(pane->GetIndex(), c.index < 0 ? before : c.index) << c.what;
    EXPECT_EQ(bar.FindPane(c.id), pane) << c.what;
    EXPECT_EQ(pane->GetStatusBar(), &bar) << c.what;
  }
  EXPECT_EQ(bar.GetPane(0)->GetID(), 601u);
  EXPECT_EQ(bar.GetPane(11)->GetID(), kStatusReadOnly);
  EXPECT_EQ(bar.GetPane(12)->GetID(), 602u);
  EXPECT_EQ(bar.GetPane(13)->GetID(), 600u);
  // A pane refused is the bar's to delete all the same.
  EXPECT_FALSE(bar.AddIndicator(new CXTPStatusBarPane, kStatusRating));
  EXPECT_FALSE(bar.AddIndicator(nullptr, 700));
  // A pane of this bar (or another) stays where it is.
  CXTPStatusBarPane* rating = bar.FindPane(kStatusRating);
  EXPECT_FALSE(bar.AddIndicator(rating, 701));
  EXPECT_EQ(bar.FindPane(kStatusRating), rating);
  EXPECT_EQ(bar.FindPane(701), nullptr);

  EXPECT_TRUE(bar.RemoveIndicator(601));
  EXPECT_FALSE(bar.RemoveIndicator(601));
  EXPECT_EQ(bar.FindPane(601), nullptr);
  EXPECT_EQ(bar.CommandToIndex(kStatusRating), 2);
  EXPECT_EQ(bar.GetPane(-1), nullptr);
  EXPECT_EQ(bar.GetPane(bar.GetPaneCount()), nullptr);
  EXPECT_FALSE(bar.SetPaneText(bar.GetPaneCount(), u"none"));
  EXPECT_TRUE(bar.SetPaneText(2, u"<TextBlock>new</TextBlock>"));
  EXPECT_EQ(bar.FindPane(kStatusRating)->GetText(), CString(u"<TextBlock>new</TextBlock>"));
  bar.SetPaneWidth(2, 77);
  EXPECT_EQ(bar.FindPane(kStatusRating)->GetRect().Width(), 77);

  // Indicators in place of all panes: a separator first stretches, the
  // others show their prompts.
  const UINT ids[] = {ID_SEPARATOR, 2001, 2002};
  ASSERT_TRUE(bar.SetIndicators(ids, 3));
  ASSERT_EQ(bar.GetPaneCount(), 3);
  EXPECT_EQ(bar.GetPane(0)->GetStyle() & SBPS_STRETCH, static_cast<UINT>(SBPS_STRETCH));
  EXPECT_EQ(bar.GetPaneText(2), CString(u"Prompt 2002"));
  EXPECT_EQ(bar.GetPane(2)->GetRect().right, 800);
}

TEST(XTPStatusBar, TheMessagePaneShowsTheStatusHelpAndIdleUpdatesSetThePanes) {
  StatusSetup s;
  CXTPStatusBar& bar = s.frame.statusBar;
  s.frame.RecalcLayout();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1003, u"&Grid");
  s.frame.SendMessage(WM_MENUSELECT, (static_cast<WPARAM>(MF_HILITE) << 16) | 1003, reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(bar.GetPaneText(0), CString(u"Prompt 1003"));
  CString shown;
  bar.GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"Prompt 1003"));
  s.frame.SendMessage(WM_MENUSELECT, 0xFFFF0000u, 0);
  EXPECT_EQ(bar.GetPaneText(0), CString(u"Ready"));
  s.frame.SetMessageText(u"Scanning");
  EXPECT_EQ(bar.GetPaneText(0), CString(u"Scanning"));
  DestroyMenu(menu);

  struct Case {
    bool locked;
    bool enabled;
    const char16_t* text;
  };
  const Case cases[] = {{true, false, u"<TextBlock>locked</TextBlock>"}, {false, true, kStatusRatingText}};
  for (const Case& c : cases) {
    g_statusLocked = c.locked;
    s.app.OnIdle(0);
    const CXTPStatusBarPane* rating = bar.FindPane(kStatusRating);
    EXPECT_EQ(rating->IsEnabled() != FALSE, c.enabled) << "locked " << c.locked;
    EXPECT_EQ(rating->GetText(), CString(c.text)) << "locked " << c.locked;
    // The pass lays the panes out for their new texts once its handlers ran.
    StatusExpectLayout(bar, 800, c.locked ? "after the locked pass" : "after the unlocked pass");
  }
  // A hidden bar is left as it is.
  bar.ShowWindow(SW_HIDE);
  g_statusLocked = true;
  s.app.OnIdle(0);
  EXPECT_TRUE(bar.FindPane(kStatusRating)->IsEnabled());
}

TEST(XTPStatusBar, TheProgressPaneKeepsItsPositionInItsRangeAndStepsRoundIt) {
  struct Case {
    const char* what;
    int lower, upper;
    std::vector<int> positions;  // SetPos of each, or a step for INT_MIN
    int expected;
  };
  const int step = INT_MIN;
  const Case cases[] = {
      {"inside the range", 0, 100, {40}, 40},
      {"below the range", 10, 20, {3}, 10},
      {"above the range", 0, 50, {70}, 50},
      {"three steps of ten", 0, 100, {0, step, step, step}, 30},
      {"a step past the end starts again", 0, 100, {95, step}, 5},
      {"an upper bound below the lower", 30, 10, {40}, 30},
  };
  for (const Case& c : cases) {
    CXTPStatusBarProgressPane pane;
    pane.SetRange(c.lower, c.upper);
    for (const int p : c.positions) {
      if (p == step)
        pane.StepIt();
      else
        pane.SetPos(p);
    }
    EXPECT_EQ(pane.GetPos(), c.expected) << c.what;
  }
  CXTPStatusBarProgressPane pane;
  pane.SetRange(0, 200);
  int lower = -1, upper = -1;
  pane.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 200);
}
