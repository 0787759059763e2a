// The Result tabs' client on the offscreen platform, in a database client
// over a real catalogue: two tabs opened for one query keep their own
// copies when the query is edited and then deleted, and each still reloads
// from its copy; leaving a Result tab stores the file window's layout and
// the client's at once, entering it again arms the 250 ms reload, and
// closing it stores both once more; a changed file filter while the tab is
// hidden marks it as needing a reload.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/RKMemFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "win32/TextConv.h"

namespace {

using Results = CViewWndClientResults;
using Area = CViewWndDatabaseClient;

constexpr BYTE kResultsMarker = 0x5A;

bool ResultsTimerArmed(HWND window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window && plat::ui::WindowTimerForTesting(window, id, &state);
}

// A one-byte record in place of what the key held: a store afterwards
// replaces it.
void ResultsMark(const CString& key) {
  CRKMemFile file(false, 64, 64);
  file << kResultsMarker;
  file.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(key, &file));
}

bool ResultsStoredAfresh(const CString& key) {
  CRKMemFile file(false, 4096, 4096);
  if (!VXSettingsStore::Instance()->GetFileU(key, &file)) return false;
  return file.GetFileSize() > 1;
}

struct ResultsRig {
  ResultsRig() : program(folder, CSize(1000, 700)) {
    engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"results", 50);
    if (engine) program.App().LendEngineForTesting(engine.get());
    ready = program.Started() && engine;
    if (!ready) return;
    area = std::make_unique<Area>();
    CRect client;
    program.HostWindow().GetClientRect(&client);
    ready = area->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program.HostWindow(), 1, nullptr) != FALSE;
  }
  ~ResultsRig() {
    area.reset();
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  int TabOf(const CWnd* client) const {
    for (int i = 0; i < area->GetClientCount(); ++i)
      if (area->GetClient(i) == client) return i;
    return -1;
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<Area> area;
  bool ready = false;
};

}  // namespace

TEST(ViewWndClientResults, TwoTabsOfOneQueryKeepTheirOwnCopiesWhenTheQueryIsEditedAndDeleted) {
  if (!testsupport::InFreshProcess()) return;
  ResultsRig rig;
  ASSERT_TRUE(rig.ready);
  auto query = std::make_unique<CRKQuery>(rig.engine->QueryManager());
  query->Name() = u"Sunsets";
  query->Desc() = u"the evening ones";
  query->Flags() = 0x20;
  Results* first = rig.area->OpenResultTab(rig.area->GetClient(0), *query, Area::kKindDupes, true);
  Results* second = rig.area->OpenResultTab(rig.area->GetClient(0), *query, Area::kKindDupes, true);
  ASSERT_TRUE(first && second);
  EXPECT_NE(&first->GetQuery(), &second->GetQuery());
  EXPECT_NE(first->GetContainer(), nullptr);
  query->Name() = u"Edited";
  query->Desc() = u"changed";
  query->Flags() = 0;
  for (Results* result : {first, second}) {
    EXPECT_EQ(plat::ToUtf8(result->GetQuery().Name().GetString()), "Sunsets");
    EXPECT_EQ(plat::ToUtf8(result->GetQuery().Desc().GetString()), "the evening ones");
    EXPECT_EQ(result->GetQuery().Flags(), 0x20u);
  }
  query.reset();
  // Each tab loads its own copy again after the query has gone.
  for (Results* result : {first, second}) {
    result->ReloadFileWnd(false);
    EXPECT_EQ(plat::ToUtf8(result->GetQuery().Name().GetString()), "Sunsets");
  }
  rig.area->SelectTab(rig.TabOf(first));
  EXPECT_TRUE(ResultsTimerArmed(first->m_hWnd, Results::kTimerReload));
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !ResultsTimerArmed(first->m_hWnd, Results::kTimerReload); }));
}

TEST(ViewWndClientResults, LeavingATabStoresBothLayoutsAtOnceAndClosingItStoresThemOnceMore) {
  if (!testsupport::InFreshProcess()) return;
  ResultsRig rig;
  ASSERT_TRUE(rig.ready);
  CRKQuery query(rig.engine->QueryManager());
  query.Name() = u"found";
  Results* result = rig.area->OpenResultTab(rig.area->GetClient(0), query, Area::kKindDupes, true);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(rig.area->GetActiveClient(), result);
  ASSERT_NE(result->GetContainer(), nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !ResultsTimerArmed(result->m_hWnd, Results::kTimerReload); }))
      << "the reload of the opening";
  const CString client = CRKWorkspaceManager::MakeSettingsKey(-1, Results::kLayoutKey);
  const CString container = result->GetContainer()->LayoutKey();
  EXPECT_EQ(result->GetContainer()->GetInstanceNumber(), rig.area->GetCellIndex() + 8);
  ResultsMark(client);
  ResultsMark(container);
  rig.area->SelectTab(Area::eTabFolders);
  EXPECT_TRUE(ResultsStoredAfresh(client)) << "the client's layout, at once";
  EXPECT_TRUE(ResultsStoredAfresh(container)) << "the file window's layout, at once";
  // Hidden: a changed file filter only marks it.
  SAppEvent filter(Results::kAppEventFileFilterChanged, 0, 0);
  result->OnAppEvent(filter);
  EXPECT_TRUE(result->NeedsReload());
  EXPECT_FALSE(ResultsTimerArmed(result->m_hWnd, Results::kTimerReload));
  rig.area->SelectTab(rig.TabOf(result));
  EXPECT_FALSE(result->NeedsReload());
  EXPECT_TRUE(ResultsTimerArmed(result->m_hWnd, Results::kTimerReload)) << "entering reloads 250 ms later";
  rig.area->SelectTab(Area::eTabFolders);
  ResultsMark(client);
  ResultsMark(container);
  rig.area->CloseResultTabs(result, nullptr);
  EXPECT_TRUE(rig.area->GetResults().empty());
  EXPECT_TRUE(ResultsStoredAfresh(client)) << "closing stores the client's layout once more";
  EXPECT_TRUE(ResultsStoredAfresh(container)) << "and the file window's";
}
