// The filter manager panel over a real catalogue, in a container stand-in
// of the test that keeps the active query and reloads the saved sets as the
// container does, on the offscreen platform with the program's resources:
// - a new database lists the active query alone, checked and selected;
// - a set added by another panel's manager appears with the selection kept,
//   a change by the own container does not refill the list;
// - the last entry deleted by another panel selects the new last one;
// - the checked sets in chain order, checking by GUID;
// - the splitter never makes the panel lower than 50 pixels; the height the
//   user gave is stored under "panels.filter.mgrheight" and loaded back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/panes/SplitterTrackerWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

constexpr ULONG kManagerTestsOwnSender = 11, kManagerTestsOtherSender = 12;

class ManagerTestsContainer : public CWnd, public CFilterContainerBase {
 public:
  CRKEngine5* engine = nullptr;
  std::unique_ptr<CRKQuery> active;
  std::unique_ptr<CRKQueryStack> saved = std::make_unique<CRKQueryStack>();
  bool stale = true;
  int layouts = 0;
  SFilterContainerPalette palette;
  CBitVector files;

  // What the container does for an event of group 5300, before its panels hear it.
  void Reload() {
    saved = std::make_unique<CRKQueryStack>();
    stale = true;
  }
  CWnd* GetContainerWnd() override { return this; }
  const SFilterContainerPalette& GetPalette() const override { return palette; }
  CRKQuery* GetActiveQuery() override { return active.get(); }
  CRKQueryStack& GetSavedFilterSets() override {
    if (stale) {
      saved = std::make_unique<CRKQueryStack>();
      engine->QueryManager()->GetQueries(*saved);
      stale = false;
    }
    return *saved;
  }
  const CBitVector& GetOriginals() const override { return files; }
  const CBitVector& GetScope() const override { return files; }
  bool IsPaused() const override { return false; }
  CString GetSettingsKey(const CString& key) const override { return key; }
  ULONG GetEventSender() const override { return kManagerTestsOwnSender; }
  void OnPanelChanged(CFilterContainerPanel*) override {}
  void OnPanelEnabled(CFilterContainerPanel*) override {}
  void RecalcLayout(bool) override { ++layouts; }
};

class FCPFilterManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    ASSERT_TRUE(testsupport::StartOffscreenGui("app_filterpanel_tests"));
    const auto shipped =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(shipped);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false));
    log_.Open(dir_.Win(u"manager.log"), 10);
    engine_ = apptest::OpenTestCatalogue(&log_, &files_, dir_, u"manager", false);
    ASSERT_TRUE(engine_);
    container_.engine = engine_.get();
    container_.active = std::make_unique<CRKQuery>(engine_->QueryManager());
    container_.active->Name() = u"Active filter";
    ASSERT_TRUE(container_.CreateEx(0, nullptr, u"container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 400),
                                    nullptr, 0));
    // A new database comes with a default set of stored queries: the tests start without any.
    CRKQueryStack defaults;
    engine_->QueryManager()->GetQueries(defaults);
    for (CRKQuery* set : defaults) engine_->QueryManager()->DeleteQuery(set->ID(), kManagerTestsOwnSender);
  }
  void TearDown() override {
    manager_.reset();
    if (container_.GetSafeHwnd()) container_.DestroyWindow();
    container_.saved.reset();
    container_.active.reset();
    engine_.reset();
  }

  void Make() {
    manager_ = std::make_unique<CFCPFilterManager>(&container_);
    ASSERT_TRUE(manager_->Create(WS_CHILD | WS_VISIBLE, CRect(), &container_, 20));
    manager_->SetExpanded(true);
    manager_->MoveWindow(0, 0, 240, 200);
    ASSERT_TRUE(manager_->GetForm());
    ASSERT_TRUE(manager_->GetForm()->List().GetSafeHwnd());
  }
  CFVFCFilterManager::CCLB& List() { return manager_->GetForm()->List(); }
  std::vector<CString> Names() {
    std::vector<CString> names;
    for (int i = 0; i < List().GetCount(); ++i) {
      CString name;
      List().GetText(i, name);
      names.push_back(name);
    }
    return names;
  }
  CString Store(const char16_t* name) {
    CRKQuery set(engine_->QueryManager());
    set.Name() = name;
    EXPECT_TRUE(engine_->QueryManager()->AddQuery(&set, kManagerTestsOtherSender));
    return set.ID();
  }
  // An event of group 5300 as the container hands it on, after its reload.
  void Hear(UINT code, ULONG sender, const CString& id) {
    container_.Reload();
    VXEvent event(SEventID{CRKQueryManager::kEventGroup, code}, 0, 0, id, u"", nullptr, 0, sender);
    SAppEvent appEvent(eAppEventEngine, 0, 0);
    appEvent.m_pEvent = &event;
    manager_->OnAppEvent(appEvent);
  }

  testsupport::TestFolder dir_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
  ManagerTestsContainer container_;
  std::unique_ptr<CFCPFilterManager> manager_;
};

}  // namespace

TEST_F(FCPFilterManagerTest, ANewDatabaseListsTheActiveQueryAloneCheckedAndSelected) {
  if (!testsupport::InFreshProcess()) return;
  Make();
  EXPECT_EQ(Names(), std::vector<CString>{u"Active filter"});
  EXPECT_EQ(List().GetCheck(0), BST_CHECKED);
  EXPECT_EQ(manager_->GetSelectedFilterSet(), container_.active.get());
  std::vector<CRKQuery*> sets;
  manager_->GetCheckedFilterSets(sets);
  EXPECT_EQ(sets, std::vector<CRKQuery*>{container_.active.get()});
  EXPECT_FALSE(manager_->HasActiveFilters());
  container_.active->EnableQuery(CRKQueryBase::eQueryFileName, true);
  EXPECT_TRUE(manager_->HasActiveFilters());
  EXPECT_EQ(manager_->GetCaptionWnd()->Check().IsWindowVisible(), FALSE);
}

TEST_F(FCPFilterManagerTest, OtherPanelsChangesRefillWithTheSelectionKeptOwnOnesDoNot) {
  if (!testsupport::InFreshProcess()) return;
  const CString b = Store(u"B");
  Make();
  List().SetCurSel(1);
  EXPECT_EQ(Names(), (std::vector<CString>{u"Active filter", u"B"}));
  // Another panel's manager adds A, sorted before B: B stays selected.
  const CString a = Store(u"A");
  Hear(CRKQueryManager::eEventQueryAdded, kManagerTestsOtherSender, a);
  EXPECT_EQ(Names(), (std::vector<CString>{u"Active filter", u"A", u"B"}));
  ASSERT_TRUE(manager_->GetSelectedFilterSet());
  EXPECT_EQ(manager_->GetSelectedFilterSet()->ID(), b);
  // The own container's change: the list is left as it is.
  const CString c = Store(u"C");
  Hear(CRKQueryManager::eEventQueryAdded, kManagerTestsOwnSender, c);
  EXPECT_EQ(Names(), (std::vector<CString>{u"Active filter", u"A", u"B"}));
}

TEST_F(FCPFilterManagerTest, TheLastEntryDeletedSelectsTheNewLast) {
  if (!testsupport::InFreshProcess()) return;
  Store(u"A");
  const CString b = Store(u"B");
  Make();
  List().SetCurSel(2);
  ASSERT_TRUE(engine_->QueryManager()->DeleteQuery(b, kManagerTestsOtherSender));
  Hear(CRKQueryManager::eEventQueryDeleted, kManagerTestsOtherSender, b);
  EXPECT_EQ(Names(), (std::vector<CString>{u"Active filter", u"A"}));
  EXPECT_EQ(List().GetCurSel(), 1);
}

TEST_F(FCPFilterManagerTest, TheCheckedSetsRunInListOrderWithTheActiveQueryLast) {
  if (!testsupport::InFreshProcess()) return;
  const CString a = Store(u"A");
  Store(u"B");
  const CString c = Store(u"C");
  Make();
  manager_->CheckFilterSets({c, a, container_.active->ID()});
  std::vector<CRKQuery*> sets;
  manager_->GetCheckedFilterSets(sets);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]->ID(), a);
  EXPECT_EQ(sets[1]->ID(), c);
  EXPECT_EQ(sets[2], container_.active.get());
}

TEST_F(FCPFilterManagerTest, TheSplitterKeepsAtLeast50Pixels) {
  if (!testsupport::InFreshProcess()) return;
  Make();
  struct Case {
    int height;
    int stored;
  };
  for (const Case& c : {Case{20, 50}, Case{50, 50}, Case{180, 180}}) {
    SCOPED_TRACE(c.height);
    CSplitterTrackerWnd::SSplitterMsg notice{nullptr, CRect(0, 0, 240, c.height)};
    manager_->SendMessage(CSplitterTrackerWnd::GetRegisteredMessage(), 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_EQ(manager_->GetStoredHeight(), c.stored);
  }
  EXPECT_EQ(container_.layouts, 3);
  EXPECT_EQ(manager_->GetSize().cy, 180);
}

TEST_F(FCPFilterManagerTest, TheHeightTheUserGaveIsStoredAndLoadedBack) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
  Make();
  CSplitterTrackerWnd::SSplitterMsg notice{nullptr, CRect(0, 0, 240, 180)};
  manager_->SendMessage(CSplitterTrackerWnd::GetRegisteredMessage(), 0, reinterpret_cast<LPARAM>(&notice));
  manager_->SaveSettings();
  EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(u"panels.filter.mgrheight", 0), 180);
  manager_.reset();
  Make();
  manager_->LoadSettings();
  EXPECT_EQ(manager_->GetStoredHeight(), 180);
  EXPECT_EQ(manager_->GetSize().cy, 180);
}
