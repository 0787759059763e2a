/*
 * Tests the QR generator through its two Generate overloads and judges the pictures by what can be
 * read from them. The overload with int arguments takes margin, module size and level; the one
 * whose third argument is unsigned takes picture size, module size and margin, so the u suffix on
 * a literal decides which is called. Content is checked by saving a PNG and scanning it with
 * zbarimg, geometry by widths worked out from GetCodeWidth and by single pixels. Failing calls run
 * on a picture of another shape, which has to keep its size.
 */
#include "imaging/VXPIPQR.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "VXPIPTestFiles.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace {

// Texts of every kind a template or script may hold, with the UTF-8 bytes a
// scanner must give back (a lone surrogate becomes U+FFFD).
struct QRText {
  const char* name;
  std::u16string text;
  std::string utf8;
};

const std::vector<QRText>& QRTexts() {
  // The accented entry splits its literal after \x9F because a hex escape takes in every hex digit
  // that follows, and the e of the next letters would become part of the number.
  static const std::vector<QRText> texts = {
      {"ascii", u"https://example.org/files?id=4711&v=2", "https://example.org/files?id=4711&v=2"},
      {"accented", u"Fenêtre – Größe, naïve café", "Fen\xC3\xAAtre \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e, na\xC3\xAFve caf\xC3\xA9"},
      {"cjk", u"写真の管理 사진 照片", "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE\xE7\xAE\xA1\xE7\x90\x86 \xEC\x82\xAC\xEC\xA7\x84 "
                                     "\xE7\x85\xA7\xE7\x89\x87"},
      {"emoji", u"camera \U0001F4F7 smile \U0001F600", "camera \xF0\x9F\x93\xB7 smile \xF0\x9F\x98\x80"},
      {"lone surrogate", std::u16string(u"lone ") + char16_t(0xD800) + u" half", "lone \xEF\xBF\xBD half"},
  };
  return texts;
}

class VXPIPQRTest : public ::testing::Test {
 protected:
  // The picture as a PNG file, read back by zbarimg: the bytes of the one
  // symbol it finds, empty when it finds none.
  std::string Scan(VXPIP& image, const std::string& name) {
    // The name also becomes the file name, so each caller passes a different one. --raw drops the
    // symbology prefix, which matters because callers compare the output byte for byte.
    const std::string file = name + ".png";
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and can't be used
    // in a function that returns a string.
    EXPECT_TRUE(image.Save(CString(folder_.Win(plat::FromUtf8(file))), VXPIP::eFormatPNG, false, 0, 0.1, true))
        << name;
    std::string out = testsupport::ToolOutput({"zbarimg", "--raw", "-q", "-Sbinary", folder_.Posix(file)});
    return out;
  }

  // A picture that is not a QR code, to see that failures leave it alone.
  void ExpectPatternKept(const VXPIP& image) {
    // The generator's symbols are square, so a picture that is still 96 x 64 was not replaced by
    // one.
    EXPECT_EQ(image.Width(), 96);
    EXPECT_EQ(image.Height(), 64);
  }

  testsupport::TestFolder folder_;
  VXPIPQR qr_;
};

TEST_F(VXPIPQRTest, EveryLevelAndTextScansBackToItsUtf8Bytes) {
  for (const QRText& t : QRTexts()) {
    for (auto level : {VXPIPQR::eLevelL, VXPIPQR::eLevelM, VXPIPQR::eLevelQ, VXPIPQR::eLevelH}) {
      VXPIP image;
      ASSERT_TRUE(qr_.Generate(CString(t.text), &image, 4, 3, level)) << t.name << " " << level;
      // Four margin modules on each side make the 8, and each module is 3 pixels wide: a 21-module
      // symbol gives (21 + 8) * 3 = 87.
      EXPECT_EQ(image.Width(), (qr_.GetCodeWidth(CString(t.text), level) + 8) * 3);
      EXPECT_EQ(Scan(image, std::string(t.name) + "-level" + std::to_string(level)), t.utf8)
          << t.name << " at level " << level;
    }
    VXPIP automatic;
    // With no size and no module size the generator picks the module size from the text length.
    ASSERT_TRUE(qr_.Generate(CString(t.text), &automatic, 0u, 0, 0)) << t.name;
    EXPECT_EQ(Scan(automatic, std::string(t.name) + "-automatic"), t.utf8) << t.name;
    VXPIP sized;
    // The finished bitmap seldom measures exactly 300 pixels, so this also shows that a resized
    // symbol can still be scanned.
    ASSERT_TRUE(qr_.Generate(CString(t.text), &sized, 300u, 0, 2)) << t.name;
    EXPECT_EQ(sized.Width(), 300);
    EXPECT_EQ(sized.Height(), 300);
    EXPECT_EQ(Scan(sized, std::string(t.name) + "-sized"), t.utf8) << t.name;
  }
}

TEST_F(VXPIPQRTest, ModuleSizeFollowsTheTextLengthWithoutASize) {
  struct Case {
    int length;
    int moduleSize;
  };
  // The lengths sit on both sides of each step: 19 characters still get 2-pixel modules and 20 get
  // 4, then the size changes again at 50 and at 100.
  for (const Case& c : {Case{1, 2}, Case{19, 2}, Case{20, 4}, Case{49, 4}, Case{50, 6}, Case{99, 6}, Case{100, 8}}) {
    const CString text(std::u16string(size_t(c.length), u'k'));
    const int width = qr_.GetCodeWidth(text, VXPIPQR::eLevelL);
    ASSERT_GT(width, 0);
    VXPIP image;
    ASSERT_TRUE(qr_.Generate(text, &image, 0u, 0, 0)) << c.length;
    // margin 0 stands for 4
    EXPECT_EQ(image.Width(), (width + 8) * c.moduleSize) << c.length;
    EXPECT_EQ(image.Height(), image.Width());
  }
  // An explicit module size and margin are taken as given.
  VXPIP image;
  ASSERT_TRUE(qr_.Generate(CString(u"k"), &image, 0u, 5, 1));
  // One margin module on each side of the smallest symbol, 21 modules, at 5 pixels each: 115. The
  // text length would have given 2-pixel modules.
  EXPECT_EQ(image.Width(), (21 + 2) * 5);
}

TEST_F(VXPIPQRTest, QuietZoneIsWhiteAndTheFinderStartsAfterIt) {
  const CString text(u"ORVIDA-000123");
  // All positions below are counted from a 21-module symbol, so the test stops here if the text
  // needs a larger one.
  ASSERT_EQ(qr_.GetCodeWidth(text, VXPIPQR::eLevelL), 21);
  struct Case {
    int margin;
    int moduleSize;
  };
  for (const Case& c : {Case{4, 1}, Case{2, 9}, Case{1, 3}, Case{0, 2}}) {
    VXPIP image;
    ASSERT_TRUE(qr_.Generate(text, &image, c.margin, c.moduleSize, VXPIPQR::eLevelL));
    const int side = (21 + 2 * c.margin) * c.moduleSize;
    ASSERT_EQ(image.Width(), side);
    ASSERT_EQ(image.Height(), side);
    // The first pixel of the symbol in both directions. Margin 2 with 9-pixel modules gives 18 in
    // a picture of 225.
    const int q = c.margin * c.moduleSize;
    auto pixel = [&image](int x, int y) {
      // Starts as neither black nor white, so a call that leaves the colour unset can't pass for a
      // dark or a light module.
      COLORREF colour = COLORREF(0x123456);
      EXPECT_TRUE(image.GetPixelColor(CPoint(x, y), colour));
      return ULONG(colour);
    };
    const std::string at = "margin " + std::to_string(c.margin) + " module " + std::to_string(c.moduleSize);
    // With margin 0 there is no quiet zone, and q - 1 would lie outside the picture.
    if (q > 0) {
      EXPECT_EQ(pixel(0, 0), 0xFFFFFFu) << at;
      EXPECT_EQ(pixel(side - 1, side - 1), 0xFFFFFFu) << at;
      EXPECT_EQ(pixel(q - 1, q), 0xFFFFFFu) << at;
      EXPECT_EQ(pixel(q, q - 1), 0xFFFFFFu) << at;
    }
    // The finder pattern: 7 dark modules, then its light ring inside.
    EXPECT_EQ(pixel(q, q), 0u) << at;
    // For margin 2 and module 9 the dark edge runs from pixel 18 to 80, and 81 is the first pixel
    // of the light separator.
    EXPECT_EQ(pixel(q + 7 * c.moduleSize - 1, q), 0u) << at;
    EXPECT_EQ(pixel(q + 7 * c.moduleSize, q), 0xFFFFFFu) << at;
    EXPECT_EQ(pixel(q + c.moduleSize, q + c.moduleSize), 0xFFFFFFu) << at;
    EXPECT_EQ(pixel(q + 2 * c.moduleSize, q + 2 * c.moduleSize), 0u) << at;
  }
  // size 200, margin 2: module floor(196 / 21) = 9, a 225-pixel bitmap,
  // then resized to 200 x 200.
  VXPIP direct;
  ASSERT_TRUE(qr_.Generate(text, &direct, 2, 9, VXPIPQR::eLevelL));
  // (21 + 4) * 9 = 225. The 4 taken from 200 are pixels while the margin is drawn in modules,
  // which is how the bitmap gets larger than the size asked for.
  EXPECT_EQ(direct.Width(), 225);
}

TEST_F(VXPIPQRTest, AGivenSizeChoosesTheModuleAndBoundsThePicture) {
  const CString text(u"ORVIDA-000123");  // 21 modules
  struct Case {
    unsigned size;
    int moduleSize;
    int margin;
    int side;
  };
  // Module size 0 lets the size choose it. In the third case margin 0 stands for 4, so (21 + 8) *
  // 2 = 58, and the picture isn't enlarged to 1000.
  for (const Case& c : {Case{200, 0, 2, 200},  // module 9, 225 pixels resized
                        Case{5, 0, 4, 5},      // below twice the margin: module 1, 29 pixels resized
                        Case{1000, 2, 0, 58},  // smaller than the size: kept as made
                        Case{225, 0, 2, 225}}) {
    VXPIP image;
    ASSERT_TRUE(qr_.Generate(text, &image, c.size, c.moduleSize, c.margin)) << c.size;
    EXPECT_EQ(image.Width(), c.side) << c.size;
    EXPECT_EQ(image.Height(), c.side) << c.size;
  }
  VXPIP image;
  ASSERT_TRUE(qr_.Generate(text, &image, 200u, 0, 2));
  EXPECT_EQ(Scan(image, "size200"), "ORVIDA-000123");
}

TEST_F(VXPIPQRTest, FailuresLeaveTheImageAlone) {
  const CString tooLong(std::u16string(3000, u'z'));
  EXPECT_EQ(qr_.GetCodeWidth(tooLong, VXPIPQR::eLevelL), -1);
  // A QR symbol holds at most 2953 bytes at level L and 1273 at level H, so 1300 letters fit the
  // first and not the second, and 3000 fit neither.
  EXPECT_EQ(qr_.GetCodeWidth(CString(std::u16string(1300, u'z')), VXPIPQR::eLevelH), -1);
  EXPECT_GT(qr_.GetCodeWidth(CString(std::u16string(1300, u'z')), VXPIPQR::eLevelL), 0);

  const CString text(u"k");  // a 21-module symbol
  struct First {
    const char* name;
    CString text;
    int margin;
    int moduleSize;
  };
  // Zero is refused as a module size here, though it means automatic in the other overload. The
  // extreme values would overflow int if multiplied unchecked. In the last case the side is 21 *
  // 1104 = 23184 pixels, which at four bytes a pixel comes to 2149991424 bytes, just above
  // INT_MAX.
  for (const First& c : {First{"empty", CString(), 4, 4}, First{"too long", tooLong, 4, 4},
                         First{"negative margin", text, -1, 4}, First{"negative module", text, 4, -3},
                         First{"zero module", text, 4, 0}, First{"least margin", text, INT_MIN, 4},
                         First{"least module", text, 4, INT_MIN}, First{"most margin", text, INT_MAX, 1},
                         First{"most module", text, 0, INT_MAX}, First{"both large", text, 1 << 20, 1 << 20},
                         First{"side past 32-bit bytes", text, 0, 1104}}) {
    VXPIP image;
    ASSERT_TRUE(vxpiptest::MakePattern(image));
    EXPECT_FALSE(qr_.Generate(c.text, &image, c.margin, c.moduleSize, VXPIPQR::eLevelL)) << c.name;
    ExpectPatternKept(image);
  }
  struct Second {
    const char* name;
    CString text;
    unsigned size;
    int moduleSize;
    int margin;
  };
  // The same limits for the overload with a size. Zero module size and margin are valid here, so
  // the failures come from the text, from negative values or from sizes too large to build.
  for (const Second& c : {Second{"empty", CString(), 200u, 0, 2}, Second{"too long", tooLong, 0u, 0, 0},
                          Second{"too long sized", tooLong, 200u, 0, 2},
                          Second{"negative margin", text, 0u, 0, -2}, Second{"negative module", text, 200u, -1, 2},
                          Second{"largest size", text, UINT_MAX, 0, 2},
                          Second{"largest size and margin", text, UINT_MAX, 0, INT_MAX},
                          Second{"least margin", text, UINT_MAX, 0, INT_MIN},
                          Second{"most module", text, 0u, INT_MAX, 0}}) {
    VXPIP image;
    ASSERT_TRUE(vxpiptest::MakePattern(image));
    EXPECT_FALSE(qr_.Generate(c.text, &image, c.size, c.moduleSize, c.margin)) << c.name;
    ExpectPatternKept(image);
  }
  // Both overloads have to report a missing picture by returning false, even when the text and
  // numbers are valid.
  EXPECT_FALSE(qr_.Generate(text, nullptr, 4, 4, VXPIPQR::eLevelL));
  EXPECT_FALSE(qr_.Generate(text, nullptr, 200u, 0, 2));
}

}  // namespace
