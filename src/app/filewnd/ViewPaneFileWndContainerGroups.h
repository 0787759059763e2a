#pragma once
// CViewPaneFileWndContainerGroups: the categories side pane (scope 0, pane
// 0xF200207) and the category scope pane (scope 1, pane 0xF20020A) around
// the category panel. Before the panel gets new files it commits the
// assignments the user made; it keeps the focus it had as its last focus
// and reloads itself 200 ms later. No pane timer.
//
// GUI thread only. Nothing here fails.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CViewPaneFileWndContainerGroups : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneCategories, kScopePaneID = VXFileWndPane::ePaneCategories2;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_GROUPS";
  static constexpr const char16_t* kScopeTitleID = u"VXR_PANEL_FILEWNDCONTAINER_GROUPS_SCOPE";
  static constexpr UINT kPanelReloadDelay = 200;

  explicit CViewPaneFileWndContainerGroups(int nScope);
  int GetScope() const { return m_nScope; }

  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // Nothing when the panel shows files already or there is no container.
  void OnPaneShown() override;
  // Expanded: the current files.
  void SetState(int nState) override;
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void StoreLayout() override;
  int OnAppEvent(const SAppEvent& event) override;

 protected:
  void OnFocusPending() override;

 private:
  const int m_nScope;
};
