#pragma once
// CRKPaneFavs: the docking pane 0xF100005 of the database view that shows
// the favourite sets of the workspace (CRKFavContainerWnd, workspace index
// 0). It keeps the container filling its client area, hands application
// events, the focus and the storing of the workspace on to it. A minimised
// pane, or one without a client area, leaves the container as it was.
//
// GUI thread only. Error rule: the pane base's (an exception of an event's
// reaction is logged and swallowed); nothing else here fails.
#include <memory>

#include "base/VXPropertyHandler.h"
#include "src/app/panes/RKPaneBase.h"

class CRKFavContainerWnd;

class CRKPaneFavs : public CRKPaneBase, public VXPropertyHandler {
 public:
  static constexpr int kPaneID = 0xF100005;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FAVORITES";
  static constexpr UINT kContainerID = 1000;

  CRKPaneFavs();
  ~CRKPaneFavs() override;

  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override;
  // The container moved to (0, 0) with the client area's size.
  void FitContainer();
  CRKFavContainerWnd& GetContainer() const { return *m_pContainer; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CRKFavContainerWnd> m_pContainer;
};
