// The filters on collections, categories and folders over a catalogue of
// sixty files, each run through a query after a filter that drops the
// rejected files, and their stored records.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "engine/query/RKQueryCollections.h"
#include "engine/query/RKQueryRLI.h"
#include "testsupport/Eventually.h"

namespace {

using PlacesIds = std::vector<UINT>;

// The query runs over every file but the last two; the rating filter before
// the tested one drops the rejected files.
bool PlacesInScope(UINT id) { return id <= 58; }
// The files left once the rating filter has run: ids with remainder 6 on division by 7 are the
// rejected ones, so 6, 13, 20 and so on up to 55 are missing.
bool PlacesKept(UINT id) { return PlacesInScope(id) && id % 7 != 6; }
// Keeps the order of the ids. Ascending input therefore compares directly with MatchIds, which
// answers in ascending order.
PlacesIds PlacesKeptOf(const PlacesIds& ids) {
  PlacesIds kept;
  for (UINT id : ids)
    if (PlacesKept(id)) kept.push_back(id);
  return kept;
}
// Both ends are included. Neither the scope nor the rejected files are considered, so the
// expectations pass the result through PlacesKeptOf.
PlacesIds PlacesRange(UINT first, UINT last) {
  return querystatestest::Where([=](UINT id) { return id >= first && id <= last; });
}

// The two lists differ when the tested filter accepts files that another filter has dropped, as an
// inverted one does.
struct PlacesRun {
  PlacesIds own;       // the filter's cached result
  PlacesIds combined;  // the query's
};

// Runs one filter, with the given parameters, inside a fresh query together with the rating
// filter. Results and flags of an earlier case can't reach the next one, while the catalogue is
// shared.
template <typename Filter>
PlacesRun PlacesRunInQuery(querystatestest::StatesCatalogue& db, const typename Filter::SParams& params) {
  CRKQuery query(db.Manager());
  // A temporary filter without a query supplies the id. The cast is valid only because the query
  // holds an object of the class Filter under that id.
  auto* filter = static_cast<Filter*>(query.GetQuery(Filter(nullptr).ID()));
  EXPECT_NE(filter, nullptr);
  // EXPECT_NE records the failure but goes on, and the ASSERT macros can't be used in a function
  // that returns a value, so the null pointer needs its own way out.
  if (!filter) return {};
  filter->SetParams(params);
  query.EnableQuery(filter->ID(), true);
  auto* rli = static_cast<CRKQueryRLI*>(query.GetQuery(CRKQueryBase::eQueryRLI));
  // The item finds the rejected files and the invert flag turns that into all others. This filter
  // is enabled second but still runs first, as the tested filter's own result lacks the rejected
  // files.
  rli->SetParams({CRKQueryRLI::eFlagAll | CRKQueryRLI::eFlagInvert, {{CRKQueryRLI::eItemRatingReject, 0}}});
  query.EnableQuery(CRKQueryBase::eQueryRLI, true);
  const CBitVector scope = querystatestest::Bits(querystatestest::Where(PlacesInScope));
  EXPECT_TRUE(query.Run(nullptr, &scope));
  return {querytest::MatchIds(query.IResults().at(filter->ID()).Result), querytest::MatchIds(query.Result())};
}

TEST(RKQueryCols, IncludesExcludesAnyAllAndInvert) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryCols::SParams C;
  const PlacesIds flagOn = querystatestest::Where([](UINT id) { return PlacesKept(id) && id % 4 == 1; });
  // The leading number selects any (0) or all (1), and the entries are applied in order. An
  // exclusion that comes first in any mode meets an empty result, so files 1, 5 and 9, added
  // afterwards, stay; placed second, it removes them. A missing collection adds nothing in any
  // mode and restricts nothing in all mode.
  const struct {
    const char* name;
    C params;
    PlacesIds expected;
  } cases[] = {
      {"any, no entries: nothing", {0, {}, false}, {}},
      {"all, no entries: the scope", {1, {}, false}, querystatestest::Where(PlacesKept)},
      {"flag on or bookmarked",
       {0, {{11, true}, {2, true}}, false},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && (id % 4 == 1 || id % 6 == 0); })},
      {"flag on and protected", {1, {{11, true}, {4, true}}, false}, {1, 5, 9}},
      {"flag on, then not protected",
       {0, {{11, true}, {4, false}}, false},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && id % 4 == 1 && id > 10; })},
      {"an exclusion first takes nothing away in any", {0, {{4, false}, {11, true}}, false}, flagOn},
      {"all but protected", {1, {{4, false}}, false}, querystatestest::Where([](UINT id) { return PlacesKept(id) && id > 10; })},
      {"a missing collection, any", {0, {{99999, true}}, false}, {}},
      {"a missing collection, all", {1, {{99999, true}}, false}, querystatestest::Where(PlacesKept)},
  };
  for (const auto& c : cases) {
    const PlacesRun run = PlacesRunInQuery<CRKQueryCols>(db, c.params);
    // The tested filter gets only the files the rating filter left, so without inversion its own
    // result already equals the query's.
    EXPECT_EQ(run.own, c.expected) << c.name;
    EXPECT_EQ(run.combined, c.expected) << c.name;
  }
  // Inverted against what the query runs over, the files the earlier filter
  // dropped included; the query's result still holds only what all accept.
  PlacesRun inverted = PlacesRunInQuery<CRKQueryCols>(db, {0, {}, true});
  // No entries in any mode match nothing, so inverting gives the whole scope of 1 to 58. The
  // rejected file 6 is in the filter's own result and missing from the combined one.
  EXPECT_EQ(inverted.own, querystatestest::Where(PlacesInScope));
  EXPECT_EQ(inverted.combined, querystatestest::Where(PlacesKept));
  inverted = PlacesRunInQuery<CRKQueryCols>(db, {0, {{11, true}}, true});
  // File 13 has the flag but was rejected earlier, so the filter never matched it and the
  // inversion brings it in. The combined result drops it again.
  EXPECT_EQ(inverted.own, querystatestest::Where([](UINT id) { return PlacesInScope(id) && !(PlacesKept(id) && id % 4 == 1); }));
  EXPECT_EQ(inverted.combined, querystatestest::Where([](UINT id) { return PlacesKept(id) && id % 4 != 1; }));
  // Outside a query the run's scope is the whole.
  CRKQuery query(db.Manager());
  // This filter refers to the query without being one of those it runs, so no earlier filter
  // narrows its files. Of 1 to 5 the flag is on for 1 and 5, and the inversion leaves 2, 3 and 4.
  CRKQueryCols alone(&query, {0, {{11, true}}, true});
  const CBitVector few = querystatestest::Bits({1, 2, 3, 4, 5});
  CRKQueryBase::CResultSet out;
  EXPECT_TRUE(alone.Run(out, nullptr, &few));
  EXPECT_EQ(querytest::MatchIds(out), (PlacesIds{2, 3, 4}));
}

TEST(RKQueryCats, EvaluatedAndCalculatedIncludedOrExcluded) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryCats::SParams C;
  // The second number of an entry is its kind: 1 takes a category's own files, 2 adds its
  // sub-categories, 3 and 4 exclude. Category 5 gives 4 and 5 with kind 1, and 7 and 8 as well
  // with kind 2. If only exclusions are given, they are taken from the scope, but a missing
  // category gives nothing even then. An empty list in all mode also gives nothing, unlike with
  // collections.
  const struct {
    const char* name;
    C params;
    PlacesIds expected;
  } cases[] = {
      {"a category's own files", {0, {{5, 1}}}, {4, 5}},
      {"with its sub-categories", {0, {{5, 2}}}, {4, 5, 7, 8}},
      {"the tree, less the rejected", {0, {{4, 2}}}, {1, 2, 3, 4, 5, 7, 8}},
      {"all of two", {1, {{4, 2}, {5, 2}}}, {4, 5, 7, 8}},
      {"any of two", {0, {{6, 1}, {7, 1}}}, {7, 8}},
      {"less a category", {0, {{4, 2}, {7, 3}}}, {1, 2, 3, 4, 5}},
      {"only exclusions: the scope without them", {0, {{5, 4}}},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && id != 4 && id != 5 && id != 7 && id != 8; })},
      {"a formula with its own files", {0, {{9, 1}}}, {7, 8, 9}},
      {"an alias", {0, {{8, 2}}}, {4, 5, 7, 8}},
      {"missing, any", {0, {{999, 1}}}, {}},
      {"missing, all", {1, {{999, 1}, {998, 2}}}, {}},
      {"missing exclusion only", {0, {{999, 3}}}, {}},
      {"an unknown kind", {0, {{5, 7}}}, {}},
      {"no entries", {1, {}}, {}},
  };
  for (const auto& c : cases) {
    const PlacesRun run = PlacesRunInQuery<CRKQueryCats>(db, c.params);
    EXPECT_EQ(run.own, c.expected) << c.name;
    EXPECT_EQ(run.combined, c.expected) << c.name;
  }
}

TEST(RKQueryFolders, FoldersMediaAndDrivesWithSubFolders) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryFolders F;
  // A CString and not a plain literal, so that the cases can append to it with +.
  const CString drive = u"C:";
  // Folder 1 holds files 1 to 30, its sub-folder 2 holds 31 to 40, and folder 3 below that holds
  // 41 to 45. Files 46 to 55 lie in another top folder of the same drive, and 56 to 58 on the
  // other medium. A list of exclusions alone starts from the scope, yet excluding a missing folder
  // matches nothing. The text after the drive letter does not matter, and serial 0 accepts any
  // medium on the drive.
  const struct {
    const char* name;
    F::SParams params;
    PlacesIds expected;
  } cases[] = {
      {"a folder", {{{F::eKindFolder, F::eModeInclude, 1}}}, PlacesKeptOf(PlacesRange(1, 30))},
      {"with its sub-folders", {{{F::eKindFolder, F::eModeIncludeTree, 1}}}, PlacesKeptOf(PlacesRange(1, 45))},
      {"less a folder's tree",
       {{{F::eKindFolder, F::eModeExcludeTree, 2}}},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && (id < 31 || id > 45); })},
      {"less a folder alone",
       {{{F::eKindFolder, F::eModeExclude, 2}}},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && (id < 31 || id > 40); })},
      {"a tree less a sub-folder",
       {{{F::eKindFolder, F::eModeIncludeTree, 1}, {F::eKindFolder, F::eModeExclude, 3}}},
       PlacesKeptOf(PlacesRange(1, 40))},
      {"an unknown mode includes", {{{F::eKindFolder, 9, 3}}}, PlacesKeptOf(PlacesRange(41, 45))},
      {"the drive's top folders",
       {{{F::eKindServer, F::eModeInclude, 0, drive + u"\\x\\"}}},
       querystatestest::Where([](UINT id) { return PlacesKept(id) && (id <= 30 || (id >= 46 && id <= 55)); })},
      {"the drive with sub-folders", {{{F::eKindServer, F::eModeIncludeTree, 0, drive + u"\\"}}},
       PlacesKeptOf(PlacesRange(1, 55))},
      {"the drive and medium", {{{F::eKindMedium, F::eModeIncludeTree, 0, drive, db.Serial()}}},
       PlacesKeptOf(PlacesRange(1, 55))},
      {"the other medium", {{{F::eKindMedium, F::eModeInclude, 0, u"Q:", 4242}}}, {56, 57, 58}},
      {"any medium on the drive", {{{F::eKindMedium, F::eModeInclude, 0, u"Q:", 0}}}, {56, 57, 58}},
      {"a medium that is not there", {{{F::eKindMedium, F::eModeInclude, 0, u"Q:", 1}}}, {}},
      {"less the other medium", {{{F::eKindMedium, F::eModeExclude, 0, u"Q:", 4242}}},
       PlacesKeptOf(PlacesRange(1, 55))},
      {"a missing folder", {{{F::eKindFolder, F::eModeInclude, 99}}}, {}},
      {"a missing folder excluded", {{{F::eKindFolder, F::eModeExclude, 99}}}, {}},
      {"an unknown kind", {{{5, F::eModeInclude, 1}}}, {}},
  };
  for (const auto& c : cases) {
    const PlacesRun run = PlacesRunInQuery<CRKQueryFolders>(db, c.params);
    EXPECT_EQ(run.own, c.expected) << c.name;
    EXPECT_EQ(run.combined, c.expected) << c.name;
  }
}

// ---- stored records

class PlacesRecordBytes {
 public:
  // T is given at each call because it fixes the width of the stored field. Returning the object
  // lets one chain read in the order of the record.
  template <typename T>
  PlacesRecordBytes& Put(T value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
    return *this;
  }
  // A marker, the length in UTF-16 units, then the units without a terminator. Empty text still
  // takes the marker and a zero length, eight bytes in all.
  PlacesRecordBytes& Text(const CString& text) {
    Put<DWORD>(0xFFFFFFFF).Put<DWORD>(static_cast<DWORD>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) Put<char16_t>(text[i]);
    return *this;
  }
  // The time stamp is read from the filter itself, so the bytes must be built from the same object
  // that is stored, with no change to it in between.
  PlacesRecordBytes& Head(const CRKQueryBase& f) {
    return Put<WORD>(1).Put<int>(f.ID()).Put<int>(f.Enabled() ? 1 : 0).Put<DWORD>(0).Put<double>(
        static_cast<DATE>(f.Timestamp()));
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

std::vector<BYTE> PlacesStored(CRKQueryBase& filter) {
  CRKMemFile file(false, 4096, 4096);
  filter.Store(&file);
  LONGLONG size = 0;
  file.GetFilePosition(size);
  file.Rewind();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// Writing leaves the position at the end; without the rewind Load would find nothing to read.
void PlacesLoad(CRKQueryBase& filter, const std::vector<BYTE>& bytes) {
  CRKMemFile file(false, 4096, 4096);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
  filter.Load(&file);
}

TEST(RKQueryPlacesRecords, BytesRoundTripsAndTheOlderCollectionsRecord) {
  // Storing and loading work without a query, hence the null pointer. The negative id checks that
  // collection ids are kept as signed numbers.
  CRKQueryCols cols(nullptr, {1, {{11, true}, {-4, false}}, true});
  PlacesRecordBytes colsBytes;
  colsBytes.Head(cols).Put<WORD>(2).Put<int>(1).Put<UINT>(2);
  // Each entry is an int and a one-byte bool with no padding between them. The final int is the
  // invert flag.
  colsBytes.Put<int>(11).Put<bool>(true).Put<int>(-4).Put<bool>(false).Put<int>(1);
  EXPECT_EQ(PlacesStored(cols), colsBytes.Bytes());
  CRKQueryCols cols2(nullptr);
  PlacesLoad(cols2, colsBytes.Bytes());
  EXPECT_EQ(cols2.Params(), cols.Params());
  // Version 1 has no invert word: false, and the next record starts right after.
  PlacesRecordBytes older;
  older.Head(cols).Put<WORD>(1).Put<int>(0).Put<UINT>(1).Put<int>(2).Put<bool>(true).Put<WORD>(0xBEEF);
  CRKMemFile file(false, 4096, 4096);
  file.Write(older.Bytes().data(), static_cast<UINT>(older.Bytes().size()));
  file.Rewind();
  // The filter still has Invert set from the load before, so the false expected below shows that
  // an older record resets it. Reading one word too many would swallow the 0xBEEF that follows the
  // record.
  cols2.Load(&file);
  WORD next = 0;
  file >> next;
  EXPECT_EQ(next, 0xBEEF);
  EXPECT_EQ(cols2.Params(), (CRKQueryCols::SParams{0, {{2, true}}, false}));

  CRKQueryCats cats(nullptr, {1, {{7, 2}, {9, 3}}});
  PlacesRecordBytes catsBytes;
  catsBytes.Head(cats).Put<WORD>(1).Put<int>(1).Put<UINT>(2).Put<UINT>(7).Put<int>(2).Put<UINT>(9).Put<int>(3);
  EXPECT_EQ(PlacesStored(cats), catsBytes.Bytes());
  CRKQueryCats cats2(nullptr);
  PlacesLoad(cats2, catsBytes.Bytes());
  EXPECT_EQ(cats2.Params(), cats.Params());

  // The second entry leaves out the drive and the serial, and they are stored nonetheless, as
  // empty text and 0. Records of entries thus have the same fields whatever their kind.
  CRKQueryFolders folders(nullptr, {{{1, 2, 0, u"D:", 77}, {2, 4, 12}}});
  PlacesRecordBytes folderBytes;
  folderBytes.Head(folders).Put<WORD>(1).Put<UINT>(2);
  folderBytes.Put<int>(1).Put<int>(2).Put<UINT>(0).Text(u"D:").Put<UINT>(77);
  folderBytes.Put<int>(2).Put<int>(4).Put<UINT>(12).Text(u"").Put<UINT>(0);
  EXPECT_EQ(PlacesStored(folders), folderBytes.Bytes());
  CRKQueryFolders folders2(nullptr);
  PlacesLoad(folders2, folderBytes.Bytes());
  EXPECT_EQ(folders2.Params(), folders.Params());

  // Equal parameters leave the stamp; Clear restores the defaults.
  const ULONGLONG sequence = folders2.ChangeSequence();
  folders2.SetParams(folders.Params());
  EXPECT_EQ(folders2.ChangeSequence(), sequence);
  folders2.Clear();
  EXPECT_TRUE(folders2.Params().Items.empty());
  EXPECT_FALSE(folders2.RequiresOriginals());
}

}  // namespace

// ---- cancelled runs

// Runs the filter while another thread cancels it without pause, until a
// run reports the cancel; the result set as that run left it. A loaded
// machine may finish many runs before the canceller gets a turn, so the
// attempts are bounded by the hang limit, each starting once the canceller runs.
bool PlacesCancelledRun(CRKQueryBase& filter, const CBitVector& scope, CRKQueryBase::CResultSet& out) {
  return testsupport::Eventually([&] {
    std::atomic<bool> stop{false};
    std::atomic<bool> cancelling{false};
    // Cancels over and over, since a single call could miss a short run entirely.
    std::thread canceller([&] {
      while (!stop.load()) {
        filter.Cancel();
        cancelling.store(true);
      }
    });
    while (!cancelling.load()) std::this_thread::yield();
    // The out set is reused by each attempt, so a run that completed may have filled it before the
    // one that is cancelled. A stopped run therefore has to get rid of those entries too.
    const bool completed = filter.Run(out, &scope, &scope);
    // The flag must be set before the join, or the canceller would loop forever. The join must
    // come before the flags it uses go out of scope.
    stop.store(true);
    canceller.join();
    return !completed && filter.Canceled();
  });
}

TEST(RKQueryStatesCancelThreads, ACancelledRunHandsOverOnlyWhereItShould) {
  querystatestest::StatesCatalogue db;
  CRKQuery query(db.Manager());
  const CBitVector scope = querystatestest::Bits(querystatestest::Where(PlacesInScope));
  typedef CRKQueryRLI R;
  std::vector<R::SItem> many;
  // Forty equal entries do not change what matches; they only lengthen the run so that a cancel
  // can fall in the middle of it. The lists below do the same for the other filters.
  for (int i = 0; i < 40; ++i) many.emplace_back(R::eItemLabel, 0, u"Alpha");
  CRKQueryAttr::SParams states;
  states.Offline = states.ReadOnly = states.Match = true;
  std::vector<CRKQueryCols::SItem> cols(40, CRKQueryCols::SItem(11, true));
  std::vector<CRKQueryCats::SItem> cats(40, CRKQueryCats::SItem(4, 2));
  std::vector<CRKQueryFolders::SItem> folders(40, CRKQueryFolders::SItem(2, 2, 1));
  R rli(&query, {0, many});
  CRKQueryAttr attr(&query, states);
  CRKQueryCols colsFilter(&query, {0, cols, false});
  CRKQueryCats catsFilter(&query, {0, cats});
  CRKQueryFolders foldersFilter(&query, {folders});
  // handsOver tells whether a stopped run leaves its partial result under key 0. Only the
  // attribute filter does; the others leave no such key.
  const struct {
    CRKQueryBase* filter;
    bool handsOver;
  } cases[] = {
      {&rli, false}, {&attr, true}, {&colsFilter, false}, {&catsFilter, false}, {&foldersFilter, false},
  };
  for (const auto& c : cases) {
    CRKQueryBase::CResultSet out;
    // An entry from before the run, under a key these filters do not produce here. It must vanish
    // in both kinds of case, so even a filter that hands nothing over clears the output.
    out.Add(9, CRKQueryBase::SResultEntry(10, 9));
    ASSERT_TRUE(PlacesCancelledRun(*c.filter, scope, out)) << c.filter->ID();
    EXPECT_EQ(out.Entries().count(9), 0u) << c.filter->ID();
    EXPECT_EQ(out.Entries().count(0), c.handsOver ? 1u : 0u) << c.filter->ID();
  }
}
