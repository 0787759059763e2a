// Painting windows on the screen, offscreen: a window whose WM_PAINT fills
// four rectangles through CPaintDC shows exactly those pixels in its
// widget's grab (the PNG read back by libvips' own program, and the whole
// image against the window's surface), and the widget shows the surface's
// memory itself; InvalidateRect of one rectangle repaints only it (the
// paint structure's rectangle), erasing first when asked; UpdateWindow
// paints at once; WM_SETREDRAW FALSE holds painting until it is set TRUE;
// drawing on the screen shows over a window until it paints, and a child
// that paints wipes the drawing over its own part; what a window draws on
// itself during its paint shows with that paint, without a second one;
// children moved through each other's places, their pixels carried or
// shown afresh, show what they drew at their new places without painting.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"

using uiqttest::GuiProcess;

namespace {

// Four quadrants of its client area in four colours; logs its paints.
class ScreenPaintProbe : public CWnd {
 public:
  std::vector<std::string> log;

 protected:
  BOOL OnEraseBkgnd(CDC*) {
    log.push_back("erase");
    return TRUE;
  }
  void OnPaint() {
    CPaintDC dc(this);
    const RECT& r = dc.m_ps.rcPaint;
    log.push_back("paint " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                  "," + std::to_string(r.bottom));
    CRect client;
    GetClientRect(&client);
    const int w = client.Width() / 2, h = client.Height() / 2;
    dc.FillSolidRect(0, 0, w, h, RGB(255, 0, 0));
    dc.FillSolidRect(w, 0, client.Width() - w, h, RGB(0, 255, 0));
    dc.FillSolidRect(0, h, w, client.Height() - h, RGB(0, 0, 255));
    dc.FillSolidRect(w, h, client.Width() - w, client.Height() - h, RGB(255, 255, 0));
  }
  DECLARE_MESSAGE_MAP()
};


void ScreenPaintSettle() {
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// A pixel of a PNG file as libvips' own program reads it: "r g b a".
std::string ScreenPaintPngPixel(const std::string& path, int x, int y) {
  const std::string command = "vips getpoint '" + path + "' " + std::to_string(x) + " " + std::to_string(y);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Draws the colour over the whole screen through the screen's DC.
bool ScreenPaintFillScreen(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT all{0, 0, 800, 600};
  FillRect(screen, &all, brush);
  ReleaseDC(nullptr, screen);
  DeleteObject(brush);
  return true;
}

// The screen's one-pixel rectangle at the window's client point.
RECT ScreenPaintPixelAt(HWND hwnd, int x, int y) {
  POINT at{x, y};
  ClientToScreen(hwnd, &at);
  return RECT{at.x, at.y, at.x + 1, at.y + 1};
}

// Paints its paint rectangle in one colour and, when asked, its whole
// client too through a client DC inside the same WM_PAINT.
class ScreenPaintBeyond : public CWnd {
 public:
  COLORREF colour = RGB(255, 0, 0);
  bool beyond = false;

 protected:
  void OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(&dc.m_ps.rcPaint, colour);
    if (!beyond) return;
    CRect client;
    GetClientRect(&client);
    CClientDC all(this);
    all.FillSolidRect(&client, colour);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(ScreenPaintProbe, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ScreenPaintBeyond, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(GuiProcess, FourRectanglesPaintedThroughCPaintDCAreWhatTheWidgetShowsFromTheSurfacesOwnMemory) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  ASSERT_FALSE(wnd.log.empty());
  EXPECT_EQ(wnd.log.back(), "paint 0,0,200,100");
  EXPECT_EQ(plat::ui::ShownPixelsForTesting(wnd.m_hWnd), plat::gdi::SurfaceBitsForTesting(wnd.m_hWnd))
      << "the widget showed other memory than the window's surface";

  testsupport::TestFolder folder;
  const std::string png = folder.Posix("window.png");
  int width = 0, height = 0;
  const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(wnd.m_hWnd, png, &width, &height);
  ASSERT_EQ(width, 200);
  ASSERT_EQ(height, 100);
  const struct {
    int x, y;
    const char* rgba;
  } points[] = {{10, 10, "255 0 0 255"}, {150, 10, "0 255 0 255"}, {10, 90, "0 0 255 255"}, {199, 99, "255 255 0 255"},
                {99, 49, "255 0 0 255"}, {100, 50, "255 255 0 255"}};
  for (const auto& p : points) EXPECT_EQ(ScreenPaintPngPixel(png, p.x, p.y), p.rgba) << p.x << "," << p.y;
  // The whole grab against the surface, pixel for pixel (a window is opaque:
  // GDI leaves the surface's alpha byte alone, the widget shows it opaque).
  const auto* surface = static_cast<const uint32_t*>(plat::gdi::SurfaceBitsForTesting(wnd.m_hWnd));
  ASSERT_TRUE(surface);
  size_t differing = 0;
  for (size_t i = 0; i < grab.size(); ++i) differing += (grab[i] & 0xFFFFFF) != (surface[i] & 0xFFFFFF) || (grab[i] >> 24) != 0xFF ? 1 : 0;
  EXPECT_EQ(differing, 0u) << std::hex << "first: grab " << grab[0] << " surface " << surface[0];
  wnd.DestroyWindow();
}

TEST_F(GuiProcess, InvalidatedRectanglesAloneArePaintedAndSetRedrawHoldsPainting) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  const struct {
    const char* what;
    RECT rect;
    BOOL erase;
    std::vector<std::string> expected;
  } cases[] = {
      {"one rectangle", RECT{10, 20, 30, 40}, FALSE, {"paint 10,20,30,40"}},
      {"one rectangle erased first", RECT{50, 5, 60, 15}, TRUE, {"erase", "paint 50,5,60,15"}},
      {"a rectangle partly outside", RECT{190, 90, 300, 300}, FALSE, {"paint 190,90,200,100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wnd.log.clear();
    InvalidateRect(wnd.m_hWnd, &c.rect, c.erase);
    ScreenPaintSettle();
    EXPECT_EQ(wnd.log, c.expected);
  }
  // Two invalidations before a paint: one paint of the rectangle round both.
  wnd.log.clear();
  const RECT first{0, 0, 10, 10}, second{20, 30, 40, 50};
  InvalidateRect(wnd.m_hWnd, &first, FALSE);
  InvalidateRect(wnd.m_hWnd, &second, FALSE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(wnd.m_hWnd, &update, FALSE));
  const RECT round{0, 0, 40, 50};
  EXPECT_TRUE(EqualRect(&update, &round));
  // UpdateWindow paints now, without waiting for Qt.
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"paint 0,0,40,50"}));
  EXPECT_FALSE(GetUpdateRect(wnd.m_hWnd, &update, FALSE));

  wnd.log.clear();
  wnd.SendMessage(WM_SETREDRAW, FALSE);
  wnd.Invalidate(FALSE);
  ScreenPaintSettle();
  wnd.UpdateWindow();
  EXPECT_TRUE(wnd.log.empty()) << "painted while WM_SETREDRAW held it";
  wnd.SendMessage(WM_SETREDRAW, TRUE);
  ScreenPaintSettle();
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"paint 0,0,200,100"}));
  // A rectangle validated before the paint is not painted.
  wnd.log.clear();
  InvalidateRect(wnd.m_hWnd, &first, FALSE);
  ValidateRect(wnd.m_hWnd, nullptr);
  ScreenPaintSettle();
  EXPECT_TRUE(wnd.log.empty());
  wnd.DestroyWindow();
}

TEST_F(GuiProcess, DrawingOnTheScreenShowsOverTheWindowUntilTheWindowPaints) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  testsupport::TestFolder folder;
  int width = 0, height = 0;
  auto pixelAt = [&](int x, int y) {
    const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(wnd.m_hWnd, folder.Posix("w.png"), &width, &height);
    return grab.empty() ? 0u : grab[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  };
  ASSERT_EQ(pixelAt(20, 20), 0xFFFF0000u);
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(screen);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
  const RECT all{0, 0, 800, 600};
  FillRect(screen, &all, brush);
  ReleaseDC(nullptr, screen);
  ScreenPaintSettle();
  EXPECT_EQ(pixelAt(20, 20), 0xFF0080FFu) << "the screen's drawing does not show over the window";
  EXPECT_EQ(pixelAt(150, 80), 0xFF0080FFu);
  wnd.Invalidate(FALSE);
  ScreenPaintSettle();
  EXPECT_EQ(pixelAt(20, 20), 0xFFFF0000u) << "the screen's drawing stayed after the window painted";
  DeleteObject(brush);
  wnd.DestroyWindow();
}

TEST_F(GuiProcess, AChildThatPaintsWipesTheScreensDrawingOverItsOwnPartOnly) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd, child;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 100), &wnd, 1));
  ScreenPaintSettle();
  ASSERT_TRUE(ScreenPaintFillScreen(RGB(0, 128, 255)));
  ScreenPaintSettle();
  const auto screenPixel = [](POINT at) {
    uint32_t pixel = 0;
    plat::gdi::ShowScreenPixels([&](const BYTE* bits, int, int, int stride) {
      pixel = reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(at.y) * static_cast<size_t>(stride))[at.x];
    });
    return pixel & 0xFFFFFF;
  };
  RECT place{};
  child.GetWindowRect(&place);
  ASSERT_EQ(screenPixel({place.left + 5, place.top + 5}), 0x0080FFu);
  // The child hidden and shown again paints: its part of the drawing goes.
  child.ShowWindow(SW_HIDE);
  child.ShowWindow(SW_SHOW);
  ScreenPaintSettle();
  EXPECT_EQ(screenPixel({place.left + 5, place.top + 5}), 0u);
  EXPECT_EQ(screenPixel({place.left - 5, place.top + 5}), 0x0080FFu) << "beside the child the drawing stays";
  wnd.DestroyWindow();
}

// A window whose painting draws nothing (a class without a background brush,
// DefWindowProcW) has no surface and shows the face colour, never black; once
// a DC draws on it the window shows that drawing when it next paints, on a
// new surface's zeroed pixels.
TEST_F(GuiProcess, AWindowThatDrawsNothingShowsTheFaceColourUntilADcDrawsOnIt) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  HWND blank = testsupport::MakeTestWindow(20, 10, 40, 30, wnd.m_hWnd, DefWindowProcW, WS_CHILD | WS_VISIBLE);
  ASSERT_TRUE(blank);
  testsupport::TestFolder folder;
  auto pixelAt = [&](int x, int y) {
    int width = 0, height = 0;
    const std::vector<uint32_t> grab = plat::ui::GrabWidgetForTesting(wnd.m_hWnd, folder.Posix("w.png"), &width, &height);
    return grab.empty() ? 0u : grab[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  };
  // A DC taken and given back without drawing changes nothing.
  HDC dc = GetDC(blank);
  ASSERT_TRUE(dc);
  EXPECT_EQ(ReleaseDC(blank, dc), 1);
  EXPECT_EQ(pixelAt(10, 5), 0xFFFF0000u);
  EXPECT_EQ(pixelAt(20, 10), 0xFFF0F0F0u);
  EXPECT_EQ(pixelAt(59, 39), 0xFFF0F0F0u);
  EXPECT_EQ(pixelAt(60, 40), 0xFFFF0000u);
  dc = GetDC(blank);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
  const RECT part{5, 5, 15, 15};
  FillRect(dc, &part, brush);
  EXPECT_EQ(ReleaseDC(blank, dc), 1);
  InvalidateRect(blank, nullptr, FALSE);
  EXPECT_EQ(pixelAt(25, 15), 0xFF0080FFu) << "the drawing does not show";
  EXPECT_EQ(pixelAt(20, 10), 0xFF000000u);
  DeleteObject(brush);
  wnd.DestroyWindow();
}

// A loop that draws frame after frame through client DCs outside WM_PAINT,
// as an animation does: each frame is on the screen once its DC is
// released, before the loop returns to the event loop.
TEST_F(GuiProcess, WhatAClientDcDrewIsOnTheScreenWhenTheDcIsReleased) {
  if (!StartGuiProcess()) return;
  ScreenPaintProbe wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"frames", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  // Inside the probe's red quarter.
  const RECT middle = ScreenPaintPixelAt(wnd.m_hWnd, 50, 25);
  ASSERT_EQ(plat::ui::GrabScreenForTesting(middle), std::vector<uint32_t>{0xFFFF0000u}) << "the probe's own paint";
  for (const COLORREF frame : {RGB(200, 0, 0), RGB(0, 0, 200), RGB(0, 200, 0)}) {
    {
      CClientDC dc(&wnd);
      dc.FillSolidRect(0, 0, 200, 100, frame);
    }
    const uint32_t shown = 0xFF000000u | (uint32_t(GetRValue(frame)) << 16) | (uint32_t(GetGValue(frame)) << 8) |
                           GetBValue(frame);
    EXPECT_EQ(plat::ui::GrabScreenForTesting(middle), std::vector<uint32_t>{shown}) << std::hex << shown;
  }
  // Drawing inside the window's own paint shows with that paint: no repaint within it.
  wnd.log.clear();
  InvalidateRect(wnd.m_hWnd, nullptr, FALSE);
  ScreenPaintSettle();
  EXPECT_EQ(wnd.log, std::vector<std::string>{"paint 0,0,200,100"});
  EXPECT_EQ(plat::ui::GrabScreenForTesting(middle), std::vector<uint32_t>{0xFFFF0000u});
  wnd.DestroyWindow();
}

// What a window draws on itself during its WM_PAINT shows with that paint:
// the widget paints once for it, and what lies beyond the paint's
// rectangle shows at one more paint of that rest.
TEST_F(GuiProcess, DrawingOfAWindowDuringItsPaintShowsWithoutASecondPaintOfTheSameArea) {
  if (!StartGuiProcess()) return;
  ScreenPaintBeyond wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"beyond", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  // Far from the corner the third row invalidates.
  const RECT far = ScreenPaintPixelAt(wnd.m_hWnd, 150, 80);
  const struct {
    const char* what;
    bool whole;
    bool beyond;
    COLORREF colour;
    int paints;
  } cases[] = {
      {"the whole client, drawn through the paint's DC", true, false, RGB(0, 0, 200), 1},
      {"the whole client, drawn through a client DC too", true, true, RGB(0, 200, 0), 1},
      {"a corner, the whole client drawn through a client DC", false, true, RGB(200, 200, 0), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wnd.colour = c.colour;
    wnd.beyond = c.beyond;
    const int before = plat::ui::WidgetPaintsForTesting(wnd.m_hWnd);
    const RECT corner{0, 0, 20, 20};
    InvalidateRect(wnd.m_hWnd, c.whole ? nullptr : &corner, FALSE);
    const uint32_t shown = 0xFF000000u | (uint32_t(GetRValue(c.colour)) << 16) | (uint32_t(GetGValue(c.colour)) << 8) |
                           GetBValue(c.colour);
    for (int round = 0; round < 200 && plat::ui::GrabScreenForTesting(far) != std::vector<uint32_t>{shown}; ++round)
      ScreenPaintSettle();
    EXPECT_EQ(plat::ui::GrabScreenForTesting(far), std::vector<uint32_t>{shown}) << std::hex << shown;
    ScreenPaintSettle();
    EXPECT_EQ(plat::ui::WidgetPaintsForTesting(wnd.m_hWnd) - before, c.paints);
  }
  wnd.DestroyWindow();
}

// UpdateWindow paints the update region and shows it once: what the
// window's own DCs drew during that WM_PAINT, beyond the region too, shows
// with the same paint of the widget, before UpdateWindow returns.
TEST_F(GuiProcess, UpdateWindowShowsTheWindowWithOnePaintOfItsWidget) {
  if (!StartGuiProcess()) return;
  ScreenPaintBeyond wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"update", WS_CAPTION | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
  ScreenPaintSettle();
  const RECT corner{0, 0, 20, 20};
  const RECT inCorner = ScreenPaintPixelAt(wnd.m_hWnd, 5, 5);
  const RECT far = ScreenPaintPixelAt(wnd.m_hWnd, 150, 80);
  // The pixel watched, the colour painted, and whether the whole client is
  // invalidated and drawn through a client DC beyond the paint's.
  const struct {
    const char* what;
    const RECT* shows;
    COLORREF colour;
    bool whole, beyond;
  } cases[] = {
      {"the whole client, drawn through the paint's DC", &far, RGB(0, 0, 200), true, false},
      {"a corner, drawn through the paint's DC", &inCorner, RGB(200, 0, 200), false, false},
      {"a corner, the whole client drawn through a client DC", &far, RGB(200, 200, 0), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenPaintSettle();
    wnd.colour = c.colour;
    wnd.beyond = c.beyond;
    ASSERT_TRUE(::InvalidateRect(wnd.m_hWnd, c.whole ? nullptr : &corner, FALSE));
    const int before = plat::ui::WidgetPaintsForTesting(wnd.m_hWnd);
    ASSERT_TRUE(::UpdateWindow(wnd.m_hWnd));
    EXPECT_EQ(plat::ui::WidgetPaintsForTesting(wnd.m_hWnd) - before, 1);
    const uint32_t shown = 0xFF000000u | (uint32_t(GetRValue(c.colour)) << 16) | (uint32_t(GetGValue(c.colour)) << 8) |
                           GetBValue(c.colour);
    EXPECT_EQ(plat::ui::GrabScreenForTesting(*c.shows), std::vector<uint32_t>{shown}) << std::hex << shown;
  }
  wnd.DestroyWindow();
}

namespace {

// A child in two colours of its own (its place in GWLP_USERDATA's order),
// counting its paints.
std::map<HWND, int> g_screenPaintMovedPaints;
COLORREF ScreenPaintMovedColour(int k, bool right) {
  return right ? RGB(0, 40 + 50 * k, 90) : RGB(60 + 60 * k, 20, 200 - 40 * k);
}
LRESULT CALLBACK ScreenPaintMovedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  ++g_screenPaintMovedPaints[hwnd];
  const int k = static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  for (const bool right : {false, true}) {
    HBRUSH brush = CreateSolidBrush(ScreenPaintMovedColour(k, right));
    const RECT half{right ? 20 : 0, 0, right ? 40 : 20, 30};
    FillRect(dc, &half, brush);
    DeleteObject(brush);
  }
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace

// Children moved through each other's places, as a grid's step moves its
// cells, and one moved into a free place, with their pixels on the screen
// carried along or shown afresh (SWP_NOCOPYBITS): either way the screen
// shows each child's own pixels at its new place and the parent's around
// them, and no child is asked to paint again for a move.
TEST_F(GuiProcess, ChildrenMovedWithOrWithoutTheirPixelsCarriedShowWhatTheyDrewAtTheirNewPlaces) {
  if (!StartGuiProcess()) return;
  ScreenPaintBeyond parent;
  parent.colour = RGB(128, 128, 128);
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(10, 10, 210, 40), nullptr, 0));
  // Five places of 40 x 30, the last one free.
  std::vector<HWND> at;
  for (int k = 0; k < 4; ++k) {
    at.push_back(testsupport::MakeTestWindow(40 * k, 0, 40, 30, parent.m_hWnd, ScreenPaintMovedProc, WS_VISIBLE));
    ASSERT_TRUE(at.back());
    SetWindowLongPtrW(at.back(), GWLP_USERDATA, k);
  }
  at.push_back(nullptr);
  for (HWND child : at)
    if (child) InvalidateRect(child, nullptr, FALSE);
  ScreenPaintSettle();
  const auto argb = [](COLORREF c) {
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  };
  // What the parent's client should show with the children at their places.
  const auto expected = [&] {
    std::vector<uint32_t> shown(200 * 30, argb(parent.colour));
    for (size_t place = 0; place < at.size(); ++place) {
      if (!at[place]) continue;
      const int k = static_cast<int>(GetWindowLongPtrW(at[place], GWLP_USERDATA));
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) shown[size_t(y) * 200 + place * 40 + size_t(x)] = argb(ScreenPaintMovedColour(k, x >= 20));
    }
    return shown;
  };
  RECT screen{};
  parent.GetWindowRect(&screen);
  ASSERT_EQ(plat::ui::GrabScreenForTesting(screen), expected()) << "before the moves";
  const auto paintsBefore = g_screenPaintMovedPaints;
  // Places to move from, in the order of the moves: each child goes to
  // the place of the one before it in the list, the first to the last's.
  const struct {
    const char* what;
    std::vector<size_t> places;
    UINT flags;
  } cases[] = {
      {"a step forward, shown afresh", {0, 1, 2, 3}, SWP_NOCOPYBITS},
      {"a step back, shown afresh", {3, 2, 1, 0}, SWP_NOCOPYBITS},
      {"a step forward, carried", {0, 1, 2, 3}, 0},
      {"into the free place, shown afresh", {3, 4}, SWP_NOCOPYBITS},
      {"a step back over a gap, carried", {4, 2, 1, 0}, 0},
      {"out of the free place, shown afresh", {0, 4, 3}, SWP_NOCOPYBITS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HWND> moved = at;
    for (size_t i = 0; i < c.places.size(); ++i) {
      const size_t from = c.places[(i + 1) % c.places.size()], to = c.places[i];
      moved[to] = at[from];
      if (!at[from]) continue;
      ASSERT_TRUE(SetWindowPos(at[from], nullptr, int(to) * 40, 0, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE | c.flags));
    }
    at = moved;
    const std::vector<uint32_t> want = expected();
    for (int round = 0; round < 200 && plat::ui::GrabScreenForTesting(screen) != want; ++round) ScreenPaintSettle();
    EXPECT_EQ(plat::ui::GrabScreenForTesting(screen), want);
    ScreenPaintSettle();
    EXPECT_EQ(g_screenPaintMovedPaints, paintsBefore) << "a child was asked to paint again";
  }
  parent.DestroyWindow();
}
