#pragma once
// What the tests of the panels' small controls share: an owner window that
// paints itself in one colour and records the messages a control sends or
// posts it, and the pixels of a window's picture as the toolkit shows it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

namespace smallcontrolstest {

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A child window filled with its colour; the messages at or above WM_USER
// that reach it are recorded in their order.
class Owner : public CWnd {
 public:
  COLORREF colour = RGB(200, 120, 40);
  std::vector<Message> heard;
  int Count(UINT message, WPARAM wParam) const {
    return static_cast<int>(std::count_if(heard.begin(), heard.end(),
                                          [&](const Message& m) { return m.message == message && m.wParam == wParam; }));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(&client);
      dc.FillSolidRect(&client, colour);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    if (message >= WM_USER) heard.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A window's picture: its pixels as the widget shows them now.
struct Picture {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;

  COLORREF At(int x, int y) const {
    const uint32_t argb = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
  }
  // Pixels of the rectangle (clipped to the picture) for which the test holds.
  template <typename Test>
  int Count(const CRect& r, Test test) const {
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
  }
  int Count(const CRect& r, COLORREF colour) const {
    return Count(r, [&](COLORREF c) { return c == colour; });
  }
  // The smallest rectangle around the pixels for which the test holds (empty when none).
  template <typename Test>
  CRect Bounds(Test test) const {
    CRect box(width, height, 0, 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (test(At(x, y))) {
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box.right > box.left ? box : CRect();
  }
};

// Whether a and b differ by at most `slack` in every channel.
inline bool Near(COLORREF a, COLORREF b, int slack = 2) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= slack &&
         std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= slack &&
         std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= slack;
}

// The picture of the window after it has painted, also written as a PNG.
inline Picture Grab(CWnd& window, const testsupport::TestFolder& folder, const char* name) {
  window.Invalidate(FALSE);
  window.UpdateWindow();
  Picture picture;
  picture.pixels = plat::ui::GrabWidgetForTesting(window.GetSafeHwnd(), folder.Posix(name), &picture.width, &picture.height);
  return picture;
}

}  // namespace smallcontrolstest
