// The filters on ratings, labels, file states and versions over a catalogue
// of sixty files, each run through a query so that the narrowing by the
// filters before it counts, and their stored records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryStatesTestSupport.h"
#include "dll/engine/tests/query/QueryTestSupport.h"
#include "dll/engine/tests/support/CollectionTestSupport.h"
#include "engine/query/RKQueryRLI.h"

namespace {

using StatesIds = std::vector<UINT>;

// The query's scope: every file but the last two.
CBitVector StatesScope() { return querystatestest::Bits(querystatestest::Where([](UINT id) { return id <= 58; })); }

// Expected sets are computed from the file id by remainders. By 7: 1 to 5 is the rating, 0 none, 6
// rejected. By 3: 0 has no label, 1 is Alpha, 2 is Beta. By 4: 1 is flag on, 2 flag off. By 5: 0
// is a red dot, above 1 no dot. By 6: 0 is bookmarked. File 11, for example, has rating 4 and
// label Beta.
bool StatesRating(UINT id, UINT r) { return id % 7 == r; }
// Rejected files, such as 20, 41 and 55, are not unrated. Their absence explains several of the
// shorter lists in the state tests.
bool StatesRejected(UINT id) { return id % 7 == 6; }
// Files 59 and 60 stay outside, to catch a filter that goes beyond its scope: 60 has rating 4 and
// would otherwise match.
bool StatesInScope(UINT id) { return id <= 58; }

// The filter switched on alone (with the earlier filter that drops the
// rejected files when asked), run through a query; its own cached result.
template <typename Filter>
StatesIds StatesRunInQuery(querystatestest::StatesCatalogue& db, const typename Filter::SParams& params,
                           bool dropRejected, const CBitVector& scope, StatesIds* combined = nullptr) {
  CRKQuery query(db.Manager());
  // A temporary filter is made just to ask its id, so the template needs no second argument for
  // it.
  auto* filter = static_cast<Filter*>(query.GetQuery(Filter(nullptr).ID()));
  EXPECT_NE(filter, nullptr);
  // An ASSERT cannot be used in a function that returns a value, so the null pointer is turned
  // away by hand after the failure is noted.
  if (!filter) return {};
  filter->SetParams(params);
  query.EnableQuery(filter->ID(), true);
  if (dropRejected) {
    auto* rli = static_cast<CRKQueryRLI*>(query.GetQuery(CRKQueryBase::eQueryRLI));
    // Keeps everything but the rejected files: "all" of the single entry, then inverted.
    rli->SetParams({CRKQueryRLI::eFlagAll | CRKQueryRLI::eFlagInvert, {{CRKQueryRLI::eItemRatingReject, 0}}});
    query.EnableQuery(CRKQueryBase::eQueryRLI, true);
  }
  EXPECT_TRUE(query.Run(nullptr, &scope));
  // The query's result is what is left after all enabled filters, while the value returned is the
  // set cached for this filter alone. Running by itself, the two must agree.
  if (combined) *combined = querytest::MatchIds(query.Result());
  return querytest::MatchIds(query.IResults().at(filter->ID()).Result);
}

// Checks the ground the other tests stand on. If the collections were filled wrongly, the filter
// tests would fail for reasons that have nothing to do with the filters.
TEST(RKQueryStatesFixture, TheCollectionsHoldWhatTheCatalogueWasGiven) {
  querystatestest::StatesCatalogue db;
  CRKCollectionManager& m = db.Engine().CollectionManager();
  // No scope applies here, so file 60 belongs to the rating 4 collection although the filter tests
  // below leave it out. The collection of a label has no fixed number and is asked for by name.
  const struct {
    int id;
    StatesIds files;
  } cases[] = {
      {10004, querystatestest::Where([](UINT id) { return StatesRating(id, 4); })},
      {10007, querystatestest::Where(StatesRejected)},
      {10006, querystatestest::Where([](UINT id) { return StatesRating(id, 0); })},
      {11001, querystatestest::Where([](UINT id) { return id % 3 == 0; })},
      {m.CollectionForLabel(u"Beta"), querystatestest::Where([](UINT id) { return id % 3 == 2; })},
      {5, {7, 14}},
      {2, querystatestest::Where([](UINT id) { return id % 6 == 0; })},
      {53, {4, 5}},
  };
  for (const auto& c : cases) {
    std::vector<UINT> oids;
    EXPECT_TRUE(m.GetCollectionOids(c.id, oids)) << c.id;
    EXPECT_EQ(oids, c.files) << c.id;
  }
  // Taken at the borders: 55 is the first file off-line and 54 the last on-line one, and 12 is
  // read-only beside the writable 13.
  EXPECT_FALSE(db.Engine().IsFileOnline(56));
  EXPECT_FALSE(db.Engine().IsFileOnline(55));
  EXPECT_TRUE(db.Engine().IsFileOnline(54));
  EXPECT_FALSE(db.Engine().IsFileMutable(12));
  EXPECT_TRUE(db.Engine().IsFileMutable(13));
}

// Entries of one kind unite within their group; the flags then say how the groups combine. 0 is
// any, 1 is all, and 5 is all and inverted, where inverting takes the result away from the scope.
TEST(RKQueryRLI, GroupsAnyAllAndInvertWithinTheScope) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryRLI R;
  // A value of 4.9 is expected to act as rating 4, so the fraction is dropped and not rounded up.
  const std::vector<R::SItem> fourAndFlag = {{R::eItemRating, 4.9}, {R::eItemFlagOn, 0}};
  // In the first row a file needs remainder 4 by 7 and remainder 1 by 4, which gives 25 and 53;
  // both are in scope, so the rule need not name it. A row whose entries match nothing is empty,
  // and inverted it is the whole scope.
  const struct {
    const char* name;
    R::SParams params;
    StatesIds expected;
  } cases[] = {
      {"rating 4 and flag on, all", {1, fourAndFlag}, querystatestest::Where([](UINT id) { return StatesRating(id, 4) && id % 4 == 1; })},
      {"rating 4 or flag on, any",
       {0, fourAndFlag},
       querystatestest::Where([](UINT id) { return StatesInScope(id) && (StatesRating(id, 4) || id % 4 == 1); })},
      {"not (rating 4 and flag on)",
       {5, fourAndFlag},
       querystatestest::Where([](UINT id) { return StatesInScope(id) && !(StatesRating(id, 4) && id % 4 == 1); })},
      {"rating 7 adds nothing", {1, {{R::eItemRating, 7}}}, {}},
      {"rating 7 inverted: the scope", {5, {{R::eItemRating, 7}}}, querystatestest::Where(StatesInScope)},
      {"no entries, all: nothing", {1, {}}, {}},
      {"no entries, inverted: the scope", {5, {}}, querystatestest::Where(StatesInScope)},
      {"two ratings unite within their group",
       {1, {{R::eItemRating, 4}, {R::eItemRating, 5}}},
       querystatestest::Where([](UINT id) { return StatesInScope(id) && (StatesRating(id, 4) || StatesRating(id, 5)); })},
      {"an empty label: no label", {1, {{R::eItemLabel, 0, u""}}}, querystatestest::Where([](UINT id) { return StatesInScope(id) && id % 3 == 0; })},
      {"a label", {1, {{R::eItemLabel, 0, u"Alpha"}}}, querystatestest::Where([](UINT id) { return StatesInScope(id) && id % 3 == 1; })},
      {"a label no file has", {1, {{R::eItemLabel, 0, u"Nope"}}}, {}},
      {"not bookmarked", {1, {{R::eItemNoBookmark, 0}}}, querystatestest::Where([](UINT id) { return StatesInScope(id) && id % 6 != 0; })},
      {"protected without rating", {1, {{R::eItemProtected, 0}, {R::eItemRatingNone, 0}}}, {7}},
      {"not protected and rejected",
       {1, {{R::eItemNotProtected, 0}, {R::eItemRatingReject, 0}}},
       querystatestest::Where([](UINT id) { return StatesInScope(id) && id > 10 && StatesRejected(id); })},
      {"red or blue pin", {0, {{R::eItemPinRed, 0}, {R::eItemPinBlue, 0}}}, {2, 3, 4, 5}},
      {"red dot and flag off",
       {1, {{R::eItemDotRed, 0}, {R::eItemFlagOff, 0}}},
       querystatestest::Where([](UINT id) { return StatesInScope(id) && id % 5 == 0 && id % 4 == 2; })},
      {"no dot", {1, {{R::eItemDotNone, 0}}}, querystatestest::Where([](UINT id) { return StatesInScope(id) && id % 5 > 1; })},
      {"an unknown type", {1, {{999, 0}}}, {}},
  };
  const CBitVector scope = StatesScope();
  for (const auto& c : cases) {
    StatesIds combined;
    // No earlier filter is switched on, so the filter starts from the full scope, and both the
    // cached and the combined result are held against the same list.
    EXPECT_EQ(StatesRunInQuery<CRKQueryRLI>(db, c.params, false, scope, &combined), c.expected) << c.name;
    EXPECT_EQ(combined, c.expected) << c.name;
  }
}

// The files of the catalogue without a rating and without a label, as
// the filter finds them.
StatesIds StatesRunRLIAlone(collectiontest::CollectionDatabase& db, const CRKQueryRLI::SParams& params) {
  CRKQuery query(db.Engine().QueryManager());
  auto* rli = static_cast<CRKQueryRLI*>(query.GetQuery(CRKQueryBase::eQueryRLI));
  rli->SetParams(params);
  query.EnableQuery(CRKQueryBase::eQueryRLI, true);
  // The scope is whatever the engine holds, ten files here, not the sixty of the larger catalogue.
  CBitVector all;
  db.Engine().GetFiles(all);
  EXPECT_TRUE(query.Run(nullptr, &all));
  return querytest::MatchIds(query.Result());
}

// "No rating" and "no label" have to shrink when values are set. Both orders are tried because a
// set that was read before the change could otherwise go on listing the files that now have a
// value.
TEST(RKQueryRLI, NoRatingAndNoLabelWhicheverComesFirstTheValuesOrTheFirstRead) {
  typedef CRKQueryRLI R;
  // Of ten files, 1 and 2 get a rating, so 3 to 10 remain. Files 3, 4 and 5 get a label, which
  // leaves 1, 2 and 6 to 10.
  const StatesIds noRating = {3, 4, 5, 6, 7, 8, 9, 10};
  const StatesIds noLabel = {1, 2, 6, 7, 8, 9, 10};
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst ? "read before the values are set" : "values set before the first read");
    collectiontest::CollectionDatabase db(10);
    db.CreateMetabase();
    db.Engine().QueryManager()->SetEngineForTesting(&db.Engine());
    if (readFirst) {
      // Before any value is set, all ten files are without rating and without label. The reads
      // also bring both sets into being ahead of the changes.
      EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemRatingNone, 0}}}).size(), 10u);
      EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemLabel, 0, u""}}}).size(), 10u);
    }
    ASSERT_TRUE(db.Engine().Metabase().SetRating(std::vector<UINT>{1, 2}, 1.0));
    ASSERT_TRUE(db.Engine().Metabase().SetLabel(std::vector<UINT>{3, 4, 5}, u"Red"));
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemRatingNone, 0}}}), noRating);
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemLabel, 0, u""}}}), noLabel);
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemRating, 1}}}), (StatesIds{1, 2}));
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemLabel, 0, u"Red"}}}), (StatesIds{3, 4, 5}));
    // Computed afresh, they hold the same.
    db.Manager().InvalidateCollections(false);
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemRatingNone, 0}}}), noRating);
    EXPECT_EQ(StatesRunRLIAlone(db, {1, {{R::eItemLabel, 0, u""}}}), noLabel);
  }
}

// A filter's cached result is tied to its change sequence, so setting equal parameters must not
// move it, or a reordered list would force a needless run.
TEST(RKQueryRLI, EntriesInAnotherOrderLeaveTheStampAndTheCachedResult) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryRLI R;
  CRKQuery query(db.Manager());
  auto& rli = *static_cast<R*>(query.GetQuery(CRKQueryBase::eQueryRLI));
  rli.SetParams({0, {{R::eItemLabel, 0, u"Beta"}, {R::eItemRating, 2}, {R::eItemFlagOn, 0}}});
  query.EnableQuery(CRKQueryBase::eQueryRLI, true);
  const CBitVector scope = StatesScope();
  ASSERT_TRUE(query.Run(nullptr, &scope));
  // Taken after the run, so the values compared below belong to a filter whose result is already
  // cached.
  const ULONGLONG sequence = rli.ChangeSequence();
  const COleDateTime stamp = rli.Timestamp();
  const ULONGLONG resultSequence = query.IResults().at(R::eQueryRLI).Result.ChangeSequence();
  // The same three entries, reversed.
  rli.SetParams({0, {{R::eItemFlagOn, 0}, {R::eItemRating, 2}, {R::eItemLabel, 0, u"Beta"}}});
  EXPECT_EQ(rli.ChangeSequence(), sequence);
  EXPECT_EQ(rli.Timestamp(), stamp);
  // The label was first in the original list and the flag is first in the new one, so a label in
  // front shows that the old record stayed.
  EXPECT_EQ(rli.Params().Items.front().Type, R::eItemLabel) << "an equal record is not copied";
  EXPECT_TRUE(query.IResults().at(R::eQueryRLI).Valid);
  // The result was made after the parameters were last changed and so carries the higher number.
  EXPECT_GT(resultSequence, sequence);
  // Other flags are a change.
  rli.SetParams({1, {{R::eItemFlagOn, 0}, {R::eItemRating, 2}, {R::eItemLabel, 0, u"Beta"}}});
  // Only the flags differ from the call before, which is enough to raise the sequence.
  EXPECT_GT(rli.ChangeSequence(), sequence);
  rli.Clear();
  EXPECT_EQ(rli.Params(), R::SParams());
  // Clearing resets the parameters and also switches the filter off.
  EXPECT_FALSE(rli.Enabled());
}

// Match keeps the files that have the chosen states and its opposite drops them. The filter on
// rejected files runs first, so the results are parts of what that one left over.
TEST(RKQueryAttr, EachStateKeptOrDroppedAfterTheEarlierFilter) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryAttr::SParams A;
  // Sets the match flag and lets the caller's function choose the states, so each row names only
  // what it is about.
  auto params = [](bool match, auto set) {
    A p;
    p.Match = match;
    set(p);
    return p;
  };
  // What reaches the filter: the scope without the rejected files. With no state chosen this
  // passes through unchanged, with match or without.
  auto kept = [](UINT id) { return StatesInScope(id) && !StatesRejected(id); };
  const CBitVector scope = StatesScope();
  // Holds no version and no stack once 41 is dropped as rejected (41 = 5 * 7 + 6), for the rows
  // where a state finds nothing to work on.
  const CBitVector deep = querystatestest::Bits({41, 42, 43, 44, 45});
  // Rejected files explain the gaps: 55 is off-line but the list starts at 56, 20 is a master but
  // only 30 and 40 appear, and 41 is a version yet not listed. Off-line files count as read-only
  // along with 12. Two states together intersect: versions {21, 22, 31} and masters {30, 40} share
  // no file.
  const struct {
    const char* name;
    A params;
    const CBitVector* scope;
    StatesIds expected;
  } cases[] = {
      {"no state chosen, match", params(true, [](A&) {}), &scope, querystatestest::Where(kept)},
      {"no state chosen, no match", params(false, [](A&) {}), &scope, querystatestest::Where(kept)},
      {"off-line", params(true, [](A& p) { p.Offline = true; }), &scope, {56, 57, 58}},
      {"not off-line", params(false, [](A& p) { p.Offline = true; }), &scope,
       querystatestest::Where([&](UINT id) { return kept(id) && id < 56; })},
      {"read-only", params(true, [](A& p) { p.ReadOnly = true; }), &scope, {12, 56, 57, 58}},
      {"rejected after the rejected went: none", params(true, [](A& p) { p.Rejected = true; }), &scope, {}},
      {"not rejected", params(false, [](A& p) { p.Rejected = true; }), &scope, querystatestest::Where(kept)},
      {"pending write-back", params(true, [](A& p) { p.PendingWB = true; }), &scope, {7, 14}},
      {"not pending write-back", params(false, [](A& p) { p.PendingWB = true; }), &scope,
       querystatestest::Where([&](UINT id) { return kept(id) && id != 7 && id != 14; })},
      {"versions", params(true, [](A& p) { p.Versions = true; }), &scope, {21, 22, 31}},
      {"masters", params(true, [](A& p) { p.Masters = true; }), &scope, {30, 40}},
      {"versions that are masters", params(true, [](A& p) { p.Versions = p.Masters = true; }), &scope, {}},
      {"stack elements", params(true, [](A& p) { p.StackElements = true; }), &scope, {11, 51, 52}},
      {"not stacked", params(true, [](A& p) { p.NotStacked = true; }), &scope,
       querystatestest::Where([&](UINT id) { return kept(id) && id != 10 && id != 11 && (id < 50 || id > 52); })},
      {"stacked", params(false, [](A& p) { p.NotStacked = true; }), &scope, {10, 11, 50, 51, 52}},
      {"buddies: the linked buddy", params(true, [](A& p) { p.Buddies = true; }), &scope, {26}},
      {"no versions among them, match: empty", params(true, [](A& p) { p.Versions = true; }), &deep, {}},
      {"no versions among them, no match: unchanged", params(false, [](A& p) { p.Versions = true; }), &deep,
       {42, 43, 44, 45}},
      {"no stacks among them, not stacked: unchanged", params(true, [](A& p) { p.NotStacked = true; }), &deep,
       {42, 43, 44, 45}},
      {"no stacks among them, stacked: empty", params(false, [](A& p) { p.NotStacked = true; }), &deep, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StatesRunInQuery<CRKQueryAttr>(db, c.params, true, *c.scope), c.expected) << c.name;
}

// Results are grouped under the master, which is itself part of its chain. The filter starts from
// given originals and not from a scope.
TEST(RKQueryVersions, ChainsUnderTheirMastersFromTheOriginals) {
  querystatestest::StatesCatalogue db;
  typedef CRKQueryVersions::SParams V;
  typedef std::map<UINT, StatesIds> Chains;
  // Original 21 leads to master 20 and so to {20, 21, 22}, but only with bit 0 set; 31 reaches
  // master 30 without it. Naming one definition leaves out 21 and keeps 41 under 40. An original
  // without relations, such as 3, adds no chain.
  const struct {
    const char* name;
    V params;
    StatesIds originals;
    Chains expected;
    bool run;
  } cases[] = {
      {"a version leads to its master", {1, 20, {}}, {21}, {{20, {20, 21, 22}}}, true},
      {"not without bit 0", {0, 20, {}}, {21}, {}, false},
      {"a manual version always", {0, 20, {}}, {31}, {{30, {30, 31}}}, true},
      {"a master is its own", {0, 20, {}}, {20}, {{20, {20, 21, 22}}}, true},
      {"one definition", {1, 20, {db.DefB()}}, {21, 41}, {{40, {40, 41}}}, true},
      {"two masters", {1, 20, {}}, {22, 41, 3}, {{20, {20, 21, 22}}, {40, {40, 41}}}, true},
      {"no relation", {1, 20, {}}, {1, 2}, {}, false},
  };
  for (const auto& c : cases) {
    CRKQuery query(db.Manager());
    auto& versions = *static_cast<CRKQueryVersions*>(query.GetQuery(CRKQueryBase::eQueryVersions));
    versions.SetParams(c.params);
    query.EnableQuery(CRKQueryBase::eQueryVersions, true);
    const CBitVector originals = querystatestest::Bits(c.originals);
    // The query succeeds even in rows where the filter finds no chain; the filter's own answer is
    // checked further down.
    ASSERT_TRUE(query.Run(&originals, nullptr)) << c.name;
    Chains chains;
    for (const auto& [key, entries] : query.IResults().at(CRKQueryBase::eQueryVersions).Result.Entries()) {
      for (const auto& entry : entries) {
        EXPECT_EQ(entry.Score, 100.0) << c.name;
        // Appends in the order stored, so the comparison also checks the order within a chain.
        chains[key].push_back(entry.FileId);
      }
    }
    EXPECT_EQ(chains, c.expected) << c.name;
    CRKQueryBase::CResultSet out;
    const CBitVector all = querystatestest::Bits(querystatestest::Where([](UINT) { return true; }));
    // Called directly, the filter answers true only when it found a chain, as the last column
    // says.
    EXPECT_EQ(versions.Run(out, &originals, &all), c.run) << c.name;
  }
  CRKQueryVersions alone(nullptr);
  EXPECT_TRUE(alone.RequiresOriginals());
  CRKQuery query(db.Manager());
  auto& versions = *static_cast<CRKQueryVersions*>(query.GetQuery(CRKQueryBase::eQueryVersions));
  CRKQueryBase::CResultSet out;
  // A leftover entry, so the check below shows that a run refused for want of originals also
  // clears the output.
  out.Add(3, CRKQueryBase::SResultEntry(50, 4));
  EXPECT_FALSE(versions.Run(out, nullptr, nullptr)) << "without originals";
  EXPECT_TRUE(out.Entries().empty());
}

// Both filters are built on the stack and run directly, since a query does not supply them.
TEST(RKQueryRatingAndLabel, ByMode) {
  querystatestest::StatesCatalogue db;
  CRKQuery query(db.Manager());
  const CBitVector scope = StatesScope();
  auto in = [](auto take) { return querystatestest::Where([=](UINT id) { return StatesInScope(id) && take(id); }); };
  // Mode 0 takes the exact rating, with 9 for rejected; 1 takes those above, 2 those below, 3 the
  // rejected. Below 3 gives ratings 1 and 2 but not the unrated files. Limits outside the range,
  // -1 for above and 7 for below, give the whole scope, rejected files included, and so does an
  // unknown mode.
  const struct {
    int mode, rating;
    StatesIds expected;
  } ratings[] = {
      {0, 4, in([](UINT id) { return StatesRating(id, 4); })},
      {0, 0, in([](UINT id) { return StatesRating(id, 0); })},
      {0, 9, in(StatesRejected)},
      {1, 3, in([](UINT id) { return StatesRating(id, 4) || StatesRating(id, 5); })},
      {1, 5, {}},
      {1, -1, querystatestest::Where(StatesInScope)},
      {2, 3, in([](UINT id) { return StatesRating(id, 1) || StatesRating(id, 2); })},
      {2, 1, {}},
      {2, 7, querystatestest::Where(StatesInScope)},
      {3, 0, in(StatesRejected)},
      {9, 0, querystatestest::Where(StatesInScope)},
  };
  for (const auto& c : ratings) {
    CRKQueryRating filter(&query, {c.mode, c.rating});
    CRKQueryBase::CResultSet out;
    EXPECT_TRUE(filter.Run(out, nullptr, &scope));
    EXPECT_EQ(querytest::MatchIds(out), c.expected) << c.mode << " " << c.rating;
  }
  // Mode 0 takes the named labels, with case mattering; 1 takes files with some other label, so
  // Alpha gives Beta but no unlabelled file; 2 takes any label and 3 none. An unknown mode finds
  // nothing here, unlike the ratings, where it gives the whole scope.
  const struct {
    int mode;
    std::vector<CString> labels;
    StatesIds expected;
  } labels[] = {
      {0, {u"Alpha"}, in([](UINT id) { return id % 3 == 1; })},
      {0, {u"alpha"}, {}},
      {0, {}, {}},
      {1, {u"Alpha"}, in([](UINT id) { return id % 3 == 2; })},
      {2, {}, in([](UINT id) { return id % 3 != 0; })},
      {3, {u"Alpha"}, in([](UINT id) { return id % 3 == 0; })},
      {7, {u"Alpha"}, {}},
  };
  for (const auto& c : labels) {
    CRKQueryLabel filter(&query, {c.mode, c.labels});
    CRKQueryBase::CResultSet out;
    EXPECT_TRUE(filter.Run(out, nullptr, &scope));
    EXPECT_EQ(querytest::MatchIds(out), c.expected) << c.mode;
  }
  // No query creates either.
  EXPECT_EQ(query.GetQuery(CRKQueryBase::eQueryRating), nullptr);
  EXPECT_EQ(query.GetQuery(CRKQueryBase::eQueryLabel), nullptr);
}

// ---- stored records

class StatesRecordBytes {
 public:
  // Appends the value's bytes as they lie in memory, so the type decides the width. Callers name
  // it where the width matters: Put<WORD>(1) adds two bytes, while a plain 1 would be an int of
  // four.
  template <typename T>
  StatesRecordBytes& Put(T value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
    return *this;
  }
  // A marker, the length in characters and the characters without a terminator. "A" takes 4 + 4 +
  // 2 = 10 bytes, an empty text 8.
  StatesRecordBytes& Text(const CString& text) {
    Put<DWORD>(0xFFFFFFFF).Put<DWORD>(static_cast<DWORD>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) Put<char16_t>(text[i]);
    return *this;
  }
  // The common start of a stored filter, 2 + 4 + 4 + 4 + 8 = 22 bytes. Enabled state and time
  // stamp are read from the filter at this moment, so it must be called after the last change to
  // the filter.
  StatesRecordBytes& Head(const CRKQueryBase& f) {
    return Put<WORD>(1).Put<int>(f.ID()).Put<int>(f.Enabled() ? 1 : 0).Put<DWORD>(0).Put<double>(
        static_cast<DATE>(f.Timestamp()));
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

std::vector<BYTE> StatesStored(CRKQueryBase& filter) {
  CRKMemFile file(false, 4096, 4096);
  filter.Store(&file);
  LONGLONG size = 0;
  // After storing, the position is the number of bytes written. It has to be taken before
  // rewinding, which sets it back to the start.
  file.GetFilePosition(size);
  file.Rewind();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void StatesLoad(CRKQueryBase& filter, const std::vector<BYTE>& bytes) {
  CRKMemFile file(false, 4096, 4096);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Writing leaves the position at the end; without the rewind the load would start behind the
  // record.
  file.Rewind();
  filter.Load(&file);
}

// The expected bytes are put together by hand, so a change in the stored format is found even if
// storing and loading still agree with each other.
TEST(RKQueryStatesRecords, BytesRoundTripsAndOlderVersions) {
  typedef CRKQueryRLI R;
  R rli(nullptr, {4, {{R::eItemLabel, 0, u"b"}, {R::eItemRating, 3}, {R::eItemLabel, 0, u"A"}, {R::eItemRating, 1}}});
  // Done before the expected record is begun, because the head copies the enabled state and the
  // time stamp.
  rli.Enable(true);
  StatesRecordBytes expected;
  // The first 4 is the flags value, the second the number of entries.
  expected.Head(rli).Put<WORD>(30289).Put<DWORD>(4).Put<UINT>(4);
  // An entry is its own version, the type, the value and the text; the text is written even when
  // empty. The entries are stored in the order given: label b, rating 3, label A, rating 1.
  expected.Put<WORD>(1).Put<int>(1000).Put<double>(0).Text(u"b");
  expected.Put<WORD>(1).Put<int>(1).Put<double>(3).Text(u"");
  expected.Put<WORD>(1).Put<int>(1000).Put<double>(0).Text(u"A");
  expected.Put<WORD>(1).Put<int>(1).Put<double>(1).Text(u"");
  EXPECT_EQ(StatesStored(rli), expected.Bytes());
  R rli2(nullptr);
  StatesLoad(rli2, expected.Bytes());
  EXPECT_TRUE(rli2.Enabled());
  // Equal although the loaded entries are in another order, since comparing parameters does not
  // depend on it.
  EXPECT_EQ(rli2.Params(), rli.Params());
  // Sorted after loading: by type, ratings by value, labels by collation.
  ASSERT_EQ(rli2.Params().Items.size(), 4u);
  // Type 1, the ratings, sorts ahead of type 1000, the labels; then 1 comes before 3 and A before
  // b.
  EXPECT_EQ(rli2.Params().Items[0].Value, 1.0);
  EXPECT_EQ(rli2.Params().Items[1].Value, 3.0);
  EXPECT_EQ(rli2.Params().Items[2].Text, CString(u"A"));
  EXPECT_EQ(rli2.Params().Items[3].Text, CString(u"b"));

  CRKQueryAttr::SParams a;
  // ReadOnly and NotStacked are set so that their loss in the stored record can be seen after
  // loading.
  a.Buddies = a.Match = a.StackElements = a.Masters = a.ReadOnly = a.NotStacked = true;
  CRKQueryAttr attr(nullptr, a);
  StatesRecordBytes attrBytes;
  attrBytes.Head(attr).Put<WORD>(5);
  // The first five are Buddies, Offline, Match, Versions and StackElements, as in the older record
  // below; the last is Masters.
  for (bool b : {true, false, true, false, true, false, false, true}) attrBytes.Put<bool>(b);
  EXPECT_EQ(StatesStored(attr), attrBytes.Bytes());
  CRKQueryAttr attr2(nullptr);
  StatesLoad(attr2, attrBytes.Bytes());
  CRKQueryAttr::SParams loaded = a;
  loaded.ReadOnly = loaded.NotStacked = false;  // not in the record
  EXPECT_EQ(attr2.Params(), loaded);
  // Version 2: versions and stack elements, the later fields left false; the
  // record after it is read where it starts.
  StatesRecordBytes older;
  // Five values instead of eight, all true, so a field that is skipped or read from the wrong
  // place shows as false.
  older.Head(attr).Put<WORD>(2);
  for (bool b : {true, true, true, true, true}) older.Put<bool>(b);
  // Stands for whatever follows the record in a file. A load that read eight values regardless of
  // the version would run into it.
  older.Put<WORD>(0xBEEF);
  CRKMemFile file(false, 4096, 4096);
  file.Write(older.Bytes().data(), static_cast<UINT>(older.Bytes().size()));
  file.Rewind();
  // Starts with Masters, ReadOnly and NotStacked true. Loading must reset them to false, not leave
  // fields the record does not hold at their former values.
  CRKQueryAttr attr3(nullptr, a);
  attr3.Load(&file);
  WORD next = 0;
  file >> next;
  EXPECT_EQ(next, 0xBEEF);
  CRKQueryAttr::SParams v2;
  v2.Buddies = v2.Offline = v2.Match = v2.Versions = v2.StackElements = true;
  EXPECT_EQ(attr3.Params(), v2);

  CRKQueryVersions versions(nullptr, {0, 20, {7, 3}});
  StatesRecordBytes versionBytes;
  // Flags, the number 20, the count and then the ids in the given order: 7 stays ahead of 3.
  versionBytes.Head(versions).Put<WORD>(1).Put<DWORD>(0).Put<int>(20).Put<UINT>(2).Put<UINT>(7).Put<UINT>(3);
  EXPECT_EQ(StatesStored(versions), versionBytes.Bytes());
  CRKQueryVersions versions2(nullptr);
  StatesLoad(versions2, versionBytes.Bytes());
  EXPECT_EQ(versions2.Params(), versions.Params());

  // A negative rating is stored and read back as it is, without being brought into range.
  CRKQueryRating rating(nullptr, {2, -3});
  StatesRecordBytes ratingBytes;
  ratingBytes.Head(rating).Put<WORD>(1).Put<int>(2).Put<int>(-3);
  EXPECT_EQ(StatesStored(rating), ratingBytes.Bytes());
  CRKQueryRating rating2(nullptr);
  StatesLoad(rating2, ratingBytes.Bytes());
  EXPECT_EQ(rating2.Params(), rating.Params());

  CRKQueryLabel label(nullptr, {1, {u"Red", u"Zeta"}});
  StatesRecordBytes labelBytes;
  // Mode, number of labels, then each label as a text of its own.
  labelBytes.Head(label).Put<WORD>(1).Put<int>(1).Put<UINT>(2).Text(u"Red").Text(u"Zeta");
  EXPECT_EQ(StatesStored(label), labelBytes.Bytes());
  CRKQueryLabel label2(nullptr);
  StatesLoad(label2, labelBytes.Bytes());
  EXPECT_EQ(label2.Params(), label.Params());

  // Copies and clones carry the parameters; Clear restores the defaults.
  std::unique_ptr<CRKQueryBase> clone(label.Clone());
  // The base class pointer may be cast because a clone has the type of the filter it was made
  // from. It is compared before the original is cleared.
  EXPECT_EQ(static_cast<CRKQueryLabel&>(*clone).Params(), label.Params());
  label.Clear();
  EXPECT_EQ(label.Params(), CRKQueryLabel::SParams());
  EXPECT_FALSE(rating.RequiresOriginals());
}

}  // namespace
