#pragma once
// The host of the filter panel's benchmarks: the file window's container
// and database view, which hands the window the filter panel's codes and
// offers the filter pane, and a pump that handles messages until the
// panel's run has ended and the window has shown its result.
#include "base/BitVector.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

#include <memory>
#include <vector>

#include "bench/BenchGui.h"
#include "engine/catalog/RKFileGroup.h"

// The file window's container and database view: it hands the window the
// filter panel's codes and offers the filter pane.
class FilterBenchHost : public CWnd, public VXFileWndContainerBase, public VXFileWndDatabaseView {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return this; }
  bool IsDatabaseViewShown() override { return true; }
  VXFileWndPane* GetPane(UINT id) override { return id == VXFileWndPane::ePaneFilter ? pane : nullptr; }
  void GetGroupFiles(CBitVector& files) override {
    if (window) window->GetAllFileIds(files, false);
  }
  VXFileWnd* window = nullptr;
  VXFileWndPane* pane = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg) && window) {
      window->OnFilterNotify(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

inline bool FilterBenchPump(CFilterContainerWnd& panel, VXFileWnd& window) {
  MSG msg;
  for (int spins = 0; spins < 10000000; ++spins) {
    if (!panel.IsFilterRunning() && !window.IsFilterPending()) return true;
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return false;
}

// Handles what is waiting (messages, the toolkit's events, paints) and
// returns once nothing is.
inline void FilterBenchSettle() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// The host window, a file window in it and the filter pane beside it, its
// panel built and the group of the ids loaded (shown whole: a group this
// large would pause the display otherwise). Make gives 0, or the number of
// the step that failed (3 to 6).
struct FilterBenchScene {
  int Make(const std::vector<UINT>& ids) {
    if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1240, 840), nullptr, 0)) return 3;
    window = std::make_unique<VXFileWnd>(3, &host);
    if (!window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 800), &host, 100)) return 4;
    window->SetActive(true);
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    host.window = window.get();
    pane = std::make_unique<CViewPaneFileWndContainerFilter>();
    pane->SetFileWndContainer(&host);
    if (!pane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(900, 0, 1200, 800), &host, 200)) return 5;
    pane->SetFileWndContainer(&host);
    host.pane = pane.get();
    panel = dynamic_cast<CFilterContainerWnd*>(pane->GetFilterPanel());
    if (!panel) return 6;
    BenchGuiLetTheWindowShow();
    while (!panel->IsFirstLoadReported()) BenchGuiLetTheWindowShow();
    group.Oid() = 1;
    group.SetFiles(ids, 100.0);
    window->LoadGroup(&group, VXFileWnd::eKindFolder, true, 1, false, false);
    return 0;
  }

  // Destroyed in reverse: the pane, the window, then the host.
  FilterBenchHost host;
  std::unique_ptr<VXFileWnd> window;
  std::unique_ptr<CViewPaneFileWndContainerFilter> pane;
  CFilterContainerWnd* panel = nullptr;
  CRKFileGroup group;
};
