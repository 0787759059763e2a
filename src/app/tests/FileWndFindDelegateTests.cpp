// The file window's background find over a real catalogue of 10,000 files
// with metadata (a name, a title and a keyword each), its outcome read as
// the file window reads it, from the messages a test window receives:
// - a search by names only, by all tags, within a scope and with none;
// - a second Start while a search runs: the first is stopped and waited
//   for, and only the second outcome is valid;
// - Stop during a search returns after the worker ended: its message is
//   already there, lParam 0, and the result is invalid.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kFindTestsFiles = 10000;
enum : UINT { kFindTestsNameTag = 9001, kFindTestsTitleTag = 9002, kFindTestsKeywordTag = 9003 };

// The outcomes the window received, in order.
std::vector<LPARAM>& FindTestsOutcomes() {
  static std::vector<LPARAM> outcomes;
  return outcomes;
}

LRESULT CALLBACK FindTestsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFileWndFindDelegateMsg)) {
    EXPECT_EQ(wParam, 0u);
    FindTestsOutcomes().push_back(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<unsigned int> FindTestsIds(const CBitVector& files) {
  std::vector<unsigned int> ids;
  files.Convert(ids);
  return ids;
}

class FileWndFindDelegateTest : public ::testing::Test {
 public:
  void SetUp() override {
    FindTestsOutcomes().clear();
    log_.Open(dir_.Win(u"find.log"), 10);
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, dir_, u"find", false);
    ASSERT_TRUE(engine_);
    // File 7 is named after the sunset, file 8 has it in its title; every
    // title holds "Holiday".
    ASSERT_EQ(engine_->DB().Execute(
                  u"INSERT INTO md_tag_group (oid, src, id) VALUES (9001, 0, 'find');"
                  u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (9001, 9001, 'Name', 'Name'),"
                  u"(9002, 9001, 'Title', 'Title'), (9003, 9001, 'Keyword', 'Keyword');"
                  u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                  u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                  u"SELECT i, 9001, CASE i WHEN 7 THEN 'Sunset_7.jpg' ELSE printf('IMG_%05d.jpg', i) END, NULL, NULL, 0 "
                  u"FROM n UNION ALL "
                  u"SELECT i, 9002, CASE i WHEN 8 THEN 'Holiday: sunset over the sea' ELSE printf('Holiday %d', i) END, "
                  u"NULL, NULL, 0 FROM n UNION ALL SELECT i, 9003, 'common', NULL, NULL, 0 FROM n;"),
              0);
    engine_->Metabase().SetTagOidForTesting(mbslot::kFileName, kFindTestsNameTag);
    window_ = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, &FindTestsProc);
    ASSERT_TRUE(window_);
  }
  void TearDown() override {
    delegate_.reset();
    if (window_) DestroyWindow(window_);
    engine_.reset();
    log_.Close();
  }

  // Handles the window's messages until that many outcomes came.
  void WaitForOutcomes(size_t count) {
    ASSERT_TRUE(testsupport::PumpUntil([&] { return FindTestsOutcomes().size() >= count; }));
  }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<CFileWndFindDelegate> delegate_ = std::make_unique<CFileWndFindDelegate>();
  HWND window_ = nullptr;
};

}  // namespace

TEST_F(FileWndFindDelegateTest, NamesOnlyAllTagsAndScopesFindTheirFiles) {
  const CBitVector scope(std::vector<unsigned int>{8, 9, 10});
  struct Case {
    const char* name;
    const char16_t* text;
    DWORD options;
    const CBitVector* scope;
    std::vector<unsigned int> found;
  };
  const Case cases[] = {
      {"all tags, all files", u"sunset", 0, nullptr, {7, 8}},
      {"names only", u"sunset", CFileWndFindDelegate::kOptionFileNamesOnly, nullptr, {7}},
      {"names only, a title word", u"Holiday", CFileWndFindDelegate::kOptionFileNamesOnly, nullptr, {}},
      {"within a scope", u"sunset", 0, &scope, {8}},
      {"a name within a scope", u"IMG_00009", CFileWndFindDelegate::kOptionFileNamesOnly, &scope, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FindTestsOutcomes().clear();
    ASSERT_TRUE(delegate_->Start(engine_.get(), c.text, c.scope, window_, c.options, CRKQueryBase::eOpContains));
    WaitForOutcomes(1);
    EXPECT_EQ(FindTestsOutcomes(), std::vector<LPARAM>{1});
    EXPECT_FALSE(delegate_->IsRunning());
    EXPECT_TRUE(delegate_->IsResultValid());
    EXPECT_EQ(delegate_->HasScope(), c.scope != nullptr);
    EXPECT_EQ(FindTestsIds(delegate_->Result()), c.found);
  }
  // Every file's keyword: no scope searches the whole catalogue's values.
  FindTestsOutcomes().clear();
  ASSERT_TRUE(delegate_->Start(engine_.get(), u"common", nullptr, window_, 0, CRKQueryBase::eOpEquals));
  WaitForOutcomes(1);
  EXPECT_EQ(delegate_->Result().Count(), kFindTestsFiles);
  delegate_->ResetResult();
  EXPECT_FALSE(delegate_->IsResultValid());
}

TEST_F(FileWndFindDelegateTest, ASecondStartStopsTheFirstAndOnlyItsOutcomeIsValid) {
  delegate_->HoldNextSearchForTesting();
  ASSERT_TRUE(delegate_->Start(engine_.get(), u"Holiday", nullptr, window_, 0, CRKQueryBase::eOpContains));
  ASSERT_TRUE(testsupport::Eventually([&] { return delegate_->IsHeldForTesting(); }));
  ASSERT_TRUE(delegate_->Start(engine_.get(), u"sunset", nullptr, window_, 0, CRKQueryBase::eOpContains));
  WaitForOutcomes(2);
  EXPECT_EQ(FindTestsOutcomes(), (std::vector<LPARAM>{0, 1}));
  EXPECT_TRUE(delegate_->IsResultValid());
  EXPECT_EQ(FindTestsIds(delegate_->Result()), (std::vector<unsigned int>{7, 8}));
}

TEST_F(FileWndFindDelegateTest, StopDuringASearchReturnsAfterTheWorkerEnded) {
  // A valid result of an earlier search must not survive the stop.
  ASSERT_TRUE(delegate_->Start(engine_.get(), u"sunset", nullptr, window_, 0, CRKQueryBase::eOpContains));
  WaitForOutcomes(1);
  ASSERT_TRUE(delegate_->IsResultValid());
  FindTestsOutcomes().clear();

  delegate_->HoldNextSearchForTesting();
  ASSERT_TRUE(delegate_->Start(engine_.get(), u"Holiday", nullptr, window_, 0, CRKQueryBase::eOpContains));
  ASSERT_TRUE(testsupport::Eventually([&] { return delegate_->IsHeldForTesting(); }));
  EXPECT_TRUE(delegate_->IsRunning());
  delegate_->Stop();
  EXPECT_FALSE(delegate_->IsRunning());
  EXPECT_FALSE(delegate_->IsResultValid());
  // The worker posted before it ended: the message is there without waiting.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(FindTestsOutcomes(), std::vector<LPARAM>{0});
  EXPECT_FALSE(delegate_->IsResultValid());
}
