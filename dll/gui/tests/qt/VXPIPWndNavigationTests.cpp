// The image window's navigation, tools and services on the GUI's offscreen
// platform, each test in a process of its own: the zoom steps from fit
// mode, SetScale keeping the centre, ScrollPos's limits and delta, the one
// mapping of client points to image pixels, the zoom rectangle with and
// without Alt, the wheel, space-bar panning, the colour picker, the colour
// matrix at the picture's edge, linked windows (and one destroyed with a
// message queued), the clipboard and saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "GuiQtTestSupport.h"
#include "gui/GuiModule.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

struct PIPNavNote {
  WPARAM code;
  VXPIPWnd::SMsgParams params;
};

// The owner: notes every notification but the deferred re-rendering's.
class PIPNavOwner : public CWnd {
 public:
  std::vector<PIPNavNote> notes;
  std::vector<WPARAM> Codes() const {
    std::vector<WPARAM> codes;
    for (const PIPNavNote& n : notes) codes.push_back(n.code);
    return codes;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      if (wParam != VXPIPWnd::MsgPipelineApplied)
        notes.push_back({wParam, *reinterpret_cast<const VXPIPWnd::SMsgParams*>(lParam)});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Opens the zoom rectangle and the view to the test.
class PIPNavWnd : public VXPIPWnd {
 public:
  const CRect& ZoomRect() const { return m_ZoomRect; }
  void SetView(ULONG mode, double scale, CPoint origin) {
    m_nScaleMode = mode;
    m_Scale = scale;
    m_RenderOrigin = origin;
    CalcRects();
  }
};

// Which keys are down for the handlers that ask.
void PIPNavKeys(std::initializer_list<int> down) {
  BYTE state[256] = {};
  for (int key : down) state[key] = 0x80;
  ::SetKeyboardState(state);
}


VXPIP PIPNavPlain(int width, int height) {
  VXPIP pip;
  EXPECT_TRUE(pip.Create(width, height, 24, COLORREF(0x336699)));
  return pip;
}

LPARAM PIPNavPoint(int x, int y) { return MAKELPARAM(x, y); }

TEST(GUIPIPWndNavigation, ZoomingWalksTheStepsFromFitModeAndStopsAtTheEnds) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(4000, 3000), 0));
  // Fitted: 533 x 400 of the 600 x 400 area.
  ASSERT_EQ(wnd.RenderRect().Width(), 533);
  ASSERT_TRUE(wnd.GetFitToWindow());
  std::vector<double> up, down;
  for (int i = 0; i < 40; ++i) {
    wnd.ZoomIn();
    if (up.empty() || up.back() != wnd.GetScale()) up.push_back(wnd.GetScale());
  }
  EXPECT_FALSE(wnd.GetFitToWindow());
  // From the fitted 0.133 the first step up is 0.15; past 0.6 comes 0.8.
  const std::vector<double> steps(std::begin(VXPIPWnd::kZoomSteps), std::end(VXPIPWnd::kZoomSteps));
  EXPECT_EQ(up, std::vector<double>(steps.begin() + 10, steps.end()));
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 0.7), 0);
  // Every step told the owner its scale; at 20 nothing more is told.
  std::vector<double> told;
  for (const PIPNavNote& n : owner.notes)
    if (n.code == VXPIPWnd::MsgScaleChanged) told.push_back(n.params.value);
  EXPECT_EQ(told, up);
  for (int i = 0; i < 40; ++i) {
    wnd.ZoomOut();
    if (down.empty() || down.back() != wnd.GetScale()) down.push_back(wnd.GetScale());
  }
  EXPECT_EQ(down, std::vector<double>(steps.rbegin() + 1, steps.rend()));
  // Between the steps: 0.7 goes up to 0.8 and down to 0.6.
  wnd.SetScale(0.7, false, false);
  wnd.ZoomIn();
  EXPECT_EQ(wnd.GetScale(), 0.8);
  wnd.SetScale(0.7, false, false);
  wnd.ZoomOut();
  EXPECT_EQ(wnd.GetScale(), 0.6);
}

TEST(GUIPIPWndNavigation, ScrollPosLimitsTheOriginAndSetScaleKeepsTheCentre) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(4000, 3000), 0));
  wnd.SetScale(1.0, false, false);
  wnd.ScrollPos(0, 0, false, false);
  ASSERT_EQ(wnd.RenderOrigin(), CPoint(0, 0));
  // Positions are client pixels of the scaled image; -1 leaves an axis.
  struct Case {
    double scale;
    int x, y;
    CPoint origin, delta;
  } cases[] = {
      {1.0, 100, 50, CPoint(100, 50), CPoint(-100, -50)},
      {1.0, -1, 70, CPoint(100, 70), CPoint(0, -20)},
      {1.0, 5000, 5000, CPoint(3400, 2600), CPoint(-3300, -2530)},
      {1.0, 0, -1, CPoint(0, 2600), CPoint(3400, 0)},
      {2.0, 1000, 601, CPoint(500, 300), CPoint(-350, 2400)},
      {2.0, 9000, 9000, CPoint(3700, 2800), CPoint(-3200, -2500)},
  };
  for (const Case& c : cases) {
    if (wnd.GetScale() != c.scale) wnd.SetScale(c.scale, false, false);
    const size_t before = owner.notes.size();
    wnd.ScrollPos(c.x, c.y, true, false);
    EXPECT_EQ(wnd.RenderOrigin(), c.origin) << c.x << "," << c.y;
    EXPECT_EQ(wnd.ScrollDelta(), c.delta) << c.x << "," << c.y;
    // The owner hears the position as it was asked for.
    ASSERT_GT(owner.notes.size(), before);
    EXPECT_EQ(owner.notes.back().code, static_cast<WPARAM>(VXPIPWnd::MsgScrolled));
    EXPECT_EQ(std::vector<int>({owner.notes.back().params.x, owner.notes.back().params.y}),
              std::vector<int>({c.x, c.y}));
  }
  // The image point under the centre of the area stays there.
  struct Zoom {
    double from, to;
    CPoint origin, want;
  } zooms[] = {
      {1.0, 2.0, CPoint(1000, 1000), CPoint(1150, 1100)},
      {2.0, 4.0, CPoint(1150, 1100), CPoint(1225, 1150)},
      {4.0, 0.5, CPoint(1225, 1150), CPoint(700, 800)},
  };
  for (const Zoom& z : zooms) {
    wnd.SetScale(z.from, false, false);
    wnd.ScrollPos(static_cast<int>(z.origin.x * z.from), static_cast<int>(z.origin.y * z.from), false, false);
    ASSERT_EQ(wnd.RenderOrigin(), z.origin) << z.to;
    const CPoint centre(300, 200);
    const CPoint before = wnd.ClientToImage(centre);
    wnd.SetScale(z.to, false, false);
    EXPECT_EQ(wnd.RenderOrigin(), z.want) << z.to;
    EXPECT_EQ(wnd.ClientToImage(centre), before) << z.to;
  }
}

TEST(GUIPIPWndNavigation, ClientPointsMapToImagePixelsFittedAndZoomed) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  PIPNavWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(1200, 800), 0));
  struct Case {
    const char* what;
    ULONG mode;
    double scale;
    CPoint origin, client;
    bool inside;
    CPoint image;
  } cases[] = {
      // Fitted at half size into (0, 0, 600, 400).
      {"fit, corner", 27, 1.0, CPoint(0, 0), CPoint(0, 0), true, CPoint(0, 0)},
      {"fit, middle", 27, 1.0, CPoint(0, 0), CPoint(301, 151), true, CPoint(602, 302)},
      {"fit, origin ignored", 27, 1.0, CPoint(50, 50), CPoint(10, 20), true, CPoint(20, 40)},
      {"fit, outside", 27, 1.0, CPoint(0, 0), CPoint(600, 10), false, CPoint(600, 10)},
      // Zoomed to 2 from (100, 50): a client pixel is half an image pixel.
      {"zoom 2, corner", 26, 2.0, CPoint(100, 50), CPoint(0, 0), true, CPoint(100, 50)},
      {"zoom 2, rounds", 26, 2.0, CPoint(100, 50), CPoint(301, 99), true, CPoint(251, 100)},
      // Zoomed to a quarter: 300 x 200 centred from (150, 100).
      {"zoom 0.25, centred", 26, 0.25, CPoint(0, 0), CPoint(0, 0), false, CPoint(0, 0)},
      {"zoom 0.25, inside", 26, 0.25, CPoint(0, 0), CPoint(250, 150), true, CPoint(400, 200)},
      {"zoom 1, origin", 24, 1.0, CPoint(300, 200), CPoint(10, 5), true, CPoint(310, 205)},
  };
  for (const Case& c : cases) {
    wnd.SetView(c.mode, c.scale, c.origin);
    CPoint p = c.client;
    EXPECT_EQ(wnd.MouseCoordsToImageCoord(p), c.inside) << c.what;
    EXPECT_EQ(p, c.inside ? c.image : c.client) << c.what;
  }
}

// Runs the zoom tool's drag from one client point to another: the pointer
// there, the auto-scroll timer's move seen, the button released.
void PIPNavZoomDrag(PIPNavWnd& wnd, CPoint from, CPoint to) {
  CPoint screen = from;
  wnd.ClientToScreen(&screen);
  ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, PIPNavPoint(from.x, from.y));
  screen = to;
  wnd.ClientToScreen(&screen);
  ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
  const double s = wnd.GetScale();
  const CPoint corner(static_cast<int>(wnd.RenderOrigin().x * s + to.x), static_cast<int>(wnd.RenderOrigin().y * s + to.y));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return wnd.ZoomRect().BottomRight() == corner; }));
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONUP, 0, PIPNavPoint(to.x, to.y));
}

TEST(GUIPIPWndNavigation, TheZoomRectangleZoomsInOrWithAltOutWhenLongEnough) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  PIPNavWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(4000, 3000), 0));
  wnd.SetTool(VXPIPWnd::ToolZoom);
  struct Case {
    const char* what;
    bool alt;
    CPoint from, to;
    double scale;
    CPoint origin;
  } cases[] = {
      // 150 x 100 fits four times into 600 x 400: scale 4 from its corner.
      {"in", false, CPoint(100, 100), CPoint(250, 200), 4.0, CPoint(100, 100)},
      // Dragged up and left, the corners are ordered first.
      {"in, backwards", false, CPoint(250, 200), CPoint(100, 100), 4.0, CPoint(100, 100)},
      // With Alt: 1 / (1 / 4 + 1) of the scale.
      {"out", true, CPoint(100, 100), CPoint(250, 200), 0.8, CPoint(0, 0)},
      // Eight pixels: too short, nothing changes.
      {"short", false, CPoint(100, 100), CPoint(105, 108), 1.0, CPoint(0, 0)},
  };
  for (const Case& c : cases) {
    wnd.SetScale(1.0, false, false);
    wnd.ScrollPos(0, 0, false, false);
    owner.notes.clear();
    PIPNavKeys(c.alt ? std::initializer_list<int>{VK_MENU} : std::initializer_list<int>{});
    PIPNavZoomDrag(wnd, c.from, c.to);
    PIPNavKeys({});
    EXPECT_DOUBLE_EQ(wnd.GetScale(), c.scale) << c.what;
    if (!c.alt) {
      EXPECT_EQ(wnd.RenderOrigin(), c.origin) << c.what;
    }
    const auto codes = owner.Codes();
    const bool zoomed = std::count(codes.begin(), codes.end(), VXPIPWnd::MsgScaleChanged) == 1;
    EXPECT_EQ(zoomed, c.scale != 1.0) << c.what;
    EXPECT_EQ(codes.back(), static_cast<WPARAM>(VXPIPWnd::MsgLButtonUp)) << c.what;
  }
}

TEST(GUIPIPWndNavigation, TheWheelScrollsATwentiethOfTheHeightAndWithShiftZooms) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(4000, 3000), 0));
  wnd.SetScale(1.0, false, false);
  wnd.ScrollPos(0, 0, false, false);
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
    short delta;
    double scale;
    int originY;
  } cases[] = {
      {"one notch down", {}, -120, 1.0, 150},
      {"two notches down", {}, -240, 1.0, 450},
      {"one notch up", {}, 120, 1.0, 300},
      {"past the top", {}, 720, 1.0, 0},
      {"with Alt: nothing", {VK_MENU}, -120, 1.0, 0},
      {"with Shift down: zoom in", {VK_SHIFT}, -120, 1.2, -1},
      {"with Shift up: zoom out", {VK_SHIFT}, 120, 1.0, -1},
  };
  for (const Case& c : cases) {
    PIPNavKeys(c.keys);
    ::SendMessageW(wnd.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), PIPNavPoint(300, 200));
    EXPECT_DOUBLE_EQ(wnd.GetScale(), c.scale) << c.what;
    if (c.originY >= 0) {
      EXPECT_EQ(wnd.RenderOrigin().y, c.originY) << c.what;
    }
  }
  PIPNavKeys({});
}

// Handles the GUI thread's messages as its pump does, through the windows'
// pre-translation, until the condition holds.
bool PIPNavPumpUntil(const std::function<bool()>& done) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!CWnd::WalkPreTranslateTree(::GetAncestor(msg.hwnd, GA_ROOT), &msg)) ::DispatchMessageW(&msg);
    return done();
  });
}

TEST(GUIPIPWndNavigation, TheSpaceBarPansAndGivesTheToolBackWhenReleased) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(4000, 3000), 0));
  wnd.SetScale(1.0, false, false);
  wnd.ScrollPos(500, 400, false, false);
  wnd.SetTool(VXPIPWnd::ToolZoom);
  ASSERT_TRUE(wnd.PostMessage(WM_KEYDOWN, VK_SPACE, 1));
  ASSERT_TRUE(PIPNavPumpUntil([&] { return wnd.GetTool() == VXPIPWnd::ToolPan; }));
  // A repeated key changes nothing; a drag of (-40, -30) pans by (40, 30).
  ASSERT_TRUE(wnd.PostMessage(WM_KEYDOWN, VK_SPACE, 1 | (1 << 30)));
  ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, PIPNavPoint(100, 100)));
  ASSERT_TRUE(wnd.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, PIPNavPoint(60, 70)));
  ASSERT_TRUE(PIPNavPumpUntil([&] { return wnd.RenderOrigin() == CPoint(540, 430); }));
  ASSERT_TRUE(wnd.PostMessage(WM_LBUTTONUP, 0, PIPNavPoint(60, 70)));
  ASSERT_TRUE(wnd.PostMessage(WM_KEYUP, VK_SPACE, 1));
  ASSERT_TRUE(PIPNavPumpUntil([&] { return wnd.GetTool() == VXPIPWnd::ToolZoom; }));
  EXPECT_EQ(wnd.RenderOrigin(), CPoint(540, 430));
}

TEST(GUIPIPWndNavigation, TheColourPickerReportsThePixelAndAClickOutsideEndsIt) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  // 300 x 200 centred at scale 1: client (150, 100) is image (0, 0).
  ASSERT_TRUE(wnd.LoadImageW(guiqttest::Gradient(300, 200), 0));
  ASSERT_EQ(wnd.RenderRect(), CRect(150, 100, 450, 300));
  wnd.SetTool(VXPIPWnd::ToolZoom);
  owner.notes.clear();
  wnd.SetTool(VXPIPWnd::ToolColorPicker);
  EXPECT_EQ(owner.Codes(), std::vector<WPARAM>({VXPIPWnd::MsgColorPickerStarted}));
  EXPECT_EQ(::GetCapture(), wnd.m_hWnd);
  owner.notes.clear();
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, PIPNavPoint(160, 120));
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONUP, 0, PIPNavPoint(160, 120));
  // The press takes the focus first (code 19), then tells the colour.
  const auto picked = std::find_if(owner.notes.begin(), owner.notes.end(),
                                   [](const PIPNavNote& n) { return n.code == VXPIPWnd::MsgColorPicked; });
  ASSERT_NE(picked, owner.notes.end());
  EXPECT_EQ(picked->params.x, 1);
  EXPECT_EQ(picked->params.color, guiqttest::GradientColor(10, 20));
  EXPECT_EQ(wnd.GetTool(), VXPIPWnd::ToolColorPicker);
  // Outside the picture: picking ends once and the zoom tool is back.
  owner.notes.clear();
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, PIPNavPoint(10, 10));
  const auto codes = owner.Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), VXPIPWnd::MsgColorPickerEnded), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), VXPIPWnd::MsgColorPicked), 0);
  EXPECT_EQ(wnd.GetTool(), VXPIPWnd::ToolZoom);
  ::SendMessageW(wnd.m_hWnd, WM_LBUTTONUP, 0, PIPNavPoint(10, 10));
  // Escape ends picking the same way; with another tool it is told as 15.
  wnd.SetTool(VXPIPWnd::ToolColorPicker);
  owner.notes.clear();
  ::SendMessageW(wnd.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(owner.Codes(), std::vector<WPARAM>({VXPIPWnd::MsgColorPickerEnded}));
  EXPECT_EQ(wnd.GetTool(), VXPIPWnd::ToolZoom);
  owner.notes.clear();
  ::SendMessageW(wnd.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(owner.Codes(), std::vector<WPARAM>({VXPIPWnd::MsgEscape}));
}

TEST(GUIPIPWndNavigation, TheColourMatrixMarksEntriesOffThePictureInvalid) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(guiqttest::Gradient(300, 200), 0));
  ASSERT_EQ(wnd.RenderRect(), CRect(150, 100, 450, 300));
  struct Case {
    CPoint at;
    int firstColumn, firstRow;  // the first entry inside, per axis
    int lastColumn, lastRow;    // the last one inside
  } cases[] = {
      {CPoint(150, 100), 1, 1, 4, 4},  // the top-left pixel
      {CPoint(448, 298), 0, 0, 2, 2},  // next to the bottom-right one
      {CPoint(300, 200), 0, 0, 4, 4},  // well inside
  };
  for (const Case& c : cases) {
    VXPIPWnd::SColorMatrixItem items[25];
    ASSERT_TRUE(wnd.GetPixelColorMatrix(c.at, items));
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 5; ++column) {
        const VXPIPWnd::SColorMatrixItem& item = items[row * 5 + column];
        const bool inside = column >= c.firstColumn && column <= c.lastColumn && row >= c.firstRow && row <= c.lastRow;
        EXPECT_EQ(item.valid, inside) << c.at.x << "," << c.at.y << " " << column << "," << row;
        const int x = c.at.x - 1 + column - 150, y = c.at.y - 1 + row - 100;
        EXPECT_EQ(item.color, inside ? guiqttest::GradientColor(x, y) : COLORREF(0)) << column << "," << row;
      }
  }
}

TEST(GUIPIPWndNavigation, EachToolShowsItsCursorWhereTheMessageWasMade) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  // Fitted into (0, 0, 600, 400): the crop frame's corners are the client's.
  ASSERT_TRUE(wnd.LoadImageW(PIPNavPlain(1200, 800), 0));
  const HCURSOR pan = ::LoadCursorW(RKGuiModule(), MAKEINTRESOURCEW(3000));
  const HCURSOR zoom = ::LoadCursorW(RKGuiModule(), MAKEINTRESOURCEW(3006));
  const HCURSOR zoomOut = ::LoadCursorW(RKGuiModule(), MAKEINTRESOURCEW(3007));
  ASSERT_NE(pan, nullptr);
  ASSERT_NE(zoom, nullptr);
  ASSERT_NE(zoomOut, nullptr);
  EXPECT_NE(zoom, zoomOut);
  struct Case {
    const char* what;
    int tool;
    std::initializer_list<int> keys;
    bool loupe;
    CPoint at;
    HCURSOR want;
  } cases[] = {
      {"pan", VXPIPWnd::ToolPan, {}, false, CPoint(300, 200), pan},
      {"zoom", VXPIPWnd::ToolZoom, {}, false, CPoint(300, 200), zoom},
      {"zoom with Alt", VXPIPWnd::ToolZoom, {VK_MENU}, false, CPoint(300, 200), zoomOut},
      {"crop, inside", VXPIPWnd::ToolCrop, {}, false, CPoint(300, 200), ::LoadCursorW(nullptr, IDC_SIZEALL)},
      {"crop, left edge", VXPIPWnd::ToolCrop, {}, false, CPoint(0, 200), ::LoadCursorW(nullptr, IDC_SIZEWE)},
      {"crop, swap button", VXPIPWnd::ToolCrop, {}, false, CPoint(568, 368), ::LoadCursorW(nullptr, IDC_ARROW)},
      {"loupe with the button down", VXPIPWnd::ToolPan, {VK_LBUTTON}, true, CPoint(300, 200), nullptr},
      {"colour picker", VXPIPWnd::ToolColorPicker, {}, false, CPoint(300, 200), ::LoadCursorW(nullptr, IDC_CROSS)},
  };
  for (const Case& c : cases) {
    VXPIPWnd::SConfig config = wnd.Config();
    config.showLoupe = c.loupe;
    wnd.SetConfig(config);
    // A message made with the pointer over the point, taken from the queue.
    CPoint screen = c.at;
    wnd.ClientToScreen(&screen);
    ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
    ASSERT_TRUE(wnd.PostMessage(WM_NULL, 0, 0));
    MSG msg;
    while (::PeekMessageW(&msg, wnd.m_hWnd, WM_NULL, WM_NULL, PM_REMOVE)) {
    }
    PIPNavKeys(c.keys);
    wnd.SetTool(c.tool);
    EXPECT_EQ(::GetCursor(), c.want) << c.what;
    PIPNavKeys({});
  }
}

bool PIPNavOpenTwo(PIPNavOwner& owner, VXPIPWnd& a, VXPIPWnd& b) {
  if (!guiqttest::Open(owner, a) || !guiqttest::CreateChild(b, owner)) return false;
  for (VXPIPWnd* w : {&a, &b}) {
    if (!w->LoadImageW(PIPNavPlain(4000, 3000), 0)) return false;
    w->EnableLinkedWindows(true);
  }
  a.AddLinkedWindow(&b);
  b.AddLinkedWindow(&a);
  return true;
}

bool PIPNavLinkQueued(const VXPIPWnd& to) {
  MSG msg;
  return ::PeekMessageW(&msg, to.m_hWnd, VXPIPWnd::m_RegMsg, VXPIPWnd::m_RegMsg, PM_NOREMOVE) != FALSE;
}

TEST(GUIPIPWndNavigation, LinkedWindowsFollowScrollScaleAndFitUnlessCtrlIsHeld) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd a, b;
  ASSERT_TRUE(PIPNavOpenTwo(owner, a, b));
  a.AddLinkedWindow(&b);
  a.AddLinkedWindow(&a);
  EXPECT_TRUE(a.IsLinkedWindow(&b));
  EXPECT_FALSE(a.IsLinkedWindow(&a));
  PIPNavKeys({});
  // The scale: zooming one zooms the other.
  a.ZoomIn();
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return b.GetScale() == a.GetScale() && !b.GetFitToWindow(); }));
  // The scroll: the other moves by the same delta.
  a.SetScale(1.0, false, true);
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return b.GetScale() == 1.0; }));
  a.ScrollPos(0, 0, false, false);
  b.ScrollPos(100, 100, false, false);
  a.ScrollPos(250, 60, true, true);
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return b.RenderOrigin() == CPoint(350, 160); }));
  // Fit mode.
  a.SetFitToWindow(true);
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return b.GetFitToWindow(); }));
  // With Ctrl held nothing is posted; a window not linked back is not heard.
  a.SetFitToWindow(false);
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return !b.GetFitToWindow(); }));
  PIPNavKeys({VK_CONTROL});
  a.ScrollPos(500, 500, true, true);
  a.SetScale(2.0, true, true);
  a.SetFitToWindow(true);
  EXPECT_FALSE(PIPNavLinkQueued(b));
  PIPNavKeys({});
  b.RemoveLinkedWindow(&a);
  a.ScrollPos(0, 0, true, true);
  ASSERT_TRUE(PIPNavLinkQueued(b));
  const CPoint kept = b.RenderOrigin();
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return !PIPNavLinkQueued(b); }));
  EXPECT_EQ(b.RenderOrigin(), kept);
  a.ClearLinkedWindows();
  EXPECT_FALSE(a.IsLinkedWindow(&b));
}

TEST(GUIPIPWndNavigation, AWindowDestroyedWithItsLinkMessageQueuedIsNotRead) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  auto a = std::make_unique<VXPIPWnd>();
  VXPIPWnd b;
  ASSERT_TRUE(PIPNavOpenTwo(owner, *a, b));
  b.SetScale(1.0, false, false);
  b.ScrollPos(100, 100, false, false);
  a->ScrollPos(300, 300, false, true);
  a->SetScale(2.0, false, true);
  ASSERT_TRUE(PIPNavLinkQueued(b));
  // Gone before its messages are handled: it leaves b's list, and b does
  // not read it (the sanitizer would tell).
  const VXPIPWnd* gone = a.get();
  ASSERT_TRUE(a->DestroyWindow());
  a.reset();
  EXPECT_FALSE(b.IsLinkedWindow(gone));
  ASSERT_TRUE(guiqttest::PumpUntil([&] { return !PIPNavLinkQueued(b); }));
  EXPECT_EQ(b.RenderOrigin(), CPoint(100, 100));
  EXPECT_NE(b.GetScale(), 2.0);
}

TEST(GUIPIPWndNavigation, TheSourceOrTheDisplayImageGoesToTheClipboardAndIntoAFile) {
  if (!testsupport::InFreshProcess()) return;
  PIPNavOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(guiqttest::Open(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(guiqttest::Gradient(64, 48), 0));
  // The display image in grey, the source in colour.
  VXPIPWnd::SConfig config = wnd.Config();
  config.grayscale = true;
  wnd.SetConfig(config);
  wnd.UpdateRenderPipeline(false);
  COLORREF grey = COLORREF(0);
  ASSERT_TRUE(wnd.PIP()->GetPixelColor(CPoint(40, 10), grey));
  ASSERT_EQ(GetRValue(grey), GetGValue(grey));
  ASSERT_NE(grey, guiqttest::GradientColor(40, 10));
  struct Case {
    bool fromSource;
    COLORREF want;
  } cases[] = {{true, guiqttest::GradientColor(40, 10)}, {false, grey}};
  testsupport::TestFolder folder;
  for (const Case& c : cases) {
    const CString path = CString(folder.Win(c.fromSource ? u"source.png" : u"display.png").c_str());
    ASSERT_TRUE(wnd.SaveImage(c.fromSource, path, VXPIP::eFormatPNG, false, 0, 0.0, false)) << c.fromSource;
    VXPIP read;
    ASSERT_TRUE(read.Load(path)) << c.fromSource;
    COLORREF color = COLORREF(0);
    ASSERT_TRUE(read.GetPixelColor(CPoint(40, 10), color));
    EXPECT_EQ(color, c.want) << c.fromSource;
    ASSERT_TRUE(wnd.CopyToClipboard(c.fromSource)) << c.fromSource;
    VXPIP pasted;
    ASSERT_TRUE(pasted.PasteFromClipboard(false, false)) << c.fromSource;
    ASSERT_TRUE(pasted.GetPixelColor(CPoint(40, 10), color));
    EXPECT_EQ(color, c.want) << c.fromSource;
  }
}

}  // namespace
