// The toolkit's drawing helpers: Triangle fills the caption arrows of the
// search panels (pointing right while collapsed, down while expanded) in one
// colour without a gap and leaves the DC's own pen and brush selected, or
// draws in those; CXTPOfficeBorder frames whatever its base window paints
// with the one-pixel border, on the window's surface and in WM_PRINTCLIENT.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/XTPDrawHelpers.h"

namespace {

constexpr COLORREF kDrawHelpersTestsPaper = RGB(255, 255, 255);
constexpr COLORREF kDrawHelpersTestsInk = RGB(10, 20, 200);

// Rows of characters: '#' for the ink, 'o' for the border, '.' for paper.
std::vector<std::string> DrawHelpersTestsRows(const uint32_t* bits, int width, int height, int stride) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = bits[y * stride + x] & 0xFFFFFF;
      const auto is = [rgb](COLORREF c) { return rgb == ((uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c)); };
      row += is(kDrawHelpersTestsInk) ? '#' : is(CXTPDrawHelpers::OfficeBorderColor()) ? 'o'
             : is(kDrawHelpersTestsPaper)                                              ? '.'
                                                                                       : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// A memory DC over a 32-bit DIB section of paper.
struct DrawHelpersTestsCanvas {
  DrawHelpersTestsCanvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc.CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    dc.FillSolidRect(0, 0, w, h, kDrawHelpersTestsPaper);
  }
  ~DrawHelpersTestsCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  std::vector<std::string> Rows() {
    GdiFlush();
    return DrawHelpersTestsRows(bits, width, height, width);
  }
  int width, height;
  CDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
};

class DrawHelpersTestsPaper : public CWnd {
 protected:
  void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kDrawHelpersTestsPaper);
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(DrawHelpersTestsPaper, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(XTPDrawHelpers, TheCaptionArrowsAreFilledInOneColourAndTheDCsPenAndBrushStay) {
  // The arrow rectangle is a = 6 high, u = a / 3; left 1, client height 10.
  const int a = 6, u = a / 3, left = 1, height = 10;
  struct Case {
    const char* what;
    CPoint p0, p1, p2;
    std::vector<std::string> expected;
  };
  const int right = (height - 4 * u) / 2, down = (height - 2 * u) / 2;
  const Case cases[] = {
      {"collapsed, pointing right",
       {left, right},
       {left + 2 * u, right + 2 * u},
       {left, right + 4 * u},
       {"........", ".#......", ".##.....", ".###....", ".####...", ".#####..", ".####...", ".###....",
        ".##.....", ".#......"}},
      // Both slanted edges are drawn from their top: the arrow is symmetric.
      {"expanded, pointing down",
       {left, down},
       {left + a, down},
       {left + a / 2, down + 2 * u},
       {"........", "........", "........", ".#######", "..#####.", "...###..", "...###..", "....#...",
        "........", "........"}},
  };
  for (const Case& c : cases) {
    DrawHelpersTestsCanvas canvas(8, height);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush paper(kDrawHelpersTestsPaper);
    HGDIOBJ oldPen = SelectObject(canvas.dc, black);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, paper);
    CXTPDrawHelpers::Triangle(&canvas.dc, c.p0, c.p1, c.p2, kDrawHelpersTestsInk);
    EXPECT_EQ(canvas.Rows(), c.expected) << c.what;
    // Without a colour the triangle takes the DC's pen and brush, which the
    // coloured one selected again.
    CXTPDrawHelpers::Triangle(&canvas.dc, c.p0, c.p1, c.p2);
    const std::vector<std::string> framed = canvas.Rows();
    EXPECT_EQ(framed[static_cast<size_t>(c.p0.y)][static_cast<size_t>(c.p0.x)], '?') << c.what;
    EXPECT_EQ(SelectObject(canvas.dc, oldBrush), static_cast<HGDIOBJ>(paper)) << c.what;
    EXPECT_EQ(SelectObject(canvas.dc, oldPen), static_cast<HGDIOBJ>(black)) << c.what;
  }
}

TEST(XTPDrawHelpers, AnOfficeBorderFramesWhatItsBaseWindowPaints) {
  CXTPOfficeBorder<DrawHelpersTestsPaper> wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"", 0, CRect(0, 0, 6, 4), nullptr, 0));
  const std::vector<std::string> framed = {"oooooo", "o....o", "o....o", "oooooo"};
  wnd.UpdateWindow();
  std::vector<std::string> shown;
  ASSERT_TRUE(plat::gdi::ShowWindowPixels(wnd.m_hWnd, [&](const BYTE* bits, int width, int height, int stride) {
    shown = DrawHelpersTestsRows(reinterpret_cast<const uint32_t*>(bits), width, height, stride / 4);
  }));
  EXPECT_EQ(shown, framed);
  // Printing the client area draws the border into the DC given.
  DrawHelpersTestsCanvas canvas(6, 4);
  wnd.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc.GetSafeHdc()), 0);
  EXPECT_EQ(canvas.Rows(), framed);
  wnd.DestroyWindow();
}
