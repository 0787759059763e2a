// GET /v1/files and /v1/files/relations served over HTTP on the shared
// fixture's server (testsupport/WebServiceFixture.h) to the curl program:
// - the roles as rows of one table: no token (422/2000 and nothing else),
//   the restricted user (the files of its folders only, an empty list for a
//   forbidden file whose name appears nowhere in the body, no masters,
//   versions, buddies or buddy paths outside its set), the unrestricted
//   user and the administrator (everything); the "types" parameter; each
//   row served writable and read-only;
// - the ID-list answer: "idlist" and "idlistSize", the list read back in its
//   order under the same token only, "idlistname" naming it;
// - fifty clients that leave after the first bytes of a 10,000-record page,
//   then 100 whole requests: all answered, the request count up by 150.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using FilesHttpQuery = std::vector<std::pair<std::string, std::string>>;

std::string FilesHttpJoin(std::vector<std::string> items, bool sorted) {
  if (sorted) std::sort(items.begin(), items.end());
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// Each element of the object's "files" array described, in their order,
// given its "id" (null when it has none); "!" when there is no such array.
template <typename Describe>
std::string FilesHttpEach(const web::JsonValue& object, Describe describe) {
  const web::JsonValue* files = wstest::Member(object, "files");
  if (!files || files->GetKind() != web::JsonValue::Kind::Array) return "!";
  std::vector<std::string> out;
  for (const web::JsonValue& element : files->Elements())
    out.push_back(describe(element, wstest::Member(element, "id")));
  return FilesHttpJoin(out, false);
}

// The fixture's catalogue with relations: beach is the master of harbour
// and family, family that of birthday (manual links of an enabled version
// definition); harbour's buddies are family.jpg in Photos\Private and two
// files the catalogue lacks, one in Photos, one in Photos\Private.
struct FilesHttpCatalogue : testsupport::WebServiceFixture {
  FilesHttpCatalogue() {
    CRKRelationManager& relations = engine->RelationManager();
    SRelationDef versions;
    versions.Name = u"Edits";
    versions.Type = eRelationVersion;
    versions.MasterPattern = u"^no file has this name$";
    versions.Flags = SRelationDef::eFlagEnabled;
    EXPECT_TRUE(relations.AddDef(versions));
    EXPECT_TRUE(relations.CreateManualRelation(beach, std::vector<UINT>{harbour, family}, versions.Oid));
    EXPECT_TRUE(relations.CreateManualRelation(family, std::vector<UINT>{birthday}, versions.Oid));
    SRelationDef buddies;
    buddies.Name = u"Shoot";
    buddies.Type = eRelationBuddy;
    buddies.MasterPattern = u"^harbour\\.jpg$";
    buddies.VersionPattern = u"^(family\\.jpg|harbour-edit\\.dng|harbour-private\\.dng)$";
    buddies.SearchScope = SRelationDef::eScopeOwnFolder | SRelationDef::eScopeSubfolders;
    buddies.Depth = 3;
    buddies.Flags = SRelationDef::eFlagEnabled;
    EXPECT_TRUE(relations.AddDef(buddies));
    dir.Write("Photos/harbour-edit.dng", "x");
    dir.Write("Photos/Private/harbour-private.dng", "x");
    names = {{beach, "beach.jpg"},
             {harbour, "harbour.jpg"},
             {family, "family.jpg"},
             {birthday, "birthday.jpg"},
             {party, "party.jpg"}};
  }

  std::string Name(int64_t id) const {
    const auto found = names.find(static_cast<UINT>(id));
    return found == names.end() ? "#" + std::to_string(id) : found->second;
  }
  // The "files" member as its records' names, in their order.
  std::string FileNames(const web::JsonValue& object) const {
    return FilesHttpEach(object, [this](const web::JsonValue& record, const web::JsonValue* id) {
      const web::JsonValue* name = wstest::Member(record, "name");
      if (!id) return std::string("?");
      const std::string expected = Name(wshttp::JsonNumber(*id));
      if (!name) return expected + "(no name)";
      return name->String() == expected ? expected : name->String() + "(wrong name)";
    });
  }
  // Each relations entry as "file: masters=[..] versions=[..] buddies=[..]
  // externals=[..]", a kind left out when its member is absent; the
  // externals by file name, sorted.
  std::string Relations(const web::JsonValue& root) const {
    return FilesHttpEach(root, [this](const web::JsonValue& entry, const web::JsonValue* id) {
      std::string text = id ? Name(wshttp::JsonNumber(*id)) + ":" : "?:";
      for (const char* kind : {"masters", "versions", "buddies"})
        if (const web::JsonValue* related = wstest::Member(entry, kind)) {
          const bool records = wstest::Member(*related, "files") != nullptr;
          text += std::string(" ") + kind + "=[" + (records ? FileNames(*related) : "") + "]";
          if (const web::JsonValue* externals = wstest::Member(*related, "externals")) text += Externals(*externals);
        }
      return text;
    });
  }
  static std::string Externals(const web::JsonValue& externals) {
    std::vector<std::string> paths;
    for (const web::JsonValue& path : externals.Elements()) {
      const std::string& p = path.String();
      const bool posix = !p.empty() && p.front() == '/' && p.find('\\') == std::string::npos;
      paths.push_back(p.substr(p.rfind('/') + 1) + (posix ? "" : "(not a POSIX path)"));
    }
    return " externals=[" + FilesHttpJoin(paths, true) + "]";
  }

  std::map<UINT, std::string> names;
};

std::vector<std::string> FilesHttpMemberNames(const web::JsonValue& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.Members()) names.push_back(name);
  return names;
}

TEST(FilesOverHttp, EachRoleSeesTheFilesAndRelationsOfItsOwnSet) {
  if (!testsupport::InFreshProcess()) return;
  FilesHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  const FilesHttpCatalogue& c = catalogue;
  const std::string beach = std::to_string(c.beach), harbour = std::to_string(c.harbour),
                    family = std::to_string(c.family);
  const std::string all = "beach.jpg,birthday.jpg,family.jpg,harbour.jpg,party.jpg";
  const std::string everyRelation =
      "beach.jpg: versions=[family.jpg,harbour.jpg] buddies=[],"
      "harbour.jpg: masters=[beach.jpg] buddies=[family.jpg] externals=[harbour-edit.dng,harbour-private.dng],"
      "family.jpg: masters=[beach.jpg] versions=[birthday.jpg] buddies=[]";
  const FilesHttpQuery threeFiles{{"id", beach + "," + harbour + "," + family}, {"fields", "id,name"}};
  struct Row {
    const char* what;
    const char16_t* user;  // null: no log-in, no token
    const char* path;
    FilesHttpQuery query;
    std::string expected;                // the file names or the relations text
    std::vector<std::string> notInBody;  // names no byte of the reply may hold
  };
  const Row rows[] = {
      {"no token, files", nullptr, "/v1/files", {{"fields", "id,name"}}, "", {}},
      {"no token, relations", nullptr, "/v1/files/relations", {{"id", beach}}, "", {}},
      {"restricted, every file",
       testsupport::WebServiceUsers::kRestricted,
       "/v1/files",
       {{"fields", "id,name"}},
       "beach.jpg,harbour.jpg",
       {"family", "birthday", "party"}},
      {"restricted, a forbidden file",
       testsupport::WebServiceUsers::kRestricted,
       "/v1/files",
       {{"id", family}, {"fields", "id,name"}},
       "",
       {"family"}},
      {"restricted, forbidden and allowed",
       testsupport::WebServiceUsers::kRestricted,
       "/v1/files",
       {{"id", family + "," + beach}, {"fields", "id,name"}},
       "beach.jpg",
       {"family"}},
      {"restricted, relations",
       testsupport::WebServiceUsers::kRestricted,
       "/v1/files/relations",
       threeFiles,
       "beach.jpg: versions=[harbour.jpg] buddies=[],"
       "harbour.jpg: masters=[beach.jpg] buddies=[] externals=[harbour-edit.dng]",
       {"family", "birthday", "Private"}},
      {"unrestricted, every file",
       testsupport::WebServiceUsers::kUnrestricted,
       "/v1/files",
       {{"fields", "id,name"}},
       all,
       {}},
      {"unrestricted, relations",
       testsupport::WebServiceUsers::kUnrestricted,
       "/v1/files/relations",
       threeFiles,
       everyRelation,
       {}},
      {"unrestricted, buddies only",
       testsupport::WebServiceUsers::kUnrestricted,
       "/v1/files/relations",
       {{"id", beach + "," + harbour}, {"types", "buddies"}, {"fields", "id,name"}},
       "beach.jpg: buddies=[],harbour.jpg: buddies=[family.jpg] externals=[harbour-edit.dng,harbour-private.dng]",
       {}},
      {"unrestricted, masters and versions",
       testsupport::WebServiceUsers::kUnrestricted,
       "/v1/files/relations",
       {{"id", harbour + "," + family}, {"types", "masters,versions"}, {"fields", "id,name"}},
       "harbour.jpg: masters=[beach.jpg],family.jpg: masters=[beach.jpg] versions=[birthday.jpg]",
       {}},
      {"unrestricted, a file without relations",
       testsupport::WebServiceUsers::kUnrestricted,
       "/v1/files/relations",
       {{"id", std::to_string(c.party)}, {"types", "masters,versions"}},
       "party.jpg:",
       {}},
      {"administrator, every file",
       testsupport::WebServiceUsers::kAdmin,
       "/v1/files",
       {{"fields", "id,name"}},
       all,
       {}},
      {"administrator, relations",
       testsupport::WebServiceUsers::kAdmin,
       "/v1/files/relations",
       threeFiles,
       everyRelation,
       {}},
  };
  const std::map<std::u16string, std::u16string> passwords{
      {testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword},
      {testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword},
      {testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword}};
  // Read-only, every file comes from the set the service read at its start.
  for (const bool readOnly : {false, true}) {
    COrvidaWebServices::SSettings settings = server.Settings();
    settings.DBReadOnly = readOnly;
    ASSERT_TRUE(server.Start(settings)) << server.LogText();
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (readOnly ? ", read-only" : ""));
      testsupport::WebServiceClient client(server);
      if (row.user) ASSERT_EQ(client.LogIn(row.user, passwords.at(row.user).c_str()).status, 200);
      const testsupport::WebServiceReply reply = client.Get(row.path, row.query);
      ASSERT_TRUE(reply.isJSON) << reply.body;
      if (!row.user) {
        EXPECT_EQ(reply.status, 422);
        EXPECT_EQ(reply.ErrorCode(), 2000);
        EXPECT_EQ(FilesHttpMemberNames(reply.json), std::vector<std::string>{"error"}) << reply.body;
        continue;
      }
      EXPECT_EQ(reply.status, 200) << reply.body;
      const bool relations = std::string(row.path) == "/v1/files/relations";
      EXPECT_EQ(relations ? c.Relations(reply.json) : c.FileNames(reply.json), row.expected) << reply.body;
      for (const std::string& name : row.notInBody) EXPECT_EQ(reply.body.find(name), std::string::npos) << name;
    }
  }
}

TEST(FilesOverHttp, AnIdListAnswerIsKeptUnderTheSessionsToken) {
  if (!testsupport::InFreshProcess()) return;
  FilesHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient viewer(server), restricted(server);
  ASSERT_EQ(
      viewer.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
          .status,
      200);
  ASSERT_EQ(
      restricted.LogIn(testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword)
          .status,
      200);
  const auto listName = [](const testsupport::WebServiceReply& reply) {
    const web::JsonValue* name = reply.Member("idlist");
    return name ? name->String() : std::string("(none)");
  };
  const auto listSize = [](const testsupport::WebServiceReply& reply) {
    const web::JsonValue* size = reply.Member("idlistSize");
    return size ? wshttp::JsonNumber(*size) : -1;
  };

  // Sorted by the request, kept in that order when read back.
  const testsupport::WebServiceReply made =
      viewer.Get("/v1/files", {{"fields", "idlist"}, {"sortby", "filename-desc"}});
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_EQ(FilesHttpMemberNames(made.json), (std::vector<std::string>{"idlist", "idlistSize", "hiddenByStacks"}));
  const std::string guid = listName(made);
  EXPECT_EQ(guid.size(), 36u) << guid;
  EXPECT_EQ(listSize(made), 5);
  const testsupport::WebServiceReply read = viewer.Get("/v1/files", {{"idlist", guid}, {"fields", "id,name"}});
  EXPECT_EQ(catalogue.FileNames(read.json), "party.jpg,harbour.jpg,family.jpg,birthday.jpg,beach.jpg") << read.body;
  // Another session's token finds no list of that name.
  const testsupport::WebServiceReply foreign = restricted.Get("/v1/files", {{"idlist", guid}});
  EXPECT_EQ(foreign.status, 400) << foreign.body;
  EXPECT_EQ(foreign.ErrorCode(), 1102);

  // A name of the client's, a restricted session's own files only, read in pages.
  const testsupport::WebServiceReply named =
      restricted.Get("/v1/files", {{"fields", "idlist"}, {"idlistname", "mine"}});
  EXPECT_EQ(listName(named), "mine") << named.body;
  EXPECT_EQ(listSize(named), 2);
  const FilesHttpQuery page{{"idlist", "mine"}, {"limit", "1"}, {"fields", "id,name"}};
  EXPECT_EQ(catalogue.FileNames(restricted.Get("/v1/files", page).json), "beach.jpg");
  EXPECT_EQ(catalogue.FileNames(restricted.Get("/v1/files", page).json), "harbour.jpg");
  EXPECT_EQ(catalogue.FileNames(restricted.Get("/v1/files", page).json), "");
  // A selection that selects nothing makes an empty list, and reading it lists no file.
  const testsupport::WebServiceReply none =
      viewer.Get("/v1/files", {{"id", "999999"}, {"fields", "idlist"}, {"idlistname", "nothing"}});
  EXPECT_EQ(listSize(none), 0) << none.body;
  EXPECT_EQ(catalogue.FileNames(viewer.Get("/v1/files", {{"idlist", "nothing"}, {"fields", "id,name"}}).json), "");
  // The same name in another session is another list.
  const testsupport::WebServiceReply again = viewer.Get("/v1/files", {{"fields", "idlist"}, {"idlistname", "mine"}});
  EXPECT_EQ(listSize(again), 5);
  EXPECT_EQ(catalogue.FileNames(restricted.Get("/v1/files", {{"idlist", "mine"}, {"fields", "id,name"}}).json),
            "beach.jpg,harbour.jpg");
}

TEST(FilesOverHttp, ClientsThatLeaveInTheMiddleOfAPageHoldNothingUp) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  constexpr int kFiles = 10000;
  {
    // The files in one transaction, not one each.
    CSQLiteTransaction transaction(&catalogue.Engine().DB(), false, u"FilesOverHttp", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    for (int i = 0; i < kFiles; ++i) {
      CString name;
      name.Format(u"bulk%05d.jpg", i);
      CRKCatFile5 file{name, 0, catalogue.photos};
      ASSERT_EQ(catalogue.Engine().AddFile(&file), testsupport::WebServiceFixture::kEngineOk) << i;
    }
    ASSERT_TRUE(transaction.Commit());
  }
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  // Counted from before the log-in: its count may come in after its reply.
  COrvidaWebServices::SStats before;
  server.Service().GetStats(before);
  testsupport::WebServiceClient client(server);
  ASSERT_EQ(
      client.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
          .status,
      200);

  const std::string request = "GET /v1/files?fields=id,name,size&page=0&pagesize=" + std::to_string(kFiles) +
                              "&auth_token=" + client.Token() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Ten at a time: more than the server's workers, so that leavers wait in
  // its queue too, and few enough that none waits for all fifty pages.
  std::vector<int> gotBytes(50, 0);
  for (int batch = 0; batch < 50; batch += 10) {
    std::vector<std::thread> leavers;
    for (int i = batch; i < batch + 10; ++i)
      leavers.emplace_back([&, i] {
        wshttp::RawConnection connection(server.Port());
        if (!connection.Connected() || !connection.Send(request)) return;
        gotBytes[i] = !connection.ReadUntil([](const std::string& bytes) { return !bytes.empty(); }).empty();
      });
    for (std::thread& leaver : leavers) leaver.join();
  }
  EXPECT_EQ(std::count(gotBytes.begin(), gotBytes.end(), 1), 50);

  for (int i = 0; i < 100; ++i) {
    const testsupport::WebServiceReply reply =
        client.Get("/v1/files", {{"id", std::to_string(catalogue.beach)}, {"fields", "id"}});
    ASSERT_EQ(reply.status, 200) << i << ": " << reply.body;
    ASSERT_NE(reply.body.find(std::to_string(catalogue.beach)), std::string::npos) << reply.body;
  }
  COrvidaWebServices::SStats after;
  EXPECT_TRUE(testsupport::Eventually([&] {
    server.Service().GetStats(after);
    return after.RequestsProcessed - before.RequestsProcessed >= 151;
  }));
  EXPECT_EQ(after.RequestsProcessed - before.RequestsProcessed, 151u) << "the log-in and 150 requests";
}

}  // namespace
