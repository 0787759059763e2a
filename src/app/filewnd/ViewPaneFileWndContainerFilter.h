#pragma once
// CViewPaneFileWndContainerFilter: the filter side pane (0xF200204) that
// docks the filter panel (control id 2000) beside the file window and keeps
// it in step with the container the database view binds the pane to.
// Every trigger that makes the pane current (shown, activated, slid out)
// posts the panel one refresh ("CFilterContainerWndMsg", wParam 4); the
// panel then reads the container's files itself. A collapse only stores
// the state word. The events 10 and 12 (a database opened or closed) lay
// the pane out and redraw it before the panel hears them.
//
// The filter panel is the filter subsystem's window (CFilterContainerWnd,
// made for the pane's instance index unless a test sets its own maker);
// the pane answers the file window's questions about the filter through
// it. The panel is owned by the pane.
//
// GUI thread only. Error rule: whatever reaches the panel checks that it
// exists as a window (a refresh to a panel without a window is not
// posted); nothing here fails.
#include <functional>
#include <memory>

#include "src/app/filewnd/VXFileWndFilter.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CViewPaneFileWndContainerFilter : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneFilter;
  static constexpr UINT kIDPanel = 2000;
  static constexpr WPARAM kRefreshRequest = 4;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_FILTER";

  // What the pane asks of the filter panel, and through it the file window.
  class Panel : public CRKCommandBarsSiteBase, public VXFileWndFilter {
   public:
    // Binds the panel and has it read the container's files at once.
    virtual void SetContainer(VXFileWndContainerBase* pContainer) = 0;
    virtual int OnAppEvent(const SAppEvent& event) = 0;
    virtual void StoreSettings() = 0;
    virtual void UpdateColors() = 0;
  };
  // Makes the (not yet created) panel for the pane's instance index.
  using PanelMaker = std::function<std::unique_ptr<Panel>(int nInstance)>;
  // The maker WM_CREATE uses from now on; gives back the previous one.
  static PanelMaker SetFilterPanelForTesting(PanelMaker maker);

  CViewPaneFileWndContainerFilter();
  ~CViewPaneFileWndContainerFilter() override;

  // Posts the refresh request to a panel that has a window.
  void RequestRefresh();
  // The client area less the command bars goes to the panel.
  void RecalcLayout();
  Panel* GetFilterPanel() const { return m_pFilterPanel.get(); }
  bool IsRefreshPending() const { return m_bRefreshPending; }

  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  int OnAppEvent(const SAppEvent& event) override;
  void StoreLayout() override;
  void Reload() override;
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;
  // The file window's notice (mask bit 8) is a refresh.
  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // The panel's filter in force (not paused), whether it needs the
  // unfiltered set, the panel's window and the panel itself.
  bool HasActiveFilter() override;
  bool FilterNeedsFullSet() override;
  CWnd* GetFilterPanelWnd() override;
  VXFileWndFilter* GetFilter() override;

 protected:
  UINT HostedControlID() const override { return 0; }
  void CreateHosted() override;
  void OnFocusPending() override {}
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  bool PanelHasWindow() const;
  std::unique_ptr<Panel> m_pFilterPanel;
  // Every request is posted at once: the panel takes them at any time.
  bool m_bRefreshPending = false;
};
