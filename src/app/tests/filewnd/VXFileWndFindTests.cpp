// The file window's find worker over a real catalogue (10,000 titles):
// resuming a paused window searches its find text again, and destroying
// the window while that search runs stops the worker and waits for it
// before the window's parts go (ASan sees any use of them after).
#include <gtest/gtest.h>

#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"

using filewndtest::FileWndTest;

namespace {

TEST_F(FileWndTest, AResumedWindowSearchesItsFindTextAgainAndItsEndStopsTheSearch) {
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = apptest::OpenTestCatalogue(&log, &files, folder_, u"find", false);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->DB().Execute(
                u"INSERT INTO md_tag_group (oid, src, id) VALUES (9001, 0, 'find');"
                u"INSERT INTO md_tag (oid, group_oid, id, tag) VALUES (9001, 9001, 'Name', 'Name'),"
                u"(9002, 9001, 'Title', 'Title');"
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                u"INSERT INTO md_tag_data (oid, tag_oid, tdata, rdata, lang, flags) "
                u"SELECT i, 9001, printf('IMG_%05d.jpg', i), NULL, NULL, 0 FROM n UNION ALL "
                u"SELECT i, 9002, printf('Holiday %d', i), NULL, NULL, 0 FROM n;"),
            0);
  engine->Metabase().SetTagOidForTesting(mbslot::kFileName, 9001);
  engine->Metabase().SetSearchScopeForTesting({9001, 9002});  // the find bar's default mode searches these
  app_.LendEngineForTesting(engine.get());
  {
    auto window = MakeWindow();
    Fill(*window, 10000);  // a scope the search takes long enough over to be held
    window->SetFindTextForTesting(u"Holiday");
    window->SetPaused(true);
    window->GetFindDelegate()->HoldNextSearchForTesting();
    window->SetPaused(false);
    EXPECT_EQ(host_.reloads, 1);
    // The find bar hands the text to the worker on its timer.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return window->GetFindDelegate()->IsHeldForTesting(); }));
    EXPECT_TRUE(window->GetFindDelegate()->IsRunning());
  }
  app_.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
}

}  // namespace
