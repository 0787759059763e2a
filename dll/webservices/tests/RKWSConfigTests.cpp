// The stored form of web users' passwords: a salted, slow derivation whose
// count is read from the text, and a check that refuses every other form
// without throwing.
#include <gtest/gtest.h>

#include <string>

#include "webservices/config/RKWSConfig.h"
#include "win32/TextConv.h"

namespace {

// Kept far below the service's own 600000 so that the tests stay quick. The expected prefix below
// spells the number out, so both have to change together.
constexpr unsigned int kConfigTestIterations = 1000;

TEST(RKWSConfig, EachHashHasItsOwnSaltAndChecksOnlyItsPassword) {
  const CString first = CRKWSConfig::HashPasswordForTesting(u"s3cret pässword", kConfigTestIterations);
  const CString second = CRKWSConfig::HashPasswordForTesting(u"s3cret pässword", kConfigTestIterations);
  EXPECT_NE(first, second);
  for (const CString& stored : {first, second}) {
    const std::string text = plat::ToUtf8(stored.GetString());
    // scheme, count, 16 salt bytes, 32 digest bytes, all lower case
    EXPECT_EQ(text.rfind("pbkdf2-sha256$1000$", 0), 0u) << text;
    // Each byte is written as two hex digits: 19 characters of scheme and count, 32 of salt, a $
    // and 64 of digest make 116.
    EXPECT_EQ(text.size(), std::string("pbkdf2-sha256$1000$").size() + 32 + 1 + 64) << text;
    EXPECT_EQ(text.find_first_of("ABCDEF"), std::string::npos) << text;
    EXPECT_TRUE(CRKWSConfig::CheckPassword(u"s3cret pässword", stored)) << text;
    EXPECT_FALSE(CRKWSConfig::CheckPassword(u"s3cret pässwore", stored)) << text;
    // CheckPassword gets no salt or count of its own; it has to take both from the stored text.
    // The wrong passwords differ in the last letter, in the case of the first letter, or by being
    // empty.
    EXPECT_FALSE(CRKWSConfig::CheckPassword(u"S3cret pässword", stored)) << text;
    EXPECT_FALSE(CRKWSConfig::CheckPassword(u"", stored)) << text;
  }
}

TEST(RKWSConfig, TheServiceCountIsStoredAndAnEmptyPasswordChecks) {
  const CString stored = CRKWSConfig::HashPassword(u"guest", u"");
  // The first argument, guest, must not be what is hashed: the empty password passes and guest
  // fails.
  EXPECT_EQ(plat::ToUtf8(stored.GetString()).rfind("pbkdf2-sha256$600000$", 0), 0u);
  EXPECT_TRUE(CRKWSConfig::CheckPassword(u"", stored));
  EXPECT_FALSE(CRKWSConfig::CheckPassword(u"guest", stored));
}

TEST(RKWSConfig, TextsOfAnyOtherFormFailTheCheck) {
  const std::string good = plat::ToUtf8(CRKWSConfig::HashPasswordForTesting(u"pw", 2).GetString());
  ASSERT_TRUE(CRKWSConfig::CheckPassword(u"pw", CString(plat::FromUtf8(good).c_str())));
  // The search starts at 15 because in pbkdf2-sha256$2$ the second $ stands there, so saltAt is 16
  // and digestAt 16 + 32 + 1 = 49. This holds for a one-digit count only.
  const size_t saltAt = good.find('$', 15) + 1, digestAt = good.rfind('$') + 1;
  const std::string salt = good.substr(saltAt, digestAt - 1 - saltAt), digest = good.substr(digestAt);
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  // Most rows reuse the good salt and digest and spoil one field, so a refusal can be traced to
  // that field. Count 3 is well formed and fails because another count derives another digest; 02
  // has the right value and fails by its spelling alone.
  const Case cases[] = {
      // an unsalted SHA-256 text of 64 digits, as older configurations held
      {"bare digest", "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8"},
      {"empty", ""},
      {"truncated digest", good.substr(0, good.size() - 2)},
      {"no digest", good.substr(0, digestAt - 1)},
      {"digest cut off with its $", good.substr(0, digestAt)},
      {"count 3 for 2", "pbkdf2-sha256$3$" + salt + "$" + digest},
      {"count 0", "pbkdf2-sha256$0$" + salt + "$" + digest},
      {"count with a leading zero", "pbkdf2-sha256$02$" + salt + "$" + digest},
      {"count not a number", "pbkdf2-sha256$two$" + salt + "$" + digest},
      {"negative count", "pbkdf2-sha256$-2$" + salt + "$" + digest},
      {"count beyond the limit", "pbkdf2-sha256$999999999$" + salt + "$" + digest},
      {"empty count", "pbkdf2-sha256$$" + salt + "$" + digest},
      {"other scheme", "pbkdf2-sha1$2$" + salt + "$" + digest},
      {"upper-case digest", "pbkdf2-sha256$2$" + salt + "$" + upper(digest)},
      {"odd salt", "pbkdf2-sha256$2$" + salt.substr(1) + "$" + digest},
      {"empty salt", "pbkdf2-sha256$2$$" + digest},
      {"a fifth field", good + "$00"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(CRKWSConfig::CheckPassword(u"pw", CString(plat::FromUtf8(c.text).c_str()))) << c.what;
}

}  // namespace
