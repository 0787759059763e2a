#pragma once
// CViewPaneFileWndContainerHTML: one of the four HTML side panes (instance
// 1 to 4, panes 0xF2002C0, 0xF2002D0, 0xF2002D1, 0xF2002D2) around the HTML
// template panel of the same instance. Any of the notify bits 0x400 to
// 0x2000 updates all four. The panel knows the container and its pane; a
// shown, expanded or reloaded pane brings the panel up to date through
// timer 1, which passes the container's files, or the panel's own again
// when nothing is pending. Application events go to the panel alone.
//
// GUI thread only. Nothing here fails.
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CViewPaneFileWndContainerHTML : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneIDs[] = {VXFileWndPane::ePaneHTML1, VXFileWndPane::ePaneHTML2, VXFileWndPane::ePaneHTML3,
                                      VXFileWndPane::ePaneHTML4};
  static constexpr const char16_t* kTitleIDs[] = {
      u"VXR_PANEL_FILEWNDCONTAINER_HTML1", u"VXR_PANEL_FILEWNDCONTAINER_HTML2", u"VXR_PANEL_FILEWNDCONTAINER_HTML3",
      u"VXR_PANEL_FILEWNDCONTAINER_HTML4"};
  static constexpr UINT kShownDelay = 1000, kReloadDelay = 250;

  // nInstance 1 to 4.
  explicit CViewPaneFileWndContainerHTML(int nInstance);

  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  // 14: nothing when the panel shows the container's files already.
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void Reload() override;
  void StoreLayout() override;
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;
  int OnAppEvent(const SAppEvent& event) override;

 protected:
  void CreateHosted() override;
  void OnFocusPending() override;
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()
};
