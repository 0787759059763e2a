#pragma once
// CRKCommandBarsSiteBase: the base of the program's windows that host their
// own command bars (panels, views, tree windows and the other tool
// windows). It makes the bars as the window is created, sets them up in
// one way for every site (theme by the skin, the menu-size icon rule,
// hideable commands and tool tips from the resources), gives each tool bar
// the "app.ui.tbsize" icon size, and shows a command's help text in the
// main window's message pane while the pointer is on it.
//
// The panel caption-button interface: a window attached to a pane of a
// CRKDPManager answers whether the pane's caption shows the panel buttons
// 45103 to 45105 and handles their clicks; the panel base shows none.
//
// Everything runs on the user-interface thread. Error rule: a window that
// cannot be created answers -1 and makes no command bars; everything else
// that is missing (settings, resources, a command) leaves its part out.
#include "ui/XTPCommandBarsFrame.h"

class CRKPanelCaptionButtons {
 public:
  static constexpr UINT kButtonContextMenu = 45103;  // ID_PANEL_CONTEXTMENU
  static constexpr UINT kButtonMaximize = 45104;     // ID_PANEL_MAXIMIZE
  static constexpr UINT kButtonRestore = 45105;      // ID_PANEL_RESTORE
  static bool IsPanelButton(UINT nID) { return nID >= kButtonContextMenu && nID <= kButtonRestore; }

  virtual ~CRKPanelCaptionButtons() = default;
  virtual BOOL IsPanelCaptionButtonVisible(UINT nButton) {
    (void)nButton;
    return FALSE;
  }
  virtual void OnPanelCaptionButtonClick(UINT nButton) { (void)nButton; }
};

class CRKCommandBarsSiteBase : public CXTPCommandBarsSiteBase<CWnd> {
 public:
  // Makes the command bars when there are none, then sets them up.
  virtual void CreateCommandBars();
  // Every tool bar a subclass adds: the tool-bar icon size, no
  // customisation, docking on the top and as floating.
  virtual void InitToolBar(CXTPToolBar* pToolBar);
  // The uniform set-up of a site's command bars (the tree-window base uses
  // it for its own); nothing for null.
  static void SetupCommandBars(CXTPCommandBars* pCommandBars);
  // wParam a command id, lParam its text or null (then the command's help
  // text from the resources); the text goes to the main window's message
  // pane. 0.
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  // Empties the main window's message pane. 0.
  LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
  // The text the message pane is given for the command (help text or "").
  static CString MessageStringOf(UINT nID, LPCWSTR lpszText);
  // The text (null: none) in the main window's message pane.
  static void ShowMessageText(LPCWSTR lpszText);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};
