// The window render target: EndDraw presents the frame on the window's
// surface at once; sizes follow the desktop's DPI; bitmaps come from the
// imaging component's copies of GDI bitmaps (alpha as the option says) and
// are drawn with an opacity and at an offset; a lost device presents
// nothing and answers the lost code until a new target is made.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/D2D1.h"
#include "gdi/D3D11.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "imgsdk/Wincodec.h"
#include "testsupport/TestWindow.h"

namespace {

// Draws frames through window render targets and reads back the pixels the window then shows.
// SetUp gives each test a factory, an imaging factory and a 120 by 80 window. Target makes a
// render target on that window, Section and BitmapOf turn four colour bytes into a bitmap the
// target can draw, and Shown reads one pixel once EndDraw has presented. A bitmap is tied to the
// device of the target that made it, so it has to be drawn through that target.
class D2DHwndTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(plat::img::CreateWicImagingFactory(&wic), S_OK);
    hwnd = testsupport::MakeTestWindow(0, 0, 120, 80);
    ASSERT_TRUE(hwnd);
  }
  void TearDown() override {
    // Runs even after a failed ASSERT, so the 192 DPI of the last sizes case does not reach the
    // next test.
    plat::gdi::SetScreenResolution(0);
    DestroyWindow(hwnd);
  }
  ID2D1HwndRenderTargetPtr Target() {
    ID2D1HwndRenderTargetPtr target;
    // A failure is recorded but does not end the test, as ASSERT cannot be used in a function that
    // returns a value; callers check the pointer before using it.
    EXPECT_EQ(factory->CreateHwndRenderTarget(D2D1::RenderTargetProperties(), D2D1::HwndRenderTargetProperties(hwnd),
                                              &target),
              S_OK);
    return target;
  }
  // A 32-bit DIB section of one colour (B, G, R, A bytes).
  HBITMAP Section(int width, int height, const BYTE (&bgra)[4]) {
    BITMAPINFO info{};
    // The negative height puts the top row first in memory. At 32 bits a row is exactly width * 4
    // bytes, so the loop can fill the pixels as one run without padding.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section && bits)
      for (int i = 0; i < width * height; ++i) std::memcpy(static_cast<BYTE*>(bits) + i * 4, bgra, 4);
    GdiFlush();
    return section;
  }
  ID2D1BitmapPtr BitmapOf(ID2D1RenderTarget* target, const BYTE (&bgra)[4], int width, int height) {
    HBITMAP section = Section(width, height, bgra);
    IWICBitmapPtr copy;
    EXPECT_EQ(wic->CreateBitmapFromHBITMAP(section, nullptr, WICBitmapUsePremultipliedAlpha, &copy), S_OK);
    // The copy has pixels of its own, so the section can go before the copy is used.
    DeleteObject(section);
    ID2D1BitmapPtr bitmap;
    // Without a copy an empty pointer is returned, which the tests catch with ASSERT_TRUE.
    if (copy) {
      EXPECT_EQ(target->CreateBitmapFromWicBitmap(copy, &bitmap), S_OK);
    }
    return bitmap;
  }
  // Red, green, blue the window shows.
  std::vector<int> Shown(int x, int y) {
    // Stays empty when the window has no pixels, so a comparison with three values fails instead
    // of reading through null. Bytes lie as B, G, R: with a stride of 480, pixel (10, 40) starts
    // at 40 * 480 + 40 = 19240 and its red is at 19242.
    std::vector<int> rgb;
    plat::gdi::ShowWindowPixels(hwnd, [&](const BYTE* bits, int, int, int stride) {
      if (bits)
        rgb = {bits[size_t(y) * stride + x * 4 + 2], bits[size_t(y) * stride + x * 4 + 1],
               bits[size_t(y) * stride + x * 4]};
    });
    return rgb;
  }

  ID2D1FactoryPtr factory;
  IWICImagingFactoryPtr wic;
  HWND hwnd = nullptr;
};

TEST_F(D2DHwndTargets, EndDrawShowsTheFrameAtOnceWithBitmapsAtAnOffsetAndWithAnOpacity) {
  ID2D1HwndRenderTargetPtr target = Target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetPixelSize().width, 120u) << "no size given: the client's";
  EXPECT_EQ(target->GetPixelSize().height, 80u);
  EXPECT_EQ(target->GetHwnd(), hwnd);
  const BYTE red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
  ID2D1BitmapPtr current = BitmapOf(target, red, 120, 80), next = BitmapOf(target, blue, 120, 80);
  ASSERT_TRUE(current && next);
  const D2D1_RECT_F whole = D2D1::RectF(0, 0, 120, 80);
  target->BeginDraw();
  target->SetTransform(D2D1::IdentityMatrix());
  target->DrawBitmap(current, &whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  // The next slide pushed 90 pixels in from the right.
  target->SetTransform(D2D1::TranslationMatrix(30, 0));
  target->DrawBitmap(next, &whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  ASSERT_EQ(target->EndDraw(), S_OK);
  // The shift of 30 leaves columns 0 to 29 to the red bitmap, so 10 is red, while 40 is column 10
  // of the blue one.
  EXPECT_EQ(Shown(10, 40), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Shown(40, 40), (std::vector<int>{0, 0, 255}));

  target->BeginDraw();
  // The transform outlives EndDraw; without this reset both bitmaps would still be drawn 30 pixels
  // to the right.
  target->SetTransform(D2D1::IdentityMatrix());
  target->DrawBitmap(current, &whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  target->DrawBitmap(next, &whole, 0.5f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  ASSERT_EQ(target->EndDraw(), S_OK);
  const std::vector<int> half = Shown(60, 40);
  // Checked first because the lines below index into the vector. Blue at 0.5 over red gives 127.5
  // in both channels, and the tolerance of 2 leaves the rounding open.
  ASSERT_EQ(half.size(), 3u);
  EXPECT_NEAR(half[0], 128, 2);
  EXPECT_NEAR(half[2], 128, 2);
}

TEST_F(D2DHwndTargets, SizesFollowTheDesktopsDpiAndTheFrameFillsTheClient) {
  struct Case {
    int dpi;
    UINT32 pixelWidth, pixelHeight;
  };
  // Pixels are the 120 by 80 units scaled by dpi / 96: at 144 that is 120 * 1.5 = 180 by 80 * 1.5
  // = 120.
  const Case cases[] = {{96, 120, 80}, {144, 180, 120}, {192, 240, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // Must come before the target is made, since default properties take the desktop's DPI at
    // creation.
    plat::gdi::SetScreenResolution(c.dpi);
    FLOAT dpiX = 0, dpiY = 0;
    factory->GetDesktopDpi(&dpiX, &dpiY);
    EXPECT_EQ(dpiX, FLOAT(c.dpi));
    ID2D1HwndRenderTargetPtr target;
    const D2D1_SIZE_U size = D2D1::SizeU(c.pixelWidth, c.pixelHeight);
    ASSERT_EQ(factory->CreateHwndRenderTarget(D2D1::RenderTargetProperties(),
                                              D2D1::HwndRenderTargetProperties(hwnd, size), &target),
              S_OK);
    EXPECT_EQ(target->GetSize().width, 120.0f) << "device-independent pixels";
    EXPECT_EQ(target->GetSize().height, 80.0f);
    ID2D1SolidColorBrushPtr green;
    ASSERT_EQ(target->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0), &green), S_OK);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0));
    target->FillRectangle(D2D1::RectF(60, 0, 120, 80), green);
    ASSERT_EQ(target->EndDraw(), S_OK);
    // The rectangle is in device-independent units, so at 144 DPI it covers target columns 90 to
    // 179. The window still shows the frame over 120 columns, so the same two points serve every
    // case.
    EXPECT_EQ(Shown(30, 40), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Shown(90, 40), (std::vector<int>{0, 255, 0})) << "the right half of the window";
  }
}

TEST_F(D2DHwndTargets, ResizeMakesNewPixelsAndRefusesSizesItCannotHave) {
  ID2D1HwndRenderTargetPtr target = Target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Resize(D2D1::SizeU(200, 50)), S_OK);
  EXPECT_EQ(target->GetPixelSize().width, 200u);
  EXPECT_EQ(target->GetPixelSize().height, 50u);
  // A zero side and an overlong one are both refused as arguments, before any pixels change.
  EXPECT_EQ(target->Resize(D2D1::SizeU(0, 50)), E_INVALIDARG);
  EXPECT_EQ(target->Resize(D2D1::SizeU(20000, 50)), E_INVALIDARG);
  target->BeginDraw();
  // Resizing is refused inside a draw, yet the refusal does not spoil the frame: EndDraw still
  // succeeds.
  EXPECT_EQ(target->Resize(D2D1::SizeU(100, 50)), D2DERR_WRONG_STATE);
  EXPECT_EQ(target->EndDraw(), S_OK);
  EXPECT_EQ(target->GetPixelSize().width, 200u) << "the failed resizes changed nothing";
}

TEST_F(D2DHwndTargets, ALostDeviceShowsNothingMoreAndANewTargetDrawsAgain) {
  ID2D1HwndRenderTargetPtr target = Target();
  ASSERT_TRUE(target);
  const BYTE red[4] = {0, 0, 255, 255};
  ID2D1BitmapPtr bitmap = BitmapOf(target, red, 120, 80);
  ASSERT_TRUE(bitmap);
  const D2D1_RECT_F whole = D2D1::RectF(0, 0, 120, 80);
  target->BeginDraw();
  target->DrawBitmap(bitmap, &whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  ASSERT_EQ(target->EndDraw(), S_OK);
  // The red frame has to be shown before the loss, so that a kept frame can be told from the blue
  // one drawn after it.
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(target));
  target->BeginDraw();
  target->Clear(D2D1::ColorF(0, 0, 1));
  // Clear returns nothing, so the loss first comes out here.
  EXPECT_EQ(target->EndDraw(), D2DERR_RECREATE_TARGET);
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{255, 0, 0})) << "the last good frame stays";
  ID2D1BitmapPtr after;
  HBITMAP section = Section(4, 4, red);
  IWICBitmapPtr copy;
  // The imaging copy needs no device and still succeeds; only making a device bitmap from it
  // fails.
  ASSERT_EQ(wic->CreateBitmapFromHBITMAP(section, nullptr, WICBitmapUsePremultipliedAlpha, &copy), S_OK);
  DeleteObject(section);
  EXPECT_EQ(target->CreateBitmapFromWicBitmap(copy, &after), D2DERR_RECREATE_TARGET);
  EXPECT_EQ(target->Resize(D2D1::SizeU(10, 10)), D2DERR_RECREATE_TARGET);

  ID2D1HwndRenderTargetPtr renewed = Target();
  ASSERT_TRUE(renewed);
  target->BeginDraw();
  renewed->BeginDraw();
  renewed->DrawBitmap(bitmap, &whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  EXPECT_EQ(renewed->EndDraw(), D2DERR_WRONG_RESOURCE_DOMAIN) << "a bitmap of the lost device is not the new one's";
  target->EndDraw();
  // EndDraw has handed over the error of the frame before, so this one starts afresh and succeeds.
  renewed->BeginDraw();
  renewed->Clear(D2D1::ColorF(0, 0, 1));
  EXPECT_EQ(renewed->EndDraw(), S_OK);
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{0, 0, 255}));
}

TEST_F(D2DHwndTargets, AGdiBitmapsCopyKeepsItsAlphaAsTheOptionSays) {
  // The same pixel goes in each time. Ignoring alpha leaves red at 128 instead of scaling it back
  // up to 255, and only the fourth byte turns to 255.
  struct Case {
    const char* what;
    WICBitmapAlphaChannelOption option;
    WICPixelFormatGUID format;
    BYTE expected[4];
  };
  // Half-transparent pre-multiplied red.
  const BYTE pixel[4] = {0, 0, 128, 128};
  const Case cases[] = {
      {"pre-multiplied", WICBitmapUsePremultipliedAlpha, GUID_WICPixelFormat32bppPBGRA, {0, 0, 128, 128}},
      {"alpha ignored", WICBitmapIgnoreAlpha, GUID_WICPixelFormat32bppBGR, {0, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HBITMAP section = Section(3, 2, pixel);
    IWICBitmapPtr copy;
    ASSERT_EQ(wic->CreateBitmapFromHBITMAP(section, nullptr, c.option, &copy), S_OK);
    DeleteObject(section);
    UINT width = 0, height = 0;
    ASSERT_EQ(copy->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    WICPixelFormatGUID format{};
    ASSERT_EQ(copy->GetPixelFormat(&format), S_OK);
    EXPECT_TRUE(format == c.format);
    BYTE out[4] = {};
    // One pixel at column 1, row 1, inside the 3 by 2 copy; a stride and a buffer of 4 bytes just
    // hold it.
    const WICRect one{1, 1, 1, 1};
    ASSERT_EQ(copy->CopyPixels(&one, 4, 4, out), S_OK);
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), std::vector<BYTE>(c.expected, c.expected + 4));
  }
  IWICBitmapPtr none;
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // The cast passes a valid GDI handle of the wrong kind, so the refusal has to come from the
  // object's type, not from a null handle.
  EXPECT_EQ(wic->CreateBitmapFromHBITMAP(reinterpret_cast<HBITMAP>(brush), nullptr, WICBitmapUseAlpha, &none),
            E_INVALIDARG)
      << "a brush is no bitmap";
  EXPECT_FALSE(none);
  DeleteObject(brush);
}

}  // namespace
