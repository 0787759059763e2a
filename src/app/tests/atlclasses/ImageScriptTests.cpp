// The image object on real files the tests write: saving in every save
// format, loading through the plug-ins, the size and geometry members, the
// refusals that keep the picture and the file it saves over, and a Basic
// script making a web copy through the scripting engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "com/TypeInfo.h"
#include "imaging/VXPIP.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "script/ScriptEngine.h"
#include "testsupport/OffscreenGui.h"
#include "src/app/tests/atlclasses/ImageScriptSupport.h"
#include "src/app/tests/atlclasses/OutsideCaller.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"

namespace {

using imagescripttest::PictureFacts;
using imagescripttest::VipsSize;

class ImageScript : public imagescripttest::Fixture {
 protected:
  std::string Posix(const std::string& name) const { return m_folder.Posix(name); }
  apptest::Bstr Win(const std::string& name) const {
    return apptest::Bstr(std::u16string_view(m_folder.Win(plat::FromUtf8(name))));
  }
};

// Every value of the save format: the file holds what the value's name
// says (or what it stands in for), the picture in memory stays 24 bits.
// The 8-bit JPEGs are grey; the 8-bit Photoshop value reduces the picture
// to 256 colours, which its encoder writes as a 24-bit file without a
// colour table.
TEST_F(ImageScript, EverySaveFormatWritesWhatItsNameSays) {
  const struct {
    RKImageSaveFormat format;
    const char* extension;
    const char* facts;
  } rows[] = {
      {rksfJPEG24Standard, ".jpg", "JPEG baseline 3 YCbCr4:4:4 (1 1)"},
      {rksfJPEG24Progressive, ".jpg", "JPEG progressive 3 YCbCr4:4:4 (1 1)"},
      {rksfJPEG24Lossless, ".jpg", "JPEG baseline 3 YCbCr4:4:4 (1 1)"},
      {rksfJPEG8Standard, ".jpg", "JPEG baseline 1"},
      {rksfJPEG8Progressive, ".jpg", "JPEG progressive 1"},
      {rksfJPEG8Lossless, ".jpg", "JPEG baseline 1"},
      {rksfTIFF8RGB, ".tif", "TIFF Uncompressed 8 RGB Palette"},
      {rksfTIFF8RGB_RLE, ".tif", "TIFF PackBits 8 RGB Palette"},
      {rksfTIFF8RGB_LZW, ".tif", "TIFF LZW 8 RGB Palette"},
      {rksfTIFF24RGB, ".tif", "TIFF Uncompressed 8 8 8 RGB"},
      {rksfTIFF24CMYK, ".tif", "TIFF Uncompressed 8 8 8 RGB"},
      {rksfTIFF24RGB_RLE, ".tif", "TIFF PackBits 8 8 8 RGB"},
      {rksfTIFF24CMYK_RLE, ".tif", "TIFF PackBits 8 8 8 RGB"},
      {rksfTIFF24RGB_LZW, ".tif", "TIFF LZW 8 8 8 RGB"},
      {rksfTIFF24CMYK_LZW, ".tif", "TIFF LZW 8 8 8 RGB"},
      {rksfTIFF32RGB, ".tif", "TIFF Uncompressed 8 8 8 8 RGB"},
      {rksfTIFF32CMYK, ".tif", "TIFF Uncompressed 8 8 8 8 RGB"},
      {rksfTIFF32RGB_RLE, ".tif", "TIFF PackBits 8 8 8 8 RGB"},
      {rksfTIFF32CMYK_RLE, ".tif", "TIFF PackBits 8 8 8 8 RGB"},
      {rksfTIFF32RGB_LZW, ".tif", "TIFF LZW 8 8 8 8 RGB"},
      {rksfTIFF32CMYK_LZW, ".tif", "TIFF LZW 8 8 8 8 RGB"},
      {rksfGIF89AInterlaced, ".gif", "GIF89a interlaced"},
      {rksfGIF89A, ".gif", "GIF89a"},
      {rksfPNG8, ".png", "PNG depth 8 type 3"},
      {rksfPNG24, ".png", "PNG depth 8 type 2"},
      {rksfPNG24Interlaced, ".png", "PNG depth 8 type 2 interlaced"},
      {rksfPNG48, ".png", "PNG depth 16 type 2"},
      {rksfPNG48Interlaced, ".png", "PNG depth 16 type 2 interlaced"},
      {rksfPSD8, ".psd", "PSD channels 3 depth 8 mode 3"},
      {rksfPSD24, ".psd", "PSD channels 3 depth 8 mode 3"},
      {rksfTGA8_RLE, ".tga", "TGA type 9 depth 8"},
      {rksfTGA8, ".tga", "TGA type 1 depth 8"},
      {rksfTGA24_RLE, ".tga", "TGA type 10 depth 24"},
      {rksfTGA24, ".tga", "TGA type 2 depth 24"},
      {rksfBMP24, ".bmp", "BMP 24"},
      {rksfJPEG2000, ".jp2", "JP2"},
  };
  // Colours beyond a palette's reach would make the reduced formats dither:
  // four flat fields.
  _com_ptr_t<IRKImage> image = Filled(64, 48, RGB(200, 30, 40));
  ASSERT_EQ(image->CopyRect(Filled(32, 24, RGB(20, 160, 90)), 0, 0, 32, 24), S_OK);
  for (const auto& row : rows) {
    const std::string name = "f" + std::to_string(int(row.format)) + row.extension;
    SCOPED_TRACE(name);
    BSTR extension = nullptr;
    ASSERT_EQ(image->GetExtensionForFormat(row.format, &extension), S_OK);
    EXPECT_EQ(filescripttest::Take(extension), plat::FromUtf8(row.extension));
    ASSERT_EQ(image->SaveFile(Win(name), row.format, 80, VARIANT_FALSE), S_OK) << ErrorText();
    EXPECT_EQ(PictureFacts(Posix(name)), row.facts);
    EXPECT_EQ(VipsSize(Posix(name)), "64x48");
    SHORT bpp = 0;
    EXPECT_EQ(image->get_BPP(&bpp), S_OK);
    EXPECT_EQ(bpp, 24) << "the depth is reached on a copy";
  }
  // The stand-ins write the very bytes of what they stand in for.
  for (auto [standIn, original] : {std::pair{rksfJPEG24Lossless, rksfJPEG24Standard}, {rksfJPEG8Lossless, rksfJPEG8Standard},
                                   {rksfTIFF24CMYK, rksfTIFF24RGB}, {rksfTIFF24CMYK_LZW, rksfTIFF24RGB_LZW},
                                   {rksfTIFF32CMYK_RLE, rksfTIFF32RGB_RLE}}) {
    SCOPED_TRACE(int(standIn));
    const std::string ext = standIn < 100 ? ".jpg" : ".tif";
    EXPECT_EQ(testsupport::FileBytes(Posix("f" + std::to_string(int(standIn)) + ext)),
              testsupport::FileBytes(Posix("f" + std::to_string(int(original)) + ext)));
  }
  // A value outside the table: no extension, and a save that fails with the layer's text.
  BSTR extension = nullptr;
  ASSERT_EQ(image->GetExtensionForFormat(RKImageSaveFormat(999), &extension), S_OK);
  EXPECT_EQ(filescripttest::Take(extension), u"");
  EXPECT_EQ(image->SaveFile(Win("f999.x"), RKImageSaveFormat(999), 80, VARIANT_FALSE), E_FAIL);
  EXPECT_EQ(ErrorText(), "unknown save format");
  EXPECT_FALSE(m_folder.Exists("f999.x"));
}

// Quality sets the JPEG's tables after it picked the chroma subsampling:
// up to 70 4:2:0, above it none; then it is held to 10..100.
TEST_F(ImageScript, JpegQualityPicksTheSubsamplingThenIsHeldToItsRange) {
  const struct {
    SHORT quality;
    uint32_t firstQuantum;  // the luminance table's first value: 16 x the quality's scale
    const char* subsampling;
  } rows[] = {{5, 80, "YCbCr4:2:0 (2 2)"},  {10, 80, "YCbCr4:2:0 (2 2)"}, {70, 10, "YCbCr4:2:0 (2 2)"},
              {71, 9, "YCbCr4:4:4 (1 1)"},  {100, 1, "YCbCr4:4:4 (1 1)"}, {500, 1, "YCbCr4:4:4 (1 1)"},
              {-3, 80, "YCbCr4:2:0 (2 2)"}};
  _com_ptr_t<IRKImage> image = Filled(64, 48, RGB(90, 120, 200));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.quality);
    const std::string name = "q" + std::to_string(row.quality) + ".jpg";
    ASSERT_EQ(image->SaveFile(Win(name), rksfJPEG24Standard, row.quality, VARIANT_FALSE), S_OK) << ErrorText();
    uint32_t quantum = 0;
    imagescripttest::JpegFacts(testsupport::FileBytes(Posix(name)), &quantum);
    EXPECT_EQ(quantum, row.firstQuantum);
    EXPECT_EQ(imagescripttest::ExifFacts(Posix(name), {"YCbCrSubSampling"})["YCbCrSubSampling"], row.subsampling);
  }
}

// A save that fails over an existing file leaves it byte for byte, and no
// temporary file behind; an append to an existing file is refused the same way.
TEST_F(ImageScript, AFailedSaveKeepsTheFileItWouldHaveReplaced) {
  _com_ptr_t<IRKImage> image = Filled(64, 48, RGB(10, 20, 30));
  ASSERT_EQ(image->SaveFile(Win("kept.png"), rksfPNG24, 80, VARIANT_FALSE), S_OK);
  const std::string original = testsupport::FileBytes(Posix("kept.png"));
  const std::vector<std::string> entries = m_folder.Entries();
  ASSERT_EQ(image->Create(80, 60, RGB(250, 250, 0)), S_OK);

  plat::img::FailNextSaveForTesting();
  EXPECT_EQ(image->SaveFile(Win("kept.png"), rksfPNG24, 80, VARIANT_FALSE), E_FAIL);
  EXPECT_NE(ErrorText(), "");
  EXPECT_EQ(testsupport::FileBytes(Posix("kept.png")), original);
  EXPECT_EQ(m_folder.Entries(), entries);

  // A page appended to a file that is no TIFF, or in a format that is none, is refused.
  EXPECT_EQ(image->SaveFile(Win("kept.png"), rksfTIFF24RGB, 80, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(ErrorText(), "pages can be appended only to a TIFF file");
  EXPECT_EQ(image->SaveFile(Win("kept.png"), rksfPNG24, 80, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(ErrorText(), "pages can be appended only to a TIFF file");
  EXPECT_EQ(testsupport::FileBytes(Posix("kept.png")), original);
  EXPECT_EQ(m_folder.Entries(), entries);

  // The save that works replaces it whole.
  ASSERT_EQ(image->SaveFile(Win("kept.png"), rksfPNG24, 80, VARIANT_FALSE), S_OK);
  EXPECT_EQ(VipsSize(Posix("kept.png")), "80x60");
}

// Append makes a multi-page TIFF: the first page where no file is, every
// further one at its end, each page in its own size and compression; a
// failed append leaves the file as it was.
TEST_F(ImageScript, AppendedPagesMakeAMultiPageTiff) {
  const struct {
    ULONG width, height;
    RKImageSaveFormat format;
    const char* compression;
  } pages[] = {{64, 48, rksfTIFF24RGB, "Uncompressed"}, {30, 20, rksfTIFF24RGB_LZW, "LZW"},
               {10, 70, rksfTIFF32RGB_RLE, "PackBits"}};
  for (const auto& page : pages)
    ASSERT_EQ(Filled(page.width, page.height, RGB(40, 80, 120))->SaveFile(Win("pages.tif"), page.format, 80, VARIANT_TRUE),
              S_OK)
        << ErrorText();
  EXPECT_EQ(testsupport::ToolOutput({"vipsheader", "-f", "n-pages", Posix("pages.tif")}), "3\n");
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string page = Posix("pages.tif") + "[page=" + std::to_string(n) + "]";
    EXPECT_EQ(VipsSize(page), std::to_string(pages[n].width) + "x" + std::to_string(pages[n].height));
    // Each page's pixels read back as written.
    EXPECT_EQ(testsupport::ToolOutput({"vips", "getpoint", page, "1", "1"}).substr(0, 9), "40 80 120");
  }
  EXPECT_EQ(imagescripttest::ExifFacts(Posix("pages.tif"), {"IFD1:Compression"})["Compression"], "LZW");
  const std::string three = testsupport::FileBytes(Posix("pages.tif"));
  plat::img::FailNextSaveForTesting();
  EXPECT_EQ(Filled(8, 8, RGB(1, 1, 1))->SaveFile(Win("pages.tif"), rksfTIFF24RGB, 80, VARIANT_TRUE), E_FAIL);
  EXPECT_NE(ErrorText(), "");
  EXPECT_EQ(testsupport::FileBytes(Posix("pages.tif")), three);
}

// Loading, as one table: what a load that works gives, and every way a
// load fails without failing the call.
TEST_F(ImageScript, LoadingTellsItsFailuresThroughResultAndErrorMessage) {
  _com_ptr_t<IRKImage> maker = Filled(64, 48, RGB(1, 2, 3));
  ASSERT_EQ(maker->SaveFile(Win("good.jpg"), rksfJPEG24Standard, 90, VARIANT_FALSE), S_OK);
  m_folder.Write("picture.xyz", testsupport::FileBytes(Posix("good.jpg")));
  m_folder.Write("broken.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01garbage", 20));
  // The plug-in's own text for the damaged file, as the image layer gives it.
  VXPIP direct;
  ASSERT_FALSE(direct.Load(CString(m_folder.Win(u"broken.jpg").c_str())));
  const std::string damaged = plat::ToUtf8(direct.GetLastErrorMessage().GetString());
  ASSERT_NE(damaged, "");

  const struct {
    const char* name;
    const char* file;
    bool withMessage;
    VARIANT_BOOL result;
    const char* message;  // null: the variant stays as it was
    ULONG width, height;
  } rows[] = {
      {"a file that loads", "good.jpg", true, VARIANT_TRUE, nullptr, 64, 48},
      {"an extension without plug-in", "picture.xyz", true, VARIANT_FALSE, "Unsupported", 1, 1},
      {"a damaged JPEG", "broken.jpg", true, VARIANT_FALSE, damaged.c_str(), 1, 1},
      {"a file that is not there", "missing.jpg", true, VARIANT_FALSE, "", 1, 1},
      {"ErrorMessage omitted", "picture.xyz", false, VARIANT_FALSE, nullptr, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    _com_ptr_t<IRKImage> image = Filled(20, 10, RGB(9, 9, 9));
    _variant_t message = row.withMessage ? _variant_t(LONG(7)) : _variant_t::Error(DISP_E_PARAMNOTFOUND);
    VARIANT_BOOL result = VARIANT_TRUE;
    ASSERT_EQ(image->LoadFile(Win(row.file), 0, &message, &result), S_OK);
    EXPECT_EQ(result, row.result);
    if (row.message == nullptr) {
      EXPECT_EQ(message.vt, row.withMessage ? VT_I4 : VT_ERROR);
    } else if (*row.message != '\0') {
      EXPECT_EQ(apptest::TextOf(message), row.message);
    } else {
      EXPECT_EQ(message.vt, VT_BSTR) << "the plug-in's text, whatever it is";
    }
    EXPECT_EQ(SizeOf(image), std::make_pair(row.width, row.height));
    SHORT bpp = 0;
    EXPECT_EQ(image->get_BPP(&bpp), S_OK);
    EXPECT_EQ(bpp, 24);
  }
  // What the image was loaded from, as the load was given it.
  _com_ptr_t<IRKImage> image = NewImage();
  VARIANT_BOOL result = VARIANT_FALSE;
  ASSERT_EQ(image->LoadFile(Win("good.jpg"), 0, nullptr, &result), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(image->get_FileName(&name), S_OK);
  EXPECT_EQ(filescripttest::Take(name), m_folder.Win(u"good.jpg"));
  // A script's call: an omitted ErrorMessage, a passed one filled.
  _variant_t passed;
  _variant_t loaded;
  ASSERT_EQ(apptest::Call(image, u"LoadFile", {_variant_t(m_folder.Win(u"picture.xyz").c_str())}, &loaded), S_OK);
  EXPECT_EQ(loaded.vt, VT_BOOL);
  EXPECT_EQ(loaded.boolVal, VARIANT_FALSE);
  ASSERT_EQ(apptest::Call(image, u"LoadFile",
                          {_variant_t(m_folder.Win(u"picture.xyz").c_str()), _variant_t(LONG(0)), _variant_t::ByRef(VT_VARIANT, &passed)},
                          &loaded),
            S_OK);
  EXPECT_EQ(apptest::TextOf(passed), "Unsupported");
}

// The preview of a large file into a box: the embedded preview (blue here,
// the full picture red) fitted into the box, the full size kept apart.
TEST_F(ImageScript, LoadLowResFitsThePreviewIntoTheBoxAndKeepsTheFullSize) {
  ASSERT_EQ(Filled(1600, 1200, RGB(220, 0, 0))->SaveFile(Win("big.jpg"), rksfJPEG24Standard, 80, VARIANT_FALSE), S_OK);
  ASSERT_EQ(Filled(160, 120, RGB(0, 0, 220))->SaveFile(Win("thumb.jpg"), rksfJPEG24Standard, 80, VARIANT_FALSE), S_OK);
  ASSERT_NE(testsupport::ToolOutput({"exiftool", "-overwrite_original", "-echo3", "ran",
                                     "-ThumbnailImage<=" + Posix("thumb.jpg"), Posix("big.jpg")})
                .find("ran"),
            std::string::npos);
  const struct {
    ULONG boxWidth, boxHeight;
    ULONG width, height;
    bool blue;
  } rows[] = {{160, 160, 160, 120, true}, {80, 80, 80, 60, true}, {0, 0, 1600, 1200, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.boxWidth) + " x " + std::to_string(row.boxHeight));
    _com_ptr_t<IRKImage> image = NewImage();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(image->LoadLowRes(Win("big.jpg"), row.boxWidth, row.boxHeight, nullptr, &result), S_OK);
    EXPECT_EQ(result, VARIANT_TRUE);
    EXPECT_EQ(SizeOf(image), std::make_pair(row.width, row.height));
    ULONG fullWidth = 0, fullHeight = 0;
    EXPECT_EQ(image->get_OriginalWidth(&fullWidth), S_OK);
    EXPECT_EQ(image->get_OriginalHeight(&fullHeight), S_OK);
    EXPECT_EQ(std::make_pair(fullWidth, fullHeight), std::make_pair(ULONG(1600), ULONG(1200)));
    const ULONG middle = PixelOf(image, row.width / 2, row.height / 2);
    EXPECT_EQ(GetBValue(middle) > 150, row.blue) << std::hex << middle;
  }
}

// The size and geometry members' edge cases, one image object after another.
TEST_F(ImageScript, GeometryKeepsToItsEdgeCases) {
  _com_ptr_t<IRKImage> image = NewImage();
  SHORT bpp = -1;
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(0), ULONG(0)));
  EXPECT_EQ(image->get_BPP(&bpp), S_OK);
  EXPECT_EQ(bpp, 0);
  ASSERT_EQ(image->Create(10, 20, RGB(0, 0, 255)), S_OK);
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(10), ULONG(20)));
  EXPECT_EQ(image->get_BPP(&bpp), S_OK);
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(PixelOf(image, 3, 3), ULONG(RGB(0, 0, 255)));

  // Resize: the current size is nothing to do, a zero side a failure.
  EXPECT_EQ(image->Resize(10, 20, rkrmCubic, VARIANT_TRUE), S_OK);
  EXPECT_EQ(image->Resize(0, 50, rkrmCubic, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(ErrorText(), "the new size is below 1");
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(10), ULONG(20)));
  // Keeping the aspect fits the box; without it the box is the size.
  const struct {
    ULONG width, height;
    VARIANT_BOOL keep;
    RKImageResampleMethod method;
    ULONG newWidth, newHeight;
  } resizes[] = {{100, 100, VARIANT_TRUE, rkrmBilinear, 50, 100}, {30, 30, VARIANT_FALSE, rkrmLanczos, 30, 30},
                 {60, 15, VARIANT_TRUE, rkrmMitchell, 15, 15},    {8, 4, VARIANT_FALSE, rkrmNearestNeighbor, 8, 4}};
  for (const auto& r : resizes) {
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    EXPECT_EQ(image->Resize(r.width, r.height, r.method, r.keep), S_OK) << ErrorText();
    EXPECT_EQ(SizeOf(image), std::make_pair(r.newWidth, r.newHeight));
  }
  EXPECT_EQ(image->ResizePercent(250, rkrmCubic), S_OK);
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(20), ULONG(10)));
  EXPECT_EQ(image->ResizePercent(1, rkrmCubic), E_FAIL);
  EXPECT_EQ(image->Resize(40, 40, RKImageResampleMethod(7), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(image->Rotate(std::numeric_limits<double>::quiet_NaN(), VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(20), ULONG(10)));
  EXPECT_EQ(image->Rotate(90, VARIANT_TRUE), S_OK);
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(10), ULONG(20)));

  // Mirror and Flip, on a picture blue on its left (or top) half.
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  _com_ptr_t<IRKImage> wide = Filled(20, 10, red);
  ASSERT_EQ(wide->CopyRect(Filled(10, 10, blue), 0, 0, 10, 10), S_OK);
  ASSERT_EQ(wide->Mirror(), S_OK);
  EXPECT_EQ(PixelOf(wide, 0, 5), ULONG(red));
  EXPECT_EQ(PixelOf(wide, 19, 5), ULONG(blue));
  _com_ptr_t<IRKImage> tall = Filled(10, 20, red);
  ASSERT_EQ(tall->CopyRect(Filled(10, 10, blue), 0, 0, 10, 10), S_OK);
  ASSERT_EQ(tall->Flip(), S_OK);
  EXPECT_EQ(PixelOf(tall, 5, 0), ULONG(red));
  EXPECT_EQ(PixelOf(tall, 5, 19), ULONG(blue));

  // CopyRect: a zero side counts as 1; into an empty image the rectangle's
  // size, into a larger one only its top left replaced.
  _com_ptr_t<IRKImage> source = Filled(200, 150, RGB(0, 200, 0));
  const struct {
    const char* name;
    ULONG targetWidth;  // 0: a new, empty object
    ULONG left, top, width, height;
    ULONG newWidth, newHeight;
  } copies[] = {{"zero sides", 0, 10, 10, 0, 0, 1, 1},
                {"100 x 100 into an empty image", 0, 0, 0, 100, 100, 100, 100},
                {"100 x 100 into a 1000 x 1000 image", 1000, 0, 0, 100, 100, 1000, 1000},
                {"past the source's edge", 0, 150, 100, 4000000000u, 4000000000u, 50, 50}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.name);
    _com_ptr_t<IRKImage> target = c.targetWidth ? Filled(c.targetWidth, c.targetWidth, red) : NewImage();
    ASSERT_EQ(target->CopyRect(source, c.left, c.top, c.width, c.height), S_OK) << ErrorText();
    EXPECT_EQ(SizeOf(target), std::make_pair(c.newWidth, c.newHeight));
    EXPECT_EQ(PixelOf(target, 0, 0), ULONG(RGB(0, 200, 0)));
    if (c.targetWidth) {
      EXPECT_EQ(PixelOf(target, 500, 500), ULONG(red)) << "the rest of the old picture stays";
    }
  }
  _com_ptr_t<IRKImage> emptied = Filled(30, 30, red);
  EXPECT_EQ(emptied->CopyRect(source, 300, 10, 5, 5), E_FAIL) << "a rectangle outside the source";
  EXPECT_NE(ErrorText(), "");

  // CalculateSizeWithAspect rounds as MulDiv does.
  _com_ptr_t<IRKImage> photo = Filled(4000, 3000, red);
  for (auto [box, fitted] : {std::pair{std::pair{800u, 800u}, std::pair{800u, 600u}}, {{800u, 500u}, {667u, 500u}}}) {
    ULONG width = box.first, height = box.second;
    ASSERT_EQ(photo->CalculateSizeWithAspect(&width, &height), S_OK);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(ULONG(fitted.first), ULONG(fitted.second)));
  }
  // GetPixel outside the picture is 0 without failing.
  EXPECT_EQ(PixelOf(photo, 4000, 0), 0u);
  EXPECT_EQ(PixelOf(photo, 0, 3000), 0u);

  // SaveICCProfile: only True switches embedding on.
  plat::img::SessionSettings settings;
  for (auto [value, embeds] : {std::pair{VARIANT_FALSE, false}, {VARIANT_TRUE, true}, {VARIANT_BOOL(1), false}}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(photo->put_SaveICCProfile(value), S_OK);
    ASSERT_EQ(plat::img::GetSettings(Object(photo).Image().Session(), settings), 1);
    EXPECT_EQ(settings.embedICCOnSave, embeds);
  }
  // DPI as set for the picture's next save.
  EXPECT_EQ(photo->ExifSetDPI(300, 150), S_OK);
  SHORT dpiX = 0, dpiY = 0;
  EXPECT_EQ(photo->get_DPI(&dpiX, &dpiY), S_OK);
  EXPECT_EQ(std::make_pair(dpiX, dpiY), std::make_pair(SHORT(300), SHORT(150)));

  // Copy: Nothing and an object of another kind are E_POINTER, without error information.
  for (IRKImage* other : {static_cast<IRKImage*>(nullptr), reinterpret_cast<IRKImage*>(static_cast<IDispatch*>(
                                                               RKNewScriptObject<CTestOtherScriptObject>()))}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(photo->Copy(other), E_POINTER);
    EXPECT_FALSE(filescripttest::TakeThreadError().present);
    if (other) other->Release();
  }
  ASSERT_EQ(image->Copy(photo), S_OK);
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(4000), ULONG(3000)));
  ASSERT_EQ(image->Copy(image), S_OK) << "a copy of itself";
  EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(4000), ULONG(3000)));
}

// What travels with a saved file: the resolution always, the colour
// profile only while SaveICCProfile is True.
TEST_F(ImageScript, TheResolutionTravelsAndTheProfileOnlyWhenAsked) {
  _com_ptr_t<IRKImage> image = Filled(64, 48, RGB(120, 60, 30));
  ASSERT_TRUE(Object(image).Image().SetICCProfile(VXPIP::GetsRGBProfile()));
  BSTR name = nullptr;
  ASSERT_EQ(image->get_ColorProfileName(&name), S_OK);
  const std::u16string profile = filescripttest::Take(name);
  ASSERT_NE(profile, u"");
  ASSERT_EQ(image->ExifSetDPI(300, 150), S_OK);
  for (auto [value, embedded] : {std::pair{VARIANT_TRUE, true}, {VARIANT_BOOL(1), false}}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(image->put_SaveICCProfile(value), S_OK);
    ASSERT_EQ(image->SaveFile(Win("profiled.jpg"), rksfJPEG24Standard, 90, VARIANT_FALSE), S_OK);
    _com_ptr_t<IRKImage> loaded = NewImage();
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(loaded->LoadFile(Win("profiled.jpg"), 0, nullptr, &result), S_OK);
    ASSERT_EQ(result, VARIANT_TRUE);
    ASSERT_EQ(loaded->get_ColorProfileName(&name), S_OK);
    EXPECT_EQ(filescripttest::Take(name), embedded ? profile : u"");
    SHORT dpiX = 0, dpiY = 0;
    ASSERT_EQ(loaded->get_DPI(&dpiX, &dpiY), S_OK);
    EXPECT_EQ(std::make_pair(dpiX, dpiY), std::make_pair(SHORT(300), SHORT(150)));
  }
}

// Sizes beyond the image layer's largest picture are refused before
// anything is allocated, and the picture stays as it was.
TEST_F(ImageScript, SizesBeyondTheLayersLargestPictureAreRefusedAndThePictureStays) {
  _com_ptr_t<IRKImage> image = Filled(64, 48, RGB(5, 6, 7));
  const struct {
    const char* name;
    std::function<HRESULT()> call;
  } rows[] = {
      {"Create(100000, 100000)", [&] { return image->Create(100000, 100000, 0); }},
      {"Create(4294967295, 2)", [&] { return image->Create(4294967295u, 2, 0); }},
      {"Create(0, 5)", [&] { return image->Create(0, 5, 0); }},
      {"Resize(70000, 70000)", [&] { return image->Resize(70000, 70000, rkrmCubic, VARIANT_FALSE); }},
      {"Resize(4294967295, 4294967295) keeping the aspect",
       [&] { return image->Resize(4294967295u, 4294967295u, rkrmCubic, VARIANT_TRUE); }},
      {"ResizePercent(1e9)", [&] { return image->ResizePercent(1e9, rkrmCubic); }},
      {"ResizePercent(-50)", [&] { return image->ResizePercent(-50, rkrmCubic); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.call(), E_FAIL);
    EXPECT_NE(ErrorText(), "");
    EXPECT_EQ(SizeOf(image), std::make_pair(ULONG(64), ULONG(48)));
    EXPECT_EQ(PixelOf(image, 10, 10), ULONG(RGB(5, 6, 7)));
  }
}

// Every pointer a member checks is refused with the frame's invalid argument.
TEST_F(ImageScript, MembersRefuseTheirBadPointers) {
  _com_ptr_t<IRKImage> image = Filled(8, 8, COLORREF(0));
  const apptest::Bstr file(m_folder.Win(u"x.png"));
  using filescripttest::PointerCase;
  filescripttest::ExpectPointersRefused(
      {
          {"Width", [&](void* p) { return image->get_Width(static_cast<ULONG*>(p)); }},
          {"Height", [&](void* p) { return image->get_Height(static_cast<ULONG*>(p)); }},
          {"BPP", [&](void* p) { return image->get_BPP(static_cast<SHORT*>(p)); }},
          {"OriginalWidth", [&](void* p) { return image->get_OriginalWidth(static_cast<ULONG*>(p)); }},
          {"FileName", [&](void* p) { return image->get_FileName(static_cast<BSTR*>(p)); }},
          {"ColorProfileName", [&](void* p) { return image->get_ColorProfileName(static_cast<BSTR*>(p)); }},
          {"DPI", [&](void* p) { SHORT y = 0; return image->get_DPI(static_cast<SHORT*>(p), &y); }},
          {"LoadFile result", [&](void* p) { return image->LoadFile(file, 0, nullptr, static_cast<VARIANT_BOOL*>(p)); }},
          {"LoadFile name", [&](void*) { VARIANT_BOOL r; return image->LoadFile(nullptr, 0, nullptr, &r); }, false},
          {"LoadLowRes result",
           [&](void* p) { return image->LoadLowRes(file, 4, 4, nullptr, static_cast<VARIANT_BOOL*>(p)); }},
          {"SaveFile name", [&](void*) { return image->SaveFile(nullptr, rksfPNG24, 80, VARIANT_FALSE); }, false},
          {"GetExtensionForFormat", [&](void* p) { return image->GetExtensionForFormat(rksfPNG24, static_cast<BSTR*>(p)); }},
          {"CalculateSizeWithAspect", [&](void* p) { ULONG w = 1; return image->CalculateSizeWithAspect(&w, static_cast<ULONG*>(p)); }},
          {"PasteFromClipboard", [&](void* p) { return image->PasteFromClipboard(static_cast<VARIANT_BOOL*>(p)); }},
          {"GetPixel", [&](void* p) { return image->GetPixel(0, 0, static_cast<ULONG*>(p)); }},
      },
      IID_IRKImage);
}

// Every member is tracked at level 50 under its name, but for the three a
// script calls in its loops (Invert, StripMetadata, QRCode).
TEST_F(ImageScript, MembersAreTrackedUnderTheirNames) {
  _com_ptr_t<IRKImage> image = Filled(8, 8, COLORREF(0));
  ULONG width = 0;
  ASSERT_EQ(image->get_Width(&width), S_OK);
  ASSERT_EQ(image->put_SaveICCProfile(VARIANT_TRUE), S_OK);
  EXPECT_EQ(image->Grayscale(), S_OK);
  ASSERT_EQ(image->Invert(), S_OK);
  ASSERT_EQ(image->StripMetadata(), S_OK);
  VARIANT_BOOL made = VARIANT_FALSE;
  ASSERT_EQ(image->QRCode(apptest::Bstr(std::string("x")), 0, 0, &made), S_OK);
  const std::string log = AppLog();
  for (const char* name : {"CImageScript::Create", "CImageScript::get_Width", "CImageScript::put_SaveICCProfile",
                           "CImageScript::Grayscale"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
  for (const char* name : {"CImageScript::Invert", "CImageScript::StripMetadata", "CImageScript::QRCode"})
    EXPECT_EQ(log.find(name), std::string::npos) << name;
}

// Another program makes its own image through the class object and works
// on it; a bad argument of its is an error it is told, never a crash here.
TEST_F(ImageScript, AnotherProgramMakesAndSavesAnImage) {
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  const COutsideCallerForTesting caller(m_folder, CLSID_RKImage);
  _com_ptr_t<IClassFactory> factory;
  factory.Attach(CImageScript::MakeClassFactory());
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_RKImage, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);

  const std::string out = m_folder.Posix("automate");
  const std::string target = "\"" + plat::ToUtf8(m_folder.Win(u"outside.png")) + "\"";
  // The calls arrive through this thread's messages.
  const std::unique_ptr<testsupport::ProgramChild> tool = caller.Start(
      {"Create(40, 30, 255)", "Width", "Height", "GetPixel(3, 3)", "SaveFile(" + target + ", 301)"}, out);
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    const std::string printed = testsupport::FileBytes(out + ".out");
    return std::count(printed.begin(), printed.end(), '\n') == 5 || !tool->Err().empty();
  })) << tool->Err();
  EXPECT_EQ(tool->Wait(), 0) << tool->Err();
  EXPECT_EQ(testsupport::FileBytes(out + ".out"), "(empty)\n40\n30\n255\n(empty)\n");
  EXPECT_EQ(VipsSize(Posix("outside.png")), "40x30");

  const std::string refused = m_folder.Posix("refused");
  const std::unique_ptr<testsupport::ProgramChild> bad = caller.Start({"Create(0, 5)"}, refused);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !bad->Err().empty(); }));
  EXPECT_EQ(bad->Wait(), 1);
  EXPECT_NE(bad->Err().find("the new size is below 1"), std::string::npos) << bad->Err();
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

// What a Basic script prints and its errors.
class ImageScriptHost : public plat::script::IScriptHost {
 public:
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " line " + std::to_string(error.line) + ": " +
              plat::ToUtf8(error.text.GetString()) + "\n";
  }
  std::string errors;
};

// A script's web copy: load, half the size, PNG (301: the language knows
// the library's classes, not its enumerations' names).
TEST_F(ImageScript, ABasicScriptMakesAWebCopy) {
  ASSERT_EQ(Filled(640, 480, RGB(30, 60, 90))->SaveFile(Win("photo.jpg"), rksfJPEG24Standard, 90, VARIANT_FALSE), S_OK);
  _com_ptr_t<ITypeLib> library;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &library), S_OK);
  ImageScriptHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(library);
  IDispatch* raw = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Option Explicit\r\n"
                                          u"Function WebCopy(img As RKImage, source As String, target As String) As String\r\n"
                                          u"  Dim why As Variant\r\n"
                                          u"  If Not img.LoadFile(source, 0, why) Then\r\n"
                                          u"    WebCopy = why\r\n"
                                          u"    Exit Function\r\n"
                                          u"  End If\r\n"
                                          u"  img.ResizePercent 50\r\n"
                                          u"  img.SaveFile target, 301\r\n"
                                          u"  WebCopy = img.GetExtensionForFormat(301) & \" \" & img.Width & \"x\" & img.Height\r\n"
                                          u"End Function\r\n"),
                                  u"C:\\webcopy.bas", &raw),
            S_OK)
      << host.errors;
  _com_ptr_t<IDispatch> module;
  module.Attach(raw);
  _variant_t answer;
  ASSERT_EQ(apptest::Call(module, u"WebCopy",
                          {_variant_t(static_cast<IDispatch*>(NewImage().GetInterfacePtr())),
                           _variant_t(m_folder.Win(u"photo.jpg").c_str()), _variant_t(m_folder.Win(u"web.png").c_str())},
                          &answer, DISPATCH_METHOD),
            S_OK)
      << host.errors;
  EXPECT_EQ(apptest::TextOf(answer), ".png 320x240");
  EXPECT_EQ(VipsSize(Posix("web.png")), "320x240");
  EXPECT_EQ(PictureFacts(Posix("web.png")), "PNG depth 8 type 2");
  EXPECT_EQ(host.errors, "");
}

}  // namespace

namespace {

// A script's proof for a web gallery: its logo laid over the bottom right
// at half opacity, a caption, a small copy as Base64 text to embed, and the
// page's QR code; a format the layer cannot write is an error the script sees.
TEST_F(ImageScript, ABasicScriptStampsAProofAndEmbedsIt) {
  ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_atlclasses_tests"));
  _com_ptr_t<ITypeLib> library;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &library), S_OK);
  ImageScriptHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(library);
  IDispatch* raw = nullptr;
  ASSERT_EQ(engine.LoadModuleText(CString(u"Option Explicit\r\n"
                                          u"Function Proof(img As RKImage, logo As RKImage) As String\r\n"
                                          u"  img.AddOverlay logo, 128, 0, 0, 11\r\n"
                                          u"  img.RenderText \"Proof <draft>\", &HFFFFFF, \"DejaVu Sans\", 12, 0, 4\r\n"
                                          u"  img.Resize 32, 24\r\n"
                                          u"  Proof = img.SaveBase64(301)\r\n"
                                          u"End Function\r\n"
                                          u"Function Code(img As RKImage, url As String) As Boolean\r\n"
                                          u"  Code = img.QRCode(url)\r\n"
                                          u"End Function\r\n"
                                          u"Function Unknown(img As RKImage) As String\r\n"
                                          u"  Unknown = img.SaveBase64(999)\r\n"
                                          u"End Function\r\n"),
                                  u"C:\\proof.bas", &raw),
            S_OK)
      << host.errors;
  _com_ptr_t<IDispatch> module;
  module.Attach(raw);
  _com_ptr_t<IRKImage> photo = Filled(64, 48, RGB(10, 10, 10));
  _com_ptr_t<IRKImage> logo = Filled(16, 12, RGB(250, 250, 250));
  _variant_t answer;
  ASSERT_EQ(apptest::Call(module, u"Proof",
                          {_variant_t(static_cast<IDispatch*>(photo.GetInterfacePtr())),
                           _variant_t(static_cast<IDispatch*>(logo.GetInterfacePtr()))},
                          &answer, DISPATCH_METHOD),
            S_OK)
      << host.errors;
  m_folder.Write("proof.b64", apptest::TextOf(answer));
  m_folder.Write("proof.png", testsupport::ToolOutput({"base64", "-d", Posix("proof.b64")}));
  EXPECT_EQ(VipsSize(Posix("proof.png")), "32x24");
  // The logo's corner at half opacity, the caption at the top left, the rest untouched.
  const ULONG corner = PixelOf(photo, 31, 23), middle = PixelOf(photo, 16, 16);
  EXPECT_NEAR(GetGValue(corner), 130, 12);
  EXPECT_NEAR(GetGValue(middle), 10, 6);
  int brightest = 0;
  for (ULONG y = 0; y < 6; ++y)
    for (ULONG x = 0; x < 24; ++x) brightest = std::max<int>(brightest, GetGValue(PixelOf(photo, x, y)));
  EXPECT_GT(brightest, 60) << "the caption";

  _com_ptr_t<IRKImage> page = NewImage();
  ASSERT_EQ(apptest::Call(module, u"Code",
                          {_variant_t(static_cast<IDispatch*>(page.GetInterfacePtr())),
                           _variant_t(u"https://example.org/gallery/7")},
                          &answer, DISPATCH_METHOD),
            S_OK)
      << host.errors;
  EXPECT_EQ(answer.vt, VT_BOOL);
  EXPECT_EQ(answer.boolVal, VARIANT_TRUE);
  EXPECT_GT(SizeOf(page).first, 20u);
  EXPECT_EQ(host.errors, "");

  EXPECT_NE(apptest::Call(module, u"Unknown", {_variant_t(static_cast<IDispatch*>(photo.GetInterfacePtr()))}, &answer,
                          DISPATCH_METHOD),
            S_OK);
  EXPECT_NE(host.errors.find("unknown save format"), std::string::npos) << host.errors;
}

}  // namespace
