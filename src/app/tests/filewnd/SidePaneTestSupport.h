#pragma once
// The side panes' tests on the offscreen platform: the file window's test
// program with a docking-pane manager of its own on the host, a container
// that counts how often its selection and focus are read, and a window for
// the panes' hosted slot that records every call (the work a pane does).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace sidepanetest {

// A container whose selection and focus the test sets; it counts the reads.
class Container : public VXFileWndContainerBase {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  void GetSelectedFileIds(std::vector<UINT>& ids, bool bAddFocused) override {
    ++selectionReads;
    ids = selected;
    if (bAddFocused && focused) ids.push_back(focused);
  }
  UINT GetFocusedFileId() override {
    ++focusReads;
    return focused;
  }
  std::vector<UINT> selected;
  UINT focused = 0;
  int selectionReads = 0, focusReads = 0;
};

// The hosted slot's window: every call in order, and the files it shows.
class RecordingWnd : public CViewPaneFileWndHosted {
 public:
  void SetFiles(const std::vector<UINT>& ids, UINT focus) override {
    files = ids;
    this->focus = focus;
    calls.push_back("files");
  }
  std::vector<UINT> GetFileIds() const override { return files; }
  UINT GetFocusFileId() const override { return focus; }
  void SetActive(bool active) override { calls.push_back(active ? "active" : "inactive"); }
  void StoreLayout() override { calls.push_back("layout"); }
  int OnAppEvent(const SAppEvent& event) override {
    calls.push_back("event " + std::to_string(event.m_nType));
    return 0;
  }
  void Load() override { calls.push_back("load"); }
  void StoreEdits() override { calls.push_back("edits"); }
  void KillAndWait() override { calls.push_back("kill"); }
  void SetLayoutHold(bool hold) override { calls.push_back(hold ? "hold" : "release"); }
  void CommitAssignments() override { calls.push_back("commit"); }
  void SetLastFocusFileId(UINT id) override { calls.push_back("last " + std::to_string(id)); }
  void ReloadAfter(UINT elapse) override { calls.push_back("reload " + std::to_string(elapse)); }
  void SetFileWndContainer(VXFileWndContainerBase* container) override {
    this->container = container;
    calls.push_back("container");
  }
  void SetOwnerPane(CWnd* pane) override { owner = pane; }
  // The probe command is the window's; it counts what reaches it.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID != kProbeCommand) return CViewPaneFileWndHosted::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    ++commands;
    return TRUE;
  }
  static constexpr UINT kProbeCommand = 45561;
  int commands = 0;

  // The calls that pass files on.
  size_t Work() const {
    size_t n = 0;
    for (const std::string& call : calls) n += call == "files" ? 1 : 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<UINT> files;
  UINT focus = 0;
  VXFileWndContainerBase* container = nullptr;
  CWnd* owner = nullptr;
};

// The program, a manager on the host and a maker that records the windows
// it makes by pane id (a pane id in noWindowFor gets none).
class SidePaneTest : public filewndtest::FileWndTest {
 public:
  void SetUp() override {
    filewndtest::FileWndTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(manager_.InstallDockingPanes(&host_, TRUE));
    previous_ = CViewPaneFileWndHosted::SetMaker([this](UINT id, int instance) {
      made_.push_back({id, instance});
      if (noWindowFor_ == id) return std::unique_ptr<CViewPaneFileWndHosted>();
      auto window = std::make_unique<RecordingWnd>();
      windows_[id] = window.get();
      return std::unique_ptr<CViewPaneFileWndHosted>(std::move(window));
    });
  }
  void TearDown() override {
    for (auto& window : panes_) {
      if (CXTPDockingPane* pane = window->GetPane(); pane && pane->GetChild() == window.get()) pane->Detach();
      if (window->m_hWnd) window->DestroyWindow();
    }
    panes_.clear();
    CViewPaneFileWndHosted::SetMaker(previous_);
    filewndtest::FileWndTest::TearDown();
  }

  // A docking pane of the id, shown and selected, with another tab behind
  // it (kOtherTab) to hide it by.
  CXTPDockingPane* Dock(UINT id) {
    CXTPDockingPane* pane = manager_.CreatePane(id, CRect(0, 0, 200, 200), xtpPaneDockRight);
    if (!other_) other_ = manager_.CreatePane(kOtherTab, CRect(0, 0, 200, 200), xtpPaneDockRight);
    manager_.AttachPane(other_, pane);
    manager_.ShowPane(pane, FALSE);
    return pane;
  }
  // A pane window the test keeps until its end.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    auto window = std::make_unique<T>(std::forward<Args>(args)...);
    T& made = *window;
    panes_.push_back(std::move(window));
    return made;
  }
  // The pane window created in the docking pane, as the database view does.
  bool Attach(CViewPaneFileWndContainerBase& window, CXTPDockingPane* pane, VXFileWndContainerBase* container) {
    window.SetFileWndContainer(container);
    if (!window.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &host_,
                         static_cast<UINT>(pane->GetID())))
      return false;
    window.SetPane(pane);
    pane->Attach(&window);
    return true;
  }
  void Hide() { manager_.ShowPane(other_, FALSE); }
  void Show(CXTPDockingPane* pane) { manager_.ShowPane(pane, FALSE); }
  static void Act(CRKPaneBase& window, CXTPDockingPane* pane, int action) {
    XTP_DOCKINGPANE_ACTION record{static_cast<XTPDockingPaneAction>(action), pane, FALSE};
    window.OnPaneAction(&record);
  }
  RecordingWnd* WindowOf(UINT id) {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second;
  }
  static bool TimerOf(const CWnd& window, UINT_PTR id, UINT* elapse = nullptr) {
    plat::ui::WindowTimerStateForTesting state{};
    if (!plat::ui::WindowTimerForTesting(window.m_hWnd, id, &state)) return false;
    if (elapse) *elapse = state.elapse;
    return true;
  }

  static constexpr UINT kOtherTab = 0xF200299;

 protected:
  CRKDPManager manager_;
  CXTPDockingPane* other_ = nullptr;
  CViewPaneFileWndHosted::Maker previous_;
  std::vector<std::pair<UINT, int>> made_;
  std::map<UINT, RecordingWnd*> windows_;
  UINT noWindowFor_ = 0;
  std::vector<std::unique_ptr<CViewPaneFileWndContainerBase>> panes_;
};

}  // namespace sidepanetest
