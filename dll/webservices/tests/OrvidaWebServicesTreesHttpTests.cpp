// GET /v1/categories, /v1/collections and /v1/timelinenodes with their
// "/files" twins, served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program:
// - each endpoint's cases as rows of one table per tree, for the
//   administrator, the fixture's restricted user (its files only) and users
//   whose groups narrow one tree each; no token answers 422/2000 only, and
//   no forbidden object's id appears in a reply;
// - collections: the root's "parentId" 0, the manager's child order, a
//   record's keys in their order with the manager's values, "fields" with
//   only "childrencount";
// - timeline nodes: "levels" leaving out whole levels (also through a
//   restricted session), "levels" without "children", day values as days
//   of the month (day 32 is "01"), an unknown id;
// - categories in the sorter's order, their files in the parser's, direct
//   and calculated;
// - the cache headers on a writable and on a read-only database, where a
//   collection marked for recalculation still answers and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {

using TreesHttpQuery = std::vector<std::pair<std::string, std::string>>;
using Users = testsupport::WebServiceUsers;

// The three narrowed users share one password, which TreesHttpPasswordOf returns for any user id
// it does not recognise as one of the fixture's own.
constexpr const char16_t* kTreesHttpPins = u"pins-user";
constexpr const char16_t* kTreesHttpSpring = u"spring-user";
constexpr const char16_t* kTreesHttpParis = u"paris-user";
constexpr const char16_t* kTreesHttpPassword = u"narrow-secret";

// The comma is placed by looking at the text so far, not at the position, so empty items at the
// front leave no comma: {"", "a"} gives "a". No items give "", which is how the rows below expect
// an empty array.
std::string TreesHttpJoin(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// Keys come in the order of Members(), and callers compare the result as a vector, so an extra,
// missing or moved key fails the comparison.
std::vector<std::string> TreesHttpKeys(const web::JsonValue& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.Members()) keys.push_back(key);
  return keys;
}

// A missing key reads "?", which keeps it apart from an empty value. Strings keep their JSON
// quotes, so a name reads "\"Paris\"" and the expected texts must carry the quotes too.
std::string TreesHttpText(const web::JsonValue& object, const char* key) {
  const web::JsonValue* value = wstest::Member(object, key);
  return value ? wshttp::JsonText(*value) : "?";
}

// The records of an array as labels, each with its "children" in braces.
template <typename Label>
std::string TreesHttpTree(const web::JsonValue* records, const Label& label) {
  // A reply without the array reads "!", while an empty array reads "", so the two cannot be
  // confused in an expected text.
  if (!records) return "!";
  std::vector<std::string> items;
  for (const web::JsonValue& record : records->Elements()) {
    std::string item = label(record);
    // Braces follow the presence of the key, not of children: a record with an empty "children"
    // ends in "{}", one without the key has no braces. Expected texts such as red + "=[]{}" depend
    // on this.
    if (const web::JsonValue* children = wstest::Member(record, "children"))
      item += "{" + TreesHttpTree(children, label) + "}";
    items.push_back(item);
  }
  return TreesHttpJoin(items);
}

// Every id a reply names: "id", "parentId" and "childrenIds" at every level.
void TreesHttpNamedIds(const web::JsonValue& value, std::set<std::string>& ids) {
  // Walks the whole value depth first. Ids are stored as their JSON text, so the number 7 is found
  // as "7", the form std::to_string gives to the ids looked up. Both loops run on each value
  // whatever its kind, and a plain number or string must yield neither members nor elements for
  // the walk to end.
  for (const auto& [key, member] : value.Members()) {
    if (key == "id" || key == "parentId") ids.insert(wshttp::JsonText(member));
    if (key == "childrenIds")
      for (const web::JsonValue& id : member.Elements()) ids.insert(wshttp::JsonText(id));
    TreesHttpNamedIds(member, ids);
  }
  for (const web::JsonValue& element : value.Elements()) TreesHttpNamedIds(element, ids);
}

// The fixture's catalogue with one more file on the 1st of February 2016
// (the year's day 32), and three users whose groups narrow one tree each:
// the red pin, the second quarter of 2016, Paris.
struct TreesHttpCatalogue : testsupport::WebServiceFixture {
  // Puts the file on disk first, then adds its record to the engine in the fixture's photo folder.
  // The date and its state flag are set before AddFile, because the timeline test later asks for
  // the node this file was placed on.
  TreesHttpCatalogue() {
    dir.Write("Photos/february.jpg", "x");
    CRKCatFile5 file{CString(u"february.jpg"), 0, photos};
    // January has 31 days, so the 1st of February is day 31 + 1 = 32 of the year. The timeline
    // test depends on this day number differing from the day of the month.
    file.Properties().DateTime = static_cast<DATE>(COleDateTime(2016, 2, 1, 12, 0, 0));
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    // EXPECT is used because a gtest ASSERT returns from its function and does not compile in a
    // constructor. The id is read from the record after the engine has taken it.
    EXPECT_EQ(engine->AddFile(&file), testsupport::WebServiceFixture::kEngineOk);
    february = file.Oid();
    // Gives file ids readable names for the expected texts. An id not listed here is shown as "?",
    // so a file added to the catalogue needs an entry too.
    fileNames = {{beach, "beach"},       {harbour, "harbour"}, {family, "family"},
                 {birthday, "birthday"}, {party, "party"},     {february, "february"}};
  }

  // Extends the server's own settings instead of replacing them, so the fixture's users can still
  // log in. The result has to be passed to Start for the three narrowed users to exist.
  COrvidaWebServices::SSettings Settings(const testsupport::WebServiceServer& server) const {
    using ACL = CRKWSACL::SACL;
    COrvidaWebServices::SSettings settings = server.Settings();
    // Each list excludes a whole branch and then includes one part of it again. The doubled
    // backslash leaves an escaped bar in the pattern, so "Pins\\|Red$" means the literal path end
    // "Pins|Red". The rows below show the effect: the excluded parent still appears as the way to
    // the included child, but its other children do not.
    const struct {
      const char16_t* user;
      std::vector<ACL> acl;
    } narrow[] = {
        {kTreesHttpPins,
         {ACL(ACL::OpExclude, ACL::ACLCollection, u"Pins"), ACL(ACL::OpInclude, ACL::ACLCollection, u"Pins\\|Red$")}},
        {kTreesHttpSpring,
         {ACL(ACL::OpExclude, ACL::ACLTimeline, u"^2016"),
          ACL(ACL::OpInclude, ACL::ACLTimeline, u"^2016\\|1\\|2\\|")}},
        {kTreesHttpParis,
         {ACL(ACL::OpExclude, ACL::ACLCategory, u"Places"), ACL(ACL::OpInclude, ACL::ACLCategory, u"Paris$")}},
    };
    // Each user gets a group of its own, tied to it by name: "pins-user" belongs to
    // "pins-user-group". The group has to carry the same name in both lists, or the user would be
    // without its rules.
    for (const auto& entry : narrow) {
      COrvidaWebServices::SSettings::SGroup group;
      group.Name = CString(entry.user) + u"-group";
      group.Flags = CRKWSSession::SData::eRightOriginalFiles;
      group.ACL = entry.acl;
      settings.Groups.push_back(group);
      settings.Users.push_back(Users::User(entry.user, kTreesHttpPassword, rkws::RoleUser, group.Name));
    }
    return settings;
  }

  // Names are sorted here, so these texts do not test the order of files: birthday before beach
  // still gives "[beach,birthday]". A record without "files" gives "[]", the same as one with an
  // empty list.
  std::string Files(const web::JsonValue& record) const {
    std::vector<std::string> names;
    if (const web::JsonValue* files = wstest::Member(record, "files"))
      for (const web::JsonValue& file : files->Elements()) {
        const web::JsonValue* id = wstest::Member(file, "id");
        // A file entry without an "id" takes the same path as an unknown id and becomes "?", so an
        // unexpected file changes the text instead of vanishing from it.
        const auto found = id ? fileNames.find(static_cast<UINT>(wshttp::JsonNumber(*id))) : fileNames.end();
        names.push_back(found == fileNames.end() ? "?" : found->second);
      }
    std::sort(names.begin(), names.end());
    return "[" + TreesHttpJoin(names) + "]";
  }

  // A file endpoint's objects as their ids, each with its file names.
  std::string IdsWithFiles(const web::JsonValue* list) const {
    // Unlike the names inside the brackets, the records keep the order of the reply, so the
    // expected text also fixes the order in which the objects are answered.
    std::vector<std::string> items;
    if (list)
      for (const web::JsonValue& record : list->Elements()) items.push_back(TreesHttpText(record, "id") + Files(record));
    return TreesHttpJoin(items);
  }

  UINT february = 0;
  std::map<UINT, std::string> fileNames;
};

// The id is turned into a string first because comparing two char16_t pointers would compare
// addresses, not text.
const char16_t* TreesHttpPasswordOf(const char16_t* user) {
  const std::u16string id(user);
  if (id == Users::kAdmin) return Users::kAdminPassword;
  if (id == Users::kRestricted) return Users::kRestrictedPassword;
  if (id == Users::kUnrestricted) return Users::kUnrestrictedPassword;
  return kTreesHttpPassword;
}

// One request and what its reply must be. For a row without a user, the run checks the refusal and
// goes on to the next row, so "expected" and "absentIds" are not looked at and stay empty in the
// tables.
struct TreesHttpRow {
  const char* what;
  const char16_t* user;  // null: no log-in, no token
  const char* path;
  TreesHttpQuery query;
  // What the test's render function makes of the array. Its notation differs between the trees and
  // is defined beside each table.
  std::string expected;
  std::vector<std::string> absentIds;  // ids no record of the reply may name
};

// Sends each row and compares what render makes of the reply's array.
template <typename Render>
void TreesHttpRun(testsupport::WebServiceServer& server, const std::vector<TreesHttpRow>& rows, const char* array,
                  const Render& render) {
  // Each row gets a client of its own, so no token from an earlier row can reach a request that
  // must go out without one. An ASSERT that fails in here ends this function and skips the
  // remaining rows, but the calling test continues after the call.
  for (const TreesHttpRow& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::WebServiceClient client(server);
    if (row.user) {
      ASSERT_EQ(client.LogIn(row.user, TreesHttpPasswordOf(row.user)).status, 200);
    }
    const testsupport::WebServiceReply reply = client.Get(row.path, row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    if (!row.user) {
      EXPECT_EQ(reply.status, 422);
      EXPECT_EQ(reply.ErrorCode(), 2000);
      // The error must stand alone: a refused request that also carried the array would fail here
      // even with the right status and code.
      EXPECT_EQ(TreesHttpKeys(reply.json), std::vector<std::string>{"error"}) << reply.body;
      continue;
    }
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(TreesHttpKeys(reply.json), std::vector<std::string>{array}) << reply.body;
    EXPECT_EQ(render(row.path, reply.Member(array)), row.expected) << reply.body;
    // The rendered text shows just the parts chosen for its label, so a leak could pass the
    // comparison above. The narrowed category row asks for "childrenids" but renders names; Rome's
    // id in that list would be caught here and nowhere else.
    std::set<std::string> named;
    TreesHttpNamedIds(reply.json, named);
    for (const std::string& id : row.absentIds) EXPECT_EQ(named.count(id), 0u) << id << " in " << reply.body;
  }
}

TEST(CollectionsOverHttp, RecordsAndFilesFollowTheManagerForEachSession) {
  // The body runs only where InFreshProcess() answers true; otherwise the test returns before it
  // builds a catalogue or a server.
  if (!testsupport::InFreshProcess()) return;
  TreesHttpCatalogue catalogue;
  // Built on the catalogue and declared after it, so it is destroyed first.
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start(catalogue.Settings(server))) << server.LogText();
  CRKCollectionManager& manager = catalogue.engine->CollectionManager();
  const std::string pins = std::to_string(catalogue.kPins), red = std::to_string(catalogue.kRedPin),
                    green = std::to_string(catalogue.kGreenPin);
  const std::string blue = std::to_string(CRKCollectionManager::eTypePinBlue),
                    none = std::to_string(CRKCollectionManager::eTypePinNone);
  // The root's children are asked from the engine instead of being written out, so the first
  // administrator row checks that the service keeps the manager's order whatever collections the
  // root holds.
  std::vector<int> rootChildren;
  ASSERT_TRUE(manager.GetCollectionChildren(CRKCollectionManager::eTypeRoot, rootChildren, false));
  std::vector<std::string> managerOrder;
  for (int id : rootChildren) managerOrder.push_back(std::to_string(id));
  // Labels are the id, then "^" and the parent, "=" and the list of child ids, "#" and the child
  // count, each added when the record has that key. The root thus begins "1^0=[", and a record
  // holding nothing but a count of four reads "?#4", which proves that no id was sent.
  const auto render = [&](const std::string& path, const web::JsonValue* list) {
    if (path == "/v1/collections/files") return catalogue.IdsWithFiles(list);
    return TreesHttpTree(list, [](const web::JsonValue& record) {
      std::string label = TreesHttpText(record, "id");
      if (wstest::Member(record, "parentId")) label += "^" + TreesHttpText(record, "parentId");
      if (wstest::Member(record, "childrenIds")) label += "=" + TreesHttpText(record, "childrenIds");
      if (wstest::Member(record, "childrenCount")) label += "#" + TreesHttpText(record, "childrenCount");
      return label;
    });
  };
  // The narrowed row asks for the parent, a forbidden pin and the red pin. The forbidden one drops
  // out, while red is listed twice: inside its parent and again at the top, because it was
  // requested itself. In the file rows the objects come back in the order requested, as green
  // before red and red before green show.
  const std::vector<TreesHttpRow> rows{
      {"no token, collections", nullptr, "/v1/collections", {{"id", pins}}, "", {}},
      {"no token, collection files", nullptr, "/v1/collections/files", {{"id", red}}, "", {}},
      {"the root has parent 0 and its children in the manager's order",
       Users::kAdmin,
       "/v1/collections",
       {{"id", "1"}, {"fields", "id,parentid,childrenids"}},
       "1^0=[" + TreesHttpJoin(managerOrder) + "]",
       {}},
      {"a top collection's parent is the root",
       Users::kAdmin,
       "/v1/collections",
       {{"id", pins}, {"fields", "id,parentid,children"}},
       pins + "^1{" + red + "^" + pins + "," + green + "^" + pins + "," + blue + "^" + pins + "," + none + "^" + pins +
           "}",
       {}},
      {"only the children's count", Users::kAdmin, "/v1/collections", {{"id", pins}, {"fields", "childrencount"}},
       "?#4", {}},
      {"a narrowed session sees only its pins, below and on top",
       kTreesHttpPins,
       "/v1/collections",
       {{"id", pins + "," + green + "," + red}, {"fields", "id,childrenids,children"}, {"recursive", "true"}},
       pins + "=[" + red + "]{" + red + "=[]{}}," + red + "=[]{}",
       {green, blue, none}},
      {"forbidden collections only: an empty array",
       kTreesHttpPins,
       "/v1/collections",
       {{"id", green + "," + blue}},
       "",
       {green, blue}},
      {"the administrator's files", Users::kAdmin, "/v1/collections/files", {{"id", green + "," + red}},
       green + "[party]," + red + "[beach,birthday]", {}},
      {"the restricted user's files", Users::kRestricted, "/v1/collections/files", {{"id", red + "," + green}},
       red + "[beach]," + green + "[]", {}},
      {"a narrowed session's files", kTreesHttpPins, "/v1/collections/files", {{"id", red + "," + green}},
       red + "[beach,birthday]", {green}},
  };
  TreesHttpRun(server, rows, "collections", render);

  // A narrowed session's whole tree names none of its forbidden collections.
  testsupport::WebServiceClient narrowed(server);
  ASSERT_EQ(narrowed.LogIn(kTreesHttpPins, kTreesHttpPassword).status, 200);
  // Without an "id" the service chooses where the tree begins, so this covers collections that the
  // session never asked for by number.
  const testsupport::WebServiceReply whole = narrowed.Get("/v1/collections", {{"recursive", "true"}});
  ASSERT_EQ(whole.status, 200) << whole.body;
  std::set<std::string> named;
  TreesHttpNamedIds(whole.json, named);
  // The ids that must be present are checked as well; otherwise an empty reply would satisfy the
  // search for forbidden ones.
  for (const std::string& id : {pins, red}) EXPECT_EQ(named.count(id), 1u) << id;
  for (const std::string& id : {green, blue, none}) EXPECT_EQ(named.count(id), 0u) << id;

  // One whole record: its keys in order, each the manager's answer.
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  // No "fields" parameter is sent, so this record shows the default set of keys.
  const testsupport::WebServiceReply reply = admin.Get("/v1/collections", {{"id", red}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const web::JsonValue* list = reply.Member("collections");
  ASSERT_TRUE(list && list->Elements().size() == 1) << reply.body;
  const web::JsonValue& record = list->Elements().front();
  CString path, internalPath;
  // The two calls differ in the fourth argument alone, which separates the value expected for
  // "path" from the one for "internalPath".
  ASSERT_TRUE(manager.GetQualifiedCollectionName(catalogue.kRedPin, path, u'|', false, true));
  ASSERT_TRUE(manager.GetQualifiedCollectionName(catalogue.kRedPin, internalPath, u'|', true, true));
  const CRKCollection* collection = manager.GetCollection(catalogue.kRedPin, true);
  ASSERT_TRUE(collection);
  const DWORD flags = collection->Data().Flags;
  // Adds the quotes but escapes nothing, so it matches the reply only for names that JSON writes
  // unchanged, without quotes, backslashes or control characters.
  const auto quoted = [](const CString& text) { return "\"" + plat::ToUtf8(std::u16string(text.GetString())) + "\""; };
  // Pairs in a vector make the order of keys count as much as the values. "level" is 0 although
  // the red pin lies below another collection, because levels are counted from the requested
  // record. "files" holds bare ids here, and their order counts too, unlike in the texts made by
  // Files().
  const std::vector<std::pair<std::string, std::string>> expected{
      {"id", red},
      {"level", "0"},
      {"parentId", pins},
      {"path", quoted(path)},
      {"internalPath", quoted(internalPath)},
      {"name", quoted(collection->Name())},
      {"internalName", quoted(manager.GetCollectionName(catalogue.kRedPin, true))},
      {"typeName", quoted(CRKCollectionManager::GetCollectionTypeName(CRKCollectionManager::eTypePinRed))},
      {"description", quoted(collection->Desc())},
      {"mutable", flags & CRKCollection::eFlagMutable ? "true" : "false"},
      {"dynamic", flags & CRKCollection::eFlagDynamic ? "true" : "false"},
      {"childrenIds", "[]"},
      {"childrenCount", "0"},
      {"children", "[]"},
      {"files", "[" + std::to_string(catalogue.beach) + "," + std::to_string(catalogue.birthday) + "]"},
      {"filesCount", "2"}};
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& [key, value] : record.Members()) got.push_back({key, wshttp::JsonText(value)});
  EXPECT_EQ(got, expected);
  EXPECT_NE(path.Find(u"|"), -1) << "the root is part of the path";
}

// The position in the table is the engine's type number, so the order must not change: 7 gives
// "day", while 8 or a negative number gives "". The words must equal the "type" values of the
// service, since the last check of the timeline test compares the two.
const char* TreesHttpTypeName(int type) {
  static const char* const names[] = {"root", "period", "year", "halfyear", "quarter", "month", "week", "day"};
  return type >= 0 && type < static_cast<int>(std::size(names)) ? names[type] : "";
}

// The timeline below the node as the engine holds it: each node's type
// with its children in braces.
std::string TreesHttpEngineTimeline(CRKTimeline& timeline, int nodeId) {
  // Uses the notation of TreesHttpTree, so an engine tree and a reply can be compared as plain
  // text. A leaf becomes "day{}", which means the reply has to send an empty "children" for its
  // leaves as well.
  const CRKTimelineNode* node = timeline.GetNode(nodeId);
  if (!node) return "!";
  std::vector<UINT> children;
  EXPECT_TRUE(timeline.GetNodeChildren(nodeId, children, false));
  std::vector<std::string> items;
  for (UINT child : children) items.push_back(TreesHttpEngineTimeline(timeline, static_cast<int>(child)));
  return std::string(TreesHttpTypeName(node->Data().key.type)) + "{" + TreesHttpJoin(items) + "}";
}

TEST(TimelineNodesOverHttp, LevelsAreLeftOutWholeAndDaysAnswerTheirDayOfTheMonth) {
  if (!testsupport::InFreshProcess()) return;
  TreesHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start(catalogue.Settings(server))) << server.LogText();
  CRKTimeline& timeline = *catalogue.engine->Timeline();
  // The day nodes are found through files known to lie on them, so the test needs no fixed node
  // ids.
  const CRKTimelineNode* februaryDay = timeline.GetFileNode(catalogue.february);
  const CRKTimelineNode* novemberDay = timeline.GetFileNode(catalogue.birthday);
  ASSERT_TRUE(februaryDay && novemberDay);
  // Makes sure the engine really stores the day of the year here; without that, the "01" expected
  // below would prove no conversion.
  ASSERT_EQ(februaryDay->Data().key.value, 32);
  // Counts the steps up to the topmost ancestor. A year directly below the root has one ancestor
  // and level 0, hence the subtraction of one below. A day under month, quarter, half-year, year
  // and root would have depth 5 and level 4, even when the levels between are left out of the
  // reply.
  int depth = 0;
  for (const VXGroupBase* up = februaryDay->Parent(); up; up = up->Parent()) ++depth;
  // The years are the top nodes: a day's level counts the levels left out.
  const std::string day = "day@" + std::to_string(depth - 1);
  const std::string year2016 = std::to_string(catalogue.year2016), feb = std::to_string(februaryDay->ID()),
                    nov = std::to_string(novemberDay->ID());
  const TreesHttpQuery yearsAndDays{
      {"fields", "id,type,level,value,children"}, {"recursive", "true"}, {"levels", "year,day"}};
  // Takes the query by value and returns the extended copy, so the shared parameters stay without
  // an "id" and each row can add its own.
  const auto with = [](TreesHttpQuery query, std::string name, std::string value) {
    query.push_back({std::move(name), std::move(value)});
    return query;
  };
  const auto render = [&](const std::string& path, const web::JsonValue* list) {
    if (path == "/v1/timelinenodes/files") return catalogue.IdsWithFiles(list);
    return TreesHttpTree(list, [](const web::JsonValue& record) {
      // Each rendered record must have a "type", because the pointer is used unchecked. The next
      // line cuts off the JSON quotes: "\"day\"" becomes "day".
      std::string label = wshttp::JsonText(*wstest::Member(record, "type"));
      label = label.substr(1, label.size() - 2);
      if (wstest::Member(record, "level")) label += "@" + TreesHttpText(record, "level");
      if (wstest::Member(record, "value")) label += "=" + TreesHttpText(record, "value");
      return label;
    });
  };
  // Days stand in the order of the timeline, not of their printed values: in 2016 the "02" comes
  // last because it is birthday's day in November, after "15" and "20" of the second quarter. The
  // narrowed session keeps just those two, reached through half-year, quarter and month nodes that
  // the reply does not show.
  const std::vector<TreesHttpRow> rows{
      {"no token, nodes", nullptr, "/v1/timelinenodes", {{"id", year2016}}, "", {}},
      {"no token, node files", nullptr, "/v1/timelinenodes/files", {{"id", year2016}}, "", {}},
      {"years and days only: every day lists below its year at its own level",
       Users::kAdmin,
       "/v1/timelinenodes",
       with(yearsAndDays, "id", "root"),
       "year@0=2015{" + day + "=\"10\"{}},year@0=2016{" + day + "=\"01\"{}," + day + "=\"15\"{}," + day +
           "=\"20\"{}," + day + "=\"02\"{}},year@0=2017{" + day + "=\"05\"{}}",
       {}},
      {"a restricted session through the left-out levels",
       kTreesHttpSpring,
       "/v1/timelinenodes",
       with(yearsAndDays, "id", year2016),
       "year@0=2016{" + day + "=\"15\"{}," + day + "=\"20\"{}}",
       {feb, nov}},
      {"an unknown id", Users::kAdmin, "/v1/timelinenodes", {{"id", "999999"}}, "", {}},
      {"an unknown id's files", Users::kAdmin, "/v1/timelinenodes/files", {{"id", "999999"}}, "", {}},
      {"the administrator's files", Users::kAdmin, "/v1/timelinenodes/files", {{"id", year2016}},
       year2016 + "[birthday,family,february,harbour]", {}},
      {"the restricted user's files", Users::kRestricted, "/v1/timelinenodes/files", {{"id", year2016}},
       year2016 + "[february,harbour]", {}},
      {"a narrowed session's files", kTreesHttpSpring, "/v1/timelinenodes/files",
       {{"id", year2016 + "," + feb + "," + nov}}, year2016 + "[family,harbour]", {feb, nov}},
  };
  // The array is called "nodes", although the path says "timelinenodes".
  TreesHttpRun(server, rows, "nodes", render);

  // "levels" without "children" named in "fields" leaves no level out: the
  // types exactly as the engine's tree has them.
  const std::string full = TreesHttpEngineTimeline(timeline, static_cast<int>(catalogue.year2016));
  // The engine's tree must contain a month, or the comparison below could not tell an ignored
  // "levels=day" from one that was applied.
  ASSERT_NE(full.find("month{"), std::string::npos) << full;
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  const testsupport::WebServiceReply reply =
      admin.Get("/v1/timelinenodes", {{"id", year2016}, {"recursive", "true"}, {"levels", "day"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(TreesHttpTree(reply.Member("nodes"),
                          [](const web::JsonValue& record) {
                            const std::string type = TreesHttpText(record, "type");
                            return type.substr(1, type.size() - 2);
                          }),
            full);
}

TEST(CategoriesOverHttp, CategoriesInTheSortersOrderAndTheirFilesInTheParsers) {
  if (!testsupport::InFreshProcess()) return;
  TreesHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start(catalogue.Settings(server))) << server.LogText();
  const TreesHttpCatalogue& c = catalogue;
  // The names cover both levels of two branches, so the rows can ask for a parent, its children,
  // or a mixture of them.
  const std::string places = std::to_string(c.places), people = std::to_string(c.people),
                    paris = std::to_string(c.paris), rome = std::to_string(c.rome), ann = std::to_string(c.ann);
  // The file form is name, path in parentheses, and the sorted file names, such as
  // "\"Rome\"(\"Places|Rome\")[birthday]". The tree form shows names alone, so ids in those
  // replies are checked through "absentIds".
  const auto render = [&](const std::string& path, const web::JsonValue* list) {
    if (path == "/v1/categories/files") {
      std::vector<std::string> items;
      if (list)
        for (const web::JsonValue& record : list->Elements())
          items.push_back(TreesHttpText(record, "name") + "(" + TreesHttpText(record, "path") + ")" + c.Files(record));
      return TreesHttpJoin(items);
    }
    return TreesHttpTree(list, [](const web::JsonValue& record) { return TreesHttpText(record, "name"); });
  };
  // The first administrator row asks for Places before People and gets People first, while the
  // file row gets Rome, Places and Ann back exactly as asked. Calculated files include those of
  // the children: Places shows birthday from Rome with beach and family from Paris. With "direct"
  // it shows none, because no file is assigned to Places itself.
  const std::vector<TreesHttpRow> rows{
      {"no token, categories", nullptr, "/v1/categories", {{"id", places}}, "", {}},
      {"no token, category files", nullptr, "/v1/categories/files", {{"id", places}}, "", {}},
      {"the sorter's order, not the parser's",
       Users::kAdmin,
       "/v1/categories",
       {{"id", places + "," + people}, {"fields", "id,name,children"}},
       "\"People\"{\"Ann\"},\"Places\"{\"Paris\",\"Rome\"}",
       {}},
      {"files in the parser's order, calculated",
       Users::kAdmin,
       "/v1/categories/files",
       {{"id", rome + "," + places + "," + ann}},
       "\"Rome\"(\"Places|Rome\")[birthday],\"Places\"(\"Places\")[beach,birthday,family],"
       "\"Ann\"(\"People|Ann\")[harbour,party]",
       {}},
      {"direct files only",
       Users::kAdmin,
       "/v1/categories/files",
       {{"id", places + "," + paris}, {"direct", "yes"}},
       "\"Places\"(\"Places\")[],\"Paris\"(\"Places|Paris\")[beach,family]",
       {}},
      {"the restricted user's files",
       Users::kRestricted,
       "/v1/categories/files",
       {{"id", paris + "," + ann}},
       "\"Paris\"(\"Places|Paris\")[beach],\"Ann\"(\"People|Ann\")[harbour]",
       {}},
      {"a narrowed session's forbidden categories only: an empty array",
       kTreesHttpParis,
       "/v1/categories",
       {{"id", rome}},
       "",
       {rome}},
      {"a narrowed session's tree",
       kTreesHttpParis,
       "/v1/categories",
       {{"id", places}, {"fields", "id,name,childrenids,children"}},
       "\"Places\"{\"Paris\"}",
       {rome}},
      {"a narrowed session's files",
       kTreesHttpParis,
       "/v1/categories/files",
       {{"id", rome + "," + paris}},
       "\"Paris\"(\"Places|Paris\")[beach,family]",
       {rome}},
      {"an unknown category's files", Users::kAdmin, "/v1/categories/files", {{"id", "999999"}}, "", {}},
  };
  TreesHttpRun(server, rows, "categories", render);
}

// Reads the whole file as raw bytes, so that two readings can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string TreesHttpFileBytes(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(plat::ToUtf8(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Cache-Control header of each of the six endpoints for the session.
std::vector<std::string> TreesHttpCacheControls(testsupport::WebServiceServer& server, const std::string& token,
                                                const TreesHttpCatalogue& catalogue) {
  // The order is fixed and each result keeps its place in the returned list. The requests go
  // straight through curl with the token in the address, because the reply headers are needed
  // here.
  const std::pair<const char*, std::string> requests[] = {
      {"/v1/categories", std::to_string(catalogue.places)},
      {"/v1/categories/files", std::to_string(catalogue.places)},
      {"/v1/collections", std::to_string(catalogue.kRedPin)},
      {"/v1/collections/files", std::to_string(catalogue.kRedPin)},
      {"/v1/timelinenodes", std::to_string(catalogue.year2016)},
      {"/v1/timelinenodes/files", std::to_string(catalogue.year2016)}};
  std::vector<std::string> controls;
  for (const auto& [path, id] : requests) {
    const wshttp::Reply reply = wshttp::Curl({server.Url(path) + "?id=" + id + "&auth_token=" + token});
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    // A missing header is recorded as "none" instead of being skipped, so the list has six entries
    // and can be compared with six equal values.
    controls.push_back(reply.Header("Cache-Control").value_or("none"));
  }
  return controls;
}

TEST(TreesOverHttp, RepliesAreCacheableOnlyOnAReadOnlyDatabaseWhereAStaleCollectionStillAnswers) {
  if (!testsupport::InFreshProcess()) return;
  TreesHttpCatalogue catalogue;
  const std::string noStore = "max-age=0, no-cache, no-store, must-revalidate",
                    kept = "private, max-age=60, must-revalidate";
  // The files without a flag, as the writable database calculates them.
  constexpr int kUnflagged = CRKCollectionManager::eTypeFlagNone;
  CRKCollectionManager& writable = catalogue.engine->CollectionManager();
  // Marking the collection first makes the next call work the list out anew instead of returning
  // one kept from before. This list is the measure for the read-only replies at the end.
  writable.InvalidateCollection(kUnflagged, false, false);
  std::vector<UINT> unflagged;
  ASSERT_TRUE(writable.GetCollectionOids(kUnflagged, unflagged));
  // An empty list would let a reply without files pass the final comparison.
  ASSERT_FALSE(unflagged.empty());
  {
    // The inner block ends this server's life before the engine below it is closed and opened
    // again.
    testsupport::WebServiceServer server(catalogue);
    for (bool configuredReadOnly : {false, true}) {
      SCOPED_TRACE(configuredReadOnly ? "configured read-only" : "writable");
      COrvidaWebServices::SSettings settings = server.Settings();
      // Changes just the service's setting while the engine stays writable, which shows that the
      // setting by itself is enough to make replies cacheable. Both passes use one server object,
      // started again with the new settings.
      settings.DBReadOnly = configuredReadOnly;
      ASSERT_TRUE(server.Start(settings)) << server.LogText();
      testsupport::WebServiceClient admin(server);
      ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
      EXPECT_EQ(TreesHttpCacheControls(server, admin.Token(), catalogue),
                std::vector<std::string>(6, configuredReadOnly ? kept : noStore));
    }
  }

  // The same database opened read-only by the engine, with the collection
  // marked for recalculation again.
  ASSERT_EQ(catalogue.engine->Close(nullptr, 0), testsupport::WebServiceFixture::kEngineOk);
  ASSERT_EQ(catalogue.engine->Open(CString(catalogue.databasePath.c_str()), nullptr, 0, true, true, false), testsupport::WebServiceFixture::kEngineOk);
  // Confirms that the engine itself is now read-only, unlike in the second pass above, where only
  // the service was told so.
  ASSERT_TRUE(catalogue.engine->IsReadOnly());
  // Taken after opening, so anything done while opening is not counted; the comparison at the end
  // covers the marking, the server's start and the requests.
  const std::string before = TreesHttpFileBytes(catalogue.databasePath);
  catalogue.engine->CollectionManager().InvalidateCollection(kUnflagged, false, false);
  // Proves that the collection is really stale before the server starts, as the test would
  // otherwise say nothing about outdated data.
  ASSERT_TRUE(catalogue.engine->CollectionManager().CollectionNeedsRecalc(kUnflagged, false));
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  EXPECT_EQ(TreesHttpCacheControls(server, admin.Token(), catalogue), std::vector<std::string>(6, kept));
  for (const char* path : {"/v1/collections/files", "/v1/collections"}) {
    SCOPED_TRACE(path);
    // Marked again in each pass, since an earlier request may have brought the collection up to
    // date in memory and the next one would then no longer meet a stale one.
    catalogue.engine->CollectionManager().InvalidateCollection(kUnflagged, false, false);
    const testsupport::WebServiceReply reply =
        admin.Get(path, {{"id", std::to_string(kUnflagged)}, {"fields", "id,files"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const web::JsonValue* list = reply.Member("collections");
    ASSERT_TRUE(list && list->Elements().size() == 1) << reply.body;
    const web::JsonValue* files = wstest::Member(list->Elements().front(), "files");
    ASSERT_TRUE(files) << reply.body;
    std::vector<UINT> got;
    for (const web::JsonValue& file : files->Elements()) {
      const web::JsonValue* id = wstest::Member(file, "id");
      // The two endpoints write files differently: as objects with an "id", or as bare numbers.
      // When there is no "id", the element itself is read as the number.
      got.push_back(static_cast<UINT>(wshttp::JsonNumber(id ? *id : file)));
    }
    // Only the reply's ids are sorted, so the comparison needs the measured list to be in
    // ascending order as the manager returned it.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, unflagged) << reply.body;
  }
  // Checked last, after both endpoints have answered from the stale collection, so a recalculated
  // list saved by any of these requests would show as a changed file.
  EXPECT_EQ(TreesHttpFileBytes(catalogue.databasePath), before) << "a read-only database was written";
}

}  // namespace
