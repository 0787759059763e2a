// SetEnv: every array of variables a getenv may be walking stays whole.
#include "testsupport/SetEnv.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// An array of variables as it stood, to be read again later.
struct SetEnvTestsSeen {
  char** array;
  std::vector<std::string> entries;
};

SetEnvTestsSeen SetEnvTestsLook() {
  SetEnvTestsSeen seen{environ, {}};
  for (char** entry = environ; entry && *entry; ++entry) seen.entries.emplace_back(*entry);
  return seen;
}

}  // namespace

// The C library's own setenv frees the array it made before once it adds
// a name again: the arrays seen before the third name and after would not
// read back (the address checker reports the read of a freed array).
TEST(SetEnv, NewNamesLeaveEveryEarlierArrayAsItStood) {
  std::vector<SetEnvTestsSeen> seen;
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(SetEnvTestsLook());
    names.push_back("ORVIDA_SET_ENV_TEST_" + std::to_string(i));
    ASSERT_EQ(::getenv(names.back().c_str()), nullptr);
    testsupport::SetEnv(names.back().c_str(), std::to_string(i * 7).c_str());
    EXPECT_NE(environ, seen.back().array) << "a new name goes into a new array";
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const char* value = ::getenv(names[i].c_str());
    ASSERT_NE(value, nullptr) << names[i];
    EXPECT_EQ(std::string(value), std::to_string(i * 7));
  }
  for (const SetEnvTestsSeen& before : seen) {
    size_t at = 0;
    for (char** entry = before.array; *entry; ++entry, ++at) {
      ASSERT_LT(at, before.entries.size());
      EXPECT_EQ(std::string(*entry), before.entries[at]);
    }
    EXPECT_EQ(at, before.entries.size());
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
  for (const std::string& name : names) EXPECT_EQ(::getenv(name.c_str()), nullptr);
}

TEST(SetEnv, ANameTheEnvironmentHasIsReplacedInItsArray) {
  testsupport::SetEnv("ORVIDA_SET_ENV_TEST_KEPT", "first");
  char** const array = environ;
  testsupport::SetEnv("ORVIDA_SET_ENV_TEST_KEPT", "second");
  EXPECT_EQ(environ, array);
  ASSERT_NE(::getenv("ORVIDA_SET_ENV_TEST_KEPT"), nullptr);
  EXPECT_EQ(std::string(::getenv("ORVIDA_SET_ENV_TEST_KEPT")), "second");
  ::unsetenv("ORVIDA_SET_ENV_TEST_KEPT");
}
