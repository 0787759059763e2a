// Paths at the service's edge, over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program, with a folder
// "Edge:set" of two files whose names have no Windows form of their own:
// "colon 12:30.jpg" and "caf\xE9.jpg" (a Latin-1 byte, not UTF-8):
// - every route of the service map answers an administrator (full view,
//   debug level 2) without a drive-letter path or a private-use unit of the
//   catalogue's names anywhere in its body, and the routes that carry paths
//   carry the POSIX ones;
// - the files are listed by their real names and POSIX paths (U+FFFD for
//   the byte that is not UTF-8), and each one's own bytes are sent by id
//   from the image route and the download route;
// - a file is downloaded by its POSIX path and by its Windows path, a
//   folder is found by either and by a pattern over either form; a Windows
//   path with a name Windows refuses and a relative path name nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/RKWSServer.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using ClientPathsQuery = std::vector<std::pair<std::string, std::string>>;
using ClientPathsUsers = testsupport::WebServiceUsers;

constexpr const char* kClientPathsFolder = "Edge:set";
constexpr const char* kClientPathsColon = "colon 12:30.jpg";
constexpr const char* kClientPathsLatin = "caf\xE9.jpg";
// What a client is shown of the Latin-1 name.
constexpr const char* kClientPathsLatinShown = "caf\xEF\xBF\xBD.jpg";

// The fixture's catalogue with the edge folder and its two files, each
// catalogued under the Windows form of its name as a listing gives it, and
// beach.jpg with bytes of its own.
struct ClientPathsCatalogue : testsupport::WebServiceFixture {
  ClientPathsCatalogue() {
    dir.Write("Photos/beach.jpg", "the beach's bytes");
    std::filesystem::create_directories(dir.Posix(kClientPathsFolder));
    EXPECT_EQ(engine->AddFolder(CString(FolderWin().c_str()) + u"\\", edge), kEngineOk);
    colon = AddEdgeFile(kClientPathsColon);
    latin = AddEdgeFile(kClientPathsLatin);
  }
  // The catalogue's Windows path of the edge folder, no trailing backslash.
  std::u16string FolderWin() const { return dir.Win(plat::WindowsNameOf(kClientPathsFolder)); }
  std::string FileWin(const char* name) const {
    return plat::ToUtf8(FolderWin() + u"\\" + plat::WindowsNameOf(name));
  }
  std::string FolderPosix() const { return dir.Posix(kClientPathsFolder); }
  std::string FilePosix(const char* name) const { return FolderPosix() + "/" + name; }
  static std::string Bytes(const char* name) { return std::string("the bytes of ") + name; }

  UINT edge = 0, colon = 0, latin = 0;

 private:
  UINT AddEdgeFile(const char* name) {
    std::ofstream(FilePosix(name), std::ios::binary) << Bytes(name);
    CRKCatFile5 file{CString(plat::WindowsNameOf(name).c_str()), 0, edge};
    EXPECT_EQ(engine->AddFile(&file), kEngineOk) << name;
    return file.Oid();
  }
};

// What in a body would be a path or a name in the catalogue's form: a drive
// letter with its backslash (written "\\" in JSON), or a unit of the range
// the Windows forms of names use (U+F000-U+F7FF, EF 80 80 to EF 9F BF in
// UTF-8). Empty when there is none.
std::string ClientPathsWindowsForm(const std::string& body) {
  static const std::regex kDrive(R"([A-Za-z]:\\\\)");
  std::smatch found;
  if (std::regex_search(body, found, kDrive))
    return "a drive path at " + std::to_string(found.position(0)) + ": " + body.substr(found.position(0), 60);
  for (size_t at = body.find('\xEF'); at != std::string::npos && at + 1 < body.size(); at = body.find('\xEF', at + 1)) {
    const unsigned char next = static_cast<unsigned char>(body[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return "a private-use unit at " + std::to_string(at);
  }
  return std::string();
}

std::string ClientPathsMember(const web::JsonValue& object, const std::string& name) {
  const web::JsonValue* value = wstest::Member(object, name);
  return value && value->GetKind() == web::JsonValue::Kind::String ? value->String() : "(none)";
}

// The ids of the array's records, in their order.
std::string ClientPathsIds(const testsupport::WebServiceReply& reply, const std::string& array) {
  const web::JsonValue* list = reply.Member(array);
  if (!list || list->GetKind() != web::JsonValue::Kind::Array) return "!" + reply.body;
  std::string ids;
  for (const web::JsonValue& record : list->Elements())
    if (const web::JsonValue* id = wstest::Member(record, "id"))
      ids += (ids.empty() ? "" : ",") + std::to_string(wshttp::JsonNumber(*id));
  return ids;
}

wshttp::Reply ClientPathsGet(const testsupport::WebServiceServer& server, const std::string& token,
                             const std::string& path, const ClientPathsQuery& query) {
  std::vector<std::string> args{"-G"};
  for (const auto& [name, value] : query) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
  args.insert(args.end(), {"--data-urlencode", "auth_token=" + token});
  args.push_back(server.Url(path));
  return wshttp::Curl(args);
}

COrvidaWebServices::SSettings ClientPathsSettings(const testsupport::WebServiceServer& server,
                                                  const ClientPathsCatalogue& c) {
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.DebugLevel = 2;
  settings.CacheFolder = CString(c.dir.Win(u"webcache").c_str());
  return settings;
}

TEST(ClientPathsOverHttp, NoRouteAnswersWithAPathInTheCataloguesWindowsForm) {
  if (!testsupport::InFreshProcess()) return;
  ClientPathsCatalogue c;
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start(ClientPathsSettings(server, c))) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(ClientPathsUsers::kAdmin, ClientPathsUsers::kAdminPassword).status, 200);

  const std::string colon = std::to_string(c.colon), latin = std::to_string(c.latin), edge = std::to_string(c.edge);
  const std::string files = colon + "," + latin;
  const std::string folder = c.FolderPosix() + "/", colonPath = c.FilePosix(kClientPathsColon);
  struct Row {
    const char* key;
    ClientPathsQuery query;
    std::vector<std::string> holds = {};  // what the body must carry
  };
  // In the order they are sent: the list is made before it is read, the
  // session ends last.
  const Row rows[] = {
      {"GET:/info", {}, {c.dir.Posix("catalogue.rkd5"), c.dir.Posix("webcache"), c.dir.Posix("root")}},
      {"GET:/discover", {}},
      {"GET:/v1/sessionstate", {}},
      {"GET:/v1/maintenancemode", {}},
      {"POST:/v1/authenticate", {}},
      {"GET:/v1/statistics", {}},
      {"GET:/v1/download/file", {{"id", colon}}, {ClientPathsCatalogue::Bytes(kClientPathsColon)}},
      {"GET:/v1/admin/db/diagnosis", {}},
      {"POST:/v1/admin/db/diagnosis", {{"run", "false"}}},
      {"POST:/v1/admin/maintenancemode", {{"enable", "false"}}},
      {"GET:/v1/labelinfo", {}},
      {"GET:/v1/keywords/topn", {}},
      {"GET:/v1/keywords/search", {{"pattern", "a"}}},
      {"GET:/v1/folders", {{"id", "root"}, {"recursive", "true"}}, {folder, c.dir.Posix("Photos/Private/2016") + "/"}},
      {"GET:/v1/folders/files", {{"id", edge}}, {folder, colonPath}},
      {"GET:/v1/files", {{"id", files}}, {colonPath}},
      {"GET:/v1/files/relations", {{"id", files}}},
      {"GET:/v1/files/metadata", {{"id", colon}}},
      {"GET:/v1/files/query", {{"filename", "12:30"}}},
      {"GET:/v1/files/image", {{"id", colon}, {"imagesize", "original"}},
       {ClientPathsCatalogue::Bytes(kClientPathsColon)}},
      {"GET:/v1/files/groups", {{"id", files}, {"groupby", "vxc-file-extension"}}},
      {"GET:/v1/categories", {{"id", "root"}, {"recursive", "true"}}},
      {"GET:/v1/categories/files", {{"id", std::to_string(c.paris)}}},
      {"GET:/v1/collections", {}},
      {"GET:/v1/collections/files", {{"id", std::to_string(c.kRedPin)}}},
      {"GET:/v1/timelinenodes", {{"id", "root"}}},
      {"GET:/v1/timelinenodes/files", {{"id", std::to_string(c.year2016)}}},
      {"GET:/v1/attributes/schema", {}},
      {"GET:/v1/attributes", {{"id", colon}}},
      {"GET:/v1/variables", {{"id", colon}, {"tpl", "{File.Name}"}}},
      {"GET:/v1/filters", {}},
      {"GET:/v1/search/filename", {{"scope", "database"}, {"pattern", "12:30"}}, {colonPath}},
      {"GET:/v1/search/metadata", {{"scope", "database"}, {"pattern", "a"}}},
      {"GET:/v1/search/attributes", {{"scope", "database"}, {"pattern", "a"}}},
      {"POST:/v1/idlist", {{"name", "edge"}, {"op", "set"}, {"id", files}}},
      {"GET:/v1/idlist", {{"name", "edge"}}},
      {"GET:/v1/idlist/size", {{"name", "edge"}}},
      {"POST:/v1/idlist/save", {{"name", "edge"}}},
      {"GET:/v1/idlist/load", {{"name", "edge"}}},
      {"GET:/v1/idlist/validate", {{"name", "edge"}}},
      {"DELETE:/v1/idlist", {{"name", "edge"}}},
      {"POST:/v1/data", {{"name", "edge"}, {"value", "1"}}},
      {"GET:/v1/data", {{"name", "edge"}}},
      {"GET:/v1/data/list", {}},
      {"DELETE:/v1/data", {{"name", "edge"}}},
      {"GET:/v1/sysmessages", {}},
      {"POST:/v1/sysmessages/clear", {}},
      {"POST:/v1/logoff", {}},
  };
  std::set<std::string> served, listed;
  for (const auto& [key, route] : server.Service().Server()->Services()) served.insert(wstest::Utf8(key));
  for (const Row& row : rows) EXPECT_TRUE(listed.insert(row.key).second) << row.key << " is listed twice";
  EXPECT_EQ(listed, served) << "every route has its row";

  for (const Row& row : rows) {
    const std::string key = row.key;
    const std::string method = key.substr(0, key.find(':')), path = key.substr(key.find(':') + 1);
    const testsupport::WebServiceReply reply = admin.Send(method, path, row.query);
    EXPECT_NE(reply.status, 0) << key;
    EXPECT_EQ(ClientPathsWindowsForm(reply.body), "") << key << ": " << reply.body;
    for (const std::string& text : row.holds)
      EXPECT_NE(reply.body.find(text), std::string::npos) << key << " lacks " << text << ": " << reply.body;
  }
}

TEST(ClientPathsOverHttp, FilesCarryTheirRealNamesAndAreServedByIdAndByEitherPath) {
  if (!testsupport::InFreshProcess()) return;
  ClientPathsCatalogue c;
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(ClientPathsUsers::kAdmin, ClientPathsUsers::kAdminPassword).status, 200);
  const std::string& token = admin.Token();

  struct Edge {
    UINT id;
    const char* name;
    std::string shown;  // the name a client sees
    std::string encoded;  // the name in the attachment's extended form
  };
  const Edge edges[] = {{c.colon, kClientPathsColon, kClientPathsColon, "colon%2012%3A30.jpg"},
                        {c.latin, kClientPathsLatin, kClientPathsLatinShown, "caf%EF%BF%BD.jpg"}};
  for (const Edge& e : edges) {
    const testsupport::WebServiceReply listed = admin.Get("/v1/files", {{"id", std::to_string(e.id)}});
    const web::JsonValue* records = listed.Member("files");
    ASSERT_TRUE(records && records->Elements().size() == 1) << listed.body;
    const web::JsonValue& record = records->Elements().front();
    EXPECT_EQ(ClientPathsMember(record, "fileName"), c.FolderPosix() + "/" + e.shown) << e.name;
    EXPECT_EQ(ClientPathsMember(record, "name"), e.shown) << e.name;
    EXPECT_EQ(ClientPathsMember(record, "ext"), ".jpg") << e.name;

    const wshttp::Reply image =
        ClientPathsGet(server, token, "/v1/files/image", {{"id", std::to_string(e.id)}, {"imagesize", "original"}});
    EXPECT_EQ(image.status, 200) << e.name;
    EXPECT_EQ(image.body, ClientPathsCatalogue::Bytes(e.name)) << e.name;
    const wshttp::Reply download = ClientPathsGet(server, token, "/v1/download/file", {{"id", std::to_string(e.id)}});
    EXPECT_EQ(download.status, 200) << e.name;
    EXPECT_EQ(download.body, ClientPathsCatalogue::Bytes(e.name)) << e.name;
    EXPECT_NE(download.Header("Content-Disposition").value_or("").find("filename*=UTF-8''" + e.encoded),
              std::string::npos)
        << e.name << ": " << download.Header("Content-Disposition").value_or("(none)");
  }

  // A download by path: the bytes sent, or "" for a path that names nothing.
  const std::string beachWin = plat::ToUtf8(c.dir.Win(u"Photos\\beach.jpg"));
  std::string beachSlashes = beachWin;
  for (char& ch : beachSlashes)
    if (ch == '\\') ch = '/';
  const std::string colonBytes = ClientPathsCatalogue::Bytes(kClientPathsColon);
  struct PathRow {
    const char* what;
    std::string path;
    std::string bytes;
  };
  const PathRow paths[] = {
      {"POSIX path", c.FilePosix(kClientPathsColon), colonBytes},
      {"POSIX path with a dot-dot", c.dir.Posix("Photos/../") + kClientPathsFolder + "/" + kClientPathsColon, colonBytes},
      {"the catalogue's Windows path", c.FileWin(kClientPathsColon), colonBytes},
      {"the Windows path of a byte that is not UTF-8", c.FileWin(kClientPathsLatin),
       ClientPathsCatalogue::Bytes(kClientPathsLatin)},
      {"plain POSIX path", c.dir.Posix("Photos/beach.jpg"), "the beach's bytes"},
      {"plain Windows path", beachWin, "the beach's bytes"},
      {"Windows path with slashes", beachSlashes, "the beach's bytes"},
      {"a Windows path with a colon in a name",
       plat::ToUtf8(c.dir.Win(u"Edge:set\\colon 12:30.jpg")), ""},
      {"a relative path", std::string(kClientPathsFolder) + "/" + kClientPathsColon, ""},
      {"a path the catalogue lacks", c.dir.Posix("Photos/nothing.jpg"), ""},
  };
  for (const PathRow& row : paths) {
    const wshttp::Reply reply = ClientPathsGet(server, token, "/v1/download/file", {{"path", row.path}});
    EXPECT_EQ(reply.status, row.bytes.empty() ? 400 : 200) << row.what << ": " << row.path << ": " << reply.body;
    if (!row.bytes.empty()) EXPECT_EQ(reply.body, row.bytes) << row.what;
  }

  // A folder by either form of its path, and by a pattern over either.
  const std::string edge = std::to_string(c.edge);
  const std::pair<ClientPathsQuery, std::string> folders[] = {
      {{{"path", c.FolderPosix()}}, edge},
      {{{"path", c.FolderPosix() + "/"}}, edge},
      {{{"path", plat::ToUtf8(c.FolderWin())}}, edge},
      {{{"path", "Edge:set"}}, ""},
      {{{"regexp", "path,/Edge:set$"}}, edge},
      {{{"regexp", "path,\\\\Edge\xEF\x80\xBA" "set$"}}, edge},
      {{{"regexp", "name,^Edge:set$"}}, edge},
  };
  for (const auto& [query, expected] : folders) {
    const testsupport::WebServiceReply reply = admin.Get("/v1/folders", query);
    EXPECT_EQ(ClientPathsIds(reply, "folders"), expected) << query.back().second << ": " << reply.body;
  }
}

}  // namespace
