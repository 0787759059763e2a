// InternetCanonicalizeUrlW: which characters are encoded with and without
// ICU_ENCODE_PERCENT (UTF-8 bytes for characters beyond ASCII), the buffer
// sizes it reports, and the arguments and texts it refuses.
#include "win32/WinInet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// One accepted text with the flags to pass and the exact result expected.
struct WinInetCase {
  std::u16string text;
  DWORD flags;
  std::u16string encoded;
};

TEST(WinInet, CanonicalizeEncodesWhatAUrlMayNotHold) {
  // ICU_NO_META is in every row because the function refuses calls without it, as the refusal test
  // below shows.
  constexpr DWORD kBoth = ICU_NO_META | ICU_ENCODE_PERCENT;
  const WinInetCase cases[] = {
      {u"", kBoth, u""},
      {u"beach.jpg", kBoth, u"beach.jpg"},
      {u"a b", kBoth, u"a%20b"},
      {u"100%", kBoth, u"100%25"},
      {u"100%", ICU_NO_META, u"100%"},
      {u"%20", kBoth, u"%2520"},  // an encoded text is encoded again, not taken as encoded
      {u"C:\\Photos\\a.jpg", kBoth, u"C:%5CPhotos%5Ca.jpg"},
      {u"\"<>^`{|}", kBoth, u"%22%3C%3E%5E%60%7B%7C%7D"},
      {u"\t\r\n\x7F", kBoth, u"%09%0D%0A%7F"},
      {u"-._~:/?#[]@!$&'()*+,;=", kBoth, u"-._~:/?#[]@!$&'()*+,;="},
      {u"../x/./y", kBoth, u"../x/./y"},  // no meta sequence is removed
      {u"caf\u00E9", kBoth, u"caf%C3%A9"},
      {u"\u20AC", kBoth, u"%E2%82%AC"},
      {u"\U0001F600", kBoth, u"%F0%9F%98%80"},  // a surrogate pair is one character
  };
  for (const WinInetCase& c : cases) {
    // One UTF-16 unit yields at most three UTF-8 bytes, written as nine characters, so twelve per
    // unit is ample; the extra one holds the NUL of an empty text. The '#' filling ensures that a
    // NUL found later was written by the call.
    std::vector<char16_t> buffer(c.text.size() * 12 + 1, u'#');
    DWORD length = static_cast<DWORD>(buffer.size());
    ASSERT_TRUE(InternetCanonicalizeUrlW(c.text.c_str(), buffer.data(), &length, c.flags)) << plat::ToUtf8(c.text);
    EXPECT_EQ(std::u16string(buffer.data()), c.encoded) << plat::ToUtf8(c.text);
    // On success the length no longer counts the NUL, unlike the size reported on failure.
    EXPECT_EQ(length, c.encoded.size()) << plat::ToUtf8(c.text);
  }
}

TEST(WinInet, CanonicalizeReportsTheSizeItNeeds) {
  const std::u16string text = u"a b";  // "a%20b": five characters and the NUL
  std::vector<char16_t> buffer(6, u'#');
  // The buffer really has six units, but the call is told five: enough for "a%20b", not for its
  // NUL.
  DWORD length = 5;
  SetLastError(0);
  EXPECT_FALSE(InternetCanonicalizeUrlW(text.c_str(), buffer.data(), &length, ICU_NO_META));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(buffer[0], u'#');  // nothing written into a buffer too small
  // A null buffer with length 0 is the usual way to ask for the size first.
  length = 0;
  EXPECT_FALSE(InternetCanonicalizeUrlW(text.c_str(), nullptr, &length, ICU_NO_META));
  EXPECT_EQ(length, 6u);
  length = 6;
  ASSERT_TRUE(InternetCanonicalizeUrlW(text.c_str(), buffer.data(), &length, ICU_NO_META));
  EXPECT_EQ(std::u16string(buffer.data()), u"a%20b");
  EXPECT_EQ(length, 5u);
}

// A refused call must leave buffer and length alone and set the error listed in the row.
TEST(WinInet, CanonicalizeRefusesMissingArgumentsFlagsItLacksAndLoneSurrogates) {
  struct Refusal {
    const char* what;
    const char16_t* text;
    bool withLength;
    DWORD flags;
    DWORD error;
  };
  // The escape ends before 'z', which is no hexadecimal digit, so the high surrogate is followed
  // by an ordinary character.
  const std::u16string lone = u"a\xD800z";
  const std::u16string reversed = u"\xDC00\xD800";
  // The rows hold pointers into the two strings above, which therefore have to live as long as the
  // table.
  const Refusal cases[] = {
      {"no text", nullptr, true, ICU_NO_META, ERROR_INVALID_PARAMETER},
      {"no length", u"a", false, ICU_NO_META, ERROR_INVALID_PARAMETER},
      {"meta sequences removed", u"a", true, ICU_ENCODE_PERCENT, ERROR_INVALID_PARAMETER},
      {"a flag not offered", u"a", true, ICU_NO_META | 0x10000000, ERROR_INVALID_PARAMETER},
      {"a lone high surrogate", lone.c_str(), true, ICU_NO_META, ERROR_INTERNET_INVALID_URL},
      {"surrogates in the wrong order", reversed.c_str(), true, ICU_NO_META, ERROR_INTERNET_INVALID_URL},
  };
  for (const Refusal& c : cases) {
    char16_t buffer[32] = u"untouched";
    DWORD length = 32;
    // Cleared so that an error left by the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(InternetCanonicalizeUrlW(c.text, buffer, c.withLength ? &length : nullptr, c.flags)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(std::u16string(buffer), u"untouched") << c.what;
    EXPECT_EQ(length, 32u) << c.what;
  }
}

}  // namespace
