// RKEscapeJSONString: the characters JSON escapes, one table, and a text of
// all of them read back by the web services' JSON reader as it was.
#include <gtest/gtest.h>

#include <string>

#include "base/RKJSONString.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"

TEST(RKEscapeJSONString, EveryCharacterJSONEscapesBecomesItsEscape) {
  struct Case {
    std::u16string text;
    std::u16string escaped;
  };
  const Case cases[] = {
      {u"\\\"\r\n", u"\\\\\\\"\\r\\n"},
      {u"a\tb", u"a\\tb"},
      {std::u16string(1, u'\x01'), u"\\u0001"},
      {std::u16string(1, u'\x1F'), u"\\u001f"},
      {u"\b\f", u"\\b\\f"},
      {u"Caf\u00E9 / \u65E5\u672C \U0001F600", u"Caf\u00E9 / \u65E5\u672C \U0001F600"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.escaped));
    EXPECT_EQ(std::u16string(RKEscapeJSONString(CString(c.text.c_str())).view()), c.escaped);
  }
  EXPECT_EQ(RKEscapeJSONString(u"\\\"\r\n").GetLength(), 8);
}

TEST(RKEscapeJSONString, ATextOfEveryControlCharacterReadsBackAsItWas) {
  std::u16string text = u"name\\with \"quotes\"\r\n";
  for (char16_t c = 1; c < 0x20; ++c) text += c;
  text += u" \u00E9\U0001F600 end";
  const std::string json = "{\"caption\":\"" + plat::ToUtf8(RKEscapeJSONString(CString(text.c_str())).view()) + "\"}";
  web::JsonValue value;
  std::string error;
  ASSERT_TRUE(web::ParseJson(json, value, error)) << error << "\n" << json;
  ASSERT_EQ(value.Members().size(), 1u);
  EXPECT_EQ(value.Members()[0].second.String(), plat::ToUtf8(text));
}
