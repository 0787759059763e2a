// The history side pane on the offscreen platform over a real catalogue
// whose history the engine wrote: the time range of seven days hides an
// event eight days old at noon and shows one seven days old at midnight;
// hide-viewed removes the viewed events only; two deferred fills 200 ms
// apart fill once, 500 ms after the second; an entry for three selected
// files is stored for all three or, when one append fails, for none;
// purging keeps the added events and, when asked, the user entries; the
// delete and add commands apply only to user entries and a focused file;
// deleting the last row focuses the new last row; the report's column
// state survives a new pane, and a damaged one is logged and leaves the
// columns as made.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/SidePaneTestSupport.h"
#include "testsupport/LogFile.h"
#include "testsupport/OffscreenGui.h"

namespace {

using History = CViewPaneFileWndContainerHistory;
using Kind = CRKFileHistoryEvent::EType;

// Takes today's local date at the given full hour and goes back whole days, so the result does not
// depend on the time of day the test runs. With days 7 and hour 0 it is the midnight that began
// the day a week ago; with days 0 and hour 0 it is today's midnight, which is never in the future.
COleDateTime HistoryTestDaysAgo(int days, int hour) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  return COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), hour, 0, 0) - COleDateTimeSpan(days, 0, 0, 0);
}

// Docks the pane's slot but makes no history pane: a test first writes its events to the
// catalogue, then calls Place and Fill. The container starts with files 2, 3 and 4 selected and 2
// focused.
class HistoryPaneTest : public sidepanetest::SidePaneTest {
 protected:
  void SetUp() override {
    SidePaneTest::SetUp();
    // A fatal assertion in the base's SetUp returns from that function only, so the failure has to
    // be asked for here.
    if (HasFatalFailure()) return;
    LoadHistoryChoices();
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"history", 6, 1, [](CRKCatFile5&) {});
    ASSERT_NE(engine_, nullptr);
    // The application gets a plain pointer while engine_ keeps the ownership, so TearDown must
    // take it back before the engine goes.
    app_.LendEngineForTesting(engine_.get());
    container_.selected = {2, 3, 4};
    container_.focused = 2;
    pane_ = Dock(History::kPaneID);
  }
  void TearDown() override {
    // container_ is a member of this class and is destroyed before the base's members, panes_
    // among them, so no pane may keep a pointer to it.
    for (auto& window : panes_) window->SetFileWndContainer(nullptr);
    app_.LendEngineForTesting(nullptr);
    // TearDown also runs after a failed SetUp, when there may be no engine.
    if (engine_) engine_->Close(nullptr, 0);
    SidePaneTest::TearDown();
  }
  // The program's resources with the pane's three settings and their
  // choices as the program's resource file gives them.
  void LoadHistoryChoices() {
    std::string properties = filewndtest::ObjectProperties();
    // Inserting before the last closing tag puts the three properties into the last group. Without
    // such a tag rfind returns npos and insert throws. The range choices carry their number of
    // days as data, with 0 for everything and 30 as the default, which is why tests pick 0 or 7
    // explicitly.
    properties.insert(properties.rfind("</property_group>"),
                      "<property resid=\"filewnd.panels.history.format\"><name xml:lang=\"x-default\">Format</name>"
                      "<choices><choice data=\"0\" default=\"true\"><c xml:lang=\"x-default\">Lines</c></choice>"
                      "<choice data=\"1\"><c xml:lang=\"x-default\">Previews</c></choice></choices></property>"
                      "<property resid=\"filewnd.panels.history.timerange\"><name xml:lang=\"x-default\">Range</name>"
                      "<choices><choice data=\"7\"><c xml:lang=\"x-default\">Week</c></choice>"
                      "<choice data=\"30\" default=\"true\"><c xml:lang=\"x-default\">Month</c></choice>"
                      "<choice data=\"0\"><c xml:lang=\"x-default\">All</c></choice></choices></property>"
                      "<property resid=\"filewnd.panels.history.hideviewed\"><name xml:lang=\"x-default\">Hide</name>"
                      "</property>");
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    filewndtest::AddStrips(file, contents);
    file.Set("object_properties_table", properties);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "history.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The docking pane
  // must be free, so a test that places a second pane detaches the first.
  History& Place() {
    History& pane = Make<History>();
    EXPECT_TRUE(Attach(pane, pane_, &container_));
    return pane;
  }
  void Write(UINT file, Kind kind, const COleDateTime& when, LPCWSTR title = nullptr) {
    CRKFileHistoryEvent event(file, kind, 0, 0, nullptr, title);
    // Replaces the event's own time, which lets a test write history that lies days or years back.
    event.Data().ts = when;
    ASSERT_TRUE(engine_->FileHistory()->AppendHistory(&event, true));
  }
  // Reads the catalogue, not the pane, so the pane's time range and hide-viewed setting do not
  // affect the result. A multiset ignores the order but counts repeats: two user entries give 1000
  // twice.
  std::multiset<int> KindsOf(UINT file) {
    std::vector<CRKFileHistoryEvent> events;
    EXPECT_TRUE(engine_->FileHistory()->GetHistory(file, events, false, nullptr));
    std::multiset<int> kinds;
    for (const CRKFileHistoryEvent& event : events) kinds.insert(event.Data().type);
    return kinds;
  }
  // The kinds in the pane's own order, which the tests expect to be oldest first.
  static std::vector<int> Shown(const History& pane) {
    std::vector<int> kinds;
    for (const CRKFileHistoryEvent& event : pane.Events()) kinds.push_back(event.Data().type);
    return kinds;
  }
  // The last argument asks for the fill at once; with false it waits for the timer.
  void Fill(History& pane) { pane.FillHistory(container_.selected, container_.focused, false, true); }

  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  sidepanetest::Container container_;
  CXTPDockingPane* pane_ = nullptr;
};

}  // namespace

// The limit for seven days is today's midnight less seven days, and it is inclusive. The move lies
// exactly on it and stays, while the added event, at noon the day before, is twelve hours too old.
// Counted back from the present moment, the move would be lost as well.
TEST_F(HistoryPaneTest, TheTimeRangeCountsFromMidnightAndHideViewedRemovesOnlyViewedEvents) {
  Write(2, CRKFileHistoryEvent::eAdded, HistoryTestDaysAgo(8, 12));
  Write(2, CRKFileHistoryEvent::eMoved, HistoryTestDaysAgo(7, 0));
  Write(2, CRKFileHistoryEvent::eViewed, HistoryTestDaysAgo(1, 9));
  Write(2, CRKFileHistoryEvent::eUserDefined, HistoryTestDaysAgo(0, 0), u"Mine");
  History& pane = Place();
  ASSERT_TRUE(pane.VXPGetProperty(History::ePropTimeRange)->SetStringChoiceFromData(0));
  Fill(pane);
  // The numbers are the event types: 1 added, 20 moved, 100 viewed and 1000 user-defined.
  EXPECT_EQ(Shown(pane), (std::vector<int>{1, 20, 100, 1000})) << "everything";
  ASSERT_TRUE(pane.VXPGetProperty(History::ePropTimeRange)->SetStringChoiceFromData(7));
  Fill(pane);
  EXPECT_EQ(Shown(pane), (std::vector<int>{20, 100, 1000})) << "seven days";
  EXPECT_EQ(pane.Report().GetRows()->GetCount(), 3);
  pane.VXPGetProperty(History::ePropHideViewed)->SetBool(true);
  Fill(pane);
  EXPECT_EQ(Shown(pane), (std::vector<int>{20, 1000})) << "hide viewed";
  // With the viewed event gone, row 1 is the user entry, and its item 2 shows the title.
  EXPECT_EQ(pane.Report().GetRows()->GetAt(1)->GetRecord()->GetItem(2)->GetCaption(nullptr), CString(u"Mine"));
}

TEST_F(HistoryPaneTest, TwoDeferredFills200msApartFillOnce500msAfterTheSecond) {
  History& pane = Place();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point first = Clock::now();
  pane.FillHistory({2}, 2, false, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return Clock::now() - first >= std::chrono::milliseconds(200); }));
  EXPECT_EQ(pane.FillsForTesting(), 0);
  // Taken before the call, so the time measured cannot come out shorter than the timer's real
  // wait.
  const Clock::time_point second = Clock::now();
  pane.FillHistory({3}, 3, false, false);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return pane.FillsForTesting() > 0; }));
  // The second request must restart the wait. Had the first timer kept running, the fill would
  // come about 300 ms after the second request and fail here.
  EXPECT_GE(Clock::now() - second, std::chrono::milliseconds(History::kFillDelay));
  EXPECT_FALSE(TimerOf(pane, CViewPaneFileWndContainerBase::kTimer1));
  EXPECT_EQ(pane.FillsForTesting(), 1);
  // The later request replaces the earlier one, so file 3 is shown and not file 2.
  EXPECT_EQ(pane.GetFocusedFileId(), 3u);
}

TEST_F(HistoryPaneTest, AFillWhileHiddenOnlyMarksThePane) {
  History& pane = Place();
  Hide();
  // Asking for the fill at once does not override the hidden state; the request stays pending
  // until the pane is revealed.
  pane.FillHistory({2}, 2, false, true);
  EXPECT_TRUE(pane.IsUpdatePending());
  EXPECT_EQ(pane.FillsForTesting(), 0);
  Show(pane_);
  Act(pane, pane_, xtpPaneActionActivated);
  EXPECT_EQ(pane.FillsForTesting(), 1);
  EXPECT_EQ(pane.GetFocusedFileId(), 2u);
}

TEST_F(HistoryPaneTest, AnEntryForThreeFilesIsStoredForAllOrForNone) {
  History& pane = Place();
  Fill(pane);
  // The entry names file 0 because AddEntry supplies the file ids itself: the selected files with
  // true, the focused one with false.
  CRKFileHistoryEvent entry(0, CRKFileHistoryEvent::eUserDefined, 0, 0, u"text", u"title");
  // The hook refuses index 1, the second file. File 2 has had its turn by then, so finding it
  // empty shows that a failure leaves nothing behind from the earlier appends.
  pane.SetAppendHookForTesting([](size_t i) { return i != 1; });
  EXPECT_FALSE(pane.AddEntry(entry, true));
  for (UINT file : {2u, 3u, 4u}) EXPECT_TRUE(KindsOf(file).empty()) << "file " << file;
  pane.SetAppendHookForTesting(nullptr);
  EXPECT_TRUE(pane.AddEntry(entry, true));
  for (UINT file : {2u, 3u, 4u}) EXPECT_EQ(KindsOf(file), std::multiset<int>{1000}) << "file " << file;
  EXPECT_TRUE(pane.AddEntry(entry, false));
  EXPECT_EQ(KindsOf(2).size(), 2u);
  EXPECT_EQ(KindsOf(3).size(), 1u);
}

TEST_F(HistoryPaneTest, PurgingKeepsTheAddedEventsAndTheUserEntriesWhenAsked) {
  for (UINT file : {2u, 3u}) {
    // These four lie beyond the 365-day limit and the move three days old lies within it, so the
    // single 20 left after a purge is the recent move.
    for (Kind kind : {CRKFileHistoryEvent::eAdded, CRKFileHistoryEvent::eMoved, CRKFileHistoryEvent::eViewed,
                      CRKFileHistoryEvent::eUserDefined})
      Write(file, kind, HistoryTestDaysAgo(400, 10));
    Write(file, CRKFileHistoryEvent::eMoved, HistoryTestDaysAgo(3, 10));
  }
  History& pane = Place();
  container_.selected = {2};
  container_.focused = 2;
  // Purge works on the file of the last fill, so changing the container alone would not be enough.
  Fill(pane);
  EXPECT_TRUE(pane.Purge(false, 365, COleDateTime(), true));
  EXPECT_EQ(KindsOf(2), (std::multiset<int>{1, 20, 1000})) << "the recent move stays";
  container_.focused = 3;
  container_.selected = {3};
  Fill(pane);
  EXPECT_TRUE(pane.Purge(false, 365, COleDateTime(), false));
  EXPECT_EQ(KindsOf(3), (std::multiset<int>{1, 20}));
  EXPECT_FALSE(pane.PurgeFile(3, 45, COleDateTime(), true)) << "a range the dialog does not offer";
}

TEST_F(HistoryPaneTest, DeleteAppliesToUserEntriesOnlyAndTheLastRowsDeletionFocusesTheNewLast) {
  Write(2, CRKFileHistoryEvent::eAdded, HistoryTestDaysAgo(2, 10));
  Write(2, CRKFileHistoryEvent::eUserDefined, HistoryTestDaysAgo(1, 10), u"one");
  Write(2, CRKFileHistoryEvent::eUserDefined, HistoryTestDaysAgo(0, 0), u"two");
  History& pane = Place();
  ASSERT_TRUE(pane.VXPGetProperty(History::ePropTimeRange)->SetStringChoiceFromData(0));
  Fill(pane);
  CXTPReportRows* rows = pane.Report().GetRows();
  ASSERT_EQ(rows->GetCount(), 3);
  ASSERT_TRUE(pane.Report().SetFocusedRow(rows->GetAt(0)));
  EXPECT_FALSE(pane.IsCommandEnabled(History::eCmdDelete)) << "an added event";
  // The deletion checks the kind of entry itself and does not rely on the command being disabled.
  EXPECT_FALSE(pane.DeleteFocused());
  ASSERT_TRUE(pane.Report().SetFocusedRow(rows->GetAt(2)));
  EXPECT_TRUE(pane.IsCommandEnabled(History::eCmdDelete));
  EXPECT_TRUE(pane.DeleteFocused());
  ASSERT_EQ(pane.Report().GetRows()->GetCount(), 2);
  const CRKFileHistoryEvent* focused = pane.EventOf(pane.Report().GetFocusedRow());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->Data().title, CString(u"one"));
  // The catalogue has lost the entry too, not just the report.
  EXPECT_EQ(KindsOf(2), (std::multiset<int>{1, 1000}));

  EXPECT_TRUE(pane.IsCommandEnabled(History::eCmdAdd));
  // The container still has file 2 focused; the add command and AddEntry go by the ids of the last
  // fill.
  pane.FillHistory({}, 0, false, true);
  EXPECT_FALSE(pane.IsCommandEnabled(History::eCmdAdd)) << "no focused file";
  EXPECT_FALSE(pane.AddEntry(CRKFileHistoryEvent(0, CRKFileHistoryEvent::eUserDefined), false));
}

TEST_F(HistoryPaneTest, TheColumnStateSurvivesANewPaneAndADamagedOneIsLoggedAndLeavesTheColumnsAsMade) {
  // The log must be open before the damaged state is read, or the message checked at the end would
  // not reach the file.
  ASSERT_TRUE(app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10));
  {
    History& pane = Place();
    pane.Report().GetColumns()->GetAt(2)->SetWidth(333);
    pane.StoreLayout();
    pane.DestroyWindow();
    EXPECT_EQ(pane.Report().GetColumns()->GetAt(2)->GetWidth(), 333) << "the report outlives its window";
  }
  // Frees the docking pane for the second history pane, which reads the stored width as it is set
  // up.
  pane_->Detach();
  History& again = Place();
  EXPECT_EQ(again.Report().GetColumns()->GetAt(2)->GetWidth(), 333);

  VXBlob damaged;
  const BYTE bytes[] = {1, 2, 3, 4, 5, 6, 7};
  damaged.Create(sizeof bytes, bytes);
  again.VXPGetProperty(History::ePropReportState)->SetBlob(damaged);
  // A width unlike the stored 333 shows that the failed restore changes nothing.
  again.Report().GetColumns()->GetAt(2)->SetWidth(200);
  EXPECT_FALSE(again.RestoreReportState());
  EXPECT_EQ(again.Report().GetColumns()->GetAt(2)->GetWidth(), 200);
  const std::string log = testsupport::LogFileAsUtf8(folder_.Posix("log.txt"));
  EXPECT_NE(log.find("stored column state cannot be read"), std::string::npos) << log;
}
