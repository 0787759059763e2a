// The imaging component over files the test writes: the factory through
// CoCreateInstance, decoder infos that are the SDK's loaders, decoding after
// the SDK's header check (a file no loader lists or reads fails at once),
// one table of what a frame gives through the converter, the scaler and the
// flip-rotator, the EXIF fields the query reader answers, pre-multiplied
// pixels, and colour transforms between profiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingColor.h"
#include "imgsdk/Wincodec.h"
#include "win32/FileApi.h"
#include "win32/ShellLink.h"

namespace {

using imaging_test::CodecFolder;

// Helpers that return a value use EXPECT, because gtest's ASSERT macros work only in functions
// returning void. A failed creation is recorded and the empty pointer returned, so the caller has
// to check it before use.
IWICImagingFactoryPtr WicTestFactory() {
  IWICImagingFactoryPtr factory;
  EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_ALL, IID_IWICImagingFactory,
                             reinterpret_cast<LPVOID*>(&factory)),
            S_OK);
  return factory;
}

// width x height RGB samples: the left half red, the right half blue, the
// top-left quarter green (so turns and flips show where it went).
std::vector<BYTE> WicTestQuarters(int width, int height) {
  std::vector<BYTE> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &rgb[(size_t(y) * width + x) * 3];
      // Halves are integer divisions, so an odd middle column or row counts as right or bottom. In
      // a 60 x 40 picture (0, 0) is (0, 200, 0), (0, 20) is (220, 0, 0) and (30, 0) is (0, 0,
      // 210).
      const bool left = x < width / 2, top = y < height / 2;
      p[0] = left && !top ? 220 : 0;
      p[1] = left && top ? 200 : 0;
      p[2] = left ? 0 : 210;
    }
  return rgb;
}

// A picture of uniform colour saved by the SDK, with an alpha mask, an ICC profile or neither.
bool WicTestSave(const CodecFolder& folder, const std::string& name, int width, int height,
                 const std::vector<BYTE>& rgb, int format, const std::vector<BYTE>* alpha = nullptr,
                 const std::vector<BYTE>* icc = nullptr) {
  imaging_test::OwnedSession session;
  // The pixels come first, since the mask and the profile belong to the picture they make, and the
  // save comes last so that the file contains both. Any failing step ends the helper with false,
  // which the callers turn into a fatal failure.
  if (!imaging_test::LoadRgb(session, width, height, rgb)) return false;
  if (alpha && plat::img::SetAlphaMask(session, alpha->data(), alpha->size()) != 1) return false;
  if (icc && plat::img::SetICCProfile(session, icc->data(), icc->size()) != 1) return false;
  return plat::img::SaveFile(session, folder.Windows(name), format, false) == 1;
}

std::vector<BYTE> WicTestExifProfile(IWICImagingFactory* factory, UINT space) {
  IWICColorContextPtr context;
  EXPECT_EQ(factory->CreateColorContext(&context), S_OK);
  EXPECT_EQ(context->InitializeFromExifColorSpace(space), S_OK);
  UINT size = 0;
  // The first call, without a buffer, only asks for the size; the second fills a buffer of exactly
  // that many bytes.
  EXPECT_EQ(context->GetProfileBytes(0, nullptr, &size), S_OK);
  std::vector<BYTE> bytes(size);
  EXPECT_EQ(context->GetProfileBytes(size, bytes.data(), &size), S_OK);
  return bytes;
}

// The four bytes of one pixel of a 32-bit source.
std::vector<BYTE> WicTestPixel(IWICBitmapSource* source, int x, int y) {
  std::vector<BYTE> pixel(4);
  // A one-pixel rectangle lets the stride and the buffer both be 4 bytes. The source must already
  // have 32 bits a pixel, so callers put a format converter or a colour transform in front of
  // anything else.
  const WICRect one{x, y, 1, 1};
  EXPECT_EQ(source->CopyPixels(&one, 4, 4, pixel.data()), S_OK);
  return pixel;
}

IWICBitmapFrameDecodePtr WicTestFrame(IWICImagingFactory* factory, const CString& path) {
  IWICBitmapDecoderPtr decoder;
  EXPECT_EQ(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder),
            S_OK);
  IWICBitmapFrameDecodePtr frame;
  // After a failed open there is no decoder to ask, and the empty frame goes back to the caller,
  // which stops on it with ASSERT_TRUE.
  if (decoder) {
    EXPECT_EQ(decoder->GetFrame(0, &frame), S_OK);
  }
  return frame;
}

// Writes the sample files anew for each test, as gtest builds a fresh fixture every time. A fatal
// failure in SetUp keeps the test body from running, so the bodies may rely on the files and on
// the factory.
class WicFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = WicTestFactory();
    ASSERT_TRUE(factory);
    ASSERT_TRUE(WicTestSave(folder, "turned.jpg", 60, 40, WicTestQuarters(60, 40), plat::img::kFormatJPEG));
    // The # suffix makes exiftool take the raw number and not a printed name. Orientation 6 and
    // version 0231 are read back by the query reader test, and ColorSpace 1 gives the frame its
    // EXIF colour context. The exiftool program has to be installed.
    ASSERT_TRUE(CodecFolder::Run("exiftool -overwrite_original -Orientation#=6 -ExifVersion=0231 -ColorSpace#=1 " + folder.Posix("turned.jpg")));
    std::vector<BYTE> alpha(size_t(30) * 20, 128);
    ASSERT_TRUE(WicTestSave(folder, "alpha.png", 30, 20, std::vector<BYTE>(size_t(30) * 20 * 3, 0), 11, &alpha));
    std::vector<BYTE> rgb(size_t(32) * 16 * 3);
    // One uniform colour, so JPEG compression hardly changes it and the colour transform test can
    // compare with narrow tolerances.
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 64, rgb[i + 1] = 160, rgb[i + 2] = 64;
    ASSERT_TRUE(WicTestSave(folder, "pastel.png", 30, 20, PastelRgb(30, 20), plat::img::kFormatPNG, &alpha));
    // The profile for EXIF colour space 2 is attached to the pixels, which makes the file's (64,
    // 160, 64) Adobe RGB values.
    adobe = WicTestExifProfile(factory, 2);
    ASSERT_TRUE(WicTestSave(folder, "adobe.jpg", 32, 16, rgb, plat::img::kFormatJPEG, nullptr, &adobe));
    // The name ends in a listed extension while the content is plain text, so the file gets past
    // the extension check and is refused only by the header check.
    folder.Write("notes.txt.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  }
  static std::vector<BYTE> PastelRgb(int width, int height) {
    std::vector<BYTE> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    return rgb;
  }

  CodecFolder folder;
  IWICImagingFactoryPtr factory;
  std::vector<BYTE> adobe;
};

TEST_F(WicFiles, DecoderInfosAreTheSdksLoadersWithTheirExtensions) {
  IEnumUnknownPtr items;
  ASSERT_EQ(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateRefresh, &items), S_OK);
  std::vector<std::u16string> names, extensions;
  for (;;) {
    IUnknown* item = nullptr;
    ULONG got = 0;
    // The end of the list shows as a result other than S_OK or as nothing fetched.
    if (items->Next(1, &item, &got) != S_OK || got == 0) break;
    IWICBitmapDecoderInfoPtr info;
    // Next hands over a reference that the caller owns. Attach takes it without adding another, so
    // the smart pointer's release is the only one needed. An item of another type gives null and
    // stops at the assertion below.
    info.Attach(dynamic_cast<IWICBitmapDecoderInfo*>(item));
    ASSERT_TRUE(info);
    WCHAR text[512];
    UINT length = 0;
    ASSERT_EQ(info->GetFriendlyName(512, text, &length), S_OK);
    names.emplace_back(text);
    ASSERT_EQ(info->GetFileExtensions(0, nullptr, &length), S_OK);
    // The length has to include the closing zero, because the string is built from the bare
    // pointer and ends at the first zero.
    std::vector<WCHAR> list(length);
    ASSERT_EQ(info->GetFileExtensions(length, list.data(), &length), S_OK);
    extensions.emplace_back(list.data());
  }
  const std::vector<plat::img::LoaderInfo> loaders = plat::img::GetLoaders();
  // Fatal, since the loop below indexes both lists by the loader's position. The infos must also
  // come in the same order as the loaders.
  ASSERT_EQ(names.size(), loaders.size());
  for (size_t i = 0; i < loaders.size(); ++i) {
    EXPECT_EQ(names[i], std::u16string(loaders[i].name.GetString()));
    EXPECT_EQ(extensions[i], std::u16string(loaders[i].extensions.GetString()));
  }
  bool jpeg = false;
  for (const std::u16string& list : extensions) jpeg = jpeg || list.find(u".JPG") != std::u16string::npos;
  EXPECT_TRUE(jpeg);
}

TEST_F(WicFiles, FramesThroughConverterScalerAndFlipRotator) {
  struct Case {
    const char* file;
    UINT width, height;
    WICPixelFormatGUID frameFormat;
    WICColorContextType context;  // WICColorContextUninitialized: none found
  };
  // turned.jpg is expected as 60 x 40 although its orientation asks for a quarter turn: the frame
  // gives the stored size and leaves the turning to the caller. Only the file with an alpha mask
  // comes as 32-bit BGRA.
  const Case cases[] = {
      {"turned.jpg", 60, 40, GUID_WICPixelFormat24bppBGR, WICColorContextExifColorSpace},
      {"alpha.png", 30, 20, GUID_WICPixelFormat32bppBGRA, WICColorContextUninitialized},
      {"adobe.jpg", 32, 16, GUID_WICPixelFormat24bppBGR, WICColorContextProfile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IWICBitmapFrameDecodePtr frame = WicTestFrame(factory, folder.Windows(c.file));
    ASSERT_TRUE(frame);
    UINT w = 0, h = 0;
    ASSERT_EQ(frame->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    WICPixelFormatGUID format{};
    ASSERT_EQ(frame->GetPixelFormat(&format), S_OK);
    EXPECT_TRUE(format == c.frameFormat);

    // Starts at 9 so that a call that leaves the count untouched cannot pass for a count of 0 or
    // 1.
    UINT contexts = 9;
    ASSERT_EQ(frame->GetColorContexts(0, nullptr, &contexts), S_OK);
    EXPECT_EQ(contexts, c.context == WICColorContextUninitialized ? 0u : 1u);
    if (contexts) {
      IWICColorContextPtr context;
      ASSERT_EQ(factory->CreateColorContext(&context), S_OK);
      // GetColorContexts fills contexts that the caller has already created, so it is given an
      // array of pointers, here with one entry.
      IWICColorContext* one = context;
      ASSERT_EQ(frame->GetColorContexts(1, &one, &contexts), S_OK);
      WICColorContextType type = WICColorContextUninitialized;
      ASSERT_EQ(context->GetType(&type), S_OK);
      EXPECT_EQ(type, c.context);
    }

    IWICFormatConverterPtr converter;
    ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
    ASSERT_EQ(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              S_OK);
    ASSERT_EQ(converter->GetPixelFormat(&format), S_OK);
    EXPECT_TRUE(format == GUID_WICPixelFormat32bppPBGRA);

    IWICBitmapScalerPtr scaler;
    ASSERT_EQ(factory->CreateBitmapScaler(&scaler), S_OK);
    // Width and height shrink by different ratios: 60 x 40 becomes 30 x 21. A scaler that used one
    // ratio for both sides would not give that size.
    ASSERT_EQ(scaler->Initialize(converter, c.width / 2, c.height / 2 + 1, WICBitmapInterpolationModeFant), S_OK);
    std::vector<BYTE> scaled(size_t(c.width / 2) * (c.height / 2 + 1) * 4);
    ASSERT_EQ(scaler->CopyPixels(nullptr, c.width / 2 * 4, UINT(scaled.size()), scaled.data()), S_OK);
    ASSERT_EQ(scaler->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, c.width / 2);
    EXPECT_EQ(h, c.height / 2 + 1);

    IWICBitmapFlipRotatorPtr rotator;
    ASSERT_EQ(factory->CreateBitmapFlipRotator(&rotator), S_OK);
    // Reads from the converter and not from the scaler, so the full size is turned: 60 x 40
    // becomes 40 x 60. The buffer below is sized from what the rotator reports.
    ASSERT_EQ(rotator->Initialize(converter, WICBitmapTransformRotate90), S_OK);
    ASSERT_EQ(rotator->GetSize(&w, &h), S_OK);
    EXPECT_EQ(w, c.height);
    EXPECT_EQ(h, c.width);
    std::vector<BYTE> turned(size_t(w) * h * 4);
    EXPECT_EQ(rotator->CopyPixels(nullptr, w * 4, UINT(turned.size()), turned.data()), S_OK);
  }
}

TEST_F(WicFiles, UnreadableFilesFailBeforeAnyLoader) {
  IWICBitmapDecoderPtr decoder;
  // No loader lists the extension: the file is not even looked for.
  EXPECT_EQ(factory->CreateDecoderFromFilename(folder.Windows("missing.xyz"), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnLoad, &decoder),
            WINCODEC_ERR_COMPONENTNOTFOUND);
  EXPECT_FALSE(decoder);
  // A listed extension over bytes no header check recognises.
  EXPECT_EQ(factory->CreateDecoderFromFilename(folder.Windows("notes.txt.jpg"), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnLoad, &decoder),
            WINCODEC_ERR_COMPONENTNOTFOUND);
  EXPECT_FALSE(decoder);
  // The extension is listed, so this time the file is looked for, and the failure is Win32 error
  // 2, file not found, instead of a missing component.
  EXPECT_EQ(factory->CreateDecoderFromFilename(folder.Windows("missing.jpg"), nullptr, GENERIC_READ,
                                               WICDecodeMetadataCacheOnLoad, &decoder),
            HRESULT_FROM_WIN32(2));
}

TEST_F(WicFiles, QueryReaderAnswersTheExifFields) {
  IWICBitmapFrameDecodePtr frame = WicTestFrame(factory, folder.Windows("turned.jpg"));
  ASSERT_TRUE(frame);
  IWICMetadataQueryReaderPtr reader;
  ASSERT_EQ(frame->GetMetadataQueryReader(&reader), S_OK);
  // Both names lead to the same orientation tag, 274, once as a Windows property and once as a
  // metadata path. Either must give the 6 written in SetUp as an unsigned 16-bit value.
  for (const char16_t* name : {u"System.Photo.Orientation", u"/app1/ifd/{ushort=274}"}) {
    PROPVARIANT value;
    PropVariantInit(&value);
    ASSERT_EQ(reader->GetMetadataByName(name, &value), S_OK);
    EXPECT_EQ(value.vt, VT_UI2);
    EXPECT_EQ(value.uiVal, 6);
    PropVariantClear(&value);
  }
  PROPVARIANT value;
  PropVariantInit(&value);
  ASSERT_EQ(reader->GetMetadataByName(u"/ifd/exif/{ushort=36864}", &value), S_OK);
  ASSERT_EQ(value.vt, VT_BLOB);
  // Checked before the read below, which takes exactly four characters because the EXIF version
  // has no closing zero.
  ASSERT_GE(value.blob.cbSize, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.blob.pBlobData), 4), "0231");
  PropVariantClear(&value);
  // A tag the file lacks and a path into XMP give the same not-found error, so a caller can treat
  // both as no value.
  EXPECT_EQ(reader->GetMetadataByName(u"/ifd/{ushort=318}", &value), WINCODEC_ERR_PROPERTYNOTFOUND);
  EXPECT_EQ(reader->GetMetadataByName(u"/xmp/dc:title", &value), WINCODEC_ERR_PROPERTYNOTFOUND);
}

TEST_F(WicFiles, TurnsAndFlipsMoveTheCornersClockwise) {
  std::vector<BYTE> rgb = WicTestQuarters(8, 6);
  IWICBitmapPtr bitmap;
  ASSERT_EQ(factory->CreateBitmapFromMemory(8, 6, GUID_WICPixelFormat24bppBGR, 8 * 3, UINT(rgb.size()), rgb.data(),
                                            &bitmap),
            S_OK);
  // The memory holds BGR: the test's "green" quarter stays green, red and blue swap.
  struct Case {
    WICBitmapTransformOptions options;
    int x, y;  // where the green quarter's corner pixel lands
  };
  // A quarter turn makes the 8 x 6 picture 6 x 8, so its last column is 5 and its last row 7.
  // Pixel (x, y) goes to (5 - y, x) when turned by 90 and to (y, 7 - x) when turned by 270, which
  // takes (0, 0) to (5, 0) and (0, 7).
  const Case cases[] = {{WICBitmapTransformRotate0, 0, 0},          {WICBitmapTransformRotate90, 5, 0},
                        {WICBitmapTransformRotate180, 7, 5},        {WICBitmapTransformRotate270, 0, 7},
                        {WICBitmapTransformFlipHorizontal, 7, 0},   {WICBitmapTransformFlipVertical, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.options));
    IWICBitmapFlipRotatorPtr rotator;
    ASSERT_EQ(factory->CreateBitmapFlipRotator(&rotator), S_OK);
    ASSERT_EQ(rotator->Initialize(bitmap, c.options), S_OK);
    IWICFormatConverterPtr converter;
    ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
    // The converter comes after the rotator because the pixel helper needs 32 bits a pixel and the
    // bitmap has 24. The added alpha is 255.
    ASSERT_EQ(converter->Initialize(rotator, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                    WICBitmapPaletteTypeCustom),
              S_OK);
    EXPECT_EQ(WicTestPixel(converter, c.x, c.y), (std::vector<BYTE>{0, 200, 0, 255}));
  }
}

TEST_F(WicFiles, PremultipliedPixelsAndIgnoredAlpha) {
  IWICBitmapFrameDecodePtr frame = WicTestFrame(factory, folder.Windows("pastel.png"));
  ASSERT_TRUE(frame);
  struct Case {
    WICPixelFormatGUID format;
    std::vector<BYTE> pixel;  // B, G, R, A
  };
  // Pre-multiplying scales by 128 / 255: 50, 100 and 200 become 25.1, 50.2 and 100.4, rounded to
  // 25, 50 and 100. The format without alpha keeps the colours as they are and sets the fourth
  // byte to 255.
  const Case cases[] = {
      {GUID_WICPixelFormat32bppBGRA, {50, 100, 200, 128}},
      {GUID_WICPixelFormat32bppPBGRA, {25, 50, 100, 128}},
      {GUID_WICPixelFormat32bppBGR, {50, 100, 200, 255}},
  };
  for (const Case& c : cases) {
    IWICFormatConverterPtr converter;
    ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
    ASSERT_EQ(converter->Initialize(frame, c.format, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom),
              S_OK);
    EXPECT_EQ(WicTestPixel(converter, 3, 4), c.pixel);
  }
  // Pixels whose alpha the caller says to ignore come out opaque after a
  // pre-multiplying converter.
  const std::vector<BYTE> bgrx = {10, 20, 30, 0, 40, 50, 60, 7};
  IWICBitmapPtr bitmap;
  ASSERT_EQ(factory->CreateBitmapFromMemory(2, 1, GUID_WICPixelFormat32bppBGR, 8, 8, bgrx.data(), &bitmap), S_OK);
  IWICFormatConverterPtr converter;
  ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
  ASSERT_EQ(converter->Initialize(bitmap, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeCustom),
            S_OK);
  // The second pixel's fourth byte is 7. Taken as alpha it would shrink 40 to about 1, so the
  // unchanged colours show that it was ignored.
  EXPECT_EQ(WicTestPixel(converter, 1, 0), (std::vector<BYTE>{40, 50, 60, 255}));
}

TEST_F(WicFiles, OpaqueColourAndGreyFilesFillEveryThirtyTwoBitFormatWhole) {
  ASSERT_TRUE(WicTestSave(folder, "opaque.png", 30, 20, PastelRgb(30, 20), plat::img::kFormatPNG));
  // The vips program must be installed. It writes the grey version from the opaque colour file, so
  // that file has to be saved first.
  ASSERT_TRUE(CodecFolder::Run("vips colourspace " + folder.Posix("opaque.png") + " " + folder.Posix("grey.png") + " b-w"));
  IWICBitmapFrameDecodePtr grey = WicTestFrame(factory, folder.Windows("grey.png"));
  ASSERT_TRUE(grey);
  // The grey value the file holds, read as one byte a pixel.
  IWICFormatConverterPtr toGrey;
  ASSERT_EQ(factory->CreateFormatConverter(&toGrey), S_OK);
  ASSERT_EQ(toGrey->Initialize(grey, GUID_WICPixelFormat8bppGray, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom),
            S_OK);
  BYTE g = 0;
  const WICRect one{3, 4, 1, 1};
  ASSERT_EQ(toGrey->CopyPixels(&one, 1, 1, &g), S_OK);
  // The grey level depends on how vips weighs the colours, so it is read from the file and not
  // written down here. Zero is ruled out because a buffer nobody filled would then match in its
  // colour bytes.
  ASSERT_GT(g, 0);
  // With alpha 255 pre-multiplying changes nothing, so one expected pixel serves all three
  // formats.
  const struct {
    const char* file;
    std::vector<BYTE> pixel;  // B, G, R, A in every format
  } files[] = {{"opaque.png", {50, 100, 200, 255}}, {"grey.png", {g, g, g, 255}}};
  for (const auto& f : files)
    for (const WICPixelFormatGUID& format :
         {GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppPBGRA, GUID_WICPixelFormat32bppBGR}) {
      SCOPED_TRACE(f.file);
      IWICBitmapFrameDecodePtr frame = WicTestFrame(factory, folder.Windows(f.file));
      ASSERT_TRUE(frame);
      IWICFormatConverterPtr converter;
      ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
      ASSERT_EQ(converter->Initialize(frame, format, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeCustom),
                S_OK);
      // Every pixel of the whole picture.
      std::vector<BYTE> pixels(size_t(30) * 20 * 4);
      ASSERT_EQ(converter->CopyPixels(nullptr, 30 * 4, UINT(pixels.size()), pixels.data()), S_OK);
      // Steps through all 600 pixels and stops at the first wrong one. The number printed counts
      // row by row, so pixel 30 is the first of the second row.
      for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(std::vector<BYTE>(pixels.begin() + std::ptrdiff_t(i), pixels.begin() + std::ptrdiff_t(i + 4)), f.pixel)
            << "pixel " << i / 4;
    }
}

TEST_F(WicFiles, ColourTransformsFollowTheProfiles) {
  IWICBitmapFrameDecodePtr frame = WicTestFrame(factory, folder.Windows("adobe.jpg"));
  ASSERT_TRUE(frame);
  IWICColorContextPtr embedded, srgb, adobeRgb;
  ASSERT_EQ(factory->CreateColorContext(&embedded), S_OK);
  IWICColorContext* one = embedded;
  UINT count = 0;
  ASSERT_EQ(frame->GetColorContexts(1, &one, &count), S_OK);
  // Must hold before the transforms below, which take the embedded context as their source
  // profile.
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(factory->CreateColorContext(&srgb), S_OK);
  ASSERT_EQ(srgb->InitializeFromExifColorSpace(1), S_OK);
  ASSERT_EQ(factory->CreateColorContext(&adobeRgb), S_OK);
  ASSERT_EQ(adobeRgb->InitializeFromExifColorSpace(2), S_OK);
  UINT space = 0;
  EXPECT_EQ(adobeRgb->GetExifColorSpace(&space), S_OK);
  EXPECT_EQ(space, 2u);

  // Source and embedded profile stay the same and only the target changes, so any difference
  // between the two results comes from the target. Pixel (16, 8) lies in the middle of the 32 x 16
  // picture, and the result is in B, G, R, A order.
  const auto converted = [&](IWICColorContext* target) {
    IWICColorTransformPtr transform;
    EXPECT_EQ(factory->CreateColorTransformer(&transform), S_OK);
    EXPECT_EQ(transform->Initialize(frame, embedded, target, GUID_WICPixelFormat32bppBGRA), S_OK);
    return WicTestPixel(transform, 16, 8);
  };
  // The file holds (64, 160, 64) in Adobe RGB. Into the same profile nothing
  // moves but the JPEG's own rounding; into sRGB the red falls out of its
  // gamut (Adobe RGB's green is greener than sRGB's) while green stays.
  const std::vector<BYTE> same = converted(adobeRgb), inSrgb = converted(srgb);
  EXPECT_NEAR(same[2], 64, 4);
  EXPECT_NEAR(same[1], 160, 4);
  EXPECT_NEAR(same[0], 64, 4);
  // In linear light the colour is about (0.048, 0.36, 0.048), and sRGB red is roughly 1.4 * 0.048
  // - 0.4 * 0.36 = -0.08. A negative value is clipped towards 0, hence a bound below 20 and not a
  // value near 64.
  EXPECT_LT(inSrgb[2], 20);
  EXPECT_NEAR(inSrgb[1], 160, 12);
  EXPECT_EQ(inSrgb[3], 255);

  IWICColorContextPtr notAProfile;
  ASSERT_EQ(factory->CreateColorContext(&notAProfile), S_OK);
  // 200 bytes are more than the 128-byte header of an ICC profile, so the refusal has to come from
  // the content and not from too short a buffer.
  const BYTE junk[200] = {1, 2, 3};
  EXPECT_EQ(notAProfile->InitializeFromMemory(junk, sizeof junk), E_INVALIDARG);
}

}  // namespace
