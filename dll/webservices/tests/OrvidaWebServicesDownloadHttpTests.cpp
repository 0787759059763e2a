// GET /v1/download/file served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program, over originals
// with bytes of their own and a secret file beside the catalogue:
// - every check as rows of one table, in the endpoint's order: the
//   original-files right first whatever the ids, exactly one id, the
//   protected-files right, the restricted user's forbidden file answered as
//   an id that does not exist, the attachment's name from "filename"
//   (empty, with CR LF and a quote, with "../x"), a file the catalogue
//   cannot locate and one off disk (404/1108), maintenance mode (503/1000);
//   every byte sent is the catalogued file's;
// - hostile ids, paths, lists and names: whatever a request asks, a reply
//   with a body is a catalogued file the session may see, never the secret
//   file, a system file or a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/TextConv.h"

namespace {

using DownloadQuery = std::vector<std::pair<std::string, std::string>>;
using DownloadUsers = testsupport::WebServiceUsers;

constexpr const char16_t* kDownloadNoOriginals = u"plain";
constexpr const char16_t* kDownloadNoOriginalsPassword = u"plain-secret";
constexpr const char* kDownloadSecret = "the secret beside the catalogue";

// The fixture's catalogue with the originals' own bytes, harbour protected,
// and a secret file in the test folder that no catalogue names.
struct DownloadCatalogue : testsupport::WebServiceFixture {
  DownloadCatalogue() {
    for (const auto& [file, relative] : Files()) dir.Write(relative, "original of " + relative);
    dir.Write("secret.txt", kDownloadSecret);
    dir.Write("Photos/uncatalogued.jpg", kDownloadSecret);
    EXPECT_TRUE(engine->CollectionManager().SetProtection(std::vector<UINT>{harbour}, true, false));
  }
  std::vector<std::pair<UINT, std::string>> Files() const {
    return {{beach, "Photos/beach.jpg"},
            {harbour, "Photos/harbour.jpg"},
            {family, "Photos/Private/family.jpg"},
            {birthday, "Photos/Private/2016/birthday.jpg"},
            {party, "Photos/Private/2016/party.jpg"}};
  }
  std::string Bytes(UINT file) const {
    for (const auto& [id, relative] : Files())
      if (id == file) return "original of " + relative;
    return std::string();
  }
};

COrvidaWebServices::SSettings DownloadSettings(testsupport::WebServiceServer& server) {
  COrvidaWebServices::SSettings settings = server.Settings();
  COrvidaWebServices::SSettings::SGroup plain;
  plain.Name = u"no-originals";
  plain.Flags = 0;
  settings.Groups.push_back(plain);
  settings.Users.push_back(
      DownloadUsers::User(kDownloadNoOriginals, kDownloadNoOriginalsPassword, rkws::RoleUser, u"no-originals"));
  return settings;
}

// The reply with its headers, for the token's session.
wshttp::Reply DownloadGet(const testsupport::WebServiceServer& server, const std::string& token,
                          const DownloadQuery& query) {
  std::vector<std::string> args{"-G"};
  for (const auto& [name, value] : query) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
  if (!token.empty()) args.insert(args.end(), {"--data-urlencode", "auth_token=" + token});
  args.push_back(server.Url("/v1/download/file"));
  return wshttp::Curl(args);
}

int64_t DownloadErrorCode(const wshttp::Reply& reply) {
  testsupport::WebServiceReply parsed;
  std::string error;
  if (!web::ParseJson(reply.body, parsed.json, error)) return 0;
  return parsed.ErrorCode();
}

// Logs each user in once; the tokens by user.
std::map<std::u16string, std::string> DownloadTokens(const testsupport::WebServiceServer& server) {
  const std::pair<const char16_t*, const char16_t*> users[] = {{DownloadUsers::kAdmin, DownloadUsers::kAdminPassword},
                                                               {DownloadUsers::kRestricted, DownloadUsers::kRestrictedPassword},
                                                               {DownloadUsers::kUnrestricted, DownloadUsers::kUnrestrictedPassword},
                                                               {kDownloadNoOriginals, kDownloadNoOriginalsPassword}};
  std::map<std::u16string, std::string> tokens;
  for (const auto& [id, password] : users) {
    testsupport::WebServiceClient client(server);
    EXPECT_EQ(client.LogIn(id, password).status, 200) << plat::ToUtf8(id);
    tokens[id] = client.Token();
  }
  return tokens;
}

TEST(DownloadOverHttp, EachCheckDecidesInItsOrderAndOnlyTheCataloguedBytesAreSent) {
  if (!testsupport::InFreshProcess()) return;
  DownloadCatalogue c;
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start(DownloadSettings(server))) << server.LogText();
  std::map<std::u16string, std::string> tokens = DownloadTokens(server);
  // The session's list keeps the id of a file removed from the catalogue
  // since: the engine has no location for it.
  {
    testsupport::WebServiceClient admin(server);
    admin.SetToken(tokens[DownloadUsers::kAdmin]);
    ASSERT_EQ(admin.Post("/v1/idlist", {{"name", "ghost"}, {"op", "set"}, {"id", std::to_string(c.birthday)}}).status,
              204);
    ASSERT_EQ(c.Engine().RemoveFile(c.birthday, true, true), c.kEngineOk);
  }
  ASSERT_TRUE(std::filesystem::remove(c.dir.Posix("Photos/Private/2016/party.jpg")));
  const std::string beach = std::to_string(c.beach), harbour = std::to_string(c.harbour),
                    family = std::to_string(c.family), party = std::to_string(c.party);

  struct Row {
    const char* what;
    const char16_t* user;
    DownloadQuery query;
    int status;
    int64_t code;           // the error reply's code; 0 for a file
    UINT file;              // the file whose bytes come
    std::string name;       // the attachment's name
  };
  const Row rows[] = {
      {"one file", DownloadUsers::kAdmin, {{"id", beach}}, 200, 0, c.beach, "beach.jpg"},
      {"two ids", DownloadUsers::kAdmin, {{"id", beach + "," + harbour}}, 400, 1102, 0, ""},
      {"two ids as a range", DownloadUsers::kAdmin, {{"id", beach + "-" + harbour}}, 400, 1102, 0, ""},
      {"no id", DownloadUsers::kAdmin, {}, 400, 1102, 0, ""},
      {"no original-files right", kDownloadNoOriginals, {{"id", beach}}, 400, 1101, 0, ""},
      {"no original-files right, two ids", kDownloadNoOriginals, {{"id", beach + "," + harbour}}, 400, 1101, 0, ""},
      {"no original-files right, no id", kDownloadNoOriginals, {}, 400, 1101, 0, ""},
      {"a protected file without the right", DownloadUsers::kRestricted, {{"id", harbour}}, 404, 1105, 0, ""},
      {"a protected file with the right", DownloadUsers::kUnrestricted, {{"id", harbour}}, 200, 0, c.harbour,
       "harbour.jpg"},
      {"a file outside the restricted user's set", DownloadUsers::kRestricted, {{"id", family}}, 400, 1102, 0, ""},
      {"an id that does not exist", DownloadUsers::kRestricted, {{"id", "999999"}}, 400, 1102, 0, ""},
      {"filename given but empty", DownloadUsers::kAdmin, {{"id", beach}, {"filename", ""}}, 200, 0, c.beach, "beach.jpg"},
      {"filename with CR LF and a quote",
       DownloadUsers::kAdmin,
       {{"id", beach}, {"filename", "a\r\nSet-Cookie: x=\"1\".jpg"}},
       200,
       0,
       c.beach,
       "aSet-Cookie: x=\\\"1\\\".jpg"},
      {"filename ../x", DownloadUsers::kAdmin, {{"id", beach}, {"filename", "../x"}}, 200, 0, c.beach, "x"},
      {"filename ..\\..\\x", DownloadUsers::kAdmin, {{"id", beach}, {"filename", "..\\..\\x"}}, 200, 0, c.beach, "x"},
      {"filename ..", DownloadUsers::kAdmin, {{"id", beach}, {"filename", ".."}}, 200, 0, c.beach, "beach.jpg"},
      {"a file the engine cannot locate", DownloadUsers::kAdmin, {{"idlist", "ghost"}}, 404, 1108, 0, ""},
      {"a catalogued file off disk", DownloadUsers::kAdmin, {{"id", party}}, 404, 1108, 0, ""},
  };
  for (const Row& row : rows) {
    const wshttp::Reply reply = DownloadGet(server, tokens[row.user], row.query);
    EXPECT_EQ(reply.status, row.status) << row.what << ": " << reply.body;
    if (row.code != 0) {
      EXPECT_EQ(DownloadErrorCode(reply), row.code) << row.what << ": " << reply.body;
      continue;
    }
    EXPECT_EQ(reply.body, c.Bytes(row.file)) << row.what;
    EXPECT_EQ(reply.Count("Content-Disposition"), 1u) << row.what;
    EXPECT_EQ(reply.Count("Set-Cookie"), 0u) << row.what;
    const std::string prefix = "attachment; filename=\"" + row.name + "\";";
    EXPECT_EQ(reply.Header("Content-Disposition").value_or("").substr(0, prefix.size()), prefix) << row.what;
  }
  // The forbidden file is answered exactly as a file that does not exist.
  EXPECT_EQ(DownloadGet(server, tokens[DownloadUsers::kRestricted], {{"id", family}}).body,
            DownloadGet(server, tokens[DownloadUsers::kRestricted], {{"id", "999999"}}).body);

  server.Service().SetMaintenanceMode(true);
  const wshttp::Reply closed = DownloadGet(server, tokens[DownloadUsers::kAdmin], {{"id", beach}});
  EXPECT_EQ(closed.status, 503);
  EXPECT_EQ(DownloadErrorCode(closed), 1000) << closed.body;
}

TEST(DownloadOverHttp, NoRequestSendsAFileTheCatalogueDoesNotHoldForTheSession) {
  if (!testsupport::InFreshProcess()) return;
  DownloadCatalogue c;
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start(DownloadSettings(server))) << server.LogText();
  std::map<std::u16string, std::string> tokens = DownloadTokens(server);
  const std::string beach = std::to_string(c.beach), family = std::to_string(c.family);
  const std::string secretWin = plat::ToUtf8(c.dir.Win(u"secret.txt"));
  const std::string photosWin = plat::ToUtf8(c.dir.Win(u"Photos"));
  const std::vector<DownloadQuery> hostile = {
      {{"id", "../../secret.txt"}},
      {{"id", "/etc/passwd"}},
      {{"id", "0"}},
      {{"id", "-1"}},
      {{"id", "4294967295"}},
      {{"id", "18446744073709551617"}},
      {{"id", " " + beach + " "}},
      {{"id", beach + "/../secret.txt"}},
      {{"id", beach + "\r\n"}},
      {{"id", family}, {"id", beach}},
      {{"path", secretWin}},
      {{"path", "/etc/passwd"}},
      {{"path", "C:\\etc\\passwd"}},
      {{"path", photosWin + "\\..\\secret.txt"}},
      {{"path", photosWin + "\\uncatalogued.jpg"}},
      {{"path", photosWin + "\\"}},
      {{"path", photosWin + "\\Private\\family.jpg"}},
      {{"idlist", "../../secret.txt"}},
      {{"idlist", "ghost"}},
      {{"id", beach}, {"filename", "/etc/passwd"}},
      {{"id", beach}, {"path", secretWin}},
  };
  for (const char16_t* user : {DownloadUsers::kRestricted, DownloadUsers::kAdmin}) {
    for (const DownloadQuery& query : hostile) {
      std::string asked;
      for (const auto& [name, value] : query) asked += name + "=" + value + " ";
      const wshttp::Reply reply = DownloadGet(server, tokens[user], query);
      EXPECT_NE(reply.status, 0) << asked;
      EXPECT_EQ(reply.body.find(kDownloadSecret), std::string::npos) << asked;
      EXPECT_EQ(reply.body.find("root:"), std::string::npos) << asked;
      if (reply.status != 200) continue;
      bool catalogued = false;
      for (const auto& [file, relative] : c.Files())
        if (reply.body == c.Bytes(file) && (user != DownloadUsers::kRestricted || file == c.beach || file == c.harbour))
          catalogued = true;
      EXPECT_TRUE(catalogued) << plat::ToUtf8(user) << " " << asked << ": " << reply.body;
      // A protected file never reaches the restricted user.
      if (user == DownloadUsers::kRestricted) {
        EXPECT_NE(reply.body, c.Bytes(c.harbour)) << asked;
      }
    }
  }
}

}  // namespace
