// The image object's colour, profile, alpha, QR code and Base64 members on
// a gradient the tests make: each member's pixels against the image
// layer's own call with the values the member promises to pass (so the
// clamps are what is tested), the profile members against LittleCMS's
// transicc, the QR code read back by zbarimg and the Base64 text by
// base64 and vipsheader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "src/app/tests/atlclasses/ImageScriptSupport.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "src/app/tests/printing/QRDecode.h"
#include "testsupport/ToolOutput.h"
#include "ui/OleCtl.h"

namespace {

using imagescripttest::MakeGradient;
using imagescripttest::MaskOf;
using imagescripttest::SamplesOf;

class ImageScriptProcess : public imagescripttest::Fixture {
 protected:
  // A new object holding the gradient.
  _com_ptr_t<IRKImage> Gradient(int width = 64, int height = 64) {
    _com_ptr_t<IRKImage> image = NewImage();
    MakeGradient(Object(image).Image(), width, height);
    return image;
  }
  std::string ProfilePath(const char* name, const VXBlob& profile) {
    m_folder.Write(name, std::string(reinterpret_cast<const char*>(profile.Buffer()), profile.Size()));
    return m_folder.Posix(name);
  }
  // transicc's 8-bit answers for every pixel of the gradient, in its order.
  std::vector<std::array<double, 3>> Transicc(const std::string& from, const std::string& to) {
    VXPIP gradient;
    MakeGradient(gradient);
    const std::string samples = SamplesOf(gradient);
    std::string input;
    for (size_t i = 0; i + 2 < samples.size(); i += 3)
      input += std::to_string(BYTE(samples[i])) + " " + std::to_string(BYTE(samples[i + 1])) + " " +
               std::to_string(BYTE(samples[i + 2])) + "\n";
    m_folder.Write("transicc-in.txt", input);
    std::istringstream lines(testsupport::ToolOutput({"transicc", "-n", "-s", "-i" + from, "-o" + to, "-t0"},
                                                     m_folder.Posix("transicc-in.txt")));
    std::vector<std::array<double, 3>> out;
    for (std::array<double, 3> v{}; lines >> v[0] >> v[1] >> v[2];) out.push_back(v);
    return out;
  }
  static double Worst(const VXPIP& picture, const std::vector<std::array<double, 3>>& expected) {
    const std::string samples = SamplesOf(picture);
    if (samples.size() != expected.size() * 3) return 1e9;
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(BYTE(samples[i * 3 + c]) - expected[i][c]));
    return worst;
  }
};

// Each member's pixels are the layer's own call's with the clamped values.
// Where the clamp matters the unclamped call is shown to differ, so the
// row would catch a member that passed the script's value on. A failure of
// a reported member is E_FAIL with a text; one whose result is ignored is S_OK.
TEST_F(ImageScriptProcess, ColourMembersPassTheClampedValuesToTheLayer) {
  COLORREF window = COLORREF(0);
  ASSERT_EQ(OleTranslateColor(0x80000005, nullptr, &window), S_OK);
  const COLORREF tint = RGB(200, 100, 50);
  const struct {
    const char* name;
    std::function<HRESULT(IRKImage*)> member;
    std::function<bool(VXPIP&)> layer;
    std::function<bool(VXPIP&)> unclamped;  // differs from the layer's call with the clamp
    bool reported = true;
  } rows[] = {
      {"Grayscale", [](IRKImage* i) { return i->Grayscale(); }, [](VXPIP& p) { return p.GrayScale(); }},
      {"Tint 0 as 1", [&](IRKImage* i) { return i->Tint(tint, 0); }, [&](VXPIP& p) { return p.Tint(tint, 1); },
       [&](VXPIP& p) { return p.Tint(tint, 0); }},
      {"Tint -7 as 1", [&](IRKImage* i) { return i->Tint(tint, -7); }, [&](VXPIP& p) { return p.Tint(tint, 1); }},
      {"Tint 250 as 100", [&](IRKImage* i) { return i->Tint(tint, 250); }, [&](VXPIP& p) { return p.Tint(tint, 100); }},
      {"Tint 40", [&](IRKImage* i) { return i->Tint(tint, 40); }, [&](VXPIP& p) { return p.Tint(tint, 40); }},
      {"Tint a system colour", [&](IRKImage* i) { return i->Tint(0x80000005, 60); },
       [&](VXPIP& p) { return p.Tint(window, 60); }},
      {"ConvertTo24BPP of grey",
       [](IRKImage* i) { return SUCCEEDED(i->Grayscale()) ? i->ConvertTo24BPP() : E_UNEXPECTED; },
       [](VXPIP& p) { return p.GrayScale() && p.IncreaseBPP(24); }},
      {"AdjustHSV", [](IRKImage* i) { return i->AdjustHSV(30, -20, 10); },
       [](VXPIP& p) { return p.AdjustHSV(30, -20, 10); }},
      {"AdjustHSV unclamped", [](IRKImage* i) { return i->AdjustHSV(-400, 300, -250); },
       [](VXPIP& p) { return p.AdjustHSV(-400, 300, -250); }},
      {"AdjustRGB", [](IRKImage* i) { return i->AdjustRGB(10, -20, 30); },
       [](VXPIP& p) { return p.AdjustRGB(10, -20, 30); }},
      {"AdjustRGB unclamped", [](IRKImage* i) { return i->AdjustRGB(150, 0, -150); },
       [](VXPIP& p) { return p.AdjustRGB(150, 0, -150); }},
      {"AdjustGamma", [](IRKImage* i) { return i->AdjustGamma(2.2); }, [](VXPIP& p) { return p.AdjustGamma(2.2); }},
      {"AdjustGamma 0", [](IRKImage* i) { return i->AdjustGamma(0); }, [](VXPIP& p) { return p.AdjustGamma(0); }},
      {"AdjustGamma -3", [](IRKImage* i) { return i->AdjustGamma(-3); }, [](VXPIP& p) { return p.AdjustGamma(-3); }},
      {"AdjustContrast", [](IRKImage* i) { return i->AdjustContrast(40); },
       [](VXPIP& p) { return p.AdjustContrast(40); }},
      {"AdjustContrast 250", [](IRKImage* i) { return i->AdjustContrast(250); },
       [](VXPIP& p) { return p.AdjustContrast(250); }},
      {"AdjustContrast -250", [](IRKImage* i) { return i->AdjustContrast(-250); },
       [](VXPIP& p) { return p.AdjustContrast(-250); }},
      {"AutoContrast", [](IRKImage* i) { return i->AutoContrast(0.005); },
       [](VXPIP& p) { return p.AutoContrast(0.005); }},
      {"AutoContrast 20 percent", [](IRKImage* i) { return i->AutoContrast(0.2); },
       [](VXPIP& p) { return p.AutoContrast(0.2); }},
      {"AdjustLevels shadow 65536 as 0", [](IRKImage* i) { return i->AdjustLevels(65536, 100, 220); },
       [](VXPIP& p) { return p.AdjustLevels(0, 100, 220); }, [](VXPIP& p) { return p.AdjustLevels(255, 100, 220); }},
      {"AdjustLevels the low 16 bits", [](IRKImage* i) { return i->AdjustLevels(65536 + 30, 140, 65536 + 200); },
       [](VXPIP& p) { return p.AdjustLevels(30, 140, 200); }},
      {"AdjustLevels a signed midtone", [](IRKImage* i) { return i->AdjustLevels(10, -5, 240); },
       [](VXPIP& p) { return p.AdjustLevels(10, -5, 240); }},
      {"AutoLevel", [](IRKImage* i) { return i->AutoLevel(0.005); }, [](VXPIP& p) { return p.AutoLevel(0.005); }},
      {"AdjustBrightness", [](IRKImage* i) { return i->AdjustBrightness(30); },
       [](VXPIP& p) { return p.AdjustBrightness(30); }},
      {"AdjustBrightness -150", [](IRKImage* i) { return i->AdjustBrightness(-150); },
       [](VXPIP& p) { return p.AdjustBrightness(-150); }},
      {"UnsharpMask", [](IRKImage* i) { return i->UnsharpMask(2.0, 120, 3, VARIANT_FALSE); },
       [](VXPIP& p) { return p.UnsharpMask(2.0, 120, 3, false); }},
      {"UnsharpMask a script's 1 is the lightness", [](IRKImage* i) { return i->UnsharpMask(2.0, 120, 3, 1); },
       [](VXPIP& p) { return p.UnsharpMask(2.0, 120, 3, true); },
       [](VXPIP& p) { return p.UnsharpMask(2.0, 120, 3, false); }},
      {"UnsharpMask True", [](IRKImage* i) { return i->UnsharpMask(1.0, 255, 0, VARIANT_TRUE); },
       [](VXPIP& p) { return p.UnsharpMask(1.0, 255, 0, true); }},
      {"NoiseRemoval", [](IRKImage* i) { return i->NoiseRemoval(50); }, [](VXPIP& p) { return p.NoiseRemoval(50); }},
      {"RemoveScratches is the median", [](IRKImage* i) { return i->RemoveScratches(5); },
       [](VXPIP& p) { return p.Median(5); }},
      {"RemoveScratches too large a window", [](IRKImage* i) { return i->RemoveScratches(300); },
       [](VXPIP& p) { return p.Median(300); }},
      {"Invert", [](IRKImage* i) { return i->Invert(); }, [](VXPIP& p) { return p.Invert(); }, nullptr, false},
      {"GaussianBlur", [](IRKImage* i) { return i->GaussianBlur(1.5); }, [](VXPIP& p) { return p.GaussianBlur(1.5); },
       nullptr, false},
      {"GaussianBlur a negative radius", [](IRKImage* i) { return i->GaussianBlur(-2); },
       [](VXPIP& p) { return p.GaussianBlur(-2); }, nullptr, false},
      {"Fill", [](IRKImage* i) { return i->Fill(RGB(1, 2, 3)); }, [](VXPIP& p) { return p.Fill(RGB(1, 2, 3)); },
       nullptr, false},
      {"Fill a system colour", [](IRKImage* i) { return i->Fill(0x80000005); },
       [&](VXPIP& p) { return p.Fill(window); }, nullptr, false},
  };
  int failures = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IRKImage> image = Gradient();
    VXPIP expected;
    MakeGradient(expected);
    const bool done = row.layer(expected);
    SetErrorInfo(0, nullptr);
    const HRESULT hr = row.member(image);
    if (done || !row.reported) {
      EXPECT_EQ(hr, S_OK) << ErrorText();
    } else {
      ++failures;
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_NE(ErrorText(), "");
    }
    const VXPIP& got = Object(image).Image();
    EXPECT_EQ(got.BPP(), expected.BPP());
    EXPECT_TRUE(SamplesOf(got) == SamplesOf(expected)) << "the pixels differ from the layer's call";
    if (row.unclamped) {
      VXPIP other;
      MakeGradient(other);
      row.unclamped(other);
      EXPECT_FALSE(SamplesOf(other) == SamplesOf(expected)) << "the clamp changes nothing here";
    }
  }
  EXPECT_GT(failures, 0) << "some row shows the report of a layer's failure";
}

// The colour translation's failure is the member's, without error
// information, and the picture stays; a number that is none is refused.
TEST_F(ImageScriptProcess, UntranslatableColoursAndNonFiniteNumbersChangeNothing) {
  const double nan = std::nan("");
  const struct {
    const char* name;
    std::function<HRESULT(IRKImage*)> call;
    HRESULT expected;
  } rows[] = {
      {"Tint", [](IRKImage* i) { return i->Tint(0x80000099, 50); }, E_INVALIDARG},
      {"Fill", [](IRKImage* i) { return i->Fill(0x7F000000); }, E_INVALIDARG},
      {"AddBorder", [](IRKImage* i) { return i->AddBorder(1, 1, 1, 1, 0x80000099); }, E_INVALIDARG},
      {"AdjustGamma", [&](IRKImage* i) { return i->AdjustGamma(nan); }, E_INVALIDARG},
      {"GaussianBlur", [&](IRKImage* i) { return i->GaussianBlur(INFINITY); }, E_INVALIDARG},
      {"UnsharpMask", [&](IRKImage* i) { return i->UnsharpMask(nan, 100, 0, VARIANT_FALSE); }, E_INVALIDARG},
      {"AutoLevel", [&](IRKImage* i) { return i->AutoLevel(-INFINITY); }, E_INVALIDARG},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IRKImage> image = Gradient();
    const std::string before = SamplesOf(Object(image).Image());
    COLORREF ignored = COLORREF(0);
    const HRESULT translation = OleTranslateColor(0x80000099, nullptr, &ignored);
    if (std::string(row.name) == "Tint" || std::string(row.name) == "AddBorder") {
      EXPECT_EQ(row.call(image), translation);
    } else {
      EXPECT_TRUE(FAILED(row.call(image)));
    }
    EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(64), ULONG(64)));
    EXPECT_TRUE(SamplesOf(Object(image).Image()) == before);
  }
}

// The profile members as LittleCMS converts the same pixels: the embedded
// profile named, the pixels left alone by SetICCProfile, turned into sRGB
// by ConvertTosRGB and into the file's profile (the picture taken as sRGB)
// by ApplyICCProfile; a file that is no profile, or none at all, fails
// with a text and the picture stays.
TEST_F(ImageScriptProcess, ProfileMembersConvertAsLittleCmsDoes) {
  const std::string adobe = ProfilePath("adobe.icc", VXPIP::GetAdobeRGBProfile());
  const std::string srgb = ProfilePath("srgb.icc", VXPIP::GetsRGBProfile());
  const apptest::Bstr adobeFile(std::u16string_view(m_folder.Win(u"adobe.icc")));
  auto nameOf = [](IRKImage* image) {
    BSTR name = nullptr;
    EXPECT_EQ(image->get_ColorProfileName(&name), S_OK);
    return plat::ToUtf8(filescripttest::Take(name));
  };

  _com_ptr_t<IRKImage> tagged = Gradient();
  const std::string plain = SamplesOf(Object(tagged).Image());
  ASSERT_EQ(tagged->SetICCProfile(adobeFile), S_OK) << ErrorText();
  EXPECT_EQ(nameOf(tagged), "Adobe RGB (1998)");
  EXPECT_TRUE(SamplesOf(Object(tagged).Image()) == plain);
  ASSERT_EQ(tagged->ConvertTosRGB(), S_OK) << ErrorText();
  EXPECT_EQ(nameOf(tagged), "sRGB IEC61966-2.1");
  EXPECT_LE(Worst(Object(tagged).Image(), Transicc(adobe, srgb)), 1.0);

  _com_ptr_t<IRKImage> untagged = Gradient();
  ASSERT_EQ(untagged->ApplyICCProfile(adobeFile), S_OK) << ErrorText();
  EXPECT_EQ(nameOf(untagged), "Adobe RGB (1998)");
  EXPECT_LE(Worst(Object(untagged).Image(), Transicc(srgb, adobe)), 1.0);

  m_folder.Write("not-a-profile.icc", "plain text, no profile");
  const struct {
    const char* name;
    std::u16string file;
    const char* error;  // "" where the layer's own text is told
  } refused[] = {{"missing", m_folder.Win(u"missing.icc"), "the profile file could not be read"},
                 {"no profile", m_folder.Win(u"not-a-profile.icc"), ""}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    const apptest::Bstr file{std::u16string_view(row.file)};
    for (bool apply : {false, true}) {
      _com_ptr_t<IRKImage> image = Gradient();
      EXPECT_EQ(apply ? image->ApplyICCProfile(file) : image->SetICCProfile(file), E_FAIL);
      const std::string text = ErrorText();
      EXPECT_NE(text, "");
      if (*row.error) {
        EXPECT_EQ(text, row.error);
      }
      EXPECT_TRUE(SamplesOf(Object(image).Image()) == plain);
      EXPECT_EQ(nameOf(image), "");
    }
  }
  EXPECT_EQ(Gradient()->SetICCProfile(nullptr), E_INVALIDARG);
  EXPECT_EQ(Gradient()->ApplyICCProfile(nullptr), E_INVALIDARG);
}

// A grey picture of the same size is the mask itself; a 24-bit one of
// another size gives the mask of a resized grey copy, and its own object
// keeps its picture. Inverting the mask twice gives it back; copying it
// makes another image's mask the same.
TEST_F(ImageScriptProcess, AlphaMembersMakeInvertAndCopyTheMask) {
  _com_ptr_t<IRKImage> image = Gradient();
  _com_ptr_t<IRKImage> grey = Gradient();
  ASSERT_EQ(grey->Grayscale(), S_OK);
  ASSERT_EQ(image->SetAlphaChannel(grey), S_OK) << ErrorText();
  EXPECT_EQ(MaskOf(Object(image).Image()), SamplesOf(Object(grey).Image()));

  _com_ptr_t<IRKImage> small = Gradient(32, 16);
  const std::string smallBefore = SamplesOf(Object(small).Image());
  ASSERT_EQ(image->SetAlphaChannel(small), S_OK) << ErrorText();
  VXPIP expected(Object(small).Image());
  ASSERT_TRUE(expected.Resize(64, 64, VXPIP::eResampleSmooth, false));
  ASSERT_TRUE(expected.GrayScale());
  EXPECT_EQ(MaskOf(Object(image).Image()), SamplesOf(expected));
  EXPECT_EQ(SizeOf(small), std::make_pair(ULONG(32), ULONG(16)));
  EXPECT_EQ(SamplesOf(Object(small).Image()), smallBefore) << "the source object's pixels changed";
  EXPECT_EQ(Object(small).Image().BPP(), 24);

  // The same size at 24 bits: the layer's grey mask of it.
  _com_ptr_t<IRKImage> colour = Gradient();
  ASSERT_EQ(colour->Invert(), S_OK);
  ASSERT_EQ(image->SetAlphaChannel(colour), S_OK) << ErrorText();
  VXPIP made;
  ASSERT_TRUE(Object(colour).Image().MakeAlphaMask(made));
  EXPECT_EQ(MaskOf(Object(image).Image()), SamplesOf(made));

  const std::string mask = MaskOf(Object(image).Image());
  ASSERT_EQ(image->InvertAlphaChannel(), S_OK);
  const std::string inverted = MaskOf(Object(image).Image());
  ASSERT_EQ(inverted.size(), mask.size());
  for (size_t i = 0; i < mask.size(); i += 97) EXPECT_EQ(BYTE(inverted[i]), 255 - BYTE(mask[i])) << i;
  ASSERT_EQ(image->InvertAlphaChannel(), S_OK);
  EXPECT_EQ(MaskOf(Object(image).Image()), mask);
  EXPECT_TRUE(SamplesOf(Object(image).Image()) == SamplesOf(Object(Gradient()).Image())) << "the colours stay";

  _com_ptr_t<IRKImage> other = Gradient();
  ASSERT_EQ(other->CopyAlphaChannel(image), S_OK) << ErrorText();
  EXPECT_EQ(MaskOf(Object(other).Image()), mask);
  ASSERT_EQ(other->FillAlphaChannel(77), S_OK);
  EXPECT_EQ(MaskOf(Object(other).Image()), std::string(64 * 64, char(77)));

  // No picture to make a mask for: the layer's failure, told.
  _com_ptr_t<IRKImage> empty = NewImage();
  EXPECT_EQ(empty->SetAlphaChannel(grey), E_FAIL);
  EXPECT_NE(ErrorText(), "");

  // Nothing and an object of another kind, without error information.
  IRKImage* foreign =
      reinterpret_cast<IRKImage*>(static_cast<IDispatch*>(RKNewScriptObject<CTestOtherScriptObject>()));
  for (IRKImage* wrong : {static_cast<IRKImage*>(nullptr), foreign}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(image->SetAlphaChannel(wrong), E_POINTER);
    EXPECT_EQ(image->CopyAlphaChannel(wrong), E_POINTER);
    EXPECT_EQ(image->AddOverlay(wrong, 255, 0, 0, rkiaCenter), E_POINTER);
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
  }
  foreign->Release();
  EXPECT_EQ(MaskOf(Object(image).Image()), mask);
}

// The QR code of a URL reads back as the URL; a maximum size bounds the
// picture; an empty or missing text makes none and leaves the picture.
TEST_F(ImageScriptProcess, QRCodeReadsBackAsItsText) {
  const std::string url = "https://example.org/proofs?set=7&page=12";
  _com_ptr_t<IRKImage> image = Gradient();
  VARIANT_BOOL made = VARIANT_FALSE;
  ASSERT_EQ(image->QRCode(apptest::Bstr(url), 0, 0, &made), S_OK);
  EXPECT_EQ(made, VARIANT_TRUE);
  EXPECT_EQ(printtest::DecodeQR(Object(image).Image()), std::vector<std::string>{url});

  ASSERT_EQ(image->QRCode(apptest::Bstr(url), 150, 0, &made), S_OK);
  EXPECT_EQ(made, VARIANT_TRUE);
  const auto [width, height] = SizeOf(image);
  EXPECT_LE(std::max(width, height), 150u);
  EXPECT_EQ(printtest::DecodeQR(Object(image).Image()), std::vector<std::string>{url});

  const apptest::Bstr empty(std::u16string_view(u""));
  for (BSTR text : {static_cast<BSTR>(empty), static_cast<BSTR>(nullptr)}) {
    _com_ptr_t<IRKImage> kept = Gradient();
    made = VARIANT_TRUE;
    ASSERT_EQ(kept->QRCode(text, 0, 0, &made), S_OK);
    EXPECT_EQ(made, VARIANT_FALSE);
    EXPECT_TRUE(SamplesOf(Object(kept).Image()) == SamplesOf(Object(Gradient()).Image()));
  }
}

// The Base64 text of a PNG decodes to a file of the picture's size and
// pixels; the quality is held to 10..100; a format the layer cannot write,
// or a picture it cannot encode, is E_FAIL with its text and an empty result.
TEST_F(ImageScriptProcess, SaveBase64EncodesWhatTheLayerWritesOrTellsWhyNot) {
  _com_ptr_t<IRKImage> image = Gradient();
  BSTR text = nullptr;
  ASSERT_EQ(image->SaveBase64(rksfPNG24, 80, &text), S_OK) << ErrorText();
  const std::string base64 = plat::ToUtf8(filescripttest::Take(text));
  ASSERT_FALSE(base64.empty());
  EXPECT_EQ(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos)
      << "one line of the standard alphabet";
  m_folder.Write("image.b64", base64);
  m_folder.Write("decoded.png", testsupport::ToolOutput({"base64", "-d", m_folder.Posix("image.b64")}));
  EXPECT_EQ(imagescripttest::VipsSize(m_folder.Posix("decoded.png")), "64x64");
  VXPIP decoded;
  ASSERT_TRUE(decoded.Load(CString(m_folder.Win(u"decoded.png").c_str())));
  EXPECT_TRUE(SamplesOf(decoded) == SamplesOf(Object(image).Image()));

  auto encoded = [&](RKImageSaveFormat format, SHORT quality) {
    BSTR out = nullptr;
    EXPECT_EQ(image->SaveBase64(format, quality, &out), S_OK) << ErrorText();
    return filescripttest::Take(out);
  };
  EXPECT_EQ(encoded(rksfJPEG24Standard, 3), encoded(rksfJPEG24Standard, 10));
  EXPECT_EQ(encoded(rksfJPEG24Standard, 500), encoded(rksfJPEG24Standard, 100));
  EXPECT_NE(encoded(rksfJPEG24Standard, 10), encoded(rksfJPEG24Standard, 100));

  const struct {
    const char* name;
    _com_ptr_t<IRKImage> image;
    RKImageSaveFormat format;
    const char* error;
  } refused[] = {{"format 999", image, RKImageSaveFormat(999), "unknown save format"},
                 {"no picture", NewImage(), rksfPNG24, nullptr}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    BSTR out = nullptr;
    EXPECT_EQ(row.image->SaveBase64(row.format, 80, &out), E_FAIL);
    const std::string error = ErrorText();
    EXPECT_NE(error, "");
    if (row.error) {
      EXPECT_EQ(error, row.error);
    }
    EXPECT_EQ(filescripttest::Take(out), u"");
  }
}

TEST_F(ImageScriptProcess, MembersRefuseTheirBadPointers) {
  _com_ptr_t<IRKImage> image = Gradient();
  const apptest::Bstr text(std::u16string_view(u"x"));
  filescripttest::ExpectPointersRefused(
      {
          {"QRCode", [&](void* p) { return image->QRCode(text, 0, 0, static_cast<VARIANT_BOOL*>(p)); }},
          {"SaveBase64", [&](void* p) { return image->SaveBase64(rksfPNG24, 80, static_cast<BSTR*>(p)); }},
          {"RenderMarkup result",
           [&](void* p) { return image->RenderMarkup(text, 0, 0, 10, 10, nullptr, static_cast<VARIANT_BOOL*>(p)); }},
          {"RenderMarkup text",
           [&](void*) { VARIANT_BOOL r; return image->RenderMarkup(nullptr, 0, 0, 10, 10, nullptr, &r); }, false},
          {"RenderText", [&](void*) { return image->RenderText(nullptr, 0, text, 12, rkaCenter, rkaMiddle); }, false},
      },
      IID_IRKImage);
}

}  // namespace
