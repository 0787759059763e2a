// The Direct2D subset over Cairo: a software device of feature level 11_1
// with its limits; a bitmap made from an imaging source on one context and
// drawn by another of the device from the same memory, equal to a direct
// Cairo paint; the interpolation modes as Cairo's filters; brushes and
// rectangles under a transform; and a lost device, whose every later call
// answers the lost codes while a new device works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/CairoFilterAnchor.h"
#include "gdi/D2D1.h"
#include "gdi/D3D11.h"
#include "imgsdk/Wincodec.h"

namespace {

constexpr int kD2DTestSide = 16;  // the source pattern
constexpr int kD2DTestTarget = 64;

// Pre-multiplied B, G, R, A: a gradient with a half-transparent stripe, so
// every filter gives other values between the samples.
std::vector<BYTE> D2DTestPattern() {
  std::vector<BYTE> pixels(size_t(kD2DTestSide) * kD2DTestSide * 4);
  for (int y = 0; y < kD2DTestSide; ++y)
    for (int x = 0; x < kD2DTestSide; ++x) {
      BYTE* p = &pixels[(size_t(y) * kD2DTestSide + x) * 4];
      // Column 5 is the stripe. At (5, 3) blue is 80 * 128 / 255 = 40, red is 48 * 128 / 255 = 24,
      // and green is 0 because 5 + 3 is even.
      const BYTE alpha = x == 5 ? 128 : 255;
      p[0] = BYTE((x * 16) * alpha / 255);
      p[1] = BYTE(((x + y) % 2 ? 255 : 0) * alpha / 255);
      p[2] = BYTE((y * 16) * alpha / 255);
      p[3] = alpha;
    }
  return pixels;
}

// The chain runs from the Direct3D device through its DXGI interface to the Direct2D device. Both
// contexts come from that one device, which is what lets a bitmap made on loader be drawn on
// drawing; resources of another device are refused.
struct D2DTestDevice {
  ID3D11DevicePtr d3d;
  ID3D11DeviceContextPtr immediate;
  D3D_FEATURE_LEVEL level{};
  ID2D1DevicePtr device;
  ID2D1DeviceContextPtr drawing, loader;
};

// Failed steps are recorded with EXPECT, since a function that returns a value can't use ASSERT.
// The contexts can therefore come back empty.
D2DTestDevice D2DTestMakeDevice(ID2D1Factory1* factory) {
  D2DTestDevice made;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1};
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 3,
                              D3D11_SDK_VERSION, &made.d3d, &made.level, &made.immediate),
            S_OK);
  // The assignment asks the Direct3D device for its IDXGIDevice interface, the form in which the
  // Direct2D factory takes it.
  IDXGIDevicePtr dxgi = made.d3d;
  EXPECT_TRUE(dxgi);
  EXPECT_EQ(factory->CreateDevice(dxgi, &made.device), S_OK);
  if (!made.device) return made;
  EXPECT_EQ(made.device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &made.drawing), S_OK);
  EXPECT_EQ(made.device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &made.loader), S_OK);
  return made;
}

// Makes new factories and a new device for every test, so a device lost in one has no effect on
// the next. LoaderBitmap supplies a source, Target a surface to draw on, and Pixels and At read
// the result back. A fatal failure in SetUp keeps the test body from running, so the tests use
// both contexts without checking them again.
class D2DDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, nullptr,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(plat::img::CreateWicImagingFactory(&imaging), S_OK);
    dev = D2DTestMakeDevice(factory);
    ASSERT_TRUE(dev.drawing && dev.loader);
  }

  // The pattern as an imaging source, made into a bitmap on the loader context.
  ID2D1Bitmap1Ptr LoaderBitmap(const std::vector<BYTE>& pattern, ID2D1DeviceContext* context) {
    IWICBitmapPtr source;
    EXPECT_EQ(imaging->CreateBitmapFromMemory(kD2DTestSide, kD2DTestSide, GUID_WICPixelFormat32bppPBGRA,
                                              kD2DTestSide * 4, UINT(pattern.size()), pattern.data(), &source),
              S_OK);
    // CPU_READ is what allows the bitmap to be mapped later; a bitmap created without it can't be
    // read back.
    const D2D1_BITMAP_PROPERTIES1 readable = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ);
    ID2D1Bitmap1Ptr bitmap;
    EXPECT_EQ(context->CreateBitmapFromWicBitmap(source, &readable, &bitmap), S_OK);
    return bitmap;
  }
  ID2D1Bitmap1Ptr Target(ID2D1DeviceContext* context, int side = kD2DTestTarget) {
    const D2D1_BITMAP_PROPERTIES1 target =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CPU_READ));
    ID2D1Bitmap1Ptr bitmap;
    EXPECT_EQ(context->CreateBitmap(D2D1::SizeU(side, side), nullptr, 0, &target, &bitmap), S_OK);
    // The context holds on to its target, so a caller with no use for the pixels may drop the
    // result.
    context->SetTarget(bitmap);
    return bitmap;
  }
  static std::vector<BYTE> Pixels(ID2D1Bitmap1* bitmap) {
    D2D1_MAPPED_RECT mapped{};
    EXPECT_EQ(bitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped), S_OK);
    const D2D1_SIZE_U size = bitmap->GetPixelSize();
    std::vector<BYTE> out(size_t(size.width) * size.height * 4);
    // Mapped rows lie pitch bytes apart, which may exceed width * 4, so they are copied one at a
    // time into a tight buffer. If Map failed and left bits null, the loop is skipped and zeros
    // are returned.
    for (UINT32 y = 0; mapped.bits && y < size.height; ++y)
      std::memcpy(&out[size_t(y) * size.width * 4], mapped.bits + size_t(y) * mapped.pitch, size.width * 4);
    EXPECT_EQ(bitmap->Unmap(), S_OK);
    return out;
  }
  static std::vector<BYTE> At(const std::vector<BYTE>& pixels, int width, int x, int y) {
    const BYTE* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  ID2D1Factory1Ptr factory;
  IWICImagingFactoryPtr imaging;
  D2DTestDevice dev;
};

TEST_F(D2DDevices, TheSoftwareDeviceAndItsLimits) {
  EXPECT_EQ(dev.level, D3D_FEATURE_LEVEL_11_1);
  EXPECT_EQ(dev.d3d->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_1);
  EXPECT_EQ(dev.d3d->GetDeviceRemovedReason(), S_OK);
  dev.immediate->Flush();
  EXPECT_EQ(dev.drawing->GetMaximumBitmapSize(), 16384u);
  IDXGIDevice1Ptr dxgi = dev.d3d;
  ASSERT_TRUE(dxgi);
  EXPECT_EQ(dxgi->SetMaximumFrameLatency(1), S_OK);

  ID3D11DevicePtr other;
  const D3D_FEATURE_LEVEL unknown[] = {D3D_FEATURE_LEVEL(0xc000)};
  // The list holds just one level, which this device doesn't offer. With nothing to fall back on,
  // creation must fail and leave the pointer empty.
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, unknown, 1, D3D11_SDK_VERSION, &other,
                              nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_FALSE(other);

  ID2D1Bitmap1Ptr bitmap;
  EXPECT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(16384, 2), nullptr, 0, nullptr, &bitmap), S_OK);
  // A width of 16384 passes and 16385 is the first refused. The pointer held the bitmap made
  // above, so finding it empty shows that a refused call hands out nothing.
  EXPECT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(16385, 2), nullptr, 0, nullptr, &bitmap),
            D2DERR_MAX_TEXTURE_SIZE_EXCEEDED);
  EXPECT_FALSE(bitmap);
  // Straight alpha is no layout of a bitmap.
  const D2D1_BITMAP_PROPERTIES1 straight =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_STRAIGHT));
  EXPECT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(2, 2), nullptr, 0, &straight, &bitmap), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

TEST_F(D2DDevices, ALoaderBitmapIsDrawnByTheWindowContextWithoutACopy) {
  const std::vector<BYTE> pattern = D2DTestPattern();
  ID2D1Bitmap1Ptr bitmap = LoaderBitmap(pattern, dev.loader);
  ASSERT_TRUE(bitmap);
  D2D1_MAPPED_RECT mapped{};
  ASSERT_EQ(bitmap->Map(D2D1_MAP_OPTIONS_READ, &mapped), S_OK);
  // The address is kept to compare it with the one the other context reads from when it draws; a
  // copy would have another address.
  const void* memory = mapped.bits;
  ASSERT_EQ(bitmap->Unmap(), S_OK);
  EXPECT_EQ(Pixels(bitmap), pattern);

  ID2D1Bitmap1Ptr target = Target(dev.drawing);
  dev.drawing->BeginDraw();
  // Transparent black is also what the zeroed anchor buffer starts with, so the two paints can be
  // compared byte for byte.
  dev.drawing->Clear(D2D1::ColorF(0, 0, 0, 0));
  dev.drawing->DrawBitmap(bitmap, D2D1::RectF(0, 0, kD2DTestTarget, kD2DTestTarget), 1.0f,
                          D2D1_INTERPOLATION_MODE_LINEAR);
  ASSERT_EQ(dev.drawing->EndDraw(), S_OK);
  EXPECT_EQ(plat::gdi::LastDrawnPixelsForTesting(dev.drawing), memory);

  std::vector<BYTE> anchor(size_t(kD2DTestTarget) * kD2DTestTarget * 4);
  ASSERT_TRUE(plat::gdi::AnchorPaintFiltered(pattern.data(), kD2DTestSide, kD2DTestSide, anchor.data(), kD2DTestTarget,
                                             kD2DTestTarget, plat::gdi::AnchorFilter::Bilinear));
  const std::vector<BYTE> drawn = Pixels(target);
  // Two corners test the edges and two points fall into the stripe: 21.5 / 4 = 5.4 and 22.5 / 4 =
  // 5.6 are both in source column 5, where alpha differs from its neighbours.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{21, 9}, std::pair{22, 40}, std::pair{63, 63}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(At(drawn, kD2DTestTarget, x, y), At(anchor, kD2DTestTarget, x, y));
  }
}

TEST_F(D2DDevices, InterpolationModesAreCairosFilters) {
  struct Case {
    D2D1_INTERPOLATION_MODE mode;
    plat::gdi::AnchorFilter filter;
  };
  const Case cases[] = {
      {D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, plat::gdi::AnchorFilter::Nearest},
      {D2D1_INTERPOLATION_MODE_LINEAR, plat::gdi::AnchorFilter::Bilinear},
      {D2D1_INTERPOLATION_MODE_CUBIC, plat::gdi::AnchorFilter::Best},
      {D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR, plat::gdi::AnchorFilter::Good},
      {D2D1_INTERPOLATION_MODE_ANISOTROPIC, plat::gdi::AnchorFilter::Good},
      {D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, plat::gdi::AnchorFilter::Best},
  };
  const std::vector<BYTE> pattern = D2DTestPattern();
  ID2D1Bitmap1Ptr bitmap = LoaderBitmap(pattern, dev.loader);
  ID2D1Bitmap1Ptr target = Target(dev.drawing, 40);
  std::vector<std::vector<BYTE>> results;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    dev.drawing->BeginDraw();
    dev.drawing->Clear(D2D1::ColorF(0, 0, 0, 0));
    // Enlarged by 2.5, so samples fall between the source's pixels.
    dev.drawing->DrawBitmap(bitmap, D2D1::RectF(0, 0, 40, 40), 1.0f, c.mode);
    ASSERT_EQ(dev.drawing->EndDraw(), S_OK);
    std::vector<BYTE> anchor(size_t(40) * 40 * 4);
    ASSERT_TRUE(plat::gdi::AnchorPaintFiltered(pattern.data(), kD2DTestSide, kD2DTestSide, anchor.data(), 40, 40,
                                               c.filter));
    const std::vector<BYTE> drawn = Pixels(target);
    // Columns 13 and 14 also sample the stripe, since 13.5 / 2.5 = 5.4 and 14.5 / 2.5 = 5.8.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{13, 6}, std::pair{14, 27}, std::pair{38, 39}})
      EXPECT_EQ(At(drawn, 40, x, y), At(anchor, 40, x, y)) << x << "," << y;
    results.push_back(drawn);
  }
  // The table is not one filter six times over.
  EXPECT_NE(results[0], results[1]);
  // Nearest differs from linear and linear from cubic. The other three modes aren't compared, as
  // two of them share Good and the last uses Best again.
  EXPECT_NE(results[1], results[2]);
}

TEST_F(D2DDevices, BrushesAndRectanglesUnderATransform) {
  ID2D1Bitmap1Ptr target = Target(dev.drawing, 20);
  ID2D1SolidColorBrushPtr red, accent;
  ASSERT_EQ(dev.drawing->CreateSolidColorBrush(D2D1::ColorF(1, 0, 0, 1), &red), S_OK);
  ASSERT_EQ(dev.drawing->CreateSolidColorBrush(D2D1::ColorF(1, 1, 0, 0.9f), &accent), S_OK);
  // Outside BeginDraw nothing is drawn and EndDraw says so.
  dev.drawing->FillRectangle(D2D1::RectF(0, 0, 20, 20), red);
  // FillRectangle returns nothing, so EndDraw is where a caller learns of the wrong state.
  EXPECT_EQ(dev.drawing->EndDraw(), D2DERR_WRONG_STATE);

  dev.drawing->BeginDraw();
  dev.drawing->Clear(D2D1::ColorF(0, 0, 0.01f, 1));
  D2D1_MATRIX_3X2_F turn{};
  // A quarter turn clockwise about the centre takes (12..16, 2..4) to (16..18, 12..16).
  D2D1MakeRotateMatrix(90.0f, D2D1::Point2F(10, 10), &turn);
  // With y pointing down the turn maps (x, y) to (20 - y, x), so y from 2 to 4 becomes x from 18
  // down to 16.
  dev.drawing->SetTransform(turn);
  dev.drawing->FillRectangle(D2D1::RectF(12, 2, 16, 4), red);
  dev.drawing->SetTransform(D2D1::IdentityMatrix());
  // A stroke 2 wide is centred on the rectangle's edge: one pixel falls outside the target and the
  // outermost column and row inside are covered.
  dev.drawing->DrawRectangle(D2D1::RectF(0, 0, 20, 20), accent, 2.0f);
  ASSERT_EQ(dev.drawing->EndDraw(), S_OK);
  const std::vector<BYTE> drawn = Pixels(target);
  EXPECT_EQ(At(drawn, 20, 17, 14), (std::vector<BYTE>{0, 0, 255, 255}));
  // (13, 3) lies inside the rectangle as it was before the turn; background there shows that the
  // fill moved. Blue of 0.01 comes to 2.55, hence at most 3.
  const std::vector<BYTE> background = At(drawn, 20, 13, 3);  // 0.01 blue
  EXPECT_LE(background[0], 3);
  EXPECT_EQ(background[1] + background[2], 0);
  EXPECT_EQ(background[3], 255);
  // The accent gives 0.9 * 255 = 229.5 of red and of green and the background adds neither, so the
  // two are equal and above 200.
  const std::vector<BYTE> frame = At(drawn, 20, 0, 10);
  EXPECT_EQ(frame[1], frame[2]);  // yellow over the background
  EXPECT_GT(frame[2], 200);

  // A brush of another device is no brush here.
  D2DTestDevice second = D2DTestMakeDevice(factory);
  ID2D1SolidColorBrushPtr foreign;
  ASSERT_EQ(second.drawing->CreateSolidColorBrush(D2D1::ColorF(0, 1, 0, 1), &foreign), S_OK);
  dev.drawing->BeginDraw();
  dev.drawing->FillRectangle(D2D1::RectF(0, 0, 5, 5), foreign);
  EXPECT_EQ(dev.drawing->EndDraw(), D2DERR_WRONG_RESOURCE_DOMAIN);
}

TEST_F(D2DDevices, ALostDeviceAnswersTheLostCodesAndANewDeviceWorks) {
  const std::vector<BYTE> pattern = D2DTestPattern();
  ID2D1Bitmap1Ptr before = LoaderBitmap(pattern, dev.loader);
  ID2D1Bitmap1Ptr target = Target(dev.drawing);
  // The bitmap and the target are made before the loss to see how existing objects behave after
  // it. Direct3D and DXGI calls then answer DXGI_ERROR_DEVICE_REMOVED, as does the factory when
  // handed the lost DXGI device. Calls on the Direct2D device and its resources answer
  // D2DERR_RECREATE_TARGET, which tells a caller to rebuild them.
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(dev.d3d));

  EXPECT_EQ(dev.d3d->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_REMOVED);
  IDXGIDevice1Ptr dxgi = dev.d3d;
  EXPECT_EQ(dxgi->SetMaximumFrameLatency(1), DXGI_ERROR_DEVICE_REMOVED);
  ID2D1DevicePtr again;
  EXPECT_EQ(factory->CreateDevice(dxgi, &again), DXGI_ERROR_DEVICE_REMOVED);

  IWICBitmapPtr source;
  // The imaging factory isn't tied to the device, so this still succeeds and the failure that
  // follows comes from the context.
  ASSERT_EQ(imaging->CreateBitmapFromMemory(kD2DTestSide, kD2DTestSide, GUID_WICPixelFormat32bppPBGRA,
                                            kD2DTestSide * 4, UINT(pattern.size()), pattern.data(), &source),
            S_OK);
  ID2D1Bitmap1Ptr after;
  EXPECT_EQ(dev.loader->CreateBitmapFromWicBitmap(source, &after), D2DERR_RECREATE_TARGET);
  EXPECT_FALSE(after);
  ID2D1DeviceContextPtr context;
  EXPECT_EQ(dev.device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context), D2DERR_RECREATE_TARGET);
  ID2D1SolidColorBrushPtr brush;
  EXPECT_EQ(dev.drawing->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush), D2DERR_RECREATE_TARGET);
  D2D1_MAPPED_RECT mapped{};
  EXPECT_EQ(before->Map(D2D1_MAP_OPTIONS_READ, &mapped), D2DERR_RECREATE_TARGET);
  // A refused Map leaves the rectangle empty, which Pixels counts on when it tests bits before
  // copying.
  EXPECT_EQ(mapped.bits, nullptr);
  dev.drawing->BeginDraw();
  dev.drawing->Clear(D2D1::ColorF(1, 1, 1, 1));
  dev.drawing->DrawBitmap(before);
  EXPECT_EQ(dev.drawing->EndDraw(), D2DERR_RECREATE_TARGET);
  // Every later frame too, not only the first.
  dev.drawing->BeginDraw();
  // Reporting the error doesn't reset the context: even an empty frame fails, so a caller has to
  // move to a new device.
  EXPECT_EQ(dev.drawing->EndDraw(), D2DERR_RECREATE_TARGET);

  // The same factory is used again, since the loss belongs to the device and not to the factory
  // that made it.
  D2DTestDevice fresh = D2DTestMakeDevice(factory);
  ASSERT_TRUE(fresh.drawing && fresh.loader);
  ID2D1Bitmap1Ptr remade = LoaderBitmap(pattern, fresh.loader);
  ASSERT_TRUE(remade);
  Target(fresh.drawing);
  fresh.drawing->BeginDraw();
  fresh.drawing->DrawBitmap(remade);
  EXPECT_EQ(fresh.drawing->EndDraw(), S_OK);
  // The old device's bitmap is not the new device's memory.
  fresh.drawing->BeginDraw();
  // The new context works, so the old bitmap is refused for belonging to another device, and the
  // code differs from the one a lost context gives.
  fresh.drawing->DrawBitmap(before);
  EXPECT_EQ(fresh.drawing->EndDraw(), D2DERR_WRONG_RESOURCE_DOMAIN);
}

TEST_F(D2DDevices, ALargePictureShrunkIsScaledOncePerSizeAndSource) {
  // One colour, so the shrunk picture's every pixel is known whatever the filter.
  constexpr UINT32 kWidth = 1200, kHeight = 900;
  auto picture = [&](BYTE blue) {
    std::vector<BYTE> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = blue;
      pixels[i + 1] = 40;
      pixels[i + 2] = 80;
      pixels[i + 3] = 255;
    }
    return pixels;
  };
  const std::vector<BYTE> first = picture(200), second = picture(10);
  const D2D1_BITMAP_PROPERTIES1 plain = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE);
  ID2D1Bitmap1Ptr bitmap;
  ASSERT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(kWidth, kHeight), first.data(), kWidth * 4, &plain, &bitmap), S_OK);
  ID2D1Bitmap1Ptr target = Target(dev.drawing, 320);
  // Returns how many scaled copies this one draw added to a running counter: 1 means the picture
  // was scaled anew, 0 that an earlier copy served or none was needed. The height is three
  // quarters of side, in keeping with 1200 x 900.
  auto paint = [&](ID2D1Bitmap1* what, FLOAT side, D2D1_INTERPOLATION_MODE mode = D2D1_INTERPOLATION_MODE_LINEAR) {
    const long before = plat::gdi::ScaledBitmapCopiesForTesting();
    dev.drawing->BeginDraw();
    dev.drawing->Clear(D2D1::ColorF(0, 0, 0, 1));
    dev.drawing->DrawBitmap(what, D2D1::RectF(10, 10, 10 + side, 10 + side * 0.75f), 1.0f, mode);
    EXPECT_EQ(dev.drawing->EndDraw(), S_OK);
    return plat::gdi::ScaledBitmapCopiesForTesting() - before;
  };
  EXPECT_EQ(paint(bitmap, 300), 1);
  // At side 300 the picture covers 10 to 310 across and 10 to 235 down, so this point lies in it,
  // while (5, 5) and (312, 5) must keep the cleared black.
  EXPECT_EQ(At(Pixels(target), 320, 150, 100), (std::vector<BYTE>{200, 40, 80, 255}));
  EXPECT_EQ(At(Pixels(target), 320, 5, 5), (std::vector<BYTE>{0, 0, 0, 255}));
  EXPECT_EQ(At(Pixels(target), 320, 312, 5), (std::vector<BYTE>{0, 0, 0, 255}));
  EXPECT_EQ(paint(bitmap, 300), 0) << "a repaint at the same size scales again";
  EXPECT_EQ(paint(bitmap, 200), 1) << "a new size keeps the old copy";
  EXPECT_EQ(paint(bitmap, 200, D2D1_INTERPOLATION_MODE_CUBIC), 1) << "another filter keeps the old copy";
  // Nearest samples cost no more than the copy would: drawn directly.
  EXPECT_EQ(paint(bitmap, 200, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR), 0);

  // Replacing the pixels has to make the copy for 300 stale, or the draw would still show blue 200
  // instead of 10.
  ASSERT_EQ(bitmap->CopyFromMemory(nullptr, second.data(), kWidth * 4), S_OK);
  EXPECT_EQ(paint(bitmap, 300), 1) << "new pixels show the old copy";
  EXPECT_EQ(At(Pixels(target), 320, 150, 100), (std::vector<BYTE>{10, 40, 80, 255}));

  ID2D1Bitmap1Ptr other;
  ASSERT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(kWidth, kHeight), first.data(), kWidth * 4, &plain, &other), S_OK);
  // This bitmap has the size and pixels the first one began with and still needs its own copy, so
  // copies go by bitmap and not by content.
  EXPECT_EQ(paint(other, 300), 1);
  EXPECT_EQ(paint(bitmap, 300), 0) << "each picture keeps its own copy";
  // A small picture is drawn as it is.
  EXPECT_EQ(paint(LoaderBitmap(D2DTestPattern(), dev.loader), 12), 0);
}

// A picture many times its drawn size (a camera's in a pane) keeps its
// parts where they were, whatever the filter and the part drawn: its left
// half one colour, its right half another, a band across its top a third.
TEST_F(D2DDevices, APictureShrunkManyTimesKeepsItsPartsInPlace) {
  constexpr UINT32 kWidth = 2400, kHeight = 1800, kBand = 450;
  const std::vector<BYTE> left{200, 40, 80, 255}, right{10, 220, 30, 255}, band{90, 90, 250, 255};
  std::vector<BYTE> pixels(size_t(kWidth) * kHeight * 4);
  for (UINT32 y = 0; y < kHeight; ++y)
    for (UINT32 x = 0; x < kWidth; ++x)
      std::memcpy(&pixels[(size_t(y) * kWidth + x) * 4], (y < kBand ? band : x < kWidth / 2 ? left : right).data(), 4);
  const D2D1_BITMAP_PROPERTIES1 plain = D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE);
  ID2D1Bitmap1Ptr bitmap;
  ASSERT_EQ(dev.loader->CreateBitmap(D2D1::SizeU(kWidth, kHeight), pixels.data(), kWidth * 4, &plain, &bitmap), S_OK);
  ID2D1Bitmap1Ptr target = Target(dev.drawing, 320);
  struct Case {
    const char* name;
    D2D1_RECT_F source;
    int splitX, bandBottom;  // where the halves meet and the band ends, in the drawn 300 x 225 at (10, 10)
  };
  // The whole picture shrinks by 8: the halves meet at 10 + 1200 / 8 = 160 and the band ends at 10
  // + 450 / 8 = 66. The other parts shrink by 6, which puts the seam at 10 + 600 / 6 = 110 and at
  // 10 + (1200 - 300.5) / 6 = 159.9. The second part starts where the band ends, so its bandBottom
  // is the drawn top edge, 10.
  const Case cases[] = {
      {"the whole picture", D2D1::RectF(0, 0, 2400, 1800), 160, 66},
      {"its lower right part", D2D1::RectF(600, 450, 2400, 1800), 110, 10},
      {"a part off the pixel grid", D2D1::RectF(300.5f, 0, 2100.5f, 1350), 160, 85},
  };
  for (const Case& c : cases)
    for (D2D1_INTERPOLATION_MODE mode : {D2D1_INTERPOLATION_MODE_LINEAR, D2D1_INTERPOLATION_MODE_CUBIC,
                                         D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC}) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(int(mode)));
      dev.drawing->BeginDraw();
      dev.drawing->Clear(D2D1::ColorF(0, 0, 0, 1));
      const D2D1_RECT_F into = D2D1::RectF(10, 10, 310, 235);
      dev.drawing->DrawBitmap(bitmap, &into, 1.0f, mode, &c.source);
      ASSERT_EQ(dev.drawing->EndDraw(), S_OK);
      const std::vector<BYTE> drawn = Pixels(target);
      // A filter's weights may round a flat colour by one.
      const auto shows = [&](int x, int y, const std::vector<BYTE>& colour) -> ::testing::AssertionResult {
        const std::vector<BYTE> at = At(drawn, 320, x, y);
        for (size_t k = 0; k < 4; ++k)
          if (std::abs(int(at[k]) - int(colour[k])) > 1)
            return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << int(at[0]) << " " << int(at[1])
                                                 << " " << int(at[2]) << " " << int(at[3]);
        return ::testing::AssertionSuccess();
      };
      // Halfway between the band and the drawn lower edge at 235: for the whole picture below is
      // 69 and middle 152. The samples stand 2 or 3 pixels off a seam, because a filter mixes the
      // colours right at it.
      const int below = std::max(c.bandBottom + 3, 20), middle = (below + 235) / 2;
      EXPECT_TRUE(shows(c.splitX - 3, middle, left));
      EXPECT_TRUE(shows(c.splitX + 2, middle, right));
      EXPECT_TRUE(shows(15, 230, left));
      EXPECT_TRUE(shows(305, 230, right));
      if (c.bandBottom > 10) {
        EXPECT_TRUE(shows(150, c.bandBottom - 3, band));
        // Where a band shows, the seam is at 160, so column 150 has the left colour beneath it.
        EXPECT_TRUE(shows(150, c.bandBottom + 2, c.splitX > 150 ? left : right));
      }
      EXPECT_TRUE(shows(5, 5, {0, 0, 0, 255}));
    }
}

}  // namespace
