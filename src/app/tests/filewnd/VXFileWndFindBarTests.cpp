// The find bar over the real find worker and a catalogue of 1,000 titles
// (even files "Holiday", odd ones "Work"): typing five characters hands one
// find to the worker once the text rested, its result reloads the view;
// clearing the text reloads without a find; the start/stop button stops a
// running find and reloads, and the stopped search's late message changes
// nothing; a result found for an older text than the applied one is never
// taken; the history keeps 21 entries, newest first, each once, and a new
// window lists it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/XTPToolBar.h"

using filewndtest::FileWndTest;

namespace {

constexpr UINT kFindBarFiles = 1000;

class FindBarTest : public FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, folder_, u"findbar", false);
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(engine_->DB().Execute(
                  u"INSERT INTO md_tag_group (oid, src, id) VALUES (9001, 0, 'find');"
                  u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (9002, 9001, 'Title', 'Title');"
                  u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                  u"SELECT i, 9002, CASE i % 2 WHEN 0 THEN printf('Holiday %d', i) ELSE printf('Work %d', i) END, "
                  u"NULL, NULL, 0 FROM n;"),
              0);
    engine_->Metabase().SetSearchScopeForTesting({9002});
    app_.LendEngineForTesting(engine_.get());
    window_ = MakeWindow();
    Fill(*window_, kFindBarFiles);
  }
  void TearDown() override {
    window_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    FileWndTest::TearDown();
  }
  void Type(const CString& text) {
    window_->GetFindBox()->SetEditText(text.GetString());
    window_->OnFindTextChanged();
  }
  static std::vector<CString> Entries(const CXTPControlComboBox* box) {
    std::vector<CString> entries;
    for (int i = 0; i < box->GetCount(); ++i) entries.push_back(box->GetLBText(i));
    return entries;
  }

 protected:
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<VXFileWnd> window_;
};

TEST_F(FindBarTest, FiveKeystrokesHandOneFindToTheWorkerAndItsResultReloadsTheView) {
  ASSERT_NE(window_->GetFindBox(), nullptr);
  for (const char16_t* text : {u"H", u"Ho", u"Hol", u"Holi", u" Holid "}) Type(text);
  EXPECT_TRUE(window_->IsFindPending());
  EXPECT_FALSE(window_->GetFindDelegate()->IsRunning()) << "typing never runs a find at once";
  EXPECT_EQ(window_->GetFindPattern(), CString(u"Holid")) << "applied without its blanks";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return host_.reloads == 1; }));
  EXPECT_TRUE(window_->IsFindResultCurrent());
  EXPECT_EQ(window_->GetFindDelegate()->Result().Count(), kFindBarFiles / 2);
  EXPECT_EQ(Entries(window_->GetFindBox()), std::vector<CString>{u"Holid"}) << "one find was handed over";

  // Clearing the text reloads after its shorter rest, without a find.
  Type(u"");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return host_.reloads == 2; }));
  EXPECT_FALSE(window_->IsFindResultCurrent());
  EXPECT_EQ(Entries(window_->GetFindBox()).size(), 1u);
}

TEST_F(FindBarTest, TheStopButtonStopsARunningFindAndReloadsAndTheStoppedSearchsMessageChangesNothing) {
  int loads = 0;
  window_->SetLoadProbeForTesting([&](int where) {
    if (where == VXFileWnd::eProbeBuildStart) ++loads;
  });
  window_->GetFindDelegate()->HoldNextSearchForTesting();
  Type(u"Work");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window_->GetFindDelegate()->IsHeldForTesting(); }));
  window_->OnFindStartStop();
  EXPECT_FALSE(window_->GetFindDelegate()->IsRunning()) << "the stop waited for the worker";
  EXPECT_TRUE(window_->GetFindPattern().IsEmpty());
  EXPECT_EQ(window_->GetFindBox()->GetEditText(), u"Work") << "a running find keeps its text";
  ASSERT_TRUE(testsupport::PumpUntil([&] { return loads == 1; })) << "timer 4 reloads";
  EXPECT_EQ(host_.reloads, 0) << "the stopped search's message asked for no reload";
  EXPECT_FALSE(window_->IsFindResultCurrent());
}

// The worker still ran for "Holiday" when the user had typed on to "Work".
TEST_F(FindBarTest, AResultFoundForAnOlderTextIsNotTaken) {
  Type(u"Work");
  ASSERT_TRUE(window_->GetFindDelegate()->Start(engine_.get(), u"Holiday", nullptr, window_->m_hWnd, 1,
                                                CRKQueryBase::eOpContains));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !window_->GetFindDelegate()->IsRunning(); }));
  testsupport::PumpUntil([] { return true; });  // the worker's message
  EXPECT_TRUE(window_->GetFindDelegate()->IsResultValid());
  EXPECT_FALSE(window_->IsFindResultCurrent());
  EXPECT_EQ(host_.reloads, 0);
}

TEST_F(FindBarTest, TheHistoryKeepsTwentyOneEntriesNewestFirstEachOnceAndANewWindowListsIt) {
  for (int i = 1; i <= 25; ++i) window_->AddFindHistory(CString((u"text " + std::u16string(1, u'A' + i)).c_str()));
  std::vector<CString> entries = Entries(window_->GetFindBox());
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries.front(), CString(u"text Z"));
  EXPECT_EQ(entries.back(), CString(u"text F"));
  window_->AddFindHistory(u"text M");
  entries = Entries(window_->GetFindBox());
  EXPECT_EQ(entries.size(), 21u) << "a known text moves to the top";
  EXPECT_EQ(entries.front(), CString(u"text M"));
  EXPECT_EQ(std::count(entries.begin(), entries.end(), CString(u"text M")), 1);
  window_->AddFindHistory(u"text m");
  EXPECT_EQ(Entries(window_->GetFindBox()).size(), 21u) << "the list is full: the last entry went";
  EXPECT_EQ(Entries(window_->GetFindBox())[1], CString(u"text M")) << "an entry differing in case is another";
  const std::vector<CString> kept = Entries(window_->GetFindBox());
  auto second = MakeWindow(4);
  EXPECT_EQ(Entries(second->GetFindBox()), kept);
}

}  // namespace
