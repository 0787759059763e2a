// Swap chains over a window's surface: Present makes the back buffer the
// surface the window shows (the same memory, no copy) and takes the one
// shown until then as the next back buffer; buffers follow resizes; a
// GDI-compatible buffer gives a DC on the same pixels; a lost device stops
// them. DirectWrite's formats and layouts place text by their alignments, and
// words drawn again show as they did, whatever was drawn between.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gdi/D2D1.h"
#include "gdi/D3D11.h"
#include "gdi/DWrite.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "testsupport/TestWindow.h"

namespace {

// Draws with one Direct2D device context into swap chain buffers and an off-screen bitmap, then
// reads the pixels back. SetUp builds the Direct3D device, the context on top of it and the DXGI
// factory behind its adapter. For chains the path is Chain, TargetOf, SetTarget, Fill, Present1
// and then Shown, which sees only what was presented. TextInk needs no chain: it draws text into
// its own bitmap and measures the ink. The context is shared by all helpers, so Fill clears
// whichever target was set last.
struct D2DSwapDevice {
  ID3D11DevicePtr d3d;
  ID2D1DeviceContextPtr context;
  IDXGIFactory2Ptr dxgiFactory;
};

class D2DSwapChains : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &dev.d3d,
                                nullptr, nullptr),
              S_OK);
    ID2D1Factory1Ptr factory;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory1, nullptr,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    // The same device through its DXGI interface. The Direct2D device is made on it, so the
    // context can draw into buffers of chains made for dev.d3d.
    IDXGIDevicePtr dxgi = dev.d3d;
    ID2D1DevicePtr device;
    ASSERT_EQ(factory->CreateDevice(dxgi, &device), S_OK);
    ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dev.context), S_OK);
    IDXGIAdapterPtr adapter;
    ASSERT_EQ(dxgi->GetAdapter(&adapter), S_OK);
    // The chain has to come from the factory that the device's own adapter belongs to, so it is
    // reached through the adapter rather than created separately.
    ASSERT_EQ(adapter->GetParent(&dev.dxgiFactory), S_OK);
    hwnd = testsupport::MakeTestWindow(0, 0, 120, 80);
    ASSERT_TRUE(hwnd);
  }
  // Chains are locals of a test and are released before this runs; dev, textTarget and white are
  // members and outlive the window.
  void TearDown() override { DestroyWindow(hwnd); }

  IDXGISwapChain1Ptr Chain(UINT flags) {
    // Width and height stay 0, which makes the chain take the window's client size. Two buffers
    // are what Present1 turns over: one shown, one to draw in.
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Flags = flags;
    IDXGISwapChain1Ptr chain;
    EXPECT_EQ(dev.dxgiFactory->CreateSwapChainForHwnd(dev.d3d, hwnd, &desc, nullptr, nullptr, &chain), S_OK);
    return chain;
  }
  ID2D1Bitmap1Ptr TargetOf(IDXGISwapChain1* chain) {
    IDXGISurfacePtr buffer;
    EXPECT_EQ(chain->GetBuffer(0, &buffer), S_OK);
    // The buffers are made for render target output only, so the bitmap may be drawn into but not
    // drawn from; the options have to say both.
    const D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 0, 0);
    ID2D1Bitmap1Ptr target;
    EXPECT_EQ(dev.context->CreateBitmapFromDxgiSurface(buffer, &properties, &target), S_OK);
    return target;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with the frame
  // unfinished.
  void Fill(const D2D1_COLOR_F& colour) {
    dev.context->BeginDraw();
    dev.context->Clear(colour);
    ASSERT_EQ(dev.context->EndDraw(), S_OK);
  }
  // Red, green, blue of the shown surface.
  std::vector<int> Shown(int x, int y) {
    std::vector<int> rgb;
    plat::gdi::ShowWindowPixels(hwnd, [&](const BYTE* bits, int, int, int stride) {
      if (bits) rgb = {bits[size_t(y) * stride + x * 4 + 2], bits[size_t(y) * stride + x * 4 + 1],
                       bits[size_t(y) * stride + x * 4]};
    });
    return rgb;
  }

  // The ink's box (left, top, right, bottom; right -1 with no ink) of the
  // text drawn in white on black in the box of 200 x 100 pixels, width wide.
  std::array<int, 4> TextInk(const char16_t* text, IDWriteTextFormat* format, float width = 200) {
    // Starts inside out, so the first ink pixel sets all four sides: ink at (12, 9) alone gives
    // 12, 9, 12, 9. The early returns below hand back this same box, which callers reject by its
    // right side of -1.
    std::array<int, 4> box{200, 100, -1, -1};
    const D2D1_BITMAP_PROPERTIES1 readable =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CPU_READ));
    // Made on the first call and kept for later ones, as is the brush.
    if (!textTarget && dev.context->CreateBitmap(D2D1::SizeU(200, 100), nullptr, 0, &readable, &textTarget) != S_OK)
      return box;
    if (!white && dev.context->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1), &white) != S_OK) return box;
    dev.context->SetTarget(textTarget);
    dev.context->BeginDraw();
    // The bitmap still holds the text of the call before, whose ink would otherwise be counted
    // again.
    dev.context->Clear(D2D1::ColorF(0, 0, 0));
    dev.context->DrawText(text, UINT32(std::char_traits<char16_t>::length(text)), format, D2D1::RectF(0, 0, width, 100),
                          white);
    EXPECT_EQ(dev.context->EndDraw(), S_OK);
    // The context is left without a target, so a caller that was drawing into a chain has to set
    // its own again.
    dev.context->SetTarget(nullptr);
    D2D1_MAPPED_RECT mapped{};
    if (textTarget->Map(D2D1_MAP_OPTIONS_READ, &mapped) != S_OK) return box;
    // White on black makes the channels alike, so green stands for all; the threshold of 100 drops
    // faint smoothed edges. All 200 columns are scanned whatever the width, so ink beyond a narrow
    // box counts too. Rows are stepped by pitch, as they may be wider than 800 bytes.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x)
        if (mapped.bits[size_t(y) * mapped.pitch + x * 4 + 1] > 100)
          box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    textTarget->Unmap();
    return box;
  }

  D2DSwapDevice dev;
  HWND hwnd = nullptr;
  ID2D1Bitmap1Ptr textTarget;
  ID2D1SolidColorBrushPtr white;
};

TEST_F(D2DSwapChains, PresentShowsTheBackBufferItselfAndTurnsTheBuffersOver) {
  IDXGISwapChain1Ptr chain = Chain(0);
  ASSERT_TRUE(chain);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  ASSERT_EQ(chain->GetDesc1(&desc), S_OK);
  EXPECT_EQ(desc.Width, 120u);
  EXPECT_EQ(desc.Height, 80u);
  ID2D1Bitmap1Ptr target = TargetOf(chain);
  EXPECT_EQ(target->GetPixelSize().width, 120u);
  dev.context->SetTarget(target);
  Fill(D2D1::ColorF(1, 0, 0));
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  // The address tells a turnover from a copy. With two buffers, three presents show one surface,
  // the other, then the first again, so the third address must equal this one.
  const void* first = plat::gdi::SurfaceBitsForTesting(hwnd);
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{255, 0, 0}));
  // No new bitmap is wrapped after Present1: target stands for buffer 0, whichever memory that now
  // is, so this fill lands in the other surface.
  Fill(D2D1::ColorF(0, 0, 1));
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  const void* second = plat::gdi::SurfaceBitsForTesting(hwnd);
  EXPECT_NE(second, first);
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{0, 0, 255}));
  // The surface shown before is the back buffer now.
  Fill(D2D1::ColorF(0, 1, 0));
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  EXPECT_EQ(plat::gdi::SurfaceBitsForTesting(hwnd), first);
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{0, 255, 0}));
  // A test present shows nothing.
  ASSERT_EQ(chain->Present1(1, DXGI_PRESENT_TEST, nullptr), S_OK);
  EXPECT_EQ(plat::gdi::SurfaceBitsForTesting(hwnd), first);

  // Resized to the window's new client size; the bitmap follows.
  ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, 200, 50, SWP_NOMOVE | SWP_NOZORDER));
  // Read back instead of taken as 200 by 50, because SetWindowPos sets the outer size, which may
  // include a frame.
  RECT client{};
  GetClientRect(hwnd, &client);
  // Zero sizes take the client's, a count of 0 keeps the two buffers, and the unknown format keeps
  // the present one. The bitmap stays set as target meanwhile, and the checks below rely on it
  // taking the new size.
  ASSERT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
  EXPECT_EQ(target->GetPixelSize().width, UINT32(client.right));
  EXPECT_EQ(target->GetPixelSize().height, UINT32(client.bottom));
  Fill(D2D1::ColorF(1, 1, 1));
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  // The far corner is white only if the new buffer covers the whole client area.
  EXPECT_EQ(Shown(client.right - 1, client.bottom - 1), (std::vector<int>{255, 255, 255}));
  dev.context->SetTarget(nullptr);
}

TEST_F(D2DSwapChains, AGdiCompatibleBufferGivesADcOnItsPixels) {
  IDXGISwapChain1Ptr plain = Chain(0);
  IDXGISurfacePtr buffer;
  ASSERT_EQ(plain->GetBuffer(0, &buffer), S_OK);
  IDXGISurface1Ptr surface(buffer);
  ASSERT_TRUE(surface);
  HDC hdc = nullptr;
  // Without the compatibility flag GetDC is refused and the handle stays null.
  EXPECT_EQ(surface->GetDC(FALSE, &hdc), DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(hdc, nullptr);

  IDXGISwapChain1Ptr chain = Chain(DXGI_SWAP_CHAIN_FLAG_GDI_COMPATIBLE);
  // The bitmap is a temporary; the context holds its own reference until the target is taken off.
  dev.context->SetTarget(TargetOf(chain));
  Fill(D2D1::ColorF(0, 0, 1));
  ASSERT_EQ(chain->GetBuffer(0, &buffer), S_OK);
  surface = buffer;
  // FALSE asks for the contents to be kept, so the blue drawn by Direct2D must still be there
  // under the GDI drawing.
  ASSERT_EQ(surface->GetDC(FALSE, &hdc), S_OK);
  HDC second = nullptr;
  EXPECT_EQ(surface->GetDC(FALSE, &second), DXGI_ERROR_INVALID_CALL);  // one DC at a time
  const RECT box{10, 10, 30, 30};
  HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
  EXPECT_TRUE(FillRect(hdc, &box, brush));
  DeleteObject(brush);
  // The DC has to be given back before presenting, so that the GDI drawing is complete in the
  // buffer; a null rectangle names no smaller changed area.
  ASSERT_EQ(surface->ReleaseDC(nullptr), S_OK);
  ASSERT_EQ(chain->Present1(1, 0, nullptr), S_OK);
  // (20, 20) lies in the filled box of 10 to 29 and (60, 40) outside it, so one frame shows both
  // GDI's and Direct2D's pixels.
  EXPECT_EQ(Shown(20, 20), (std::vector<int>{0, 200, 0}));
  EXPECT_EQ(Shown(60, 40), (std::vector<int>{0, 0, 255}));
  dev.context->SetTarget(nullptr);
}

TEST_F(D2DSwapChains, ALostDeviceStopsTheChainAndItsFactory) {
  IDXGISwapChain1Ptr chain = Chain(0);
  // The chain is made before the loss, so the calls below show an existing chain failing as well
  // as the making of a new one.
  ASSERT_TRUE(plat::gdi::LoseDeviceForTesting(dev.d3d));
  IDXGISurfacePtr buffer;
  EXPECT_EQ(chain->GetBuffer(0, &buffer), DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_EQ(chain->Present1(1, 0, nullptr), DXGI_ERROR_DEVICE_REMOVED);
  IDXGISwapChain1Ptr another;
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.SampleDesc = {1, 0};
  desc.BufferCount = 2;
  EXPECT_EQ(dev.dxgiFactory->CreateSwapChainForHwnd(dev.d3d, hwnd, &desc, nullptr, nullptr, &another),
            DXGI_ERROR_DEVICE_REMOVED);
}

TEST_F(D2DSwapChains, TextIsPlacedByItsAlignments) {
  IDWriteFactoryPtr write;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &write), S_OK);
  IDWriteTextFormatPtr format;
  // A font size of 0 is refused, and the same pointer is then filled by the valid call.
  EXPECT_EQ(write->CreateTextFormat(u"Verdana", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                    DWRITE_FONT_STRETCH_NORMAL, 0.0f, u"en-us", &format),
            E_INVALIDARG);
  ASSERT_EQ(write->CreateTextFormat(u"Verdana", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                    DWRITE_FONT_STRETCH_NORMAL, 16.0f, u"en-us", &format),
            S_OK);
  IDWriteTextLayoutPtr layout;
  ASSERT_EQ(write->CreateTextLayout(u"88%", 3, format, 200, 100, &layout), S_OK);
  DWRITE_TEXT_METRICS metrics{};
  ASSERT_EQ(layout->GetMetrics(&metrics), S_OK);
  // Wide bounds, since exact widths depend on the font: three characters at size 16 must take more
  // than one em and less than five.
  EXPECT_GT(metrics.width, 16.0f);
  EXPECT_LT(metrics.width, 80.0f);
  EXPECT_GT(metrics.height, 14.0f);
  EXPECT_EQ(metrics.lineCount, 1u);

  // The ink's bounding box for each alignment.
  struct Case {
    DWRITE_TEXT_ALIGNMENT text;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
    bool (*placed)(int left, int top, int right, int bottom);
  };
  // The limits are for ink, which does not fill its line box, hence the slack. Ink from 69 to 130
  // has its middle at 99, within 6 of the centre at 100.
  const Case cases[] = {
      {DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR,
       [](int l, int t, int, int) { return l < 10 && t < 10; }},
      {DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER,
       [](int l, int t, int r, int b) { return std::abs((l + r) / 2 - 100) < 6 && std::abs((t + b) / 2 - 50) < 8; }},
      {DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_FAR,
       [](int, int, int r, int b) { return r > 190 && b > 88; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.text));
    // Alignments stay on the shared format, so each case sets both and nothing carries over from
    // the one before.
    ASSERT_EQ(format->SetTextAlignment(c.text), S_OK);
    ASSERT_EQ(format->SetParagraphAlignment(c.paragraph), S_OK);
    const auto [left, top, right, bottom] = TextInk(u"Loading", format);
    // Needed because a box without ink would pass the centred case: (200 - 1) / 2 = 99 and (100 -
    // 1) / 2 = 49 are both near enough.
    ASSERT_GE(right, 0);
    EXPECT_TRUE(c.placed(left, top, right, bottom)) << left << "," << top << " " << right << "," << bottom;
  }
}

// The same words drawn again in the same style are shaped once; what was
// drawn between (other words, another size, a narrower box that wraps)
// never shows in their place.
TEST_F(D2DSwapChains, TextDrawnAgainShowsAsBeforeWhateverWasDrawnBetween) {
  IDWriteFactoryPtr write;
  ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, &write), S_OK);
  const auto format = [&](float size) {
    IDWriteTextFormatPtr made;
    EXPECT_EQ(write->CreateTextFormat(u"Verdana", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, size, u"en-us", &made),
              S_OK);
    return made;
  };
  const IDWriteTextFormatPtr small = format(16.0f), large = format(24.0f);
  // The format is a plain pointer borrowed from small or large, which have to outlive the cases.
  struct Case {
    const char16_t* text;
    IDWriteTextFormat* format;
    float width;
  };
  const Case cases[] = {
      {u"Loading", small, 200}, {u"Error", small, 200}, {u"Loading", large, 200}, {u"Loading Error", small, 60}};
  const auto ink = [&](const Case& c) { return TextInk(c.text, c.format, c.width); };
  std::vector<std::array<int, 4>> first;
  // First drawn from 0 to 3, later from 3 to 0, so the last case repeats at once while the first
  // one returns after all the others.
  for (const Case& c : cases) first.push_back(ink(c));
  // Each case has ink of its own: shorter words, taller letters, two lines.
  for (size_t i = 0; i < first.size(); ++i) {
    // The boxes must differ from one another, or one case showing in another's place would pass
    // the final comparison unnoticed.
    ASSERT_GE(first[i][2], 0) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << i << " " << j;
  }
  EXPECT_LT(first[1][2], first[0][2]);
  EXPECT_GT(first[2][3] - first[2][1], first[0][3] - first[0][1]);
  // More than twice the height of one line's ink shows that the box of 60 really wrapped the
  // words.
  EXPECT_GT(first[3][3] - first[3][1], 2 * (first[0][3] - first[0][1]));
  // Drawn again in the other order, each shows as it did the first time.
  for (size_t i = std::size(cases); i-- > 0;) EXPECT_EQ(ink(cases[i]), first[i]) << i;
}

}  // namespace
