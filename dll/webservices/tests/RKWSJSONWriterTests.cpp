// The straight-to-UTF-8 writer against the node tree's UTF-16 text as the
// replies were converted before (AsString, then the base converter): awkward
// strings as names and values (non-ASCII, astral and lone surrogates,
// control characters, NUL, quotes and backslashes), whole numbers at their
// limits, doubles, dates and id arrays give the same bytes; a written page
// hung in a tree at any depth, empty containers and named objects in
// arrays are laid out as the tree lays them out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webservices/http/RKWSJSONWriter.h"
#include "webservices/http/VXJSONNode.h"
#include "win32/TextConv.h"

namespace {

using WriterNode = VXJSONNode;
using WriterNodePtr = VXJSONNode::Ptr;

// What a reply's bytes were before the writer: the tree's UTF-16 text converted whole.
std::string JSONWriterTreeBytes(const WriterNode& root) { return plat::ToUtf8(root.AsString(0).view()); }

std::string JSONWriterWrite(const std::function<void(CRKWSJSONWriter&)>& write) {
  std::string out;
  CRKWSJSONWriter writer(out);
  write(writer);
  return out;
}

WriterNodePtr JSONWriterObject(LPCTSTR name, std::vector<WriterNodePtr> children) {
  auto node = std::make_shared<WriterNode>(name, WriterNode::TypeObject);
  for (auto& child : children) node->AddElement(child);
  return node;
}

// Each value as a member's name and value, an array element and a nested
// member's value, and as a string written in two parts.
TEST(JSONWriter, AwkwardTextsAreWrittenAsTheTreeWroteThem) {
  const std::u16string texts[] = {
      u"",
      u"plain name.jpg",
      u"\u00e9t\u00e9 \u00e0 K\u00f6ln \u20ac",
      u"\U0001F600 and \U00020000",
      std::u16string(u"lead \xD83D alone"),
      std::u16string(u"trail \xDE00 alone"),
      std::u16string(u"ends on a lead \xD83D"),
      std::u16string(u"\xDE00\xD83D reversed pair"),
      u"tab\there, cr\rlf\n, bell\x07, unit\x1f, del\x7f",
      std::u16string(u"nul\0inside", 10),
      u"quote \" backslash \\ solidus / both \\\"",
      u"\u00e9\"\n\U0001F600\\",
      u"C:\\Pictures\\2024\\",
  };
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(plat::ToUtf8(text));
    const CString value(text);
    // A name is given as a C string, so it ends at a NUL.
    const CString name(value.GetString());
    auto list = std::make_shared<WriterNode>(u"list", WriterNode::TypeArray);
    list->AddElement(std::make_shared<WriterNode>(nullptr, value));
    const WriterNodePtr root = JSONWriterObject(nullptr, {std::make_shared<WriterNode>(name.GetString(), value), list,
                                          JSONWriterObject(u"nested", {std::make_shared<WriterNode>(u"x", value)})});
    const std::string written = JSONWriterWrite([&](CRKWSJSONWriter& w) {
      w.BeginObject();
      w.Key(name.view()).String(text);
      w.Key(u"list").BeginArray();
      w.String(text);
      w.End();
      w.Key(u"nested").BeginObject();
      w.Key(u"x").String(text);
      w.End();
      w.End();
    });
    EXPECT_EQ(written, JSONWriterTreeBytes(*root));
    EXPECT_EQ(root->AsStringUTF8(), JSONWriterTreeBytes(*root));
    // In two parts, cut anywhere but inside a surrogate pair: the same string.
    const std::string whole = JSONWriterWrite([&](CRKWSJSONWriter& w) { w.String(text); });
    const std::u16string_view view(text);
    for (size_t at = 0; at <= text.size(); ++at) {
      if (at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
          text[at] <= 0xDFFF)
        continue;
      EXPECT_EQ(JSONWriterWrite([&](CRKWSJSONWriter& w) { w.String(view.substr(0, at), view.substr(at)); }), whole)
          << at;
    }
  }
}

TEST(JSONWriter, NumbersDatesAndIdsAreWrittenAsTheTreeWroteThem) {
  struct Case {
    const char* what;
    WriterNodePtr node;
    std::function<void(CRKWSJSONWriter&)> write;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const COleDateTime moment(2024, 2, 29, 23, 59, 58);
  const COleDateTime early(100, 1, 2, 3, 4, 5);
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  std::vector<UINT> many;
  for (UINT id = 1; id <= 2000; id += 7) many.push_back(id * 104729u);
  std::vector<Case> cases = {
      {"int 0", std::make_shared<WriterNode>(u"n", static_cast<__int64>(0)), [](auto& w) { w.Int(0); }},
      {"int min", std::make_shared<WriterNode>(u"n", std::numeric_limits<__int64>::min()),
       [](auto& w) { w.Int(std::numeric_limits<long long>::min()); }},
      {"int max", std::make_shared<WriterNode>(u"n", std::numeric_limits<__int64>::max()),
       [](auto& w) { w.Int(std::numeric_limits<long long>::max()); }},
      {"long -1", std::make_shared<WriterNode>(u"n", LONG(-1)), [](auto& w) { w.Int(-1); }},
      {"uint max", std::make_shared<WriterNode>(u"n", std::numeric_limits<UINT>::max()),
       [](auto& w) { w.UInt(std::numeric_limits<UINT>::max()); }},
      {"uint64 max", std::make_shared<WriterNode>(u"n", std::numeric_limits<unsigned __int64>::max()),
       [](auto& w) { w.UInt(std::numeric_limits<unsigned long long>::max()); }},
      {"double 0", std::make_shared<WriterNode>(u"n", 0.0), [](auto& w) { w.Double(0.0); }},
      {"double -0", std::make_shared<WriterNode>(u"n", -0.0), [](auto& w) { w.Double(-0.0); }},
      {"double whole", std::make_shared<WriterNode>(u"n", 35.0), [](auto& w) { w.Double(35.0); }},
      {"double tiny", std::make_shared<WriterNode>(u"n", 1e-7), [](auto& w) { w.Double(1e-7); }},
      {"double coordinate", std::make_shared<WriterNode>(u"n", -48.858222), [](auto& w) { w.Double(-48.858222); }},
      {"double huge", std::make_shared<WriterNode>(u"n", 1e300), [](auto& w) { w.Double(1e300); }},
      {"double denormal", std::make_shared<WriterNode>(u"n", 5e-324), [](auto& w) { w.Double(5e-324); }},
      {"double 2^53", std::make_shared<WriterNode>(u"n", 9007199254740992.0), [](auto& w) { w.Double(9007199254740992.0); }},
      {"nan", std::make_shared<WriterNode>(u"n", nan), [nan](auto& w) { w.Double(nan); }},
      {"-inf", std::make_shared<WriterNode>(u"n", -inf), [inf](auto& w) { w.Double(-inf); }},
      {"bool", std::make_shared<WriterNode>(u"n", true), [](auto& w) { w.Bool(true); }},
      {"null", std::make_shared<WriterNode>(u"n", WriterNode::TypeNull), [](auto& w) { w.Null(); }},
      {"date time", std::make_shared<WriterNode>(u"n", moment, WriterNode::DateTime),
       [&](auto& w) { w.Date(moment, WriterNode::DateTime); }},
      {"date", std::make_shared<WriterNode>(u"n", moment, WriterNode::DateOnly), [&](auto& w) { w.Date(moment, WriterNode::DateOnly); }},
      {"time", std::make_shared<WriterNode>(u"n", early, WriterNode::TimeOnly), [&](auto& w) { w.Date(early, WriterNode::TimeOnly); }},
      {"early year", std::make_shared<WriterNode>(u"n", early, WriterNode::DateTime),
       [&](auto& w) { w.Date(early, WriterNode::DateTime); }},
      {"invalid date", std::make_shared<WriterNode>(u"n", invalid, WriterNode::DateTime),
       [&](auto& w) { w.Date(invalid, WriterNode::DateTime); }},
      {"no ids", std::make_shared<WriterNode>(u"n", std::vector<UINT>{}), [](auto& w) { w.Ids({}); }},
      {"many ids", std::make_shared<WriterNode>(u"n", many), [&](auto& w) { w.Ids(many); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WriterNodePtr root = JSONWriterObject(nullptr, {c.node});
    const std::string written = JSONWriterWrite([&](CRKWSJSONWriter& w) {
      w.BeginObject();
      w.Key(u"n");
      c.write(w);
      w.End();
    });
    EXPECT_EQ(written, JSONWriterTreeBytes(*root));
    EXPECT_EQ(root->AsStringUTF8(), JSONWriterTreeBytes(*root));
  }
}

// The code's own ASCII names, empty, short and long: the same bytes as the
// same name given as UTF-16, beside siblings and nested.
TEST(JSONWriter, AnASCIINameIsWrittenAsTheSameNameInUTF16) {
  for (const size_t length : {size_t(0), size_t(1), size_t(58), size_t(59), size_t(60), size_t(200)}) {
    SCOPED_TRACE(length);
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + i % 26);
    const std::u16string wide(name.begin(), name.end());
    const auto write = [](auto key) {
      return JSONWriterWrite([&](CRKWSJSONWriter& w) {
        w.BeginObject();
        w.Key(key).UInt(12);
        w.Key(key).BeginObject();
        w.Key(key).Int(-3);
        w.End();
        w.End();
      });
    };
    EXPECT_EQ(write(std::string_view(name)), write(std::u16string_view(wide)));
  }
}

// A page of two records, one with a named object in an array, as a page's
// records are written, and the same page as nodes.
void JSONWriterPage(CRKWSJSONWriter& w) {
  w.BeginArray();
  w.BeginObject();
  w.Key(u"id").UInt(7);
  w.Key(u"name").String(u"caf\u00e9.jpg");
  w.Key(u"history").BeginArray();
  w.BeginObject();
  w.Key(u"event").BeginObject();
  w.Key(u"type").Int(1);
  w.End();
  w.End();
  w.End();
  w.Key(u"gps").BeginObject();
  w.Key(u"lat").Double(1.5);
  w.End();
  w.Key(u"empty").BeginArray();
  w.End();
  w.End();
  w.BeginObject();
  w.End();
  w.End();
}

WriterNodePtr JSONWriterPageNodes() {
  auto history = std::make_shared<WriterNode>(u"history", WriterNode::TypeArray);
  history->AddElement(JSONWriterObject(u"event", {std::make_shared<WriterNode>(u"type", LONG(1))}));
  auto record = JSONWriterObject(nullptr, {std::make_shared<WriterNode>(u"id", UINT(7)), std::make_shared<WriterNode>(u"name", u"caf\u00e9.jpg"),
                                 history, JSONWriterObject(u"gps", {std::make_shared<WriterNode>(u"lat", 1.5)}),
                                 std::make_shared<WriterNode>(u"empty", WriterNode::TypeArray)});
  auto files = std::make_shared<WriterNode>(u"files", WriterNode::TypeArray);
  files->AddElement(record);
  files->AddElement(JSONWriterObject(nullptr, {}));
  return files;
}

// The same tree around the page, the page at each depth from the root's member to deep inside.
WriterNodePtr JSONWriterAround(const WriterNodePtr& page, int depth) {
  WriterNodePtr inner = page;
  for (int level = 1; level < depth; ++level) {
    auto array = std::make_shared<WriterNode>(u"level", WriterNode::TypeArray);
    array->AddElement(JSONWriterObject(u"wrapped", {inner}));
    inner = array;
  }
  return JSONWriterObject(nullptr, {std::make_shared<WriterNode>(u"before", UINT(1)), inner, std::make_shared<WriterNode>(u"hidden", UINT(0))});
}

TEST(JSONWriter, AWrittenPageSitsInTheTreeAsItsNodesWouldAtAnyDepth) {
  for (const int writtenAt : {0, 1, 3}) {
    std::string text;
    CRKWSJSONWriter w(text, writtenAt, CRKWSJSONWriter::eAfterName);
    JSONWriterPage(w);
    for (const int depth : {1, 2, 4, 9}) {
      SCOPED_TRACE("written at " + std::to_string(writtenAt) + ", landing at " + std::to_string(depth * 2 - 1));
      const WriterNodePtr written = JSONWriterAround(WriterNode::Written(u"files", text, writtenAt), depth);
      const WriterNodePtr nodes = JSONWriterAround(JSONWriterPageNodes(), depth);
      EXPECT_EQ(written->AsStringUTF8(), nodes->AsStringUTF8());
      EXPECT_EQ(written->AsString(0), nodes->AsString(0));
      EXPECT_EQ(written->AsStringUTF8(), JSONWriterTreeBytes(*nodes));
    }
  }
}

TEST(JSONWriter, ANamedRootAndTheIndentCapAreKept) {
  const WriterNodePtr named = JSONWriterObject(u"details", {std::make_shared<WriterNode>(u"parameter", u"fields")});
  EXPECT_EQ(named->AsStringUTF8(), JSONWriterTreeBytes(*named));
  // 120 levels deep: the tabs stop at 100, as the tree's do.
  WriterNodePtr deep = std::make_shared<WriterNode>(u"leaf", u"x");
  for (int level = 0; level < 120; ++level) deep = JSONWriterObject(u"o", {deep});
  const WriterNodePtr root = JSONWriterObject(nullptr, {deep});
  EXPECT_EQ(root->AsStringUTF8(), JSONWriterTreeBytes(*root));
  EXPECT_NE(root->AsStringUTF8().find(std::string(100, '\t') + "\"leaf\""), std::string::npos);
}

}  // namespace
