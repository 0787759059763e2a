// The toolkit's tips on the screen (offscreen platform), delays shortened:
// CXTPTipWindow with margins and a line space shows its lines (and the
// title in bold when asked) at the size they take, in its colours, with a
// thicker frame or the drop shadow's strip as its style says, below the
// point it is given, after its delay, and hides after its display time and
// when the pointer leaves its rectangle or every window; a
// CXTPToolTipContext that its host's pre-translation hands the messages to
// shows the title and the description of the tool the host's hit test
// fills in, a balloon with its stem above the body, and a markup text
// measured and drawn through the markup engine (a text that does not parse
// shows as it is), and the image numbered the tool's hit code plus a base.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/Mouse.h"
#include "ui/XTPToolTip.h"
#include "user/GuiHost.h"
#include "win32/Sync.h"

using uiqttest::GuiProcess;

namespace {

constexpr int kXtpTipsQtMove = 5;

void XtpTipsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

void XtpTipsMove(HWND hwnd, POINT screen) {
  plat::ui::MouseEventForTesting mouse;
  mouse.type = kXtpTipsQtMove;
  mouse.screen = screen;
  ASSERT_TRUE(plat::ui::SendMouseEventForTesting(hwnd, mouse));
  XtpTipsPump();
}

bool XtpTipsVisible(HWND hwnd, bool visible) {
  return testsupport::Eventually([&] {
    XtpTipsPump();
    return (::IsWindowVisible(hwnd) != FALSE) == visible && plat::ui::WidgetOfWindowForTesting(hwnd).visible == visible;
  });
}

// The extent of a line in the default GUI font (bold: its bold face).
SIZE XtpTipsExtent(const std::u16string& text, bool bold = false, UINT format = DT_SINGLELINE | DT_NOPREFIX) {
  LOGFONTW lf{};
  ::GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  if (bold) lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

struct XtpTipsPixels {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  // Whether a row between x0 and x1 holds a pixel of the text (nearer to
  // the text colour than to the background).
  bool RowHasText(int y, int x0, int x1, uint32_t back) const {
    for (int x = x0; x < x1; ++x)
      if (Distance(At(x, y), back) > 90) return true;
    return false;
  }
  static int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
      d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
  }
};

XtpTipsPixels XtpTipsGrab(HWND hwnd, const testsupport::TestFolder& folder) {
  XtpTipsPixels p;
  p.argb = plat::ui::GrabWidgetForTesting(hwnd, folder.Posix("tip.png"), &p.width, &p.height);
  return p;
}

// 0xRRGGBB of a COLORREF.
uint32_t XtpTipsRgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

TEST_F(GuiProcess, ATipWindowShowsItsLinesBetweenItsMarginsWithItsLineSpaceInItsColours) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"Parent", WS_OVERLAPPED | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  CXTPTipWindow tip;
  ASSERT_TRUE(tip.Create(&parent));
  EXPECT_FALSE(tip.IsWindowVisible());
  const COLORREF back = RGB(255, 255, 204), text = RGB(0, 0, 160);
  tip.SetMargins(CSize(6, 3));
  tip.SetLineSpace(4);
  tip.SetTipColors(back, text, FALSE);
  tip.SetTipText(u"A title", u"The first line\r\nThe second, longer line", FALSE);
  const SIZE first = XtpTipsExtent(u"The first line"), second = XtpTipsExtent(u"The second, longer line");
  const SIZE title = XtpTipsExtent(u"A title", true);

  struct Case {
    const char* name;
    DWORD style;
    BOOL showTitle;
    int border, shadow;
  };
  const Case cases[] = {
      {"plain, two lines", 0, FALSE, 1, 0},
      {"the dialogs' style: drop and alpha shadow", TWS_XT_DROPSHADOW | TWS_XT_ALPHASHADOW, FALSE, 1, 4},
      {"thick border with the title", TWS_XT_THICKBORDER, TRUE, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer rests in the rectangle the tip is for.
    POINT pointer{150, 150};
    XtpTipsMove(parent.m_hWnd, pointer);
    ASSERT_TRUE(tip.ShowTipWindow(CRect(20, 20, 200, 100), CPoint(50, 50), c.style, 30, 60000, FALSE, c.showTitle));
    ASSERT_TRUE(XtpTipsVisible(tip.m_hWnd, true));
    const plat::ui::WidgetStateForTesting widget = plat::ui::WidgetOfWindowForTesting(tip.m_hWnd);
    EXPECT_TRUE(widget.isWindow);
    EXPECT_TRUE(widget.staysOnTop);
    const int titleRows = c.showTitle ? title.cy + 4 : 0;
    const LONG textWidth = std::max<LONG>({first.cx, second.cx, c.showTitle ? title.cx : 0});
    const LONG width = textWidth + 2 * (6 + c.border) + c.shadow;
    const LONG height = titleRows + first.cy + 4 + second.cy + 2 * (3 + c.border) + c.shadow;
    EXPECT_EQ(widget.geometry.left, 150);
    EXPECT_EQ(widget.geometry.top, 150 + 20);
    EXPECT_EQ(widget.geometry.right - widget.geometry.left, width);
    EXPECT_EQ(widget.geometry.bottom - widget.geometry.top, height);

    const XtpTipsPixels p = XtpTipsGrab(tip.m_hWnd, folder);
    ASSERT_EQ(p.width, width);
    ASSERT_EQ(p.height, height);
    EXPECT_EQ(p.At(0, 0), XtpTipsRgb(text)) << "the frame";
    EXPECT_EQ(p.At(c.border, c.border + 1), XtpTipsRgb(back)) << "inside the margin";
    if (c.shadow) EXPECT_EQ(p.At(width - 2, height - 2), 0x808080u) << "the shadow's strip";
    const int left = c.border + 6, right = width - c.shadow - c.border;
    int y = c.border + 3 + titleRows;
    if (c.showTitle) EXPECT_TRUE(p.RowHasText(c.border + 3 + title.cy / 2, left, right, XtpTipsRgb(back)));
    bool firstHasText = false, secondHasText = false, gapIsBackground = true;
    for (int row = y; row < y + first.cy; ++row) firstHasText |= p.RowHasText(row, left, right, XtpTipsRgb(back));
    for (int row = y + first.cy; row < y + first.cy + 4; ++row)
      gapIsBackground &= !p.RowHasText(row, c.border, right, XtpTipsRgb(back));
    for (int row = y + first.cy + 4; row < y + first.cy + 4 + second.cy; ++row)
      secondHasText |= p.RowHasText(row, left, right, XtpTipsRgb(back));
    EXPECT_TRUE(firstHasText);
    EXPECT_TRUE(gapIsBackground);
    EXPECT_TRUE(secondHasText);
    tip.HideTipWindow();
    EXPECT_TRUE(XtpTipsVisible(tip.m_hWnd, false));
  }

  // It shows no sooner than its delay and hides by itself after its display time.
  XtpTipsMove(parent.m_hWnd, POINT{150, 150});
  const DWORD asked = GetTickCount();
  ASSERT_TRUE(tip.ShowTipWindow(CRect(20, 20, 200, 100), CPoint(50, 50), 0, 150, 300, FALSE, TRUE));
  ASSERT_TRUE(XtpTipsVisible(tip.m_hWnd, true));
  EXPECT_GE(GetTickCount() - asked, 150u);
  EXPECT_TRUE(XtpTipsVisible(tip.m_hWnd, false));

  // Shown again, it hides once the pointer leaves its rectangle.
  XtpTipsMove(parent.m_hWnd, POINT{150, 150});
  ASSERT_TRUE(tip.ShowTipWindow(CRect(20, 20, 200, 100), CPoint(50, 50), 0, 0, 60000, FALSE, TRUE));
  ASSERT_TRUE(XtpTipsVisible(tip.m_hWnd, true));
  XtpTipsMove(parent.m_hWnd, POINT{450, 350});
  EXPECT_TRUE(XtpTipsVisible(tip.m_hWnd, false));
  // And when the pointer leaves every window of the program.
  XtpTipsMove(parent.m_hWnd, POINT{150, 150});
  ASSERT_TRUE(tip.ShowTipWindow(CRect(20, 20, 200, 100), CPoint(50, 50), 0, 0, 30000, FALSE, TRUE));
  ASSERT_TRUE(XtpTipsVisible(tip.m_hWnd, true));
  ASSERT_TRUE(plat::ui::SendLeaveEventForTesting(parent.m_hWnd));
  EXPECT_TRUE(XtpTipsVisible(tip.m_hWnd, false));
}

namespace {

// A host whose one tool fills its top left; its pre-translation hands
// every message to its tool-tip context.
class XtpTipsHost : public CWnd {
 public:
  CXTPToolTipContext context;
  CString toolText;

  BOOL PreTranslateMessage(MSG* pMsg) override {
    context.FilterToolTipMessage(this, pMsg);
    return CWnd::PreTranslateMessage(pMsg);
  }
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
    const CRect tool(0, 0, 150, 100);
    if (!tool.PtInRect(point)) return -1;
    CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, tool, 5, toolText);
    return 5;
  }
};

}  // namespace

TEST_F(GuiProcess, AToolTipContextShowsTheHostsToolWithTitleAndDescriptionBalloonMarkupAndImage) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  XtpTipsHost host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(50, 50, 450, 350), nullptr, 0));
  CXTPToolTipContext& context = host.context;
  const COLORREF back = RGB(240, 240, 255), text = RGB(120, 0, 0);
  context.SetTipBkColor(back);
  context.SetTipTextColor(text);
  context.SetMargin(CRect(2, 2, 2, 2));
  context.SetMaxTipWidth(300);
  context.SetDelayTime(TTDT_INITIAL, 30);
  context.SetDelayTime(TTDT_RESHOW, 30);
  EXPECT_EQ(context.GetDelayTime(TTDT_AUTOPOP), 5000);
  const int inset = 2 + 3;

  // Shows the tool's text once and hides it, giving its size and pixels.
  int spot = 0;
  const auto show = [&](const CString& toolText, XtpTipsPixels* pixels) {
    host.toolText = toolText;
    host.context.CancelToolTips();
    // Each turn leaves the tool and comes back, so the tip is asked anew.
    XtpTipsMove(host.m_hWnd, POINT{50 + 300, 50 + 250});
    XtpTipsMove(host.m_hWnd, POINT{50 + 20 + spot, 50 + 20});
    spot = (spot + 7) % 50;
    CWnd* tip = context.GetToolTip();
    EXPECT_NE(tip, nullptr);
    if (!tip || !XtpTipsVisible(tip->m_hWnd, true)) return CSize(0, 0);
    RECT r{};
    tip->GetWindowRect(&r);
    if (pixels) *pixels = XtpTipsGrab(tip->m_hWnd, folder);
    return CSize(r.right - r.left, r.bottom - r.top);
  };

  // Title and description: the title in bold on top, the description under it.
  context.ShowTitleAndDescription(TRUE);
  XtpTipsPixels p;
  const CSize both = show(u"Rename\nGives the selected file a new name", &p);
  const SIZE title = XtpTipsExtent(u"Rename", true);
  const SIZE description = XtpTipsExtent(u"Gives the selected file a new name", false, DT_NOPREFIX | DT_WORDBREAK);
  EXPECT_EQ(both.cx, 2 * inset + std::max(title.cx, description.cx));
  EXPECT_EQ(both.cy, 2 * inset + title.cy + 4 + description.cy);
  ASSERT_EQ(p.height, both.cy);
  EXPECT_EQ(p.At(0, 0), XtpTipsRgb(text)) << "the frame";
  EXPECT_EQ(p.At(2, 2), XtpTipsRgb(back));
  bool titleRow = false, descriptionRow = false;
  for (int y = inset; y < inset + title.cy; ++y) titleRow |= p.RowHasText(y, inset, p.width - inset, XtpTipsRgb(back));
  for (int y = inset + title.cy + 4; y < p.height - inset; ++y)
    descriptionRow |= p.RowHasText(y, inset, p.width - inset, XtpTipsRgb(back));
  EXPECT_TRUE(titleRow);
  EXPECT_TRUE(descriptionRow);

  // Without the split the whole text is the body.
  context.ShowTitleAndDescription(FALSE);
  const CSize plain = show(u"One text only", nullptr);
  EXPECT_EQ(plain.cy, 2 * inset + XtpTipsExtent(u"One text only").cy);

  // A balloon has its stem above the same body.
  context.SetStyle(xtpToolTipBalloon);
  const CSize balloon = show(u"One text only", nullptr);
  EXPECT_EQ(balloon.cx, plain.cx);
  EXPECT_EQ(balloon.cy, plain.cy + 10);

  // Markup is measured as the engine lays it out, not as its source text;
  // a text that does not parse shows as it is.
  context.SetStyle(xtpToolTipMarkup);
  const CString markup = u"<TextBlock><Bold>Two</Bold> words</TextBlock>";
  const CSize laidOut = show(markup, &p);
  EXPECT_LT(laidOut.cx, 2 * inset + XtpTipsExtent(markup.GetString()).cx);
  EXPECT_GT(laidOut.cx, 2 * inset);
  bool markupRow = false;
  for (int y = inset; y < p.height - inset; ++y) markupRow |= p.RowHasText(y, inset, p.width - inset, XtpTipsRgb(back));
  EXPECT_TRUE(markupRow);
  const CSize broken = show(u"<TextBlock>not closed", nullptr);
  EXPECT_EQ(broken.cx, 2 * inset + XtpTipsExtent(u"<TextBlock>not closed", false, DT_NOPREFIX | DT_WORDBREAK).cx);

  // The image numbered the hit code plus the base shows left of the text.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, 16, 12);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT all{0, 0, 16, 12};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  SelectObject(dc, old);
  const UINT id = 105;
  ASSERT_TRUE(XTPImageManager()->SetIcons(picture, &id, 1, CSize(16, 12)));
  DeleteObject(red);
  DeleteObject(picture);
  DeleteDC(dc);
  context.SetStyle(xtpToolTipStandard);
  context.ShowImage(TRUE, 100);
  const CSize pictured = show(u"One text only", &p);
  EXPECT_EQ(pictured.cx, plain.cx + 16 + 4);
  ASSERT_GT(p.width, inset + 8);
  EXPECT_EQ(p.At(inset + 8, inset + 6), 0xFF0000u);
  XTPImageManager()->RemoveAll();
}
