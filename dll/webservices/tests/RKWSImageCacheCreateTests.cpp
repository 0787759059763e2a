// The image cache making its images from real source files (JPEG, TIFF and
// PNG written by the test, read through the default image plug-in) and from
// stored thumbnails: where each image lands and in which format, the sizes
// of the saved images against those the cache reports, the size limit and
// the excluded extensions, renewal after a change of the source, a forced
// request, a web proxy's picture, a save that fails half-way, an unreadable
// source ignored until a forced one, an image deleted behind the cache's
// back, many threads making one image while another reads it, and the
// "images" figures after a known sequence.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileFaults.h"
#include "testsupport/WebServiceFixture.h"
#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

constexpr DWORD kOk = testsupport::WebServiceFixture::kEngineOk;

SImageSize ImageCreateSize(LONG type, LONG size, LONG width = 0, LONG height = 0) {
  return wstest::ImageSizeOf(type, size, width, height);
}

std::string PosixOf(const CString& windows) {
  return plat::ToPosixPath(std::u16string_view(windows.GetString())).value_or("");
}

std::string ImageCreateBytes(const CString& windows) {
  std::ifstream in(PosixOf(windows), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "jpeg", "png" or "?" by the file's first bytes.
std::string KindOf(const std::string& bytes) {
  if (bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
    return "jpeg";
  if (bytes.rfind("\x89PNG", 0) == 0) return "png";
  return "?";
}

// A whole encoded picture: a JPEG ends with its end-of-image marker, a PNG
// with its IEND chunk, and the bytes decode to the size.
bool DecodesWhole(const std::string& bytes, int width, int height, std::string& why) {
  const std::string kind = KindOf(bytes);
  const bool ends = kind == "jpeg" ? bytes.size() > 4 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0
                                   : kind == "png" && bytes.size() > 12 && bytes.find("IEND") == bytes.size() - 8;
  if (!ends) {
    why = "cut short (" + kind + ", " + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  VXPIP image;
  if (!image.LoadData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<ULONG>(bytes.size()), 0, 0, 0,
                      VXPIP::eResampleNearest, kind == "jpeg" ? "JPG" : "PNG")) {
    why = "does not decode";
    return false;
  }
  if (image.Width() != width || image.Height() != height) {
    why = std::to_string(image.Width()) + " x " + std::to_string(image.Height());
    return false;
  }
  return true;
}

ino_t InodeOf(const CString& windows) {
  struct stat info {};
  return ::stat(PosixOf(windows).c_str(), &info) == 0 ? info.st_ino : 0;
}

class ImageCreateTest : public ::testing::Test {
 protected:
  ImageCreateTest() {
    for (const char* file : {"vxpiimgdef5E.rkpi", "vxpipip5E.rkpi", "vxpiconfig.xml"}) plugIns_.Copy(file);
    EXPECT_TRUE(manager_.Startup(&plugIns_.log, plugIns_.Win(), nullptr));
    test_.Engine().SetPlugInManager(&manager_);
    cache_ = std::make_unique<CRKWSImageCache>(&test_.Service());
  }
  ~ImageCreateTest() override {
    cache_.reset();
    test_.Engine().SetPlugInManager(nullptr);
  }

  void SetUp() override { Configure(200, u".raw"); }

  void Configure(LONG maxSize, const char16_t* excluded) {
    COrvidaWebServices::SSettings settings;
    settings.LogLevel = 50;
    settings.CacheFolder = CString(test_.Catalogue().dir.Win(u"webcache").c_str());
    settings.CacheSizes = {{u"large", 800}, {u"medium", 400}};
    settings.CacheIgnoreExts = excluded;
    settings.CacheMaxSize = maxSize;
    test_.Service().Configure(settings);
    ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  }

  CString SourcePath(const std::u16string& name) {
    return CString(test_.Catalogue().dir.Win(u"Photos\\" + name).c_str());
  }

  // Writes the pattern picture in the format and records it as a scan would:
  // its size, its modification time and its pixel size.
  UINT AddPicture(const std::u16string& name, int width, int height, VXPIP::EFormat format) {
    const std::string utf8 = plat::ToUtf8(name);
    test_.AddFile(wstest::CacheTestFile{name, static_cast<UINT>(width), static_cast<UINT>(height)});
    WritePicture(name, width, height, format);
    return test_.Id(utf8);
  }
  void WritePicture(const std::u16string& name, int width, int height, VXPIP::EFormat format) {
    VXPIP pip;
    ASSERT_TRUE(vxpiptest::MakePattern(pip, width, height));
    ASSERT_TRUE(pip.Save(SourcePath(name), format, false, 95, 0.0, false)) << plat::ToUtf8(name);
    Rerecord(name, width, height);
  }
  void Rerecord(const std::u16string& name, int width, int height) {
    const UINT id = test_.Id(plat::ToUtf8(name));
    CRKCatFile5 record;
    ASSERT_EQ(test_.Engine().GetFile(id, &record), kOk);
    VXFSFile info;
    ASSERT_TRUE(VXFileSystem::GetFileInformationStatic(SourcePath(name), info));
    record.Properties().LastUpdated = info.UTCLastModified().m_dt;
    record.Properties().Size = std::filesystem::file_size(PosixOf(SourcePath(name)));
    record.Properties().Width = static_cast<UINT>(width);
    record.Properties().Height = static_cast<UINT>(height);
    ASSERT_EQ(test_.Engine().SetFile(&record, false, 0), kOk);
  }
  void AddThumb(UINT id, int format, int width = 160, int height = 120) {
    VXPIP pip;
    ASSERT_TRUE(vxpiptest::MakePattern(pip, width, height));
    VXBlob bytes;
    ASSERT_TRUE(pip.SaveToMemory(bytes, format == CRKThumb::eFormatPNG ? VXPIP::eFormatPNG : VXPIP::eFormatJPG, 24,
                                 90, 0.0, false));
    CRKThumb thumb(id);
    thumb.Create(static_cast<UINT>(width), static_cast<UINT>(height), format, bytes.Size(),
                 bytes.Buffer());
    ASSERT_EQ(test_.Engine().AddThumb(id, thumb), kOk);
  }
  // The names in the cache folder of the file (subfolder of its id).
  std::vector<std::string> CacheEntries(UINT id) {
    std::vector<std::string> names;
    CString sub;
    sub.Format(u"%lu", static_cast<ULONG>(id));
    const std::string folder = PosixOf(cache_->CacheRoot() + sub.Left(2));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  long long Figure(const char* name) {
    auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    cache_->AddStatistics(root);
    web::JsonValue value;
    std::string error;
    EXPECT_TRUE(web::ParseJson(root->AsStringUTF8(), value, error)) << error;
    const web::JsonValue* images = wstest::Member(value, "images");
    const web::JsonValue* member = images ? wstest::Member(*images, name) : nullptr;
    if (!member) return -1;
    return member->GetKind() == web::JsonValue::Kind::Double ? static_cast<long long>(member->Double())
                                                              : static_cast<long long>(member->Unsigned());
  }

  vxpimgrtest::PlugInFolder plugIns_;
  vxpimgrtest::TestManager manager_;
  wstest::CacheTestCatalogue test_;
  std::unique_ptr<CRKWSImageCache> cache_;
};

TEST_F(ImageCreateTest, EachSourceGetsItsImageInItsFormatAtItsPlace) {
  struct Case {
    const char16_t* name;
    VXPIP::EFormat sourceFormat;
    int thumbFormat;
    const char* sized;  // kind of the sized image
    const char16_t* sizedExtension;
    const char* thumb;
    const char16_t* thumbExtension;
  } cases[] = {
      {u"photo.jpg", VXPIP::eFormatJPG, CRKThumb::eFormatJPEG, "jpeg", u".jpg", "jpeg", u".jpg"},
      {u"scan.tif", VXPIP::eFormatTIF, CRKThumb::eFormatPNG, "png", u".png", "png", u".png"},
      {u"logo.png", VXPIP::eFormatPNG, CRKThumb::eFormatJPEG, "png", u".png", "jpeg", u".jpg"},
  };
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    const UINT id = AddPicture(c.name, 1200, 900, c.sourceFormat);
    AddThumb(id, c.thumbFormat);
    CString sized, thumb;
    ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &sized)) << name << test_.Log().Text();
    ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(4, 0), false, &thumb)) << name << test_.Log().Text();
    EXPECT_EQ(plat::ToUtf8(sized.GetString()),
              plat::ToUtf8(cache_->GetCacheFileName(id, ImageCreateSize(2, 800), c.sizedExtension).GetString()));
    EXPECT_EQ(plat::ToUtf8(thumb.GetString()),
              plat::ToUtf8(cache_->GetCacheFileName(id, ImageCreateSize(4, 0), c.thumbExtension).GetString()));
    std::string why;
    EXPECT_EQ(KindOf(ImageCreateBytes(sized)), c.sized) << name;
    EXPECT_TRUE(DecodesWhole(ImageCreateBytes(sized), 800, 600, why)) << name << ": " << why;
    EXPECT_EQ(KindOf(ImageCreateBytes(thumb)), c.thumb) << name;
    EXPECT_TRUE(DecodesWhole(ImageCreateBytes(thumb), 160, 120, why)) << name << ": " << why;

    // A size that is not configured makes nothing.
    const std::vector<std::string> before = CacheEntries(id);
    CString none;
    EXPECT_FALSE(cache_->CreateImage(id, ImageCreateSize(2, 640), false, &none)) << name;
    EXPECT_EQ(CacheEntries(id), before) << name;
  }
}

// The saved image against the size the cache reports for it: a request of
// any kind makes the long-edge image of its Size (the thumbnail for kinds
// without one), resized with proportions kept; a picture smaller than the
// size keeps its pixels unsharpened; a quarter turn is applied to the image
// and to the report.
TEST_F(ImageCreateTest, SavedImagesHaveTheSizesTheCacheReports) {
  struct Case {
    const char16_t* name;
    int width, height;
    float angle;
    SImageSize request;
    const char16_t* suffix;
    int savedWidth, savedHeight;
  } cases[] = {
      {u"portrait.png", 1000, 3000, 0.0f, ImageCreateSize(2, 800), u"_l800.png", 267, 800},
      {u"landscape.png", 3000, 1000, 0.0f, ImageCreateSize(2, 800), u"_l800.png", 800, 267},
      {u"landscape.png", 3000, 1000, 0.0f, ImageCreateSize(3, 400), u"_l400.png", 400, 133},
      {u"landscape.png", 3000, 1000, 0.0f, ImageCreateSize(1, 0, 640, 480), u"_t.png", 160, 120},
      {u"narrow.png", 300, 1000, 0.0f, ImageCreateSize(3, 400), u"_l400.png", 120, 400},
      {u"square.png", 500, 500, 0.0f, ImageCreateSize(3, 400), u"_l400.png", 400, 400},
      {u"small.png", 500, 300, 0.0f, ImageCreateSize(2, 800), u"_l800.png", 500, 300},
      {u"turned.png", 1000, 3000, 90.0f, ImageCreateSize(2, 800), u"_l800.png", 800, 267},
  };
  std::map<std::string, UINT> added;
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    const std::string label = name + " " + plat::ToUtf8(c.request.SizeCode().GetString());
    if (!added.count(name)) {
      added[name] = AddPicture(c.name, c.width, c.height, VXPIP::eFormatPNG);
      AddThumb(added[name], CRKThumb::eFormatPNG);
      if (c.angle != 0.0f) {
        CRKFileTransform5 transforms;
        transforms.Rotate(c.angle, true);
        ASSERT_EQ(test_.Engine().SetFileTransforms(added[name], &transforms, false), kOk) << name;
      }
    }
    const UINT id = added[name];
    CString path;
    ASSERT_TRUE(cache_->CreateImage(id, c.request, false, &path)) << label << test_.Log().Text();
    CString expected;
    expected.Format(u"%lu%s", static_cast<ULONG>(id), c.suffix);
    EXPECT_EQ(plat::ToUtf8(VXFileSystem::GetNameExtFromFileName(path).GetString()), plat::ToUtf8(expected.GetString()))
        << label;
    std::string why;
    EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), c.savedWidth, c.savedHeight, why)) << label << ": " << why;
    // What the cache reports for the image it made.
    SImageSize made = c.request.Type == 1 ? ImageCreateSize(4, 0) : ImageCreateSize(2, c.request.Size);
    LONG width = 0, height = 0;
    EXPECT_TRUE(cache_->GetImageDimensions(id, path, made, width, height, false)) << label;
    EXPECT_EQ(width, c.savedWidth) << label;
    EXPECT_EQ(height, c.savedHeight) << label;
  }

  // The picture smaller than the size: its own pixels, neither resized nor sharpened.
  CString path;
  ASSERT_TRUE(cache_->CreateImage(added["small.png"], ImageCreateSize(2, 800), false, &path));
  VXPIP saved, source;
  ASSERT_TRUE(saved.Load(path));
  ASSERT_TRUE(source.Load(SourcePath(u"small.png")));
  EXPECT_EQ(vxpiptest::MaxDifference(saved, source), 0);
  // The larger one was sharpened after its resize: it differs from a plain resize.
  ASSERT_TRUE(cache_->CreateImage(added["square.png"], ImageCreateSize(2, 400), false, &path));
  ASSERT_TRUE(saved.Load(path));
  ASSERT_TRUE(source.Load(SourcePath(u"square.png")));
  ASSERT_TRUE(source.Resize(400, 400, VXPIP::eResampleSmooth, true));
  EXPECT_GT(vxpiptest::MaxDifference(saved, source), 0);
}

TEST_F(ImageCreateTest, TheSizeLimitAndExcludedExtensionsLeaveOnlyTheThumbnail) {
  struct Case {
    const char16_t* name;
    ULONGLONG recordedMiB;
    LONG maxSize;
    const char16_t* excluded;
    bool sized;
  } cases[] = {
      {u"big.jpg", 300, 200, u"", false},
      {u"big-unlimited.jpg", 300, 0, u"", true},
      {u"limit.jpg", 200, 200, u"", true},
      {u"excluded.jpg", 1, 0, u".JPG;.raw", false},
  };
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    Configure(c.maxSize, c.excluded);
    const UINT id = AddPicture(c.name, 900, 600, VXPIP::eFormatJPG);
    AddThumb(id, CRKThumb::eFormatJPEG);
    CRKCatFile5 record;
    ASSERT_EQ(test_.Engine().GetFile(id, &record), kOk);
    record.Properties().Size = c.recordedMiB << 20;
    ASSERT_EQ(test_.Engine().SetFile(&record, false, 0), kOk);

    EXPECT_EQ(cache_->CreateImage(id, ImageCreateSize(2, 800), false, nullptr), c.sized) << name;
    EXPECT_TRUE(cache_->CreateImages(id, false, -1, nullptr, nullptr)) << name;
    CString expectedName;
    expectedName.Format(u"%lu_", static_cast<ULONG>(id));
    const std::string prefix = plat::ToUtf8(expectedName.GetString());
    std::vector<std::string> expected = {prefix + "t.jpg"};
    if (c.sized) expected = {prefix + "l400.jpg", prefix + "l800.jpg", prefix + "t.jpg"};
    EXPECT_EQ(CacheEntries(id), expected) << name;
  }
}

TEST_F(ImageCreateTest, ImagesAreRenewedAfterTheirSourceChangesOrWhenForced) {
  const UINT id = AddPicture(u"edited.jpg", 1000, 3000, VXPIP::eFormatJPG);
  CString path;
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path)) << test_.Log().Text();
  std::string why;
  ASSERT_TRUE(DecodesWhole(ImageCreateBytes(path), 267, 800, why)) << why;
  const ino_t first = InodeOf(path);

  // A current image is handed out again as it is.
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path));
  EXPECT_EQ(InodeOf(path), first);

  // The photo is edited after its image was made, as the scan records it.
  WritePicture(u"edited.jpg", 3000, 1000, VXPIP::eFormatJPG);
  namespace fs = std::filesystem;
  fs::last_write_time(PosixOf(SourcePath(u"edited.jpg")), fs::last_write_time(PosixOf(path)) + std::chrono::seconds(2));
  Rerecord(u"edited.jpg", 3000, 1000);
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path)) << test_.Log().Text();
  EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 800, 267, why)) << why;
  const ino_t renewed = InodeOf(path);
  EXPECT_NE(renewed, first);

  // A forced request rebuilds the current image: a new file in its place.
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), true, &path));
  EXPECT_NE(InodeOf(path), renewed);
  EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 800, 267, why)) << why;
  // Nothing but the images is left in the folder.
  CString name;
  name.Format(u"%lu_l800.jpg", static_cast<ULONG>(id));
  EXPECT_EQ(CacheEntries(id), std::vector<std::string>{plat::ToUtf8(name.GetString())});
}

// A record whose cache images were asked to be renewed after the image was
// written gets a new image, unless its source is off-line: the old image is
// then handed out as it is.
TEST_F(ImageCreateTest, ARenewalRequestedInTheRecordWaitsForTheSourceToBeOnLine) {
  struct Case {
    const char16_t* name;
    bool online;
  } cases[] = {{u"renew-online.jpg", true}, {u"renew-offline.jpg", false}};
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    const UINT id = AddPicture(c.name, 1200, 900, VXPIP::eFormatJPG);
    CString path;
    ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 400), false, &path)) << name;
    const ino_t first = InodeOf(path);
    CRKCatFile5 record;
    ASSERT_EQ(test_.Engine().GetFile(id, &record), kOk);
    record.Properties().LastCacheUpdate = static_cast<DATE>(COleDateTime::GetCurrentTime()) + 1.0;
    ASSERT_EQ(test_.Engine().SetFile(&record, false, 0), kOk);
    if (!c.online) ASSERT_TRUE(std::filesystem::remove(PosixOf(SourcePath(c.name)))) << name;

    ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 400), false, &path)) << name << test_.Log().Text();
    EXPECT_EQ(InodeOf(path) != first, c.online) << name;
    std::string why;
    EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 400, 300, why)) << name << ": " << why;
    EXPECT_EQ(test_.Log().Text().find("is off-line. Cannot update cache image.") != std::string::npos, !c.online)
        << name;
  }
}

// A file with a web proxy is shown by the proxy's picture, cached under the
// proxy's id; the reported size is the proxy's too.
TEST_F(ImageCreateTest, AFileWithAWebProxyGetsTheProxysImage) {
  const UINT master = AddPicture(u"master.jpg", 1200, 900, VXPIP::eFormatJPG);
  const UINT proxy = AddPicture(u"proxy.jpg", 900, 1200, VXPIP::eFormatJPG);
  CRKSQLite::CStatement def(&test_.Engine().DB());
  ASSERT_EQ(def.Prepare(u"INSERT INTO rel_def (oid, seq, verbs, flags, attributes) VALUES (900, 0, 4, 1, 0)"), 0);
  ASSERT_EQ(def.Execute(), 0);
  CRKSQLite::CStatement link(&test_.Engine().DB());
  ASSERT_EQ(link.Prepare(u"INSERT INTO rel_rel (moid, loid, def, rtype) VALUES (?1, ?2, 900, 10)"), 0);
  link.BindInt(1, master);
  link.BindInt(2, proxy);
  ASSERT_EQ(link.Execute(), 0);
  test_.Engine().RelationManager().Open();
  ASSERT_EQ(cache_->ResolveProxy(master), proxy);

  CString path;
  ASSERT_TRUE(cache_->CreateImage(master, ImageCreateSize(2, 800), false, &path)) << test_.Log().Text();
  EXPECT_EQ(plat::ToUtf8(path.GetString()),
            plat::ToUtf8(cache_->GetCacheFileName(proxy, ImageCreateSize(2, 800), u".jpg").GetString()));
  std::string why;
  EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 600, 800, why)) << why;
  LONG width = 0, height = 0;
  EXPECT_TRUE(cache_->GetImageDimensions(master, u"", ImageCreateSize(2, 800), width, height, true));
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 800);
}

// A save that fails half-way (the disk full for the moment) leaves the old
// image whole, or none, and no partial or temporary file; the next request
// makes the image.
TEST_F(ImageCreateTest, ASaveThatFailsHalfWayLeavesTheOldImageOrNone) {
  for (const bool existed : {true, false}) {
    const std::u16string name = existed ? u"replaced.jpg" : u"new.jpg";
    const UINT id = AddPicture(name, 1500, 1000, VXPIP::eFormatJPG);
    CString path = cache_->GetCacheFileName(id, ImageCreateSize(2, 800), u".jpg");
    if (existed) {
      ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path)) << test_.Log().Text();
      // The photo is edited: its image is to be renewed.
      WritePicture(name, 1000, 1500, VXPIP::eFormatJPG);
      namespace fs = std::filesystem;
      fs::last_write_time(PosixOf(SourcePath(name)), fs::last_write_time(PosixOf(path)) + std::chrono::seconds(2));
      Rerecord(name, 1000, 1500);
    }
    bool made = true;
    {
      testsupport::ScopedFileSizeLimit full(2000);
      made = cache_->CreateImage(id, ImageCreateSize(2, 800), false, nullptr);
    }
    EXPECT_FALSE(made) << existed;
    CString image;
    image.Format(u"%lu_l800.jpg", static_cast<ULONG>(id));
    const std::vector<std::string> left =
        existed ? std::vector<std::string>{plat::ToUtf8(image.GetString())} : std::vector<std::string>{};
    EXPECT_EQ(CacheEntries(id), left) << existed;
    std::string why;
    if (existed) EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 800, 533, why)) << why;

    ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path)) << existed << test_.Log().Text();
    EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), existed ? 533 : 800, existed ? 800 : 533, why))
        << existed << ": " << why;
  }
}

TEST_F(ImageCreateTest, AnUnreadableSourceIsIgnoredUntilAForcedRequest) {
  test_.AddFile(wstest::CacheTestFile{u"broken.jpg", 1000, 800});
  const UINT id = test_.Id("broken.jpg");
  CString path;
  EXPECT_FALSE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path));
  EXPECT_NE(test_.Log().Text().find("Load(2) failed for"), std::string::npos);
  EXPECT_EQ(Figure("filesIgnored"), 1);
  EXPECT_TRUE(CacheEntries(id).empty());

  // Readable now: a plain request still does not try, a forced one does.
  WritePicture(u"broken.jpg", 1000, 800, VXPIP::eFormatJPG);
  const long long checked = Figure("filesChecked");
  EXPECT_FALSE(cache_->CreateImage(id, ImageCreateSize(2, 800), false, &path));
  EXPECT_EQ(Figure("filesChecked"), checked);
  EXPECT_TRUE(CacheEntries(id).empty());
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 800), true, &path)) << test_.Log().Text();
  std::string why;
  EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 800, 640, why)) << why;
}

TEST_F(ImageCreateTest, AnImageDeletedBehindTheCacheIsMadeAgain) {
  const UINT id = AddPicture(u"deleted.jpg", 1200, 900, VXPIP::eFormatJPG);
  CString path;
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 400), false, &path));
  ASSERT_EQ(Figure("lookupCacheSize"), 1);
  ASSERT_TRUE(std::filesystem::remove(PosixOf(path)));
  CString again;
  ASSERT_TRUE(cache_->CreateImage(id, ImageCreateSize(2, 400), false, &again));
  EXPECT_EQ(plat::ToUtf8(again.GetString()), plat::ToUtf8(path.GetString()));
  std::string why;
  EXPECT_TRUE(DecodesWhole(ImageCreateBytes(path), 400, 300, why)) << why;
  EXPECT_EQ(Figure("filesCreated"), 2);
  EXPECT_EQ(Figure("lookupCacheSize"), 1);
}

// A known sequence: a creation, a look-up hit, a current image found on disk
// after a new start, a thumbnail, an unreadable source and an ignored one.
TEST_F(ImageCreateTest, TheImagesFiguresFollowAKnownSequence) {
  const UINT photo = AddPicture(u"counted.jpg", 1200, 900, VXPIP::eFormatJPG);
  AddThumb(photo, CRKThumb::eFormatPNG);
  test_.AddFile(wstest::CacheTestFile{u"unreadable.jpg", 1000, 800});
  const UINT broken = test_.Id("unreadable.jpg");
  CString path;
  ASSERT_TRUE(cache_->CreateImage(photo, ImageCreateSize(2, 800), false, &path));  // created
  ASSERT_TRUE(cache_->CreateImage(photo, ImageCreateSize(2, 800), false, &path));  // look-up hit
  ASSERT_TRUE(cache_->Start());                                                     // counters and look-ups begin again
  ASSERT_TRUE(cache_->CreateImage(photo, ImageCreateSize(2, 800), false, &path));  // current on disk: a hit
  ASSERT_TRUE(cache_->CreateImage(photo, ImageCreateSize(4, 0), false, &path));    // thumbnail created
  EXPECT_FALSE(cache_->CreateImage(broken, ImageCreateSize(2, 400), false, &path));  // created, load fails
  EXPECT_FALSE(cache_->CreateImage(broken, ImageCreateSize(2, 400), false, &path));  // ignored: not counted

  EXPECT_EQ(Figure("hits"), 1);
  EXPECT_EQ(Figure("filesChecked"), 3);
  EXPECT_EQ(Figure("filesCreated"), 2);
  EXPECT_EQ(Figure("hitsPercent"), 33);
  EXPECT_EQ(Figure("filesIgnored"), 1);
  EXPECT_EQ(Figure("lookupCacheSize"), 2);
  const long long entryBytes =
      (cache_->GetCacheFileName(photo, ImageCreateSize(2, 800), u".jpg").GetLength() * 2 + 18) +
      (cache_->GetCacheFileName(photo, ImageCreateSize(4, 0), u".png").GetLength() * 2 + 18);
  EXPECT_EQ(Figure("lookupCacheMemoryUsage"), entryBytes);
  const long long total = Figure("totalTime");
  EXPECT_EQ(Figure("avgProcessingTime"), total / 5);
  EXPECT_EQ(Figure("avgCreateTime"), total / 2);
  EXPECT_LE(Figure("maxCreateTime"), total);
}

// Eight threads ask for one image at once, each forcing it now and then,
// while a ninth reads the file in a loop: every read finds a whole picture,
// no temporary file stays, and the figures add up.
TEST_F(ImageCreateTest, ImageCacheThreadsRenewOneImageWhileAReaderSeesItWhole) {
  const UINT id = AddPicture(u"shared.jpg", 1500, 1000, VXPIP::eFormatJPG);
  const CString path = cache_->GetCacheFileName(id, ImageCreateSize(2, 800), u".jpg");
  constexpr int kThreads = 8, kRequests = 6;
  std::atomic<int> failed{0}, forced{0};
  std::atomic<bool> done{false};
  std::vector<std::string> broken;
  int reads = 0;
  std::thread reader([&] {
    ASSERT_TRUE(testsupport::Eventually([&] { return VXFileSystem::FileExistsStatic(path) || done.load(); }));
    // One more read after the writers are done, so that the last image is read too.
    for (bool last = false; !last;) {
      last = done.load();
      std::string why;
      if (!DecodesWhole(ImageCreateBytes(path), 800, 533, why)) broken.push_back(why);
      ++reads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int r = 0; r < kRequests; ++r) {
        const bool force = (r + t) % 3 == 0;
        forced += force;
        CString got;
        if (!cache_->CreateImage(id, ImageCreateSize(2, 800), force, &got) || got != path) ++failed;
      }
    });
  for (std::thread& writer : writers) writer.join();
  done = true;
  reader.join();

  EXPECT_EQ(failed.load(), 0) << test_.Log().Text();
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << reads << " reads, first: " << broken.front();
  CString name;
  name.Format(u"%lu_l800.jpg", static_cast<ULONG>(id));
  EXPECT_EQ(CacheEntries(id), std::vector<std::string>{plat::ToUtf8(name.GetString())});
  const CRKWSImageCache::SCounters counters = cache_->Counters();
  EXPECT_EQ(counters.filesChecked, UINT(kThreads * kRequests));
  EXPECT_EQ(counters.hits + counters.filesCreated, UINT(kThreads * kRequests));
  EXPECT_GE(counters.filesCreated, UINT(forced.load()));
}

}  // namespace
