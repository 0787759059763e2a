// The image cache's diagnosis of sources it cannot read, on real files: an
// unreadable file's folder reported once per start and only with the
// report flag, at most ten messages, and a picture the image layer's loader
// fails on reported with the failing step's line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "testsupport/DriveTable.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "win32/TextConv.h"
#include "win32/Paths.h"

namespace {


class ImageCacheDiagnosisTest : public ::testing::Test {
 protected:
  ImageCacheDiagnosisTest() : cache_(&test_.Service()) {
    for (const char* file : {"vxpiimgdef5E.rkpi", "vxpipip5E.rkpi", "vxpiconfig.xml"}) plugIns_.Copy(file);
    EXPECT_TRUE(manager_.Startup(&plugIns_.log, plugIns_.Win(), nullptr));
    test_.Engine().SetPlugInManager(&manager_);
  }
  ~ImageCacheDiagnosisTest() override {
    cache_.Stop();
    test_.Engine().SetPlugInManager(nullptr);
  }

  // Starts the cache; the messages of the start itself are dropped unless kept.
  void Start(DWORD flags, LONG logLevel = 50, bool keepMessages = false) {
    COrvidaWebServices::SSettings settings;
    settings.LogLevel = logLevel;
    settings.Flags = flags;
    settings.CacheFolder = CString(test_.Catalogue().dir.Win(u"webcache").c_str());
    test_.Service().Configure(settings);
    if (!keepMessages) test_.Service().ClearSystemMessages();
    ASSERT_TRUE(cache_.Start()) << test_.Log().Text();
    if (!keepMessages) test_.Service().ClearSystemMessages();
  }

  std::vector<COrvidaWebServices::SSystemMessage> Messages(const char16_t* id) {
    std::vector<COrvidaWebServices::SSystemMessage> all, wanted;
    test_.Service().GetSystemMessages(all);
    for (const auto& message : all)
      if (message.Id == id) wanted.push_back(message);
    return wanted;
  }

  // An unreadable file in its own folder under the catalogue's: mode 000,
  // or for root, who reads those, a link to itself that nobody can open.
  CString Unreadable(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(test_.Catalogue().dir.Posix(folder));
    const std::string posix = test_.Catalogue().dir.Posix(folder + "/" + name);
    if (::geteuid() == 0) {
      std::filesystem::remove(posix);
      std::filesystem::create_symlink(name, posix);
    } else {
      test_.Catalogue().dir.Write(folder + "/" + name, "\xFF\xD8\xFF\xE0 not readable");
      std::filesystem::permissions(posix, std::filesystem::perms::none);
    }
    std::u16string win = plat::FromUtf8(folder + "\\" + name);
    for (char16_t& c : win)
      if (c == u'/') c = u'\\';
    return CString(test_.Catalogue().dir.Win(win).c_str());
  }

  static constexpr DWORD kReport = COrvidaWebServices::SSettings::eFlagReportOfflineResources;
  vxpimgrtest::PlugInFolder plugIns_;
  vxpimgrtest::TestManager manager_;
  wstest::CacheTestCatalogue test_;
  CRKWSImageCache cache_;
};

TEST_F(ImageCacheDiagnosisTest, AnUnreadableFileIsLoggedAndReportedOncePerFolderOnlyWithTheReportFlag) {
  struct Case {
    DWORD flags;
    size_t messages;
  } const cases[] = {{kReport, 1}, {0, 0}};
  for (const Case& c : cases) {
    Start(c.flags);
    const CString first = Unreadable("locked", "a.jpg");
    const CString second = Unreadable("locked", "b.jpg");
    EXPECT_TRUE(cache_.DiagnoseFile(first));
    EXPECT_TRUE(cache_.DiagnoseFile(second));
    const auto messages = Messages(u"file.permissions");
    ASSERT_EQ(messages.size(), c.messages) << c.flags;
    const std::string log = test_.Log().Text();
    // (The log shows paths as a person reads them.)
    for (const CString& file : {first, second})
      EXPECT_NE(log.find("DIAG: Cannot access file " + plat::ToUtf8(plat::DisplayPath(file.view())) + ": "),
                std::string::npos);
    if (messages.empty()) continue;
    const std::string text = plat::ToUtf8(messages[0].Text.GetString());
    const std::string folder = test_.Catalogue().dir.Posix("locked") + "/";
    EXPECT_EQ(text.rfind("Cannot access one or more files in the folder '" + folder + "' ('a.jpg') [Error ", 0), 0u)
        << text;
    EXPECT_NE(text.find("use an UNC path (\\\\server\\share\\folder...) instead."), std::string::npos) << text;
    EXPECT_EQ(messages[0].Flags,
              COrvidaWebServices::SSystemMessage::eAdminOnly | COrvidaWebServices::SSystemMessage::eWarning);
  }
}

TEST_F(ImageCacheDiagnosisTest, ElevenInaccessibleFilesInElevenFoldersRaiseTenMessagesUntilTheNextStart) {
  Start(kReport);
  // Files in folders that do not exist: they cannot be opened, as root too.
  std::vector<CString> files;
  for (int i = 0; i < 11; ++i)
    files.push_back(
        CString(test_.Catalogue().dir.Win(u"gone" + plat::FromUtf8(std::to_string(i)) + u"\\p.jpg").c_str()));
  for (const CString& file : files) cache_.DiagnoseFile(file);
  EXPECT_EQ(Messages(u"file.permissions").size(), 10u);

  Start(kReport);
  cache_.DiagnoseFile(files.back());
  EXPECT_EQ(Messages(u"file.permissions").size(), 1u);
}

TEST_F(ImageCacheDiagnosisTest, AMissingFileIsReportedAsItsFolderBeingInaccessible) {
  Start(kReport);
  const CString missing(test_.Catalogue().dir.Win(u"gone\\x.jpg").c_str());
  cache_.DiagnoseFile(missing);
  ASSERT_EQ(Messages(u"file.permissions").size(), 1u);
}

TEST_F(ImageCacheDiagnosisTest, APictureTheLoaderFailsOnIsReportedWithTheFailingStepsLine) {
  Start(0);
  ASSERT_EQ(cache_.LoaderExtensions().count(u".JPG"), 1u) << test_.Log().Text();
  ASSERT_EQ(cache_.LoaderExtensions().count(u".XYZ"), 0u);
  // A JPEG cut off after its start marker; and a file no loader claims.
  test_.Catalogue().dir.Write("truncated.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  test_.Catalogue().dir.Write("unknown.xyz", "whatever");
  const CString truncated(test_.Catalogue().dir.Win(u"truncated.jpg").c_str());
  cache_.DiagnoseFile(CString(test_.Catalogue().dir.Win(u"unknown.xyz").c_str()));
  EXPECT_TRUE(Messages(u"file.wic-codec-error").empty());

  cache_.DiagnoseFile(truncated);
  const auto messages = Messages(u"file.wic-codec-error");
  ASSERT_EQ(messages.size(), 1u) << test_.Log().Text();
  const std::string text = plat::ToUtf8(messages[0].Text.GetString());
  EXPECT_EQ(text.rfind("'WIC-DIAG: ", 0), 0u) << text;
  EXPECT_NE(text.find("' while processing '" + test_.Catalogue().dir.Posix("truncated.jpg") + "'."), std::string::npos)
      << text;
  const std::string line = text.substr(1, text.find("' while processing") - 1);
  EXPECT_NE(test_.Log().Text().find(line), std::string::npos) << line;
}

}  // namespace

TEST_F(ImageCacheDiagnosisTest, TopFoldersOnAnOfflineDriveRaiseOneMessagePerMediumAtStartOnlyWithTheReportFlag) {
  // Q: mapped to a folder of the test, two top folders on it, then the folder gone.
  const std::string drive = test_.Catalogue().dir.Posix("q-drive");
  std::filesystem::create_directories(drive + "/A");
  std::filesystem::create_directories(drive + "/B");
  testsupport::ScopedDriveTable drives(u"Q:=" + plat::FromUtf8(drive));
  ASSERT_TRUE(drives.ok());
  for (const char16_t* folder : {u"Q:\\A\\", u"Q:\\B\\"}) {
    UINT id = 0;
    ASSERT_EQ(test_.Engine().AddFolder(folder, id), testsupport::WebServiceFixture::kEngineOk);
  }
  std::filesystem::remove_all(drive);
  test_.Engine().FileSystem()->InvalidateCaches();

  struct Case {
    DWORD flags;
    size_t messages;
  } const cases[] = {{kReport, 1}, {0, 0}};
  for (const Case& c : cases) {
    Start(c.flags, 50, true);
    const auto messages = Messages(u"drive.unavailable");
    ASSERT_EQ(messages.size(), c.messages) << c.flags;
    if (messages.empty()) continue;
    const std::string text = plat::ToUtf8(messages[0].Text.GetString());
    EXPECT_EQ(text.rfind("Drive/Media off-line: 'Q: (", 0), 0u) << text;
    EXPECT_NE(text.find("'. Note: drive mappings cannot be used in Windows services."), std::string::npos) << text;
    EXPECT_EQ(messages[0].Flags,
              COrvidaWebServices::SSystemMessage::eAdminOnly | COrvidaWebServices::SSystemMessage::eWarning);
    test_.Service().ClearSystemMessages();
  }
}

TEST_F(ImageCacheDiagnosisTest, WithoutVerboseLoggingAStartDiagnosesOnlyItsFirstTwentyFailedLoads) {
  struct Case {
    LONG logLevel;
    const char* prefix;
    size_t diagnosed;
  } const cases[] = {{5, "quiet", 20}, {10, "verbose", 25}};
  for (const Case& c : cases) {
    Start(0, c.logLevel);
    for (int i = 0; i < 25; ++i) {
      const std::u16string name = plat::FromUtf8(std::string(c.prefix) + std::to_string(i) + ".jpg");
      VXPIP image;
      EXPECT_FALSE(cache_.LoadOriginalImage(0, CRKURI(test_.Catalogue().dir.Win(u"gone\\" + name), false), 100, image));
    }
    // The diagnosis's own warning, one per diagnosed load of this case's files.
    const std::string needle = "DIAG: Cannot access file " + test_.Catalogue().dir.Posix("gone/") + c.prefix;
    std::istringstream lines(test_.Log().Text());
    size_t diagnosed = 0;
    for (std::string line; std::getline(lines, line);) diagnosed += line.find(needle) != std::string::npos;
    EXPECT_EQ(diagnosed, c.diagnosed) << c.logLevel;
  }
}
