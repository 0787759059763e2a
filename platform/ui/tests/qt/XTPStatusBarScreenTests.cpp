// The toolkit's status bar on the screen (offscreen platform), in the
// pixels of its grab: the line along its top, plain and markup texts in
// their panes' colours (markup that sets no colour takes its pane's), a
// text that does not parse shown as it is, a disabled pane without its
// text, a hidden pane nowhere, the progress pane filled to its position in
// its range, a pane of the program's own drawn by its OnDraw at its
// rectangle, an icon of the image manager left of a pane's text, the
// status help in the message pane, and a pane's tip shown through the
// toolkit's tip context while the pointer rests on it, and a press of the
// pointer reaching the pane under it; a pane's new text repaints that pane
// and the panes it moved only.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxRes.h"
#include "ui/XTPStatusBar.h"
#include "user/GuiHost.h"

using uiqttest::GuiProcess;

namespace {

constexpr COLORREF kStatusScreenOwnColour = RGB(200, 0, 200);
constexpr COLORREF kStatusScreenIconColour = RGB(0, 200, 200);
constexpr int kStatusScreenQtPress = 2, kStatusScreenQtRelease = 3, kStatusScreenQtMove = 5;

// A pane of the program's own: fills its rectangle less 2 pixels, and
// remembers where it was asked to draw.
class StatusScreenOwnPane : public CXTPStatusBarPane {
 public:
  std::vector<CRect> drawnAt;
  void OnDraw(CDC* pDC, CRect rcItem) override {
    drawnAt.push_back(rcItem);
    CRect inside = rcItem;
    inside.DeflateRect(2, 2);
    pDC->FillSolidRect(&inside, kStatusScreenOwnColour);
  }
};

class StatusScreenFrame : public CFrameWnd {
 public:
  void GetMessageString(UINT nID, CString& rMessage) const override {
    rMessage = nID == AFX_IDS_IDLEMESSAGE ? u"Ready" : u"Gives the file a new name";
  }
};

void StatusScreenPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

uint32_t StatusScreenRgb(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

struct StatusScreenGrab {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFFu;
  }
  // How many pixels of the rectangle are of the colour (or, with near, within 60 of it on each channel).
  int Count(const CRect& r, uint32_t colour, bool near = false) const {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(height, static_cast<int>(r.bottom)); ++y)
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(width, static_cast<int>(r.right)); ++x) {
        const uint32_t p = At(x, y);
        bool same = p == colour;
        if (near) {
          same = true;
          for (int shift : {0, 8, 16})
            same &= std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) <= 60;
        }
        n += same ? 1 : 0;
      }
    return n;
  }
  // Pixels of the rectangle that are not the background.
  int Inked(const CRect& r, uint32_t background) const {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(height, static_cast<int>(r.bottom)); ++y)
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(width, static_cast<int>(r.right)); ++x)
        n += At(x, y) != background ? 1 : 0;
    return n;
  }
};

StatusScreenGrab StatusScreenShot(CXTPStatusBar& bar, testsupport::TestFolder& folder) {
  StatusScreenPump();
  StatusScreenGrab g;
  g.pixels = plat::ui::GrabWidgetForTesting(bar.m_hWnd, folder.Posix("bar.png"), &g.width, &g.height);
  return g;
}

// A frame on the screen with a bar of one message pane at its bottom.
bool StatusScreenMake(StatusScreenFrame& frame, CXTPStatusBar& bar, const RECT& rect,
                      DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) {
  const UINT message = ID_SEPARATOR;
  return frame.Create(nullptr, u"Frame", WS_OVERLAPPED | WS_VISIBLE, rect) && bar.Create(&frame, style) &&
         bar.SetIndicators(&message, 1);
}

}  // namespace

TEST_F(GuiProcess, StatusBarPanesDrawTheirTextsMarkupProgressIconsAndOwnPaintingInTheirRectangles) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  StatusScreenFrame frame;
  CXTPStatusBar bar;
  ASSERT_TRUE(StatusScreenMake(frame, bar, RECT{20, 20, 820, 220},
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP));
  bar.EnableMarkup();
  bar.GetPane(0)->SetPadding(8, 0, 4, 0);

  CXTPStatusBarPane* plain = bar.AddIndicator(601);
  plain->SetText(u"<TextBlock>unclosed");
  plain->SetTextColor(RGB(0, 0, 255));
  plain->SetPadding(4, 0, 4, 0);
  CXTPStatusBarPane* red = bar.AddIndicator(602);
  red->SetText(u"<TextBlock><Run Foreground='#FF0000'>Red words</Run></TextBlock>");
  red->SetPadding(4, 0, 4, 0);
  CXTPStatusBarPane* tinted = bar.AddIndicator(608);
  tinted->SetText(u"<TextBlock>Tinted words</TextBlock>");
  tinted->SetTextColor(RGB(0, 140, 0));
  tinted->SetPadding(4, 0, 4, 0);
  CXTPStatusBarPane* disabled = bar.AddIndicator(603);
  disabled->SetText(u"<TextBlock><Run Foreground='#FF0000'>Not shown</Run></TextBlock>");
  disabled->SetEnabled(FALSE);
  CXTPStatusBarPane* hidden = bar.AddIndicator(604);
  hidden->SetText(u"<TextBlock><Run Foreground='#00FF00'>Hidden</Run></TextBlock>");
  hidden->SetVisible(FALSE);
  auto* progress = new CXTPStatusBarProgressPane;
  ASSERT_TRUE(bar.AddIndicator(progress, 605));
  progress->SetWidth(108);
  progress->SetPadding(4, 0, 4, 0);
  progress->SetRange(0, 200);
  progress->SetPos(50);
  auto* own = new StatusScreenOwnPane;
  ASSERT_TRUE(bar.AddIndicator(own, 606));
  own->SetWidth(24);
  own->SetPadding(4, 0, 4, 0);

  // An icon of 12 by 12 pixels under the id the pane names.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, 12, 12);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT all{0, 0, 12, 12};
  HBRUSH brush = CreateSolidBrush(kStatusScreenIconColour);
  FillRect(dc, &all, brush);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteDC(dc);
  CXTPImageManager images;
  const UINT iconId = 301;
  ASSERT_TRUE(images.SetIcons(picture, &iconId, 1, CSize(12, 12)));
  DeleteObject(picture);
  bar.SetImageManager(&images);
  CXTPStatusBarPane* icon = bar.AddIndicator(607);
  icon->SetPadding(4, 0, 4, 0);
  icon->SetIconIndex(static_cast<int>(iconId));
  icon->SetText(u"<TextBlock>Locked</TextBlock>");

  frame.RecalcLayout();
  frame.SendMessage(WM_MENUSELECT, (static_cast<WPARAM>(MF_HILITE) << 16) | 1003, 0);
  ASSERT_EQ(bar.GetPaneText(0), CString(u"Gives the file a new name"));

  StatusScreenGrab g = StatusScreenShot(bar, folder);
  ASSERT_EQ(g.width, 800);
  ASSERT_EQ(g.height, 22);
  const uint32_t background = g.At(1, 1);
  // The line along the top.
  EXPECT_NE(g.At(1, 0), background);
  EXPECT_EQ(g.Count(CRect(0, 0, 800, 1), g.At(1, 0)), 800);

  // The message pane shows the status help.
  EXPECT_GT(g.Inked(bar.GetPane(0)->GetRect(), background), 20);
  // A text that does not parse shows as it is, in the pane's colour, and sizes its pane.
  const CRect plainRect = plain->GetRect();
  EXPECT_GT(g.Count(plainRect, StatusScreenRgb(RGB(0, 0, 255)), true), 20);
  EXPECT_GT(plainRect.Width(), 60) << "the source text's width, not an empty tree's";
  // Markup draws its run in its own colour.
  EXPECT_GT(g.Count(red->GetRect(), 0xFF0000u, true), 10);
  // Markup that sets no colour takes the pane's.
  EXPECT_GT(g.Count(tinted->GetRect(), StatusScreenRgb(RGB(0, 140, 0)), true), 10);
  EXPECT_EQ(g.Count(tinted->GetRect(), 0x000000u, true), 0);
  // A disabled pane keeps its room but not its text; a hidden one has neither.
  EXPECT_GT(disabled->GetRect().Width(), 20);
  EXPECT_EQ(g.Count(disabled->GetRect(), 0xFF0000u, true), 0);
  EXPECT_TRUE(hidden->GetRect().IsRectEmpty());
  EXPECT_EQ(g.Count(CRect(0, 0, 800, 22), 0x00FF00u, true), 0);
  EXPECT_EQ(progress->GetRect().left, disabled->GetRect().right) << "the hidden pane takes no room";

  // The progress bar (100 pixels inside the padding, 98 inside its frame)
  // is filled a quarter of the way along its middle row.
  const CRect p = progress->GetRect();
  ASSERT_EQ(p.Width(), 108);
  const int middle = (p.top + p.bottom) / 2;
  const CRect row(p.left, middle, p.right, middle + 1);
  const uint32_t fill = g.At(p.left + 4 + 2, middle);
  EXPECT_NE(fill, background);
  EXPECT_EQ(g.Count(row, fill), 98 / 4);
  progress->StepIt();
  progress->StepIt();
  g = StatusScreenShot(bar, folder);
  EXPECT_EQ(g.Count(row, fill), 98 * 70 / 200);

  // The own pane drew itself at its rectangle.
  const CRect ownRect = own->GetRect();
  ASSERT_FALSE(own->drawnAt.empty());
  EXPECT_EQ(own->drawnAt.back(), ownRect);
  EXPECT_EQ(g.At(ownRect.CenterPoint().x, ownRect.CenterPoint().y), StatusScreenRgb(kStatusScreenOwnColour));
  EXPECT_EQ(g.Count(ownRect, StatusScreenRgb(kStatusScreenOwnColour)), (24 - 4) * (22 - 4));

  // The icon sits inside the padding, vertically centred, before the text.
  const CRect iconRect = icon->GetRect();
  EXPECT_EQ(g.Count(CRect(iconRect.left + 4, 5, iconRect.left + 16, 17), StatusScreenRgb(kStatusScreenIconColour)),
            12 * 12);
  EXPECT_GT(g.Inked(CRect(iconRect.left + 18, 0, iconRect.right, 22), background), 10);
  EXPECT_EQ(iconRect.right, 800);
  CXTPMarkupContext context;
  CXTPMarkupUIElement* locked = context.Parse(u"<TextBlock>Locked</TextBlock>");
  EXPECT_EQ(iconRect.Width(), 4 + 12 + 2 + XTPMarkupMeasureElement(locked).cx + 4);
  XTPMarkupReleaseElement(locked);

  // The status help goes once the menu closes.
  frame.SendMessage(WM_MENUSELECT, 0xFFFF0000u, 0);
  EXPECT_EQ(bar.GetPaneText(0), CString(u"Ready"));
  bar.SetImageManager(nullptr);
  bar.DestroyWindow();
  frame.DestroyWindow();
}

// A pane's new text repaints the pane alone while no pane moves; a text
// that widens its pane repaints it and every pane it moved, each drawn
// where it now lies.
TEST_F(GuiProcess, ANewPaneTextRepaintsThatPaneAndThePanesItMovedOnly) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  StatusScreenFrame frame;
  CXTPStatusBar bar;
  ASSERT_TRUE(StatusScreenMake(frame, bar, RECT{20, 20, 820, 220}));
  CXTPStatusBarPane* fixed = bar.AddIndicator(601);
  fixed->SetWidth(80);
  fixed->SetText(u"one");
  CXTPStatusBarPane* sized = bar.AddIndicator(602);
  sized->SetText(u"short");
  auto* own = new StatusScreenOwnPane;
  ASSERT_TRUE(bar.AddIndicator(own, 603));
  own->SetWidth(24);
  frame.RecalcLayout();
  StatusScreenShot(bar, folder);
  RECT update{};
  ASSERT_FALSE(GetUpdateRect(bar.m_hWnd, &update, FALSE));

  const struct {
    const char* what;
    CXTPStatusBarPane* pane;
    const char16_t* text;
    bool moves;
  } cases[] = {
      {"a pane of its own width", fixed, u"two", false},
      {"a pane that sizes itself, the same text", sized, u"short", false},
      {"a pane that sizes itself, a wider text", sized, u"a much longer text than before", true},
  };
  // The last pane keeps its place whatever the others do: the message
  // pane before them gives or takes the room.
  const CRect ownRect = own->GetRect();
  const size_t ownDrawn = own->drawnAt.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CRect fixedBefore = fixed->GetRect();
    const CString before = c.pane->GetText();
    c.pane->SetText(c.text);
    const bool marked = GetUpdateRect(bar.m_hWnd, &update, FALSE) != FALSE;
    if (before == CString(c.text)) {
      EXPECT_FALSE(marked) << "nothing changed";
    } else if (!c.moves) {
      EXPECT_EQ(CRect(update), c.pane->GetRect());
    } else {
      EXPECT_LT(fixed->GetRect().left, fixedBefore.left);
      EXPECT_EQ(CRect(update), CRect(0, 0, ownRect.left, 22)) << "the message pane and the panes that moved";
    }
    const StatusScreenGrab g = StatusScreenShot(bar, folder);
    EXPECT_EQ(own->GetRect(), ownRect);
    EXPECT_EQ(own->drawnAt.size(), ownDrawn) << "not drawn again";
    EXPECT_EQ(g.Count(ownRect, StatusScreenRgb(kStatusScreenOwnColour)), (24 - 4) * (22 - 4));
    EXPECT_EQ(g.Count(CRect(0, 0, 800, 22), StatusScreenRgb(kStatusScreenOwnColour)), (24 - 4) * (22 - 4))
        << "nowhere else";
    EXPECT_GT(g.Inked(c.pane->GetRect(), g.At(1, 1)), 5) << "the text shows";
  }
  bar.DestroyWindow();
  frame.DestroyWindow();
}

namespace {

// A pane that is a button: it remembers where it was pressed.
class StatusScreenButtonPane : public CXTPStatusBarPane {
 public:
  std::vector<CPoint> pressedAt;
  void OnLButtonDown(CPoint point) override { pressedAt.push_back(point); }
};

}  // namespace

TEST_F(GuiProcess, AStatusBarPanesTipShowsWhileThePointerRestsOnItAndAPressReachesThePane) {
  if (!StartGuiProcess()) return;
  StatusScreenFrame frame;
  CXTPStatusBar bar;
  ASSERT_TRUE(StatusScreenMake(frame, bar, RECT{20, 20, 620, 220}));
  auto* pane = new StatusScreenButtonPane;
  ASSERT_TRUE(bar.AddIndicator(pane, 512));
  pane->SetWidth(40);
  pane->SetTooltip(u"Protected files are hidden");
  bar.GetToolTipContext()->SetDelayTime(TTDT_INITIAL, 30);
  frame.RecalcLayout();

  const auto pointer = [&](int type, CPoint client) {
    POINT screen = client;
    bar.ClientToScreen(&screen);
    plat::ui::MouseEventForTesting mouse;
    mouse.type = type;
    mouse.button = type == kStatusScreenQtMove ? 0 : 1;
    mouse.buttons = type == kStatusScreenQtPress ? 1 : 0;
    mouse.screen = screen;
    ASSERT_TRUE(plat::ui::SendMouseEventForTesting(bar.m_hWnd, mouse));
    StatusScreenPump();
  };
  const auto tipShows = [&](bool shown) {
    return testsupport::Eventually([&] {
      StatusScreenPump();
      CWnd* tip = bar.GetToolTipContext()->GetToolTip();
      if (!tip) return !shown;
      const bool visible = ::IsWindowVisible(tip->m_hWnd) && plat::ui::WidgetOfWindowForTesting(tip->m_hWnd).visible;
      return shown ? visible && bar.GetToolTipContext()->GetCurrentHit() == pane->GetIndex() : !visible;
    });
  };
  // Over the message pane, which has no tip, nothing shows; over the pane its tip does.
  pointer(kStatusScreenQtMove, CPoint(10, 10));
  EXPECT_TRUE(tipShows(false));
  const CPoint middle = pane->GetRect().CenterPoint();
  pointer(kStatusScreenQtMove, middle);
  EXPECT_TRUE(tipShows(true));
  // A press on the pane hides the tip and reaches the pane; one on the
  // message pane reaches no other.
  pointer(kStatusScreenQtPress, middle);
  pointer(kStatusScreenQtRelease, middle);
  EXPECT_TRUE(tipShows(false));
  pointer(kStatusScreenQtPress, CPoint(10, 10));
  pointer(kStatusScreenQtRelease, CPoint(10, 10));
  EXPECT_EQ(pane->pressedAt, (std::vector<CPoint>{middle}));
  pointer(kStatusScreenQtMove, CPoint(10, 10));
  EXPECT_TRUE(tipShows(false));
  bar.DestroyWindow();
  frame.DestroyWindow();
}
