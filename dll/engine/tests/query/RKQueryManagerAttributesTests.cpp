// The attribute search over a real database as one table of cases (every
// operator over the fixture's types, set-wide and all-attribute searches,
// references by their referenced text, small and large scopes,
// negations), its refusals, and the attribute filter with its links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryAttributes.h"
#include "engine/query/RKQueryManager.h"
#include "engine/tests/support/SimpleDBDataTestSupport.h"
#include "win32/TextConv.h"

namespace {

using namespace simpledbdatatest;

using Op = CRKQueryBase::ESearchOp;

// The checks against this list are order-sensitive, so expected ids are written in ascending
// order.
std::vector<UINT> QueryAttributesIds(const CBitVector& bits) {
  std::vector<UINT> ids;
  bits.Convert(ids);
  return ids;
}

CBitVector QueryAttributesBits(std::initializer_list<UINT> ids) {
  CBitVector bits;
  for (UINT id : ids) bits.Set(id, 32);
  return bits;
}

// Files 1 to 4 of the catalogue: 1 and 2 with a value of every type, 3 with
// a few, 4 with none; records 1 "Ann" and 2 "Bob 50%" under object 0.
class QueryAttributesDatabase : public SimpleDBFixture {
 public:
  QueryAttributesDatabase() {
    Engine().QueryManager()->SetEngineForTesting(&Engine());
    // The client and agent rows below hold the id of one of these records as text: file 1 with
    // client "1" refers to Ann, file 3 with client "2" to Bob 50%. A search by referenced text
    // finds files only through these ids.
    Put(0, 1, name, u"Ann");
    Put(0, 2, name, u"Bob 50%");
    // Some values are chosen to tell right from nearly right. File 3 has an empty title: the row
    // exists, yet it counts as no value. Its count of 10 sorts before 3 and 7 as text but after
    // them as a number. Its link "50 percent" would match "50%" if the percent sign acted as a
    // wildcard.
    const struct {
      UINT file, attribute;
      const char16_t* text;
    } rows[] = {
        {1, title, u"red car"},  {1, done, u"1"},
        {1, count, u"3"},        {1, weight, u"1.5"},
        {1, price, u"0.57"},     {1, day, u"2024-01-10"},
        {1, clock, u"08:00:00"}, {1, stamp, u"2024-01-10T08:00:00"},
        {1, client, u"1"},       {1, link, u"http://a"},
        {2, title, u"blue car"}, {2, done, u"0"},
        {2, count, u"7"},        {2, weight, u"2.5"},
        {2, price, u"12.34"},    {2, day, u"2024-02-29"},
        {2, clock, u"13:05:09"}, {2, stamp, u"2024-02-29T13:05:09"},
        {2, agent, u"2"},        {3, title, u""},
        {3, count, u"10"},       {3, day, u"2023-12-31"},
        {3, client, u"2"},       {3, link, u"50 percent"},
    };
    // Here the first argument is the file and the record is always 1, whereas the names above sit
    // under object 0 with records 1 and 2.
    for (const auto& row : rows) Put(row.file, 1, row.attribute, row.text);
  }
  CRKQueryManager& Manager() { return *Engine().QueryManager(); }
};

TEST(RKQueryManagerAttributes, EveryOperatorOverTheFixture) {
  QueryAttributesDatabase db;
  CBitVector large;
  // Ids 5 to 600 have no data at all; they exist only as members of the scope, which makes the
  // counts after the loop predictable.
  for (UINT id = 1; id <= 600; ++id) large.Set(id, 32);
  const CBitVector pair = QueryAttributesBits({1, 2}), three = QueryAttributesBits({1, 2, 3});
  // A nonzero attribute searches that attribute alone; with attribute 0 a nonzero set searches the
  // set, and with both 0 every attribute is searched. A null scope means all files of the
  // catalogue.
  struct Case {
    const char* what;
    int op;
    const char16_t* value;
    const char16_t* second;
    UINT set, attribute;
    const CBitVector* scope;
    std::vector<UINT> files;
  };
  // Negated text operators answer for files, not rows: "not equals" without a scope includes file
  // 4, which has no title, and with a scope the result stays inside it. The typed "not equal"
  // (2050) compares stored values instead, so file 4 is missing there: counts 3, 7 and 10 against
  // 7 give files 1 and 3.
  const Case cases[] = {
      {"contains", 20, u"car", u"", 0, db.title, nullptr, {1, 2}},
      {"equals", 10, u"red car", u"", 0, db.title, nullptr, {1}},
      {"begins with", 30, u"blue", u"", 0, db.title, nullptr, {2}},
      {"ends with", 40, u"car", u"", 0, db.title, nullptr, {1, 2}},
      {"two terms", 20, u"red OR blue", u"", 0, db.title, nullptr, {1, 2}},
      {"not equals over all files", 100, u"red car", u"", 0, db.title, nullptr, {2, 3, 4}},
      {"not contains over all files", 110, u"red", u"", 0, db.title, nullptr, {2, 3, 4}},
      {"not contains in a scope", 110, u"red", u"", 0, db.title, &pair, {2}},
      {"not begins with", 120, u"blue", u"", 0, db.title, &three, {1, 3}},
      {"not ends with", 130, u"car", u"", 0, db.title, &three, {3}},
      {"pattern", 1000, u"^b", u"", 0, db.title, nullptr, {2}},
      {"not pattern", 1010, u"^b", u"", 0, db.title, &three, {1, 3}},
      {"no value of the attribute", 5, u"", u"", 0, db.title, nullptr, {3, 4}},
      {"no value, all in the scope have one", 5, u"", u"", 0, db.title, &pair, {}},
      {"no value in the set", 5, u"", u"", db.files, 0, nullptr, {4}},
      {"no value of any attribute", 5, u"", u"", 0, 0, &three, {}},
      {"int between, bounds included", 2060, u"3", u"7", 0, db.count, nullptr, {1, 2}},
      {"int greater", 2020, u"5", u"", 0, db.count, nullptr, {2, 3}},
      {"int less, numerically", 2000, u"10", u"", 0, db.count, nullptr, {1, 2}},
      {"int equal", 2040, u"7", u"", 0, db.count, nullptr, {2}},
      {"int not equal", 2050, u"7", u"", 0, db.count, nullptr, {1, 3}},
      {"real with a decimal comma", 2010, u"1,5", u"", 0, db.weight, nullptr, {1}},
      {"real with quotes taken out", 2030, u"'2.5\"", u"", 0, db.weight, nullptr, {2}},
      {"currency", 2020, u"1", u"", 0, db.price, nullptr, {2}},
      {"date at most", 2010, u"2024-01-10", u"", 0, db.day, nullptr, {1, 3}},
      {"date between", 2060, u"2024-01-01", u"2024-12-31", 0, db.day, nullptr, {1, 2}},
      {"time", 2020, u"12:00:00", u"", 0, db.clock, nullptr, {2}},
      {"date and time", 2000, u"2024-02-01T00:00:00", u"", 0, db.stamp, nullptr, {1}},
      {"bool", 2040, u"1", u"", 0, db.done, nullptr, {1}},
      {"a typed operator on text takes every row", 2000, u"x", u"", 0, db.title, nullptr, {1, 2, 3}},
      {"a typed operator without an attribute finds nothing", 2000, u"5", u"", db.files, 0, nullptr, {}},
      {"a pasted quote stays text", 2040, u"1') OR ('1'='1", u"", 0, db.count, nullptr, {}},
      {"a reference by its text", 20, u"Ann", u"", 0, db.client, nullptr, {1}},
      {"a reference equal to its text", 10, u"Bob 50%", u"", 0, db.client, nullptr, {3}},
      {"the percent sign is a character", 20, u"50%", u"", 0, db.agent, nullptr, {2}},
      {"the percent sign in a hyperlink", 20, u"50%", u"", 0, db.link, nullptr, {}},
      {"set-wide on text and references to text", 20, u"Ann", u"", db.files, 0, nullptr, {1}},
      {"set-wide skips numbers", 20, u"3", u"", db.files, 0, nullptr, {}},
      {"all attributes", 20, u"car", u"", 0, 0, nullptr, {1, 2}},
      {"all attributes, also numbers", 10, u"10", u"", 0, 0, nullptr, {3}},
      {"a large scope goes into a table", 20, u"car", u"", 0, db.title, &large, {1, 2}},
      {"a small scope as a list", 20, u"car", u"", 0, db.title, &three, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // File 77 is in no expected list, so a search that added to the vector instead of replacing
    // its content would fail every case.
    CBitVector files = QueryAttributesBits({77});
    // A search that finds nothing still returns true; false is kept for refusals. The assertion
    // ends the whole test, so cases after a refused one do not run.
    ASSERT_TRUE(
        db.Manager().SearchAttributes(c.value, c.second, static_cast<Op>(c.op), files, c.set, c.attribute, c.scope));
    EXPECT_EQ(QueryAttributesIds(files), c.files);
    // All cases share one database connection, and a transaction left open by one search would
    // carry over into the next.
    EXPECT_FALSE(db.Engine().DB().GetInstance()->IsInTransaction());
  }
  // A negation within the large scope keeps the files of the scope that do not match.
  CBitVector files;
  ASSERT_TRUE(db.Manager().SearchAttributes(u"car", u"", static_cast<Op>(110), files, 0, db.title, &large));
  // 600 ids in the scope less files 1 and 2, whose titles contain "car". Ids without any stored
  // value count as not matching and stay in.
  EXPECT_EQ(files.Count(), 598u);
  EXPECT_FALSE(files.Test(1) || files.Test(2));
  // So does "no value" through the table.
  ASSERT_TRUE(db.Manager().SearchAttributes(u"", u"", static_cast<Op>(5), files, 0, 0, &large));
  // With set and attribute both 0, one value of any attribute is enough to drop a file: 600 less
  // files 1, 2 and 3.
  EXPECT_EQ(files.Count(), 597u);
  EXPECT_TRUE(files.Test(4) && files.Test(600));
  EXPECT_FALSE(files.Test(1) || files.Test(2) || files.Test(3));
}

TEST(RKQueryManagerAttributes, RefusalsLeaveNoFiles) {
  QueryAttributesDatabase db;
  CBitVector files;
  // Three kinds of refusal follow: an attribute id that does not exist, a pattern that does not
  // compile, and a search text with an operator but no term.
  EXPECT_FALSE(db.Manager().SearchAttributes(u"car", u"", static_cast<Op>(20), files, 0, 999, nullptr));
  EXPECT_TRUE(files.IsEmpty());
  EXPECT_FALSE(db.Manager().SearchAttributes(u"(", u"", static_cast<Op>(1000), files, 0, db.title, nullptr));
  EXPECT_FALSE(db.Manager().SearchAttributes(u"AND", u"", static_cast<Op>(20), files, 0, db.title, nullptr));
  EXPECT_FALSE(db.Engine().DB().GetInstance()->IsInTransaction());
  // The value cleaning of the typed comparisons.
  EXPECT_EQ(CRKQueryManager::CleanAttributeValue(u"\"1,5'"), CString(u"1.5"));
}

TEST(RKQueryManagerAttributes, TheFilterLinksItsConditions) {
  QueryAttributesDatabase db;
  CRKQuery query(&db.Manager());
  auto* filter = static_cast<CRKQueryAttributes*>(query.GetQuery(CRKQueryBase::eQueryAttributes));
  ASSERT_NE(filter, nullptr);
  auto run = [&](const std::vector<CRKQueryAttributes::SCondition>& conditions, bool negate, const CBitVector* scope,
                 bool& ok) {
    CRKQueryAttributes::SParams params;
    params.Negate = negate;
    params.Conditions = conditions;
    filter->SetParams(params);
    CRKQueryBase::CResultSet out;
    // Stands for the result of an earlier search. File 9 is in no expected list, so Run has to
    // replace what the set holds, even when it fails.
    out.Add(5, QueryAttributesBits({9}));
    ok = filter->Run(out, nullptr, scope);
    CBitVector matches;
    out.GetMatches(matches);
    return QueryAttributesIds(matches);
  };
  using C = CRKQueryAttributes::SCondition;
  // The second field links a condition to the one after it: 1 is and, 0 is or. Alone, car finds
  // files 1 and 2, and many finds 2 and 3 with counts 7 and 10.
  const C car{20, 1, 0, db.title, u"car", u""};
  const C many{2020, 1, 0, db.count, u"5", u""};
  const C spaced{10, 1, 0, db.title, u"red car", u""};
  bool ok = false;
  // The intersection of {1, 2} and {2, 3}.
  EXPECT_EQ(run({car, many}, false, nullptr, ok), (std::vector<UINT>{2}));
  EXPECT_TRUE(ok);
  EXPECT_EQ(run({C{20, 0, 0, db.title, u"car", u""}, many}, false, nullptr, ok), (std::vector<UINT>{1, 2, 3}));
  // With a link of 7 the second condition has no effect: the result is that of car alone, neither
  // the intersection {2} nor the union {1, 2, 3}.
  EXPECT_EQ(run({C{20, 7, 0, db.title, u"car", u""}, many}, false, nullptr, ok), (std::vector<UINT>{1, 2}));
  // The value is one term: "red car" is not "red" OR "car".
  EXPECT_EQ(run({spaced}, false, nullptr, ok), (std::vector<UINT>{1}));
  // The negation applies to the linked result, not to each condition: all four files less {2}.
  EXPECT_EQ(run({car, many}, true, nullptr, ok), (std::vector<UINT>{1, 3, 4}));
  const CBitVector scope = QueryAttributesBits({2, 3});
  EXPECT_EQ(run({car}, false, &scope, ok), (std::vector<UINT>{2}));
  // Without conditions the scope itself is the result, and without a scope there is nothing to
  // return.
  EXPECT_EQ(run({}, false, &scope, ok), (std::vector<UINT>{2, 3}));
  EXPECT_EQ(run({}, false, nullptr, ok), (std::vector<UINT>{}));
  // A failing second condition adds nothing.
  EXPECT_EQ(run({car, C{20, 1, 0, 999, u"x", u""}}, false, nullptr, ok), (std::vector<UINT>{}));
  // An empty list can also mean that nothing matched; only this flag tells a failed condition from
  // that.
  EXPECT_FALSE(ok);

  // Stored and loaded with the query's filter record.
  CRKQueryAttributes::SParams params;
  params.Negate = true;
  // The second condition differs from the first in every field and has a quote inside its value,
  // so a field lost or swapped in the record shows up. It is only stored, never run.
  params.Conditions = {car, C{2060, 0, 3, 4, u"a\"b", u"z"}};
  filter->SetParams(params);
  CRKMemFile file(false, 4096, 4096);
  filter->Store(&file);
  file.Rewind();
  CRKQueryAttributes loaded(&query);
  // Starts with other parameters, so equality at the end shows that Load replaces the negation and
  // the condition list rather than adding to them.
  loaded.SetParams(CRKQueryAttributes::SParams{false, {many}});
  loaded.Load(&file);
  EXPECT_TRUE(loaded.Params() == params);
}

}  // namespace
