// Queries: their filters and switches, the reuse of cached filter results
// between runs, the combination of scores, copies and the stored record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQueryFile.h"
#include "testsupport/Eventually.h"
#include "win32/OleDateTime.h"

namespace {

using QueryIds = std::vector<UINT>;
using QueryEntry = CRKQueryBase::SResultEntry;
using QueryEntries = std::map<UINT, std::vector<QueryEntry>>;

using querytest::MatchIds;
using querytest::TestQuery;

testsupport::QueryFixtureShape QueryTestsShape(UINT files) {
  testsupport::QueryFixtureShape shape;
  shape.files = files;
  shape.folders = 5;
  shape.metadataEvery = 0;
  return shape;
}

CRKQueryFileName& QueryTestsName(CRKQuery& q) {
  return *static_cast<CRKQueryFileName*>(q.GetQuery(CRKQueryBase::eQueryFileName));
}
CRKQueryFileFormat& QueryTestsFormat(CRKQuery& q) {
  return *static_cast<CRKQueryFileFormat*>(q.GetQuery(CRKQueryBase::eQueryFileFormat));
}
CRKQueryFileSize& QueryTestsSize(CRKQuery& q) {
  return *static_cast<CRKQueryFileSize*>(q.GetQuery(CRKQueryBase::eQueryFileSize));
}

// The file filters, in the order of the query's list.
std::vector<const CRKQueryBase*> QueryTestsFileFilters(const CRKQuery& q) {
  std::vector<const CRKQueryBase*> filters;
  for (const CRKQueryBase* f : q.Filters())
    if (f->ID() == CRKQueryBase::eQueryFileFormat || f->ID() == CRKQueryBase::eQueryFileSize ||
        f->ID() == CRKQueryBase::eQueryFileName)
      filters.push_back(f);
  return filters;
}

// Every file filter enabled, each accepting every readable file.
void QueryTestsEnableAll(CRKQuery& q) {
  QueryTestsFormat(q).SetParams({1, true, {}});
  QueryTestsSize(q).SetParams({1, 10, 0, 0});
  QueryTestsName(q).SetParams({20, false, u"", true, false});
  for (const CRKQueryBase* f : QueryTestsFileFilters(q)) q.EnableQuery(f->ID(), true);
}

std::vector<bool> QueryTestsValidity(const CRKQuery& q) {
  std::vector<bool> valid;
  for (const CRKQueryBase* f : QueryTestsFileFilters(q)) valid.push_back(q.IResults().at(f->ID()).Valid);
  return valid;
}

// Waits for the start of a new second, so that what follows shares one.
void QueryTestsWaitForNextSecond() {
  const COleDateTime start = COleDateTime::GetCurrentTime();
  while (COleDateTime::GetCurrentTime() == start) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(RKQuery, NewQueryHoldsTheBuiltFiltersDisabledAndRunsToAnEmptyResult) {
  querytest::QueryDatabase db(QueryTestsShape(20));
  CRKQuery query(db.Manager());
  std::vector<int> ids;
  for (const CRKQueryBase* f : query.Filters()) {
    ids.push_back(f->ID());
    EXPECT_FALSE(f->Enabled());
    EXPECT_EQ(f->Query(), &query);
    EXPECT_FALSE(query.IResults().at(f->ID()).Valid);
  }
  // The creation order: all 21 filters.
  EXPECT_EQ(ids, (std::vector<int>{750, 1200, 1600, 1300, 1400, 300, 400, 500, 800, 200, 900, 1700, 1701, 1702, 1703,
                                   1704, 1500, 1000, 1100, 2000, 1900}));
  EXPECT_EQ(query.ID().GetLength(), 36);
  EXPECT_EQ(query.ID(), CString(query.ID()).MakeUpper());
  EXPECT_EQ(query.Flags(), 5u);
  EXPECT_FALSE(query.HasEnabled());
  EXPECT_TRUE(query.Run(nullptr, nullptr));
  EXPECT_TRUE(query.Result().Entries().empty());
  EXPECT_EQ(query.RunProgress(), 100);
  // Without a scope the query takes every file, and the originals are the scope.
  ASSERT_NE(query.Scope(), nullptr);
  EXPECT_EQ(query.Scope()->Count(), 20u);
  EXPECT_EQ(*query.Originals(), *query.Scope());
  EXPECT_NE(CRKQuery(db.Manager()).ID(), query.ID());
}

TEST(RKQuery, EnableQueryResetsTheSwitchedFilterAndThoseAfterIt) {
  querytest::QueryDatabase db(QueryTestsShape(1000));
  const CBitVector all = db.All();
  const size_t filterCount = QueryTestsFileFilters(CRKQuery(db.Manager())).size();
  for (size_t switched = 0; switched < filterCount; ++switched) {
    CRKQuery query(db.Manager());
    QueryTestsEnableAll(query);
    ASSERT_TRUE(query.Run(nullptr, &all));
    ASSERT_EQ(query.Result().CountMatches(), 1000u);
    const CRKQueryBase::EQueryID id = QueryTestsFileFilters(query)[switched]->ID();
    // Switching to the state it has changes nothing.
    query.EnableQuery(id, true);
    EXPECT_EQ(QueryTestsValidity(query), std::vector<bool>(filterCount, true)) << id;
    query.EnableQuery(id, false);
    std::vector<bool> expected(filterCount, true);
    for (size_t i = switched; i < filterCount; ++i) expected[i] = false;
    EXPECT_EQ(QueryTestsValidity(query), expected) << id;
  }
}

TEST(RKQuery, EnablingTheSizeFilterAfterTheNameFilterRanResetsTheFiltersFromItsPlaceOn) {
  querytest::QueryDatabase db(QueryTestsShape(50));
  const CBitVector all = db.All();
  CRKQuery query(db.Manager());
  QueryTestsName(query).SetParams({20, false, u"", true, false});
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
  ASSERT_TRUE(query.Run(nullptr, &all));
  std::map<int, bool> before;
  for (const auto& [id, result] : query.IResults()) before[id] = result.Valid;
  query.EnableQuery(CRKQueryBase::eQueryFileSize, true);
  const std::set<int> reset = {400, 500, 800, 200, 900, 1700, 1701, 1702, 1703, 1704, 1500, 1000, 1100, 2000, 1900};
  for (const CRKQueryBase* f : query.Filters()) {
    const bool valid = query.IResults().at(f->ID()).Valid;
    if (reset.count(f->ID()))
      EXPECT_FALSE(valid) << f->ID();
    else
      EXPECT_EQ(valid, before.at(f->ID())) << f->ID();
  }
}

TEST(RKQuery, AnUnchangedRunReusesEveryResultAndAChangeInTheSameSecondRunsAgain) {
  querytest::QueryDatabase db(QueryTestsShape(1000));
  const CBitVector all = db.All();
  CRKQuery query(db.Manager());
  QueryTestsEnableAll(query);
  ASSERT_TRUE(query.Run(nullptr, &all));
  ASSERT_EQ(query.Result().CountMatches(), 1000u);

  // A file removed behind the query's back stays while no filter runs.
  ASSERT_EQ(db.Engine().Catalog().RemoveFile(5), 10001u);
  ASSERT_TRUE(query.Run(nullptr, &all));
  EXPECT_EQ(query.Result().CountMatches(), 1000u);
  for (const CRKQueryBase* f : QueryTestsFileFilters(query))
    EXPECT_EQ(query.IResults().at(f->ID()).Result.CountMatches(), 1000u);

  // The size filter (second of three) changes within the second of the last
  // run: it and the name filter after it run again, the format filter not.
  // A busy machine may run past the end of the second: then it is tried again.
  bool ran = true;
  const bool sameSecond = testsupport::Eventually([&] {
    QueryTestsSize(query).SetParams({1, 10, 0, 0});
    QueryTestsWaitForNextSecond();
    ran = ran && query.Run(nullptr, &all);
    QueryTestsSize(query).SetParams({1, 10, 1, 0});
    return !ran || query.IResults().at(CRKQueryBase::eQueryFileSize).Result.Timestamp() ==
                       QueryTestsSize(query).Timestamp();
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(sameSecond);
  ASSERT_TRUE(query.Run(nullptr, &all));
  EXPECT_EQ(query.IResults().at(CRKQueryBase::eQueryFileFormat).Result.CountMatches(), 1000u);
  EXPECT_EQ(query.IResults().at(CRKQueryBase::eQueryFileSize).Result.CountMatches(), 999u);
  EXPECT_EQ(query.IResults().at(CRKQueryBase::eQueryFileName).Result.CountMatches(), 999u);
  EXPECT_EQ(query.Result().CountMatches(), 999u);

  // A changed scope runs every filter again.
  CBitVector fewer = all;
  fewer.Clear(7);
  ASSERT_TRUE(query.Run(nullptr, &fewer));
  EXPECT_EQ(query.IResults().at(CRKQueryBase::eQueryFileFormat).Result.CountMatches(), 998u);
}

TEST(RKQuery, CombineIResultsAsATable) {
  struct Case {
    const char* name;
    std::map<int, QueryEntries> results;  // by filter id, each enabled and valid
    QueryIds current;
    QueryEntries expected;
  };
  const Case cases[] = {
      {"one filter: a copy, sorted", {{300, {{0, {{40, 1}, {90, 2}}}, {6, {{10, 3}}}}}}, {1}, {{0, {{90, 2}, {40, 1}}}, {6, {{10, 3}}}}},
      {"two key-0 filters: the files both accept, within the current set",
       {{300, {{0, {{100, 1}, {100, 2}, {100, 3}}}}}, {400, {{0, {{100, 2}, {100, 3}, {100, 4}}}}}},
       {1, 2, 4},
       {{0, {{100, 2}}}}},
      {"key 0 with a keyed filter: key 0 left out, scores halved",
       {{300, {{0, {{100, 1}, {100, 2}, {100, 3}}}}}, {400, {{7, {{80, 2}, {60, 5}}}}}},
       {1, 2, 3, 4, 5, 6},
       {{7, {{40, 2}, {30, 5}}}}},
      {"an empty allowed set keeps its key",
       {{300, {{0, {{100, 1}}}}}, {400, {{0, {{100, 2}}}, {7, {{90, 1}}}}}},
       {1, 2},
       {{0, {}}, {7, {{45, 1}}}}},
      {"sparse file ids",
       {{300, {{9, {{90, 1000}, {60, 3}}}}}, {400, {{9, {{30, 1000}, {50, 2000}}}, {4, {{70, 3}}}}}},
       {3, 1000, 2000},
       {{4, {{35, 3}}}, {9, {{60, 1000}}}}},
      {"three filters: a file missing from one counts 0 there",
       {{300, {{9, {{90, 1}, {60, 2}}}}}, {400, {{9, {{60, 1}}}}}, {200, {{9, {{30, 1}, {30, 2}}}}}},
       {1, 2},
       {{9, {{60, 1}}}}},
  };
  for (const Case& c : cases) {
    TestQuery query(nullptr);
    for (const auto& [id, entries] : c.results) query.EnableQuery(static_cast<CRKQueryBase::EQueryID>(id), true);
    for (const auto& [id, entries] : c.results) {
      auto& cached = query.IResultsForTesting().at(id);
      cached.Valid = true;
      cached.Result.Entries() = entries;
    }
    query.CombineIResults(CBitVector(c.current), true, -1.0, 0);
    EXPECT_EQ(query.Result().Entries(), c.expected) << c.name;
  }
  // A minimum score trims each filter's list before the files are intersected.
  {
    TestQuery trimmed(nullptr);
    trimmed.EnableQuery(CRKQueryBase::eQueryFileFormat, true);
    trimmed.EnableQuery(CRKQueryBase::eQueryFileSize, true);
    trimmed.IResultsForTesting().at(300).Valid = true;
    trimmed.IResultsForTesting().at(300).Result.Entries() = {{9, {{90, 1}, {40, 2}}}};
    trimmed.IResultsForTesting().at(400).Valid = true;
    trimmed.IResultsForTesting().at(400).Result.Entries() = {{9, {{60, 1}, {60, 2}}}};
    trimmed.CombineIResults(CBitVector(QueryIds{1, 2}), true, 50.0, 0);
    EXPECT_EQ(trimmed.Result().Entries(), (QueryEntries{{9, {{75, 1}}}}));
  }
  // A result that is not valid, or of a disabled filter, is left out.
  TestQuery query(nullptr);
  query.EnableQuery(CRKQueryBase::eQueryFileFormat, true);
  query.IResultsForTesting().at(300) = {true, {}};
  query.IResultsForTesting().at(300).Result.Add(0, QueryEntry(100, 1));
  query.IResultsForTesting().at(400).Result.Add(0, QueryEntry(100, 2));
  query.IResultsForTesting().at(200) = {true, {}};
  query.IResultsForTesting().at(200).Result.Add(0, QueryEntry(100, 3));
  query.CombineIResults(CBitVector(QueryIds{1, 2, 3}), true, -1.0, 0);
  EXPECT_EQ(query.Result().Entries(), (QueryEntries{{0, {{100, 1}}}}));
}

// The bytes of the query record.
class QueryRecordBytes {
 public:
  template <typename T>
  QueryRecordBytes& Put(T value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
    return *this;
  }
  QueryRecordBytes& Text(const CString& text) {
    Put<DWORD>(0xFFFFFFFF).Put<DWORD>(static_cast<DWORD>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) Put<char16_t>(text[i]);
    return *this;
  }
  QueryRecordBytes& Date(const COleDateTime& date) { return Put<DWORD>(0).Put<double>(static_cast<DATE>(date)); }
  QueryRecordBytes& Head(const CRKQueryBase& f) {
    return Put<int>(f.ID()).Put<WORD>(1).Put<int>(f.ID()).Put<int>(f.Enabled() ? 1 : 0).Date(f.Timestamp());
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

std::vector<BYTE> QueryTestsStored(CRKQuery& query, bool withResults) {
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(query.Store(&file, withResults));
  LONGLONG size = 0;
  file.GetFilePosition(size);
  file.Rewind();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

bool QueryTestsLoad(CRKQuery& query, const std::vector<BYTE>& bytes, bool skipResults) {
  CRKMemFile file(false, 4096, 4096);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
  return query.Load(&file, skipResults);
}

TEST(RKQuery, StoredRecordBytesAndALoadThatSkipsResults) {
  querytest::QueryDatabase db(QueryTestsShape(50));
  CRKQuery query(db.Manager());
  query.Name() = u"Beaches";
  query.Desc() = u"by the sea";
  query.SourceType() = static_cast<CRKQueryBase::ESourceType>(3);
  query.Flags() = 0x12;
  query.SourceRecursive() = true;
  QueryTestsName(query).SetParams({30, true, u"Be", false, true});
  QueryTestsFormat(query).SetParams({0, true, {4, 2}});
  QueryTestsSize(query).SetParams({2, 33, 7, 9});
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
  query.EnableQuery(CRKQueryBase::eQueryFileSize, true);
  ASSERT_TRUE(query.Run(nullptr, nullptr));

  QueryRecordBytes expected;
  expected.Put<WORD>(1).Text(query.ID()).Text(u"Beaches").Text(u"by the sea").Put<int>(3).Put<DWORD>(0x12);
  expected.Put<bool>(true).Put<UINT>(21);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryRLI)).Put<WORD>(30289).Put<DWORD>(1).Put<UINT>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryCols)).Put<WORD>(2).Put<int>(0).Put<UINT>(0).Put<int>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryAttr)).Put<WORD>(5);
  for (int i = 0; i < 8; ++i) expected.Put<bool>(false);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryCats)).Put<WORD>(1).Put<int>(0).Put<UINT>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryFolders)).Put<WORD>(1).Put<UINT>(0);
  expected.Head(QueryTestsFormat(query)).Put<WORD>(1).Put<int>(0).Put<bool>(true).Put<UINT>(2).Put<UINT>(4).Put<UINT>(2);
  expected.Head(QueryTestsSize(query)).Put<WORD>(1).Put<int>(2).Put<ULONGLONG>(7).Put<ULONGLONG>(9);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryDimensions)).Put<WORD>(3).Put<int>(0).Put<UINT>(0).Put<int>(110);
  for (int v : {10, 0, 5000, 0, 5000}) expected.Put<int>(v);
  expected.Put<UINT>(0).Put<int>(0).Put<int>(1920).Put<int>(0).Put<int>(1280);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryDateTime)).Put<WORD>(1).Put<int>(0).Put<int>(0).Put<UINT>(0);
  expected.Head(QueryTestsName(query)).Put<WORD>(1).Put<int>(30).Put<bool>(true).Text(u"Be").Put<bool>(false).Put<bool>(true);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryGPS)).Put<WORD>(2).Put<UINT>(2).Text(u"").Text(u"").Text(u"");
  expected.Put<int>(20).Put<int>(0).Put<double>(100.0).Put<UINT>(0);
  for (int id = 1700; id <= 1704; ++id)
    expected.Head(*query.GetQuery(static_cast<CRKQueryBase::EQueryID>(id)))
        .Put<WORD>(1).Put<int>(0).Put<UINT>(0).Put<bool>(false).Put<UINT>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryMetadata))
      .Put<WORD>(2).Put<int>(20).Put<int>(0).Put<bool>(false).Put<UINT>(0).Put<UINT>(0).Text(u"").Put<UINT>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryColor)).Put<WORD>(1).Put<UINT>(1).Put<float>(0.0f).Put<UINT>(0).Put<UINT>(22);
  for (int i = 0; i < 22; ++i) expected.Put<BYTE>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryMatch)).Put<WORD>(1).Put<int>(0).Put<UINT>(0).Put<int>(50).Put<float>(1.0f);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryVersions)).Put<WORD>(1).Put<DWORD>(1).Put<int>(0).Put<UINT>(0);
  expected.Head(*query.GetQuery(CRKQueryBase::eQueryAttributes)).Put<WORD>(1).Put<int>(0).Put<UINT>(0);
  expected.Put<bool>(false);
  const std::vector<BYTE> stored = QueryTestsStored(query, false);
  EXPECT_EQ(stored, expected.Bytes());

  CRKQuery loaded(db.Manager());
  ASSERT_TRUE(loaded.Run(nullptr, nullptr));
  ASSERT_TRUE(QueryTestsLoad(loaded, stored, true));
  EXPECT_EQ(loaded.ID(), query.ID());
  EXPECT_EQ(loaded.Name(), query.Name());
  EXPECT_EQ(loaded.Desc(), query.Desc());
  EXPECT_EQ(loaded.SourceType(), query.SourceType());
  EXPECT_EQ(loaded.Flags(), query.Flags());
  EXPECT_EQ(loaded.SourceRecursive(), query.SourceRecursive());
  EXPECT_EQ(QueryTestsName(loaded).Params(), QueryTestsName(query).Params());
  EXPECT_EQ(QueryTestsFormat(loaded).Params(), QueryTestsFormat(query).Params());
  EXPECT_EQ(QueryTestsSize(loaded).Params().MaxSize, 9u);
  for (const CRKQueryBase* f : loaded.Filters()) {
    EXPECT_EQ(f->Enabled(), query.GetQuery(f->ID())->Enabled()) << f->ID();
    EXPECT_EQ(f->Timestamp(), query.GetQuery(f->ID())->Timestamp()) << f->ID();
    EXPECT_FALSE(loaded.IResults().at(f->ID()).Valid) << f->ID();
  }
  EXPECT_EQ(QueryTestsStored(loaded, false), stored);

  // Cut short anywhere within the record: the load fails.
  for (size_t cut : {size_t(0), size_t(1), size_t(40), stored.size() / 2, stored.size() - 1}) {
    CRKQuery partial(db.Manager());
    EXPECT_FALSE(QueryTestsLoad(partial, std::vector<BYTE>(stored.begin(), stored.begin() + cut), true)) << cut;
  }
}

TEST(RKQuery, StoredResultsComeBackValidatedAndAnUnknownFilterEndsTheFilterRecords) {
  querytest::QueryDatabase db(QueryTestsShape(100));
  CRKQuery query(db.Manager());
  QueryTestsEnableAll(query);
  QueryTestsName(query).SetParams({20, false, u"beach", true, false});
  ASSERT_TRUE(query.Run(nullptr, nullptr));
  const QueryIds matches = MatchIds(query.Result());
  ASSERT_GE(matches.size(), 2u);
  const std::vector<BYTE> stored = QueryTestsStored(query, true);

  ASSERT_EQ(db.Engine().Catalog().RemoveFile(matches.front()), 10001u);
  CRKQuery loaded(db.Manager());
  ASSERT_TRUE(QueryTestsLoad(loaded, stored, false));
  EXPECT_EQ(MatchIds(loaded.Result()), QueryIds(matches.begin() + 1, matches.end()));
  for (const CRKQueryBase* f : QueryTestsFileFilters(loaded)) {
    EXPECT_TRUE(loaded.IResults().at(f->ID()).Valid) << f->ID();
    QueryEntry removed;
    EXPECT_FALSE(loaded.IResults().at(f->ID()).Result.GetEntry(0, matches.front(), removed)) << f->ID();
  }

  // The first filter record names a filter this query does not have (500):
  // the filter records end there and every filter keeps its parameters.
  std::vector<BYTE> unknown = QueryTestsStored(query, false);
  const size_t firstId = 2 + (8 + 2 * query.ID().GetLength()) + (8 + 0) + (8 + 0) + 4 + 4 + 1 + 4;
  int storedFirst = 0;
  std::memcpy(&storedFirst, unknown.data() + firstId, 4);
  ASSERT_EQ(storedFirst, static_cast<int>(query.Filters().front()->ID()));
  const int dimensions = 500;
  std::memcpy(unknown.data() + firstId, &dimensions, 4);
  CRKQuery other(db.Manager());
  ASSERT_TRUE(QueryTestsLoad(other, unknown, true));
  EXPECT_EQ(other.ID(), query.ID());
  EXPECT_EQ(QueryTestsFormat(other).Params(), CRKQueryFileFormat::SParams());
  EXPECT_EQ(QueryTestsName(other).Params(), CRKQueryFileName::SParams());
  EXPECT_FALSE(other.HasEnabled());
}

TEST(RKQuery, CopiesSetAndClear) {
  querytest::QueryDatabase db(QueryTestsShape(30));
  CRKQuery query(db.Manager());
  query.Name() = u"A";
  QueryTestsEnableAll(query);
  QueryTestsName(query).SetParams({10, false, u"x", true, false});
  const CBitVector some(QueryIds{1, 2, 3});
  ASSERT_TRUE(query.Run(&some, nullptr));

  CRKQuery copy(query);
  EXPECT_EQ(copy.ID(), query.ID());
  EXPECT_EQ(copy.Filters().size(), query.Filters().size());
  for (const CRKQueryBase* f : copy.Filters()) {
    EXPECT_EQ(f->Query(), &copy);
    EXPECT_NE(f, query.GetQuery(f->ID()));
    EXPECT_EQ(copy.IResults().at(f->ID()).Valid, query.IResults().at(f->ID()).Valid);
  }
  EXPECT_EQ(QueryTestsName(copy).Params(), QueryTestsName(query).Params());
  EXPECT_EQ(*copy.Originals(), some);
  EXPECT_NE(copy.Originals(), query.Originals());

  CRKQuery set(db.Manager());
  const CString ownID = set.ID();
  set.Set(&query);
  EXPECT_EQ(set.ID(), ownID);
  EXPECT_EQ(set.Name(), u"A");
  set.Set(nullptr);
  set.Set(&set);
  EXPECT_EQ(set.Name(), u"A");
  CRKQuery assigned(db.Manager());
  assigned = query;
  EXPECT_EQ(assigned.ID(), query.ID());
  EXPECT_TRUE(assigned.HasEnabled());
  assigned = assigned;
  EXPECT_EQ(assigned.Filters().size(), query.Filters().size());
  EXPECT_FALSE(query < CRKQuery(db.Manager()));
  EXPECT_TRUE(CRKQuery(db.Manager()) < query);

  query.Clear();
  EXPECT_FALSE(query.HasEnabled());
  EXPECT_TRUE(query.Name().IsEmpty());
  EXPECT_EQ(query.Flags(), 5u);
  EXPECT_EQ(QueryTestsName(query).Params(), CRKQueryFileName::SParams());
  EXPECT_EQ(query.ID(), copy.ID());
  for (const CRKQueryBase* f : query.Filters()) EXPECT_FALSE(query.IResults().at(f->ID()).Valid);
}

// A copy made to run leaves the results behind and computes the same ones.
TEST(RKQuery, ACopyWithoutResultsRunsToTheSameResult) {
  querytest::QueryDatabase db(QueryTestsShape(30));
  CRKQuery query(db.Manager());
  QueryTestsEnableAll(query);
  const CBitVector some(QueryIds{1, 2, 3});
  ASSERT_TRUE(query.Run(&some, nullptr));

  CRKQuery copy(query, false);
  EXPECT_EQ(copy.ID(), query.ID());
  EXPECT_EQ(QueryTestsName(copy).Params(), QueryTestsName(query).Params());
  EXPECT_EQ(copy.Result().CountMatches(), 0u);
  ASSERT_EQ(copy.IResults().size(), query.IResults().size());
  for (const auto& [id, result] : copy.IResults()) EXPECT_FALSE(result.Valid) << id;
  ASSERT_TRUE(copy.Run(&some, nullptr));
  CBitVector mine, theirs;
  copy.Result().GetMatches(mine);
  query.Result().GetMatches(theirs);
  EXPECT_GT(theirs.Count(), 0u);
  EXPECT_EQ(mine, theirs);
}

}  // namespace
