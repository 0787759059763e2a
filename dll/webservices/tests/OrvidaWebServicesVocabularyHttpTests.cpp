// The small vocabularies of a client served over HTTP on the shared
// fixture's server (testsupport/WebServiceFixture.h) to the curl program,
// on a catalogue with two more files (winter.jpg of 2019, spring.jpg of
// 2021, both in Photos), a City tag, keywords, labels, saved filters and
// attribute sets:
// - file groups as one table: years, day and month, a grouping that groups
//   nothing, "fields" present and empty, tag groups with and without
//   "emptygroups" for the restricted user and the administrator, a
//   special name in the wrong case, a plain tag key, and every error reply;
// - the label definitions (a quote in a name, a label without colour) and
//   the keywords (the clamped "n", patterns on the full keyword and the
//   leaf, limits, the missing pattern), the same for every role;
// - variables ("file" once per id in their order, a template without
//   variables, a refused function, the missing "var") and saved filters
//   (names with a quote and a backslash escaped once, none stored);
// - attribute schema and data as one table: "set" lists, flags, global and
//   file sets with and without ids, one attribute, references kept or
//   resolved, each error reply, and a restricted session that reads the
//   whole file set getting only the instances of its own files;
// - every route answers a request without token 422/2000 and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/OleDateTime.h"

namespace {

using VocabularyHttpQuery = std::vector<std::pair<std::string, std::string>>;

// A JSON value in a compact form for comparisons: texts without quotes,
// members as name:value.
std::string VocabularyHttpCompact(const web::JsonValue& value) {
  // Leaving out quotes keeps the expected texts readable but loses the type: the number 5 and the
  // text "5" both give 5, and null looks like the text "null". Where escaping matters, the tests
  // search the raw body as well.
  switch (value.GetKind()) {
    case web::JsonValue::Kind::Null:
      return "null";
    case web::JsonValue::Kind::Boolean:
      return value.Boolean() ? "true" : "false";
    case web::JsonValue::Kind::Signed:
      return std::to_string(value.Signed());
    case web::JsonValue::Kind::Unsigned:
      return std::to_string(value.Unsigned());
    case web::JsonValue::Kind::Double:
      // std::to_string writes six decimals, so 1.5 would appear as 1.500000 in an expected text.
      return std::to_string(value.Double());
    case web::JsonValue::Kind::String:
      return value.String();
    case web::JsonValue::Kind::Array: {
      // The text starts with the bracket, so a size above 1 means an element is already there and
      // a comma is due. Two elements 1 and 2 grow as "[", "[1", "[1,2" and end as "[1,2]"; an
      // empty array gives "[]".
      std::string text = "[";
      for (const web::JsonValue& element : value.Elements())
        text += (text.size() > 1 ? "," : "") + VocabularyHttpCompact(element);
      return text + "]";
    }
    case web::JsonValue::Kind::Object: {
      // Members keep the order in which Members() yields them, so an expected text such as
      // {name:Red,color:#ff0000} fixes their order too.
      std::string text = "{";
      for (const auto& [name, member] : value.Members())
        text += (text.size() > 1 ? "," : "") + name + ":" + VocabularyHttpCompact(member);
      return text + "}";
    }
  }
  // Reached only by a kind outside the cases above; it gives the function a value on every path.
  return "?";
}

// "(none)" keeps an absent member apart from one that is null, which gives "null", and from one
// holding an empty text, which gives "".
std::string VocabularyHttpMember(const web::JsonValue& object, const std::string& name) {
  const web::JsonValue* member = wstest::Member(object, name);
  return member ? VocabularyHttpCompact(*member) : "(none)";
}

// Status and error object go into one text, such as "400 {code:1102,...}", so a single comparison
// covers both. A reply without an "error" member brings its body along, which makes a failed
// comparison explain itself.
std::string VocabularyHttpError(const testsupport::WebServiceReply& reply) {
  const web::JsonValue* error = reply.Member("error");
  return std::to_string(reply.status) + " " + (error ? VocabularyHttpCompact(*error) : "(no error) " + reply.body);
}

// The fixture's catalogue with what the vocabularies read, written before
// the service starts (the keyword cache reads its keywords then).
struct VocabularyHttpCatalogue : testsupport::WebServiceFixture {
  // The name table is filled after both files are added, because their ids exist only then. A file
  // added here but left out of the table would show up in the group texts as "#" and its id.
  VocabularyHttpCatalogue() {
    // The years 2019 and 2021 leave 2020 empty on purpose, so that grouping by year can be seen to
    // make no group for a year without files.
    winter = AddDatedFile(u"winter.jpg", 2019, 2, 1);
    spring = AddDatedFile(u"spring.jpg", 2021, 4, 1);
    names = {{beach, "beach.jpg"}, {harbour, "harbour.jpg"}, {family, "family.jpg"}, {birthday, "birthday.jpg"},
             {party, "party.jpg"}, {winter, "winter.jpg"},   {spring, "spring.jpg"}};
    // Five files get a city; winter and spring get none, so they land in the ungrouped group. Over
    // all seven files that makes Paris 2, Genoa 1, Rome 2 and 2 ungrouped. Rome sits on private
    // files alone, so it becomes an empty group for the restricted user.
    const UINT city = wstest::CacheTestAddTag(*this, u"XMP::photoshop", u"City", u"City", -1, u"City");
    for (const auto& [file, text] :
         {std::pair{beach, u"Paris"}, std::pair{family, u"Paris"}, std::pair{harbour, u"Genoa"},
          std::pair{birthday, u"Rome"}, std::pair{party, u"Rome"}})
      wstest::CacheTestAddValue(*this, file, city, text, text);
    AddKeywords();
    // A COLORREF holds blue, green and red from the high byte down, so 0x563412 is served as
    // #123456 and 0x0000FF as #ff0000. "Plain" has a colour value too, but its last field is 0 and
    // the reply must then give an empty colour. The stored order is not alphabetical, so the
    // reply's sorting can be seen.
    engine->XMPSetLabelDefs(
        {{u"Red", COLORREF(0x0000FF), 1}, {u"Say \"hi\"", COLORREF(0x563412), 1}, {u"Plain", COLORREF(0xABCDEF), 0}});
  }

  // Writes the file to disk and adds its record to the Photos folder, dated at noon on the given
  // day. The id is read from the record after AddFile has worked on it, and the callers use it as
  // the key for names, values and requests.
  UINT AddDatedFile(const char16_t* name, int year, int month, int day) {
    dir.Write("Photos/" + plat::ToUtf8(name), "x");
    CRKCatFile5 file{CString(name), 0, photos};
    file.Properties().DateTime = static_cast<DATE>(COleDateTime(year, month, day, 12, 0, 0));
    // The date is accompanied by its state flag; a changed copy of this helper should keep the two
    // together.
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    EXPECT_EQ(engine->AddFile(&file), kEngineOk);
    return file.Oid();
  }
  // Holiday on every file of the fixture; a keyword only the private files
  // carry; two whose full text and leaf begin differently; 1005 more.
  void AddKeywords() {
    const UINT tag = wstest::CacheTestAddTag(*this, u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject",
                                             mbslot::kHierarchicalKeywords);
    // The same text is passed for both text arguments of the value. The pointers come from the
    // keyword itself, which lives until the call returns.
    const auto add = [&](UINT file, const CString& keyword) {
      wstest::CacheTestAddValue(*this, file, tag, keyword.GetString(), keyword.GetString());
    };
    // The counts are chosen to differ at the top: Holiday 5, Places|Europe|Rome 3, all others 1.
    // The two most frequent keywords therefore have one possible order, while a request for more
    // would have to break ties.
    for (const UINT file : {beach, harbour, family, birthday, party}) add(file, u"Holiday");
    for (const UINT file : {family, birthday, party}) add(file, u"Places|Europe|Rome");
    // These two pull the search modes apart. "Places|Europe" has a leaf beginning with Eu but a
    // full text that does not; "Eurasia|Steppe" is the reverse. The same pattern thus finds one or
    // the other, depending on "searchleaf".
    add(beach, u"Places|Europe");
    add(harbour, u"Eurasia|Steppe");
    // The names run from k0000 to k1004. With the four keywords above that makes 1009 different
    // ones, more than the 1000 that topn returns at most, so a result of 1000 comes from the clamp
    // and not from a lack of keywords.
    for (int i = 0; i < 1005; ++i) {
      CString keyword;
      keyword.Format(u"Bulk|k%04d", i);
      add(winter, keyword);
    }
  }

  // An id the table does not know becomes "#" and the number, so an unexpected file in a reply
  // shows up as a difference in the comparison.
  std::string Name(int64_t id) const {
    const auto found = names.find(static_cast<UINT>(id));
    return found == names.end() ? "#" + std::to_string(id) : found->second;
  }
  // Builds the value of an "id" parameter, such as "3,7"; an empty list gives an empty text.
  std::string Ids(const std::vector<UINT>& ids) const {
    std::string text;
    for (const UINT id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
  }

  UINT winter = 0, spring = 0;
  std::map<UINT, std::string> names;
};

// A client of each role, logged in.
struct VocabularyHttpClients {
  // Each client logs in under its own role and the first one never does. A client refers to the
  // server, so the server must be running before this is built and must outlive it.
  explicit VocabularyHttpClients(testsupport::WebServiceServer& server)
      : none(server), restricted(server), viewer(server), admin(server) {
    using Users = testsupport::WebServiceUsers;
    EXPECT_EQ(restricted.LogIn(Users::kRestricted, Users::kRestrictedPassword).status, 200);
    EXPECT_EQ(viewer.LogIn(Users::kUnrestricted, Users::kUnrestrictedPassword).status, 200);
    EXPECT_EQ(admin.LogIn(Users::kAdmin, Users::kAdminPassword).status, 200);
  }
  testsupport::WebServiceClient none, restricted, viewer, admin;
};

// Each group as "id:name(count)[file names, sorted]", "(no files)" in place
// of the list when it has no "files"; the ungrouped group's GUID as "*".
std::string VocabularyHttpGroups(const VocabularyHttpCatalogue& c, const web::JsonValue& root) {
  // Groups stay in the order of the reply, so that order is part of the comparison; only the file
  // names inside a group are sorted, by name and not by id.
  const web::JsonValue* groups = wstest::Member(root, "groups");
  if (!groups) return "(no groups)";
  std::string text;
  for (const web::JsonValue& group : groups->Elements()) {
    std::string name = VocabularyHttpMember(group, "name");
    const std::string id = VocabularyHttpMember(group, "id");
    // A name is replaced by "*" only if it has the 36 characters of a GUID without braces and no
    // lower-case hex digit. Any other name stays as it is and makes the comparison fail, so the
    // format is checked although the value is not known beforehand.
    if (id == "0") name = name.size() == 36 && name.find_first_of("abcdef{}") == std::string::npos ? "*" : name;
    std::string files = "(no files)";
    if (const web::JsonValue* records = wstest::Member(group, "files")) {
      std::vector<std::string> listed;
      // Records, or with "fields" id alone a bare id array.
      for (const web::JsonValue& record : records->Elements()) {
        // Both shapes of a file entry end in the same id, so a row can change its "fields" without
        // changing the file list it expects.
        const web::JsonValue* fileId =
            record.GetKind() == web::JsonValue::Kind::Object ? wstest::Member(record, "id") : &record;
        if (fileId) listed.push_back(c.Name(wshttp::JsonNumber(*fileId)));
      }
      std::sort(listed.begin(), listed.end());
      files = "[";
      for (const std::string& file : listed) files += (files.size() > 1 ? "," : "") + file;
      files += "]";
    }
    text += (text.empty() ? "" : " ") + id + ":" + name + "(" + VocabularyHttpMember(group, "groupCount") + ")" + files;
  }
  // The leading blank stays when there are no groups: an empty array gives " groups=0 total=0",
  // exactly as the row with the forbidden selection expects.
  return text + " groups=" + VocabularyHttpMember(root, "numberOfGroups") +
         " total=" + VocabularyHttpMember(root, "groupCountTotal");
}

// The body runs only where InFreshProcess is true; elsewhere the test returns before building
// anything. Catalogue, server and clients are declared in that order because each uses the one
// before, and C++ destroys them in reverse.
TEST(FileGroupsOverHttp, DatesTagsRestrictionsAndEveryErrorReply) {
  if (!testsupport::InFreshProcess()) return;
  VocabularyHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  VocabularyHttpClients clients(server);
  const VocabularyHttpCatalogue& c = catalogue;
  const std::string twoYears = c.Ids({c.winter, c.spring});
  const std::string two = c.Ids({c.beach, c.harbour});
  // Tag groups take the cache's ids; only their names and files are compared.
  const std::regex tagIds("(^| )[1-9][0-9]*:");
  struct Row {
    const char* what;
    testsupport::WebServiceClient* client;
    VocabularyHttpQuery query;
    std::string expected;  // the groups, or the error reply
    bool tagGroups = false;
  };
  // Holds the common start of the grouptag errors; each row adds its own description and the two
  // closing braces.
  const std::string grouptagError =
      "400 {code:1102,message:Invalid parameter.,details:{parameter:grouptag,description:";
  // The expected totals follow the files. With "day,month" two files are counted once per
  // grouping, giving 4, and group ids start again at 1 for the second grouping. The ungrouped
  // group has id 0 and adds to the total but not to the number of groups, hence "groups=0 total=2"
  // for weeks. An empty group does the opposite: Rome(0) raises the restricted user's groups from
  // 2 to 3 while the total stays 4.
  const Row rows[] = {
      {"years 2019 and 2021, no group between",
       &clients.admin,
       {{"id", twoYears}, {"groupby", "year"}, {"fields", "id,name"}},
       "1:2019(1)[winter.jpg] 2:2021(1)[spring.jpg] groups=2 total=2"},
      {"empty groups change no date group",
       &clients.admin,
       {{"id", twoYears}, {"groupby", " YEAR "}, {"emptygroups", "true"}, {"fields", "id"}},
       "1:2019(1)[winter.jpg] 2:2021(1)[spring.jpg] groups=2 total=2"},
      {"days, then months, each file counted twice",
       &clients.admin,
       {{"id", two}, {"groupby", "day,month"}, {"fields", "id"}},
       "1:2015-03-10(1)[beach.jpg] 2:2016-06-15(1)[harbour.jpg] 1:2015-03(1)[beach.jpg] 2:2016-06(1)[harbour.jpg] "
       "groups=4 total=4"},
      {"weeks group nothing",
       &clients.admin,
       {{"id", two}, {"groupby", "week"}, {"fields", "id"}},
       "0:*(2)[beach.jpg,harbour.jpg] groups=0 total=2"},
      {"fields present and empty: ids, names and counts only",
       &clients.admin,
       {{"id", two}, {"groupby", "year"}, {"fields", ""}},
       "1:2015(1)(no files) 2:2016(1)(no files) groups=2 total=2"},
      {"every file by tag, the administrator",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "City"}, {"fields", "id"}},
       "Genoa(1)[harbour.jpg] Paris(2)[beach.jpg,family.jpg] Rome(2)[birthday.jpg,party.jpg] "
       "0:*(2)[spring.jpg,winter.jpg] groups=3 total=7",
       true},
      {"every file by tag, the restricted user",
       &clients.restricted,
       {{"groupby", "tag"}, {"grouptag", "City"}, {"fields", "id"}},
       "Genoa(1)[harbour.jpg] Paris(1)[beach.jpg] 0:*(2)[spring.jpg,winter.jpg] groups=2 total=4",
       true},
      {"the restricted user's empty groups, counted 0",
       &clients.restricted,
       {{"groupby", "tag"}, {"grouptag", "City"}, {"emptygroups", "yes"}, {"fields", "id"}},
       "Genoa(1)[harbour.jpg] Paris(1)[beach.jpg] Rome(0)[] 0:*(2)[spring.jpg,winter.jpg] groups=3 total=4",
       true},
      {"a forbidden selection groups nothing",
       &clients.restricted,
       {{"id", c.Ids({c.family})}, {"groupby", "year"}, {"fields", "id"}},
       " groups=0 total=0"},
      {"the restricted user's dates",
       &clients.restricted,
       {{"groupby", "year"}, {"fields", "id"}},
       "1:2015(1)[beach.jpg] 2:2016(1)[harbour.jpg] 3:2019(1)[winter.jpg] 4:2021(1)[spring.jpg] groups=4 total=4"},
      {"no groupby",
       &clients.admin,
       {{"id", two}},
       "400 {code:1102,message:Invalid parameter.,details:{parameter:groupby,description:groupby parameter missing or "
       "invalid.}}"},
      {"no grouptag", &clients.admin, {{"groupby", "tag"}}, grouptagError + "grouptag parameter missing.}}"},
      {"two grouptags",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "City,Make"}},
       grouptagError + "Invalid number of group tags. Specify exactly one tag.}}"},
      {"a special name with a capital C",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "vxc-Camera"}},
       grouptagError + "Unknown special vxc-tag. Check the documentation for a list of special tags available.}}"},
      // The prefix is compared with its case: this one is a tag key, and no tag has it.
      {"a special name with a capital V",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "Vxc-camera"}},
       grouptagError + "The tag name is invalid or does not exist.}}"},
      {"an unknown plain key",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "NoSuchTag"}},
       grouptagError + "The tag name is invalid or does not exist.}}"},
      {"an unknown grouptagby",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "City"}, {"grouptagby", "Raw"}},
       "400 {code:1102,message:Invalid parameter.,details:{parameter:grouptagby,description:Invalid groupby value "
       "specified. Supported are 'value' or 'raw'.}}"},
      {"an unknown grouptagsortby",
       &clients.admin,
       {{"groupby", "tag"}, {"grouptag", "City"}, {"grouptagsortby", "up"}},
       "400 {code:1102,message:Invalid parameter.,details:{parameter:grouptagsortby,description:Invalid value "
       "specified. Allowed values: 'asc','desc','numasc','numdesc','rawasc','rawdesc'.}}"},
      {"a bad id", &clients.admin, {{"id", "x"}, {"groupby", "year"}}, "400 1103"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const testsupport::WebServiceReply reply = row.client->Get("/v1/files/groups", row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    if (reply.status != 200) {
      // An expected text of exactly eight characters, like "400 1103", asks for status and error
      // code only. The full error texts are longer, so the length is enough to tell the two forms
      // apart.
      const std::string error = row.expected.size() == 8
                                    ? std::to_string(reply.status) + " " + std::to_string(reply.ErrorCode())
                                    : VocabularyHttpError(reply);
      EXPECT_EQ(error, row.expected);
      continue;
    }
    std::string groups = VocabularyHttpGroups(catalogue, reply.json);
    // Removes the ids of real groups but keeps the blank before them: "12:Genoa(1) 0:*(2)" becomes
    // "Genoa(1) 0:*(2)". The pattern needs a first digit from 1 to 9, so the ungrouped group keeps
    // its 0 and is still compared.
    if (row.tagGroups) groups = std::regex_replace(groups, tagIds, "$1");
    EXPECT_EQ(groups, row.expected) << reply.body;
    if (row.client == &clients.restricted) {
      // The compact text shows only selected members, so the raw body is searched as well for
      // names of private files that might appear elsewhere in it.
      for (const char* name : {"family", "birthday", "party"}) EXPECT_EQ(reply.body.find(name), std::string::npos);
    }
  }
  // Empty fields: each group object holds exactly its three members.
  const testsupport::WebServiceReply bare =
      clients.admin.Get("/v1/files/groups", {{"id", two}, {"groupby", "year"}, {"fields", ""}});
  // The loop below dereferences the "groups" member without a test, so a failed request has to end
  // the test here.
  ASSERT_EQ(bare.status, 200);
  for (const web::JsonValue& group : wstest::Member(bare.json, "groups")->Elements()) {
    std::vector<std::string> members;
    for (const auto& [name, value] : group.Members()) members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"id", "name", "groupCount"})) << bare.body;
  }
  // A special name as written is a grouping of its own.
  const testsupport::WebServiceReply byExtension =
      clients.admin.Get("/v1/files/groups", {{"groupby", "tag"}, {"grouptag", "vxc-file-extension"}, {"fields", ""}});
  EXPECT_EQ(byExtension.status, 200) << byExtension.body;
  // Seven is the five files of the fixture and the two added ones: each is counted once, whatever
  // its extension.
  EXPECT_EQ(VocabularyHttpMember(byExtension.json, "groupCountTotal"), "7") << byExtension.body;
}

TEST(LabelsAndKeywordsOverHttp, LabelTextsClampedCountsPatternsAndLimits) {
  if (!testsupport::InFreshProcess()) return;
  VocabularyHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  VocabularyHttpClients clients(server);

  // Sorted by name; a quote escaped; a label without colour has an empty one.
  const testsupport::WebServiceReply labels = clients.restricted.Get("/v1/labelinfo");
  ASSERT_EQ(labels.status, 200) << labels.body;
  // The definitions were stored as Red, Say "hi", Plain, so this order comes from the service.
  EXPECT_EQ(VocabularyHttpMember(labels.json, "labels"),
            "[{name:Plain,color:},{name:Red,color:#ff0000},{name:Say \"hi\",color:#123456}]");
  // The compact form shows texts after decoding, so the escaping can be seen only in the raw body.
  EXPECT_NE(labels.body.find(R"("Say \"hi\"")"), std::string::npos) << labels.body;

  // Returns -1 when there is no "result" member, so a malformed reply cannot pass for an empty
  // list, which gives 0.
  const auto count = [](const testsupport::WebServiceReply& reply) {
    const web::JsonValue* result = reply.Member("result");
    return result ? static_cast<long long>(result->Elements().size()) : -1LL;
  };
  struct TopRow {
    const char* n;  // null: absent
    long long results;
  };
  // Shows each side of the clamp: no "n" means 10, 0 and -3 rise to 1, 5000 falls to 1000, and 2
  // passes unchanged.
  for (const TopRow& row :
       {TopRow{nullptr, 10}, TopRow{"0", 1}, TopRow{"5000", 1000}, TopRow{"-3", 1}, TopRow{"2", 2}}) {
    VocabularyHttpQuery query;
    // A null leaves the parameter out altogether, which is not the same request as sending an
    // empty "n".
    if (row.n) query.push_back({"n", row.n});
    const testsupport::WebServiceReply reply = clients.admin.Get("/v1/keywords/topn", query);
    SCOPED_TRACE(row.n ? row.n : "absent");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(count(reply), row.results);
  }
  // The leaf is the part after the last bar, so Places|Europe|Rome has the leaf Rome, while
  // Holiday, without a bar, is its own leaf.
  const testsupport::WebServiceReply top = clients.admin.Get("/v1/keywords/topn", {{"n", "2"}});
  EXPECT_EQ(VocabularyHttpMember(top.json, "result"),
            "[{kw:Holiday,leaf:Holiday,count:5},{kw:Places|Europe|Rome,leaf:Rome,count:3}]");

  struct SearchRow {
    const char* what;
    VocabularyHttpQuery query;
    std::string expected;  // the result, or the number of results as "#n", or the error
  };
  const std::string patternError =
      "400 {code:1102,message:Invalid parameter.,details:{parameter:pattern,description:The pattern parameter is "
      "missing.}}";
  // All 1005 bulk keywords match "Bulk", so the rows with #50, #1005 and #3 differ by the limit
  // alone. A pattern that does not compile is answered with status 200 and an empty list, whereas
  // a missing or empty one is an error.
  const SearchRow searches[] = {
      {"the full keyword begins with Eu", {{"pattern", "^Eu"}}, "[{kw:Eurasia|Steppe,leaf:Steppe,count:1}]"},
      {"the leaf begins with Eu",
       {{"pattern", "^eu"}, {"searchleaf", "true"}},
       "[{kw:Places|Europe,leaf:Europe,count:1}]"},
      {"anywhere, without regard to case", {{"pattern", "ROME"}}, "[{kw:Places|Europe|Rome,leaf:Rome,count:3}]"},
      {"the default limit", {{"pattern", "Bulk"}}, "#50"},
      {"limit 0 is no limit", {{"pattern", "Bulk"}, {"limit", "0"}}, "#1005"},
      {"a limit", {{"pattern", "Bulk"}, {"limit", "3"}}, "#3"},
      {"a pattern that does not compile", {{"pattern", "(["}}, "[]"},
      {"no pattern", {}, patternError},
      {"an empty pattern", {{"pattern", ""}}, patternError},
  };
  for (const SearchRow& row : searches) {
    SCOPED_TRACE(row.what);
    const testsupport::WebServiceReply reply = clients.restricted.Get("/v1/keywords/search", row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    // The error form is the starting value and is replaced on status 200. A row that expects a
    // result but meets an error therefore reports status and error text. Reading the first
    // character of the expected text needs it to be non-empty, so an empty list is written "[]".
    std::string answer = VocabularyHttpError(reply);
    if (reply.status == 200)
      answer = row.expected[0] == '#' ? "#" + std::to_string(count(reply)) : VocabularyHttpMember(reply.json, "result");
    EXPECT_EQ(answer, row.expected) << reply.body;
  }
  // The vocabulary is the catalogue's as a whole: a restricted session reads
  // the keyword only forbidden files carry, the same as the administrator.
  const VocabularyHttpQuery rome{{"pattern", "Rome"}};
  // The bodies are compared whole, so a count reduced for the restricted user would be noticed
  // just as a missing keyword would.
  EXPECT_EQ(clients.restricted.Get("/v1/keywords/search", rome).body,
            clients.admin.Get("/v1/keywords/search", rome).body);
}

TEST(VariablesAndFiltersOverHttp, OneFileMemberPerIdInOrderAndTheFilterNamesEscapedOnce) {
  if (!testsupport::InFreshProcess()) return;
  VocabularyHttpCatalogue catalogue;
  // Storing an empty stack before the server starts makes sure that no saved filter is left, which
  // the first request of this test depends on.
  CRKQueryManager& manager = *catalogue.Engine().QueryManager();
  CRKQueryStack none;
  ASSERT_TRUE(manager.StoreQueries(none));
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  VocabularyHttpClients clients(server);
  const VocabularyHttpCatalogue& c = catalogue;

  // No saved filter: an empty array.
  EXPECT_EQ(VocabularyHttpMember(clients.viewer.Get("/v1/filters").json, "filters"), "[]");
  // The filters are added while the server is running, and the next request must list them, so the
  // service may not answer from a list it read at the start.
  for (const char16_t* name : {u"Say \"hi\"", u"back\\slash"}) {
    CRKQuery query(&manager);
    query.Name() = name;
    ASSERT_TRUE(manager.AddQuery(&query, 0));
  }
  const testsupport::WebServiceReply filters = clients.viewer.Get("/v1/filters");
  ASSERT_EQ(filters.status, 200) << filters.body;
  // Decoding the body once must give back the plain names. Together with the two raw searches
  // below this pins the escaping to one level: names escaped twice would still hold extra
  // backslashes here.
  EXPECT_EQ(VocabularyHttpMember(filters.json, "filters"), "[Say \"hi\",back\\slash]") << filters.body;
  EXPECT_NE(filters.body.find(R"("Say \"hi\"")"), std::string::npos) << filters.body;
  EXPECT_NE(filters.body.find(R"("back\\slash")"), std::string::npos) << filters.body;

  // Each "file" member's id and result, in the order of the body's text.
  const auto files = [](const std::string& body) {
    // The member name "file" occurs once per id in the same reply, so the entries are read from
    // the text, which keeps their number and order. Group 1 is the id, group 2 the optional result
    // part and group 3 its text. The result ends at the first quote, so the templates used here
    // must not produce one.
    static const std::regex member(R"re("file"\s*:\s*\{\s*"id"\s*:\s*([0-9]+)(\s*,\s*"result"\s*:\s*"([^"]*)")?)re");
    std::string text;
    // An entry with id 5 and result "a" gives "5=a" and one without a result gives just "5". An
    // empty result would give "5=", so it cannot be mistaken for a missing one.
    for (auto it = std::sregex_iterator(body.begin(), body.end(), member); it != std::sregex_iterator(); ++it)
      text += (text.empty() ? "" : ",") + (*it)[1].str() + ((*it)[2].matched ? "=" + (*it)[3].str() : "");
    return text;
  };
  const std::string beach = std::to_string(c.beach), harbour = std::to_string(c.harbour),
                    family = std::to_string(c.family);
  struct Row {
    const char* what;
    testsupport::WebServiceClient* client;
    VocabularyHttpQuery query;
    std::string expected;  // the "file" members, or the error reply
  };
  // The first row asks for harbour before beach and expects beach first, so the reply does not
  // follow the order of the request. The refused function still leaves the file's entry in the
  // reply, without a result, and the status stays 200. A forbidden id is dropped silently and the
  // allowed one is still answered.
  const Row rows[] = {
      {"two ids, in their order",
       &clients.viewer,
       {{"id", harbour + "," + beach}, {"var", "{File.NameExt}"}},
       beach + "=beach.jpg," + harbour + "=harbour.jpg"},
      {"a template without variables",
       &clients.viewer,
       {{"id", beach + "," + family}, {"var", "plain text"}},
       beach + "=plain text," + family + "=plain text"},
      {"the restricted user's allowed files only",
       &clients.restricted,
       {{"id", family + "," + beach}, {"var", "{File.NameExt}"}},
       beach + "=beach.jpg"},
      {"the administrator's every file",
       &clients.admin,
       {{"id", family + "," + beach}, {"var", "{File.NameExt}"}},
       beach + "=beach.jpg," + family + "=family.jpg"},
      {"a function beyond the catalogued file is no result",
       &clients.viewer,
       {{"id", beach}, {"var", "{File.CacheFileName}"}},
       beach},
      {"no var",
       &clients.viewer,
       {{"id", beach}},
       "400 {code:1102,message:Invalid parameter.,details:{parameter:var,description:The var parameter is missing or "
       "invalid.}}"},
      {"an empty var",
       &clients.viewer,
       {{"id", beach}, {"var", ""}},
       "400 {code:1102,message:Invalid parameter.,details:{parameter:var,description:The var parameter is missing or "
       "invalid.}}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const testsupport::WebServiceReply reply = row.client->Get("/v1/variables", row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    EXPECT_EQ(reply.status == 200 ? files(reply.body) : VocabularyHttpError(reply), row.expected) << reply.body;
    if (row.client == &clients.restricted) {
      // The file list above shows ids and results only; this search covers the rest of the body
      // too.
      EXPECT_EQ(reply.body.find("family"), std::string::npos);
    }
  }
}

// Two sets: the global "Studio" (Title) and the file set "Album" (Name with
// a default, flags 3; Rating, flags 0; Maker, a reference to Studio.Title),
// with values on beach and on family, which the restricted user may not see.
struct VocabularyHttpAttributes {
  // The order of the steps is fixed by the ids: both sets must exist before their ids are read,
  // Title before Maker can refer to it, and the Studio instance before any album can point at it.
  // All of this belongs in place before the server starts.
  explicit VocabularyHttpAttributes(CRKEngine5& engine) : db(engine.SimpleDB()) {
    // The second argument is what differs between the two sets: the one made with 0 is served as
    // class "global", the one made with 10 as class "file".
    EXPECT_TRUE(db.DomainCreate(u"Studio", 0, u"who made it", 0));
    EXPECT_TRUE(db.DomainCreate(u"Album", 10, u"where it belongs", 0));
    studio = db.GetDomainOid(u"Studio");
    album = db.GetDomainOid(u"Album");
    title = Attribute(studio, u"Title", VXSimpleDB::DataTypeString, 0, u"");
    name = Attribute(album, u"Name", VXSimpleDB::DataTypeString, 3, u"untitled");
    rating = Attribute(album, u"Rating", VXSimpleDB::DataTypeInt, 0, u"");
    // Maker is built by hand because the helper below has no place for a reference. It gets no
    // description either, which is why its schema entry has an empty one where the others say "of
    // it".
    VXSimpleDB::SAttribute maker;
    maker.domain_oid = album;
    maker.name = u"Maker";
    maker.dtype = VXSimpleDB::DataTypeReference;
    maker.ref_domain_oid = studio;
    maker.ref_attribute_oid = title;
    EXPECT_TRUE(db.AttributeCreate(maker));
    // The id is read back after AttributeCreate; before that call the record has none to offer.
    makerId = maker.oid;
    UINT made = 0;
    // File 0 makes the instance belong to the global set and not to a file, where AddAlbum passes
    // a real file id. The id of the new instance comes back through "made".
    EXPECT_TRUE(db.DataSet(0, {{0, {Value(title, u"Velmora", VXSimpleDB::DataTypeString)}}}, false, &made, 0));
    studioInstance = made;
  }
  // Creates one attribute and returns its id. In this data flags 3 are served as "unique:true" and
  // flags 0 as "unique:false", and an empty default value leaves the "default" member out of the
  // schema.
  UINT Attribute(UINT set, const char16_t* attributeName, VXSimpleDB::EDataType type, DWORD flags,
                 const char16_t* defaultValue) {
    VXSimpleDB::SAttribute attribute;
    attribute.domain_oid = set;
    attribute.name = attributeName;
    attribute.desc = CString(attributeName) + u" of it";
    attribute.dtype = type;
    attribute.flags = flags;
    attribute.default_val = defaultValue;
    EXPECT_TRUE(db.AttributeCreate(attribute)) << wstest::Utf8(CString(attributeName));
    return attribute.oid;
  }
  static VXSimpleDB::SValue Value(UINT attribute, const char16_t* text, VXSimpleDB::EDataType type) {
    return VXSimpleDB::SValue(attribute, text, 0, type);
  }
  // The new instance's id.
  UINT AddAlbum(UINT file, const char16_t* albumName, const char16_t* stars) {
    // A reference is stored as the decimal text of the instance id it points to. Instance 7, for
    // example, is written as "7"; a reply then shows either the title of that instance or, with
    // "resolverefs" 0, the number itself.
    const CString reference = CString(std::to_string(studioInstance).c_str());
    UINT instance = 0;
    EXPECT_TRUE(
        db.DataSet(file,
                   {{0,
                     {Value(name, albumName, VXSimpleDB::DataTypeString), Value(rating, stars, VXSimpleDB::DataTypeInt),
                      Value(makerId, reference.GetString(), VXSimpleDB::DataTypeReference)}}},
                   false, &instance, 0));
    return instance;
  }

  // A reference into the engine, so the catalogue that owns the engine must outlive this object.
  VXSimpleDB& db;
  UINT studio = 0, album = 0, title = 0, name = 0, rating = 0, makerId = 0, studioInstance = 0;
};

// The sets and both albums are written before the server starts, and beach gets its album before
// family. The rows rely on that order when they list Summer ahead of Secret.
TEST(AttributesOverHttp, SchemaAndDataShapesAndEveryErrorReply) {
  if (!testsupport::InFreshProcess()) return;
  VocabularyHttpCatalogue catalogue;
  VocabularyHttpAttributes sets(catalogue.Engine());
  const std::string summerInstance = std::to_string(sets.AddAlbum(catalogue.beach, u"Summer", u"4"));
  const std::string secretInstance = std::to_string(sets.AddAlbum(catalogue.family, u"Secret", u"5"));
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  VocabularyHttpClients clients(server);
  const VocabularyHttpCatalogue& c = catalogue;
  const std::string beach = std::to_string(c.beach), family = std::to_string(c.family),
                    inst = std::to_string(sets.studioInstance);
  const auto id = [](UINT value) { return std::to_string(value); };

  // Title has an empty default value, so its entry has no "default" member, unlike Name in the
  // schema below. The ids are taken from the sets and not written as numbers, since the database
  // assigns them.
  const std::string studioSchema = "{id:" + id(sets.studio) +
                                   ",name:Studio,description:who made it,class:global,"
                                   "attributes:[{id:" +
                                   id(sets.title) +
                                   ",name:Title,description:Title of it,"
                                   "dataType:string,sortSequence:0,currencySymbol:,unique:false}]}";
  // The sort sequence 0, 1, 2 is the order in which the three attributes were created. Only the
  // reference attribute carries a "reference" member, naming the set and the attribute it points
  // to.
  const std::string albumSchema =
      "{id:" + id(sets.album) + ",name:Album,description:where it belongs,class:file,attributes:[" +
      "{id:" + id(sets.name) + ",name:Name,description:Name of it,dataType:string,sortSequence:0,currencySymbol:," +
      "default:untitled,unique:true}," + "{id:" + id(sets.rating) +
      ",name:Rating,description:Rating of it,dataType:int,sortSequence:1,currencySymbol:," + "unique:false}," +
      "{id:" + id(sets.makerId) +
      ",name:Maker,description:,dataType:" + wstest::Utf8(VXSimpleDB::DataTypeToString(VXSimpleDB::DataTypeReference)) +
      ",sortSequence:2,currencySymbol:,unique:false,reference:{set:{id:" + id(sets.studio) +
      ",name:Studio},attribute:{id:" + id(sets.title) + ",name:Title}}}]}";
  // Maker was stored as an instance id but is expected as Velmora, because references are resolved
  // unless the request says otherwise.
  const std::string summer = "{instanceId:" + summerInstance + ",Name:Summer,Rating:4,Maker:Velmora}";
  const std::string secret = "{instanceId:" + secretInstance + ",Name:Secret,Rating:5,Maker:Velmora}";
  const std::string error = "400 {code:1102,message:Invalid parameter.,details:{parameter:";
  // One text serves a missing, an empty and an unknown set name; "album" in lower case counts as
  // unknown.
  const std::string setError =
      error +
      "set,description:The set parameter is missing or does not contain a valid set name. This method can "
      "only retrieve data from global Attribute Sets. Use /files/attributes to access 'per-file' attribute "
      "data.}}";
  struct Row {
    const char* what;
    testsupport::WebServiceClient* client;
    const char* path;
    VocabularyHttpQuery query;
    const char* member;    // the member compared; null for an error reply
    std::string expected;  // its compact form, or the error reply
  };
  // Without ids a file set comes back as one flat "data" list; with ids it comes as "result", one
  // entry per file, and beach precedes family although family was asked for first. Set names are
  // compared with their case: the schema route skips names it does not know and still answers,
  // while the data route refuses them. A forbidden id is not an error but gives an empty list.
  const Row rows[] = {
      {"every set by name",
       &clients.viewer,
       "/v1/attributes/schema",
       {},
       "schema",
       "[" + albumSchema + "," + studioSchema + "]"},
      {"the sets named exactly",
       &clients.viewer,
       "/v1/attributes/schema",
       {{"set", "Studio,album,Nowhere"}},
       "schema",
       "[" + studioSchema + "]"},
      {"a global set without ids",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Studio"}},
       "data",
       "[{instanceId:" + inst + ",Title:Velmora}]"},
      {"a global set with an id",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Studio"}, {"id", beach}},
       nullptr,
       error + "id,description:You cannot specifiy ids for a global Attribute Set.}}"},
      {"a file set without ids, every file",
       &clients.admin,
       "/v1/attributes",
       {{"set", "Album"}},
       "data",
       "[" + summer + "," + secret + "]"},
      {"a file set with ids",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Album"}, {"id", family + "," + beach}},
       "result",
       "[{id:" + beach + ",data:[" + summer + "]},{id:" + family + ",data:[" + secret + "]}]"},
      {"one attribute",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Album"}, {"attributes", "Name"}},
       "data",
       "[{instanceId:" + summerInstance + ",Name:Summer},{instanceId:" + secretInstance + ",Name:Secret}]"},
      {"references kept",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Album"}, {"id", beach}, {"attributes", "Maker"}, {"resolverefs", "0"}},
       "result",
       "[{id:" + beach + ",data:[{instanceId:" + summerInstance + ",Maker:" + inst + "}]}]"},
      {"the restricted user's whole file set",
       &clients.restricted,
       "/v1/attributes",
       {{"set", "Album"}},
       "data",
       "[" + summer + "]"},
      {"the restricted user's forbidden id",
       &clients.restricted,
       "/v1/attributes",
       {{"set", "Album"}, {"id", family}},
       "result",
       "[]"},
      {"no set", &clients.viewer, "/v1/attributes", {}, nullptr, setError},
      {"an empty set", &clients.viewer, "/v1/attributes", {{"set", ""}}, nullptr, setError},
      {"an unknown set", &clients.viewer, "/v1/attributes", {{"set", "album"}}, nullptr, setError},
      {"an attribute not in the set",
       &clients.viewer,
       "/v1/attributes",
       {{"set", "Album"}, {"attributes", "Name,Title"}},
       nullptr,
       error + "attributes,description:The attribute 'Title' is not part of the 'Album' set.}}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const testsupport::WebServiceReply reply = row.client->Get(row.path, row.query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    // A null member marks the row as an error row and selects the full error text. If a row that
    // expects data meets an error instead, its member is absent and the comparison shows "(none)",
    // with the body printed beside it.
    EXPECT_EQ(row.member ? VocabularyHttpMember(reply.json, row.member) : VocabularyHttpError(reply), row.expected)
        << reply.body;
    if (row.client == &clients.restricted) {
      // "Secret" is the album name stored on the forbidden family file, so it may not occur
      // anywhere in a reply to the restricted user, whichever member the row compares.
      EXPECT_EQ(reply.body.find("Secret"), std::string::npos) << reply.body;
    }
  }
}

// This client never logs in. The requests carry the parameters their routes ask for, so that the
// refusal comes from the missing token and not from a bad query.
TEST(VocabularyOverHttp, EveryRouteAnswersARequestWithoutTokenWith422Only) {
  if (!testsupport::InFreshProcess()) return;
  VocabularyHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient anonymous(server);
  const std::string beach = std::to_string(catalogue.beach);
  // This catalogue has no "Studio" set, because the attribute sets are not built here. The last
  // request must still get 422 and not the unknown-set error, which shows that the token is
  // checked before the set is looked up.
  const std::pair<const char*, VocabularyHttpQuery> requests[] = {
      {"/v1/files/groups", {{"groupby", "year"}}},
      {"/v1/labelinfo", {}},
      {"/v1/keywords/topn", {}},
      {"/v1/keywords/search", {{"pattern", "Holiday"}}},
      {"/v1/variables", {{"id", beach}, {"var", "{File.NameExt}"}}},
      {"/v1/filters", {}},
      {"/v1/attributes/schema", {}},
      {"/v1/attributes", {{"set", "Studio"}}},
  };
  for (const auto& [path, query] : requests) {
    SCOPED_TRACE(path);
    const testsupport::WebServiceReply reply = anonymous.Get(path, query);
    ASSERT_TRUE(reply.isJSON) << reply.body;
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.ErrorCode(), 2000);
    // A single top-level member means that the error stands alone: no part of the requested data
    // may come along with the refusal.
    EXPECT_EQ(reply.json.Members().size(), 1u) << reply.body;
  }
}

}  // namespace
