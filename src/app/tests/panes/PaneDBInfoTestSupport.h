#pragma once
// The database information pane over a real catalogue: the program of the
// panel tests with the program's own resource file, an engine over a
// fixture catalogue lent to the application, and a docking-pane manager on
// the host whose notifications make the pane for 0xF100004 (a second pane
// shares its tabs, a third docks elsewhere).
#include <filesystem>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneDBInfo.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/OwnProgram.h"
#include "ui/XTPPropertyGrid.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace dbinfotest {

constexpr int kOtherTab = 0xF100005, kElsewhere = 0xF100006;

class Fixture {
 public:
  // Without the program's texts the pane's captions are the resource
  // manager's markers, which the workers' tests do not look at.
  explicit Fixture(const testsupport::TestFolder& folder, UINT files = 3, bool programTexts = true) : program(folder) {
    if (!program.Started()) { failure = "the program"; return; }
    const auto shipped =
        plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    if (programTexts && (!shipped || !CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false)))
      { failure = "the program's resource file"; return; }
    log.Open(folder.Win(u"engine-log.txt").c_str(), 10);
    engine = apptest::OpenFixtureCatalogue(&log, &fileSystem, folder, u"dbinfo", files, 2);
    if (!engine) { failure = "the catalogue"; return; }
    program.App().LendEngineForTesting(engine.get());
    CRKPaneDBInfo::ForgetCacheReadForTesting();
    pane = std::make_unique<CRKPaneDBInfo>();
    if (!manager.InstallDockingPanes(&program.HostWindow(), TRUE)) { failure = "the docking panes"; return; }
    program.HostWindow().onDockingNotify = [this](WPARAM wParam, LPARAM lParam) {
      if (wParam == XTP_DPN_CLOSEPANE && allowClose) return LRESULT(0);
      return CRKPaneBase::OnDockingPaneNotify(&program.HostWindow(), wParam, lParam,
                                              [this](CXTPDockingPane* dockingPane, CString& title) {
                                                if (dockingPane->GetID() != CRKPaneDBInfo::kPaneID)
                                                  return static_cast<CRKPaneBase*>(nullptr);
                                                title = u"VXR_PANEL_DBINFO";
                                                return static_cast<CRKPaneBase*>(pane.get());
                                              });
    };
    ready = true;
  }
  ~Fixture() {
    if (pane && pane->GetSafeHwnd()) {
      if (CXTPDockingPane* docking = manager.FindPane(CRKPaneDBInfo::kPaneID)) docking->Detach();
      pane->DestroyWindow();
    }
    program.HostWindow().onDockingNotify = nullptr;
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
    log.Close();
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // The pane docked and shown, with a second pane in its tabs and a third
  // docked elsewhere; false when its window was not made.
  bool ShowPane() {
    docking = manager.CreatePane(CRKPaneDBInfo::kPaneID, CRect(0, 0, 300, 400), xtpPaneDockLeft);
    if (!manager.FindPane(kOtherTab))
      manager.AttachPane(manager.CreatePane(kOtherTab, CRect(0, 0, 300, 400), xtpPaneDockLeft), docking);
    if (!manager.FindPane(kElsewhere)) manager.CreatePane(kElsewhere, CRect(0, 0, 200, 200), xtpPaneDockRight);
    manager.ShowPane(docking, FALSE);
    return pane->GetSafeHwnd() != nullptr;
  }
  // The pane's window goes and a new pane (not yet shown) takes its place.
  void RemakePane() {
    if (CXTPDockingPane* old = manager.FindPane(CRKPaneDBInfo::kPaneID)) {
      old->Detach();
      manager.DestroyPane(old);
    }
    if (pane->GetSafeHwnd()) pane->DestroyWindow();
    pane = std::make_unique<CRKPaneDBInfo>();
  }
  // The shown value of the grid's row of that id ("<none>" without one).
  std::string Value(int id) const {
    CXTPPropertyGridItem* item = pane->Grid().FindItem(static_cast<UINT>(id));
    return item ? plat::ToUtf8(item->GetValue().str()) : "<none>";
  }
  bool RowShown(int id) const {
    CXTPPropertyGridItem* item = pane->Grid().FindItem(static_cast<UINT>(id));
    return item && item->IsVisible();
  }

  std::string failure;
  bool ready = false;
  // The host lets the pane be closed (the database view never does).
  bool allowClose = false;
  panetest::Program program;
  CTZLLogfile log;
  VXFileSystem fileSystem;
  std::unique_ptr<CRKEngine5> engine;
  CRKDPManager manager;
  std::unique_ptr<CRKPaneDBInfo> pane;
  CXTPDockingPane* docking = nullptr;
};

}  // namespace dbinfotest
