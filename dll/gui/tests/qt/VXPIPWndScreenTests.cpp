// The image window on the GUI's offscreen platform, each test in a process
// of its own: a new child window's style, scale and tool, its loader
// thread started with the configuration's load information, the
// pipeline's sixteen operations in order and what SetConfig sets on them
// (the display sharpening from the strength and the scale), the gadget
// questions, the lock an accessor holds, notifications that reach a live
// parent only, the rectangles, the phase-one result and the operations run,
// the checkerboard, painting, the grid, the scroll bars' ranges, the
// gadgets' places, the loupe and the zoom rectangle.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpAutoEnhance.h"
#include "imaging/VXRPOpClipping.h"
#include "imaging/VXRPOpRotate.h"
#include "imaging/VXRPOpUSM.h"
#include "imaging/VXRenderPipeline.h"
#include "plugincore/VXPILoaderDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

bool PIPWndScreenStart() { return guiqttest::StartGui(); }

struct PIPWndNote {
  WPARAM code;
  VXPIPWnd::SMsgParams params;
};

// The owner: notes every notification of its image windows.
class PIPWndOwner : public CWnd {
 public:
  std::vector<PIPWndNote> notes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == VXPIPWnd::m_RegMsg) {
      notes.push_back({wParam, *reinterpret_cast<const VXPIPWnd::SMsgParams*>(lParam)});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Opens the window's lock and its creation style to the test.
class PIPWndUnderTest : public VXPIPWnd {
 public:
  CCriticalSection& Lock() { return m_Lock; }
  using VXPIPWnd::PreCreateWindow;
};

bool PIPWndCreateOwner(PIPWndOwner& owner) { return guiqttest::CreateOwner(owner); }

bool PIPWndCreateChild(VXPIPWnd& wnd, PIPWndOwner& owner) { return guiqttest::CreateChild(wnd, owner); }

// The toolkit, the owner and the image window as its 600 x 400 child.
bool PIPWndOpen(PIPWndOwner& owner, VXPIPWnd& wnd) { return guiqttest::Open(owner, wnd); }

TEST(GUIPIPWndScreen, ANewWindowIsFittedWithItsLoaderRunning) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(PIPWndScreenStart());
  PIPWndOwner owner;
  ASSERT_TRUE(PIPWndCreateOwner(owner));
  VXPIPWnd wnd;
  // Before the window: the defaults, no loader yet.
  EXPECT_EQ(wnd.GetScale(), 1.0);
  EXPECT_EQ(wnd.GetScaleMode(), 27u);
  EXPECT_EQ(wnd.GetTool(), VXPIPWnd::ToolPan);
  EXPECT_TRUE(wnd.GetFitToWindow());
  EXPECT_TRUE(wnd.ShowStatusBar());
  EXPECT_EQ(wnd.Loader(), nullptr);
  EXPECT_EQ(wnd.RenderRect(), CRect());
  EXPECT_EQ(wnd.RenderOrigin(), CPoint(0, 0));
  // The style the window is made with; the scroll bars' bits then follow
  // their ranges, which a fitted window empties.
  PIPWndUnderTest probe;
  CREATESTRUCTW cs{};
  cs.style = WS_CHILD;
  ASSERT_TRUE(probe.PreCreateWindow(cs));
  const LONG added = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
  EXPECT_EQ(static_cast<LONG>(cs.style) & added, added);
  ASSERT_TRUE(PIPWndCreateChild(wnd, owner));
  const LONG style = static_cast<LONG>(::GetWindowLongPtrW(wnd.m_hWnd, GWL_STYLE));
  EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 1, -1, 0};
    ASSERT_TRUE(::GetScrollInfo(wnd.m_hWnd, bar, &info)) << bar;
    EXPECT_EQ(std::vector<int>({info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos}),
              std::vector<int>({0, 0, 0, 0}))
        << bar;
  }
  ASSERT_NE(wnd.Loader(), nullptr);
  ASSERT_NE(wnd.Loader()->NotifierWindow(), nullptr);
  EXPECT_EQ(wnd.Loader()->NotifierWindow()->GetParent(), &wnd);
  EXPECT_TRUE(testsupport::Eventually([&] { return wnd.Loader()->ThreadId() != 0; }));
  // The configuration's load information, and the background of both images.
  VXPIPWnd::SConfig config = wnd.Config();
  config.loaderSize = CSize(64, 32);
  config.useLowResImage = false;
  config.loaderOption1 = true;
  config.backgroundColor = COLORREF(0x102030);
  wnd.SetConfig(config);
  const VXPIFileFormat::SLoadInfo& info = wnd.Loader()->LoadInfo();
  EXPECT_EQ(std::vector<LONG>({info.HintWidth, info.HintHeight}), std::vector<LONG>({64, 32}));
  EXPECT_FALSE(info.LowRes);
  EXPECT_EQ(std::vector<int>({info.Switch2, info.Switch3}), std::vector<int>({1, 0}));
  EXPECT_EQ(wnd.GetBkColor(), COLORREF(0x102030));
  EXPECT_EQ(wnd.PIP()->GetBackgroundColor(), COLORREF(0x102030));
  EXPECT_EQ(wnd.Source()->GetBackgroundColor(), COLORREF(0x102030));
  // The gadget questions follow the positions.
  for (int position = 0; position <= 4; ++position) {
    config.navigatorPosition = position;
    config.histogramPosition = 4 - position;
    wnd.SetConfig(config);
    EXPECT_EQ(wnd.ShowNavigator(), position != 0) << position;
    EXPECT_EQ(wnd.ShowHistogram(), position != 4) << position;
  }
  // Destroying the window stops the loader's thread.
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.Loader(), nullptr);
}

TEST(GUIPIPWndScreen, ThePipelineHoldsItsOperationsAndTakesTheConfiguration) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, false);
    std::vector<int> ids;
    for (VXRenderPipelineOperation* op : access.Pipeline()->Operations()) ids.push_back(op->ID());
    EXPECT_EQ(ids, std::vector<int>({900, 1200, 400, 1300, 200, 1500, 800, 500, 1600, 700, 600, 1700, 1400, 1800,
                                     300, 1000}));
    EXPECT_EQ(wnd.GetRotateOp(), access.GetOperation(900, false));
    EXPECT_EQ(access.GetOperation(12345, true), nullptr);
  }
  VXPIPWnd::SConfig config = wnd.Config();
  config.colorManagement = true;
  config.autoEnhance = true;
  config.grayscale = true;
  config.showClipping = true;
  wnd.SetConfig(config);
  {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, false);
    for (int id : {400, 1300, 1700, 1000}) EXPECT_TRUE(access.GetOperation(id, false)->Enabled()) << id;
    EXPECT_EQ(static_cast<VXRPOpAutoEnhance*>(access.GetOperation(1300, false))->m_nFlags, 3u);
    EXPECT_EQ(static_cast<VXRPOpClipping*>(access.GetOperation(1000, false))->m_nMode, 3);
  }
  // Display sharpening: the step from the strength (at scale 1), its radius,
  // threshold and amount within the operation's eight bits.
  struct Case {
    bool sharpen;
    int strength;
    bool enabled;
    double radius;
    int threshold, amount;
  } cases[] = {
      {true, 0, true, 0.5, 2, 50},  {true, 3, true, 1.5, 2, 150},  {true, 5, true, 2.5, 2, 250},
      {true, 6, true, 3.0, 10, 255}, {true, 40, true, 5.0, 10, 255}, {false, 8, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    config.sharpen = c.sharpen;
    config.sharpenStrength = c.strength;
    wnd.SetConfig(config);
    VXPIPWnd::RenderPipelineAccessor access(&wnd, false);
    auto* usm = static_cast<VXRPOpUSM*>(access.GetOperation(300, false));
    EXPECT_EQ(usm->Enabled(), c.enabled) << c.strength;
    EXPECT_EQ(usm->m_nMode, 0);
    if (!c.enabled) continue;
    EXPECT_EQ(usm->m_dRadius, c.radius) << c.strength;
    EXPECT_EQ(usm->m_nThreshold, c.threshold) << c.strength;
    EXPECT_EQ(usm->m_nAmount, c.amount) << c.strength;
  }
  // The touch flag stamps the operation's update time.
  VXPIPWnd::RenderPipelineAccessor access(&wnd, false);
  VXRenderPipelineOperation* tint = access.GetOperation(1400, false);
  const COleDateTime before = tint->LastUpdate();
  ASSERT_TRUE(testsupport::Eventually([&] { return access.GetOperation(1400, true)->LastUpdate() > before; }));
}

TEST(GUIPIPWndScreen, AnAccessorHoldsTheWindowsLockForItsLifetime) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(PIPWndScreenStart());
  PIPWndUnderTest wnd;
  auto lockFree = [&] {
    std::atomic<int> taken{-1};
    std::thread other([&] {
      const bool got = wnd.Lock().Lock(0);
      if (got) wnd.Lock().Unlock();
      taken = got ? 1 : 0;
    });
    other.join();
    return taken.load() == 1;
  };
  EXPECT_TRUE(lockFree());
  {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, false);
    EXPECT_FALSE(lockFree());
    // Assignment copies the members and takes no second lock.
    VXPIPWnd::RenderPipelineAccessor none(nullptr, false);
    EXPECT_EQ(none.Pipeline(), nullptr);
    EXPECT_EQ(none.GetOperation(900, true), nullptr);
  }
  EXPECT_TRUE(lockFree());
  // A null accessor locks nothing.
  {
    VXPIPWnd::RenderPipelineAccessor none(nullptr, true);
    EXPECT_TRUE(lockFree());
  }
}

TEST(GUIPIPWndScreen, NotificationsReachOnlyALiveParent) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(PIPWndScreenStart());
  PIPWndOwner owner;
  ASSERT_TRUE(PIPWndCreateOwner(owner));
  // No window, then a top-level window: no parent, nothing sent or failed.
  {
    VXPIPWnd lone;
    VXPIPWnd::SMsgParams params;
    lone.DoSend(VXPIPWnd::MsgImageShown, params);
    ASSERT_TRUE(lone.CreateEx(0, nullptr, u"Lone", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
    lone.DoSend(VXPIPWnd::MsgImageShown, params);
    ASSERT_TRUE(lone.DestroyWindow());
  }
  EXPECT_TRUE(owner.notes.empty());
  VXPIPWnd wnd;
  ASSERT_TRUE(PIPWndCreateChild(wnd, owner));
  struct Case {
    VXPIPWnd::EMsg code;
    int x, y;
    double value;
    COLORREF color;
  } cases[] = {
      {VXPIPWnd::MsgLButtonDown, 12, 34, 0, COLORREF(0)},
      {VXPIPWnd::MsgScaleChanged, 0, 0, 2.5, COLORREF(0)},
      {VXPIPWnd::MsgColorPicked, 1, 0, 0, COLORREF(0x00AABB)},
      {VXPIPWnd::MsgFocusLost, 0, 0, 0, COLORREF(0)},
  };
  for (const Case& c : cases) {
    VXPIPWnd::SMsgParams params;
    params.x = c.x;
    params.y = c.y;
    params.value = c.value;
    params.color = c.color;
    wnd.DoSend(c.code, params);
  }
  ASSERT_EQ(owner.notes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PIPWndNote& note = owner.notes[i];
    EXPECT_EQ(note.code, static_cast<WPARAM>(cases[i].code));
    EXPECT_EQ(note.params.pWnd, &wnd);
    EXPECT_EQ(std::vector<int>({note.params.x, note.params.y}), std::vector<int>({cases[i].x, cases[i].y}));
    EXPECT_EQ(note.params.value, cases[i].value);
    EXPECT_EQ(note.params.value2, 0.0);
    EXPECT_EQ(note.params.color, cases[i].color);
  }
}

}  // namespace

namespace {

// Opens the view's geometry to the test.
class PIPWndGeometry : public VXPIPWnd {
 public:
  void SetView(ULONG mode, double scale, CPoint origin) {
    m_nScaleMode = mode;
    m_Scale = scale;
    m_RenderOrigin = origin;
    UpdateLayout();
    CalcScrollBars(false);
  }
  VXPIP* AlphaBk() const { return m_pAlphaBk; }
  // A left-button drag as the mouse tools start it.
  void SetDragging(bool dragging) { m_nMouseState = dragging ? 1 : 0; }
  void SetSpacePan(int tool) { m_nSpacePanTool = tool; }
  void SetZoomRect(const CRect& rect) { m_ZoomRect = rect; }
  using VXPIPWnd::DrawZoomRect;
};

VXPIP PIPWndPicture(int width, int height) {
  VXPIP pip;
  EXPECT_TRUE(pip.Create(width, height, 24, COLORREF(0x336699)));
  return pip;
}

TEST(GUIPIPWndScreen, TheRectanglesFollowTheScaleMode) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  const CRect area = wnd.GetImageRect();
  ASSERT_EQ(std::vector<LONG>({area.Width(), area.Height()}), std::vector<LONG>({600, 400}));
  struct Case {
    const char* what;
    ULONG mode;
    double scale;
    CPoint origin;
    int width, height;
    CRect render, source;
    double wantScale;
  } cases[] = {
      {"fit, larger", 27, 1.0, CPoint(0, 0), 1200, 800, CRect(0, 0, 600, 400), CRect(0, 0, 1200, 800), 0.5},
      {"fit, smaller, centred", 27, 1.0, CPoint(0, 0), 300, 100, CRect(150, 150, 450, 250), CRect(0, 0, 300, 100),
       1.0},
      {"fit, smaller, enlarged", 7, 1.0, CPoint(0, 0), 300, 100, CRect(0, 100, 600, 300), CRect(0, 0, 300, 100), 2.0},
      {"fit, smaller, not centred", 1, 1.0, CPoint(0, 0), 300, 100, CRect(0, 0, 300, 100), CRect(0, 0, 300, 100),
       1.0},
      {"zoom, origin beyond", 26, 2.0, CPoint(5000, 5000), 1000, 500, CRect(0, 0, 600, 400),
       CRect(700, 300, 1000, 500), 2.0},
      {"zoom, smaller, centred", 26, 1.0, CPoint(-5, -5), 200, 100, CRect(200, 150, 400, 250), CRect(0, 0, 200, 100),
       1.0},
      {"zoom out, not centred", 24, 0.5, CPoint(100, 50), 2000, 1000, CRect(0, 0, 600, 400),
       CRect(100, 50, 1300, 850), 0.5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(c.width, c.height), 0)) << c.what;
    wnd.SetView(c.mode, c.scale, c.origin);
    EXPECT_EQ(wnd.RenderRect(), c.render) << c.what;
    EXPECT_EQ(wnd.SourceRect(), c.source) << c.what;
    EXPECT_DOUBLE_EQ(wnd.GetScale(), c.wantScale) << c.what;
    EXPECT_EQ(wnd.RenderOrigin(), c.origin) << c.what;
  }
  // No picture: both rectangles empty.
  wnd.Reset();
  EXPECT_TRUE(wnd.RenderRect().IsRectNull());
  EXPECT_TRUE(wnd.SourceRect().IsRectNull());
}

TEST(GUIPIPWndScreen, ThePhaseOneResultIsKeptUntilItsOperationsChange) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  VXPIPWnd wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(64, 48), 0));
  const VXRenderPipelineRunsForTesting runs;
  auto displaySize = [&] { return std::vector<int>({wnd.PIP()->Width(), wnd.PIP()->Height()}); };
  EXPECT_EQ(displaySize(), std::vector<int>({64, 48}));
  auto turn = [&] {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, true);
    auto* rotate = static_cast<VXRPOpRotate*>(access.GetOperation(900, true));
    VXRPOpRotate::SOp quarter;
    quarter.m_nType = 1;
    rotate->InsertOp(quarter);
    rotate->Enabled() = true;
  };
  turn();
  EXPECT_EQ(displaySize(), std::vector<int>({48, 64}));
  EXPECT_EQ(runs.Runs(900), 1);
  const COleDateTime made = wnd.CacheTime();
  // A phase-2 change renders from the kept result: the rotation does not
  // run again, the grey scale runs each time.
  for (int i = 1; i <= 2; ++i) {
    VXPIPWnd::RenderPipelineAccessor access(&wnd, true);
    VXRenderPipelineOperation* grey = access.GetOperation(1700, true);
    grey->Enabled() = true;
  }
  EXPECT_EQ(std::vector<int>({runs.Runs(900), runs.Runs(1700)}), std::vector<int>({1, 2}));
  EXPECT_EQ(displaySize(), std::vector<int>({48, 64}));
  EXPECT_EQ(wnd.CacheTime(), made);
  // A second quarter turn at once, within the same second: the result is
  // made again from the source.
  turn();
  EXPECT_EQ(displaySize(), std::vector<int>({64, 48}));
  EXPECT_GE(wnd.CacheTime(), made);
  EXPECT_EQ(std::vector<int>({runs.Runs(900), runs.Runs(1700)}), std::vector<int>({2, 3}));
  // Rebuilding on request runs phase 1 again.
  wnd.UpdateRenderPipeline(true);
  EXPECT_EQ(runs.Runs(900), 3);
}

TEST(GUIPIPWndScreen, AnImageWithAlphaGetsTheCheckerboard) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  VXPIP opaque = PIPWndPicture(45, 25);
  ASSERT_TRUE(wnd.LoadImageW(opaque, 0));
  EXPECT_FALSE(wnd.AlphaBk()->HasImage());
  VXPIP alpha = PIPWndPicture(45, 25);
  ASSERT_TRUE(alpha.FillAlphaMask(128));
  ASSERT_TRUE(wnd.LoadImageW(alpha, 0));
  ASSERT_TRUE(wnd.AlphaBk()->HasImage());
  VXBlob red;
  ASSERT_TRUE(wnd.AlphaBk()->GetImageChannels(&red, nullptr, nullptr, nullptr));
  ASSERT_EQ(red.Size(), 45u * 25u);
  auto at = [&](int x, int y) { return red.Buffer()[y * 45 + x]; };
  // Row 0: white, grey from x 10, white from 20; row 1 (y 10..19) starts
  // grey; row 2 (y 20..) is as row 0.
  const std::vector<int> row0 = {at(0, 0), at(9, 9), at(10, 0), at(19, 9), at(20, 0), at(30, 5), at(44, 0)};
  EXPECT_EQ(row0, std::vector<int>({0xFF, 0xFF, 0xCC, 0xCC, 0xFF, 0xCC, 0xFF}));
  const std::vector<int> row1 = {at(0, 10), at(9, 19), at(10, 10), at(20, 15), at(40, 15), at(40, 24)};
  EXPECT_EQ(row1, std::vector<int>({0xCC, 0xCC, 0xFF, 0xCC, 0xCC, 0xFF}));
  // Switched off, the checkerboard goes.
  VXPIPWnd::SConfig config = wnd.Config();
  config.alphaBackground = false;
  wnd.SetConfig(config);
  ASSERT_TRUE(wnd.LoadImageW(alpha, 0));
  EXPECT_FALSE(wnd.AlphaBk()->HasImage());
}

}  // namespace

namespace {

// The red plane of a picture, row by row.
std::vector<BYTE> PIPWndRed(const VXPIP& pip) {
  VXBlob red;
  EXPECT_TRUE(pip.GetImageChannels(&red, nullptr, nullptr, nullptr));
  return std::vector<BYTE>(red.Buffer(), red.Buffer() + red.Size());
}

TEST(GUIPIPWndScreen, ThePaintShowsTheImageOnTheBackground) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  // A picture of two halves: 0x336699 and, from x 10, 0x3366FF.
  VXPIP picture = PIPWndPicture(40, 20);
  {
    VXBlob red, green, blue;
    ASSERT_TRUE(picture.GetImageChannels(&red, &green, &blue, nullptr));
    for (int y = 0; y < 20; ++y)
      for (int x = 10; x < 40; ++x) red.Buffer()[y * 40 + x] = 0xFF;
    ASSERT_TRUE(picture.SetImageChannels(&red, &green, &blue, nullptr, true));
  }
  ASSERT_TRUE(wnd.LoadImageW(picture, 0));
  const std::vector<BYTE> shown = PIPWndRed(*wnd.PIP());
  ASSERT_EQ(shown.size(), 40u * 20u);
  ASSERT_EQ(std::vector<int>({shown[0], shown[10]}), std::vector<int>({0x99, 0xFF}));
  // Painted into a picture of the client's size: the background around the
  // centred image, the image inside.
  const std::vector<BYTE> painted = PIPWndRed(guiqttest::PaintClient(wnd));
  ASSERT_EQ(painted.size(), 600u * 400u);
  const CRect render = wnd.RenderRect();
  ASSERT_EQ(render, CRect(280, 190, 320, 210));
  auto at = [&](int x, int y) { return static_cast<int>(painted[static_cast<size_t>(y) * 600 + x]); };
  // The background 0x303030, and the picture's own pixels where it lies.
  EXPECT_EQ(std::vector<int>({at(0, 0), at(279, 200), at(320, 200), at(300, 189)}),
            std::vector<int>({0x30, 0x30, 0x30, 0x30}));
  EXPECT_EQ(std::vector<int>({at(280, 190), at(290, 190)}), std::vector<int>({shown[0], shown[10]}));
}

}  // namespace

namespace {

TEST(GUIPIPWndScreen, TheGridStaysOnItsImagePixels) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  VXPIPWnd::SConfig config = wnd.Config();
  config.showGrid = true;
  config.gridColor = COLORREF(0x0000FF);  // red
  wnd.SetConfig(config);
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(1000, 500), 0));
  auto paintedRed = [&] { return PIPWndRed(guiqttest::PaintClient(wnd)); };
  // Zoomed to 2 with the view scrolled to image pixel (30, 20): 100 image
  // pixels are 200 on screen, the lines on image columns 100, 200, 300
  // and rows 100, 200.
  struct Case {
    CPoint origin;
    std::vector<int> columns, rows;
  } cases[] = {
      {CPoint(30, 20), {140, 340, 540}, {160, 360}},
      {CPoint(0, 0), {0, 200, 400}, {0, 200}},
      {CPoint(150, 0), {100, 300, 500}, {0, 200}},
  };
  for (const Case& c : cases) {
    wnd.SetView(24, 2.0, c.origin);
    ASSERT_EQ(wnd.RenderRect(), CRect(0, 0, 600, 400));
    const std::vector<BYTE> red = paintedRed();
    ASSERT_EQ(red.size(), 600u * 400u);
    auto at = [&](int x, int y) { return static_cast<int>(red[static_cast<size_t>(y) * 600 + x]); };
    std::vector<int> columns, rows;
    for (int x = 0; x < 600; ++x)
      if (at(x, 399) == 0xFF && at(x, 1) == 0xFF) columns.push_back(x);
    for (int y = 0; y < 400; ++y)
      if (at(599, y) == 0xFF && at(1, y) == 0xFF) rows.push_back(y);
    EXPECT_EQ(columns, c.columns) << c.origin.x;
    EXPECT_EQ(rows, c.rows) << c.origin.y;
  }
}

}  // namespace

namespace {

TEST(GUIPIPWndScreen, TheScrollBarsSpanTheScaledImageOnlyWhenShown) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(1000, 500), 0));
  struct Case {
    const char* what;
    ULONG mode;
    std::vector<int> horizontal, vertical;  // max, page, position (min is 0)
  } cases[] = {
      {"fitted", 27, {0, 0, 0}, {0, 0, 0}},
      {"zoomed without scroll bars", 24, {0, 0, 0}, {0, 0, 0}},
      {"zoomed with scroll bars", 16, {2000, 600, 60}, {1000, 400, 40}},
  };
  for (const Case& c : cases) {
    wnd.SetView(c.mode, 2.0, CPoint(30, 20));
    auto bar = [&](int which) {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, -1, -1, 0, -1, 0};
      EXPECT_TRUE(::GetScrollInfo(wnd.m_hWnd, which, &info)) << c.what;
      EXPECT_EQ(info.nMin, 0) << c.what;
      return std::vector<int>({info.nMax, static_cast<int>(info.nPage), info.nPos});
    };
    EXPECT_EQ(bar(SB_HORZ), c.horizontal) << c.what;
    EXPECT_EQ(bar(SB_VERT), c.vertical) << c.what;
  }
}

TEST(GUIPIPWndScreen, TheGadgetsArePlacedByTheirPositions) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  // A 600 x 400 area. The navigator: a fifth of it in the image's
  // proportions (120 x 80 for 3:2, 120 x 30 for 4:1), 15 pixels from the
  // right at the top and 10 from the left at the bottom; the histogram:
  // 100 x 75, 16 pixels from every edge.
  struct Case {
    int width, height, position;
    CRect navigator, histogram;
  } cases[] = {
      {1200, 800, 1, CRect(16, 16, 136, 96), CRect(16, 16, 116, 91)},
      {1200, 800, 2, CRect(465, 16, 585, 96), CRect(484, 16, 584, 91)},
      {1200, 800, 3, CRect(10, 304, 130, 384), CRect(16, 309, 116, 384)},
      {1200, 800, 4, CRect(464, 304, 584, 384), CRect(484, 309, 584, 384)},
      {2000, 500, 4, CRect(464, 354, 584, 384), CRect(484, 309, 584, 384)},
  };
  VXPIPWnd::SConfig config = wnd.Config();
  for (const Case& c : cases) {
    config.navigatorPosition = c.position;
    config.histogramPosition = c.position;
    wnd.SetConfig(config);
    ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(c.width, c.height), 0));
    wnd.SetView(26, 1.0, CPoint(0, 0));
    const VXPIPWnd::SGadgetPlace navigator = wnd.GadgetPlace(VXPIPWnd::GadgetNavigator);
    const VXPIPWnd::SGadgetPlace histogram = wnd.GadgetPlace(VXPIPWnd::GadgetHistogram);
    EXPECT_TRUE(navigator.visible) << c.width << " " << c.position;
    EXPECT_EQ(navigator.rect, c.navigator) << c.width << " " << c.position;
    EXPECT_TRUE(histogram.visible) << c.position;
    EXPECT_EQ(histogram.rect, c.histogram) << c.position;
  }
  // Position 0 hides both; the navigator hides whenever the whole image is
  // visible: fitted, or zoomed with the image inside the area.
  config.navigatorPosition = 0;
  config.histogramPosition = 0;
  wnd.SetConfig(config);
  wnd.SetView(26, 1.0, CPoint(0, 0));
  EXPECT_FALSE(wnd.GadgetPlace(VXPIPWnd::GadgetNavigator).visible);
  EXPECT_FALSE(wnd.GadgetPlace(VXPIPWnd::GadgetHistogram).visible);
  config.navigatorPosition = 4;
  wnd.SetConfig(config);
  wnd.SetView(27, 1.0, CPoint(0, 0));
  EXPECT_FALSE(wnd.GadgetPlace(VXPIPWnd::GadgetNavigator).visible);
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(300, 200), 0));
  wnd.SetView(26, 1.0, CPoint(0, 0));
  EXPECT_FALSE(wnd.GadgetPlace(VXPIPWnd::GadgetNavigator).visible);
  // The text overlay lies on the render rectangle's top edge at its width.
  config.showTextOverlay = true;
  wnd.SetConfig(config);
  wnd.SetView(26, 1.0, CPoint(0, 0));
  const VXPIPWnd::SGadgetPlace overlay = wnd.GadgetPlace(VXPIPWnd::GadgetTextOverlay);
  EXPECT_TRUE(overlay.visible);
  EXPECT_EQ(overlay.rect, CRect(150, 100, 450, 100));
}

COLORREF PIPWndPixel(const VXPIP& picture, int x, int y) {
  COLORREF color = COLORREF(0);
  EXPECT_TRUE(picture.GetPixelColor(CPoint(x, y), color)) << x << "," << y;
  return COLORREF(DWORD(color) & 0xFFFFFF);
}

TEST(GUIPIPWndScreen, TheLoupeMagnifiesUnderTheCursorOnlyWhileItsConditionsHold) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  // Grey, 1200 x 800, with a green stripe on columns 600 to 609: fitted at
  // half size it covers client columns 300 to 304.
  const COLORREF grey = COLORREF(0x808080), green = COLORREF(0x00FF00), outline = COLORREF(128);
  VXPIP picture;
  ASSERT_TRUE(picture.Create(1200, 800, 24, grey));
  {
    VXBlob red, greenPlane, blue;
    ASSERT_TRUE(picture.GetImageChannels(&red, &greenPlane, &blue, nullptr));
    for (int y = 0; y < 800; ++y)
      for (int x = 600; x < 610; ++x) {
        const size_t i = static_cast<size_t>(y) * 1200 + x;
        red.Buffer()[i] = blue.Buffer()[i] = 0;
        greenPlane.Buffer()[i] = 0xFF;
      }
    ASSERT_TRUE(picture.SetImageChannels(&red, &greenPlane, &blue, nullptr, true));
  }
  ASSERT_TRUE(wnd.LoadImageW(picture, 0));
  ASSERT_EQ(wnd.RenderRect(), CRect(0, 0, 600, 400));
  // Moves the pointer over a client point, until the platform reports it there.
  auto moveCursor = [&](CPoint client) {
    CPoint screen = client;
    wnd.ClientToScreen(&screen);
    return ::SetCursorPos(screen.x, screen.y) && testsupport::Eventually([&] {
             CPoint at;
             ::GetCursorPos(&at);
             return at == screen;
           });
  };
  // The cursor over client (300, 200), image point (600, 400).
  ASSERT_TRUE(moveCursor(CPoint(300, 200)));
  auto keys = [](bool left, bool shift) {
    BYTE state[256] = {};
    if (left) state[VK_LBUTTON] = 0x80;
    if (shift) state[VK_SHIFT] = 0x80;
    ::SetKeyboardState(state);
  };
  VXPIPWnd::SConfig config = wnd.Config();
  config.loupeSize = 100;
  config.loupeScale = 2.0;
  // A loupe of 100 pixels at twice the size shows the image's 50 x 50
  // square around the point in client (250, 150) to (350, 250): the stripe
  // then covers client columns 300 to 319.
  struct Case {
    const char* what;
    bool show, drag, left, shift;
    int spacePan, size;
    bool drawn;
  } cases[] = {
      {"all conditions", true, true, true, false, 0, 100, true},
      {"switched off", false, true, true, false, 0, 100, false},
      {"no drag", true, false, true, false, 0, 100, false},
      {"button up", true, true, false, false, 0, 100, false},
      {"shift down", true, true, true, true, 0, 100, false},
      {"space-bar pan", true, true, true, false, 1, 100, false},
      {"as high as the image", true, true, true, false, 0, 800, false},
  };
  for (const Case& c : cases) {
    config.showLoupe = c.show;
    config.loupeSize = c.size;
    wnd.SetConfig(config);
    wnd.SetDragging(c.drag);
    wnd.SetSpacePan(c.spacePan);
    keys(c.left, c.shift);
    const VXPIP painted = guiqttest::PaintClient(wnd);
    EXPECT_EQ(PIPWndPixel(painted, 310, 200), c.drawn ? green : grey) << c.what;
    EXPECT_EQ(PIPWndPixel(painted, 302, 200), green) << c.what;
  }
  // Round (shape 1): clipped to the circle, its outline on the circle's
  // edge, the corners of its square showing the image; square: outlined
  // along the square's edge.
  config.showLoupe = true;
  config.loupeSize = 100;
  wnd.SetSpacePan(0);
  wnd.SetDragging(true);
  keys(true, false);
  for (int shape : {1, 2}) {
    config.loupeShape = shape;
    wnd.SetConfig(config);
    const VXPIP painted = guiqttest::PaintClient(wnd);
    EXPECT_EQ(PIPWndPixel(painted, 250, 200), outline) << shape;
    EXPECT_EQ(PIPWndPixel(painted, 251, 151), shape == 1 ? grey : outline) << shape;
    EXPECT_EQ(PIPWndPixel(painted, 310, 200), green) << shape;
  }
  // A cursor above the picture (a wide one, from client row 50 on): no loupe.
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(1200, 600), 0));
  ASSERT_EQ(wnd.RenderRect(), CRect(0, 50, 600, 350));
  ASSERT_TRUE(moveCursor(CPoint(300, 25)));
  const VXPIP painted = guiqttest::PaintClient(wnd);
  EXPECT_EQ(PIPWndPixel(painted, 300, 40), wnd.GetBkColor());
  EXPECT_EQ(PIPWndPixel(painted, 300, 60), COLORREF(0x336699));
  keys(false, false);
}

TEST(GUIPIPWndScreen, TheZoomRectangleIsInvertedAndDrawingItTwiceErasesIt) {
  if (!testsupport::InFreshProcess()) return;
  PIPWndOwner owner;
  PIPWndGeometry wnd;
  ASSERT_TRUE(PIPWndOpen(owner, wnd));
  ASSERT_TRUE(wnd.LoadImageW(PIPWndPicture(1200, 800), 0));
  VXPIPWnd::SConfig config = wnd.Config();
  config.tool = VXPIPWnd::ToolZoom;
  wnd.SetConfig(config);
  // Zoomed to 2 from image pixel (50, 25): the rectangle (200, 150) to
  // (400, 250) of the scaled image lies at client (100, 100) to (300, 200).
  wnd.SetView(24, 2.0, CPoint(50, 25));
  wnd.SetZoomRect(CRect(200, 150, 400, 250));
  const VXPIP plain = guiqttest::PaintClient(wnd);
  wnd.SetDragging(true);
  VXPIP target = guiqttest::PaintClient(wnd);
  const COLORREF image = PIPWndPixel(plain, 100, 150);
  const COLORREF inverted = COLORREF(~DWORD(image) & 0xFFFFFF);
  EXPECT_EQ(PIPWndPixel(target, 100, 150), inverted);
  EXPECT_EQ(PIPWndPixel(target, 200, 100), inverted);
  EXPECT_EQ(PIPWndPixel(target, 200, 150), image);
  EXPECT_EQ(PIPWndPixel(target, 99, 150), image);
  // Drawn a second time on the same picture, the outline is gone.
  HDC hdc = target.GetPIPDC();
  CDC dc;
  dc.Attach(hdc);
  wnd.DrawZoomRect(&dc);
  dc.Detach();
  ASSERT_TRUE(target.ReleasePIPDC(hdc));
  for (CPoint p : {CPoint(100, 150), CPoint(200, 100), CPoint(299, 150)})
    EXPECT_EQ(PIPWndPixel(target, p.x, p.y), PIPWndPixel(plain, p.x, p.y)) << p.x << "," << p.y;
}

}  // namespace
