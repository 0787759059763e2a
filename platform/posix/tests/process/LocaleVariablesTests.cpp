// The locale variables as the C library and gettext resolve them: LC_ALL
// over the category's own variable over LANG, empty ones unset; the
// messages' languages from LANGUAGE unless the messages locale is C; the
// name setlocale(LC_ALL, "") reports; the process's set read once.
#include "posix/LocaleVariables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using posix::LocaleCategory;
using posix::LocaleVariables;

LocaleVariables LocaleVariablesOf(std::string all, std::string time, std::string messages, std::string lang,
                                  std::string language = {}) {
  LocaleVariables v;
  v.all = std::move(all);
  v.time = std::move(time);
  v.messages = std::move(messages);
  v.lang = std::move(lang);
  v.language = std::move(language);
  return v;
}

TEST(LocaleVariables, EachCategoryTakesLcAllThenItsOwnThenLang) {
  struct Case {
    LocaleVariables v;
    const char *time, *numeric, *messages;
    std::vector<std::string> languages;
    const char* reported;
  } cases[] = {
      {LocaleVariablesOf("", "", "", "de_DE.UTF-8"), "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", {"de_DE.UTF-8"},
       "de_DE.UTF-8"},
      {LocaleVariablesOf("fr_FR.UTF-8", "de_DE.UTF-8", "", "it_IT.UTF-8"), "fr_FR.UTF-8", "fr_FR.UTF-8",
       "fr_FR.UTF-8", {"fr_FR.UTF-8"}, "fr_FR.UTF-8"},
      {LocaleVariablesOf("", "de_DE.UTF-8", "", "C.UTF-8"), "de_DE.UTF-8", "C.UTF-8", "C.UTF-8", {},
       "LC_CTYPE=C.UTF-8;LC_NUMERIC=C.UTF-8;LC_TIME=de_DE.UTF-8;LC_COLLATE=C.UTF-8;LC_MONETARY=C.UTF-8;"
       "LC_MESSAGES=C.UTF-8"},
      {LocaleVariablesOf("", "", "", ""), "", "", "", {}, "C"},
      // LANGUAGE comes first, its empty entries dropped, but not in the C locale.
      {LocaleVariablesOf("", "", "de_AT.UTF-8", "C", "fr::de"), "C", "C", "de_AT.UTF-8",
       {"fr", "de", "de_AT.UTF-8"},
       "LC_CTYPE=C;LC_NUMERIC=C;LC_TIME=C;LC_COLLATE=C;LC_MONETARY=C;LC_MESSAGES=de_AT.UTF-8"},
      {LocaleVariablesOf("", "", "", "POSIX", "de"), "POSIX", "POSIX", "POSIX", {}, "POSIX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(posix::CategoryLocaleName(c.v, LocaleCategory::Time), c.time);
    EXPECT_EQ(posix::CategoryLocaleName(c.v, LocaleCategory::Numeric), c.numeric);
    EXPECT_EQ(posix::CategoryLocaleName(c.v, LocaleCategory::Messages), c.messages);
    EXPECT_EQ(posix::MessageLanguages(c.v), c.languages);
    EXPECT_EQ(posix::ProcessLocaleDisplayName(c.v), c.reported);
  }
  for (const char* c : {"", "C", "POSIX", "C.UTF-8", "C.utf8", "POSIX@x"}) EXPECT_TRUE(posix::IsCLocaleName(c)) << c;
  for (const char* other : {"de_DE.UTF-8", "en_US", "Ca", "c"}) EXPECT_FALSE(posix::IsCLocaleName(other)) << other;
}

// The process's set is what the environment held at the first call; a
// later change is seen only when read again, which the count tells.
TEST(LocaleVariables, TheProcessReadsItsVariablesOnce) {
  const std::string before = posix::ProcessLocaleVariables().lang;
  const unsigned generation = posix::ProcessLocaleGeneration();
  const char* saved = std::getenv("LANG");
  const std::string kept = saved ? saved : "";
  ::setenv("LANG", "sv_SE.UTF-8", 1);
  EXPECT_EQ(posix::ProcessLocaleVariables().lang, before);
  EXPECT_EQ(posix::ProcessLocaleGeneration(), generation);
  posix::RereadProcessLocaleVariablesForTesting();
  EXPECT_EQ(posix::ProcessLocaleVariables().lang, "sv_SE.UTF-8");
  EXPECT_NE(posix::ProcessLocaleGeneration(), generation);
  if (saved)
    ::setenv("LANG", kept.c_str(), 1);
  else
    ::unsetenv("LANG");
  posix::RereadProcessLocaleVariablesForTesting();
  EXPECT_EQ(posix::ProcessLocaleVariables().lang, kept);
}

}  // namespace
