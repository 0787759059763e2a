// GET /v1/files/image served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program, with cache images,
// originals and the fallback picture written by the test:
// - every way of the endpoint as rows of one table: a present cache image
//   (its bytes), a missing thumbnail made when asked for (from the stored
//   one, at its own size), one that cannot be made with "default" (the
//   thumbnail, then the fallback for a box size) and without it (404/1107), a bad and a missing id, the originals with and without the
//   right, a protected file, a web stand-in sent for the original, but the
//   file asked for when the stand-in lies outside the restricted user's
//   set, and the restricted user's forbidden id, also for the original;
// - an image handed out gets its access time set to now, its write time
//   kept, on a file whose access time the mount would not have renewed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/TextConv.h"

namespace {

using FileImageQuery = std::vector<std::pair<std::string, std::string>>;

constexpr const char16_t* kFileImageNoOriginals = u"plain";
constexpr const char16_t* kFileImageNoOriginalsPassword = u"plain-secret";

std::string FileImageBytes(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture's catalogue with the originals' own bytes, harbour protected,
// family standing in for beach on the web (an enabled definition of the
// web verb) and a stored JPEG thumbnail of harbour.
struct FileImageCatalogue : testsupport::WebServiceFixture {
  FileImageCatalogue() {
    for (const auto& [file, relative] : {std::pair<UINT, std::string>{beach, "Photos/beach.jpg"},
                                         {harbour, "Photos/harbour.jpg"},
                                         {family, "Photos/Private/family.jpg"}})
      dir.Write(relative, "original of " + relative);
    EXPECT_TRUE(engine->CollectionManager().SetProtection(std::vector<UINT>{harbour}, true, false));
    VXPIP pip;
    EXPECT_TRUE(vxpiptest::MakePattern(pip, 160, 120));
    VXBlob bytes;
    EXPECT_TRUE(pip.SaveToMemory(bytes, VXPIP::eFormatJPG, 24, 90, 0.0, false));
    CRKThumb thumb(harbour);
    thumb.Create(160, 120, CRKThumb::eFormatJPEG, bytes.Size(), bytes.Buffer());
    EXPECT_EQ(engine->AddThumb(harbour, thumb), kEngineOk);
  }

  // Family stands in for beach on the web (an enabled definition of the web
  // verb).
  void AddWebStandIn() {
    CRKRelationManager& relations = engine->RelationManager();
    SRelationDef web;
    web.Name = u"Web";
    web.Type = eRelationVersion;
    web.MasterPattern = u"^no file has this name$";
    web.Verbs = eVerbWeb;
    web.Flags = SRelationDef::eFlagEnabled;
    EXPECT_TRUE(relations.AddDef(web));
    EXPECT_TRUE(relations.CreateManualRelation(beach, std::vector<UINT>{family}, web.Oid));
  }

  // The cache image's place: the cache folder, the database's id, the first
  // two digits of the file's id, then id "_" size code extension.
  std::string CachePath(UINT file, const std::string& code) {
    const std::string id = std::to_string(file);
    return dir.Posix("webcache/" + plat::ToUtf8(engine->GetUniqueIDString().GetString()) + "/" + id.substr(0, 2) + "/" +
                     id + "_" + code + ".jpg");
  }
  void WriteCacheImage(UINT file, const std::string& code, const std::string& content) {
    const std::string path = CachePath(file, code);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
};

COrvidaWebServices::SSettings FileImageSettings(testsupport::WebServiceServer& server, FileImageCatalogue& catalogue) {
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.CacheFolder = CString(catalogue.dir.Win(u"webcache").c_str());
  settings.CacheSizes = {{u"LARGE", 800}, {u"MEDIUM", 400}};
  COrvidaWebServices::SSettings::SGroup plain;
  plain.Name = u"no-originals";
  plain.Flags = 0;
  settings.Groups.push_back(plain);
  settings.Users.push_back(testsupport::WebServiceUsers::User(kFileImageNoOriginals, kFileImageNoOriginalsPassword,
                                                              rkws::RoleUser, u"no-originals"));
  return settings;
}

TEST(FileImageOverHttp, EachRequestGetsItsImageTheFallbackOrItsOneErrorReply) {
  if (!testsupport::InFreshProcess()) return;
  FileImageCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start(FileImageSettings(server, catalogue))) << server.LogText();
  FileImageCatalogue& c = catalogue;
  c.WriteCacheImage(c.beach, "l800", "beach at 800");
  c.WriteCacheImage(c.harbour, "l800", "harbour at 800");
  std::filesystem::create_directories(c.dir.Posix("root/resources/img"));
  c.dir.Write("root/resources/img/404-file-256.png", "the fallback picture");
  const std::string beach = std::to_string(c.beach), harbour = std::to_string(c.harbour),
                    family = std::to_string(c.family);
  const std::string harbourThumb = c.CachePath(c.harbour, "t");
  using Users = testsupport::WebServiceUsers;

  struct Row {
    const char* what;
    const char16_t* user;
    const char16_t* password;
    FileImageQuery query;
    int status;
    int64_t code;      // the error reply's code; 0 for a picture
    std::string body;  // the picture's bytes; "thumbnail": those of the thumbnail's cache image
  };
  // Before family stands in for beach, then after.
  const Row ownRows[] = {
      {"the thumbnail asked for: made from the stored one",
       Users::kAdmin,
       Users::kAdminPassword,
       {{"id", harbour}, {"imagesize", "T"}},
       200,
       0,
       "thumbnail"},
      {"a present cache image",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "large"}},
       200,
       0,
       "beach at 800"},
      {"a missing size without default",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "medium"}},
       404,
       1107,
       ""},
      {"a missing size with default: the thumbnail made",
       Users::kAdmin,
       Users::kAdminPassword,
       {{"id", harbour}, {"imagesize", "medium"}, {"default", ""}},
       200,
       0,
       "thumbnail"},
      {"the thumbnail asked for, now present",
       Users::kAdmin,
       Users::kAdminPassword,
       {{"id", harbour}, {"imagesize", "T"}},
       200,
       0,
       "thumbnail"},
      {"no thumbnail to make: the fallback",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "medium"}, {"default", ""}},
       200,
       0,
       "the fallback picture"},
      {"id=abc", Users::kAdmin, Users::kAdminPassword, {{"id", "abc"}, {"imagesize", "large"}}, 404, 1107, ""},
      {"id=abc with default",
       Users::kAdmin,
       Users::kAdminPassword,
       {{"id", "abc"}, {"imagesize", "large"}, {"default", "1"}},
       200,
       0,
       "the fallback picture"},
      {"id missing", Users::kAdmin, Users::kAdminPassword, {{"imagesize", "large"}}, 400, 1102, ""},
      {"an unknown size", Users::kAdmin, Users::kAdminPassword, {{"id", beach}, {"imagesize", "huge"}}, 400, 1102, ""},
      {"a protected file",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", harbour}, {"imagesize", "large"}},
       404,
       1105,
       ""},
      {"a protected file with the right",
       Users::kUnrestricted,
       Users::kUnrestrictedPassword,
       {{"id", harbour}, {"imagesize", "large"}},
       200,
       0,
       "harbour at 800"},
      {"a forbidden file",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", family}, {"imagesize", "large"}, {"default", ""}},
       400,
       1106,
       ""},
      {"a forbidden original",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", family}, {"imagesize", "original"}},
       400,
       1106,
       ""},
      {"an original without the right",
       kFileImageNoOriginals,
       kFileImageNoOriginalsPassword,
       {{"id", family}, {"imagesize", "original"}},
       400,
       1102,
       ""},
      {"a protected original",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", harbour}, {"imagesize", "original"}},
       404,
       1105,
       ""},
      {"a protected original with the right",
       Users::kUnrestricted,
       Users::kUnrestrictedPassword,
       {{"id", harbour}, {"imagesize", "original"}},
       200,
       0,
       "original of Photos/harbour.jpg"},
      {"an original",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "original"}},
       200,
       0,
       "original of Photos/beach.jpg"},
  };
  const Row standInRows[] = {
      {"an original: its web stand-in",
       Users::kUnrestricted,
       Users::kUnrestrictedPassword,
       {{"id", beach}, {"imagesize", "original"}},
       200,
       0,
       "original of Photos/Private/family.jpg"},
      {"a stand-in outside the set: the file itself",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "original"}},
       200,
       0,
       "original of Photos/beach.jpg"},
      {"a cache image whose stand-in lies outside the set: none",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "large"}},
       404,
       1107,
       ""},
      {"a cache image whose stand-in lies outside the set, with default: the fallback picture",
       Users::kRestricted,
       Users::kRestrictedPassword,
       {{"id", beach}, {"imagesize", "large"}, {"default", ""}},
       200,
       0,
       "the fallback picture"},
  };
  const auto check = [&](const Row& row) {
    SCOPED_TRACE(row.what);
    testsupport::WebServiceClient client(server);
    const int loggedIn = client.LogIn(row.user, row.password).status;
    ASSERT_EQ(loggedIn, 200);
    const testsupport::WebServiceReply reply = client.Get("/v1/files/image", row.query);
    EXPECT_EQ(reply.status, row.status) << reply.body;
    EXPECT_EQ(reply.ErrorCode(), row.code) << reply.body;
    if (row.code != 0) return;
    if (row.body == "thumbnail") {
      const std::string made = FileImageBytes(harbourThumb);
      EXPECT_GT(made.size(), 100u) << "no thumbnail image at " << harbourThumb;
      EXPECT_EQ(reply.body, made);
    } else {
      EXPECT_EQ(reply.body, row.body);
    }
  };
  for (const Row& row : ownRows) check(row);
  c.AddWebStandIn();
  c.WriteCacheImage(c.family, "l800", "family at 800");
  for (const Row& row : standInRows) check(row);
  // Without a token nothing is sent but the session error.
  const testsupport::WebServiceReply anonymous =
      testsupport::WebServiceClient(server).Get("/v1/files/image", {{"id", beach}, {"imagesize", "large"}});
  EXPECT_EQ(anonymous.ErrorCode(), 2000);
  EXPECT_EQ(anonymous.body.find("beach at 800"), std::string::npos);
}

TEST(FileImageOverHttp, AnImageHandedOutHasItsAccessTimeRenewedAndItsWriteTimeKept) {
  if (!testsupport::InFreshProcess()) return;
  FileImageCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start(FileImageSettings(server, catalogue))) << server.LogText();
  catalogue.WriteCacheImage(catalogue.beach, "l800", "beach at 800");
  const std::string path = catalogue.CachePath(catalogue.beach, "l800");
  // As a noatime mount leaves it: read long ago, written an hour ago.
  const time_t now = ::time(nullptr);
  const struct timeval old[2] = {{now - 40 * 86400, 0}, {now - 3600, 0}};
  ASSERT_EQ(::utimes(path.c_str(), old), 0);
  testsupport::WebServiceClient client(server);
  ASSERT_EQ(client.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  for (int request = 0; request < 2; ++request) {  // the file, then the look-up cache's hit
    SCOPED_TRACE(request);
    ASSERT_EQ(::utimes(path.c_str(), old), 0);
    const testsupport::WebServiceReply reply =
        client.Get("/v1/files/image", {{"id", std::to_string(catalogue.beach)}, {"imagesize", "large"}});
    EXPECT_EQ(reply.body, "beach at 800");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_GE(info.st_atime, now);
    EXPECT_EQ(info.st_mtime, now - 3600);
  }
}

}  // namespace
