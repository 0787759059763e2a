// The database view on the offscreen platform, in a main window of the
// test's with a settings database in the test's folder: with nothing
// stored one client and the default pane groups, the default width by the
// main window's width, the two groups sharing the column by halves however
// small the view was as they were made; gaps moved with the pointer coming
// back exactly in a new view; the six split modes (clients, cells, the stored
// mode), a switch and back that keeps the docking layout, a stored mode
// coming back in a new view; a click into another client rebinding the
// side panes; the layout record written and read back field by field;
// records cut short or damaged giving the default layout and a log line,
// one with an empty docking layout keeping the default panes;
// a failing split falling back to one client and keeping the chosen mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPSplitter.h"
#include "win32/TextConv.h"

namespace {

using V = CViewWndDatabase;

class ViewWndDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::IsFreshProcess()) program_ = std::make_unique<dbviewtest::Program>(folder_, MainSize());
  }
  void TearDown() override { view_.reset(); }
  virtual CSize MainSize() const { return CSize(1200, 800); }

  // A new view filling the main window, its first sizing done.
  V& NewView() {
    view_.reset();
    view_ = std::make_unique<V>();
    CRect client;
    program_->HostWindow().GetClientRect(&client);
    EXPECT_TRUE(view_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program_->HostWindow(), 501, nullptr));
    view_->RecalcLayout();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return view_->GetDatabaseClient() != nullptr; }));
    return *view_;
  }
  // A new view made at the start size and then grown to fill the main
  // window, as the frame's first layouts do.
  V& GrownView(CSize start) {
    view_.reset();
    view_ = std::make_unique<V>();
    CRect client;
    program_->HostWindow().GetClientRect(&client);
    EXPECT_TRUE(view_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), start),
                              &program_->HostWindow(), 501, nullptr));
    view_->RecalcLayout();
    view_->MoveWindow(&client);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return view_->GetDatabaseClient() != nullptr; }));
    return *view_;
  }
  CXTPDockingPane* Pane(int id) { return view_->GetPaneManager()->FindPane(id); }
  CRect GroupRect(int id) {
    CRect rc;
    Pane(id)->GetParentContainer()->GetWindowRect(&rc);
    return rc;
  }
  // The client's and the two default groups' rectangles.
  std::string Places() {
    CRect client;
    view_->GetDatabaseClient()->GetWindowRect(&client);
    auto text = [](const char* name, const CRect& rc) {
      return std::string(name) + " (" + std::to_string(rc.left) + "," + std::to_string(rc.top) + "," +
             std::to_string(rc.right) + "," + std::to_string(rc.bottom) + ") ";
    };
    return text("client", client) + text("filter", GroupRect(V::ePaneFilter)) +
           text("preview", GroupRect(V::ePanePreview));
  }
  // A drag of the pointer over the view, as the docking gaps hear it.
  void Drag(CPoint from, CPoint to) {
    view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  // Each pane: its id, whether it is closed, the first pane of its group
  // and the side of the clients it stands on.
  std::string Arrangement() {
    std::string text;
    CRect clients;
    view_->GetDatabaseClient()->GetWindowRect(&clients);
    for (CXTPDockingPane* pane : view_->GetPaneManager()->GetPaneList()) {
      CXTPDockingPaneTabbedContainer* group = pane->GetParentContainer();
      CRect at;
      if (group && group->m_hWnd) group->GetWindowRect(&at);
      const char* side = at.right <= clients.left ? "left" : at.left >= clients.right ? "right" : "over";
      text += std::to_string(pane->GetID()) + (pane->IsClosed() ? " closed" : " open") + " with " +
              std::to_string(group && !group->GetPanes().empty() ? group->GetPanes().front()->GetID() : 0) + " " +
              (pane->IsClosed() ? "" : side) + "\n";
    }
    return text;
  }
  std::vector<BYTE> DockingLayout() {
    std::unique_ptr<CXTPDockingPaneLayout> layout(view_->GetPaneManager()->CreateLayout());
    view_->GetPaneManager()->GetLayout(layout.get());
    return layout->SaveToBlob();
  }
  static std::vector<BYTE> StoredBytes() {
    CRKMemFile file(false, 4096, 4096);
    std::vector<BYTE> bytes;
    if (!VXSettingsStore::Instance()->GetFileU(V::LayoutKey(), &file)) return bytes;
    file.Rewind();
    bytes.resize(static_cast<size_t>(file.GetFileSize()));
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
  }
  static void StoreBytes(const std::vector<BYTE>& bytes) {
    CRKMemFile file(false, 4096, 4096);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Rewind();
    ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(V::LayoutKey(), &file));
  }
  // The test client in the Media & Folders tab of every database client
  // of the view (the fixture puts one there).
  std::vector<dbviewtest::Client*> AddClients() {
    std::vector<dbviewtest::Client*> clients;
    for (CViewWndDatabaseClient* area : view_->GetDatabaseClients()) {
      auto* client = dynamic_cast<dbviewtest::Client*>(area->GetClient(CViewWndDatabaseClient::eTabFolders));
      EXPECT_NE(client, nullptr);
      if (client) clients.push_back(client);
    }
    return clients;
  }

  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
  std::unique_ptr<V> view_;
  CViewWndDatabaseClient::FixedClientsForTesting fixedClients_{
      [](CViewWndDatabaseClient* area, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index != CViewWndDatabaseClient::eTabFolders) return nullptr;
        return std::make_unique<dbviewtest::Client>(area);
      }};
};

TEST_F(ViewWndDatabaseTest, WithNothingStoredOneClientAndTheDefaultPaneGroupsOnTheRight) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  EXPECT_EQ(view.GetSplitter(), nullptr);
  EXPECT_EQ(view.GetDatabaseClients().size(), 1u);
  EXPECT_EQ(view.GetDatabaseClient()->GetDlgCtrlID(), static_cast<int>(V::kIDClients));
  ASSERT_NE(Pane(V::ePaneFilter), nullptr);
  ASSERT_NE(Pane(V::ePanePreview), nullptr);
  CRect client, filter, preview;
  view.GetDatabaseClient()->GetWindowRect(&client);
  Pane(V::ePaneFilter)->GetParentContainer()->GetWindowRect(&filter);
  Pane(V::ePanePreview)->GetParentContainer()->GetWindowRect(&preview);
  EXPECT_GE(filter.left, client.right);
  EXPECT_GE(preview.left, client.right);
  EXPECT_GE(preview.top, filter.bottom) << "the preview group stands below the filter group";
  EXPECT_EQ(Pane(V::ePaneFilter)->GetTitle(), CString(u"Filter"));
  // The groups as the default arrangement tabs them.
  for (int id : {V::ePaneMetadata, V::ePaneDBInfo, V::ePaneHTML1})
    EXPECT_EQ(Pane(id)->GetParentContainer(), Pane(V::ePaneFilter)->GetParentContainer()) << std::hex << id;
  for (int id : {V::ePaneKeywords, V::ePaneGroups, V::ePaneFavorites})
    EXPECT_EQ(Pane(id)->GetParentContainer(), Pane(V::ePanePreview)->GetParentContainer()) << std::hex << id;
  for (int id : {V::ePaneVersions, V::ePaneStacks, V::ePaneAttr, V::ePaneGeo, V::ePaneChart, V::ePaneHTML2,
                 V::ePaneHTML3, V::ePaneHTML4, V::ePaneScriptManager, V::ePaneHistory, V::ePaneGroupsScope})
    EXPECT_TRUE(Pane(id)->IsClosed()) << std::hex << id;
  for (int id : {V::ePaneFilter, V::ePanePreview, V::ePaneDBInfo}) EXPECT_FALSE(Pane(id)->IsClosed()) << std::hex << id;
  // The preview and the filter have their classes, bound to the active
  // container.
  auto* previewWnd = dynamic_cast<CViewPaneFileWndContainerPreviewDX*>(view.GetPreviewPane());
  ASSERT_NE(previewWnd, nullptr);
  EXPECT_EQ(Pane(V::ePanePreview)->GetChild(), previewWnd);
  EXPECT_EQ(previewWnd->GetFileWndContainer(), view.GetActiveFileWndContainer());
  auto* filterWnd = dynamic_cast<CViewPaneFileWndContainerFilter*>(Pane(V::ePaneFilter)->GetChild());
  ASSERT_NE(filterWnd, nullptr);
  EXPECT_EQ(filterWnd->GetFileWndContainer(), view.GetActiveFileWndContainer());
}

TEST_F(ViewWndDatabaseTest, TheDefaultPaneWidthFollowsTheMainWindowsWidth) {
  struct Case {
    int mainWidth;
    int paneWidth;
  } const cases[] = {{800, 300}, {1024, 300}, {1025, 400}, {1600, 400}};
  for (const Case& c : cases) EXPECT_EQ(V::DefaultPaneWidth(c.mainWidth), c.paneWidth) << c.mainWidth;
}

class ViewWndDatabaseNarrowTest : public ViewWndDatabaseTest {
 protected:
  CSize MainSize() const override { return CSize(1024, 800); }
};

// The table's two sides on the screen: a main window one pixel below the
// limit gives narrow panes, the wide fixture wide ones.
TEST_F(ViewWndDatabaseNarrowTest, ANarrowMainWindowGivesNarrowDefaultPanes) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  NewView();
  CRect filter;
  Pane(V::ePaneFilter)->GetParentContainer()->GetWindowRect(&filter);
  EXPECT_EQ(filter.Width(), 300);
}

TEST_F(ViewWndDatabaseTest, AWideMainWindowGivesWideDefaultPanes) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  NewView();
  CRect filter;
  Pane(V::ePaneFilter)->GetParentContainer()->GetWindowRect(&filter);
  EXPECT_EQ(filter.Width(), 400);
}

TEST_F(ViewWndDatabaseTest, EachSplitModeMakesItsCellsAndStoresTheMode) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  struct Case {
    UINT mode;
    int rows, cols;
  } const cases[] = {{1, 2, 1}, {2, 1, 2}, {3, 3, 1}, {4, 1, 3}, {5, 2, 2}, {0, 0, 0}};
  for (const Case& c : cases) {
    view.Split(c.mode);
    const std::vector<CViewWndDatabaseClient*> clients = view.GetDatabaseClients();
    if (c.mode == 0) {
      EXPECT_EQ(view.GetSplitter(), nullptr);
      EXPECT_EQ(clients.size(), 1u);
    } else {
      ASSERT_NE(view.GetSplitter(), nullptr) << c.mode;
      EXPECT_EQ(view.GetSplitter()->GetRowCount(), c.rows) << c.mode;
      EXPECT_EQ(view.GetSplitter()->GetColumnCount(), c.cols) << c.mode;
      ASSERT_EQ(clients.size(), static_cast<size_t>(c.rows * c.cols)) << c.mode;
      for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->GetCellIndex(), static_cast<int>(i)) << c.mode;
        EXPECT_EQ(clients[i]->GetView(), &view) << c.mode;
      }
      EXPECT_EQ(view.GetDatabaseClient(), clients[0]) << "cell (0, 0) has the focus";
    }
    EXPECT_EQ(view.GetSplitMode(), static_cast<int>(c.mode));
    V::SLayoutRecord record;
    CString reason;
    ASSERT_TRUE(V::ReadLayoutRecord(record, reason)) << c.mode;
    EXPECT_EQ(record.splitMode, static_cast<int>(c.mode));
  }
}

TEST_F(ViewWndDatabaseTest, SwitchingModesAndBackKeepsTheDockingLayout) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  CRKDPManager& panes = *view.GetPaneManager();
  panes.DockPane(Pane(V::ePanePreview), xtpPaneDockLeft);
  panes.ShowPane(V::ePaneHistory);
  const std::string arranged = Arrangement();
  view.Split(2);
  EXPECT_EQ(Arrangement(), arranged);
  view.Split(0);
  EXPECT_EQ(Arrangement(), arranged);
  CRect preview, client;
  Pane(V::ePanePreview)->GetParentContainer()->GetWindowRect(&preview);
  view.GetDatabaseClient()->GetWindowRect(&client);
  EXPECT_LE(preview.right, client.left) << "the moved pane stays left of the clients";
}

TEST_F(ViewWndDatabaseTest, AStoredSplitComesBackInANewView) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  NewView().Split(3);
  view_->DestroyWindow();
  V& again = NewView();
  EXPECT_EQ(again.GetSplitMode(), 3);
  ASSERT_NE(again.GetSplitter(), nullptr);
  EXPECT_EQ(again.GetSplitter()->GetRowCount(), 3);
  EXPECT_EQ(again.GetDatabaseClients().size(), 3u);
}

TEST_F(ViewWndDatabaseTest, AClickIntoAnotherClientRebindsEverySidePane) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  view.Split(2);
  const std::vector<dbviewtest::Client*> clients = AddClients();
  ASSERT_EQ(clients.size(), 2u);
  auto preview = std::make_unique<dbviewtest::SidePane>();
  auto filter = std::make_unique<dbviewtest::SidePane>();
  dbviewtest::SidePane* previewPane = preview.get();
  dbviewtest::SidePane* filterPane = filter.get();
  view.SetPaneWnd(V::ePanePreview, std::move(preview));
  view.SetPaneWnd(V::ePaneFilter, std::move(filter));
  view.UpdateSidePanes();
  EXPECT_EQ(previewPane->GetFileWndContainer(), &clients[0]->container);
  // And a pane of the view's own making: the history pane.
  view.ShowPanel(V::ePaneHistory);
  auto* history = dynamic_cast<CViewPaneFileWndContainerHistory*>(view.FindPaneWnd(V::ePaneHistory));
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->GetFileWndContainer(), &clients[0]->container);
  // A click reaches the area through its client's window, as the pointer's does.
  clients[1]->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(program_->HostWindow().m_hWnd),
                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(view.GetDatabaseClient(), view.GetDatabaseClients()[1]);
  EXPECT_EQ(history->GetFileWndContainer(), &clients[1]->container);
  for (dbviewtest::SidePane* pane : {previewPane, filterPane}) {
    ASSERT_FALSE(pane->calls.empty());
    EXPECT_EQ(pane->calls.back(), &clients[1]->container);
  }
  // A second click into the same client binds nothing again.
  const size_t calls = previewPane->calls.size();
  clients[1]->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(program_->HostWindow().m_hWnd),
                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(previewPane->calls.size(), calls);
  // A deactivated tab leaves the panes bound to nothing.
  view.OnClientActivated(clients[1], false);
  EXPECT_EQ(previewPane->calls.back(), nullptr);
}

TEST_F(ViewWndDatabaseTest, TheRecordReadsBackFieldByFieldInANewView) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  view.Split(4);
  view.GetPaneManager()->ShowPane(V::ePaneHistory);
  view.OnStoreWorkspaceData();
  V::SLayoutRecord first;
  CString reason;
  ASSERT_TRUE(V::ReadLayoutRecord(first, reason)) << plat::ToUtf8(reason.GetString());
  EXPECT_EQ(first.version, 0x0501);
  EXPECT_EQ(first.splitMode, 4);
  EXPECT_EQ(first.docking, DockingLayout());
  EXPECT_EQ(first.viewerMode, V::kViewerModeInitial);
  view_->DestroyWindow();
  NewView().OnStoreWorkspaceData();
  V::SLayoutRecord second;
  ASSERT_TRUE(V::ReadLayoutRecord(second, reason));
  EXPECT_EQ(second.version, first.version);
  EXPECT_EQ(second.splitMode, first.splitMode);
  EXPECT_EQ(second.commandBars, first.commandBars);
  EXPECT_EQ(second.docking, first.docking);
  EXPECT_EQ(second.viewerMode, first.viewerMode);
  EXPECT_FALSE(Pane(V::ePaneHistory)->IsClosed());
}

TEST_F(ViewWndDatabaseTest, ARecordCutShortOrDamagedGivesTheDefaultLayoutAndALogLine) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  const std::string defaults = [&] {
    NewView();
    return Arrangement();
  }();
  view_->GetPaneManager()->DockPane(Pane(V::ePanePreview), xtpPaneDockLeft);
  view_->OnStoreWorkspaceData();
  const std::vector<BYTE> whole = StoredBytes();
  view_->DestroyWindow();
  view_.reset();
  // Version 2, mode 4, the command bars' size and bytes, then the docking
  // blob's size and bytes: the docking form's root kind sits 10 bytes in.
  ASSERT_GT(whole.size(), 20u);
  const size_t bars = whole[6] | whole[7] << 8 | whole[8] << 16 | whole[9] << 24;
  const size_t docking = 10 + bars + 4;
  ASSERT_LT(docking + 6, whole.size());
  std::vector<BYTE> damaged = whole;
  damaged[docking + 6] = 9;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } const cases[] = {
      {"3 bytes", std::vector<BYTE>(whole.begin(), whole.begin() + 3)},
      {"cut inside the docking blob", std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(docking) + 8)},
      {"a damaged docking blob", damaged},
      {"another version", [&] {
         std::vector<BYTE> other = whole;
         other[0] = 0x40;
         return other;
       }()},
  };
  for (const Case& c : cases) {
    StoreBytes(c.bytes);
    const std::string before = program_->Log();
    NewView();
    EXPECT_EQ(Arrangement(), defaults) << c.what;
    const std::string added = program_->Log().substr(before.size());
    EXPECT_NE(added.find("the stored layout is not used"), std::string::npos) << c.what << ": " << added;
    view_->OnStoreWorkspaceData();
    V::SLayoutRecord record;
    CString reason;
    EXPECT_TRUE(V::ReadLayoutRecord(record, reason)) << c.what << ": " << plat::ToUtf8(reason.GetString());
    view_->DestroyWindow();
    view_.reset();
  }
}

// A docking layout that could not be produced is stored empty; the record
// is whole, its mode comes back, and the panes keep the default arrangement.
TEST_F(ViewWndDatabaseTest, ARecordWithAnEmptyDockingLayoutKeepsTheDefaultPanes) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  const std::string defaults = [&] {
    NewView();
    return Arrangement();
  }();
  view_->DestroyWindow();
  CRKMemFile file(false, 4096, 4096);
  VXBlob empty;
  empty.Create(0);
  file << V::kLayoutVersion << 2 << empty << empty << V::kViewerModeInitial;
  file.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(V::LayoutKey(), &file));
  V& view = NewView();
  EXPECT_EQ(view.GetSplitMode(), 2);
  EXPECT_EQ(Arrangement(), defaults);
}

TEST_F(ViewWndDatabaseTest, AFailingSplitShowsOneClientAndKeepsTheChosenModeAndTheClientsLayouts) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  V& view = NewView();
  const std::vector<dbviewtest::Client*> clients = AddClients();
  ASSERT_EQ(clients.size(), 1u);
  int stores = 0;
  clients[0]->storesOutliving = &stores;
  const std::string before = program_->Log();
  view.SetSplitFaultForTesting(true);
  view.Split(5);
  EXPECT_EQ(stores, 1) << "the client stored its layout before it went";
  EXPECT_EQ(view.GetSplitter(), nullptr);
  EXPECT_EQ(view.GetDatabaseClients().size(), 1u);
  EXPECT_EQ(view.GetSplitMode(), 0);
  EXPECT_EQ(view.GetChosenSplitMode(), 5);
  const std::string added = program_->Log().substr(before.size());
  EXPECT_NE(added.find("ViewWndDatabase"), std::string::npos) << added;
  view.OnStoreWorkspaceData();
  V::SLayoutRecord record;
  CString reason;
  ASSERT_TRUE(V::ReadLayoutRecord(record, reason));
  EXPECT_EQ(record.splitMode, 5);
  EXPECT_NE(Pane(V::ePaneFilter), nullptr);
}

// The filter's group and the preview's both ask 300 pixels of height: they
// share the column by halves, whatever size the view had as the default
// arrangement was built (the bottom panes made on the way ask more height
// than any view has).
TEST_F(ViewWndDatabaseTest, TheDefaultGroupsShareTheColumnByHalvesWhateverSizeTheViewStartedAt) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  for (CSize start : {CSize(1200, 800), CSize(300, 200), CSize(1, 1)}) {
    GrownView(start);
    const CRect filter = GroupRect(V::ePaneFilter), preview = GroupRect(V::ePanePreview);
    const std::string where = std::to_string(start.cx) + " x " + std::to_string(start.cy) + ": " + Places();
    EXPECT_EQ(filter.top, 0) << where;
    EXPECT_EQ(preview.bottom, 800) << where;
    EXPECT_EQ(preview.top - filter.bottom, 4) << where << "one gap between them";
    EXPECT_LE(std::abs(filter.Height() - preview.Height()), 1) << where;
    EXPECT_EQ(filter.Width(), 400) << where;
  }
}

// Both gaps moved as the pointer does, stored, and a new view over the same
// settings, grown from a small size or made at its full size, shows every
// group where it was left, its panes enabled.
TEST_F(ViewWndDatabaseTest, MovedGapsComeBackExactlyInANewView) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(program_->Started());
  GrownView(CSize(300, 200));
  const CRect filter = GroupRect(V::ePaneFilter);
  Drag(CPoint(filter.left - 2, 600), CPoint(filter.left - 122, 600));
  ASSERT_EQ(GroupRect(V::ePaneFilter).left, filter.left - 120) << Places();
  Drag(CPoint(1000, filter.bottom + 2), CPoint(1000, 252));
  ASSERT_EQ(GroupRect(V::ePaneFilter).bottom, 250) << Places();
  const std::string left = Places();
  view_->OnStoreWorkspaceData();
  view_->DestroyWindow();
  for (CSize start : {CSize(300, 200), CSize(1200, 800)}) {
    GrownView(start);
    EXPECT_EQ(Places(), left) << start.cx << " x " << start.cy;
    // The panes the restore closed and opened again take input as before.
    for (int id : {V::ePaneFilter, V::ePanePreview, V::ePaneDBInfo, V::ePaneHistory})
      EXPECT_EQ(Pane(id)->GetEnabled(), 3) << std::hex << id;
    view_->DestroyWindow();
  }
}

}  // namespace
