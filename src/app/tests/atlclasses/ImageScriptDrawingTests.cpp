// The image object's drawing members on pictures the tests make, checked
// on their pixels: borders and overlays where they must land, text and
// markup as the markup engine draws them (a caption against a committed
// reference picture, on DejaVu fonts), and what a drawn picture keeps when
// saved (exiftool reads the files back).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "imaging/VXPIP.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/tests/atlclasses/ImageScriptSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"
#include "win32/Paths.h"

namespace {

using imagescripttest::MaskOf;
using imagescripttest::SamplesOf;

class ImageScriptDrawing : public imagescripttest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  }
  // The box of the pixels that differ from the colour by more than 40 in a channel.
  static CRect Ink(IRKImage* image, COLORREF background) {
    const VXPIP& picture = Object(image).Image();
    CRect box(0, 0, 0, 0);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        COLORREF c = COLORREF(0);
        if (!picture.GetPixelColor(CPoint(x, y), c)) continue;
        bool differs = false;
        for (int shift : {0, 8, 16})
          differs = differs || std::abs(int((DWORD(c) >> shift) & 0xFF) - int((DWORD(background) >> shift) & 0xFF)) > 40;
        if (!differs) continue;
        if (box.IsRectEmpty()) {
          box = CRect(x, y, x + 1, y + 1);
        } else {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      }
    return box;
  }
  static std::string Box(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  static VARIANT_BOOL Markup(IRKImage* image, const std::u16string& markup, ULONG top, ULONG left, ULONG right,
                             ULONG bottom, std::string* error = nullptr) {
    VARIANT result;
    VariantInit(&result);
    VARIANT_BOOL drawn = VARIANT_FALSE;
    EXPECT_EQ(image->RenderMarkup(apptest::Bstr(std::u16string_view(markup)), top, left, right, bottom, &result, &drawn),
              S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    if (error) *error = apptest::TextOf(result);
    VariantClear(&result);
    return drawn;
  }
  std::string Posix(const std::string& name) const { return m_folder.Posix(name); }
  apptest::Bstr Win(const std::string& name) const {
    return apptest::Bstr(std::u16string_view(m_folder.Win(plat::FromUtf8(name))));
  }
};

constexpr COLORREF kDrawingWhite = RGB(255, 255, 255);

// AddBorder of 10, 20, 30, 40 on 100 x 100 gives 140 x 160, the old picture
// at (10, 20) and 24 bits; borders beyond the layer's largest picture are
// refused, and the picture stays.
TEST_F(ImageScriptDrawing, BordersGrowThePictureOrAreRefusedWholly) {
  _com_ptr_t<IRKImage> image = Filled(100, 100, RGB(200, 0, 0));
  ASSERT_EQ(image->AddBorder(10, 20, 30, 40, RGB(0, 0, 200)), S_OK) << ErrorText();
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(140), ULONG(160)));
  EXPECT_EQ(Box(Ink(image, RGB(0, 0, 200))), "10,20-110,120");
  EXPECT_EQ(PixelOf(image, 10, 20), ULONG(RGB(200, 0, 0)));
  EXPECT_EQ(PixelOf(image, 9, 20), ULONG(RGB(0, 0, 200)));
  EXPECT_EQ(PixelOf(image, 139, 159), ULONG(RGB(0, 0, 200)));
  SHORT bpp = 0;
  ASSERT_EQ(image->get_BPP(&bpp), S_OK);
  EXPECT_EQ(bpp, 24);
  ASSERT_EQ(image->SaveFile(Win("bordered.png"), rksfPNG24, 80, VARIANT_FALSE), S_OK);
  EXPECT_EQ(imagescripttest::PictureFacts(Posix("bordered.png")), "PNG depth 8 type 2");

  const struct {
    const char* name;
    ULONG left, top, right, bottom;
  } refused[] = {{"beyond 32 bits", 4294967295u, 0, 0, 0},
                 {"beyond the largest side", 0, 0, 300000, 0},
                 {"beyond the largest buffer", 0, 0, 50000, 50000}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(image->AddBorder(row.left, row.top, row.right, row.bottom, 0), E_FAIL);
    EXPECT_NE(ErrorText(), "");
    EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(140), ULONG(160)));
    EXPECT_EQ(PixelOf(image, 10, 20), ULONG(RGB(200, 0, 0)));
  }
}

// Where each alignment puts the overlay's top-left corner, on the pixels:
// centred and far positions are 0 where the overlay is the larger, and an
// unknown alignment is (0, 0) whatever X and Y say.
TEST_F(ImageScriptDrawing, OverlaysLandWhereTheirAlignmentSays) {
  const struct {
    int alignment;
    ULONG sourceWidth, sourceHeight, width, height;
    const char* box;
  } rows[] = {
      {rkiaPositioned, 20, 10, 100, 80, "7,9-27,19"},    {rkiaCenter, 20, 10, 100, 80, "40,35-60,45"},
      {rkiaCenterHorz, 20, 10, 100, 80, "40,9-60,19"},   {rkiaCenterVert, 20, 10, 100, 80, "7,35-27,45"},
      {rkiaTopCenter, 20, 10, 100, 80, "40,0-60,10"},    {rkiaTopLeft, 20, 10, 100, 80, "0,0-20,10"},
      {rkiaTopRight, 20, 10, 100, 80, "80,0-100,10"},    {rkiaMidLeft, 20, 10, 100, 80, "0,35-20,45"},
      {rkiaMidRight, 20, 10, 100, 80, "80,35-100,45"},   {rkiaBottomCenter, 20, 10, 100, 80, "40,70-60,80"},
      {rkiaBottomLeft, 20, 10, 100, 80, "0,70-20,80"},   {rkiaBottomRight, 20, 10, 100, 80, "80,70-100,80"},
      {42, 20, 10, 100, 80, "0,0-20,10"},                {rkiaCenter, 300, 100, 200, 200, "0,50-200,150"},
      {rkiaBottomRight, 300, 100, 200, 200, "0,100-200,200"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.alignment) + " " + std::to_string(row.sourceWidth));
    _com_ptr_t<IRKImage> image = Filled(row.width, row.height, kDrawingWhite);
    _com_ptr_t<IRKImage> source = Filled(row.sourceWidth, row.sourceHeight, RGB(0, 90, 0));
    ASSERT_EQ(image->AddOverlay(source, 255, 7, 9, RKImageAlignmentFlag(row.alignment)), S_OK) << ErrorText();
    EXPECT_EQ(Box(Ink(image, kDrawingWhite)), row.box);
    EXPECT_EQ(SizeOf(image), std::make_pair(row.width, row.height));
  }
}

// A source without mask at Alpha 128 is laid over at half opacity across
// its whole rectangle; a source with a mask blends by it as well.
TEST_F(ImageScriptDrawing, OverlayAlphaBlendsOnThePixels) {
  _com_ptr_t<IRKImage> image = Filled(100, 80, kDrawingWhite);
  _com_ptr_t<IRKImage> red = Filled(20, 10, RGB(255, 0, 0));
  ASSERT_TRUE(MaskOf(Object(red).Image()).empty()) << "the source has no mask";
  ASSERT_EQ(image->AddOverlay(red, 128, 10, 30, rkiaPositioned), S_OK);
  for (auto [x, y] : {std::pair{10, 30}, {29, 39}, {20, 35}, {10, 39}}) {
    const ULONG c = PixelOf(image, ULONG(x), ULONG(y));
    EXPECT_NEAR(GetRValue(c), 255, 2) << x << "," << y;
    EXPECT_NEAR(GetGValue(c), 128, 2) << x << "," << y;
    EXPECT_NEAR(GetBValue(c), 128, 2) << x << "," << y;
  }
  EXPECT_EQ(Box(Ink(image, kDrawingWhite)), "10,30-30,40");

  // Its own mask of 51 (a fifth) at the full constant alpha: a fifth of the way.
  ASSERT_EQ(red->FillAlphaChannel(51), S_OK);
  _com_ptr_t<IRKImage> faint = Filled(100, 80, kDrawingWhite);
  ASSERT_EQ(faint->AddOverlay(red, 255, 0, 0, rkiaTopLeft), S_OK);
  EXPECT_NEAR(GetGValue(PixelOf(faint, 5, 5)), 204, 2);
  EXPECT_EQ(PixelOf(faint, 25, 5), ULONG(kDrawingWhite));
}

// RenderText escapes the text, so "a<b" draws its sign, and formats the
// markup a script would write out by hand: the same pixels as RenderMarkup
// of that markup. Vertical 4 is Top, 16 Bottom, anything else Center;
// horizontal 0 is Left, 2 Right, anything else Center.
TEST_F(ImageScriptDrawing, RenderTextDrawsItsTextAsTheMarkupItFormats) {
  const struct {
    const char16_t* text;
    int horizontal, vertical;
    const char16_t* markup;  // what the call must amount to
  } rows[] = {
      {u"a<b", 1, 8,
       u"<TextBlock FontSize='14pt' FontFamily='DejaVu Sans' Foreground='#c80000' VerticalAlignment='Center' "
       u"HorizontalAlignment='Center'>a&lt;b</TextBlock>"},
      {u"Top & left", 0, 4,
       u"<TextBlock FontSize='14pt' FontFamily='DejaVu Sans' Foreground='#c80000' VerticalAlignment='Top' "
       u"HorizontalAlignment='Left'>Top &amp; left</TextBlock>"},
      {u"Bottom right", 2, 16,
       u"<TextBlock FontSize='14pt' FontFamily='DejaVu Sans' Foreground='#c80000' VerticalAlignment='Bottom' "
       u"HorizontalAlignment='Right'>Bottom right</TextBlock>"},
      {u"Odd values", 7, 3,
       u"<TextBlock FontSize='14pt' FontFamily='DejaVu Sans' Foreground='#c80000' VerticalAlignment='Center' "
       u"HorizontalAlignment='Center'>Odd values</TextBlock>"},
  };
  const apptest::Bstr family(std::u16string_view(u"DejaVu Sans"));
  for (const auto& row : rows) {
    SCOPED_TRACE(plat::ToUtf8(row.text));
    _com_ptr_t<IRKImage> byText = Filled(300, 90, kDrawingWhite);
    ASSERT_EQ(byText->RenderText(apptest::Bstr(std::u16string_view(row.text)), RGB(200, 0, 0), family, 14,
                                 RKAlignment(row.horizontal), RKAlignment(row.vertical)),
              S_OK);
    const CRect ink = Ink(byText, kDrawingWhite);
    EXPECT_FALSE(ink.IsRectEmpty()) << "the markup parsed and the text was drawn";
    _com_ptr_t<IRKImage> byMarkup = Filled(300, 90, kDrawingWhite);
    EXPECT_EQ(Markup(byMarkup, row.markup, 0, 0, 300, 90), VARIANT_TRUE);
    EXPECT_TRUE(SamplesOf(Object(byText).Image()) == SamplesOf(Object(byMarkup).Image()));
    // The ink's colour is the plain RGB value given.
    const ULONG c = PixelOf(byText, ULONG(ink.left + ink.Width() / 2), ULONG(ink.top + ink.Height() / 2));
    EXPECT_GE(GetRValue(c), GetGValue(c));
  }
  // "a<b" is wider than "ab": the sign is drawn.
  _com_ptr_t<IRKImage> without = Filled(300, 90, kDrawingWhite), with = Filled(300, 90, kDrawingWhite);
  ASSERT_EQ(without->RenderText(apptest::Bstr(std::u16string_view(u"ab")), 0, family, 14, rkaLeft, rkaTop), S_OK);
  ASSERT_EQ(with->RenderText(apptest::Bstr(std::u16string_view(u"a<b")), 0, family, 14, rkaLeft, rkaTop), S_OK);
  EXPECT_GT(Ink(with, kDrawingWhite).Width(), Ink(without, kDrawingWhite).Width() + 4);
  // Positions of the vertical alignments within the picture.
  EXPECT_LT(Ink(with, kDrawingWhite).top, 15);
}

// A markup that does not parse gives False and the parser's reason, and
// draws nothing; the rectangle is limited to the picture, a negative edge
// taken as 0 and one beyond it as its edge.
TEST_F(ImageScriptDrawing, RenderMarkupTellsItsParseAndKeepsToThePicture) {
  _com_ptr_t<IRKImage> image = Filled(640, 100, kDrawingWhite);
  std::string error;
  EXPECT_EQ(Markup(image, u"<TextBlock>unclosed", 0, 0, 640, 100, &error), VARIANT_FALSE);
  EXPECT_NE(error, "");
  EXPECT_TRUE(Ink(image, kDrawingWhite).IsRectEmpty());
  // An omitted MarkupResult stays omitted.
  VARIANT omitted;
  omitted.vt = VT_ERROR;
  omitted.scode = DISP_E_PARAMNOTFOUND;
  VARIANT_BOOL drawn = VARIANT_TRUE;
  ASSERT_EQ(image->RenderMarkup(apptest::Bstr(std::u16string_view(u"<Bad")), 0, 0, 10, 10, &omitted, &drawn), S_OK);
  EXPECT_EQ(drawn, VARIANT_FALSE);
  EXPECT_EQ(omitted.vt, VT_ERROR);

  const std::u16string right =
      u"<TextBlock FontFamily='DejaVu Sans' FontSize='20' Foreground='#000000' HorizontalAlignment='Right'>End</TextBlock>";
  const std::u16string left =
      u"<TextBlock FontFamily='DejaVu Sans' FontSize='20' Foreground='#000000' HorizontalAlignment='Left'>Start</TextBlock>";
  const struct {
    const char* name;
    const std::u16string& markup;
    ULONG top, left, right, bottom;
    ULONG clampedTop, clampedLeft, clampedRight, clampedBottom;
  } rows[] = {
      {"right edge 100000", right, 0, 500, 100000, 100, 0, 500, 640, 100},
      {"negative left and top", left, 4294967291u, 4294967291u, 300, 100, 0, 0, 300, 100},
      {"bottom beyond", left, 20, 10, 300, 5000, 20, 10, 300, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IRKImage> given = Filled(640, 100, kDrawingWhite), clamped = Filled(640, 100, kDrawingWhite);
    EXPECT_EQ(Markup(given, row.markup, row.top, row.left, row.right, row.bottom, &error), VARIANT_TRUE) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(Markup(clamped, row.markup, row.clampedTop, row.clampedLeft, row.clampedRight, row.clampedBottom),
              VARIANT_TRUE);
    EXPECT_FALSE(Ink(given, kDrawingWhite).IsRectEmpty());
    EXPECT_TRUE(SamplesOf(Object(given).Image()) == SamplesOf(Object(clamped).Image()));
  }
  _com_ptr_t<IRKImage> atEdge = Filled(640, 100, kDrawingWhite);
  ASSERT_EQ(Markup(atEdge, right, 0, 500, 100000, 100), VARIANT_TRUE);
  const CRect ink = Ink(atEdge, kDrawingWhite);
  EXPECT_GT(ink.right, 620) << "the text ends at the picture's right edge";
  EXPECT_LE(ink.right, 640);
}

// The reference was drawn by this test on DejaVu Sans (ORVIDA_WRITE_REFERENCES
// set writes it again): a caption with a sign that needs escaping.
TEST_F(ImageScriptDrawing, ACaptionMatchesItsReferencePicture) {
  _com_ptr_t<IRKImage> image = Filled(240, 60, RGB(235, 235, 235));
  ASSERT_EQ(image->RenderText(apptest::Bstr(std::u16string_view(u"Proof 12 <final>")), RGB(20, 20, 120),
                              apptest::Bstr(std::u16string_view(u"DejaVu Sans")), 14, rkaCenter, rkaMiddle),
            S_OK);
  const std::string reference = std::string(ATLCLASSES_TEST_DATA) + "/caption.png";
  if (std::getenv("ORVIDA_WRITE_REFERENCES")) {
    ASSERT_EQ(image->SaveFile(apptest::Bstr(std::u16string_view(plat::ToWindowsPath(reference).value_or(u""))),
                              rksfPNG24, 80, VARIANT_FALSE),
              S_OK);
    GTEST_SKIP() << "reference written";
  }
  VXPIP expected;
  ASSERT_TRUE(expected.Load(CString(plat::ToWindowsPath(reference).value_or(u"").c_str())));
  ASSERT_EQ(std::make_pair(expected.Width(), expected.Height()), std::make_pair(240, 60));
  const VXPIP& drawn = Object(image).Image();
  int worst = 0;
  long total = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 240; ++x) {
      COLORREF a{}, b{};
      ASSERT_TRUE(drawn.GetPixelColor(CPoint(x, y), a));
      ASSERT_TRUE(expected.GetPixelColor(CPoint(x, y), b));
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((DWORD(a) >> shift) & 0xFF) - int((DWORD(b) >> shift) & 0xFF));
        worst = std::max(worst, d);
        total += d;
      }
    }
  EXPECT_LE(worst, 48) << "a pixel far from the reference";
  EXPECT_LT(double(total) / (240 * 60 * 3), 1.0) << "the mean difference per channel";
  const CRect ink = Ink(image, RGB(235, 235, 235));
  EXPECT_GT(ink.Width(), 100) << "not a blank picture";
}

// Every drawing member rebuilds the picture from its drawing: a JPEG saved
// after it holds no EXIF but keeps the colour profile, and a PNG keeps the
// alpha mask. Saved without drawing, the EXIF travels.
TEST_F(ImageScriptDrawing, DrawnPicturesLoseTheirExifButKeepProfileAndMask) {
  {
    VXPIP photo;
    ASSERT_TRUE(photo.Create(64, 48, 24, RGB(120, 140, 160)));
    ASSERT_TRUE(photo.MergeTransparency());
    ASSERT_TRUE(photo.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    ASSERT_TRUE(photo.Save(CString(m_folder.Win(u"photo.jpg").c_str()), VXPIP::eFormatJPG, false, 90, 0.1, true));
  }
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-Artist=Ann Proof", "-Make=Orvida Test",
                           Posix("photo.jpg")});
  ASSERT_EQ(imagescripttest::ExifFacts(Posix("photo.jpg"), {"Artist"})["Artist"], "Ann Proof");
  const apptest::Bstr family(std::u16string_view(u"DejaVu Sans"));
  const struct {
    const char* name;
    std::function<HRESULT(IRKImage*)> draw;
    bool drawing;
  } rows[] = {
      {"nothing", [](IRKImage*) { return S_OK; }, false},
      {"AddOverlay",
       [&](IRKImage* i) { return i->AddOverlay(Filled(8, 8, RGB(0, 0, 0)), 255, 2, 2, rkiaPositioned); }, true},
      {"RenderText", [&](IRKImage* i) { return i->RenderText(apptest::Bstr(std::string("x")), 0, family, 10, rkaLeft, rkaTop); },
       true},
      {"RenderMarkup",
       [&](IRKImage* i) {
         VARIANT_BOOL r = VARIANT_FALSE;
         return i->RenderMarkup(apptest::Bstr(std::string("<TextBlock>x</TextBlock>")), 0, 0, 20, 20, nullptr, &r);
       },
       true},
      {"StripMetadata", [](IRKImage* i) { return i->StripMetadata(); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IRKImage> image = NewImage();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(image->LoadFile(Win("photo.jpg"), 0, nullptr, &loaded), S_OK);
    ASSERT_EQ(loaded, VARIANT_TRUE);
    ASSERT_EQ(row.draw(image), S_OK) << ErrorText();
    const std::string jpeg = std::string(row.name) + ".jpg";
    ASSERT_EQ(image->SaveFile(Win(jpeg), rksfJPEG24Standard, 90, VARIANT_FALSE), S_OK) << ErrorText();
    auto facts = imagescripttest::ExifFacts(Posix(jpeg), {"EXIF:Artist", "EXIF:Make", "ICC_Profile:ProfileDescription"});
    EXPECT_EQ(facts.count("Artist"), row.drawing ? 0u : 1u);
    EXPECT_EQ(facts.count("Make"), row.drawing ? 0u : 1u);
    EXPECT_EQ(facts["ProfileDescription"], "Adobe RGB (1998)");

    // With a mask of 100 where nothing was drawn over it.
    ASSERT_EQ(image->LoadFile(Win("photo.jpg"), 0, nullptr, &loaded), S_OK);
    ASSERT_EQ(image->FillAlphaChannel(100), S_OK);
    ASSERT_EQ(row.draw(image), S_OK);
    const std::string mask = MaskOf(Object(image).Image());
    ASSERT_EQ(mask.size(), 64u * 48u);
    EXPECT_EQ(BYTE(mask[64 * 40 + 60]), 100);
    const std::string png = std::string(row.name) + ".png";
    ASSERT_EQ(image->SaveFile(Win(png), rksfPNG24, 90, VARIANT_FALSE), S_OK) << ErrorText();
    VXPIP reread;
    ASSERT_TRUE(reread.Load(CString(m_folder.Win(plat::FromUtf8(png)).c_str())));
    const std::string rereadMask = MaskOf(reread);
    ASSERT_EQ(rereadMask.size(), 64u * 48u) << "the saved PNG has its alpha";
    EXPECT_EQ(BYTE(rereadMask[64 * 40 + 60]), 100);
  }
}

}  // namespace

namespace {

// What a script writes: the members by name through the dispatch
// interface, their optional arguments left out. AddOverlay centres at full
// opacity, RenderText draws white 12-point Tahoma (or the font the
// system puts in its place) centred, RenderMarkup goes without its reason, and
// SaveBase64 takes quality 80.
TEST_F(ImageScriptDrawing, ScriptsCallTheMembersWithTheirDefaults) {
  _com_ptr_t<IRKImage> image = Filled(100, 80, RGB(0, 0, 0));
  _com_ptr_t<IRKImage> logo = Filled(20, 10, RGB(0, 200, 0));
  ASSERT_EQ(apptest::Call(image, u"AddOverlay", {_variant_t(static_cast<IDispatch*>(logo.GetInterfacePtr()))}), S_OK);
  EXPECT_EQ(Box(Ink(image, RGB(0, 0, 0))), "40,35-60,45");

  _com_ptr_t<IRKImage> caption = Filled(200, 60, RGB(0, 0, 0));
  ASSERT_EQ(apptest::Call(caption, u"RenderText", {_variant_t(u"Caption")}), S_OK);
  const CRect ink = Ink(caption, RGB(0, 0, 0));
  ASSERT_FALSE(ink.IsRectEmpty());
  EXPECT_NEAR(ink.CenterPoint().x, 100, 6);
  EXPECT_NEAR(ink.CenterPoint().y, 30, 6);
  // The default colour is white: the ink's brightest pixel is white.
  ULONG brightest = 0;
  for (LONG y = ink.top; y < ink.bottom; ++y)
    for (LONG x = ink.left; x < ink.right; ++x) {
      const ULONG c = PixelOf(caption, ULONG(x), ULONG(y));
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) > GetRValue(brightest) + GetGValue(brightest) + GetBValue(brightest))
        brightest = c;
    }
  EXPECT_EQ(brightest, ULONG(RGB(255, 255, 255)));

  _variant_t drawn;
  ASSERT_EQ(apptest::Call(caption, u"RenderMarkup", {_variant_t(u"<Bad"), _variant_t(LONG(0)), _variant_t(LONG(0)), _variant_t(LONG(10)), _variant_t(LONG(10))}, &drawn), S_OK);
  EXPECT_EQ(drawn.vt, VT_BOOL);
  EXPECT_EQ(drawn.boolVal, VARIANT_FALSE);

  _variant_t text, explicitQuality;
  ASSERT_EQ(apptest::Call(image, u"SaveBase64", {_variant_t(LONG(rksfJPEG24Standard))}, &text), S_OK);
  ASSERT_EQ(apptest::Call(image, u"SaveBase64", {_variant_t(LONG(rksfJPEG24Standard)), _variant_t(SHORT(80))},
                          &explicitQuality),
            S_OK);
  EXPECT_EQ(apptest::TextOf(text), apptest::TextOf(explicitQuality));
  EXPECT_GT(apptest::TextOf(text).size(), 100u);
}

}  // namespace

namespace {

// From a worker thread (an HTML-template script's) the markup is drawn on
// the GUI thread, which handles its messages meanwhile: the same pixels as
// a call on the GUI thread.
TEST_F(ImageScriptDrawing, AWorkersTextIsDrawnThroughTheGuiThread) {
  ASSERT_TRUE(CRKGuiThreadRoad::Open());
  const apptest::Bstr text(std::u16string_view(u"From a worker")), family(std::u16string_view(u"DejaVu Sans"));
  _com_ptr_t<IRKImage> here = Filled(200, 40, kDrawingWhite), there = Filled(200, 40, kDrawingWhite);
  ASSERT_EQ(here->RenderText(text, 0, family, 12, rkaCenter, rkaMiddle), S_OK);
  HRESULT drawn = S_FALSE;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    drawn = there->RenderText(text, 0, family, 12, rkaCenter, rkaMiddle);
    done = true;
  });
  const bool finished = testsupport::PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(drawn, S_OK);
  EXPECT_FALSE(Ink(there, kDrawingWhite).IsRectEmpty());
  EXPECT_TRUE(SamplesOf(Object(here).Image()) == SamplesOf(Object(there).Image()));
}

}  // namespace
