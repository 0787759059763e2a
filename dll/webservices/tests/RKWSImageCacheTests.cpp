// The image cache's layout and sizes over the web-service fixture's
// catalogue: where the cache image of a file at a size lies and in which
// format, which sizes a start configures, and the width and height the cache
// reports for a catalogued picture at every kind of size (rotations
// included), kept in its size cache.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKFileTransform5.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "win32/TextConv.h"

namespace {

using wstest::CacheTestCatalogue;
using wstest::CacheTestFile;

// The cache under test is an object of its own built on the fixture's service, not one that the
// service started. The service is configured but not started, so the tests drive Start and Stop of
// the cache directly.
class ImageCacheTest : public ::testing::Test {
 protected:
  ImageCacheTest() : cache_(&test_.Service()) {}

  void SetUp() override {
    COrvidaWebServices::SSettings settings;
    settings.LogLevel = 50;
    settings.CacheFolder = CString(test_.Catalogue().dir.Win(u"webcache").c_str());
    // The list is out of order and names 800 twice. Start must turn it into 0, 160, 400, 800:
    // sorted, the double dropped, and a 0 added that no setting asked for.
    settings.CacheSizes = {{u"large", 800}, {u"medium", 400}, {u"again", 800}, {u"small", 160}};
    settings.CacheIgnoreExts = u" raw ; \"x;y\";tif";
    test_.Service().Configure(settings);
    // Configure has to come before Start, which works from these settings. A fatal failure in
    // SetUp keeps the test body from running, so the tests can count on a started cache.
    ASSERT_TRUE(cache_.Start()) << test_.Log().Text();
  }

  // The numeric kinds show in the size codes expected below: 0 gives "f", 1 gives "n" with width
  // and height, 2 gives "l", 3 gives "s" and 4 gives "t". Width and height are passed only for
  // kind 1, size only for kinds 2 and 3.
  static SImageSize Size(LONG type, LONG size, LONG width = 0, LONG height = 0) {
    return wstest::ImageSizeOf(type, size, width, height);
  }

  // Must stay declared before cache_: the cache is built with a pointer to this object's service,
  // and members are destroyed in reverse order, so the service outlives the cache.
  CacheTestCatalogue test_;
  CRKWSImageCache cache_;
};

TEST_F(ImageCacheTest, StartMakesTheRootUnderTheDatabaseIdAndSortsTheConfiguredSizes) {
  // The expected root ends in a backslash. The file name test depends on that, since it appends
  // relative paths straight to CacheRoot().
  const std::u16string root =
      test_.Catalogue().dir.Win(u"webcache") + u"\\" + test_.Engine().GetUniqueIDString().GetString() + u"\\";
  EXPECT_EQ(plat::ToUtf8(cache_.CacheRoot().GetString()), plat::ToUtf8(root));
  EXPECT_TRUE(VXFileSystem::DirectoryExistsStatic(cache_.CacheRoot()));
  EXPECT_EQ(cache_.Sizes(), (std::vector<LONG>{0, 160, 400, 800}));
}

// The subfolder comes from the decimal text of the id, so 123456 lies in "12" and 315 in "31",
// while an id of one digit such as 7 is its own subfolder. The file name is the id, an underscore,
// the size code and the extension. Kind 9 has no code, which leaves the bare underscore in
// "1_.jpg".
TEST_F(ImageCacheTest, CacheFilesLieInTheSubfolderOfTheIdsFirstTwoDigits) {
  struct Case {
    UINT id;
    SImageSize size;
    const char16_t* extension;
    const char16_t* relative;
  } cases[] = {
      {7, Size(2, 800), u".jpg", u"7\\7_l800.jpg"},
      {42, Size(2, 800), u".jpg", u"42\\42_l800.jpg"},
      {123456, Size(2, 800), u".jpg", u"12\\123456_l800.jpg"},
      {123456, Size(4, 0), u".png", u"12\\123456_t.png"},
      {5, Size(0, 0), u".jpg", u"5\\5_f.jpg"},
      {315, Size(1, 0, 640, 480), u".png", u"31\\315_n640x480.png"},
      {99, Size(3, 400), u".jpg", u"99\\99_s400.jpg"},
      {1, Size(9, 0), u".jpg", u"1\\1_.jpg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::ToUtf8(cache_.GetCacheFileName(c.id, c.size, c.extension).GetString()),
              plat::ToUtf8((cache_.CacheRoot() + c.relative).GetString()))
        << c.id << " " << plat::ToUtf8(c.size.SizeCode().GetString());
}

// The extension is matched without regard to case, and an empty one falls to JPEG. Each row passes
// the same id, 1, so the differing answers can come only from the source extension.
TEST_F(ImageCacheTest, SourcesThatMayHoldTransparencyGivePngAndEveryOtherJpeg) {
  struct Case {
    const char16_t* source;
    int format;
    const char16_t* extension;
  } cases[] = {
      {u".tif", CRKWSImageCache::eFormatPNG, u".png"},  {u".TIFF", CRKWSImageCache::eFormatPNG, u".png"},
      {u".Png", CRKWSImageCache::eFormatPNG, u".png"},  {u".psd", CRKWSImageCache::eFormatPNG, u".png"},
      {u".ico", CRKWSImageCache::eFormatPNG, u".png"},  {u".icon", CRKWSImageCache::eFormatPNG, u".png"},
      {u".jpg", CRKWSImageCache::eFormatJPEG, u".jpg"}, {u".cr2", CRKWSImageCache::eFormatJPEG, u".jpg"},
      {u"", CRKWSImageCache::eFormatJPEG, u".jpg"},
  };
  for (const Case& c : cases) {
    // Both outputs start afresh for each row, so an answer left over from the row before cannot
    // pass for a new one.
    int format = 0;
    CString extension;
    cache_.GetCacheFormat(1, c.source, format, extension);
    EXPECT_EQ(format, c.format) << plat::ToUtf8(c.source);
    EXPECT_EQ(plat::ToUtf8(extension.GetString()), plat::ToUtf8(c.extension)) << plat::ToUtf8(c.source);
  }
}

// Kind 2 limits the long edge: 1000x3000 at 800 gives 1000 * 800 / 3000 = 266.7, rounded to 267,
// by 800. Kind 1 fits the picture into a box: 3000x1000 in 640x480 is bound by the width and gives
// 640x213, 100x1000 is bound by the height and gives 48x480. Kind 0 reports the recorded size. A
// picture smaller than the limit is not enlarged, so 500x300 at 800 stays as it is.
TEST_F(ImageCacheTest, DimensionsFollowTheSizeKindAndTheCatalogueRecord) {
  struct Case {
    const char16_t* name;
    UINT width, height;
    SImageSize size;
    LONG expectedWidth, expectedHeight;
  } cases[] = {
      {u"portrait.jpg", 1000, 3000, Size(2, 800), 267, 800},
      {u"landscape.jpg", 3000, 1000, Size(2, 800), 800, 267},
      {u"landscape.jpg", 3000, 1000, Size(3, 400), 1200, 400},
      {u"landscape.jpg", 3000, 1000, Size(1, 0, 640, 480), 640, 213},
      {u"landscape.jpg", 3000, 1000, Size(0, 0), 3000, 1000},
      {u"narrow.jpg", 300, 1000, Size(3, 400), 300, 400},
      {u"square.jpg", 500, 500, Size(3, 400), 400, 400},
      {u"square.jpg", 500, 500, Size(2, 400), 400, 400},
      {u"tall.jpg", 100, 1000, Size(1, 0, 640, 480), 48, 480},
      {u"small.jpg", 500, 300, Size(2, 800), 500, 300},
  };
  // Some names occur in several rows, and a file is added to the catalogue only the first time its
  // name is met. Rows that share a name must therefore give the same width and height.
  std::set<std::string> added;
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    if (added.insert(name).second) test_.AddFile(CacheTestFile{c.name, c.width, c.height});
    // No expected side is -1, so a call that returned true without setting its outputs would be
    // noticed.
    LONG width = -1, height = -1;
    // The path is empty in each row, yet rows with the same size code expect different answers. A
    // result worked out under an empty path must therefore not be handed to another file.
    EXPECT_TRUE(cache_.GetImageDimensions(test_.Id(name), u"", c.size, width, height, true))
        << name << " " << plat::ToUtf8(c.size.SizeCode().GetString());
    EXPECT_EQ(width, c.expectedWidth) << name << " " << plat::ToUtf8(c.size.SizeCode().GetString());
    EXPECT_EQ(height, c.expectedHeight) << name << " " << plat::ToUtf8(c.size.SizeCode().GetString());
  }
}

// Each picture is recorded as 1000x3000, which without a turn is reported as 267x800. A turn by 90
// or -270 degrees exchanges the sides before scaling and gives 800x267. Angles count together, so
// two steps of 90 make a half turn and exchange nothing. A disabled step is passed over, and 45
// degrees leaves the sides as they are.
TEST_F(ImageCacheTest, QuarterTurnsSwapTheReportedSidesAndHalfTurnsDoNot) {
  struct Case {
    const char16_t* name;
    std::vector<float> angles;
    bool disabled;
    LONG expectedWidth, expectedHeight;
  } cases[] = {
      {u"turned90.jpg", {90.0f}, false, 800, 267},   {u"turned-270.jpg", {-270.0f}, false, 800, 267},
      {u"turned180.jpg", {180.0f}, false, 267, 800}, {u"turned-twice.jpg", {90.0f, 90.0f}, false, 267, 800},
      {u"turned-off.jpg", {90.0f}, true, 267, 800},  {u"turned45.jpg", {45.0f}, false, 267, 800},
  };
  for (const Case& c : cases) {
    const std::string name = plat::ToUtf8(c.name);
    test_.AddFile(CacheTestFile{c.name, 1000, 3000});
    // A new list for each picture, so that steps of an earlier row do not add to the angle of this
    // one.
    CRKFileTransform5 transforms;
    for (float angle : c.angles) {
      CRKFileTransform5::STransform step;
      step.m_eType = CRKFileTransform5::STransform::eRotate;
      step.m_fAngle = angle;
      step.m_nFlags = c.disabled ? CRKFileTransform5::STransform::eFlagDisabled : 0;
      transforms.Transforms().push_back(step);
    }
    ASSERT_EQ(test_.Engine().SetFileTransforms(test_.Id(name), &transforms, false),
              testsupport::WebServiceFixture::kEngineOk)
        << name;
    LONG width = 0, height = 0;
    EXPECT_TRUE(cache_.GetImageDimensions(test_.Id(name), u"", Size(2, 800), width, height, false)) << name;
    EXPECT_EQ(width, c.expectedWidth) << name;
    EXPECT_EQ(height, c.expectedHeight) << name;
  }
}

TEST_F(ImageCacheTest, TheSizeCacheAnswersARepeatedRequestUntilStop) {
  test_.AddFile(CacheTestFile{u"kept.jpg", 1000, 3000});
  const UINT id = test_.Id("kept.jpg");
  // The size cache needs a path to keep an answer under. No image has to exist there, as the
  // figures are worked out from the catalogue record.
  const CString path = cache_.GetCacheFileName(id, Size(2, 800), u".jpg");
  LONG width = 0, height = 0;
  ASSERT_TRUE(cache_.GetImageDimensions(id, path, Size(2, 800), width, height, false));
  // The record changes; the cache keeps what it worked out.
  CRKCatFile5 record;
  ASSERT_EQ(test_.Engine().GetFile(id, &record), testsupport::WebServiceFixture::kEngineOk);
  // Exchanging the recorded sides makes a kept answer (267x800) differ from one worked out anew
  // (800x267), so the calls below show which of the two was given.
  record.Properties().Width = 3000;
  record.Properties().Height = 1000;
  ASSERT_EQ(test_.Engine().SetFile(&record, false, 0), testsupport::WebServiceFixture::kEngineOk);
  ASSERT_TRUE(cache_.GetImageDimensions(id, path, Size(2, 800), width, height, false));
  EXPECT_EQ(width, 267);
  EXPECT_EQ(height, 800);
  // Reads one number of the "images" object by way of the JSON text, as a client would receive it.
  // A missing member gives -1, which cannot be mistaken for an expected count.
  const auto figures = [this](const char* name) {
    auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    cache_.AddStatistics(root);
    web::JsonValue value;
    std::string error;
    EXPECT_TRUE(web::ParseJson(root->AsStringUTF8(), value, error)) << error;
    const web::JsonValue* images = wstest::Member(value, "images");
    const web::JsonValue* member = images ? wstest::Member(*images, name) : nullptr;
    return member ? static_cast<long long>(member->Unsigned()) : -1;
  };
  EXPECT_EQ(figures("sizeCacheSize"), 1);
  // The one entry is keyed by the path followed by the size code. It counts two bytes for each
  // UTF-16 unit of that key plus 24, so a key of 64 units would give 152.
  EXPECT_EQ(figures("sizeCacheMemoryUsage"), (path + u"l800").GetLength() * 2 + 24);

  // Stop empties the size cache but leaves the object able to answer. The next request goes back
  // to the changed record and reports 800x267.
  ASSERT_TRUE(cache_.Stop());
  EXPECT_EQ(figures("sizeCacheSize"), 0);
  ASSERT_TRUE(cache_.GetImageDimensions(id, path, Size(2, 800), width, height, false));
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 267);
}

// The "images" object lists its members in their order; the times add up
// over the calls, the creation times only over calls that created images.
TEST_F(ImageCacheTest, TheStatisticsAddUpTheCallsInTheirOrder) {
  // The arguments are files checked, images created and time. The sums are 5, 1 and 50. Only the
  // first call created an image, so both the average and the longest creation time are 40. For the
  // processing time, 50 over 5 checked plus 1 created is 8.3, which fits the expected 8.
  cache_.AddCall(3, 1, 40);
  cache_.AddCall(2, 0, 10);
  cache_.AddCall(0, 0, 0);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  cache_.AddStatistics(root);
  web::JsonValue value;
  std::string error;
  ASSERT_TRUE(web::ParseJson(root->AsStringUTF8(), value, error)) << error;
  const web::JsonValue* images = wstest::Member(value, "images");
  ASSERT_NE(images, nullptr);
  // A vector of "name=value" texts lets one comparison check names, values and order together.
  std::vector<std::string> members;
  for (const auto& [name, member] : images->Members()) {
    std::string text;
    switch (member.GetKind()) {
      case web::JsonValue::Kind::Boolean:
        text = member.Boolean() ? "true" : "false";
        break;
      case web::JsonValue::Kind::Unsigned:
        text = std::to_string(member.Unsigned());
        break;
      case web::JsonValue::Kind::Signed:
        text = std::to_string(member.Signed());
        break;
      case web::JsonValue::Kind::Double:
        // Fractions are cut off, so the averages compare as whole numbers.
        text = std::to_string(static_cast<long long>(member.Double()));
        break;
      default:
        text = "?";
    }
    members.push_back(name + "=" + text);
  }
  EXPECT_EQ(members, (std::vector<std::string>{
                         "sizeCacheSize=0", "sizeCacheMemoryUsage=0", "lookupCacheSize=0", "lookupCacheMemoryUsage=0",
                         "fileQueueSize=0", "autoUpdate=false", "autoUpdateThreads=0", "hits=0", "hitsPercent=0",
                         "filesChecked=5", "filesCreated=1", "filesPreloaded=0", "totalTime=50", "avgProcessingTime=8",
                         "maxCreateTime=40", "avgCreateTime=40", "filesIgnored=0"}));

  // A new start begins the counters again.
  ASSERT_TRUE(cache_.Start());
  // The cache was already running from SetUp, so this covers a Start without a Stop in between.
  EXPECT_EQ(cache_.Counters().filesChecked, 0u);
  EXPECT_EQ(cache_.Counters().totalTime, 0u);
}

// The service starts its image cache first: a cache folder it can use
// gets the database's root folder, one that is a file fails the start.
TEST(ImageCacheServiceTest, TheServiceStartMakesTheCacheRootAndFailsWithoutOne) {
  // The rest of the body runs only in a process for which this returns true; elsewhere the test
  // ends here without a check.
  if (!testsupport::InFreshProcess()) return;
  CacheTestCatalogue test;
  const testsupport::TestFolder& dir = test.Catalogue().dir;
  wstest::UseAppDataBelow(dir);
  wstest::Settings settings;
  settings.DBReadOnly = false;
  settings.StorageDBFileName = CString(dir.Win(u"storage.rkws").c_str());
  settings.DocumentRoot = u"web";
  settings.CacheFolder = CString(dir.Win(u"webcache").c_str());
  // Here the service starts its own image cache, so the root folder found below is not the work of
  // a cache made by the test.
  ASSERT_TRUE(test.Service().Start(settings)) << test.Log().Text();
  EXPECT_TRUE(dir.Exists("webcache/" + plat::ToUtf8(test.Engine().GetUniqueIDString().GetString())));
  test.Service().Stop();

  // A plain file occupies the path where the cache folder should be, so the folder cannot be made.
  dir.Write("plainfile", "x");
  settings.CacheFolder = CString(dir.Win(u"plainfile").c_str());
  EXPECT_FALSE(test.Service().Start(settings));
  // A false result alone could have another cause; the log text ties the failure to the cache
  // folder.
  EXPECT_NE(test.Log().Text().find("Failed to create cache folder at"), std::string::npos);
}

}  // namespace
