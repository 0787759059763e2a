// The docked panel base on the offscreen platform, over the program's
// docking-pane manager on a host window that hands its notifications to
// the base's common answer: IsClosed, IsSelected and IsPaneVisible through
// a pane's life (not attached, docked and selected, behind another tab,
// auto-hidden, slid out and in again, floating, closed); the notification's
// code 1 making the pane once and titling it from the resource file, code
// 3 keeping the pane, code 4 reaching OnPaneAction; the focus making the
// pane's id the application's context; application events 3 and 9 and no
// other reaching their reactions, a throwing reaction logged and the pane
// still usable; the window's end storing its data once, after its hot keys
// stopped translating; the context-menu caption button shown only for a
// pane with a menu; and the pane's hot keys translated only while the main
// window itself has the focus.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "resources/VXRMHotKey.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPaneBaseTestPane = 0xF100004, kPaneBaseOtherTab = 0xF100005, kPaneBaseElsewhere = 0xF100006;
constexpr WPARAM kPaneBaseCommand = 45555;

// A pane that records what reaches it and can be told to throw.
class PaneBaseProbe : public CRKPaneBase {
 public:
  std::vector<std::string> calls;
  std::vector<int> actions;
  int shows = 0, stores = 0;
  bool throwOnSettings = false;
  // Whether the pane's hot key made a command when it last stored.
  bool keyWorkedWhileStoring = true;

  PaneBaseProbe() {
    CVXRMHotKey key;
    if (key.SetFromString(u"Ctrl+K", nullptr))
      GetHotKeyManager().KeyData().push_back(VXRMHotKeyManager::SKeyData{key.Keys(), LONG(kPaneBaseCommand)});
  }
  // Ctrl+K held while the call runs, its key-down message for the window.
  static bool WithCtrlK(HWND hwnd, const std::function<bool(MSG&)>& call) {
    BYTE state[256] = {};
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    MSG msg{hwnd, WM_KEYDOWN, 'K', 0, 0, {}};
    const bool answer = call(msg);
    BYTE none[256] = {};
    SetKeyboardState(none);
    return answer;
  }
  // Ctrl+K through the pane's hot keys to the main window; whether it made a command.
  bool SendKey() {
    return WithCtrlK(AfxGetMainWnd()->GetSafeHwnd(), [this](MSG& msg) {
      return GetHotKeyManager().TranslateAcceleratorW(AfxGetMainWnd(), &msg, false, false, nullptr);
    });
  }
  bool HasContextMenu(UINT) override { return hasMenu; }
  void ShowContextMenu(UINT nButton) override { menus.push_back(nButton); }
  bool hasMenu = false;
  std::vector<UINT> menus;
  std::vector<bool> expansions;
  void OnPaneExpanding(bool bExpanding) override { expansions.push_back(bExpanding); }
  void StoreWorkspaceData() override {
    ++stores;
    calls.push_back("store");
    keyWorkedWhileStoring = SendKey();
  }
  void OnSettingsChanged() override {
    calls.push_back("settings");
    if (throwOnSettings) throw std::runtime_error("the settings reaction of the probe failed");
  }
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override { actions.push_back(pAction->action); }
  void OnPaneShow() override { ++shows; }
};

// The program, its host with the manager, and the probe the host's maker
// makes for kPaneBaseTestPane (other panes stay empty).
class PaneBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_TRUE(manager_.InstallDockingPanes(&Host(), TRUE));
    Host().onDockingNotify = [this](WPARAM wParam, LPARAM lParam) {
      if (wParam == XTP_DPN_CLOSEPANE && allowClose_) return LRESULT(0);
      return CRKPaneBase::OnDockingPaneNotify(&Host(), wParam, lParam, [this](CXTPDockingPane* pane, CString& title) {
        if (pane->GetID() != kPaneBaseTestPane) return static_cast<CRKPaneBase*>(nullptr);
        ++makes_;
        title = panetest::kTitleID;
        return static_cast<CRKPaneBase*>(&probe_);
      });
    };
  }
  void TearDown() override {
    if (!program_) return;
    if (probe_.GetSafeHwnd()) probe_.DestroyWindow();
    Host().onDockingNotify = nullptr;
  }
  panetest::Host& Host() { return program_->HostWindow(); }
  CXTPDockingPane* Pane(int id) { return manager_.FindPane(id); }

  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  CRKDPManager manager_;
  PaneBaseProbe probe_;
  int makes_ = 0;
  bool allowClose_ = false;
};

}  // namespace

TEST_F(PaneBaseTest, ClosedSelectedAndVisibleThroughAPanesLife) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    std::function<void()> step;
    bool closed, selected, visible;
  };
  CXTPDockingPane* pane = nullptr;
  const Case cases[] = {
      {"not attached", [] {}, true, true, false},
      {"docked and selected",
       [&] {
         pane = manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft);
         manager_.AttachPane(manager_.CreatePane(kPaneBaseOtherTab, CRect(0, 0, 200, 200), xtpPaneDockLeft), pane);
         manager_.CreatePane(kPaneBaseElsewhere, CRect(0, 0, 200, 200), xtpPaneDockRight);
         manager_.ShowPane(pane, FALSE);
       },
       false, true, true},
      {"docked behind another tab", [&] { manager_.ShowPane(kPaneBaseOtherTab, FALSE); }, false, false, false},
      {"auto-hidden in its strip",
       [&] {
         manager_.ShowPane(pane, FALSE);
         manager_.HidePane(pane);
       },
       false, true, false},
      {"slid out of its strip", [&] { manager_.ShowPane(pane, FALSE); }, false, true, true},
      {"slid in again", [&] { manager_.ShowPane(kPaneBaseElsewhere, FALSE); }, false, true, false},
      {"floating",
       [&] {
         manager_.FloatPane(pane, CRect(300, 300, 600, 500));
         manager_.ShowPane(pane, FALSE);
       },
       false, true, true},
      {"closed",
       [&] {
         allowClose_ = true;
         manager_.ClosePane(pane);
         allowClose_ = false;
       },
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.step();
    EXPECT_EQ(probe_.IsClosed(), c.closed);
    EXPECT_EQ(probe_.IsSelected(), c.selected);
    EXPECT_EQ(probe_.IsPaneVisible(), c.visible);
  }
  EXPECT_EQ(makes_, 1);
  EXPECT_EQ(probe_.expansions, (std::vector<bool>{true, false})) << "slid out, then in";
}

TEST_F(PaneBaseTest, TheDockingNotificationMakesThePaneOnceKeepsItOpenAndPassesItsActions) {
  if (!testsupport::InFreshProcess()) return;
  CXTPDockingPane* pane = manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft);
  manager_.ShowPane(pane, FALSE);
  ASSERT_EQ(makes_, 1);
  ASSERT_TRUE(probe_.GetSafeHwnd());
  EXPECT_EQ(pane->GetChild(), &probe_);
  EXPECT_EQ(probe_.GetPane(), pane);
  EXPECT_EQ(probe_.GetDlgCtrlID(), kPaneBaseTestPane);
  EXPECT_EQ(plat::ToUtf8(pane->GetTitle().str()), panetest::kTitle);
  EXPECT_EQ(probe_.shows, 1);
  // Shown again, the pane has its window: nothing is made.
  EXPECT_EQ(Host().SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(pane)), 1);
  EXPECT_EQ(makes_, 1);
  EXPECT_EQ(probe_.shows, 1);

  // Code 3: the pane stays.
  manager_.ClosePane(pane);
  EXPECT_FALSE(pane->IsClosed());
  EXPECT_EQ(Host().SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_CLOSEPANE, reinterpret_cast<LPARAM>(pane)),
            XTP_ACTION_NOCLOSE);

  // Code 4: the record reaches the pane.
  probe_.actions.clear();
  XTP_DOCKINGPANE_ACTION record{xtpPaneActionActivated, pane, FALSE};
  EXPECT_EQ(Host().SendMessage(XTPWM_DOCKINGPANE_NOTIFY, XTP_DPN_ACTION, reinterpret_cast<LPARAM>(&record)), 0);
  EXPECT_EQ(probe_.actions, (std::vector<int>{xtpPaneActionActivated}));

  // The focus makes the pane's id the application's context.
  program_->App().AppContext().SetContext(COrvidaAppContext::kNoContext);
  probe_.SetFocus();
  EXPECT_EQ(program_->App().AppContext().GetContext(), kPaneBaseTestPane);
}

TEST_F(PaneBaseTest, SettingsAndStoreEventsReachTheirReactionsAndAThrowingReactionIsLogged) {
  if (!testsupport::InFreshProcess()) return;
  manager_.ShowPane(manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft), FALSE);
  ASSERT_TRUE(probe_.GetSafeHwnd());
  struct Case {
    int type;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {eAppEventSettingsChanged, {"settings"}}, {eAppEventStoreWorkspace, {"store"}},
      {eAppEventSettingsInit, {}},              {eAppEventDatabaseOpened, {}},
      {eAppEventEngine, {}},                    {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    probe_.calls.clear();
    EXPECT_EQ(probe_.OnAppEvent(SAppEvent(c.type, 0, 0)), 0);
    EXPECT_EQ(probe_.calls, c.calls);
    EXPECT_EQ(probe_.GetState(), 0);
  }

  probe_.throwOnSettings = true;
  probe_.calls.clear();
  EXPECT_NO_THROW(probe_.OnAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0)));
  const std::string log = program_->Log();
  EXPECT_NE(log.find("the settings reaction of the probe failed"), std::string::npos) << log;
  EXPECT_NE(log.find("RKPaneBase"), std::string::npos) << log;
  // The pane goes on as before.
  EXPECT_EQ(probe_.OnAppEvent(SAppEvent(eAppEventStoreWorkspace, 0, 0)), 0);
  EXPECT_EQ(probe_.calls, (std::vector<std::string>{"settings", "store"}));
  EXPECT_TRUE(::IsWindow(probe_.GetSafeHwnd()));
}

TEST_F(PaneBaseTest, TheWindowsEndStoresItsDataOnceAfterItsHotKeysStopped) {
  if (!testsupport::InFreshProcess()) return;
  manager_.ShowPane(manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft), FALSE);
  ASSERT_TRUE(probe_.GetSafeHwnd());
  EXPECT_TRUE(probe_.SendKey());
  EXPECT_EQ(Host().commands, (std::vector<WPARAM>{kPaneBaseCommand}));
  Host().commands.clear();

  Pane(kPaneBaseTestPane)->Detach();
  probe_.DestroyWindow();
  EXPECT_EQ(probe_.stores, 1);
  EXPECT_FALSE(probe_.keyWorkedWhileStoring);
  EXPECT_TRUE(Host().commands.empty());
  EXPECT_FALSE(probe_.SendKey()) << "a key after the end reaches no command";
}

TEST_F(PaneBaseTest, OnlyAPaneWithAMenuShowsTheContextMenuButtonWhoseClickShowsIt) {
  if (!testsupport::InFreshProcess()) return;
  CXTPDockingPane* pane = manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft);
  manager_.ShowPane(pane, FALSE);
  auto* container = dynamic_cast<CDPTabbedContainer*>(pane->GetParentContainer());
  ASSERT_NE(container, nullptr);
  const auto shows = [&](UINT id) { return container->IsCaptionButtonVisible(container->FindCaptionButton(id)) != FALSE; };
  const UINT menu = CRKPanelCaptionButtons::kButtonContextMenu, maximize = CRKPanelCaptionButtons::kButtonMaximize,
             restore = CRKPanelCaptionButtons::kButtonRestore;
  EXPECT_FALSE(shows(menu));
  EXPECT_FALSE(shows(maximize));
  EXPECT_FALSE(shows(restore));
  probe_.hasMenu = true;
  EXPECT_TRUE(shows(menu));
  EXPECT_FALSE(shows(maximize));
  EXPECT_FALSE(shows(restore));
  container->OnCaptionButtonClick(container->FindCaptionButton(maximize));
  container->OnCaptionButtonClick(container->FindCaptionButton(menu));
  EXPECT_EQ(probe_.menus, (std::vector<UINT>{menu}));
}

TEST_F(PaneBaseTest, APanesHotKeysWorkOnlyWhileTheMainWindowItselfHasTheFocus) {
  if (!testsupport::InFreshProcess()) return;
  manager_.ShowPane(manager_.CreatePane(kPaneBaseTestPane, CRect(0, 0, 200, 200), xtpPaneDockLeft), FALSE);
  ASSERT_TRUE(probe_.GetSafeHwnd());
  const auto pretranslate = [&] {
    return PaneBaseProbe::WithCtrlK(probe_.GetSafeHwnd(), [&](MSG& msg) { return probe_.PreTranslateMessage(&msg) != FALSE; });
  };
  Host().SetFocus();
  ASSERT_EQ(::GetFocus(), Host().GetSafeHwnd());
  EXPECT_TRUE(pretranslate());
  EXPECT_EQ(Host().commands, (std::vector<WPARAM>{kPaneBaseCommand}));
  probe_.SetFocus();
  EXPECT_FALSE(pretranslate()) << "the pane's own focus keeps its keys";
  EXPECT_EQ(Host().commands.size(), 1u);
}
