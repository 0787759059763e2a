// The metadata search over a database of known values: search texts with
// every operator and flag as one table, checked by the files and hits they
// find, number ranges among them; texts that make no valid expression;
// scopes of every kind; numbers and ranges as the numeric operators read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryBase.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/query/QueryManagerSearchTestSupport.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace {


// Tokenize splits at operators in capitals and at parentheses, not at spaces, so the words between
// them stay one term.
TEST(RKQueryManagerSearch, TokenizeKeepsPhrasesQuotesAndOperators) {
  struct Case {
    const char16_t* text;
    bool regex;
    std::vector<std::pair<int, std::u16string>> tokens;
  };
  // "a or b" stays a term because the operator is in lower case. Quotes protect parentheses, yet a
  // quoted OR standing alone is still the operator, and a doubled quote becomes one literal quote.
  // Outside patterns ~ comes before %, _ and ~ itself, so a_b~c turns into a~_b~~c.
  const Case cases[] = {
      {u"red car", false, {{CRKQueryManager::SToken::eTerm, u"red car"}}},
      {u"red AND car", false, {{CRKQueryManager::SToken::eTerm, u"red"}, {CRKQueryManager::SToken::eAnd, u""}, {CRKQueryManager::SToken::eTerm, u"car"}}},
      {u"a or b", false, {{CRKQueryManager::SToken::eTerm, u"a or b"}}},
      {u"\"OR\"", false, {{CRKQueryManager::SToken::eOr, u""}}},
      {u"\"a (b) c\" OR d", false, {{CRKQueryManager::SToken::eTerm, u"a (b) c"}, {CRKQueryManager::SToken::eOr, u""}, {CRKQueryManager::SToken::eTerm, u"d"}}},
      {u"(x)NOT y", false, {{CRKQueryManager::SToken::eOpen, u""}, {CRKQueryManager::SToken::eTerm, u"x"}, {CRKQueryManager::SToken::eClose, u""}, {CRKQueryManager::SToken::eNot, u""},
                            {CRKQueryManager::SToken::eTerm, u"y"}}},
      {u"say \"\"hi\"\"", false, {{CRKQueryManager::SToken::eTerm, u"say \"hi\""}}},
      // Quotes are bound as they are; only LIKE's characters are escaped.
      {u"O'Neil 100%", false, {{CRKQueryManager::SToken::eTerm, u"O'Neil 100~%"}}},
      {u"a_b~c", false, {{CRKQueryManager::SToken::eTerm, u"a~_b~~c"}}},
      {u"a_b~c%", true, {{CRKQueryManager::SToken::eTerm, u"a_b~c%"}}},
      {u"   ", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<CRKQueryManager::SToken> tokens;
    // The last argument turns the escaping off: a regular expression must reach the matcher as
    // typed, since ~ means nothing special there.
    CRKQueryManager::Tokenize(c.text, tokens, u'"', c.regex);
    std::vector<std::pair<int, std::u16string>> seen;
    for (const CRKQueryManager::SToken& token : tokens) seen.push_back({token.Kind, token.Text.GetString()});
    EXPECT_EQ(seen, c.tokens) << plat::ToUtf8(c.text);
  }
}

// Every text goes through both parsers, which shows that none is read as a number and a range at
// once.
TEST(RKQueryManagerSearch, NumbersAndRangesReadOnlyInCForm) {
  struct Case {
    const char16_t* text;
    bool number;
    double value;
    bool range;
    double low, high;
  } cases[] = {
      {u"5", true, 5, false, 0, 0},          {u" -1.5 ", true, -1.5, false, 0, 0},
      {u"+2e3", true, 2000, false, 0, 0},     {u"ten", false, 0, false, 0, 0},
      {u"5x", false, 0, false, 0, 0},         {u"", false, 0, false, 0, 0},
      {u"1..2", false, 0, true, 1, 2},        {u"-3 - -1", false, 0, true, -3, -1},
      {u"2..2", false, 0, true, 2, 2},        {u"3..1", false, 0, false, 0, 0},
      {u"a..b", false, 0, false, 0, 0},       {u"1..", false, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text));
    double value = 0, low = 0, high = 0;
    EXPECT_EQ(CRKQueryManager::ParseSearchNumber(c.text, value), c.number);
    // The output is compared only after a success; what a refused text leaves in it is not part of
    // the contract.
    if (c.number) EXPECT_EQ(value, c.value);
    EXPECT_EQ(CRKQueryManager::ParseSearchRange(c.text, low, high), c.range);
    if (c.range) EXPECT_EQ(std::make_pair(low, high), std::make_pair(c.low, c.high));
  }
}

// TokensToClause appends each term to the values and numbers its parameter by the position it gets
// there, so the text of a term never enters the SQL.
TEST(RKQueryManagerSearch, TheClauseNamesEveryTermAsAParameter) {
  std::vector<CRKQueryManager::SToken> tokens;
  CRKQueryManager::Tokenize(u"O'Neil OR 100%", tokens, u'"', false);
  // One value is already present, so the terms become ?2 and ?3. A caller must bind the whole
  // vector in order, starting with ?1.
  std::vector<CString> values{u"en-us"};
  const CString clause = CRKQueryManager::TokensToClause(tokens, CRKQueryBase::eOpContains, u"c.tdata", values);
  EXPECT_EQ(plat::ToUtf8(clause.GetString()),
            "(c.tdata LIKE '%' || ?2 || '%' ESCAPE '~') OR (c.tdata LIKE '%' || ?3 || '%' ESCAPE '~')");
  EXPECT_EQ(values, (std::vector<CString>{u"en-us", u"O'Neil", u"100~%"}));
  values.clear();
  // Comparisons that are not LIKE bind the term as typed.
  CRKQueryManager::TokensToClause(tokens, CRKQueryBase::eOpEquals, u"c.tdata", values);
  EXPECT_EQ(values, (std::vector<CString>{u"O'Neil", u"100%"}));
}

// Stored names can hold a character in an escaped form, such as U+F03A for the colon.
// TokensToNameClause adds a second comparison on the shown form only where the term could need it,
// which spares the other searches a function call per value.
TEST(RKQueryManagerSearch, OnlyATermThatCouldMatchAnEscapedNameComparesTheShownNamesToo) {
  struct Case {
    const char16_t* text;
    int op;
    bool shown;
  };
  // A colon or question mark asks for the second comparison, and so does a dot at the end or
  // before a space, but not the dot inside a.jpg. The pattern "^red" gets it without any such
  // character, whereas the numeric operator 2000 and the unknown 7 do not get it even for a:b.
  const Case cases[] = {
      {u"red car", 20, false},    {u"a.jpg", 20, false},   {u"O'Neil 100%", 30, false}, {u"12:30", 20, true},
      {u"a?b", 10, true},         {u"C:\\pics", 30, true}, {u"end.", 40, true},        {u"end. x", 20, true},
      {u"\uFFFD", 20, true},      {u"^red", 1000, true},   {u"a:b", 2000, false},      {u"a:b", 7, false},
  };
  for (const Case& c : cases) {
    std::vector<CRKQueryManager::SToken> tokens;
    // Only operator 1000 is a pattern in this table, so only its text is tokenized without
    // escaping.
    CRKQueryManager::Tokenize(c.text, tokens, u'"', c.op == 1000);
    const auto op = static_cast<CRKQueryBase::ESearchOp>(c.op);
    std::vector<CString> plainValues, nameValues;
    const CString plain = CRKQueryManager::TokensToClause(tokens, op, u"c.tdata", plainValues);
    const CString names = CRKQueryManager::TokensToNameClause(tokens, op, u"c.tdata", nameValues);
    // The same parameters either way: the shown half compares the same term.
    EXPECT_EQ(nameValues, plainValues) << plat::ToUtf8(c.text);
    if (!c.shown) {
      // Without a term that needs it, the clause must be the plain one, character for character.
      EXPECT_EQ(plat::ToUtf8(names.GetString()), plat::ToUtf8(plain.GetString()));
      continue;
    }
    // The expected second half is the plain clause with the column wrapped in the function, so it
    // refers to the same parameter numbers. IFNULL makes a null in that half count as no match; in
    // SQL a null would otherwise pass through OR and through a NOT around it, and the row would be
    // lost.
    CString shownHalf = plain;
    shownHalf.Replace(u"c.tdata", u"vxsql_ShownNames(c.tdata)");
    EXPECT_EQ(plat::ToUtf8(names.GetString()),
              plat::ToUtf8((u"(" + plain + u" OR IFNULL(" + shownHalf + u",0))").GetString()));
  }
}

// One search and the files it must find. The operators are the numeric values of ESearchOp: 100 to
// 130 and 1010 negate, and those from 2000 on compare numbers.
struct QueryManagerSearchCase {
  const char* name;
  const char16_t* pattern;
  int op;
  ULONG flags;
  std::vector<UINT> files;
  const char16_t* language = nullptr;
  std::vector<UINT> tags = {};  // empty: no tag list
  std::vector<UINT> groups = {};
};

// Each row runs against the same database, so a row must not depend on the one before it.
TEST(RKQueryManagerSearch, SearchTextsFindTheirFiles) {
  querysearchtest::SearchDatabase db;
  CRKQueryManager& manager = db.Manager();
  // The catalogue's four files: a whole scope, so the negations complement within it.
  const CBitVector all = querysearchtest::FileSet({1, 2, 3, 4});
  // Flag 0x400 evaluates the expression over all values of a file together. File 2 holds red and
  // car in different values, so "red AND car" finds it only with the flag, and "car AND NOT red"
  // only without it. Flag 0x200 lets attributes match, and 0x1 limits the search to the default
  // tags. An unknown operator, a reversed range and an empty text succeed and find nothing.
  const QueryManagerSearchCase cases[] = {
      {"phrase", u"red car", 20, 0, {1}},
      {"and per value", u"red AND car", 20, 0, {1}},
      {"and over joined values", u"red AND car", 20, 0x400, {1, 2}},
      {"or", u"red OR Green", 20, 0, {1, 2, 3}},
      {"not per value", u"car AND NOT red", 20, 0, {2, 3}},
      {"not over joined values", u"car AND NOT red", 20, 0x400, {3}},
      {"quoted phrase", u"\"red car\" OR blue", 20, 0, {1}},
      {"quoted parentheses", u"\"(paren)\"", 20, 0, {4}},
      {"parentheses", u"(blue OR car) AND red", 20, 0x400, {1, 2}},
      {"doubled quotes", u"say \"\"hi\"\"", 20, 0, {4}},
      {"single quote", u"O'Neil", 20, 0, {1}},
      {"percent is literal", u"100%", 20, 0, {1}},
      {"underscore is literal", u"a_b", 20, 0, {2}},
      {"tilde is literal", u"tilde~x", 20, 0, {3}},
      {"percent in a pattern", u"100%", 1000, 0, {1}},
      {"dot in a pattern", u"a.b", 1000, 0, {2, 4}},
      {"tilde in a pattern", u"e~x", 1000, 0, {3}},
      {"equals", u"blue", 10, 0, {1}},
      {"equals with percent and quote", u"\"O'Neil 100% sure\"", 10, 0, {1}},
      {"begins with", u"red", 30, 0, {1, 2}},
      {"ends with", u"car", 40, 0, {1, 2, 3}},
      {"does not equal", u"blue", 100, 0, {2, 3, 4}},
      {"does not contain", u"car", 110, 0, {4}},
      {"does not begin with", u"red", 120, 0, {3, 4}},
      {"does not end with", u"car", 130, 0, {4}},
      {"does not match", u"^red", 1010, 0, {3, 4}},
      {"less", u"4", 2000, 0, {1, 3}, nullptr, {querysearchtest::kRating}},
      {"less or equal", u"3", 2010, 0, {1, 3}, nullptr, {querysearchtest::kRating}},
      {"greater", u"4", 2020, 0, {2, 4}, nullptr, {querysearchtest::kRating}},
      {"greater or equal", u"5", 2030, 0, {2, 4}, nullptr, {querysearchtest::kRating}},
      {"numerically equal", u"10.0", 2040, 0, {4}, nullptr, {querysearchtest::kRating}},
      {"numerically not equal", u"3", 2050, 0, {2, 3, 4}, nullptr, {querysearchtest::kRating}},
      {"between, bounds kept", u"1.5..5", 2060, 0, {1, 2, 3}, nullptr, {querysearchtest::kRating}},
      {"between written with a dash", u"4 - 10", 2060, 0, {2, 4}, nullptr, {querysearchtest::kRating}},
      {"between or another range", u"0..2 OR 9..11", 2060, 0, {3, 4}, nullptr, {querysearchtest::kRating}},
      {"between upside down finds nothing", u"5..3", 2060, 0, {}, nullptr, {querysearchtest::kRating}},
      {"between without a range finds nothing", u"5", 2060, 0, {}, nullptr, {querysearchtest::kRating}},
      {"unknown operator", u"car", 7, 0, {}},
      {"tag list", u"car", 20, 0, {1, 3}, nullptr, {querysearchtest::kTitle}},
      {"default search tags", u"car", 20, 0x1, {2}},
      {"tag list before default tags", u"car", 20, 0x1, {1, 3}, nullptr, {querysearchtest::kTitle}},
      {"groups", u"100", 20, 0, {1, 3}, nullptr, {}, {2}},
      {"language", u"car", 20, 0, {1, 3}, u"en-us"},
      {"other language", u"Auto", 20, 0, {3}, u"de"},
      {"attributes", u"Zebra", 20, 0x200, {2}},
      {"referenced attribute text", u"Walrus", 20, 0x200, {4}},
      {"attributes joined", u"Zebra AND NOT red", 20, 0x600, {2}},
      {"attributes equal joined", u"Zebra", 10, 0x600, {2}},
      {"only spaces", u"   ", 20, 0, {}},
      {"empty", u"", 20, 0, {}},
  };
  // Must come before the loop: the rows with flag 0x1 read this list. With it "car" finds file 2
  // alone, unless a row brings its own tag list, which takes precedence.
  db.Engine().Metabase().SetSearchScopeForTesting({querysearchtest::kKeyword});
  for (const QueryManagerSearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a file that no row expects, so a search that added to the result instead of
    // replacing it would be noticed.
    CBitVector files = querysearchtest::FileSet({9});
    // A row without a list passes null, which means no limit; an empty vector is never handed
    // over.
    const std::vector<UINT>* tags = c.tags.empty() ? nullptr : &c.tags;
    const std::vector<UINT>* groups = c.groups.empty() ? nullptr : &c.groups;
    // Groups come before tags. Both are pointers to the same vector type, so the compiler does not
    // notice if they are swapped.
    ASSERT_TRUE(manager.SearchMetabase(c.pattern, static_cast<CRKQueryBase::ESearchOp>(c.op), files, groups, tags, &all, c.language,
                                       c.flags));
    EXPECT_EQ(querysearchtest::FileIds(files), c.files);
  }
  // Only the flag reads the default search tags.
  CBitVector files;
  ASSERT_TRUE(manager.SearchMetabase(u"car", CRKQueryBase::eOpContains, files, nullptr, nullptr, &all, nullptr, 0));
  EXPECT_EQ(querysearchtest::FileIds(files), (std::vector<UINT>{1, 2, 3}));
}

// Values holding escaped names (a file's own name and folder tags): file 1
// "colon 12:30.jpg", 2 "what?.png", 3 the folder C:\Pick\a?b\, 4 "end.".
TEST(RKQueryManagerSearch, EscapedNamesAreFoundByTheirRealCharacters) {
  querysearchtest::SearchDatabase db;
  // The name gets a tag of its own, so each file has it as a value separate from its title and
  // keywords.
  ASSERT_EQ(db.Engine().DB().Execute(
                u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (6, 1, 'Name', 'Name');"
                u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) VALUES "
                u"(1, 6, 'colon 12\uF03A30.jpg', NULL, NULL, 0), (2, 6, 'what\uF03F.png', NULL, NULL, 0),"
                u"(3, 6, 'C:\\Pick\\a\uF03Fb\\', NULL, NULL, 0), (4, 6, 'end\uF02E', NULL, NULL, 0);"),
            0);
  const CBitVector all = querysearchtest::FileSet({1, 2, 3, 4});
  // ":" also finds file 3 through its drive letter. "end" as an ending finds nothing, because the
  // stored value ends in U+F02E and the shown one in a dot. In the row per value, file 1 stays
  // although its name holds 12:30: its red value is another one, and the NOT is judged there.
  const QueryManagerSearchCase cases[] = {
      {"colon", u"12:30", 20, 0, {1}},
      {"colon of a name or a drive", u":", 20, 0, {1, 3}},
      {"question mark", u"?", 20, 0, {2, 3}},
      {"whole name", u"colon 12:30.jpg", 10, 0, {1}},
      {"folder", u"C:\\Pick\\a?b", 30, 0, {3}},
      {"trailing dot", u"end.", 40, 0, {4}},
      {"no escape matched by its stored form", u"end", 40, 0, {}},
      {"expression", u"12:3\\d", 1000, 0, {1}},
      {"not containing", u"12:30", 110, 0, {2, 3, 4}},
      {"joined values", u"colon AND 12:30", 20, 0x400, {1}},
      {"per value", u"red AND NOT 12:30", 20, 0, {1, 2}},
  };
  for (const QueryManagerSearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    CBitVector files;
    ASSERT_TRUE(db.Manager().SearchMetabase(c.pattern, static_cast<CRKQueryBase::ESearchOp>(c.op), files, nullptr,
                                            nullptr, &all, nullptr, c.flags));
    EXPECT_EQ(querysearchtest::FileIds(files), c.files);
  }
  // Hits come in file order, so the first of the two is the name of file 2 and the second the
  // folder of file 3. The size is asserted first because hits[0] would be undefined on an empty
  // vector.
  std::vector<CRKQueryManager::SMBResult> hits;
  ASSERT_TRUE(db.Manager().SearchMetabase(u"?", CRKQueryBase::eOpContains, hits, nullptr, nullptr, nullptr, nullptr, 0));
  ASSERT_EQ(hits.size(), 2u);
  // The hits carry the stored values, as every other hit does.
  EXPECT_EQ(hits[0].Value.Value(), CString(u"what\uF03F.png"));
}

// The language is a bound parameter, so a quote in it is compared like any other character.
TEST(RKQueryManagerSearch, ALanguageHoldingAQuoteIsBound) {
  querysearchtest::SearchDatabase db;
  CBitVector files;
  ASSERT_TRUE(db.Manager().SearchMetabase(u"quoted", CRKQueryBase::eOpContains, files, nullptr, nullptr, nullptr,
                                          u"x'y", 0));
  EXPECT_EQ(querysearchtest::FileIds(files), std::vector<UINT>{5});
  // Pasted into the statement, this text would make the condition true for every row; as a bound
  // value it is a language that no value has. The vector still holds file 5 from the search
  // before, so the empty result also shows that it is cleared.
  ASSERT_TRUE(db.Manager().SearchMetabase(u"quoted", CRKQueryBase::eOpContains, files, nullptr, nullptr, nullptr,
                                          u"x' OR 1=1 --", 0));
  EXPECT_TRUE(files.IsEmpty());
}

// The hits are values, not files: a file appears once for each value that matches.
TEST(RKQueryManagerSearch, HitsListEveryMatchingValueInFileAndTagOrder) {
  querysearchtest::SearchDatabase db;
  std::vector<CRKQueryManager::SMBResult> hits;
  ASSERT_TRUE(db.Manager().SearchMetabase(u"car", CRKQueryBase::eOpContains, hits, nullptr, nullptr, nullptr,
                                          nullptr, 0));
  std::vector<std::string> seen;
  // Joins file, tag, value and language into one text per hit. The value of file 2 has no
  // language, so its text ends in a slash.
  for (const auto& hit : hits)
    seen.push_back(std::to_string(hit.File) + "/" + std::to_string(hit.Tag) + "/" +
                   plat::ToUtf8(hit.Value.Value().GetString()) + "/" + plat::ToUtf8(hit.Value.LangID().GetString()));
  EXPECT_EQ(seen, (std::vector<std::string>{"1/1/red car/en-us", "2/2/car/", "3/1/Green car/en-us"}));
}

// A statement or pattern that fails makes both overloads of SearchMetabase return false, and the
// reason goes to the log.
TEST(RKQueryManagerSearch, ATextThatMakesNoValidStatementFailsWithItsError) {
  querysearchtest::SearchDatabase db;
  struct Case {
    const char16_t* pattern;
    int op;
    const char* error;
  };
  // The open parenthesis and the NOT without an AND are carried into the clause and make it
  // invalid SQL. In the third text the quotes keep the parenthesis inside the term, so the
  // statement is valid and the regular expression is what fails.
  const Case cases[] = {
      {u"(red", 20, "InnerSearchMetabase: the statement failed"},
      {u"red NOT car", 20, "InnerSearchMetabase: the statement failed"},
      {u"\"(unclosed\"", 1000, "vxregexp: the pattern does not compile: "},
  };
  for (const Case& c : cases) {
    // Starts with a file in it, because a failed search must leave the result empty rather than as
    // it was.
    CBitVector files = querysearchtest::FileSet({1});
    EXPECT_FALSE(db.Manager().SearchMetabase(c.pattern, static_cast<CRKQueryBase::ESearchOp>(c.op), files, nullptr, nullptr, nullptr,
                                             nullptr, 0))
        << plat::ToUtf8(c.pattern);
    EXPECT_TRUE(files.IsEmpty());
    std::vector<CRKQueryManager::SMBResult> hits;
    EXPECT_FALSE(db.Manager().SearchMetabase(c.pattern, static_cast<CRKQueryBase::ESearchOp>(c.op), hits, nullptr, nullptr, nullptr,
                                             nullptr, 0));
    EXPECT_NE(db.LogText().find(c.error), std::string::npos) << c.error;
  }
}

// The same checks run on a writable and on a read-only engine, so a search must not need to write
// anything to apply its scope.
TEST(RKQueryManagerSearch, ScopesLimitTheFilesAndNegationsComplementWithinThem) {
  querysearchtest::SearchDatabase db;
  // Above 1000 files the scope is a range of ids in the statement; no temporary table is left.
  std::vector<UINT> large;
  // 1500 ids lie above the limit of 1000, while the small scopes of the checks lie below it, so
  // both ways of stating a scope are used.
  for (UINT id = 1; id <= 1500; ++id) large.push_back(id);
  const CBitVector largeScope = querysearchtest::FileSet(large);
  // Uses EXPECT_TRUE, as an ASSERT cannot be used in a function that returns a value; after a
  // failure the files are still returned and compared.
  auto search = [](CRKQueryManager& manager, const char16_t* pattern, int op, const CBitVector* scope,
                   ULONG flags = 0) {
    CBitVector files;
    EXPECT_TRUE(manager.SearchMetabase(pattern, static_cast<CRKQueryBase::ESearchOp>(op), files, nullptr, nullptr, scope, nullptr, flags));
    return files;
  };
  auto check = [&](CRKQueryManager& manager) {
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"car", 20, nullptr)), (std::vector<UINT>{1, 2, 3}));
    // Without a scope a negation gives the positive match.
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"car", 110, nullptr)), (std::vector<UINT>{1, 2, 3}));
    // File 3 also holds car but is outside this scope, so it appears neither in the match {1, 2}
    // nor in the negation {4}.
    const CBitVector small = querysearchtest::FileSet({1, 2, 4});
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"car", 20, &small)), (std::vector<UINT>{1, 2}));
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"car", 110, &small)), (std::vector<UINT>{4}));
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"red AND car", 20, &small, 0x400)), (std::vector<UINT>{1, 2}));
    const CBitVector one = querysearchtest::FileSet({2});
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"red AND car", 20, &one, 0x600)), (std::vector<UINT>{2}));
    // File 5 holds this word and is not in the scope, so the search succeeds with no files.
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"quoted", 20, &small)), std::vector<UINT>{});
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"car", 20, &largeScope)), (std::vector<UINT>{1, 2, 3}));
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"quoted OR Walrus", 20, &largeScope, 0x200)), (std::vector<UINT>{4, 5, 900}));
    // The complement is taken from the ids of the scope: 1500 less the three matches leaves 1497,
    // with the last id, 1500, among them.
    const CBitVector rest = search(manager, u"car", 110, &largeScope);
    EXPECT_EQ(rest.Count(), 1497u);
    EXPECT_FALSE(rest.Test(1) || rest.Test(2) || rest.Test(3));
    EXPECT_TRUE(rest.Test(4) && rest.Test(1500));
    EXPECT_EQ(querysearchtest::FileIds(search(manager, u"red AND car", 20, &largeScope, 0x400)), (std::vector<UINT>{1, 2}));
  };
  check(db.Manager());
  // Asked on the manager's own connection, since temporary tables are visible only to the
  // connection that made them.
  EXPECT_EQ(engineobjecttest::ColumnTexts(db.Engine().DB(), u"SELECT count(*) FROM sqlite_temp_master"),
            std::vector<std::string>{"0"});

  // Read-only: no temporary table, the same files.
  std::unique_ptr<CRKEngine5> reader = db.OpenEngine(true);
  ASSERT_TRUE(reader->DB().IsReadOnly());
  CRKQueryManager readOnly;
  readOnly.Open(reader.get());
  check(readOnly);
  readOnly.Close();
}

// A search takes no write lock and sees only committed rows, so another connection's open
// transaction neither blocks it nor shows through.
TEST(RKQueryManagerSearch, ASearchReadsWhileAnotherConnectionHoldsTheWriteLock) {
  querysearchtest::SearchDatabase db;
  std::unique_ptr<CRKEngine5> writer = db.OpenEngine(false);
  // Declared after the writer, so the transaction object goes away before the connection it points
  // to.
  CSQLiteTransaction hold(&writer->DB(), false, u"test", __LINE__);
  ASSERT_TRUE(hold.BeginTrans(false, false));
  // Gives file 3 the value blue without committing it. If the searches saw it, they would find
  // files 1 and 3.
  ASSERT_EQ(writer->DB().Execute(u"INSERT INTO md_tag_data (oid, tag_oid, tdata) VALUES (3, 2, 'blue')"), 0);
  CBitVector files;
  ASSERT_TRUE(db.Manager().SearchMetabase(u"blue", CRKQueryBase::eOpContains, files, nullptr, nullptr, nullptr,
                                          nullptr, 0));
  EXPECT_EQ(querysearchtest::FileIds(files), std::vector<UINT>{1});
  // The lookup by exact values must read under the same lock with the same answer as the text
  // search.
  std::vector<SMDQueryValue> values{{u"blue", 1}};
  ASSERT_TRUE(db.Manager().GetFilesForValues(querysearchtest::kKeyword, values, files, nullptr,
                                             CRKQueryManager::eGFVAny, false));
  EXPECT_EQ(querysearchtest::FileIds(files), std::vector<UINT>{1});
  // Takes the uncommitted row back and releases the lock before the engines are closed.
  hold.Rollback();
}

}  // namespace
