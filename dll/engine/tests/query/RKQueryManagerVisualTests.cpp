// The visual query data on a real database: JPEG thumbnails drawn by the
// test, stored, updated, copied, removed and rebuilt against vxv_core, and
// the three caches loaded from the rows of our own form only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/EngineFilesTestSupport.h"
#include "dll/engine/tests/query/VisualQueryTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryManagerVisual.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/Eventually.h"
#include "testsupport/WaitLimit.h"
#include "vision/VXVision.h"
#include "win32/Gdi.h"

namespace {


// Exercises the visual query data of the query manager on a real engine database and checks it
// against the rows of vxv_core read back directly. The fixture finds four catalogued files and can
// give three of them thumbnails; from there tests store, copy, remove and rebuild rows, or insert
// rows by hand and load the caches from them. Rebuild tests pass this record's address as the
// callback's user value, so that the callback can log its calls in it and stop the rebuild at a
// chosen progress call.
struct VisualRebuildCalls {
  std::vector<std::pair<int, ULONG>> calls;  // message, first value
  // The index computed in the callback is never below 0, so the default of -1 never stops a
  // rebuild.
  int stopAtProgress = -1;                   // the progress call (counting from 0) that answers false
};

// Answers true to everything but the chosen progress call. The user value is the address of a
// record owned by the test, which therefore has to outlive the rebuild.
bool VisualRebuildRecord(CRKQueryManager::EQMCallbackMessage message, ULONG value1, ULONG, LPCWSTR, DWORD_PTR user) {
  auto* calls = reinterpret_cast<VisualRebuildCalls*>(user);
  // Logged before the counting below, so the current call is included and 1 is subtracted. On the
  // first progress call the count is 1 and the index 0; with stopAtProgress at 0 the answer is
  // then false.
  calls->calls.push_back({message, value1});
  if (message != CRKQueryManager::eQMCallbackProgress) return true;
  const int progress = static_cast<int>(std::count_if(calls->calls.begin(), calls->calls.end(), [](const auto& c) {
                         return c.first == CRKQueryManager::eQMCallbackProgress;
                       })) - 1;
  return progress != calls->stopAtProgress;
}

// Each test gets a fresh database, as GoogleTest builds a new fixture object per test. Files a_,
// b_ and c_ lie in one folder and d_ in another, and none has a thumbnail until the test asks for
// it.
class RKQueryManagerVisual : public ::testing::Test {
 protected:
  // Ids are looked up by name and folder rather than assumed, since they are the keys of the rows
  // in vxv_core.
  void SetUp() override {
    a_ = db_.Id(u"a.jpg", db_.Files());
    b_ = db_.Id(u"b.jpg", db_.Files());
    c_ = db_.Id(u"c.jpg", db_.Files());
    d_ = db_.Id(u"d.jpg", db_.Other());
  }
  // Asked of the engine at each use, not kept as a reference, so the tests can close and reopen
  // the engine between two calls.
  CRKQueryManager& Manager() { return *db_.Engine().QueryManager(); }
  CRKSQLite& DB() { return db_.Engine().DB(); }
  // Gives a_, b_ and c_ two colours each, all pairs different, so that rows taken from one file
  // can be told from another's. File d_ is left without a thumbnail.
  void Thumbs() {
    // Colours at the ends of each channel: automatic levels leave them as they are.
    visualtest::GiveJpegThumb(db_.Engine(), a_, RGB(255, 0, 0), RGB(0, 0, 255));
    visualtest::GiveJpegThumb(db_.Engine(), b_, RGB(0, 255, 0), RGB(255, 255, 0));
    visualtest::GiveJpegThumb(db_.Engine(), c_, RGB(255, 255, 255), RGB(0, 0, 0));
  }
  // A failed ASSERT in a helper returns from the helper only: the test is marked as failed but
  // goes on after the call.
  void Exec(const char16_t* sql) { ASSERT_EQ(DB().Execute(sql), 0) << plat::ToUtf8(sql); }
  // Keeps the order in which the queue saw the events, so a test can check the sequence of loads
  // as well as their number.
  std::vector<UINT> Events5300() {
    std::vector<UINT> codes;
    for (const catalogtest::SeenEvent& e : db_.Queue().Seen())
      if (e.group == 5300) codes.push_back(e.code);
    return codes;
  }
  // The order colour, descriptors, matrix is relied on by the test that compares the events of the
  // three loads.
  void LoadAll() {
    ASSERT_TRUE(Manager().LoadVQColorCache(false));
    ASSERT_TRUE(Manager().LoadVQCache(false));
    Manager().LoadMatrixCache();
  }

  filestest::FilesDatabase db_;
  UINT a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// Follows one pair of files through the whole life of their rows. The table is read again after
// each step, because the return value alone does not show what was written; removal even returns
// false when it works.
TEST_F(RKQueryManagerVisual, StoreUpdateCopyAndRemoveAgainstTheTable) {
  Thumbs();
  CRKThumb thumb;
  ASSERT_EQ(db_.Engine().GetThumb(a_, thumb), 10001u);
  CRKQueryManager::SVisualQueryData data;
  ASSERT_TRUE(Manager().VisualQueryDataCalculate(&thumb, data));
  EXPECT_EQ(data.ColorLayout.Size(), 12u);
  EXPECT_EQ(data.EdgeHistogram.Size(), 80u);
  EXPECT_EQ(data.DominantColor.Size(), 22u);

  LoadAll();
  // The caches must be valid first, or the check after the store would prove nothing: it is the
  // store that has to turn all three invalid.
  ASSERT_TRUE(Manager().IsCacheValidColor() && Manager().IsCacheValidVC() && Manager().IsCacheValidMatrix());
  ASSERT_TRUE(Manager().VisualQueryDataStore(a_, data));
  EXPECT_FALSE(Manager().IsCacheValidColor() || Manager().IsCacheValidVC() || Manager().IsCacheValidMatrix());
  ASSERT_TRUE(Manager().VisualQueryDataStore(a_, data));  // replaces, never adds
  visualtest::Rows rows = visualtest::ReadRows(DB());
  // One row per type after two stores. Rows added by the second store would show up as repeated
  // types in this list.
  EXPECT_EQ(visualtest::TypesOf(rows, a_), (std::vector<UINT>{10, 20, 30, 40}));
  EXPECT_EQ(visualtest::RowOf(rows, a_, 40).size(), 256u);
  // Ties type 20 to the dominant colour descriptor byte for byte; its 22 bytes are one weight per
  // colour bin.
  EXPECT_EQ(visualtest::RowOf(rows, a_, 20), std::vector<BYTE>(data.DominantColor.Buffer(), data.DominantColor.Buffer() + 22));
  // Half red, half blue: the two bins carry the weights, the matrix its halves.
  EXPECT_NEAR(visualtest::RowOf(rows, a_, 20)[5], 128, 8);  // the JPEG blurs the border
  // Half the picture is about 128 on a byte's scale, for red in bin 5 and blue in bin 17. The
  // tolerance of 8 takes up the pixels mixed at the border.
  EXPECT_NEAR(visualtest::RowOf(rows, a_, 20)[17], 128, 8);
  // The matrix holds bin numbers, the same 5 and 17 that index the weights above: byte 0 lies in
  // the red half, byte 15 in the blue one.
  EXPECT_EQ(visualtest::RowOf(rows, a_, 40)[0], 5);
  EXPECT_EQ(visualtest::RowOf(rows, a_, 40)[15], 17);

  ASSERT_EQ(db_.Engine().GetThumb(b_, thumb), 10001u);
  // Update takes the thumbnail itself and does the calculating and storing in one call, so it must
  // leave the same four types as the two separate steps did.
  EXPECT_TRUE(Manager().VisualQueryDataUpdate(b_, &thumb));
  rows = visualtest::ReadRows(DB());
  EXPECT_EQ(visualtest::TypesOf(rows, b_), (std::vector<UINT>{10, 20, 30, 40}));
  EXPECT_NE(visualtest::RowOf(rows, b_, 20), visualtest::RowOf(rows, a_, 20));

  // Copying replaces every row of the target by the source's.
  Exec(u"INSERT INTO vxv_core VALUES (0, 50, x'01')");
  // Gives the target a row of type 60 that the source lacks. A copy that only overwrote matching
  // types would leave it behind, and the list of types below would then have five entries.
  CString extra;
  extra.Format(u"INSERT INTO vxv_core VALUES (%u, 60, x'02')", b_);
  Exec(extra.GetString());
  EXPECT_EQ(Manager().VisualQueryDataCopy(a_, b_), 10001u);
  rows = visualtest::ReadRows(DB());
  EXPECT_EQ(visualtest::TypesOf(rows, b_), (std::vector<UINT>{10, 20, 30, 40}));
  for (const UINT type : {10u, 20u, 30u, 40u}) EXPECT_EQ(visualtest::RowOf(rows, b_, type), visualtest::RowOf(rows, a_, type)) << type;

  // A copy whose insert fails leaves the target's rows as they were.
  Exec(u"CREATE TRIGGER visual_copy_refused BEFORE INSERT ON vxv_core WHEN NEW.type = 30 "
       u"BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger refuses the row of type 30 only. If the target's rows were deleted and the copy
  // not undone as a whole, at least that type would be gone from the list.
  EXPECT_NE(Manager().VisualQueryDataCopy(a_, b_), 10001u);
  EXPECT_EQ(visualtest::TypesOf(visualtest::ReadRows(DB()), b_), (std::vector<UINT>{10, 20, 30, 40}));
  Exec(u"DROP TRIGGER visual_copy_refused");

  // Since the answer is the same whether or not rows went, the table is read to see the effect:
  // the rows of a_ are gone and those of b_ are still there.
  EXPECT_FALSE(Manager().VisualQueryDataRemove(a_));  // false in every case
  rows = visualtest::ReadRows(DB());
  EXPECT_TRUE(visualtest::TypesOf(rows, a_).empty());
  EXPECT_FALSE(visualtest::TypesOf(rows, b_).empty());
  // The 0 in the list takes away the row inserted earlier under oid 0. With a_ already removed,
  // nothing is left, and the table must be completely empty.
  EXPECT_FALSE(Manager().VisualQueryDataRemove(std::vector<UINT>{b_, 0}));
  rows = visualtest::ReadRows(DB());
  EXPECT_TRUE(rows.empty());
}

// A store deletes the old rows and inserts new ones. Refusing one insert in the middle shows
// whether these steps stand or fall together.
TEST_F(RKQueryManagerVisual, AFailedInsertRollsTheWholeStoreBack) {
  Thumbs();
  CRKThumb thumb;
  ASSERT_EQ(db_.Engine().GetThumb(a_, thumb), 10001u);
  CRKQueryManager::SVisualQueryData first, second;
  ASSERT_TRUE(Manager().VisualQueryDataCalculate(&thumb, first));
  ASSERT_TRUE(Manager().VisualQueryDataStore(a_, first));
  const visualtest::Rows before = visualtest::ReadRows(DB());
  // The second data comes from another picture, so its rows differ from the first. With equal data
  // a half-finished store could go unnoticed.
  ASSERT_EQ(db_.Engine().GetThumb(b_, thumb), 10001u);
  ASSERT_TRUE(Manager().VisualQueryDataCalculate(&thumb, second));
  // Only the middle insert fails: the delete and the other inserts are undone too.
  Exec(u"CREATE TRIGGER visual_store_refused BEFORE INSERT ON vxv_core WHEN NEW.type = 20 "
       u"BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(Manager().VisualQueryDataStore(a_, second));
  // Compares the full contents, not only the types, so a single row replaced by the new data would
  // be found.
  EXPECT_EQ(visualtest::ReadRows(DB()), before);
}

// Loads hand-written rows, some fit and some not. The same row may serve one cache and be left out
// of another, so the three caches are checked one by one.
TEST_F(RKQueryManagerVisual, LoadsTakeTheRowsOfOurKindsAndForms) {
  // The dominant colour weights (0, 200, 0, ..., 0, 30) of file 7, a row
  // three bytes short of file 8, rows of other types, a matrix of the wrong
  // length and a colour layout of a length no descriptor takes.
  Exec(u"INSERT INTO vxv_core VALUES (7, 20, x'00C8000000000000000000000000000000000000001E')");
  Exec(u"INSERT INTO vxv_core VALUES (8, 20, x'000064')");
  // Puts weight 250 (FA) in bin 1 for file 9. File 7 has 200 (C8) in the same bin, and although
  // its row was inserted first it must be listed second.
  Exec(u"INSERT INTO vxv_core VALUES (9, 20, x'00FA')");
  // Long enough to pass for a dominant colour row, but of type 50: a load that went by length
  // alone would put file 7 in every bin.
  Exec(u"INSERT INTO vxv_core VALUES (7, 50, x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF')");
  Exec(u"INSERT INTO vxv_core VALUES (11, 60, x'01')");
  Exec(u"INSERT INTO vxv_core VALUES (7, 10, x'010203040506070809101112')");
  // Two bytes instead of the twelve a colour layout takes, so file 8 gets no kind 10 below.
  Exec(u"INSERT INTO vxv_core VALUES (8, 10, x'0102')");
  Exec(u"INSERT INTO vxv_core VALUES (7, 40, zeroblob(256))");
  Exec(u"INSERT INTO vxv_core VALUES (8, 40, zeroblob(255))");
  // Drops the events seen so far, so that the list checked next holds those of the three loads and
  // nothing older.
  db_.Queue().Forget();
  LoadAll();
  // Codes 101 and 102 come once for each of the first two loads, then 103 and 104 for the matrix
  // load.
  EXPECT_EQ(Events5300(), (std::vector<UINT>{101, 102, 101, 102, 103, 104}));

  const CRKQueryManager::ColorCache colors = Manager().ColorCacheForTesting();
  // Goes through all bins, including those with no expected files, so a weight put into the wrong
  // bin is found as well.
  for (int bin = 0; bin < CRKQueryManager::kColorBins; ++bin) {
    std::vector<std::pair<UINT, int>> listed;
    for (const auto& entry : colors[size_t(bin)].Files) listed.push_back({entry.File, entry.Weight});
    std::vector<std::pair<UINT, int>> expected;
    if (bin == 1) expected = {{9, 250}, {7, 200}};  // highest weight first
    if (bin == 2) expected = {{8, 100}};
    if (bin == 21) expected = {{7, 30}};
    EXPECT_EQ(listed, expected) << bin;
    // A bin keeps its files twice, as a sorted list and as a bit set. Equal counts plus a test of
    // each listed file show that the two agree.
    EXPECT_EQ(colors[size_t(bin)].Members.Count(), expected.size()) << bin;
    for (const auto& [file, weight] : expected) EXPECT_TRUE(colors[size_t(bin)].Members.Test(file));
  }
  // Files 8 and 9 have entries but no kinds: their short dominant colour rows counted for the bins
  // above yet are not taken as descriptors here. File 11, with only a row of type 60, has no
  // entry.
  EXPECT_EQ(Manager().VQCacheKindsForTesting(),
            (std::map<UINT, std::vector<UINT>>{{7, {10, 20}}, {8, {}}, {9, {}}}));
  const CRKQueryManager::MatrixCache matrices = Manager().MatrixCacheForTesting();
  ASSERT_EQ(matrices.size(), 1u);
  // File 8's matrix is 255 bytes, one short of 256, and is left out.
  EXPECT_EQ(matrices.begin()->first, 7u);

  // Clearing one file takes it from every bin and entry.
  Manager().ClearVQColorCache(7);
  Manager().ClearVQCache(7);
  Manager().ClearMatrixCache(7);
  // Bin 1 held files 9 and 7, so one remains. Bin 21 held file 7 alone, and its bit must go along
  // with its list entry.
  EXPECT_EQ(Manager().ColorCacheForTesting()[1].Files.size(), 1u);
  EXPECT_FALSE(Manager().ColorCacheForTesting()[21].Members.Test(7));
  EXPECT_EQ(Manager().VQCacheKindsForTesting().count(7), 0u);
  EXPECT_TRUE(Manager().MatrixCacheForTesting().empty());
  // Taking out one file leaves the caches valid. Only the clearing with 0 below empties them and
  // marks them as not loaded.
  EXPECT_TRUE(Manager().IsCacheValidColor() && Manager().IsCacheValidVC() && Manager().IsCacheValidMatrix());
  Manager().ClearVQColorCache(0);
  Manager().ClearVQCache(0);
  Manager().ClearMatrixCache(0);
  EXPECT_FALSE(Manager().IsCacheValidColor() || Manager().IsCacheValidVC() || Manager().IsCacheValidMatrix());
}

// The rows inserted here would load under the current version, so when the caches stay empty the
// stored version is the reason.
TEST_F(RKQueryManagerVisual, RowsOfAnotherFormWaitForARebuild) {
  Thumbs();
  Exec(u"INSERT INTO vxv_core VALUES (7, 20, x'00C8')");
  Exec(u"INSERT INTO vxv_core VALUES (7, 40, zeroblob(256))");
  // An absent version and a higher one are treated alike: neither counts as current.
  for (const bool missing : {true, false}) {
    if (missing) {
      ASSERT_TRUE(db_.Engine().Settings()->Delete(u"vxv.version"));
    } else {
      ASSERT_TRUE(db_.Engine().Settings()->Set(u"vxv.version", CRKQueryManager::kVisualDataVersion + 1));
    }
    EXPECT_FALSE(Manager().IsVisualDataVersionCurrent());
    // The two loads checked inside LoadAll must still return true. Rows of another form mean an
    // empty cache, not a failed load.
    LoadAll();
    EXPECT_TRUE(Manager().ColorCacheForTesting()[1].Files.empty()) << missing;
    EXPECT_TRUE(Manager().VQCacheKindsForTesting().empty());
    EXPECT_TRUE(Manager().MatrixCacheForTesting().empty());
  }
  VisualRebuildCalls calls;
  ASSERT_TRUE(Manager().VisualQueryDataRebuild(&VisualRebuildRecord, reinterpret_cast<DWORD_PTR>(&calls)));
  EXPECT_TRUE(Manager().IsVisualDataVersionCurrent());
  LoadAll();
  // One entry for each of the three thumbnails. The hand-written rows of file 7 have been replaced
  // by the rebuild and do not add a fourth.
  EXPECT_EQ(Manager().VQCacheKindsForTesting().size(), 3u);
  EXPECT_EQ(Manager().MatrixCacheForTesting().size(), 3u);
}

// Covers both ends of a rebuild: running through past files it cannot use, and being stopped,
// where the table must come back unchanged.
TEST_F(RKQueryManagerVisual, RebuildSkipsWhatItCannotReadAndKeepsTheTableWhenStopped) {
  Thumbs();
  visualtest::GiveBrokenThumb(db_.Engine(), d_);  // and "other\a.jpg" has none
  // A row of a file the catalogue does not have; the rebuild must remove it and not just refresh
  // the rows of the files it visits.
  Exec(u"INSERT INTO vxv_core VALUES (99, 10, x'01')");
  VisualRebuildCalls calls;
  ASSERT_TRUE(Manager().VisualQueryDataRebuild(&VisualRebuildRecord, reinterpret_cast<DWORD_PTR>(&calls)));
  // Stops the test before the log is indexed, since front, [1] and back need entries to exist.
  ASSERT_GE(calls.calls.size(), 3u);
  EXPECT_EQ(calls.calls.front(), (std::pair<int, ULONG>{CRKQueryManager::eQMCallbackStart, 0}));
  EXPECT_EQ(calls.calls[1], (std::pair<int, ULONG>{CRKQueryManager::eQMCallbackProgress, 0}));
  // The end message carries 1 for a rebuild that ran through and 2 for one that was stopped, as
  // checked further down.
  EXPECT_EQ(calls.calls.back(), (std::pair<int, ULONG>{CRKQueryManager::eQMCallbackEnd, 1}));
  const visualtest::Rows rebuilt = visualtest::ReadRows(DB());
  for (const UINT file : {a_, b_, c_}) EXPECT_EQ(visualtest::TypesOf(rebuilt, file), (std::vector<UINT>{10, 20, 30, 40})) << file;
  EXPECT_TRUE(visualtest::TypesOf(rebuilt, d_).empty());
  EXPECT_TRUE(visualtest::TypesOf(rebuilt, 99).empty());
  // Three files with four types each; any leftover or extra row would change the total.
  EXPECT_EQ(rebuilt.size(), 12u);

  // Stopped at the first progress call: the table is the one before.
  Exec(u"DELETE FROM vxv_core WHERE type = 30");
  // With type 30 deleted the table has 9 rows and differs from a rebuilt one. Otherwise a stopped
  // rebuild that had already replaced the rows would look the same as one that left them alone.
  const visualtest::Rows before = visualtest::ReadRows(DB());
  VisualRebuildCalls stopping;
  stopping.stopAtProgress = 0;
  EXPECT_FALSE(Manager().VisualQueryDataRebuild(&VisualRebuildRecord, reinterpret_cast<DWORD_PTR>(&stopping)));
  // The end message is sent after a stop too, so a caller can count on it to close whatever it
  // opened at the start.
  EXPECT_EQ(stopping.calls.back(), (std::pair<int, ULONG>{CRKQueryManager::eQMCallbackEnd, 2}));
  EXPECT_EQ(visualtest::ReadRows(DB()), before);
  // Without a callback it runs to its end.
  EXPECT_TRUE(Manager().VisualQueryDataRebuild(nullptr, 0));
  // Equal to the first rebuild row by row: the same thumbnails give the same data, and the deleted
  // type 30 is back.
  EXPECT_EQ(visualtest::ReadRows(DB()), rebuilt);
}

TEST_F(RKQueryManagerVisual, OpeningPreloadsWhenTheOptionAsks) {
  Thumbs();
  // Fills the table before the loop. With no rows, a preload could not be told from none by the
  // number of entries.
  ASSERT_TRUE(Manager().VisualQueryDataRebuild(nullptr, 0));
  for (const int option : {0, 1, 2}) {
    // The option is the engine's, read by Open: set on the closed engine.
    ASSERT_EQ(db_.Engine().Close(nullptr, 0), 10001u);
    db_.Engine().VXPGetProperty(300)->SetInt(option);
    db_.Reopen();
    const bool loaded = option != 0;
    EXPECT_EQ(Manager().IsCacheValidVC(), loaded) << option;
    EXPECT_EQ(Manager().IsCacheValidColor(), loaded) << option;
    EXPECT_EQ(Manager().IsCacheValidMatrix(), loaded) << option;
    // Option 0 opens with empty caches, 1 and 2 with the three files loaded. The count is checked
    // beside the valid marks, since an empty cache can be valid as well.
    EXPECT_EQ(Manager().VQCacheKindsForTesting().size(), loaded ? 3u : 0u) << option;
  }
}

// Starts from empty caches and puts the loader in four states that each fail one condition, then
// in one where all hold.
TEST_F(RKQueryManagerVisual, TheLoaderLoadsOnlyWhileEverythingIsIdle) {
  CRKEngine5& engine = db_.Engine();
  CUQVisualQueryDataLoaderDel* loader = Manager().VisualQueryDataLoader();
  ASSERT_NE(loader, nullptr);
  Manager().ClearCaches();
  // A short wait between passes, so that the pass counts waited for below are reached quickly.
  loader->SetMaxWaitForTesting(5);
  // Waits for a number of passes beyond the present count, which proves that the loader looked at
  // the conditions and declined, not that it had no time to run.
  auto passes = [&](ULONG more) {
    const ULONG until = loader->PassesForTesting() + more;
    return testsupport::Eventually([&] { return loader->PassesForTesting() >= until; });
  };
  // The update queue is done with what opening gave it.
  ASSERT_TRUE(testsupport::Eventually([&] { return !engine.UpdateQueueBusy(); }));
  // In each row one condition fails: the user interface idle for 0 or only 10000, the database for
  // only 10000, or the queue disabled. The other values are those of the idle state, 20000 and
  // enabled.
  const struct {
    DWORD ui, db;
    bool enabled;
  } notYet[] = {{0, 20000, true}, {10000, 20000, true}, {20000, 10000, true}, {20000, 20000, false}};
  Manager().StartVisualQueryDataLoader();
  for (const auto& c : notYet) {
    // Held off while the conditions change, so no mix of two cases is ever idle.
    engine.UpdateQueue().Enable(false);
    engine.SetApplicationUIIdleTime(c.ui);
    loader->SetDBIdleTimeForTesting(c.db);
    engine.UpdateQueue().Enable(c.enabled);
    // Three passes instead of one, because a pass already under way when the values changed may be
    // the first to be counted.
    ASSERT_TRUE(passes(3));
    EXPECT_EQ(loader->LoadsForTesting(), 0u) << c.ui << " " << c.db << " " << c.enabled;
    EXPECT_FALSE(Manager().IsCacheValidColor() || Manager().IsCacheValidVC());
  }
  engine.UpdateQueue().Enable(true);
  // The last row left the database idle time at 20000, so with the queue enabled as well every
  // condition of the table now holds.
  engine.SetApplicationUIIdleTime(20000);
  // The loader counts a load once the cache it filled is marked valid.
  testsupport::Eventually([&] {
    return Manager().IsCacheValidColor() && Manager().IsCacheValidVC() && loader->LoadsForTesting() >= 2u;
  });
  // The result of the wait above is not used; these checks report which of its parts did not come
  // about.
  EXPECT_TRUE(Manager().IsCacheValidColor());
  EXPECT_TRUE(Manager().IsCacheValidVC());
  // Exactly one load for each of the two caches: passes after that must not load a valid cache
  // again.
  EXPECT_EQ(loader->LoadsForTesting(), 2u);
  // Closing stops it; the caches are emptied.
  Manager().Close();
  EXPECT_FALSE(Manager().IsCacheValidColor() || Manager().IsCacheValidVC());
  // Its thread has ended, so no pass can come after these.
  const ULONG stopped = loader->PassesForTesting();
  EXPECT_TRUE(loader->WaitForThreadEnd(testsupport::kHangMilliseconds));
  EXPECT_EQ(loader->PassesForTesting(), stopped);
}

}  // namespace
