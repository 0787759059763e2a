#pragma once
// CRKPaneViewer: the docking pane window that hosts the database view's
// viewer in Panel mode, first slice. The view keeps the viewer; the pane
// only sizes it to its client and hands it the application events while it
// hosts it. Release before the viewer's window goes or moves elsewhere.
//
// GUI thread only. Nothing here fails.
#include "src/app/panes/RKPaneBase.h"

class CRKViewerWnd;

class CRKPaneViewer : public CRKPaneBase {
 public:
  CRKPaneViewer();
  ~CRKPaneViewer() override;

  // The viewer becomes the hosted child: sized to the client and redrawn.
  void SetViewerWnd(CRKViewerWnd* pViewer);
  // The hosted child is dropped; the pane lays itself out again.
  void ReleaseViewerWnd();
  CRKViewerWnd* GetViewerWnd() const { return m_pViewer; }

  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override {}

 protected:
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void LayoutViewer();

  CRKViewerWnd* m_pViewer = nullptr;  // the view's
};
