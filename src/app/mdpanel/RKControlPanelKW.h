#pragma once
// CRKControlPanelKW: the keywords section of the metadata panel, one
// keywords row (CRKControlKeywords) at least 200 pixels high, with a menu
// button in its caption whose menu (ID_MENU_MDCONTAINER_PANEL_KW_CONTEXT)
// clears the keywords, clears the recent keywords and switches sorting;
// the section owns the menu, so its commands reach the keywords window.
//
// User-interface thread only. Error rule: as its base's.
#include "src/app/mdpanel/RKControlPanel.h"

class CRKControlKeywords;

class CRKControlPanelKW : public CRKControlPanel {
 public:
  static constexpr LONG kMenu = 40126;
  static constexpr UINT kCmdClear = 45900;
  static constexpr int kMinRowHeight = 200;

  using CRKControlPanel::CRKControlPanel;

  CRKControlKeywords* GetKeywords() const;
  void OnMenuButton() override;
  bool IsSearchable() override { return false; }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnClear();
  void OnUpdateClear(CCmdUI* pCmdUI);
  LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
