// The file format worker over a real catalogue of 10,000 files of six
// formats, with the plug-in manager configured by the test: counts per
// format by extension for a scope, reported to a window with the run's
// number; a new scope while a count runs gives only the new scope's counts,
// the stopped run's counts never handed out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FPFVFileFormatDelegate.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/AfxWin.h"

namespace {

// Runs the format counter against a generated catalogue and waits for its reports by pumping
// messages. The fixture links three parts: plug-ins that map six extensions to format ids, a
// database whose engine uses them, and a window that records run numbers. A test starts a run for
// a set of file ids, waits until that run's number arrives, and only then takes its counts.
constexpr UINT kFormatWorkerFiles = 10000;
constexpr const char16_t* kFormatWorkerExtensions[] = {u".jpg", u".png", u".tif", u".psd", u".cr2", u".gif"};

std::vector<std::u16string> FormatWorkerNames() {
  std::vector<std::u16string> names;
  // Extensions repeat every six ids: 1 is .jpg, 6 is .gif and 7 is .jpg again. As 10,000 = 6 *
  // 1666 + 4, the first four extensions get 1667 files and the last two 1666.
  for (UINT id = 1; id <= kFormatWorkerFiles; ++id)
    names.push_back(u"f" + plat::FromUtf8(std::to_string(id)) + kFormatWorkerExtensions[(id - 1) % 6]);
  return names;
}

// The window the worker reports to: the run numbers it received.
class FormatWorkerWindow : public CWnd {
 public:
  std::vector<LPARAM> runs;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only reports with wParam 0 are recorded; anything else goes on to the base class.
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFPFVFileFormatDelegateMsg) && wParam == 0) {
      runs.push_back(lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Both ends are included; a first id above the last gives an empty set.
CBitVector FormatWorkerRange(UINT first, UINT last) {
  CBitVector set;
  for (UINT id = first; id <= last; ++id) set.Set(id, 32);
  return set;
}

class FPFVFileFormatDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leaves db_ null, which TearDown takes as the sign that there is nothing to undo.
    if (!testsupport::IsFreshProcess()) return;
    ASSERT_TRUE(testsupport::StartOffscreenGui("app_filterpanel_tests"));
    std::string formats;
    for (int i = 0; i < 6; ++i) {
      const std::string ext = plat::ToUtf8(kFormatWorkerExtensions[i]);
      std::string upper;
      // The cast to unsigned char is needed because toupper is undefined for negative values.
      for (char c : ext) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Format ids follow the order of the extensions, from 10 for .jpg to 15 for .gif.
      formats += vxpimgrtest::Format("F" + std::to_string(i), 10 + i, "", upper);
    }
    folder_.Configure(formats);
    // The folder has to be configured before the manager starts from it, and the manager started
    // before the engine gets it.
    ASSERT_TRUE(plugIns_.Startup(&folder_.log, folder_.Win(), nullptr));
    db_ = std::make_unique<querycachetest::CacheDatabase>(FormatWorkerNames());
    db_->Engine().SetPlugInManager(&plugIns_);
    ASSERT_TRUE(window_.CreateEx(0, nullptr, u"format counts", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  void TearDown() override {
    if (!db_) return;
    window_.DestroyWindow();
    // The engine lets go of the manager before the database is destroyed. The tests' workers are
    // locals, so they are already gone when the window and engine are taken down.
    db_->Engine().SetPlugInManager(nullptr);
    db_.reset();
  }
  bool ReportOf(ULONG run) {
    // Searches all numbers received so far, so a report that came in during an earlier wait still
    // counts.
    return testsupport::PumpUntil(
        [&] { return std::find(window_.runs.begin(), window_.runs.end(), LPARAM(run)) != window_.runs.end(); });
  }

  vxpimgrtest::PlugInFolder folder_;
  vxpimgrtest::TestManager plugIns_;
  std::unique_ptr<querycachetest::CacheDatabase> db_;
  FormatWorkerWindow window_;
};

}  // namespace

TEST_F(FPFVFileFormatDelegateTest, CountsTheScopesFilesPerFormatAndReportsTheRun) {
  if (!testsupport::InFreshProcess()) return;
  CFPFVFileFormatDelegate worker(&db_->Engine(), window_.GetSafeHwnd());
  const struct Case {
    const char* what;
    CBitVector scope;
    // Formats without files have no entry, so a scope of unknown ids gives an empty map, yet its
    // run must still report.
    CFPFVFileFormatDelegate::Counts expected;
  } cases[] = {
      {"every file", FormatWorkerRange(1, kFormatWorkerFiles),
       {{10, 1667}, {11, 1667}, {12, 1667}, {13, 1667}, {14, 1666}, {15, 1666}}},
      {"the first eight", FormatWorkerRange(1, 8), {{10, 2}, {11, 2}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}},
      {"files the catalogue lacks count nothing", FormatWorkerRange(kFormatWorkerFiles + 1, kFormatWorkerFiles + 50), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ULONG run = worker.Start(c.scope);
    ASSERT_NE(run, 0u);
    ASSERT_TRUE(ReportOf(run));
    CFPFVFileFormatDelegate::Counts counts;
    ASSERT_TRUE(worker.TakeCounts(run, counts));
    EXPECT_EQ(counts, c.expected);
    EXPECT_FALSE(worker.TakeCounts(run, counts)) << "the counts are handed out once";
  }
}

TEST_F(FPFVFileFormatDelegateTest, ANewScopeWhileACountRunsGivesOnlyTheNewScopesCounts) {
  if (!testsupport::InFreshProcess()) return;
  CFPFVFileFormatDelegate worker(&db_->Engine(), window_.GetSafeHwnd());
  const ULONG first = worker.Start(FormatWorkerRange(1, kFormatWorkerFiles));
  ASSERT_NE(first, 0u);
  // Started without pumping messages in between, so the test does not take the first run's counts
  // before the second replaces it.
  const ULONG second = worker.Start(FormatWorkerRange(1, 6));
  ASSERT_NE(second, 0u);
  EXPECT_GT(second, first);
  ASSERT_TRUE(ReportOf(second));
  CFPFVFileFormatDelegate::Counts counts;
  // Asked only after the second run has reported; the refused call must also leave the map empty.
  EXPECT_FALSE(worker.TakeCounts(first, counts)) << "a stopped run hands out nothing";
  EXPECT_TRUE(counts.empty());
  ASSERT_TRUE(worker.TakeCounts(second, counts));
  // Ids 1 to 6 hold one file of each extension, so anything mixed in from the first run would
  // raise a count above 1.
  EXPECT_EQ(counts, (CFPFVFileFormatDelegate::Counts{{10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}}));
  // Whatever the first run reported before it was stopped carries its own number.
  for (LPARAM run : window_.runs) EXPECT_TRUE(run == LPARAM(first) || run == LPARAM(second));
}
