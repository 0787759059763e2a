// The JSON reader: every kind of value with its number kinds, members in
// document order, a repeated name's last value or each of its members, the
// parser's error text, and the bodies a client could use to take the service
// down (deep nesting, bytes that are not UTF-8).
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "web/JsonReader.h"

namespace {

using web::JsonValue;
using Kind = JsonValue::Kind;

TEST(JsonReader, EveryKindOfValueWithMembersInDocumentOrder) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(web::ParseJson(
      R"( {"z": null, "b": true, "neg": -5000000000, "big": 18446744073709551615, "d": 1.5,)"
      R"( "s": "\u00e9\ud83d\ude00", "a": [1, "x", [false]], "o": {"k": {}}, "z": 3} )",
      v, error))
      << error;
  ASSERT_EQ(v.GetKind(), Kind::Object);
  const auto& m = v.Members();
  ASSERT_EQ(m.size(), 8u);  // the repeated "z" keeps its first place, takes the last value
  const char* names[] = {"z", "b", "neg", "big", "d", "s", "a", "o"};
  for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(m[i].first, names[i]);
  // A whole number that is not negative is Unsigned, a negative one Signed. The values chosen are
  // beyond 32 bits, and 18446744073709551615 is the largest uint64_t, which a double could not
  // hold exactly.
  EXPECT_EQ(m[0].second.GetKind(), Kind::Unsigned);
  EXPECT_EQ(m[0].second.Unsigned(), 3u);
  EXPECT_TRUE(m[1].second.Boolean());
  EXPECT_EQ(m[2].second.GetKind(), Kind::Signed);
  EXPECT_EQ(m[2].second.Signed(), -5000000000LL);
  EXPECT_EQ(m[3].second.Unsigned(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(m[4].second.GetKind(), Kind::Double);
  EXPECT_EQ(m[4].second.Double(), 1.5);
  // The bytes c3 a9 are U+00E9; the pair d83d de00 joins into the single character U+1F600, which
  // takes four bytes in UTF-8, not two characters of three.
  EXPECT_EQ(m[5].second.String(), "\xc3\xa9\xf0\x9f\x98\x80");
  const auto& a = m[6].second.Elements();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1].String(), "x");
  ASSERT_EQ(a[2].Elements().size(), 1u);
  EXPECT_EQ(a[2].Elements()[0].GetKind(), Kind::Boolean);
  EXPECT_EQ(m[7].second.Members()[0].second.GetKind(), Kind::Object);
}

TEST(JsonReader, EveryMemberOfARepeatedNameStaysWhereItStandsOnRequest) {
  // The name z stands three times outside and twice inside a, so the choice is checked at both
  // levels.
  const std::string text = R"({"z": 1, "a": {"z": 2, "z": [3]}, "z": {"k": 4}, "z": null})";
  for (const auto repeated : {web::JsonRepeatedName::TakesLastValue, web::JsonRepeatedName::KeepsEveryMember}) {
    const bool every = repeated == web::JsonRepeatedName::KeepsEveryMember;
    JsonValue v;
    std::string error;
    ASSERT_TRUE(web::ParseJson(text, v, error, repeated)) << error;
    std::string names;
    for (const auto& m : v.Members()) names += m.first;
    EXPECT_EQ(names, every ? "zazz" : "za") << every;
    // Index 1 is "a" in both modes, because the first z keeps place 0 and later ones either follow
    // a or merge into that place.
    const auto& inner = v.Members()[1].second.Members();
    ASSERT_EQ(inner.size(), every ? 2u : 1u);
    // Kept apart, the first inner z is still 2; merged, it has taken the last value, the array
    // [3].
    EXPECT_EQ(inner[0].second.GetKind(), every ? Kind::Unsigned : Kind::Array);
    if (every) {
      EXPECT_EQ(v.Members()[0].second.Unsigned(), 1u);
      EXPECT_EQ(inner[1].second.Elements().at(0).Unsigned(), 3u);
      EXPECT_EQ(v.Members()[2].second.Members().at(0).second.Unsigned(), 4u);
      EXPECT_TRUE(v.Members()[3].second.IsNull());
    } else {
      EXPECT_TRUE(v.Members()[0].second.IsNull());
    }
  }
}

TEST(JsonReader, RefusedTextsGiveTheParsersReasonAndANullValue) {
  struct Case {
    std::string text;
    const char* why;
  };
  // The brackets balance, so depth is the only ground for refusal. A parser that recursed once per
  // level without a limit could exhaust the stack here.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  const Case cases[] = {
      {"", "empty"},
      {"{\"a\": 1", "unterminated"},
      {"{\"a\": 1} x", "trailing text"},
      {"{\"a\": \"\xff\xfe\"}", "not UTF-8 in a string"},
      {"{\"a\": \"\xed\xa0\x80\"}", "an encoded surrogate"},
      {"[\"\\ud800\"]", "an escaped lone surrogate"},
      {deep, "100000 nested arrays"},
      {std::string(web::kMaxJsonDepth + 1, '[') + std::string(web::kMaxJsonDepth + 1, ']'), "one level too deep"},
  };
  for (const Case& c : cases) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(web::ParseJson(c.text, v, error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    // The value must be null even where part of the text was well formed, as in {"a": 1 without
    // its closing brace, so a caller never sees half a document.
    EXPECT_TRUE(v.IsNull()) << c.why;
  }
  // Exactly kMaxJsonDepth levels are accepted while one more is refused above, which pins the
  // limit from both sides.
  JsonValue v;
  std::string error;
  EXPECT_TRUE(web::ParseJson(std::string(web::kMaxJsonDepth, '[') + std::string(web::kMaxJsonDepth, ']'), v, error))
      << error;
}

}  // namespace
