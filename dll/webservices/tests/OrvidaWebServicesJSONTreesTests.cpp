// Category records built over the fixture catalogue and read back with the
// JSON reader:
// - every key in the key order, each compared with the engine's own answer
//   (full path, the calculated and the assigned files, the formula, the
//   flags, own and inherited colours with the lower-case
//   "colorcodesettings"); the children one level deep, or every level with
//   "recursive";
// - a table of edge cases: "fields" naming only "filescount", a formula
//   that cannot be calculated, a session restricted to some files or to
//   some categories, an unknown id;
// - a stored child list that leads back to the top answers within the
//   watchdog with each category once on every path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "testsupport/Watchdog.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using TreesParams = std::vector<std::pair<CString, std::vector<CString>>>;

// A COLORREF keeps red in its lowest byte, so the hex digits read in the reverse order of the web
// notation.
constexpr COLORREF kTreesBlue = COLORREF(0x563412);  // "#123456"
// The bit in a group's flags that says its own text colour counts. Expected prints the colour only
// when this bit is on, and an empty string otherwise.
constexpr DWORD kTreesTextColorFlag = 0x1000;
const CString kTreesToken = u"token-of-the-tree-session";

// Keeps the order of the ids and puts no spaces in, because the result is compared as text with
// the JSON array: {3, 7} gives "[3,7]" and an empty list gives "[]".
std::string TreesIds(std::vector<UINT> ids) {
  std::string text;
  for (UINT id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return "[" + text + "]";
}

class CategoryRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    COrvidaWebServices::SSettings settings;
    testsupport::WebServiceUsers::Add(settings);
    Service().Configure(settings);
    // Places shows a text colour of its own, which Rome inherits.
    CRKGroup5 places = Group(C().places);
    // In these settings 1 reads as "enabled" and 2, given to Rome below, as "inherit"; Expected
    // spells out the same mapping.
    places.ColorCodeSettings() = 1;
    places.TextColor() = kTreesBlue;
    places.Flags() |= kTreesTextColorFlag;
    places.Description() = u"Where it was";
    // Group returns a copy, so the edits above reach the catalogue only through this call. 10001
    // is the engine's success answer throughout these tests.
    ASSERT_EQ(Engine().SetGroup(&places, 0x80, 0), 10001u);
    CRKGroup5 rome = Group(C().rome);
    rome.ColorCodeSettings() = 2;
    ASSERT_EQ(Engine().SetGroup(&rome, 0x80, 0), 10001u);
    // Run sends this same token, and the restricted cases swap the access set of this one session.
    Service().AddSession(kTreesToken, rkws::RoleUser);
  }

  testsupport::WebServiceFixture& C() { return test_.Catalogue(); }
  CRKEngine5& Engine() { return test_.Engine(); }
  wstest::ProbeService& Service() { return test_.Service(); }
  // Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. After a failed
  // read the test goes on with a default group and is still reported as failed.
  CRKGroup5 Group(UINT id) {
    CRKGroup5 group;
    EXPECT_EQ(Engine().GetGroup(id, &group), 10001u) << id;
    return group;
  }
  // The restricted user's sets, as the service builds them from its group.
  CRKWSACL::SACLSet RestrictedAccess() {
    COrvidaWebServices::SSettings settings;
    testsupport::WebServiceUsers::Add(settings);
    CRKWSACL::SACLSet access;
    // Relies on the restricted user being the second one that Add puts into the settings. The
    // check below makes a change of that order show up here, rather than as odd file lists in the
    // cases that use the set.
    Service().ProcessUserACL(settings.Users[1], access);
    EXPECT_NE(access.Flags & CRKWSACL::SACLSet::eFiles, 0u);
    return access;
  }

  // What JSONCategory appended to an empty array, and its answer.
  struct Built {
    bool result = false;
    int replies = 0;
    web::JsonValue array;
  };
  // Calls JSONCategory directly, without HTTP, then writes the result out as text and parses it
  // again, so the tests see the keys and values a reader of the JSON would see. The last argument,
  // 0, is the level the top record reports; its children report 1.
  Built Run(UINT id, const TreesParams& params) {
    wstest::ReplyProbe request(&Service());
    request.SetParam(u"auth_token", kTreesToken, false);
    for (const auto& [name, values] : params) request.SetParam(name, values, false);
    auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    auto array = std::make_shared<VXJSONNode>(u"categories", VXJSONNode::TypeArray);
    Built built;
    built.result = Service().JSONCategory(&request, id, array, 0);
    built.replies = request.replies;
    // JSONCategory fills only the array. It is hung under an object here so that there is a whole
    // document to parse, with the array found again by its name "categories".
    root->AddElement(array);
    web::JsonValue json;
    std::string error;
    EXPECT_TRUE(web::ParseJson(root->AsStringUTF8(), json, error)) << error;
    // If parsing failed or the member is absent, the array stays as it was default-constructed,
    // and the EXPECT above has already marked the test as failed.
    if (const web::JsonValue* member = wstest::Member(json, "categories")) built.array = *member;
    return built;
  }
  // The records as names, each with its children in braces when it has them.
  std::string Tree(const web::JsonValue& array) {
    std::string text;
    for (const web::JsonValue& record : array.Elements()) {
      const web::JsonValue* id = wstest::Member(record, "id");
      // The name comes from the engine by id, so a request must include "id" in its fields but
      // needs no "name". A record without an id shows as "?".
      std::string item = id ? Name(static_cast<UINT>(wshttp::JsonNumber(*id))) : "?";
      // Braces show that the key is present, even when its list is empty: "Paris{}" has an empty
      // "children", while plain "Paris" has no such key.
      if (const web::JsonValue* children = wstest::Member(record, "children")) item += "{" + Tree(*children) + "}";
      text += (text.empty() ? "" : ",") + item;
    }
    return text;
  }
  // An id the engine does not know becomes "#" and the number instead of a failure, so a stray
  // record stays visible in the compared tree.
  std::string Name(UINT id) {
    CRKGroup5 group;
    return Engine().GetGroup(id, &group) == 10001u ? plat::ToUtf8(group.Name().GetString()) : "#" + std::to_string(id);
  }
  // Joins the members in the order the reader yields them, so comparing the text checks the order
  // of the keys as well as their values. "children" is left out because its records are compared
  // one by one or through Tree.
  static std::string Members(const web::JsonValue& record) {
    std::string text;
    for (const auto& [key, value] : record.Members())
      if (key != "children") text += (text.empty() ? "" : ",") + key + "=" + wshttp::JsonText(value);
    return text;
  }

  // Every key but "children" as the engine answers it, for a session
  // without restrictions.
  std::string Expected(UINT id, int level) {
    CRKGroup5 group = Group(id);
    CString path;
    EXPECT_EQ(Engine().GetFullGroupName(id, path), 10001u);
    CBitVector files;
    group.Calculate(Engine().Catalog(), files);
    std::vector<UINT> all, direct;
    files.Convert(all);
    group.Files().Convert(direct);
    UINT mode = 0;
    CRKEngineColors::SColorData colors;
    // Fills in the effective mode and colours, after inheritance, for the three "Eff" keys. For
    // Rome the own setting is 2, "inherit", while the effective one is "enabled" with the colour
    // of Places.
    EXPECT_EQ(Engine().GetGroupColorCodeSettings(id, mode, colors, false), 10001u);
    const auto text = [](const CString& value) { return "\"" + plat::ToUtf8(value.GetString()) + "\""; };
    const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    // Bit 1 is tested before bit 2, so a value with both set reads as "enabled"; with neither it
    // is "off".
    const auto code = [](UINT m) { return std::string(m & 1 ? "\"enabled\"" : m & 2 ? "\"inherit\"" : "\"off\""); };
    // Prints the lowest byte first: 0x563412 gives 12, 34 and 56, hence "#123456". A colour that
    // is not valid becomes an empty string and not black.
    const auto color = [](COLORREF c, bool valid) {
      if (!valid) return std::string("\"\"");
      char hex[16];
      const auto v = static_cast<uint32_t>(c);
      std::snprintf(hex, sizeof hex, "\"#%02x%02x%02x\"", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
      return std::string(hex);
    };
    // The order of these pieces is part of the expectation, since the whole text is compared at
    // once. A key added to the record has to be added here at the same position.
    return "id=" + std::to_string(id) + ",level=" + std::to_string(level) +
           ",parentId=" + std::to_string(group.Parent()) + ",aliasId=" + std::to_string(group.Alias()) +
           ",path=" + text(path) + ",name=" + text(group.Name()) + ",description=" + text(group.Description()) +
           ",childrenIds=" + TreesIds(group.Children()) + ",childrenCount=" + std::to_string(group.Children().size()) +
           ",files=" + TreesIds(all) + ",filesCount=" + std::to_string(all.size()) +
           ",directFiles=" + TreesIds(direct) + ",directFilesCount=" + std::to_string(direct.size()) +
           ",formula=" + text(group.Expression(Engine().Catalog())) +
           ",sortSequence=" + std::to_string(group.SortSequence()) + ",isSystem=" + flag(group.IsSystem()) +
           ",isSealed=" + flag(group.IsSealed()) + ",isKeywordRoot=" + flag(group.IsKeywordRoot()) +
           ",isKeywordChild=" + flag(group.IsKeywordChild()) + ",isDataDrivenRoot=" + flag(group.IsDDRoot()) +
           ",isDataDrivenChild=" + flag(group.IsDDChild()) + ",colorcodesettings=" + code(group.ColorCodeSettings()) +
           ",textColor=" + color(group.TextColor(), (group.Flags() & 0x1000) != 0) +
           ",backgroundColor=" + color(group.BackColor(), (group.Flags() & 0x2000) != 0) +
           ",colorCodeSettingsEff=" + code(mode) + ",textColorEff=" + color(colors.textcolor, colors.textcolorvalid) +
           ",backgroundColorEff=" + color(colors.backcolor, colors.backcolorvalid);
  }

  wstest::CacheTestCatalogue test_;
};

TEST_F(CategoryRecords, EveryKeyIsTheEnginesAnswerAndChildrenGoOneLevelDeepUnlessRecursive) {
  const Built top = Run(C().places, {});
  ASSERT_TRUE(top.result);
  EXPECT_EQ(top.replies, 0);
  EXPECT_EQ(Tree(top.array), "Places{Paris,Rome}");
  const web::JsonValue& places = top.array.Elements().at(0);
  EXPECT_EQ(Members(places), Expected(C().places, 0));
  // Counts the children checked, not a depth. Without the count below, an empty child list would
  // skip the loop and pass.
  int level = 0;
  for (const web::JsonValue& child : wstest::Member(places, "children")->Elements()) {
    const UINT id = static_cast<UINT>(wshttp::JsonNumber(*wstest::Member(child, "id")));
    EXPECT_EQ(Members(child), Expected(id, 1));
    ++level;
  }
  EXPECT_EQ(level, 2);
  // The answers those comparisons rest on, plainly.
  const std::string colors = Members(
      Run(C().rome,
          {{u"fields", {u"path", u"colorcodesettings", u"textcolor", u"colorcodesettingseff", u"textcoloreff"}}})
          .array.Elements()
          .at(0));
  // The fields were asked for in lower case, yet the record uses its own spelling of each key.
  // Rome has no text colour flag, so "textColor" is empty while "textColorEff" carries the blue of
  // Places.
  EXPECT_EQ(colors,
            "path=\"Places|Rome\",colorcodesettings=\"inherit\",textColor=\"\","
            "colorCodeSettingsEff=\"enabled\",textColorEff=\"#123456\"");
  // Asked for as files, textcolor, description, but answered in the record's fixed key order, with
  // the description first.
  EXPECT_EQ(Members(Run(C().places, {{u"fields", {u"files", u"textcolor", u"description"}}}).array.Elements().at(0)),
            "description=\"Where it was\",files=" + TreesIds({C().beach, C().family, C().birthday}) +
                ",textColor=\"#123456\"");
  // Every level has "children" with "recursive", an empty one for a leaf.
  EXPECT_EQ(Tree(Run(C().places, {{u"recursive", {u"true"}}, {u"fields", {u"id", u"children"}}}).array),
            "Places{Paris{},Rome{}}");
  // An explicit "false" has to act like leaving the parameter out, so the children carry no
  // "children" key.
  EXPECT_EQ(Tree(Run(C().places, {{u"recursive", {u"false"}}, {u"fields", {u"id", u"children"}}}).array),
            "Places{Paris,Rome}");
}

TEST_F(CategoryRecords, EdgeCasesOfFieldsFormulasAndRestrictedSessions) {
  // A category whose stored formula is two operands without an operator.
  CRKGroup5 broken;
  broken.Name() = u"Broken";
  ASSERT_EQ(Engine().AddGroup(&broken, false), 10001u);
  ASSERT_EQ(Engine().AddGroupFiles(broken.Oid(), {C().beach}, false, 0), 10001u);
  // Read again so that the copy written back below includes the file just assigned; the case for
  // this category expects it in "directFiles".
  broken = Group(broken.Oid());
  CRKGroup5::SExpr paris, rome;
  paris.Type = rome.Type = CRKGroup5::eExprGroup;
  paris.Id = C().paris;
  rome.Id = C().rome;
  broken.StackExpr() = {paris, rome};
  ASSERT_EQ(Engine().Catalog().UpdateGroup(broken), 10001u);
  CBitVector none;
  // Guards the case below: if this formula could be calculated, an empty "files" would no longer
  // show how a failure is answered.
  ASSERT_NE(Group(broken.Oid()).Calculate(Engine().Catalog(), none), 10001u) << "the formula must fail";

  const CRKWSACL::SACLSet files = RestrictedAccess();
  CRKWSACL::SACLSet categories;
  // Only the category restriction is switched on, and only Rome is put in the set. Asking for
  // Places still answers its record, with its child list and count cut down to Rome.
  categories.Flags = CRKWSACL::SACLSet::eCategories;
  categories.Categories.Set(C().rome, 32);
  const std::string beach = std::to_string(C().beach);
  struct Case {
    const char* what;
    const CRKWSACL::SACLSet* access;  // null: no restriction
    UINT category;
    TreesParams params;
    std::string members;  // of the top record, "children" left out
    // "#" means the tree is not compared, as for records without an id, which Tree could show only
    // as "?".
    std::string tree;
  };
  // The file cases build on Paris having two calculated files: the restricted session sees only
  // the beach one, so the list and the count both drop to one, and for Rome to none. The formula
  // case keeps its assigned file although its calculated list is empty. In the last case both
  // spellings of the name yield a single key.
  const Case cases[] = {
      {"only filescount", nullptr, C().paris, {{u"fields", {u"filescount"}}}, "filesCount=2", "#"},
      {"a formula that cannot be calculated",
       nullptr,
       broken.Oid(),
       {{u"fields", {u"files", u"filescount", u"directfiles", u"directfilescount"}}},
       "files=[],filesCount=0,directFiles=[" + beach + "],directFilesCount=1",
       "#"},
      {"restricted files, assigned and calculated",
       &files,
       C().paris,
       {{u"fields", {u"files", u"filescount", u"directfiles", u"directfilescount"}}},
       "files=[" + beach + "],filesCount=1,directFiles=[" + beach + "],directFilesCount=1",
       "#"},
      {"restricted files, a parent's set",
       &files,
       C().places,
       {{u"fields", {u"files", u"directfiles"}}},
       "files=[" + beach + "],directFiles=[]",
       "#"},
      {"restricted files, nothing allowed",
       &files,
       C().rome,
       {{u"fields", {u"files", u"filescount"}}},
       "files=[],filesCount=0",
       "#"},
      {"restricted categories, children narrowed",
       &categories,
       C().places,
       {{u"fields", {u"id", u"childrenids", u"childrencount", u"children"}}},
       "id=" + std::to_string(C().places) + ",childrenIds=[" + std::to_string(C().rome) + "],childrenCount=1",
       "Places{Rome}"},
      {"the colour-code key in lower case",
       nullptr,
       C().places,
       {{u"fields", {u"colorcodesettings", u"colorCodeSettings"}}},
       "colorcodesettings=\"enabled\"",
       "#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one session, so a case without a restriction must set an empty access set to
    // clear what the case before left behind.
    Service().SetSessionAccess(kTreesToken, c.access ? *c.access : CRKWSACL::SACLSet());
    const Built built = Run(c.category, c.params);
    ASSERT_TRUE(built.result);
    // Has to stop the test on a mismatch, because front() on an empty list is undefined.
    ASSERT_EQ(built.array.Elements().size(), 1u);
    EXPECT_EQ(Members(built.array.Elements().front()), c.members);
    if (c.tree != "#") {
      EXPECT_EQ(Tree(built.array), c.tree);
    }
  }
  // An unknown id appends nothing and answers false, with no reply sent.
  const Built unknown = Run(999999, {});
  // The last case left the session unrestricted, so the false answer comes from the id and not
  // from a missing right.
  EXPECT_FALSE(unknown.result);
  EXPECT_EQ(unknown.replies, 0);
  EXPECT_TRUE(unknown.array.Elements().empty());
}

TEST_F(CategoryRecords, AStoredChildListThatLeadsBackAnswersEachCategoryOncePerPath) {
  CRKGroup5 rome = Group(C().rome);
  rome.Children() = {C().places};
  // Places already lists Rome as a child, so this record closes the loop from Places to Rome and
  // back.
  C().WriteStoredRecord(rome);
  // The engine hands the loop on as it was stored.
  ASSERT_EQ(Group(C().rome).Children(), std::vector<UINT>{C().places});
  // A named object, so it lives until both runs below are over; an unnamed one would be destroyed
  // at the end of this statement.
  const testsupport::Watchdog watchdog("a recursive category tree with a loop");
  // Asks for "files" too, so that working out each category's files has to come to an end on the
  // loop as well.
  const TreesParams params{{u"recursive", {u"true"}}, {u"fields", {u"id", u"children", u"files"}}};
  // Below Places, Rome would lead back to Places, which is already on the path, so Rome's list is
  // empty.
  EXPECT_EQ(Tree(Run(C().places, params).array), "Places{Paris{},Rome{}}");
  // Started from Rome, the same loop is cut one step later: Places appears with Paris, and it is
  // Rome that is left out. What is dropped depends on the path walked, not on a fixed category.
  EXPECT_EQ(Tree(Run(C().rome, params).array), "Rome{Places{Paris{}}}");
}

}  // namespace
