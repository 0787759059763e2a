#pragma once
// The container's tests on the offscreen platform: the file window's test
// program (FileWndTestSupport.h) with a client that records the reloads it
// is asked for, a container of the client, a pane window that records the
// docking news and a test command, and a file set that counts its frees.
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"

namespace fwctest {

// The command every test target answers: the file window's select-all.
constexpr UINT kCmdProbe = VXFileWnd::kCmdSelectAll;

// A client as the database client's tabs are: the parent of its container.
class RecordingClient : public CViewWndClientBase {
 public:
  explicit RecordingClient(CViewWndDatabaseClient* owner = nullptr) : CViewWndClientBase(owner) {}
  VXFileWnd* GetFileWnd() override { return container ? container->GetFileWnd() : nullptr; }
  void ReloadFileWnd(bool bDeferred) override { reloads.push_back(bDeferred); }
  VXFileWndContainer* container = nullptr;
  std::vector<bool> reloads;
};

// A container whose own message map answers the probe.
class ProbeContainer : public VXFileWndContainer {
 public:
  explicit ProbeContainer(int instance) : VXFileWndContainer(instance) {}
  std::vector<std::string>* ran = nullptr;

 protected:
  void OnProbe() {
    if (ran) ran->push_back("container");
  }
  DECLARE_MESSAGE_MAP()
};

// A pane window that records what reaches it.
class RecordingPane : public CRKPaneBase {
 public:
  void StoreWorkspaceData() override {}
  void OnPaneShow() override { calls.push_back("show"); }
  void OnPaneClose() override { calls.push_back("close"); }
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneExpanding(bool bExpanding) override { calls.push_back(bExpanding ? "expanding" : "collapsing"); }
  void SetState(int nState) override {
    CRKPaneBase::SetState(nState);
    calls.push_back("state " + std::to_string(nState));
  }
  std::vector<std::string> calls;
  std::vector<std::string>* ran = nullptr;

 protected:
  void OnProbe() {
    if (ran) ran->push_back("pane");
  }
  DECLARE_MESSAGE_MAP()
};

// A file set that counts how many of its kind were freed.
class CountedGroup : public CRKFileGroup {
 public:
  CountedGroup(UINT oid, const std::vector<UINT>& files) {
    Oid() = oid;
    ID() = static_cast<int>(oid);
    SetFiles(files, 100.0);
  }
  ~CountedGroup() override { ++freed; }
  static inline int freed = 0;
};

}  // namespace fwctest
