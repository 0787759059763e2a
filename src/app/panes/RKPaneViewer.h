#pragma once
// CRKPaneViewer: the docking pane window that hosts the database view's
// viewer in Panel mode. The view keeps the viewer and hands it in
// (SetViewerWnd) and takes it back (ReleaseViewerWnd); the pane only sizes
// it to its client area, passes it the focus, the commands while the focus
// lies inside it and the application events, and asks it to store its
// settings when the panes store their layout. Release before the viewer's
// window goes or moves elsewhere.
//
// GUI thread only. Nothing here fails.
#include "src/app/panes/RKPaneBase.h"

class CRKViewerWnd;

class CRKPaneViewer : public CRKPaneBase {
 public:
  // The application context while the pane has the focus.
  static constexpr UINT kContextID = 0xF10000A;

  CRKPaneViewer();
  ~CRKPaneViewer() override;

  // The viewer becomes the hosted child: sized to the client and redrawn.
  void SetViewerWnd(CRKViewerWnd* pViewer);
  // The hosted child is forgotten; a pane with a window lays itself out
  // again, one without only forgets.
  void ReleaseViewerWnd();
  CRKViewerWnd* GetViewerWnd() const { return m_pViewer; }

  // The base's reaction first, then the viewer's; settings changed and a
  // database opened or closed lay the pane out and redraw it at once.
  int OnAppEvent(const SAppEvent& event) override;
  // The hosted viewer stores its settings (with the panes' layout).
  void StoreWorkspaceData() override;
  // While the focus lies inside the viewer, its routing comes first.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  bool HostsWindow() const;
  void LayoutViewer();

  CRKViewerWnd* m_pViewer = nullptr;  // the view's
};
