// The page values the store keeps on a real catalogue: a page read again
// answers the same without its statement, the kept files stay bounded,
// every kind of write (one file, a batch, a deletion, a repair of the
// tables, a close and reopen) makes the next read give the new values, and
// a write that lands while a read fills never leaves the value read before it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"

namespace {

using PageCoords = VXMetabase::CTagValues::SGPSCoords;

constexpr UINT kPageGhost = 99;  // rows of a file the catalogue does not hold

class PageRepairProbe : public CRKEngine5Diagnosis {
 public:
  using CRKEngine5Diagnosis::CRKEngine5Diagnosis;
  using CRKEngine5Diagnosis::CheckMetabase;
  void OpenLog(const std::u16string& path) { m_logFile->Create(path, false, 0, 0); }
};

class PageDatabase : public sfvtest::SFVDatabase {
 public:
  PageDatabase() {
    PutRow(1, sfvtest::kLatitude, u"48.500000");
    PutRow(1, sfvtest::kLongitude, u"11.250000");
    PutRow(1, sfvtest::kAltitude, u"520.000000");
    // The position is read as the raw numbers.
    EXPECT_EQ(DB().Execute(u"UPDATE md_tag_data SET rdata = tdata"), 0);
    PutRow(1, sfvtest::kRating, u"3");
    PutRow(1, sfvtest::kLabel, u"Red");
    PutRow(2, sfvtest::kRating, u"5");
    PutRow(kPageGhost, sfvtest::kRating, u"4");
  }
  // The page's answer, file by file: "id: rating label lat,lon,alt/flags".
  std::string Page(bool gps = true, bool ratings = true, bool labels = true) {
    std::map<UINT, PageCoords> coords;
    std::map<UINT, double> rated;
    std::map<UINT, CString> labelled;
    EXPECT_TRUE(Store().GetPageValues(kPage, gps ? &coords : nullptr, ratings ? &rated : nullptr,
                                      labels ? &labelled : nullptr));
    std::ostringstream out;
    for (UINT file : kPage) {
      out << file << ":";
      if (rated.count(file)) out << " r" << rated[file];
      if (labelled.count(file)) out << " l" << metabasetest::Utf8(labelled[file].GetString());
      if (coords.count(file))
        out << " g" << coords[file].latitude << "," << coords[file].longitude << "," << coords[file].altitude << "/"
            << coords[file].flags;
      out << ";";
    }
    return out.str();
  }
  ULONG Statements() { return Store().PageValuesStatementsForTesting(); }

  const std::vector<UINT> kPage = {1, 2, 3, kPageGhost};
};

const char* const kPageBefore = "1: r3 lRed g48.5,11.25,520/1;2: r5;3:;99: r4;";

TEST(MetabasePageValues, APageReadAgainAnswersTheSameWithoutItsStatement) {
  PageDatabase db;
  const ULONG before = db.Statements();
  EXPECT_EQ(db.Page(), kPageBefore);
  EXPECT_EQ(db.Statements(), before + 1);
  // Files without any of the values are kept as having none.
  EXPECT_EQ(db.Store().PageValuesKeptForTesting(), db.kPage.size());
  EXPECT_EQ(db.Page(), kPageBefore);
  // Any choice of the three maps is answered from what was kept.
  EXPECT_EQ(db.Page(false, true, false), "1: r3;2: r5;3:;99: r4;");
  EXPECT_EQ(db.Page(true, false, true), "1: lRed g48.5,11.25,520/1;2:;3:;99:;");
  EXPECT_EQ(db.Statements(), before + 1);
  // A page with one file not yet read reads that file alone.
  std::map<UINT, double> ratings;
  ASSERT_TRUE(db.Store().GetPageValues({2, 4}, nullptr, &ratings, nullptr));
  EXPECT_EQ(ratings, (std::map<UINT, double>{{2, 5}}));
  EXPECT_EQ(db.Statements(), before + 2);
  EXPECT_EQ(db.Store().PageValuesKeptForTesting(), db.kPage.size() + 1);
  // Id 0, which a service's worker reads to prepare its statements, is no
  // file: it is read each time and never kept.
  ASSERT_TRUE(db.Store().GetPageValues({0}, nullptr, &ratings, nullptr));
  EXPECT_EQ(db.Store().PageValuesKeptForTesting(), db.kPage.size() + 1);
  EXPECT_EQ(db.Statements(), before + 3);
}

TEST(MetabasePageValues, TheKeptFilesStayBoundedAndAnswerAsBefore) {
  PageDatabase db;
  // More files than the store keeps, in one read: it empties itself on
  // the way and keeps the last of them.
  std::vector<UINT> many;
  for (UINT id = 1; id <= (1u << 18) + 100; ++id) many.push_back(id);
  std::map<UINT, double> ratings;
  ASSERT_TRUE(db.Store().GetPageValues(many, nullptr, &ratings, nullptr));
  EXPECT_EQ(ratings, (std::map<UINT, double>{{1, 3}, {2, 5}, {kPageGhost, 4}}));
  EXPECT_LT(db.Store().PageValuesKeptForTesting(), many.size());
  EXPECT_GT(db.Store().PageValuesKeptForTesting(), 0u);
  EXPECT_EQ(db.Page(), kPageBefore);
}

TEST(MetabasePageValues, EveryKindOfWriteMakesTheNextPageReadTheNewValues) {
  struct Case {
    const char* what;
    std::function<bool(PageDatabase&)> write;
    const char* after;
  } cases[] = {
      {"a rating", [](PageDatabase& db) { return db.Store().SetRating(1, 1.0); },
       "1: r1 lRed g48.5,11.25,520/1;2: r5;3:;99: r4;"},
      {"a position",
       [](PageDatabase& db) {
         PageCoords coords;
         coords.latitude = 10.0;
         coords.longitude = 20.0;
         return db.Store().SetGPSCoordinates(3, coords);
       },
       "1: r3 lRed g48.5,11.25,520/1;2: r5;3: g10,20,0/0;99: r4;"},
      {"a file's values deleted", [](PageDatabase& db) { return db.Store().DeleteFileValues(1, nullptr, false); },
       "1:;2: r5;3:;99: r4;"},
      {"a batch of ratings", [](PageDatabase& db) { return db.Store().SetRating({1, 2, 3}, 2.0); },
       "1: r2 lRed g48.5,11.25,520/1;2: r2;3: r2;99: r4;"},
      {"a batch of labels", [](PageDatabase& db) { return db.Store().SetLabel({2, 3}, u"Green"); },
       "1: r3 lRed g48.5,11.25,520/1;2: r5 lGreen;3: lGreen;99: r4;"},
      {"the repair of rows of files not catalogued",
       [](PageDatabase& db) {
         PageRepairProbe repair(&db.Engine());
         repair.OpenLog(db.Folder().Win(u"repair.log"));
         repair.CheckMetabase();
         return true;
       },
       "1: r3 lRed g48.5,11.25,520/1;2: r5;3:;99:;"},
      {"a close and reopen",
       [](PageDatabase& db) {
         if (!db.Store().Close()) return false;
         // Written while the store is closed: nothing of the store sees it.
         if (db.DB().Execute(u"UPDATE md_tag_data SET tdata = '1' WHERE oid = 2") != 0) return false;
         return db.Store().Open(&db.DB(), u"en", u"en", false);
       },
       "1: r3 lRed g48.5,11.25,520/1;2: r1;3:;99: r4;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageDatabase db;
    ASSERT_EQ(db.Page(), kPageBefore);
    ASSERT_TRUE(c.write(db));
    EXPECT_EQ(db.Page(), c.after);
    // And the new values are kept in their turn.
    const ULONG statements = db.Statements();
    EXPECT_EQ(db.Page(), c.after);
    EXPECT_EQ(db.Statements(), statements);
  }
}

TEST(MetabasePageValues, AWriteLandingWhileAReadFillsLeavesNoValueOfBeforeIt) {
  PageDatabase db;
  VXMetabase& store = db.Store();
  bool written = false;
  // The write lands after the read has its rows and before it keeps them.
  store.SetValueCacheFillHookForTesting([&](UINT) {
    if (written) return;
    written = true;
    EXPECT_TRUE(store.SetRating(2, 1.0));
  });
  std::map<UINT, double> ratings;
  ASSERT_TRUE(store.GetPageValues(db.kPage, nullptr, &ratings, nullptr));
  store.SetValueCacheFillHookForTesting(nullptr);
  ASSERT_TRUE(written);
  // That read answers what it read; the file it raced is not kept.
  EXPECT_EQ(ratings[2], 5.0);
  EXPECT_EQ(store.PageValuesKeptForTesting(), db.kPage.size() - 1);
  const ULONG statements = db.Statements();
  EXPECT_EQ(db.Page(false, true, false), "1: r3;2: r1;3:;99: r4;");
  EXPECT_EQ(db.Statements(), statements + 1);
  EXPECT_EQ(db.Page(false, true, false), "1: r3;2: r1;3:;99: r4;");
  EXPECT_EQ(db.Statements(), statements + 1);
}

}  // namespace
