// Buttons and statics on the screen (offscreen platform): each control of
// the GUI thread shows as a widget of the toolkit that follows the
// control's state; clicks and the space bar on that widget reach the
// control as its own input and give Windows' notifications; the parent's
// WM_CTLCOLORSTATIC answer (a brush and text colour, the null brush, none)
// shows in the pixels of the parent's grab, and so does a font the parent
// puts into the DC; images, a cut text's ellipsis and a disabled window show
// in the widgets; the focused push button shows a dotted focus rectangle
// inside its edge, whichever way the focus came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "qt/GuiProcess.h"
#include "qt/ControlWidgetsTesting.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxCtrls.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "user/GuiHost.h"

using plat::ui::ControlWidgetOfWindowForTesting;
using uiqttest::GuiProcess;

namespace {
std::vector<std::pair<UINT, UINT>> g_buttonWidgetsNotified;
}  // namespace

// The dialog-like parent: blue where nothing covers it, and the colours of
// its statics by id (9998: the null brush, as the localised windows do).
class ButtonWidgetsParent : public CWnd {
 public:
  CBrush red{RGB(255, 0, 0)};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) g_buttonWidgetsNotified.push_back({LOWORD(wParam), HIWORD(wParam)});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBrush blue(RGB(0, 0, 255));
    dc.FillRect(&client, &blue);
  }
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    if (nCtlColor == CTLCOLOR_STATIC && id == 9998) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (nCtlColor == CTLCOLOR_STATIC && id == 9001) {
      pDC->SetTextColor(RGB(0, 255, 0));
      return red;
    }
    // ---- a font of the parent's choice in the DC
    if (nCtlColor == CTLCOLOR_STATIC && id == 9003 && bold.GetSafeHandle()) pDC->SelectObject(&bold);
    // ----
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  }
  DECLARE_MESSAGE_MAP()

 public:
  // ---- the font 9003 is drawn in, when made
  CFont bold;
  // ----
};

BEGIN_MESSAGE_MAP(ButtonWidgetsParent, CWnd)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

void ButtonWidgetsPump() {
  while (plat::ui::detail::PumpQueuedMessages(1000) > 0) {
  }
}

HWND ButtonWidgetsControl(CWnd& parent, const char16_t* cls, DWORD style, UINT id, const char16_t* text, RECT r) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                         nullptr);
}

}  // namespace

TEST_F(GuiProcess, EachButtonAndStaticShowsAsTheToolkitsWidgetOfItsKind) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"controls", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  struct Case {
    const char16_t* cls;
    DWORD style;
    const char16_t* text;
    const char* widget;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"BUTTON", BS_PUSHBUTTON, u"&Open", "QPushButton", u"&Open"},
      {u"BUTTON", BS_DEFPUSHBUTTON, u"OK", "QPushButton", u"OK"},
      {u"BUTTON", BS_AUTOCHECKBOX, u"&Recursive", "QCheckBox", u"&Recursive"},
      {u"BUTTON", BS_AUTORADIOBUTTON, u"One", "QRadioButton", u"One"},
      {u"BUTTON", BS_GROUPBOX, u"&Options", "QGroupBox", u"Options"},
      {u"STATIC", SS_LEFT, u"&Name && place:", "QLabel", u"Name & place:"},
      {u"STATIC", SS_LEFT | SS_NOPREFIX, u"a&b", "QLabel", u"a&b"},
      {u"STATIC", SS_ETCHEDHORZ, u"", "QFrame", u""},
  };
  int y = 5;
  for (const Case& c : cases) {
    HWND control = ButtonWidgetsControl(parent, c.cls, c.style, 100, c.text, RECT{5, y, 200, y + 24});
    ASSERT_NE(control, nullptr);
    y += 26;
    const plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(control);
    EXPECT_TRUE(w.exists) << c.widget;
    EXPECT_EQ(w.className, c.widget);
    EXPECT_EQ(w.text, c.shown) << c.widget;
  }
  // Owner-drawn controls draw through their window's surface.
  HWND owner = ButtonWidgetsControl(parent, u"BUTTON", BS_OWNERDRAW, 101, u"", RECT{210, 5, 300, 30});
  EXPECT_FALSE(ControlWidgetOfWindowForTesting(owner).exists);
}

TEST_F(GuiProcess, TheWidgetFollowsTheButtonsStateAndItsStyleChanges) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"controls", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CButton check;
  ASSERT_TRUE(check.Create(u"Three", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(5, 5, 150, 25), &parent, 7));
  check.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(check.m_hWnd).checkState, 2);
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(check.m_hWnd).checkState, 1);
  check.SetWindowText(u"Renamed");
  EXPECT_EQ(ControlWidgetOfWindowForTesting(check.m_hWnd).text, u"Renamed");
  check.SetState(TRUE);
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(check.m_hWnd).down);
  // A new kind gets its widget.
  check.SetButtonStyle(BS_DEFPUSHBUTTON);
  const plat::ui::ControlWidgetForTesting push = ControlWidgetOfWindowForTesting(check.m_hWnd);
  EXPECT_EQ(push.className, "QPushButton");
  EXPECT_TRUE(push.isDefault);
  EXPECT_EQ(push.text, u"Renamed");
  // The drawing layer's font is the widget's.
  CFont font;
  LOGFONTW lf{};
  lf.lfHeight = -17;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"DejaVu Serif", 13);
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  check.SetFont(&font);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(check.m_hWnd).fontFamily, "DejaVu Serif");
  EXPECT_EQ(ControlWidgetOfWindowForTesting(check.m_hWnd).fontPixels, 17);
}

TEST_F(GuiProcess, ClicksAndTheSpaceBarOnTheWidgetAreTheButtonsOwnInput) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"controls", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  CButton box;
  ASSERT_TRUE(box.Create(u"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 150, 30), &parent, 55));
  CRect onScreen;
  box.GetWindowRect(&onScreen);
  const POINT at{onScreen.left + 8, onScreen.top + 8};
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(box.m_hWnd, {2, 1, 1, at, 1000}));
  ASSERT_TRUE(plat::ui::SendMouseEventToControlForTesting(box.m_hWnd, {3, 1, 0, at, 1050}));
  // The widget has not checked itself: the click waits for the pump.
  EXPECT_EQ(ControlWidgetOfWindowForTesting(box.m_hWnd).checkState, 0);
  ButtonWidgetsPump();
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(box.m_hWnd).checkState, 1);
  EXPECT_EQ(::GetFocus(), box.m_hWnd);
  // The space bar on the focused box clicks it again.
  const unsigned spaceScan = 65;
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(box.m_hWnd, {true, 0x20, 0, spaceScan, u" ", false}));
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(box.m_hWnd, {false, 0x20, 0, spaceScan, u" ", false}));
  ButtonWidgetsPump();
  EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(ControlWidgetOfWindowForTesting(box.m_hWnd).checkState, 0);
  const std::vector<std::pair<UINT, UINT>> expected = {{55, BN_CLICKED}, {55, BN_CLICKED}};
  EXPECT_EQ(g_buttonWidgetsNotified, expected);
}

TEST_F(GuiProcess, AStaticPaintsInItsParentsColoursOrLetsTheParentShowThrough) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"colours", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 220), nullptr, 0));
  // The parent tells its statics apart by their CWnd's id.
  CStatic coloured, clear, plain;
  ASSERT_TRUE(coloured.Create(u"MMMMMMMM", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 210, 40), &parent, 9001));
  ASSERT_TRUE(clear.Create(u"", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 50, 210, 80), &parent, 9998));
  ASSERT_TRUE(plain.Create(u"", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 90, 210, 120), &parent, 9002));
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(parent.m_hWnd, folder.Posix("grab.png"), &width, &height);
  ASSERT_EQ(width, 300);
  ASSERT_EQ(height, 200);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF; };
  EXPECT_EQ(at(200, 35), 0xFF0000u) << "the brush's colour";
  EXPECT_EQ(at(200, 75), 0x0000FFu) << "the null brush: the parent's own pixels";
  EXPECT_EQ(at(5, 75), 0x0000FFu);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(at(200, 115), (static_cast<uint32_t>(GetRValue(face)) << 16) | (GetGValue(face) << 8) | GetBValue(face))
      << "no answer: the class's own background";
  // The text is drawn in the answered colour.
  int green = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 210; ++x) green += at(x, y) == 0x00FF00u;
  EXPECT_GT(green, 10);
}

TEST_F(GuiProcess, AStaticDrawsItsTextInTheFontItsParentPutIntoTheDcAndItsOwnOtherwise) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"fonts", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfWeight = 400;
  std::char_traits<char16_t>::copy(lf.lfFaceName, u"DejaVu Sans", 12);
  CFont regular;
  ASSERT_TRUE(regular.CreateFontIndirect(&lf));
  lf.lfWeight = 700;
  ASSERT_TRUE(parent.bold.CreateFontIndirect(&lf));
  // The same text in the same own font; the parent puts its bold one in for 9003.
  CStatic marked, plain;
  ASSERT_TRUE(marked.Create(u"MMMMMMMM", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 10, 290, 40), &parent, 9003));
  ASSERT_TRUE(plain.Create(u"MMMMMMMM", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(10, 50, 290, 80), &parent, 9002));
  marked.SetFont(&regular);
  plain.SetFont(&regular);
  testsupport::TestFolder folder;
  const auto inked = [&] {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(parent.m_hWnd, folder.Posix("fonts.png"), &width, &height);
    // Pixels darker than mid-grey in each static's band.
    std::pair<int, int> dark{0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 384) continue;
        if (y >= 10 && y < 40) ++dark.first;
        if (y >= 50 && y < 80) ++dark.second;
      }
    return dark;
  };
  const auto boldInk = inked();
  ASSERT_GT(boldInk.second, 20);
  EXPECT_GT(boldInk.first, boldInk.second * 11 / 10) << "the bold strokes ink more";
  // Once the parent no longer chooses, the control's own font is back.
  parent.bold.DeleteObject();
  marked.Invalidate();
  const auto plainInk = inked();
  EXPECT_EQ(plainInk.first, plainInk.second);
}

TEST_F(GuiProcess, ImagesEllipsesAndEnablingShowInTheWidgets) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"controls", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 420, 320), nullptr, 0));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
  DeleteDC(dc);
  CButton picture;
  ASSERT_TRUE(picture.Create(u"Hidden", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_BITMAP, CRect(5, 5, 60, 40), &parent, 1));
  EXPECT_FALSE(ControlWidgetOfWindowForTesting(picture.m_hWnd).hasImage);
  picture.SetBitmap(bitmap);
  plat::ui::ControlWidgetForTesting w = ControlWidgetOfWindowForTesting(picture.m_hWnd);
  EXPECT_TRUE(w.hasImage);
  EXPECT_EQ(w.text, u"");
  CStatic image;
  ASSERT_TRUE(image.Create(u"", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(70, 5, 100, 40), &parent, 2));
  image.SetBitmap(bitmap);
  EXPECT_TRUE(ControlWidgetOfWindowForTesting(image.m_hWnd).hasImage);
  // A text too long for its static ends in an ellipsis.
  CStatic cut;
  ASSERT_TRUE(cut.Create(u"A long text that cannot fit in so narrow a static", WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS,
                         CRect(5, 50, 80, 70), &parent, 3));
  const std::u16string shown = ControlWidgetOfWindowForTesting(cut.m_hWnd).text;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), u'\u2026');
  EXPECT_LT(shown.size(), 40u);
  // A disabled control's widget is disabled with its window's.
  picture.EnableWindow(FALSE);
  EXPECT_FALSE(plat::ui::WidgetOfWindowForTesting(picture.m_hWnd).enabled);
  DeleteObject(bitmap);
}

namespace {

// A parent that answers its buttons' custom draw with the answer it is
// given and, in the post-paint stage, paints a magenta square into the DC
// at the notification's rectangle, noting each stage it hears.
class ButtonWidgetsDrawingParent : public CWnd {
 public:
  LRESULT answer = CDRF_DODEFAULT;
  struct Heard {
    DWORD stage;
    bool hasDc;
    RECT rc;
    UINT_PTR from;
  };
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (message != WM_NOTIFY || !hdr || hdr->code != static_cast<UINT>(NM_CUSTOMDRAW))
      return CWnd::WindowProc(message, wParam, lParam);
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
    heard.push_back({draw->dwDrawStage, draw->hdc != nullptr, draw->rc, hdr->idFrom});
    if (draw->dwDrawStage != CDDS_POSTPAINT) return answer;
    CBrush magenta(RGB(255, 0, 255));
    const RECT square{draw->rc.left + 2, draw->rc.top + 2, draw->rc.left + 12, draw->rc.top + 12};
    ::FillRect(draw->hdc, &square, static_cast<HBRUSH>(magenta.GetSafeHandle()));
    return CDRF_DODEFAULT;
  }
};

}  // namespace

TEST_F(GuiProcess, ButtonsAskTheirParentToDrawAfterThemAsTheyPaint) {
  if (!StartGuiProcess()) return;
  struct Case {
    const char* what;
    DWORD style;
    LRESULT answer;
    std::vector<DWORD> stages;
    bool squareShown;
  };
  const Case cases[] = {
      {"push button asking for post-paint", BS_PUSHBUTTON, CDRF_NOTIFYPOSTPAINT, {CDDS_PREPAINT, CDDS_POSTPAINT}, true},
      {"check box asking for post-paint", BS_AUTOCHECKBOX, CDRF_NOTIFYPOSTPAINT, {CDDS_PREPAINT, CDDS_POSTPAINT}, true},
      {"three-state box asking for post-paint", BS_AUTO3STATE, CDRF_NOTIFYPOSTPAINT, {CDDS_PREPAINT, CDDS_POSTPAINT},
       true},
      {"radio button asking for post-paint", BS_AUTORADIOBUTTON, CDRF_NOTIFYPOSTPAINT,
       {CDDS_PREPAINT, CDDS_POSTPAINT}, true},
      {"check box asking for nothing more", BS_AUTOCHECKBOX, CDRF_DODEFAULT, {CDDS_PREPAINT}, false},
  };
  testsupport::TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ButtonWidgetsDrawingParent parent;
    parent.answer = c.answer;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"drawn", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 220, 120), nullptr, 0));
    HWND button = ButtonWidgetsControl(parent, u"BUTTON", c.style, 77, u"Label", RECT{10, 20, 130, 44});
    ASSERT_NE(button, nullptr);
    parent.heard.clear();
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(parent.m_hWnd, folder.Posix("drawn.png"), &width, &height);
    ASSERT_EQ(width, 200);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFF; };
    std::vector<DWORD> stages;
    for (const auto& h : parent.heard) {
      stages.push_back(h.stage);
      EXPECT_EQ(h.from, 77u);
      EXPECT_EQ(h.rc.left, 0);
      EXPECT_EQ(h.rc.top, 0);
      EXPECT_EQ(h.rc.right, 120) << "the button's own rectangle";
      EXPECT_EQ(h.rc.bottom, 24);
      if (h.stage == CDDS_POSTPAINT) {
        EXPECT_TRUE(h.hasDc) << "post-paint draws on the button's DC";
      }
    }
    EXPECT_EQ(stages, c.stages);
    // The square lies at (2, 2)-(12, 12) of the button, which sits at (10, 20).
    EXPECT_EQ(at(10 + 6, 20 + 6) == 0xFF00FFu, c.squareShown);
    EXPECT_NE(at(10 + 40, 20 + 20), 0xFF00FFu) << "nothing drawn outside the square";
    ::DestroyWindow(button);
    parent.DestroyWindow();
  }
}

TEST_F(GuiProcess, TheFocusedPushButtonShowsADottedFocusRectangleInsideItsEdge) {
  if (!StartGuiProcess()) return;
  ButtonWidgetsParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"focus", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 20, 320, 120), nullptr, 0));
  HWND first = ButtonWidgetsControl(parent, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 1, u"First", RECT{10, 10, 210, 40});
  HWND second = ButtonWidgetsControl(parent, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 2, u"Second", RECT{10, 50, 210, 80});
  ASSERT_TRUE(first && second);
  testsupport::TestFolder folder;
  // How many pixels of the row three pixels inside the top edge are dark
  // (the rectangle's dots, in the button's text colour).
  const auto dotsOf = [&](HWND button) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(button, folder.Posix("button.png"), &width, &height);
    int dark = 0;
    for (int x = 8; x < width - 8 && height > 3; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(3) * static_cast<size_t>(width) + x];
      dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    }
    return dark;
  };
  // The focus set by the program, not by Tab.
  SetForegroundWindow(parent.m_hWnd);
  SetFocus(first);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return dotsOf(first) > 40; })) << "no focus rectangle on the focused button";
  EXPECT_EQ(dotsOf(second), 0);
  SetFocus(second);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return dotsOf(second) > 40; }));
  EXPECT_EQ(dotsOf(first), 0) << "the rectangle stayed after the focus left";
}
