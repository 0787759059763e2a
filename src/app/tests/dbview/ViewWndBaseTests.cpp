// The view bases on the offscreen platform: which application events reach
// which hook of a view, a hook that throws (logged under the base's source
// name, going no further), a client's loaded mark and active answer, the
// base's empty selection, and the deferred reload of a client: a burst of
// requests within 250 ms gives one reload 250 ms after the last, through
// the message loop's timer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndBase.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"

namespace {

// A bare view that records its hooks; a hook may be made to throw.
class HookView : public CViewWndBase {
 public:
  void OnSettingsChanged() override {
    calls.push_back("settings");
    if (thrower) thrower();
  }
  void OnStoreWorkspaceData() override {
    calls.push_back("store");
    if (thrower) thrower();
  }
  std::vector<std::string> calls;
  std::function<void()> thrower;
};

// Each test runs in a process of its own: the program's singletons are
// made once per process.
class ViewWndBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::IsFreshProcess()) program_ = std::make_unique<dbviewtest::Program>(folder_);
  }
  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
};

TEST_F(ViewWndBaseTest, EachEventTypeReachesItsOwnHookOnly) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  struct Case {
    int type;
    std::vector<std::string> calls;
  } const cases[] = {
      {eAppEventSettingsChanged, {"settings"}},
      {eAppEventStoreWorkspace, {"store"}},
      {0, {}},
      {eAppEventSettingsInit, {}},
      {4, {}},
      {eAppEventDatabaseOpened, {}},
      {eAppEventEngine, {}},
      {eAppEventContextChanged, {}},
  };
  for (const Case& c : cases) {
    HookView view;
    SAppEvent event(c.type, 0, 0);
    view.OnAppEvent(event);
    EXPECT_EQ(view.calls, c.calls) << "type " << c.type;
  }
}

TEST_F(ViewWndBaseTest, AHookThatThrowsIsLoggedUnderTheBaseNameAndGoesNoFurther) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  struct Case {
    const char* what;
    std::function<void()> thrower;
    const char* logged;
  } const cases[] = {
      {"an engine exception", [] { throw CRKException(10002, 0, u"Hook.cpp", 7, true); }, "10002"},
      {"a framework exception", [] { throw CFileException(CFileException::accessDenied); }, "ViewWndBase"},
      {"an int", [] { throw 42; }, "..."},
  };
  for (const Case& c : cases) {
    for (int type : {eAppEventSettingsChanged, eAppEventStoreWorkspace}) {
      const std::string before = program_->Log();
      HookView view;
      view.thrower = c.thrower;
      SAppEvent event(type, 0, 0);
      EXPECT_NO_THROW(view.OnAppEvent(event)) << c.what;
      EXPECT_EQ(view.calls.size(), 1u) << c.what;
      const std::string added = program_->Log().substr(before.size());
      EXPECT_NE(added.find("ViewWndBase"), std::string::npos) << c.what << ": " << added;
      EXPECT_NE(added.find(c.logged), std::string::npos) << c.what << ": " << added;
    }
  }
}

TEST_F(ViewWndBaseTest, AClientIsLoadedFromItsFirstActivationOnAndActiveOnlyAsTheSelectedTab) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  // The area's first two fixed tabs get test clients.
  std::vector<dbviewtest::Client*> made;
  CViewWndDatabaseClient::FixedClientsForTesting fixed(
      [&](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index > 1) return nullptr;
        auto client = std::make_unique<dbviewtest::Client>(owner);
        made.push_back(client.get());
        return client;
      });
  CViewWndDatabaseClient area;
  dbviewtest::Client loose(&area);
  ASSERT_TRUE(area.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &program_->HostWindow(), 1, nullptr));
  EXPECT_FALSE(loose.IsClientLoaded());
  EXPECT_FALSE(loose.IsActiveClient()) << "it has no tab";
  loose.ActivateClient(true);
  loose.ActivateClient(false);
  EXPECT_TRUE(loose.IsClientLoaded()) << "the mark stays after a deactivation";

  ASSERT_EQ(made.size(), 2u);
  dbviewtest::Client* first = made[0];
  dbviewtest::Client* secondClient = made[1];
  EXPECT_TRUE(first->IsActiveClient());
  EXPECT_TRUE(first->IsClientLoaded());
  EXPECT_FALSE(secondClient->IsActiveClient());
  EXPECT_FALSE(secondClient->IsClientLoaded());
  area.ActivateClientTab(secondClient, false);
  EXPECT_TRUE(secondClient->IsActiveClient());
  EXPECT_FALSE(first->IsActiveClient());
  // Restoring the stored tab first deactivates the one selected, then activates the one chosen.
  EXPECT_EQ(first->activations, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(secondClient->activations, (std::vector<bool>{true}));
  area.DestroyWindow();
}

TEST_F(ViewWndBaseTest, TheBaseHasNoFileWindowAndLeavesTheSelectionAlone) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  CViewWndClientBase client(nullptr);
  std::vector<UINT> ids{7, 8};
  EXPECT_FALSE(client.GetSelectedFileIds(ids));
  EXPECT_EQ(ids, (std::vector<UINT>{7, 8}));
  EXPECT_EQ(client.GetFileWnd(), nullptr);
  EXPECT_EQ(client.GetFocusedFileId(), 0u);
}

TEST_F(ViewWndBaseTest, TwoDeferredReloadsWithinTheDelayGiveOneReloadAfterTheSecond) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  dbviewtest::Client client;
  ASSERT_TRUE(client.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &program_->HostWindow(), 2));
  client.ReloadFileWnd(true);
  client.ReloadFileWnd(true);
  const ULONGLONG second = ::GetTickCount64();
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !client.reloadTicks.empty(); }));
  EXPECT_GE(client.reloadTicks[0] - second, CViewWndClientBase::kReloadDelay);
  // A later request gives the next reload: the burst gave exactly one.
  client.ReloadFileWnd(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return client.reloadTicks.size() >= 2; }));
  EXPECT_EQ(client.reloadTicks.size(), 2u);
  client.DestroyWindow();
}

}  // namespace
