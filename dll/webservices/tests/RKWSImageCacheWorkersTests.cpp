// The image cache's background threads on real folders: the worker count
// for processor counts and settings, an auto-update whose access list
// allows nothing (the warning, the workers left waiting, Stop ending
// them), an auto-update over real pictures making every configured size of
// the allowed files and none of the others, two files queued together made
// the last first, Stop during a full run, the purge of every image read before it began (in the cache's
// subfolders only: never the root's own files, other extensions or what a
// link leads to) and an image handed out today surviving a purge interval
// of one day, its access time set by the cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "testsupport/Eventually.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "win32/TextConv.h"

namespace {

// Without a setting the processor count is used, held between 2 and 8: 1 gives 2, 4 gives 4 and 16
// gives 8. A setting replaces that rule but has a limit that depends on the processors: 50 on 4
// processors gives 16, and 5 with a count of 0 gives 1, the least possible, while 3 on 16
// processors stays 3.
TEST(ImageCacheWorkers, TheWorkerCountFollowsTheProcessorsAndTheSetting) {
  struct Case {
    DWORD processors;
    LONG configured;
    UINT workers;
  };
  const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {4, 0, 4}, {16, 0, 8}, {4, 50, 16}, {16, 3, 3}, {0, 5, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(CRKWSImageCache::WorkerCount(c.processors, c.configured), c.workers)
        << c.processors << " processors, setting " << c.configured;
}

// Unlike a fixture that starts the cache in SetUp, this one leaves Configure and Start to each
// test, because the files to be found must lie in place before the threads begin.
class ImageCacheThreadsTest : public ::testing::Test {
 protected:
  ImageCacheThreadsTest() { cache_ = std::make_unique<CRKWSImageCache>(&test_.Service()); }
  // The pointer is null when a test has dropped the cache itself. Otherwise the threads are ended
  // here, while the service they use still exists.
  ~ImageCacheThreadsTest() override {
    if (cache_) cache_->Stop();
  }

  // The flags choose the background work, an update or a purge, and 0 asks for neither. Tests
  // change single fields of the returned copy before they pass it to Configure.
  COrvidaWebServices::SSettings Settings(DWORD flags) {
    COrvidaWebServices::SSettings settings;
    settings.LogLevel = 50;
    settings.CacheFolder = CString(test_.Catalogue().dir.Win(u"webcache").c_str());
    settings.CacheSizes = {{u"LARGE", 800}};
    settings.CacheFlags = flags;
    return settings;
  }
  // Worked out from the catalogue's folder and the database id, not asked of the cache, so it can
  // be used before Start to lay out files.
  std::string Root() {
    return test_.Catalogue().dir.Posix("webcache/" + plat::ToUtf8(test_.Engine().GetUniqueIDString().GetString()));
  }
  static void Write(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // Read long ago, as a mount without access times leaves it.
  static void MakeOld(const std::string& path) {
    const time_t now = ::time(nullptr);
    // The first entry is the access time, the second the modification time, both 40 days back.
    // lutimes changes a link itself, not its target, so the purge test ages the two separately. It
    // must follow the writing of the file, which would set the times to now. A failed assertion
    // here leaves only this helper, not the calling test.
    const struct timeval old[2] = {{now - 40 * 86400, 0}, {now - 40 * 86400, 0}};
    ASSERT_EQ(::lutimes(path.c_str(), old), 0) << path;
  }
  // Looks for the purge's closing line anywhere in the log. Once that line is there the answer
  // stays true, so this can wait for the first purge of a test but not for a second one.
  bool PurgeEnded() { return test_.Log().Text().find(" files checked, ") != std::string::npos; }

  wstest::CacheTestCatalogue test_;
  // Held by pointer so that a test can destroy the cache while its threads still run.
  std::unique_ptr<CRKWSImageCache> cache_;
};

TEST_F(ImageCacheThreadsTest, AnAccessListAllowingNothingLeavesTheWorkersWaitingUntilStop) {
  COrvidaWebServices::SSettings settings = Settings(CRKWSImageCache::eFlagAutoUpdate);
  settings.CacheThreads = 3;
  settings.CacheAcl.clear();  // no entry: nothing is allowed
  test_.Service().Configure(settings);
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  EXPECT_NE(test_.Log().Text().find("Automatic cache updates enabled, but no ACLs specified."), std::string::npos);
  // Nothing is allowed, so nothing is queued, but the three workers exist all the same and wait.
  // Stop has to wake them to end them; if it did not, the call below would hang or leave a count
  // above 0.
  EXPECT_EQ(cache_->QueueLength(), 0u);
  EXPECT_EQ(cache_->WorkerThreads(), 3u);
  ASSERT_TRUE(cache_->Stop());
  EXPECT_EQ(cache_->WorkerThreads(), 0u);
}

// The process's threads, as the kernel counts them.
int ImageCacheProcessThreads() {
  // The kernel writes a line such as "Threads:", a tab and the number. The label is 8 characters
  // long, hence substr(8), and stoi skips the tab. Without such a line the result is -1.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

TEST_F(ImageCacheThreadsTest, ACacheDroppedWhileItsWorkersRunEndsThemFirst) {
  COrvidaWebServices::SSettings settings = Settings(CRKWSImageCache::eFlagAutoPurge);
  settings.CacheThreads = 3;
  test_.Service().Configure(settings);
  // A first run starts what the process keeps for good (the file system's
  // watches, the timers); the count is taken after it.
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  ASSERT_TRUE(cache_->Stop());
  // Must be read after Stop, when the workers of the first run are gone; otherwise they would
  // raise the baseline and hide threads left over later.
  const int before = ImageCacheProcessThreads();
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  ASSERT_EQ(cache_->WorkerThreads(), 3u);
  cache_.reset();  // no Stop: the workers wait on the cache's own objects
  // The kernel's count may lag a moment behind the end of a thread, so the test polls. It accepts
  // a lower count too, as an unrelated thread may also have ended meanwhile.
  EXPECT_TRUE(testsupport::Eventually([&] { return ImageCacheProcessThreads() <= before; }))
      << ImageCacheProcessThreads() << " threads, " << before << " before the start";
}

TEST_F(ImageCacheThreadsTest, ThePurgeDeletesOnlyOldImagesInTheCachesOwnSubfolders) {
  const std::string root = Root();
  const std::string outside = test_.Catalogue().dir.Posix("outside");
  // Named just like a cached image and made as old as the others, so only its place outside the
  // cache can save it.
  Write(outside + "/99_l800.jpg", "outside the cache");
  struct Case {
    const char* relative;  // below the cache root
    bool purged;
  };
  // The purge goes by place and extension, not by the form of the name: "thumb.jpg" has no id or
  // size code and still goes. "rootfile.jpg" stays because it lies directly in the root, the .tif
  // because of its extension.
  const Case cases[] = {
      {"12/123_l800.jpg", true}, {"12/thumb.jpg", true},  {"12/_t.png", true},
      {"45/456_t.gif", true},    {"rootfile.jpg", false}, {"12/123_l800.tif", false},
  };
  for (const Case& c : cases) {
    Write(root + "/" + c.relative, c.relative);
    MakeOld(root + "/" + c.relative);
  }
  // The link has a name like that of a real subfolder. A purge that followed it would delete the
  // picture in the outside folder.
  std::filesystem::create_symlink(outside, root + "/77");
  MakeOld(outside + "/99_l800.jpg");
  MakeOld(root + "/77");
  COrvidaWebServices::SSettings settings = Settings(CRKWSImageCache::eFlagAutoPurge);
  // An interval of 0 days makes any image last read before the purge began due for deletion. All
  // files must therefore be written and aged before Start.
  settings.CachePurgeInterval = 0;
  test_.Service().Configure(settings);
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  ASSERT_TRUE(cache_->HasPurgeThread());
  ASSERT_TRUE(testsupport::Eventually([&] { return PurgeEnded(); })) << test_.Log().Text();
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(root + "/" + c.relative), !c.purged) << c.relative;
  EXPECT_TRUE(std::filesystem::exists(outside + "/99_l800.jpg"));
  EXPECT_TRUE(std::filesystem::is_symlink(root + "/77"));
  // Four rows of the table are marked as purged, so a higher number would mean that something else
  // was deleted as well.
  EXPECT_NE(test_.Log().Text().find("4 files deleted"), std::string::npos) << test_.Log().Text();
}

TEST_F(ImageCacheThreadsTest, AnImageHandedOutTodaySurvivesAPurgeIntervalOfOneDay) {
  // No flags, so no purge can take the two old files before one of them has been asked for.
  test_.Service().Configure(Settings(0));
  ASSERT_TRUE(cache_->Start());
  const UINT beach = test_.Catalogue().beach;
  const std::string id = std::to_string(beach);
  const std::string used = Root() + "/" + id.substr(0, 2) + "/" + id + "_l800.jpg";
  const std::string unused = Root() + "/98/987_l800.jpg";
  // Both files start out equally old. The request for one of them is then the only difference
  // between them.
  for (const std::string& path : {used, unused}) {
    Write(path, "an image");
    MakeOld(path);
  }
  CString path;
  // Handing out the image sets its access time to now. That keeps it within the one-day interval
  // below, while the other file, at 40 days, falls outside it.
  ASSERT_TRUE(cache_->GetCachedImage(beach, wstest::ImageSizeOf(SImageSize::eLongEdge, 800), false, path));
  ASSERT_TRUE(cache_->Stop());
  COrvidaWebServices::SSettings settings = Settings(CRKWSImageCache::eFlagAutoPurge);
  settings.CachePurgeInterval = 1;
  test_.Service().Configure(settings);
  ASSERT_TRUE(cache_->Start());
  ASSERT_TRUE(testsupport::Eventually([&] { return PurgeEnded(); })) << test_.Log().Text();
  EXPECT_TRUE(std::filesystem::exists(used));
  EXPECT_FALSE(std::filesystem::exists(unused));
}

// Real pictures in Photos, read through the default image plug-in, and
// the fixture's files in Photos\Private, which the access list leaves out.
class ImageCacheFillTest : public ImageCacheThreadsTest {
 protected:
  // The plug-in files must be in the folder before Startup loads from it, and the manager must
  // have started before the engine receives it. EXPECT is used because a fatal assertion cannot
  // return from a constructor.
  ImageCacheFillTest() {
    for (const char* file : {"vxpiimgdef5E.rkpi", "vxpipip5E.rkpi", "vxpiconfig.xml"}) plugIns_.Copy(file);
    EXPECT_TRUE(manager_.Startup(&plugIns_.log, plugIns_.Win(), nullptr));
    test_.Engine().SetPlugInManager(&manager_);
  }
  ~ImageCacheFillTest() override {
    // The workers must end before the engine loses its plug-in manager. The base class destructor
    // would stop them too late, as manager_ and plugIns_ are already destroyed when it runs. It
    // calls Stop again, so a repeated Stop has to do no harm.
    cache_->Stop();
    test_.Engine().SetPlugInManager(nullptr);
  }
  // Adds the catalogue record, writes a real JPEG at its path, then copies the file's time and
  // size back into the record so that the two agree. At 1200x900 the picture is larger than both
  // configured sizes, 800 and 400.
  UINT AddPicture(const std::string& name) {
    const std::u16string wide = plat::FromUtf8(name);
    test_.AddFile(wstest::CacheTestFile{wide, 1200, 900});
    VXPIP pip;
    EXPECT_TRUE(vxpiptest::MakePattern(pip, 1200, 900));
    const CString path(test_.Catalogue().dir.Win(u"Photos\\" + wide).c_str());
    EXPECT_TRUE(pip.Save(path, VXPIP::eFormatJPG, false, 90, 0.0, false));
    const UINT id = test_.Id(name);
    CRKCatFile5 record;
    EXPECT_EQ(test_.Engine().GetFile(id, &record), testsupport::WebServiceFixture::kEngineOk);
    VXFSFile info;
    EXPECT_TRUE(VXFileSystem::GetFileInformationStatic(path, info));
    record.Properties().LastUpdated = info.UTCLastModified().m_dt;
    record.Properties().Size = std::filesystem::file_size(test_.Catalogue().dir.Posix("Photos/" + name));
    EXPECT_EQ(test_.Engine().SetFile(&record, false, 0), testsupport::WebServiceFixture::kEngineOk);
    return id;
  }
  // Follows the cache's own layout, so file 123 at 800 is "12/123_l800.jpg" below the root.
  std::string ImagePath(UINT file, LONG size) {
    const std::string id = std::to_string(file);
    return Root() + "/" + id.substr(0, 2) + "/" + id + "_l" + std::to_string(size) + ".jpg";
  }
  COrvidaWebServices::SSettings FillSettings(LONG threads) {
    COrvidaWebServices::SSettings settings = Settings(CRKWSImageCache::eFlagAutoUpdate);
    settings.CacheSizes = {{u"LARGE", 800}, {u"MEDIUM", 400}};
    settings.CacheThreads = threads;
    // The patterns are regular expressions. The first lets in any folder; in the second, C++
    // escaping leaves two backslashes, which match the single one before "Private".
    settings.CacheAcl = {CRKWSACL::SACL(CRKWSACL::SACL::OpInclude, CRKWSACL::SACL::ACLFolder, u".*"),
                         CRKWSACL::SACL(CRKWSACL::SACL::OpExclude, CRKWSACL::SACL::ACLFolder, u"\\\\Private")};
    return settings;
  }

  // Declared before manager_, so the folder and the log handed to Startup still exist while the
  // manager is destroyed.
  vxpimgrtest::PlugInFolder plugIns_;
  vxpimgrtest::TestManager manager_;
};

TEST_F(ImageCacheFillTest, AutoUpdateMakesEveryConfiguredSizeOfTheAllowedFilesOnly) {
  const std::vector<UINT> pictures{AddPicture("one.jpg"), AddPicture("two.jpg"), AddPicture("three.jpg")};
  test_.Service().Configure(FillSettings(2));
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  ASSERT_TRUE(testsupport::Eventually([&] {
    for (const UINT file : pictures)
      for (const LONG size : {400, 800})
        if (!std::filesystem::exists(ImagePath(file, size))) return false;
    // An empty queue alone proves nothing, as it may not have been filled yet. For that reason the
    // six images are looked for first, and the queue is checked after them.
    return cache_->QueueLength() == 0;
  })) << test_.Log().Text();
  // Once the workers have ended no image can still appear, which makes the check for missing
  // images below final.
  ASSERT_TRUE(cache_->Stop());
  const testsupport::WebServiceFixture& c = test_.Catalogue();
  for (const UINT file : {c.family, c.birthday, c.party})
    for (const LONG size : {400, 800}) EXPECT_FALSE(std::filesystem::exists(ImagePath(file, size))) << file;
}

TEST_F(ImageCacheFillTest, FilesQueuedTogetherAreMadeLastFirst) {
  const UINT first = AddPicture("first.jpg"), second = AddPicture("second.jpg");
  // With a single worker the images are made one after the other, so their file times show the
  // order in which they were taken.
  COrvidaWebServices::SSettings settings = FillSettings(1);
  // Auto-update is switched off so that it cannot queue the same pictures itself and disturb the
  // order.
  settings.CacheFlags = 0;
  test_.Service().Configure(settings);
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  ASSERT_TRUE(cache_->CreateImages(std::vector<UINT>{first, second}, false, 800));
  ASSERT_TRUE(testsupport::Eventually([&] {
    return std::filesystem::exists(ImagePath(first, 800)) && std::filesystem::exists(ImagePath(second, 800));
  })) << test_.Log().Text();
  struct stat made[2]{};
  ASSERT_EQ(::stat(ImagePath(first, 800).c_str(), &made[0]), 0);
  ASSERT_EQ(::stat(ImagePath(second, 800).c_str(), &made[1]), 0);
  // Seconds and nanoseconds are joined into one number, since both images can easily be made
  // within the same second.
  const auto at = [](const struct stat& info) { return info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec; };
  EXPECT_LT(at(made[1]), at(made[0]));
}

TEST_F(ImageCacheFillTest, StopDuringAFullRunEndsEveryWorker) {
  // Twelve pictures at two sizes make 24 images. The test does not wait for any of them, so Stop
  // can arrive while much of the work is still open, and how many were made does not matter.
  for (int i = 0; i < 12; ++i) AddPicture("picture" + std::to_string(i) + ".jpg");
  test_.Service().Configure(FillSettings(3));
  ASSERT_TRUE(cache_->Start()) << test_.Log().Text();
  EXPECT_EQ(cache_->WorkerThreads(), 3u);
  ASSERT_TRUE(cache_->Stop());
  EXPECT_EQ(cache_->WorkerThreads(), 0u);
}

}  // namespace
