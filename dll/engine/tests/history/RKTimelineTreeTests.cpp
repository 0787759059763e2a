// The timeline's tree against its table: files sorted into calendar nodes
// with their events, pruning, moves, loading with progress, rebuilding, and
// failures that must leave memory equal to the rows.
#include <gtest/gtest.h>

#include <clocale>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "dll/engine/tests/support/TimelineTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKStats.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

using timelinetest::CountCode;
using timelinetest::CountRows;
using timelinetest::FileDate;
using timelinetest::KeyText;
using timelinetest::MemoryText;
using timelinetest::TableText;
using timelinetest::TimelineDatabase;
using timelinetest::TreeTimeline;
using TreeKey = CRKTimelineNode::SKey;
using TreeEvents = std::vector<std::pair<UINT, UINT>>;

COleDateTime TreeNoon(int year, int month, int day) { return COleDateTime(year, month, day, 12, 0, 0); }

// The keys from the root down to the file's day node.
std::vector<std::string> TreePathOf(CRKTimeline& timeline, UINT file) {
  std::vector<std::string> path;
  const CRKTimelineNode* node = timeline.GetFileNode(file);
  for (; node && node != timeline.Root(); node = static_cast<const CRKTimelineNode*>(node->Parent()))
    path.insert(path.begin(), KeyText(node->Data().key));
  return path;
}

TEST(RKTimelineTree, MonthAndDayNamesFollowTheRunTimesLocale) {
  struct Case {
    const char16_t* locale;
    const char16_t* month;
    const char16_t* day;
  };
  CRKTimeline timeline(nullptr);
  CRKTimelineNode month(&timeline), day(&timeline);
  month.Set({5, 2024, 3, 0, 0});
  day.Set({7, 2024, 60, 0, 0});
  for (const Case& c : {Case{u"en-US", u"March", u"29 Thursday"}, Case{u"de-DE", u"M\u00e4rz", u"29 Donnerstag"}}) {
    _wsetlocale(LC_ALL, c.locale);
    EXPECT_EQ(month.GetName(), CString(c.month)) << plat::ToUtf8(c.locale);
    EXPECT_EQ(day.GetName(), CString(c.day)) << plat::ToUtf8(c.locale);
  }
  _wsetlocale(LC_ALL, u"C");
}

TEST(RKTimelineTree, FirstFileMakesEveryLevelAndTheNextOnTheDayOnlyUpdatesIt) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}});
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  ASSERT_EQ(timeline.AddFile(1, TreeNoon(2015, 3, 15), true), 10001u);
  // 2015-03-15 is a Sunday: ISO week 11, week 11 counted from Sunday, day 74.
  EXPECT_EQ(TreePathOf(timeline, 1), (std::vector<std::string>{"2/2015/2015/0/0", "3/2015/1/0/0", "4/2015/1/0/0",
                                                               "5/2015/3/0/0", "6/2015/11/3/11", "7/2015/74/0/0"}));
  const TreeEvents first = db.TakeEvents();
  const int day = timeline.GetFileNode(1)->ID();
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(CountCode(first, 420), 6u);
  EXPECT_EQ(first.back(), (std::pair<UINT, UINT>{421, day}));
  EXPECT_EQ(CountRows(db.DB()), 6);
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));

  ASSERT_EQ(timeline.AddFile(2, TreeNoon(2015, 3, 15), true), 10001u);
  EXPECT_EQ(db.TakeEvents(), (TreeEvents{{421, day}}));
  ASSERT_EQ(timeline.AddFile(2, TreeNoon(2015, 3, 15), true), 10001u);
  EXPECT_TRUE(db.TakeEvents().empty());
  EXPECT_EQ(CountRows(db.DB()), 6);
  EXPECT_EQ(timeline.GetFileNode(2)->ID(), day);
  const std::string tree = MemoryText(timeline);
  EXPECT_EQ(tree, TableText(db.DB()));
  EXPECT_EQ(tree, db.ReopenedText());

  CBitVector files;
  EXPECT_TRUE(timeline.GetNodeFiles(0, files));
  EXPECT_EQ(files.Count(), 2u);
  EXPECT_FALSE(timeline.GetNodeFiles(999, files));
  std::vector<UINT> children{77};
  EXPECT_TRUE(timeline.GetNodeChildren(0, children, true));
  EXPECT_EQ(children.size(), 7u);  // kept, then the six levels in depth order
  EXPECT_EQ(children.back(), static_cast<UINT>(day));
}

TEST(RKTimelineTree, WeeksAcrossAMonthEndAndBothWeekNumberings) {
  struct Case {
    bool sundayFirst;
    COleDateTime date;
    TreeKey week;
  };
  const Case cases[] = {
      {true, TreeNoon(2015, 3, 31), {6, 2015, 14, 3, 13}},
      {true, TreeNoon(2015, 4, 1), {6, 2015, 14, 4, 13}},
      {true, TreeNoon(2015, 3, 15), {6, 2015, 11, 3, 11}},
      {false, TreeNoon(2015, 3, 15), {6, 2015, 11, 3, 10}},
  };
  for (const Case& c : cases) {
    TimelineDatabase db({{2000, 1, 1}});
    TreeTimeline timeline(&db.Engine());
    timeline.Data().timelineId = 1;
    timeline.Data().sundayFirst = c.sundayFirst;
    ASSERT_EQ(timeline.AddFile(1, c.date, false), 10001u);
    const CRKTimelineNode* week = timeline.GetNode(c.week);
    ASSERT_NE(week, nullptr) << KeyText(c.week);
    EXPECT_EQ(KeyText(week->Data().key), KeyText(c.week));
    EXPECT_EQ(static_cast<const CRKTimelineNode*>(week->Parent())->Data().key.value, c.week.month);
  }
  // The two days of one ISO week in two months: one week node under each month.
  TimelineDatabase db({{2015, 3, 31}, {2015, 4, 1}});
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  ASSERT_EQ(timeline.AddFile(1, TreeNoon(2015, 3, 31), false), 10001u);
  ASSERT_EQ(timeline.AddFile(2, TreeNoon(2015, 4, 1), false), 10001u);
  EXPECT_NE(timeline.GetNode(cases[0].week), timeline.GetNode(cases[1].week));
  // The year and half-year are shared; March and April lie in two quarters.
  EXPECT_EQ(CountRows(db.DB()), 10);
}

TEST(RKTimelineTree, RemovingTheLastFileOfADayPrunesUpToTheRoot) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}, {2016, 1, 10}});
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  for (UINT id : {1u, 2u}) ASSERT_EQ(timeline.AddFile(id, TreeNoon(2015, 3, 15), false), 10001u);
  ASSERT_EQ(timeline.AddFile(3, TreeNoon(2016, 1, 10), false), 10001u);
  std::vector<int> chain;
  for (const VXGroupBase* node = timeline.GetFileNode(1); node != timeline.Root(); node = node->Parent())
    chain.push_back(node->ID());
  db.TakeEvents();

  ASSERT_EQ(timeline.OnFileRemove(1), 10001u);
  EXPECT_EQ(db.TakeEvents(), (TreeEvents{{421, chain[0]}}));
  ASSERT_EQ(timeline.OnFileRemove(2), 10001u);
  TreeEvents expected{{421, chain[0]}};
  for (const int id : chain) expected.emplace_back(422, id);
  EXPECT_EQ(db.TakeEvents(), expected);
  EXPECT_EQ(timeline.GetNode(TreeKey{2, 2015, 2015, 0, 0}), nullptr);
  EXPECT_EQ(timeline.Data().nodesById.size(), 6u);
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  // A file the tree does not hold changes nothing.
  EXPECT_EQ(timeline.OnFileRemove(1), 10001u);
  EXPECT_TRUE(db.TakeEvents().empty());
}

TEST(RKTimelineTree, UpdatesMoveAFileOnlyWhenItsDateChanged) {
  TimelineDatabase db({{2015, 3, 15}});
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  ASSERT_EQ(timeline.OnFileAdd(1), 10001u);
  EXPECT_EQ(timeline.OnFileAdd(42), 10020u);
  db.TakeEvents();
  EXPECT_EQ(timeline.OnFileUpdate(1, 0), 10001u);
  EXPECT_TRUE(db.TakeEvents().empty());

  db.Redate(1, {2016, 7, 4});
  const CBitVector before = timeline.GetNode(TreeKey{7, 2015, 74, 0, 0})->Data().files;
  for (UINT kind : {1u, 2u}) {
    EXPECT_EQ(timeline.OnFileUpdate(1, kind), 10001u);
    EXPECT_TRUE(db.TakeEvents().empty()) << kind;
  }
  EXPECT_TRUE(timeline.GetNode(TreeKey{7, 2015, 74, 0, 0})->Data().files.Test(1));

  EXPECT_EQ(timeline.OnFileUpdate(1, 0), 10001u);
  const TreeEvents moved = db.TakeEvents();
  EXPECT_EQ(CountCode(moved, 422), 6u);
  EXPECT_EQ(CountCode(moved, 420), 6u);
  EXPECT_EQ(timeline.GetNode(TreeKey{7, 2015, 74, 0, 0}), nullptr);
  ASSERT_NE(timeline.GetFileNode(1), nullptr);
  EXPECT_EQ(KeyText(timeline.GetFileNode(1)->Data().key), "7/2016/186/0/0");
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  EXPECT_FALSE(before.IsEmpty());
}

TEST(RKTimelineTree, OpenRebuildsAnEmptyTableWhenWritableAndDropsOrphans) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 4, 1}, {2019, 12, 31}});
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  for (UINT id : {1u, 2u, 3u}) EXPECT_NE(timeline.GetFileNode(id), nullptr) << id;
  const TreeEvents rebuilt = db.TakeEvents();
  ASSERT_FALSE(rebuilt.empty());
  EXPECT_EQ(rebuilt.front(), (std::pair<UINT, UINT>{423, 0}));
  EXPECT_EQ(rebuilt.back(), (std::pair<UINT, UINT>{424, 1}));
  EXPECT_EQ(CountCode(rebuilt, 420), 0u);
  const std::string tree = MemoryText(timeline);
  EXPECT_EQ(tree, TableText(db.DB()));
  const std::string log = db.LogText();
  EXPECT_NE(log.find("No stored timeline found, creating timeline from database"), std::string::npos);
  EXPECT_NE(log.find("#STS#: \"timeline.loadtime\""), std::string::npos);
  EXPECT_NE(db.Engine().Stats().Snapshot(u"timeline.loadtime").Unit.find(u"ms"), std::u16string::npos);

  // A row whose parent was never read stays out of the tree; the rest loads as stored.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO timeline (tid,ts,pid,bdata) SELECT tid,ts,99999,bdata FROM timeline "
                            u"WHERE oid = (SELECT max(oid) FROM timeline)"),
            0);
  EXPECT_EQ(db.ReopenedText(), tree);
  EXPECT_TRUE(db.TakeEvents().empty());
}

TEST(RKTimelineTree, ARowStoredAfterItsChildrenStillTakesThemOnEitherOpening) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 4, 1}, {2019, 12, 31}});
  // Built from the catalogue into the empty table.
  const std::string tree = db.ReopenedText();
  // The first year's row moves behind every other row of the table; its
  // stored form, and so the id its children name, stays.
  ASSERT_EQ(db.DB().Execute(u"UPDATE timeline SET oid = (SELECT max(oid) FROM timeline) + 1 "
                            u"WHERE oid = (SELECT min(oid) FROM timeline WHERE pid = 0)"),
            0);
  for (const bool behind : {false, true}) {
    TreeTimeline timeline(&db.Engine());
    ASSERT_EQ(timeline.Open(1, behind), 10001u) << behind;
    timeline.WaitForLoad();
    EXPECT_EQ(MemoryText(timeline), tree) << behind;
  }
}

TEST(RKTimelineTree, ADamagedRowEndsTheLoadBehindTheOpeningAsOnTheOpeningThread) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 4, 1}, {2016, 6, 2}, {2019, 12, 31}});
  // Built from the catalogue into the empty table.
  const std::string whole = db.ReopenedText();
  ASSERT_EQ(db.DB().Execute(u"UPDATE timeline SET bdata = substr(bdata, 1, 12) WHERE oid = (SELECT oid FROM "
                            u"timeline ORDER BY oid LIMIT 1 OFFSET (SELECT count(*) / 2 FROM timeline))"),
            0);
  std::string here;
  {
    TreeTimeline timeline(&db.Engine());
    EXPECT_NE(timeline.Open(1), 10001u);
    here = MemoryText(timeline);
  }
  // The rows before the damaged one are in the tree, the rest not.
  EXPECT_NE(here, "");
  EXPECT_NE(here, whole);
  const size_t logged = db.LogText().size();
  TreeTimeline timeline(&db.Engine());
  // The opening answers before the load; the load logs its failure itself.
  ASSERT_EQ(timeline.Open(1, true), 10001u);
  timeline.WaitForLoad();
  EXPECT_EQ(MemoryText(timeline), here);
  EXPECT_NE(db.LogText().find("RKTimelineStorage.cpp", logged), std::string::npos);
}

TEST(RKTimelineTree, OpenOfAReadOnlyDatabaseWithoutRowsStaysEmpty) {
  TimelineDatabase db({{2015, 3, 15}}, true);
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  EXPECT_TRUE(timeline.Root()->Children().empty());
  EXPECT_TRUE(timeline.Data().nodesById.empty());
  EXPECT_TRUE(db.TakeEvents().empty());
}

struct TreeProgress {
  CRKEngine5* engine = nullptr;
  ULONGLONG tick = 1;
  int events = 0;
};

int TreeCountProgress(VXEvent* event, DWORD_PTR value) {
  if (event->Major() == 110 && event->Minor() == 0) ++reinterpret_cast<TreeProgress*>(value)->events;
  return 0;
}

// Every step of the database engine moves the engine's clock 10 s on.
int TreeAdvanceClock(DWORD_PTR value) {
  auto* progress = reinterpret_cast<TreeProgress*>(value);
  progress->tick += 10000;
  progress->engine->SetTickCountForTesting(progress->tick);
  return 0;
}

TEST(RKTimelineTree, OpenSendsProgressAtMostEveryTwoSecondsCheckedEvery50Rows) {
  std::vector<FileDate> dates;
  for (int i = 0; i < 120; ++i) {
    const COleDateTime day(DATE(TreeNoon(2015, 1, 1)) + i * 3);
    dates.push_back({day.GetYear(), day.GetMonth(), day.GetDay()});
  }
  TimelineDatabase db(dates);
  {
    TreeTimeline built(&db.Engine());
    ASSERT_EQ(built.Open(1), 10001u);
  }
  const int rows = CountRows(db.DB());
  ASSERT_GT(rows, 150);
  TreeProgress progress;
  progress.engine = &db.Engine();
  db.Engine().SetOpenerForTesting(&TreeCountProgress, reinterpret_cast<DWORD_PTR>(&progress));
  // A clock that stands still: no progress at all.
  db.Engine().SetTickCountForTesting(5);
  {
    TreeTimeline timeline(&db.Engine());
    ASSERT_EQ(timeline.Open(1), 10001u);
  }
  EXPECT_EQ(progress.events, 0);
  // A clock far ahead at every check: one event per 50 rows, no more.
  {
    CRKSQLite::SPHData handler;
    handler.handler = &TreeAdvanceClock;
    handler.userValue = reinterpret_cast<DWORD_PTR>(&progress);
    handler.steps = 1;
    CRKSQLite::CProgressHandlerWrapper wrapper(&db.DB(), handler);
    TreeTimeline timeline(&db.Engine());
    ASSERT_EQ(timeline.Open(1), 10001u);
  }
  EXPECT_EQ(progress.events, rows / 50);
  db.Engine().SetTickCountForTesting(0);
}

// Inserts refused once the table has that many rows.
void TreeRefuseInsertsFrom(CRKSQLite& db, int rows) {
  CString sql;
  sql.Format(u"CREATE TRIGGER tl_refuse BEFORE INSERT ON timeline WHEN (SELECT count(*) FROM timeline) >= %d "
             u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
             rows);
  ASSERT_EQ(db.Execute(sql.GetString()), 0);
}

TEST(RKTimelineTree, AFailedAddLeavesMemoryAsTheRolledBackRows) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}, {2016, 5, 20}});
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  // The fourth insert, the month, fails: nothing of the first file stays.
  TreeRefuseInsertsFrom(db.DB(), 3);
  const DWORD refused = timeline.AddFile(1, TreeNoon(2015, 3, 15), true);
  EXPECT_NE(refused, 10001u);
  EXPECT_NE(refused, 0u);
  EXPECT_EQ(MemoryText(timeline), "");
  EXPECT_EQ(CountRows(db.DB()), 0);
  ASSERT_EQ(db.DB().Execute(u"DROP TRIGGER tl_refuse"), 0);
  ASSERT_EQ(timeline.AddFile(1, TreeNoon(2015, 3, 15), true), 10001u);

  // Under an existing tree the quarter of a new year fails: year and half-year go again.
  TreeRefuseInsertsFrom(db.DB(), 8);
  EXPECT_NE(timeline.AddFile(3, TreeNoon(2016, 5, 20), true), 10001u);
  EXPECT_EQ(timeline.GetNode(TreeKey{2, 2016, 2016, 0, 0}), nullptr);
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  EXPECT_EQ(MemoryText(timeline), db.ReopenedText());
  ASSERT_EQ(db.DB().Execute(u"DROP TRIGGER tl_refuse"), 0);
  // The ids the rollback freed are handed out again and meet no stale node.
  ASSERT_EQ(timeline.AddFile(3, TreeNoon(2016, 5, 20), true), 10001u);
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  EXPECT_EQ(MemoryText(timeline), db.ReopenedText());

  // A day whose row cannot be written keeps its files as stored, adding and removing.
  ASSERT_EQ(db.DB().Execute(u"CREATE TRIGGER tl_still BEFORE UPDATE ON timeline BEGIN SELECT RAISE(ABORT, 'x'); END"),
            0);
  EXPECT_NE(timeline.AddFile(2, TreeNoon(2015, 3, 15), true), 10001u);
  EXPECT_NE(timeline.OnFileRemove(1), 10001u);
  const CRKTimelineNode* day = timeline.GetNode(TreeKey{7, 2015, 74, 0, 0});
  ASSERT_NE(day, nullptr);
  EXPECT_TRUE(day->Data().files.Test(1));
  EXPECT_FALSE(day->Data().files.Test(2));
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
}

TEST(RKTimelineTree, AFailedRebuildKeepsTheTreeAndTheRows) {
  TimelineDatabase db({{2015, 3, 15}, {2016, 5, 20}});
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  const std::string tree = MemoryText(timeline);
  ASSERT_FALSE(tree.empty());
  db.TakeEvents();

  TreeRefuseInsertsFrom(db.DB(), 0);
  EXPECT_FALSE(timeline.RebuildTimeLine(1, 0, 0, 0));
  EXPECT_EQ(db.TakeEvents(), (TreeEvents{{423, 0}, {424, 0}}));
  EXPECT_EQ(MemoryText(timeline), tree);
  EXPECT_EQ(TableText(db.DB()), tree);
  // Only the calendar timeline exists.
  EXPECT_FALSE(timeline.RebuildTimeLine(2, 0, 0, 0));
  EXPECT_TRUE(db.TakeEvents().empty());
  EXPECT_EQ(MemoryText(timeline), tree);
}

std::vector<UINT> TreeDaysUpdated(const TreeEvents& events) {
  std::vector<UINT> days;
  for (const auto& [code, node] : events)
    if (code == 421) days.push_back(node);
  return days;
}

TEST(RKTimelineTree, ARebuildStoresTheBytesThatAddingEachFileStored) {
  // Many files of one day, weeks across month ends, years in no order, a
  // leap day, and the days around years' and months' ends (ISO weeks of the
  // year before and after, weeks 0 and 53 counted from Sunday), each coming
  // back after files of later days.
  const FileDate edges[] = {{2019, 12, 29}, {2019, 12, 30}, {2019, 12, 31}, {2020, 1, 1}, {2020, 12, 31},
                            {2021, 1, 1},   {2021, 1, 3},   {2016, 12, 31}, {2017, 1, 1}, {2018, 4, 30},
                            {2018, 5, 1},   {2016, 3, 1}};
  std::vector<FileDate> dates;
  for (int i = 0; i < 300; ++i) {
    if (i % 4 == 0) {
      dates.push_back({2016, 2, 29});
    } else if (i % 4 == 1) {
      dates.push_back(edges[(i / 4) % std::size(edges)]);
    } else {
      const COleDateTime day(DATE(TreeNoon(2019 - i % 5, 1, 1)) + (i * 37) % 365);
      dates.push_back({day.GetYear(), day.GetMonth(), day.GetDay()});
    }
  }
  TimelineDatabase db(dates);
  // A row of another timeline: the ids of both ways come after it.
  ASSERT_EQ(db.DB().Execute(u"INSERT INTO timeline (oid,tid,ts,pid,bdata) VALUES(5000,2,0,0,x'00')"), 0);
  TreeTimeline timeline(&db.Engine());
  timeline.Data().timelineId = 1;
  // As files come in one by one when a folder is scanned.
  for (UINT id = 1; id <= dates.size(); ++id) ASSERT_EQ(timeline.OnFileAdd(id), 10001u) << id;
  const std::vector<std::string> added = timelinetest::StoredRows(db.DB());
  ASSERT_GT(added.size(), 100u);
  ASSERT_EQ(added.front().substr(0, 5), "5001<");
  const std::vector<UINT> addedDays = TreeDaysUpdated(db.TakeEvents());
  ASSERT_EQ(addedDays.size(), dates.size());

  ASSERT_TRUE(timeline.RebuildTimeLine(1, 0, 0, 0));
  EXPECT_EQ(timelinetest::StoredRows(db.DB()), added);
  const TreeEvents rebuilt = db.TakeEvents();
  ASSERT_GE(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt.front(), (std::pair<UINT, UINT>{423, 0}));
  EXPECT_EQ(rebuilt.back(), (std::pair<UINT, UINT>{424, 1}));
  // One update of its day for each file, as adding gave.
  EXPECT_EQ(TreeDaysUpdated(rebuilt), addedDays);
  EXPECT_EQ(rebuilt.size(), addedDays.size() + 2);
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  EXPECT_EQ(MemoryText(timeline), db.ReopenedText());
}

// Dates whose calendar day is easy to get wrong, each file in turn: the
// same day again at other hours, a time that rounds into the next day,
// days before 1899-12-30 (whose time counts the other way), files without
// a capture date (their last update, in local time) and files whose date is
// not valid at all; last updates in a zone nine hours ahead of UTC.
struct TreeRebuildDate {
  DATE date;
  bool captured;  // the capture date; else the file's last update, UTC
};

const std::vector<TreeRebuildDate> kTreeRebuildDates = {
    {DATE(TreeNoon(2019, 3, 31)), true},
    {DATE(COleDateTime(2019, 3, 31, 8, 0, 0)), true},
    // 23:59:59.8 is midnight of April 1st to the second.
    {DATE(COleDateTime(2019, 3, 31, 23, 59, 59)) + 0.8 / 86400.0, true},
    {DATE(COleDateTime(2019, 4, 1, 10, 0, 0)), true},
    {DATE(COleDateTime(2019, 3, 31, 23, 59, 59)), true},
    {-1.75, true},  // 1899-12-29 18:00
    {-1.25, true},  // 1899-12-29 06:00
    {-0.5, true},   // 1899-12-30 12:00
    {0.25, true},   // 1899-12-30 06:00
    {DATE(COleDateTime(2020, 6, 1, 10, 0, 0)), false},
    {DATE(COleDateTime(2020, 6, 1, 10, 0, 0)) + 0.3 / 86400.0, false},  // the same second
    {DATE(COleDateTime(2020, 6, 1, 23, 30, 0)), false},                 // the next day at UTC+9
    {1.0e9, false},  // beyond every date: no valid local time
    {DATE(TreeNoon(2016, 2, 29)), true},
    {1.0e9, false},
    {DATE(COleDateTime(2020, 6, 1, 10, 0, 0)), false},
    {DATE(TreeNoon(2019, 3, 31)), true},
};

TEST(RKTimelineTree, ARebuildSortsEveryKindOfDateAsAddingEachFileDid) {
  testsupport::ScopedTimeZone zone("JST-9");
  for (const bool sundayFirst : {true, false}) {
    SCOPED_TRACE(sundayFirst ? "weeks from Sunday" : "weeks from Monday");
    TimelineDatabase db(std::vector<FileDate>(kTreeRebuildDates.size(), FileDate{2000, 1, 1}));
    for (UINT id = 1; id <= kTreeRebuildDates.size(); ++id) {
      const TreeRebuildDate& dated = kTreeRebuildDates[id - 1];
      CRKCatFile5 record;
      ASSERT_EQ(db.Engine().Catalog().LookupFile(id, record), 10001u);
      if (dated.captured) {
        record.Properties().DateTime = dated.date;
      } else {
        record.Properties().StateFlags &= ~CRKCatFile5::eStateDateTime;
        record.Properties().LastUpdated = dated.date;
      }
      ASSERT_EQ(db.Engine().Catalog().UpdateFile(record), 10001u);
    }
    TreeTimeline timeline(&db.Engine());
    timeline.Data().timelineId = 1;
    timeline.Data().sundayFirst = sundayFirst;
    for (UINT id = 1; id <= kTreeRebuildDates.size(); ++id) ASSERT_EQ(timeline.OnFileAdd(id), 10001u) << id;
    const std::vector<std::string> added = timelinetest::StoredRows(db.DB());
    const std::vector<UINT> addedDays = TreeDaysUpdated(db.TakeEvents());
    ASSERT_EQ(addedDays.size(), kTreeRebuildDates.size());

    ASSERT_TRUE(timeline.RebuildTimeLine(1, 0, 0, 0));
    EXPECT_EQ(timelinetest::StoredRows(db.DB()), added);
    EXPECT_EQ(TreeDaysUpdated(db.TakeEvents()), addedDays);
    EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
    // The same day node for the same day, another for the day a time rounds into.
    for (UINT id = 1; id <= 12; ++id) ASSERT_NE(timeline.GetFileNode(id), nullptr) << id;
    EXPECT_EQ(timeline.GetFileNode(1), timeline.GetFileNode(2));
    EXPECT_EQ(timeline.GetFileNode(3), timeline.GetFileNode(4));
    EXPECT_NE(timeline.GetFileNode(3), timeline.GetFileNode(5));
    EXPECT_EQ(timeline.GetFileNode(5), timeline.GetFileNode(1));
    EXPECT_EQ(timeline.GetFileNode(6), timeline.GetFileNode(7));
    EXPECT_EQ(timeline.GetFileNode(8), timeline.GetFileNode(9));
    EXPECT_NE(timeline.GetFileNode(7), timeline.GetFileNode(8));
    EXPECT_EQ(timeline.GetFileNode(10), timeline.GetFileNode(11));
    EXPECT_NE(timeline.GetFileNode(11), timeline.GetFileNode(12));
  }
}

TEST(RKTimelineTree, ARebuildWhoseDaysCannotBeStoredKeepsTheTreeAndTheRows) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}, {2016, 5, 20}});
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  const std::string tree = MemoryText(timeline);
  const std::vector<std::string> rows = timelinetest::StoredRows(db.DB());
  db.TakeEvents();
  // New nodes are stored, but no row may take files, written as it is made
  // or later: the rows of nodes without files are the shortest.
  const int empty = CountRows(db.DB(), u"SELECT min(length(bdata)) FROM timeline");
  ASSERT_GT(empty, 0);
  for (const char* when : {"INSERT", "UPDATE"}) {
    const std::string trigger = std::string("CREATE TRIGGER tl_nofiles_") + when + " BEFORE " + when +
                                " ON timeline WHEN length(NEW.bdata) > " + std::to_string(empty) +
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(db.DB().Execute(CString(plat::FromUtf8(trigger).c_str())), 0) << trigger;
  }
  EXPECT_FALSE(timeline.RebuildTimeLine(1, 0, 0, 0));
  EXPECT_EQ(db.TakeEvents(), (TreeEvents{{423, 0}, {424, 0}}));
  EXPECT_EQ(MemoryText(timeline), tree);
  EXPECT_EQ(timelinetest::StoredRows(db.DB()), rows);
}

TEST(RKTimelineTree, ATransactionHeldElsewhereRefusesEveryChange) {
  TimelineDatabase db({{2015, 3, 15}, {2016, 5, 20}});
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  const std::string tree = MemoryText(timeline);
  testsupport::SQLiteWriteLock lock(db.PosixPath(), "INSERT INTO timeline (tid) VALUES (7)");
  ASSERT_TRUE(lock.Held());
  EXPECT_EQ(timeline.AddFile(2, TreeNoon(2017, 1, 1), true), 10000u);
  EXPECT_EQ(timeline.OnFileRemove(1), 10000u);
  // The rebuild empties the tree first and, refused, reads it back.
  EXPECT_FALSE(timeline.RebuildTimeLine(1, 0, 0, 0));
  EXPECT_EQ(MemoryText(timeline), tree);
  EXPECT_EQ(timeline.RunDiagnosis(), 0);
  lock.Release();
  EXPECT_EQ(TableText(db.DB()), tree);
}

TEST(RKTimelineTree, DiagnosisCountsTheDaysOfFilesGoneBehindItsBack) {
  TimelineDatabase db({{2015, 3, 15}, {2015, 3, 15}, {2016, 5, 20}, {2017, 2, 2}});
  TreeTimeline timeline(&db.Engine());
  ASSERT_EQ(timeline.Open(1), 10001u);
  EXPECT_EQ(timeline.RunDiagnosis(), 0);
  for (UINT id : {2u, 3u, 4u}) ASSERT_EQ(db.Engine().Catalog().RemoveFile(id), 10001u);
  db.TakeEvents();
  EXPECT_EQ(timeline.RunDiagnosis(), 3);
  EXPECT_TRUE(db.TakeEvents().empty());
  EXPECT_EQ(MemoryText(timeline), TableText(db.DB()));
  EXPECT_TRUE(timeline.GetNode(TreeKey{7, 2015, 74, 0, 0})->Data().files.Test(1));
  EXPECT_FALSE(timeline.GetNode(TreeKey{7, 2015, 74, 0, 0})->Data().files.Test(2));
  EXPECT_EQ(timeline.RunDiagnosis(), 0);
}

}  // namespace
