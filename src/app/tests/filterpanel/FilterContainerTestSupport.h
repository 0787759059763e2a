#pragma once
// The filter panel's tests on the offscreen platform, each in a fresh
// process: the file window's test program (settings store, application,
// host) with the program's shipped resources, an engine over a real
// catalogue lent to the program, a real file window container that records
// every "CFilterContainerWndMsg" code it receives, and the real filter side
// pane over it, which makes the real filter panel. The container finds the
// pane as a database view would offer it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FCPFilterManager.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "src/app/filterpanel/FilterContainerWndDelegate.h"
#include "src/app/tests/filewnd/FileWndContainerTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"

namespace filtertest {

// A file window container that records the filter panel's codes, and
// offers the filter pane as the database view does.
class RecordingContainer : public VXFileWndContainer, public VXFileWndDatabaseView {
 public:
  explicit RecordingContainer(int instance) : VXFileWndContainer(instance) {}
  VXFileWndDatabaseView* GetDatabaseView() override { return pane ? this : nullptr; }
  bool IsDatabaseViewShown() override { return true; }
  VXFileWndPane* GetPane(UINT paneId) override { return paneId == VXFileWndPane::ePaneFilter ? pane : nullptr; }
  std::vector<int> codes;
  VXFileWndPane* pane = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg))
      codes.push_back(static_cast<int>(wParam));
    return VXFileWndContainer::WindowProc(message, wParam, lParam);
  }
};

// One file window container with its filter side pane.
struct Rig {
  // The pane goes first; the container no longer finds it then.
  ~Rig() {
    if (container) container->pane = nullptr;
    pane.reset();
  }
  fwctest::RecordingClient client;
  std::unique_ptr<RecordingContainer> container;
  std::unique_ptr<CViewPaneFileWndContainerFilter> pane;

  CFilterContainerWnd* Panel() const { return pane ? dynamic_cast<CFilterContainerWnd*>(pane->GetFilterPanel()) : nullptr; }
  VXFileWnd& Window() const { return *container->GetFileWnd(); }
  // The files the file window shows, in ascending order.
  std::vector<UINT> Shown() const {
    std::vector<UINT> ids;
    for (const VXFileWndItem* item : Window().GetItems()) ids.push_back(item->m_nFileID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Takes the codes received so far.
  std::vector<int> TakeCodes() {
    std::vector<int> taken;
    taken.swap(container->codes);
    return taken;
  }
};

inline std::vector<UINT> Range(UINT first, UINT last) {
  std::vector<UINT> ids;
  for (UINT id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The rests of the panels and of the container before a run, short while
// it lives: for a test that runs one filter after another, each case's
// changes made at once and its run's end waited for; it shows what each
// filter keeps, not the rests, which tests of their own cover.
class ShortRests {
 public:
  static constexpr UINT kRestMs = 10;
  ShortRests()
      : run_(CFilterContainerWnd::SetRunDelayForTesting(kRestMs)),
        modified_(CFilterContainerPanel::SetModifiedDelayForTesting(kRestMs)) {}
  ~ShortRests() {
    CFilterContainerWnd::SetRunDelayForTesting(run_);
    CFilterContainerPanel::SetModifiedDelayForTesting(modified_);
  }
  ShortRests(const ShortRests&) = delete;
  ShortRests& operator=(const ShortRests&) = delete;

 private:
  UINT run_, modified_;
};

class FilterTest : public filewndtest::FileWndTest {
 public:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    FileWndTest::SetUp();
    if (HasFatalFailure()) return;
    const auto shipped =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    ASSERT_TRUE(shipped);
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false));
    app_.GetLog()->Open(folder_.Win(u"log.txt").c_str(), 10);
  }
  void TearDown() override {
    if (!testsupport::IsFreshProcess()) return;
    rigs_.clear();
    app_.LendEngineForTesting(nullptr);
    app_.GetLog()->Close();
    FileWndTest::TearDown();
  }

  // Lends the engine to the program; the test keeps it.
  void UseEngine(CRKEngine5* engine) {
    lent_ = engine;
    app_.LendEngineForTesting(engine);
    // A new database comes with a default set of stored queries: the tests start without any.
    CRKQueryStack defaults;
    engine->QueryManager()->GetQueries(defaults);
    for (CRKQuery* set : defaults) engine->QueryManager()->DeleteQuery(set->ID(), 1);
  }

  // A container and its pane, as the database view makes them, with the
  // panel built (its first code 0 received).
  Rig& MakeRig(int instance = 1) {
    auto rig = std::make_unique<Rig>();
    EXPECT_TRUE(rig->client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host_,
                                     static_cast<UINT>(10 + instance)));
    rig->container = std::make_unique<RecordingContainer>(instance);
    EXPECT_TRUE(rig->container->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400), &rig->client,
                                       VXFileWndContainer::kIDFileWnd));
    rig->client.container = rig->container.get();
    rig->container->GetFileWnd()->SetActive(true);
    rig->pane = std::make_unique<CViewPaneFileWndContainerFilter>();
    rig->pane->SetFileWndContainer(rig->container.get());
    EXPECT_TRUE(rig->pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(400, 0, 640, 480), &host_,
                                    static_cast<UINT>(100 + instance)));
    rig->pane->SetFileWndContainer(rig->container.get());
    rig->container->pane = rig->pane.get();
    Rig& made = *rig;
    rigs_.push_back(std::move(rig));
    EXPECT_NE(made.Panel(), nullptr);
    if (made.Panel()) EXPECT_TRUE(testsupport::PumpUntil([&] { return made.Panel()->IsFirstLoadReported(); }));
    return made;
  }

  // A folder group of the files loaded into the container.
  static void Load(Rig& rig, const std::vector<UINT>& files, UINT folder = 1) {
    auto group = std::make_unique<CRKFileGroup>();
    group->Oid() = folder;
    group->ID() = static_cast<int>(folder);
    group->SetFiles(files, 100.0);
    rig.container->LoadGroup(std::move(group), VXFileWnd::eKindFolder, true, folder);
  }

  // As the folder tree hands a folder: its group and the set of its files.
  static void LoadFolder(Rig& rig, const std::vector<UINT>& files, UINT folder) {
    auto group = std::make_unique<CRKFileGroup>();
    group->Oid() = folder;
    group->ID() = static_cast<int>(folder);
    group->SetFiles(files, 100.0);
    CBitVector set;
    for (UINT id : files) set.Set(id, 32);
    rig.container->LoadGroup(std::move(group), VXFileWnd::eKindFolder, true, folder, &set);
  }

  // The run going now has ended and the file window has shown its result.
  static bool RunSettles(Rig& rig) {
    return testsupport::PumpUntil([&] { return !rig.Panel()->IsFilterRunning() && !rig.Window().IsFilterPending(); });
  }

  // The engine event of group 5300 as the main frame hands it to the pane.
  static void Hear(Rig& rig, UINT code, ULONG sender, const CString& id, UINT data1 = 0) {
    VXEvent event(SEventID{CRKQueryManager::kEventGroup, code}, data1, 0, id, u"", nullptr, 0, sender);
    SAppEvent appEvent(eAppEventEngine, 0, 0);
    appEvent.m_pEvent = &event;
    rig.pane->OnAppEvent(appEvent);
  }

 protected:
  CRKEngine5* lent_ = nullptr;
  std::vector<std::unique_ptr<Rig>> rigs_;
};

// What the panel's caption bar shows as its tip at its middle, as the
// framework's tip asks it ("" for no tool).
inline std::string CaptionTip(CFilterContainerPanel& panel) {
  CFCPanelBaseCaptionWnd* caption = panel.GetCaptionWnd();
  CRect client;
  caption->GetClientRect(&client);
  TOOLINFO info{};
  info.cbSize = sizeof(info);
  if (caption->OnToolHitTest(client.CenterPoint(), &info) == -1) return "";
  std::string text;
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
    text = plat::ToUtf8(std::u16string(info.lpszText));
    free(info.lpszText);
  }
  return text;
}

}  // namespace filtertest
