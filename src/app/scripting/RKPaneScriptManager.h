#pragma once
// CRKPaneScriptManager: the scripts pane of the database view (docking pane
// 253755952, also its application context, titled
// "VXR_PANEL_SCRIPT_MANAGER"), whose only child is the scripts panel
// (CRKScriptManagerWnd, child 1000, filling the client area). The panel
// stores its layout and tree state when the pane goes and when the
// workspace is stored; the library's events reach it through the pane.
//
// GUI thread only. Error rule: a panel that cannot be made leaves the pane
// empty; nothing throws.
#include <memory>

#include "src/app/panes/RKPaneBase.h"

class CRKScriptManagerWnd;

class CRKPaneScriptManager : public CRKPaneBase {
 public:
  static constexpr int kPaneID = 253755952;
  static constexpr UINT kPanelID = 1000;

  CRKPaneScriptManager();
  ~CRKPaneScriptManager() override;

  CRKScriptManagerWnd& GetPanel() const { return *m_pPanel; }

  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { StoreLayout(); }
  void StoreLayout();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();

  std::unique_ptr<CRKScriptManagerWnd> m_pPanel;
};
