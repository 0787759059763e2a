// DrawTextW: measuring with DT_CALCRECT (lines, word breaks, ellipsis),
// drawing in the text colour inside the rectangle with the alignment asked,
// the background modes, and the font families EnumFontFamiliesExW lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

constexpr uint32_t kDrawTextWhite = gditest::Px(0, 255, 255, 255);

// A DC with an 11-pixel DejaVu Sans selected, as the interface font.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = 400;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    m_font = CreateFontIndirectW(&lf);
    m_before = SelectObject(m_canvas.dc(), m_font);
    GetTextMetricsW(m_canvas.dc(), &m_tm);
  }
  void TearDown() override {
    SelectObject(m_canvas.dc(), m_before);
    DeleteObject(m_font);
  }
  RECT Measure(const char16_t* text, RECT rect, UINT format) {
    DrawTextW(m_canvas.dc(), text, -1, &rect, format | DT_CALCRECT);
    return rect;
  }
  // The box round the pixels that are no longer white.
  RECT Ink() const {
    const std::vector<uint32_t> pixels = m_canvas.Pixels();
    RECT box{kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixels[static_cast<size_t>(y) * kWidth + x] != kDrawTextWhite) {
          box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
          box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  static constexpr int kWidth = 200, kHeight = 60;
  gditest::Canvas m_canvas{kWidth, kHeight, kDrawTextWhite};
  HFONT m_font = nullptr;
  HGDIOBJ m_before = nullptr;
  TEXTMETRICW m_tm{};
};

TEST_F(DrawTextTest, MeasuresLinesWordBreaksAndEllipsis) {
  const RECT one = Measure(u"Hello", {10, 5, 10, 5}, DT_SINGLELINE);
  EXPECT_EQ(one.left, 10);
  EXPECT_EQ(one.top, 5);
  EXPECT_GT(one.right - one.left, 15);
  EXPECT_NEAR(one.bottom - one.top, m_tm.tmHeight, 1);
  const RECT twice = Measure(u"HelloHello", {0, 0, 0, 0}, DT_SINGLELINE);
  EXPECT_NEAR(twice.right, 2 * (one.right - one.left), 1);

  const int line = one.bottom - one.top;
  EXPECT_EQ(Measure(u"a\nb", {0, 0, 100, 0}, 0).bottom, 2 * line) << "a line feed breaks";
  EXPECT_EQ(Measure(u"a\nb", {0, 0, 100, 0}, DT_SINGLELINE).bottom, line) << "not on a single line";

  EXPECT_EQ(Measure(u"&File", {0, 0, 0, 0}, DT_SINGLELINE).right, Measure(u"File", {0, 0, 0, 0}, 0).right);
  EXPECT_EQ(Measure(u"A&&B", {0, 0, 0, 0}, 0).right, Measure(u"A&B", {0, 0, 0, 0}, DT_NOPREFIX).right);
  EXPECT_GT(Measure(u"&File", {0, 0, 0, 0}, DT_NOPREFIX).right, Measure(u"File", {0, 0, 0, 0}, 0).right);

  const char16_t* words = u"one two three four five six";
  const RECT unbroken = Measure(words, {0, 0, 60, 0}, 0);
  EXPECT_GT(unbroken.right, 60);
  EXPECT_EQ(unbroken.bottom, line);
  const RECT broken = Measure(words, {0, 0, 60, 0}, DT_WORDBREAK);
  EXPECT_LE(broken.right, 60);
  EXPECT_GE(broken.bottom, 3 * line);
  const RECT ellipsis = Measure(words, {0, 0, 60, 0}, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(ellipsis.right, 60);
  EXPECT_EQ(ellipsis.bottom, line);
  const RECT path = Measure(u"C:\\Pictures\\Holidays\\Summer\\Beach", {0, 0, 60, 0}, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_LE(path.right, 60);
  EXPECT_EQ(path.bottom, line);
}

TEST_F(DrawTextTest, DrawsInTheTextColourInsideTheRectangleWhereTheFormatPlacesIt) {
  SetBkMode(m_canvas.dc(), TRANSPARENT);
  SetTextColor(m_canvas.dc(), RGB(255, 0, 0));
  const struct {
    const char* what;
    UINT format;
    bool (*placed)(const RECT& ink);
  } cases[] = {
      {"left", DT_SINGLELINE, [](const RECT& ink) { return ink.left >= 20 && ink.right < 100; }},
      {"right", DT_SINGLELINE | DT_RIGHT, [](const RECT& ink) { return ink.left > 100 && ink.right <= 180; }},
      {"centred", DT_SINGLELINE | DT_CENTER | DT_VCENTER,
       [](const RECT& ink) { return ink.left > 60 && ink.right < 140 && ink.top > 20 && ink.bottom < 45; }},
      {"bottom", DT_SINGLELINE | DT_BOTTOM, [](const RECT& ink) { return ink.top > 30 && ink.bottom <= 55; }},
  };
  for (const auto& c : cases) {
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(m_canvas.dc(), &all, white);
    DeleteObject(white);
    RECT rect{20, 10, 180, 55};
    EXPECT_GT(DrawTextW(m_canvas.dc(), u"Hello", -1, &rect, c.format), 0) << c.what;
    const RECT ink = Ink();
    EXPECT_TRUE(c.placed(ink)) << c.what << ": ink " << ink.left << "," << ink.top << " - " << ink.right << ","
                               << ink.bottom;
    const std::vector<uint32_t> pixels = m_canvas.Pixels();
    // Red blended over white: red stays full, green and blue fall together.
    const bool reddened = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) {
      return (p >> 24) == 0 && ((p >> 16) & 0xFF) == 255 && ((p >> 8) & 0xFF) == (p & 0xFF) && (p & 0xFF) < 100;
    });
    EXPECT_TRUE(reddened) << c.what;
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return ((p >> 16) & 0xFF) == 255; }))
        << c.what << ": only red was drawn";
  }
}

// Each pixel under a text takes the text colour by the text's cover of it,
// as cover a of 255: (colour x a + pixel x (255 - a) + 127) / 255 a channel,
// alpha 0; a pixel it does not cover keeps every byte. The cover is read
// from the same text in black on white (255 less what is left of white),
// for texts starting at different columns and cut off by their rectangle.
TEST_F(DrawTextTest, EachPixelTakesTheTextColourByTheTextsCoverOfIt) {
  const struct {
    const char16_t* text;
    RECT rect;
    COLORREF color;
  } cases[] = {
      {u"Wide labels 0123 Ag", {3, 5, 197, 40}, RGB(0, 0, 0)},
      {u"Wide labels 0123 Ag", {6, 9, 197, 44}, RGB(255, 255, 255)},
      {u"IMG_004711.jpg and more", {1, 2, 90, 30}, RGB(40, 200, 120)},
      {u"5", {17, 20, 34, 36}, RGB(255, 255, 255)},
  };
  uint32_t seed = 4711u;
  for (const auto& c : cases) {
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(m_canvas.dc(), &all, white);
    DeleteObject(white);
    SetBkMode(m_canvas.dc(), TRANSPARENT);
    SetTextColor(m_canvas.dc(), RGB(0, 0, 0));
    RECT rect = c.rect;
    DrawTextW(m_canvas.dc(), c.text, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    const std::vector<uint32_t> covered = m_canvas.Pixels();
    std::vector<uint32_t> noise(covered.size());
    for (uint32_t& p : noise) {
      seed = seed * 1103515245u + 12345u;
      p = seed ^ (seed >> 13);
    }
    gditest::Canvas noisy(kWidth, kHeight, noise);
    const std::vector<uint32_t> before = noisy.Pixels();
    HGDIOBJ font = SelectObject(noisy.dc(), m_font);
    SetBkMode(noisy.dc(), TRANSPARENT);
    SetTextColor(noisy.dc(), c.color);
    rect = c.rect;
    DrawTextW(noisy.dc(), c.text, -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(noisy.dc(), font);
    const std::vector<uint32_t> after = noisy.Pixels();
    const uint32_t s[3] = {GetBValue(c.color), GetGValue(c.color), GetRValue(c.color)};
    size_t wrong = 0, inked = 0;
    for (size_t k = 0; k < after.size(); ++k) {
      const uint32_t a = 255 - ((covered[k] >> 16) & 0xFF);
      uint32_t wanted = before[k];
      if (a > 0) {
        ++inked;
        wanted = 0;
        for (int b = 0; b < 3; ++b) {
          const uint32_t d = (before[k] >> (8 * b)) & 0xFF;
          wanted |= ((s[b] * a + d * (255 - a) + 127) / 255) << (8 * b);
        }
      }
      if (after[k] != wanted && wrong++ < 3)
        ADD_FAILURE() << plat::ToUtf8(c.text) << " pixel " << k % kWidth << "," << k / kWidth << std::hex << ": "
                      << after[k] << " wanted " << wanted;
    }
    EXPECT_GT(inked, 10u) << plat::ToUtf8(c.text);
    EXPECT_EQ(wrong, 0u) << plat::ToUtf8(c.text);
  }
}

TEST_F(DrawTextTest, ClipsToTheRectangleAndFillsTheBackgroundWhenOpaque) {
  SetTextColor(m_canvas.dc(), RGB(0, 0, 0));
  SetBkColor(m_canvas.dc(), RGB(0, 0, 255));
  EXPECT_EQ(GetBkMode(m_canvas.dc()), OPAQUE);
  RECT rect{10, 10, 40, 30};
  DrawTextW(m_canvas.dc(), u"A long line of text", -1, &rect, DT_SINGLELINE);
  const RECT ink = Ink();
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 10);
  EXPECT_EQ(ink.right, 40);
  const std::vector<uint32_t> pixels = m_canvas.Pixels();
  EXPECT_EQ(pixels[static_cast<size_t>(10) * kWidth + 10], gditest::Px(0, 0, 0, 255)) << "the background colour";
  EXPECT_EQ(SetBkMode(m_canvas.dc(), 7), 0);
  EXPECT_EQ(SetBkMode(m_canvas.dc(), TRANSPARENT), OPAQUE);
}

int CALLBACK DrawTextCountFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::u16string>*>(param);
  names->push_back(font->lfFaceName);
  return names->size() < 1000 ? 1 : 0;
}

int CALLBACK DrawTextStopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return 0;
}

// The extent of a text on one line is what DrawTextW measures without
// prefix marks ("&" counts as a character), grows with the text and is 0
// wide for none; a window's DC answers its layout, right-to-left for a
// mirrored window, and SetLayout changes a DC's.
TEST_F(DrawTextTest, TextExtentsAndTheLayoutOfWindowDcs) {
  const struct {
    const char16_t* text;
  } cases[] = {{u"Close"}, {u"A wider text of a label"}, {u"&&Save"}, {u"x"}};
  for (const auto& c : cases) {
    const std::u16string text = c.text;
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(m_canvas.dc(), text.c_str(), static_cast<int>(text.size()), &size));
    const RECT measured = Measure(c.text, RECT{0, 0, 0, 0}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(size.cx, measured.right) << plat::ToUtf8(text);
    EXPECT_EQ(size.cy, measured.bottom) << plat::ToUtf8(text);
    EXPECT_GT(size.cx, 0) << plat::ToUtf8(text);
    SIZE shorter{};
    ASSERT_TRUE(GetTextExtentPoint32W(m_canvas.dc(), text.c_str(), static_cast<int>(text.size()) - 1, &shorter));
    EXPECT_LT(shorter.cx, size.cx) << plat::ToUtf8(text);
  }
  SIZE none{5, 5};
  ASSERT_TRUE(GetTextExtentPoint32W(m_canvas.dc(), u"", 0, &none));
  EXPECT_EQ(none.cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32W(m_canvas.dc(), nullptr, 1, &none));

  EXPECT_EQ(GetLayout(m_canvas.dc()), 0u);
  EXPECT_EQ(SetLayout(m_canvas.dc(), LAYOUT_RTL), 0u);
  EXPECT_EQ(GetLayout(m_canvas.dc()), static_cast<DWORD>(LAYOUT_RTL));
  EXPECT_EQ(SetLayout(m_canvas.dc(), 0), static_cast<DWORD>(LAYOUT_RTL));
  EXPECT_EQ(GetLayout(nullptr), GDI_ERROR_LAYOUT);
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DrawTextLayoutTests";
    return RegisterClassW(&wc);
  }();
  for (const DWORD exStyle : {DWORD(0), DWORD(WS_EX_LAYOUTRTL)}) {
    HWND window = CreateWindowExW(exStyle, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    const HDC hdc = GetDC(window);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(GetLayout(hdc), exStyle ? static_cast<DWORD>(LAYOUT_RTL) : 0u) << exStyle;
    // A window's DC has a font of its own to measure with.
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(hdc, u"Close", 5, &size));
    EXPECT_GT(size.cx, 0);
    ReleaseDC(window, hdc);
    DestroyWindow(window);
  }
}

TEST(FontFamilies, EnumeratesTheInstalledFamiliesOrTheOneNamedInAnyCase) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::u16string> names;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, DrawTextCountFamily, reinterpret_cast<LPARAM>(&names), 0), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());

  LOGFONTW named{};
  const char16_t face[] = u"dejavu SANS";
  std::copy(std::begin(face), std::end(face), named.lfFaceName);
  names.clear();
  EnumFontFamiliesExW(dc, &named, DrawTextCountFamily, reinterpret_cast<LPARAM>(&names), 0);
  EXPECT_EQ(names, std::vector<std::u16string>{u"DejaVu Sans"});

  const char16_t absent[] = u"No Such Family 8472";
  std::copy(std::begin(absent), std::end(absent), named.lfFaceName);
  names.clear();
  EnumFontFamiliesExW(dc, &named, DrawTextCountFamily, reinterpret_cast<LPARAM>(&names), 0);
  EXPECT_TRUE(names.empty());

  int calls = 0;
  EXPECT_EQ(EnumFontFamiliesExW(dc, &all, DrawTextStopAtFirst, reinterpret_cast<LPARAM>(&calls), 0), 0);
  EXPECT_EQ(calls, 1);
  DeleteDC(dc);
}

// What one DrawTextW call gives: the pixels, its answer and the rectangle
// DT_CALCRECT measures.
struct DrawTextOutcome {
  std::vector<uint32_t> pixels;
  int answer = 0;
  RECT measured{};
  bool operator==(const DrawTextOutcome& o) const {
    return pixels == o.pixels && answer == o.answer && EqualRect(&measured, &o.measured);
  }
};

struct DrawTextCase {
  const char16_t* text;
  LONG fontHeight;
  RECT rect;
  UINT format;
  COLORREF color = RGB(0, 0, 0);
};

DrawTextOutcome DrawTextOnce(const DrawTextCase& c) {
  gditest::Canvas canvas(200, 60, kDrawTextWhite);
  SetTextColor(canvas.dc(), c.color);
  LOGFONTW lf{};
  lf.lfHeight = c.fontHeight;
  lf.lfWeight = 400;
  const char16_t face[] = u"DejaVu Sans";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ before = SelectObject(canvas.dc(), font);
  DrawTextOutcome out;
  RECT rect = c.rect;
  out.answer = DrawTextW(canvas.dc(), c.text, -1, &rect, c.format);
  out.measured = c.rect;
  DrawTextW(canvas.dc(), c.text, -1, &out.measured, c.format | DT_CALCRECT);
  out.pixels = canvas.Pixels();
  SelectObject(canvas.dc(), before);
  DeleteObject(font);
  return out;
}

// The box round the pixels two drawings give differently; empty when none.
RECT DrawTextDifference(const DrawTextOutcome& a, const DrawTextOutcome& b) {
  RECT box{200, 60, -1, -1};
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (a.pixels[static_cast<size_t>(y) * 200 + x] != b.pixels[static_cast<size_t>(y) * 200 + x]) {
        box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
        box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.right < 0 ? RECT{} : box;
}

// Without DT_NOPREFIX an ampersand marks the next character, which is drawn
// underlined (plain with DT_HIDEPREFIX), and "&&" draws one ampersand; an
// underscore is drawn as it stands with or without DT_NOPREFIX.
TEST(DrawTextMnemonic, AnAmpersandUnderlinesTheCharacterAfterItAndAnUnderscoreIsAlwaysDrawn) {
  const RECT line{4, 4, 196, 30};
  const UINT one = DT_SINGLELINE | DT_VCENTER;
  const DrawTextOutcome plain = DrawTextOnce({u"File", -11, line, one | DT_NOPREFIX});
  const RECT letters = DrawTextDifference(plain, DrawTextOnce({u"", -11, line, one | DT_NOPREFIX}));
  ASSERT_GT(letters.right, letters.left);
  const struct {
    const char16_t* text;
    UINT format;
    const char16_t* same;  // drawn as this text with DT_NOPREFIX
  } sameCases[] = {
      {u"&File", one | DT_HIDEPREFIX, u"File"},
      {u"&&File", one, u"&File"},
      {u"DSC_2001.JPG", one, u"DSC_2001.JPG"},
      {u"a_b &&_c", one, u"a_b &_c"},
  };
  for (const auto& c : sameCases)
    EXPECT_TRUE(DrawTextOnce({c.text, -11, line, c.format}) == DrawTextOnce({c.same, -11, line, one | DT_NOPREFIX}))
        << plat::ToUtf8(c.text);

  // The mark's underline: under the F alone, below the letters' middle.
  const RECT underline = DrawTextDifference(DrawTextOnce({u"&File", -11, line, one}), plain);
  EXPECT_GT(underline.right, underline.left) << "the F is underlined";
  EXPECT_LT(underline.right, (letters.left + letters.right) / 2) << "only the F";
  EXPECT_GE(underline.top, (letters.top + letters.bottom) / 2);
  EXPECT_FALSE(DrawTextOnce({u"&File", -11, line, one}) == DrawTextOnce({u"F&ile", -11, line, one}));

  // The underscore's ink lies below the letters, where a blank draws none.
  const RECT underscore =
      DrawTextDifference(DrawTextOnce({u"File_", -11, line, one}), DrawTextOnce({u"File ", -11, line, one}));
  EXPECT_GT(underscore.right, underscore.left);
  EXPECT_GT(underscore.left, (letters.left + letters.right) / 2);
  EXPECT_GE(underscore.top, letters.bottom - 1);
}

TEST(DrawTextAgain, ATextDrawnAgainInAnotherFontWidthOrFormatLooksAsOnAThreadThatNeverDrewIt) {
  // The same text in turn in other fonts, widths, alignments, prefixes,
  // wrapping, colours and places, and another text, each drawn twice over
  // on one thread (the second time from the thread's laid-out texts and
  // their kept coverage), gives what a thread that draws it first gives.
  const RECT line{4, 4, 196, 24};
  const DrawTextCase cases[] = {
      {u"Pane caption", -11, line, DT_SINGLELINE | DT_VCENTER},
      {u"Pane caption", -16, line, DT_SINGLELINE | DT_VCENTER},
      {u"Pane caption", -11, line, DT_SINGLELINE | DT_VCENTER | DT_CENTER},
      {u"Pane caption", -11, line, DT_SINGLELINE | DT_VCENTER | DT_RIGHT},
      {u"Pane caption", -11, {4, 4, 50, 24}, DT_SINGLELINE | DT_END_ELLIPSIS},
      {u"Pane caption", -11, {4, 4, 70, 24}, DT_SINGLELINE | DT_END_ELLIPSIS},
      {u"Pane caption", -11, {4, 4, 50, 56}, DT_WORDBREAK},
      {u"Pane caption", -11, {4, 4, 90, 56}, DT_WORDBREAK},
      {u"&Pane caption", -11, line, DT_SINGLELINE | DT_CENTER},
      {u"P&ane caption", -11, line, DT_SINGLELINE | DT_CENTER},
      {u"&Pane caption", -11, line, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX},
      {u"Pane captions", -11, line, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX},
      {u"Pane captions", -11, line, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX, RGB(200, 30, 30)},
      {u"Pane captions", -11, line, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX, RGB(30, 30, 200)},
      // The same layout lower down and clipped on the right: its coverage kept from the draw before.
      {u"Pane captions", -11, {4, 4, 90, 56}, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX, RGB(30, 30, 200)},
  };
  std::vector<DrawTextOutcome> first;
  for (const DrawTextCase& c : cases) {
    DrawTextOutcome out;
    std::thread([&] { out = DrawTextOnce(c); }).join();
    first.push_back(std::move(out));
  }
  for (size_t i = 1; i < first.size(); ++i) EXPECT_FALSE(first[i] == first[i - 1]) << "case " << i;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(cases); ++i)
      EXPECT_TRUE(DrawTextOnce(cases[i]) == first[i]) << "pass " << pass << ", case " << i;
}

// A window's page of labels, more than the thread keeps laid out, drawn
// twice over between other labels: each drawing, whether its layout was
// kept, made again or set up in a layout given back, and whatever label
// used the coverage mask before (longer, taller, ellipsised), gives the
// pixels of a thread that never drew anything.
TEST(DrawTextAgain, APageOfLabelsDrawnAgainAfterOthersLooksAsOnAFreshThread) {
  const UINT cell = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  std::vector<std::u16string> texts;
  for (int i = 0; i < 24; ++i)
    texts.push_back(u"IMG_" + plat::FromUtf8(std::to_string(1000 + i * 37)) + (i % 3 == 0 ? u"_long_name.jpeg" : u".jpg"));
  const auto caseOf = [&](size_t i) {
    const RECT rect{4, 4, i % 4 == 0 ? 60L : 196L, i % 5 == 0 ? 56L : 24L};
    return DrawTextCase{texts[i].c_str(), i % 2 ? -11L : -16L, rect, cell, RGB(20 * static_cast<int>(i % 10), 0, 90)};
  };
  std::vector<DrawTextOutcome> fresh;
  for (size_t i = 0; i < texts.size(); ++i) {
    DrawTextOutcome out;
    std::thread([&] { out = DrawTextOnce(caseOf(i)); }).join();
    fresh.push_back(std::move(out));
  }
  std::vector<std::u16string> others;
  // Names of the labels' own shape: a layout given back to one of them has
  // coverage of the same size from another name.
  for (int i = 0; i < 600; ++i) others.push_back(u"IMG_" + plat::FromUtf8(std::to_string(5000 + i)) + u".jpg");
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_TRUE(DrawTextOnce(caseOf(i)) == fresh[i]) << "pass " << pass << ", label " << i;
    if (pass == 1)
      for (const std::u16string& other : others) DrawTextOnce(DrawTextCase{other.c_str(), -11, {4, 4, 196, 24}, cell});
  }
}

}  // namespace
