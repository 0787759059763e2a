#include <gtest/gtest.h>

#include "win32/Process.h"

TEST(JoinCommandLine, SplitGivesEveryArgumentBack) {
  const std::vector<std::vector<std::u16string>> cases = {
      {u"/usr/bin/prog"},
      {u"C:\\Program Files\\p", u"", u" ", u"plain"},
      {u"p", u"a\"b", u"\"", u"\"\"", u"a\\\"b", u"\\\\\""},
      {u"p", u"ends\\", u"ends\\\\", u"C:\\dir\\", u"\\\\server\\share"},
      {u"p", u"tab\there", u"%s 1000", u"$(rm -rf x)", u"'single' `back`", u"a b\\ c"},
  };
  for (const auto& arguments : cases) {
    std::u16string line;
    ASSERT_TRUE(plat::JoinCommandLine(arguments, line));
    EXPECT_EQ(plat::SplitCommandLine(line), arguments);
  }
}

TEST(JoinCommandLine, AProgramNameWithoutEscapesMustNotNeedThem) {
  std::u16string line = u"left over";
  EXPECT_FALSE(plat::JoinCommandLine({}, line));
  EXPECT_TRUE(line.empty());
  EXPECT_FALSE(plat::JoinCommandLine({u""}, line));
  EXPECT_FALSE(plat::JoinCommandLine({u"a\"b", u"x"}, line));
}
