// The JSON writer: escaping, every node type written byte for byte (tabs,
// CR LF, named objects inside arrays, id arrays, the indentation cap), the
// formatting of numbers, dates and colours when a node is built, copies
// sharing children, and texts that always parse back with the JSON reader
// to the values of the tree, non-ASCII, lone surrogates and NaN included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "web/JsonReader.h"
#include "webservices/http/VXJSONNode.h"
#include "win32/TextConv.h"

namespace {

using Node = VXJSONNode;
using NodePtr = VXJSONNode::Ptr;

// Comparing in UTF-8 lets the tests spell expected text as plain byte strings. A lone surrogate
// comes out as the three bytes of U+FFFD, so two different wide texts can give equal bytes here.
std::string Bytes(const CString& text) { return plat::ToUtf8(text.view()); }

TEST(JSONNode, EscapeStringTable) {
  struct Case {
    std::u16string text;
    std::string escaped;
  };
  const Case cases[] = {
      {u"plain", "plain"},
      {u"a\"b", "a\\\"b"},
      {u"a\\b", "a\\\\b"},
      {std::u16string(u"\x01"), "\\u0001"},
      {std::u16string(1, u'\0'), "\\u0000"},
      {u"\x1f", "\\u001f"},
      {u"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {u"a/b", "a/b"},
      {u"\u00e9\u20ac\x7f", "\xc3\xa9\xe2\x82\xac\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(Node::EscapeString(CString(c.text))), c.escaped) << Bytes(c.text.c_str());
}

// Children are added in the order given, which is the order they are written in. The node shares
// them with the caller, so one child may stand in several trees. A null name counts as an empty
// one.
NodePtr Object(LPCTSTR name, std::vector<NodePtr> children) {
  auto node = std::make_shared<Node>(name, Node::TypeObject);
  for (auto& child : children) node->AddElement(child);
  return node;
}
// A child may carry a name although array elements have none in JSON; what happens to it is up to
// the writer, and the tests below pin that down.
NodePtr Array(LPCTSTR name, std::vector<NodePtr> children) {
  auto node = std::make_shared<Node>(name, Node::TypeArray);
  for (auto& child : children) node->AddElement(child);
  return node;
}

// Pins the layout that the other expectations build on: CR LF and one tab per level before each
// member, a space on both sides of the colon, and no line break after the closing brace.
TEST(JSONNode, ACodeAndMessageReplyByteForByte) {
  auto root = Object(nullptr, {std::make_shared<Node>(u"code", LONG(1101)), std::make_shared<Node>(u"message", u"x")});
  EXPECT_EQ(root->AsStringUTF8(), "{\r\n\t\"code\" : 1101,\r\n\t\"message\" : \"x\"\r\n}");
}

TEST(JSONNode, NodesWrittenAsText) {
  struct Case {
    // Identifies the row when it fails; it takes no part in the comparison.
    const char* what;
    NodePtr node;
    std::string text;
  };
  // Built ahead of the table because it sits two objects deep in the row on named objects in
  // arrays, where it must get three tabs.
  auto deep = std::make_shared<Node>(u"n", LONG(1));
  // A node written on its own puts its name in front without braces, so such a text is a fragment
  // and not a whole JSON document. Inside an array a scalar loses its name, while a named object
  // gets an extra object around it to keep the name. A whole double keeps ".0", so that it reads
  // back as a double. Colours hold red in the lowest byte: 0xFF0080FF is red 255, green 128, blue
  // 0, alpha 255, and the hex form drops the alpha.
  const Case cases[] = {
      {"a quote, a backslash and 1", std::make_shared<Node>(nullptr, u"q\"b\\c\x01"), "\"q\\\"b\\\\c\\u0001\""},
      {"an escaped name", std::make_shared<Node>(u"a\"b", Node::TypeNull), "\"a\\\"b\" : null"},
      {"minus five billion", std::make_shared<Node>(u"n", static_cast<__int64>(-5000000000LL)), "\"n\" : -5000000000"},
      {"the largest unsigned", std::make_shared<Node>(nullptr, std::numeric_limits<unsigned __int64>::max()),
       "18446744073709551615"},
      {"an unsigned 32-bit", std::make_shared<Node>(nullptr, UINT(4294967295u)), "4294967295"},
      {"a double", std::make_shared<Node>(nullptr, 1.5), "1.5"},
      {"a small double", std::make_shared<Node>(nullptr, 1e-7), "1e-07"},
      {"a coordinate", std::make_shared<Node>(nullptr, 48.8566), "48.8566"},
      {"a sum that is no short decimal", std::make_shared<Node>(nullptr, 0.1 + 0.2), "0.30000000000000004"},
      {"a large double", std::make_shared<Node>(nullptr, 1e300), "1e+300"},
      {"a whole double", std::make_shared<Node>(nullptr, 100.0), "100.0"},
      {"a member without a name", Object(nullptr, {std::make_shared<Node>(nullptr, LONG(1))}),
       "{\r\n\t\"\" : 1\r\n}"},
      {"a named element of an array", Array(nullptr, {std::make_shared<Node>(u"x", LONG(2))}), "[\r\n\t2\r\n]"},
      {"NaN", std::make_shared<Node>(nullptr, std::nan("")), "null"},
      {"infinity", std::make_shared<Node>(nullptr, -std::numeric_limits<double>::infinity()), "null"},
      {"booleans", Array(nullptr, {std::make_shared<Node>(nullptr, true), std::make_shared<Node>(nullptr, false)}),
       "[\r\n\ttrue,\r\n\tfalse\r\n]"},
      {"ids", std::make_shared<Node>(u"ids", std::vector<UINT>{3, 7, 12}), "\"ids\" : [3,7,12]"},
      {"no ids", std::make_shared<Node>(nullptr, std::vector<UINT>{}), "[]"},
      {"ids of a bit set", std::make_shared<Node>(nullptr, CBitVector(std::vector<unsigned int>{9, 2, 40})),
       "[2,9,40]"},
      {"hex colour", std::make_shared<Node>(nullptr, COLORREF(0xFF0080FF), Node::ColorHex), "\"#ff8000\""},
      {"rgba colour", std::make_shared<Node>(nullptr, COLORREF(0xFF0080FF), Node::ColorRGBA),
       "\"rgba(255,128,0,255)\""},
      {"unknown colour format", std::make_shared<Node>(nullptr, COLORREF(1), Node::EColorFormat(7)), "\"\""},
      {"date", std::make_shared<Node>(nullptr, COleDateTime(2024, 2, 29, 7, 8, 9), Node::DateOnly), "\"2024-02-29\""},
      {"time", std::make_shared<Node>(nullptr, COleDateTime(2024, 2, 29, 7, 8, 9), Node::TimeOnly), "\"07:08:09\""},
      {"date and time", std::make_shared<Node>(nullptr, COleDateTime(2024, 2, 29, 7, 8, 9), Node::DateTime),
       "\"2024-02-29T07:08:09\""},
      {"an invalid date", std::make_shared<Node>(nullptr, COleDateTime(2024, 2, 30, 0, 0, 0), Node::DateTime), "\"\""},
      {"an empty object", Object(u"o", {}), "\"o\" : {\r\n}"},
      {"an empty array", Array(nullptr, {}), "[\r\n]"},
      {"strings", std::make_shared<Node>(u"s", std::vector<CString>{u"a", u"b"}),
       "\"s\" : [\r\n\t\"a\",\r\n\t\"b\"\r\n]"},
      {"a named object in an array", Array(nullptr, {Object(u"o", {deep}), Object(nullptr, {})}),
       "[\r\n\t{\r\n\t\t\"o\" : {\r\n\t\t\t\"n\" : 1\r\n\t\t}\r\n\t},\r\n\t{\r\n\t}\r\n]"},
      {"type 5 as a literal", std::make_shared<Node>(nullptr, Node::EType(5)), ""},
      {"an unknown type writes its name and null", std::make_shared<Node>(u"u", Node::EType(9)), "\"u\" : null"},
      {"8-bit text in the ANSI code page", std::make_shared<Node>(u"b", std::string("caf\xe9")),
       "\"b\" : \"caf\xc3\xa9\""},
      {"an 8-bit C string", std::make_shared<Node>(nullptr, "x\x80"), "\"x\xe2\x82\xac\""},
      {"a null wide text", std::make_shared<Node>(nullptr, static_cast<LPCTSTR>(nullptr)), "\"\""},
      {"a lone surrogate", std::make_shared<Node>(nullptr, CString(std::u16string(1, char16_t(0xD800)))),
       "\"\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.node->AsStringUTF8(), c.text) << c.what;
}

// The setters for single values replace the text alone: the node starts as a string and stays one,
// even when it holds "-7" or "true".
TEST(JSONNode, SettersFormatWithoutChangingTheType) {
  Node node(u"v", u"text");
  struct Step {
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*set)(Node&);
    const char* value;
  };
  // One node runs through all rows, so their order matters: the row with the unknown colour format
  // expects the text left by the row before it. There 0x00123456 has red 0x56, green 0x34 and blue
  // 0x12, hence #563412.
  const Step steps[] = {
      {[](Node& n) { n.SetInt(static_cast<__int64>(-7)); }, "-7"},
      {[](Node& n) { n.SetInt(static_cast<unsigned __int64>(18446744073709551615ULL)); }, "18446744073709551615"},
      {[](Node& n) { n.SetOid(UINT(42)); }, "42"},
      {[](Node& n) { n.SetDouble(-0.25); }, "-0.25"},
      {[](Node& n) { n.SetBool(true); }, "true"},
      {[](Node& n) { n.SetDate(COleDateTime(1999, 12, 31, 23, 59, 58)); }, "1999-12-31"},
      {[](Node& n) { n.SetTime(COleDateTime(1999, 12, 31, 23, 59, 58)); }, "23:59:58"},
      {[](Node& n) { n.SetDateTime(COleDateTime(1999, 12, 31, 23, 59, 58)); }, "1999-12-31T23:59:58"},
      {[](Node& n) { n.SetColor(COLORREF(0x00123456), Node::ColorHex); }, "#563412"},
      {[](Node& n) { n.SetColor(COLORREF(0), Node::EColorFormat(2)); }, "#563412"},  // unchanged
      {[](Node& n) { n.SetValue(u"plain"); }, "plain"},
  };
  for (const Step& s : steps) {
    s.set(node);
    EXPECT_EQ(Bytes(node.Value()), s.value);
    EXPECT_EQ(node.Type(), Node::TypeString) << s.value;
  }
  // Unlike the setters above, this one changes the type as well as clearing the text.
  node.SetNull();
  EXPECT_EQ(node.Type(), Node::TypeNull);
  EXPECT_TRUE(node.Value().IsEmpty());
  // A bit set has no order of its own, so the ids come out ascending: 5 and 1 become 1 and 5.
  node.SetOids(CBitVector(std::vector<unsigned int>{5, 1}));
  EXPECT_EQ(node.Ids(), (std::vector<UINT>{1, 5}));
  // Added before SetStrings to show that the strings are appended to existing children instead of
  // replacing them. The ids set above no longer appear in the text once the node is an array.
  node.AddElement(std::make_shared<Node>(nullptr, u"kept"));
  node.SetStrings({u"x"});
  EXPECT_EQ(node.Type(), Node::TypeArray);
  EXPECT_EQ(node.AsStringUTF8(), "\"v\" : [\r\n\t\"kept\",\r\n\t\"x\"\r\n]");
}

TEST(JSONNode, IndentationStopsGrowingAfterAHundredLevels) {
  NodePtr inner = Object(nullptr, {std::make_shared<Node>(u"leaf", LONG(0))});
  // Each pass puts one more array around the tree, so the leaf ends up 151 levels deep, well
  // beyond the cap.
  for (int i = 0; i < 150; ++i) inner = Array(nullptr, {inner});
  const std::string text = inner->AsStringUTF8();
  // The line break in front makes this exactly 100 tabs; the next check rules out a longer run
  // anywhere in the text.
  EXPECT_NE(text.find("\r\n" + std::string(100, '\t') + "\"leaf\" : 0\r\n"), std::string::npos);
  EXPECT_EQ(text.find(std::string(101, '\t')), std::string::npos);
  web::JsonValue parsed;
  std::string error;
  // Capping affects white space alone, so the brackets must still balance for the reader at full
  // depth.
  EXPECT_TRUE(web::ParseJson(text, parsed, error)) << error;
  // The starting indentation passed in is held to the same range: 500 becomes 100, and the
  // negative one below becomes 0.
  EXPECT_EQ(Node(u"x", LONG(1)).AsString(500), CString(std::u16string(100, u'\t') + u"\"x\" : 1"));
  EXPECT_EQ(Node(u"x", LONG(1)).AsString(-3), CString(u"\"x\" : 1"));
}

TEST(JSONNode, ACopySharesTheChildrenOfItsSource) {
  Node source(u"root", Node::TypeObject);
  auto child = std::make_shared<Node>(u"c", u"before");
  source.AddElement(child);
  source.SetOids(std::vector<UINT>{1});
  Node copy(source);
  Node assigned;
  assigned = source;
  // Changed after both copies were made. The pointer comparison in the loop shows that they hold
  // this very child, so they see the new text too.
  child->SetValue(u"after");
  for (const Node* n : {&copy, &assigned}) {
    ASSERT_EQ(n->Elements().size(), 1u);
    EXPECT_EQ(n->Elements()[0].get(), child.get());
    EXPECT_EQ(Bytes(n->Name()), "root");
    EXPECT_EQ(n->Ids(), std::vector<UINT>{1});
  }
  copy.AddElement(std::make_shared<Node>(nullptr, u"own"));
  EXPECT_EQ(source.Elements().size(), 1u);  // the lists themselves are copies
}

// ---- round trip: random trees written and read back

class JSONNodeTreeMaker {
 public:
  // A seed fixes the whole tree: the standard defines the generator's sequence, and Pick uses a
  // plain remainder, not a library distribution. The seed in a failure message is therefore enough
  // to build the tree again.
  explicit JSONNodeTreeMaker(unsigned seed) : m_rng(seed) {}

  // Builds one random node, with up to depth levels of containers below it. A node that is not
  // named gets a null name.
  NodePtr Make(int depth, bool named) {
    // A member may have an empty name, which is written as "".
    const std::u16string name = named && Pick(8) != 0 ? u"k" + Text() : std::u16string();
    LPCTSTR n = named ? name.c_str() : nullptr;
    // Cases 0 to 8 are leaves, 9 is an object and 10 falls to the array in default. At depth 0 the
    // draw stops at 8, which is what ends the recursion.
    switch (Pick(depth > 0 ? 11 : 9)) {
      case 0: return std::make_shared<Node>(n, Node::TypeNull);
      case 1: return std::make_shared<Node>(n, CString(Text()));
      case 2: return std::make_shared<Node>(n, static_cast<__int64>(m_rng()) - (static_cast<__int64>(1) << 62));
      case 3: return std::make_shared<Node>(n, static_cast<unsigned __int64>(m_rng()));
      // Half of these are NaN, which must come back as null. The others are multiples of 1/1024
      // from -900 to about 1053, which a double holds exactly.
      case 4: return std::make_shared<Node>(n, Pick(2) ? std::nan("") : double(Pick(2000000)) / 1024.0 - 900);
      case 5: return std::make_shared<Node>(n, Pick(2) == 0);
      case 6: return std::make_shared<Node>(n, std::vector<UINT>{UINT(Pick(9)), 4294963199u});
      // The second id is above 2^31, so it would turn negative if it were treated as a signed
      // 32-bit number on the way.
      case 7: return std::make_shared<Node>(n, std::vector<CString>{CString(Text()), CString(Text())});
      case 8: return std::make_shared<Node>(n, LONG(-Pick(100000)));
      case 9: {  // objects name their members; a name may repeat, which JSON allows
        auto o = std::make_shared<Node>(n, Node::TypeObject);
        for (int i = Pick(4); i > 0; --i) o->AddElement(Make(depth - 1, true));
        return o;
      }
      default: {  // elements are nameless, except named objects, which the writer wraps
        auto a = std::make_shared<Node>(n, Node::TypeArray);
        for (int i = Pick(4); i > 0; --i) a->AddElement(Make(depth - 1, false));
        // The other elements are made without names, so this is where the random trees exercise
        // the extra object around a named one.
        if (Pick(2)) a->AddElement(Object(u"named", {Make(depth - 1, true)}));
        return a;
      }
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
  std::u16string Text() {
    // Holds both halves of a surrogate pair, so chance yields valid pairs as well as lone halves.
    // Zero is left out: names are passed on as pointers and would be cut there.
    static const char16_t kPieces[] = {u'a', u'"', u'\\', u'/', 1, 0x1f, u'\t', u'\r', 0xe9, 0x4e2d, 0xD83D, 0xDE00, 0xDC00, 0xD800};
    std::u16string s;
    for (int i = Pick(6); i > 0; --i) s += kPieces[Pick(static_cast<int>(std::size(kPieces)))];
    return s;
  }

  std::mt19937_64 m_rng;
};

// What the reader must give back for a node: strings with U+FFFD for lone
// surrogates, numbers as written, non-finite doubles as null.
void JSONNodeExpectSame(const Node& node, const web::JsonValue& v, const std::string& where) {
  using Kind = web::JsonValue::Kind;
  // The recursion nests these traces, so a failure shows the path from the root down to the node.
  SCOPED_TRACE(where);
  switch (node.Type()) {
    case Node::TypeNull: EXPECT_TRUE(v.IsNull()); break;
    case Node::TypeString:
      // A failed ASSERT leaves this call alone, as the function returns void; the caller goes on
      // with the next sibling.
      ASSERT_EQ(v.GetKind(), Kind::String);
      EXPECT_EQ(v.String(), plat::ToUtf8(node.Value().view()));
      break;
    // The node keeps a literal as text without its former C++ type, so the kind chosen by the
    // reader decides how the two are compared.
    case Node::TypeLiteral: {
      const std::string literal = Bytes(node.Value());
      if (literal == "true" || literal == "false") {
        ASSERT_EQ(v.GetKind(), Kind::Boolean);
        EXPECT_EQ(v.Boolean(), literal == "true");
      } else if (literal == "null") {
        EXPECT_TRUE(v.IsNull());
      } else if (v.GetKind() == Kind::Double) {
        // Exact equality is intended: both sides are parsed from the same digits.
        EXPECT_EQ(v.Double(), std::stod(literal));
      } else if (v.GetKind() == Kind::Signed) {
        EXPECT_EQ(std::to_string(v.Signed()), literal);
      } else {
        ASSERT_EQ(v.GetKind(), Kind::Unsigned) << literal;
        EXPECT_EQ(std::to_string(v.Unsigned()), literal);
      }
      break;
    }
    case Node::TypeIdArray:
      ASSERT_EQ(v.Elements().size(), node.Ids().size());
      for (size_t i = 0; i < node.Ids().size(); ++i) EXPECT_EQ(v.Elements()[i].Unsigned(), node.Ids()[i]);
      break;
    case Node::TypeObject: {
      // The reader keeps a repeated name once, with the last value; names
      // that differ only in lone surrogates are the same name once written.
      std::vector<const Node*> last;
      for (const auto& child : node.Elements()) {
        // Compared as UTF-8, not as wide text: k followed by 0xD800 and k followed by 0xDC00
        // differ in the tree but are one name in the output.
        auto kept = std::find_if(last.begin(), last.end(), [&](const Node* k) { return Bytes(k->Name()) == Bytes(child->Name()); });
        // A repeat replaces the value in place, so the member keeps its first position: a, b, a
        // gives a with the last value, then b.
        if (kept != last.end())
          *kept = child.get();
        else
          last.push_back(child.get());
      }
      ASSERT_EQ(v.Members().size(), last.size());
      for (size_t i = 0; i < last.size(); ++i) {
        EXPECT_EQ(v.Members()[i].first, plat::ToUtf8(last[i]->Name().view()));
        JSONNodeExpectSame(*last[i], v.Members()[i].second, where + "/" + v.Members()[i].first);
      }
      break;
    }
    case Node::TypeArray:
      // The extra object around a named one is still a single element, so the counts agree.
      ASSERT_EQ(v.Elements().size(), node.Elements().size());
      for (size_t i = 0; i < node.Elements().size(); ++i) {
        const Node& child = *node.Elements()[i];
        const web::JsonValue& e = v.Elements()[i];
        // The same condition as the writer's: the element is then an object with one member, whose
        // value is the child itself.
        if (child.Type() == Node::TypeObject && !child.Name().IsEmpty()) {
          ASSERT_EQ(e.Members().size(), 1u);
          JSONNodeExpectSame(child, e.Members()[0].second, where + "[wrapped]");
        } else {
          JSONNodeExpectSame(child, e, where + "[" + std::to_string(i) + "]");
        }
      }
      break;
    default: FAIL() << "unexpected type";
  }
}

TEST(JSONNode, EveryWrittenTreeParsesBackToItsValues) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    JSONNodeTreeMaker maker(seed);
    // The root is a nameless object, so the text is a complete document whatever the members turn
    // out to be.
    auto root = std::make_shared<Node>(nullptr, Node::TypeObject);
    for (int i = 0; i < 4; ++i) root->AddElement(maker.Make(4, true));
    const std::string text = root->AsStringUTF8();
    // Checked before parsing, so that badly encoded output is reported as such and not as a syntax
    // error.
    ASSERT_TRUE(plat::IsValidUtf8(text)) << "seed " << seed;
    web::JsonValue parsed;
    std::string error;
    ASSERT_TRUE(web::ParseJson(text, parsed, error)) << "seed " << seed << ": " << error << "\n" << text;
    JSONNodeExpectSame(*root, parsed, "seed " + std::to_string(seed));
  }
}

}  // namespace
