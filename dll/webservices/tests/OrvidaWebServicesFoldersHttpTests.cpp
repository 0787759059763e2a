// GET /v1/folders and /v1/folders/files served over HTTP on the shared
// fixture's server (testsupport/WebServiceFixture.h) to the curl program:
// - the roles as rows of one table: no token (422/2000 and nothing else),
//   the restricted user (only its folders in both endpoints, a forbidden
//   selection answered empty, no forbidden folder's name or path in any
//   byte), the unrestricted user and the administrator (every folder); a
//   top folder with and without "recursive"; folders in the sorter's order
//   of their locations, folders/files in the selection's, a folder without
//   files with the members of an empty file list;
// - every key of every folder record, for the administrator and the
//   restricted user, compared with the engine's own answers: parent, path,
//   names (a folder without friendly name answers its last name), media,
//   counts and sizes of the session's files, own and inherited colours;
//   the key order; "fields"; an unknown id;
// - a folder tree whose stored child list leads back to its top answers
//   within the watchdog with each folder once on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"

namespace {

using FoldersHttpQuery = std::vector<std::pair<std::string, std::string>>;

// A COLORREF keeps red in its lowest byte, so 0x563412 holds red 0x12, green 0x34 and blue 0x56.
constexpr COLORREF kFoldersHttpRed = COLORREF(0x563412);  // "#123456"
// The bit in a folder's Flags that marks its own text colour as set. Expected tests the same bit,
// and without it the colour is answered as an empty string whatever TextColor holds.
constexpr DWORD kFoldersHttpTextColorFlag = 0x4;

// The comma goes in front of an item once the text holds something, so {"a","b"} gives "a,b" and
// an empty list gives an empty text.
std::string FoldersHttpJoin(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// The keys keep the order in which the reply has them, so comparing the result with a list also
// checks the key order.
std::vector<std::string> FoldersHttpKeys(const web::JsonValue& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.Members()) keys.push_back(key);
  return keys;
}

// Puts the quotes round the text without escaping anything, so it matches JSON only for texts that
// need no escapes. DisplayPath is applied to paths before they come here.
std::string FoldersHttpQuoted(const std::u16string& text) { return "\"" + plat::ToUtf8(text) + "\""; }
std::string FoldersHttpIds(const std::vector<UINT>& ids) {
  std::vector<std::string> items;
  for (UINT id : ids) items.push_back(std::to_string(id));
  return "[" + FoldersHttpJoin(items) + "]";
}
// Prints the bytes from the lowest up, which is red, green, blue: 0x563412 becomes "#123456". A
// colour that is not valid becomes a pair of quotes with nothing between, which is how the reply
// states it. The longest text is nine characters and the terminator, within the buffer's 16.
std::string FoldersHttpColor(COLORREF color, bool valid) {
  if (!valid) return "\"\"";
  char text[16];
  const auto value = static_cast<uint32_t>(color);
  std::snprintf(text, sizeof text, "\"#%02x%02x%02x\"", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return text;
}
// Bit 1 is tested before bit 2, so a mode with both counts as enabled. A mode with neither, such
// as 0, is off.
std::string FoldersHttpColorCode(UINT mode) { return mode & 1 ? "\"enabled\"" : mode & 2 ? "\"inherit\"" : "\"off\""; }

// The fixture's catalogue with an empty folder Photos\Empty, file sizes
// 100, 200, 400, 800 and 1600 bytes (beach to party), a red text colour of
// Photos' own that Photos\Private inherits, and the friendly name "Family"
// for Photos\Private; Photos\Private\2016 has none.
struct FoldersHttpCatalogue : testsupport::WebServiceFixture {
  // The base fixture is complete when this body runs, so its engine, directory and ids can be
  // used. The tests build the catalogue first and start the server on it afterwards. A failed step
  // is reported but does not stop the constructor.
  FoldersHttpCatalogue() {
    // The directory is made on disk before the engine is told of it. AddFolder then supplies the
    // id in "empty", which the later steps and the tests rely on.
    std::filesystem::create_directories(dir.Posix("Photos/Empty"));
    EXPECT_EQ(engine->AddFolder(FolderPath("Photos/Empty") + u"\\", empty), kEngineOk);
    // Each size is twice the one before, so no two selections of files have the same total, and a
    // sum tells exactly which files were counted: 300 can only be beach and harbour.
    __int64 size = 100;
    for (UINT file : {beach, harbour, family, birthday, party}) {
      CRKCatFile5 record;
      // The record is read in full, changed in one property and written back, so the file's other
      // properties stay as the fixture made them.
      EXPECT_EQ(engine->GetFile(file, &record), kEngineOk);
      record.Properties().Size = size;
      size *= 2;
      EXPECT_EQ(engine->SetFile(&record, false, 0), kEngineOk);
    }
    CRKFolder5 top = Folder(photos);
    // Mode 1 is answered as "enabled". The colour also needs its flag below, or it would not count
    // as set.
    top.ColorCodeSettings() = 1;
    top.TextColor() = kFoldersHttpRed;
    top.Flags() |= kFoldersHttpTextColorFlag;
    EXPECT_EQ(engine->SetFolder(&top, 0), kEngineOk);
    CRKFolder5 inner = Folder(privateFolder);
    // Mode 2 is answered as "inherit": the folder has no colour of its own and takes the effective
    // one from Photos. Photos\Private\2016 is left alone and answers "off".
    inner.ColorCodeSettings() = 2;
    inner.SetFriendlyName(u"Family");
    EXPECT_EQ(engine->SetFolder(&inner, 0), kEngineOk);
    // Filled last because the key for the empty folder is known only after AddFolder. Tree and
    // FolderFiles turn ids into these names, so the expected texts do not depend on the ids given
    // out.
    names = {{photos, "Photos"}, {empty, "Empty"}, {privateFolder, "Private"}, {private2016, "2016"}};
  }

  // Returns a copy of the stored record. Changes to it reach the database only when the caller
  // writes it back, and a failed read is reported with the id and yields a default record.
  CRKFolder5 Folder(UINT id) const {
    CRKFolder5 folder;
    EXPECT_EQ(engine->GetFolder(id, &folder), kEngineOk) << id;
    return folder;
  }
  // Never throws for an id it does not know: a missing id gives "?" and an unlisted one, say 99,
  // gives "#99", so a surprise shows in the compared text.
  std::string Name(const web::JsonValue* id) const {
    if (!id) return "?";
    const auto found = names.find(static_cast<UINT>(wshttp::JsonNumber(*id)));
    return found == names.end() ? "#" + wshttp::JsonText(*id) : found->second;
  }
  // The folder records of the array as their names, each with its children
  // in braces when it has a "children" member.
  std::string Tree(const web::JsonValue* folders) const {
    // A missing array reads "!" while an empty one reads as an empty text, so a row that expects
    // nothing still requires the array to be in the reply.
    if (!folders) return "!";
    std::vector<std::string> items;
    for (const web::JsonValue& folder : folders->Elements()) {
      std::string item = Name(wstest::Member(folder, "id"));
      // The braces come from the member being there, not from its content: "Empty{}" is a record
      // with an empty child list, "Empty" a record without the member. The rows use this to see
      // how deep the reply went.
      if (const web::JsonValue* children = wstest::Member(folder, "children")) item += "{" + Tree(children) + "}";
      items.push_back(item);
    }
    return FoldersHttpJoin(items);
  }
  // folders/files: each folder's name with its file names, sorted, in brackets.
  std::string FolderFiles(const web::JsonValue* folders, const std::map<UINT, std::string>& fileNames) const {
    if (!folders) return "!";
    std::vector<std::string> items;
    for (const web::JsonValue& folder : folders->Elements()) {
      std::vector<std::string> files;
      if (const web::JsonValue* list = wstest::Member(folder, "files"))
        for (const web::JsonValue& file : list->Elements()) {
          const web::JsonValue* id = wstest::Member(file, "id");
          // The name comes from the file's id, not from the record's own name. An id outside the
          // map makes at() throw, which fails the test.
          files.push_back(id ? fileNames.at(static_cast<UINT>(wshttp::JsonNumber(*id))) : "?");
        }
      // Only the files inside a folder are sorted, so their order does not matter here, while the
      // order of the folders does.
      std::sort(files.begin(), files.end());
      items.push_back(Name(wstest::Member(folder, "id")) + "[" + FoldersHttpJoin(files) + "]");
    }
    return FoldersHttpJoin(items);
  }

  // Every key of the folder's record as the engine answers it, for a
  // session that sees the given folders and files (null: every one).
  std::vector<std::pair<std::string, std::string>> Expected(UINT id, int level, const CBitVector* folders,
                                                            const CBitVector* files) {
    const CRKFolder5 folder = Folder(id);
    // For a limited session the children it may not see are dropped and the rest expected in
    // ascending order of id. Without a limit the stored order stands.
    std::vector<UINT> children = folder.Children();
    if (folders) {
      std::erase_if(children, [&](UINT child) { return !folders->Test(child); });
      std::sort(children.begin(), children.end());
    }
    // Counts the folder's own files, adding one for each that the session sees. With no file set
    // each file counts.
    size_t direct = 0;
    for (UINT file : folder.Files()) direct += !files || files->Test(file);
    __int64 bytes = 0, count = 0, bytesBelow = 0, countBelow = 0;
    // The first call covers the folder alone, the second also the folders below. The file set
    // limits both: for Photos the administrator gets 300 and 3100 bytes, the restricted user 300
    // and 300.
    EXPECT_EQ(engine->CalculateFolderFileSize(id, false, bytes, count, files, nullptr), kEngineOk);
    EXPECT_EQ(engine->CalculateFolderFileSize(id, true, bytesBelow, countBelow, files, nullptr), kEngineOk);
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    // The effective mode and colours are asked of the engine because a folder's own record does
    // not show what it inherits. Private has mode "inherit" and no text colour, yet its effective
    // values are "enabled" and Photos' red.
    EXPECT_EQ(engine->GetFolderColorCodeSettings(id, mode, colors), kEngineOk);
    const COleDateTime updated(folder.LastUpdate());
    char date[32];
    std::snprintf(date, sizeof date, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", updated.GetYear(), updated.GetMonth(),
                  updated.GetDay(), updated.GetHour(), updated.GetMinute(), updated.GetSecond());
    // The pairs stand in the reply's key order, since the caller compares whole lists and a
    // swapped pair fails. "children" is left out because the caller walks it separately; its place
    // would be between childrenCount and filesCount.
    return {{"id", std::to_string(id)},
            {"level", std::to_string(level)},
            {"parentId", std::to_string(folder.ParentFolder())},
            {"path", FoldersHttpQuoted(plat::DisplayPath(folder.URI().WindowsPath()))},
            {"name", FoldersHttpQuoted(plat::DisplayPath(folder.URI().LastName()))},
            {"friendlyName", FoldersHttpQuoted(std::u16string(folder.FriendlyName().GetString()))},
            {"mediaId", FoldersHttpQuoted(std::u16string(folder.MediaSerial().GetString()))},
            {"mediaLabel", FoldersHttpQuoted(std::u16string(folder.MediaID().GetString()))},
            {"lastUpdate", date},
            {"offline", engine->IsFolderOnline(id) ? "false" : "true"},
            {"description", FoldersHttpQuoted(std::u16string(folder.Comment().GetString()))},
            {"thumbnail", std::to_string(folder.Thumbnail())},
            {"childrenIds", FoldersHttpIds(children)},
            {"childrenCount", std::to_string(children.size())},
            {"filesCount", std::to_string(direct)},
            {"filesCountRecursive", std::to_string(countBelow)},
            {"filesSize", std::to_string(bytes)},
            {"filesSizeRecursive", std::to_string(bytesBelow)},
            {"colorCodeSettings", FoldersHttpColorCode(folder.ColorCodeSettings())},
            {"textColor", FoldersHttpColor(folder.TextColor(), (folder.Flags() & 0x4) != 0)},
            {"backgroundColor", FoldersHttpColor(folder.BackColor(), (folder.Flags() & 0x8) != 0)},
            {"colorCodeSettingsEff", FoldersHttpColorCode(mode)},
            {"textColorEff", FoldersHttpColor(colors.textcolor, colors.textcolorvalid)},
            {"backgroundColorEff", FoldersHttpColor(colors.backcolor, colors.backcolorvalid)}};
  }

  // Set to 0 before the constructor's body runs and then given its id there.
  UINT empty = 0;
  std::map<UINT, std::string> names;
};

// Built once on first use and handed out by reference. Callers look users up with at(), so a user
// who is not listed throws instead of logging in with an empty password.
const std::map<std::u16string, std::u16string>& FoldersHttpPasswords() {
  static const std::map<std::u16string, std::u16string> passwords{
      {testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword},
      {testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword},
      {testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword}};
  return passwords;
}

TEST(FoldersOverHttp, EachRoleSeesItsOwnFoldersInTheirOrders) {
  // The rest of the body runs only where InFreshProcess answers true; otherwise the test ends
  // here.
  if (!testsupport::InFreshProcess()) return;
  FoldersHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  const FoldersHttpCatalogue& c = catalogue;
  // The ids as text, ready to be joined into the "id" parameter with commas.
  const std::string photos = std::to_string(c.photos), inner = std::to_string(c.privateFolder),
                    year = std::to_string(c.private2016), empty = std::to_string(c.empty);
  // Has to name every file a reply may hold, because FolderFiles looks the ids up with at().
  const std::map<UINT, std::string> files{{c.beach, "beach.jpg"},
                                          {c.harbour, "harbour.jpg"},
                                          {c.family, "family.jpg"},
                                          {c.birthday, "birthday.jpg"},
                                          {c.party, "party.jpg"}};
  using Users = testsupport::WebServiceUsers;
  struct Row {
    const char* what;
    const char16_t* user;  // null: no log-in, no token
    const char* path;
    FoldersHttpQuery query;
    std::string expected;                // the tree, or the folders with their files
    std::vector<std::string> notInBody;  // texts no byte of the reply may hold
  };
  // The two endpoints order differently. Asked for 2016, Private, Empty and Photos, /v1/folders
  // answers Photos, Empty, Private, 2016; /v1/folders/files keeps the order asked for. The
  // forbidden texts are compared with case: "Family" is the friendly name of a folder, "family"
  // the start of a file name.
  const Row rows[] = {
      {"no token, folders", nullptr, "/v1/folders", {}, "", {}},
      {"no token, folder files", nullptr, "/v1/folders/files", {{"id", photos}}, "", {}},
      {"administrator, every folder sorted by location",
       Users::kAdmin,
       "/v1/folders",
       {{"id", year + "," + inner + "," + empty + "," + photos}},
       "Photos{Empty,Private},Empty{},Private{2016},2016{}",
       {}},
      {"administrator, a top folder without recursive",
       Users::kAdmin,
       "/v1/folders",
       {{"id", photos}},
       "Photos{Empty,Private}",
       {}},
      {"administrator, a top folder with recursive",
       Users::kAdmin,
       "/v1/folders",
       {{"id", photos}, {"recursive", "true"}},
       "Photos{Empty{},Private{2016{}}}",
       {}},
      {"unrestricted, a top folder",
       Users::kUnrestricted,
       "/v1/folders",
       {{"id", photos}},
       "Photos{Empty,Private}",
       {}},
      {"restricted, every folder",
       Users::kRestricted,
       "/v1/folders",
       {},
       "Photos{Empty},Empty{}",
       {"Private", "Family", "2016"}},
      {"restricted, recursive",
       Users::kRestricted,
       "/v1/folders",
       {{"id", photos}, {"recursive", "true"}},
       "Photos{Empty{}}",
       {"Private", "Family", "2016"}},
      {"restricted, a forbidden folder",
       Users::kRestricted,
       "/v1/folders",
       {{"id", inner + "," + year}},
       "",
       {"Private", "Family", "2016"}},
      {"administrator, folder files in the selection's order",
       Users::kAdmin,
       "/v1/folders/files",
       {{"id", year + "," + empty + "," + photos}, {"fields", "id,name"}},
       "2016[birthday.jpg,party.jpg],Empty[],Photos[beach.jpg,harbour.jpg]",
       {}},
      {"restricted, folder files",
       Users::kRestricted,
       "/v1/folders/files",
       {{"id", year + "," + photos + "," + inner}, {"fields", "id,name"}},
       "Photos[beach.jpg,harbour.jpg]",
       {"Private", "family", "birthday", "party", "2016"}},
      {"restricted, every folder's files",
       Users::kRestricted,
       "/v1/folders/files",
       {{"fields", "id,name"}},
       "Photos[beach.jpg,harbour.jpg],Empty[]",
       {"Private", "family", "birthday", "party", "2016"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new client for each row, so no token is carried over from the row before.
    testsupport::WebServiceClient client(server);
    if (row.user) {
      ASSERT_EQ(client.LogIn(row.user, FoldersHttpPasswords().at(row.user).c_str()).status, 200);
    }
    const testsupport::WebServiceReply reply = client.Get(row.path, row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    // Without a token "error" must be the reply's only key, so no folder list can stand beside it.
    // The checks after this expect status 200, so the row ends here.
    if (!row.user) {
      EXPECT_EQ(reply.status, 422);
      EXPECT_EQ(reply.ErrorCode(), 2000);
      EXPECT_EQ(FoldersHttpKeys(reply.json), std::vector<std::string>{"error"}) << reply.body;
      continue;
    }
    EXPECT_EQ(reply.status, 200) << reply.body;
    const bool withFiles = std::string(row.path) == "/v1/folders/files";
    const web::JsonValue* folders = reply.Member("folders");
    // The forbidden selection expects an empty text, which Tree gives only for an array that is
    // present and empty.
    EXPECT_EQ(withFiles ? c.FolderFiles(folders, files) : c.Tree(folders), row.expected) << reply.body;
    // Searches the raw body and not the parsed records, so a forbidden name is found in whatever
    // member it turns up, paths included.
    for (const std::string& text : row.notInBody) EXPECT_EQ(reply.body.find(text), std::string::npos) << text;
  }

  // A folder without files has the members of an empty file list after its own three.
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  // No file has this id, so the reply shows what an empty file list looks like. Its keys serve as
  // the pattern below, which spares the test a list of its own.
  const testsupport::WebServiceReply none = admin.Get("/v1/files", {{"id", "999999"}});
  const testsupport::WebServiceReply folder = admin.Get("/v1/folders/files", {{"id", empty}});
  ASSERT_EQ(folder.status, 200) << folder.body;
  const web::JsonValue* list = folder.Member("folders");
  // Exactly one record is required before front() is called, which has no meaning on an empty
  // list.
  ASSERT_TRUE(list && list->Elements().size() == 1) << folder.body;
  const web::JsonValue& record = list->Elements().front();
  // The folder's own three keys come first, then those of the empty file list in their order.
  std::vector<std::string> expected{"id", "path", "name"};
  for (const std::string& key : FoldersHttpKeys(none.json)) expected.push_back(key);
  EXPECT_EQ(FoldersHttpKeys(record), expected) << folder.body << "\n" << none.body;
  // FolderFiles shows a missing "files" member and an empty one alike as "Empty[]"; this tells
  // them apart.
  EXPECT_EQ(wshttp::JsonText(*wstest::Member(record, "files")), "[]");
  // The path is expected with forward slashes and a slash at its end.
  EXPECT_EQ(wshttp::JsonText(*wstest::Member(record, "path")),
            "\"" + c.dir.Posix("Photos/Empty") + "/\"");
  EXPECT_EQ(wshttp::JsonText(*wstest::Member(record, "name")), "\"Empty\"");
}

TEST(FoldersOverHttp, EveryKeyOfAFolderRecordIsTheEnginesAnswerForTheSession) {
  if (!testsupport::InFreshProcess()) return;
  FoldersHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  using Users = testsupport::WebServiceUsers;
  // The restricted user's sets, as the service builds them from its group.
  COrvidaWebServices::SSettings settings = server.Settings();
  CRKWSACL::SACLSet restricted;
  server.Service().ProcessUserACL(settings.Users[1], restricted);
  // The file set is used as a limit below, so the test stops if the flag for it is not set.
  ASSERT_NE(restricted.Flags & CRKWSACL::SACLSet::eFiles, 0u);

  // A null set means no limit, as in Expected. The other pointers lead into "restricted", which
  // outlives the loop.
  struct Session {
    const char16_t* user;
    const CBitVector* folders;
    const CBitVector* files;
    std::string tree;
  };
  // With no id given, every visible folder is a top record and also appears below its parent.
  // Private is thus checked twice for the administrator, at level 0 and at level 1.
  const Session sessions[] = {
      {Users::kAdmin, nullptr, nullptr, "Photos{Empty{},Private{2016{}}},Empty{},Private{2016{}},2016{}"},
      {Users::kRestricted, &restricted.Folders, &restricted.Files, "Photos{Empty{}},Empty{}"},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(plat::ToUtf8(session.user));
    testsupport::WebServiceClient client(server);
    ASSERT_EQ(client.LogIn(session.user, FoldersHttpPasswords().at(session.user).c_str()).status, 200);
    const testsupport::WebServiceReply reply = client.Get("/v1/folders", {{"recursive", "true"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    // Compared before the walk, which visits only records that are there and would not notice a
    // missing one.
    EXPECT_EQ(catalogue.Tree(reply.Member("folders")), session.tree);
    // Every record at every level, key by key and in the key order.
    std::vector<std::pair<const web::JsonValue*, int>> pending;
    // The pointers lead into the parsed reply, which lives until the end of this session's round.
    // Top records have level 0.
    for (const web::JsonValue& top : reply.Member("folders")->Elements()) pending.push_back({&top, 0});
    while (!pending.empty()) {
      // The pair is copied out before pop_back destroys the element. A stack is enough, since each
      // record is checked on its own and the order of visits does not matter.
      const auto [record, level] = pending.back();
      pending.pop_back();
      const UINT id = static_cast<UINT>(wshttp::JsonNumber(*wstest::Member(*record, "id")));
      SCOPED_TRACE(catalogue.names.at(id));
      std::vector<std::pair<std::string, std::string>> got;
      // Child records are queued one level deeper and kept out of the compared list; they get
      // their own comparison when their turn comes.
      for (const auto& [key, value] : record->Members()) {
        if (key == "children") {
          for (const web::JsonValue& child : value.Elements()) pending.push_back({&child, level + 1});
          continue;
        }
        got.push_back({key, wshttp::JsonText(value)});
      }
      EXPECT_EQ(got, catalogue.Expected(id, level, session.folders, session.files));
      // The comparison above skips "children", so its place is checked here: counted from 0 it is
      // number 14, right after childrenCount.
      EXPECT_EQ(FoldersHttpKeys(*record)[14], "children");
    }
  }

  // The facts behind those answers, plainly.
  testsupport::WebServiceClient admin(server), user(server);
  ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  ASSERT_EQ(user.LogIn(Users::kRestricted, Users::kRestrictedPassword).status, 200);
  // The field names are given in lower case, while the reply answers with its own spelling, such
  // as filesCount.
  const FoldersHttpQuery sizes{{"id", std::to_string(catalogue.photos)},
                               {"fields", "filescount,filescountrecursive,filessize,filessizerecursive"}};
  // Writes out every member of every folder, so a key that was not asked for shows up in the text
  // and fails the comparison.
  const auto only = [](const testsupport::WebServiceReply& reply) {
    const web::JsonValue* folders = reply.Member("folders");
    std::vector<std::string> items;
    if (folders)
      for (const web::JsonValue& folder : folders->Elements())
        for (const auto& [key, value] : folder.Members()) items.push_back(key + "=" + wshttp::JsonText(value));
    return FoldersHttpJoin(items);
  };
  // Photos itself holds beach and harbour, 100 + 200 = 300 bytes. With family, birthday and party
  // below it the sum is 300 + 400 + 800 + 1600 = 3100.
  EXPECT_EQ(only(admin.Get("/v1/folders", sizes)),
            "filesCount=2,filesCountRecursive=5,filesSize=300,filesSizeRecursive=3100");
  // The restricted user sees none of the three files below Photos, so the recursive figures equal
  // the direct ones.
  EXPECT_EQ(only(user.Get("/v1/folders", sizes)),
            "filesCount=2,filesCountRecursive=2,filesSize=300,filesSizeRecursive=300");
  // The order asked for is not the order answered: textcolor comes before colorcodesettings here,
  // but after it in the reply.
  const std::string colours = "friendlyname,textcolor,textcoloreff,colorcodesettings,colorcodesettingseff";
  const std::string ids = std::to_string(catalogue.photos) + "," + std::to_string(catalogue.privateFolder) + "," +
                          std::to_string(catalogue.private2016);
  // Shows the three modes side by side. Photos uses its own red, Private has no own colour but
  // answers the red as effective, and 2016 is off and takes nothing from the folders above it.
  EXPECT_EQ(only(admin.Get("/v1/folders", {{"id", ids}, {"fields", colours}})),
            "friendlyName=\"Photos\",colorCodeSettings=\"enabled\",textColor=\"#123456\","
            "colorCodeSettingsEff=\"enabled\",textColorEff=\"#123456\","
            "friendlyName=\"Family\",colorCodeSettings=\"inherit\",textColor=\"\","
            "colorCodeSettingsEff=\"enabled\",textColorEff=\"#123456\","
            "friendlyName=\"2016\",colorCodeSettings=\"off\",textColor=\"\","
            "colorCodeSettingsEff=\"off\",textColorEff=\"\"");
  // An unknown folder adds nothing and is no error.
  const testsupport::WebServiceReply unknown = admin.Get("/v1/folders", {{"id", "999999"}});
  EXPECT_EQ(unknown.status, 200) << unknown.body;
  // The empty text means the list is present without records; a missing list would read "!".
  EXPECT_EQ(catalogue.Tree(unknown.Member("folders")), "") << unknown.body;
}

TEST(FoldersOverHttp, AStoredChildListThatLeadsBackAnswersEachFolderOncePerPath) {
  if (!testsupport::InFreshProcess()) return;
  FoldersHttpCatalogue catalogue;
  // Closes a loop, Photos to Private to 2016 and back to Photos. It is stored before the server
  // starts, so the service meets it from its first request.
  CRKFolder5 year = catalogue.Folder(catalogue.private2016);
  year.Children() = {catalogue.photos};
  catalogue.WriteStoredRecord(year);
  // The engine hands the loop on as it was stored.
  ASSERT_EQ(catalogue.Folder(catalogue.private2016).Children(), std::vector<UINT>{catalogue.photos});
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  // Made after the start and the log-in and kept until the end of the test, so both recursive
  // requests run under it.
  const testsupport::Watchdog watchdog("a recursive folder tree with a loop");
  const std::string photos = std::to_string(catalogue.photos), inner = std::to_string(catalogue.privateFolder);
  // A folder already on the path from the top is left out. From Photos the walk ends at 2016,
  // whose only child is Photos again. From Private it goes through 2016 to Photos, where Empty is
  // kept and Private dropped.
  const struct {
    std::string id;
    std::string tree;
  } cases[] = {
      {photos, "Photos{Empty{},Private{2016{}}}"},
      {inner, "Private{2016{Photos{Empty{}}}}"},
  };
  for (const auto& c : cases) {
    const testsupport::WebServiceReply reply = admin.Get("/v1/folders", {{"id", c.id}, {"recursive", "true"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(catalogue.Tree(reply.Member("folders")), c.tree) << reply.body;
  }
}

}  // namespace
