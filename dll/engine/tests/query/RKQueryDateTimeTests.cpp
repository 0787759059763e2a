// The date filter against a fixed today: the relative modes, listed dates,
// the range across a change to summer time, invert, the day of the
// originals, and the stored record without the invert flag.
#include <gtest/gtest.h>

#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/query/RKQueryDateTime.h"
#include "testsupport/ScopedEnv.h"

namespace {

using DateIds = std::vector<UINT>;

COleDateTime DateAt(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return COleDateTime(y, m, d, h, min, s); }

// Today is 2024-03-20 12:00.
class DateDatabase : public querycachetest::CacheDatabase {
 public:
  // The base class is complete before query_ is built, so Manager() can already be used here. The
  // 9 has to agree with the number of dates below.
  DateDatabase() : CacheDatabase(9), query_(&Manager()) {
    const COleDateTime dates[] = {
        DateAt(2024, 3, 20, 8),       // 1 today
        DateAt(2024, 3, 19, 23),      // 2 yesterday
        DateAt(2024, 3, 13),          // 3 seven days back
        DateAt(2024, 3, 12, 23, 59),  // 4 eight days back
        DateAt(2024, 3, 25),          // 5 in the future
        DateAt(2023, 3, 21),          // 6 365 days back (2024 is a leap year)
        DateAt(2023, 3, 20),          // 7 366 days back
        DateAt(2024, 3, 20, 23),      // 8 today, later
        DateAt(2024, 2, 1),           // 9
    };
    // File ids begin at 1 and the array at 0, so the number in each comment above is the file's
    // id.
    for (UINT id = 1; id <= 9; ++id) Date(id, dates[id - 1]);
  }
  // The filter keeps a pointer to query_, so it must not outlive this database. Today is fixed
  // after construction and before the filter is handed out, so no run depends on the clock.
  CRKQueryDateTime Filter(int mode, bool invert, std::vector<COleDateTime> dates = {}) {
    CRKQueryDateTime::SParams p;
    p.Mode = mode;
    p.Invert = invert;
    p.Dates = std::move(dates);
    CRKQueryDateTime filter(&query_, p);
    filter.SetTodayForTesting(DateAt(2024, 3, 20, 12));
    return filter;
  }
  CRKQuery& Query() { return query_; }

 private:
  CRKQuery query_;
};

TEST(RKQueryDateTime, ModesAgainstAFixedToday) {
  DateDatabase db;
  const CBitVector all = db.All();
  struct Case {
    int mode;
    bool invert;
    std::vector<COleDateTime> dates;
    DateIds expected;
  };
  // Mode 0 takes only today, while 100 to 500 set a first day and have no end, which is why the
  // future file 5 appears. Mode 200 reaches file 3, seven days back, but not file 4, which needs
  // 300; mode 500 takes 365 days back but not 366. Listed dates in mode 1000 count as whole days,
  // so 15:00 finds a file from midnight. Mode 3000 needs exactly two dates, and one or three match
  // nothing.
  const Case cases[] = {
      {0, false, {}, {1, 8}},
      {0, true, {}, {2, 3, 4, 5, 6, 7, 9}},
      {100, false, {}, {1, 2, 5, 8}},
      {200, false, {}, {1, 2, 3, 5, 8}},
      {300, false, {}, {1, 2, 3, 4, 5, 8}},
      {400, false, {}, {1, 2, 3, 4, 5, 8, 9}},
      {500, false, {}, {1, 2, 3, 4, 5, 6, 8, 9}},
      {1000, false, {DateAt(2024, 3, 13, 15), DateAt(2024, 2, 1, 23)}, {3, 9}},
      {1000, false, {}, {}},
      {1000, true, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {3000, false, {DateAt(2024, 3, 12, 14), DateAt(2024, 3, 19, 9)}, {2, 3, 4}},
      {3000, false, {DateAt(2024, 3, 12, 14)}, {}},
      {3000, false, {DateAt(2024, 3, 1), DateAt(2024, 3, 2), DateAt(2024, 3, 30)}, {}},
      {42, false, {}, {}},
      {42, true, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    CRKQueryDateTime filter = db.Filter(c.mode, c.invert, c.dates);
    CRKQueryBase::CResultSet out;
    // Run answers true for an unknown mode or an empty list as well; matching nothing is not a
    // failure.
    EXPECT_TRUE(filter.Run(out, &all, &all)) << c.mode;
    EXPECT_EQ(querycachetest::Matches(out), c.expected) << c.mode << (c.invert ? " inverted" : "");
  }
  // Without originals (or scope) nothing runs and the output stays.
  CRKQueryDateTime filter = db.Filter(0, false);
  CRKQueryBase::CResultSet out;
  out.Add(7, CRKQueryBase::SResultEntry(50, 3));
  EXPECT_FALSE(filter.Run(out, nullptr, &all));
  EXPECT_FALSE(filter.Run(out, &all, nullptr));
  EXPECT_EQ(querycachetest::Matches(out), (DateIds{3}));
}

TEST(RKQueryDateTime, RangeAndWeekAcrossSummerTime) {
  // Set up before any date is stored or compared, so that the whole test works in a zone that has
  // the change.
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  querycachetest::CacheDatabase db(4);
  // Summer time begins on 2024-03-31 at 02:00.
  db.Date(1, DateAt(2024, 3, 31, 23, 59, 59));
  // One second after file 1 and just past the range, which ends with 31 March.
  db.Date(2, DateAt(2024, 4, 1));
  db.Date(3, DateAt(2024, 3, 30, 0, 0, 0));
  db.Date(4, DateAt(2024, 3, 25, 1));
  CRKQuery query(&db.Manager());
  const CBitVector all = db.All();
  CRKQueryDateTime::SParams p;
  p.Mode = 3000;
  // The times of day do not narrow the range. File 3 lies 14 hours before the first date and file
  // 1 almost 15 hours after the second, and both match because whole days are taken.
  p.Dates = {DateAt(2024, 3, 30, 14), DateAt(2024, 3, 31, 9)};
  CRKQueryDateTime range(&query, p);
  CRKQueryBase::CResultSet out;
  range.Run(out, &all, &all);
  EXPECT_EQ(querycachetest::Matches(out), (DateIds{1, 3}));
  // Seven calendar days back from 2024-04-01 reach 2024-03-25, though one of them had 23 hours.
  p.Mode = 200;
  p.Dates.clear();
  CRKQueryDateTime week(&query, p);
  week.SetTodayForTesting(DateAt(2024, 4, 1, 0, 30));
  week.Run(out, &all, &all);
  EXPECT_EQ(querycachetest::Matches(out), (DateIds{1, 2, 3, 4}));
  // One day later the first day taken is 26 March, so file 4 of the 25th drops out.
  week.SetTodayForTesting(DateAt(2024, 4, 2, 0, 30));
  week.Run(out, &all, &all);
  EXPECT_EQ(querycachetest::Matches(out), (DateIds{1, 2, 3}));
}

TEST(RKQueryDateTime, SameDayAsTheOriginals) {
  DateDatabase db;
  const CBitVector all = db.All();
  CRKQueryDateTime filter = db.Filter(2000, false);
  EXPECT_TRUE(filter.RequiresOriginals());
  CRKQueryBase::CResultSet out;
  // In this mode the matches are listed under the original they belong to. File 1 finds file 8 on
  // the same day and is not listed as its own match; file 3 is alone on its day and gets no key at
  // all.
  const CBitVector originals = querycachetest::Set({1, 3});
  EXPECT_TRUE(filter.Run(out, &originals, &all));
  ASSERT_EQ(out.Entries().count(1), 1u);
  EXPECT_EQ(out.Entries().at(1), (std::vector<CRKQueryBase::SResultEntry>{{100, 8}}));
  EXPECT_EQ(out.Entries().count(3), 0u);  // nothing else on its day
  CRKQueryDateTime inverted = db.Filter(2000, true);
  inverted.Run(out, &originals, &all);
  EXPECT_EQ(out.Entries().at(3).size(), 7u);  // every other file but the originals
}

TEST(RKQueryDateTime, RecordBytesWithoutInvert) {
  DateDatabase db;
  CRKQueryDateTime::SParams p;
  p.Reserved = 77;
  p.Mode = 1000;
  p.Invert = true;
  p.Dates = {DateAt(2020, 1, 5, 14)};
  CRKQueryDateTime filter(&db.Query(), p);
  CRKMemFile head(false, 256, 256);
  // The qualified call writes only the part the base class stores, so the expected bytes need not
  // repeat its layout. The date below is likewise written by its own operator.
  filter.CRKQueryBase::Store(&head);
  CRKMemFile file(false, 256, 256);
  filter.Store(&file);
  CRKMemFile date(false, 64, 64);
  date << p.Dates[0];
  std::vector<BYTE> expected(head.GetBuffer(), head.GetBuffer() + head.GetFileSize());
  // Numbers are stored with the low byte first: 77 fills four bytes, and 0xE8, 0x03 is 3 * 256 +
  // 232 = 1000, the mode. The last four bytes are the number of dates. Invert is set in the
  // parameters but has no bytes here.
  for (BYTE b : {1, 0, 77, 0, 0, 0, 0xE8, 0x03, 0, 0, 1, 0, 0, 0}) expected.push_back(b);
  expected.insert(expected.end(), date.GetBuffer(), date.GetBuffer() + date.GetFileSize());
  EXPECT_EQ(std::vector<BYTE>(file.GetBuffer(), file.GetBuffer() + file.GetFileSize()), expected);

  file.Rewind();
  CRKQueryDateTime loaded(&db.Query());
  // Each value differs from the stored one or, like Invert, is absent from the record. The load
  // must replace two dates by one and turn Invert off, not leave it as it was.
  loaded.SetParams({5, 200, true, {DateAt(2021, 1, 1), DateAt(2022, 1, 1)}});
  loaded.Load(&file);
  CRKQueryDateTime::SParams want = p;
  want.Invert = false;
  EXPECT_EQ(loaded.Params(), want);
  // Clear keeps the listed dates.
  loaded.Clear();
  EXPECT_EQ(loaded.Params().Mode, 0);
  EXPECT_EQ(loaded.Params().Reserved, 0);
  EXPECT_EQ(loaded.Params().Dates.size(), 1u);
}

}  // namespace
