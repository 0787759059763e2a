// The paint manager on the drawing layer's screen with the pinned fonts
// (DejaVu Sans, 11 pixels, as the desktop's font): the 19 kinds as one table,
// the height rule, point sizes the user chose kept across a rebuild while the
// other kinds follow a changed desktop font, fonts handed out before a
// rebuild still drawing afterwards, measuring against the font's own metrics,
// face look-up, gradients read back from the surface, and the fallbacks of
// the two run-time look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gui/RKPaintManager.h"
#include "testsupport/TestWindow.h"
#include "win32/Module.h"
#include "win32/TextConv.h"

namespace {

using PM = CRKPaintManager;

// A manager of its own, made now (the constructor is the manager's own).
class PaintManagerOfTest : public CRKPaintManager {
 public:
  PaintManagerOfTest() = default;
};

LOGFONTW PaintTestLogFont(const CFont* font) {
  LOGFONTW lf{};
  if (font) font->GetLogFont(&lf);
  return lf;
}

LOGFONTW PaintTestDesktopFont(LONG height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = 400;
  lf.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"DejaVu Sans";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  return lf;
}

// A memory DC with a 32-bit bitmap selected, its pixels read back top row first.
class PaintTestCanvas {
 public:
  PaintTestCanvas(int width, int height) : m_width(width), m_height(height) {
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
    m_old = m_dc.SelectObject(&m_bitmap);
    m_dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  }
  ~PaintTestCanvas() { m_dc.SelectObject(m_old); }
  CDC* dc() { return &m_dc; }
  // The pixel as a colour (red in the low byte).
  COLORREF At(int x, int y) {
    const std::vector<uint32_t> px = Pixels();
    const uint32_t p = px[static_cast<size_t>(y) * m_width + x];
    return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
  }
  int NotWhite() {
    const std::vector<uint32_t> px = Pixels();
    return static_cast<int>(std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; }));
  }

 private:
  std::vector<uint32_t> Pixels() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(static_cast<size_t>(m_width) * m_height);
    GetDIBits(m_dc.m_hDC, static_cast<HBITMAP>(m_bitmap.m_hObject), 0, m_height, px.data(), &info, DIB_RGB_COLORS);
    return px;
  }
  int m_width, m_height;
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
};

TEST(PaintManager, TheNineteenKindsAreMadeAsTheTableSays) {
  PaintManagerOfTest pm;
  const struct {
    PM::EFontType kind;
    const char16_t* face;
    LONG weight;
    LONG height;
    BYTE quality;
  } kinds[] = {
      {PM::FontNormal, u"DejaVu Sans", 400, -11, 4},
      {PM::FontBold, u"DejaVu Sans", 700, -11, 4},
      {PM::FontFixed, u"Courier New", 400, -11, 4},
      {PM::FontIconTitle, u"DejaVu Sans", 400, -11, 4},
      {PM::FontIconTitleBold, u"DejaVu Sans", 700, -11, 4},
      {PM::FontCaption, u"DejaVu Sans", 400, -11, 4},
      {PM::FontSmallCaption, u"DejaVu Sans", 400, -11, 4},
      {PM::FontMenu, u"DejaVu Sans", 400, -11, 4},
      {PM::FontStatus, u"DejaVu Sans", 400, -11, 4},
      {PM::FontMessage, u"DejaVu Sans", 400, -11, 4},
      // Point fonts at 96 dpi: -MulDiv(96, tenths, 720).
      {PM::Font12, u"DejaVu Sans", 400, -16, 4},
      {PM::Font12Bold, u"DejaVu Sans", 700, -16, 4},
      {PM::Font14, u"DejaVu Sans", 400, -19, 4},
      {PM::Font14Bold, u"DejaVu Sans", 700, -19, 4},
      {PM::Font24, u"DejaVu Sans", 400, -32, 4},
      // -11 * 1200 / 1000 in integers, and the default quality.
      {PM::FontSymbols, u"WEBDINGS", 400, -13, 0},
      {PM::FontSymbolsBold, u"WEBDINGS", 700, -13, 0},
      {PM::FontUser, u"DejaVu Sans", 400, -11, 4},
      {PM::FontUserBold, u"DejaVu Sans", 700, -11, 4},
  };
  for (const auto& k : kinds) {
    const LOGFONTW lf = PaintTestLogFont(pm.GetFont(k.kind));
    ASSERT_NE(pm.GetFont(k.kind), nullptr) << k.kind;
    EXPECT_EQ(std::u16string(lf.lfFaceName), k.face) << k.kind;
    EXPECT_EQ(lf.lfWeight, k.weight) << k.kind;
    EXPECT_EQ(lf.lfHeight, k.height) << k.kind;
    EXPECT_EQ(lf.lfQuality, k.quality) << k.kind;
    ASSERT_NE(pm.GetFontMetrics(k.kind), nullptr) << k.kind;
    EXPECT_GE(pm.GetFontMetrics(k.kind)->tmHeight, -k.height) << k.kind;
    EXPECT_EQ(pm.GetFontMetrics(k.kind)->tmWeight, k.weight) << k.kind;
  }
  const PM& constant = pm;
  EXPECT_EQ(constant.GetFont(PM::FontBold), pm.GetFont(PM::FontBold));
  EXPECT_EQ(constant.GetFontMetrics(PM::FontBold), pm.GetFontMetrics(PM::FontBold));
  EXPECT_EQ(pm.GetFont(static_cast<PM::EFontType>(19)), nullptr);
  EXPECT_EQ(pm.GetFontMetrics(static_cast<PM::EFontType>(-1)), nullptr);
  EXPECT_EQ(pm.GetFontPointSize(static_cast<PM::EFontType>(19)), 0);
  EXPECT_EQ(pm.GetFontPointSize(PM::Font12), 12);
}

// Threads that ask at once all get the one manager, with its fonts made.
TEST(PaintManager, TheInstanceIsMadeOnceWhicheverThreadsAskFirst) {
  PM* seen[4] = {};
  std::vector<std::thread> threads;
  for (PM*& slot : seen) threads.emplace_back([&slot] { slot = &PM::Instance(); });
  for (std::thread& t : threads) t.join();
  for (PM* p : seen) EXPECT_EQ(p, &PM::Instance());
  EXPECT_NE(PM::Instance().GetFont(PM::FontNormal), nullptr);
}

TEST(PaintManager, ASmallIconTitleFontLiftsTheNormalKindsToElevenPixels) {
  const plat::ui::DesktopFontForTesting desktop(PaintTestDesktopFont(-9), FE_FONTSMOOTHINGCLEARTYPE);
  PaintManagerOfTest pm;
  const struct {
    PM::EFontType kind;
    LONG height;
  } kinds[] = {{PM::FontNormal, -11},   {PM::FontBold, -11},     {PM::FontFixed, -11},  {PM::FontUser, -11},
               {PM::FontUserBold, -11}, {PM::FontIconTitle, -9}, {PM::FontCaption, -9}, {PM::FontSymbols, -10}};
  for (const auto& k : kinds) EXPECT_EQ(PaintTestLogFont(pm.GetFont(k.kind)).lfHeight, k.height) << k.kind;
  EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontNormal)).lfQuality, 5) << "ClearType";
  EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontSymbols)).lfQuality, 0);
}

TEST(PaintManager, ARebuildKeepsTheUsersSizesAndEveryFontHandedOut) {
  PaintManagerOfTest pm;
  CFont* normal = pm.GetFont(PM::FontNormal);
  CFont* user = pm.GetFont(PM::FontUser);
  const TEXTMETRICW* normalMetrics = pm.GetFontMetrics(PM::FontNormal);
  const LONG before = normalMetrics->tmHeight;
  pm.SetFontPointSize(PM::FontUser, 14);
  EXPECT_EQ(pm.GetFontPointSize(PM::FontUser), 14);
  EXPECT_EQ(pm.GetFont(PM::FontUser), user);
  {
    const plat::ui::DesktopFontForTesting desktop(PaintTestDesktopFont(-15));
    pm.RefreshMetrics();
    EXPECT_EQ(pm.GetFontPointSize(PM::FontUser), 14);
    EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontNormal)).lfHeight, -15) << "follows the desktop";
    // Kind 18 keeps the 8 points that 11 pixels made at 96 dpi.
    EXPECT_EQ(pm.GetFontPointSize(PM::FontUserBold), 8);
    EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontUserBold)).lfHeight, -11);
    EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontBold)).lfHeight, -15);
    EXPECT_EQ(pm.GetFont(PM::FontNormal), normal);
    EXPECT_EQ(pm.GetFontMetrics(PM::FontNormal), normalMetrics);
    EXPECT_GT(normalMetrics->tmHeight, before);
    // The font taken before the rebuild draws with the new one.
    PaintTestCanvas canvas(80, 30);
    CFont* old = canvas.dc()->SelectObject(normal);
    TEXTMETRICW drawn{};
    ASSERT_TRUE(canvas.dc()->GetTextMetrics(&drawn));
    EXPECT_EQ(drawn.tmHeight, normalMetrics->tmHeight);
    canvas.dc()->SetTextColor(RGB(0, 0, 0));
    RECT rect{0, 0, 80, 30};
    EXPECT_GT(::DrawTextW(canvas.dc()->m_hDC, u"Abc", -1, &rect, DT_SINGLELINE), 0);
    EXPECT_GT(canvas.NotWhite(), 0);
    canvas.dc()->SelectObject(old);
  }
  CFont* bold = pm.GetFont(PM::FontBold);
  pm.ScaleFont(PM::FontBold, 2.0f);
  EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontBold)).lfHeight, -30);
  EXPECT_EQ(pm.GetFont(PM::FontBold), bold);
  pm.RefreshMetrics();
  EXPECT_EQ(PaintTestLogFont(pm.GetFont(PM::FontNormal)).lfHeight, -11) << "back with the desktop";
  EXPECT_EQ(pm.GetFontPointSize(PM::FontUser), 14);
  pm.SetFontPointSize(static_cast<PM::EFontType>(19), 10);  // nothing to change
  pm.ScaleFont(static_cast<PM::EFontType>(19), 2.0f);
}

TEST(PaintManager, TextIsMeasuredAndDrawnWithTheKindsFont) {
  PaintManagerOfTest pm;
  const TEXTMETRICW* tm = pm.GetFontMetrics(PM::Font24);
  // tmAveCharWidth is the font's own measure of "x".
  const CSize ten = pm.GetTextWidth(u"xxxxxxxxxx", PM::Font24, DT_SINGLELINE);
  EXPECT_NEAR(ten.cx, 10 * tm->tmAveCharWidth, 5);
  EXPECT_NEAR(ten.cy, tm->tmHeight, 1);
  PaintTestCanvas canvas(200, 100);
  EXPECT_EQ(pm.GetTextWidth(u"xxxxxxxxxx", PM::Font24, DT_SINGLELINE, canvas.dc()).cx, ten.cx);
  RECT narrow{0, 0, 60, 0};
  const CSize wrapped = pm.GetTextWidth(u"one two three", PM::FontNormal, DT_WORDBREAK, nullptr, &narrow);
  EXPECT_LE(wrapped.cx, 60);
  EXPECT_GE(wrapped.cy, 2 * pm.GetFontMetrics(PM::FontNormal)->tmHeight - 2);

  canvas.dc()->SetTextColor(RGB(1, 2, 3));
  const int height = pm.DrawTextW(canvas.dc(), PM::Font24, CRect(0, 0, 200, 100), u"Hi", RGB(0, 0, 255), DT_SINGLELINE);
  EXPECT_NEAR(height, tm->tmHeight, 1);
  EXPECT_GT(canvas.NotWhite(), 0);
  EXPECT_EQ(static_cast<DWORD>(canvas.dc()->GetTextColor()), static_cast<DWORD>(RGB(1, 2, 3)));
  EXPECT_EQ(::GetBkMode(canvas.dc()->m_hDC), OPAQUE) << "the transparent background is undone";
}

TEST(PaintManager, FontExistsIgnoresCaseAndRejectsAnAbsentFace) {
  EXPECT_TRUE(PM::FontExists(u"DejaVu Sans"));
  EXPECT_TRUE(PM::FontExists(u"dejavu sans"));
  EXPECT_TRUE(PM::FontExists(u"DEJAVU SANS"));
  EXPECT_FALSE(PM::FontExists(u"No Such Face 8472"));
  EXPECT_FALSE(PM::FontExists(u""));
  EXPECT_FALSE(PM::FontExists(nullptr));
}

TEST(PaintManager, GradientsRunBetweenTheirColoursOrFillSolid) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), grey = RGB(128, 128, 128);
  PaintManagerOfTest pm;
  {
    PaintTestCanvas canvas(6, 8);
    RECT rect{0, 0, 6, 8};
    pm.GradientFill(canvas.dc(), &rect, red, blue, FALSE);
    EXPECT_EQ(static_cast<DWORD>(canvas.At(2, 0)), static_cast<DWORD>(red));
    EXPECT_EQ(static_cast<DWORD>(canvas.At(2, 7)), static_cast<DWORD>(blue));
    EXPECT_EQ(static_cast<DWORD>(canvas.At(0, 3)), static_cast<DWORD>(canvas.At(5, 3))) << "rows are one colour";
    pm.GradientFill(canvas.dc(), &rect, red, blue, TRUE);
    EXPECT_EQ(static_cast<DWORD>(canvas.At(0, 4)), static_cast<DWORD>(red));
    EXPECT_EQ(static_cast<DWORD>(canvas.At(5, 4)), static_cast<DWORD>(blue));
    pm.GradientFill(canvas.dc(), &rect, grey, 64, FALSE);
    EXPECT_EQ(static_cast<DWORD>(canvas.At(1, 0)), static_cast<DWORD>(PM::LightenColor(grey, 64)));
    EXPECT_EQ(static_cast<DWORD>(canvas.At(1, 7)), static_cast<DWORD>(PM::DarkenColor(grey, 64)));
    pm.GradientFill(canvas.dc(), &rect, grey, grey, FALSE);
    for (int y : {0, 4, 7}) EXPECT_EQ(static_cast<DWORD>(canvas.At(3, y)), static_cast<DWORD>(grey)) << y;
  }
  const plat::WithholdSystemFunctionForTesting withheld("GradientFill");
  PaintManagerOfTest without;
  PaintTestCanvas canvas(6, 8);
  RECT rect{0, 0, 6, 8};
  without.GradientFill(canvas.dc(), &rect, red, blue, FALSE);
  for (int y : {0, 4, 7}) EXPECT_EQ(static_cast<DWORD>(canvas.At(3, y)), static_cast<DWORD>(red)) << y;
}

TEST(PaintManager, AnimateWindowShowsAndHidesWithOrWithoutTheSystemFunction) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 50, 40);
  ASSERT_NE(hwnd, nullptr);
  PaintManagerOfTest pm;
  EXPECT_TRUE(pm.AnimateWindow(hwnd, 200, AW_ACTIVATE));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(pm.AnimateWindow(hwnd, 200, AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  {
    const plat::WithholdSystemFunctionForTesting withheld("AnimateWindow");
    PaintManagerOfTest without;
    without.AnimateWindow(hwnd, 200, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    without.AnimateWindow(hwnd, 200, AW_HIDE);
    EXPECT_FALSE(IsWindowVisible(hwnd));
  }
  DestroyWindow(hwnd);
}

}  // namespace
