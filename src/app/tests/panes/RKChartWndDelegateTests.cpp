// The chart data worker on real catalogues with md_tag_data rows: the
// groupings as one table of cases (order by count and by name, the empty
// value, the substring, the cut-off with and without the rest item, an
// unknown tag, months, a folder valued by its whole size), each checked as
// names, amounts and file sets; the same chart on the database opened
// read-only through the temporary table; a transaction that cannot begin
// reported as a failure; title case; and a stop during a grouping over a
// million files that ends at once with no items and the message's wParam 1.
#include "src/app/panes/RKChartWndDelegate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatFile5.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/panes/ChartTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Runs the chart worker against small catalogues and compares what it produces as text. A test
// opens the catalogue through the fixture, adds tag rows, sets up a layout and starts the worker
// with a set of file ids. The worker reports by a message to the fixture's window, so the test
// thread has to pump messages to see a run end, and then waits for the thread. Items are read
// under the worker's item lock. A wParam of 0 means the run was not stopped, which includes a
// failed one, so failure is checked separately.
typedef CRKChartWnd::CChartLayout ChartWorkerLayout;
typedef CRKChartWndDelegate::SChartItem ChartWorkerItem;

// The panel: notes each report's wParam.
class ChartWorkerReports : public CWnd {
 public:
  // Grows over the whole test and is not cleared between runs; waiting code compares its size with
  // the size before the start.
  std::vector<WPARAM> reports;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Noted when the test thread dispatches the message, not when the worker posts it.
    if (message == CRKChartWndDelegate::Message()) reports.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

std::string ChartWorkerText(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The ids of the set bits joined by commas, such as "1,2,3"; an empty set gives an empty text.
std::string ChartWorkerIds(const CBitVector& ids) {
  std::vector<unsigned int> list;
  ids.Convert(list);
  std::string text;
  for (unsigned int id : list) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// An item as text: "name=amount[files]".
std::string ChartWorkerItems(CRKChartWndDelegate& worker) {
  // Held until the whole text is built, since a running worker may replace the list meanwhile.
  // Items keep the worker's order, so comparing the text also checks the sorting. The amount is
  // cast to an integer to print 2 rather than 2.000000.
  VXCriticalSectionLock lock(&worker.ItemLock());
  std::string text;
  for (const ChartWorkerItem& item : worker.Items()) {
    if (!text.empty()) text += " ";
    text += ChartWorkerText(item.Name) + "=" + std::to_string(static_cast<long long>(item.Amount())) + "[" +
            ChartWorkerIds(item.Files) + "]";
  }
  return text;
}

CBitVector ChartWorkerSet(const std::vector<unsigned int>& ids) { return CBitVector(ids); }

// The May and June 2021 files (1 to 3, 4 and 5) have their dates from the metadata.
void ChartWorkerShape(CRKCatFile5& file) {
  // Called for the files of the fixture catalogue as it is made. The flag is added to those
  // already set. The id also serves as the day, so file 4 gets noon on 4 June 2021; files above 5
  // keep the dates the fixture gave them.
  const UINT id = file.Oid();
  if (id > 5) return;
  file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
  file.Properties().DateTime = COleDateTime(2021, id <= 3 ? 5 : 6, static_cast<int>(id), 12, 0, 0).m_dt;
}

class ChartWorker : public ::testing::Test {
 protected:
  // Without the program's texts (the thread test: the sanitizer's build
  // makes no strips for the shipped resource file) the layouts' templates
  // keep their markers, which the worker does not read.
  bool Open(UINT fileCount, UINT folderCount = 2, bool programTexts = true) {
    // The resources are loaded before a test makes its first layout. Any step that fails gives
    // false, and TearDown copes with what was opened up to then.
    if (!program_.Started() || (programTexts && !LoadShipped())) return false;
    // Opened at the worker's trace level because the read-only test looks for pieces of the SQL
    // statements in this log.
    log_.Open(folder_.Win(u"chart.log"), CRKChartWndDelegate::kTraceLevel);
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"chart", fileCount, folderCount, ChartWorkerShape);
    // The window is never shown; it exists to give the worker a handle to post to, so it has to be
    // there before a worker is constructed.
    return engine_ && reports_.CreateEx(0, nullptr, u"chart", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
  }
  // Also runs after a test that returned early or whose Open failed, hence the checks on window
  // and engine. The workers are locals of the test bodies and are gone by now. The engine was
  // given a pointer to the log, so it is closed first.
  void TearDown() override {
    if (reports_.GetSafeHwnd()) reports_.DestroyWindow();
    if (engine_) engine_->Close(nullptr, 0);
    log_.Close();
  }
  static bool LoadShipped() { return charttest::LoadShippedResources(); }
  // Returns the key under which the new tag is set as a layout's tag property.
  CString AddTag(CRKEngine5& engine, const char16_t* name, const std::vector<std::pair<UINT, std::u16string>>& rows) {
    return charttest::AddTag(engine, name, rows);
  }
  // Runs the layout over the files to its message; the message's wParam.
  WPARAM Run(CRKChartWndDelegate& worker, const ChartWorkerLayout& layout, const CBitVector& files) {
    // Taken before the start, so a report from an earlier run does not count as this one's.
    const size_t before = reports_.reports.size();
    EXPECT_TRUE(worker.Start(layout, files));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return reports_.reports.size() > before; }));
    // The message can arrive while the thread is still finishing, so the thread's end is awaited
    // as well before the caller looks at the worker.
    EXPECT_TRUE(worker.WaitForThreadEnd(INFINITE));
    // 99 is a value that no test expects; it stands for no report at all, where back() on the
    // empty list would be undefined.
    return reports_.reports.empty() ? 99 : reports_.reports.back();
  }
  std::string LogText() {
    // Without the flush, lines still buffered would be missing from the file that is read next.
    log_.Flush();
    return testsupport::LogFileAsUtf8(folder_.Posix("chart.log"));
  }

  // The order of these members matters, as C++ constructs them downwards and destroys them
  // upwards. The program is built from the folder, and the engine holds pointers to the log and
  // the file system, so all three have to be declared before what uses them.
  testsupport::TestFolder folder_;
  panetest::Program program_{folder_};
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  ChartWorkerReports reports_;
};

TEST_F(ChartWorker, GroupsOrdersAndCutsAsTheLayoutSays) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(12));
  CRKEngine5& e = *engine_;
  const CString bab = AddTag(e, u"Bab", {{1, u"b"}, {2, u"a"}, {3, u"a"}});
  // File 4 has a row with an empty text, which is shown as "?" and is an item of its own, unlike a
  // file without any row.
  const CString empty = AddTag(e, u"Empty", {{4, u""}, {5, u"x"}});
  // The substring "2,3" takes three characters from the second on, so "2021-05-04" becomes "021".
  const CString date = AddTag(e, u"Date", {{6, u"2021-05-04"}});
  // With a cut-off of two, a and b remain. The rest item then holds file 6 with c, file 7 with d
  // and also file 8, which has no row for this tag but is in the set.
  const CString four = AddTag(e, u"Four", {{1, u"a"}, {2, u"a"}, {3, u"a"}, {4, u"b"}, {5, u"b"}, {6, u"c"}, {7, u"d"}});
  // The result is ordered by the title-cased names: Prime comes first although its stored text
  // sorts after ZOOM and Zoom.
  const CString lens = AddTag(e, u"Lens", {{1, u"Zoom"}, {2, u"ZOOM"}, {3, u"prime"}, {4, u"zoom"}});
  const CString number = AddTag(e, u"Number", {{1, u"10"}, {2, u"9"}, {3, u"10"}});
  // Source, sort and norm are data values of the layout's choices. In these rows sort 10 is by
  // name upwards, 40 by name downwards, 50 by count downwards and 30 by value; norm 3 is title
  // case.
  const struct Case {
    const char* what;
    CString tag;
    int source;
    int sort;
    int cutOff;
    bool other;
    const char16_t* substr;
    int norm;
    std::vector<unsigned int> files;
    const char* items;
  } cases[] = {
      {"by count, descending", bab, 0, 50, 20, false, nullptr, 0, {1, 2, 3}, "a=2[2,3] b=1[1]"},
      {"by name, descending", bab, 0, 40, 20, false, nullptr, 0, {1, 2, 3}, "b=1[1] a=2[2,3]"},
      {"an empty value", empty, 0, 10, 20, false, nullptr, 0, {4, 5}, "?=1[4] x=1[5]"},
      {"a substring", date, 0, 10, 20, false, u"2,3", 0, {6}, "021=1[6]"},
      {"cut after two, with the rest", four, 0, 50, 2, true, nullptr, 0, {1, 2, 3, 4, 5, 6, 7, 8},
       "a=3[1,2,3] b=2[4,5] Other=3[6,7,8]"},
      {"nothing outside the items", bab, 0, 50, 20, true, nullptr, 0, {1, 2, 3}, "a=2[2,3] b=1[1]"},
      // Stored ZOOM, Zoom, prime, zoom: only the first two meet.
      {"title case joins adjacent values only", lens, 0, 10, 20, false, nullptr, 3, {1, 2, 3, 4},
       "Prime=1[3] Zoom=1[4] Zoom=2[1,2]"},
      // Stored texts order by their characters, the value sort by the numbers they hold.
      {"by name, texts of numbers", number, 0, 10, 20, false, nullptr, 0, {1, 2, 3}, "10=2[1,3] 9=1[2]"},
      {"by value", number, 0, 30, 20, false, nullptr, 0, {1, 2, 3}, "9=1[2] 10=2[1,3]"},
      {"an unknown tag", u"ChartTest\\None\\None\\0", 0, 50, 20, false, nullptr, 0, {1, 2}, ""},
      {"an unknown tag, with the rest", u"ChartTest\\None\\None\\0", 0, 50, 20, true, nullptr, 0, {1, 2},
       "Other=2[1,2]"},
      {"months", u"", 120, 10, 20, false, nullptr, 0, {1, 2, 3, 4, 5}, "05/2021=3[1,2,3] 06/2021=2[4,5]"},
  };
  // One worker serves all the cases, so items or a failure left over from the previous run would
  // show up in the next.
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so that no setting carries over from the row before.
    ChartWorkerLayout layout;
    layout.VXPGetProperty(ChartWorkerLayout::ePropTag)->SetString(c.tag);
    ASSERT_TRUE(layout.VXPGetProperty(ChartWorkerLayout::ePropDataSource)->SetStringChoiceFromData(c.source));
    ASSERT_TRUE(layout.VXPGetProperty(ChartWorkerLayout::ePropSortMode)->SetStringChoiceFromData(c.sort));
    ASSERT_TRUE(layout.VXPGetProperty(ChartWorkerLayout::ePropNormalize)->SetStringChoiceFromData(c.norm));
    layout.VXPGetProperty(ChartWorkerLayout::ePropCutOff)->SetInt(c.cutOff);
    layout.VXPGetProperty(ChartWorkerLayout::ePropShowOther)->SetBool(c.other);
    // Without a substring the property stays null as in a new layout, instead of being set to an
    // empty text.
    if (c.substr) layout.VXPGetProperty(ChartWorkerLayout::ePropSubstring)->SetString(c.substr);
    EXPECT_EQ(Run(worker, layout, ChartWorkerSet(c.files)), 0u);
    // Takes the item lock itself and lets it go again before the lock below is taken for the
    // remaining checks.
    EXPECT_EQ(ChartWorkerItems(worker), c.items);
    VXCriticalSectionLock lock(&worker.ItemLock());
    EXPECT_FALSE(worker.Failed());
    // Each run has to give back its database connection, not just the last one.
    EXPECT_TRUE(worker.ReleasedConnectionForTesting());
  }
}

TEST_F(ChartWorker, AFolderIsValuedByAllItsFilesOnce) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(12));
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  ChartWorkerLayout layout;
  ASSERT_TRUE(layout.VXPGetProperty(ChartWorkerLayout::ePropDataSource)->SetStringChoiceFromData(ChartWorkerLayout::eSourceFolders));
  // Files 1 and 3 lie in the first folder, with 5, 7, 9 and 11 (1000 + id bytes each).
  EXPECT_EQ(Run(worker, layout, ChartWorkerSet({1, 3})), 0u);
  VXCriticalSectionLock lock(&worker.ItemLock());
  ASSERT_EQ(worker.Items().size(), 1u);
  // A reference into the worker's list, valid because the lock above is held to the end of the
  // test.
  const ChartWorkerItem& item = worker.Items().front();
  // The bar is named by the folder's POSIX path.
  EXPECT_EQ(ChartWorkerText(item.Name), "/Fixture/");
  EXPECT_EQ(item.Flags, 0x401u);
  // The six files add up to 6 * 1000 + (1 + 3 + 5 + 7 + 9 + 11) = 6036. Only two of them were
  // passed in, so the folder's whole size counts, and counting it once per passed file would give
  // 12072.
  EXPECT_EQ(item.Amount(), 6036.0);
  // The item carries no file set, even though files 1 and 3 led to this folder.
  EXPECT_TRUE(item.Files.IsEmpty());
}

TEST_F(ChartWorker, AReadOnlyDatabaseGivesTheSameItemsThroughATemporaryTable) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(300));
  std::vector<std::pair<UINT, std::u16string>> rows;
  std::vector<unsigned int> ids;
  for (UINT id = 1; id <= 250; ++id) {
    // Seven names, "Lens 0" to "Lens 6". Of the 250 files, 245 fill 35 full rounds and the last
    // five go to 1 to 5, so those names have 36 files and the other two 35.
    rows.push_back({id, u"Lens " + plat::FromUtf8(std::to_string(id % 7))});
    ids.push_back(id);
  }
  const CString key = AddTag(*engine_, u"Lens", rows);
  ChartWorkerLayout layout;
  layout.VXPGetProperty(ChartWorkerLayout::ePropTag)->SetString(key);
  std::string writable;
  {
    // Lives in a block of its own so that it is gone before the engine it points to is closed and
    // replaced.
    CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
    EXPECT_EQ(Run(worker, layout, ChartWorkerSet(ids)), 0u);
    writable = ChartWorkerItems(worker);
  }
  // Two empty results would match as well, so the first one must hold something.
  ASSERT_NE(writable, "");
  // Closed explicitly, because the assignment below opens the same catalogue before it destroys
  // the old engine object.
  engine_->Close(nullptr, 0);
  engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"chart", true);
  ASSERT_TRUE(engine_);
  ASSERT_TRUE(engine_->IsReadOnly());
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  EXPECT_EQ(Run(worker, layout, ChartWorkerSet(ids)), 0u);
  EXPECT_EQ(ChartWorkerItems(worker), writable);
  const std::string log = LogText();
  // The log stays open over both runs. It must contain a read from a table whose name begins with
  // chart_, and no statement may pick the files by a list of ids.
  EXPECT_NE(log.find("FROM chart_"), std::string::npos) << log;
  EXPECT_EQ(log.find("d.oid IN ("), std::string::npos) << log;
}

TEST_F(ChartWorker, ATransactionThatCannotBeginIsAFailureNotAnEmptyChart) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(12));
  ChartWorkerLayout layout;
  layout.VXPGetProperty(ChartWorkerLayout::ePropTag)->SetString(AddTag(*engine_, u"Bab", {{1, u"b"}, {2, u"a"}}));
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  // Makes only the first transaction fail, so the second run on the same worker can succeed.
  bool failed = false;
  worker.SetBeforeTransactionHookForTesting([&] {
    if (!failed) engine_->DB().FailBeginForTesting();
    failed = true;
  });
  // A failed run reports 0 like a good one; only Failed and the reason tell them apart from an
  // empty chart.
  EXPECT_EQ(Run(worker, layout, ChartWorkerSet({1, 2})), 0u);
  {
    // The block releases the lock before the next run. Held any longer, it would block the
    // worker's thread while this one waits for it.
    VXCriticalSectionLock lock(&worker.ItemLock());
    EXPECT_TRUE(worker.Failed());
    EXPECT_NE(ChartWorkerText(worker.FailureReason()).find("transaction"), std::string::npos);
    EXPECT_TRUE(worker.Items().empty());
  }
  EXPECT_TRUE(worker.ReleasedConnectionForTesting());
  // The next run reads again.
  EXPECT_EQ(Run(worker, layout, ChartWorkerSet({1, 2})), 0u);
  EXPECT_EQ(ChartWorkerItems(worker), "b=1[1] a=1[2]");
}

TEST_F(ChartWorker, NoFilesPostAtOnceWithoutAThread) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(4));
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  // The report still comes as a message, so Run pumps for it as usual, and its wait for the thread
  // returns true although none was started.
  EXPECT_EQ(Run(worker, ChartWorkerLayout(), CBitVector()), 0u);
  EXPECT_EQ(worker.ThreadId(), 0u);
  EXPECT_EQ(ChartWorkerItems(worker), "");
}

TEST(ChartWorkerText, TitleCaseStartsEachWordAfterASeparatorAndReusesItsBuffer) {
  // Title casing needs neither a window nor an engine, so both are null here and no catalogue is
  // opened.
  CRKChartWndDelegate worker(nullptr, nullptr);
  const struct {
    const char16_t* text;
    const char* title;
  } cases[] = {
      {u"canon EOS r5", "Canon Eos R5"},      {u"ef24-70MM/2.8l", "Ef24-70mm/2.8l"},
      {u"a.b|c:d\\e\tf", "A.B|C:D\\E\tF"},     {u"  über straße", "  Über Straße"},
      {u"", ""},
  };
  // A digit at the start of a word counts as its first character: in "2.8l" the l stays small,
  // while the r of "r5" follows a space and becomes large.
  for (const auto& c : cases) EXPECT_EQ(ChartWorkerText(worker.ToTitleCase(c.text)), c.title) << c.title;
  EXPECT_EQ(worker.TitleCaseCapacityForTesting(), 4094u);
  const CString longText(u'x', 3000);
  EXPECT_EQ(worker.ToTitleCase(longText).GetLength(), 3000);
  // A text of 3000 characters makes the buffer grow to 2 * 3000 + 1024 = 7024. The short text
  // after it leaves the capacity there, as the buffer does not shrink.
  EXPECT_EQ(worker.TitleCaseCapacityForTesting(), 2u * 3000 + 1024);
  worker.ToTitleCase(u"short");
  EXPECT_EQ(worker.TitleCaseCapacityForTesting(), 2u * 3000 + 1024);
}

TEST_F(ChartWorker, AStopDuringAMillionFilesEndsAtOnceWithNoItems) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(4));
  // Adds the tag without rows; its oid is then used to fill the table by SQL, much faster than a
  // million single rows.
  const CString key = AddTag(*engine_, u"Lens", {});
  const UINT oid = engine_->Metabase().GetOid(key);
  CString fill;
  // The recursive query counts from 1 to 1000000 and writes one row for each number, with 37
  // different names. The doubled percent sign becomes a single one in Format, which makes it SQL's
  // modulo.
  fill.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
              u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) SELECT i,%u,'Lens ' || (i %% 37),NULL FROM n",
              oid);
  ASSERT_EQ(engine_->DB().Execute(fill), 0);
  // One bit more than there are files, because ids start at 1: all bits are set and bit 0 is
  // cleared again.
  CBitVector all(1000001);
  all.Set();
  all.Clear(0);
  ChartWorkerLayout layout;
  layout.VXPGetProperty(ChartWorkerLayout::ePropTag)->SetString(key);
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  // The count before the start. Once it has risen, the database is executing the worker's
  // statement, so the stop meets a running query and not a thread that has yet to begin.
  const ULONG callsBefore = worker.ProgressCallsForTesting();
  ASSERT_TRUE(worker.Start(layout, all));
  // Stopped once the database is working on it.
  ASSERT_TRUE(testsupport::Eventually([&] { return worker.ProgressCallsForTesting() > callsBefore; }));
  const auto begin = std::chrono::steady_clock::now();
  // Waits without a limit, so a slow stop fails the time check below instead of ending the wait
  // early.
  EXPECT_TRUE(worker.KillAndWait(INFINITE));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  EXPECT_LT(elapsed.count(), 200);
  // The report was posted while this thread was blocked in the stop, so it is seen only after
  // pumping.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !reports_.reports.empty(); }));
  // Exactly one report, with 1 for stopped; a second one for a finished run would fail here.
  EXPECT_EQ(reports_.reports, std::vector<WPARAM>{1});
  EXPECT_TRUE(worker.WaitForThreadEnd(INFINITE));
  EXPECT_EQ(ChartWorkerItems(worker), "");
  EXPECT_TRUE(worker.ReleasedConnectionForTesting());
}

// The panel's right click reads the items under the item lock while a run
// builds its own; under ThreadSanitizer this reports any unguarded access.
class ChartWorkerThreads : public ChartWorker {};

TEST_F(ChartWorkerThreads, ReadingTheItemsDuringARunIsGuarded) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Open(4, 2, false));
  const CString key = AddTag(*engine_, u"Lens", {});
  CString fill;
  fill.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
              u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) SELECT i,%u,'Lens ' || (i %% 13),NULL FROM n",
              engine_->Metabase().GetOid(key));
  ASSERT_EQ(engine_->DB().Execute(fill), 0);
  // Bits 0 to 20000 with bit 0 cleared, for the ids 1 to 20000.
  CBitVector all(20001);
  all.Set();
  all.Clear(0);
  ChartWorkerLayout layout;
  layout.VXPGetProperty(ChartWorkerLayout::ePropTag)->SetString(key);
  layout.VXPGetProperty(ChartWorkerLayout::ePropShowOther)->SetBool(true);
  CRKChartWndDelegate worker(reports_.GetSafeHwnd(), engine_.get());
  std::string first;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // The reports of the earlier rounds are still in the list, so each round waits for one more
    // than it found.
    const size_t before = reports_.reports.size();
    ASSERT_TRUE(worker.Start(layout, all));
    size_t reads = 0;
    std::string last;
    // Reads as the panel's right click does, until the run has reported.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
      // Runs on this thread again and again while the worker's thread builds its items; the
      // reading under the lock is what matters here, not the text it returns.
      last = ChartWorkerItems(worker);
      ++reads;
      return reports_.reports.size() > before;
    }));
    // Only after the thread has ended is the list final for the comparison below.
    EXPECT_TRUE(worker.WaitForThreadEnd(INFINITE));
    EXPECT_GT(reads, 0u);
    // Each run gives the same items (their order is the layout's default,
    // which the program's texts would choose).
    const std::string items = ChartWorkerItems(worker);
    // 20000 is 13 * 1538 + 6, so the names 1 to 6 get one row more than the others, 1539. The
    // search text ends at the bracket to leave out the long list of ids.
    EXPECT_NE(items.find("Lens 6=1539["), std::string::npos) << items.substr(0, 80);
    // The first run sets the text that the later runs have to repeat exactly, order included.
    if (run == 0) first = items;
    EXPECT_EQ(items, first);
  }
}

}  // namespace
