#pragma once
// CRKViewerWnd::CViewerFavContainerWnd: the viewer's favourites pane
// (panel 2), the favourites container of workspace index 1000 in the
// viewer's mode. A favourite applied here goes to the viewer's current
// file only, and to nothing while there is none; the file window's
// selection plays no part. Its own keys (45098 to 45101) move the focus
// from pane to pane as the viewer's do.
//
// User-interface thread only. Error rule: without a viewer the pane names
// no files and the switch commands do nothing.
#include <memory>
#include <vector>

#include "src/app/panes/RKFavContainerWnd.h"
#include "src/app/viewer/RKViewerWnd.h"

class VXRMHotKeyManager;

class CRKViewerWnd::CViewerFavContainerWnd : public CRKFavContainerWnd {
 public:
  static constexpr int kWorkspaceIndex = 1000;

  explicit CViewerFavContainerWnd(CRKViewerWnd* pViewer);
  ~CViewerFavContainerWnd() override;

  // The files a favourite applies to: the viewer's current file; false
  // (and none) without one.
  bool GetTargetFiles(std::vector<UINT>& fileIds);
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override { return GetTargetFiles(fileIds); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 private:
  CRKViewerWnd* m_pViewer;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
