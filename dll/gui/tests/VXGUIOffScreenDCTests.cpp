// The off-screen DC on a recording DC of the test (a memory DC over a DIB
// section that notes every blend drawn on it): copies and blends with
// their default sizes and clamped opacities, the frames of a fade-in, a
// fade that a cursor moved by 5 pixels stops and one that runs on without
// the flag, and the pixels each leaves.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/VXGUIOffScreenDC.h"
#include "ui/Mouse.h"

namespace {

struct OffScreenBlend {
  int x, y, width, height, xSrc, ySrc, srcWidth, srcHeight;
  BYTE alpha;
  BYTE format;
};

// A 32-bit top-down DIB section in a memory DC; every AlphaBlend drawn on
// it is noted, and afterBlend (when set) runs after each.
class OffScreenRecordingDC : public CDC {
 public:
  OffScreenRecordingDC(int width, int height) : m_width(width) {
    CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dib = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    m_old = CDC::SelectObject(static_cast<HGDIOBJ>(m_dib));
    FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
  }
  ~OffScreenRecordingDC() override {
    CDC::SelectObject(m_old);
    DeleteObject(m_dib);
  }

  BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) override {
    blends.push_back({xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight,
                      blend.SourceConstantAlpha, blend.AlphaFormat});
    const BOOL drawn =
        CDC::AlphaBlend(xDest, yDest, nDestWidth, nDestHeight, pSrcDC, xSrc, ySrc, nSrcWidth, nSrcHeight, blend);
    if (afterBlend) afterBlend(blends.size());
    return drawn;
  }

  // The pixel's red channel.
  int Red(int x, int y) const {
    GdiFlush();
    return static_cast<const BYTE*>(m_bits)[(y * m_width + x) * 4 + 2];
  }
  std::vector<BYTE> Alphas() const {
    std::vector<BYTE> alphas;
    for (const OffScreenBlend& b : blends) alphas.push_back(b.alpha);
    return alphas;
  }

  std::vector<OffScreenBlend> blends;
  std::function<void(size_t)> afterBlend;

 private:
  int m_width;
  HBITMAP m_dib = nullptr;
  void* m_bits = nullptr;
  HGDIOBJ m_old = nullptr;
};

// The alphas a fade to 255 draws when it runs to its end.
std::vector<BYTE> OffScreenFullFade() {
  std::vector<BYTE> alphas;
  for (int a = 16, frame = 0; frame < 15; a += 15, ++frame) alphas.push_back(static_cast<BYTE>(a));
  alphas.push_back(255);
  return alphas;
}

// The cursor back where it was.
struct OffScreenCursorRestore {
  OffScreenCursorRestore() { GetCursorPos(&where); }
  ~OffScreenCursorRestore() { SetCursorPos(where.x, where.y); }
  POINT where{};
};

TEST(GUIOffScreenDC, BlendsAndCopiesTakeTheirDefaultSizesAndClampTheOpacity) {
  OffScreenRecordingDC target(40, 30);
  VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 20, 10));
  EXPECT_EQ(offscreen.Rect(), CRect(0, 0, 20, 10));
  offscreen.DC()->FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
  EXPECT_EQ(static_cast<HDC>(offscreen), offscreen.DC()->m_hDC);
  EXPECT_NE(offscreen.Bitmap()->m_hObject, nullptr);

  struct Case {
    const char* what;
    std::function<void()> blend;
    OffScreenBlend expected;
  };
  const Case cases[] = {
      {"the whole bitmap", [&] { offscreen.AlphaBlend(&target, 3, 4, 200); }, {3, 4, 20, 10, 0, 0, 20, 10, 200, 0}},
      {"no source size: the destination's", [&] { offscreen.AlphaBlend(&target, 1, 2, 8, 6, 2, 3, 90); },
       {1, 2, 8, 6, 2, 3, 8, 6, 90, 0}},
      {"a source size of 0 in the full form", [&] { offscreen.AlphaBlend(&target, 0, 0, 12, 7, 1, 1, 0, 5, 40); },
       {0, 0, 12, 7, 1, 1, 12, 5, 40, 0}},
      {"a stretched source", [&] { offscreen.AlphaBlend(&target, 0, 0, 40, 20, 0, 0, 20, 10, 128); },
       {0, 0, 40, 20, 0, 0, 20, 10, 128, 0}},
      {"above 255", [&] { offscreen.AlphaBlend(&target, 0, 0, 999); }, {0, 0, 20, 10, 0, 0, 20, 10, 255, 0}},
      {"below 0", [&] { offscreen.AlphaBlend(&target, 0, 0, -5); }, {0, 0, 20, 10, 0, 0, 20, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    target.blends.clear();
    c.blend();
    ASSERT_EQ(target.blends.size(), 1u) << c.what;
    const OffScreenBlend& b = target.blends.front();
    const OffScreenBlend& e = c.expected;
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height, b.xSrc, b.ySrc, b.srcWidth, b.srcHeight, b.alpha,
                                b.format}),
              std::vector<int>({e.x, e.y, e.width, e.height, e.xSrc, e.ySrc, e.srcWidth, e.srcHeight, e.alpha,
                                e.format}))
        << c.what;
  }

  // Pixels: a copy of the whole rectangle, then one of a part; a half blend.
  OffScreenRecordingDC copy(40, 30);
  EXPECT_TRUE(offscreen.BitBlt(&copy, 5, 5, 0, 0, 0, 0));
  EXPECT_EQ(copy.Red(5, 5), 255);
  EXPECT_EQ(copy.Red(24, 14), 255);
  EXPECT_EQ(copy.Red(25, 15), 0);
  EXPECT_TRUE(offscreen.BitBlt(&copy, 30, 0, 4, 0, 0, 0));
  EXPECT_EQ(copy.Red(33, 9), 255);
  EXPECT_EQ(copy.Red(34, 9), 0);
  OffScreenRecordingDC half(40, 30);
  offscreen.AlphaBlend(&half, 0, 0, 128);
  EXPECT_NEAR(half.Red(0, 0), 128, 1);
  EXPECT_EQ(half.Red(20, 0), 0);
}

TEST(GUIOffScreenDC, AFadeToFullOpacityDrawsRisingFramesAndEndsOnTheFinalOne) {
  OffScreenRecordingDC target(20, 10);
  VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 20, 10));
  offscreen.DC()->FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0));
  offscreen.FadeIn(&target, 0, 0, 300, 255, false);
  const std::vector<BYTE> alphas = target.Alphas();
  const std::vector<BYTE> full = OffScreenFullFade();
  // A busy machine may run out of time before the fifteenth frame: the
  // frames drawn are the first ones, then the final one.
  ASSERT_GE(alphas.size(), 2u);
  ASSERT_LE(alphas.size(), full.size());
  EXPECT_EQ(std::vector<BYTE>(alphas.begin(), alphas.end() - 1), std::vector<BYTE>(full.begin(), full.begin() + long(alphas.size()) - 1));
  EXPECT_EQ(alphas.back(), 255);
  for (const OffScreenBlend& b : target.blends) EXPECT_EQ(std::vector<int>({b.width, b.height}), std::vector<int>({20, 10}));
  EXPECT_EQ(target.Red(19, 9), 255);
}

TEST(GUIOffScreenDC, FinalOpacitiesAreClampedAndSmallOnesDrawOneFrame) {
  struct Case {
    int finalAlpha;
    std::vector<BYTE> alphas;
  };
  // Below 16 the step is 1: one frame of 16, no final frame above it.
  const Case cases[] = {{10, {16}}, {-40, {16}}, {0, {16}}, {20, {16, 20}}};
  for (const Case& c : cases) {
    OffScreenRecordingDC target(4, 4);
    VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 4, 4));
    offscreen.FadeIn(&target, 0, 0, 4, 4, 0, 0, 10, c.finalAlpha, false);
    EXPECT_EQ(target.Alphas(), c.alphas) << c.finalAlpha;
  }
  OffScreenRecordingDC target(4, 4);
  VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 4, 4));
  offscreen.FadeIn(&target, 0, 0, 4, 0, 0, 0, 10, 999, false);
  ASSERT_FALSE(target.blends.empty());
  EXPECT_EQ(target.blends.back().alpha, 255);
  // A height of 0 is the rectangle's.
  EXPECT_EQ(target.blends.front().height, 4);
}

TEST(GUIOffScreenDC, ACursorMovedFivePixelsStopsAFadeOnlyWithTheFlag) {
  OffScreenCursorRestore restore;
  for (bool stop : {true, false}) {
    SetCursorPos(100, 100);
    OffScreenRecordingDC target(8, 8);
    VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 8, 8));
    // The user moves the mouse by 5 pixels while the second frame shows.
    target.afterBlend = [](size_t drawn) {
      if (drawn == 2) SetCursorPos(105, 100);
    };
    offscreen.FadeIn(&target, 0, 0, 3000, 255, stop);
    const std::vector<BYTE> alphas = target.Alphas();
    if (stop) {
      EXPECT_EQ(alphas, std::vector<BYTE>({16, 31, 255}));
    } else {
      // It goes on past the move (all fifteen frames unless time runs out).
      ASSERT_GE(alphas.size(), 4u);
      EXPECT_EQ(alphas[2], 46);
      EXPECT_EQ(alphas.back(), 255);
    }
  }
  // Four pixels are not a move.
  SetCursorPos(100, 100);
  OffScreenRecordingDC target(8, 8);
  VXGUIOffScreenDC offscreen(&target, CRect(0, 0, 8, 8));
  target.afterBlend = [](size_t drawn) {
    if (drawn == 1) SetCursorPos(104, 96);
    if (drawn == 3) SetCursorPos(100, 105);
  };
  offscreen.FadeIn(&target, 0, 0, 3000, 255, true);
  EXPECT_EQ(target.Alphas(), std::vector<BYTE>({16, 31, 46, 255}));
}

}  // namespace
