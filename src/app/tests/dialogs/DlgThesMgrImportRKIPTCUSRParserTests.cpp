// The IPTC user file parser, on texts the test writes:
// - one table of files and what they parse to (or that they fail): quotes
//   and doubled quotes, comments, keys in lower case, a missing or
//   negative number, numbers beyond 32 bits, extra terms for lists that
//   stand later, two lines of extra terms for one keyword, blanks between
//   quoted fields, a last line without its line feed, a keyword line
//   taken as a header, an unknown key;
// - lists of a few thousand keywords with long shared beginnings, their
//   extra terms in a shuffled order;
// - the table's files cut, doubled and swapped by a fixed-seed mutator and
//   parsed from buffers of exactly their length under the address
//   sanitizer: nothing reads past a text's terminating zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"
#include "win32/TextConv.h"

namespace {

typedef CDlgThesMgrImportRKIPTCUSR Parser;

// The lists as "number: keyword [terms] keyword [terms]" lines, or "fails".
std::string UserFileRender(bool parsed, const SUserFileData& data) {
  if (!parsed) return "fails";
  std::string text;
  for (const auto& [number, keywords] : data.lists) {
    text += std::to_string(number) + ":";
    for (const auto& [keyword, terms] : keywords) {
      text += " <" + plat::ToUtf8(keyword.view()) + "> [";
      for (size_t i = 0; i < terms.size(); ++i) text += (i ? "|" : "") + plat::ToUtf8(terms[i].view());
      text += "]";
    }
    text += "\n";
  }
  return text;
}

struct UserFileCase {
  const char* what;
  const char16_t* file;
  const char* parsed;
};

const UserFileCase kUserFileCases[] = {
    {"the example: a comment, a list with a quoted keyword, its extra terms",
     u"; keyword lists\n[\nID 25\nBerlin\n\"New York\"\n]\n[\nSID 25\n\"Berlin\",\"Berolina\"\n]\n",
     "25: <Berlin> [Berolina] <New York> []\n"},
    {"keys are upper-cased", u"[\nid 25\nBerlin\n]\n[\nsid 25\n\"Berlin\";\"Spree-Athen\"\n]\n",
     "25: <Berlin> [Spree-Athen]\n"},
    {"ID without a number is list 0", u"[\nID\nRome\n]\n", "0: <Rome> []\n"},
    {"a sign and digits as _wtol reads them", u"[\nID -1\nA\n]\n[\nID +12abc\nB\n]\n",
     "12: <B> []\n4294967295: <A> []\n"},
    {"the largest 32-bit number", u"[\nID 4294967295\nA\n]\n", "4294967295: <A> []\n"},
    {"a number beyond 32 bits fails the file", u"[\nID 99999999999\nA\n]\n", "fails"},
    {"extra terms for a list that stands later add nothing",
     u"[\nSID 7\n\"Oslo\",\"Christiania\"\n]\n[\nID 7\nOslo\n]\n", "7: <Oslo> []\n"},
    {"a later line's terms come first", u"[\nID 1\nX\n]\n[\nSID 1\n\"X\",\"A\",\"B\"\n\"X\",\"C\"\n]\n",
     "1: <X> [C|A|B]\n"},
    {"a last line without a line feed is not read", u"[\nID 3\nOne\nTwo", "3: <One> []\n"},
    {"a doubled quote is one quote", u"[\nID 4\n\"Say \"\"hi\"\"\"\n]\n[\nSID 4\n\"Say \"\"hi\"\"\",\"a \"\"b\"\"\"\n]\n",
     "4: <Say \"hi\"> [a \"b\"]\n"},
    {"a blank between quoted fields begins the next field",
     u"[\nID 25\nBerlin\n]\n[\nSID 25\n\"Berlin\", \"Berolina\"\n]\n", "25: <Berlin> [ Berolina]\n"},
    {"lines of one field and unknown keywords add nothing",
     u"[\nID 2\nA\n]\n[\nSID 2\n\"A\"\n\"Z\",\"Y\"\n]\n", "2: <A> []\n"},
    {"leading blanks, CR LF line ends, keywords trimmed and kept once",
     u"[\r\n  ID 5\r\n   Lyon  \r\nLyon\r\n\"  Nice \"\r\n]\r\n", "5: <Lyon> [] <Nice> []\n"},
    {"a quote spans lines", u"[\nID 6\n\"two\nlines\"\n]\n", "6: <two\nlines> []\n"},
    {"a keyword line beginning with a bracket is a header and fails the file", u"[\nID 5\n[Paris\nLyon\n]\n",
     "fails"},
    {"an unknown key after a good section fails the file", u"[\nID 6\nA\n]\n[\nFOO 1\n]\n", "fails"},
    {"a header without a key line fails the file", u"[\nID 6\nA\n]\n[\n", "fails"},
    {"a file without a section fails", u"ID 1\nA\n", "fails"},
    {"an empty file fails", u"", "fails"},
};

TEST(UserFileParser, ParsesEachFileAsItsListsSay) {
  for (const UserFileCase& c : kUserFileCases) {
    SUserFileData data;
    const bool parsed = Parser::ParseFile(c.file, data);
    EXPECT_EQ(UserFileRender(parsed, data), c.parsed) << c.what;
  }
}

TEST(UserFileParser, ABracketEndsAFieldLineWithoutBeingConsumed) {
  const char16_t text[] = u"\"A\",\"B\"]rest";
  LPCTSTR pos = text;
  std::vector<CString> fields;
  EXPECT_FALSE(Parser::ReadFields(pos, fields));
  EXPECT_EQ(*pos, u']');
}

TEST(UserFileParser, SplitsAKeyLineIntoAnUpperCaseKeyAndTheRest) {
  const struct {
    const char16_t* line;
    const char* key;
    const char* value;
  } cases[] = {{u"  sid \t 25 x  ", "SID", "25 x  "}, {u"ID", "ID", ""}, {u"", "", ""}};
  for (const auto& c : cases) {
    CString key, value;
    Parser::SplitKeyword(c.line, key, value);
    EXPECT_EQ(plat::ToUtf8(key.view()), c.key) << plat::ToUtf8(c.line);
    EXPECT_EQ(plat::ToUtf8(value.view()), c.value) << plat::ToUtf8(c.line);
  }
}

// Cuts, doubles or swaps a few code units of the text.
std::u16string UserFileMutate(std::u16string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const size_t at = random() % text.size();
    const size_t length = std::min<size_t>(1 + random() % 4, text.size() - at);
    switch (random() % 3) {
      case 0:
        text.erase(at, length);
        break;
      case 1:
        text.insert(at, text.substr(at, length));
        break;
      default: {
        const size_t other = random() % text.size();
        std::swap(text[at], text[other]);
      }
    }
  }
  return text;
}

TEST(UserFileParser, MutatedFilesNeverReadPastTheirText) {
  std::mt19937 random(20270103);
  size_t parsed = 0;
  for (int i = 0; i < 100000; ++i) {
    const UserFileCase& source = kUserFileCases[random() % std::size(kUserFileCases)];
    const std::u16string text = UserFileMutate(source.file, random);
    // Exactly the text and its zero, so one unit further is outside the block.
    auto buffer = std::make_unique<char16_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer.get());
    buffer[text.size()] = u'\0';
    SUserFileData data;
    if (Parser::ParseFile(buffer.get(), data)) ++parsed;
  }
  // Both outcomes are met, so the mutations reach past the first line.
  EXPECT_GT(parsed, 0u);
  EXPECT_LT(parsed, 100000u);
}

// Lists of a few thousand keywords that share long beginnings (units past
// 255 among them, some keywords twice, some short), their extra-term lines
// in a shuffled order with two lines for some keywords: every keyword is in
// its list once and gets its terms, the later line's first, as a plain map
// built line by line gives them.
TEST(UserFileParser, LargeShuffledListsGetEveryKeywordAndItsTerms) {
  std::mt19937 random(20270104);
  const std::u16string stems[] = {u"Stadtteil", u"Stadtt\u00e9il", u"Stadt\u4e2d", u"St", u"S"};
  std::vector<std::u16string> keywords;
  for (int i = 0; i < 3000; ++i) {
    std::u16string keyword = stems[random() % std::size(stems)];
    for (const char c : std::to_string(random() % 2000)) keyword += static_cast<char16_t>(c);
    keywords.push_back(keyword);
  }
  std::map<std::u16string, std::vector<std::u16string>> expected;
  std::u16string text = u"[\r\nID 7\r\n";
  for (const std::u16string& keyword : keywords) {
    expected[keyword];
    text += (random() % 2 ? u"\"" + keyword + u"\"" : keyword) + u"\r\n";
  }
  text += u"]\r\n[\r\nSID 7\r\n";
  std::vector<std::u16string> lined = keywords;
  lined.insert(lined.end(), keywords.begin(), keywords.begin() + 500);
  std::shuffle(lined.begin(), lined.end(), random);
  for (size_t i = 0; i < lined.size(); ++i) {
    const std::u16string term = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + lined[i];
    std::vector<std::u16string>& terms = expected[lined[i]];
    terms.insert(terms.begin(), term);
    text += u"\"" + lined[i] + u"\",\"" + term + u"\"\r\n";
  }
  text += u"]\r\n";
  SUserFileData data;
  ASSERT_TRUE(Parser::ParseFile(text.c_str(), data));
  ASSERT_EQ(data.lists.size(), 1u);
  const SUserFileKeywords& parsed = data.lists.begin()->second;
  ASSERT_EQ(parsed.size(), expected.size());
  auto want = expected.begin();
  for (const auto& [keyword, terms] : parsed) {
    ASSERT_EQ(plat::ToUtf8(keyword.view()), plat::ToUtf8(want->first));
    std::vector<std::string> got, wanted;
    for (const CString& term : terms) got.push_back(plat::ToUtf8(term.view()));
    for (const std::u16string& term : want->second) wanted.push_back(plat::ToUtf8(term));
    EXPECT_EQ(got, wanted) << plat::ToUtf8(want->first);
    ++want;
  }
}

}  // namespace
