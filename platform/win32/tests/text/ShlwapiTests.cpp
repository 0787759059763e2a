#include "win32/Shlwapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"

using testsupport::ScopedEnv;

namespace {

// The user's locale comes from the environment; the tests pin it.
class StrCmpLogical : public ::testing::Test {
 protected:
  ScopedEnv m_all{"LC_ALL", nullptr};
  ScopedEnv m_lang{"LANG", "en_US.UTF-8"};
};

TEST_F(StrCmpLogical, NumbersByValueTextIgnoringCase) {
  const std::u16string longer = u"n1" + std::u16string(40, u'0');
  const std::u16string shorter = u"n" + std::u16string(40, u'9');
  struct Case {
    std::u16string a, b;
    int cmp;
  } cases[] = {
      {u"IMG_9.jpg", u"IMG_10.jpg", -1},
      {u"a2", u"A10", -1},
      {u"abc", u"ABC", 0},
      {u"file", u"file1", -1},
      {u"img.jpg", u"img1.jpg", -1},  // punctuation before digits
      {u"file1", u"file1a", -1},
      {u"a1b", u"a1c", -1},
      {u"x001", u"x2", -1},         // leading zeros do not count for the value
      {u"x1", u"x01", -1},          // equal value: the shorter text first
      {u"x01y", u"x1z", -1},        // ... but only once everything else is equal
      {u"1", u"a", -1},             // digits before letters
      {longer, shorter, 1},         // 41 digits against 40, far beyond 64 bits
      {u"n" + std::u16string(30, u'7') + u"1", u"n" + std::u16string(30, u'7') + u"2", -1},
      {u"\u0663", u"10", -1},       // Arabic-Indic three
      {u"1\u0663", u"12", 1},       // one run of mixed decimal digits: 13
      {u"a", u"\u00E4", -1},        // accents count, case does not
      {u"\u00E4 1", u"b 1", -1},
      {u"", u"a", -1},
      {u"", u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.a) + " / " + plat::ToUtf8(c.b));
    EXPECT_EQ(StrCmpLogicalW(c.a.c_str(), c.b.c_str()), c.cmp);
    EXPECT_EQ(StrCmpLogicalW(c.b.c_str(), c.a.c_str()), -c.cmp);
  }
  EXPECT_EQ(StrCmpLogicalW(nullptr, u"a"), -1);
  EXPECT_EQ(StrCmpLogicalW(nullptr, nullptr), 0);
}

TEST_F(StrCmpLogical, SortsFileNamesNaturally) {
  std::vector<std::u16string> names = {u"img12.jpg", u"IMG2.jpg", u"img1.jpg", u"img10b.jpg",
                                       u"img10a.jpg", u"Img011.jpg", u"img.jpg"};
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
  const std::vector<std::u16string> want = {u"img.jpg",    u"img1.jpg",   u"IMG2.jpg",  u"img10a.jpg",
                                            u"img10b.jpg", u"Img011.jpg", u"img12.jpg"};
  EXPECT_EQ(names, want);
}

TEST_F(StrCmpLogical, TextFollowsTheUsersLocale) {
  {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(StrCmpLogicalW(u"\u00E41", u"z1"), -1);
  }
  {
    ScopedEnv lang("LANG", "sv_SE.UTF-8");  // Swedish sorts ä after z
    EXPECT_EQ(StrCmpLogicalW(u"\u00E41", u"z1"), 1);
  }
}

}  // namespace
