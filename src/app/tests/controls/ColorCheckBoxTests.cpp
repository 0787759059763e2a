// The colour check box's swatch as its parent's custom-draw notification
// reaches it (reflected, on a DC over a bitmap the test reads): the
// pre-paint stage asks for post-paint; in post-paint the swatch's frame
// corners for black and for a light colour in each check state, the
// unchecked swatch 3 pixels smaller on each side than the checked one, and
// a visible frame and check mark on black; and a shown box on the offscreen
// platform painting its swatch over the standard drawing as it paints.
#include <gtest/gtest.h>

#include <vector>

#include "gui/RKPaintManager.h"
#include "src/app/controls/ColorCheckBox.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/CommonCtrls.h"
#include "ui/WidgetTesting.h"
#include "ui/WinCtrls.h"

namespace {

constexpr int kSwatchSide = 24;

// The item drawn on a bitmap through the parent's WM_NOTIFY.
class ColorCheckBoxCanvas {
 public:
  ColorCheckBoxCanvas() : canvas_(kSwatchSide, kSwatchSide) {
    parent_.CreateEx(0, nullptr, u"colour check box test", WS_POPUP, CRect(0, 0, 100, 40), nullptr, 0);
    box_.Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(0, 0, kSwatchSide, kSwatchSide), &parent_, 7);
  }
  ~ColorCheckBoxCanvas() {
    box_.DestroyWindow();
    parent_.DestroyWindow();
  }
  CColorCheckBox& Box() { return box_; }
  LRESULT Notify(DWORD stage) {
    NMCUSTOMDRAW draw{};
    draw.hdr.hwndFrom = box_.GetSafeHwnd();
    draw.hdr.idFrom = 7;
    draw.hdr.code = NM_CUSTOMDRAW;
    draw.dwDrawStage = stage;
    draw.hdc = canvas_.Dc();
    draw.rc = {0, 0, kSwatchSide, kSwatchSide};
    return parent_.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&draw));
  }
  // The swatch of the state painted on white.
  void Paint(int state) {
    canvas_.Fill(RGB(0xFF, 0xFF, 0xFF));
    box_.SetCheck(state);
    Notify(CDDS_POSTPAINT);
  }
  COLORREF At(int x, int y) const { return canvas_.At(x, y); }

 private:
  CWnd parent_;
  CColorCheckBox box_;
  testsupport::DibCanvas canvas_;
};

using PM = CRKPaintManager;

}  // namespace

TEST(ColorCheckBox, PrePaintAsksForPostPaintAndOtherStagesForNothing) {
  ColorCheckBoxCanvas canvas;
  EXPECT_EQ(canvas.Notify(CDDS_PREPAINT), LRESULT(CDRF_NOTIFYPOSTPAINT));
  EXPECT_EQ(canvas.Notify(CDDS_PREERASE), 0);
  EXPECT_EQ(canvas.Notify(CDDS_POSTPAINT), LRESULT(CDRF_DODEFAULT));
}

namespace {

// The swatch's frame in each state for black and for a light colour: how far
// it lies inside the box and its two colours.
struct ColorCheckBoxFrameCase {
  const char* what;
  COLORREF color;
  int state;
  int inset;
  COLORREF topLeft, bottomRight;
};

std::vector<ColorCheckBoxFrameCase> ColorCheckBoxFrameCases() {
  const COLORREF light = RGB(0xF0, 0xE0, 0x80), black = RGB(0, 0, 0);
  return {
      {"black unchecked", black, BST_UNCHECKED, 7, PM::DarkenColor(black, 25), black},
      {"black checked", black, BST_CHECKED, 4, PM::DarkenColor(black, 80), PM::LightenColor(black, 100)},
      {"black indeterminate", black, BST_INDETERMINATE, 5, PM::DarkenColor(black, 50), PM::LightenColor(black, 50)},
      {"light unchecked", light, BST_UNCHECKED, 7, PM::DarkenColor(light, 25), light},
      {"light checked", light, BST_CHECKED, 4, PM::DarkenColor(light, 80), PM::LightenColor(light, 100)},
      {"light indeterminate", light, BST_INDETERMINATE, 5, PM::DarkenColor(light, 50), PM::LightenColor(light, 50)},
  };
}

}  // namespace

TEST(ColorCheckBox, TheSwatchsFrameInEachStateForBlackAndALightColour) {
  constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
  ColorCheckBoxCanvas canvas;
  for (const ColorCheckBoxFrameCase& c : ColorCheckBoxFrameCases()) {
    SCOPED_TRACE(c.what);
    canvas.Box().SetColor(c.color);
    EXPECT_EQ(canvas.Box().GetColor(), c.color);
    canvas.Paint(c.state);
    const int first = c.inset, last = kSwatchSide - 1 - c.inset;
    EXPECT_EQ(canvas.At(first, first), c.topLeft);
    EXPECT_EQ(canvas.At(last, first), c.bottomRight) << "the top-right corner belongs to the lower-right colour";
    EXPECT_EQ(canvas.At(last, last), c.bottomRight);
    EXPECT_EQ(canvas.At(first - 1, first - 1), kWhite) << "nothing outside the swatch";
    EXPECT_EQ(canvas.At(last + 1, last + 1), kWhite);
  }
}

TEST(ColorCheckBox, BlackStillShowsItsFrameAndCheckMark) {
  ColorCheckBoxCanvas canvas;
  canvas.Box().SetColor(RGB(0, 0, 0));
  canvas.Paint(BST_CHECKED);
  EXPECT_NE(PM::LightenColor(RGB(0, 0, 0), 100), RGB(0, 0, 0)) << "lightened black is grey";
  int bright = 0;
  for (int y = 5; y < kSwatchSide - 5; ++y)
    for (int x = 5; x < kSwatchSide - 5; ++x)
      if (GetRValue(canvas.At(x, y)) >= 0xC0 && GetGValue(canvas.At(x, y)) >= 0xC0) ++bright;
  EXPECT_GT(bright, 3) << "the light check mark on the dark swatch";
}

TEST(ColorCheckBox, AShownBoxPaintsItsSwatchAsItPaints) {
  // The toolkit starts once per process.
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_controls_tests"));
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"colour check box on screen", WS_OVERLAPPED | WS_VISIBLE,
                              CRect(20, 20, 140, 80), nullptr, 0));
  CColorCheckBox box;
  constexpr int kLeft = 10, kTop = 12;
  ASSERT_TRUE(box.Create(u"", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE,
                         CRect(kLeft, kTop, kLeft + kSwatchSide, kTop + kSwatchSide), &parent, 7));
  testsupport::TestFolder folder;
  for (const ColorCheckBoxFrameCase& c : ColorCheckBoxFrameCases()) {
    SCOPED_TRACE(c.what);
    box.SetColor(c.color);
    box.SetCheck(c.state);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels =
        plat::ui::GrabWidgetForTesting(parent.GetSafeHwnd(), folder.Posix("box.png"), &width, &height);
    ASSERT_EQ(width, 120);
    const auto at = [&](int x, int y) {
      const uint32_t argb = pixels[static_cast<size_t>(kTop + y) * static_cast<size_t>(width) + kLeft + x];
      return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    };
    const int first = c.inset, last = kSwatchSide - 1 - c.inset;
    EXPECT_EQ(at(first, first), c.topLeft);
    EXPECT_EQ(at(last, first), c.bottomRight);
    EXPECT_EQ(at(last, last), c.bottomRight);
    EXPECT_EQ(at(first, last), c.bottomRight) << "the lower edge runs the whole width";
    EXPECT_EQ(at(first, first + 1), c.topLeft) << "the left edge";
  }
  box.DestroyWindow();
  parent.DestroyWindow();
}
