#pragma once
// The program's docking-pane managers and what they make:
// - COrvidaDockingPaneManager, the main frame's manager: the toolkit's, with
//   the auto-hide animation's speed from the preference "app.ui.autohidefast";
// - CRKDPManager, the manager of the database view and the file-window
//   container: it remembers the last active pane (the owners start it at -1;
//   0 switches the tracking off), makes the program's own containers and
//   floating frames, walks to the next pane either way, and closes all
//   panes and opens them again;
// - CDPTabbedContainer and CDPaneMiniWnd, its tabbed container and floating
//   frame, whose three panel caption buttons (45103 to 45105) the pane's
//   window serves through CRKPanelCaptionButtons;
// - CDPPaintManager, the theme that draws those buttons' one glyph.
//
// Everything runs on the user-interface thread. Ownership is the
// toolkit's: the manager owns its panes, containers and frames, and the
// paint manager once it is installed (SetCustomTheme).
#include <vector>

#include "ui/XTPDockingPane.h"

class CRKPanelCaptionButtons;

class COrvidaDockingPaneManager : public CXTPDockingPaneManager {
 public:
  COrvidaDockingPaneManager();
};

class CRKDPManager : public COrvidaDockingPaneManager {
 public:
  CRKDPManager() = default;
  CXTPDockingPaneBase* OnCreatePane(XTPDockingPaneType type, CXTPDockingPaneLayout* pLayout) override;
  void OnActivatePane(BOOL bActive, CXTPDockingPane* pPane) override;

  // The selected pane of the first open pane's container that has one.
  CXTPDockingPane* GetFirstSelectedPane() const;
  // Shows the enabled, open pane after the given one in the list's order
  // (before it when !bForward), wrapping once; without a pane the first
  // such pane from the start. Nothing for a pane outside the list.
  virtual void ShowNextPane(CXTPDockingPane* pPane, bool bForward);
  // Disables every open pane, lists its id, then closes all panes.
  virtual void CloseAllPanes(std::vector<int>& ids);
  // Enables and shows the panes of the ids that still exist, in order.
  virtual void ReopenPanes(const std::vector<int>& ids);

  // The window attached to the pane as a panel, or null.
  static CRKPanelCaptionButtons* PanelOf(const CXTPDockingPane* pPane);

  // 0: not tracked; the owners start it at -1.
  int m_nLastActivePane = -1;

 protected:
  // The toolkit's handling only once the manager is on its site.
  void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  DECLARE_MESSAGE_MAP()
};

class CDPTabbedContainer : public CXTPDockingPaneTabbedContainer {
 public:
  explicit CDPTabbedContainer(CXTPDockingPaneManager* pManager);
  BOOL IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton) override;
  void OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton) override;
};

class CDPaneMiniWnd : public CXTPDockingPaneMiniWnd {
 public:
  static constexpr UINT kCmdDock = 45106, kCmdClose = 45108;  // ID_PANEL_DOCK, ID_PANEL_CLOSE
  static constexpr LONG kCaptionMenu = 40145;                 // ID_MENU_PANEL_CAPTION

  explicit CDPaneMiniWnd(CXTPDockingPaneManager* pManager);
  BOOL IsCaptionButtonVisible(CXTPDockingPaneCaptionButton* pButton) override;
  void OnCaptionButtonClick(CXTPDockingPaneCaptionButton* pButton) override;
  // Whether a point of the screen lies in the caption band, where a right
  // click shows the caption's menu.
  bool IsInCaptionBand(CPoint point) const;

 protected:
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnPanelMaximize();
  void OnUpdatePanelMaximize(CCmdUI* pCmdUI);
  void OnPanelRestore();
  void OnUpdatePanelRestore(CCmdUI* pCmdUI);
  void OnPanelDock();
  void OnPanelClose();
  void OnUpdateAlways(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};

class CDPPaintManager : public CXTPDockingPaneOffice2007Theme {
 public:
  void DrawCaptionButton(CDC* pDC, CXTPDockingPaneCaptionButton* pButton, COLORREF clrButton) override;
  // The panel buttons' glyph: three short lines with their light edges and
  // a small triangle; other buttons are the toolkit's.
  virtual void DrawCaptionButtonEntry(CDC* pDC, CXTPDockingPaneCaptionButton* pButton, COLORREF clrButton);
};
