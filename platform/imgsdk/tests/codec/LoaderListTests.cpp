// The loaders a file can reach and what a file offers before it is decoded:
// - the loader list covers every extension the header check knows, each
//   under one loader, in the order of the supported extensions;
// - the loader picked for a JPEG, a PNG and a file no header names;
// - the embedded previews of a JPEG whose EXIF thumbnail the SDK wrote, and
//   of a PNG that has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingMeta.h"
#include "imgsdk/ImagingSdk.h"
#include "codec/CodecTestFiles.h"
#include "testsupport/ImagingPictures.h"
#include "win32/TextConv.h"

using namespace plat::img;
using testsupport::SavePicture;

TEST(LoaderList, EveryKnownExtensionBelongsToOneLoaderInTheSupportedOrder) {
  const std::vector<LoaderInfo> loaders = GetLoaders();
  ASSERT_FALSE(loaders.empty());
  EXPECT_EQ(plat::ToUtf8(loaders[0].name.GetString()), "JPEG (jpegload)");
  EXPECT_EQ(plat::ToUtf8(loaders[0].extensions.GetString()), ".JPG,.JPEG,.JPE");
  std::vector<CString> listed;
  for (const LoaderInfo& loader : loaders) {
    EXPECT_FALSE(loader.name.IsEmpty());
    std::u16string extensions = loader.extensions.GetString();
    size_t start = 0;
    while (start < extensions.size()) {
      const size_t comma = std::min(extensions.find(u',', start), extensions.size());
      listed.emplace_back(extensions.substr(start, comma - start).c_str());
      start = comma + 1;
    }
  }
  std::vector<CString> supported = GetSupportedExtensions();
  supported.pop_back();  // the list's empty end
  EXPECT_EQ(listed, supported);
}

TEST(LoaderList, TheHeaderCheckNamesTheLoaderAndFilesHandTheirPreviews) {
  imaging_test::CodecFolder folder;
  ASSERT_TRUE(SavePicture(folder.Windows("thumb.jpg"), kFormatJPEG, 320, 240, 160, 120));
  ASSERT_TRUE(SavePicture(folder.Windows("plain.png"), kFormatPNG, 40, 30, 0, 0));
  // A JPEG name on bytes no header check knows.
  folder.Write("words.jpg", std::vector<unsigned char>(200, 'x'));
  struct Case {
    const char* file;
    const char* loader;  // null: none takes it
    std::vector<std::pair<ULONG, ULONG>> previews;
  };
  const Case cases[] = {
      {"thumb.jpg", "JPEG (jpegload)", {{160, 120}}},
      {"plain.png", "PNG (pngload)", {}},
      {"words.jpg", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CString loader, error;
    EXPECT_EQ(GetFileLoader(folder.Windows(c.file), loader, error), c.loader ? 1 : 0);
    if (c.loader) {
      EXPECT_EQ(plat::ToUtf8(loader.GetString()), c.loader);
    } else {
      EXPECT_TRUE(loader.IsEmpty());
      EXPECT_FALSE(error.IsEmpty());
    }
    std::vector<std::pair<ULONG, ULONG>> previews{{1, 1}};
    EXPECT_EQ(GetEmbeddedPreviewSizes(folder.Windows(c.file), previews, error), c.previews.empty() ? 0 : 1);
    EXPECT_EQ(previews, c.previews);
    if (c.previews.empty()) {
      EXPECT_FALSE(error.IsEmpty());
    }
  }
}
