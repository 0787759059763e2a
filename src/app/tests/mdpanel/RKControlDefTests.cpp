// The layout entry's defaults and copy, and the text rule over its eleven
// compare kinds; regular expressions that do not compile or whose match
// runs away count as not matching and come back at once.
#include <gtest/gtest.h>

#include <chrono>

#include "src/app/mdpanel/RKControlDef.h"
#include "win32/TextConv.h"

TEST(ControlDef, DefaultsResetAndCopy) {
  SControlDef def;
  EXPECT_EQ(def.nTagID, 0u);
  EXPECT_EQ(def.nFlags, DWORD(SControlDef::eFlagMultiLine));
  EXPECT_EQ(def.nLines, 1);
  EXPECT_EQ(def.crText, RGB(0, 0, 0));
  EXPECT_EQ(def.crBack, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(def.crHighlightText, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(def.crHighlightBack, static_cast<COLORREF>(0x000080));
  EXPECT_EQ(def.rule.nCompare, 10);
  for (const SControlCondition& condition : def.conditions) {
    EXPECT_EQ(condition.nTagID, 0u);
    EXPECT_EQ(condition.nCompare, 10);
    EXPECT_EQ(condition.nLink, SControlCondition::eLinkOr);
  }

  def.nTagID = 7;
  def.strTagKey = u"XMP::xmp\\Title\\Title\\0";
  def.nFlags = 0x2 | 0x800;
  def.nLowBound = -5;
  def.conditions[2] = {9, 90, u"^a", SControlCondition::eLinkAnd};
  def.strHint = u"hint";
  const SControlDef copy = def;
  EXPECT_EQ(copy.strTagKey, def.strTagKey);
  EXPECT_EQ(copy.conditions[2].strCompare, CString(u"^a"));
  EXPECT_EQ(copy.conditions[2].nLink, SControlCondition::eLinkAnd);
  EXPECT_EQ(copy.nLowBound, -5);

  def.Reset();
  EXPECT_EQ(def.nTagID, 0u);
  EXPECT_TRUE(def.strTagKey.IsEmpty());
  EXPECT_TRUE(def.strHint.IsEmpty());
  EXPECT_EQ(def.nFlags, DWORD(SControlDef::eFlagMultiLine));
  EXPECT_EQ(def.nLowBound, 0);
  EXPECT_EQ(def.conditions[2].nTagID, 0u);
  EXPECT_EQ(def.conditions[2].nLink, SControlCondition::eLinkOr);
}

TEST(ControlDef, MatchControlRuleByKind) {
  struct Case {
    int kind;
    const char16_t* text;
    const char16_t* compare;
    bool match;
  } cases[] = {
      {10, u"Canon", u"CANON", true},   {10, u"Canon", u"Cano", false},
      {20, u"Canon EOS", u"eos", true}, {20, u"Canon", u"Nikon", false},
      {30, u"Canon EOS", u"can", true}, {30, u"Canon EOS", u"EOS", false},
      {40, u"Canon EOS", u"eos", true}, {40, u"Canon EOS", u"Canon", false},
      // A text that also occurs earlier still ends the value.
      {40, u"abab", u"AB", true},       {40, u"b", u"AB", false},
      {80, u"abab", u"AB", false},
      {50, u"Canon", u"nikon", true},   {50, u"Canon", u"canon", false},
      {60, u"Canon", u"nikon", true},   {60, u"Canon", u"ANO", false},
      {70, u"Canon", u"ano", true},     {70, u"Canon", u"can", false},
      {80, u"Canon EOS", u"can", true}, {80, u"Canon EOS", u"eos", false},
      // A comparison text longer than the text does not end it either.
      {80, u"ab", u"abc", true},
      {90, u"IMG_0042", u"^img_\\d+$", true}, {90, u"IMG_00x2", u"^img_\\d+$", false},
      {100, u"IMG_00x2", u"^img_\\d+$", true}, {100, u"IMG_0042", u"^img_\\d+$", false},
      {0, u"x", u"x", false},           {95, u"x", u"x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchControlRule(c.text, c.kind, c.compare), c.match)
        << c.kind << " " << plat::ToUtf8(c.text) << " / " << plat::ToUtf8(c.compare);
}

TEST(ControlDef, UnusablePatternsNeverMatchAndComeBackAtOnce) {
  const CString runaway = CString(u'a', 40);
  const CString patterns[] = {u"(a*)*b", u"["};
  for (const CString& pattern : patterns) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
      EXPECT_FALSE(MatchControlRule(runaway, 90, pattern)) << plat::ToUtf8(std::u16string(pattern.GetString()));
      EXPECT_FALSE(MatchControlRule(runaway, 100, pattern)) << plat::ToUtf8(std::u16string(pattern.GetString()));
    }
    // The library's match limit ends a runaway search long before a paint would notice.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
  // A pattern that works still works after the failures.
  EXPECT_TRUE(MatchControlRule(runaway, 90, u"^a{40}$"));
}
