// Ratings, labels and keywords on a real catalogue, store and collections:
// the rows and write-back marks they leave, the collections files move
// between, the events, a file whose write fails, and propagation to versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dll/engine/tests/metabase/MDTemplateApplyTestSupport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"

namespace {

using RatingRows = std::vector<std::string>;
using mdapplytest::ApplyDatabase;
using sfvtest::V;

size_t RatingEventCount(ApplyDatabase& db, UINT code, UINT file) {
  size_t n = 0;
  for (const catalogtest::SeenEvent& e : db.Values().Events(10000))
    if (e.code == code && e.data1 == file) ++n;
  return n;
}

// Red, Green and Blue defined in that order, so their collections keep
// their ids; the collections computed afresh from the rows the test wrote.
void RatingTestCollections(ApplyDatabase& db) {
  // Stale collections are recalculated only while background work may run.
  db.Engine().UpdateQueue().Pause(0);
  db.Engine().XMPSetLabelDefs({{u"Red", static_cast<COLORREF>(0xFF), 0},
                               {u"Green", static_cast<COLORREF>(0xFF00), 0},
                               {u"Blue", static_cast<COLORREF>(0xFF0000), 0}});
  db.Collections().InvalidateCollections(false);
}

bool RatingTestHolds(const std::vector<UINT>& members, UINT file) {
  return std::find(members.begin(), members.end(), file) != members.end();
}

int LabelCollection(ApplyDatabase& db, const char16_t* label) {
  const int id = db.Collections().CollectionForLabel(label);
  EXPECT_NE(id, 0) << metabasetest::Utf8(label);
  return id;
}

TEST(MetabaseRating, RatingAndLabelComeFromTheCacheOrTheDatabase) {
  struct Case {
    const char* what;
    bool rows;
    bool cached;
    bool cachedValues;
    bool found;
    double rating;
    const char16_t* label;
  };
  const Case cases[] = {
      {"cached values win over the rows", true, true, true, true, 2, u"Blue"},
      {"a cached file without the tags", true, true, false, true, 0, u""},
      {"the rows", true, false, false, true, 3, u"Red"},
      {"neither", false, false, false, false, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyDatabase db;
    if (c.rows) {
      db.Values().PutRow(1, sfvtest::kRating, u"3");
      db.Values().PutRow(1, sfvtest::kLabel, u"Red");
    }
    if (c.cached)
      db.Engine().Metabase().ValueCacheSet(
          1, c.cachedValues ? db.Values().Set({V(sfvtest::kRating, u"2"), V(sfvtest::kLabel, u"Blue")})
                            : db.Values().Set());
    double rating = -5;
    CString label = u"x";
    EXPECT_EQ(db.Engine().Metabase().GetRating(1, rating), c.found);
    EXPECT_EQ(db.Engine().Metabase().GetLabel(1, label), c.found);
    EXPECT_EQ(rating, c.rating);
    EXPECT_EQ(metabasetest::Utf8(label.GetString()), metabasetest::Utf8(c.label));
  }
}

TEST(MetabaseRating, APageOfRatingsAndLabelsReadsAsEachFileAlone) {
  ApplyDatabase db;
  VXMetabase& store = db.Engine().Metabase();
  // File 1 has rows, file 2 cached values over rows, file 3 a cached set
  // without the tags, file 4 neither; file 5 two label rows.
  db.Values().PutRow(1, sfvtest::kRating, u"3");
  db.Values().PutRow(1, sfvtest::kLabel, u"Red");
  db.Values().PutRow(2, sfvtest::kRating, u"1");
  db.Values().PutRow(2, sfvtest::kLabel, u"Green");
  db.Values().PutRow(3, sfvtest::kRating, u"4");
  db.Values().PutRow(5, sfvtest::kLabel, u"Blue");
  db.Values().PutRow(5, sfvtest::kLabel, u"Red");
  store.ValueCacheSet(2, db.Values().Set({V(sfvtest::kRating, u"2"), V(sfvtest::kLabel, u"Blue")}));
  store.ValueCacheSet(3, db.Values().Set());

  const std::vector<UINT> page = {5, 4, 3, 2, 1};
  std::map<UINT, double> ratings;
  std::map<UINT, CString> labels;
  ASSERT_TRUE(store.GetFileRatings(page, ratings));
  ASSERT_TRUE(store.GetFileLabels(page, labels));
  for (UINT file : page) {
    SCOPED_TRACE(file);
    double rating = -5;
    CString label = u"x";
    EXPECT_EQ(store.GetRating(file, rating), ratings.count(file) == 1);
    EXPECT_EQ(store.GetLabel(file, label), labels.count(file) == 1);
    if (ratings.count(file)) EXPECT_EQ(ratings[file], rating);
    if (labels.count(file)) EXPECT_EQ(metabasetest::Utf8(labels[file].GetString()), metabasetest::Utf8(label.GetString()));
  }
  EXPECT_EQ(ratings, (std::map<UINT, double>{{1, 3}, {2, 2}, {3, 0}}));
  EXPECT_EQ(labels.size(), 4u);
  ASSERT_TRUE(store.GetFileRatings({}, ratings));
  EXPECT_TRUE(ratings.empty());
}

TEST(MetabaseRating, SetLabelWritesChangedFilesAndMovesThemBetweenCollections) {
  ApplyDatabase db;
  VXMetabase& store = db.Engine().Metabase();

  // The empty label on a file without a label row changes nothing.
  ASSERT_TRUE(store.SetLabel(1, CString()));
  EXPECT_TRUE(db.Values().Rows(1).empty());
  EXPECT_EQ(RatingEventCount(db, 602, 1), 0u);
  EXPECT_EQ(db.Values().Events(110).size(), 2u);

  db.Values().PutRow(2, sfvtest::kLabel, u"Red");
  RatingTestCollections(db);
  const int red = LabelCollection(db, u"Red");
  const int blue = LabelCollection(db, u"Blue");
  EXPECT_EQ(db.Members(red), std::vector<UINT>{2});
  EXPECT_EQ(db.Members(CRKCollectionManager::eTypeLabelNone), (std::vector<UINT>{1, 3}));

  // Only the file whose label differs is written, pending write-back.
  ASSERT_TRUE(store.SetLabel(std::vector<UINT>{1, 2}, u"Red"));
  EXPECT_EQ(db.Values().Rows(1), RatingRows{"3|Red|~|~|2"});
  EXPECT_EQ(db.Values().Rows(2), RatingRows{"3|Red|~|~|0"});
  EXPECT_EQ(RatingEventCount(db, 602, 1), 1u);
  EXPECT_EQ(RatingEventCount(db, 602, 2), 0u);
  EXPECT_EQ(db.Members(red), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(db.Members(CRKCollectionManager::eTypeLabelNone), std::vector<UINT>{3});
  EXPECT_TRUE(store.NeedsWriteBackFile(1, nullptr));
  EXPECT_FALSE(store.NeedsWriteBackFile(2, nullptr));
  EXPECT_TRUE(db.Values().Record(1).GetPendingMetadata());

  ASSERT_TRUE(store.SetLabel(1, u"Blue"));
  EXPECT_EQ(db.Members(red), std::vector<UINT>{2});
  EXPECT_EQ(db.Members(blue), std::vector<UINT>{1});

  // Back to no label.
  ASSERT_TRUE(store.SetLabel(1, CString()));
  EXPECT_EQ(db.Values().Rows(1), RatingRows{"3||~|~|2"});
  EXPECT_TRUE(db.Members(blue).empty());
  EXPECT_EQ(db.Members(CRKCollectionManager::eTypeLabelNone), (std::vector<UINT>{1, 3}));

  std::vector<CString> labels;
  db.Values().PutRow(3, sfvtest::kLabel, u"blue");
  ASSERT_TRUE(store.GetLabels(labels));
  EXPECT_EQ(labels, (std::vector<CString>{u"", u"Red", u"blue"}));
}

TEST(MetabaseRating, SetRatingStoresTheRoundedTextAndTheTruncatedCollection) {
  struct Case {
    double rating;
    const char* text;
    int collection;
    UINT number;
  };
  const Case cases[] = {
      {2.6, "3", 10002, 2},
      {-1, "-1", CRKCollectionManager::eTypeRatingReject, 0xFFFFFFFFu},
      {0, "0", CRKCollectionManager::eTypeRatingNone, 0},
      {7, "7", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ApplyDatabase db;
    db.Values().PutRow(1, sfvtest::kRating, u"5");
    RatingTestCollections(db);
    EXPECT_EQ(db.Members(10005), std::vector<UINT>{1});
    ASSERT_TRUE(db.Engine().Metabase().SetRating(1, c.rating));
    EXPECT_EQ(db.Values().Rows(1), RatingRows{std::string("2|") + c.text + "|~|~|2"});
    EXPECT_TRUE(db.Members(10005).empty());
    if (c.collection) EXPECT_TRUE(RatingTestHolds(db.Members(c.collection), 1));
    for (int other = 10001; other <= 10007; ++other)
      if (other != c.collection) EXPECT_FALSE(RatingTestHolds(db.Members(other), 1)) << other;
    const std::vector<catalogtest::SeenEvent> events = db.Values().Events(10000);
    EXPECT_EQ(std::count(events.begin(), events.end(), catalogtest::SeenEvent{10000, 603, 1, c.number}), 1);
  }

  // The same rating changes nothing; files without a rating row are all written.
  ApplyDatabase db;
  for (UINT file : {1u, 2u}) db.Values().PutRow(file, sfvtest::kRating, u"3");
  RatingTestCollections(db);
  EXPECT_EQ(db.Members(10003), (std::vector<UINT>{1, 2}));
  ASSERT_TRUE(db.Engine().Metabase().SetRating(std::vector<UINT>{1, 2}, 3));
  EXPECT_EQ(db.Values().Rows(1), RatingRows{"2|3|~|~|0"});
  EXPECT_EQ(RatingEventCount(db, 603, 1), 0u);
  ASSERT_TRUE(db.Engine().Metabase().SetRating(std::vector<UINT>{1, 2, 3}, 3));
  EXPECT_EQ(db.Values().Rows(3), RatingRows{"2|3|~|~|2"});
  EXPECT_EQ(db.Members(10003), (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(RatingEventCount(db, 603, 3), 1u);
}

// Whatever rows of the tag a file had, a write leaves it the one row of
// the new value, with no language or raw text of the old; the rows of other
// tags stay as they were. A file whose second row cannot go keeps both, and
// its value.
TEST(MetabaseRating, AWriteLeavesEachFileOneRowOfTheTag) {
  struct Case {
    const char* what;
    std::vector<std::tuple<const char16_t*, const char16_t*, UINT>> before;  // text, language, flags
    bool failDeletes;
    RatingRows after;
  };
  const Case cases[] = {
      {"none", {}, false, {"2|4|~|~|2", "3|Red|~|~|0"}},
      {"one, in a language, not pending", {{u"1", u"en", 0}}, false, {"2|4|~|~|2", "3|Red|~|~|0"}},
      {"one, pending", {{u"1", nullptr, 2}}, false, {"2|4|~|~|2", "3|Red|~|~|0"}},
      {"two", {{u"1", nullptr, 0}, {u"2", u"de", 0}}, false, {"2|4|~|~|2", "3|Red|~|~|0"}},
      {"two, the other one kept", {{u"1", nullptr, 0}, {u"2", u"de", 0}}, true,
       {"2|1|~|~|0", "2|2|~|de|0", "3|Red|~|~|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyDatabase db;
    for (const auto& [text, lang, flags] : c.before) db.Values().PutRow(1, sfvtest::kRating, text, lang, flags);
    db.Values().PutRow(1, sfvtest::kLabel, u"Red");
    if (c.failDeletes)
      ASSERT_EQ(db.Engine().DB().Execute(u"CREATE TRIGGER keep_rows BEFORE DELETE ON md_tag_data WHEN OLD.tdata = '2' "
                                         u"BEGIN SELECT RAISE(ABORT,'no'); END"),
                0);
    EXPECT_EQ(db.Engine().Metabase().SetRating(1, 4), !c.failDeletes);
    EXPECT_EQ(db.Values().Rows(1), c.after);
    double rating = 0;
    ASSERT_TRUE(db.Engine().Metabase().GetRating(1, rating));
    EXPECT_EQ(rating, c.failDeletes ? 1 : 4);
  }
}

// A file whose write fails keeps its value and its collection; the others
// are written, and the result says that not all were.
TEST(MetabaseRating, AFailedFileKeepsItsValueAndCollection) {
  ApplyDatabase db;
  VXMetabase& store = db.Engine().Metabase();
  for (UINT file : {1u, 2u, 3u}) {
    db.Values().PutRow(file, sfvtest::kLabel, u"Red");
    db.Values().PutRow(file, sfvtest::kRating, u"1");
  }
  RatingTestCollections(db);
  const int red = LabelCollection(db, u"Red");
  const int green = LabelCollection(db, u"Green");
  EXPECT_EQ(db.Members(red), (std::vector<UINT>{1, 2, 3}));
  EXPECT_EQ(db.Members(10001), (std::vector<UINT>{1, 2, 3}));
  // File 2's writes fail on either road: its one row taking the value in
  // place, or a new row going in.
  for (const char16_t* trigger :
       {u"CREATE TRIGGER fail_two BEFORE INSERT ON md_tag_data WHEN NEW.oid = 2 BEGIN SELECT RAISE(ABORT,'no'); END",
        u"CREATE TRIGGER fail_two_update BEFORE UPDATE ON md_tag_data WHEN NEW.oid = 2 BEGIN SELECT RAISE(ABORT,'no'); "
        u"END"})
    ASSERT_EQ(db.Engine().DB().Execute(trigger), 0);

  EXPECT_FALSE(store.SetLabel(std::vector<UINT>{1, 2, 3}, u"Green"));
  EXPECT_FALSE(store.SetRating(std::vector<UINT>{1, 2, 3}, 4));
  EXPECT_EQ(db.Values().Rows(1), (RatingRows{"2|4|~|~|2", "3|Green|~|~|2"}));
  EXPECT_EQ(db.Values().Rows(2), (RatingRows{"2|1|~|~|0", "3|Red|~|~|0"}));
  EXPECT_EQ(db.Values().Rows(3), (RatingRows{"2|4|~|~|2", "3|Green|~|~|2"}));
  EXPECT_EQ(db.Members(red), std::vector<UINT>{2});
  EXPECT_EQ(db.Members(green), (std::vector<UINT>{1, 3}));
  EXPECT_EQ(db.Members(10001), std::vector<UINT>{2});
  EXPECT_EQ(db.Members(10004), (std::vector<UINT>{1, 3}));
  EXPECT_EQ(RatingEventCount(db, 602, 2) + RatingEventCount(db, 603, 2), 0u);
  EXPECT_FALSE(db.Values().Record(2).GetPendingMetadata());
}

// Every row of both value tables in rowid order: what a list write and
// file-by-file writes must leave alike, down to the order the rows were
// inserted in.
std::vector<std::string> RatingTableDump(ApplyDatabase& db) {
  std::vector<std::string> out;
  for (const char16_t* sql :
       {u"SELECT oid || '|' || tag_oid || '|' || IFNULL(tdata,'~') || '|' || IFNULL(rdata,'~') || '|' "
        u"|| IFNULL(lang,'~') || '|' || flags FROM md_tag_data ORDER BY rowid",
        u"SELECT 'wb|' || oid || '|' || tag_oid || '|' || IFNULL(lang,'~') || '|' || flags FROM "
        u"md_tag_data_wb ORDER BY rowid"}) {
    CRKSQLite::CStatement statement(&db.Engine().DB());
    EXPECT_EQ(statement.Prepare(sql), 0);
    for (int step = statement.Execute(); step == 100; step = statement.Step())
      out.push_back(plat::ToUtf8(statement.GetString(0).GetString()));
  }
  return out;
}

// What a write leaves: the rows, each file's marks and pending state, the
// collections and the events.
struct RatingOutcome {
  std::vector<std::string> rows;
  std::vector<std::string> marks;
  std::map<int, std::vector<UINT>> members;
  std::vector<catalogtest::SeenEvent> events;
  std::vector<catalogtest::SeenEvent> others;
};

RatingOutcome RatingOutcomeOf(ApplyDatabase& db, const std::vector<UINT>& files) {
  RatingOutcome outcome;
  outcome.rows = RatingTableDump(db);
  VXMetabase& store = db.Engine().Metabase();
  for (UINT file : files) {
    CRKCatFile5 record;
    const bool known = db.Engine().Catalog().LookupFile(file, record) == 10001u;
    double rating = -9;
    CString label = u"?";
    const bool rated = store.GetRating(file, rating);
    const bool labelled = store.GetLabel(file, label);
    outcome.marks.push_back(std::to_string(file) + "|" + (store.NeedsWriteBackFile(file, nullptr) ? "wb" : "-") + "|" +
                            (known ? (record.GetPendingMetadata() ? "pending" : "-") : "missing") + "|" +
                            (rated ? std::to_string(rating) : "~") + "|" +
                            (labelled ? metabasetest::Utf8(label.GetString()) : "~"));
  }
  for (int id = 10000; id <= 10007; ++id) outcome.members[id] = db.Members(id);
  for (const char16_t* label : {u"Red", u"Green", u"Blue"}) {
    const int id = db.Collections().CollectionForLabel(label);
    outcome.members[id] = db.Members(id);
  }
  outcome.members[CRKCollectionManager::eTypeLabelNone] = db.Members(CRKCollectionManager::eTypeLabelNone);
  // The rating and label events, one per file written, keep their order;
  // collection and history events come once per call, so only which of
  // them came is compared.
  for (const catalogtest::SeenEvent& e : db.Values().Events(10000)) {
    if (e.code == 602 || e.code == 603)
      outcome.events.push_back(e);
    else if (std::find(outcome.others.begin(), outcome.others.end(), e) == outcome.others.end())
      outcome.others.push_back(e);
  }
  std::sort(outcome.others.begin(), outcome.others.end(), [](const catalogtest::SeenEvent& x, const catalogtest::SeenEvent& y) {
    return std::tie(x.code, x.data1, x.data2) < std::tie(y.code, y.data1, y.data2);
  });
  return outcome;
}

// A list of files rated or labelled at once against the same files rated or
// labelled one call each, on two stores prepared alike: a new value, the
// same value, no value, a file already pending write-back, a file of no
// catalogue, a file listed twice. Both leave the same rows in the same order,
// marks, pending states, collections and events.
TEST(MetabaseRating, AListWriteLeavesWhatFileByFileWritesLeave) {
  const std::vector<UINT> files = {1, 2, 3, 4, 99, 1, 5};
  const std::vector<UINT> watched = {1, 2, 3, 4, 5, 99};
  const auto prepare = [](ApplyDatabase& db) {
    db.Values().PutRow(1, sfvtest::kRating, u"3");
    db.Values().PutRow(1, sfvtest::kLabel, u"Red");
    db.Values().PutRow(2, sfvtest::kRating, u"4");
    db.Values().PutRow(2, sfvtest::kLabel, u"Green");
    // File 5: two rows of each tag, both replaced by one.
    db.Values().PutRow(5, sfvtest::kRating, u"1");
    db.Values().PutRow(5, sfvtest::kRating, u"2");
    db.Values().PutRow(5, sfvtest::kLabel, u"Blue");
    db.Values().PutRow(5, sfvtest::kLabel, u"Red");
    RatingTestCollections(db);
    // File 4 waits for its write-back already, from an earlier change.
    ASSERT_TRUE(db.Engine().Metabase().SetRating(4, 2));
    ASSERT_TRUE(db.Engine().Metabase().SetLabel(4, u"Blue"));
    // File 2 is read through the value cache.
    db.Engine().Metabase().ValueCacheSet(2, db.Values().Set({V(sfvtest::kRating, u"4"), V(sfvtest::kLabel, u"Green")}));
    db.Queue().Forget();
  };
  struct Case {
    const char* what;
    std::function<bool(VXMetabase&, const std::vector<UINT>&)> list;
    std::function<bool(VXMetabase&, UINT)> one;
  };
  const Case cases[] = {
      {"rating", [](VXMetabase& s, const std::vector<UINT>& ids) { return s.SetRating(ids, 4); },
       [](VXMetabase& s, UINT id) { return s.SetRating(id, 4); }},
      {"rating to none", [](VXMetabase& s, const std::vector<UINT>& ids) { return s.SetRating(ids, 0); },
       [](VXMetabase& s, UINT id) { return s.SetRating(id, 0); }},
      {"label", [](VXMetabase& s, const std::vector<UINT>& ids) { return s.SetLabel(ids, u"Green"); },
       [](VXMetabase& s, UINT id) { return s.SetLabel(id, u"Green"); }},
      {"label to none", [](VXMetabase& s, const std::vector<UINT>& ids) { return s.SetLabel(ids, CString()); },
       [](VXMetabase& s, UINT id) { return s.SetLabel(id, CString()); }},
      // The caller's own read of the current values handed on.
      {"rating, values read before",
       [](VXMetabase& s, const std::vector<UINT>& ids) {
         std::map<UINT, double> current;
         return s.GetFileRatings(ids, current) && s.SetRating(ids, 4, current);
       },
       [](VXMetabase& s, UINT id) { return s.SetRating(id, 4); }},
      {"label, values read before",
       [](VXMetabase& s, const std::vector<UINT>& ids) {
         std::map<UINT, CString> current;
         return s.GetFileLabels(ids, current) && s.SetLabel(ids, u"Green", current);
       },
       [](VXMetabase& s, UINT id) { return s.SetLabel(id, u"Green"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyDatabase listed(5), single(5);
    prepare(listed);
    prepare(single);
    ASSERT_TRUE(c.list(listed.Engine().Metabase(), files));
    for (UINT file : files) ASSERT_TRUE(c.one(single.Engine().Metabase(), file)) << file;
    const RatingOutcome a = RatingOutcomeOf(listed, watched), b = RatingOutcomeOf(single, watched);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.marks, b.marks);
    EXPECT_EQ(a.members, b.members);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.others, b.others);
    // Something was written at all: the same value on file 2 is no change.
    EXPECT_FALSE(a.events.empty());
  }
}

TEST(MetabaseRating, SetKeywordsAddsOrReplacesAndAnEmptiedTagIsRecordedForWriteBack) {
  ApplyDatabase db;
  VXMetabase& store = db.Engine().Metabase();
  db.Values().PutRow(1, sfvtest::kKeywords, u"A");
  db.Values().PutRow(1, sfvtest::kKeywords, u"B");

  // Present keywords are not added again.
  ASSERT_TRUE(store.SetKeywords(1, {u"A", u"C"}, false, false, nullptr));
  EXPECT_EQ(db.Values().Rows(1), (RatingRows{"4|A|~|~|0", "4|B|~|~|0", "4|C|~|~|2"}));
  EXPECT_TRUE(store.NeedsWriteBackFile(1, nullptr));

  // Replacing: the old ones go, each deletion recorded once for the tag.
  ASSERT_TRUE(store.SetKeywords(1, {u"C", u"Animals|Dog"}, true, true, nullptr));
  // The flat keywords follow.
  EXPECT_EQ(db.Values().Rows(1),
            (RatingRows{"4|Animals|Dog|~|~|2", "4|C|~|~|2", "6|Animals|~|~|2", "6|C|~|~|2", "6|Dog|~|~|2"}));
  EXPECT_EQ(db.Values().WBRows(1), (RatingRows{"4|~|0", "6|~|0"}));

  // An empty list with replace empties the tag and records it.
  ASSERT_TRUE(store.SetKeywords(1, {}, false, true, nullptr));
  EXPECT_TRUE(db.Texts(1, {sfvtest::kKeywords}).empty());
  EXPECT_EQ(db.Texts(1, {sfvtest::kSubject}).size(), 3u);
  EXPECT_EQ(db.Values().WBRows(1), (RatingRows{"4|~|0", "6|~|0"}));
  ASSERT_TRUE(store.SetKeywords(2, {}, false, true, nullptr));
  EXPECT_EQ(db.Values().WBRows(2), RatingRows{"4|~|0"});
}

TEST(MetabaseRating, PropagationCarriesRatingAndLabelToVersionsByTheirBits) {
  ApplyDatabase db(4);
  db.Values().PutRow(1, sfvtest::kRating, u"5");
  db.Values().PutRow(1, sfvtest::kLabel, u"Green");
  db.Values().PutRow(4, sfvtest::kLabel, u"Red");
  db.Versions(CRKRelationManager::ePropagateRating | CRKRelationManager::ePropagateLabel, 1, {2});
  db.Versions(CRKRelationManager::ePropagateRating, 1, {3});
  db.Versions(CRKRelationManager::ePropagateLabel, 1, {4});
  RatingTestCollections(db);
  EXPECT_EQ(db.Members(10005), std::vector<UINT>{1});
  ASSERT_TRUE(db.Engine().RelationManager().Propagate(std::vector<UINT>{1}, false, nullptr, nullptr, false));
  EXPECT_EQ(db.Values().Rows(2), (RatingRows{"2|5|~|~|2", "3|Green|~|~|2"}));
  EXPECT_EQ(db.Values().Rows(3), RatingRows{"2|5|~|~|2"});
  EXPECT_EQ(db.Values().Rows(4), RatingRows{"3|Green|~|~|2"});
  EXPECT_EQ(db.Members(10005), (std::vector<UINT>{1, 2, 3}));
}

}  // namespace
