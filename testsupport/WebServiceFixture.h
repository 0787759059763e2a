#pragma once
// What the web-service tests serve: a database made by the engine and filled
// through it, as a scan and a user would leave it, in a folder of the test.
//
//   Photos\                 beach.jpg (2015-03-10), harbour.jpg (2016-06-15)
//   Photos\Private\         family.jpg (2016-06-20)
//   Photos\Private\2016\    birthday.jpg (2016-11-02), party.jpg (2017-01-05)
//
// The files are real files on disk; each carries its capture date, so the
// timeline has year, month and day nodes for them. Categories: Places with
// Paris (beach, family) and Rome (birthday), People with Ann (harbour,
// party). Collections: the stored pins Red (beach, birthday) and Green
// (party) below their container Pins. Every id a test needs is a member.
//
// The engine runs without ExifTool and without plug-ins; one thread at a
// time builds the fixture, after which the engine's own locks hold.
//
// Beside it: the users every endpoint's tests log in as (WebServiceUsers),
// the web services served over that catalogue on 127.0.0.1
// (WebServiceServer) and a client that logs in and sends requests through
// the curl program (WebServiceClient).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "web/JsonReader.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/service/OrvidaWebServicesCW.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace testsupport {

struct WebServiceFixture {
  static constexpr DWORD kEngineOk = 10001;
  // The stored pins and their container: built-in collections of every database.
  static constexpr int kPins = CRKCollectionManager::eTypePinRoot;
  static constexpr int kRedPin = CRKCollectionManager::eTypePinRed;
  static constexpr int kGreenPin = CRKCollectionManager::eTypePinGreen;

  WebServiceFixture() : databasePath(dir.Win(u"catalogue.rkd5")) {
    log.Open(dir.Win(u"engine.log"), 50);
    MakeEngine();
    const auto create = [&] {
      return engine->Create(CString(databasePath.c_str()), nullptr, 0, CRKEngine5::SCreateInfo());
    };
    EXPECT_EQ(TimedFixture(fixturekind::kCatalogue, create), kEngineOk);
    EXPECT_EQ(engine->Open(CString(databasePath.c_str()), nullptr, 0, false, true, false), kEngineOk);
    photos = AddFolder("Photos");
    privateFolder = AddFolder("Photos/Private");
    private2016 = AddFolder("Photos/Private/2016");
    beach = AddFile(photos, "Photos", u"beach.jpg", 2015, 3, 10);
    harbour = AddFile(photos, "Photos", u"harbour.jpg", 2016, 6, 15);
    family = AddFile(privateFolder, "Photos/Private", u"family.jpg", 2016, 6, 20);
    birthday = AddFile(private2016, "Photos/Private/2016", u"birthday.jpg", 2016, 11, 2);
    party = AddFile(private2016, "Photos/Private/2016", u"party.jpg", 2017, 1, 5);
    places = AddCategory(u"Places", 0, {});
    paris = AddCategory(u"Paris", places, {beach, family});
    rome = AddCategory(u"Rome", places, {birthday});
    people = AddCategory(u"People", 0, {});
    ann = AddCategory(u"Ann", people, {harbour, party});
    CRKCollectionManager& collections = engine->CollectionManager();
    EXPECT_TRUE(collections.SetCollectionOids(kRedPin, std::vector<UINT>{beach, birthday}, true));
    EXPECT_TRUE(collections.SetCollectionOids(kGreenPin, std::vector<UINT>{party}, true));
    year2015 = Node({CRKTimelineNode::eYear, 2015, 2015, 0, 0});
    year2016 = Node({CRKTimelineNode::eYear, 2016, 2016, 0, 0});
    year2017 = Node({CRKTimelineNode::eYear, 2017, 2017, 0, 0});
    june2016 = Node({CRKTimelineNode::eMonth, 2016, 6, 0, 0});
  }
  ~WebServiceFixture() {
    if (engine && engine->IsOpen()) engine->Close(nullptr, 0);
  }
  WebServiceFixture(const WebServiceFixture&) = delete;
  WebServiceFixture& operator=(const WebServiceFixture&) = delete;

  CRKEngine5& Engine() { return *engine; }
  // The folder's catalogue path as the access lists test it: "C:\...\Photos".
  CString FolderPath(const std::string& relative) const { return CString(dir.Win(Win(relative)).c_str()); }
  // The timeline node's id; 0 when the timeline has no such node.
  UINT Node(const CRKTimelineNode::SKey& key) {
    CRKTimeline* timeline = engine->Timeline();
    const CRKTimelineNode* node = timeline ? timeline->GetNode(key) : nullptr;
    EXPECT_NE(node, nullptr) << key.type << "/" << key.year << "/" << key.value;
    return node ? static_cast<UINT>(node->ID()) : 0;
  }
  // Every node below the node (the node itself excluded), as the timeline lists them.
  std::vector<UINT> NodesBelow(UINT node) {
    std::vector<UINT> ids;
    EXPECT_TRUE(engine->Timeline()->GetNodeChildren(static_cast<int>(node), ids, true)) << node;
    return ids;
  }

  // Stores the folder or category record as it stands, past the
  // catalogue's checks, and opens the catalogue again so that it reads the
  // record back: a damaged tree as a crash or another program leaves it.
  template <typename Record>
  void WriteStoredRecord(const Record& record) {
    CatalogTables tables(engine->DB());
    EXPECT_EQ(tables.Put(record), 0) << record.Oid();
    EXPECT_EQ(engine->Close(nullptr, 0), kEngineOk);
    EXPECT_EQ(engine->Open(CString(databasePath.c_str()), nullptr, 0, false, true, false), kEngineOk);
  }

  TestFolder dir;
  std::u16string databasePath;
  CTZLLogfile log;
  VXFileSystem fileSystem;
  std::unique_ptr<CRKEngine5> engine;

  UINT photos = 0, privateFolder = 0, private2016 = 0;
  UINT beach = 0, harbour = 0, family = 0, birthday = 0, party = 0;
  UINT places = 0, paris = 0, rome = 0, people = 0, ann = 0;
  UINT year2015 = 0, year2016 = 0, year2017 = 0, june2016 = 0;

 private:
  static std::u16string Win(const std::string& relative) {
    std::u16string path(relative.begin(), relative.end());
    for (char16_t& c : path)
      if (c == u'/') c = u'\\';
    return path;
  }
  void MakeEngine() {
    engine = std::make_unique<CRKEngine5>(&log, nullptr, &fileSystem);
    engine->VXPGetProperty(1100)->SetString(CString(dir.Win(u"cache").c_str()));
    engine->VXPGetProperty(35)->SetString(u"fixture");
    // No tool: the opening compares no tool version and rebuilds no tag table.
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir.Win(u"no-tool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
  }
  UINT AddFolder(const std::string& relative) {
    std::filesystem::create_directories(dir.Posix(relative));
    UINT id = 0;
    EXPECT_EQ(engine->AddFolder(FolderPath(relative) + u"\\", id), kEngineOk) << relative;
    return id;
  }
  UINT AddFile(UINT folder, const std::string& relative, const char16_t* name, int year, int month, int day) {
    dir.Write(relative + "/" + std::string(name, name + std::char_traits<char16_t>::length(name)), "x");
    CRKCatFile5 file{CString(name), 0, folder};
    file.Properties().DateTime = static_cast<DATE>(COleDateTime(year, month, day, 12, 0, 0));
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    EXPECT_EQ(engine->AddFile(&file), kEngineOk) << relative;
    return file.Oid();
  }
  UINT AddCategory(const char16_t* name, UINT parent, const std::vector<UINT>& files) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    EXPECT_EQ(engine->AddGroup(&group, false), kEngineOk);
    if (!files.empty()) {
      EXPECT_EQ(engine->AddGroupFiles(group.Oid(), files, false, 0), kEngineOk);
    }
    return group.Oid();
  }
};

// The users every endpoint's tests log in as, in a configuration with
// authentication on. Their passwords are hashed at a small count, so that a
// log-in costs the tests little.
struct WebServiceUsers {
  static constexpr unsigned int kIterations = 10;
  // An administrator of the group "everything".
  static constexpr const char16_t* kAdmin = u"admin";
  static constexpr const char16_t* kAdminPassword = u"admin-secret";
  // A user of the group "public": every folder but Photos\Private and below
  // it; original files allowed, protected files not.
  static constexpr const char16_t* kRestricted = u"restricted";
  static constexpr const char16_t* kRestrictedPassword = u"restricted-secret";
  // A user of the group "everything": no access list, every right.
  static constexpr const char16_t* kUnrestricted = u"viewer";
  static constexpr const char16_t* kUnrestrictedPassword = u"viewer-secret";
  static constexpr const char16_t* kPublicGroup = u"public";
  static constexpr const char16_t* kEverythingGroup = u"everything";

  static COrvidaWebServices::SSettings::SUser User(const char16_t* id, const char16_t* password, rkws::ERole role,
                                                   const char16_t* group) {
    COrvidaWebServices::SSettings::SUser user(id, CRKWSConfig::HashPasswordForTesting(password, kIterations));
    user.Role = role;
    user.GroupNames = {group};
    return user;
  }
  // The groups and users above put into the settings, authentication on.
  static void Add(COrvidaWebServices::SSettings& settings) {
    settings.Flags |= COrvidaWebServices::SSettings::eFlagAuthentication;
    COrvidaWebServices::SSettings::SGroup everything, restricted;
    everything.Name = kEverythingGroup;
    everything.Flags = CRKWSSession::SData::eRightOriginalFiles | CRKWSSession::SData::eRightProtectedFiles;
    restricted.Name = kPublicGroup;
    restricted.Flags = CRKWSSession::SData::eRightOriginalFiles;
    restricted.ACL = {CRKWSACL::SACL(CRKWSACL::SACL::OpInclude, CRKWSACL::SACL::ACLFolder, u".*"),
                      CRKWSACL::SACL(CRKWSACL::SACL::OpExclude, CRKWSACL::SACL::ACLFolder, u"\\\\Photos\\\\Private")};
    settings.Groups = {everything, restricted};
    settings.Users = {User(kAdmin, kAdminPassword, rkws::RoleAdmin, kEverythingGroup),
                      User(kRestricted, kRestrictedPassword, rkws::RoleUser, kPublicGroup),
                      User(kUnrestricted, kUnrestrictedPassword, rkws::RoleUser, kEverythingGroup)};
  }
};

// The web services over the fixture's catalogue, served by the HTTP server on
// 127.0.0.1 at a port the system chooses: the settings of WebServiceUsers,
// the storage database, document root and application-data folder (with its
// schema file) in the catalogue's test folder. Construct in a fresh process
// (testsupport::InFreshProcess): the shell layer reads the application-data
// folder once. Start may be called again with other settings.
class WebServiceServer {
 public:
  explicit WebServiceServer(WebServiceFixture& catalogue)
      : catalogue_(catalogue), service_(&log_, &catalogue.Engine(), COrvidaWebServices::EEnvironment{}) {
    TestFolder& dir = catalogue.dir;
    log_.Open(dir.Win(u"service.log"), 50);
    const std::string share = dir.Posix("share");
    ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
    std::filesystem::create_directories(share + "/Quelltar/Velmora/RKWS/resources/json");
    dir.Write("share/Quelltar/Velmora/RKWS/resources/json/schema.json", "{}");
    std::filesystem::create_directories(dir.Posix("root"));
  }
  ~WebServiceServer() { service_.Stop(); }
  WebServiceServer(const WebServiceServer&) = delete;
  WebServiceServer& operator=(const WebServiceServer&) = delete;

  // What Start serves unless the test changes it.
  COrvidaWebServices::SSettings Settings() const {
    COrvidaWebServices::SSettings settings;
    settings.ListenAddress = u"127.0.0.1";
    settings.Port = 0;
    settings.MaxConnections = 4;
    settings.LogLevel = 50;
    settings.DBFileName = CString(catalogue_.databasePath.c_str());
    settings.DBReadOnly = false;
    settings.StorageDBFileName = CString(catalogue_.dir.Win(u"storage.rkws").c_str());
    settings.DocumentRoot = CString(catalogue_.dir.Win(u"root").c_str());
    WebServiceUsers::Add(settings);
    return settings;
  }
  bool Start(const COrvidaWebServices::SSettings& settings) { return service_.Start(settings); }
  bool Start() { return Start(Settings()); }

  COrvidaWebServicesCW& Service() { return service_; }
  int Port() const {
    for (const auto& listener : service_.Listeners())
      if (!listener.TLS) return listener.Port;
    return 0;
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
  // The service's log as far as it is written.
  std::string LogText() {
    log_.Flush();
    return LogFileAsUtf8(catalogue_.dir.Posix("service.log"));
  }

 private:
  WebServiceFixture& catalogue_;
  CTZLLogfile log_;
  COrvidaWebServicesCW::AnyPlainPortForTesting anyPort_;
  COrvidaWebServicesCW service_;
};

// One reply as the client received it: the status, the body and, when the
// body is JSON, its value.
struct WebServiceReply {
  int status = 0;
  std::string body;
  web::JsonValue json;
  bool isJSON = false;
  std::string contentType;  // as the reply's header gives it; empty without one

  // The member of the JSON object; null when there is none.
  const web::JsonValue* Member(const std::string& name) const {
    for (const auto& [key, value] : json.Members())
      if (key == name) return &value;
    return nullptr;
  }
  // The error reply's "code"; 0 for any other reply.
  int64_t ErrorCode() const {
    const web::JsonValue* error = Member("error");
    if (!error) return 0;
    for (const auto& [key, value] : error->Members())
      if (key == "code")
        return value.GetKind() == web::JsonValue::Kind::Unsigned ? static_cast<int64_t>(value.Unsigned())
                                                                 : value.Signed();
    return 0;
  }
};

// A client of the server: the curl program, from a local address and with a
// User-Agent of its own. After LogIn every request carries its auth token.
class WebServiceClient {
 public:
  explicit WebServiceClient(const WebServiceServer& server, std::string address = "127.0.0.1",
                            std::string agent = "orvida-tests/1.0")
      : server_(server), address_(std::move(address)), agent_(std::move(agent)) {}

  // POST with the fields as a form, or as the members of a JSON object body.
  WebServiceReply Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                       bool json = false) const {
    std::vector<std::string> args{"-X", "POST"};
    if (json) {
      std::string body;
      for (const auto& [name, value] : fields) body += (body.empty() ? "{" : ",") + Quoted(name) + ":" + Quoted(value);
      args.insert(args.end(),
                  {"-H", "Content-Type: application/json", "--data-binary", body.empty() ? "{}" : body + "}"});
    } else {
      for (const auto& [name, value] : fields) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
    }
    if (!token_.empty()) args.insert(args.end(), {"--data-urlencode", "auth_token=" + token_});
    return Run(path, std::move(args));
  }
  // POST as a form whose one field's value curl reads from a file: a value
  // longer than a command line may be.
  WebServiceReply PostFromFile(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::string& name, const std::string& file) const {
    std::vector<std::string> args{"-X", "POST"};
    for (const auto& [field, value] : fields) args.insert(args.end(), {"--data-urlencode", field + "=" + value});
    args.insert(args.end(), {"--data-urlencode", name + "@" + file});
    if (!token_.empty()) args.insert(args.end(), {"--data-urlencode", "auth_token=" + token_});
    return Run(path, std::move(args));
  }
  // GET with the parameters in the query string.
  WebServiceReply Get(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& query = {}) const {
    std::vector<std::string> args{"-G"};
    for (const auto& [name, value] : query) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
    if (!token_.empty()) args.insert(args.end(), {"--data-urlencode", "auth_token=" + token_});
    return Run(path, std::move(args));
  }
  // DELETE with the parameters in the query string.
  WebServiceReply Delete(const std::string& path,
                         const std::vector<std::pair<std::string, std::string>>& query = {}) const {
    std::vector<std::string> args{"-G", "-X", "DELETE"};
    for (const auto& [name, value] : query) args.insert(args.end(), {"--data-urlencode", name + "=" + value});
    if (!token_.empty()) args.insert(args.end(), {"--data-urlencode", "auth_token=" + token_});
    return Run(path, std::move(args));
  }
  // The request of the method ("GET", "POST" or "DELETE") with the fields, as
  // Get, Post and Delete send them.
  WebServiceReply Send(const std::string& method, const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& fields = {}, bool json = false) const {
    if (method == "POST") return Post(path, fields, json);
    if (method == "DELETE") return Delete(path, fields);
    return Get(path, fields);
  }
  // Logs in; the reply's token is kept for the requests that follow (none
  // when the log-in failed).
  WebServiceReply LogIn(const char16_t* id, const char16_t* password) {
    token_.clear();
    WebServiceReply reply = Post("/v1/authenticate", {{"id", plat::ToUtf8(id)}, {"password", plat::ToUtf8(password)}});
    if (const web::JsonValue* token = reply.Member("auth_token")) token_ = token->String();
    return reply;
  }
  const std::string& Token() const { return token_; }
  void SetToken(std::string token) { token_ = std::move(token); }

 private:
  static std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  WebServiceReply Run(const std::string& path, std::vector<std::string> args) const {
    args.insert(args.begin(), {"curl", "-s", "-S", "--max-time", "120", "--interface", address_, "-A", agent_, "-H",
                               "Accept-Encoding:", "-w", "\n%{content_type}\n%{http_code}"});
    args.push_back(server_.Url(path));
    const std::string out = ToolOutput(args);
    WebServiceReply reply;
    const size_t end = out.rfind('\n');
    const size_t typeStart = end == std::string::npos || end == 0 ? std::string::npos : out.rfind('\n', end - 1);
    if (typeStart == std::string::npos) return reply;
    reply.status = std::atoi(out.c_str() + end + 1);
    reply.contentType = out.substr(typeStart + 1, end - typeStart - 1);
    reply.body = out.substr(0, typeStart);
    std::string error;
    reply.isJSON = web::ParseJson(reply.body, reply.json, error);
    return reply;
  }

  const WebServiceServer& server_;
  std::string address_, agent_, token_;
};

}  // namespace testsupport
