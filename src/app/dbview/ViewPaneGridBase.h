#pragma once
// CViewPaneGridBase: the base of the tree panes' properties sub-panes: a
// property grid (control id 1000) filling the pane in the dark panel
// colours, the pane painting its background while the grid is hidden,
// the pane's id made the application's context when it takes the focus,
// commands going to the grid first while the focus is in it, and the
// layout record of the grid's help height.
//
// Layout record (per user, under the live workspace's key the subclass
// names): version word 320 (not compared), the help height (signed 32-bit).
//
// GUI thread only. Error rule: a missing or short layout record keeps the
// grid's default help height; a record that cannot be stored is logged;
// nothing throws.
#include "src/app/dbview/ViewPaneBase.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"

class CViewPaneGridBase : public CViewPaneBase {
 public:
  static constexpr UINT kGridId = 1000;
  static constexpr WORD kLayoutVersion = 320;

  CViewPaneGridBase(CViewWndClientBase* pClient, int nPaneId, const char16_t* pszLayoutKey)
      : CViewPaneBase(pClient), m_nPaneId(nPaneId), m_pszLayoutKey(pszLayoutKey) {}
  ~CViewPaneGridBase() override;

  void OnSettingsChanged() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  void OnStoreWorkspaceData();
  void LoadLayout();
  void UpdateColors();

  VXPropertyXTPGrid& Grid() { return m_grid; }
  // The selected row's index in the grid's view (-1 for none), and the row
  // of an index selected again when the grid still has it.
  int SelectedRowIndex();
  void SelectRowIndex(int nIndex);

 protected:
  // The grid made in the dark scheme with the pane's context; false when
  // its window cannot be made.
  bool CreateGrid();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

  VXPropertyXTPGrid m_grid;

 private:
  int m_nPaneId;
  const char16_t* m_pszLayoutKey;
};
