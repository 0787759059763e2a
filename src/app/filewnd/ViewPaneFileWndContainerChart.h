#pragma once
// CViewPaneFileWndContainerChart: the chart side pane (0xF2002A0) around
// the chart panel, which recomputes its figures one second after it is
// given files. The panel's counting worker is the one thread of the side
// panes: the pane stops it and waits for it whenever the pane is closed,
// deactivated, expanded, or focused with an update pending.
//
// GUI thread only. Nothing here fails.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CViewPaneFileWndContainerChart : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneChart;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_CHART";

  CViewPaneFileWndContainerChart();

  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void OnPaneShown() override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void Reload() override { RedrawNow(); }
  void StoreLayout() override;
  // The chart's bars select files in this container.
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;

 protected:
  void OnFocusPending() override;
  void CreateHosted() override;

 private:
  // Stops the worker, waits for it and marks the chart inactive.
  void Quiet();
};
