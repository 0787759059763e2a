/*
 * Checks how a group delegate turns catalogue values into tokens, display names, hierarchy paths
 * and finally a tree of groups. The tests fill in a level first and then build a worker from it,
 * passing a null first argument, so the text handling runs without a catalogue file. The first
 * three tests call one step each through table rows, while the last sends (value, file) pairs
 * through all steps and compares the rendered tree. Expected texts are compared as UTF-8.
 */
#include "engine/catalog/VXDataGrouperGroupDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/tests/support/DataGrouperTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

using DelegateTestLevel = VXDataGrouper::SLevel;
using Setup = std::function<void(DelegateTestLevel&)>;

// Converting to UTF-8 lets the results be compared with plain string literals and makes a failed
// comparison print readable text.
std::vector<std::string> DelegateUtf8(const std::vector<CString>& texts) {
  std::vector<std::string> out;
  for (const CString& t : texts) out.push_back(plat::ToUtf8(t.GetString()));
  return out;
}

std::vector<CString> DelegateTexts(std::initializer_list<const char16_t*> texts) {
  std::vector<CString> out;
  for (const char16_t* t : texts) out.emplace_back(t);
  return out;
}

// One row: setup changes a level that is already enabled, value is the raw text, and tokens is the
// exact result, where order and repeats count.
struct ProcessCase {
  const char* name;
  Setup setup;
  const char16_t* value;
  std::vector<std::string> tokens;
};

// Trimming is already on in a default level, so for rows that start from the default flags this
// adds just Tokenize.
const DWORD kTok = DelegateTestLevel::eTokenize | DelegateTestLevel::eTrimBlanks;

// The rows cover splitting, trimming, case, substring, replacement, pattern filters and number
// ranges. Apart from the rows that combine them with Tokenize, they switch on one feature at a
// time, so a failing row points at the step that broke.
TEST(VXDataGrouperGroupDelegate, ProcessingOneValue) {
  const ProcessCase cases[] = {
      {"no Tokenize: one token", [](DelegateTestLevel&) {}, u"a,b", {"a,b"}},
      {"default separators", [](DelegateTestLevel& l) { l.flags |= kTok; }, u"a,b", {"a", "b"}},
      // Several separators: each split of the whole value adds the parts not yet listed.
      {"several separators", [](DelegateTestLevel& l) { l.flags |= kTok; }, u"a,b;c", {"a", "b;c", "a,b", "c"}},
      {"no separator occurs", [](DelegateTestLevel& l) { l.flags |= kTok; }, u"plain", {"plain"}},
      {"one separator, empty parts dropped",
       [](DelegateTestLevel& l) {
         // Leading, doubled and trailing separators produce empty parts, which are dropped:
         // ";x;;y;" leaves x and y.
         l.flags |= kTok;
         l.tokensep = DelegateTexts({u";"});
       },
       u";x;;y;", {"x", "y"}},
      {"a longer separator",
       [](DelegateTestLevel& l) {
         // The whole text " and " must match, blanks included, so the "and" that begins "andes"
         // does not split it.
         l.flags |= kTok;
         l.tokensep = DelegateTexts({u" and "});
       },
       u"salt and pepper and andes", {"salt", "pepper", "andes"}},
      {"longer separators in order",
       [](DelegateTestLevel& l) {
         // The separators are applied in list order to the whole value: "--" gives a and b+c, then
         // "+" gives a--b and c. The parts of one split are not split again by the next separator.
         l.flags |= kTok;
         l.tokensep = DelegateTexts({u"--", u"+"});
       },
       u"a--b+c", {"a", "b+c", "a--b", "c"}},
      {"trimmed", [](DelegateTestLevel&) {}, u"  padded\t ", {"padded"}},
      {"not trimmed", [](DelegateTestLevel& l) { l.flags = DelegateTestLevel::eEnabled; }, u"  padded ", {"  padded "}},
      {"lower case", [](DelegateTestLevel& l) { l.normalize = 1; }, u"MiXeD Case", {"mixed case"}},
      {"upper case", [](DelegateTestLevel& l) { l.normalize = 2; }, u"MiXeD Case", {"MIXED CASE"}},
      {"capitalised words", [](DelegateTestLevel& l) { l.normalize = 3; }, u"new YORK/big apple", {"New York/Big Apple"}},
      {"capitalised at the level's separators",
       [](DelegateTestLevel& l) {
         // The level's own list replaces the default separators. A blank no longer starts a word,
         // so PICARD is lowered to picard, while luc after the hyphen gets its capital.
         l.normalize = 3;
         l.normsep = DelegateTexts({u"-"});
       },
       u"jean-luc PICARD", {"Jean-Luc picard"}},
      {"substring",
       [](DelegateTestLevel& l) {
         // Positions count from 1: start 2 with length 3 takes b, c and d.
         l.flags |= DelegateTestLevel::eSubString;
         l.substrstart = 2;
         l.substrlen = 3;
       },
       u"abcdef", {"bcd"}},
      {"substring to the end",
       [](DelegateTestLevel& l) {
         // Length 0 means no limit, so start 3 runs to the end and gives cdef.
         l.flags |= DelegateTestLevel::eSubString;
         l.substrstart = 3;
         l.substrlen = 0;
       },
       u"abcdef", {"cdef"}},
      {"substring from 0 keeps the value",
       [](DelegateTestLevel& l) {
         l.flags |= DelegateTestLevel::eSubString;
         l.substrstart = 0;
       },
       u"abcdef", {"abcdef"}},
      {"substring needs its flag", [](DelegateTestLevel& l) { l.substrstart = 2; }, u"abcdef", {"abcdef"}},
      {"replaced ignoring case",
       [](DelegateTestLevel& l) { l.replace = {{CString(u"canon"), CString(u"Canon")}, {CString(u"\\s+"), CString(u" ")}}; },
       u"CANON   EOS", {"Canon EOS"}},
      {"replaced by case",
       [](DelegateTestLevel& l) {
         // With this flag the pattern "canon" leaves CANON alone and rewrites just the second
         // word.
         l.flags |= DelegateTestLevel::eReplaceCaseSensitive;
         l.replace = {{CString(u"canon"), CString(u"Canon")}};
       },
       u"CANON canon", {"CANON Canon"}},
      {"a pattern that does not compile is passed over",
       [](DelegateTestLevel& l) { l.replace = {{CString(u"("), CString(u"x")}, {CString(u"(\\d+)mm"), CString(u"$1 mm")}}; },
       u"50mm", {"50 mm"}},
      {"filtered",
       [](DelegateTestLevel& l) {
         // A token stays when the pattern is found in it. Case is ignored by default, so "^e"
         // keeps both EOS and eye and drops Nikon.
         l.flags |= kTok;
         l.filter = DelegateTexts({u"^e"});
       },
       u"EOS,Nikon,eye", {"EOS", "eye"}},
      {"filtered by case",
       [](DelegateTestLevel& l) {
         l.flags |= kTok | DelegateTestLevel::eFilterCaseSensitive;
         l.filter = DelegateTexts({u"^e"});
       },
       u"EOS,Nikon,eye", {"eye"}},
      {"filter inverted",
       [](DelegateTestLevel& l) {
         // Inverting keeps the tokens the pattern does not match, here Nikon alone.
         l.flags |= kTok | DelegateTestLevel::eInvertFilter;
         l.filter = DelegateTexts({u"^e"});
       },
       u"EOS,Nikon,eye", {"Nikon"}},
      {"two filters admit a token twice",
       [](DelegateTestLevel& l) {
         // Each filter that matches adds the token again: EOS meets "^E" and "S$" and is listed
         // twice. The pattern "[" does not compile and adds nothing.
         l.flags |= kTok;
         l.filter = DelegateTexts({u"^E", u"S$", u"["});
       },
       u"EOS,Nikon", {"EOS", "EOS"}},
      {"filters none of which compiles keep nothing", [](DelegateTestLevel& l) { l.filter = DelegateTexts({u"["}); }, u"EOS", {}},
      {"int range",
       [](DelegateTestLevel& l) {
         // Both ends belong to the range: 10 and 20 stay, 9 and 25 go.
         l.flags |= kTok;
         l.datatype = DelegateTestLevel::eInt;
         l.range = {{10, 20}};
       },
       u"15,25,10,20,9", {"15", "10", "20"}},
      {"int range inverted",
       [](DelegateTestLevel& l) {
         // An inverted token must lie outside all ranges. 15 is in the first and 150 in the
         // second, so just 25 is left.
         l.flags |= kTok | DelegateTestLevel::eInvertRangeFilter;
         l.datatype = DelegateTestLevel::eInt;
         l.range = {{10, 20}, {100, 200}};
       },
       u"15,25,150", {"25"}},
      {"real range, a comma as the point",
       [](DelegateTestLevel& l) {
         // The semicolon replaces the default separators, since a comma would otherwise cut 15,5
         // in two. The comma is read as a decimal point, so 20,01 is above 20 and goes, and kept
         // tokens retain their spelling.
         l.flags |= kTok;
         l.tokensep = DelegateTexts({u";"});
         l.datatype = DelegateTestLevel::eReal;
         l.range = {{10, 20}};
       },
       u"15,5;25;19.99;20,01", {"15,5", "19.99"}},
      {"real range inverted",
       [](DelegateTestLevel& l) {
         l.flags |= DelegateTestLevel::eInvertRangeFilter;
         l.datatype = DelegateTestLevel::eReal;
         l.range = {{10, 20}};
       },
       u"25", {"25"}},
      {"a text level has no range", [](DelegateTestLevel& l) { l.range = {{10, 20}}; }, u"25", {"25"}},
  };
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(c.name);
    DelegateTestLevel level;
    // Set before setup runs, so that a row can still replace the whole flags word, as "not
    // trimmed" does.
    level.flags |= DelegateTestLevel::eEnabled;
    c.setup(level);
    VXDataGrouperGroupDelegate worker(nullptr, level, 0, {});
    // The leftover entry must vanish: ProcessValue replaces the contents of the vector and does
    // not append to them.
    std::vector<CString> tokens = DelegateTexts({u"stale"});
    worker.ProcessValue(c.value, tokens);
    EXPECT_EQ(DelegateUtf8(tokens), c.tokens);
  }
}

// Integers are cut to their leading number and shown without digit grouping. Reals get two
// decimals and the separators of the user's locale, while the text and auto rows come back
// unchanged, blanks included.
TEST(VXDataGrouperGroupDelegate, DisplayForms) {
  struct Case {
    const char* locale;
    DelegateTestLevel::EDataType type;
    const char16_t* token;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"en_US.UTF-8", DelegateTestLevel::eInt, u"0042", u"42"},
      {"en_US.UTF-8", DelegateTestLevel::eInt, u"-7x", u"-7"},
      {"de_DE.UTF-8", DelegateTestLevel::eInt, u"123456", u"123456"},
      {"en_US.UTF-8", DelegateTestLevel::eReal, u"1234.5", u"1,234.50"},
      {"de_DE.UTF-8", DelegateTestLevel::eReal, u"1234.5", u"1.234,50"},
      {"de_DE.UTF-8", DelegateTestLevel::eReal, u"2,5", u"2,50"},
      {"de_DE.UTF-8", DelegateTestLevel::eText, u"1234.5", u"1234.5"},
      {"de_DE.UTF-8", DelegateTestLevel::eAuto, u" 7 ", u" 7 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.token));
    // Stays in scope until the case ends, so the locale is in force both when the worker is built
    // and when it formats.
    testsupport::ScopedUserLocale locale(c.locale);
    DelegateTestLevel level;
    level.datatype = c.type;
    VXDataGrouperGroupDelegate worker(nullptr, level, 0, {});
    EXPECT_EQ(plat::ToUtf8(worker.DisplayForm(c.token).GetString()), plat::ToUtf8(c.shown)) << c.locale;
  }
}

// Empty parts are dropped, an empty separator is ignored, and a value that no separator cuts is
// its own path. For "a.b|c" the dot gives a and b|c, the backslash gives nothing new, and the bar
// gives a.b and c.
TEST(VXDataGrouperGroupDelegate, HierarchyPaths) {
  struct Case {
    std::vector<CString> separators;
    const char16_t* value;
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {DelegateTestLevel().hiersep, u"Places|Europe|Paris", {"Places", "Europe", "Paris"}},
      {DelegateTestLevel().hiersep, u"plain", {"plain"}},
      // Mixed separators: each split of the whole value, parts other than the value itself.
      {DelegateTestLevel().hiersep, u"a.b|c", {"a", "b|c", "a.b", "c"}},
      {DelegateTexts({u"/"}), u"/a//b/", {"a", "b"}},
      {DelegateTexts({u"::", u""}), u"x::y", {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.value));
    DelegateTestLevel level;
    level.hiersep = c.separators;
    VXDataGrouperGroupDelegate worker(nullptr, level, 0, {});
    std::vector<CString> path;
    worker.SplitHierarchy(c.value, path);
    EXPECT_EQ(DelegateUtf8(path), c.path);
  }
}

// The tree a worker builds from (value, file) pairs in query order.
std::string DelegateTree(const Setup& setup, const std::vector<VXDataGrouperGroupDelegate::SValue>& values) {
  DelegateTestLevel level = groupertest::GrouperLevel(groupertest::kCamera);
  setup(level);
  VXDataGrouperGroupDelegate worker(nullptr, level, 0, {});
  worker.BuildTreeForTesting(values);
  // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a result.
  // After a failure the tree is still rendered and compared.
  EXPECT_TRUE(worker.Succeeded());
  return groupertest::GrouperRender(&worker.Root());
}

TEST(VXDataGrouperGroupDelegate, PlacingTokens) {
  using V = VXDataGrouperGroupDelegate::SValue;
  // Node names are matched by case, after trimming: "Canon " joins Canon with file 4, while canon
  // gets a node of its own.
  EXPECT_EQ(DelegateTree([](DelegateTestLevel&) {}, {V(u"Canon", 1), V(u"Canon", 2), V(u"canon", 3), V(u"Canon ", 4)}),
            "Canon[1,2,4] canon[3]");
  // A file appears under each of its tokens, so file 7 is in both a and b.
  EXPECT_EQ(DelegateTree([](DelegateTestLevel& l) { l.flags |= DelegateTestLevel::eTokenize; }, {V(u"a,b", 7), V(u"b", 8)}), "a[7] b[7,8]");
  EXPECT_EQ(DelegateTree(
                [](DelegateTestLevel& l) {
                  // The group name is cut from the token, counting from 1: start 2 and length 2
                  // turn Xabc, Yabd and Wabe into ab, and Zqq into qq. The full tokens become
                  // children below it.
                  l.flags |= DelegateTestLevel::eAutoGroup;
                  l.autogroupstart = 2;
                  l.autogrouplen = 2;
                },
                {V(u"Xabc", 1), V(u"Yabd", 2), V(u"Zqq", 3), V(u"Wabe", 4)}),
            "ab^{Xabc[1],Yabd[2],Wabe[4]} qq^{Zqq[3]}");
  // Parts are trimmed and empty ones skipped, so all three values share one Places node. The file
  // is placed at the last part of the path and not on the nodes above.
  EXPECT_EQ(DelegateTree([](DelegateTestLevel& l) { l.flags |= DelegateTestLevel::eProcessHierarchies; },
                         {V(u"Places|Europe|Paris", 1), V(u"Places | Europe|Rome", 2), V(u"Places|| Asia", 3)}),
            "Places{Europe{Paris[1],Rome[2]},Asia[3]}");
  // Integers name their node once, by their display form.
  EXPECT_EQ(DelegateTree([](DelegateTestLevel& l) { l.datatype = DelegateTestLevel::eInt; }, {V(u"0100", 1), V(u"100", 2), V(u"abc", 3)}),
            "100[1,2] 0[3]");
  // With the raw flag the token is the name as it is.
  EXPECT_EQ(DelegateTree(
                [](DelegateTestLevel& l) {
                  l.datatype = DelegateTestLevel::eInt;
                  l.flags |= DelegateTestLevel::eUseRaw;
                },
                {V(u"0100", 1), V(u"100", 2)}),
            "0100[1] 100[2]");
}

}  // namespace
