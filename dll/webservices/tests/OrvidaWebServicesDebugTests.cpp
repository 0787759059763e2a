// The debug block of the replies at every level: nothing at 0, an empty
// block below 0, the run time and the names that break the lower-case rule
// at 1, the whole request written byte for byte at 2, always as the root's
// last member.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

// The lone code member lets Debug tell the outcomes apart: one member afterwards means nothing was
// appended, two means debug was added after it.
std::shared_ptr<VXJSONNode> DebugTestRoot() {
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(std::make_shared<VXJSONNode>(u"code", LONG(0)));
  return root;
}

// Joins with CR LF between lines and none after the last, so {"{", "}"} gives "{\r\n}" and the
// expected text ends at the closing brace.
std::string DebugTestLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// Googletest builds a new fixture for each test, so a debug level or tick count set in one test
// does not reach another. Within a test both stay on service_ until set again.
class ServiceDebug : public ::testing::Test {
 protected:
  // The debug member the service appends at the level, or null when none.
  const web::JsonValue* Debug(LONG level, wstest::ProbeRequest& request, unsigned __int64 startTick) {
    service_.SetDebugLevel(level);
    // A fresh root for each call keeps a debug member appended earlier from being counted again.
    auto root = DebugTestRoot();
    service_.JSONDebugInfo(&request, root, startTick);
    std::string error;
    // The block is judged from its serialised text, not from the node tree. The result lands in
    // parsed_, which the returned pointer points into, so a pointer from one call must not be used
    // after the next.
    EXPECT_TRUE(web::ParseJson(root->AsStringUTF8(), parsed_, error)) << error;
    const auto& members = parsed_.Members();
    EXPECT_EQ(members.front().first, "code");
    if (members.size() < 2) return nullptr;
    EXPECT_EQ(members.size(), 2u);
    EXPECT_EQ(members.back().first, "debug");
    return &members.back().second;
  }
  // Keeps the members' order, so comparing the result checks the sequence as well as the names.
  static std::vector<std::string> MemberNames(const web::JsonValue& v) {
    std::vector<std::string> names;
    for (const auto& m : v.Members()) names.push_back(m.first);
    return names;
  }

  // Runs with neither a log nor an engine: the block is built from the request, the level and the
  // tick counts alone.
  wstest::ProbeService service_{nullptr, nullptr, COrvidaWebServices::EEnvironment{}};
  web::JsonValue parsed_;
};

TEST_F(ServiceDebug, LevelsZeroAndBelowZero) {
  wstest::ProbeRequest request(&service_);
  // Foo would be listed at level 1, and the start tick of 1000 would give a run time, so the empty
  // blocks below show that negative levels collect neither.
  request.SetParam(u"Foo", CString(u"1"), false);
  EXPECT_EQ(Debug(0, request, 1000), nullptr);
  for (LONG level : {-1, -100}) {
    const web::JsonValue* debug = Debug(level, request, 1000);
    ASSERT_NE(debug, nullptr) << level;
    EXPECT_EQ(debug->GetKind(), web::JsonValue::Kind::Object);
    EXPECT_TRUE(debug->Members().empty()) << level;
  }
}

TEST_F(ServiceDebug, LevelOneNamesTheRunTimeAndTheNamesThatAreNotLowerCase) {
  struct Case {
    const char* what;
    std::vector<const char16_t*> params;
    DWORD now;
    // 64 bits wide while now has 32: the difference is taken modulo 2^32. For 0x1FFFFFFF0 the low
    // half is 0xFFFFFFF0, 16 short of the wrap, and 5 ticks after it make 21ms. A start of 0 means
    // no run time at all, whereas a start equal to now still gives "0ms".
    unsigned __int64 start;
    std::vector<std::string> members;
    // Null where no run time is expected; the comparison of member names fails first if one
    // appears.
    const char* runtime;
    std::vector<std::string> invalid;
  };
  // Names starting with lower-case tag, rtag or var may carry capitals after the prefix, but TagA
  // and Var are reported. Digits and underscores pass. The last case also shows the reported names
  // sorted by character code, capitals first, not in the order given.
  const Case cases[] = {
      {"Foo, tagX and bar", {u"Foo", u"tagX", u"bar"}, 1500, 1000, {"runtime", "invalidParameterNames"}, "500ms", {"Foo"}},
      {"no start tick", {u"Foo"}, 1500, 0, {"invalidParameterNames"}, nullptr, {"Foo"}},
      {"only lower case", {u"a", u"b_c", u"x1"}, 1500, 1000, {"runtime"}, "500ms", {}},
      {"the tick count wrapped", {}, 5, 0x1FFFFFFF0ULL, {"runtime"}, "21ms", {}},
      {"prefixes are case-sensitive",
       {u"rtagY", u"varZ", u"TagA", u"Var", u"fileID", u"ID", u"tags"},
       7, 7, {"runtime", "invalidParameterNames"}, "0ms", {"ID", "TagA", "Var", "fileID"}},
  };
  for (const Case& c : cases) {
    wstest::ProbeRequest request(&service_);
    for (const char16_t* name : c.params) request.SetParam(name, CString(u"v"), false);
    // Has to come before Debug, which makes the service work out the run time.
    service_.SetTickCountForTesting(c.now);
    const web::JsonValue* debug = Debug(1, request, c.start);
    ASSERT_NE(debug, nullptr) << c.what;
    EXPECT_EQ(MemberNames(*debug), c.members) << c.what;
    for (const auto& [name, value] : debug->Members()) {
      if (name == "runtime") {
        EXPECT_EQ(value.String(), c.runtime) << c.what;
      }
      if (name != "invalidParameterNames") continue;
      std::vector<std::string> invalid;
      for (const auto& e : value.Elements()) invalid.push_back(e.String());
      EXPECT_EQ(invalid, c.invalid) << c.what;
    }
  }
}

// Compares the raw text instead of going through Debug, because parsing would lose the tabs, the
// CR LF, the spaces around the colons and the escapes.
TEST_F(ServiceDebug, LevelTwoWritesTheRequestByteForByte) {
  wstest::ProbeRequest request(&service_);
  request.m_uri = u"/v1/files";
  request.m_queryString = u"a=1&Foo=2";
  request.m_requestMethod = u"GET";
  request.m_remoteIP = u"127.0.0.1";
  request.m_remotePort = 50123;
  request.m_isSSL = true;
  // Parameters go in as a, Foo and headers as Host, Accept, yet both are expected in sorted order.
  request.SetParam(u"a", CString(u"1"), false);
  // Two values under one name share a single entry in their given order, and the quotes inside the
  // second come out escaped.
  request.SetParam(u"Foo", std::vector<CString>{u"2", u"\"q\""}, false);
  request.m_headers[u"Host"] = u"127.0.0.1:8081";
  request.m_headers[u"Accept"] = u"*/*";
  service_.SetDebugLevel(2);
  service_.SetTickCountForTesting(1500);
  auto root = DebugTestRoot();
  service_.JSONDebugInfo(&request, root, 1000);
  EXPECT_EQ(root->AsStringUTF8(), DebugTestLines({
                                      "{",
                                      "\t\"code\" : 0,",
                                      "\t\"debug\" : {",
                                      "\t\t\"runtime\" : \"500ms\",",
                                      "\t\t\"invalidParameterNames\" : [",
                                      "\t\t\t\"Foo\"",
                                      "\t\t],",
                                      "\t\t\"uri\" : \"/v1/files\",",
                                      "\t\t\"queryString\" : \"a=1&Foo=2\",",
                                      "\t\t\"requestMethod\" : \"GET\",",
                                      "\t\t\"remoteIP\" : \"127.0.0.1\",",
                                      "\t\t\"remotePort\" : 50123,",
                                      "\t\t\"ssl\" : true,",
                                      "\t\t\"parameters\" : [",
                                      "\t\t\t{",
                                      "\t\t\t\t\"name\" : \"Foo\",",
                                      "\t\t\t\t\"values\" : [",
                                      "\t\t\t\t\t\"2\",",
                                      "\t\t\t\t\t\"\\\"q\\\"\"",
                                      "\t\t\t\t]",
                                      "\t\t\t},",
                                      "\t\t\t{",
                                      "\t\t\t\t\"name\" : \"a\",",
                                      "\t\t\t\t\"values\" : [",
                                      "\t\t\t\t\t\"1\"",
                                      "\t\t\t\t]",
                                      "\t\t\t}",
                                      "\t\t],",
                                      "\t\t\"headers\" : [",
                                      "\t\t\t{",
                                      "\t\t\t\t\"name\" : \"Accept\",",
                                      "\t\t\t\t\"value\" : \"*/*\"",
                                      "\t\t\t},",
                                      "\t\t\t{",
                                      "\t\t\t\t\"name\" : \"Host\",",
                                      "\t\t\t\t\"value\" : \"127.0.0.1:8081\"",
                                      "\t\t\t}",
                                      "\t\t]",
                                      "\t}",
                                      "}",
                                  }));
}

// With a start tick of 0 and no parameters, both level 1 members are left out, while the eight
// request fields are named even when they hold nothing.
TEST_F(ServiceDebug, LevelsAboveTwoNameEveryFieldOfAnEmptyRequest) {
  wstest::ProbeRequest request(&service_);
  const web::JsonValue* debug = Debug(3, request, 0);
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(MemberNames(*debug), (std::vector<std::string>{"uri", "queryString", "requestMethod", "remoteIP",
                                                            "remotePort", "ssl", "parameters", "headers"}));
  // Index 6 is parameters, counting from uri at 0: an empty array is written, not omitted.
  EXPECT_TRUE(debug->Members()[6].second.Elements().empty());
}

}  // namespace
