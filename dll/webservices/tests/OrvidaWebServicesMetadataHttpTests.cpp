// GET /v1/files/metadata served over HTTP on the shared fixture's server to
// the curl program, over values written into the fixture's metadata store
// (two tags of one group and one of another; several values, raw texts
// empty and not, a file without values), compared with what the engine
// stores and names: no selection, "fields" with "value" only and present
// without a value, files without values left out and files whose requested
// tags have none listed with an empty "tagdata", tags in ascending id order,
// a tag asked for by "groups" and "tags" written once, a group name in
// another case and an unknown tag refused; the restricted user sees no
// value of a forbidden file, and a request without a token gets 422/2000
// only.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/StoredValuesTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using MetadataHttpQuery = std::vector<std::pair<std::string, std::string>>;
using MetadataHttpUsers = testsupport::WebServiceUsers;

struct MetadataHttpCatalogue : testsupport::WebServiceFixture {
  // Tags are created in the order title, description, city, and the expected texts rely on their
  // ids rising in that order. The description of beach is stored before its title, so a reply in
  // order of insertion would be noticed.
  MetadataHttpCatalogue() {
    title = Tag(u"XMP::dc", u"title", u"Title");
    description = Tag(u"XMP::dc", u"description", u"Description");
    city = Tag(u"Composite", u"City", u"City");
    Value(beach, description, u"A \"quoted\" text", u"");
    Value(beach, title, u"Sunset", u"sunset-raw");
    // Two values for one tag: the first has an empty raw text, the second does not. Both must come
    // back, in this order.
    Value(harbour, title, u"Boats", u"");
    Value(harbour, title, u"Harbour", u"harbour-raw");
    Value(harbour, city, u"Genoa", u"Genoa");
    // Stored in a file that the restricted user may not see. Its words occur in no other value, so
    // finding them in a reply proves a leak.
    Value(family, description, u"Secret family text", u"secret-raw");
    labels = {{title, "title"}, {description, "description"}, {city, "city"}};
    // Birthday and party are given no values here, which provides the files that a reply without a
    // choice of tags leaves out.
    files = {{beach, "beach"}, {harbour, "harbour"}, {family, "family"}, {birthday, "birthday"}, {party, "party"}};
  }
  UINT Tag(const char16_t* group, const char16_t* id, const char16_t* name) {
    VXMetabase& store = Engine().Metabase();
    EXPECT_TRUE(store.AddTag(group, id, name, 0));
    // The key is made of group, id, name and a final part that is a backslash and the digit 0, not
    // a null character. For the title it reads XMP::dc\title\Title\0.
    return store.GetOid(CString(group) + u"\\" + id + u"\\" + name + u"\\0");
  }
  void Value(UINT file, UINT tag, const char16_t* text, const char16_t* raw) {
    wstest::InsertTagValue(Engine(), file, tag, text, raw);
  }
  // The same text serves as the value of the "tags" parameter and as the expected "key" member of
  // a reply.
  std::string Key(UINT tag) const { return plat::ToUtf8(engine->Metabase().GetTagKey(tag).GetString()); }
  std::string Name(UINT tag) const {
    CString name;
    EXPECT_TRUE(engine->Metabase().GetFormattedTagName(tag, 9, name));
    return plat::ToUtf8(name.GetString());
  }
  // The reply's files as "file[tag{members}=values;...]", the tag by its
  // label, each value "text" and "(raw)"; the members other than "values"
  // checked against the engine's id, key and display name of the tag.
  std::string Describe(const testsupport::WebServiceReply& reply) const {
    // A missing or malformed list gives "!", while an empty list gives an empty text; the row
    // without a selection expects the latter.
    const web::JsonValue* list = reply.Member("files");
    if (!list || list->GetKind() != web::JsonValue::Kind::Array) return "!";
    std::string text;
    for (const web::JsonValue& file : list->Elements()) {
      const web::JsonValue* id = wstest::Member(file, "id");
      // An id that is missing or unknown is shown as "?", so an unexpected file spoils the
      // comparison instead of being skipped.
      const auto name = id ? files.find(static_cast<UINT>(wshttp::JsonNumber(*id))) : files.end();
      text += (text.empty() ? "" : " ") + (name == files.end() ? std::string("?") : name->second) + "[";
      const web::JsonValue* tagdata = wstest::Member(file, "tagdata");
      // Left without the closing bracket, so it cannot be mistaken for a file with an empty
      // "tagdata", which is written as "family[]".
      if (!tagdata) return text + "no tagdata";
      std::string tags;
      for (const web::JsonValue& tag : tagdata->Elements()) tags += (tags.empty() ? "" : ";") + DescribeTag(tag);
      text += tags + "]";
    }
    return text;
  }
  std::string DescribeTag(const web::JsonValue& tag) const {
    std::string members, label = "?";
    for (const auto& [member, value] : tag.Members()) {
      if (member == "values") continue;
      // Each member is noted by its first letter in the order of the reply, so id, key and name
      // become "ikn". A member that was not asked for shows up here.
      members += member[0];
      if (member == "id") {
        const auto found = labels.find(static_cast<UINT>(wshttp::JsonNumber(value)));
        if (found != labels.end()) label = found->second;
      }
    }
    for (const auto& [member, value] : tag.Members()) {
      const auto found = std::find_if(labels.begin(), labels.end(), [&](const auto& entry) {
        return (member == "key" && value.String() == Key(entry.first)) ||
               (member == "name" && value.String() == Name(entry.first));
      });
      // The mismatch is written into the text, so it fails the comparison of the row and is
      // visible in its message.
      if ((member == "key" || member == "name") && found == labels.end()) members += "(wrong " + member + ")";
    }
    std::string values;
    if (const web::JsonValue* list = wstest::Member(tag, "values"))
      for (size_t i = 0; i < list->Elements().size(); ++i) {
        // The separator depends on the position and not on the text, so empty values still count:
        // two values without any member give "|".
        if (i > 0) values += "|";
        for (const auto& [member, text] : list->Elements()[i].Members())
          values += member == "value" ? text.String() : member == "rawvalue" ? "(" + text.String() + ")" : "?";
      }
    else
      values = "no values";
    // An example from harbour: title{ikn}=Boats|Harbour(harbour-raw). Boats has no parentheses
    // because its empty raw text is not part of the reply.
    return label + "{" + members + "}=" + values;
  }

  UINT title = 0, description = 0, city = 0;
  std::map<UINT, std::string> labels, files;
};

TEST(FilesMetadataOverHttp, EachFileListsTheStoredValuesOfTheRequestedTags) {
  if (!testsupport::InFreshProcess()) return;
  MetadataHttpCatalogue c;
  // The order of the ids is a precondition of every expected text below; if it does not hold, the
  // test stops here instead of failing row by row.
  ASSERT_LT(c.title, c.description);
  ASSERT_LT(c.description, c.city);
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start()) << server.LogText();
  // Three clients of one server, each with its own log-in; the last one never logs in.
  testsupport::WebServiceClient admin(server), restricted(server), nobody(server);
  ASSERT_EQ(admin.LogIn(MetadataHttpUsers::kAdmin, MetadataHttpUsers::kAdminPassword).status, 200);
  ASSERT_EQ(restricted.LogIn(MetadataHttpUsers::kRestricted, MetadataHttpUsers::kRestrictedPassword).status, 200);
  const auto id = [](UINT value) { return std::to_string(value); };
  // The same four ids go to the administrator, the restricted user and the client without a token,
  // so the differences between the replies come from the user alone.
  const std::string four = id(c.beach) + "," + id(c.harbour) + "," + id(c.family) + "," + id(c.birthday);
  const std::string titleKey = c.Key(c.title);
  struct Row {
    const char* what;
    testsupport::WebServiceClient* client;
    MetadataHttpQuery query;
    std::string expected;
  };
  // When "fields" is absent, every member is written. When it is given without "id", the tag
  // cannot be identified and appears as "?". The group row asks for harbour before beach and gets
  // beach first, so the reply does not follow the order of the request. Its title is named by the
  // group and again by its key, yet listed once.
  const Row rows[] = {
      {"no selection", &admin, {}, ""},
      {"every tag with values, files without values left out", &admin, {{"id", four}},
       "beach[title{ikn}=Sunset(sunset-raw);description{ikn}=A \"quoted\" text] "
       "harbour[title{ikn}=Boats|Harbour(harbour-raw);city{ikn}=Genoa(Genoa)] "
       "family[description{ikn}=Secret family text(secret-raw)]"},
      {"only the formatted values", &admin, {{"id", id(c.beach)}, {"fields", "value"}},
       "beach[?{}=Sunset;?{}=A \"quoted\" text]"},
      {"fields without a value", &admin, {{"id", id(c.harbour)}, {"fields", ""}}, "harbour[?{}=|;?{}=]"},
      {"a tag, and files whose tags have none", &admin, {{"id", id(c.harbour) + "," + id(c.family)}, {"tags", titleKey}},
       "harbour[title{ikn}=Boats|Harbour(harbour-raw)] family[]"},
      {"a group, and a tag of it once more", &admin,
       {{"id", id(c.harbour) + "," + id(c.beach)}, {"groups", "XMP::dc"}, {"tags", titleKey}, {"fields", "id,value"}},
       "beach[title{i}=Sunset;description{i}=A \"quoted\" text] harbour[title{i}=Boats|Harbour]"},
      {"the restricted user's files only", &restricted, {{"id", four}, {"fields", "id,rawvalue"}},
       "beach[title{i}=(sunset-raw);description{i}=] harbour[title{i}=|(harbour-raw);city{i}=(Genoa)]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const testsupport::WebServiceReply reply = row.client->Get("/v1/files/metadata", row.query);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(c.Describe(reply), row.expected) << reply.body;
    // Searches the raw body as well, since Describe would not show text that stands outside the
    // members it reads. Both spellings are needed: the value begins with a capital letter, its raw
    // text does not.
    if (row.client == &restricted)
      for (const char* hidden : {"Secret", "secret"}) EXPECT_EQ(reply.body.find(hidden), std::string::npos);
  }

  struct Refused {
    MetadataHttpQuery query;
    std::string parameter, description;
  };
  // In the second row one of the two groups exists, and still the whole request is refused. The
  // tag in the last row has the form of a key but belongs to no tag.
  const Refused refused[] = {
      {{{"id", id(c.beach)}, {"groups", "xmp::dc"}}, "groups", "The groups parameter contains invalid group names."},
      {{{"id", id(c.beach)}, {"groups", "XMP::dc,Nothing"}}, "groups",
       "The groups parameter contains invalid group names."},
      {{{"id", id(c.beach)}, {"tags", "No\\Such\\Tag\\0"}}, "tags", "The tags parameter contains invalid tag names."},
  };
  for (const Refused& r : refused) {
    // The offending parameter is always the last one in the query, so the trace shows the value
    // that was refused.
    SCOPED_TRACE(r.parameter + ": " + r.query.back().second);
    const testsupport::WebServiceReply reply = admin.Get("/v1/files/metadata", r.query);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.ErrorCode(), 1102);
    const web::JsonValue* error = reply.Member("error");
    const web::JsonValue* details = error ? wstest::Member(*error, "details") : nullptr;
    // The details are dereferenced below, so the test has to stop if they are missing.
    ASSERT_NE(details, nullptr) << reply.body;
    // The error is the only member: a refused request must not return part of the files next to
    // it.
    EXPECT_EQ(reply.json.Members().size(), 1u) << reply.body;
    EXPECT_EQ(wstest::Member(*details, "parameter")->String(), r.parameter);
    EXPECT_EQ(wstest::Member(*details, "description")->String(), r.description);
  }

  const testsupport::WebServiceReply anonymous = nobody.Get("/v1/files/metadata", {{"id", four}});
  EXPECT_EQ(anonymous.status, 422) << anonymous.body;
  EXPECT_EQ(anonymous.ErrorCode(), 2000);
  // Again the error stands alone, and the search after it makes sure that no stored text reaches a
  // client without a session.
  EXPECT_EQ(anonymous.json.Members().size(), 1u) << anonymous.body;
  EXPECT_EQ(anonymous.body.find("Sunset"), std::string::npos);
}

}  // namespace
